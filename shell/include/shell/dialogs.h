// The dialog framework: the wrappers every dialog goes through (help hook,
// reflow timer, dialog context), the shared subclass procedures of the
// dialogs' controls, the routes by which they reach the dialog they belong
// to, and table-driven field validation.
#pragma once

#include <span>

#include "platform/dialog.h"
#include "platform/types.h"
#include "platform/window.h"
#include "shell/commands.h"

// ---- Wrappers and the dialog context ---------------------------------------

// What the framework needs of the frame window's reflow timer; null while
// the frame has no timer.
struct ReflowTimerHooks {
  bool (*running)() = nullptr;
  void (*stop)() = nullptr;
  void (*start)() = nullptr;
};

constexpr int kModalDialogDepth = 16;

struct DialogFrameworkState {
  // The class procedures of the system controls, learned once.
  WNDPROC ButtonClassProc = nullptr;
  WNDPROC EditClassProc = nullptr;
  WNDPROC StaticClassProc = nullptr;
  WNDPROC ListClassProc = nullptr;
  bool SubclassesMade = false;
  // The contexts of the modal dialogs that are up, innermost last.
  const CommandEntry* ModalContexts[kModalDialogDepth] = {};
  int ModalDepth = 0;
  // The modeless dialog that is open and its row.
  HWND ModelessDialog = 0;
  const CommandEntry* ModelessContext = nullptr;
  ReflowTimerHooks ReflowTimer{};
  // The icon bar that dialogs move beside; 0 while there is none.
  HWND IconBar = 0;
};
extern DialogFrameworkState Dialogs;
// Forgets the class procedures, the contexts and the routes.
void ResetDialogFramework();

// The dialog's end value; -1 when it could not be made.
int RunModalDialog(HINSTANCE instance, LPCSTR dialogTemplate, HWND owner, DLGPROC procedure);
HWND CreateModelessDialog(HINSTANCE instance, LPCSTR dialogTemplate, HWND owner, DLGPROC procedure);
// Clears *dialog and lowers the modal level; the caller destroys the window.
void EndModelessDialog(DLGPROC procedure, HWND* dialog);
// The first row with the template becomes the context; none has it: unchanged.
void SetDialogContext(WORD dialogTemplate);
// The command id of the dialog that is up; 0 for none.
WORD DialogContextId();

// The dispatcher's dialog step for a row with a dialog: runs it with the
// row as its context and gives its end value. What the dialog pushed on
// the argument queue is dropped unless it ended with a positive value; a
// dialog that cannot be made is reported (message 739) and gives -1.
LONG RunCommandDialog(const CommandEntry& row, HWND owner);

// Makes the class procedures known (on first use) and frees them at the end.
void InitDialogSubclasses(HINSTANCE instance);
void FreeDialogSubclasses();
// Subclasses one control (by its class) or every control of a dialog with
// the shared procedures; a dialog procedure calls it on WM_INITDIALOG.
void SubclassControl(HWND control);
void SubclassDialogControls(HWND dialog);

LRESULT EDITPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT LISTPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT BUTTONPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT STATICPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Shows (flags 0x02) or hides and disables a group of controls: from the
// control id up to, not including, id + 1 in window order; with 0x04 only
// the control itself.
constexpr WORD kGroupShow = 0x02;
constexpr WORD kGroupSingle = 0x04;
void ShowControlGroup(HWND dialog, WORD firstId, WORD flags);
// Paints a unit button now: the symbol glyph and the button's text.
void PaintUnitButton(HWND button);
// Moves a dialog to the right of the icon bar when it covers it, as far as
// the screen's edge allows.
void MoveDialogBesideIconBar(HWND dialog);

// ---- Routes to the dialog a control belongs to -----------------------------

// What a control hands to its dialog, by the dialog context and its id.
enum class RouteKind : BYTE {
  TakeOver,      // every message goes to the route instead (buttons, edits)
  EditKeys,      // WM_KEYDOWN and WM_CHAR of an edit go to the route instead
  ColourBar,     // Left and Right on a colour bar: wParam the key
  RulerScroll,   // each repeat of a held ruler arrow: wParam the repeat count
  Paint,         // WM_PAINT of a static, before its class procedure
  Pick,          // a click on a static picture
  FunctionKey,   // F2-F16 but F10 in a list: wParam the key
};
using ControlRouteProc = LRESULT (*)(HWND dialog, HWND control, UINT message, WPARAM wParam, LPARAM lParam);
// context 0: in any context that has no route of its own for the control.
struct ControlRoute {
  WORD context;
  WORD firstId;
  WORD lastId;
  RouteKind kind;
  ControlRouteProc proc;
};
constexpr int kControlRouteMax = 96;
// FALSE when the table is full (nothing added).
BOOL AddControlRoutes(std::span<const ControlRoute> routes);
void RemoveControlRoutes(WORD context);
const ControlRoute* FindControlRoute(WORD context, WORD id, RouteKind kind);

// How many times the held button has repeated.
int ButtonRepeatCount();

// ---- Field validation --------------------------------------------------------

constexpr BYTE kValidateByTrigger = 0x01;  // keyed by the triggering control's id
constexpr BYTE kValidateFixedUnit = 0x02;
constexpr BYTE kValidateWraps = 0x04;
constexpr int kFieldInvalid = 1;
constexpr int kFieldValid = 2;

struct FieldValidator;
using FieldValidatorProc = int (*)(FieldValidator* record, WORD triggerId);
struct FieldValidator {
  BYTE flags;
  HWND field;
  // The unit button's window; with kValidateFixedUnit the unit code; with
  // kValidateByTrigger the id of the triggering control.
  WORD unit;
  FieldValidatorProc validator;
  short maximum;
  short minimum;
  FieldValidator* next;
  HLOCAL block;  // the fixed local block the record lives in
};

// A zeroed record, not yet linked; null (the user told) on out of memory.
FieldValidator* NewFieldValidator();
// Links a record at the end of the current list.
void AddFieldValidator(FieldValidator* record);
// An integer field of the dialog, min..max; null on out of memory.
FieldValidator* AddIntegerValidator(HWND dialog, int fieldId, short minimum, short maximum, BYTE flags);
void FreeFieldValidators();
FieldValidator* FindFieldValidator(HWND dialog, int controlId);
// Runs the validators of the focused field, then the one keyed by the
// trigger; *result (and the return) 1 invalid, 2 valid.
int ValidateField(HWND focus, int* result, WORD triggerId);
int ValidateIntegerField(FieldValidator* record, WORD triggerId);
