// The vertical ruler: halftone outside the page's height, ticks from the
// right edge in the page layout's unit, numbers centred on the pane's
// middle, and a dotted horizontal cursor line.
#include "view/vruler.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "engine/document.h"
#include "engine/paginate.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "services/messages.h"
#include "view/facing.h"
#include "view/mapping.h"
#include "view/tabruler.h"
#include "view/viewstate.h"

namespace {

constexpr WORD kStrRulerClass = 721;

// The pane's pixel of a page y: the pane lies beside the layout window,
// shifted by their difference on the screen.
int PixelOfPageY(int y) {
  // Both points stay 0 when either window is absent, and the result is then the layout window's
  // own pixel.
  POINT a{0, 0}, b{0, 0};
  if (View.LayoutWindow && RulerState.VerticalWindow) {
    ClientToScreen(View.LayoutWindow, &a);
    ClientToScreen(RulerState.VerticalWindow, &b);
  }
  // A page y at pixel 40 of a layout window whose client area starts at screen y 120 is pixel 39
  // of a pane starting at 121.
  return PageToClient(0, y).y + a.y - b.y;
}

// Inverts the pixels under the line, so a second call with the same CursorY removes it. A negative
// CursorY means there is no line.
void DrawCursorLine(HDC dc) {
  if (RulerState.CursorY < 0) return;
  static constexpr BYTE kColumns[8] = {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55};
  HBRUSH brush = MakePatternBrush(kColumns);
  HGDIOBJ old = SelectObject(dc, brush);
  RECT c;
  GetClientRect(RulerState.VerticalWindow, &c);
  PatBlt(dc, 1, PixelOfPageY(RulerState.CursorY), c.right - 2, 1, PATINVERT);
  SelectObject(dc, old);
  DeleteObject(brush);
}

// Applies to ticks whose number is a multiple of every. The tick is the pane's width over divisor
// long, and is drawn only when one unit takes at least minPixels on the screen.
struct TickRule {
  int every, divisor, minPixels;
};

void PaintVerticalRuler(HWND hwnd, HDC dc) {
  RECT client;
  GetClientRect(hwnd, &client);
  HBRUSH window = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  FillRect(dc, &client, window);
  DeleteObject(window);
  HLOCAL h = Pagination.PageDescriptionInForce;
  // An edited text frame: its own extent and unit.
  int from = 0, to = 0;
  if (HLOCAL frame = EditedTextFrame()) {
    const FrameRecord* f = Rec<FrameRecord>(frame);
    h = f->description, from = f->top, to = f->bottom;
  }
  if (!h) return;
  // Beside two pages of their own scales the ruler measures nothing.
  if (FacingView.Window) {
    FillHalftoneRect(dc, client);
    return;
  }
  const PageDescription* d = Rec<PageDescription>(h);
  if (from == to) to = d->height;
  int top = PixelOfPageY(from), bottom = PixelOfPageY(to);
  if (top > 0) FillHalftoneRect(dc, RECT{0, 0, client.right, top});
  if (bottom < client.bottom) FillHalftoneRect(dc, RECT{0, bottom, client.right, client.bottom});
  // A unit outside 1 to 4 is treated as inches.
  BYTE unit = d->marginUnit >= 1 && d->marginUnit <= 4 ? d->marginUnit : 1;
  SetRulerTickSpacing(unit);
  int spacing = RulerState.TickSpacing;
  // Twips in a centimetre, an inch, or a pica for units 3 and 4.
  int unitTwips = unit == 2 ? 567 : unit == 1 ? 1440 : 240;
  // Pixels per unit at the present scale; taking the difference cancels the scrolling and the
  // pane's shift.
  int p = std::abs(PixelOfPageY(unitTwips) - PixelOfPageY(0));
  // Coarsest rule first, as the first match decides. In inches tick 24 is a multiple of 8 and gets
  // a third of the width; with 10 pixels to the inch it is drawn, but tick 20, under the rule for
  // 4, is not.
  static constexpr TickRule kInches[] = {{16, 2, 0}, {8, 3, 8}, {4, 4, 15}, {1, 7, 33}};
  static constexpr TickRule kCentimetres[] = {{10, 2, 0}, {5, 3, 8}, {1, 7, 20}};
  static constexpr TickRule kPicas[] = {{12, 2, 0}, {2, 3, 3}, {1, 7, 5}};
  std::span<const TickRule> rules = unit == 2   ? std::span<const TickRule>(kCentimetres)
                                    : unit == 1 ? std::span<const TickRule>(kInches)
                                                : std::span<const TickRule>(kPicas);
  int numberEvery = unit == 2 ? (p <= 2 ? 40 : 20) : unit == 1 ? 16 : 12;
  int width = client.right;
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  // Ticks above the pane are skipped but still counted, so the numbers stay right when the page is
  // scrolled. Counting starts at the top of the page or of the edited frame.
  for (int n = 0, y = from; y <= to; ++n, y += spacing) {
    int py = PixelOfPageY(y);
    if (py > client.bottom) break;
    if (py < 0) continue;
    for (const TickRule& r : rules)
      if (n % r.every == 0) {
        if (p >= r.minPixels) {
          int length = width / r.divisor;
          PatBlt(dc, width - length, py, length, 1, BLACKNESS);
        }
        break;
      }
    if (n && n % numberEvery == 0) {
      // Tick 32 in inches is 2, tick 20 in centimetres is 2, and tick 12 is 6 for unit 3 and 72
      // for unit 4.
      int value = unit == 1 ? n / 16 : unit == 2 ? n / 10 : unit == 3 ? n / 2 : n * 6;
      char text[8];
      int len = std::snprintf(text, sizeof text, "%d", value);
      DWORD size = GetTextExtent(dc, text, len);
      // The number ends at the pane's middle: 14 pixels of text in a pane of 40 start at 6. Text
      // wider than half the pane starts at 2.
      int x = width / 2 - LOWORD(size);
      if (LOWORD(size) > width / 2) x = 2;
      TextOut(dc, x, py - HIWORD(size), text, len);
    }
  }
  SelectObject(dc, oldFont);
  // The fill has wiped the old line, so it is drawn once more to agree with CursorY; otherwise the
  // next tracking call would draw a line where it means to remove one.
  DrawCursorLine(dc);
}

}  // namespace

