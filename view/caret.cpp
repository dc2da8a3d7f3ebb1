// The hit test of the layout view and the caret placed from it.
#include "view/caret.h"

#include <algorithm>
#include <cstdint>

#include "engine/caretplace.h"
#include "engine/charfont.h"
#include "engine/linefmt.h"
#include "engine/linerec.h"
#include "engine/linerec_frames.h"
#include "engine/paginate.h"
#include "engine/pageframes.h"
#include "engine/pools.h"
#include "engine/selection.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "engine/pageflow.h"
#include "engine/paragraphs.h"
#include "platform/window.h"
#include "view/lookups.h"
#include "view/mapping.h"
#include "view/scroll.h"
#include "view/tabruler.h"
#include "view/viewstate.h"

namespace {

// CurrentTfpList points at a list head rather than at a rectangle, so the head is read anew on
// each call; null stands for the page's own list.
HLOCAL EditedList() { return FlowRects.CurrentTfpList ? *FlowRects.CurrentTfpList : FlowRects.PageTfpList; }

bool EditingMainText() { return !FlowRects.CurrentTfpList || FlowRects.CurrentTfpList == &FlowRects.PageTfpList; }

// The area a rectangle stands for: from its top less its adjustment down
// to its bottom less the adjustment of the rectangle below it.
void RectBand(HLOCAL list, HLOCAL h, int* top, int* bottom) {
  const Tfp* r = TfpOf(h);
  *top = r->top - r->topAdjust;
  // The band ends where the next one starts: with a bottom of 5000 and a rectangle below at top
  // 5000 with adjustment 120, both edges lie at 4880.
  HLOCAL below = FindFlowRectBelow(h, list);
  *bottom = r->bottom - (below ? TfpOf(below)->topAdjust : 0);
}

// Compares squared distances from the point to each rectangle's band. An empty list gives 0, and
// on equal distances the rectangle earlier in the list stays.
HLOCAL NearestRect(HLOCAL list, int y, int x) {
  HLOCAL best = 0;
  std::uint64_t bestDistance = 0;
  for (HLOCAL h = list; h; h = TfpOf(h)->next) {
    const Tfp* r = TfpOf(h);
    int top, bottom;
    RectBand(list, h, &top, &bottom);
    // 64-bit: at small zooms a distance goes far beyond 16 bits.
    std::int64_t dx = x < r->left ? x - r->left : x > r->right ? x - r->right : 0;
    // A point level with or inside the band has distance 0 on that axis. A point 300 right of the
    // rectangle and 400 below its band gives 300² + 400² = 250000.
    std::int64_t dy = y < top ? y - top : y > bottom ? y - bottom : 0;
    std::uint64_t d = std::uint64_t(dx * dx) + std::uint64_t(dy * dy);
    // Testing best first lets the first rectangle in, since bestDistance starts at 0 and no
    // distance is smaller.
    if (!best || d < bestDistance) {
      best = h;
      bestDistance = d;
      if (d == 0) break;
    }
  }
  return best;
}

RecordHandle NextLine(RecordHandle h) {
  const LineRecord* line = LockLine(h);
  RecordHandle next = line->next;
  UnlockLine(h, false);
  return next;
}

}  // namespace

// Walks the line chain from firstLine to lastLine and returns the first line whose span holds y.
// kNoRecord means the rectangle has no lines or y falls outside all of the spans walked.
RecordHandle FindLineAtY(HLOCAL rect, int y) {
  const Tfp* r = TfpOf(rect);
  for (RecordHandle h = r->firstLine; h != kNoRecord;) {
    const LineRecord* line = LockLine(h);
    // An anchor line without descent takes no height, so it is hit just when y equals its top.
    int height = (line->flagsD & kLineAnchor) && line->descent == 0 ? 0 : line->height + LineExtraSpace(line);
    // Both ends count, so a y on the border of two touching lines goes to the upper one.
    bool hit = line->top <= y && y <= line->top + height;
    RecordHandle next = line->next;
    UnlockLine(h, false);
    if (hit) return h;
    // Tested after the hit check, so that the last line itself can still be found.
    if (h == r->lastLine) break;
    h = next;
    if (h != kNoRecord) {
      const LineRecord* n = LockLine(h);
      // The next links can run on into another rectangle's lines; a line flagged as the first of
      // its rectangle ends the walk even if lastLine was not met.
      bool newChain = n->flagsA & kLineFirstOfRect;
      UnlockLine(h, false);
      if (newChain) break;
    }
  }
  return kNoRecord;
}

