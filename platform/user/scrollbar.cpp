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

struct Bar {
  int min = 0;
  int max = 0;
  int pos = 0;
};

std::map<HWND, std::array<Bar, 3>> g_bars;

// A press on a bar, a control's or a window's own: what it repeats, or the
// thumb being dragged. One at a time, as there is one mouse.
struct Press {
  HWND hwnd = 0;
  int which = SB_CTL;
  WORD code = 0;
  bool thumb = false;
  int grab = 0;       // pointer offset into the thumb
  int trackPos = 0;   // the position the dragged thumb shows
  int along = 0;      // where the pointer is along the bar
} g_press;

constexpr UINT kRepeatTimer = 0xFFF0;
constexpr UINT kFirstRepeatMs = 400;  // the first repeat waits longer
constexpr UINT kRepeatMs = 50;

bool IsVertical(const Window* w, int which) {
  return which == SB_CTL ? (w->style & SBS_VERT) != 0 : which == SB_VERT;
}

Bar* BarOf(HWND hwnd, int which) {
  Window* w = WindowFromHandle(hwnd);
  if (!w || which < SB_HORZ || which > SB_CTL) return nullptr;
  return &g_bars[hwnd][std::size_t(which)];
}

// The position the thumb shows: the dragged one while it is dragged.
int ShownPos(HWND hwnd, int which, const Bar& b) {
  return (g_press.hwnd == hwnd && g_press.which == which && g_press.thumb) ? g_press.trackPos : b.pos;
}

// Lengths along a bar: arrow buttons, thumb, and where the thumb starts.
// A control fills its client area; a window's own bar runs beside the
// client area, as long as it.
ScrollBarLayout LayoutOf(HWND hwnd, int which, int pos) {
  Window* w = WindowFromHandle(hwnd);
  const Bar& b = g_bars[hwnd][std::size_t(which)];
  bool vert = IsVertical(w, which);
  ScrollBarLayout l{};
  if (which == SB_CTL) {
    RECT r;
    GetClientRect(hwnd, &r);
    l.length = vert ? r.bottom : r.right;
    int breadth = vert ? r.right : r.bottom;
    l.arrow = std::min(breadth, l.length / 2);
  } else {
    l.length = vert ? w->client.bottom - w->client.top : w->client.right - w->client.left;
    l.arrow = std::min(GetSystemMetrics(vert ? SM_CYVSCROLL : SM_CXHSCROLL), l.length / 2);
  }
  l.thumb = GetSystemMetrics(vert ? SM_CYVTHUMB : SM_CXHTHUMB);
  l.thumbStart = -1;
  int track = l.length - 2 * l.arrow - l.thumb;
  if (b.max > b.min && track >= 0) l.thumbStart = l.arrow + int((long long)(pos - b.min) * track / (b.max - b.min));
  return l;
}

// The distance of a screen point from the start of a bar, along it.
int AlongFromScreen(HWND hwnd, int which, POINT screen) {
  Window* w = WindowFromHandle(hwnd);
  if (!w) return -1;
  bool vert = IsVertical(w, which);
  POINT o = which == SB_CTL ? ClientScreenOrigin(w) : WindowScreenOrigin(w);
  if (which != SB_CTL) {
    o.x += w->client.left;
    o.y += w->client.top;
  }
  return vert ? screen.y - o.y : screen.x - o.x;
}

