// Composing pages on the printer: columns fill in order, frames cut them,
// proportional text stays inside its rectangles, tabs, the caret, and
// incremental composition against composing the whole document afresh.
#include "engine/pageflow.h"

#include <algorithm>
#include <random>

#include "engine/changes.h"
#include "engine/pageframes.h"
#include "pageflow_fixture.h"

namespace {

class PageFlow : public ComposeTest {
 protected:
  // Every third paragraph numbered with a tab after its number (no stops:
  // the number stands on a line of its own), the next one bulleted in a
  // fixed space; the rest as they are.
  void NumberSomeParagraphs() {
    HLOCAL numbered = NotationStyle("Numbered", "\x1A.", 0);
    HLOCAL bulleted = NotationStyle("Bulleted", "\x10  ", 1);
    for (std::size_t i = 0; i < handles.size(); ++i) {
      if (i % 3 == 0) continue;
      ParagraphRecord* p = LockParagraph(handles[i]);
      p->style = i % 3 == 1 ? numbered : bulleted;
      UnlockParagraph(handles[i], true);
    }
  }
  HLOCAL NotationStyle(const char* name, const char* notation, BYTE spacing) {
    HLOCAL s = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(StyleRecord));
    *Rec<StyleRecord>(s) = Style();
    Rec<StyleRecord>(s)->next = 0;
    lstrcpyn(Rec<StyleRecord>(s)->name, name, 14);
    lstrcpyn(Rec<StyleRecord>(s)->notationText, notation, 31);
    Rec<StyleRecord>(s)->notationSpacing = spacing;
    return AddStyle(s);
  }
};

// Courier 12 on the printer: 144 twips a character, lines 274 apart.
constexpr int kLine = 274;

TEST_F(PageFlow, ColumnsOfUnequalWidthsFillInOrderAndThePageTableRecordsEachEnd) {
  Layout({{1440, 4320}, {4600, 10800}});
  // 20 characters a line in the first column, 43 in the second; 47 lines
  // a column.
  std::string text;
  for (int i = 0; i < 600; ++i) text += "abcd ";
  Text({text});
  auto pages = AllPages();
  ASSERT_EQ(pages.size(), 2u);
  const auto& p1 = pages[0];
  ASSERT_EQ(p1.size(), 94u);
  for (int i = 0; i < 47; ++i) {
    EXPECT_EQ(p1[std::size_t(i)], (Placed{0, 0, i * 20, 20, 1440 + i * kLine})) << i;
    EXPECT_EQ(p1[std::size_t(47 + i)], (Placed{1, 0, 940 + i * 40, 40, 1440 + i * kLine})) << i;
  }
  // Page 2 goes on where page 1 ended, at the top of the first column.
  EXPECT_EQ(pages[1][0], (Placed{0, 0, 940 + 47 * 40, 20, 1440}));
  ASSERT_EQ(Pagination.PageTableCount, 2);
  EXPECT_EQ(PageEntry(0)->mainParagraph, handles[0]);
  EXPECT_EQ(PageEntry(0)->mainOffset, 940 + 46 * 40);
  EXPECT_EQ(PageEntry(0)->mainLength, 40);
  EXPECT_FALSE(PageEntry(0)->flags & kPageLast);
  EXPECT_TRUE(PageEntry(1)->flags & kPageLast);
  EXPECT_TRUE(PageEntry(1)->flags2 & kPageTextEnded);
  EXPECT_TRUE(IsPaginationComplete());
  // To the end: the last page, composed again from the page before.
  EXPECT_EQ(FormatToPage(kComposeToEnd, false, false), 2);
  EXPECT_EQ(Shown.ShownPage, 2);
}

