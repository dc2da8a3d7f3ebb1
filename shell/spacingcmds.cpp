// Text > Spacing: the line-spacing commands over the selection, and the
// Custom Line Spacing dialog that asks for an exact height.
#include "shell/spacingcmds.h"

#include <algorithm>
#include <cstdint>

#include "engine/charfont.h"
#include "engine/codes.h"
#include "engine/document.h"
#include "engine/spacingcodes.h"
#include "engine/streams.h"
#include "platform/dialog.h"
#include "platform/message.h"
#include "platform/user.h"
#include "shell/argqueue.h"
#include "shell/clicker.h"
#include "shell/dialogs.h"
#include "shell/effectcmds.h"
#include "shell/measure.h"
#include "shell/selformat.h"
#include "view/commandids.h"

namespace {

// Sets the line spacing of the selection, either to a fixed kind or to an exact height in twips.
// The menu commands turn their id into a spacing code and hand it to LineSpacingOperation. For an
// exact height, CHARSPACEPROC shows the present spacing as a measurement and on OK pushes the
// twips on the argument queue, from which CmdCustomSpacing pops and checks them before running the
// same operation.
short SpacingOfCommand(WORD id) {
  switch (id) {
    case kCmdSingleSpacing: return kSpacingCodeSingle;
    case kCmdOneAndHalfSpacing: return kSpacingCodeOneAndHalf;
    case kCmdDoubleSpacing: return kSpacingCodeDouble;
    default: return 0;
  }
}

// The measurement in the unit button's unit, at least one twip.
int ValidateSpacingAmount(FieldValidator* record, WORD trigger) {
  if (ValidateMeasureField(record, trigger) == kFieldInvalid) return kFieldInvalid;
  char name[32] = "", text[kMeasureTextMax * 2] = "";
  GetWindowText(HWND(record->unit), name, sizeof name);
  GetWindowText(record->field, text, sizeof text);
  // The basic check has passed by now; converting to twips lets one range test serve whatever unit
  // the button shows.
  WORD twips = ParseMeasure(text, ParseUnitName(name));
  return twips >= 1 && twips <= WORD(kSpacingAmountMax) ? kFieldValid : kFieldInvalid;
}

// A stored unit that is none is taken as inches.
BYTE ShownUnit(BYTE stored) { return stored >= kUnitInches && stored <= kUnitPoints ? stored : kUnitInches; }

// The dialog keeps the current unit only as the button's text, so it is read back from there each
// time.
BYTE ButtonUnit(HWND dialog) {
  char name[32] = "";
  GetDlgItemText(dialog, kIdSpacingUnit, name, sizeof name);
  return ShownUnit(ParseUnitName(name));
}

WORD ReadSpacingAmount(HWND dialog) {
  char text[kMeasureTextMax * 2] = "";
  GetDlgItemText(dialog, kIdSpacingAmount, text, sizeof text);
  return ParseMeasure(text, ButtonUnit(dialog));
}

}  // namespace

HLOCAL SpacingDialogStyle() {
  HLOCAL shown = Selection.ShownStyle;
  // The shown style is used only if its handle is still in the style list, because the callers
  // read the record through it; otherwise the default style stands in.
  for (HLOCAL h = Document.StyleList; shown && h; h = Rec<StyleRecord>(h)->next)
    if (h == shown) return shown;
  return DefaultStyle();
}

// Gives the height to show first. If the style's font has a height of 200 and leading of 41,
// single is 241, one and a half is 241 * 3 / 2 = 361 and double is 482; a positive
// selectionSpacing such as 300 is shown as it is. With 0 the style's own spacing decides.
WORD InitialSpacingAmount(short selectionSpacing, HLOCAL style) {
  TEXTMETRIC metrics{};
  GetStyleFontMetrics(style, nullptr, &metrics);
  long single = long(metrics.tmHeight) + metrics.tmExternalLeading;
  short value = selectionSpacing;
  if (value == 0) {
    const StyleRecord* s = style ? Rec<StyleRecord>(style) : nullptr;
    BYTE flags = s ? s->spacingFlags : kSpacingSingle;
    // A custom flag without a positive height is passed over, and the other flags decide, with
    // single as the last resort.
    if (s && (flags & kSpacingCustom) && s->customLineSpacing > 0) return WORD(s->customLineSpacing);
    value = (flags & kSpacingDouble) ? kSpacingCodeDouble : (flags & kSpacingOneAndHalf) ? kSpacingCodeOneAndHalf : kSpacingCodeSingle;
  }
  long amount = value == kSpacingCodeOneAndHalf ? single * 3 / 2 : value == kSpacingCodeDouble ? single * 2 : value > 0 ? value : single;
  return WORD(std::clamp<long>(amount, 1, kSpacingAmountMax));
}

