// The help link: the help program is found by its window class, started
// when it is not running, and told what to show. Help mode and open menus
// each hold one level of the help hook's nesting and give back only that
// level, so that a dialog still up keeps its F1. The panes with a topic of
// their own answer a click in help mode with it.
#include "shell/helplink.h"

#include <array>

#include "engine/shown.h"
#include "platform/menu.h"
#include "platform/message.h"
#include "platform/queue.h"
#include "platform/resource.h"
#include "platform/user.h"
#include "platform/window.h"
#include "services/launcher.h"
#include "services/messages.h"
#include "shell/commands.h"
#include "shell/dialogs.h"
#include "shell/frame.h"
#include "shell/iconbar.h"
#include "shell/panes.h"
#include "shell/startup.h"
#include "view/viewstate.h"

HelpLinkState HelpLink;

void ResetHelpLink() { HelpLink = HelpLinkState{}; }

namespace {

struct SystemCommandContext {
  WORD command;
  WORD context;
};
constexpr SystemCommandContext kSystemContexts[] = {{0xF000, 51}, {0xF010, 50}, {0xF020, 53}, {0xF030, 52},
                                                    {0xF060, 54}, {0xF120, 58}, {0xF130, 59}};

WORD MapSystemCommand(WORD command) {
  if (command < 0xF000 || command > 0xF13F) return command;
  for (const SystemCommandContext& c : kSystemContexts)
    if ((command & 0xFFF0) == c.command) return c.context;
  return command;
}

void RaiseLevel() {
  if (++App.ModalLevel == 1) StartHelpHook();
}

void LowerLevel() {
  if (App.ModalLevel <= 0) return;
  if (--App.ModalLevel == 0) EndHelpHook();
}

bool HelpModeOn() { return (Shown.ViewMode & kViewModeHelp) != 0; }

void EndHelpMode() {
  SetViewModeFlag(kViewModeHelp, false);
  if (HelpLink.ModeHoldsLevel) {
    HelpLink.ModeHoldsLevel = false;
    LowerLevel();
  }
}

// A sub-popup's context by the popup's place in the menu bar and the
// sub-popup's place in it.
WORD SubPopupContext(int popupKind, int position) {
  switch (popupKind) {
    case 0: return 135;
    case 1:
      // Page Break stands after a separator of its own in this menu.
      return position == 11 ? 357 : position == 13 ? 160 : position == 14 ? 161 : 0;
    case 3:
      return position == 8 ? 263 : position == 9 ? 252 : position == 11 ? 264 : position == 12 ? 258 : 0;
    case 4: return 355;
    case 8: return 513;
    default: return 0;
  }
}

// The window is found by its class; its caption need not be ours.
HWND HelpWindowFound() {
  char className[32] = "";
  if (!LoadResString(kStrHelpClass, className, sizeof className)) return 0;
  return FindWindow(className, nullptr);
}

}  // namespace

int FindHelpWindow(HWND* out) {
  *out = HelpWindowFound();
  return *out ? 1 : 0;
}

HWND LaunchHelpProgram() {
  char program[16] = "";
  if (!LoadResString(kStrHelpProgram, program, sizeof program)) return 0;
  if (StartHelperProgram("", program, 1) != 0) return 0;
  HWND help = HelpWindowFound();
  if (help) PostMessage(help, HM_HELP_CLIENT, WPARAM(Frame.Window), 0);
  return help;
}

namespace {

// The help window, brought up, or one just started (*started set).
HWND BringUpHelp(bool* started) {
  *started = false;
  HWND help = 0;
  if (FindHelpWindow(&help)) {
    if (IsIconic(help)) ShowWindow(help, SW_RESTORE);
    SetFocus(help);
    return help;
  }
  *started = true;
  return LaunchHelpProgram();
}

void Post(HWND help, WORD kind, WORD context) {
  // No window: nothing is posted (a windowless post would land in our
  // own queue).
  if (!help) {
    MessageBeep(0);
    return;
  }
  ++HelpLink.RequestsPosted;
  PostMessage(help, HM_HELP_REQUEST, kind, kind == kHelpShowContext ? LPARAM(context) : 0);
}

}  // namespace

void PostHelpRequest(WORD kind, WORD context) {
  bool started = false;
  HWND help = BringUpHelp(&started);
  Post(help, kind, context);
}

void RequestHelp(WORD context, bool post, WORD kind) {
  EndHelpMode();
  if (post) PostHelpRequest(kind, context);
}

