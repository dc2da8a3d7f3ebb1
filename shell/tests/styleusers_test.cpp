// A style changed in the real program as the style dialogs send it (311,
// 315, 319 to the frame window): the shown page that uses it laid out as
// composing it afresh lays it out, a style used only after the shown page
// leaving the page as it was and the page table cut before its first use
// (in the draft view too), and the changed style saved and read back.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "docfile/textimport.h"
#include "engine/document.h"
#include "engine/paginate.h"
#include "engine/pools.h"
#include "engine/shown.h"
#include "engine/tfp.h"
#include "program_fixture.h"
#include "shell/argqueue.h"
#include "shell/filecmds.h"
#include "typed_document.h"

namespace {

struct StyleSpec {
  const char* name;
  int size;
};

// A style section of the file: Times at the size, 100 twips after.
void StyleSection(std::ostringstream& o, const StyleSpec& s) {
  o << "[tag]\r\n\t" << s.name << "\r\n\t0\r\n\t[fnt]\r\n\t\tTimes\r\n\t\t" << s.size << "\r\n\t\t0\r\n\t\t0\r\n"
    << "\t[algn]\r\n\t\t1\r\n\t\t1\r\n\t\t0\r\n\t\t0\r\n\t\t0\r\n"
    << "\t[spc]\r\n\t\t17\r\n\t\t0\r\n\t\t1\r\n\t\t0\r\n\t\t100\r\n\t\t1\r\n\t\t100\r\n"
    << "\t[brk]\r\n\t\t0\r\n\t[line]\r\n";
  for (int i = 0; i < 10; ++i) o << "\t\t0\r\n";
  o << "\t[spec]\r\n\t\t0\r\n\t\t0\r\n\t\t\r\n";
  for (int i = 0; i < 7; ++i) o << "\t\t0\r\n";
}

// A document of the styles and paragraphs (style, words), one letter
// page with inch margins.
std::string DocumentFile(const std::vector<StyleSpec>& styles,
                         const std::vector<std::pair<std::string, int>>& paragraphs) {
  std::ostringstream o;
  o << "[ver]\r\n\t4\r\n[sty]\r\n\t\r\n[prn]\r\n\tPostScript Printer\r\n[docopts]\r\n\t5\r\n\t2\r\n";
  for (const StyleSpec& s : styles) StyleSection(o, s);
  o << "[lay]\r\n\tStandard\r\n\t513\r\n\t[rght]\r\n";
  for (int v : {15840, 12240, 1, 1440, 1440, 1, 1440, 1440, 0, 1, 0, 1, 1, 1}) o << "\t\t" << v << "\r\n";
  o << "\t\t1\r\n\t\t1440\r\n\t\t10800\r\n\t\t0\r\n[elay]\r\n[edoc]\r\n";
  for (const auto& [style, words] : paragraphs) {
    o << "@" << style << "@";
    // Lines broken after blanks: the reader joins them as they stand.
    for (int w = 0; w < words; ++w) o << "words" << (w % 7) << (w % 10 == 9 ? " \r\n" : " ");
    if (words % 10) o << "\r\n";
    o << "\r\n";
  }
  return o.str();
}

class StyleUsers : public Program {
 protected:
  void Open(const std::string& file) {
    std::filesystem::create_directories(dir / "root" / "DOCS");
    std::ofstream(dir / "root" / "DOCS" / "STYLES.VLM", std::ios::binary) << file;
    ASSERT_TRUE(Start("C:\\DOCS\\STYLES.VLM"));
    Pump();
    LoadWholeBody();
  }
  // The page's lines: rectangle, paragraph, start, length, top, height.
  static std::vector<std::array<int, 6>> Lines() {
    std::vector<std::array<int, 6>> out;
    int index = 0;
    for (HLOCAL r = FlowRects.PageTfpList; r; r = TfpOf(r)->next, ++index)
      for (RecordHandle h = TfpOf(r)->firstLine; h != kNoRecord;) {
        const LineRecord* l = LockLine(h);
        out.push_back({index, l->paragraph, l->start, l->length, l->top, l->height});
        RecordHandle next = l->next;
        UnlockLine(h, false);
        if (h == TfpOf(r)->lastLine) break;
        h = next;
      }
    return out;
  }
  // The font block of a style handed over as Modify & Create Styles hands
  // it, and the styles laid out again as the dialog's close asks.
  void ChangeFont(const std::string& style, const char* face, int size) {
    PushArgString(style.c_str());
    ASSERT_EQ(Command(kCmdBeginStyleChange), 1);
    PushArgString(face);
    PushArgInt(std::int16_t(size));
    PushArgLong(0);
    PushArgInt(0);
    ASSERT_EQ(Command(kCmdSetStyleFont), 1);
    ASSERT_EQ(Command(kCmdApplyStyleChanges), 1);
  }
  // Every page composed, then page 1 shown.
  static WORD ComposeAll() {
    int composed = 0;
    WORD last = 0;
    while (composed != 2 && last < 60) composed = FormatToPage(++last, false, false);
    EXPECT_EQ(composed, 2);
    EXPECT_GE(FormatToPage(1, true, true), 1);
    return last;
  }
  static RecordHandle LastParagraph() {
    RecordHandle last = kNoRecord;
    for (RecordHandle h = DocumentText.MainTextHead; h != kNoRecord; h = NextParagraph(h)) last = h;
    return last;
  }
};

TEST_F(StyleUsers, AStyleUsedOnTheShownPageShowsItsNewLookAsAFreshCompositionDoes) {
  std::vector<std::pair<std::string, int>> paragraphs;
  for (int i = 0; i < 10; ++i) paragraphs.push_back({i % 3 == 1 ? "Big" : "Body", 25 + 7 * i});
  Open(DocumentFile({{"Body", 240}, {"Big", 240}}, paragraphs));
  ASSERT_EQ(::Shown.ShownPage, 1);
  auto before = Lines();
  ASSERT_FALSE(before.empty());
  ChangeFont("Big", "Times", 480);
  auto after = Lines();
  EXPECT_NE(after, before);
  EXPECT_EQ(::Shown.ShownPage, 1);
  // The same document composed from its first page.
  TruncatePageTable(0);
  ASSERT_GE(FormatToPage(1, false, true), 1);
  EXPECT_EQ(Lines(), after);
}

TEST_F(StyleUsers, AStyleUsedOnlyAfterTheShownPageLeavesItAndCutsTheTableBeforeItsFirstUse) {
  std::vector<std::pair<std::string, int>> paragraphs(40, {"Body", 60});
  paragraphs.push_back({"Late", 30});
  Open(DocumentFile({{"Body", 240}, {"Late", 240}}, paragraphs));
  WORD pages = ComposeAll();
  ASSERT_GE(pages, 3);
  WORD latePage = 0;
  ASSERT_EQ(PageOfPosition(LastParagraph(), 0, &latePage), 1);
  ASSERT_GE(latePage, 3);
  ASSERT_EQ(::Shown.ShownPage, 1);
  auto before = Lines();
  HLOCAL firstRect = FlowRects.PageTfpList;
  RecordHandle firstLine = TfpOf(firstRect)->firstLine;
  ChangeFont("Late", "Courier", 360);
  EXPECT_EQ(::Shown.ShownPage, 1);
  EXPECT_EQ(Lines(), before);
  EXPECT_EQ(TfpOf(FlowRects.PageTfpList)->firstLine, firstLine) << "the shown page's lines stand";
  // Cut before the page the use is on (or before the page whose end runs
  // into its paragraph), the pages before kept.
  EXPECT_LT(Pagination.PageTableCount, latePage);
  EXPECT_GE(Pagination.PageTableCount, latePage - 2);
}

TEST_F(StyleUsers, InTheDraftViewTheTableIsCutBeforeTheFirstUseToo) {
  std::vector<std::pair<std::string, int>> paragraphs(40, {"Body", 60});
  paragraphs.push_back({"Late", 30});
  Open(DocumentFile({{"Body", 240}, {"Late", 240}}, paragraphs));
  ComposeAll();
  WORD latePage = 0;
  ASSERT_EQ(PageOfPosition(LastParagraph(), 0, &latePage), 1);
  WORD composed = Pagination.PageTableCount;
  ASSERT_GE(composed, latePage);
  Command(kCmdDraftMode);
  ASSERT_TRUE(DraftViewShown());
  ChangeFont("Late", "Courier", 360);
  EXPECT_LT(Pagination.PageTableCount, latePage);
  EXPECT_GE(Pagination.PageTableCount, latePage - 2);
  // Back in the layout view the pages after the cut are composed anew.
  Command(kCmdLayoutMode);
  ASSERT_TRUE(LayoutViewShown());
  WORD cut = Pagination.PageTableCount;
  EXPECT_GE(FormatToPage(latePage, false, false), 1);
  EXPECT_GT(Pagination.PageTableCount, cut);
}

TEST_F(StyleUsers, AChangedStyleIsSavedAndReadBack) {
  ASSERT_TRUE(Start(""));
  Pump();
  TypeAtStart("A paragraph in the default style");
  ChangeFont(DefaultNames.DefaultStyleName, "Courier", 360);
  std::filesystem::create_directories(dir / "root" / "DOCS");
  ASSERT_EQ(SaveUnder("C:\\DOCS\\STYLED.VLM"), 1);
  Pump();
  PushArgString("C:\\DOCS\\STYLED.VLM");
  PushArgInt(std::int16_t(kOpenDocument));
  PushArgInt(std::int16_t(kTextPcSet));
  ASSERT_EQ(RunCommandHandler(Startup.Instance, Frame.Window, kCmdOpen, 0, 1), 1);
  Pump();
  HLOCAL style = FindStyle(DefaultNames.DefaultStyleName);
  ASSERT_TRUE(style);
  EXPECT_STREQ(Rec<StyleRecord>(style)->face, "Courier");
  EXPECT_EQ(Rec<StyleRecord>(style)->size, 360);
  LoadWholeBody();
  EXPECT_EQ(ParagraphStyle(DocumentText.MainTextHead), style);
}

}  // namespace
