// Scroll bars: the ranges and positions of a window's own bars and of
// scroll-bar controls (class "ScrollBar"), the control's drawing, and
// the WM_HSCROLL/WM_VSCROLL it sends its parent: wParam the SB_ code,
// lParam MAKELONG(position, control).
#include <algorithm>
#include <array>
#include <map>

#include "platform/gdi.h"
#include "platform/user.h"
#include "user/wm.h"

namespace {

// Keeps the range and position of up to three bars per window in g_bars, and draws and runs the
// scroll-bar control, whose data is the SB_CTL entry. A button press fills g_press, which the
// timer, mouse-move and paint code read until the release clears it. Painting, hit testing and
// dragging all measure through LayoutOf, so they agree on where the thumb lies. The control only
// tells its parent what was done; its stored position changes when SetScrollPos or SetScrollRange
// is called.
struct Bar {
  int min = 0;
  int max = 0;
  int pos = 0;
};

// Indexed by SB_HORZ, SB_VERT and SB_CTL. An entry appears on first access with the range 0 to 0
// and stays until ScrollBarsForgetWindow erases it.
std::map<HWND, std::array<Bar, 3>> g_bars;

// A press on a control: what it repeats, or the thumb being dragged.
struct Press {
  // 0 while no press is under way.
  HWND hwnd = 0;
  WORD code = 0;
  bool thumb = false;
  int grab = 0;       // pointer offset into the thumb
  int trackPos = 0;   // the position the dragged thumb shows
} g_press;

constexpr UINT kRepeatTimer = 0xFFF0;

bool IsVertical(const Window* w) { return w->style & SBS_VERT; }

// The check on which keeps the index inside the array of three. The pointer stays good while other
// windows gain entries, since a map does not move its elements, but not past the erase of this
// window.
Bar* BarOf(HWND hwnd, int which) {
  Window* w = WindowFromHandle(hwnd);
  if (!w || which < SB_HORZ || which > SB_CTL) return nullptr;
  return &g_bars[hwnd][std::size_t(which)];
}

// Lengths along the control: arrow buttons, thumb, and the track between.
struct Layout {
  int length;
  int arrow;
  int thumb;
  int thumbStart;  // -1 without a thumb
};

// Takes pos apart from b.pos so that Paint can show a dragged thumb. With length 200, arrows of 16
// and a thumb of 16 the track is 152; position 50 in 0 to 100 puts the thumb at 16 + 50 * 152 /
// 100 = 92.
Layout LayoutOf(HWND hwnd, const Bar& b, int pos) {
  Window* w = WindowFromHandle(hwnd);
  RECT r;
  GetClientRect(hwnd, &r);
  bool vert = IsVertical(w);
  int length = vert ? r.bottom : r.right;
  int breadth = vert ? r.right : r.bottom;
  // Half the length at most, so the two arrows of a very short bar do not overlap.
  Layout l{length, std::min(breadth, length / 2), GetSystemMetrics(vert ? SM_CYVTHUMB : SM_CXHTHUMB), -1};
  int track = length - 2 * l.arrow - l.thumb;
  // An empty range would divide by zero, and a negative track has no room for the thumb; both
  // leave thumbStart at -1. The product is taken in long long because a wide range times the track
  // can exceed an int.
  if (b.max > b.min && track >= 0) {
    l.thumbStart = l.arrow + int((long long)(pos - b.min) * track / (b.max - b.min));
  }
  return l;
}

void Notify(HWND hwnd, WORD code, int pos) {
  Window* w = WindowFromHandle(hwnd);
  if (!w) return;
  UINT msg = IsVertical(w) ? WM_VSCROLL : WM_HSCROLL;
  // The position travels as 16 bits, so -1 arrives as 0xFFFF.
  SendMessage(w->parent, msg, code, MAKELPARAM(WORD(std::int16_t(pos)), hwnd));
}

void Paint(HWND hwnd) {
  Window* w = WindowFromHandle(hwnd);
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (!hdc) return;
  RECT r;
  GetClientRect(hwnd, &r);
  bool vert = IsVertical(w);
  const Bar& b = g_bars[hwnd][SB_CTL];
  // During a drag the thumb follows the pointer, even if the parent has not stored the new
  // position.
  int pos = (g_press.hwnd == hwnd && g_press.thumb) ? g_press.trackPos : b.pos;
  Layout l = LayoutOf(hwnd, b, pos);
  auto fill = [hdc](RECT rc, int color) {
    HBRUSH br = CreateSolidBrush(GetSysColor(color));
    FillRect(hdc, &rc, br);
    DeleteObject(br);
  };
  auto along = [&](int from, int to) { return vert ? RECT{0, from, r.right, to} : RECT{from, 0, to, r.bottom}; };
  auto button = [&](RECT rc) {
    fill(rc, COLOR_WINDOWFRAME);
    InflateRect(&rc, -1, -1);
    fill(rc, COLOR_BTNFACE);
    RECT shadow = rc;
    shadow.left = shadow.right - 1;
    fill(shadow, COLOR_BTNSHADOW);
    shadow = rc;
    shadow.top = shadow.bottom - 1;
    fill(shadow, COLOR_BTNSHADOW);
  };
  fill(r, COLOR_SCROLLBAR);
  button(along(0, l.arrow));
  button(along(l.length - l.arrow, l.length));
  if (l.thumbStart >= 0 && IsWindowEnabled(hwnd)) button(along(l.thumbStart, l.thumbStart + l.thumb));
  EndPaint(hwnd, &ps);
}

// The inverse of LayoutOf: subtracting the grab offset keeps the thumb from jumping to the
// pointer, and the clamp holds it on the track when the pointer runs past an end.
int PosFromPoint(HWND hwnd, int along) {
  const Bar& b = g_bars[hwnd][SB_CTL];
  Layout l = LayoutOf(hwnd, b, b.pos);
  int track = l.length - 2 * l.arrow - l.thumb;
  if (track <= 0 || b.max <= b.min) return b.min;
  int start = std::clamp(along - g_press.grab - l.arrow, 0, track);
  // Adding half the track rounds to the nearest position: start 77 on a track of 152 with the
  // range 0 to 100 gives (7700 + 76) / 152 = 51.
  return b.min + int(((long long)start * (b.max - b.min) + track / 2) / track);
}

LRESULT ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = WindowFromHandle(hwnd);
  if (!w) return 0;
  bool vert = IsVertical(w);
  switch (msg) {
    case WM_PAINT: Paint(hwnd); return 0;
    // Paint covers the whole client area, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const Bar& b = g_bars[hwnd][SB_CTL];
      int along = vert ? PointParamY(lParam) : PointParamX(lParam);
      Layout l = LayoutOf(hwnd, b, b.pos);
      // trackPos starts at the current position, so letting go without moving reports that same
      // position.
      g_press = {hwnd, 0, false, 0, b.pos};
      if (along < l.arrow) {
        g_press.code = SB_LINEUP;
      } else if (along >= l.length - l.arrow) {
        g_press.code = SB_LINEDOWN;
      } else if (l.thumbStart >= 0 && along >= l.thumbStart && along < l.thumbStart + l.thumb) {
        g_press.thumb = true;
        g_press.grab = along - l.thumbStart;
      } else if (l.thumbStart >= 0) {
        g_press.code = along < l.thumbStart ? SB_PAGEUP : SB_PAGEDOWN;
      } else {
        // Between the arrows of a bar without a thumb there is nothing to page or drag, so the
        // press is dropped before the mouse is captured.
        g_press = {};
        return 0;
      }
      // Capture brings the moves and the release here even when the pointer has left the control.
      SetCapture(hwnd);
      if (!g_press.thumb) {
        Notify(hwnd, g_press.code, 0);
        SetTimer(hwnd, kRepeatTimer, 400, nullptr);  // the first repeat waits longer
      }
      return 0;
    }
    case WM_TIMER:
      if (wParam == kRepeatTimer && g_press.hwnd == hwnd && !g_press.thumb) {
        // Setting the same timer again replaces the longer first wait with the repeat interval.
        SetTimer(hwnd, kRepeatTimer, 50, nullptr);
        Notify(hwnd, g_press.code, 0);
      }
      return 0;
    case WM_MOUSEMOVE:
      if (g_press.hwnd == hwnd && g_press.thumb) {
        int pos = PosFromPoint(hwnd, vert ? PointParamY(lParam) : PointParamX(lParam));
        // Several pixels can map to one position; the parent hears only of changes.
        if (pos != g_press.trackPos) {
          g_press.trackPos = pos;
          InvalidateRect(hwnd, nullptr, FALSE);
          Notify(hwnd, SB_THUMBTRACK, pos);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (g_press.hwnd == hwnd) {
        // The press is cleared before the parent is told, so a repaint caused by its answer shows
        // the stored position and not trackPos.
        Press p = g_press;
        g_press = {};
        KillTimer(hwnd, kRepeatTimer);
        ReleaseCapture();
        if (p.thumb) Notify(hwnd, SB_THUMBPOSITION, p.trackPos);
        Notify(hwnd, SB_ENDSCROLL, 0);
        // If the parent kept the old position, this puts the thumb back there.
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

void Redraw(HWND hwnd, int which) {
  Window* w = WindowFromHandle(hwnd);
  if (!w) return;
  if (which == SB_CTL) {
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
  } else {
    DrawNonClient(hwnd, -1);
  }
}

}  // namespace

void RegisterScrollBarClass() {
  WNDCLASS wc{};
  wc.style = CS_DBLCLKS;  // a quick second click is another click
  wc.lpfnWndProc = ScrollBarProc;
  wc.lpszClassName = "ScrollBar";
  RegisterClass(&wc);
}

void ScrollBarsForgetWindow(HWND hwnd) {
  // Otherwise a later window given the same handle would inherit these ranges.
  g_bars.erase(hwnd);
  if (g_press.hwnd == hwnd) g_press = {};
}

void SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw) {
  Bar* b = BarOf(hwnd, bar);
  if (!b) return;
  b->min = min;
  // A max below min collapses the range, 5 to 3 becoming 5 to 5, which also keeps the bounds of
  // the clamps in order.
  b->max = std::max(min, max);
  b->pos = std::clamp(b->pos, b->min, b->max);
  if (redraw) Redraw(hwnd, bar);
}

void GetScrollRange(HWND hwnd, int bar, int* min, int* max) {
  Bar* b = BarOf(hwnd, bar);
  if (min) *min = b ? b->min : 0;
  if (max) *max = b ? b->max : 0;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  Bar* b = BarOf(hwnd, bar);
  if (!b) return 0;
  int old = b->pos;
  b->pos = std::clamp(pos, b->min, b->max);
  if (redraw) Redraw(hwnd, bar);
  return old;
}

int GetScrollPos(HWND hwnd, int bar) {
  Bar* b = BarOf(hwnd, bar);
  return b ? b->pos : 0;
}
