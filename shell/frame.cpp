// The frame window's procedure: commands routed to the dispatcher, the
// menus greyed as the commands can run, the panes sized with the window,
// keys and scroll bars handed to the view, memory released when the
// program is put aside, the hourglass, the background load of the body
// between messages, and the close that ends the program.
#include "shell/frame.h"
#include "shell/mail.h"

#include "docfile/closing.h"
#include "docfile/docfile.h"
#include "engine/charfont.h"
#include "engine/errors.h"
#include "engine/paragraphs.h"
#include "engine/reflow.h"
#include "engine/screenfont.h"
#include "engine/shown.h"
#include "engine/typing.h"
#include "picture/piclib.h"
#include "platform/menu.h"
#include "platform/message.h"
#include "platform/queue.h"
#include "platform/resource.h"
#include "platform/user.h"
#include "platform/window.h"
#include "services/launcher.h"
#include "services/messages.h"
#include "services/swapstore.h"
#include "shell/clipcmd.h"
#include "shell/commands.h"
#include "shell/ddeserver.h"
#include "shell/dialogs.h"
#include "shell/document.h"
#include "shell/editroute.h"
#include "shell/helplink.h"
#include "shell/options.h"
#include "shell/measure.h"
#include "shell/panes.h"
#include "shell/sessionend.h"
#include "shell/statusline.h"
#include "shell/startup.h"
#include "engine/streams.h"
#include "platform/gdi.h"
#include "view/caret.h"
#include "view/input.h"
#include "view/lookups.h"
#include "view/modes.h"
#include "view/pichost.h"
#include "view/tabruler.h"
#include "view/viewstate.h"
#include "view/printjob.h"
#include "view/draft.h"

FrameState Frame;

void ResetFrame() { Frame = FrameState{}; }

namespace {

// Commands and deferred work run only on a live window with its document.
// Typing, reflow and loading wait while a job prints.
bool FrameAtWork() { return !Frame.Destroyed && !Frame.WindowsEnding; }
bool FrameEditable() { return FrameAtWork() && !PrintJobRunning(); }

HWND ShownView() { return PaneWindow(DraftViewShown() ? kChildDraftView : kChildLayoutView); }

// Control Panel or Print Manager; a program that cannot be started is
// named to the user.
void StartSystemProgram(WORD programString) {
  char program[32];
  LoadResString(programString, program, sizeof program);
  if (StartHelperProgram("", program, 0) == 0) return;
  char text[kMessageBufferBytes];
  FormatResString(kMsgCannotStartProgram, text, program);
  AppMessageBox(Frame.Window, text, ProgramTitle(), kMbIconExclamation, 0);
}

LRESULT SystemCommand(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  WORD command = WORD(wParam & 0xFFF0);
  if (wParam == kSysControlPanel || wParam == kSysPrintManager) {
    StartSystemProgram(wParam == kSysControlPanel ? kStrControlPanelProgram : kStrPrintManagerProgram);
    return 0;
  }
  if (command == SC_MINIMIZE || command == SC_MAXIMIZE || command == SC_RESTORE) {
    if (command == SC_MINIMIZE && !Frame.MinimisedByCommand) {
      ReleaseMemory();
      Frame.MinimisedByCommand = true;
    } else {
      Frame.MinimisedByCommand = false;
    }
    HidePanes();
  } else if (command == SC_SIZE) {
    Frame.Sizing = true;
  }
  return DefWindowProc(hwnd, WM_SYSCOMMAND, wParam, lParam);
}

// AM_HELP_CONTEXT: lParam not 0 pushes the context and makes wParam
// current, 0 pops; a push beyond the stack and a pop of an empty one do
// nothing.
void ChangeHelpContext(WPARAM wParam, LPARAM lParam) {
  if (lParam) {
    if (Frame.SavedHelpContextCount >= FrameState::kHelpContextDepth) return;
    Frame.SavedHelpContexts[Frame.SavedHelpContextCount++] = App.CurrentHelpContext;
    App.CurrentHelpContext = WORD(wParam);
  } else if (Frame.SavedHelpContextCount > 0) {
    App.CurrentHelpContext = Frame.SavedHelpContexts[--Frame.SavedHelpContextCount];
  }
}

// AM_SELECT_FONT: the drawing library's character format selected into its
// DC as the font state would; 0 selected, 1 not matched, 0 without a DC
// or a format.
LRESULT SelectFontForLibrary(WPARAM wParam, LPARAM lParam) {
  HDC dc = HDC(wParam);
  const auto* format = reinterpret_cast<const CharFormat*>(lParam);
  if (!dc || !format) return 0;
  CharFormat copy = *format;
  reinterpret_cast<BYTE*>(&copy)[32] &= BYTE(~0x08);
  return SelectCharFormatFont(&copy, dc);
}

}  // namespace

