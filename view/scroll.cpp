// The layout view's scrolling: within the page and across pages, the two
// scroll bars, the page-count estimate behind the thumb, and the caret
// kept in the window.
#include "view/scroll.h"

#include <algorithm>
#include <cstdlib>

#include "engine/document.h"
#include "engine/linefmt.h"
#include "engine/linerec.h"
#include "engine/linerec_frames.h"
#include "engine/pageflow.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "platform/message.h"
#include "platform/user.h"
#include "view/caret.h"
#include "view/lookups.h"
#include "view/mapping.h"
#include "view/viewstate.h"

namespace {

// In twips, like the origins and the page sizes: a line step moves 240 times the line multiplier
// vertically and plain 240 sideways.
constexpr int kLineStep = 240;
// What a page step keeps in view: the step is the window's size less 480 twips.
constexpr int kPageOverlap = 480;
// Room left of the text's left edge, so that a view set to that edge still shows a little of the
// margin.
constexpr int kMarginLead = 72;

// 0 when no page is shown, so callers that don't check for a description see a page smaller than
// the window.
int PageHeight() {
  const PageDescription* d = ShownPageDescription();
  return d ? d->height : 0;
}
int PageWidth() {
  const PageDescription* d = ShownPageDescription();
  return d ? d->width : 0;
}

bool ShownPageIsLast() { return Shown.ShownPage && (Pagination.CurrentPageEnd.flags & kPageLast); }

// The page before the shown one ended the text: the shown page lies
// beyond it.
bool ShownPageBeyondText() {
  // Shown pages count from 1 and table entries from 0: with page 5 shown, entry 3 is page 4. Page
  // 1 has none before it.
  if (Shown.ShownPage < 2) return false;
  const PageRecord* before = PageEntry(WORD(Shown.ShownPage - 2));
  return before && (before->flags & kPageLast);
}

// No current list counts as the main text.
bool EditingMainText() { return !FlowRects.CurrentTfpList || FlowRects.CurrentTfpList == &FlowRects.PageTfpList; }

}  // namespace

// Gives the horizontal bounds of the story being edited, in page twips: *e lies kMarginLead left
// of the left margin, *g on the right margin. Both shift by the frame's left when a frame's text
// is edited, but not for footnotes. *e can be negative, so callers clamp it.
void EditedStoryEdges(int* e, int* g) {
  HLOCAL dh = FlowRects.CurrentPageDescription ? *FlowRects.CurrentPageDescription : Pagination.PageDescriptionInForce;
  const PageDescription* d = dh ? Rec<PageDescription>(dh) : ShownPageDescription();
  int frameLeft = 0;
  if (!EditingMainText() && FlowRects.CurrentTfpList != &FlowRects.FootnoteTfpList)
    if (HLOCAL f = FindEditedTextFrame(Shown.ShownPage)) frameLeft = Rec<FrameRecord>(f)->left;
  *e = frameLeft + (d ? int(d->leftMargin) : 0) - kMarginLead;
  *g = frameLeft + (d ? int(d->width) - int(d->rightMargin) : 0);
}

