// The toolkit's program entry, its message loop and the window procedure
// that turns the window manager's messages into the program's events;
// windows, scrolling, the caret and the task window's menus.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/charset.h"
#include "platform/clipboard.h"
#include "platform/cmdline.h"
#include "platform/dialog.h"
#include "platform/display.h"
#include "platform/dosfile.h"
#include "platform/environ.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/program.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "platform/xvt.h"
#include "xvt/xvt_internal.h"

namespace xvt {

// The functions here all work on this one state, so a process runs one program at a time. tk_open
// fills it; tk_close clears the windows and the task window but leaves the configuration and the
// exit code, so tk_exit_code still answers afterwards.
State g_state;

// Puts each field back to its initial value. Handles are only forgotten, not released, so tk_close
// must have run before a second tk_open.
void State::Reset() { *this = State{}; }

namespace {

constexpr char kWindowClass[] = "XvtWindow";
constexpr char kTaskClass[] = "XvtTask";

TkEvent Event(TkEventKind kind) {
  TkEvent e{};
  e.kind = kind;
  return e;
}

void Dispatch(HWND hwnd, const TkEvent& e) {
  if (g_state.config.handler) g_state.config.handler(hwnd, e);
}

// Returns 0 for a key without a toolkit code. WM_KEYDOWN then goes on to the default procedure,
// and a printable key arrives separately as WM_CHAR, made by TranslateMessage in Handle.
int KeyOf(WPARAM vk) {
  switch (vk) {
    case VK_LEFT: return TK_KEY_LEFT;
    case VK_RIGHT: return TK_KEY_RIGHT;
    case VK_UP: return TK_KEY_UP;
    case VK_DOWN: return TK_KEY_DOWN;
    case VK_HOME: return TK_KEY_HOME;
    case VK_END: return TK_KEY_END;
    case VK_PRIOR: return TK_KEY_PRIOR;
    case VK_NEXT: return TK_KEY_NEXT;
    case VK_INSERT: return TK_KEY_INSERT;
    case VK_DELETE: return TK_KEY_DELETE;
    default: return 0;
  }
}

// Button is 0 for left and 1 for right; moves also carry 0. Shift and Control come from the
// message's own flags, so they are as they were when the mouse event arose.
TkEvent MouseEvent(TkEventKind kind, int button, WPARAM keys, LPARAM lParam) {
  TkEvent e = Event(kind);
  e.point = MAKEPOINT(lParam);
  e.button = button;
  e.shift = keys & MK_SHIFT;
  e.control = keys & MK_CONTROL;
  return e;
}

LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_LBUTTONDOWN: Dispatch(hwnd, MouseEvent(TK_MOUSE_DOWN, 0, wParam, lParam)); return 0;
    case WM_RBUTTONDOWN: Dispatch(hwnd, MouseEvent(TK_MOUSE_DOWN, 1, wParam, lParam)); return 0;
    case WM_LBUTTONUP: Dispatch(hwnd, MouseEvent(TK_MOUSE_UP, 0, wParam, lParam)); return 0;
    case WM_RBUTTONUP: Dispatch(hwnd, MouseEvent(TK_MOUSE_UP, 1, wParam, lParam)); return 0;
    case WM_MOUSEMOVE: Dispatch(hwnd, MouseEvent(TK_MOUSE_MOVE, 0, wParam, lParam)); return 0;
    case WM_LBUTTONDBLCLK: Dispatch(hwnd, MouseEvent(TK_MOUSE_DOUBLE, 0, wParam, lParam)); return 0;
    case WM_CHAR: {
      TkEvent e = Event(TK_CHAR);
      e.ch = int(wParam & 0xFF);
      // The high bit of GetKeyState says the key is down; the low bit is only the toggle state and
      // must not count.
      e.shift = GetKeyState(VK_SHIFT) & 0x8000;
      e.control = GetKeyState(VK_CONTROL) & 0x8000;
      Dispatch(hwnd, e);
      return 0;
    }
    case WM_KEYDOWN: {
      if (wParam == VK_F1) {
        if (g_state.config.help) g_state.config.help();
        return 0;
      }
      int key = KeyOf(wParam);
      if (!key) break;
      TkEvent e = Event(TK_CHAR);
      e.ch = key;
      e.shift = GetKeyState(VK_SHIFT) & 0x8000;
      e.control = GetKeyState(VK_CONTROL) & 0x8000;
      Dispatch(hwnd, e);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      // Kept for the length of the update event, so that drawing calls made by the handler can use
      // the paint context with its clipping.
      g_state.windows[hwnd].paintDc = dc;
      TkEvent e = Event(TK_UPDATE);
      e.rect = ps.rcPaint;
      Dispatch(hwnd, e);
      // Looked up again because the handler may have closed the window. ForgetWindow has then
      // erased the record, and indexing the map would create a new one for a dead window.
      auto it = g_state.windows.find(hwnd);
      if (it != g_state.windows.end()) it->second.paintDc = 0;
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      TkEvent e = Event(TK_FOCUS);
      e.active = msg == WM_SETFOCUS;
      Dispatch(hwnd, e);
      return 0;
    }
    case WM_COMMAND: {
      int id = int(wParam);
      HWND control = CommandControl(lParam);
      // Accelerators and menus can also yield a nonzero control value, so their two lParam marks
      // are ruled out before the message counts as a control's notification.
      if (control && lParam != CommandFromAccelerator() && lParam != CommandFromMenu()) {
        TkEvent e = Event(TK_CONTROL);
        e.id = id;
        e.notification = CommandNotification(lParam);
        Dispatch(hwnd, e);
        return 0;
      }
      // The help command goes to the help callback and never reaches the handler; without a
      // callback it is passed on as an ordinary command.
      if (id == g_state.config.helpCommand && g_state.config.help) {
        g_state.config.help();
        return 0;
      }
      TkEvent e = Event(TK_COMMAND);
      e.id = id;
      Dispatch(hwnd, e);
      return 0;
    }
    case WM_MENUSELECT: {
      TkEvent e = Event(TK_MENU_HINT);
      WORD flags = LOWORD(LPARAM_LONG(lParam));
      // Flags of 0xFFFF mean the menu has closed, and for a popup wParam does not hold a command
      // id. Both give id 0, on which a handler can clear its hint.
      e.id = (flags == 0xFFFF || (flags & MF_POPUP)) ? 0 : int(wParam);
      Dispatch(hwnd, e);
      return 0;
    }
    // Returning without the default procedure keeps the window open; it goes only when the handler
    // calls tk_close_window.
    case WM_CLOSE: Dispatch(hwnd, Event(TK_CLOSE)); return 0;
    case WM_QUERYENDSESSION: {
      // Only the task window puts the question to the program. The other windows agree at once, so
      // the handler is asked once per session end.
      if (hwnd != g_state.task) return TRUE;
      // Yes is the answer unless the handler calls tk_answer_quit(false) during the dispatch
      // below, which is why this is set first.
      g_state.quitAnswer = true;
      TkEvent e = Event(TK_QUIT);
      e.query = true;
      Dispatch(hwnd, e);
      return g_state.quitAnswer;
    }
    case WM_ENDSESSION:
      // A nonzero wParam means the session really ends. This TK_QUIT has query false, so it is a
      // notice and not a question.
      if (hwnd == g_state.task && wParam) Dispatch(hwnd, Event(TK_QUIT));
      return 0;
    case WM_VSCROLL: {
      TkEvent e = Event(TK_VSCROLL);
      switch (wParam) {
        case SB_LINEUP: e.scroll = TK_SCROLL_LINE_UP; break;
        case SB_LINEDOWN: e.scroll = TK_SCROLL_LINE_DOWN; break;
        case SB_PAGEUP: e.scroll = TK_SCROLL_PAGE_UP; break;
        case SB_PAGEDOWN: e.scroll = TK_SCROLL_PAGE_DOWN; break;
        case SB_THUMBPOSITION: e.scroll = TK_SCROLL_THUMB; break;
        // Other codes, such as thumb tracking and the end of scrolling, are dropped: a dragged
        // thumb reports only its final position.
        default: return 0;
      }
      e.pos = int(LOWORD(LPARAM_LONG(lParam)));
      Dispatch(hwnd, e);
      return 0;
    }
    case WM_SIZE: {
      TkEvent e = Event(TK_SIZE);
      e.width = LOWORD(LPARAM_LONG(lParam));
      e.height = HIWORD(LPARAM_LONG(lParam));
      Dispatch(hwnd, e);
      return 0;
    }
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
      // Alt and a letter, Alt alone and F10 open the task window's menus
      // from any of the program's windows, as they would from a child
      // window of a frame: the menu bar is the task window's.
      if (hwnd != g_state.task && g_state.task) return SendMessage(g_state.task, msg, wParam, lParam);
      break;
    case WM_DESTROY: ForgetWindow(hwnd); return 0;
    default: break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

bool RegisterClasses() {
  WNDCLASS wc{};
  // Without this style Windows sends a second WM_LBUTTONDOWN in place of WM_LBUTTONDBLCLK, and
  // TK_MOUSE_DOUBLE would never come.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = ProgramInstance();
  wc.hCursor = LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
  wc.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = kWindowClass;
  WNDCLASS have;
  // Registering a name twice fails, so a class left from an earlier tk_open in the same process is
  // used again.
  if (!GetClassInfo(ProgramInstance(), kWindowClass, &have) && !RegisterClass(&wc)) return false;
  wc.lpszClassName = kTaskClass;
  if (!GetClassInfo(ProgramInstance(), kTaskClass, &have) && !RegisterClass(&wc)) return false;
  return true;
}

// The start-up file: the first word of the tail when it names a file.
std::string StartupFile(const std::string& tail) {
  // For the tail " REPORT.DOC /p" the start is 1 and the end 11, so the word is the ten characters
  // REPORT.DOC. An empty or all-blank tail gives no file.
  size_t start = tail.find_first_not_of(' ');
  if (start == std::string::npos) return {};
  size_t end = tail.find(' ', start);
  std::string word = tail.substr(start, end == std::string::npos ? std::string::npos : end - start);
  // A leading slash or dash marks an option. Only the first word is looked at, so a file named
  // after an option is not taken.
  if (word.empty() || word[0] == '/' || word[0] == '-') return {};
  return DosIsFile(word) ? word : std::string();
}

bool TakeForModeless(MSG* msg) {
  // The list may still hold dialogs already destroyed, hence the IsWindow test.
  for (HWND d : g_state.modeless)
    if (IsWindow(d) && IsDialogMessage(d, msg)) return true;
  return false;
}

// Each step may use the message up. Modeless dialogs come first, so that keys such as Tab and
// Enter work inside them; accelerators come before TranslateMessage, so that a shortcut does not
// also arrive as a typed character.
void Handle(MSG& msg) {
  if (TakeForModeless(&msg)) return;
  if (g_state.accel && g_state.task && TranslateAccelerator(g_state.task, g_state.accel, &msg)) return;
  TranslateMessage(&msg);
  DispatchMessage(&msg);
}

}  // namespace

void SayUnattended(const char* text) {
  std::string line = SingleByteToUtf8(text ? text : "", CharSet::Ansi);
  std::fprintf(stderr, "%s: %s\n", g_state.config.title ? g_state.config.title : "", line.c_str());
  std::fflush(stderr);
}

// Frees the font the record owns and drops the record. An unknown window is ignored, so a second
// call does nothing.
void ForgetWindow(HWND hwnd) {
  auto it = g_state.windows.find(hwnd);
  if (it == g_state.windows.end()) return;
  if (it->second.font) DeleteObject(it->second.font);
  g_state.windows.erase(it);
}

}  // namespace xvt

