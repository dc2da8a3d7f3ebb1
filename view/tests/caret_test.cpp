// The hit test and the caret's place agree both ways over every caret
// stop of a composed page, at several zooms; clicks beside, above and
// below the text go where the nearest text is.
#include <gtest/gtest.h>

#include "engine/caretplace.h"
#include "engine/linerec.h"
#include "engine/linerec_frames.h"
#include "engine/selection.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "platform/user.h"
#include "record_states.h"
#include "view/caret.h"
#include "engine/pageflow.h"
#include "view/layoutwnd.h"
#include "view/lookups.h"
#include "view_page_fixture.h"

// Each test composes a page first, with ComposeProse or with Layout, Text and FormatToPage,
// because the helpers here read only what composition leaves in the shared page state. Place goes
// from a text position to the caret's place, and Stops lists the positions at which a hit test can
// land.
class CaretTest : public ViewPageTest {
 protected:
  // SetCaret only names the position; LocateCaret then works out line, x and y. Caret.line may
  // still be kNoRecord afterwards, so callers check it before they use the coordinates.
  void Place(RecordHandle paragraph, WORD offset) {
    SetCaret(paragraph, offset);
    LocateCaret();
  }
  struct Stop {
    RecordHandle paragraph;
    WORD offset;
    int top;
  };
  // Every caret stop of every line of the page.
  static std::vector<Stop> Stops() {
    std::vector<Stop> out;
    // The outer walk follows the page's text areas, the inner one the lines of each area. An area
    // without lines has kNoRecord as firstLine and adds nothing.
    for (HLOCAL r = FlowRects.PageTfpList; r; r = TfpOf(r)->next)
      for (RecordHandle h = TfpOf(r)->firstLine; h != kNoRecord;) {
        const LineRecord* line = LockLine(h);
        // The end offset is included, because the caret can stand behind the last character of a
        // line.
        for (WORD o = line->start; o <= LineEndOffset(line); ++o) {
          WORD stop;
          // An offset counts as a stop only if its x leads back to the same offset. One that
          // shares its x with another offset, or that the hit test rounds elsewhere, is left out,
          // as no click could give it back.
          LineXToOffset(line, OffsetXInLine(line, o), &stop);
          if (stop == o) out.push_back({line->paragraph, o, line->top});
        }
        // The next handle is read while the line is still locked; the pointer must not be used
        // after the unlock.
        RecordHandle next = line->next;
        UnlockLine(h, false);
        // The walk ends at the area's own last line and not just at the end of the chain, so lines
        // linked behind it are not counted for this area.
        if (h == TfpOf(r)->lastLine) break;
        h = next;
      }
    return out;
  }
};

TEST_F(CaretTest, ACaretStopsPlaceAndAClickThereAgreeBothWaysAtEachZoom) {
  ComposeProse();
  std::vector<Stop> stops = Stops();
  ASSERT_GT(stops.size(), 500u);
  for (WORD command : {kZoomStandard, kZoomEnlarged, kZoomFullPage}) {
    HDC dc = CreateCompatibleDC(0);
    Zoom(dc, command);
    DeleteDC(dc);
    int checked = 0;
    // The loop takes a reference, not a copy: the check for the page's last stop compares
    // addresses within the vector.
    for (const Stop& s : stops) {
      Place(s.paragraph, s.offset);
      if (Caret.line == kNoRecord) {
        // The end of the page's last line is the next page's first stop.
        EXPECT_EQ(&s, &stops.back()) << s.offset << " of line at " << s.top;
        continue;
      }
      // SetCaretFromPoint overwrites Caret, so the place found from the offset is kept here to
      // compare with the place found from the click.
      int x = Caret.x, y = Caret.y;
      POINT p = CaretClientPoint();
      // Stops scrolled out of the client area are skipped at this zoom. The count after the loop
      // makes sure that enough were left for the test to mean something.
      if (p.x < 0 || p.y < 0 || p.x >= kClientWidth || p.y >= kClientHeight) continue;
      // A point just inside the line, where the caret is drawn.
      p.y += 2;
      SetCaretFromPoint(p);
      EXPECT_EQ(Selection.CaretParagraph, s.paragraph) << command << " @" << s.offset;
      EXPECT_EQ(Selection.CaretOffset, s.offset) << command << " line " << s.top;
      EXPECT_EQ(Caret.x, x) << command;
      EXPECT_EQ(Caret.y, y) << command;
      ++checked;
      // One wrong stop usually brings hundreds more, so the test ends at the first.
      if (HasFailure()) return;
    }
    EXPECT_GT(checked, 100) << command;
  }
}