namespace {

// UpdateWindow paints before it returns, so the origins must be final when this is called.
void RepaintAll() {
  if (!View.LayoutWindow) return;
  InvalidateRect(View.LayoutWindow, nullptr, TRUE);
  UpdateWindow(View.LayoutWindow);
}

// The caret shows on its page only.
void ShowOrHideCaret() {
  if (Caret.page == Shown.ShownPage)
    UpdateTextCaret();
  else
    HideTextCaret();
}

// Caret located where its page is unknown or shown, then shown or hidden.
void LocateCaretOnShownPage() {
  if (Caret.page == 0 || Caret.page == Shown.ShownPage) LocateCaret();
  ShowOrHideCaret();
}

// The view centred on the page where it is smaller than the window.
void CentreSmallPage() {
  // Each axis is centred on its own. A window of 12000 twips over a page of 10000 gives an origin
  // of -1000, half the spare room above the page.
  int window = WindowHeightTwips(), page = PageHeight();
  if (page <= window) View.OriginY = -((window - page) / 2);
  int wide = WindowWidthTwips(), width = PageWidth();
  if (width <= wide) View.OriginX = -int(unsigned(wide - width) / 2);
}

// The y a move asks for on the page now shown.
int ResolveY(int y) {
  // kPageBottom and kPageCentre are markers, turned into real origins before the clamp. With a
  // page of 15000 and a window of 6000, bottom is 9000, a request for 9500 becomes 9000 and the
  // centre is 4500. When the page is the smaller, both limits meet at the centred origin and y has
  // no choice.
  int bottom = PageHeight() - WindowHeightTwips();
  if (y == kPageBottom) y = bottom;
  if (y == kPageCentre) y = -((WindowHeightTwips() - PageHeight()) / 2);
  y = std::max(y, GetMinVerticalOrigin());
  return std::min(y, std::max(GetMinVerticalOrigin(), bottom));
}

// Another page shown at y: composed, the caret located, painted again.
void ShowOtherPage(WORD page, int y) {
  // The layout handle is kept to tell whether formatting put another layout in force, which needs
  // the origin clamped again.
  HLOCAL layout = FlowRects.CurrentPageLayout;
  // No formatting when the page is already composed, which includes a request for kLastPage while
  // the last page is shown.
  if (page != Shown.ShownPage && !(page == kLastPage && ShownPageIsLast())) FormatToPage(page, false, true);
  if (FlowRects.CurrentPageLayout != layout) ClampScrollOrigin();
  // Only after formatting, because ResolveY measures the page now shown, whose height may differ
  // from the one before.
  View.OriginY = ResolveY(y);
  if (y == kPageCentre) CentreSmallPage();
  LocateCaretOnShownPage();
  RepaintAll();
}

}  // namespace

int WindowWidthTwips() { return PixelsToTwipsX(View.ClientWidth); }
int WindowHeightTwips() { return PixelsToTwipsY(View.ClientHeight); }

// Zero for a page taller than the window, otherwise the negative origin that centres it: window
// 12000 and page 10000 give -1000. GetMaxVerticalOrigin then returns the same value, which leaves
// nothing to scroll.
int GetMinVerticalOrigin() {
  int window = WindowHeightTwips(), page = PageHeight();
  return window < page ? 0 : (page - window) / 2;
}
int GetMaxVerticalOrigin() {
  int window = WindowHeightTwips(), page = PageHeight();
  return window >= page ? GetMinVerticalOrigin() : page - window - 1;
}
int GetMinHorizontalOrigin() {
  int window = WindowWidthTwips(), page = PageWidth();
  // A window without width gives 0 rather than a centred origin.
  return window <= 0 || window < page ? 0 : (page - window) / 2;
}
int GetMaxHorizontalOrigin() {
  int window = WindowWidthTwips(), page = PageWidth();
  return window >= page ? GetMinHorizontalOrigin() : page - window - 1;
}

// Moves the shown page to y by shifting the pixels already on screen where old and new view
// overlap, and by a full repaint where they don't. y may be one of the markers that ResolveY
// knows.
void ScrollWithinPage(int y) {
  y = ResolveY(y);
  if (y == View.PaintedOriginY) return;
  // Nothing moves while the whole page is in the window.
  if (WindowHeightTwips() >= PageHeight() && WindowWidthTwips() >= PageWidth()) return;
  // The shift is the difference of the device origins before and after ApplyScrollOrigin, not a
  // converted twip distance, so rounding can't part the moved pixels from the newly painted ones.
  int before = View.DeviceOriginY;
  View.OriginY = y;
  HDC dc = GetViewDC();
  ApplyScrollOrigin(dc);
  int pixels = View.DeviceOriginY - before;
  // Without a window the new origin is still stored.
  if (!View.LayoutWindow) return;
  if (std::abs(pixels) < View.ClientHeight) {
    // Negated because the content moves against the origin: scrolling down shifts it up. The
    // painted origin is set before UpdateWindow, which paints the uncovered strip at once.
    ScrollWindow(View.LayoutWindow, 0, -pixels, nullptr, nullptr);
    View.PaintedOriginY = y;
  } else {
    InvalidateRect(View.LayoutWindow, nullptr, TRUE);
  }
  UpdateWindow(View.LayoutWindow);
}