namespace {

// The rectangle and line a page point falls on and the x in that line the
// caret stop is looked for at: what the hit test measures from. No
// rectangle when the edited list has none; no line when its rectangles
// hold none.
struct LineAtPoint {
  HLOCAL list = 0, rect = 0;
  RecordHandle line = kNoRecord;
  int lineX = 0;
};

// Picks the nearest rectangle, then a line in it, then an x to measure from. px leaves the
// pointer's x wherever the caret should go to a line's start or end instead.
LineAtPoint FindLineAtPoint(int y, int x) {
  LineAtPoint at;
  at.list = EditedList();
  HLOCAL rect = NearestRect(at.list, y, x);
  if (!rect) return at;
  const Tfp* r = TfpOf(rect);
  int top, bottom;
  RectBand(at.list, rect, &top, &bottom);
  RecordHandle line = kNoRecord;
  int px = x;
  if (r->firstLine != kNoRecord && r->lastLine != kNoRecord) {
    // Above or below the band the end lines are taken directly, as FindLineAtY would find nothing
    // there.
    line = y > bottom ? r->lastLine : y < top ? r->firstLine : FindLineAtY(rect, y);
    if (line == kNoRecord) {
      // Inside the band but beside the lines: the nearer end of them.
      const LineRecord* first = LockLine(r->firstLine);
      // Any y not above the first line goes to the end of the last one, and that includes a y in a
      // gap between two lines.
      bool above = y < first->top;
      UnlockLine(r->firstLine, false);
      line = above ? r->firstLine : r->lastLine;
      px = above ? r->left : r->right;
    } else if (y > bottom) {
      px = r->right;
    } else if (y < top) {
      px = r->left;
    }
  } else if (HLOCAL earlier = PrevFrameWithLines(rect)) {
    // A rectangle without lines borrows the end of the nearest earlier frame that has some, or
    // failing that the start of a later one.
    rect = earlier;
    line = TfpOf(rect)->lastLine;
    px = TfpOf(rect)->right;
  } else if (HLOCAL later = NextFrameWithLines(rect)) {
    rect = later;
    line = TfpOf(rect)->firstLine;
    px = TfpOf(rect)->left;
  }
  // rect may have been replaced by another frame, and lineX below must be measured from the left
  // edge of the frame that holds the line.
  r = TfpOf(rect);
  at.rect = rect;
  if (line == kNoRecord) return at;
  // The separator of the footnote area stands for the first footnote line.
  {
    const LineRecord* l = LockLine(line);
    bool separator = (l->flagsC & kLineFootnoteArea) && l->footnoteNumber == 0 && line != r->lastLine;
    UnlockLine(line, false);
    // The lastLine test above keeps this step inside the rectangle: a separator with nothing after
    // it is kept as the line.
    if (separator) line = NextLine(line);
  }
  at.line = line;
  // Measured from the rectangle's left edge and never negative: with left at 1440, a px of 2000
  // gives 560 and a px of 1200 gives 0.
  at.lineX = px < r->left || y < top ? 0 : px - r->left;
  return at;
}

// The caret position on no line of the edited rectangles: none in an
// empty main text, else the caret's own there; the start of a frame's or
// footnotes' stream.
TextPosition PositionOffLines() {
  if (EditingMainText())
    return DocumentText.MainTextHead == kNoRecord ? TextPosition{kNoRecord, 0}
                                                  : TextPosition{Selection.CaretParagraph, Selection.CaretOffset};
  return {DocumentText.CurrentStream ? *DocumentText.CurrentStream : kNoRecord, 0};
}

}  // namespace