TEST_F(CaretTest, ClicksBesideTheTextGoToTheNearestColumnAndLine) {
  Layout({{1440, 5760}, {6480, 10800}});
  std::vector<std::string> paragraphs;
  for (int p = 0; p < 40; ++p) paragraphs.push_back("column text that wraps over a few lines of the narrow column");
  Text(paragraphs);
  ASSERT_GE(FormatToPage(1, false, false), 0);
  HLOCAL left = FlowRects.PageTfpList, right = TfpOf(left)->next;
  ASSERT_NE(right, 0);
  // Returns a copy of the record, so its fields can be read after the line is unlocked.
  auto lineOf = [](RecordHandle h) {
    const LineRecord* l = LockLine(h);
    LineRecord copy = *l;
    UnlockLine(h, false);
    return copy;
  };
  LineRecord leftFirst = lineOf(TfpOf(left)->firstLine), leftLast = lineOf(TfpOf(left)->lastLine);
  LineRecord rightFirst = lineOf(TfpOf(right)->firstLine);
  // Half way down the first line, so that only the x decides between the columns. HitTestPage
  // takes the vertical coordinate first.
  int middle = leftFirst.top + leftFirst.height / 2;
  // In the gap: the nearer column; at the same distance the first.
  EXPECT_EQ(HitTestPage(middle, 5760 + 100).rect, left);
  EXPECT_EQ(HitTestPage(middle, 6480 - 100).rect, right);
  // The gap runs from 5760 to 6480. Its middle, 6120, is 360 from both columns, and the tie goes
  // to the first in the list.
  EXPECT_EQ(HitTestPage(middle, (5760 + 6480) / 2).rect, left);
  // Above the first line: its start; below the last: its end.
  PageHit above = HitTestPage(10, 3000);
  EXPECT_EQ(above.line, TfpOf(left)->firstLine);
  EXPECT_EQ(above.offset, leftFirst.start);
  PageHit below = HitTestPage(15800, 3000);
  EXPECT_EQ(below.line, TfpOf(left)->lastLine);
  EXPECT_EQ(below.offset, LineEndOffset(&leftLast));
  // Cut to 16 bits, 400000 would become 6784, which lies inside the right column only 304 from its
  // left edge. The hit would then fall near the line's start instead of at its end.
  PageHit farRight = HitTestPage(rightFirst.top + 10, 400000);
  EXPECT_EQ(farRight.line, TfpOf(right)->firstLine);
  EXPECT_EQ(farRight.offset, LineEndOffset(&rightFirst)) << "far beyond 16 bits: the line's end";
}

TEST_F(CaretTest, AClickAtTenPercentOnAWideWindowFindsThePageEdges) {
  ComposeProse();
  HDC dc = CreateCompatibleDC(0);
  View.WorkingLevel = 10;
  View.ClientWidth = 1920;
  View.ClientHeight = 1080;
  SetViewMapping(dc);
  SetZoom(kZoomWorking);
  ApplyScrollOrigin(dc);
  DeleteDC(dc);
  // Makes sure the set-up really gives an origin that 16 bits cannot hold; otherwise the checks
  // below would prove nothing about such values.
  ASSERT_LT(View.OriginX, -65536) << "the page is centred far from the origin";
  POINT edge = PageToClient(0, 0);
  EXPECT_GT(edge.x, 0);
  EXPECT_EQ(ClientToPage(edge.x, edge.y).x, 0);
  const LineRecord* first = LockLine(TfpOf(FlowRects.PageTfpList)->firstLine);
  WORD end = LineEndOffset(first);
  // The last pixel column of the window, at the height of the first line, lies far right of the
  // text, so the caret must go to that line's end. The line stays locked until its top and height
  // have been used.
  SetCaretFromPoint(POINT{View.ClientWidth - 1, PageToClient(0, first->top + first->height / 2).y});
  UnlockLine(TfpOf(FlowRects.PageTfpList)->firstLine, false);
  EXPECT_EQ(Selection.CaretOffset, end);
}