// Chooses between a shift within the shown page and the showing of another. from is the page at
// the start of the request, y an origin on page to or a marker.
void ScrollVertically(WORD from, WORD to, int y) {
  if (to == from && y == View.PaintedOriginY) return;
  if (to > Shown.ShownPage && ShownPageBeyondText()) return;
  // kPageCentre takes the other way even on the same page, since ScrollWithinPage does nothing
  // when the whole page fits and never centres it sideways.
  if (to == from && to == Shown.ShownPage && y != kPageCentre) {
    ScrollWithinPage(y);
    return;
  }
  ShowOtherPage(to, y);
}

// Turns a scroll bar code into a target page and a y on it, then hands both to ScrollVertically.
// Thumb tracking is ignored, so a drag acts at its release, and codes above SB_BOTTOM, such as
// SB_ENDSCROLL, ask for no move.
void VerticalScroll(WORD code, int position) {
  if (code == SB_THUMBTRACK || code > SB_BOTTOM) return;
  if (Residency.BodyLoading) CountDocumentBytes(DocumentText.MainTextHead);
  if (!ShownPageDescription()) return;
  const int window = WindowHeightTwips(), page = PageHeight();
  // At least 1, so that a zero or negative multiplier can't cancel or reverse a line step.
  const int m = std::max(View.LineScrollMultiplier, 1);
  const WORD shown = Shown.ShownPage;
  // Steps start from the origin last painted, which is what the user sees.
  const int painted = View.PaintedOriginY;
  int p = std::clamp(position, 0, kThumbRange);
  if (code == SB_THUMBPOSITION && p == View.LastThumb) return;
  // The thumb: its page and the y within the page.
  auto fromThumb = [&](WORD* target, int* y) {
    // The direction of the drag, judged against the last thumb position; LastThumb must therefore
    // keep its old value until the target is found.
    bool down = p > View.LastThumb;
    if (p == kThumbRange) {
      *target = kLastPage;
      *y = kPageBottom;
      return true;
    }
    // 0 stands for a count not yet known; the branch below then composes pages to find the target.
    int count = IsPaginationComplete() ? std::max<int>(Pagination.PageTableCount, 1) : 0;
    if (count) {
      // Each page owns an equal share of the thumb range. The division drops a remainder, so
      // positions near the end could name a page too many, hence the limit to count.
      int share = std::max(1, kThumbRange / count);
      *target = WORD(std::min(p / share + 1, count));
    } else {
      *target = PageFromThumb(p, down);
      // PageFromThumb may already have shown another page, so the comparison uses the page from
      // before. A downward drag must not end on an earlier page.
      if (down && *target < shown) return false;
      count = std::max(View.EstimatedPageCount, 1);
    }
    // With 10 pages, a thumb at 2.5 shares means page 3, and the remaining half share puts y half
    // way down what that page can scroll. ComputeScrollThumb does the reverse.
    int share = std::max(1, kThumbRange / count);
    int rest = PageHeight() - WindowHeightTwips();
    *y = rest > 0 ? int(std::min<long long>((long long)(p - (*target - 1) * share) * rest / share, rest)) : kPageCentre;
    // A downward drag within the page must not move the view up through rounding.
    if (down && *target == shown && *y < painted) *y = painted;
    return true;
  };
  WORD target = shown;
  int y = painted;
  if (window < page) {
    const int bottom = page - window;
    // One twip short of bottom counts as the end, because a page step down stops at bottom - 1.
    const bool atBottom = painted >= bottom - 1;
    bool down = false, stepped = true;
    switch (code) {
      case SB_LINEUP: y = painted - m * kLineStep; break;
      case SB_LINEDOWN: y = painted + m * kLineStep; down = true; break;
      case SB_PAGEUP: y = painted - (window - kPageOverlap); break;
      // With page 15000 and window 6000, bottom is 9000: steps go from 0 to 5520, then to 8999
      // because 11520 would pass the bottom, and the next one reaches the following page.
      case SB_PAGEDOWN:
        down = true;
        if (atBottom)
          y = painted + (window - kPageOverlap);
        else
          y = painted + window < bottom ? painted + (window - kPageOverlap) : bottom - 1;
        break;
      case SB_THUMBPOSITION:
        stepped = false;
        if (!fromThumb(&target, &y)) return;
        break;
      case SB_TOP: stepped = false; target = 1; y = 0; break;
      case SB_BOTTOM: stepped = false; target = kLastPage; y = kPageBottom; break;
      default: return;
    }
    // Line and page steps may cross to a neighbouring page; the thumb, top and bottom codes have
    // named their target already.
    if (stepped) {
      y = std::max(y, GetMinVerticalOrigin());
      if (down && atBottom) {
        // The page's last screen: on to the next page's top, unless the
        // shown page is the last.
        if (ShownPageIsLast()) return;
        target = WORD(shown + 1);
        y = 0;
      } else if (!down && painted <= 0 && y <= 0) {
        // Reached only when the view already stood at the page's top. A step up from y 100 stops
        // at 0 first, and the next one shows the previous page's bottom.
        if (shown <= 1) {
          y = 0;
        } else {
          target = WORD(shown - 1);
          y = kPageBottom;
        }
      }
    }
  } else {
    // The whole page in the window: every step changes the page.
    switch (code) {
      case SB_LINEDOWN:
      case SB_PAGEDOWN: target = WORD(shown + 1); break;
      case SB_LINEUP:
      case SB_PAGEUP: target = WORD(std::max(shown - 1, 1)); break;
      case SB_THUMBPOSITION:
        if (!fromThumb(&target, &y)) return;
        break;
      case SB_TOP: target = 1; break;
      case SB_BOTTOM: target = kLastPage; break;
      default: return;
    }
    if (target == shown) return;
    if (target > shown && (ShownPageBeyondText() || ShownPageIsLast())) return;
    y = kPageCentre;
  }
  // Recorded before the scroll, whose paint may update the bars: UpdateScrollBars moves the thumb
  // only where its own result differs from this.
  if (code == SB_THUMBPOSITION) View.LastThumb = p;
  // If PageFromThumb has already composed the target, shown and target differ and ShowOtherPage
  // repaints without formatting it again.
  ScrollVertically(shown, target, y);
}

