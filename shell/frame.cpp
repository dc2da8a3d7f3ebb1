// The frame window's procedure: commands routed to the dispatcher, the
// menus greyed as the commands can run, the background load of the body
// between messages, and the close that ends the program.
#include "shell/frame.h"

#include "docfile/closing.h"
#include "docfile/docfile.h"
#include "platform/menu.h"
#include "platform/message.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "services/messages.h"
#include "shell/commands.h"
#include "shell/startup.h"

FrameState Frame;

void ResetFrame() { Frame = FrameState{}; }

void CloseFrameWindow() {
  if (!Frame.Window || Frame.Destroyed) return;
  // No command and no step of deferred work reaches the closed document.
  Frame.Destroyed = true;
  FreeOpenDocument();
  DestroyWindow(Frame.Window);
}

LRESULT HAVROPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (Frame.Destroyed) return 0;
      // A control's notification other than 1 is not a command.
      if (CommandControl(lParam) != 0 && CommandNotification(lParam) != 1) break;
      return DispatchCommand(hwnd, LOWORD(wParam), lParam);
    case WM_INITMENUPOPUP:
      if (!HIWORD(LPARAM_LONG(lParam))) InitPopupMenu(HMENU(wParam));
      return 0;
    case AM_LOAD_NEXT:
      if (!Frame.Destroyed) ContinueBackgroundLoad();
      return 0;
    case WM_CLOSE:
      CloseFrameWindow();
      return 0;
    case WM_DESTROY:
      Frame.Destroyed = true;
      if (FrameWindow == hwnd) FrameWindow = 0;
      PostQuitMessage(0);
      return 0;
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

void DispatchAppMessage(MSG* message) {
  if (Startup.Accelerators && Frame.Window && !Frame.Destroyed &&
      TranslateAccelerator(Frame.Window, Startup.Accelerators, message))
    return;
  TranslateMessage(message);
  DispatchMessage(message);
}
