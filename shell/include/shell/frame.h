// The frame window: its procedure, the routing of commands and the
// deferred work between messages.
#pragma once

#include "platform/message.h"
#include "platform/types.h"

// Private messages of the frame window.
constexpr UINT AM_REFLOW_STEP = 1125;
constexpr UINT AM_HELP_KEY = 1154;
constexpr UINT AM_HELP_ESCAPE = 1155;
constexpr UINT AM_HELP_STATE = 1156;
constexpr UINT AM_TYPING_FLUSH = 1157;
constexpr UINT AM_HELP_CONTEXT = 1174;

// System-menu items of the frame window.
constexpr WORD kSysControlPanel = 601;
constexpr WORD kSysPrintManager = 602;
constexpr WORD kStrControlPanelProgram = 233;
constexpr WORD kStrPrintManagerProgram = 242;
constexpr WORD kMsgCannotStartProgram = 791;
// The layout view's timer of the typing pause.
constexpr UINT kReflowTimer = 1;
constexpr UINT kReflowTimerMs = 500;

// The frame window's class (string 733) and the classes of its children.
constexpr WORD kStrFirstClass = 721;
constexpr WORD kStrFrameClass = 733;

struct FrameState {
  HWND Window = 0;
  // The window is being destroyed or is gone: no command, no deferred work.
  bool Destroyed = false;
  // The frame window agreed to end the session: the document and the swap
  // file are closed, and nothing runs until the session's end.
  bool WindowsEnding = false;
  // The session ends with nobody to answer: a box goes to the standard
  // error and takes the answer that changes nothing.
  bool NobodyAnswers = false;
  // The last command that reached the dispatcher, for the help link and
  // whoever wants to know what ran.
  WORD LastCommand = 0;
  LPARAM LastCommandLParam = 0;
  LONG LastCommandResult = 0;
  int CommandsDispatched = 0;
  // Commands being dispatched now (one inside another's message pump
  // counts twice): deferred work such as AutoSave waits for 0.
  int CommandDepth = 0;
  // Minimised by the system menu: the memory was released once already.
  bool MinimisedByCommand = false;
  // How often memory was given back (deactivation, minimising).
  int MemoryReleases = 0;
  // A sizing from the system menu is under way (cleared by the next size).
  bool Sizing = false;
  bool ReflowTimerRunning = false;
  // Nesting of the hourglass (saturates, so it never wraps back to no
  // wait) and the cursor the first level replaced.
  WORD WaitLevel = 0;
  HCURSOR CursorBeforeWait = 0;
  // The pointer is hidden while typing, the mouse captured by the frame
  // (shell/editroute.h).
  bool PointerHiddenForTyping = false;
  // Help contexts saved by AM_HELP_CONTEXT.
  static constexpr int kHelpContextDepth = 6;
  WORD SavedHelpContexts[kHelpContextDepth] = {};
  int SavedHelpContextCount = 0;
  // The print jobs the spooler has left (WM_SPOOLERSTATUS), for printing.
  WORD SpoolerJobsLeft = 0;
  // The program's exit status: not 0 when the job it was started to print
  // failed.
  int ExitStatus = 0;
  // The open note window (0: none). Before the file commands and Exit it
  // is asked to store its text in the document (kNoteStoreText).
  HWND NoteWindow = 0;
};
extern FrameState Frame;
constexpr UINT kNoteStoreText = WM_USER + 8;
void ResetFrame();

LRESULT HAVROPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// One message of the loop: the accelerators of the frame window, else
// translated and dispatched.
void DispatchAppMessage(MSG* message);
// Closes the open document and destroys the frame window (the close box,
// Exit, Alt+F4).
void CloseFrameWindow();

// The hourglass while the program works; nested, ended as often as begun.
void BeginWait();
void EndWait();
// Timer 1 of the layout view (500 ms), and its end.
void StartReflowTimer();
void StopReflowTimer();
// Memory given back on deactivation and on minimising: text blocks paged
// out, the swap store's cache written and freed, screen fonts released.
void ReleaseMemory();
