// Frames changed on composed pages: the page reflowed around a moved frame
// equals composing it afresh, lines above it stay, the pages made stale,
// and what the view is asked to show and select.
#include <random>

#include "engine/codes.h"
#include "engine/document.h"
#include "engine/linerec_frames.h"
#include "engine/pageframes.h"
#include "pageflow_fixture.h"

namespace {

// What the view was asked to do.
struct ViewLog {
  std::vector<std::array<int, 4>> invalidated;
  int x = 0, y = 0;
  int width = 6000, height = 5000;
};
ViewLog View;

class FrameChanges : public ComposeTest {
 protected:
  void SetUp() override {
    ComposeTest::SetUp();
    View = ViewLog{};
    PageView = PageViewHooks{};
    InvalidatePageArea = [](int l, int t, int r, int b) { View.invalidated.push_back({l, t, r, b}); };
    PageView.windowSize = [](int* w, int* h) { *w = View.width, *h = View.height; };
    PageView.origin = [](int* x, int* y) { *x = View.x, *y = View.y; };
    PageView.setOrigin = [](int x, int y) { View.x = x, View.y = y; };
    PageFrame.SelectedFrameCount = 0;
    PageFrame.FrameChangeScope = 0;
    PageFrame.FrameChangePage = 0;
  }
  void TearDown() override {
    PageView = PageViewHooks{};
    InvalidatePageArea = nullptr;
    ComposeTest::TearDown();
  }
  // Drags a frame to a new place: selected, its previous rectangle kept.
  static void Move(HLOCAL frame, short l, short t, short r, short b) {
    FrameRecord* f = Rec<FrameRecord>(frame);
    f->dragLeft = f->left, f->dragTop = f->top, f->dragRight = f->right, f->dragBottom = f->bottom;
    f->left = l, f->top = t, f->right = r, f->bottom = b;
    f->flags |= kFrameSelected;
  }
  static void Prose(std::mt19937& rng, int paragraphs, std::vector<std::string>* out) {
    for (int p = 0; p < paragraphs; ++p) {
      std::string t;
      for (int w = 0, words = 10 + int(rng() % 70); w < words; ++w) t += std::string(1 + rng() % 9, 'm') + " ";
      out->push_back(t);
    }
  }
  // The end of the shown page as the table records it.
  std::pair<int, int> PageEnd() const {
    const PageRecord* e = PageEntry(WORD(Shown.ShownPage - 1));
    return e ? std::pair{ParagraphIndex(e->mainParagraph), int(e->mainOffset)} : std::pair{-2, -2};
  }
};

// Moving a frame around the shown page gives the page that composing it
// afresh with the frame where it now is gives, whatever the moves.
class FrameMoves : public FrameChanges, public ::testing::WithParamInterface<unsigned> {};

TEST_P(FrameMoves, PageReflowedAroundAMovedFrameEqualsComposingItAfresh) {
  UseFace("Times", 240);
  Style().spaceBelow = 100;
  Layout({{1440, 5000}, {5300, 10800}});
  Document.FlowOptions = kFlowWidowOrphan;
  std::mt19937 rng(GetParam());
  HLOCAL frame = PlaceFrame(2, 4000, 6000, 8000, 9000);
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE(round);
    if (round % 60 == 0) {
      // Then again with footnotes referenced from the page.
      std::vector<std::string> paragraphs;
      Prose(rng, 40, &paragraphs);
      FreeFootnotes();
      if (round) {
        const std::string reference = {char(kFieldCode), 'F', 0, 0, 0};
        for (std::size_t p = 0; p < paragraphs.size(); p += 3) {
          paragraphs[p].insert(paragraphs[p].size() / 2, reference);
          std::string note;
          for (int w = 0, words = 5 + int(rng() % 60); w < words; ++w) note += "note ";
          Footnote(note);
        }
      }
      Text(paragraphs);
      ASSERT_GE(FormatToPage(2, false, false), 1);
    }
    short l = short(rng() % 11000), t = short(rng() % 15000);
    short w = short(300 + rng() % 5000), h = short(300 + rng() % 5000);
    Move(frame, l, t, short(std::min(12240, l + w)), short(std::min(15840, t + h)));
    if (rng() % 3 == 0) Rec<FrameRecord>(frame)->flags ^= kFrameNoTextBeside;
    ReflowAroundFrames(true, false);
    ASSERT_EQ(Shown.ShownPage, 2);
    auto reflowed = PageLines();
    auto area = AreaLines();
    auto end = PageEnd();
    Rec<FrameRecord>(frame)->flags &= ~kFrameSelected;
    // Afresh from the recorded end of page 1 (the widow test at that end
    // looks at page 2's frames, so page 1 is left as it stands).
    ASSERT_GE(FormatToPage(2, false, true), 1);
    // Below a line that reaches into a wider rectangle the text goes on
    // right under that line, as it stands now.
    for (HLOCAL r = FlowRects.PageTfpList; r; r = TfpOf(r)->next) {
      if (TfpOf(r)->topAdjust < 0) {
        EXPECT_EQ(TfpOf(r)->topAdjust, ColumnTopOverlap(r)) << TfpOf(r)->top;
      }
    }
    EXPECT_EQ(reflowed, PageLines());
    EXPECT_EQ(area, AreaLines());
    EXPECT_EQ(end, PageEnd());
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, FrameMoves, ::testing::Range(1u, 33u));

// A frame moved within the lower part of the page keeps the lines above
// it, records and all; one that touches no text rebuilds nothing.
TEST_F(FrameChanges, LinesAboveAMovedFrameStay) {
  Layout({{1440, 10800}});
  Text({std::string(6000, 'x')});
  HLOCAL frame = PlaceFrame(1, 1440, 9000, 10800, 10000);
  ASSERT_GE(FormatToPage(1, false, false), 1);
  HLOCAL firstRect = FlowRects.PageTfpList;
  RecordHandle first = TfpOf(firstRect)->firstLine;
  auto before = PageLines();
  Move(frame, 1440, 11000, 10800, 12000);
  EXPECT_EQ(ReflowAroundFrames(true, false), 1);
  auto after = PageLines();
  EXPECT_EQ(TfpOf(FlowRects.PageTfpList)->firstLine, first);
  // The lines above the old place are where they were.
  for (std::size_t i = 0; i < before.size() && before[i].top + 274 <= 9000; ++i) EXPECT_EQ(after[i], before[i]);
  // Outside the text area, and not before: nothing is built again.
  Move(frame, 0, 15000, 1000, 15800);
  ReflowAroundFrames(true, true);
  HLOCAL chain = FlowRects.PageTfpList;
  RecordHandle line = TfpOf(chain)->firstLine;
  Move(frame, 0, 15100, 1000, 15800);
  EXPECT_EQ(ReflowAroundFrames(true, false), 1);
  EXPECT_EQ(FlowRects.PageTfpList, chain);
  EXPECT_EQ(TfpOf(FlowRects.PageTfpList)->firstLine, line);
}

// A changed repeating frame of a layout used from page 5 on cuts the page
// table to page 4; a page frame marks its own page stale.
TEST_F(FrameChanges, ChangedFramesMakeTheirPagesStale) {
  Layout({{1440, 10800}});
  HLOCAL second = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(PageLayout));
  Rec<PageLayout>(Document.LayoutList)->next = second;
  Document.StartingLayout = Document.LayoutList;
  ASSERT_TRUE(SetPageTableCount(8));
  for (WORD i = 0; i < 8; ++i) PageEntry(i)->layout = i < 3 ? Document.LayoutList : second;
  HLOCAL repeating = PlaceFrame(0, 0, 0, 100, 100, kFrameRepeating);
  HLOCAL placed = PlaceFrame(3, 0, 0, 100, 100);
  FlowRects.CurrentPageLayout = second;
  Shown.ShownPage = 7;
  NoteChangedFrame(placed);
  EXPECT_EQ(PageFrame.FrameChangePage, 3);
  EXPECT_TRUE(PageEntry(2)->flags2 & kPageStale);
  EXPECT_FALSE(PageEntry(3)->flags2 & kPageStale);
  NoteChangedFrame(repeating);
  EXPECT_EQ(PageFrame.FrameChangePage, 5);
  EXPECT_EQ(Pagination.PageTableCount, 4);
  // Left-page frames start one page later.
  Rec<FrameRecord>(repeating)->flags |= kFrameLeftOnly;
  ASSERT_TRUE(SetPageTableCount(8));
  for (WORD i = 0; i < 8; ++i) PageEntry(i)->layout = i < 3 ? Document.LayoutList : second;
  NoteChangedFrame(repeating);
  EXPECT_EQ(PageFrame.FrameChangePage, 6);
  ClearChangedFrames();
  EXPECT_EQ(PageFrame.ChangedFrames, HLOCAL(0));
  Rec<PageLayout>(Document.LayoutList)->next = 0;
  LocalFree(second);
  Document.StartingLayout = 0;
  FlowRects.CurrentPageLayout = 0;
}

