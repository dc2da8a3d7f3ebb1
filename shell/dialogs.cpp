// The wrappers of the program's dialogs: modal and modeless dialogs with the
// help hook armed and the reflow timer quiet, the dialog context with the
// contexts of nested dialogs, the dispatcher's dialog step, control groups,
// the unit button and the routes of controls to their dialog.
#include "shell/dialogs.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/gdi.h"
#include "platform/display.h"
#include "platform/font.h"
#include "platform/memory.h"
#include "platform/module.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "services/messages.h"
#include "shell/argqueue.h"
#include "shell/startup.h"

DialogFrameworkState Dialogs;

namespace {

constexpr WORD kHelpOutOfMemory = 1005;
constexpr WORD kEndRowTemplate = 1108;
constexpr BYTE kUnitGlyph = 147;

struct RouteTableState {
  std::array<ControlRoute, kControlRouteMax> Rows{};
  int Count = 0;
};
RouteTableState Routes;

void RaiseModalLevel() {
  if (++App.ModalLevel == 1) StartHelpHook();
}
void LowerModalLevel() {
  if (--App.ModalLevel <= 0) EndHelpHook();
}

// The first row of the table with the template; the end row counts when
// asked (its template names a dialog too).
const CommandEntry* RowOfTemplate(WORD dialogTemplate, bool withEndRow) {
  for (const CommandEntry& row : CommandTable()) {
    if (row.id == 0) return withEndRow && row.dialogTemplate == dialogTemplate ? &row : nullptr;
    if (row.dialogTemplate == dialogTemplate) return &row;
  }
  return nullptr;
}

// After a modal dialog: the context of the dialog under it, else that of
// the open modeless dialog, else none.
void RestoreOuterContext() {
  if (Dialogs.ModalDepth > 0)
    DialogContext = Dialogs.ModalContexts[Dialogs.ModalDepth - 1];
  else
    DialogContext = Dialogs.ModelessDialog ? Dialogs.ModelessContext : nullptr;
}

}  // namespace

void ResetDialogFramework() {
  Dialogs = DialogFrameworkState{};
  Routes = RouteTableState{};
  DialogContext = nullptr;
}

WORD DialogContextId() { return DialogContext ? DialogContext->id : 0; }

void InitDialogSubclasses(HINSTANCE instance) {
  if (Dialogs.SubclassesMade) return;
  struct Learned {
    const char* className;
    WNDPROC* proc;
  };
  const Learned classes[] = {{"button", &Dialogs.ButtonClassProc},
                             {"edit", &Dialogs.EditClassProc},
                             {"static", &Dialogs.StaticClassProc},
                             {"listbox", &Dialogs.ListClassProc}};
  for (const Learned& c : classes) {
    HWND probe = CreateWindow(c.className, "", WS_POPUP, 0, 0, 1, 1, 0, 0, instance, nullptr);
    if (!probe) return;
    *c.proc = GetWindowProc(probe);
    DestroyWindow(probe);
  }
  MakeProcInstance(EDITPROC, instance);
  MakeProcInstance(BUTTONPROC, instance);
  MakeProcInstance(STATICPROC, instance);
  MakeProcInstance(LISTPROC, instance);
  Dialogs.SubclassesMade = true;
}

void FreeDialogSubclasses() {
  if (!Dialogs.SubclassesMade) return;
  FreeProcInstance(EDITPROC);
  FreeProcInstance(BUTTONPROC);
  FreeProcInstance(STATICPROC);
  FreeProcInstance(LISTPROC);
  Dialogs.SubclassesMade = false;
}

void SubclassControl(HWND control) {
  char name[16] = "";
  GetClassName(control, name, sizeof name);
  struct Pair {
    const char* className;
    WNDPROC classProc;
    WNDPROC ours;
  };
  const Pair pairs[] = {{"button", Dialogs.ButtonClassProc, BUTTONPROC},
                        {"edit", Dialogs.EditClassProc, EDITPROC},
                        {"static", Dialogs.StaticClassProc, STATICPROC},
                        {"listbox", Dialogs.ListClassProc, LISTPROC}};
  for (const Pair& p : pairs) {
    // Only a control still on its class's own procedure: never twice.
    if (lstrcmpi(name, p.className) == 0 && p.classProc && GetWindowProc(control) == p.classProc) {
      SetWindowProc(control, p.ours);
      return;
    }
  }
}

void SubclassDialogControls(HWND dialog) {
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) SubclassControl(c);
}

int RunModalDialog(HINSTANCE instance, LPCSTR dialogTemplate, HWND owner, DLGPROC procedure) {
  const ReflowTimerHooks& timer = Dialogs.ReflowTimer;
  bool timerRan = timer.running && timer.running();
  if (timerRan && timer.stop) timer.stop();
  InitDialogSubclasses(instance);
  RaiseModalLevel();
  DLGPROC instanceProc = MakeProcInstance(procedure, instance);
  bool stacked = Dialogs.ModalDepth < kModalDialogDepth;
  if (stacked) Dialogs.ModalContexts[Dialogs.ModalDepth++] = DialogContext;
  int result = DialogBox(instance, dialogTemplate, owner, instanceProc);
  if (stacked) --Dialogs.ModalDepth;
  FreeProcInstance(instanceProc);
  LowerModalLevel();
  RestoreOuterContext();
  if (timerRan && timer.running && !timer.running() && timer.start) timer.start();
  return result;
}

