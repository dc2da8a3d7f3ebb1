// The portable window toolkit the grammar checker is written against: the
// program entry and its one event handler, windows, menus, dialogs and
// boxes, drawing-tool sets and drawing, all on the platform's window
// manager, GDI and dialogs. docs/platform/xvt.md lists each call and what
// it maps to.
#pragma once

#include <string>
#include <string_view>

#include "platform/gdi.h"
#include "platform/types.h"

// A toolkit window is a window of the window manager; 0 is "not open".
using TkWin = HWND;

// ---- Events ---------------------------------------------------------------
enum TkEventKind : int {
  TK_MOUSE_DOWN,
  TK_MOUSE_UP,
  TK_MOUSE_MOVE,
  TK_MOUSE_DOUBLE,
  TK_CHAR,     // ch: a character, or one of TK_KEY_* for a key that types none
  TK_UPDATE,   // rect: what is to be drawn
  TK_FOCUS,    // active: gained (true) or lost
  TK_COMMAND,  // id: a menu command, also from an accelerator
  TK_MENU_HINT,  // id: the menu item highlighted (0 when the menu closes)
  TK_CLOSE,
  TK_QUIT,     // query: the toolkit asks whether the program may end
  TK_CONTROL,  // id, notification: a control of a window of the program
  TK_VSCROLL,  // scroll: TK_SCROLL_*, pos (the thumb's position)
  TK_SIZE,     // width, height of the client area
};
enum TkKey : int {
  TK_KEY_LEFT = 0x1000, TK_KEY_RIGHT, TK_KEY_UP, TK_KEY_DOWN, TK_KEY_HOME, TK_KEY_END,
  TK_KEY_PRIOR, TK_KEY_NEXT, TK_KEY_INSERT, TK_KEY_DELETE, TK_KEY_F1,
};
enum TkScroll : int { TK_SCROLL_LINE_UP, TK_SCROLL_LINE_DOWN, TK_SCROLL_PAGE_UP, TK_SCROLL_PAGE_DOWN, TK_SCROLL_THUMB };

struct TkEvent {
  TkEventKind kind;
  POINT point{};       // mouse events, client coordinates
  int button = 0;      // 0 left, 1 right
  bool shift = false;  // mouse and character events
  bool control = false;
  int ch = 0;
  int id = 0;
  int notification = 0;
  bool active = false;
  bool query = false;
  int scroll = 0;
  int pos = 0;
  RECT rect{};
  int width = 0, height = 0;
};

// ---- The program ------------------------------------------------------------
using TkEventHandler = void (*)(TkWin win, const TkEvent& event);
struct TkConfig {
  const char* title;          // of the task window
  int menuBar;                // MENU resource of the task window
  int accelerators;           // ACCELERATORS resource
  int aboutBox;               // DIALOG resource whose "Help" button calls help
  int inputBox;               // DIALOG of tk_input: static 100 the prompt, edit 101
  int helpCommand;            // menu command that, like F1, calls help
  int (*startup)();           // 1 go on, 0 end the program
  TkEventHandler handler;
  void (*cleanup)();
  void (*help)();             // the program's help viewer
  int openDialog = 0;         // DIALOG of tk_open_file and tk_save_file: the
  int saveDialog = 0;         // TK_FILE_* controls, OK and Cancel
};

// Opens the task window with its menu bar and accelerators, keeps the
// command tail, calls the start-up hook. False when the program is to end
// (tk_exit_code() then says with what).
bool tk_open(const TkConfig& config, int argc, const char* const* argv);
// Handles the messages waiting (tests) / runs until the program ends.
void tk_pump();
int tk_loop();
// Calls the clean-up hook, closes every window and the clipboard; the exit
// code.
int tk_close();
// All three, for main.
int tk_run(const TkConfig& config, int argc, const char* const* argv);
bool tk_running();
int tk_exit_code();

// The program's command tail (OEM text) and its start-up file: the first
// word when it names an existing file, else empty.
const std::string& tk_command_tail();
const std::string& tk_startup_file();

// Ends the program after the event being handled; code is the exit code.
void tk_quit(int code = 0);
// The answer to a quit query: false keeps the program running.
void tk_answer_quit(bool mayEnd);
// Shows text in the fatal box and ends the program with exit code 1.
[[noreturn]] void tk_fatal(const char* text);

// ---- Windows ----------------------------------------------------------------
enum TkWindowKind : int { TK_WIN_PLAIN = 0, TK_WIN_VSCROLL = 1, TK_WIN_PROGRESS = 2 };
TkWin tk_task_window();
// rect in screen pixels; 0 when the window cannot be made.
TkWin tk_create_window(const RECT& rect, const char* title, int kind);
void tk_close_window(TkWin win);
void tk_set_title(TkWin win, const char* title);
RECT tk_client_rect(TkWin win);
// The screen area windows are laid out in: the task window's client area.
RECT tk_screen_rect();
enum TkMetric : int { TK_METRIC_BAR, TK_METRIC_FRAME };
int tk_metric(int which);
void tk_invalidate(TkWin win, const RECT* rect = nullptr);
void tk_update_now(TkWin win);
void tk_bring_to_front(TkWin win);
TkWin tk_focus_window();
void tk_scroll_lines(TkWin win, const RECT& rect, int lines, int lineHeight);
void tk_set_scroll(TkWin win, int min, int max, int pos);
void tk_caret_create(TkWin win, int width, int height);
void tk_caret_move(TkWin win, int x, int y);
void tk_caret_show(TkWin win, bool show);

