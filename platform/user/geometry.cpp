// Where windows are: non-client metrics, show states, moves and sizes,
// z-order, coordinate conversion and the window under a point.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/display.h"
#include "platform/queue.h"
#include "platform/user.h"
#include "user/wm.h"

namespace {

// Computes and changes window rectangles, show state and z-order, and tells windows and the screen
// what changed. A window's rect is relative to its parent's client area, its client rect to its
// own upper left corner; screen positions come from walking up the parents. SetWindowPos and
// ShowWindow both pass size changes to SetGeometry, which recomputes the client area, invalidates
// and sends WM_MOVE and WM_SIZE. A handler may destroy the window, so the Window pointer is looked
// up again from the handle after such sends. Each children list runs from front to back, which
// drawing order, activation and hit tests rely on.
int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

bool HasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

LPARAM SizeParam(const Window* w) {
  return MAKELPARAM(WORD(Width(w->client)), WORD(Height(w->client)));
}

// Minimized is tested first, so it wins if both style bits are set.
WORD SizeKind(const Window* w) {
  return (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
}

// A rectangle of the parent's client area occupied by w, for exposures.
void ExposeInParent(Window* w, const RECT& rectInParent) {
  Window* p = WindowFromHandle(w->parent);
  if (!p || p == DesktopWindow()) return;
  InvalidateWindowArea(p, &rectInParent, true, true);
}

// The top-level window that becomes active when the active one goes.
HWND NextActivatable(HWND leaving) {
  for (HWND h : DesktopWindow()->children) {
    if (h == leaving) continue;
    Window* w = WindowFromHandle(h);
    if (w && !w->destroying && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED)) return h;
  }
  return 0;
}

void Reorder(Window* w, HWND insertAfter) {
  Window* p = WindowFromHandle(w->parent);
  if (!p) return;
  auto& s = p->children;
  // The window is taken out before the place is looked up, so it can't appear twice. With A, B, C,
  // putting A after C first leaves B, C and then gives B, C, A. An insertAfter that is not in the
  // list puts the window in front.
  s.erase(std::remove(s.begin(), s.end(), w->hwnd), s.end());
  if (insertAfter == HWND_TOP) {
    s.insert(s.begin(), w->hwnd);
  } else if (insertAfter == HWND_BOTTOM) {
    s.push_back(w->hwnd);
  } else {
    auto it = std::find(s.begin(), s.end(), insertAfter);
    s.insert(it == s.end() ? s.begin() : it + 1, w->hwnd);
  }
}

// Moves and sizes a window; sends WM_MOVE and WM_SIZE and invalidates what
// the change leaves to be repainted unless redraw is false.
void SetGeometry(HWND hwnd, const RECT& newRect, bool redraw) {
  Window* w = WindowFromHandle(hwnd);
  if (!w) return;
  RECT old = w->rect;
  RECT oldClient = w->client;
  bool moved = old.left != newRect.left || old.top != newRect.top;
  bool sized = Width(old) != Width(newRect) || Height(old) != Height(newRect);
  // An unchanged rectangle sends no messages, even if the style has changed.
  if (!moved && !sized) return;
  w->rect = newRect;
  // Reads w->rect and the style, so both must hold their new values by now.
  ComputeClientRect(w);
  bool top = IsTopLevel(w);
  if (top && sized) ResizeRetainedImage(w);
  if (redraw && IsShownOnScreen(w)) {
    if (!top) {
      // Only what the window no longer covers is uncovered in the parent.
      RectSet uncovered;
      // A child 100 wide that moves from x 0 to x 20 uncovers the strip from 0 to 20 in its
      // parent.
      uncovered.Add(old);
      uncovered.Subtract(newRect);
      for (const RECT& r : uncovered.Rects()) ExposeInParent(w, r);
    }
    // Moving a top-level window does not by itself invalidate its contents; a client area that
    // shifts inside the window does.
    bool clientMoved = !top && moved;
    bool clientOriginMoved = w->client.left != oldClient.left || w->client.top != oldClient.top;
    if (clientMoved || clientOriginMoved) {
      InvalidateWindowArea(w, nullptr, true, true);
    } else if (sized) {
      UINT cs = w->cls ? w->cls->style : 0;
      int cw = Width(w->client), ch = Height(w->client);
      int ow = Width(oldClient), oh = Height(oldClient);
      if (((cs & CS_HREDRAW) && cw != ow) || ((cs & CS_VREDRAW) && ch != oh)) {
        InvalidateWindowArea(w, nullptr, true, true);
      } else {
        // Only what the larger size uncovers.
        RECT right{ow, 0, cw, ch};
        RECT bottom{0, oh, cw, ch};
        InvalidateWindowArea(w, &right, true, true);
        InvalidateWindowArea(w, &bottom, true, true);
      }
    }
    if (sized || clientMoved) InvalidateNonClient(w);
  }
  // Done even without redraw, and before the messages go out, as their handlers may draw.
  RetargetWindowDCs(TopLevelOf(hwnd));
  // WM_MOVE carries the client area's corner, not the window's: a window at 50, 40 whose client
  // area starts at 4, 23 reports 54, 63.
  if (moved) CallProc(w, WM_MOVE, 0, MakePointParam(newRect.left + w->client.left, newRect.top + w->client.top));
  if (!(w = WindowFromHandle(hwnd))) return;
  if (sized) CallProc(w, WM_SIZE, SizeKind(w), SizeParam(w));
  if (!(w = WindowFromHandle(hwnd))) return;
  if (top) ScreenWindowChanged(hwnd);
}

// The thick frame is pushed outside the area to be filled. With a frame of 4 on a 640 by 480
// screen the result is -4, -4, 644, 484. A child needs a valid parent here.
RECT MaximizedRect(const Window* w) {
  int f = (w->style & WS_THICKFRAME) ? GetSystemMetrics(SM_CXFRAME) : 0;
  RECT r;
  if (IsTopLevel(w)) {
    r = {0, 0, ScreenWidth(), ScreenHeight()};
  } else {
    Window* p = WindowFromHandle(w->parent);
    r = {0, 0, Width(p->client), Height(p->client)};
  }
  InflateRect(&r, f, f);
  return r;
}

// A square in the lower left corner of the screen or of the parent's client area. With icons 32
// wide and a height of 480 it is 0, 444, 36, 480.
RECT MinimizedRect(const Window* w) {
  int icon = GetSystemMetrics(SM_CXICON) + 4;
  int bottom = IsTopLevel(w) ? ScreenHeight() : Height(WindowFromHandle(w->parent)->client);
  return {0, bottom - icon, icon, bottom};
}

}  // namespace

