// The layout view's scrolling within the shown page.
#include "view/scroll.h"

#include <algorithm>

#include "engine/document.h"
#include "platform/message.h"
#include "platform/user.h"
#include "view/mapping.h"
#include "view/viewstate.h"

namespace {

constexpr int kLineStep = 240;
constexpr int kPageOverlap = 480;

int PageHeight() {
  const PageDescription* d = ShownPageDescription();
  return d ? d->height : 0;
}
int PageWidth() {
  const PageDescription* d = ShownPageDescription();
  return d ? d->width : 0;
}

}  // namespace

int WindowWidthTwips() { return PixelsToTwipsX(View.ClientWidth); }
int WindowHeightTwips() { return PixelsToTwipsY(View.ClientHeight); }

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
  return window <= 0 || window < page ? 0 : (page - window) / 2;
}
int GetMaxHorizontalOrigin() {
  int window = WindowWidthTwips(), page = PageWidth();
  return window >= page ? GetMinHorizontalOrigin() : page - window - 1;
}

void ScrollWithinPage(int y) {
  y = std::max(y, GetMinVerticalOrigin());
  y = std::min(y, std::max(GetMinVerticalOrigin(), PageHeight() - WindowHeightTwips()));
  if (y == View.PaintedOriginY) return;
  // Nothing moves while the whole page is in the window.
  if (WindowHeightTwips() >= PageHeight() && WindowWidthTwips() >= PageWidth()) return;
  int before = View.DeviceOriginY;
  View.OriginY = y;
  HDC dc = GetViewDC();
  ApplyScrollOrigin(dc);
  int pixels = View.DeviceOriginY - before;
  if (!View.LayoutWindow) return;
  if (std::abs(pixels) < View.ClientHeight) {
    ScrollWindow(View.LayoutWindow, 0, -pixels, nullptr, nullptr);
    View.PaintedOriginY = y;
  } else {
    InvalidateRect(View.LayoutWindow, nullptr, TRUE);
  }
  UpdateWindow(View.LayoutWindow);
}

void VerticalScrollStep(WORD code, int multiplier) {
  int window = WindowHeightTwips();
  switch (code) {
    case SB_LINEUP:
      ScrollWithinPage(View.PaintedOriginY - multiplier * kLineStep);
      break;
    case SB_LINEDOWN:
      ScrollWithinPage(View.PaintedOriginY + multiplier * kLineStep);
      break;
    case SB_PAGEUP:
      ScrollWithinPage(View.PaintedOriginY - (window - kPageOverlap));
      break;
    case SB_PAGEDOWN:
      ScrollWithinPage(View.PaintedOriginY + (window - kPageOverlap));
      break;
    default:
      break;
  }
}