// Turns a page point into a paragraph, offset and caret place without moving the caret. The hit
// keeps its defaults when the edited list is empty.
PageHit HitTestPage(int y, int x) {
  PageHit hit;
  LineAtPoint at = FindLineAtPoint(y, x);
  if (!at.rect) return hit;
  hit.rect = at.rect;
  if (at.line == kNoRecord) {
    // With no line to stand on, the first rectangle of the list is reported, not the nearest one.
    // The list cannot be empty here, because a rectangle was found in it.
    hit.rect = at.list;
    hit.x = TfpOf(at.list)->left;
    hit.top = TfpOf(at.list)->top;
    return hit;
  }
  const LineRecord* l = LockLine(at.line);
  WORD offset = l->start;
  LineXToOffset(l, at.lineX, &offset);
  hit.line = at.line;
  hit.paragraph = l->paragraph;
  hit.offset = offset;
  hit.top = LineTextTop(l);
  // The x of the offset found, not of the pointer, so the caret lands on a character boundary.
  hit.x = LineOffsetToX(l, at.rect, offset);
  UnlockLine(at.line, false);
  return hit;
}

// Leaves caret and selection as they are. Unlike HitTestPage it takes the offset from
// NearestCaretStop, and off the lines it falls back to PositionOffLines.
TextPosition PositionAtPoint(POINT client) {
  POINT page = ClientToPage(client.x, client.y);
  LineAtPoint at = FindLineAtPoint(page.y, page.x);
  if (at.line == kNoRecord) return PositionOffLines();
  const LineRecord* l = LockLine(at.line);
  TextPosition position{l->paragraph, NearestCaretStop(l, at.lineX)};
  UnlockLine(at.line, false);
  return position;
}

// The offset is set before SetCaretLine, which records the caret's paragraph and offset as the
// placed position. The result is 1 in every case.
int SetCaretFromPoint(POINT client) {
  POINT page = ClientToPage(client.x, client.y);
  PageHit hit = HitTestPage(page.y, page.x);
  SetCaretPoint(hit.x, hit.top);
  RememberCaretX(hit.x);
  if (hit.line != kNoRecord) SetCaretOffset(hit.offset);
  SetCaretLine(hit.line, hit.rect);
  int height = 0;
  if (hit.line == kNoRecord) {
    HLOCAL first = EditedList();
    // Replaces the point set above with the top left of the first rectangle, or 0, 0 when there is
    // none.
    SetCaretPoint(first ? TfpOf(first)->left : 0, first ? TfpOf(first)->top : 0);
    SetCaretFromDefaultStyle();
    SetCaretHidden(true);
    height = LineFormat.LineCaretHeight;
  } else {
    SetCaretHidden(false);
    height = LineFullHeight(hit.line);
  }
  // The height that must show is scrolled into the window.
  int dx, dy;
  GetCaretScrollDelta(height, &dx, &dy);
  // Scrolling comes before UpdateTextCaret, because the caret's window position is worked out from
  // the scroll origin.
  if (dx || dy) ScrollByDelta(dx, dy);
  UpdateTextCaret();
  return 1;
}

void SetCaretLine(RecordHandle line, HLOCAL rect) {
  WORD page = Shown.ShownPage;
  if (line != kNoRecord) {
    const LineRecord* l = LockLine(line);
    RecordHandle paragraph = l->paragraph;
    UnlockLine(line, false);
    SetCaretParagraph(paragraph, true);
  } else {
    // An empty main text: the caret on no paragraph (not one of the story
    // left), typing makes the first.
    SetCaret(PositionOffLines());
    // Page 1 is given just for a caret on no paragraph while page 1 is shown and has a rectangle;
    // other main text cases without a line get page 0.
    if (EditingMainText())
      page = Selection.CaretParagraph == kNoRecord && Shown.ShownPage == 1 && FlowRects.PageTfpList ? 1 : 0;
  }
  SetCaretOnLine(page, line, rect);
  View.PlacedPosition = {Selection.CaretParagraph, Selection.CaretOffset};
}

// Finds the caret's line again from its text position, for use after the lines have changed. The
// selection is read but not altered.
void RecomputeCaretPosition() {
  HLOCAL list = EditedList();
  RecordHandle line = kNoRecord;
  HLOCAL rect = 0;
  View.PlacedPosition = {Selection.CaretParagraph, Selection.CaretOffset};
  if (Selection.CaretParagraph != kNoRecord) {
    FindLineOfPosition(Selection.CaretParagraph, Selection.CaretOffset, &line, &rect);
    if (line == kNoRecord) {
      // Beyond the page: at the end of its last line.
      line = LastPlacedLine(&rect);
      if (line != kNoRecord) {
        const LineRecord* l = LockLine(line);
        // PlacedPosition alone moves to the line's end; the caret's own paragraph and offset stay
        // beyond the page, so the two can differ from here on.
        View.PlacedPosition = {l->paragraph, LineEndOffset(l)};
        UnlockLine(line, false);
      }
    }
  }
  int x = 0, y = 0;
  if (line != kNoRecord) {
    const LineRecord* l = LockLine(line);
    y = LineTextTop(l);
    x = LineOffsetToX(l, rect, View.PlacedPosition.offset);
    UnlockLine(line, false);
  } else if (list) {
    y = TfpOf(list)->top - TfpOf(list)->topAdjust;
    x = TfpOf(list)->left;
  }
  // Without a line the caret is tied to the list's first rectangle, at the top left worked out
  // above.
  SetCaretPlace(Shown.ShownPage, line, line != kNoRecord ? rect : list, x, y);
  RememberCaretX();
  UpdateTextCaret();
}