// With widow control the end of page 1 depends on how wide page 2's text
// starts: a frame moved on page 2 composes page 1 again.
TEST_F(FrameChanges, AFrameMovedOnAPageComposesTheEndOfThePageBeforeAgain) {
  Layout({{1440, 10800}});
  Document.FlowOptions = kFlowWidowOrphan;
  std::string line;
  for (int i = 0; i < 13; ++i) line += "abcd ";
  std::string a, b;
  for (int i = 0; i < 45; ++i) a += line;
  for (int i = 0; i < 3; ++i) b += line;
  a.pop_back();
  b.pop_back();
  // Beside the frame the third line of b does not end it: no widow, page 1
  // ends after 47 lines.
  HLOCAL frame = PlaceFrame(2, 1440, 1440, 6000, 3000);
  Text({a, b});
  auto end = [this] { return std::pair{ParagraphIndex(PageEntry(0)->mainParagraph), int(PageEntry(0)->mainOffset)}; };
  ASSERT_EQ(FormatToPage(2, false, false), 2);
  const auto beside = end();
  EXPECT_EQ(beside, (std::pair{1, 65}));
  // Moved below the text: a widow there, and the orphan it would leave,
  // so b goes whole to page 2.
  Rec<FrameRecord>(frame)->top = 12000, Rec<FrameRecord>(frame)->bottom = 13000;
  NoteChangedFrame(frame);
  EXPECT_TRUE(PageEntry(0)->flags2 & kPageStale);
  ApplyFrameChanges(false);
  ASSERT_EQ(Shown.ShownPage, 2);
  const auto moved = end();
  FreeComposerState();
  ASSERT_EQ(FormatToPage(2, false, false), 2);
  EXPECT_EQ(moved, end());
  EXPECT_EQ(moved, (std::pair{0, 44 * 65}));
  // Without widow control the page before is left alone.
  Document.FlowOptions = 0;
  ASSERT_EQ(FormatToPage(2, false, true), 2);
  NoteChangedFrame(frame);
  EXPECT_FALSE(PageEntry(0)->flags2 & kPageStale);
  EXPECT_TRUE(PageEntry(1)->flags2 & kPageStale);
  ClearChangedFrames();
}

