// The style dialog's Notations page: nothing, a text, a glyph bullet or
// the paragraph's number before the paragraph, a tab after it or a width
// for it (the first-line indent), superscript, the numbering level and
// when the number starts again.
#include <cstring>

#include "engine/document.h"
#include "engine/notationtransfer.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/message.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "shell/clicker.h"
#include "shell/measure.h"
#include "shell/startup.h"
#include "shell/styledlg.h"

namespace {

// The symbol font's glyphs of the list's entries.
constexpr BYTE kEntryGlyphs[kBulletEntries] = {70, 71, 72, 74, 75, 76, 77, 78, 79, 80, 143, 144, 145, 146};
// The number's separators of entries 11 to 14.
constexpr const char* kNumberSeparators[] = {"", ".", " -", ":"};
constexpr BYTE kNumberCode = kFirstNumberCode;
constexpr BYTE kFirstPlainByte = 32;
constexpr WORD kNotationSuperscriptBit = 0x0100;
// Only these two bits of numberingReset belong to the page; SaveNotationsPage carries the others
// over.
constexpr BYTE kResetAfterLesser = 0x02, kResetAfterOther = 0x04;
// Levels run from 0 to 6. The level radios need consecutive ids from kIdLevelNone, because an id
// is formed by adding the level to it.
constexpr int kLevels = 7;

StyleRecord& Working() { return StyleDialog.Working.style; }
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) != 0; }

// True for a first byte from 1 to 31. The BYTE cast matters where char is signed: a character such
// as 0xE9 would otherwise compare as negative and be taken for a code.
bool IsCode(const char* notation) { return notation[0] && BYTE(notation[0]) < kFirstPlainByte; }

// A stored level of 7 or more shows as level 0. SaveNotationsPage compares against this shown
// value, so a stored 9 stays 9 until a level other than 0 is chosen.
BYTE ShownLevel(BYTE stored) { return stored < kLevels ? stored : 0; }

void RefreshNotationExample(HWND dialog) {
  RefreshExamplePane(GetDlgItem(dialog, kIdNotationExamplePane), kPageNotations);
}

void FillBulletList(HWND dialog) {
  HWND list = GetDlgItem(dialog, kIdBulletList);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  if (Startup.SymbolFont) SendMessage(list, WM_SETFONT, WPARAM(Startup.SymbolFont), 0);
  for (BYTE glyph : kEntryGlyphs) {
    char text[2] = {char(glyph), 0};
    SendMessage(list, LB_ADDSTRING, 0, LPARAM(text));
  }
}

// Entries count from 1 in list order; 0 means no selection, for which LB_GETCURSEL gives -1.
int SelectedEntry(HWND dialog) {
  LRESULT at = SendDlgItemMessage(dialog, kIdBulletList, LB_GETCURSEL, 0, 0);
  return at >= 0 && at < kBulletEntries ? int(at) + 1 : 0;
}

// Entry 0 becomes index -1, which clears the list's selection.
void SelectEntry(HWND dialog, int entry) {
  SendDlgItemMessage(dialog, kIdBulletList, LB_SETCURSEL, entry ? WPARAM(entry - 1) : WPARAM(-1), 0);
}

// The kind radio, the text field and the list from the notation text.
void ShowNotationKind(HWND dialog, const char* notation) {
  if (IsCode(notation)) {
    CheckRadioButton(dialog, kIdNotationNone, kIdNotationBullet, kIdNotationBullet);
    SetDlgItemText(dialog, kIdNotationTextField, "");
    SelectEntry(dialog, BulletListEntry(notation));
    return;
  }
  CheckRadioButton(dialog, kIdNotationNone, kIdNotationBullet, notation[0] ? kIdNotationTextRadio : kIdNotationNone);
  SetDlgItemText(dialog, kIdNotationTextField, notation);
  SelectEntry(dialog, 0);
}

// The reverse of ShowNotationKind. The radios decide which control is read, so a handler has to
// set them before it saves. The buffer needs kNotationTextMax + 1 bytes.
void ReadNotationKind(HWND dialog, char* out) {
  out[0] = 0;
  if (Checked(dialog, kIdNotationNone)) return;
  if (Checked(dialog, kIdNotationTextRadio)) {
    GetDlgItemText(dialog, kIdNotationTextField, out, kNotationTextMax + 1);
    return;
  }
  NotationOfEntry(SelectedEntry(dialog), out);
}

// With Tab After chosen the field shows 0, but the stored indent is untouched and comes back when
// Space For is chosen again.
void ShowSpaceFor(HWND dialog) {
  const StyleRecord& w = Working();
  ShowStyleMeasure(dialog, kIdSpaceForField, StyleUnitOfButton(dialog, kIdNotationUnit),
                   Checked(dialog, kIdNotationSpaceFor) ? w.indentFirst : 0);
}