// Works inward from the window's edges: frame, caption, menu bar, then scroll bars. A minimized
// window has an empty client area.
void ComputeClientRect(Window* w) {
  RECT c{0, 0, Width(w->rect), Height(w->rect)};
  if (w->style & WS_MINIMIZE) {
    w->client = {0, 0, 0, 0};
    return;
  }
  // One frame width is chosen, with the thick frame first. WS_CAPTION is WS_BORDER and WS_DLGFRAME
  // together, so the dialog test matches WS_DLGFRAME without WS_BORDER.
  int inset = 0;
  if (w->style & WS_THICKFRAME)
    inset = GetSystemMetrics(SM_CXFRAME);
  else if ((w->style & WS_CAPTION) == WS_DLGFRAME || (w->exStyle & WS_EX_DLGMODALFRAME))
    inset = GetSystemMetrics(SM_CXDLGFRAME);
  else if (w->style & (WS_BORDER | WS_DLGFRAME))
    inset = GetSystemMetrics(SM_CXBORDER);
  InflateRect(&c, -inset, -inset);
  // The caption overlaps the frame by one pixel, as the scroll bars do below. A frame of 4 and a
  // caption of 20 put the top at 23.
  if (HasCaption(w->style)) c.top += GetSystemMetrics(SM_CYCAPTION) - 1;
  // The menu's height depends on the width left inside the frame, so the inset must come first.
  // For a child window the menu field is ignored.
  if (!(w->style & WS_CHILD) && w->menu) c.top += MenuBarHeight(w->menu, c.right - c.left);
  if (w->style & WS_VSCROLL) c.right -= GetSystemMetrics(SM_CXVSCROLL) - 1;
  if (w->style & WS_HSCROLL) c.bottom -= GetSystemMetrics(SM_CYHSCROLL) - 1;
  // A window too small for its frame and bars gets an empty client area, not a negative size.
  c.right = std::max(c.right, c.left);
  c.bottom = std::max(c.bottom, c.top);
  w->client = c;
}