void HandleHelpKey(WORD kind, WORD context) {
  if (kind == kHelpIndex && (GetKeyState(VK_SHIFT) & 0x8000) && !HelpModeOn()) {
    SetViewModeFlag(kViewModeHelp, true);
    if (!HelpLink.ModeHoldsLevel) {
      HelpLink.ModeHoldsLevel = true;
      RaiseLevel();
    }
    SetCursor(LoadCursor(Startup.Instance, MAKEINTRESOURCE(kHelpCursor)));
    return;
  }
  bool started = false;
  HWND help = BringUpHelp(&started);
  if (started && kind == kHelpIndex) kind = kHelpIndexAfterStart;
  Post(help, kind, context);
}

int CanShowHelp() {
  // A drag in progress (frame placement, a ruler marker) keeps the mouse.
  if (View.ButtonDown && (Shown.ViewMode & kViewModeFramePlacement)) return 0;
  return 1;
}

void LeaveHelpMode() {
  EndHelpMode();
  RefreshCursorShape();
  RequestHelp(0, false, 0);
}

void ShowContextHelp(int item, HMENU popup, int popupKind) {
  WORD context = App.CurrentHelpContext;
  if (!context) context = DialogContextId();
  if (!context) {
    if (popup)
      context = SubPopupContext(popupKind, item);
    else
      context = MapSystemCommand(WORD(item));
  }
  if (context) PostHelpRequest(kHelpShowContext, context);
}

void ShowSystemCommandHelp(WORD command) { RequestHelp(MapSystemCommand(command), true, kHelpShowContext); }

void CloseHelpProgram() {
  HWND help = 0;
  // The help window found here is this process's own (each instance starts
  // its own), so it closes with this frame window.
  if (FindHelpWindow(&help)) PostMessage(help, WM_CLOSE, 0, 0);
  HelpLink.ModeHoldsLevel = false;
  HelpLink.MenuHoldsLevel = false;
  if (App.ModalLevel > 0) {
    App.ModalLevel = 0;
    EndHelpHook();
  }
}

LONG CmdHelpIndex(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  if (CanShowHelp()) HandleHelpKey(kHelpIndex, 0);
  return 1;
}

namespace {

// The position of a sub-popup in its menu; -1 when it is not there.
int PositionOfPopup(HMENU menu, HMENU sub) {
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i)
    if (GetSubMenu(menu, i) == sub) return i;
  return -1;
}

void MenuSelect(WPARAM wParam, LPARAM lParam) {
  UINT flags = LOWORD(LPARAM_LONG(lParam));
  HMENU menu = HMENU(HIWORD(LPARAM_LONG(lParam)));
  if (!menu) {
    if (flags == 0xFFFF && HelpLink.MenuHoldsLevel) {
      HelpLink.MenuHoldsLevel = false;
      LowerLevel();
    }
    return;
  }
  if (!(flags & MF_HILITE)) {
    HelpLink.ItemForHelp = -1;
    return;
  }
  if (flags & MF_POPUP) {
    HelpLink.ItemForHelp = 0;
    HelpLink.TrackedPopup = menu;
    HelpLink.TrackedItem = PositionOfPopup(menu, HMENU(wParam));
    HelpLink.PopupKind = Frame.Window ? PositionOfPopup(GetMenu(Frame.Window), menu) : -1;
    return;
  }
  HelpLink.ItemForHelp = int(WORD(wParam));
}

}  // namespace

