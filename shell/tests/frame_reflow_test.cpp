// A frame drawn with the mouse into the white space below a column's text
// leaves the page as composing it afresh with the frame there gives: the
// program on documents of prose with footnotes, read from the file.
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/linerec.h"
#include "engine/paginate.h"
#include "engine/pools.h"
#include "engine/shown.h"
#include "engine/tfp.h"
#include "frames_fixture.h"
#include "view/scroll.h"

namespace {

// One style of Times 12 point with 100 twips after each paragraph, one
// layout of the given columns, widow and orphan control on.
std::string Header(const std::vector<std::pair<int, int>>& columns) {
  std::ostringstream o;
  o << "[ver]\r\n\t4\r\n[sty]\r\n\t\r\n[prn]\r\n\tPostScript Printer\r\n[docopts]\r\n\t5\r\n\t2\r\n"
    << "[tag]\r\n\tBody\r\n\t0\r\n\t[fnt]\r\n\t\tTimes\r\n\t\t240\r\n\t\t0\r\n\t\t0\r\n"
    << "\t[algn]\r\n\t\t1\r\n\t\t1\r\n\t\t0\r\n\t\t0\r\n\t\t0\r\n"
    << "\t[spc]\r\n\t\t17\r\n\t\t0\r\n\t\t1\r\n\t\t0\r\n\t\t100\r\n\t\t1\r\n\t\t100\r\n"
    << "\t[brk]\r\n\t\t0\r\n\t[line]\r\n";
  for (int i = 0; i < 10; ++i) o << "\t\t0\r\n";
  o << "\t[spec]\r\n\t\t0\r\n\t\t0\r\n\t\t\r\n";
  for (int i = 0; i < 7; ++i) o << "\t\t0\r\n";
  o << "[lay]\r\n\tStandard\r\n\t513\r\n\t[rght]\r\n";
  for (int v : {15840, 12240, 1, 1440, 1440, 1, 1440, 1440, 0, 1, 0, 1, 1, 1}) o << "\t\t" << v << "\r\n";
  o << "\t\t" << columns.size() << "\r\n";
  for (auto [l, r] : columns) o << "\t\t" << l << "\r\n\t\t" << r << "\r\n\t\t0\r\n";
  o << "[elay]\r\n[edoc]\r\n";
  return o.str();
}

// Text in lines of the body form, broken after blanks (the reader joins
// them as they stand).
void TextLines(std::ostringstream& o, const std::string& text) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', std::min(text.size(), at + 60));
    end = end == std::string::npos ? text.size() : end + 1;
    o << text.substr(at, end - at) << "\r\n";
    at = end;
  }
}

void Paragraph(std::ostringstream& o, const std::string& text) {
  o << "@Body@";
  TextLines(o, text);
  o << "\r\n";
}

// Prose of 3 to 32 paragraphs, a third of them referring to a footnote.
std::string Prose(std::mt19937& rng) {
  std::ostringstream o;
  for (int p = 0, n = 3 + int(rng() % 30); p < n; ++p) {
    std::string before, after;
    for (int w = 0, words = 10 + int(rng() % 70); w < words; ++w)
      (w % 2 ? after : before) += std::string(1 + rng() % 9, 'm') + " ";
    if (rng() % 3) {
      Paragraph(o, before + after);
      continue;
    }
    std::string note;
    for (int w = 0, words = 5 + int(rng() % 60); w < words; ++w) note += "note ";
    o << "@Body@";
    TextLines(o, before);
    o << "<:F\r\n";
    Paragraph(o, note);
    o << ">\r\n";
    TextLines(o, after);
    o << "\r\n";
  }
  return o.str();
}

class FrameIntoWhiteSpace : public ProgramFrames, public ::testing::WithParamInterface<unsigned> {
 protected:
  // The lines of the page: rectangle, paragraph handle, start, length, top.
  static std::vector<std::array<int, 5>> Lines() {
    std::vector<std::array<int, 5>> out;
    int index = 0;
    for (HLOCAL r = FlowRects.PageTfpList; r; r = TfpOf(r)->next, ++index)
      for (RecordHandle h = TfpOf(r)->firstLine; h != kNoRecord;) {
        const LineRecord* l = LockLine(h);
        out.push_back({index, l->paragraph, l->start, l->length, l->top});
        RecordHandle next = l->next;
        UnlockLine(h, false);
        if (h == TfpOf(r)->lastLine) break;
        h = next;
      }
    return out;
  }
};