TEST_F(PageFlow, PageOfPositionWalksThePageTable) {
  Layout({{1440, 10800}});
  std::string long3;  // three pages' worth in one paragraph
  for (int i = 0; i < 13 * 47 * 2 + 13 * 10; ++i) long3 += "abcd ";
  Text({"first", long3, "last"});
  ASSERT_EQ(FormatToPage(kComposeToEnd, false, false), 2);
  ASSERT_EQ(Pagination.PageTableCount, 3);
  struct Case {
    int paragraph;
    WORD offset;
    WORD page;
  } cases[] = {{0, 0, 1}, {1, 0, 1}, {1, 46 * 65 - 1, 1}, {1, 46 * 65, 2}, {1, 93 * 65, 3}, {2, 0, 3}};
  for (const Case& c : cases) {
    WORD page = 0;
    EXPECT_EQ(PageOfPosition(handles[std::size_t(c.paragraph)], c.offset, &page), 1) << c.offset;
    EXPECT_EQ(page, c.page) << c.paragraph << " " << c.offset;
  }
  // A stale entry sends the caller to compose from the page before it.
  MarkPageStale(2);
  ASSERT_EQ(FormatToPage(1, false, false), 1);
  WORD page = 0;
  EXPECT_EQ(PageOfPosition(handles[2], 0, &page), 0);
  EXPECT_EQ(page, 2);
}

TEST_F(PageFlow, FrameCutsAColumnIntoPiecesTheTextFlowsThrough) {
  Layout({{1440, 10800}});
  // Three lines above the frame, beside it on both sides, then below it.
  PlaceFrame(1, 4320, 1440 + 3 * kLine, 7200, 1440 + 6 * kLine);
  std::string text;
  for (int i = 0; i < 200; ++i) text += "abcd ";
  Text({text});
  ASSERT_EQ(FormatToPage(1, false, false), 2);
  auto lines = PageLines();
  ASSERT_GE(lines.size(), 12u);
  // Above: 65 characters a line.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(lines[std::size_t(i)], (Placed{0, 0, i * 65, 65, 1440 + i * kLine}));
  // Left of the frame (20 characters), then right of it (25), line for
  // line from the frame's top; below it the full width again.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[std::size_t(3 + i)], (Placed{1, 0, 195 + i * 20, 20, 1440 + (3 + i) * kLine})) << i;
    EXPECT_EQ(lines[std::size_t(6 + i)], (Placed{2, 0, 255 + i * 25, 25, 1440 + (3 + i) * kLine})) << i;
  }
  EXPECT_EQ(lines[9], (Placed{3, 0, 330, 65, 1440 + 6 * kLine}));
}

// Real proportional faces: whatever the breaks, every line lies in its
// rectangle, lines of a rectangle do not overlap, and every character is
// placed once, in order, page after page.
TEST_F(PageFlow, ProportionalTextIsPlacedOnceInOrderInsideItsRectangles) {
  for (const char* face : {"Times", "Helvetica"}) {
    SCOPED_TRACE(face);
    UseFace(face, 220);
    Style().spaceAbove = 120;
    Style().spaceBelow = 60;
    Layout({{1440, 5000}, {5300, 10800}});
    PlaceFrame(2, 3000, 6000, 7000, 9000);
    std::mt19937 rng(7);
    std::vector<std::string> paragraphs;
    for (int p = 0; p < 60; ++p) {
      std::string t;
      int words = 5 + int(rng() % 120);
      for (int w = 0; w < words; ++w) t += std::string(1 + rng() % 11, char('a' + rng() % 26)) + " ";
      paragraphs.push_back(t + "end.");
    }
    Text(paragraphs);
    NumberSomeParagraphs();
    int paragraph = 0, offset = 0, numberLines = 0;
    for (WORD n = 1; n < 100; ++n) {
      int r = FormatToPage(n, false, false);
      ASSERT_GE(r, 1);
      for (HLOCAL h = FlowRects.PageTfpList; h; h = TfpOf(h)->next) {
        const Tfp* rect = TfpOf(h);
        int bottom = rect->top - rect->topAdjust;
        // A line may overhang into a wider rectangle below, whose flow
        // then starts under it.
        HLOCAL belowH = FindFlowRectBelow(h, h);
        int limit = rect->bottom;
        if (belowH && TfpOf(belowH)->topAdjust < 0) limit -= TfpOf(belowH)->topAdjust;
        for (RecordHandle l = rect->firstLine; l != kNoRecord;) {
          const LineRecord* line = LockLine(l);
          EXPECT_EQ(line->frameWidth, rect->right - rect->left);
          EXPECT_GE(line->top, bottom);
          EXPECT_LT(line->top, rect->bottom);
          EXPECT_LE(line->top + line->height, limit);
          bottom = line->top + line->height;
          int at = ParagraphIndex(line->paragraph);
          if (at != paragraph) {
            EXPECT_EQ(offset, int(texts[std::size_t(paragraph)].size()));
            EXPECT_EQ(at, paragraph + 1);
            paragraph = at;
            offset = 0;
          }
          EXPECT_EQ(line->start, offset);
          if (line->length == 0 && (line->flagsA & kLineFirstOfParagraph) && at % 3 == 1) ++numberLines;
          offset += line->length;
          RecordHandle next = line->next;
          bool last = l == rect->lastLine;
          UnlockLine(l, false);
          if (last) break;
          l = next;
        }
      }
      if (r == 2) break;
    }
    EXPECT_EQ(numberLines, 20);  // each numbered paragraph's number on its own line
    EXPECT_EQ(paragraph, 59);
    EXPECT_GE(offset, int(texts.back().size()));
    FreePlacedFrames();
  }
}

