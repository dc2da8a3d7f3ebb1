// The keyboard interface of dialogs: Tab and the arrows move the focus,
// Enter and Escape give the default and the Cancel commands, letters with
// "&" before them reach their controls.

#include "platform/controls.h"
#include "user/dialog_records.h"

namespace {

// With a message the control can answer for that very key; without one it tells its general kind.
// No window gives 0, which matches none of the code tests.
UINT CodeOf(HWND h, MSG* msg) {
  return h ? UINT(SendMessage(h, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg))) : 0;
}

bool IsPushButton(UINT code) { return code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON); }

// The push button that looks like the default one follows the focus: the
// focused push button, else the dialog's default.
void ShowDefault(HWND hDlg, HWND focus) {
  DialogRecord* d = DialogFromHandle(hDlg);
  HWND def = IsPushButton(CodeOf(focus, nullptr)) ? focus : (d ? GetDlgItem(hDlg, d->defId) : HWND(0));
  for (HWND c = GetWindow(hDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    // Each button tells its present look, and only those whose look must change get BM_SETSTYLE,
    // so moving between edit fields repaints no button.
    UINT code = CodeOf(c, nullptr);
    if (!IsPushButton(code)) continue;
    bool wantDefault = c == def;
    if (wantDefault != bool(code & DLGC_DEFPUSHBUTTON))
      SendMessage(c, BM_SETSTYLE, wantDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  }
}

BYTE Upper(BYTE c) {
  if (c >= 'a' && c <= 'z') return BYTE(c - 'a' + 'A');
  // The accented letters of the ANSI set lie 0x20 above their capitals: 0xE9 becomes 0xC9. 0xF7 is
  // the division sign and has no capital.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return BYTE(c - 0x20);
  return c;
}

BYTE MnemonicOf(HWND h) {
  char text[256] = {};
  GetWindowText(h, text, sizeof text);
  for (const char* p = text; *p; ++p) {
    if (*p != '&') continue;
    // A doubled "&" is a literal one, so "Save && E&xit" gives 'X'. A lone "&" at the end gives 0,
    // the same as no mnemonic.
    if (p[1] == '&') {
      ++p;
      continue;
    }
    return Upper(BYTE(p[1]));
  }
  return 0;
}

bool Mnemonic(HWND hDlg, BYTE ch) {
  BYTE key = Upper(ch);
  // Key 0 would match every control without a mnemonic.
  if (!key) return false;
  HWND start = GetFocus();
  std::vector<HWND> all;
  for (HWND c = GetWindow(hDlg, GW_CHILD); c && all.size() < 1000; c = GetWindow(c, GW_HWNDNEXT)) all.push_back(c);
  // Looked for after the focus first, so that a letter used twice goes round.
  std::size_t from = 0;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i] == start) from = i + 1;
  for (std::size_t k = 0; k < all.size(); ++k) {
    // With 5 controls and the focus on index 2, the order is 3, 4, 0, 1, 2: the focused control
    // comes last. If the focus is not on a direct child, the search starts at 0.
    HWND c = all[(from + k) % all.size()];
    if (!(GetWindowLong(c, GWL_STYLE) & WS_VISIBLE) || !IsWindowEnabled(c)) continue;
    UINT code = CodeOf(c, nullptr);
    DWORD style = DWORD(GetWindowLong(c, GWL_STYLE));
    // The style bits mean different things in each class, so SS_NOPREFIX is tested only once the
    // control has said it is a static. Its "&" is then plain text.
    if ((code & DLGC_STATIC) && (style & SS_NOPREFIX)) continue;
    if (MnemonicOf(c) != key) continue;
    if ((code & DLGC_STATIC) || ((code & DLGC_BUTTON) && (style & BS_TYPEMASK) == BS_GROUPBOX)) {
      // A label hands its letter to the control after it.
      HWND next = GetNextDlgTabItem(hDlg, c, FALSE);
      if (next) DialogSetFocus(hDlg, next);
      return true;
    }
    if (code & DLGC_BUTTON || IsPushButton(code) || (code & DLGC_RADIOBUTTON)) {
      DialogSetFocus(hDlg, c);
      ClickButton(c);
      return true;
    }
    DialogSetFocus(hDlg, c);
    return true;
  }
  return false;
}

