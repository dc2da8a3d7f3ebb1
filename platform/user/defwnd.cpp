// What a window does with the messages its procedure leaves alone: texts,
// closing, hit tests, moving and sizing with the mouse, system commands,
// activation and the cursor.
#include <algorithm>
#include <cstring>

#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/queue.h"
#include "platform/user.h"
#include "user/wm.h"

namespace {

// The styles are tested from thickest to thinnest, and the first match wins. WS_CAPTION is
// WS_BORDER and WS_DLGFRAME together, so comparing the masked bits with WS_DLGFRAME matches a
// dialog frame without a caption. A plain captioned window falls through to the border width.
int FrameWidth(const Window* w) {
  if (w->style & WS_THICKFRAME) return GetSystemMetrics(SM_CXFRAME);
  if ((w->style & WS_CAPTION) == WS_DLGFRAME || (w->exStyle & WS_EX_DLGMODALFRAME))
    return GetSystemMetrics(SM_CXDLGFRAME);
  if (w->style & (WS_BORDER | WS_DLGFRAME)) return GetSystemMetrics(SM_CXBORDER);
  return 0;
}

// Parts are tested in order of precedence: outside, minimized, client, sizing frame, border,
// caption, menu, scroll bars. Later tests rely on the earlier ones having failed, so their order
// matters. x and y are relative to the window's top left corner, as w->client is.
int HitTest(const Window* w, POINT screen) {
  RECT r = WindowScreenRect(w);
  if (!PtInRect(&r, screen)) return HTNOWHERE;
  int x = screen.x - r.left, y = screen.y - r.top;
  int cw = r.right - r.left, ch = r.bottom - r.top;
  // A minimized window has no separate parts, so all of it acts as a caption and can be dragged.
  if (w->style & WS_MINIMIZE) return HTCAPTION;
  if (x >= w->client.left && x < w->client.right && y >= w->client.top && y < w->client.bottom) return HTCLIENT;
  int f = FrameWidth(w);
  if ((w->style & WS_THICKFRAME) && (x < f || y < f || x >= cw - f || y >= ch - f)) {
    // Corners reach one caption height along each edge, further than the thin frame, so they are
    // easier to grab. With a frame of 4 and a caption of 20, the point (15, 2) is HTTOPLEFT, while
    // (30, 2) is HTTOP.
    int corner = GetSystemMetrics(SM_CYCAPTION);
    bool left = x < corner, right = x >= cw - corner, top = y < corner, bottom = y >= ch - corner;
    if (y < f) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
    if (y >= ch - f) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
    if (x < f) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
    return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
  }
  if (x < f || y < f || x >= cw - f || y >= ch - f) return HTBORDER;
  int captionBottom = f + GetSystemMetrics(SM_CYCAPTION) - 1;
  if ((w->style & WS_CAPTION) == WS_CAPTION && y < captionBottom) {
    int button = GetSystemMetrics(SM_CXSIZE);
    if ((w->style & WS_SYSMENU) && x < f + button) return HTSYSMENU;
    // Buttons are laid out from the right edge inwards. A maximize box moves the limit one button
    // to the left, so the minimize box takes the next slot, or the edge itself when there is no
    // maximize box.
    int right = cw - f;
    if (w->style & WS_MAXIMIZEBOX) {
      if (x >= right - button) return HTMAXBUTTON;
      right -= button;
    }
    if ((w->style & WS_MINIMIZEBOX) && x >= right - button) return HTMINBUTTON;
    return HTCAPTION;
  }
  if (!(w->style & WS_CHILD) && w->menu && y < w->client.top) return HTMENU;
  // The bars lie outside the client rectangle, to its right and below it. Where both would meet,
  // the vertical bar wins because it is tested first.
  if ((w->style & WS_VSCROLL) && x >= w->client.right) return HTVSCROLL;
  if ((w->style & WS_HSCROLL) && y >= w->client.bottom) return HTHSCROLL;
  return HTNOWHERE;
}

// Moving or sizing with the mouse: a modal loop that follows the pointer
// until the button goes up (Escape puts the window back).
struct Track {
  // One Track lives on the stack of TrackMoveSize for the whole loop and reaches both callbacks as
  // ctx. The handle is stored instead of a Window pointer because the window can be destroyed
  // while the loop runs.
  HWND hwnd;
  int hit;  // HTCAPTION for a move, else the edge or corner
  POINT start;
  RECT startRect;  // in the parent's client coordinates
  bool done;
  POINT minSize;
};

// A destroyed window ends the loop too, since no button release could then be applied to it.
BOOL TrackDone(void* ctx) { return static_cast<Track*>(ctx)->done || !IsWindow(static_cast<Track*>(ctx)->hwnd); }

// Returns TRUE only for the messages it has acted on: mouse moves, the button release and Escape.
BOOL TrackTake(MSG* msg, void* ctx) {
  Track& t = *static_cast<Track*>(ctx);
  Window* w = WindowFromHandle(t.hwnd);
  if (!w) return FALSE;
  if (msg->message == WM_MOUSEMOVE || msg->message == WM_LBUTTONUP) {
    // Each step is measured from the starting point and rectangle and not from the previous step.
    // Rounding and clamping therefore never add up, and the window rejoins the pointer when it
    // comes back within the limits.
    int dx = msg->pt.x - t.start.x, dy = msg->pt.y - t.start.y;
    RECT r = t.startRect;
    int minW = t.minSize.x, minH = t.minSize.y;
    if (t.hit == HTCAPTION) {
      OffsetRect(&r, dx, dy);
    } else {
      // Only the dragged edge moves, and it stops where the minimum size is reached. With left
      // 100, right 300, a minimum width of 120 and dx 150, left becomes min(250, 180) = 180, which
      // keeps the width at 120.
      if (t.hit == HTLEFT || t.hit == HTTOPLEFT || t.hit == HTBOTTOMLEFT) r.left = std::min(r.left + dx, r.right - minW);
      if (t.hit == HTRIGHT || t.hit == HTTOPRIGHT || t.hit == HTBOTTOMRIGHT) r.right = std::max(r.right + dx, r.left + minW);
      if (t.hit == HTTOP || t.hit == HTTOPLEFT || t.hit == HTTOPRIGHT) r.top = std::min(r.top + dy, r.bottom - minH);
      if (t.hit == HTBOTTOM || t.hit == HTBOTTOMLEFT || t.hit == HTBOTTOMRIGHT) r.bottom = std::max(r.bottom + dy, r.top + minH);
    }
    // A child stays inside its parent's client area.
    if (w->style & WS_CHILD) {
      RECT pc;
      GetClientRect(w->parent, &pc);
      int width = r.right - r.left, height = r.bottom - r.top;
      if (t.hit == HTCAPTION) {
        // The upper limit is kept at 0 or more because std::clamp needs an ordered range; a child
        // larger than its parent is thus pinned to the origin. With a parent width of 200, a child
        // width of 80 and left at 150, left is clamped to 120, an offset of -30.
        OffsetRect(&r, std::clamp(r.left, 0, std::max(pc.right - width, 0)) - r.left,
                   std::clamp(r.top, 0, std::max(pc.bottom - height, 0)) - r.top);
      } else {
        r.left = std::max(r.left, 0);
        r.top = std::max(r.top, 0);
        r.right = std::min(r.right, pc.right);
        r.bottom = std::min(r.bottom, pc.bottom);
      }
    }
    MoveWindow(t.hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    // The release is handled like a move first, so the window ends up exactly where the button was
    // let go.
    if (msg->message == WM_LBUTTONUP) t.done = true;
    return TRUE;
  }
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
    const RECT& r = t.startRect;
    MoveWindow(t.hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    t.done = true;
    return TRUE;
  }
  return FALSE;
}

// start: the screen point where the button went down.
void TrackMoveSize(Window* w, int hit, POINT start) {
  // The handle is kept because the message sent below runs the window's own procedure, which may
  // destroy the window and leave w dangling.
  HWND hwnd = w->hwnd;
  // The window may ask for a larger minimum (WM_GETMINMAXINFO).
  MINMAXINFO mm{};
  // The default minimum leaves room for both frames, three caption buttons across and the
  // caption's height. It is filled in before the message, so a window that ignores
  // WM_GETMINMAXINFO still gets usable limits.
  mm.ptMinTrackSize = {2 * FrameWidth(w) + 3 * GetSystemMetrics(SM_CXSIZE), 2 * FrameWidth(w) + GetSystemMetrics(SM_CYCAPTION)};
  mm.ptMaxTrackSize = {ScreenWidth() + 8, ScreenHeight() + 8};
  mm.ptMaxSize = mm.ptMaxTrackSize;
  SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
  if (!(w = WindowFromHandle(hwnd))) return;
  // The rectangle is copied only after the message, so a change made by its handler is part of the
  // starting position.
  Track t{hwnd, hit, start, w->rect, false, mm.ptMinTrackSize};
  HWND oldCapture = SetCapture(hwnd);
  ModalLoop loop{hit == HTCAPTION ? MSGF_MOVE : MSGF_SIZE, TrackDone, TrackTake, &t};
  RunModalLoop(loop);
  // The capture is given back only if this window still holds it. If something else took it during
  // the loop, that holder is left alone.
  if (GetCapture() == hwnd) {
    ReleaseCapture();
    if (oldCapture) SetCapture(oldCapture);
  }
}

LRESULT SysCommand(Window* w, WPARAM wParam, LPARAM lParam) {
  POINT start = MAKEPOINT(lParam);
  if (lParam == 0) GetCursorPos(&start);  // from the keyboard or a program
  HWND hwnd = w->hwnd;
  // The low four bits carry extra detail and are not part of the command: SC_MOVE + HTCAPTION is
  // 0xF012 and is masked to SC_MOVE, 0xF010.
  WORD cmd = wParam & 0xFFF0;
  switch (cmd) {
    // Closing goes through WM_CLOSE, so the window's procedure can ask the user or refuse.
    case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); return 0;
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
    case SC_MAXIMIZE: ShowWindow(hwnd, SW_SHOWMAXIMIZED); return 0;
    case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
    case SC_MOVE: TrackMoveSize(w, HTCAPTION, start); return 0;
    case SC_SIZE: {
      int edge = wParam & 0x000F;  // 1..8: left, right, top, top-left, top-right, bottom, bottom-left, bottom-right
      // The edge numbers follow the order of the hit codes from HTLEFT (10) to HTBOTTOMRIGHT (17),
      // so edge 8 gives 10 + 8 - 1 = 17. Without an edge, SC_SIZE does nothing.
      if (edge >= 1 && edge <= 8) TrackMoveSize(w, HTLEFT + edge - 1, start);
      return 0;
    }
    default: return 0;
  }
}

}  // namespace

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