TEST_F(CaretTest, TheSystemCaretStandsOneBorderLeftOfTheClickedStopAndHidesWithASelection) {
  ComposeProse();
  RECT client;
  HWND frame = OpenLayoutWindow(700, 900, &client);
  ASSERT_NE(View.LayoutWindow, 0);
  InstallViewHooks();
  SetZoom(kZoomStandard);
  UpdateWindow(View.LayoutWindow);
  CreateTextCaret(false);
  const LineRecord* line = LockLine(TfpOf(FlowRects.PageTfpList)->firstLine);
  // OffsetXInLine counts from the left edge of the text area, so that edge is added to get a page
  // coordinate. The 60 moves the point down from the line's upper edge into the line.
  POINT at = PageToClient(TfpOf(FlowRects.PageTfpList)->left + OffsetXInLine(line, 3), line->top + 60);
  UnlockLine(TfpOf(FlowRects.PageTfpList)->firstLine, false);
  SetCaretFromPoint(at);
  EXPECT_EQ(Selection.CaretOffset, 3);
  EXPECT_TRUE(View.CaretShown);
  POINT pos;
  ASSERT_TRUE(GetCaretPos(&pos));
  // The system caret's position is in the logical units of the view's device context here, while
  // PageToClient gives pixels; both must be in pixels to be compared.
  LPtoDP(GetViewDC(), &pos, 1);
  POINT top = PageToClient(Caret.x, Caret.y + LineFormat.LineCaretDrop);
  EXPECT_EQ(pos.x, top.x - View.BorderWidth);
  EXPECT_EQ(pos.y, top.y);
  // A paint leaves the caret where it was.
  InvalidateRect(View.LayoutWindow, nullptr, TRUE);
  // UpdateWindow makes the paint happen now, before the position is read again.
  UpdateWindow(View.LayoutWindow);
  POINT again;
  GetCaretPos(&again);
  LPtoDP(GetViewDC(), &again, 1);
  EXPECT_EQ(again.x, pos.x);
  EXPECT_EQ(again.y, pos.y);
  HideTextCaret();
  // The caret is hidden before the selection is made, so the ShowTextCaret that follows is what
  // has to refuse to show it.
  SetSelection({handles[0], 0}, {handles[0], 5}, Selection.SelectionMovingEnd);
  ShowTextCaret();
  EXPECT_FALSE(View.CaretShown) << "no caret over a selection";
  CollapseSelectionOnStart();
  DestroyTextCaret();
  EXPECT_FALSE(View.CaretExists);
  DestroyWindow(frame);
}

TEST_F(CaretTest, ACaretBeyondTheShownPageStandsAtTheEndOfItsLastLine) {
  ComposeProse();
  HLOCAL rect = 0;
  RecordHandle last = LastPlacedLine(&rect);
  ASSERT_NE(last, kNoRecord);
  const LineRecord* l = LockLine(last);
  RecordHandle lastParagraph = l->paragraph;
  WORD end = LineEndOffset(l);
  // The expected place is worked out from the line record itself, independently of the caret code
  // under test.
  int top = LineTextTop(l), x = LineOffsetToX(l, rect, end);
  UnlockLine(last, false);
  // The table's last paragraph goes on past page 1.
  SetCaret(handles.back(), 3);
  ASSERT_FALSE(HasLineOfPosition(handles.back(), 3));
  RecomputeCaretPosition();
  EXPECT_EQ(Caret.line, last);
  // PlacedPosition tells where the caret is drawn, which here differs from the position in
  // Selection.
  EXPECT_EQ(View.PlacedPosition.paragraph, lastParagraph);
  EXPECT_EQ(View.PlacedPosition.offset, end);
  EXPECT_EQ(Caret.y, top);
  EXPECT_EQ(Caret.x, x);
  EXPECT_EQ(Caret.rememberedX, x);
  EXPECT_EQ(Selection.CaretParagraph, handles.back()) << "the caret position itself stays";
  // On the page: the same place as the composer's.
  Place(handles[1], 9);
  // LocateCaret and RecomputeCaretPosition find the place in separate calls and must agree for a
  // position that has a line.
  int lx = Caret.x, ly = Caret.y;
  RecomputeCaretPosition();
  EXPECT_EQ(Caret.x, lx);
  EXPECT_EQ(Caret.y, ly);
  EXPECT_EQ(View.PlacedPosition.offset, 9);
}