// Calls ClientScreenOrigin for the parent, which calls back here, until the desktop or a null
// window ends the climb at 0, 0. A child at 10, 20 in a window whose client area starts at 54, 63
// on the screen lies at 64, 83.
POINT WindowScreenOrigin(const Window* w) {
  if (!w || w == DesktopWindow()) return {0, 0};
  POINT o = ClientScreenOrigin(WindowFromHandle(w->parent));
  return {o.x + w->rect.left, o.y + w->rect.top};
}

POINT ClientScreenOrigin(const Window* w) {
  if (!w || w == DesktopWindow()) return {0, 0};
  POINT o = WindowScreenOrigin(w);
  return {o.x + w->client.left, o.y + w->client.top};
}

RECT WindowScreenRect(const Window* w) {
  POINT o = WindowScreenOrigin(w);
  return {o.x, o.y, o.x + Width(w->rect), o.y + Height(w->rect)};
}

// Every window up to the desktop must be visible. A parent chain that ends before the desktop
// counts as not shown.
bool IsShownOnScreen(const Window* w) {
  while (w && w != DesktopWindow()) {
    if (!(w->style & WS_VISIBLE)) return false;
    w = WindowFromHandle(w->parent);
  }
  return w != nullptr;
}

// Returns whether the window's own visible bit was set before the call, whatever its parents'
// state.
BOOL ShowWindow(HWND hwnd, int cmd) {
  Window* w = WindowFromHandle(hwnd);
  if (!w || w == DesktopWindow()) return FALSE;
  bool wasVisible = w->style & WS_VISIBLE;
  bool top = IsTopLevel(w);
  if (cmd == SW_HIDE) {
    if (!wasVisible) return FALSE;
    // Sent while the window still has its visible bit; the handler may destroy it, hence the new
    // lookup.
    CallProc(w, WM_SHOWWINDOW, FALSE, 0);
    if (!(w = WindowFromHandle(hwnd))) return TRUE;
    w->style &= ~WS_VISIBLE;
    RetargetWindowDCs(TopLevelOf(hwnd));
    if (!top) ExposeInParent(w, w->rect);
    if (top) ScreenWindowChanged(hwnd);
    // The visible bit is already cleared here, and hwnd is also passed as the window to skip.
    if (GetActiveWindow() == hwnd) SetActiveWindow(NextActivatable(hwnd));
    return TRUE;
  }

  // Only top-level windows are activated, and the commands missing from this list show a window
  // without activating it.
  bool activate = top && (cmd == SW_SHOWNORMAL || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMAXIMIZED ||
                          cmd == SW_SHOW || cmd == SW_RESTORE);
  RECT target = w->rect;
  DWORD state = w->style & (WS_MINIMIZE | WS_MAXIMIZE);
  DWORD newState = state;
  switch (cmd) {
    case SW_SHOWMINIMIZED: case SW_MINIMIZE: case SW_SHOWMINNOACTIVE: newState = WS_MINIMIZE; break;
    case SW_SHOWMAXIMIZED: newState = WS_MAXIMIZE; break;
    case SW_SHOWNORMAL: case SW_RESTORE: case SW_SHOWNOACTIVATE: newState = 0; break;
    default: break;
  }
  if (newState != state) {
    // Saved only when leaving the normal state. A window that is maximized and then minimized
    // keeps its first normal rectangle, and SW_RESTORE goes back to that one.
    if (!state) w->normal = w->rect;
    // The style must change before SetGeometry, which takes the client area and the kind of
    // WM_SIZE from it.
    w->style = (w->style & ~(WS_MINIMIZE | WS_MAXIMIZE)) | newState;
    target = newState == WS_MINIMIZE ? MinimizedRect(w) : newState == WS_MAXIMIZE ? MaximizedRect(w) : w->normal;
    w->rect = {w->rect.left, w->rect.top, w->rect.left, w->rect.top};  // forces WM_SIZE with the new kind
    SetGeometry(hwnd, target, true);
    if (!(w = WindowFromHandle(hwnd))) return wasVisible;
  }
  if (!wasVisible) {
    CallProc(w, WM_SHOWWINDOW, TRUE, 0);
    if (!(w = WindowFromHandle(hwnd))) return FALSE;
    w->style |= WS_VISIBLE;
    RetargetWindowDCs(TopLevelOf(hwnd));
    if (IsShownOnScreen(w)) {
      InvalidateWindowArea(w, nullptr, true, true);
      InvalidateNonClient(w);
    }
    if (top) ScreenWindowChanged(hwnd);
  }
  // Minimizing the active window hands activation to the next one; SW_SHOWMINIMIZED instead
  // activates the minimized window.
  if (cmd == SW_MINIMIZE && GetActiveWindow() == hwnd) {
    SetActiveWindow(NextActivatable(hwnd));
  } else if (activate && !(w->style & WS_DISABLED)) {
    SetActiveWindow(hwnd);
  }
  return wasVisible;
}

