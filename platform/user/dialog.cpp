// Dialogs: made from their templates, run modal or modeless, and the
// default answers of a dialog window.

#include "platform/dialog.h"

#include <map>
#include <memory>

#include "platform/controls.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "user/dialog_records.h"

namespace {

constexpr const char* kDialogClass = "VlmDialog";

// The map owns the records. An entry is added once the window exists and erased in WM_NCDESTROY,
// so a DialogRecord pointer is valid only until its window is destroyed.
std::map<HWND, std::unique_ptr<DialogRecord>> g_dialogs;

// Can be called before each dialog, as it does nothing when the class is already known. The extra
// window bytes hold the DWL_MSGRESULT slot that DefDlgProc writes.
void RegisterDialogClass() {
  WNDCLASS wc{};
  if (GetClassInfo(0, kDialogClass, &wc)) return;
  wc.style = CS_SAVEBITS;
  wc.lpfnWndProc = DefDlgProc;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.lpszClassName = kDialogClass;
  RegisterClass(&wc);
}

// Base units of a font: the average width of the letters and the height.
POINT BaseUnits(HFONT font) {
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = font ? SelectObject(dc, font) : 0;
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  int width = LOWORD(GetTextExtent(dc, kLetters, 52));
  if (old) SelectObject(dc, old);
  DeleteDC(dc);
  // The 52 letters divided by 26 give twice the average width, and adding 1 before halving rounds
  // to the nearest pixel. A width of 390 gives 15, then 16 / 2 = 8.
  int avg = (width / 26 + 1) / 2;
  return {avg > 0 ? avg : tm.tmAveCharWidth, tm.tmHeight};
}

// The brush is shared and remade only when the window colour changes. Callers must not delete it.
HBRUSH WindowBrush() {
  static HBRUSH brush = 0;
  static COLORREF made = 0xFFFFFFFF;
  COLORREF now = GetSysColor(COLOR_WINDOW);
  if (!brush || made != now) {
    if (brush) DeleteObject(brush);
    brush = CreateSolidBrush(now);
    made = now;
  }
  return brush;
}

bool AnswersDirectly(UINT msg) {
  // These answers are the procedure's return value itself.
  return msg == WM_CTLCOLOR || msg == WM_INITDIALOG || msg == WM_COMPAREITEM ||
         msg == 0x002E /* WM_VKEYTOITEM */ || msg == 0x002F /* WM_CHARTOITEM */ || msg == 0x0037 /* WM_QUERYDRAGICON */;
}

// Returns 0 if there is no template, if the window or one of its controls can't be made, or if the
// dialog is destroyed during WM_INITDIALOG. The record enters the map only after CreateWindowEx
// returns, so the procedure doesn't hear the messages sent during creation.
HWND MakeDialog(HINSTANCE inst, const DialogTemplate* t, HWND owner, DLGPROC proc, LPARAM param, bool modal) {
  if (!t) return 0;
  RegisterControlClasses();
  RegisterDialogClass();
  auto rec = std::make_unique<DialogRecord>();
  rec->proc = proc;
  rec->modal = modal;
  // Points become pixels at 96 to the inch, with 36 added to round to nearest: 8 points give (768
  // + 36) / 72 = 11. The negative height asks for character height rather than cell height.
  if (!t->fontName.empty()) {
    // Dialog fonts are bold, as the classic dialogs show them.
    rec->font = CreateFont(-((t->fontSize * 96 + 36) / 72), 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                           VARIABLE_PITCH | FF_SWISS, t->fontName.c_str());
  }
  rec->base = BaseUnits(rec->font);
  const POINT base = rec->base;
  // Edges are converted instead of sizes, so controls that touch in the template also touch in
  // pixels. With base.x 7, x 5 and cx 10, the edges are 35 / 4 = 8 and 105 / 4 = 26, a width of
  // 18, where the size alone would give 17.
  auto toPixels = [base](int x, int y, int cx, int cy) {
    RECT r{x, y, x + cx, y + cy};
    r.left = r.left * base.x / 4;
    r.right = r.right * base.x / 4;
    r.top = r.top * base.y / 8;
    r.bottom = r.bottom * base.y / 8;
    return r;
  };
  RECT r = toPixels(t->x, t->y, t->cx, t->cy);
  // The dialog's background is never painted over its controls.
  DWORD style = (t->style & ~WS_VISIBLE) | WS_CLIPCHILDREN;
  DWORD exStyle = t->exStyle | ((t->style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
  // Template coordinates count from the owner's client area, so popups are shifted to its place on
  // the screen. Children are already relative to their parent, and DS_ABSALIGN asks for screen
  // coordinates.
  if (owner && !(t->style & DS_ABSALIGN) && !(style & WS_CHILD)) {
    POINT o{0, 0};
    ClientToScreen(owner, &o);
    OffsetRect(&r, o.x, o.y);
  }
  std::string cls = t->className.empty() ? std::string(kDialogClass) : t->className;
  DialogRecord* raw = rec.get();
  HWND h = CreateWindowEx(exStyle, cls.c_str(), t->caption.c_str(), style, r.left, r.top, r.right - r.left,
                          r.bottom - r.top, owner, 0, inst, nullptr);
  if (!h) {
    // The record has not reached the map yet, so the cleanup in WM_NCDESTROY can't find this font
    // and it is freed here.
    if (raw->font) DeleteObject(raw->font);
    return 0;
  }
  raw->hwnd = h;
  g_dialogs[h] = std::move(rec);
  if (!t->menuName.empty()) {
    HMENU menu = LoadMenu(inst, t->menuName.c_str());
    if (menu) SetMenu(h, menu);
  }
  // The client area is what the template measures.
  RECT wr, cr;
  GetWindowRect(h, &wr);
  GetClientRect(h, &cr);
  // The difference between the outer and client sizes is what frame, caption and menu take. An
  // outer width of 308 around a client width of 300 adds 8. It is measured after SetMenu because
  // the menu takes height as well.
  int extraX = (wr.right - wr.left) - cr.right, extraY = (wr.bottom - wr.top) - cr.bottom;
  POINT at{wr.left, wr.top};
  if (style & WS_CHILD) ScreenToClient(GetParent(h), &at);
  MoveWindow(h, at.x, at.y, r.right - r.left + extraX, r.bottom - r.top + extraY, FALSE);
  for (const DialogControlTemplate& c : t->controls) {
    RECT cr2 = toPixels(c.x, c.y, c.cx, c.cy);
    HWND ctl = CreateWindowEx(c.exStyle, c.className.c_str(), c.text.c_str(), c.style | WS_CHILD, cr2.left, cr2.top,
                              cr2.right - cr2.left, cr2.bottom - cr2.top, h, HMENU(c.id), inst, nullptr);
    if (!ctl) {
      DestroyWindow(h);
      return 0;
    }
    if (raw->font) SendMessage(ctl, WM_SETFONT, raw->font, FALSE);
  }
  HWND first = GetNextDlgTabItem(h, 0, FALSE);
  // TRUE from the procedure asks for the default focus. The control is checked again because the
  // procedure may have destroyed it.
  if (SendMessage(h, WM_INITDIALOG, first, param) && first && IsWindow(first)) {
    SetFocus(first);
    if (SendMessage(first, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(first, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
  }
  if (!IsWindow(h)) return 0;
  // The focus the dialog was given comes back when it is activated.
  if (HWND f = GetFocus(); f && IsChild(h, f)) raw->lastFocus = f;
  // The window was created hidden and appears only now, when its controls and contents are ready.
  // A dialog already ended in WM_INITDIALOG is never shown here.
  if ((t->style & WS_VISIBLE) && !raw->ended) {
    ShowWindow(h, SW_SHOWNORMAL);
    UpdateWindow(h);
  }
  return h;
}

BOOL ModalDone(void* ctx) {
  HWND h = HWND(reinterpret_cast<std::uintptr_t>(ctx));
  DialogRecord* d = DialogFromHandle(h);
  if (!d || d->ended) return TRUE;
  // Before the loop waits, the owner hears that the dialog is idle.
  MSG m;
  HWND owner = GetWindow(h, GW_OWNER);
  // The owner is told only when the queue is empty; PM_NOREMOVE leaves a waiting message for the
  // loop.
  if (owner && !(DWORD(GetWindowLong(h, GWL_STYLE)) & DS_NOIDLEMSG) && !PeekMessage(&m, 0, 0, 0, PM_NOREMOVE))
    SendMessage(owner, WM_ENTERIDLE, WPARAM(MSGF_DIALOGBOX), LPARAM(h));
  // The owner's handler may have ended or destroyed the dialog, so the record is looked up again.
  d = DialogFromHandle(h);
  return !d || d->ended;
}

BOOL ModalTake(MSG* msg, void* ctx) {
  HWND h = HWND(reinterpret_cast<std::uintptr_t>(ctx));
  return IsWindow(h) && IsDialogMessage(h, msg);
}

}  // namespace

void RegisterControlClasses() {
  RegisterButtonClass();
  RegisterStaticClass();
  RegisterEditClass();
  RegisterListBoxClass();
  RegisterComboBoxClass();
}

// Returns null for windows without a record. Look the record up again after any call that can run
// a dialog procedure, since that may destroy the dialog.
DialogRecord* DialogFromHandle(HWND hwnd) {
  auto it = g_dialogs.find(hwnd);
  return it != g_dialogs.end() ? it->second.get() : nullptr;
}

BOOL IsDialogWindow(HWND hwnd) { return DialogFromHandle(hwnd) != nullptr; }

// The default colours are set first, so the parent's WM_CTLCOLOR handler can override them on the
// same DC. The returned brush belongs to the parent or to WindowBrush, not to the caller.
HBRUSH ControlColors(HWND control, HDC dc, WORD type) {
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  HWND parent = GetParent(control);
  LRESULT r = parent ? SendMessage(parent, WM_CTLCOLOR, dc, MAKELPARAM(control, type)) : 0;
  HBRUSH brush = HBRUSH(r);
  return brush ? brush : WindowBrush();
}

LRESULT DefDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The procedure hears the dialog's messages once the window is made.
  DialogRecord* d = DialogFromHandle(hDlg);
  if (d && d->proc && msg != WM_NCDESTROY) {
    // Cleared before each call, so a handled message that sets no result answers 0 and not the
    // value of an earlier message.
    SetWindowLong(hDlg, DWL_MSGRESULT, 0);
    BOOL handled = d->proc(hDlg, msg, wParam, lParam);
    // The procedure may have destroyed the dialog, and d would then point to a freed record.
    d = DialogFromHandle(hDlg);
    if (handled) return AnswersDirectly(msg) ? LRESULT(handled) : LRESULT(GetWindowLong(hDlg, DWL_MSGRESULT));
    // FALSE from WM_INITDIALOG means the procedure set the focus itself.
    if (msg == WM_INITDIALOG) return FALSE;
  }
  switch (msg) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(hDlg, IDCANCEL);
      // Closing is treated as pressing Cancel, so the procedure needs only one way out. A disabled
      // Cancel button blocks it; a missing one doesn't.
      if (!cancel || IsWindowEnabled(cancel)) PostMessage(hDlg, WM_COMMAND, IDCANCEL, CommandFromControl(cancel, BN_CLICKED));
      return 0;
    }
    case WM_CTLCOLOR:
      SetTextColor(HDC(wParam), GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(HDC(wParam), GetSysColor(COLOR_WINDOW));
      return WindowBrush();
    case WM_ERASEBKGND: {
      HDC dc = HDC(wParam);
      // The dialog asks itself for the colour, so its procedure can choose the background by
      // answering WM_CTLCOLOR.
      HBRUSH b = HBRUSH(SendMessage(hDlg, WM_CTLCOLOR, dc, MAKELPARAM(hDlg, CTLCOLOR_DLG)));
      RECT r;
      GetClientRect(hDlg, &r);
      FillRect(dc, &r, b ? b : WindowBrush());
      return 1;
    }
    case DM_GETDEFID:
      return d ? LRESULT(MAKELONG(d->defId, DC_HASDEFID)) : 0;
    case DM_SETDEFID:
      if (d) d->defId = wParam;
      return TRUE;
    case WM_NEXTDLGCTL: {
      // A nonzero low word in lParam means wParam is the control's handle. Otherwise wParam is a
      // direction: zero for the next tab stop, nonzero for the previous one.
      HWND to = LOWORD(LPARAM_LONG(lParam)) ? HWND(wParam) : GetNextDlgTabItem(hDlg, GetFocus(), wParam != 0);
      if (to) DialogSetFocus(hDlg, to);
      return 0;
    }
    case WM_SETFOCUS:
      // The remembered control may have been destroyed or moved elsewhere since, so it is checked
      // before use; the first tab stop is the fallback.
      if (d && d->lastFocus && IsWindow(d->lastFocus) && IsChild(hDlg, d->lastFocus)) {
        SetFocus(d->lastFocus);
      } else if (HWND first = GetNextDlgTabItem(hDlg, 0, FALSE)) {
        SetFocus(first);
      }
      return 0;
    case WM_ACTIVATE:
      if (d && LOWORD(wParam) == WA_INACTIVE) {
        HWND f = GetFocus();
        if (f && IsChild(hDlg, f)) d->lastFocus = f;
      }
      return DefWindowProc(hDlg, msg, wParam, lParam);
    case WM_NCDESTROY: {
      // Default handling runs first, while the record still exists. The font goes last because the
      // controls used it until they were destroyed.
      LRESULT r = DefWindowProc(hDlg, msg, wParam, lParam);
      auto it = g_dialogs.find(hDlg);
      if (it != g_dialogs.end()) {
        if (it->second->font) DeleteObject(it->second->font);
        g_dialogs.erase(it);
      }
      return r;
    }
    default:
      return DefWindowProc(hDlg, msg, wParam, lParam);
  }
}

HWND CreateDialog(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc) {
  return CreateDialogParam(inst, name, owner, proc, 0);
}

HWND CreateDialogParam(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  return MakeDialog(inst, GetDialogTemplate(inst, name), owner, proc, param, false);
}

int DialogBox(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc) {
  return DialogBoxParam(inst, name, owner, proc, 0);
}

int DialogBoxParam(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  return RunDialog(inst, GetDialogTemplate(inst, name), owner, proc, param, MSGF_DIALOGBOX);
}

int RunDialog(HINSTANCE inst, const DialogTemplate* t, HWND owner, DLGPROC proc, LPARAM param, int filterCode) {
  // Remembered so that an owner that was already disabled, perhaps by another dialog, is not
  // enabled at the end.
  bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  HWND h = MakeDialog(inst, t, owner, proc, param, true);
  if (!h) return -1;
  DialogRecord* d = DialogFromHandle(h);
  // EndDialog may already have been called from WM_INITDIALOG; the loop is then skipped and the
  // result is used directly.
  if (!d->ended) {
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    ShowWindow(h, SW_SHOWNORMAL);
    UpdateWindow(h);
    void* ctx = reinterpret_cast<void*>(std::uintptr_t(h));
    RunModalLoop({filterCode, ModalDone, ModalTake, ctx});
  }
  d = DialogFromHandle(h);
  // Without a record the dialog was destroyed during the loop and its result went with it, so -1
  // is returned, as when creation fails.
  int result = d ? d->result : -1;
  // The owner is enabled before the dialog is destroyed, because a disabled window can't take over
  // the activation and another application's window might come forward.
  if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(h)) DestroyWindow(h);
  if (owner && IsWindow(owner)) SetActiveWindow(owner);
  return result;
}

BOOL EndDialog(HWND hDlg, int result) {
  DialogRecord* d = DialogFromHandle(hDlg);
  if (!d) return FALSE;
  // Only marks and hides the dialog. For a modal one, ModalDone then sees the flag and RunDialog
  // destroys the window; a modeless one stays alive until its own code destroys it.
  d->ended = true;
  d->result = result;
  ShowWindow(hDlg, SW_HIDE);
  return TRUE;
}

HFONT GetDialogFont(HWND hDlg) {
  DialogRecord* d = DialogFromHandle(hDlg);
  return d ? d->font : HFONT(0);
}

void MapDialogRect(HWND hDlg, RECT* rect) {
  DialogRecord* d = DialogFromHandle(hDlg);
  if (!d || !rect) return;
  // Four horizontal units make one base width and eight vertical units one base height. With a
  // base of 8 by 16, a right of 40 becomes 80 and a bottom of 20 becomes 40.
  rect->left = rect->left * d->base.x / 4;
  rect->right = rect->right * d->base.x / 4;
  rect->top = rect->top * d->base.y / 8;
  rect->bottom = rect->bottom * d->base.y / 8;
}

POINT FontBaseUnits(HFONT font) { return BaseUnits(font); }

LONG GetDialogBaseUnits() {
  // Measured once, on the first call, with the default font of a new DC. The width goes into the
  // low word and the height into the high word.
  static POINT units = BaseUnits(0);
  return LONG(MAKELONG(WORD(units.x), WORD(units.y)));
}