void Command(HWND hDlg, int id) {
  HWND h = GetDlgItem(hDlg, id);
  // A disabled button blocks its command, but a missing one does not: Escape sends IDCANCEL even
  // to a dialog without a Cancel button.
  if (h && !IsWindowEnabled(h)) return;
  SendMessage(hDlg, WM_COMMAND, WPARAM(id), CommandFromControl(h, BN_CLICKED));
}

}  // namespace

void DialogSetFocus(HWND hDlg, HWND to) {
  if (!to || !IsWindow(to)) return;
  // Recorded first: setting the focus may activate the dialog, which then
  // gives the focus to the control it remembers.
  if (DialogRecord* d = DialogFromHandle(hDlg)) d->lastFocus = to;
  SetFocus(to);
  // The end lies past the usual text length; the edit field cuts it to its text, which selects
  // everything and puts the caret at the end.
  if (CodeOf(to, nullptr) & DLGC_HASSETSEL) SendMessage(to, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
  ShowDefault(hDlg, to);
}

BOOL IsDialogMessage(HWND hDlg, MSG* msg) {
  // FALSE leaves the message to the caller. After TRUE it has been consumed or dispatched here, so
  // the caller must not dispatch it again.
  if (!msg || !IsWindow(hDlg) || (msg->hwnd != hDlg && !IsChild(hDlg, msg->hwnd))) return FALSE;
  HWND focus = GetFocus();
  // A focus outside this dialog counts as none; Tab then goes to the first usable tab stop, or to
  // the last with Shift.
  if (focus && focus != hDlg && !IsChild(hDlg, focus)) focus = 0;
  switch (msg->message) {
    case WM_KEYDOWN: {
      UINT code = CodeOf(msg->hwnd == hDlg ? HWND(0) : msg->hwnd, msg);
      // Leaving the switch sends the key on to the control through the dispatch at the end.
      if (code & DLGC_WANTALLKEYS) break;
      BYTE vk = BYTE(msg->wParam);
      bool shift = GetKeyState(VK_SHIFT) & 0x8000;
      if (vk == VK_TAB && !(code & DLGC_WANTTAB)) {
        DialogSetFocus(hDlg, GetNextDlgTabItem(hDlg, focus, shift));
        return TRUE;
      }
      if ((vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN) && !(code & DLGC_WANTARROWS) && focus) {
        HWND next = GetNextDlgGroupItem(hDlg, focus, vk == VK_LEFT || vk == VK_UP);
        if (next && next != focus) {
          DialogSetFocus(hDlg, next);
          // Arrowing onto a radio button also selects it, since ClickButton does what a mouse
          // click would.
          if (CodeOf(next, nullptr) & DLGC_RADIOBUTTON) ClickButton(next);
        }
        return TRUE;
      }
      if (vk == VK_RETURN) {
        DialogRecord* d = DialogFromHandle(hDlg);
        // Enter presses the focused push button if there is one, and otherwise the default id kept
        // in the record.
        int id = IsPushButton(CodeOf(focus, nullptr)) ? GetDlgCtrlID(focus) : (d ? d->defId : IDOK);
        Command(hDlg, id);
        return TRUE;
      }
      if (vk == VK_ESCAPE) {
        Command(hDlg, IDCANCEL);
        return TRUE;
      }
      break;
    }
    case WM_CHAR: {
      UINT code = CodeOf(msg->hwnd == hDlg ? HWND(0) : msg->hwnd, msg);
      if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) break;
      BYTE ch = BYTE(msg->wParam);
      if (ch == '\t' || ch == '\r' || ch == 0x1B) return TRUE;
      if (ch != ' ' && Mnemonic(hDlg, ch)) return TRUE;
      break;
    }
    case WM_SYSCHAR:
      // Unlike WM_CHAR, this does not ask the control's dialog code, so Alt with a letter works
      // even while an edit field has the focus.
      if (Mnemonic(hDlg, BYTE(msg->wParam))) return TRUE;
      break;
    default:
      break;
  }
  TranslateMessage(msg);
  DispatchMessage(msg);
  return TRUE;
}