HWND CreateModelessDialog(HINSTANCE instance, LPCSTR dialogTemplate, HWND owner, DLGPROC procedure) {
  InitDialogSubclasses(instance);
  RaiseModalLevel();
  if (IS_INTRESOURCE(dialogTemplate)) {
    if (const CommandEntry* row = RowOfTemplate(WORD(reinterpret_cast<std::uintptr_t>(dialogTemplate)), true))
      DialogContext = row;
  }
  HWND dialog = CreateDialog(instance, dialogTemplate, owner, procedure);
  Dialogs.ModelessDialog = dialog;
  Dialogs.ModelessContext = dialog ? DialogContext : nullptr;
  return dialog;
}

void EndModelessDialog(DLGPROC procedure, HWND* dialog) {
  if (dialog) {
    if (*dialog == Dialogs.ModelessDialog) {
      Dialogs.ModelessDialog = 0;
      Dialogs.ModelessContext = nullptr;
      // Its commands' rules no longer apply once it is gone.
      RestoreOuterContext();
    }
    *dialog = 0;
  }
  FreeProcInstance(procedure);
  LowerModalLevel();
}

void SetDialogContext(WORD dialogTemplate) {
  if (const CommandEntry* row = RowOfTemplate(dialogTemplate, false)) DialogContext = row;
}

LONG RunCommandDialog(const CommandEntry& row, HWND owner) {
  DWORD mark = ArgQueueMark();
  // A local block taken and given back at once: the dialog finds the room.
  if (HLOCAL probe = LocalAlloc(LMEM_FIXED, 1024)) LocalFree(probe);
  DialogContext = &row;
  LONG result = RunModalDialog(Startup.Instance, MAKEINTRESOURCE(row.dialogTemplate), owner, row.dialogProc);
  // A dialog that did not end with a positive value hands nothing on: what
  // it pushed would be popped by the next handler as its own.
  if (result <= 0) DropArgsSince(mark);
  if (result == -1) ShowResMessage(owner, kMsgOutOfSystemMemory, kMbIconStop, kHelpOutOfMemory);
  return result;
}

void ShowControlGroup(HWND dialog, WORD firstId, WORD flags) {
  HWND first = GetDlgItem(dialog, firstId);
  if (!first) return;
  HWND end = 0;
  if (!(flags & kGroupSingle)) {
    end = GetDlgItem(dialog, firstId + 1);
    if (!end) return;
  }
  for (HWND c = first; c && c != end; c = GetWindow(c, GW_HWNDNEXT)) {
    if (flags & kGroupShow) {
      EnableWindow(c, TRUE);
      ShowWindow(c, SW_SHOW);
      UpdateWindow(c);
    } else {
      // Straight into the style: hidden and disabled without a repaint.
      DWORD style = DWORD(GetWindowLong(c, GWL_STYLE));
      SetWindowLong(c, GWL_STYLE, LONG((style & ~WS_VISIBLE) | WS_DISABLED));
    }
    if (flags & kGroupSingle) break;
  }
}

void PaintUnitButton(HWND button) {
  ValidateRect(button, nullptr);
  HDC dc = GetDC(button);
  if (!dc) return;
  RECT client;
  GetClientRect(button, &client);
  HBRUSH background = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  FillRect(dc, &client, background);
  DeleteObject(background);
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  SetTextColor(dc, Startup.WindowTextColour);
  SetBkMode(dc, TRANSPARENT);
  if (Startup.SymbolFont) {
    HGDIOBJ old = SelectObject(dc, Startup.SymbolFont);
    RECT glyphBox{1, 2, 14, 18};
    char glyph = char(kUnitGlyph);
    ExtTextOut(dc, 1, 2, ETO_CLIPPED, &glyphBox, &glyph, 1, nullptr);
    SelectObject(dc, old);
  }
  char text[32] = "";
  GetWindowText(button, text, sizeof text);
  TextOut(dc, 15, 2, text, lstrlen(text));
  ReleaseDC(button, dc);
}

void MoveDialogBesideIconBar(HWND dialog) {
  if (!Dialogs.IconBar || !IsWindow(Dialogs.IconBar)) return;
  RECT bar, box;
  GetWindowRect(Dialogs.IconBar, &bar);
  GetWindowRect(dialog, &box);
  if (bar.right < box.left) return;
  // Unsigned: a dialog already past the screen's edge moves by the overlap.
  WORD room = WORD(ScreenWidth() - box.right);
  WORD overlap = WORD(bar.right - box.left + 1);
  WORD by = std::min(room, overlap);
  SetWindowPos(dialog, 0, box.left + by, box.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL AddControlRoutes(std::span<const ControlRoute> routes) {
  if (Routes.Count + int(routes.size()) > kControlRouteMax) return FALSE;
  for (const ControlRoute& r : routes) Routes.Rows[std::size_t(Routes.Count++)] = r;
  return TRUE;
}

void RemoveControlRoutes(WORD context) {
  int kept = 0;
  for (int i = 0; i < Routes.Count; ++i)
    if (Routes.Rows[std::size_t(i)].context != context) Routes.Rows[std::size_t(kept++)] = Routes.Rows[std::size_t(i)];
  Routes.Count = kept;
}

const ControlRoute* FindControlRoute(WORD context, WORD id, RouteKind kind) {
  const ControlRoute* anyContext = nullptr;
  for (int i = 0; i < Routes.Count; ++i) {
    const ControlRoute& r = Routes.Rows[std::size_t(i)];
    if (r.kind != kind || id < r.firstId || id > r.lastId || !r.proc) continue;
    if (context && r.context == context) return &r;
    if (r.context == 0 && !anyContext) anyContext = &r;
  }
  return anyContext;
}