TEST_F(PageFlow, TextThatFitsOnNoPageIsReportedOnce) {
  Layout({{1440, 1700}});
  Style().indentAll = 400;
  Text({"words that cannot go anywhere"});
  MessagesSince();
  EXPECT_EQ(FormatToPage(kComposeToEnd, false, false), 1);
  EXPECT_TRUE(Pagination.TextWontFit);
  EXPECT_EQ(MessagesSince(), 1);
  EXPECT_EQ(RecordedReports.LastReport, EngineReport::kTextWontFit);
}

// Tabs stop at the stops of the column in the page description, counted
// from the column's left bound also in a piece that a frame cut off it.
TEST_F(PageFlow, TabsStopAtTheColumnsStopsFromItsLeftBound) {
  Layout({{1440, 5000}, {5300, 10800}});
  ColumnTabs(1, {{1, 1000, 0}, {1, 2000, 0}});
  ColumnTabs(2, {{1, 500, 0}, {3, 5400, 0}});
  // The frame cuts the top of column 2 to a piece from 6800.
  PlaceFrame(1, 5300, 1440, 6800, 1440 + 2 * kLine);
  std::vector<std::string> paragraphs(60, "a\tb\tc");
  Text(paragraphs);
  ASSERT_GE(FormatToPage(1, false, false), 1);
  // x of the text after the tabs, for the line's rectangle.
  std::vector<std::pair<int, std::vector<int>>> seen;
  for (HLOCAL h = FlowRects.PageTfpList; h; h = TfpOf(h)->next)
    for (RecordHandle l = TfpOf(h)->firstLine; l != kNoRecord;) {
      const LineRecord* line = LockLine(l);
      std::vector<int> xs;
      for (const TabSegment* s = NextSegment(&line->firstSegment); s; s = NextSegment(s)) xs.push_back(s->x);
      if (seen.empty() || seen.back() != std::pair{int(TfpOf(h)->left), xs}) seen.push_back({TfpOf(h)->left, xs});
      RecordHandle next = line->next;
      bool last = l == TfpOf(h)->lastLine;
      UnlockLine(l, false);
      if (last) break;
      l = next;
    }
  // In the piece from 6800 (1500 right of the column's bound) "a" ends at
  // 1644 from the bound: the next stop is the right one at 5400, which
  // goes to the column's edge, 5500, that is 4000 in the piece; "b" ends
  // there. No stop follows: "c" goes on a line of its own.
  const std::vector<std::pair<int, std::vector<int>>> expected = {
      {1440, {1000, 2000}}, {6800, {4000 - 144}}, {6800, {}}, {5300, {500, 5500 - 144}}};
  EXPECT_EQ(seen, expected);
}