// The Space For width as the first-line indent; a width of 0 is the
// first indent's Reset to Zero. Unless the width was just entered, a
// width the field shows unchanged leaves the indent's bit as it is.
void TakeSpaceForWidth(HWND dialog, bool entered) {
  StyleRecord& w = Working();
  if (!Checked(dialog, kIdNotationSpaceFor)) return;
  const short width = ReadStyleMeasure(dialog, kIdSpaceForField, StyleUnitOfButton(dialog, kIdNotationUnit),
                                       w.indentFirst);
  // With indentFirst 0 and the no-indent bit clear, a save caused by some other control stops here
  // and the bit stays clear; a 0 just entered in the field goes on and sets it.
  if (!entered && width == w.indentFirst) return;
  w.indentFirst = width;
  w.alignment = BYTE(width == 0 ? (w.alignment | kStyleNoIndentFirst) : (w.alignment & ~kStyleNoIndentFirst));
}

void SaveAndRefresh(HWND dialog) {
  SaveNotationsPage(dialog);
  RefreshNotationExample(dialog);
}

// The first save reads the width while the button still names the old unit; after the switch the
// same number would be read in the wrong one. The field is then rewritten in the new unit, and the
// second save stores that unit.
void CycleNotationUnit(HWND dialog) {
  SaveNotationsPage(dialog);
  ShowStyleUnit(dialog, kIdNotationUnit, CycleUnit(StyleUnitOfButton(dialog, kIdNotationUnit)));
  ShowSpaceFor(dialog);
  SaveNotationsPage(dialog);
}

}  // namespace

// Maps a notation text to its list entry, counted from 1, or 0 when it is not a code of the list.
// For the number code the separator picks the entry: none gives 11, "." gives 12, anything
// starting with a blank 13, and any other text 14.
int BulletListEntry(const char* notation) {
  const BYTE code = BYTE(notation[0]);
  if (code >= kFirstBulletCode && code <= kLastBulletCode) return code - kFirstBulletCode + 1;
  if (code != kNumberCode) return 0;
  const char* separator = notation + 1;
  if (!separator[0]) return kFirstNumberEntry;
  if (std::strcmp(separator, ".") == 0) return kFirstNumberEntry + 1;
  if (separator[0] == ' ') return kFirstNumberEntry + 2;
  return kFirstNumberEntry + 3;
}

// The reverse of BulletListEntry. The number's separator is copied behind the code byte with a
// limit of kNotationTextMax, so the buffer must hold kNotationTextMax + 1 bytes.
void NotationOfEntry(int entry, char* out) {
  if (entry >= 1 && entry < kFirstNumberEntry) {
    out[0] = char(kFirstBulletCode + entry - 1);
    out[1] = 0;
    return;
  }
  // No selection: the number with ":".
  const int form = entry >= kFirstNumberEntry && entry <= kBulletEntries ? entry - kFirstNumberEntry : 3;
  out[0] = char(kNumberCode);
  lstrcpyn(out + 1, kNumberSeparators[form], kNotationTextMax);
}

void FillNotationsPage(HWND dialog) {
  const StyleRecord& w = Working();
  FillBulletList(dialog);
  char notation[sizeof w.notationText] = "";
  lstrcpyn(notation, w.notationText, sizeof notation);
  ShowNotationKind(dialog, notation);
  CheckRadioButton(dialog, kIdNotationTabAfter, kIdNotationSpaceFor,
                   w.notationSpacing ? kIdNotationSpaceFor : kIdNotationTabAfter);
  // The unit button and the spacing radios come before ShowSpaceFor, which reads both to decide
  // what the width field shows.
  ShowStyleUnit(dialog, kIdNotationUnit, ShownIndentUnit(w.spaceUnit));
  ShowSpaceFor(dialog);
  CheckDlgButton(dialog, kIdNotationSuperscript, (w.notationOptions & kNotationSuperscriptBit) ? 1 : 0);
  CheckRadioButton(dialog, kIdLevelNone, kIdLevelSix, kIdLevelNone + ShownLevel(w.numberingLevel));
  CheckDlgButton(dialog, kIdResetAfterLesser, (w.numberingReset & kResetAfterLesser) ? 1 : 0);
  CheckDlgButton(dialog, kIdResetAfterOther, (w.numberingReset & kResetAfterOther) ? 1 : 0);
  RefreshNotationExample(dialog);
}

// Moves the whole page into the working style, whichever control caused it. Values the page can
// only show approximately are compared in their shown form first, so an untouched control does not
// overwrite what was stored.
void SaveNotationsPage(HWND dialog) {
  StyleRecord& w = Working();
  char notation[kNotationTextMax + 1] = "";
  ReadNotationKind(dialog, notation);
  // Clears the whole field first, so that no bytes of a longer earlier text remain behind the new
  // terminator.
  std::memset(w.notationText, 0, sizeof w.notationText);
  lstrcpyn(w.notationText, notation, sizeof w.notationText);
  const bool spaceFor = Checked(dialog, kIdNotationSpaceFor);
  // A stored spacing other than 1 that still means Space For stays.
  if (spaceFor != (w.notationSpacing != 0)) w.notationSpacing = spaceFor ? 1 : 0;
  const BYTE unit = StyleUnitOfButton(dialog, kIdNotationUnit);
  // ShownIndentUnit may show a stored unit as a different one; comparing with the shown unit keeps
  // the stored value until the user changes it.
  if (unit != ShownIndentUnit(w.spaceUnit)) w.spaceUnit = unit;
  TakeSpaceForWidth(dialog, false);
  // Only superscript is the page's: a file's other bits stay.
  w.notationOptions = WORD(Checked(dialog, kIdNotationSuperscript) ? (w.notationOptions | kNotationSuperscriptBit)
                                                                  : (w.notationOptions & ~kNotationSuperscriptBit));
  w.legacyBulletKind = 0;
  for (int level = 0; level < kLevels; ++level)
    if (Checked(dialog, kIdLevelNone + level) && level != ShownLevel(w.numberingLevel)) w.numberingLevel = BYTE(level);
  // Rebuilds just the page's two bits: a stored 0x07 with both boxes clear becomes 0x01.
  BYTE reset = BYTE(w.numberingReset & ~(kResetAfterLesser | kResetAfterOther));
  if (Checked(dialog, kIdResetAfterLesser)) reset |= kResetAfterLesser;
  if (Checked(dialog, kIdResetAfterOther)) reset |= kResetAfterOther;
  w.numberingReset = reset;
}