// Puts the caret at the selection's moving end. It does nothing when that end is unset, or lies
// off the placed lines and not at the end of the last one.
void PlaceCaretAfterFormat() {
  TextPosition moving = Selection.SelectionMovingEnd;
  if (moving.paragraph == kNoRecord) return;
  RecordHandle line = kNoRecord;
  HLOCAL rect = 0;
  FindLineOfPosition(moving.paragraph, moving.offset, &line, &rect);
  if (line == kNoRecord) {
    // Only when the moving end stands exactly at the page's last line's
    // end does the caret go there.
    RecordHandle last = LastPlacedLine(&rect);
    if (last == kNoRecord) return;
    const LineRecord* l = LockLine(last);
    bool lastOfParagraph = l->flagsA & kLineLastOfParagraph;
    RecordHandle paragraph = l->paragraph;
    WORD end = LineEndOffset(l);
    UnlockLine(last, false);
    WORD stored = end;
    if (lastOfParagraph) {
      const ParagraphRecord* p = LockParagraph(paragraph);
      // On a paragraph's last line the paragraph's length may differ from LineEndOffset. With an
      // end of 39 and a length of 40, a moving end at either matches, and 40 is what gets stored.
      stored = p ? p->length : end;
      UnlockParagraph(paragraph, false);
    }
    // Offset 0 of the following paragraph also counts as the end, provided the last line finishes
    // its own paragraph.
    bool atEnd = moving.paragraph == paragraph ? moving.offset == end || moving.offset == stored
                                               : lastOfParagraph && moving.offset == 0 && NextParagraph(paragraph) == moving.paragraph;
    if (!atEnd) return;
    TextPosition to{paragraph, stored};
    auto same = [](TextPosition a, TextPosition b) { return a.paragraph == b.paragraph && a.offset == b.offset; };
    // Each end that coincided with the moving end goes along with it, so an empty selection stays
    // empty and an extended one keeps its fixed end.
    SetSelection(same(Selection.SelectionStart, moving) ? to : Selection.SelectionStart,
                 same(Selection.SelectionEnd, moving) ? to : Selection.SelectionEnd, to);
    moving = to;
    line = last;
  }
  const LineRecord* l = LockLine(line);
  int x = LineOffsetToX(l, rect, moving.offset);
  int y = LineTextTop(l);
  UnlockLine(line, false);
  SetCaretPlace(Shown.ShownPage, line, rect, x, y);
  SetCaret(moving);
  View.PlacedPosition = moving;
}

// The context is switched first, since everything after it reads the caret of the main text. What
// follows depends on whether the caret has no paragraph, has a placed line, or stands on another
// page.
void ReturnToMainText() {
  UseMainTextContext();
  View.PlacedPosition = {Selection.CaretParagraph, Selection.CaretOffset};
  bool recentre = false;
  HLOCAL first = FlowRects.PageTfpList;
  if (Selection.CaretParagraph == kNoRecord) {
    SetCaretFromDefaultStyle();
    SetCaretPlace(1, kNoRecord, first, first ? TfpOf(first)->left : 0, first ? TfpOf(first)->top : 0);
  } else if (HasLineOfPosition(Selection.CaretParagraph, Selection.CaretOffset)) {
    LocateCaret();
  } else {
    SetCaretPoint(first ? TfpOf(first)->left : 0, first ? TfpOf(first)->top : 0);
    // Page 1 is the fallback should PageOfPosition leave the value alone, and a result of 0 is
    // raised to 1 below.
    WORD page = 1;
    PageOfPosition(Selection.CaretParagraph, Selection.CaretOffset, &page);
    ShowCaretPage(std::max<WORD>(page, 1));
    recentre = true;
  }
  ShowCaretScrolled(recentre);
}