// ---- Menus of the task window -----------------------------------------------
// A popup is named by 256 times its position plus 256 (512 the second).
void tk_menu_enable(int id, bool enable);
void tk_menu_check(int id, bool check);
void tk_menu_set_text(int id, const char* text);
void tk_menu_redraw();
std::string tk_menu_text(int id);
bool tk_menu_enabled(int id);

// ---- Dialogs and boxes --------------------------------------------------------
// The callback gets the control id: 0 when the dialog opens, 1 OK, 2
// Cancel, any other control; it returns 0 to close the dialog, 1 to keep it.
using TkDialogCallback = int (*)(TkWin dialog, int control);
// -1 when the dialog cannot be shown, else the id that closed it.
int tk_dialog(int resource, TkDialogCallback callback);
TkWin tk_dialog_modeless(int resource, TkDialogCallback callback);
// The about box of the configuration; -1 when it cannot be shown.
int tk_about();
void tk_dialog_close(TkWin dialog);
void tk_set_control_text(TkWin dialog, int id, const char* text);
std::string tk_control_text(TkWin dialog, int id);
void tk_enable_control(TkWin dialog, int id, bool enable);
void tk_show_control(TkWin dialog, int id, bool show);
void tk_set_check(TkWin dialog, int id, bool check);
bool tk_check(TkWin dialog, int id);
void tk_select_radio(TkWin dialog, int first, int last, int id);
void tk_select_edit(TkWin dialog, int id);

// A message box with OK; false when it could not be shown.
bool tk_message(const char* text);
// A question with "Yes", "No" and, when cancel is set, "Cancel": the
// index of the answer (0, 1, 2); -1 when the box cannot be shown.
int tk_ask(const char* text, bool cancel);
// The input box: prompt, an edit field of length characters; false for
// Cancel.
bool tk_input(const char* prompt, std::string& answer, int length);
void tk_beep();
// Busy cursor, nested; tk_show_cursor ends every level.
void tk_busy(bool on);
void tk_show_cursor();

// ---- Drawing --------------------------------------------------------------------
enum TkDrawMode : int { TK_DRAW_COPY, TK_DRAW_XOR, TK_DRAW_INVERT };
enum TkFontStyle : int { TK_FONT_PLAIN = 0, TK_FONT_BOLD = 1, TK_FONT_ITALIC = 2, TK_FONT_UNDERLINE = 4 };
struct TkTools {
  COLORREF pen = RGB(0, 0, 0);
  int penWidth = 1;
  COLORREF brush = RGB(255, 255, 255);
  COLORREF fore = RGB(0, 0, 0);
  COLORREF back = RGB(255, 255, 255);
  bool fixedPitch = true;  // the family: fixed pitch (the checker's grid) or proportional
  int fontSize = 10;       // points
  int fontStyle = TK_FONT_PLAIN;
  int mode = TK_DRAW_COPY;
};
void tk_set_tools(TkWin win, const TkTools& tools);
TkTools tk_get_tools(TkWin win);
void tk_draw_text(TkWin win, int x, int y, const char* text, int count = -1);
int tk_text_width(TkWin win, const char* text, int count = -1);
struct TkTextMetrics {
  int ascent, descent, leading;
};
TkTextMetrics tk_text_metrics(TkWin win);
void tk_move_to(TkWin win, int x, int y);
void tk_line_to(TkWin win, int x, int y);
void tk_draw_rect(TkWin win, const RECT& rect);
void tk_draw_round_rect(TkWin win, const RECT& rect, int ellipse);
void tk_invert_rect(TkWin win, const RECT& rect);
void tk_fill_rect(TkWin win, const RECT& rect);

// ---- Printing ---------------------------------------------------------------------
// The printer a job goes to: the default one of WIN.INI.
struct TkPrinter {
  std::string device, driver, port;
};
bool tk_default_printer(TkPrinter& out);
// The drawing target of the job that runs (the drawing calls take it as
// a window); 0 when the job could not start.
constexpr TkWin TK_PRINTER = 0xFFFF;
TkWin tk_print_start(const TkPrinter& printer, const char* jobName);
// The next band of the page in band; false once the page is done (or the
// job failed).
bool tk_print_band(RECT& band);
// Ends the page (when its bands have not) and the job; false when printing
// failed.
bool tk_print_end_page();
bool tk_print_end();

// ---- Clipboard ------------------------------------------------------------------------
enum TkClipFormat : int { TK_CLIP_TEXT = 1, TK_CLIP_APP = 2 };  // plain text, the toolkit's own "ABCD"
bool tk_clip_open();
void tk_clip_empty();
bool tk_clip_has(int format);
// The data, its size the string's (text ends at its first zero).
std::string tk_clip_get(int format);
bool tk_clip_put(int format, std::string_view data);
void tk_clip_close();

// ---- File dialogs and the current directory -----------------------------------------
// The file a dialog starts from and ends with: a directory (a DOS name
// ending in a backslash), a three-letter type used as the filter, a name.
struct TkFileChoice {
  std::string dir, type, name;
};
// The controls of the file dialogs' resources.
enum TkFileControl : int { TK_FILE_PROMPT = 100, TK_FILE_NAME = 101, TK_FILE_LIST = 102, TK_FILE_DIR = 103 };
// The choice in file and 2 for OK, 0 for Cancel (or no dialog); the
// current directory follows the directories chosen in the dialog.
int tk_open_file(TkFileChoice& file, const char* prompt);
int tk_save_file(TkFileChoice& file, const char* prompt);
// The current directory kept, changed and put back.
void tk_save_dir();
bool tk_change_dir(const std::string& dir);
void tk_restore_dir();
// A directory as a path string ending in a backslash; false when it does
// not fit the 79-character names.
bool tk_dir_to_path(const std::string& dir, std::string& path);