void CloseFrameWindow() {
  if (!Frame.Window || Frame.Destroyed) return;
  // No command and no step of deferred work reaches the closed document.
  Frame.Destroyed = true;
  StopReflowTimer();
  FreeOpenDocument();
  DestroyWindow(Frame.Window);
}

void BeginWait() {
  ShowMouseAfterTyping();
  if (Frame.WaitLevel == 0xFFFF) return;
  if (Frame.WaitLevel++ == 0) {
    ShowCursor(TRUE);
    Frame.CursorBeforeWait = SetCursor(LoadCursor(0, MAKEINTRESOURCE(IDC_WAIT)));
  }
}

void EndWait() {
  if (Frame.WaitLevel == 0) return;
  if (--Frame.WaitLevel == 0) {
    ShowCursor(FALSE);
    SetCursor(Frame.CursorBeforeWait);
    Frame.CursorBeforeWait = 0;
  }
}

void StartReflowTimer() {
  HWND view = PaneWindow(kChildLayoutView);
  if (!view) return;
  SetTimer(view, kReflowTimer, kReflowTimerMs, nullptr);
  Frame.ReflowTimerRunning = true;
  // Modal dialogs stop it while they are up.
  Dialogs.ReflowTimer = {[] { return Frame.ReflowTimerRunning; }, StopReflowTimer, StartReflowTimer};
}

void StopReflowTimer() {
  if (!Frame.ReflowTimerRunning) return;
  if (HWND view = PaneWindow(kChildLayoutView)) KillTimer(view, kReflowTimer);
  Frame.ReflowTimerRunning = false;
}

void ReleaseMemory() {
  ++Frame.MemoryReleases;
  EvictTextBlocks();
  if (SwapStore.freeCache)
    if (WORD error = SwapStore.freeCache(SwapFileId)) ReportTempFileError(error);
  ReleaseCachedScreenFonts();
  FreeFontCache();
  MakeFontListDiscardable();
}