// Returns true for every control of this page, even when the notification is ignored, and false
// when the control is not one of its own.
bool NotationsPageClick(HWND dialog, WORD control, WORD notification) {
  switch (control) {
    case kIdNotationTextField:
      // SetDlgItemText also raises EN_CHANGE. The focus test lets only typing switch the radio;
      // otherwise filling or emptying the field from code would select Text.
      if (notification == EN_CHANGE && GetFocus() == GetDlgItem(dialog, control))
        CheckRadioButton(dialog, kIdNotationNone, kIdNotationBullet, kIdNotationTextRadio);
      if (notification == EN_KILLFOCUS) SaveAndRefresh(dialog);
      return true;
    case kIdSpaceForField:
      if (notification == EN_CHANGE && GetFocus() == GetDlgItem(dialog, control))
        CheckRadioButton(dialog, kIdNotationTabAfter, kIdNotationSpaceFor, kIdNotationSpaceFor);
      if (notification == EN_KILLFOCUS) {
        SaveNotationsPage(dialog);
        // The save has already run TakeSpaceForWidth, but as not entered, which skips an unchanged
        // width. This second call lets an entered 0 set the no-indent bit even if the indent was 0
        // before.
        TakeSpaceForWidth(dialog, true);
        RefreshNotationExample(dialog);
      }
      return true;
    case kIdBulletList:
      if (notification != LBN_SELCHANGE) return true;
      // The radio has to change before the save, because ReadNotationKind looks at the list only
      // when neither None nor Text is checked.
      CheckRadioButton(dialog, kIdNotationNone, kIdNotationBullet, kIdNotationBullet);
      SetDlgItemText(dialog, kIdNotationTextField, "");
      SaveAndRefresh(dialog);
      return true;
    case kIdNotationNone:
      if (notification != BN_CLICKED) return true;
      SetDlgItemText(dialog, kIdNotationTextField, "");
      SelectEntry(dialog, 0);
      SaveAndRefresh(dialog);
      return true;
    case kIdNotationTextRadio:
      if (notification == BN_CLICKED) SaveAndRefresh(dialog);
      return true;
    case kIdNotationBullet:
      if (notification != BN_CLICKED) return true;
      // If the style already has a code, its entry stays selected. Otherwise the first is chosen,
      // since saving without a selection would give the number with ":".
      if (!IsCode(Working().notationText)) {
        SelectEntry(dialog, 1);
        SetDlgItemText(dialog, kIdNotationTextField, "");
      }
      SaveAndRefresh(dialog);
      return true;
    case kIdNotationTabAfter:
    case kIdNotationSpaceFor:
      if (notification != BN_CLICKED) return true;
      // Refreshes the field before the save, so that switching to Space For reads back the stored
      // indent and not the 0 shown under Tab After.
      ShowSpaceFor(dialog);
      SaveAndRefresh(dialog);
      return true;
    case kIdNotationSuperscript:
    case kIdResetAfterLesser:
    case kIdResetAfterOther:
      if (notification == BN_CLICKED) SaveAndRefresh(dialog);
      return true;
    case kIdNotationUnit:
      if (notification == BN_CLICKED) CycleNotationUnit(dialog);
      return true;
    case kIdSpaceForUp:
    case kIdSpaceForDown:
      if (notification != kClickerStepCode) return true;
      if (SpinMeasure(dialog, kIdNotationUnit, kIdSpaceForField, control == kIdSpaceForUp ? kSpinUp : kSpinDown)) {
        // TakeSpaceForWidth does nothing unless Space For is checked, so the radio is set before
        // the stepped width is saved.
        CheckRadioButton(dialog, kIdNotationTabAfter, kIdNotationSpaceFor, kIdNotationSpaceFor);
        SaveNotationsPage(dialog);
        TakeSpaceForWidth(dialog, true);
        RefreshNotationExample(dialog);
      }
      return true;
    default: break;
  }
  if (control >= kIdLevelNone && control <= kIdLevelSix) {
    if (notification == BN_CLICKED) SaveAndRefresh(dialog);
    return true;
  }
  return false;
}