using xvt::g_state;

namespace {
// Lives outside State because tk_open resets State; tk_run sets it beforehand and tk_open copies
// it in.
bool g_runUnattended = false;  // tk_run on the headless screen
}  // namespace

bool tk_open(const TkConfig& config, int argc, const char* const* argv) {
  g_state.Reset();
  // Stored before anything can fail, since SayUnattended takes the title from here and tk_close
  // the clean-up callback.
  g_state.config = config;
  g_state.unattended = g_runUnattended;
  g_state.exitCode = 0;
  std::string error;
  if (BuildCommandTail(argc, argv, g_state.tail, error) != DOS_OK) {
    if (g_state.unattended)
      xvt::SayUnattended(error.c_str());
    else
      MessageBox(0, error.c_str(), config.title, MB_OK | MB_ICONHAND);
    g_state.exitCode = 1;
    return false;
  }
  g_state.startupFile = xvt::StartupFile(g_state.tail);
  if (!xvt::RegisterClasses()) {
    g_state.exitCode = 1;
    return false;
  }
  EnableSessionEndSignals();
  HMENU bar = config.menuBar ? LoadMenu(ProgramInstance(), MAKEINTRESOURCE(WORD(config.menuBar))) : 0;
  g_state.task = CreateWindow(xvt::kTaskClass, config.title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, 0, bar,
                              ProgramInstance(), nullptr);
  if (!g_state.task) {
    // A menu belongs to its window once that is created, and is destroyed with it; only when
    // creation fails must it be released here.
    if (bar) DestroyMenu(bar);
    g_state.exitCode = 1;
    return false;
  }
  // Indexing creates the empty record, which also lets tk_focus_window recognise the task window.
  g_state.windows[g_state.task];
  if (config.accelerators)
    g_state.accel = LoadAccelerators(ProgramInstance(), MAKEINTRESOURCE(WORD(config.accelerators)));
  // Showing and updating send messages straight to WindowProc, so the handler can be called before
  // the start-up callback has run.
  ShowWindow(g_state.task, ProgramStartShowCommand());
  UpdateWindow(g_state.task);
  // Set before start-up, so that the callback may call tk_pump, or tk_quit to end the program. The
  // return value below then tells the caller whether it is still running.
  g_state.running = true;
  if (config.startup && !config.startup()) {
    g_state.running = false;
    return false;
  }
  return g_state.running;
}