// Editing, then composing from the recorded page before the change, gives
// the pages that composing the whole document afresh gives.
TEST_F(PageFlow, IncrementalCompositionEqualsComposingAfresh) {
  UseFace("Times", 240);
  Style().spaceBelow = 100;
  Layout({{1440, 5000}, {5300, 10800}});
  Document.FlowOptions = kFlowWidowOrphan;
  PlaceFrame(2, 4000, 6000, 8000, 9000);
  std::mt19937 rng(11);
  std::vector<std::string> paragraphs;
  for (int p = 0; p < 40; ++p) {
    std::string t;
    for (int w = 0, words = 10 + int(rng() % 80); w < words; ++w) t += std::string(1 + rng() % 9, 'm') + " ";
    paragraphs.push_back(t);
  }
  // Two floating frames anchored in paragraphs of their own: one over the
  // text, one the text wraps around.
  std::vector<HLOCAL> floating;
  for (DWORD flags : {kFrameFloating, kFrameFloating | kFrameWrapAround}) {
    HLOCAL f = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(FrameRecord));
    Rec<FrameRecord>(f)->flags = flags;
    Rec<FrameRecord>(f)->bottom = 1800;
    Rec<FrameRecord>(f)->floatingWidth = 2000;
    Rec<FrameRecord>(f)->text = kNoRecord;
    Rec<FrameRecord>(f)->strings = kNoRecord;
    Rec<FrameRecord>(f)->next = Document.AnchoredFrames;
    Document.AnchoredFrames = f;
    floating.push_back(f);
  }
  std::vector<std::size_t> anchors = {7, 23};
  for (std::size_t i = 0; i < anchors.size(); ++i) {
    std::string code = "\x03" "A";
    code += '\0';
    code.append(reinterpret_cast<const char*>(&floating[i]), sizeof(HLOCAL));
    paragraphs[anchors[i]] = code;
  }
  Text(paragraphs);
  for (std::size_t a : anchors) UpdateSpecialCodeFlag(handles[a]);
  NumberSomeParagraphs();
  FormatToPage(kComposeToEnd, false, false);
  // Each frame stands on exactly one page, at its anchor.
  std::vector<int> shown(floating.size());
  for (WORD n = 1; n <= Pagination.PageTableCount; ++n) {
    ASSERT_GE(FormatToPage(n, false, false), 1);
    for (std::size_t i = 0; i < floating.size(); ++i) shown[i] += IsFrameAnchoredOnPage(floating[i]);
  }
  EXPECT_EQ(shown, (std::vector<int>{1, 1}));
  for (int round = 0; round < 16; ++round) {
    SCOPED_TRACE(round);
    std::size_t p = rng() % handles.size();
    // The anchors stay as they are.
    while (std::find(anchors.begin(), anchors.end(), p) != anchors.end()) p = (p + 1) % handles.size();
    WORD at = WORD(rng() % ParagraphLength(handles[p]));
    if (rng() % 2) {
      std::string words(1 + rng() % 120, 'w');
      for (std::size_t i = 5; i < words.size(); i += 6) words[i] = ' ';
      ASSERT_TRUE(InsertText(handles[p], at, reinterpret_cast<const BYTE*>(words.data()), WORD(words.size()), 0, false,
                             false, false));
    } else {
      WORD to = WORD(std::min<int>(at + 1 + int(rng() % 200), ParagraphLength(handles[p]) - 1));
      if (to > at) DeleteText(handles[p], at, to, 0, false, false, false);
    }
    // The page holding the change is composed again from the page before.
    WORD page = 1;
    for (WORD i = 0; i < Pagination.PageTableCount; ++i) {
      const PageRecord* e = PageEntry(i);
      if (ParagraphIndex(e->mainParagraph) >= int(p)) break;
      page = WORD(i + 2);
    }
    MarkPageStale(WORD(page - 1));
    Shown.ShownPage = 0;
    auto incremental = AllPages();
    auto count = Pagination.PageTableCount;
    FreeComposerState();
    // Nothing of the flow points into the rectangles just freed: the next
    // composition (of this or another document) would start from it.
    EXPECT_EQ(Flow.LastPlacedLineHandle, kNoRecord);
    EXPECT_EQ(Flow.PageStartLine, kNoRecord);
    EXPECT_FALSE(Flow.CurrentFlowRect || Flow.LastPlacedRect);
    // Nor at the closed document's layout, whose frames' rectangles the
    // next composition would free first.
    EXPECT_FALSE(FlowRects.CurrentPageLayout || Pagination.PageDescriptionInForce);
    EXPECT_EQ(Caret.line, kNoRecord);
    auto fresh = AllPages();
    EXPECT_EQ(incremental, fresh);
    EXPECT_EQ(count, Pagination.PageTableCount);
  }
  FreeComposerState();
  for (HLOCAL f : floating) {
    UnlinkListEntry<FrameRecord>(&Document.AnchoredFrames, f);
    LocalFree(f);
  }
}

