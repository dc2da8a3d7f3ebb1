// Frame > Graphics Scaling: the dialog that sizes the selected frame's
// picture (its natural size, the frame's picture area, a percentage or a
// size of its own), inverts, merges and rotates it, and the command that
// stores what it chose.
#include "shell/scalecmd.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "docfile/pictures.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/framelists.h"
#include "engine/picturescale.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/message.h"
#include "platform/user.h"
#include "picture/piclib.h"
#include "shell/argqueue.h"
#include "shell/clicker.h"
#include "shell/dialogs.h"
#include "shell/measure.h"
#include "view/framepaint.h"
#include "view/mapping.h"
#include "view/pichost.h"

namespace {

// Runs the scaling dialog and the command that applies its result. InitScaleDialog finds the
// selected picture frame and loads ScaleDialog, the state the handlers share; FRAMESCALEPROC then
// sends clicks and typing to helpers that recompute the shown width and height. On OK the fields
// are validated and PushResults queues six arguments, which CmdGraphicsScaling pops in the same
// order, checks again and stores in the frame. The dialog itself does not write the scaling, so
// the command must check values that did not come from it.
constexpr WORD kSizingModes = kScaleOriginal | kScaleFit | kScalePercent | kScaleCustom;
// The command refuses a mode with a bit outside this mask.
constexpr WORD kModeBits = kSizingModes | kScaleKeepProportions | kScaleInvert | kScaleMerge;
constexpr int kRotationMax = 359;

// The dialog's state while it is up.
struct ScaleDialogState {
  HLOCAL frame = 0;
  HLOCAL layout = 0;
  // Serves as the ratio for proportional sizes, so neither side may be 0; NaturalPictureSize keeps
  // both at 1 or more.
  PictureSize natural{1, 1};
  // Field texts set by the dialog itself are no typing.
  bool filling = false;
};
// There is a single state, so only one such dialog can be up at a time.
ScaleDialogState ScaleDialog;

long Clamp(long v, long lo, long hi) { return std::clamp(v, lo, hi); }

// A unit outside the known range is shown as inches, be it stored in a frame or parsed from the
// button.
BYTE ShownUnit(BYTE stored) { return stored >= kUnitInches && stored <= kUnitPoints ? stored : kUnitInches; }

// The button's caption is the dialog's only record of the current unit, so the unit is parsed back
// from it each time.
BYTE ButtonUnit(HWND dialog) {
  char name[32] = "";
  GetDlgItemText(dialog, kIdScaleUnit, name, sizeof name);
  return ShownUnit(ParseUnitName(name));
}

// Twips of a size field in the unit button's unit; kMeasureInvalid for
// bad text.
WORD ReadSide(HWND dialog, int id) {
  char text[kMeasureTextMax * 2] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  return ParseMeasure(text, ButtonUnit(dialog));
}

// A side below 0 or above the limit is shown as the limit.
WORD ShownSide(long twips) { return WORD(twips < 0 || twips > kPictureSideMax ? kPictureSideMax : twips); }

void ShowSize(HWND dialog, PictureSize size, BYTE unit) {
  // Setting a field's text sends EN_CHANGE at once; without the flag FRAMESCALEPROC would take it
  // for typing and switch the mode to Custom.
  ScaleDialog.filling = true;
  SetMeasureField(dialog, 0, kIdScaleUnit, kIdScaleWidth, unit, ShownSide(size.width));
  SetMeasureField(dialog, 0, kIdScaleUnit, kIdScaleHeight, unit, ShownSide(size.height));
  ScaleDialog.filling = false;
}

void ShowSize(HWND dialog, PictureSize size) { ShowSize(dialog, size, ButtonUnit(dialog)); }

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) != 0; }

// Relies on the four radio button ids being consecutive, and falls back to Original when none is
// checked.
int CheckedMode(HWND dialog) {
  for (int id = kIdScaleOriginal; id <= kIdScaleCustom; ++id)
    if (Checked(dialog, id)) return id;
  return kIdScaleOriginal;
}

