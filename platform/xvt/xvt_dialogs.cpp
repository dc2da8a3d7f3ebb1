// The toolkit's dialogs from resources with their callbacks, the controls'
// calls, and the message, question and input boxes, the beep and the busy
// cursor.
#include <cstring>
#include <string>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/program.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "platform/xvt.h"
#include "xvt/xvt_internal.h"

using xvt::g_state;

namespace {

// The callbacks of the open dialogs.
std::map<HWND, TkDialogCallback> g_callbacks;

// Recognises the button by its caption, with or without the mnemonic ampersand, so no control id
// has to be reserved for it. A caption too long for the 16 bytes is cut and then matches neither
// text.
bool IsHelpButton(HWND dlg, int id) {
  char text[16] = {};
  GetDlgItemText(dlg, id, text, sizeof text);
  return std::strcmp(text, "Help") == 0 || std::strcmp(text, "&Help") == 0;
}

// The one way out for both kinds of dialog. The callback entry goes first, so messages sent during
// the teardown no longer reach the callback. A modal dialog must end through EndDialog, which
// makes id the result of tk_dialog; a modeless one is destroyed and has no result.
void CloseDialog(HWND dlg, int id, bool modeless) {
  g_callbacks.erase(dlg);
  if (modeless) {
    std::erase(g_state.modeless, dlg);
    DestroyWindow(dlg);
  } else {
    EndDialog(dlg, id);
  }
}

BOOL DialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam, bool modeless) {
  switch (msg) {
    case WM_INITDIALOG: {
      // The callback travels as the last argument of the create call and arrives only with this
      // message, so it is stored under the dialog's handle for the commands that follow.
      auto cb = reinterpret_cast<TkDialogCallback>(lParam);
      g_callbacks[dlg] = cb;
      // Id 0 is the opening call, where a callback fills its controls. If it returns 0 the dialog
      // closes at once; a modeless window is then gone before CreateDialogParam returns.
      if (cb && cb(dlg, 0) == 0) CloseDialog(dlg, 0, modeless);
      return TRUE;
    }
    case WM_COMMAND: {
      WORD note = CommandNotification(lParam);
      // Only clicks and list selections count as commands. Other notifications, such as an edit
      // field gaining focus or changing, would otherwise look to the callback like a press of that
      // control. It gets the id alone, so it cannot tell a single click in a list from a double
      // click.
      if (note != BN_CLICKED && note != LBN_SELCHANGE && note != LBN_DBLCLK) return FALSE;
      int id = int(wParam);
      auto it = g_callbacks.find(dlg);
      TkDialogCallback cb = it == g_callbacks.end() ? nullptr : it->second;
      // Nonzero keeps the dialog open. Without a callback, OK and Cancel close it and other
      // controls do nothing.
      int keep = cb ? cb(dlg, id) : (id == IDOK || id == IDCANCEL ? 0 : 1);
      if (!keep) CloseDialog(dlg, id, modeless);
      return TRUE;
    }
    // Closing from the system menu does not ask the callback; the dialog ends as if cancelled.
    case WM_CLOSE: CloseDialog(dlg, IDCANCEL, modeless); return TRUE;
    default: return FALSE;
  }
}

BOOL ModalProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) { return DialogProc(dlg, msg, wParam, lParam, false); }
BOOL ModelessProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DialogProc(dlg, msg, wParam, lParam, true);
}

// The about box: OK closes it, its "Help" button calls the help viewer.
int AboutCallback(TkWin dlg, int id) {
  if (id == 0 || id == IDOK || id == IDCANCEL) return id == 0 ? 1 : 0;
  if (IsHelpButton(dlg, id) && g_state.config.help) g_state.config.help();
  return 1;
}

// Callbacks receive no user pointer, so the question reaches InputCallback through this single
// shared instance. The answer pointer refers to the caller's string and is used only while
// tk_dialog runs.
struct InputBox {
  const char* prompt;
  std::string* answer;
  int length;
} g_input;

// The caller's string is both the starting text and the result. It is written on OK alone, so
// Cancel leaves it as it was.
int InputCallback(TkWin dlg, int id) {
  if (id == 0) {
    SetDlgItemText(dlg, 100, g_input.prompt);
    // The limit holds for typing only; a longer starting answer set from the program is still
    // shown whole.
    SendDlgItemMessage(dlg, 101, EM_LIMITTEXT, WPARAM(g_input.length), 0);
    SetDlgItemText(dlg, 101, g_input.answer->c_str());
    tk_select_edit(dlg, 101);
    return 1;
  }
  if (id == IDOK) *g_input.answer = tk_control_text(dlg, 101);
  return id == IDOK || id == IDCANCEL ? 0 : 1;
}

}  // namespace

int tk_dialog(int resource, TkDialogCallback callback) {
  // A dialog nobody can see or close is cancelled.
  if (g_state.unattended) return IDCANCEL;
  return DialogBoxParam(ProgramInstance(), MAKEINTRESOURCE(WORD(resource)), g_state.task, ModalProc,
                        reinterpret_cast<LPARAM>(callback));
}