void SetLineColumnIndicator(int line, int column) {
  // Compared before the stored values are overwritten, so that just the changed part of the bar is
  // repainted.
  bool lineChanged = line != View.IndicatorLine, columnChanged = column != View.IndicatorColumn;
  View.IndicatorLine = line;
  View.IndicatorColumn = column;
  HWND bar = View.StatusBar;
  if (!bar) return;
  // Words 0 and 2 of the window's extra bytes hold the two numbers. Writing them paints nothing,
  // hence the InvalidateRect calls below.
  SetWindowWord(bar, 0, WORD(line));
  SetWindowWord(bar, 2, WORD(column));
  RECT client;
  GetClientRect(bar, &client);
  if (columnChanged) {
    // Word 4 holds the left edge of the column's part and word 6 that of the line's part; their
    // right edges are fixed at 114 and 184.
    RECT r{short(GetWindowWord(bar, 4)), client.top, 114, client.bottom};
    InvalidateRect(bar, &r, TRUE);
  }
  if (lineChanged) {
    RECT r{short(GetWindowWord(bar, 6)), client.top, 184, client.bottom};
    InvalidateRect(bar, &r, TRUE);
  }
}

// Line and column are worked out from the caret's place on the page and the font's measures, not
// by counting text.
void UpdateLineColumnIndicator() {
  if (!(Shown.DisplayOptions & kDisplayStatusBarShown)) return;
  if (View.KeyboardFrameSelection) {
    SetLineColumnIndicator(0, 0);
    return;
  }
  int height = Fonts.FormatMetrics.tmHeight, average = Fonts.ScreenMetrics.tmAveCharWidth;
  // Both values are divisors below.
  if (height == 0 || average == 0) return;
  const PageDescription* d = ShownPageDescription();
  int top = d ? int(d->topMargin) : 0, left = d ? int(d->leftMargin) : 0;
  // With Caret.y 2000, a top margin of 1440 and a height of 240, y is 560 and the line shown is
  // 560 / 240 + 1 = 3. A caret above the margin is measured from the page's edge instead.
  int y = Caret.y - top;
  if (y < 0) y = Caret.y;
  int x = Caret.x - left;
  if (x < 0) x = Caret.x;
  if (x < 0) x = 0;
  // 16-bit signed division, as the indicator's fields hold them.
  SetLineColumnIndicator(short(y) / short(height) + 1, short(x) / short(average) + 1);
}

POINT CaretClientPoint() { return PageToClient(Caret.x, Caret.y); }

namespace {

// Until a line height is known the caret is one pixel high, expressed in twips and at least 1.
int WantedCaretHeight() {
  int height = LineFormat.LineCaretHeight;
  return height > 0 ? height : std::max(PixelsToTwipsY(1), 1);
}

bool HasSelectionToShow() {
  return Selection.SelectionStart.paragraph != Selection.SelectionEnd.paragraph ||
         Selection.SelectionStart.offset != Selection.SelectionEnd.offset;
}

}  // namespace

void CreateTextCaret(bool place) {
  // Keeps to one caret at a time, and creates none before the layout window exists.
  if (View.CaretExists || !View.LayoutWindow) return;
  View.BorderWidth = std::max(GetSystemMetrics(SM_CXBORDER), 1);
  int width = std::max(PixelsToTwipsX(2 * View.BorderWidth), 1);
  View.CreatedCaretHeight = WantedCaretHeight();
  // The height is negative because y runs upward in these units, so the caret reaches down from
  // its position.
  CreateCaret(View.LayoutWindow, 0, width, -View.CreatedCaretHeight);
  View.CaretExists = true;
  View.CaretShown = false;
  // PlaceTextCaret passes false when it recreates the caret, which keeps the two functions from
  // calling each other again.
  if (place) PlaceTextCaret(GetViewDC());
  ShowTextCaret();
}

// Hiding first also clears CaretShown, so the flag never outlives the caret.
void DestroyTextCaret() {
  if (!View.CaretExists) return;
  HideTextCaret();
  DestroyCaret();
  View.CaretExists = false;
}