// The multiplier is swapped for this one call and put back. The position passed is 0, so this
// suits the step codes, not the thumb.
void VerticalScrollStep(WORD code, int multiplier) {
  int keep = View.LineScrollMultiplier;
  View.LineScrollMultiplier = multiplier;
  VerticalScroll(code, 0);
  View.LineScrollMultiplier = keep;
}

void HorizontalScroll(WORD code, int position) {
  if (code == SB_THUMBTRACK || code > SB_BOTTOM) return;
  const int window = WindowWidthTwips(), page = PageWidth();
  if (!ShownPageDescription() || window >= page) return;
  const int painted = View.PaintedOriginX;
  int x = painted;
  switch (code) {
    case SB_LINELEFT: x = painted - kLineStep; break;
    case SB_LINERIGHT: x = painted + kLineStep; break;
    case SB_PAGELEFT: x = painted - (window - kPageOverlap); break;
    case SB_PAGERIGHT: x = painted + (window - kPageOverlap); break;
    // The horizontal bar's position is the origin itself, as UpdateScrollBars sets it, so it needs
    // no mapping.
    case SB_THUMBPOSITION: x = position; break;
    case SB_LEFT: x = 0; break;
    case SB_RIGHT: x = page - window; break;
    default: return;
  }
  x = std::min(std::max(x, GetMinHorizontalOrigin()), page - window - 1);
  if (x == painted) return;
  int before = View.DeviceOriginX;
  View.OriginX = x;
  ApplyScrollOrigin(GetViewDC());
  int pixels = View.DeviceOriginX - before;
  if (!View.LayoutWindow) return;
  if (std::abs(pixels) < View.ClientWidth) {
    ScrollWindow(View.LayoutWindow, -pixels, 0, nullptr, nullptr);
    View.PaintedOriginX = x;
  } else {
    InvalidateRect(View.LayoutWindow, nullptr, TRUE);
  }
  UpdateWindow(View.LayoutWindow);
}