// The percentage is used only when switching on; switching off empties the field, so a stale
// number is not shown beside another mode.
void EnablePercent(HWND dialog, bool on, WORD percent) {
  for (int id : {kIdScalePercentField, kIdScalePercentUp, kIdScalePercentDown})
    EnableWindow(GetDlgItem(dialog, id), on);
  ScaleDialog.filling = true;
  if (on)
    SetDlgItemInt(dialog, kIdScalePercentField, percent, FALSE);
  else
    SetDlgItemText(dialog, kIdScalePercentField, "");
  ScaleDialog.filling = false;
}

// The proportional other side of a width (or, byHeight, of a height).
long OtherSide(long side, bool byHeight) {
  const PictureSize& n = ScaleDialog.natural;
  return byHeight ? ProportionalSize(n, 0, side).width : ProportionalSize(n, side, 0).height;
}

PictureSize FitSize(HWND dialog) {
  RECT area{};
  GetFrameInteriorRect(GetViewDC(), ScaleDialog.frame, &area, 2);
  // The absolute value makes the result independent of the direction in which the view's axes run,
  // and the minimum keeps a collapsed frame from giving a side of 0.
  long w = std::max(kPictureSideMin, std::abs(long(area.right) - area.left));
  long h = std::max(kPictureSideMin, std::abs(long(area.bottom) - area.top));
  if (Checked(dialog, kIdScaleKeepProportions)) return ProportionalSize(ScaleDialog.natural, w, h);
  return {w, h};
}

// 0 when the field holds no percentage.
int ReadPercent(HWND dialog) {
  BOOL ok = FALSE;
  UINT p = GetDlgItemInt(dialog, kIdScalePercentField, &ok, FALSE);
  return ok && p >= 1 && p <= UINT(kScalePercentMax) ? int(p) : 0;
}

// Division drops fractions, so keeping proportions can shift a side slightly: 50 percent of 1001
// by 333 is 500 by 166, and with the ratio kept 498 by 166.
PictureSize PercentSize(HWND dialog, int percent) {
  const PictureSize& n = ScaleDialog.natural;
  long w = n.width * percent / 100, h = n.height * percent / 100;
  // A 0 must not go on to ProportionalSize, which would take it as a side to work out.
  if (w == 0) w = kPictureSideMin;
  if (h == 0) h = kPictureSideMin;
  if (Checked(dialog, kIdScaleKeepProportions)) return ProportionalSize(n, w, h);
  return {w, h};
}

// An unusable percentage leaves the shown sizes alone.
void ShowPercentSize(HWND dialog) {
  if (int p = ReadPercent(dialog)) ShowSize(dialog, PercentSize(dialog, p));
}

// Custom has no size of its own to show, so the texts in the fields stay as the starting point.
void ChooseMode(HWND dialog, int id) {
  CheckRadioButton(dialog, kIdScaleOriginal, kIdScaleCustom, id);
  const FrameRecord& f = *Rec<FrameRecord>(ScaleDialog.frame);
  // The percent field must be filled before ShowPercentSize reads it below. A stored percentage
  // out of range starts at 100.
  EnablePercent(dialog, id == kIdScalePercent, f.percentage >= 1 && f.percentage <= kScalePercentMax ? f.percentage : 100);
  if (id == kIdScaleOriginal) ShowSize(dialog, ScaleDialog.natural);
  if (id == kIdScaleFit) ShowSize(dialog, FitSize(dialog));
  if (id == kIdScalePercent) ShowPercentSize(dialog);
}

// Maintain Aspect Ratio is offered for a width only while the height it
// would give fits a field.
void OfferKeepProportions(HWND dialog, long width) {
  // A box already checked is never disabled here, so the user can still clear it.
  if (Checked(dialog, kIdScaleKeepProportions)) return;
  EnableWindow(GetDlgItem(dialog, kIdScaleKeepProportions), OtherSide(width, false) <= kPictureSideMax);
}