namespace {

// WM_COMMAND, the system menu and the menus greyed as they open.
LRESULT CommandMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (!FrameAtWork()) return 0;
      // While a job prints nothing may change or close the document whose
      // pages are being painted.
      if (PrintJobRunning()) {
        MessageBeep(0);
        return 0;
      }
      // A control's notification other than 1 is not a command.
      if (CommandControl(lParam) != 0 && CommandNotification(lParam) != 1) break;
      return DispatchCommand(hwnd, LOWORD(wParam), lParam);
    case WM_SYSCOMMAND:
      return SystemCommand(hwnd, wParam, lParam);
    case WM_INITMENUPOPUP:
      if (!HIWORD(LPARAM_LONG(lParam))) InitPopupMenu(HMENU(wParam), LOWORD(LPARAM_LONG(lParam)));
      return 0;
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// The window itself: its size, its cursor, the ruler corner it paints.
LRESULT WindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      if (Startup.StartingUp || wParam == SIZE_MINIMIZED) return 0;
      if (Frame.Sizing) {
        Frame.Sizing = false;
        HidePanes();
      }
      LayoutPanes();
      return 0;
    case WM_SETCURSOR:
      if (Frame.WaitLevel > 0) {
        SetCursor(LoadCursor(0, MAKEINTRESOURCE(IDC_WAIT)));
        return 1;
      }
      break;
    case WM_PAINT:
      if (!RulerCornerShown()) break;
      {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        PaintRulerCorner(dc);
        EndPaint(hwnd, &ps);
      }
      return 0;
    case WM_GETMINMAXINFO:
      if (PaneLayout.PageNumber.width) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = MinimumTrackWidth();
      }
      return 0;
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// The program and the window gaining and losing the user.
LRESULT FocusMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ACTIVATEAPP:
      if (!FrameAtWork()) return 0;
      if (!wParam)
        ReleaseMemory();
      else if (SwapStore.setMaxBuffers)
        SwapStore.setMaxBuffers(kProgramSection);
      return 0;
    case WM_SETFOCUS:
      // An open ruler edit keeps the keys.
      if (RulerState.EditActive && RulerState.Window) {
        SetFocus(RulerState.Window);
        return 0;
      }
      if (FrameAtWork() && LayoutViewShown() && View.LayoutWindow) CreateTextCaret(true);
      if (FrameAtWork() && DraftViewShown()) DraftFocusGained();
      return 0;
    case WM_KILLFOCUS:
      if (View.CaretExists) DestroyTextCaret();
      DraftFocusLost();
      ShowMouseAfterTyping();
      return 0;
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Keys, typed characters and the scroll bars, handed to the view.
LRESULT InputMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
      // The layout view's key filter takes the keys it moves by; a key
      // that types comes back as WM_CHAR.
      if (FrameAtWork() && RouteLayoutKey(wParam, lParam)) return 0;
      if (FrameAtWork() && !LayoutViewShown())
        if (HWND view = ShownView()) return SendMessage(view, message, wParam, lParam);
      break;
    case WM_KEYUP:
      if (FrameAtWork() && LayoutViewShown() && HandleLayoutKeyUp(WORD(wParam))) return 0;
      break;
    case WM_CHAR:
      if (FrameEditable()) RouteTypedCharacter(wParam, lParam);
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+Shift+Up or Down moves the caret's paragraph past its
      // neighbour; then the default procedure as for every system key.
      if (FrameAtWork() && (wParam == VK_UP || wParam == VK_DOWN) && (GetKeyState(VK_SHIFT) & 0x8000) &&
          MoveParagraphUpDown(WORD(wParam)) && View.LayoutWindow)
        ReformatAndRepaint();
      break;
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (FrameAtWork()) {
        // An arrow held long scrolls faster.
        View.LineScrollMultiplier = TakeScrollStep();
        if (HWND view = ShownView()) SendMessage(view, message, wParam, lParam);
      }
      return 0;
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// The work left for between messages: typing, reflow, the body's load.
LRESULT DeferredWorkMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case AM_TYPING_FLUSH:
      if (FrameEditable()) ApplyTypedKeys();
      return 0;
    case AM_REFLOW_STEP:
      if (FrameEditable()) ReflowStep();
      return 0;
    case AM_LOAD_NEXT:
      if (FrameAtWork()) ContinueBackgroundLoad();
      return 1;
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Settings the system or another program changed.
LRESULT SystemChangeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_WININICHANGE:
      // Another program may have changed the separators and the date form.
      if (!Startup.StartingUp) ReadIntlSettings();
      return 0;
    case WM_SPOOLERSTATUS:
      Frame.SpoolerJobsLeft = LOWORD(LPARAM_LONG(lParam));
      return 0;
    case WM_SYSCOLORCHANGE:
      if (Startup.WindowBrush) DeleteObject(Startup.WindowBrush);
      Startup.WindowBrush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
      Startup.WindowTextColour = GetSysColor(COLOR_WINDOWTEXT);
      ResetFontState();
      return 0;
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// The program's own messages from the picture host, the help and the drawing library.
LRESULT ProgramMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case AM_REMOVE_PICTURE:
      // Only the picture open in place goes, whichever frame is selected.
      if (RemoveSelectedPicture() && (::Shown.ViewMode & kViewModePictureEdit)) SetDisplayMode(kViewModeLayout);
      return 0;
    case AM_HELP_STATE:
      return Shown.ViewMode;
    case AM_HELP_CONTEXT:
      ChangeHelpContext(wParam, lParam);
      return 0;
    case AM_SELECT_FONT:
      return SelectFontForLibrary(wParam, lParam);
    case WM_DDE_INITIATE:
      return AnswerDdeInitiate(HWND(wParam), LOWORD(lParam), HIWORD(lParam));
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// The clipboard asks for what Cut or Copy promised, or lets it go.
LRESULT ClipboardMessage(HWND, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_RENDERFORMAT: RenderClipboardFormat(UINT(wParam)); break;
    case WM_RENDERALLFORMATS: RenderAllClipboardFormats(); break;
    case WM_DESTROYCLIPBOARD: ReleaseClipboardHold(); break;
    default: break;
  }
  return 0;
}

// The caption drawn, then the new-mail indicator on it.
LRESULT CaptionMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
  DrawMailIndicator(hwnd);
  return r;
}