// The end of an edit that changed a frame: the frame's page composed, the
// frame selected and scrolled into the middle of the window.
TEST_F(FrameChanges, AppliedChangesShowAndSelectTheFrame) {
  Layout({{1440, 10800}});
  Text({std::string(12000, 'x')});
  HLOCAL frame = PlaceFrame(2, 3000, 11000, 9000, 13000);
  ASSERT_GE(FormatToPage(1, false, false), 1);
  NoteChangedFrame(frame);
  ApplyFrameChanges(true);
  EXPECT_EQ(Shown.ShownPage, 2);
  EXPECT_TRUE(Rec<FrameRecord>(frame)->flags & kFrameSelected);
  EXPECT_EQ(PageFrame.SelectedFrameCount, 1);
  EXPECT_EQ(PageFrame.ChangedFrames, HLOCAL(0));
  EXPECT_EQ(View.y, 12000 - 2500);
  EXPECT_EQ(View.x, 3000);
  ASSERT_FALSE(View.invalidated.empty());
  EXPECT_EQ(View.invalidated.back(), (std::array<int, 4>{2880, 10880, 9120, 13120}));
  // In view already: the origin stays; a window wider than the page
  // centres it.
  struct Case {
    int width, height, x, y;
    int wantX, wantY;
  } cases[] = {{6000, 5000, 2000, 10000, 2000, 10000},
               {6000, 5000, -100, 10000, 3000, 10000},
               {14240, 5000, 0, 0, -1000, 9500},
               {6000, 20000, 0, 0, 3000, -2080},
               {6000, 5000, 0, 0, 3000, 9500}};
  for (const Case& c : cases) {
    View.width = c.width, View.height = c.height, View.x = c.x, View.y = c.y;
    ScrollToFrame(frame, false);
    EXPECT_EQ(View.x, c.wantX) << c.width << "x" << c.height;
    EXPECT_EQ(View.y, c.wantY) << c.width << "x" << c.height;
  }
  // An undone change shows the frame's page with the caret at its start.
  static int scrolled = 0;
  PageView.scrollCaretIntoView = [] { ++scrolled; };
  Selection.CaretParagraph = kNoRecord;
  ASSERT_GE(FormatToPage(1, false, false), 1);
  NoteFrameChangeForUndo(frame);
  EXPECT_EQ(PageFrame.FrameChangeScope, kFrameChangeScope);
  EXPECT_EQ(PageFrame.FrameChangePage, 2);
  EXPECT_TRUE(PageEntry(1)->flags2 & kPageStale);
  ShowChangedFramePage(true);
  EXPECT_EQ(Shown.ShownPage, 2);
  EXPECT_EQ(Caret.page, 2);
  EXPECT_EQ(Selection.CaretParagraph, handles[0]);
  EXPECT_EQ(scrolled, 1);
  // Near the page's end the origin stops at the largest one.
  Rec<FrameRecord>(frame)->top = 15000, Rec<FrameRecord>(frame)->bottom = 15800;
  View = ViewLog{};
  ScrollToFrame(frame, true);
  EXPECT_EQ(View.y, 15840 - 5000);
}

}  // namespace