// A side: text in the unit, not 0; with Maintain Aspect Ratio the other
// side it gives must fit a field too.
int ValidateSide(FieldValidator* record, WORD trigger) {
  // Takes the place of the validator that AddMeasureValidator installs, so the ordinary measure
  // check has to be called from here.
  if (ValidateMeasureField(record, trigger) == kFieldInvalid) return kFieldInvalid;
  HWND dialog = GetParent(record->field);
  bool isHeight = record->field == GetDlgItem(dialog, kIdScaleHeight);
  WORD twips = ReadSide(dialog, isHeight ? kIdScaleHeight : kIdScaleWidth);
  if (twips == kMeasureInvalid || twips == 0) return kFieldInvalid;
  // The typed side may fit while its partner does not: with a natural size of 1000 by 4000, a
  // width asks for four times as much height.
  if (Checked(dialog, kIdScaleKeepProportions)) return OtherSide(twips, isHeight) <= kPictureSideMax ? kFieldValid : kFieldInvalid;
  if (!isHeight) OfferKeepProportions(dialog, twips);
  return kFieldValid;
}

// With Maintain Aspect Ratio the other side follows the one that changed.
void FollowSide(HWND dialog, int id) {
  if (!Checked(dialog, kIdScaleKeepProportions)) return;
  WORD twips = ReadSide(dialog, id);
  // Bad or zero text leaves the other side untouched; refusing it is the validator's task.
  if (twips == kMeasureInvalid || twips == 0) return;
  bool byHeight = id == kIdScaleHeight;
  long other = OtherSide(twips, byHeight);
  if (other > kPictureSideMax) return;
  // This also runs when a side loses the focus in another mode, where an unguarded change would
  // switch the dialog to Custom.
  ScaleDialog.filling = true;
  SetMeasureField(dialog, 0, kIdScaleUnit, byHeight ? kIdScaleWidth : kIdScaleHeight, ButtonUnit(dialog), ShownSide(other));
  ScaleDialog.filling = false;
}

// Original needs no case, since the natural size already has its own proportions. In Custom the
// width leads, and clearing the box changes nothing because FollowSide then returns at once.
void KeepProportionsSwitched(HWND dialog) {
  int mode = CheckedMode(dialog);
  if (mode == kIdScaleFit) ShowSize(dialog, FitSize(dialog));
  if (mode == kIdScalePercent) ShowPercentSize(dialog);
  if (mode == kIdScaleCustom) FollowSide(dialog, kIdScaleWidth);
}

void CycleShownUnit(HWND dialog) {
  BYTE unit = ButtonUnit(dialog);
  // Both sides are read in the old unit before the caption changes; read afterwards, the same
  // digits would mean another length.
  WORD w = ReadSide(dialog, kIdScaleWidth), h = ReadSide(dialog, kIdScaleHeight);
  BYTE next = CycleUnit(unit);
  // With a side that does not parse there is nothing to convert, so only the caption moves on and
  // the typed texts stay.
  if (w == kMeasureInvalid || h == kMeasureInvalid) {
    char name[32] = "";
    LoadUnitName(name, next);
    SetDlgItemText(dialog, kIdScaleUnit, name);
    return;
  }
  ShowSize(dialog, {w, h}, next);
}

// A field whose text is refused keeps the dialog up, with the focus.
bool FieldRefused(HWND dialog, int id) {
  FieldValidator* v = FindFieldValidator(dialog, id);
  // The validator is run directly with IDOK as its trigger. A field without a validator counts as
  // accepted.
  if (!v || v->validator(v, IDOK) != kFieldInvalid) return false;
  MessageBeep(0);
  SetFocus(GetDlgItem(dialog, id));
  return true;
}