// Asks about the parents too, so a window with its visible bit set inside a hidden parent gives
// FALSE.
BOOL IsWindowVisible(HWND hwnd) {
  Window* w = WindowFromHandle(hwnd);
  return w && IsShownOnScreen(w);
}

BOOL IsIconic(HWND hwnd) {
  Window* w = WindowFromHandle(hwnd);
  return w && (w->style & WS_MINIMIZE);
}

BOOL IsZoomed(HWND hwnd) {
  Window* w = WindowFromHandle(hwnd);
  return w && (w->style & WS_MAXIMIZE);
}

// Returns whether the window was disabled before. WM_ENABLE is sent only when the state really
// changes.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = WindowFromHandle(hwnd);
  if (!w) return FALSE;
  bool wasDisabled = w->style & WS_DISABLED;
  if (wasDisabled == !enable) return wasDisabled;
  if (enable) {
    w->style &= ~WS_DISABLED;
  } else {
    w->style |= WS_DISABLED;
    // The focus is also taken from a descendant, since a disabled window's children can't keep it.
    // This goes through SetFocus, so the loser gets WM_KILLFOCUS.
    if (GetFocus() == hwnd || IsChild(hwnd, GetFocus())) SetFocus(0);
    if (GetCapture() == hwnd) ReleaseCapture();
  }
  CallProc(w, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = WindowFromHandle(hwnd);
  return w && !(w->style & WS_DISABLED);
}

// Starts from the current rectangle and replaces only the parts the flags allow. The z-order
// changes first, then the geometry, the frame, visibility and last the activation.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  Window* w = WindowFromHandle(hwnd);
  if (!w || w == DesktopWindow()) return FALSE;
  RECT r = w->rect;
  // Shifting keeps the size; the new right and bottom edges below are then measured from the moved
  // corner.
  if (!(flags & SWP_NOMOVE)) OffsetRect(&r, x - r.left, y - r.top);
  if (!(flags & SWP_NOSIZE)) {
    r.right = r.left + std::max(cx, 0);
    r.bottom = r.top + std::max(cy, 0);
  }
  if (!(flags & SWP_NOZORDER)) {
    Reorder(w, insertAfter);
    if (IsShownOnScreen(w) && !(flags & SWP_NOREDRAW)) {
      if (IsTopLevel(w))
        ScreenWindowChanged(hwnd);
      else
        InvalidateWindowArea(w, nullptr, true, true);
    }
  }
  SetGeometry(hwnd, r, !(flags & SWP_NOREDRAW));
  if (!IsWindow(hwnd)) return FALSE;
  // Needed after a style change: with an unchanged rectangle SetGeometry returns early and leaves
  // the old client area.
  if (flags & SWP_FRAMECHANGED) {
    w = WindowFromHandle(hwnd);
    ComputeClientRect(w);
    RetargetWindowDCs(TopLevelOf(hwnd));
    InvalidateNonClient(w);
  }
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  // SW_SHOWNA leaves activation to the test below, which honours SWP_NOACTIVATE.
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
  w = WindowFromHandle(hwnd);
  // SetActiveWindow raises its window through this function with SWP_NOACTIVATE, which keeps the
  // two from calling each other without end.
  if (w && IsTopLevel(w) && !(flags & (SWP_NOACTIVATE | SWP_NOZORDER)) && (w->style & WS_VISIBLE))
    SetActiveWindow(hwnd);
  return IsWindow(hwnd);
}

BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint) {
  // SWP_NOZORDER makes the 0 passed as insertAfter irrelevant.
  return SetWindowPos(hwnd, 0, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Without SWP_NOACTIVATE, a visible top-level window is activated as well as raised.
BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// The corner is always 0, 0, so right and bottom are the client size; an unknown handle gives an
// empty rectangle.
void GetClientRect(HWND hwnd, RECT* rect) {
  if (!rect) return;
  Window* w = WindowFromHandle(hwnd);
  *rect = w ? RECT{0, 0, Width(w->client), Height(w->client)} : RECT{0, 0, 0, 0};
}

void GetWindowRect(HWND hwnd, RECT* rect) {
  if (!rect) return;
  Window* w = WindowFromHandle(hwnd);
  *rect = w ? WindowScreenRect(w) : RECT{0, 0, 0, 0};
}

void ClientToScreen(HWND hwnd, POINT* pt) {
  Window* w = WindowFromHandle(hwnd);
  if (!w || !pt) return;
  POINT o = ClientScreenOrigin(w);
  pt->x += o.x;
  pt->y += o.y;
}

void ScreenToClient(HWND hwnd, POINT* pt) {
  Window* w = WindowFromHandle(hwnd);
  if (!w || !pt) return;
  POINT o = ClientScreenOrigin(w);
  pt->x -= o.x;
  pt->y -= o.y;
}

// Goes through screen coordinates, with 0 standing for the screen itself. From a client area at
// 54, 63 to one at 14, 13, the point 5, 5 becomes 45, 55.
void MapWindowPoints(HWND from, HWND to, POINT* points, int count) {
  if (!points || count <= 0) return;
  POINT a = from ? ClientScreenOrigin(WindowFromHandle(from)) : POINT{0, 0};
  POINT b = to ? ClientScreenOrigin(WindowFromHandle(to)) : POINT{0, 0};
  for (int i = 0; i < count; ++i) {
    points[i].x += a.x - b.x;
    points[i].y += a.y - b.y;
  }
}

namespace {

// The window that takes a point among the children of level (top first)
// and their descendants, with its hit code. A window that answers
// HTTRANSPARENT (a label, a group box) passes the point on to the windows
// below it, so a click inside a group box reaches the control there. A
// disabled child lets its parent take the point: *parentTakes.
HWND HitAmong(Window* level, POINT pt, int* hit, bool* parentTakes) {
  // Hit tests are sent: a procedure may change the list while we walk it.
  std::vector<HWND> children = level->children;
  for (HWND h : children) {
    Window* w = WindowFromHandle(h);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    RECT r = WindowScreenRect(w);
    if (!PtInRect(&r, pt)) continue;
    // Returning at once keeps siblings further back from being tried; the caller then hit tests
    // the parent itself.
    if ((w->style & WS_CHILD) && (w->style & WS_DISABLED)) {
      *parentTakes = true;
      return 0;
    }
    POINT o = ClientScreenOrigin(w);
    RECT client{o.x, o.y, o.x + Width(w->client), o.y + Height(w->client)};
    if (PtInRect(&client, pt)) {
      bool disabledChild = false;
      // Descendants are asked before the window itself, but only for points in its client area, so
      // the frame and caption go straight to the window's own hit test.
      if (HWND inner = HitAmong(w, pt, hit, &disabledChild)) return inner;
      // Hit tests among the descendants may have destroyed this window.
      if (!IsWindow(h)) continue;
    }
    // HTTRANSPARENT is -1. The cast keeps the low 16 bits with their sign, so an answer of 0xFFFF
    // also compares equal to it.
    int code = int(std::int16_t(SendMessage(h, WM_NCHITTEST, 0, MakePointParam(pt.x, pt.y))));
    if (!IsWindow(h) || code == HTTRANSPARENT) continue;
    *hit = code;
    return h;
  }
  return 0;
}

}  // namespace

HWND WindowAtPoint(POINT pt, int* hit) {
  int code = HTNOWHERE;
  bool parentTakes = false;
  HWND found = HitAmong(DesktopWindow(), pt, &code, &parentTakes);
  if (hit) *hit = found ? code : HTNOWHERE;
  return found;
}

HWND WindowFromPoint(POINT pt) { return WindowAtPoint(pt, nullptr); }

// The point is in the parent's client coordinates, as the children's rectangles are. Only direct
// children are looked at, no hit test is sent, and disabled children count. Outside the client
// area the result is 0; where no child matches it is the parent.
HWND ChildWindowFromPoint(HWND parent, POINT pt) {
  Window* p = WindowFromHandle(parent);
  if (!p) return 0;
  RECT client{0, 0, Width(p->client), Height(p->client)};
  if (!PtInRect(&client, pt)) return 0;
  // Hidden children are passed over: the panes of the frame overlap, and
  // a click must go to the one that is shown.
  for (HWND h : p->children) {
    Window* w = WindowFromHandle(h);
    if (w && (w->style & WS_VISIBLE) && PtInRect(&w->rect, pt)) return h;
  }
  return parent;
}