LONG CmdLineSpacing(HINSTANCE, HWND, WORD id, LPARAM, LONG) {
  short value = SpacingOfCommand(id);
  // The value 0 is meant for kCmdRevertSpacing alone; any other id that yields it is turned away.
  if (!value && id != kCmdRevertSpacing) return 0;
  RunFormattingCommand(&LineSpacingOperation, &value);
  return 1;
}

LONG CmdCustomSpacing(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  std::int16_t amount = 0;
  // The dialog pushes a height in twips, or -1 for one it could not read.
  if (!PopArgInt(&amount) || (amount != -1 && (amount < 1 || amount > kSpacingAmountMax))) {
    // What is left in the queue is dropped, so that a later command does not pop it as its own
    // argument. A 0 ends here too, as that value belongs to the revert command.
    ClearArgQueue();
    return -2;
  }
  short value = amount;
  RunFormattingCommand(&LineSpacingOperation, &value);
  return 1;
}

BOOL CHARSPACEPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SubclassDialogControls(dialog);
      FieldValidator* v = AddMeasureValidator(dialog, kIdSpacingAmount, kIdSpacingUnit, 0);
      if (!v) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      // Replaces the validator just installed, so that the range in twips is checked as well as
      // the measurement.
      v->validator = ValidateSpacingAmount;
      // Must run before CodeScan.ScanSpacing is read below, so that the amount belongs to the
      // present selection.
      GetSelectionFormat();
      HLOCAL style = SpacingDialogStyle();
      BYTE unit = ShownUnit(style ? Rec<StyleRecord>(style)->customSpacingUnit : kUnitPoints);
      SetMeasureField(dialog, 0, kIdSpacingUnit, kIdSpacingAmount, unit, InitialSpacingAmount(CodeScan.ScanSpacing, style));
      SetFocus(GetDlgItem(dialog, kIdSpacingAmount));
      // FALSE keeps the focus just set; TRUE would let the dialog manager move it.
      return FALSE;
    }
    case WM_COMMAND: {
      WORD notification = CommandNotification(lParam);
      switch (wParam) {
        case kIdSpacingUp:
        case kIdSpacingDown:
          if (notification == kClickerStepCode)
            SpinMeasure(dialog, kIdSpacingUnit, kIdSpacingAmount, wParam == kIdSpacingUp ? kSpinUp : kSpinDown);
          return TRUE;
        case kIdSpacingUnit: {
          // The same distance shown in the next unit.
          BYTE unit = ButtonUnit(dialog);
          WORD twips = ReadSpacingAmount(dialog);
          BYTE next = CycleUnit(unit);
          // Text that cannot be read stays as typed, and only the unit's name changes.
          if (twips == kMeasureInvalid) {
            char name[32] = "";
            LoadUnitName(name, next);
            SetDlgItemText(dialog, kIdSpacingUnit, name);
          } else {
            SetMeasureField(dialog, 0, kIdSpacingUnit, kIdSpacingAmount, next, twips);
          }
          return TRUE;
        }
        case IDOK: {
          WORD twips = ReadSpacingAmount(dialog);
          short amount = twips == kMeasureInvalid || twips < 1 || twips > WORD(kSpacingAmountMax) ? -1 : short(twips);
          FreeFieldValidators();
          // The result is 1 only when the amount was queued, so 1 means that there is an argument
          // for CmdCustomSpacing to pop.
          EndDialog(dialog, PushArgInt(amount) ? 1 : 0);
          return TRUE;
        }
        case IDCANCEL:
          FreeFieldValidators();
          EndDialog(dialog, 0);
          return TRUE;
        default: return FALSE;
      }
    }
    default: return FALSE;
  }
}
