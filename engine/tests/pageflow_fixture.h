// Documents composed on a printer's information context, so that
// positions are the printer's twips whatever the screen: paragraphs in one
// style, one page layout, its description's columns. The printer is the
// recording one, of 300 dpi, whose metrics the compositions' figures were
// worked out on (the PostScript and PDF printers measure at 1440).
#pragma once

#include <array>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "charfont_fixture.h"
#include "engine/codes.h"
#include "engine/linefmt.h"
#include "engine/linerec.h"
#include "engine/pageflow.h"
#include "engine/paginate.h"
#include "engine/streams.h"
#include "platform/strings.h"
#include "tfp_fixture.h"

// One placed line as the tests compare them.
struct Placed {
  int rect;        // index in the page's chain
  int paragraph;   // index in the document
  int start, length;
  int top;
  bool operator==(const Placed&) const = default;
};
inline void PrintTo(const Placed& p, std::ostream* os) {
  *os << "{" << p.rect << ", " << p.paragraph << ", " << p.start << "+" << p.length << " @" << p.top << "}";
}

// WIN.INI's printer for composing.
inline constexpr char kComposePrinterProfile[] =
    "[windows]\ndevice=Test Printer,VLMTEST,LPT1:\n[devices]\nTest Printer=VLMTEST,LPT1:\n";

class ComposeTest : public FontTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string())
        << kComposePrinterProfile;
    ResetFormatDeviceHost();
    lstrcpyn(Document.PrinterName, "Test Printer", sizeof Document.PrinterName);
    Document.DocumentOptions = 0;
    ASSERT_EQ(OpenFormatDevice(0), 1);
    style = NewDefaultStyle();
    UseFace("Courier", 240);
    DocumentText.MainTextHead = kNoRecord;
    DocumentText.CurrentStream = &DocumentText.MainTextHead;
    FlowRects.CurrentTfpList = &FlowRects.PageTfpList;
    LineFormat.CurrentColumn = FormatColumn{};
    Document.FlowOptions = 0;
    Shown.ShownPage = 0;
  }
  void TearDown() override {
    FreeComposerState();
    FreeFootnotes();
    FreePlacedFrames();
    FreeDocument();
    FreeLayout();
    Document.PrinterName[0] = 0;
    FontTest::TearDown();
  }
  void UseFace(const char* face, WORD size) {
    lstrcpyn(Style().face, face, 32);
    Style().size = size;
    ResetFontState();
  }
  // A layout of one description with these columns.
  void Layout(std::vector<std::pair<WORD, WORD>> columns, WORD top = 1440, WORD bottom = 1440) {
    FreeLayout();
    HLOCAL l = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(PageLayout));
    Rec<PageLayout>(l)->options = kLayoutOneDescription;
    Rec<PageLayout>(l)->rightDescription = MakeDescription(std::move(columns), top, bottom);
    Document.LayoutList = l;
  }
  // Tab stops for a column of the layout's description.
  void ColumnTabs(WORD column, std::vector<TabStop> stops) {
    PageDescription* d = Rec<PageDescription>(Rec<PageLayout>(Document.LayoutList)->rightDescription);
    ColumnEntry& c = NearPtrAs<ColumnEntry>(d->columns)[column - 1];
    if (c.tabs) LocalFree(c.tabs);
    c.tabs = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, WORD(sizeof(TabStop) * stops.size()));
    std::copy(stops.begin(), stops.end(), NearPtrAs<TabStop>(c.tabs));
    c.tabCount = WORD(stops.size());
  }
  void FreeLayout() {
    if (!Document.LayoutList) return;
    FreePageDescription(Rec<PageLayout>(Document.LayoutList)->rightDescription);
    LocalFree(Document.LayoutList);
    Document.LayoutList = 0;
  }
  // The main text: one paragraph for each string, in the style.
  void Text(const std::vector<std::string>& paragraphs) {
    FreeDocument();
    texts = paragraphs;
    RecordHandle* link = &DocumentText.MainTextHead;
    for (const std::string& t : paragraphs) {
      RecordHandle h = MakeParagraph(t);
      ParagraphRecord* p = LockParagraph(h);
      p->style = style;
      p->next = kNoRecord;
      UnlockParagraph(h, true);
      *link = h;
      handles.push_back(h);
      link = &LockParagraph(h)->next;
      UnlockParagraph(h, true);
    }
  }
  void FreeDocument() {
    FreeComposerState();
    for (RecordHandle h : handles) FreeParagraph(h);
    handles.clear();
    DocumentText.MainTextHead = kNoRecord;
  }
  int ParagraphIndex(RecordHandle h) const {
    for (std::size_t i = 0; i < handles.size(); ++i)
      if (handles[i] == h) return int(i);
    return -1;
  }
  // The lines of the shown page, rectangle by rectangle.
  std::vector<Placed> PageLines() const {
    std::vector<Placed> out;
    int index = 0;
    for (HLOCAL r = FlowRects.PageTfpList; r; r = TfpOf(r)->next, ++index) {
      for (RecordHandle l = TfpOf(r)->firstLine; l != kNoRecord;) {
        const LineRecord* line = LockLine(l);
        out.push_back({index, ParagraphIndex(line->paragraph), line->start, line->length, line->top});
        RecordHandle next = line->next;
        bool last = l == TfpOf(r)->lastLine;
        UnlockLine(l, false);
        if (last) break;
        l = next;
      }
    }
    return out;
  }
  // Every page from the first to the last, by its lines.
  std::vector<std::vector<Placed>> AllPages(int limit = 400) {
    std::vector<std::vector<Placed>> pages;
    for (WORD n = 1; n <= limit; ++n) {
      int r = FormatToPage(n, false, false);
      EXPECT_GE(r, 0);
      if (r < 0) break;
      pages.push_back(PageLines());
      if (r == 2 || Shown.ShownPage != n) break;
    }
    return pages;
  }
  // A footnote of one paragraph in the style, appended to the list.
  void Footnote(const std::string& text) {
    RecordHandle h = MakeParagraph(text);
    ParagraphRecord* p = LockParagraph(h);
    p->style = style;
    p->next = kNoRecord;
    UnlockParagraph(h, true);
    AppendFootnote(h);
  }
  void FreeFootnotes() {
    while (Document.FootnoteList) {
      HLOCAL next = Rec<FootnoteEntry>(Document.FootnoteList)->next;
      FreeParagraphChain(Rec<FootnoteEntry>(Document.FootnoteList)->text);
      LocalFree(Document.FootnoteList);
      Document.FootnoteList = next;
    }
  }
  // The footnote area's lines: footnote number, start, length, top.
  static std::vector<std::array<int, 4>> AreaLines() {
    std::vector<std::array<int, 4>> out;
    if (!FlowRects.FootnoteTfpList) return out;
    const Tfp* a = TfpOf(FlowRects.FootnoteTfpList);
    for (RecordHandle l = a->firstLine; l != kNoRecord;) {
      const LineRecord* line = LockLine(l);
      out.push_back({line->paragraph == kNoRecord ? 0 : line->footnoteNumber, line->start, line->length, line->top});
      RecordHandle next = line->next;
      bool last = l == a->lastLine;
      UnlockLine(l, false);
      if (last) break;
      l = next;
    }
    return out;
  }
  std::vector<std::string> texts;
  std::vector<RecordHandle> handles;
};