void tk_pump() {
  MSG msg;
  // Never waits: it handles what is queued and returns. The flag is tested before each message, so
  // a handler that quits leaves the rest unhandled.
  while (g_state.running && PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      g_state.running = false;
      break;
    }
    xvt::Handle(msg);
  }
}

int tk_loop() {
  MSG msg;
  while (g_state.running) {
    // PM_NOREMOVE only looks, leaving the message for GetMessage below. Without this test an
    // unattended run would wait there for input that nobody gives.
    if (g_state.unattended && !PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE)) {
      // Nothing waits, and nobody is there to give the program anything
      // more: it ends as a quit without questions ends it.
      xvt::SayUnattended("no display to show the windows on; the program ends");
      xvt::Dispatch(g_state.task, xvt::Event(TK_QUIT));
      // The handler may already have quit with a code of its own, which must stand; otherwise the
      // run ends with 1.
      if (g_state.running) tk_quit(1);
      continue;
    }
    if (!GetMessage(&msg, 0, 0, 0)) {
      g_state.running = false;
      break;
    }
    xvt::Handle(msg);
  }
  return g_state.exitCode;
}

int tk_close() {
  g_state.running = false;
  // Runs while the windows still exist, so the program can use them a last time. It is also called
  // after a failed tk_open, because tk_run closes in either case, so it must cope with a start-up
  // that was not finished.
  if (g_state.config.cleanup) g_state.config.cleanup();
  for (HWND d : g_state.modeless)
    if (IsWindow(d)) DestroyWindow(d);
  // Takes the child windows with it; each gets WM_DESTROY, through which ForgetWindow frees its
  // font before the map is cleared below.
  if (g_state.task && IsWindow(g_state.task)) DestroyWindow(g_state.task);
  if (GetOpenClipboardWindow()) CloseClipboard();
  // A quit posted for the loop that has ended.
  MSG msg;
  while (PeekMessage(&msg, 0, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
  // An unattended run never succeeds: nobody saw what it did.
  int code = g_state.unattended && g_state.exitCode == 0 ? 1 : g_state.exitCode;
  g_state.windows.clear();
  g_state.task = 0;
  return code;
}

int tk_run(const TkConfig& config, int argc, const char* const* argv) {
  g_runUnattended = CurrentScreen() == ScreenKind::Headless;
  if (tk_open(config, argc, argv)) tk_loop();
  return tk_close();
}

bool tk_running() { return g_state.running; }
int tk_exit_code() { return g_state.exitCode; }
const std::string& tk_command_tail() { return g_state.tail; }
const std::string& tk_startup_file() { return g_state.startupFile; }

void tk_quit(int code) {
  // The flag stops tk_pump and tk_loop after the current message; the posted WM_QUIT reaches a
  // loop waiting in GetMessage. If nobody takes it, tk_close removes it.
  g_state.exitCode = code;
  g_state.running = false;
  PostQuitMessage(code);
}

void tk_answer_quit(bool mayEnd) { g_state.quitAnswer = mayEnd; }

void tk_fatal(const char* text) {
  // The program's clean-up has run; the fatal box and the exit follow.
  FatalAppExit(0, text);
}

TkWin tk_task_window() { return g_state.task; }

TkWin tk_create_window(const RECT& rect, const char* title, int kind) {
  if (!g_state.task) return 0;
  // As a child window it is placed in the task window's client area. The edges become a size: {10,
  // 10, 210, 110} gives 200 by 100.
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_CLIPSIBLINGS | WS_BORDER;
  // A progress window has a caption but no system menu or sizing border, so the user can neither
  // close nor resize it that way.
  if (kind != TK_WIN_PROGRESS) style |= WS_SYSMENU | WS_THICKFRAME;
  if (kind == TK_WIN_VSCROLL) style |= WS_VSCROLL;
  HWND hwnd = CreateWindow(xvt::kWindowClass, title, style, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, g_state.task, 0, ProgramInstance(), nullptr);
  if (hwnd) {
    g_state.windows[hwnd];
    BringWindowToTop(hwnd);
  }
  return hwnd;
}

void tk_close_window(TkWin win) {
  // The task window is refused, since all the others are its children; only tk_close destroys it.
  if (win && IsWindow(win) && win != g_state.task) DestroyWindow(win);
}

void tk_set_title(TkWin win, const char* title) {
  if (win) SetWindowText(win, title);
}

RECT tk_client_rect(TkWin win) {
  // Stays all zero for a window that is not open, so callers get an empty rectangle.
  RECT r{};
  if (win && IsWindow(win)) GetClientRect(win, &r);
  return r;
}

// The program's screen is the task window's client area, the same space in which tk_create_window
// places its windows.
RECT tk_screen_rect() { return tk_client_rect(g_state.task); }

int tk_metric(int which) { return GetSystemMetrics(which == TK_METRIC_BAR ? SM_CXVSCROLL : SM_CXFRAME); }

void tk_invalidate(TkWin win, const RECT* rect) {
  // A null rect means the whole client area. TRUE has the background erased before the next update
  // event.
  if (win && IsWindow(win)) InvalidateRect(win, rect, TRUE);
}

void tk_update_now(TkWin win) {
  if (win && IsWindow(win)) UpdateWindow(win);
}

void tk_bring_to_front(TkWin win) {
  if (!win || !IsWindow(win)) return;
  BringWindowToTop(win);
  SetFocus(win);
}

TkWin tk_focus_window() {
  // The focus may be on a control inside a window, so the search climbs the parents to the first
  // one with a record. It gives 0 when none has one.
  HWND f = GetFocus();
  while (f && !g_state.windows.count(f)) f = GetParent(f);
  return f;
}

void tk_scroll_lines(TkWin win, const RECT& rect, int lines, int lineHeight) {
  // Positive lines move the contents up: 3 lines of 16 pixels scroll by -48. The rectangle both
  // limits and clips the move, so what lies outside stays put.
  if (win && IsWindow(win)) ScrollWindow(win, 0, -lines * lineHeight, &rect, &rect);
}

void tk_set_scroll(TkWin win, int min, int max, int pos) {
  if (!win || !IsWindow(win)) return;
  // The range is set without redrawing and the position with it, so the bar is painted once, with
  // both values in place.
  SetScrollRange(win, SB_VERT, min, max, FALSE);
  SetScrollPos(win, SB_VERT, pos, TRUE);
}

void tk_caret_create(TkWin win, int width, int height) {
  if (win && IsWindow(win)) CreateCaret(win, 0, width, height);
}

void tk_caret_move(TkWin win, int x, int y) {
  // The system has one caret and moves it without being told a window, so win serves only as a
  // check for 0.
  if (win) SetCaretPos(x, y);
}

void tk_caret_show(TkWin win, bool show) {
  // Hiding is counted by the system: two hides need two shows before the caret is seen again, so
  // calls must be paired.
  if (!win || !IsWindow(win)) return;
  if (show)
    ShowCaret(win);
  else
    HideCaret(win);
}

namespace {

HMENU TaskMenu() { return g_state.task ? GetMenu(g_state.task) : 0; }

// Popups are named 256 × (position + 1); anything else is a command.
bool IsPopupId(int id, HMENU bar, int& position) {
  // With three menus on the bar, 768 gives position 2, the third popup, while 769 is a command.
  // Position may be left unset on a false return, so callers read it only after true.
  if (id < 256 || id % 256 != 0) return false;
  position = id / 256 - 1;
  return position < GetMenuItemCount(bar) && GetSubMenu(bar, position);
}

}  // namespace

void tk_menu_enable(int id, bool enable) {
  HMENU bar = TaskMenu();
  if (!bar) return;
  int position;
  UINT state = enable ? MF_ENABLED : MF_GRAYED;
  if (IsPopupId(id, bar, position))
    EnableMenuItem(bar, UINT(position), MF_BYPOSITION | state);
  else
    EnableMenuItem(bar, UINT(id), MF_BYCOMMAND | state);
}

void tk_menu_check(int id, bool check) {
  if (HMENU bar = TaskMenu()) CheckMenuItem(bar, UINT(id), MF_BYCOMMAND | (check ? MF_CHECKED : MF_UNCHECKED));
}

void tk_menu_set_text(int id, const char* text) {
  HMENU bar = TaskMenu();
  if (!bar) return;
  UINT state = GetMenuState(bar, UINT(id), MF_BYCOMMAND);
  // 0xFFFF means that no item has this id.
  if (state == 0xFFFF) return;
  // ModifyMenu replaces the item's flags along with its text, so the grayed, disabled and checked
  // bits are carried over; otherwise a new text would enable and uncheck the item.
  ModifyMenu(bar, UINT(id), MF_BYCOMMAND | MF_STRING | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)),
             UINT(id), text);
}

void tk_menu_redraw() {
  // Changes to the items on the bar itself do not show until it is drawn again, for instance after
  // tk_menu_enable on a popup.
  if (g_state.task) DrawMenuBar(g_state.task);
}

std::string tk_menu_text(int id) {
  HMENU bar = TaskMenu();
  // Starts zeroed, so a missing menu or item yields an empty string; longer texts are cut to 127
  // characters.
  char buffer[128] = {};
  if (bar) GetMenuString(bar, UINT(id), buffer, sizeof buffer, MF_BYCOMMAND);
  return buffer;
}

bool tk_menu_enabled(int id) {
  HMENU bar = TaskMenu();
  if (!bar) return false;
  int position;
  UINT state = IsPopupId(id, bar, position) ? GetMenuState(bar, UINT(position), MF_BYPOSITION)
                                            : GetMenuState(bar, UINT(id), MF_BYCOMMAND);
  // An id that is not in the menu counts as not enabled. The 0xFFFF test makes that explicit,
  // apart from the flag bits.
  return state != 0xFFFF && !(state & (MF_GRAYED | MF_DISABLED));
}