TEST_P(FrameIntoWhiteSpace, LeavesThePageAsComposingItAfreshDoes) {
  std::mt19937 rng(GetParam());
  std::vector<std::pair<int, int>> columns = {{1440, 5000}, {5300, 10800}};
  if (rng() % 2) columns = {{1440, 10800}};
  std::filesystem::create_directories(dir / "root" / "DOCS");
  std::ofstream(dir / "root" / "DOCS" / "PROSE.VLM", std::ios::binary) << Header(columns) << Prose(rng);
  ASSERT_TRUE(Start("C:\\DOCS\\PROSE.VLM"));
  Pump();
  view = PaneWindow(kChildLayoutView);
  ASSERT_TRUE(view);
  pointerTick = GetTickCount() + 10000;
  // Every page, then a page with room below one column's last line, above
  // its footnotes.
  int composed = 0;
  WORD last = 0;
  while (composed != 2 && last < 20) composed = FormatToPage(++last, false, false);
  ASSERT_EQ(composed, 2);
  WORD page = WORD(1 + rng() % last);
  ASSERT_GE(FormatToPage(page, true, true), 1);
  InvalidateRect(view, nullptr, TRUE);
  Pump();
  const BYTE column = BYTE(1 + rng() % columns.size());
  int low = 1440, left = 12240, right = 0;
  for (HLOCAL h = FlowRects.PageTfpList; h; h = TfpOf(h)->next) {
    const Tfp* rect = TfpOf(h);
    if (rect->column != column) continue;
    left = std::min<int>(left, rect->left), right = std::max<int>(right, rect->right);
    if (rect->lastLine == kNoRecord) continue;
    const LineRecord* line = LockLine(rect->lastLine);
    low = std::max(low, line->top + line->height + 100);
    UnlockLine(rect->lastLine, false);
  }
  int floor = FlowRects.FootnoteTfpList ? TfpOf(FlowRects.FootnoteTfpList)->top : 14400;
  if (floor - low < 400) GTEST_SKIP() << "no white space below the column";
  int t = low + int(rng() % (floor - low - 300));
  int b = std::min<int>(floor, t + 200 + int(rng() % 3000));
  int l = left - 300 + int(rng() % (right - left)), w = 300 + int(rng() % 6000);
  // Add a Frame, its rectangle drawn with the mouse where the window
  // shows it.
  ScrollWithinPage(std::max(0, t - 1000));
  Pump();
  RECT client{};
  GetClientRect(view, &client);
  int shownLeft = ClientToPage(0, 0).x + 100, shownRight = ClientToPage(client.right - 1, 0).x - 100;
  int r = std::min({12240, l + w, shownRight});
  l = std::max(l, shownLeft);
  if (r - l < 300) GTEST_SKIP() << "the window shows too little of the page";
  POINT a = PageToClient(l, t), z = PageToClient(r, b);
  ASSERT_TRUE(PtInRect(&client, a) && PtInRect(&client, z));
  // The press and the release must reach the view, not the styles box
  // standing over a corner of it.
  for (POINT corner : {a, z}) {
    ClientToScreen(view, &corner);
    if (WindowFromPoint(corner) != view) GTEST_SKIP() << "another window stands over the frame's corner";
  }
  Command(kCmdAddFrame);
  DragOnPage(l, t, r, b);
  ASSERT_NE(Document.PageFrames, 0) << "no frame made";
  ASSERT_EQ(::Shown.ShownPage, page);
  auto drawn = Lines();
  Rec<FrameRecord>(Document.PageFrames)->flags &= ~kFrameSelected;
  ASSERT_GE(FormatToPage(page, false, true), 1);
  EXPECT_EQ(drawn, Lines()) << "page " << page << " frame " << l << " " << t << " " << r << " " << b;
}

INSTANTIATE_TEST_SUITE_P(Seeds, FrameIntoWhiteSpace, ::testing::Range(1u, 41u));

}  // namespace