// Shows the page that holds the start of the paragraph, composing forward from the best known page
// until a line of it appears. With down set it won't go back to an earlier page.
void ComposeToParagraph(RecordHandle paragraph, bool down) {
  if (paragraph == kNoRecord) return;
  // The main text for the duration, given back on every way out.
  MainTextContext context;
  WORD page = 1;
  PageOfPosition(paragraph, 0, &page);
  page = std::max<WORD>(page, 1);
  if (page == Shown.ShownPage && HasLineOfPosition(paragraph, 0)) return;
  if (down && page < Shown.ShownPage) return;
  // 1 stands in for a format result when the page is shown already; the loop goes on until a
  // status is negative or 2.
  int status = page == Shown.ShownPage ? 1 : FormatToPage(page, false, true);
  while (status >= 0 && status != 2 && !HasLineOfPosition(paragraph, 0) && Shown.ShownPage < kLastPage) {
    if (CheckTextFits()) break;
    WORD next = WORD(Shown.ShownPage + 1);
    status = FormatToPage(next, false, false);
    // Formatting that doesn't arrive at the next page ends the walk, which would otherwise ask for
    // the same page forever.
    if (Shown.ShownPage != next) break;
  }
}

// Finds the page by text offset, not by page number, and changes the view's state on the way: it
// may compose and show other pages, and it returns the one shown at the end.
WORD PageFromThumb(int position, bool down) {
  DWORD length = DocumentText.DocumentLength;
  if (DocumentText.MainTextHead == kNoRecord || length == 0) {
    View.EstimatedPageCount = 1;
    return 1;
  }
  // Half way along the range in a text of 200000 bytes gives offset 100000. For long texts the
  // division comes first, which puts the offset low by fewer than p bytes.
  DWORD p = DWORD(std::clamp(position, 0, kThumbRange));
  // Within 32 bits for documents over a million bytes.
  DWORD offset = length > 1000000 ? length / kThumbRange * p : p * length / kThumbRange;
  DWORD start = 0;
  RecordHandle paragraph = FindParagraphAtOffset(DocumentText.MainTextHead, offset, &start);
  ComposeToParagraph(paragraph, down);
  LocateCaretOnShownPage();
  // VerticalScroll reads this estimate right after the call to size a page's share of the range.
  View.EstimatedPageCount = std::max<int>(EstimatePageCount(), Shown.ShownPage);
  return Shown.ShownPage;
}

