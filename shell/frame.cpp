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
#include "services/swapstore.h"
#include "shell/commands.h"
#include "shell/document.h"
#include "shell/startup.h"

FrameState Frame;

void ResetFrame() { Frame = FrameState{}; }

namespace {

// Commands and deferred work run only on a live window with its document.
bool FrameAtWork() { return !Frame.Destroyed && !Frame.WindowsEnding; }

}  // namespace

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
      if (!FrameAtWork()) return 0;
      // A control's notification other than 1 is not a command.
      if (CommandControl(lParam) != 0 && CommandNotification(lParam) != 1) break;
      return DispatchCommand(hwnd, LOWORD(wParam), lParam);
    case WM_INITMENUPOPUP:
      if (!HIWORD(LPARAM_LONG(lParam))) InitPopupMenu(HMENU(wParam));
      return 0;
    case AM_LOAD_NEXT:
      if (FrameAtWork()) ContinueBackgroundLoad();
      return 0;
    case WM_CLOSE:
      // A changed document is saved, or let go, first; Cancel keeps it.
      if (!Frame.Destroyed && !Frame.WindowsEnding && SavePrompt() == kPromptCancelled) return 0;
      CloseFrameWindow();
      return 0;
    case WM_QUERYENDSESSION:
      if (Frame.Destroyed) return TRUE;
      if (!Frame.WindowsEnding && SavePrompt() == kPromptCancelled) return FALSE;
      // The session may end now: nothing of the document or the swap file
      // is left for a later message to touch.
      Frame.WindowsEnding = true;
      FreeOpenDocument();
      if (SwapStore.closeFile) SwapStore.closeFile(SwapFileId);
      return TRUE;
    case WM_ENDSESSION:
      // Ending, or going on after this window agreed: either way the
      // program ends, without asking again.
      if (wParam)
        CloseFrameWindow();
      else if (Frame.WindowsEnding)
        PostMessage(hwnd, WM_CLOSE, 0, 0);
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