TEST_F(CaretTest, AfterCompositionTheCaretFollowsTheSelectionsMovingEnd) {
  ComposeProse();
  SetSelection({handles[0], 3}, {handles[1], 40}, {handles[1], 40});
  PlaceCaretAfterFormat();
  EXPECT_EQ(Selection.CaretParagraph, handles[1]);
  EXPECT_EQ(Selection.CaretOffset, 40);
  ASSERT_NE(Caret.line, kNoRecord);
  const LineRecord* l = LockLine(Caret.line);
  EXPECT_EQ(Caret.x, LineOffsetToX(l, Caret.rect, 40));
  UnlockLine(Caret.line, false);
  // A moving end past the page's last line, not at its end: nothing moves.
  SetSelection(Selection.SelectionStart, {handles.back(), 3}, {handles.back(), 3});
  // The caret still stands at offset 40 of the second paragraph from the step before, which shows
  // that this call left it alone.
  PlaceCaretAfterFormat();
  EXPECT_EQ(Selection.CaretParagraph, handles[1]);
  // Exactly at the last line's end: the caret and the end go there.
  HLOCAL rect = 0;
  RecordHandle last = LastPlacedLine(&rect);
  l = LockLine(last);
  TextPosition end{l->paragraph, LineEndOffset(l)};
  UnlockLine(last, false);
  SetSelection(Selection.SelectionStart, end, end);
  PlaceCaretAfterFormat();
  EXPECT_EQ(Caret.line, last);
  EXPECT_EQ(Selection.CaretParagraph, end.paragraph);
  EXPECT_EQ(Selection.CaretOffset, end.offset);
  CollapseSelectionAt({kNoRecord, 0});
}

namespace {
LRESULT BarProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }
}  // namespace

TEST_F(CaretTest, TheIndicatorCountsLinesAndCharactersOfTheFontFromTheTextAreasCorner) {
  ComposeProse();
  WNDCLASS wc{};
  wc.lpfnWndProc = BarProc;
  // The indicator's numbers are read back from the window's extra bytes: the line as the word at
  // 0, the column as the word at 2.
  wc.cbWndExtra = 8;
  wc.lpszClassName = "ViewStatusBar";
  RegisterClass(&wc);
  HWND bar = CreateWindow("ViewStatusBar", "", WS_OVERLAPPED, 0, 0, 300, 20, 0, 0, 0, nullptr);
  View.StatusBar = bar;
  SetDisplayOptions(WORD(Shown.DisplayOptions | kDisplayStatusBarShown));
  const FontState kept = Fonts;
  ForceIndicatorMetrics(240, 144);
  SetCaretPoint(1440 + 7 * 144, 1440 + 5 * 240 + 10);
  UpdateLineColumnIndicator();
  EXPECT_EQ(GetWindowWord(bar, 0), 6);
  EXPECT_EQ(GetWindowWord(bar, 2), 8);
  // In a header above the margin: from the page's top edge.
  SetCaretPoint(100, 600);
  UpdateLineColumnIndicator();
  EXPECT_EQ(GetWindowWord(bar, 0), 600 / 240 + 1);
  EXPECT_EQ(GetWindowWord(bar, 2), 1);
  View.KeyboardFrameSelection = true;
  UpdateLineColumnIndicator();
  EXPECT_EQ(GetWindowWord(bar, 0), 0) << "a frame selected from the keyboard";
  EXPECT_EQ(GetWindowWord(bar, 2), 0);
  View.KeyboardFrameSelection = false;
  // The view must let go of the bar before the window is destroyed, or it would keep a dead
  // handle.
  View.StatusBar = 0;
  RestoreFontMetrics(kept);
  DestroyWindow(bar);
}

TEST_F(CaretTest, OnAnEmptyDocumentAClickPutsTheCaretAtTheFirstColumnsCornerWithTheDefaultHeight) {
  Layout({{1440, 5760}, {6480, 10800}});
  Text({});
  ASSERT_GE(FormatToPage(1, false, false), 0);
  RECT client;
  HWND frame = OpenLayoutWindow(700, 900, &client);
  SetZoom(kZoomStandard);
  HLOCAL first = FlowRects.PageTfpList;
  ASSERT_NE(first, 0);
  // The point lies in the second column, yet without any line to hit the caret goes to the corner
  // of the first.
  SetCaretFromPoint(PageToClient(8000, 9000));
  EXPECT_EQ(Caret.line, kNoRecord);
  EXPECT_EQ(Caret.x, TfpOf(first)->left);
  EXPECT_EQ(Caret.y, TfpOf(first)->top);
  EXPECT_GT(LineFormat.LineCaretHeight, 0) << "the default style's height";
  EXPECT_TRUE(Caret.hidden);
  DestroyWindow(frame);
}