// Exact once pagination is complete; until then the bytes per page of the pages already settled
// are projected over the whole text.
int EstimatePageCount() {
  if (IsPaginationComplete()) return std::max<int>(Pagination.PageTableCount, 1);
  int n = 0;
  // Only the unbroken run of valid entries from page 1 counts, since the average needs the text
  // from the start up to one known page end.
  for (WORD i = 0; i < Pagination.PageTableCount; ++i) {
    const PageRecord* e = PageEntry(i);
    if (!e || (e->flags2 & kPageStale) || (e->flags & kPageUnresolved)) break;
    ++n;
  }
  if (n == 0) return std::max(View.EstimatedPageCount, 1);
  RecordHandle paragraph = kNoRecord;
  WORD offset = 0;
  if (!PageEndPosition(WORD(n - 1), &paragraph, &offset) || paragraph == kNoRecord) {
    if (Shown.ShownPage == 0) return std::max(View.EstimatedPageCount, 1);
    // Without a usable page end, the last line placed on the shown page marks how far the text has
    // come, so n becomes that page's number.
    n = Shown.ShownPage;
    HLOCAL rect = 0;
    RecordHandle last = LastPlacedLine(&rect);
    if (last == kNoRecord) return std::max(View.EstimatedPageCount, 1);
    const LineRecord* line = LockLine(last);
    paragraph = line->paragraph;
    offset = LineEndOffset(line);
    UnlockLine(last, false);
  }
  DWORD before = ChainLengthBetween(DocumentText.MainTextHead, paragraph) + offset;
  // Three pages ending at byte 9000 average 3000, and a text of 30000 bytes is then put at 11
  // pages. The floor of 1 keeps the next division from dividing by zero.
  DWORD average = std::max<DWORD>(before / DWORD(std::max(n, 1)), 1);
  DWORD estimate = DocumentText.DocumentLength / average + 1;
  // The count is a 16-bit figure: held below the page limit.
  int count = int(std::min<DWORD>(estimate, kLastPage));
  // Text goes on after the shown page, so at least one more page must be counted.
  if (count == Shown.ShownPage && !ShownPageIsLast()) ++count;
  return std::max(count, 1);
}

int ComputeScrollThumb() {
  // The estimate is renewed only when another page is shown, so the thumb doesn't drift while one
  // page scrolls. LastThumb of -1 matches no position and makes UpdateScrollBars set the bar.
  if (View.EstimatePage < 0 || View.EstimatePage != Shown.ShownPage) {
    View.EstimatedPageCount = EstimatePageCount();
    View.EstimatePage = Shown.ShownPage;
    View.LastThumb = -1;
  }
  int count = std::max({View.EstimatedPageCount, int(Shown.ShownPage), 1});
  View.EstimatedPageCount = count;
  int share = std::max(1, kThumbRange / count);
  // Whole shares for the pages before, then a part share for the scroll within the page: page 3 of
  // 10, half way down, gives 2.5 shares. The cap below matters when pages outnumber thumb units
  // and a share is held at 1.
  long long thumb = (long long)share * std::max(Shown.ShownPage - 1, 0);
  int rest = PageHeight() - WindowHeightTwips();
  if (View.OriginY >= 1 && rest > 0) thumb += (long long)View.OriginY * share / rest;
  View.VerticalThumb = int(std::min<long long>(thumb, kThumbRange));
  return View.VerticalThumb;
}

void UpdateScrollBars(int paintedX) {
  if (!ShownPageDescription()) return;
  // The horizontal range over the page.
  int w = WindowWidthTwips(), p = PageWidth(), low, high;
  if (w < p) {
    low = 0;
    high = p - w - 1;
  } else {
    // A page narrower than the window gets a range that starts at its negative centred origin.
    int half = int(unsigned(w - p) / 2);
    low = -half;
    high = p + half;
  }
  low = RoundToPixelsX(low);
  high = RoundToPixelsX(high);
  if (View.HorizontalScrollBar && (!View.HorizontalRangeSet || high != View.HorizontalRangeMax)) {
    SetScrollRange(View.HorizontalScrollBar, SB_CTL, low, high, FALSE);
    View.HorizontalRangeSet = true;
    View.HorizontalRangeMax = high;
  }
  int thumb = ComputeScrollThumb();
  if (View.VerticalScrollBar && thumb != View.LastThumb) SetScrollPos(View.VerticalScrollBar, SB_CTL, thumb, TRUE);
  View.LastThumb = thumb;
  // The origin a scroll moved is painted already when the paint comes:
  // the bar's own last position tells whether it moved.
  if (View.HorizontalScrollBar && (paintedX != View.OriginX || View.LastHorizontalPosition != View.OriginX)) {
    SetScrollPos(View.HorizontalScrollBar, SB_CTL, View.OriginX, TRUE);
    View.LastHorizontalPosition = View.OriginX;
  }
}