// The order of the pushes must match the pops in CmdGraphicsScaling. The sides travel as text with
// the unit beside them, and the command parses them again.
bool PushResults(HWND dialog) {
  static constexpr WORD kModeOfButton[] = {kScaleOriginal, kScaleFit, kScalePercent, kScaleCustom};
  int button = CheckedMode(dialog);
  // The table is indexed by distance from the first button, so its order must follow the ids.
  WORD mode = kModeOfButton[button - kIdScaleOriginal];
  if (Checked(dialog, kIdScaleKeepProportions)) mode |= kScaleKeepProportions;
  if (Checked(dialog, kIdScaleInvert)) mode |= kScaleInvert;
  if (Checked(dialog, kIdScaleMerge)) mode |= kScaleMerge;
  int percent = button == kIdScalePercent ? ReadPercent(dialog) : 100;
  char width[kMeasureTextMax * 2] = "", height[kMeasureTextMax * 2] = "";
  GetDlgItemText(dialog, kIdScaleWidth, width, sizeof width);
  GetDlgItemText(dialog, kIdScaleHeight, height, sizeof height);
  BOOL ok = FALSE;
  UINT rotation = GetDlgItemInt(dialog, kIdRotateField, &ok, FALSE);
  // The chain stops at the first push that fails. A rotation field that is empty, as it is for a
  // picture that cannot be turned, is sent as 0.
  return PushArgInt(std::int16_t(mode)) && PushArgInt(std::int16_t(percent)) &&
         PushArgInt(std::int16_t(ButtonUnit(dialog))) && PushArgString(width) && PushArgString(height) &&
         PushArgInt(std::int16_t(ok ? rotation : 0));
}

BOOL InitScaleDialog(HWND dialog) {
  ScaleDialog = ScaleDialogState{};
  ScaleDialog.frame = FindSelectedFrame(&ScaleDialog.layout);
  // The test for a frame comes first, so a null handle is never passed to Rec.
  if (!ScaleDialog.frame || !(Rec<FrameRecord>(ScaleDialog.frame)->flags & kFramePicture)) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  HLOCAL frame = ScaleDialog.frame;
  ScaleDialog.natural = NaturalPictureSize(frame);
  SubclassDialogControls(dialog);
  FieldValidator* percent = AddIntegerValidator(dialog, kIdScalePercentField, 1, kScalePercentMax, 0);
  FieldValidator* rotation = AddIntegerValidator(dialog, kIdRotateField, 0, kRotationMax, kValidateWraps);
  // Each side's validator is made only if the ones before it were, so a non-null height means that
  // all four exist.
  FieldValidator* width = percent && rotation ? AddMeasureValidator(dialog, kIdScaleWidth, kIdScaleUnit, 0) : nullptr;
  FieldValidator* height = width ? AddMeasureValidator(dialog, kIdScaleHeight, kIdScaleUnit, 0) : nullptr;
  if (!height) {
    // Some of the validators may have been made before one failed, so they are released before the
    // dialog ends.
    FreeFieldValidators();
    EndDialog(dialog, 0);
    return TRUE;
  }
  width->validator = ValidateSide;
  height->validator = ValidateSide;
  const FrameRecord& f = *Rec<FrameRecord>(frame);
  // Rotation, Invert and Merge only for a picture its library turns.
  bool turns = !(f.flags & kFrameEps) && HasPictureCapability(frame, 1);
  // The record is looked up again after HasPictureCapability, so what follows does not depend on
  // the earlier reference surviving that call.
  const FrameRecord& g = *Rec<FrameRecord>(frame);
  for (int id : {kIdRotateLabel, kIdRotateField, kIdRotateUp, kIdRotateDown, kIdRotateDegrees, kIdScaleInvert, kIdScaleMerge})
    EnableWindow(GetDlgItem(dialog, id), turns);
  ScaleDialog.filling = true;
  if (turns)
    SetDlgItemInt(dialog, kIdRotateField, g.rotation % 360, FALSE);
  else
    SetDlgItemText(dialog, kIdRotateField, "");
  ScaleDialog.filling = false;
  CheckDlgButton(dialog, kIdScaleInvert, turns && (g.scaling & kScaleInvert));
  CheckDlgButton(dialog, kIdScaleMerge, turns && (g.scaling & kScaleMerge));
  // Should several mode bits be set, Fit comes before Percent and Percent before Custom; with none
  // of these the mode is Original.
  int mode = (g.scaling & kScaleFit)       ? kIdScaleFit
             : (g.scaling & kScalePercent) ? kIdScalePercent
             : (g.scaling & kScaleCustom)  ? kIdScaleCustom
                                           : kIdScaleOriginal;
  CheckRadioButton(dialog, kIdScaleOriginal, kIdScaleCustom, mode);
  EnablePercent(dialog, mode == kIdScalePercent, g.percentage >= 1 && g.percentage <= kScalePercentMax ? g.percentage : 100);
  long shownWidth = long(g.pictureRight) - g.pictureLeft, shownHeight = long(g.pictureTop) - g.pictureBottom;
  CheckDlgButton(dialog, kIdScaleKeepProportions, (g.scaling & kScaleKeepProportions) ? 1 : 0);
  // Must follow the setting of the check box, because a checked box is left enabled whatever the
  // width. The absolute value keeps a mirrored width from passing the limit as a negative number.
  OfferKeepProportions(dialog, std::abs(shownWidth));
  ShowSize(dialog, {shownWidth, shownHeight}, ShownUnit(g.scalingUnit));
  SetFocus(GetDlgItem(dialog, mode));
  // The sizes of the mode as its button shows them.
  if (mode != kIdScalePercent) PostMessage(dialog, WM_COMMAND, WPARAM(mode), 0);
  // FALSE tells the dialog manager that the focus has been set here; TRUE would let it move the
  // focus to its default control.
  return FALSE;
}

}  // namespace