LRESULT CallWindowProc(LONG procToken, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return CallWindowProc(ProcFromToken(procToken), hwnd, msg, wParam, lParam);
}

// Mouse presses on the frame are turned into WM_SYSCOMMAND and sent back to the window instead of
// being carried out here. The window's own procedure thus sees each command first, and what it
// passes on arrives in SysCommand.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = WindowFromHandle(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: return TRUE;
    case WM_SETTEXT: {
      auto text = reinterpret_cast<LPCSTR>(lParam);
      // A null pointer clears the text, and strnlen stops after 0xFFFF characters if no terminator
      // comes earlier.
      w->text = text ? std::string(text, strnlen(text, 0xFFFF)) : std::string();
      if ((w->style & WS_CAPTION) == WS_CAPTION) InvalidateNonClient(w);
      if (IsTopLevel(w)) ScreenWindowChanged(hwnd);
      return TRUE;
    }
    case WM_GETTEXT: {
      auto buffer = reinterpret_cast<LPSTR>(lParam);
      if (!buffer || wParam == 0) return 0;
      // One byte is kept for the terminator, and the zero size ruled out above keeps the
      // subtraction from wrapping. For the text "Notes" and a buffer of 4, "Not" is copied and 3
      // returned.
      std::size_t n = std::min<std::size_t>(w->text.size(), wParam - 1u);
      std::memcpy(buffer, w->text.data(), n);
      buffer[n] = 0;
      return LRESULT(n);
    }
    case WM_GETTEXTLENGTH: return LRESULT(w->text.size());
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_NCHITTEST: return HitTest(w, MAKEPOINT(lParam));
    case WM_NCLBUTTONDOWN: {
      // The cast keeps the sign, since some hit codes, such as HTERROR, are negative.
      int hit = int(std::int16_t(wParam));
      if (hit == HTCAPTION) return SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lParam);
      if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT)
        return SendMessage(hwnd, WM_SYSCOMMAND, WPARAM(SC_SIZE + hit - HTLEFT + 1), lParam);
      if (hit == HTMINBUTTON) return SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lParam);
      if (hit == HTVSCROLL || hit == HTHSCROLL) {
        // A window's own bar: the arrow or page part that was hit.
        bool vert = hit == HTVSCROLL;
        POINT p = MAKEPOINT(lParam);
        ScreenToClient(hwnd, &p);
        RECT cr;
        GetClientRect(hwnd, &cr);
        int along = vert ? p.y : p.x, length = vert ? cr.bottom : cr.right;
        int arrow = GetSystemMetrics(vert ? SM_CYVSCROLL : SM_CXHSCROLL);
        int min, max;
        GetScrollRange(hwnd, vert ? SB_VERT : SB_HORZ, &min, &max);
        // The thumb's offset is the position's share of the track between the arrows, less the
        // thumb itself. With arrows and thumb of 16, a length of 200, a range of 0 to 100 and
        // position 50, it is 16 + 50 * 152 / 100 = 92. The product is formed in long long so it
        // can't overflow, and an empty range avoids the division.
        int thumbAt = max > min ? arrow + int((long long)(GetScrollPos(hwnd, vert ? SB_VERT : SB_HORZ) - min) *
                                              (length - 2 * arrow - GetSystemMetrics(SM_CYVTHUMB)) / (max - min))
                                : arrow;
        WORD code = along < arrow ? SB_LINEUP : along >= length - arrow ? SB_LINEDOWN
                    : along < thumbAt ? SB_PAGEUP : SB_PAGEDOWN;
        SendMessage(hwnd, vert ? WM_VSCROLL : WM_HSCROLL, code, 0);
        SendMessage(hwnd, vert ? WM_VSCROLL : WM_HSCROLL, SB_ENDSCROLL, 0);
        return 0;
      }
      if (hit == HTMAXBUTTON)
        return SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      return 0;
    }
    case WM_NCLBUTTONDBLCLK: {
      int hit = int(std::int16_t(wParam));
      if (hit == HTCAPTION && (w->style & WS_MAXIMIZEBOX))
        return SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      if (hit == HTSYSMENU && (w->style & WS_SYSMENU)) return SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
      return 0;
    }
    case WM_SYSCOMMAND: return SysCommand(w, wParam, lParam);
    case WM_SYSKEYDOWN:
      if (wParam == VK_F4 && (HIWORD(LPARAM_LONG(lParam)) & KF_ALTDOWN)) {
        // The key goes to the window with the focus, often a child, but the command is meant for
        // its top-level window. It is posted, so the close runs after this key message has
        // returned.
        if (HWND top = TopLevelOf(hwnd)) PostMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_SETCURSOR: {
      // The parent is asked first and can settle the cursor by returning TRUE. Its default
      // handling sets a cursor but returns FALSE, so the child then goes on to set its own.
      if ((w->style & WS_CHILD) && SendMessage(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      int hit = int(std::int16_t(LOWORD(LPARAM_LONG(lParam))));
      UINT mouseMsg = HIWORD(LPARAM_LONG(lParam));
      if (hit == HTERROR && (mouseMsg == WM_LBUTTONDOWN || mouseMsg == WM_RBUTTONDOWN)) MessageBeep(0);
      if (hit == HTCLIENT) {
        // A class without a cursor leaves the current one in place, so a window can set its own
        // elsewhere.
        if (w->cls && w->cls->cursor) SetCursor(w->cls->cursor);
      } else if (hit == HTLEFT || hit == HTRIGHT) {
        SetCursor(LoadCursor(0, MakeIntResource(IDC_SIZEWE)));
      } else if (hit == HTTOP || hit == HTBOTTOM) {
        SetCursor(LoadCursor(0, MakeIntResource(IDC_SIZENS)));
      } else if (hit == HTTOPLEFT || hit == HTBOTTOMRIGHT) {
        SetCursor(LoadCursor(0, MakeIntResource(IDC_SIZENWSE)));
      } else if (hit == HTTOPRIGHT || hit == HTBOTTOMLEFT) {
        SetCursor(LoadCursor(0, MakeIntResource(IDC_SIZENESW)));
      } else {
        SetCursor(LoadCursor(0, MakeIntResource(IDC_ARROW)));
      }
      return FALSE;
    }
    case WM_MOUSEACTIVATE:
      if (w->style & WS_CHILD) {
        if (LRESULT r = SendMessage(w->parent, WM_MOUSEACTIVATE, wParam, lParam)) return r;
      }
      return MA_ACTIVATE;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(hwnd)) {
        HWND f = GetFocus();
        // Focus that is already somewhere inside this window is left where it is; otherwise
        // activation would take it away from a child control.
        if (!f || TopLevelOf(f) != hwnd) SetFocus(hwnd);
      }
      return 0;
    case WM_NCACTIVATE:
      DrawNonClient(hwnd, wParam ? 1 : 0);
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Even with nothing to draw, the pair must be called: it validates the update region,
      // without which WM_PAINT would keep coming.
      if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_NCPAINT:
      DrawNonClient(hwnd, -1);
      return 0;
    case WM_ERASEBKGND: {
      HBRUSH brush = w->cls ? w->cls->background : 0;
      HDC hdc = HDC(wParam);
      if (!brush || !hdc) return 0;
      // In device pixels whatever the DC's mapping (an own DC keeps one).
      int saved = SaveDC(hdc);
      SetMapMode(hdc, MM_TEXT);
      SetWindowOrg(hdc, 0, 0);
      SetViewportOrg(hdc, 0, 0);
      RECT r;
      GetClientRect(hwnd, &r);
      // Brush 0 was turned away above, so the subtraction below can't wrap. COLOR_WINDOW + 1 is 6,
      // for example, and leads to system colour 5.
      if (brush <= COLOR_COUNT) {
        // COLOR_x + 1 names a system colour.
        HBRUSH solid = CreateSolidBrush(GetSysColor(brush - 1));
        FillRect(hdc, &r, solid);
        DeleteObject(solid);
      } else {
        FillRect(hdc, &r, brush);
      }
      RestoreDC(hdc, saved);
      return 1;
    }
    case WM_SETREDRAW:
      w->redraw = wParam != 0;
      return 0;
    default: return 0;
  }
}