bool HelpFrameMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = 0;
  switch (message) {
    case WM_INITMENU:
      HelpLink.TrackedPopup = 0;
      HelpLink.TrackedItem = -1;
      HelpLink.ItemForHelp = 1;
      if (!HelpLink.MenuHoldsLevel) {
        HelpLink.MenuHoldsLevel = true;
        RaiseLevel();
      }
      return false;
    case WM_MENUSELECT:
      MenuSelect(wParam, lParam);
      return false;
    case AM_HELP_KEY:
      // Only an open menu's unhighlighted item asks nothing; a dialog or a
      // box has its own context.
      if (HelpLink.MenuHoldsLevel && HelpLink.ItemForHelp == -1) return true;
      if (HelpLink.MenuHoldsLevel && HelpLink.ItemForHelp == 0)
        ShowContextHelp(HelpLink.TrackedItem, HelpLink.TrackedPopup, HelpLink.PopupKind);
      else
        ShowContextHelp(HelpLink.MenuHoldsLevel ? HelpLink.ItemForHelp : 0, 0, 0);
      return true;
    case AM_HELP_ESCAPE:
      LeaveHelpMode();
      return true;
    case WM_COMMAND:
      if (!HelpModeOn() || (CommandControl(lParam) != 0 && CommandNotification(lParam) != 1)) return false;
      RequestHelp(LOWORD(wParam), true, kHelpShowContext);
      return true;
    case WM_SYSCOMMAND:
      if (!HelpModeOn()) return false;
      ShowSystemCommandHelp(WORD(wParam));
      return true;
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (!HelpModeOn()) return false;
      RequestHelp(message == WM_VSCROLL ? 6 : 7, true, kHelpShowContext);
      return true;
    case WM_KEYDOWN:
      if (HelpModeOn()) {
        if (wParam == VK_F1) RequestHelp(kCmdHelpIndex, true, kHelpShowContext);
        return true;
      }
      if (wParam == VK_F1 && CanShowHelp()) {
        HandleHelpKey(kHelpIndex, 0);
        return true;
      }
      return false;
    case WM_CHAR:
      return HelpModeOn();
    case WM_SETCURSOR:
      if (!HelpModeOn()) return false;
      SetCursor(LoadCursor(Startup.Instance, MAKEINTRESOURCE(kHelpCursor)));
      *result = 1;
      return true;
    default: return false;
  }
}

// ---- The panes in help mode ------------------------------------------------------

namespace {

constexpr WORD kRulerHelp = 355;
// The icon bar's own help, for a press on none of its buttons.
constexpr WORD kIconBarHelp = 2;

struct PaneHelpState {
  std::array<WNDPROC, kChildIdLimit> Previous{};
};
PaneHelpState PaneHelp;

LRESULT PANEHELPPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WORD id = WORD(GetDlgCtrlID(hwnd));
  WNDPROC previous = id < kChildIdLimit ? PaneHelp.Previous[id] : nullptr;
  if (HelpModeOn() && id == kChildStylesBox) {
    // The floating box: its frame's commands ask for their help.
    if (message == WM_SETCURSOR) {
      SetCursor(LoadCursor(Startup.Instance, MAKEINTRESOURCE(kHelpCursor)));
      return 1;
    }
    if (message == WM_SYSCOMMAND) {
      switch (wParam & 0xFFF0) {
        case SC_SIZE:
        case SC_MOVE:
        case SC_MINIMIZE:
        case SC_MAXIMIZE:
        case SC_CLOSE:
        case SC_RESTORE:
          ShowSystemCommandHelp(WORD(wParam & 0xFFF0));
          return 0;
        default: break;
      }
    }
  } else if (HelpModeOn()) {
    switch (message) {
      case WM_SETCURSOR:
        SetCursor(LoadCursor(Startup.Instance, MAKEINTRESOURCE(kHelpCursor)));
        return 1;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        // The icon bar tracks its button: the frame turns its command
        // into the command's help.
        if (id == kChildIconBar) break;
        return 0;
      case WM_LBUTTONUP:
        if (id == kChildIconBar && IconBar.Tracked >= 0) break;
        if (GetCapture() == hwnd) ReleaseCapture();
        RequestHelp(PaneHelpContext(id), true, kHelpShowContext);
        return 0;
      default: break;
    }
  }
  return previous ? CallWindowProc(previous, hwnd, message, wParam, lParam)
                  : DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

WORD PaneHelpContext(WORD childId) {
  switch (childId) {
    case kChildIconBar: return kIconBarHelp;
    case kChildTabRuler:
    case kChildVerticalRuler: return kRulerHelp;
    case kChildStylesList:
    case kChildStyleName:
    case kChildPageNumber:
    case kChildNextPage:
    case kChildPreviousPage:
    case kChildStatusLine: return childId;
    default: return 0;
  }
}

void HookPaneHelp() {
  for (WORD id : {kChildIconBar, kChildStylesList, kChildStyleName, kChildPageNumber, kChildNextPage,
                  kChildPreviousPage, kChildTabRuler, kChildVerticalRuler, kChildStatusLine, kChildStylesBox}) {
    HWND pane = PaneWindow(id);
    if (!pane) continue;
    // Hooked once: a pane already under it keeps the procedure it had.
    WNDPROC previous = SetWindowProc(pane, &PANEHELPPROC);
    if (previous != &PANEHELPPROC) PaneHelp.Previous[id] = previous;
  }
}
