// The message queue of the process: single-threaded and cooperative.
//
// Retrieval order: posted messages and input in one FIFO; then WM_QUIT
// after PostQuitMessage; then a WM_PAINT synthesised for a window with
// something to repaint; then WM_TIMER for a timer that is due. A sent
// message does not enter the queue: SendMessage calls the procedure now.
#pragma once

#include "platform/message.h"

// To every top-level window (no window handle is ever 0xFFFF).
constexpr HWND HWND_BROADCAST = 0xFFFF;

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// True while the procedure runs for a message that was sent, not posted.
BOOL InSendMessage();
void PostQuitMessage(int exitCode);

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;
// A window of 0 takes the messages of every window (and the window-less
// ones); a range of 0, 0 takes every message.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT flags);
// Waits for a message; FALSE for WM_QUIT, TRUE otherwise.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last);
// Posts the WM_CHAR/WM_SYSCHAR that a key-down produces; TRUE when one was.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
// Waits until a message is there (or a timer is due, or the screen has
// input to deliver).
void WaitMessage();
DWORD GetMessageTime();
DWORD GetMessagePos();
// Input waiting in the queue (keys or mouse) for any window.
BOOL GetInputState();

// The milliseconds since start that the queue uses: the kernel's tick count
// when the kernel offers one, else the host's monotonic clock.
DWORD QueueTicks();

// Session end. After EnableSessionEndSignals, SIGTERM and SIGHUP (and a
// screen's request to quit, through RequestSessionEnd) end the session
// the way the system knows it: the next retrieval of a message sends
// WM_QUERYENDSESSION to every top-level window; when all answer TRUE,
// WM_ENDSESSION(TRUE) follows and WM_QUIT is posted; when one answers
// FALSE, WM_ENDSESSION(FALSE) and the program goes on. A host shutdown
// cannot be refused: a second request ends the session without asking.
void EnableSessionEndSignals();
void RequestSessionEnd();

// Timers. A window-less timer (hwnd 0) gets an id of its own; its callback
// runs inside whichever message loop is retrieving messages.
UINT SetTimer(HWND hwnd, UINT id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT id);

// Hooks.
constexpr int WH_MSGFILTER = -1;
constexpr int WH_JOURNALRECORD = 0;
constexpr int WH_JOURNALPLAYBACK = 1;
constexpr int WH_KEYBOARD = 2;
constexpr int WH_GETMESSAGE = 3;
constexpr int WH_CALLWNDPROC = 4;
constexpr int WH_SYSMSGFILTER = 6;
constexpr int HC_ACTION = 0;
constexpr int HC_NOREMOVE = 3;
// Codes of WH_MSGFILTER: which modal loop is running.
constexpr int MSGF_DIALOGBOX = 0;
constexpr int MSGF_MESSAGEBOX = 1;
constexpr int MSGF_MENU = 2;
constexpr int MSGF_MOVE = 3;
constexpr int MSGF_SIZE = 4;
constexpr int MSGF_SCROLLBAR = 5;
constexpr int MSGF_NEXTWINDOW = 6;
HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE inst, HTASK task);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
// The older pair: SetWindowsHook returns the procedure installed before
// (0 when none), which DefHookProc calls for keys the hook does not take.
HOOKPROC SetWindowsHook(int idHook, HOOKPROC proc);
BOOL UnhookWindowsHook(int idHook, HOOKPROC proc);
LRESULT DefHookProc(int code, WPARAM wParam, LPARAM lParam, HOOKPROC* next);
// Gives msg to the message-filter hooks; TRUE when one of them took it.
BOOL CallMsgFilter(MSG* msg, int code);

// Keyboard state: bit 0x8000 the key is down, bit 0x0001 the key toggles on
// (Caps Lock). GetKeyState follows the messages retrieved so far,
// GetAsyncKeyState the device now.
int GetKeyState(int vk);
int GetAsyncKeyState(int vk);
void GetKeyboardState(BYTE* state256);
void SetKeyboardState(const BYTE* state256);
UINT GetDoubleClickTime();
void SetDoubleClickTime(UINT ms);

// The one modal loop of the platform. Dialog boxes, message boxes and menu
// tracking run it so that timers, window-less timer callbacks, posted
// messages and the keyboard and message-filter hooks keep working while
// they are up. done(ctx) ends the loop; take(msg, ctx), when given, sees each
// message after the filter hooks and returns TRUE when it handled it
// (IsDialogMessage). Returns 0 when done, -1 when WM_QUIT arrived (it is
// posted again for the outer loop).
struct ModalLoop {
  int filterCode;                         // MSGF_DIALOGBOX, MSGF_MENU, ...
  BOOL (*done)(void* ctx);
  BOOL (*take)(MSG* msg, void* ctx);
  void* ctx;
};
int RunModalLoop(const ModalLoop& loop);
// The depth of the modal loops running now.
int ModalLoopDepth();
