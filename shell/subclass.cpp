// The shared subclass procedures of the dialogs' controls: validation on
// Tab, Enter and clicks, the text of a field selected on focus, buttons
// that repeat while held, and the keys, paints and clicks that controls
// hand to the dialog they belong to by the dialog context.
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/display.h"
#include "platform/message.h"
#include "platform/queue.h"
#include "platform/user.h"
#include "platform/window.h"
#include "shell/dialogs.h"

namespace {

constexpr WORD kNoteEditId = 20;
constexpr WORD kFirstColourBar = 25590;
constexpr WORD kLastColourBar = 25594;
constexpr WORD kStyleList1 = 25350;
constexpr WORD kStyleList2 = 25351;
constexpr WORD kRulerLeft = 25700;
constexpr WORD kRulerRight = 25750;
constexpr WORD kFacingNext = 25575;
constexpr WORD kFacingPrevious = 25576;
constexpr WORD kAboutRelease = 25605;
constexpr WORD kAboutPicture = 6300;
constexpr WORD kAboutSecret = 6301;
constexpr UINT kRepeatTimer = 1;
constexpr UINT kRepeatFirstMs = 200;
constexpr UINT kRepeatFastMs = 35;
constexpr UINT kRulerFirstMs = 35;
constexpr UINT kRulerFastMs = 15;

struct SubclassState {
  // The next focus of a field comes from a click into it: keep the caret.
  bool FocusFromMouse = false;
  // The button being held and how many times it repeated.
  HWND RepeatButton = 0;
  int RepeatCount = 0;
};
SubclassState Subclass;

WORD IdOf(HWND hwnd) { return WORD(GetDlgCtrlID(hwnd)); }

// The focused field checked, triggered by this control: false (and a beep)
// when it holds what it must not.
bool FocusedFieldValid(HWND control) {
  // Starting from valid means that a focus ValidateField gives no verdict on does not hold the
  // user back.
  int result = kFieldValid;
  ValidateField(GetFocus(), &result, IdOf(control));
  if (result != kFieldInvalid) return true;
  MessageBeep(0);
  return false;
}

LRESULT CallRoute(const ControlRoute* route, HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  return route->proc(GetParent(control), control, message, wParam, lParam);
}

// A route of the context itself (the any-context routes do not take over).
const ControlRoute* OwnRoute(WORD id, RouteKind kind) {
  // FindControlRoute may answer with a route meant for any context, whose own context is 0.
  // Comparing the contexts weeds those out, and a current context of 0 finds nothing here.
  WORD context = DialogContextId();
  const ControlRoute* r = FindControlRoute(context, id, kind);
  return r && context && r->context == context ? r : nullptr;
}

// The two ids count as ruler arrows in the page and frame layout contexts alone; elsewhere the
// same ids repeat at the ordinary pace.
bool IsRulerArrow(WORD id) {
  WORD context = DialogContextId();
  return (context == kCmdPageLayout || context == kCmdFrameLayout) && (id == kRulerLeft || id == kRulerRight);
}

bool PointerOver(HWND hwnd) {
  POINT pt{};
  GetCursorPos(&pt);
  ScreenToClient(hwnd, &pt);
  RECT client;
  GetClientRect(hwnd, &client);
  return pt.x >= client.left && pt.x < client.right && pt.y >= client.top && pt.y < client.bottom;
}

// One tick of a held button. The first three come at the slow interval and later ones at the fast
// one: nominally 200, 400 and 600 ms after the press and then every 35 ms, or 35, 70 and 105 and
// then every 15 for a ruler arrow. Sliding off the button stops the timer until the next press.
LRESULT ButtonTimer(HWND hwnd) {
  WORD id = IdOf(hwnd);
  if (!PointerOver(hwnd)) {
    KillTimer(hwnd, kRepeatTimer);
    return 0;
  }
  bool ruler = IsRulerArrow(id);
  int was = Subclass.RepeatCount++;
  // The route gets the count after its increase, so the first tick passes 1.
  if (ruler)
    if (const ControlRoute* r = OwnRoute(id, RouteKind::RulerScroll))
      CallRoute(r, hwnd, WM_TIMER, WPARAM(Subclass.RepeatCount), 0);
  // Setting the same timer id again replaces the interval and does not start a second timer.
  if (was == 2) SetTimer(hwnd, kRepeatTimer, ruler ? kRulerFastMs : kRepeatFastMs, nullptr);
  return 0;
}

}  // namespace