// After composition the caret stands at the page's first caret position,
// or on the line that holds it, composing on to the page of that line.
TEST_F(PageFlow, CaretFollowsCompositionToItsPage) {
  Layout({{1440, 10800}});
  auto lines = [](int n) {
    std::string t;
    for (int i = 0; i < 13 * n; ++i) t += "abcd ";
    return t;
  };
  // Page 1: 47 lines of the first paragraph; page 2: its last 13 and 34
  // of the second; page 3 the rest.
  Text({lines(60), lines(60)});
  static int placed = 0;
  placed = 0;
  PageView.placeCaret = [] { ++placed; };
  ASSERT_GE(FormatToPage(2, true, false), 1);
  EXPECT_EQ(Caret.page, 2);
  EXPECT_EQ(Selection.CaretParagraph, handles[0]);
  EXPECT_EQ(Selection.CaretOffset, 47 * 65);
  EXPECT_EQ(Caret.x, 1440);
  EXPECT_EQ(Caret.y, 1440);
  EXPECT_EQ(placed, 1);
  // A caret on page 3, seen from page 1: its page is known once the
  // table records the end of page 3; then it is shown.
  Selection.CaretParagraph = handles[1];
  Selection.CaretOffset = 40 * 65 + 10;
  ASSERT_GE(FormatToPage(1, false, false), 1);
  LocateCaret();
  EXPECT_EQ(Caret.line, kNoRecord);
  EXPECT_EQ(Caret.page, 0);
  ASSERT_EQ(FormatToPage(kComposeToEnd, false, false), 2);
  ASSERT_GE(FormatToPage(1, false, false), 1);
  LocateCaret();
  EXPECT_EQ(Caret.page, 3);
  ASSERT_GE(ShowCaretPage(1), 1);
  EXPECT_EQ(Shown.ShownPage, 3);
  EXPECT_NE(Caret.line, kNoRecord);
  EXPECT_EQ(Caret.page, 3);
  EXPECT_EQ(Caret.x, 1440 + 10 * 144);
  EXPECT_EQ(Caret.y, 1440 + 6 * 274);
  EXPECT_EQ(Caret.rememberedX, Caret.x);
  // An empty text: the caret at the corner of the page's text area.
  Text({});
  ASSERT_GE(FormatToPage(1, true, false), 1);
  EXPECT_EQ(Caret.line, kNoRecord);
  EXPECT_FALSE(Caret.hidden);
  EXPECT_EQ(Caret.page, 1);
  EXPECT_EQ(Caret.x, 1440);
  EXPECT_EQ(Caret.y, 1440);
  PageView = PageViewHooks{};
}

}  // namespace
