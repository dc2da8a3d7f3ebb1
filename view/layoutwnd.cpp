// The layout view's window procedure: background, paint, size, the scroll
// bars' messages, the mouse and the timers.
#include "view/layoutwnd.h"

#include "engine/dcwrap.h"
#include "engine/tfp.h"
#include <utility>

#include "platform/message.h"
#include "platform/resource.h"
#include "platform/user.h"
#include "view/caret.h"
#include "view/facing.h"
#include "view/input.h"
#include "view/mapping.h"
#include "view/pagepaint.h"
#include "view/scroll.h"
#include "view/select.h"
#include "view/tabruler.h"
#include "view/viewstate.h"
#include "view/vruler.h"

namespace {

// The rulers' cursor lines follow the pointer over the view; a press in
// the view commits an open ruler edit first.
void FollowPointerOnRulers(UINT message, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN) {
    CommitRulerEdit();
    return;
  }
  POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
  if (RulerState.Window && IsWindowVisible(RulerState.Window) && !RulerState.EditActive) {
    POINT r = p;
    MapWindowPoints(View.LayoutWindow, RulerState.Window, &r, 1);
    TrackRulerCursor(r.x);
  }
  if (RulerState.VerticalWindow && IsWindowVisible(RulerState.VerticalWindow)) TrackVerticalRulerCursor(p.y);
}

}  // namespace

LRESULT HAVROTEXTPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Only the main layout window routes through the view's state.
  bool main = hwnd == View.LayoutWindow;
  switch (message) {
    case WM_SIZE:
      if (main) {
        View.ClientWidth = LOWORD(lParam);
        View.ClientHeight = HIWORD(lParam);
      }
      return 0;
    case WM_VSCROLL:
      if (main) VerticalScroll(WORD(wParam), short(LOWORD(lParam)));
      return 0;
    case WM_HSCROLL:
      if (main) HorizontalScroll(WORD(wParam), short(LOWORD(lParam)));
      return 0;
    case WM_TIMER:
      if (main && wParam == kTypingPauseTimer) {
        TypingPauseTick();
        return 0;
      }
      return main ? RouteLayoutMouse(hwnd, message, wParam, lParam) : 0;
    case WM_SETCURSOR:
      // The pointer's moves set the cursor over the client area.
      if (main && LOWORD(lParam) == HTCLIENT) return TRUE;
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
      if (main) FollowPointerOnRulers(message, lParam);
      return main ? RouteLayoutMouse(hwnd, message, wParam, lParam) : 0;
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case AM_AUTOSCROLL:
      // Only the main layout window hit-tests with the view's origin.
      return main ? RouteLayoutMouse(hwnd, message, wParam, lParam) : 0;
    case WM_ERASEBKGND: {
      // Facing pages: the paint fills the background once its page is known.
      if (!main || DeviceContexts.PrintingDC || FacingView.Window) return 1;
      HDC dc = GetViewDC();
      ApplyScrollOrigin(dc);
      RECT client{0, 0, View.ClientWidth, View.ClientHeight};
      EraseViewBackground(dc, client);
      // The highlight is inverted on the kept DC at any time: it must
      // never land on a page erased but not yet painted.
      if (FlowRects.PageTfpList && !SelectionIsEmpty()) UpdateWindow(hwnd);
      return 1;
    }
    case WM_PAINT: {
      if (FacingView.Window && (main || hwnd == FacingView.Window)) {
        PaintFacingWindow(hwnd);
        return 0;
      }
      // While a job prints the page composed is the printer's, in the
      // printer's mapping: the window is painted again at the job's end.
      if (main && DeviceContexts.PrintingDC) {
        ValidateRect(hwnd, nullptr);
        return 0;
      }
      // The origin first: the paint rectangle comes in logical units of the
      // DC as BeginPaint finds it, and the erase inside BeginPaint must not
      // move it under our feet.
      bool caretShown = main && View.CaretShown;
      if (caretShown) HideTextCaret();
      if (main) ApplyScrollOrigin(GetViewDC());
      // A paint is always validated: an unvalidated one comes back at once.
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (main && dc && FlowRects.PageTfpList) {
        RECT paint = ps.rcPaint;
        LPtoDP(dc, reinterpret_cast<POINT*>(&paint), 2);
        if (paint.top > paint.bottom) std::swap(paint.top, paint.bottom);
        int paintedX = View.PaintedOriginX;
        PaintPage(dc, paint);
        UpdateScrollBars(paintedX);
      }
      EndPaint(hwnd, &ps);
      if (caretShown) UpdateTextCaret();
      if (main && View.CaretPanesHook) View.CaretPanesHook();
      return 0;
    }
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

BOOL RegisterLayoutWindowClass(HINSTANCE instance) {
  WNDCLASS existing;
  if (GetClassInfo(instance, kLayoutWindowClass, &existing)) return TRUE;
  WNDCLASS wc{};
  wc.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = HAVROTEXTPROC;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(0, MAKEINTRESOURCE(IDC_IBEAM));
  wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
  wc.lpszClassName = kLayoutWindowClass;
  return RegisterClass(&wc) != 0;
}

HWND CreateLayoutWindow(HWND parent, int x, int y, int width, int height) {
  // Clipped by its siblings: the styles box floats over it.
  HWND hwnd = CreateWindow(kLayoutWindowClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, x, y, width, height, parent,
                           0, 0, nullptr);
  if (!hwnd) return 0;
  View.LayoutWindow = hwnd;
  View.ViewDC = 0;
  View.ClientWidth = width;
  View.ClientHeight = height;
  GetViewDC();
  return hwnd;
}