TEST_F(CaretTest, APositionFromAPointIsTheClicksAndLeavesTheCaretAndTheSelectionAsTheyWere) {
  ComposeProse();
  std::vector<Stop> stops = Stops();
  ASSERT_GT(stops.size(), 100u);
  HDC dc = CreateCompatibleDC(0);
  Zoom(dc, kZoomStandard);
  DeleteDC(dc);
  const Stop& from = stops[stops.size() / 3];
  // Every round ends with a real click that moves the caret, so each one starts again from the
  // same caret and selection.
  auto start = [&] {
    SetCaret(from.paragraph, from.offset);
    LocateCaret();
    SetSelection({handles[0], 2}, {from.paragraph, from.offset}, {from.paragraph, from.offset});
  };
  // Points outside the client area and on its edges, where there may be no text under the point.
  std::vector<POINT> points{{-50, -50}, {kClientWidth / 2, kClientHeight - 1}, {kClientWidth - 1, 40}, {0, 0}};
  for (std::size_t i = 0; i < stops.size(); i += 37) {
    Place(stops[i].paragraph, stops[i].offset);
    POINT p = CaretClientPoint();
    // A little right of and below the caret's top, so the point falls into the line and not on its
    // border.
    points.push_back({p.x + 3, p.y + 2});
  }
  int checked = 0;
  for (POINT p : points) {
    start();
    // Whole copies taken before the call, so a change to any of the fields compared below shows
    // up.
    const SelectionState selection = Selection;
    const CaretPlace caret = Caret;
    const int height = LineFormat.LineCaretHeight, drop = LineFormat.LineCaretDrop;
    TextPosition at = PositionAtPoint(p);
    EXPECT_EQ(Selection.CaretParagraph, selection.CaretParagraph);
    EXPECT_EQ(Selection.CaretOffset, selection.CaretOffset);
    for (auto [now, was] : {std::pair{Selection.SelectionStart, selection.SelectionStart},
                            std::pair{Selection.SelectionEnd, selection.SelectionEnd},
                            std::pair{Selection.SelectionMovingEnd, selection.SelectionMovingEnd}}) {
      EXPECT_EQ(now.paragraph, was.paragraph);
      EXPECT_EQ(now.offset, was.offset);
    }
    EXPECT_EQ(Caret.page, caret.page);
    EXPECT_EQ(Caret.line, caret.line);
    EXPECT_EQ(Caret.rect, caret.rect);
    EXPECT_EQ(Caret.x, caret.x);
    EXPECT_EQ(Caret.y, caret.y);
    EXPECT_EQ(Caret.rememberedX, caret.rememberedX);
    EXPECT_EQ(LineFormat.LineCaretHeight, height) << "no caret metrics measured";
    EXPECT_EQ(LineFormat.LineCaretDrop, drop);
    // The click at the point puts the caret there.
    SetCaretFromPoint(p);
    EXPECT_EQ(at.paragraph, Selection.CaretParagraph) << p.x << "," << p.y;
    EXPECT_EQ(at.offset, Selection.CaretOffset) << p.x << "," << p.y;
    ++checked;
    if (HasFailure()) return;
  }
  // Four points are fixed, so at least seven must come from the stops; taking every 37th, that
  // needs 223 stops or more.
  EXPECT_GT(checked, 10);
  CollapseSelectionOnCaret();
}

TEST_F(CaretTest, OnAnEmptyDocumentAPositionFromAPointIsNoneAndTheCaretStays) {
  Layout({{1440, 5760}, {6480, 10800}});
  Text({});
  ASSERT_GE(FormatToPage(1, false, false), 0);
  HDC dc = CreateCompatibleDC(0);
  Zoom(dc, kZoomStandard);
  DeleteDC(dc);
  const CaretPlace caret = Caret;
  TextPosition at = PositionAtPoint(PageToClient(8000, 9000));
  // With no line to hit, the answer is kNoRecord with offset 0, which callers must test for before
  // they use the paragraph.
  EXPECT_EQ(at.paragraph, kNoRecord);
  EXPECT_EQ(at.offset, 0);
  EXPECT_EQ(Caret.x, caret.x);
  EXPECT_EQ(Caret.y, caret.y);
  EXPECT_EQ(Caret.line, caret.line);
  EXPECT_EQ(Caret.hidden, caret.hidden);
}
