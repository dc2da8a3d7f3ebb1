// Keyboard focus, mouse capture and the active top-level window.
#include "platform/queue.h"
#include "platform/user.h"
#include "user/wm.h"

namespace {

// Keeps the focus, capture and active window as three handles and tells the windows concerned by
// message when focus or activation changes. The getters check each handle with IsWindow, so one
// that no longer names a window reads as 0. SetFocus first activates the top-level window of its
// target, and SetActiveWindow takes the focus from a window outside the newly active one. Handlers
// may call back into these functions while a message is being sent, so SetFocus reads the state
// again afterwards.
HWND g_focus = 0;
HWND g_capture = 0;
HWND g_active = 0;
// True while a switch of activation is sending its messages; a nested SetActiveWindow then changes
// nothing and returns the current active window.
bool g_activating = false;

}  // namespace

HWND GetFocus() { return IsWindow(g_focus) ? g_focus : 0; }
HWND GetCapture() { return IsWindow(g_capture) ? g_capture : 0; }
HWND GetActiveWindow() { return IsWindow(g_active) ? g_active : 0; }

HWND SetFocus(HWND hwnd) {
  HWND old = GetFocus();
  HWND before = old;
  if (hwnd && !IsWindow(hwnd)) return 0;
  if (hwnd == old) return old;
  if (hwnd) {
    HWND top = TopLevelOf(hwnd);
    if (top != GetActiveWindow()) {
      SetActiveWindow(top);
      // Activation may have moved the focus itself (WM_ACTIVATE).
      old = GetFocus();
      // If a handler already gave hwnd the focus, going on would send it WM_SETFOCUS a second
      // time.
      if (old == hwnd || !IsWindow(hwnd)) return before;
    }
  }
  // Stored before WM_KILLFOCUS goes out, so a handler that calls GetFocus sees the new window.
  g_focus = hwnd;
  if (old) SendMessage(old, WM_KILLFOCUS, hwnd, 0);
  // The focus may have moved again inside WM_KILLFOCUS.
  if (hwnd && g_focus == hwnd && IsWindow(hwnd)) SendMessage(hwnd, WM_SETFOCUS, old, 0);
  return before;
}

HWND SetCapture(HWND hwnd) {
  HWND old = GetCapture();
  g_capture = IsWindow(hwnd) ? hwnd : 0;
  return old;
}

void ReleaseCapture() { g_capture = 0; }

HWND SetActiveWindow(HWND hwnd) {
  if (hwnd) {
    hwnd = TopLevelOf(hwnd);
    if (!hwnd) return 0;
  }
  HWND old = GetActiveWindow();
  if (hwnd == old || g_activating) return old;
  g_activating = true;
  if (old) {
    SendMessage(old, WM_NCACTIVATE, FALSE, 0);
    SendMessage(old, WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(hwnd, IsIconic(old) ? 1 : 0));
    if (!hwnd) SendMessage(old, WM_ACTIVATEAPP, FALSE, 0);
  }
  g_active = hwnd;
  if (g_focus && !IsWindow(g_focus)) g_focus = 0;
  if (GetFocus() && TopLevelOf(GetFocus()) != hwnd) {
    HWND f = g_focus;
    g_focus = 0;
    SendMessage(f, WM_KILLFOCUS, 0, 0);
  }
  if (hwnd && IsWindow(hwnd)) {
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ScreenWindowActivated(hwnd);
    if (!old) SendMessage(hwnd, WM_ACTIVATEAPP, TRUE, 0);
    SendMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
    // Lowered before WM_ACTIVATE, so that its handler may activate another window.
    g_activating = false;
    SendMessage(hwnd, WM_ACTIVATE, WA_ACTIVE, MAKELPARAM(old, IsIconic(hwnd) ? 1 : 0));
  }
  g_activating = false;
  return old;
}