int ButtonRepeatCount() { return Subclass.RepeatCount; }

LRESULT EDITPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WORD id = IdOf(hwnd);
  WORD context = DialogContextId();
  // This test comes before all the rest, so a route for any context gets the whole message stream
  // of the field, focus and validation included.
  if (id == kNoteEditId) {
    const ControlRoute* note = FindControlRoute(0, kNoteEditId, RouteKind::TakeOver);
    if (note && note->context == 0) return CallRoute(note, hwnd, message, wParam, lParam);
  }
  if (context == kCmdFindReplace && (message == WM_KEYDOWN || message == WM_CHAR))
    if (const ControlRoute* r = OwnRoute(id, RouteKind::EditKeys)) return CallRoute(r, hwnd, message, wParam, lParam);
  HWND dialog = GetParent(hwnd);
  switch (message) {
    case WM_SETFOCUS: {
      LRESULT result = CallWindowProc(Dialogs.EditClassProc, hwnd, message, wParam, lParam);
      // The text is selected after the class procedure has taken the focus. A click skips this,
      // since selecting everything would undo the caret position the user chose.
      if (!Subclass.FocusFromMouse) SendMessage(hwnd, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
      Subclass.FocusFromMouse = false;
      return result;
    }
    // Asking for all keys keeps the dialog manager from acting on Tab, Enter and Escape, so the
    // cases below have to do its work and can validate first.
    case WM_GETDLGCODE:
      return DLGC_WANTTAB | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
      if (wParam == VK_TAB) {
        // Shift turns the step backwards: WM_NEXTDLGCTL takes 1 for the previous control and 0 for
        // the next.
        if (FocusedFieldValid(hwnd)) PostMessage(dialog, WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
        return 0;
      }
      break;
    case WM_CHAR:
      // The key press has already moved the focus on; the character that follows it must not reach
      // the text.
      if (wParam == '\t') return 0;
      if (wParam == '\r') {
        if (FocusedFieldValid(hwnd)) PostMessage(dialog, WM_COMMAND, IDOK, 0);
        return 0;
      }
      // Leaving by Escape runs no check here, so a bad entry does not keep the user in the dialog.
      if (wParam == 0x1B) {
        if (HWND cancel = GetDlgItem(dialog, IDCANCEL)) SetFocus(cancel);
        PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The check is on the field being left, not on this one. If it fails, the click is swallowed
      // and the focus stays where the mistake is.
      if (GetFocus() != hwnd) {
        if (!FocusedFieldValid(hwnd)) return 0;
        Subclass.FocusFromMouse = true;
      }
      break;
    default:
      break;
  }
  return CallWindowProc(Dialogs.EditClassProc, hwnd, message, wParam, lParam);
}

LRESULT LISTPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WORD id = IdOf(hwnd);
  // F10 is left out of the range, as Windows uses it for the menu bar. Without a route of its own
  // the key goes on to the list.
  if (message == WM_KEYDOWN && DialogContextId() == kCmdChangeTemplate && (id == kStyleList1 || id == kStyleList2) &&
      wParam >= VK_F2 && wParam <= VK_F16 && wParam != VK_F10) {
    if (const ControlRoute* r = OwnRoute(id, RouteKind::FunctionKey)) return CallRoute(r, hwnd, message, wParam, lParam);
  }
  if ((message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) && !FocusedFieldValid(hwnd)) return 0;
  return CallWindowProc(Dialogs.ListClassProc, hwnd, message, wParam, lParam);
}

LRESULT BUTTONPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WORD id = IdOf(hwnd);
  WORD context = DialogContextId();
  // In these two contexts a route replaces the whole procedure for its button, so neither the
  // check on clicks nor the repeat timer below applies to it.
  if (context == kCmdIcons || context == kCmdDraftOptions)
    if (const ControlRoute* r = OwnRoute(id, RouteKind::TakeOver)) return CallRoute(r, hwnd, message, wParam, lParam);
  HWND dialog = GetParent(hwnd);
  bool colourBar = id >= kFirstColourBar && id <= kLastColourBar;
  switch (message) {
    case WM_GETDLGCODE:
      // Without this the dialog manager would use the arrows to move between controls, and the
      // colour bars would not see them.
      if (colourBar || (context == kCmdAbout && id == IDOK)) return DLGC_WANTARROWS | DLGC_WANTCHARS;
      break;
    case WM_KEYDOWN:
      if (colourBar && (wParam == VK_LEFT || wParam == VK_RIGHT)) {
        if (const ControlRoute* r = OwnRoute(id, RouteKind::ColourBar)) CallRoute(r, hwnd, message, wParam, lParam);
      } else if (context == kCmdFacingPagesDialog && (id == IDCANCEL || id == kFacingNext || id == kFacingPrevious) &&
                 (wParam == VK_NEXT || wParam == VK_PRIOR)) {
        // Page Down and Page Up act as presses of the next and previous buttons, whichever of the
        // three buttons has the focus.
        PostMessage(dialog, WM_COMMAND, wParam == VK_NEXT ? kFacingNext : kFacingPrevious, 0);
        return 0;
      }
      break;
    case WM_CHAR:
      if (context == kCmdAbout && id == IDOK && (wParam == 'R' || wParam == 'r'))
        ShowControlGroup(dialog, kAboutRelease, kGroupShow | kGroupSingle);
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!FocusedFieldValid(hwnd)) return 0;
      Subclass.RepeatButton = hwnd;
      Subclass.RepeatCount = 0;
      // Each press starts its count at 0 and its timer at the slow interval; ButtonTimer speeds it
      // up.
      SetTimer(hwnd, kRepeatTimer, IsRulerArrow(id) ? kRulerFirstMs : kRepeatFirstMs, nullptr);
      break;
    case WM_TIMER:
      if (wParam == kRepeatTimer) return ButtonTimer(hwnd);
      break;
    case WM_LBUTTONUP:
      KillTimer(hwnd, kRepeatTimer);
      break;
    case WM_DESTROY:
      // A button can be destroyed while it is held, so the timer and the remembered handle are
      // dropped here too.
      KillTimer(hwnd, kRepeatTimer);
      if (Subclass.RepeatButton == hwnd) Subclass.RepeatButton = 0;
      break;
    default:
      break;
  }
  return CallWindowProc(Dialogs.ButtonClassProc, hwnd, message, wParam, lParam);
}