// The close, the session's end and the window's destruction.
LRESULT EndingMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      if (PrintJobRunning()) return 0;
      // A changed document is saved, or let go, first; Cancel keeps it.
      if (!Frame.Destroyed && !Frame.WindowsEnding && SavePrompt() == kPromptCancelled) return 0;
      CloseFrameWindow();
      return 0;
    case WM_QUERYENDSESSION:
      if (Frame.Destroyed) return TRUE;
      if (PrintJobRunning()) return FALSE;
      if (!Frame.WindowsEnding) {
        // Where nobody can answer the save prompt, the changes are kept in
        // a copy and the session may end.
        if (SomeoneCanAnswer()) {
          if (SavePrompt() == kPromptCancelled) return FALSE;
        } else {
          Frame.NobodyAnswers = true;
          KeepChangedDocument();
        }
      }
      // The session may end now: nothing of the document or the swap file
      // is left for a later message to touch.
      Frame.WindowsEnding = true;
      StopReflowTimer();
      FreeOpenDocument();
      CloseSwapFile();
      return TRUE;
    case WM_ENDSESSION:
      // Going on after this window agreed: the program ends, without
      // asking again.
      if (!wParam) {
        if (Frame.WindowsEnding) PostMessage(hwnd, WM_CLOSE, 0, 0);
        return 0;
      }
      // Ending, also unasked or while its question was still up: changes
      // nobody answered for are kept, and the process ends here, whatever
      // loop delivered the end.
      if (!Frame.Destroyed && !Frame.WindowsEnding) {
        Frame.NobodyAnswers = true;
        KeepChangedDocument();
      }
      CloseFrameWindow();
      EndProcessAtSessionEnd();
    case WM_DESTROY:
      // The conversations end while their windows are still there.
      CloseDdeConversations();
      CloseHelpProgram();
      SaveOptionsAtExit();
      Frame.Destroyed = true;
      if (App.FrameWindow == hwnd) App.FrameWindow = 0;
      PostQuitMessage(Frame.ExitStatus);
      return 0;
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// The messages the frame handles, each with the function of its group; a
// group's function ends in the default procedure for what it leaves.
struct FrameMessageRoute {
  UINT message;
  LRESULT (*handler)(HWND, UINT, WPARAM, LPARAM);
};
constexpr FrameMessageRoute kFrameMessageRoutes[] = {
    {WM_COMMAND, CommandMessage},
    {WM_SYSCOMMAND, CommandMessage},
    {WM_INITMENUPOPUP, CommandMessage},
    {WM_SIZE, WindowMessage},
    {WM_SETCURSOR, WindowMessage},
    {WM_PAINT, WindowMessage},
    {WM_GETMINMAXINFO, WindowMessage},
    {WM_ACTIVATEAPP, FocusMessage},
    {WM_SETFOCUS, FocusMessage},
    {WM_KILLFOCUS, FocusMessage},
    {WM_KEYDOWN, InputMessage},
    {WM_KEYUP, InputMessage},
    {WM_CHAR, InputMessage},
    {WM_SYSKEYDOWN, InputMessage},
    {WM_HSCROLL, InputMessage},
    {WM_VSCROLL, InputMessage},
    {AM_TYPING_FLUSH, DeferredWorkMessage},
    {AM_REFLOW_STEP, DeferredWorkMessage},
    {AM_LOAD_NEXT, DeferredWorkMessage},
    {WM_WININICHANGE, SystemChangeMessage},
    {WM_SPOOLERSTATUS, SystemChangeMessage},
    {WM_SYSCOLORCHANGE, SystemChangeMessage},
    {AM_REMOVE_PICTURE, ProgramMessage},
    {AM_HELP_STATE, ProgramMessage},
    {AM_HELP_CONTEXT, ProgramMessage},
    {AM_SELECT_FONT, ProgramMessage},
    {WM_DDE_INITIATE, ProgramMessage},
    {WM_CLOSE, EndingMessage},
    {WM_QUERYENDSESSION, EndingMessage},
    {WM_ENDSESSION, EndingMessage},
    {WM_DESTROY, EndingMessage},
    {WM_RENDERFORMAT, ClipboardMessage},
    {WM_RENDERALLFORMATS, ClipboardMessage},
    {WM_DESTROYCLIPBOARD, ClipboardMessage},
    {WM_NCPAINT, CaptionMessage},
    {WM_NCACTIVATE, CaptionMessage},
};

}  // namespace

LRESULT HAVROPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A picture edited in place sees every message of the frame first.
  if ((::Shown.ViewMode & kViewModePictureEdit) && View.LayoutWindow)
    PassPictureMessage(hwnd, View.LayoutWindow, WORD(message), WORD(wParam), lParam);
  // The pointer hidden for typing comes back first; a press goes to the
  // pane under it.
  if (Frame.PointerHiddenForTyping && PointerBackForMessage(hwnd, message, wParam, lParam)) return 0;
  // Help mode and F1 first: in help mode a command asks for its help
  // instead of running.
  LRESULT helpResult = 0;
  if (FrameAtWork() && HelpFrameMessage(hwnd, message, wParam, lParam, &helpResult)) return helpResult;
  for (const FrameMessageRoute& route : kFrameMessageRoutes)
    if (route.message == message) return route.handler(hwnd, message, wParam, lParam);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

void DispatchAppMessage(MSG* message) {
  // The one modeless dialog takes its keys (Tab, Enter, Escape) first.
  if (Dialogs.ModelessDialog && IsDialogMessage(Dialogs.ModelessDialog, message)) return;
  if (Startup.Accelerators && Frame.Window && !Frame.Destroyed &&
      TranslateAccelerator(Frame.Window, Startup.Accelerators, message))
    return;
  TranslateMessage(message);
  DispatchMessage(message);
}