// A control tells its parent, with its handle in lParam's high word; a
// window's own bar tells the window, with 0 there.
void Notify(HWND hwnd, int which, WORD code, int pos) {
  Window* w = WindowFromHandle(hwnd);
  if (!w) return;
  UINT msg = IsVertical(w, which) ? WM_VSCROLL : WM_HSCROLL;
  HWND to = which == SB_CTL ? w->parent : hwnd;
  SendMessage(to, msg, code, MAKELPARAM(WORD(std::int16_t(pos)), which == SB_CTL ? hwnd : 0));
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

void Paint(HWND hwnd) {
  Window* w = WindowFromHandle(hwnd);
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (!hdc) return;
  RECT r;
  GetClientRect(hwnd, &r);
  bool vert = IsVertical(w, SB_CTL);
  const Bar& b = g_bars[hwnd][SB_CTL];
  ScrollBarLayout l = LayoutOf(hwnd, SB_CTL, ShownPos(hwnd, SB_CTL, b));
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

// The position under the pointer for a dragged thumb: the ends of the
// track give exactly the ends of the range.
int PosFromAlong(HWND hwnd, int which, int along) {
  const Bar& b = g_bars[hwnd][std::size_t(which)];
  ScrollBarLayout l = LayoutOf(hwnd, which, b.pos);
  int track = l.length - 2 * l.arrow - l.thumb;
  if (track <= 0 || b.max <= b.min) return b.min;
  int start = std::clamp(along - g_press.grab - l.arrow, 0, track);
  return b.min + int(((long long)start * (b.max - b.min) + track / 2) / track);
}

// The press, the repeat, the drag and the release, the same for a control
// and a window's own bar.
// The part of a bar at a distance along it: an arrow or a page code, or
// the thumb (true in *thumb); false for none.
bool PartAt(HWND hwnd, int which, int along, WORD* code, bool* thumb) {
  const Bar& b = g_bars[hwnd][std::size_t(which)];
  ScrollBarLayout l = LayoutOf(hwnd, which, b.pos);
  *thumb = false;
  if (along < 0 || along >= l.length) return false;  // beside the bar: the corner of two bars
  if (along < l.arrow) {
    *code = SB_LINEUP;
  } else if (along >= l.length - l.arrow) {
    *code = SB_LINEDOWN;
  } else if (l.thumbStart >= 0 && along >= l.thumbStart && along < l.thumbStart + l.thumb) {
    *thumb = true;
  } else if (l.thumbStart >= 0) {
    *code = along < l.thumbStart ? SB_PAGEUP : SB_PAGEDOWN;
  } else {
    return false;
  }
  return true;
}

bool BeginPress(HWND hwnd, int which, int along) {
  const Bar& b = g_bars[hwnd][std::size_t(which)];
  ScrollBarLayout l = LayoutOf(hwnd, which, b.pos);
  WORD code = 0;
  bool thumb = false;
  if (!PartAt(hwnd, which, along, &code, &thumb)) return false;
  g_press = {hwnd, which, code, thumb, thumb ? along - l.thumbStart : 0, b.pos, along};
  SetCapture(hwnd);
  if (!g_press.thumb) {
    Notify(hwnd, which, g_press.code, 0);
    if (g_press.hwnd == hwnd) SetTimer(hwnd, kRepeatTimer, kFirstRepeatMs, nullptr);
  }
  return true;
}

// A held press repeats while the pointer is over the part it pressed: an
// arrow pauses while the pointer is off it, and paging stops once the
// thumb has come to the pointer.
void RepeatPress(HWND hwnd) {
  if (g_press.hwnd != hwnd || g_press.thumb) return;
  SetTimer(hwnd, kRepeatTimer, kRepeatMs, nullptr);
  WORD code = 0;
  bool thumb = false;
  if (PartAt(hwnd, g_press.which, g_press.along, &code, &thumb) && !thumb && code == g_press.code)
    Notify(hwnd, g_press.which, g_press.code, 0);
}

void DragPress(HWND hwnd, int along) {
  if (g_press.hwnd != hwnd) return;
  g_press.along = along;
  if (!g_press.thumb) return;
  int pos = PosFromAlong(hwnd, g_press.which, along);
  if (pos == g_press.trackPos) return;
  g_press.trackPos = pos;
  Redraw(hwnd, g_press.which);
  Notify(hwnd, g_press.which, SB_THUMBTRACK, pos);
}

void EndPress(HWND hwnd) {
  if (g_press.hwnd != hwnd) return;
  Press p = g_press;
  g_press = {};
  KillTimer(hwnd, kRepeatTimer);
  if (GetCapture() == hwnd) ReleaseCapture();
  if (p.thumb) Notify(hwnd, p.which, SB_THUMBPOSITION, p.trackPos);
  Notify(hwnd, p.which, SB_ENDSCROLL, 0);
  Redraw(hwnd, p.which);
}

LRESULT ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = WindowFromHandle(hwnd);
  if (!w) return 0;
  bool vert = IsVertical(w, SB_CTL);
  switch (msg) {
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      BeginPress(hwnd, SB_CTL, vert ? PointParamY(lParam) : PointParamX(lParam));
      return 0;
    case WM_TIMER:
      if (wParam == kRepeatTimer) RepeatPress(hwnd);
      return 0;
    case WM_MOUSEMOVE: DragPress(hwnd, vert ? PointParamY(lParam) : PointParamX(lParam)); return 0;
    case WM_LBUTTONUP: EndPress(hwnd); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// A window's own bar is tracked by a modal loop, so the window's procedure
// sees the scroll messages and none of the mouse messages of the press.
BOOL WindowBarDone(void* ctx) { return g_press.hwnd != *static_cast<HWND*>(ctx); }

BOOL WindowBarTake(MSG* msg, void* ctx) {
  HWND hwnd = *static_cast<HWND*>(ctx);
  if (g_press.hwnd != hwnd) return FALSE;  // the press ended (its window may be gone)
  if (msg->message == WM_TIMER && msg->hwnd == hwnd && msg->wParam == kRepeatTimer) {
    RepeatPress(hwnd);
    return TRUE;
  }
  if (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST) {
    if (msg->message == WM_MOUSEMOVE) DragPress(hwnd, AlongFromScreen(hwnd, g_press.which, msg->pt));
    if (msg->message == WM_LBUTTONUP) EndPress(hwnd);
    return TRUE;
  }
  return FALSE;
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
  g_bars.erase(hwnd);
  if (g_press.hwnd == hwnd) g_press = {};
}

ScrollBarLayout WindowScrollBarLayout(HWND hwnd, int bar) {
  Bar* b = BarOf(hwnd, bar);
  if (!b) return {0, 0, 0, -1};
  return LayoutOf(hwnd, bar, ShownPos(hwnd, bar, *b));
}

void TrackWindowScrollBar(HWND hwnd, int bar, POINT screen) {
  if (!BarOf(hwnd, bar) || bar == SB_CTL || g_press.hwnd) return;
  if (!BeginPress(hwnd, bar, AlongFromScreen(hwnd, bar, screen))) return;
  ModalLoop loop{MSGF_SCROLLBAR, WindowBarDone, WindowBarTake, &hwnd};
  RunModalLoop(loop);
  EndPress(hwnd);  // a WM_QUIT ended the loop: the press ends with it
}

void SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw) {
  Bar* b = BarOf(hwnd, bar);
  if (!b) return;
  b->min = min;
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