// Starts a fresh view at the top of the page, with the left edge kMarginLead before the left
// margin: a margin of 1000 gives 928, less if the page's right end comes first.
void ResetScrollOrigin() {
  const PageDescription* d = ShownPageDescription();
  int pageWidth = d ? d->width : 0;
  int windowWidth = WindowWidthTwips();
  View.OriginX = GetMinHorizontalOrigin();
  if (View.OriginX == 0 && d && pageWidth > windowWidth)
    View.OriginX = std::clamp(int(d->leftMargin) - kMarginLead, 0, std::max(pageWidth - windowWidth, 0));
  View.OriginY = GetMinVerticalOrigin();
  // One off on purpose, so that the first scroll to the current origin isn't dismissed as already
  // painted. The next two resets likewise force the bars to be set anew.
  View.PaintedOriginX = View.OriginX - 1;
  View.PaintedOriginY = View.OriginY - 1;
  View.LastThumb = -1;
  View.HorizontalRangeSet = false;
  if (View.VerticalScrollBar) SetScrollRange(View.VerticalScrollBar, SB_CTL, 0, kThumbRange, FALSE);
  if (View.ViewDC) ApplyScrollOrigin(View.ViewDC);
}

// Gives the twips the view must move for the caret to be inside the window, 0 on an axis where it
// already is.
void GetCaretScrollDelta(int height, int* dx, int* dy) {
  *dx = *dy = 0;
  POINT top = PageToClient(Caret.x, Caret.y);
  // Signed distance outside 0 to size: with size 400, 430 gives 30, -12 gives -12 and 250 gives 0.
  auto outside = [](int v, int size) { return v < 0 ? v : v > size ? v - size : 0; };
  int px = outside(top.x, View.ClientWidth), py = outside(top.y, View.ClientHeight);
  int windowHeight = WindowHeightTwips();
  // The caret's foot decides when its top isn't above the window and its height fits. Otherwise
  // the top decides, so a line taller than the window shows its beginning.
  if (top.y >= 0 && windowHeight >= height) {
    POINT low = PageToClient(Caret.x, Caret.y + height);
    px = outside(low.x, View.ClientWidth);
    py = outside(low.y, View.ClientHeight);
  }
  // Rounded away from 0, so that the move brings the point inside.
  *dx = px > 0 ? PixelsToTwipsX(px) + 1 : px < 0 ? -(PixelsToTwipsX(-px) + 1) : 0;
  *dy = py > 0 ? PixelsToTwipsY(py) + 1 : py < 0 ? -(PixelsToTwipsY(-py) + 1) : 0;
}

void ScrollByDelta(int dx, int dy) {
  if (dx && View.LayoutWindow)
    SendMessage(View.LayoutWindow, WM_HSCROLL, SB_THUMBPOSITION, MAKELPARAM(WORD(View.PaintedOriginX + dx), 0));
  else if (dx)
    HorizontalScroll(SB_THUMBPOSITION, View.PaintedOriginX + dx);
  // A direct call, because a vertical thumb position stands for a place in the whole text, not for
  // twips on this page.
  if (dy) ScrollVertically(Shown.ShownPage, Shown.ShownPage, View.PaintedOriginY + dy);
}

// Widens a small sideways need to whole window widths, so that typing past the edge doesn't scroll
// at every character, and cuts the jump at the story's edges.
int ComputeHorizontalJump(int dx) {
  int width = WindowWidthTwips();
  // A collapsed window has no width to jump by.
  if (width <= 0 || dx == 0) return 0;
  // Rounded up: a dx of 1300 with a width of 1000 makes 2 widths.
  int n = (std::abs(dx) + width - 1) / width;
  int e, g;
  EditedStoryEdges(&e, &g);
  int painted = View.PaintedOriginX;
  if (dx < 0) {
    int limit = GetMinHorizontalOrigin();
    if (limit == 0) limit = std::max(e, 0);
    return painted - n * width >= limit ? -n * width : limit - painted;
  }
  // From origin 500, two widths of 1000 would reach 2500; with a limit of 2000 the jump is 1500.
  int limit = std::min(GetMaxHorizontalOrigin(), g - width);
  return painted + n * width <= limit ? n * width : limit - painted;
}

