// Scrolling the layout view over the shown page: the origin's bounds, a
// move by whole pixels with ScrollWindow, and the vertical scroll bar's
// steps within the page.
#pragma once

#include "platform/types.h"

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
// its height, else it is painted again. Changing pages is the composer's.
void ScrollWithinPage(int y);
// WM_VSCROLL within the page: a line (240 twips times the multiplier) or
// a window less 480 twips up or down.
void VerticalScrollStep(WORD code, int multiplier);
