// Scrolling the layout view: the origin's bounds, moves by whole pixels
// with ScrollWindow, the vertical bar over the whole document (0..2000,
// an equal share a page) and the horizontal bar over the page width,
// pages composed on demand, and the caret kept in the window.
#pragma once

#include "engine/records.h"
#include "platform/gdi.h"
#include "platform/types.h"

// The vertical bar's range, and a request for the document's last page.
constexpr int kThumbRange = 2000;
constexpr WORD kLastPage = 9999;

// Twips of the client's width and height at the view's scale.
int WindowWidthTwips();
int WindowHeightTwips();
// 0 when the window is narrower (shorter) than the page, else the
// negative centring origin; the maximum is the minimum when the page
// fits, else page size less window size less 1.
int GetMinVerticalOrigin();
int GetMaxVerticalOrigin();
int GetMinHorizontalOrigin();
int GetMaxHorizontalOrigin();

// The origin y on the shown page, held within the page; the window moves
// with ScrollWindow by the pixels the origin moved when that is less than
// its height, else it is painted again.
void ScrollWithinPage(int y);
// The view moved to page to (composed when it is not the shown one) at
// origin y; on the same page as ScrollWithinPage. y may be kPageBottom or
// kPageCentre, resolved on the page shown.
constexpr int kPageBottom = 0x7FFFFFFF;
constexpr int kPageCentre = -0x7FFFFFFF;
void ScrollVertically(WORD from, WORD to, int y);
// WM_VSCROLL and WM_HSCROLL of the layout window (code, thumb position).
void VerticalScroll(WORD code, int position);
void HorizontalScroll(WORD code, int position);
// Kept for the tests of the first cut: a step of the vertical bar.
void VerticalScrollStep(WORD code, int multiplier);

// The page the thumb position points into, composed: the byte offset of
// the position in the document, its paragraph, the pages up to it (a
// downward drag never goes back). The page shown.
WORD PageFromThumb(int position, bool down);
// The pages composed until the paragraph's start has a line on the shown
// page; stops at the end of the text, when the text fits on no page and
// at the page limit.
void ComposeToParagraph(RecordHandle paragraph, bool down);
// The document's page count as far as known, else estimated from the
// bytes of the pages composed; at least 1.
int EstimatePageCount();
// The vertical thumb of the shown page and origin (0..2000).
int ComputeScrollThumb();
// After a paint: the bars' range and positions where they changed
// (paintedX: the x origin shown before the paint).
void UpdateScrollBars(int paintedX);

// The view's origin at its start: centred where the page is smaller than
// the window, else the top and the left margin less 72 twips; the painted
// origin made different so the next paint repaints all.
void ResetScrollOrigin();
// How far the view must move (twips, dy positive = down) so that the
// caret and the height below its top are in the window.
void GetCaretScrollDelta(int height, int* dx, int* dy);
void ScrollByDelta(int dx, int dy);
// A horizontal shift dx in whole window widths, within the edited story's
// margins; 0 while the window is 0 wide.
int ComputeHorizontalJump(int dx);
// The caret kept in the window: by the least move, or (recentre) with the
// view centred on it. 1.
int ShowCaretScrolled(bool recentre);
// The view centred on a page point within the bounds and the edited
// story's margins (left margin less 72 to the right margin's edge).
void CentreViewOn(int x, int y);
// The edited story's horizontal edges: its left margin less 72 and its
// width less its right margin, shifted by the edited frame's left edge
// while a frame's text (not the footnote area's) is edited.
void EditedStoryEdges(int* e, int* g);
void ScrollToCaret();
