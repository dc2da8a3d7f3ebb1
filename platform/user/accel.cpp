// TranslateAccelerator: keys of an accelerator table become commands.

#include "platform/menu.h"
#include "user/menu_records.h"

namespace {

bool Held(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

bool Matches(const AcceleratorEntry& e, const MSG& m) {
  bool alt = Held(VK_MENU);
  if (e.flags & kAccelVirtKey) {
    if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) return false;
    return e.key == m.wParam && bool(e.flags & kAccelShift) == Held(VK_SHIFT) &&
           bool(e.flags & kAccelControl) == Held(VK_CONTROL) && bool(e.flags & kAccelAlt) == alt;
  }
  // A character entry: the character itself, with Alt as the entry says.
  if (m.message != WM_CHAR && m.message != WM_SYSCHAR) return false;
  return e.key == m.wParam && bool(e.flags & kAccelAlt) == (m.message == WM_SYSCHAR || alt);
}

}  // namespace

int TranslateAccelerator(HWND hwnd, HACCEL accel, MSG* msg) {
  if (!msg || !IsWindow(hwnd)) return FALSE;
  UINT kind = msg->message;
  if (kind != WM_KEYDOWN && kind != WM_SYSKEYDOWN && kind != WM_CHAR && kind != WM_SYSCHAR) return FALSE;
  for (const AcceleratorEntry& e : GetAcceleratorEntries(accel)) {
    if (!Matches(e, *msg)) continue;
    // The program enables its items when their popup opens; the key asks
    // the same question first, so that a greyed command stays unreachable.
    HMENU bar = GetMenu(hwnd);
    HMENU sys = ExistingSystemMenu(hwnd);
    bool system = FindMenuItem(sys, e.cmd, MF_BYCOMMAND) && !FindMenuItem(bar, e.cmd, MF_BYCOMMAND);
    HMENU menu = system ? sys : bar;
    int flash = -1;  // the bar title shown selected while the command runs
    if (FindMenuItem(menu, e.cmd, MF_BYCOMMAND) && !IsIconic(hwnd) && !GetCapture()) {
      SendMessage(hwnd, WM_INITMENU, menu, 0);
      int position = 0;
      if (system) {
        SendMessage(hwnd, WM_INITMENUPOPUP, sys, MAKELPARAM(0, 1));
      } else if (HMENU popup = PopupHoldingCommand(bar, e.cmd, &position)) {
        SendMessage(hwnd, WM_INITMENUPOPUP, popup, MAKELPARAM(WORD(position), 0));
        flash = position;
      } else {
        HMENU holder = 0;
        FindMenuItem(bar, e.cmd, MF_BYCOMMAND, &holder, &flash);
        if (holder != bar) flash = -1;
      }
      if (!IsWindow(hwnd)) return TRUE;
      UINT state = GetMenuState(menu, e.cmd, MF_BYCOMMAND);
      if (state != 0xFFFF && (state & (MF_GRAYED | MF_DISABLED))) return TRUE;
    }
    // The title of the command's popup flashes, unless the entry says NOINVERT.
    if (e.flags & kAccelNoInvert) flash = -1;
    if (flash >= 0) PaintMenuBarSelected(hwnd, flash);
    SendMessage(hwnd, system ? WM_SYSCOMMAND : WM_COMMAND, e.cmd, system ? 0 : CommandFromAccelerator());
    if (flash >= 0 && IsWindow(hwnd) && GetMenu(hwnd) == bar) PaintMenuBar(hwnd);
    return TRUE;
  }
  return FALSE;
}