// Windows counts hides, so CaretShown pairs each ShowCaret with one HideCaret. The caret stays
// hidden while a selection has extent or its page is not the one shown.
void ShowTextCaret() {
  if (!View.CaretExists || View.CaretShown || HasSelectionToShow()) return;
  bool mainText = !FlowRects.CurrentTfpList || FlowRects.CurrentTfpList == &FlowRects.PageTfpList;
  // In the main text a caret on no line is shown on page 1 alone.
  if (Caret.line == kNoRecord && Shown.ShownPage != 1 && mainText) return;
  if (Caret.page != Shown.ShownPage) return;
  ShowCaret(View.LayoutWindow);
  View.CaretShown = true;
}

void HideTextCaret() {
  if (!View.CaretExists || !View.CaretShown) return;
  HideCaret(View.LayoutWindow);
  View.CaretShown = false;
}

// A system caret's size is fixed when it is created, so a changed height means destroying it and
// making a new one.
void PlaceTextCaret(HDC hdc) {
  if (!View.CaretExists) return;
  if (WantedCaretHeight() != View.CreatedCaretHeight) {
    bool shown = View.CaretShown;
    DestroyTextCaret();
    CreateTextCaret(false);
    // CreateTextCaret ends by trying to show the caret; one that was hidden before has to be
    // hidden again.
    if (!shown) HideTextCaret();
  }
  ApplyScrollOrigin(hdc);
  // One border to the left of the caret's x, in the DC's logical units,
  // which are page twips with y up.
  POINT p = PageToClient(Caret.x, Caret.y + LineFormat.LineCaretDrop);
  // The border is a pixel measure, so the shift is made in client pixels and then turned back into
  // page units. The caret is two borders wide, which centres it on its x.
  POINT page = ClientToPage(p.x - View.BorderWidth, p.y);
  SetCaretPos(page.x, -page.y);
  UpdateLineColumnIndicator();
  RefreshRulers(false);
  if (View.CaretPanesHook) View.CaretPanesHook();
}

void UpdateTextCaret() {
  if (!View.CaretExists) return;
  PlaceTextCaret(GetViewDC());
  if (!View.CaretShown) ShowTextCaret();
}

// Fills the PageView hooks with this view's functions. Those that touch the layout window test for
// it first, so they can be called before it exists.
void InstallCaretHooks() {
  PageView.placeCaret = UpdateTextCaret;
  PageView.hideCaret = HideTextCaret;
  PageView.update = [] {
    if (View.LayoutWindow) UpdateWindow(View.LayoutWindow);
  };
  PageView.windowSize = [](int* width, int* height) {
    *width = WindowWidthTwips();
    *height = WindowHeightTwips();
  };
  PageView.origin = [](int* x, int* y) {
    *x = View.OriginX;
    *y = View.OriginY;
  };
  PageView.setOrigin = [](int x, int y) {
    View.OriginX = x;
    View.OriginY = y;
    if (View.LayoutWindow) InvalidateRect(View.LayoutWindow, nullptr, TRUE);
  };
  PageView.recomputeCaret = [](HLOCAL) { RecomputeCaretPosition(); };
  // Saved just while the main text is edited, so a caret in a frame or footnote cannot overwrite
  // the place to return to.
  PageView.rememberMainCaret = [] {
    if (EditingMainText()) View.SavedMainCaret = {Selection.CaretParagraph, Selection.CaretOffset};
  };
  PageView.framesSelected = [] {
    HideTextCaret();
    TakeCaretOffLine();
    UpdateLineColumnIndicator();
  };
  // Just sets the flag; no formatting happens in this call.
  PageView.setReformat = [] { View.ReformatPending = true; };
  PageView.scrollCaretIntoView = ScrollToCaret;
  PageView.caretAfterFormat = PlaceCaretAfterFormat;
  // The area is widened to at least one pixel each way, since an empty rectangle would repaint
  // nothing: edges both at 200 become 200 to 201.
  InvalidatePageArea = [](int left, int top, int right, int bottom) {
    if (!View.LayoutWindow) return;
    POINT a = PageToClient(left, top), b = PageToClient(right, bottom);
    RECT r{a.x, a.y, std::max(b.x, a.x + 1), std::max(b.y, a.y + 1)};
    InvalidateRect(View.LayoutWindow, &r, TRUE);
  };
}
