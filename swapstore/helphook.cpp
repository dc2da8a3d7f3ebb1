// The context-help keyboard hook: F1 becomes a help request and Escape in
// help mode leaves it, while a menu, a dialog or a box of the program is
// up. Hooks are per process here, so these globals are this instance's.
#include "helphook.h"

#include "platform/message.h"
#include "platform/module.h"
#include "platform/program.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "swapstore/swapcalls.h"

namespace {

struct HelpHookState {
  HINSTANCE Library = 0;
  HOOKPROC Installed = nullptr;  // the procedure instance while a hook is in
  HOOKPROC Next = nullptr;       // what was installed before it
  HWND Window = 0;               // the window that armed the hook last
};
HelpHookState HelpHook;

LRESULT PassOn(int code, WPARAM key, LPARAM data) { return DefHookProc(code, key, data, &HelpHook.Next); }

}  // namespace

void SetHelpHookLibrary(HINSTANCE library) { HelpHook.Library = library; }

HWND STARTHELPHOOK(HWND window) {
  if (!HelpHook.Installed) {
    HOOKPROC proc = MakeProcInstance(KEYBOARDHOOK, HelpHook.Library);
    HelpHook.Next = SetWindowsHook(WH_KEYBOARD, proc);
    HelpHook.Installed = proc;
  }
  HelpHook.Window = window;
  return window;
}

WORD ENDHELPHOOK() {
  if (!HelpHook.Installed) return 0;
  UnhookWindowsHook(WH_KEYBOARD, HelpHook.Installed);
  FreeProcInstance(HelpHook.Installed);
  HelpHook.Installed = nullptr;
  HelpHook.Next = nullptr;
  return 0;
}

LRESULT KEYBOARDHOOK(int code, WPARAM key, LPARAM data) {
  HWND window = HelpHook.Window;
  // A window gone (an unbalanced arming, a closed instance) is asked
  // nothing; a key for a helper's window of its own task is not ours.
  if (code != HC_ACTION || !window || !IsWindow(window)) return PassOn(code, key, data);
  HWND focus = GetFocus();
  HTASK task = focus ? GetWindowTask(focus) : GetCurrentTask();
  if (task != GetWindowTask(window)) return PassOn(code, key, data);
  LRESULT state = SendMessage(window, kHelpStateMessage, 0, 0);
  bool helpMode = (state & kHelpModeBit) != 0;
  bool released = (LPARAM_LONG(data) & 0x80000000u) != 0;
  if (key == VK_F1 && !released && !helpMode) {
    PostMessage(window, kHelpKeyMessage, 0, 0);
    return 1;
  }
  if (key == VK_ESCAPE && helpMode) {
    PostMessage(window, kHelpEscapeMessage, 0, 0);
    return 1;
  }
  return PassOn(code, key, data);
}