// Returns 0 both when the window cannot be created and when the callback refuses the opening call.
TkWin tk_dialog_modeless(int resource, TkDialogCallback callback) {
  HWND dlg = CreateDialogParam(ProgramInstance(), MAKEINTRESOURCE(WORD(resource)), g_state.task, ModelessProc,
                               reinterpret_cast<LPARAM>(callback));
  // A handle alone is not enough: the callback may have closed the dialog during creation, and a
  // dead handle must not enter the modeless list.
  if (dlg && IsWindow(dlg)) {
    g_state.modeless.push_back(dlg);
    ShowWindow(dlg, SW_SHOW);
    UpdateWindow(dlg);
    return dlg;
  }
  return 0;
}

// For dialogs from tk_dialog_modeless only, since it takes the DestroyWindow path. The callback is
// not asked, and a handle already closed is ignored.
void tk_dialog_close(TkWin dialog) {
  if (dialog && IsWindow(dialog)) CloseDialog(dialog, IDCANCEL, true);
}

// Gives -1 when the program has no about box configured, else the id that closed the box.
int tk_about() { return g_state.config.aboutBox ? tk_dialog(g_state.config.aboutBox, AboutCallback) : -1; }

void tk_set_control_text(TkWin dialog, int id, const char* text) {
  if (dialog) SetDlgItemText(dialog, id, text);
}

std::string tk_control_text(TkWin dialog, int id) {
  if (!dialog) return {};
  HWND item = GetDlgItem(dialog, id);
  if (!item) return {};
  // One extra byte holds the terminator: for "abc" the buffer is 4 bytes, GetWindowText returns 3,
  // and the resize drops the zero again.
  std::string text(size_t(GetWindowTextLength(item)) + 1, '\0');
  int n = GetWindowText(item, text.data(), int(text.size()));
  text.resize(size_t(n));
  return text;
}

void tk_enable_control(TkWin dialog, int id, bool enable) {
  if (HWND item = dialog ? GetDlgItem(dialog, id) : 0) EnableWindow(item, enable);
}

void tk_show_control(TkWin dialog, int id, bool show) {
  if (HWND item = dialog ? GetDlgItem(dialog, id) : 0) ShowWindow(item, show ? SW_SHOW : SW_HIDE);
}

void tk_set_check(TkWin dialog, int id, bool check) {
  if (dialog) CheckDlgButton(dialog, id, check ? BST_CHECKED : 0);
}

// The third, greyed state of a three-state box counts as not checked.
bool tk_check(TkWin dialog, int id) { return dialog && IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void tk_select_radio(TkWin dialog, int first, int last, int id) {
  if (dialog) CheckRadioButton(dialog, first, last, id);
}

void tk_select_edit(TkWin dialog, int id) {
  HWND item = dialog ? GetDlgItem(dialog, id) : 0;
  if (!item) return;
  SetFocus(item);
  // Start and end are packed into lParam, 0 in the low word and 0x7FFF in the high one; an end
  // past the text selects up to its last character.
  SendMessage(item, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
}

bool tk_message(const char* text) {
  if (g_state.unattended) {
    xvt::SayUnattended(text);
    return true;
  }
  return MessageBox(g_state.task, text, g_state.config.title, MB_OK) != 0;
}

// Returns 0 for Yes, 1 for No, 2 for Cancel and -1 when the box gave none of these.
int tk_ask(const char* text, bool cancel) {
  // Unattended, the answer that changes nothing: Cancel, else No.
  if (g_state.unattended) {
    xvt::SayUnattended(text);
    return cancel ? 2 : 1;
  }
  int r = MessageBox(g_state.task, text, g_state.config.title, (cancel ? MB_YESNOCANCEL : MB_YESNO) | MB_ICONQUESTION);
  switch (r) {
    case IDYES: return 0;
    case IDNO: return 1;
    case IDCANCEL: return 2;
    default: return -1;
  }
}

// True only when OK closed the box. Unattended, the prompt is reported and tk_dialog then answers
// Cancel, so the result is false and the answer stays unchanged.
bool tk_input(const char* prompt, std::string& answer, int length) {
  if (g_state.unattended) xvt::SayUnattended(prompt);
  if (!g_state.config.inputBox) return false;
  g_input = {prompt, &answer, length};
  return tk_dialog(g_state.config.inputBox, InputCallback) == IDOK;
}

void tk_beep() { MessageBeep(0); }

void tk_busy(bool on) {
  // Busy calls nest: after on, on, off the count is 1 and the wait cursor stays. A surplus off is
  // held at 0, so it cannot cancel a later on.
  g_state.busy = on ? g_state.busy + 1 : std::max(0, g_state.busy - 1);
  SetCursor(LoadCursor(0, MAKEINTRESOURCE(g_state.busy ? IDC_WAIT : IDC_ARROW)));
}

// Drops all nested busy calls at once, unlike tk_busy(false), which takes back one.
void tk_show_cursor() {
  g_state.busy = 0;
  SetCursor(LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW)));
}