// Without recentre the view moves just enough to show the caret, with sideways jumps widened. With
// it, the origins are chosen anew, but an axis on which the caret is already in the painted window
// keeps its origin.
int ShowCaretScrolled(bool recentre) {
  if (!recentre) {
    int height = LineFormat.LineCaretHeight;
    if (Caret.line != kNoRecord) {
      const LineRecord* line = LockLine(Caret.line);
      height = line->height + LineExtraSpace(line);
      UnlockLine(Caret.line, false);
    }
    int dx, dy;
    GetCaretScrollDelta(height, &dx, &dy);
    if (dx) dx = ComputeHorizontalJump(dx);
    ScrollByDelta(dx, dy);
  } else if (View.ZoomCommand == kZoomFullPage) {
    FitPageView();
  } else if (const PageDescription* d = ShownPageDescription()) {
    int windowHeight = WindowHeightTwips(), windowWidth = WindowWidthTwips();
    if (d->height <= windowHeight)
      View.OriginY = -((windowHeight - d->height) / 2);
    else if (View.OriginY < 0 || Caret.y < View.PaintedOriginY || Caret.y > View.PaintedOriginY + windowHeight)
      View.OriginY = std::clamp(Caret.y - windowHeight / 2, 0, GetMaxVerticalOrigin());
    if (d->width <= windowWidth) {
      View.OriginX = -int(unsigned(windowWidth - d->width) / 2);
    } else if (View.OriginX < 0 || Caret.x < View.PaintedOriginX || Caret.x > View.PaintedOriginX + windowWidth) {
      int e, g;
      EditedStoryEdges(&e, &g);
      // The caret goes to the middle unless that would show more than the lead left of the story;
      // the limits below hold the right edge, and the floor of 0 comes last and wins.
      int x = std::max(Caret.x - windowWidth / 2, e);
      int most = GetMaxHorizontalOrigin();
      if (g - windowWidth >= 0) most = std::min(most, g - windowWidth);
      View.OriginX = std::max(std::min(x, most), 0);
    }
    RepaintAll();
  }
  UpdateTextCaret();
  return 1;
}

// Only sets the origins and marks the window for painting. It neither paints at once nor moves the
// caret.
void CentreViewOn(int x, int y) {
  const int windowHeight = WindowHeightTwips(), windowWidth = WindowWidthTwips();
  const int pageHeight = PageHeight(), pageWidth = PageWidth();
  if (pageHeight > windowHeight)
    View.OriginY = std::clamp(y - windowHeight / 2, 0, GetMaxVerticalOrigin());
  else
    View.OriginY = (pageHeight - windowHeight) / 2;
  if (pageWidth > windowWidth) {
    int e, g;
    EditedStoryEdges(&e, &g);
    int origin;
    // A story wider than the window is centred on x within its edges; a narrower one is shown from
    // its left edge, whatever x is.
    if (windowWidth < g - e)
      origin = std::min(std::max(x - windowWidth / 2, e), std::min(GetMaxHorizontalOrigin(), g - windowWidth));
    else
      origin = std::min(e, GetMaxHorizontalOrigin());
    View.OriginX = std::max(origin, GetMinHorizontalOrigin());
  } else {
    View.OriginX = -int(unsigned(windowWidth - pageWidth) / 2);
  }
  if (View.LayoutWindow) InvalidateRect(View.LayoutWindow, nullptr, TRUE);
}

void ScrollToCaret() {
  // Must come first, as it ends by updating the caret, which would undo the hiding below. A caret
  // without a line stays visible on page 1 if that page has a text area.
  ShowCaretScrolled(false);
  if (Caret.line == kNoRecord && (Shown.ShownPage > 1 || (Pagination.CurrentPageEnd.flags & kPageNoTextArea)))
    HideTextCaret();
}