// A picture that cannot be measured counts as 1 by 1, which keeps later divisions by its sides
// defined.
PictureSize NaturalPictureSize(HLOCAL frame) {
  RECT extent{};
  if (!SizePicture(frame, GetViewDC(), &extent)) return {1, 1};
  long w = 1, h = 1;
  PictureExtentSize(extent, &w, &h);
  return {Clamp(w, 1, kPictureSideMax), Clamp(h, 1, kPictureSideMax)};
}

// A side of 0 is worked out from the other; with both given, the result is the largest size of the
// natural ratio inside them. For a natural 2000 by 1000, a box of 1000 by 1000 gives 1000 by 500,
// and one of 1000 by 300 gives 600 by 300.
PictureSize ProportionalSize(PictureSize natural, long width, long height) {
  long nw = std::max(1L, natural.width), nh = std::max(1L, natural.height);
  if (height == 0) return {width, width * nh / nw};
  if (width == 0) return {height * nw / nh, height};
  if (height * nw > width * nh) return {width, width * nh / nw};
  return {height * nw / nh, height};
}

BOOL FRAMESCALEPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return InitScaleDialog(dialog);
    case WM_COMMAND: {
      WORD notification = CommandNotification(lParam);
      switch (wParam) {
        case kIdScaleOriginal:
        case kIdScaleFit:
        case kIdScalePercent:
        case kIdScaleCustom:
          if (notification == BN_CLICKED) ChooseMode(dialog, int(wParam));
          return TRUE;
        case kIdScalePercentUp:
        case kIdScalePercentDown:
          if (notification == kClickerStepCode &&
              SpinInteger(dialog, kIdScalePercentField, 1, wParam == kIdScalePercentUp ? kSpinUp : kSpinDown))
            ShowPercentSize(dialog);
          return TRUE;
        case kIdScalePercentField:
          if (notification == EN_KILLFOCUS) ShowPercentSize(dialog);
          return TRUE;
        case kIdRotateUp:
        case kIdRotateDown:
          if (notification == kClickerStepCode)
            SpinInteger(dialog, kIdRotateField, 1, wParam == kIdRotateUp ? kSpinUp : kSpinDown);
          return TRUE;
        case kIdScaleWidth:
        case kIdScaleHeight:
          // Typing a size turns another mode into Custom, but only when the change did not come
          // from the dialog's own filling.
          if (notification == EN_CHANGE && !ScaleDialog.filling && CheckedMode(dialog) != kIdScaleCustom) {
            CheckRadioButton(dialog, kIdScaleOriginal, kIdScaleCustom, kIdScaleCustom);
            EnablePercent(dialog, false, 100);
          }
          if (notification == EN_KILLFOCUS) FollowSide(dialog, int(wParam));
          return TRUE;
        case kIdScaleKeepProportions:
          if (notification == BN_CLICKED) KeepProportionsSwitched(dialog);
          return TRUE;
        case kIdScaleUnit:
          if (notification == BN_CLICKED) CycleShownUnit(dialog);
          return TRUE;
        case IDOK: {
          int mode = CheckedMode(dialog);
          // Only the fields that the chosen mode uses can hold up OK; a bad percentage does not
          // matter in Fit.
          if (mode == kIdScalePercent && FieldRefused(dialog, kIdScalePercentField)) return TRUE;
          if (mode == kIdScaleCustom && (FieldRefused(dialog, kIdScaleWidth) || FieldRefused(dialog, kIdScaleHeight)))
            return TRUE;
          if (IsWindowEnabled(GetDlgItem(dialog, kIdRotateField)) && FieldRefused(dialog, kIdRotateField)) return TRUE;
          // Enter can confirm a new percentage before its field loses the focus, so the sizes are
          // brought up to date before they are queued.
          if (mode == kIdScalePercent) ShowPercentSize(dialog);
          // Enter leaves the focus where it was: the other side follows
          // the one being typed in as it would on leaving it.
          HWND focus = GetFocus();
          for (int side : {kIdScaleWidth, kIdScaleHeight})
            if (mode == kIdScaleCustom && focus == GetDlgItem(dialog, side)) FollowSide(dialog, side);
          // Must come after the last FieldRefused, which looks the validators up.
          FreeFieldValidators();
          bool pushed = PushResults(dialog);
          // The frame and document are marked as changed only when the whole argument list was
          // queued; otherwise the dialog ends with 0, as on Cancel.
          if (pushed) {
            MarkFrameLayoutChanged(ScaleDialog.frame, ScaleDialog.layout);
            MarkDocumentModified();
          }
          EndDialog(dialog, pushed ? 1 : 0);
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

LONG CmdGraphicsScaling(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  std::int16_t mode = 0, percent = 0, unit = 0, rotation = 0;
  char width[kArgStringMax + 1] = "", height[kArgStringMax + 1] = "";
  bool popped = PopArgInt(&mode) && PopArgInt(&percent) && PopArgInt(&unit) && PopArgString(width, sizeof width) &&
                PopArgString(height, sizeof height) && PopArgInt(&rotation);
  HLOCAL frame = FindSelectedFrame(nullptr);
  WORD m = WORD(mode);
  WORD sizing = m & kSizingModes;
  // Exactly one sizing mode may be set: Fit and Percent together equal none of the four values and
  // are refused.
  bool oneMode = sizing == kScaleOriginal || sizing == kScaleFit || sizing == kScalePercent || sizing == kScaleCustom;
  WORD w = popped ? ParseMeasure(width, BYTE(unit)) : kMeasureInvalid;
  WORD h = popped ? ParseMeasure(height, BYTE(unit)) : kMeasureInvalid;
  // A side that does not read (0xFFFF would be stored as -1) or reads as
  // no twips is refused with the rest.
  if (!popped || !frame || !(Rec<FrameRecord>(frame)->flags & kFramePicture) || (m & ~kModeBits) || !oneMode ||
      unit < kUnitInches || unit > kUnitPoints || ((m & kScalePercent) && (percent < 1 || percent > kScalePercentMax)) ||
      w == kMeasureInvalid || w == 0 || h == kMeasureInvalid || h == 0 || rotation < 0 || rotation > kRotationMax) {
    // Clears arguments left by an incomplete pop, so a later command does not take them for its
    // own.
    ClearArgQueue();
    return -2;
  }
  SetPictureScaling(frame, {m, BYTE(unit), WORD(percent), short(w), short(h), WORD(rotation)});
  // The snapshot shows the picture as it was scaled before, so it is dropped before the frame's
  // area is invalidated for repainting.
  DropPictureSnapshot(frame);
  InvalidateFrameArea(frame);
  return 1;
}