LRESULT STATICPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WORD id = IdOf(hwnd);
  WORD context = DialogContextId();
  if (message == WM_PAINT) {
    // The class procedure still runs after the route. This lookup also accepts routes for any
    // context, unlike OwnRoute.
    if (const ControlRoute* r = FindControlRoute(context, id, RouteKind::Paint)) CallRoute(r, hwnd, message, wParam, lParam);
  } else if (message == WM_NCHITTEST && (GetAsyncKeyState(VK_LBUTTON) & 0x8000)) {
    // A plain static is transparent to the mouse and gets no button messages, so a hit test while
    // the left button is down stands in for the click.
    if (id == kAboutPicture) {
      bool all = (GetKeyState(VK_CONTROL) & 0x8000) && (GetKeyState(VK_SHIFT) & 0x8000) && (GetKeyState(VK_MENU) & 0x8000);
      if (all) {
        HWND secret = GetDlgItem(GetParent(hwnd), kAboutSecret);
        EnableWindow(secret, TRUE);
        InvalidateRect(secret, nullptr, TRUE);
        return 1;
      }
    } else {
      // Returning 1, which is HTCLIENT, ends the hit test without calling the route.
      if (!FocusedFieldValid(hwnd)) return 1;
      if (const ControlRoute* r = OwnRoute(id, RouteKind::Pick)) CallRoute(r, hwnd, message, wParam, lParam);
    }
  }
  return CallWindowProc(Dialogs.StaticClassProc, hwnd, message, wParam, lParam);
}
