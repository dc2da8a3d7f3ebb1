// SCROLLBAR: the scroll-bar control. Arrows and the page areas send
// WM_HSCROLL/WM_VSCROLL to the parent, repeated while the button is held;
// the thumb is dragged with SB_THUMBTRACK and let go with
// SB_THUMBPOSITION; every action ends with SB_ENDSCROLL. The parent moves
// the thumb itself (SBM_SETPOS), as with any scroll bar.

#include <algorithm>
#include <map>

#include "platform/controls.h"
#include "platform/gdi.h"
#include "user/dialog_records.h"

namespace {

// Runs the scroll-bar control with one ScrollState per window in g_bars. Measure turns that state
// and the client size into the pixel layout that painting, hit testing and dragging share.
// ActionAt sorts a press into either a thumb drag or an action that a timer repeats, and the
// button release ends both. Send carries codes and positions to the parent, while s.pos changes
// only through SBM_SETPOS and SBM_SETRANGE, so a dragged thumb moves on screen only as the parent
// sets it.
constexpr UINT kRepeatTimer = 1;
constexpr UINT kFirstRepeatMs = 400;
constexpr UINT kRepeatMs = 50;

struct ScrollState {
  int min = 0, max = 100, pos = 0;
  WORD action = 0xFFFF;  // the code being repeated while the button is held
  bool dragging = false;
  // The last position reported in a drag, kept apart from pos, which belongs to the parent.
  int dragPos = 0;
  int grab = 0;          // where in the thumb the press was
};

std::map<HWND, ScrollState> g_bars;

bool Vertical(HWND h) { return GetWindowLong(h, GWL_STYLE) & SBS_VERT; }

// Lengths along the bar: arrow size, track length and thumb start.
struct Geometry {
  int length, arrow, track, thumb, thumbSize;
};

// A vertical bar 16 wide and 200 high gets arrows of 16, a thumb of 16 and a track of 152, the
// distance the thumb can travel. Position 25 in 0 to 100 then puts the thumb at 16 + 25 * 152 /
// 100 = 54.
Geometry Measure(HWND h) {
  ScrollState& s = g_bars[h];
  RECT r;
  GetClientRect(h, &r);
  Geometry g{};
  g.length = Vertical(h) ? r.bottom : r.right;
  int across = Vertical(h) ? r.right : r.bottom;
  // The limits here and below keep the sizes from going negative on a short bar: 20 long and 16
  // across gives arrows of 10, no thumb and no track.
  g.arrow = std::min(across, g.length / 2);
  g.thumbSize = std::min(across, std::max(0, g.length - 2 * g.arrow));
  g.track = std::max(0, g.length - 2 * g.arrow - g.thumbSize);
  int span = s.max - s.min;
  // An empty range rests the thumb against the first arrow instead of dividing by zero.
  g.thumb = g.arrow + (span > 0 ? (s.pos - s.min) * g.track / span : 0);
  return g;
}

void Send(HWND h, WORD code, int pos = 0) {
  if (HWND parent = GetParent(h))
    SendMessage(parent, Vertical(h) ? WM_VSCROLL : WM_HSCROLL, code, MAKELPARAM(WORD(pos), h));
}

// Turns a stretch along the bar into a rectangle over its full breadth, so callers need not care
// about the orientation.
RECT Along(HWND h, int from, int to) {
  RECT r;
  GetClientRect(h, &r);
  return Vertical(h) ? RECT{0, from, r.right, to} : RECT{from, 0, to, r.bottom};
}

void Fill(HDC dc, RECT r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

void Box(HDC dc, RECT r) {
  Fill(dc, r, GetSysColor(COLOR_BTNFACE));
  HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
  FrameRect(dc, &r, frame);
  DeleteObject(frame);
  Fill(dc, {r.left + 1, r.top + 1, r.right - 1, r.top + 2}, GetSysColor(COLOR_BTNHIGHLIGHT));
  Fill(dc, {r.left + 1, r.top + 1, r.left + 2, r.bottom - 1}, GetSysColor(COLOR_BTNHIGHLIGHT));
  // The shadow goes on after the highlight and so takes the two corner pixels they share, top
  // right and bottom left.
  Fill(dc, {r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1}, GetSysColor(COLOR_BTNSHADOW));
  Fill(dc, {r.right - 2, r.top + 1, r.right - 1, r.bottom - 1}, GetSysColor(COLOR_BTNSHADOW));
}

void Arrow(HDC dc, RECT r, int direction) {
  // direction: 0 up, 1 down, 2 left, 3 right.
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  COLORREF c = GetSysColor(COLOR_BTNTEXT);
  // Four one-pixel strips, 1, 3, 5 and 7 long from the tip to the base, make the triangle.
  for (int k = 0; k < 4; ++k) {
    switch (direction) {
      case 0: Fill(dc, {cx - k, cy - 2 + k, cx + k + 1, cy - 1 + k}, c); break;
      case 1: Fill(dc, {cx - k, cy + 2 - k, cx + k + 1, cy + 3 - k}, c); break;
      case 2: Fill(dc, {cx - 2 + k, cy - k, cx - 1 + k, cy + k + 1}, c); break;
      default: Fill(dc, {cx + 2 - k, cy - k, cx + 3 - k, cy + k + 1}, c); break;
    }
  }
}

void Paint(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  Geometry g = Measure(h);
  HBRUSH back = ControlColors(h, dc, CTLCOLOR_SCROLLBAR);
  RECT all;
  GetClientRect(h, &all);
  FillRect(dc, &all, back);
  Fill(dc, Along(h, g.arrow, g.length - g.arrow), GetSysColor(COLOR_SCROLLBAR));
  RECT first = Along(h, 0, g.arrow), last = Along(h, g.length - g.arrow, g.length);
  Box(dc, first);
  Box(dc, last);
  Arrow(dc, first, Vertical(h) ? 0 : 2);
  Arrow(dc, last, Vertical(h) ? 1 : 3);
  // A disabled bar, or one with no range or no room to move, shows no thumb.
  if (IsWindowEnabled(h) && g.track > 0 && g_bars[h].max > g_bars[h].min) Box(dc, Along(h, g.thumb, g.thumb + g.thumbSize));
  EndPaint(h, &ps);
}

// The tests run from one end to the other after both arrows are ruled out, so what remains at the
// end is the thumb. The LINE and PAGE codes serve both orientations.
WORD ActionAt(HWND h, int at) {
  Geometry g = Measure(h);
  if (at < g.arrow) return SB_LINEUP;
  if (at >= g.length - g.arrow) return SB_LINEDOWN;
  if (at < g.thumb) return SB_PAGEUP;
  if (at >= g.thumb + g.thumbSize) return SB_PAGEDOWN;
  return SB_THUMBTRACK;
}

int Coordinate(HWND h, LPARAM lParam) { return Vertical(h) ? PointParamY(lParam) : PointParamX(lParam); }

LRESULT ScrollProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The window's first message creates its state with the defaults. The reference ends with the
  // erase in WM_NCDESTROY, so nothing may use s after that.
  ScrollState& s = g_bars[h];
  switch (msg) {
    case WM_NCDESTROY:
      g_bars.erase(h);
      return DefWindowProc(h, msg, wParam, lParam);
    case SBM_SETPOS: {
      int old = s.pos;
      // The position is read as a signed 16-bit value, so 0xFFFF means -1. A range may be set with
      // max below min, and std::clamp needs its bounds in order, hence the inner max.
      s.pos = std::clamp(int(std::int16_t(wParam)), s.min, std::max(s.min, s.max));
      if (lParam) {
        InvalidateRect(h, nullptr, FALSE);
        UpdateWindow(h);
      }
      return old;
    }
    case SBM_GETPOS:
      return s.pos;
    case SBM_SETRANGE: {
      // The minimum is in the low word and the maximum in the high word, both signed.
      DWORD r = LPARAM_LONG(lParam);
      s.min = std::int16_t(LOWORD(r));
      s.max = std::int16_t(HIWORD(r));
      s.pos = std::clamp(s.pos, s.min, std::max(s.min, s.max));
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    }
    case SBM_GETRANGE:
      return LRESULT(MAKELONG(WORD(s.min), WORD(s.max)));
    case WM_GETDLGCODE:
      // Without this a dialog would use the arrow keys to move between its controls.
      return DLGC_WANTARROWS;
    case WM_PAINT:
      Paint(h);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetWindowLong(h, GWL_STYLE) & WS_TABSTOP) SetFocus(h);
      SetCapture(h);
      WORD action = ActionAt(h, Coordinate(h, lParam));
      if (action == SB_THUMBTRACK) {
        s.dragging = true;
        s.dragPos = s.pos;
        // A press at 60 on a thumb starting at 54 stores 6; taking it off again in WM_MOUSEMOVE
        // keeps the thumb from jumping.
        s.grab = Coordinate(h, lParam) - Measure(h).thumb;
        // A drag starts no timer and leaves s.action at 0xFFFF, so WM_TIMER sends nothing during
        // it.
        return 0;
      }
      s.action = action;
      Send(h, action);
      SetTimer(h, kRepeatTimer, kFirstRepeatMs, nullptr);
      return 0;
    }
    case WM_MOUSEMOVE:
      // A drag that has lost the capture no longer follows the pointer.
      if (s.dragging && GetCapture() == h) {
        Geometry g = Measure(h);
        int at = Coordinate(h, lParam) - s.grab - g.arrow;
        int span = s.max - s.min;
        // The clamp pins the position to an end when the pointer leaves the track. With a track of
        // 152 and the range 0 to 100, 76 pixels give 50; fractions are cut off.
        int pos = g.track > 0 ? s.min + std::clamp(at, 0, g.track) * span / g.track : s.min;
        if (pos != s.dragPos) {
          s.dragPos = pos;
          Send(h, SB_THUMBTRACK, pos);
        }
      }
      return 0;
    case WM_TIMER:
      // The test of s.action drops a timer message that arrives after the release.
      if (wParam == kRepeatTimer && s.action != 0xFFFF) {
        SetTimer(h, kRepeatTimer, kRepeatMs, nullptr);
        Send(h, s.action);
      }
      return 0;
    case WM_LBUTTONUP:
      // A release whose press was not captured here would otherwise send a stray SB_ENDSCROLL.
      if (GetCapture() != h) return 0;
      ReleaseCapture();
      KillTimer(h, kRepeatTimer);
      if (s.dragging) {
        s.dragging = false;
        // The final position goes out before SB_ENDSCROLL, which closes the action.
        Send(h, SB_THUMBPOSITION, s.dragPos);
      }
      s.action = 0xFFFF;
      Send(h, SB_ENDSCROLL);
      return 0;
    case WM_KEYDOWN: {
      // 0xFFFF stands for a key that does not scroll. Each scrolling key is a complete action, so
      // its code is followed at once by SB_ENDSCROLL and needs no timer.
      WORD code = 0xFFFF;
      switch (wParam) {
        case VK_UP: case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN: case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: break;
      }
      if (code != 0xFFFF) {
        Send(h, code);
        Send(h, SB_ENDSCROLL);
      }
      return 0;
    }
    default:
      return DefWindowProc(h, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterScrollBarClass() {
  WNDCLASS wc{};
  // A class that already exists is kept, so calling this again changes nothing.
  if (GetClassInfo(0, "scrollbar", &wc)) return;
  // CS_DBLCLKS turns a quick second press into WM_LBUTTONDBLCLK, which ScrollProc handles as
  // another press.
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
  wc.lpfnWndProc = ScrollProc;
  wc.lpszClassName = "scrollbar";
  RegisterClass(&wc);
}