HWND CreateVerticalRuler(HWND parent, HINSTANCE instance, int x, int y, int width, int height) {
  if (!RegisterRulerClass(instance)) return 0;
  char name[32];
  LoadResString(kStrRulerClass, name, sizeof name);
  RulerState.VerticalWindow = CreateWindow(name, "", WS_CHILD | WS_BORDER, x, y, width, height, parent,
                                           HMENU(kVerticalRulerId), instance, nullptr);
  RulerState.CursorY = -1;
  return RulerState.VerticalWindow;
}

void HideVerticalRuler() {
  if (RulerState.VerticalWindow) ShowWindow(RulerState.VerticalWindow, SW_HIDE);
  // The next tracking call then has no old line to remove.
  RulerState.CursorY = -1;
}

void TrackVerticalRulerCursor(int layoutY) {
  if (RulerState.RepaintPending || !RulerState.VerticalWindow) return;
  HDC dc = GetDC(RulerState.VerticalWindow);
  // Removes the line at the old CursorY, so it must come before the new value is stored.
  DrawCursorLine(dc);
  // Kept as a page coordinate, so a repaint after scrolling or zooming puts the line at the same
  // place on the page.
  RulerState.CursorY = ClientToPage(0, layoutY).y;
  DrawCursorLine(dc);
  ReleaseDC(RulerState.VerticalWindow, dc);
}

LRESULT VerticalRulerMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      PaintVerticalRuler(hwnd, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // Reports the background as erased, since painting fills the whole client area itself.
      return 1;
    case WM_MOUSEMOVE: {
      // The cast keeps the sign: 0xFFFB is 5 pixels above the pane, not 65531 below its top.
      POINT p{0, short(HIWORD(lParam))};
      MapWindowPoints(hwnd, View.LayoutWindow, &p, 1);
      TrackVerticalRulerCursor(p.y);
      return 0;
    }
    case WM_LBUTTONUP:
      if (RulerHelpMode() && RulerHelpRequest) RulerHelpRequest(kRulerHelpContext);
      return 0;
    case WM_DESTROY:
      // Cleared only for the pane on record, so destroying another window of this class doesn't
      // lose its handle.
      if (RulerState.VerticalWindow == hwnd) RulerState.VerticalWindow = 0;
      break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}
