// Format > Modify & Create Styles: the dialog's shell. It keeps working
// copies of the current style's blocks, shows one page of controls at a
// time, switches styles with the user's leave, and hands what changed to
// the style commands (311 to 318) through the argument queue.
#include "shell/styledlg.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "engine/document.h"
#include "engine/notationtransfer.h"
#include "engine/stylechanges.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/message.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "services/messages.h"
#include "shell/argqueue.h"
#include "shell/colourbar.h"
#include "shell/dialogs.h"
#include "shell/fontcmd.h"
#include "shell/frame.h"
#include "shell/measure.h"
#include "shell/stylesbox.h"
#include "view/commandids.h"

// Runs the dialog around one working StyleRecord held in StyleDialog. The shown page's save
// handler brings the controls into that record, and its difference from the record behind
// StyleChange.CurrentStyle decides which commands go to the frame window. MODTAGPROC handles the
// buttons, the style list and the page radios itself and passes other controls to the shown page's
// click handler. The order is save, compare, hand over, and only then change the current style:
// the comparison cannot see what is still only in the controls, and the hand-over takes its target
// from CurrentStyle.
StyleDialogState StyleDialog;

namespace {

constexpr BYTE kLabelMark = 0xB7;

// In page-number order; a page is one row.
constexpr StylePage kPages[] = {
    {kPageFont, kIdPageFontRadio, kIdFontPageMarker, &FillFontPage, &SaveFontPage, &FontPageClick},
    {kPageAlignment, kIdPageAlignmentRadio, kIdAlignmentPageMarker, &FillAlignmentPage, &SaveAlignmentPage,
     &AlignmentPageClick},
    {kPageBreaks, kIdPageBreaksRadio, kIdBreaksPageMarker, &FillBreaksPage, &SaveBreaksPage, &BreaksPageClick},
    {kPageSpacing, kIdPageSpacingRadio, kIdSpacingPageMarker, &FillSpacingPage, &SaveSpacingPage, &SpacingPageClick},
    {kPageNotations, kIdPageNotationsRadio, kIdNotationsPageMarker, &FillNotationsPage, &SaveNotationsPage,
     &NotationsPageClick},
    {kPageLines, kIdPageLinesRadio, kIdLinesPageMarker, &FillLinesPage, &SaveLinesPage, &LinesPageClick},
};

// Returns null for a number outside the table, so callers test the result before they use a
// handler.
const StylePage* PageOfNumber(int number) {
  for (const StylePage& p : kPages)
    if (p.number == number) return &p;
  return nullptr;
}

// Null means that the id is no page radio; MODTAGPROC relies on this to tell a page switch from a
// control of the shown page.
const StylePage* PageOfRadio(WORD radio) {
  for (const StylePage& p : kPages)
    if (p.radio == radio) return &p;
  return nullptr;
}

StyleRecord& Working() { return StyleDialog.Working.style; }

// Null while there is no current style. The pointer leads to the stored record, not to the working
// copy.
const StyleRecord* Current() {
  HLOCAL h = StyleChange.CurrentStyle;
  return h ? Rec<StyleRecord>(h) : nullptr;
}

HWND FrameWindow() { return Frame.Window ? Frame.Window : App.FrameWindow; }

// SendMessage returns only after the frame has handled the command, so the arguments must be
// queued before this call. The result is the command's own answer; callers that look at it take 1
// as success.
LONG SendToFrame(WORD command) { return LONG(SendMessage(FrameWindow(), WM_COMMAND, command, 0)); }

// The comparison ends at the terminator, so leftover bytes behind a shorter name do not count as a
// change; room bounds the read when a field is filled to its end.
bool SameText(const char* a, const char* b, std::size_t room) { return std::strncmp(a, b, room) == 0; }

// ---- Routes: the example panes, pictures and keys, the colour bar ----------

LRESULT PaintStatic(HWND, HWND control, UINT, WPARAM, LPARAM) {
  switch (GetDlgCtrlID(control)) {
    case kIdFontExamplePane: PaintStyleExample(control, kPageFont); break;
    case kIdIndentExamplePane: PaintIndentExample(control); break;
    case kIdBreaksExamplePane: PaintBreaksExample(control); break;
    case kIdSpacingExamplePane: PaintStyleExample(control, kPageSpacing); break;
    case kIdNotationExamplePane: PaintStyleExample(control, kPageNotations); break;
    case kIdLinesExamplePane: PaintStyleExample(control, kPageLines); break;
    default:
      // Pictures and keys are matched by id range, so no other routed control may have an id
      // between the two ends of a range.
      if (GetDlgCtrlID(control) >= kIdAlignPictureLeft && GetDlgCtrlID(control) <= kIdAlignPictureJustify)
        PaintAlignmentPicture(control);
      else if (GetDlgCtrlID(control) >= kIdKeyAll && GetDlgCtrlID(control) <= kIdKeyRest)
        PaintIndentSwatch(control);
      break;
  }
  return 0;
}

LRESULT PickPicture(HWND dialog, HWND control, UINT, WPARAM, LPARAM) {
  WORD picture = WORD(GetDlgCtrlID(control));
  // The offset among the pictures is the offset among the radios: the picture two ids after
  // kIdAlignPictureLeft gives the radio two ids after kIdAlignLeft. Both groups must keep the same
  // order.
  WORD radio = WORD(kIdAlignLeft + (picture - kIdAlignPictureLeft));
  CheckRadioButton(dialog, kIdAlignLeft, kIdAlignJustify, radio);
  SetFocus(GetDlgItem(dialog, radio));
  // CheckRadioButton only moves the check mark and sends no click, so the page is told directly.
  AlignmentPageClick(dialog, radio, BN_CLICKED);
  return 0;
}

LRESULT StepColourBar(HWND dialog, HWND control, UINT, WPARAM key, LPARAM) {
  if (GetDlgCtrlID(control) == kIdStyleColourBar) StepStyleColourBar(dialog, control, WORD(key));
  if (GetDlgCtrlID(control) == kIdRuleColourBar) StepStyleLineColor(dialog, control, WORD(key));
  return 0;
}

// An alignment picture falls under a Paint row and a Pick row, told apart by the RouteKind. The
// rows carry kCmdModifyStyles because RemoveControlRoutes takes them out again by that command.
constexpr ControlRoute kRoutes[] = {
    {kCmdModifyStyles, kIdAlignPictureLeft, kIdIndentExamplePane, RouteKind::Paint, PaintStatic},
    {kCmdModifyStyles, kIdAlignPictureLeft, kIdAlignPictureJustify, RouteKind::Pick, PickPicture},
    {kCmdModifyStyles, kIdNotationExamplePane, kIdSpacingExamplePane, RouteKind::Paint, PaintStatic},
    {kCmdModifyStyles, kIdStyleColourBar, kIdStyleColourBar, RouteKind::ColourBar, StepColourBar},
    {kCmdModifyStyles, kIdRuleColourBar, kIdRuleColourBar, RouteKind::ColourBar, StepColourBar},
};

// ---- Loading, saving and switching ------------------------------------------

void FillStyleList(HWND dialog) {
  // Rows are added in the order of Document.StyleList, and HandOverStyleChanges finds a style's
  // row by counting along the same chain, so the two orders must stay equal.
  HWND list = GetDlgItem(dialog, kIdStyleDialogList);
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  // If the current style is not in the chain, selected stays -1, and LB_SETCURSEL then clears the
  // selection.
  int selected = -1, at = 0;
  for (HLOCAL h = Document.StyleList; h; h = Rec<StyleRecord>(h)->next, ++at) {
    const StyleRecord* s = Rec<StyleRecord>(h);
    char entry[40];
    FormatStylesBoxEntry(entry, sizeof entry, s->name, s->functionKey, !(s->flags & kStyleFromSheet));
    SendMessage(list, LB_ADDSTRING, 0, LPARAM(entry));
    if (h == StyleChange.CurrentStyle) selected = at;
  }
  SendMessage(list, LB_SETCURSEL, WPARAM(selected), 0);
  SendMessage(list, WM_SETREDRAW, TRUE, 0);
  // Turning redraw back on does not repaint the rows added meanwhile; this does.
  InvalidateRect(list, nullptr, TRUE);
}

// Replaces the whole working copy, dropping whatever was not handed over. The hyphenation box lies
// outside the pages, so it is set here; the caller follows with FillShownPage for the rest. refill
// is needed only when the list itself may have changed.
void LoadStyleIntoDialog(HWND dialog, bool refill) {
  if (refill) FillStyleList(dialog);
  const StyleRecord* s = Current();
  if (!s) return;
  Working() = *s;
  CheckDlgButton(dialog, kIdStyleHyphenate, (s->paragraphFlags & kStyleHyphenate) ? 1 : 0);
}

// Saving the shown page is enough, because SwitchStylePage saves each page before it leaves it.
void SaveStylePage(HWND dialog) {
  const StylePage* page = PageOfNumber(StyleDialog.ShownPage);
  if (page && page->save) page->save(dialog);
  StyleRecord& w = Working();
  // Only the hyphenation bit changes; the other paragraph flags keep what the record or the page
  // put there.
  w.paragraphFlags = BYTE(IsDlgButtonChecked(dialog, kIdStyleHyphenate) ? (w.paragraphFlags | kStyleHyphenate)
                                                                      : (w.paragraphFlags & ~kStyleHyphenate));
}

void FillShownPage(HWND dialog) {
  const StylePage* page = PageOfNumber(StyleDialog.ShownPage);
  if (page && page->fill) page->fill(dialog);
}

// The area right of the divider, in the window colour.
void EraseStylePageArea(HWND dialog, bool invalidate) {
  RECT area{}, divider{};
  GetClientRect(dialog, &area);
  // The divider's right edge is in screen coordinates and has to be converted. Without a divider
  // the whole client area is taken.
  if (HWND d = GetDlgItem(dialog, kIdStyleDivider)) {
    GetWindowRect(d, &divider);
    POINT p{divider.right, divider.top};
    ScreenToClient(dialog, &p);
    area.left = p.x;
  }
  // With invalidate the area is erased at the next paint; without it the area is filled at once,
  // before SwitchStylePage shows the new controls on it.
  if (invalidate) {
    InvalidateRect(dialog, &area, TRUE);
    return;
  }
  if (HDC dc = GetDC(dialog)) {
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    FillRect(dc, &area, brush);
    DeleteObject(brush);
    ReleaseDC(dialog, dc);
  }
}

void SwitchStylePage(HWND dialog, WORD radio) {
  const StylePage* next = PageOfRadio(radio);
  // A click on the radio of the page already shown ends here, so its controls are not filled again
  // over unsaved input.
  if (!next || next->number == StyleDialog.ShownPage) return;
  SaveStylePage(dialog);
  if (const StylePage* shown = PageOfNumber(StyleDialog.ShownPage)) ShowControlGroup(dialog, shown->marker, 0);
  EraseStylePageArea(dialog, false);
  // Changed only after the old page was saved and hidden, since both steps look the page up by
  // this number; FillShownPage below needs the new one.
  StyleDialog.ShownPage = next->number;
  ShowControlGroup(dialog, next->marker, kGroupShow);
  FillShownPage(dialog);
}

bool AskToKeepChanges(HWND dialog, const char* name) {
  char text[kMessageBufferBytes];
  FormatResString(kMsgStyleHasChanged, text, name);
  // Any answer other than Yes counts as No.
  return AppMessageBox(dialog, text, ProgramTitle(), kMbIconQuestion | kMbYesNo, kHelpStyleHasChanged) == kIdYes;
}

void SwitchDialogStyle(HWND dialog) {
  HWND list = GetDlgItem(dialog, kIdStyleDialogList);
  LRESULT i = SendMessage(list, LB_GETCURSEL, 0, 0);
  if (i == LB_ERR) return;
  char entry[64] = "";
  // Up to 63 characters fit with the terminator; a longer row is ignored rather than written past
  // the buffer.
  if (SendMessage(list, LB_GETTEXTLEN, WPARAM(i), 0) >= LRESULT(sizeof entry)) return;
  SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(entry));
  // The row holds more than the name, so the name is taken out of it first and the style is looked
  // up by that.
  HLOCAL picked = FindStyle(GetEntryStyleName(entry));
  if (!picked || picked == StyleChange.CurrentStyle) return;
  SaveStylePage(dialog);
  if (const StyleRecord* s = Current()) {
    WORD flags = StyleChangeFlags(Working(), *s);
    char name[sizeof s->name];
    lstrcpyn(name, s->name, sizeof name);
    // Must come before SetCurrentStyle, as the hand-over works on the current style. After a No
    // the edits are lost when the picked style is loaded over the working copy.
    if (flags && AskToKeepChanges(dialog, name)) HandOverStyleChanges(dialog, flags);
  }
  SetCurrentStyle(picked);
  LoadStyleIntoDialog(dialog, false);
  EraseStylePageArea(dialog, true);
  FillShownPage(dialog);
}

// Undoes what InitStyleDialog set up and is also called when that fails halfway.
// StyleChange.CurrentStyle is left alone here.
void EndStyleDialog(HWND dialog, int result) {
  FreeFieldValidators();
  RemoveControlRoutes(kCmdModifyStyles);
  ForgetSelectedDeviceFace();
  StyleDialog.Sample[0] = 0;
  StyleDialog.Dialog = 0;
  EndDialog(dialog, result);
}

// Stops at the first validator that cannot be added; those already added are freed by
// EndStyleDialog. Fields of one group share one unit control.
bool RegisterStyleValidators(HWND dialog) {
  if (!AddIntegerValidator(dialog, kIdStyleSizeField, 1, kStyleSizeMax, 0)) return false;
  for (int id : {kIdIndentAll, kIdIndentFirst, kIdIndentRest})
    if (!AddMeasureValidator(dialog, id, kIdIndentUnit, 0)) return false;
  // A custom line spacing of at least 1 twip.
  FieldValidator* custom = AddMeasureValidator(dialog, kIdStyleSpacingAmount, kIdStyleSpacingUnit, 0);
  // The two writes below go into the returned entry, so a null must end here.
  if (!custom) return false;
  custom->validator = ValidateMinimumMeasure;
  custom->minimum = 1;
  for (int id : {kIdSpaceAbove, kIdSpaceBelow})
    if (!AddMeasureValidator(dialog, id, kIdParagraphSpacingUnit, 0)) return false;
  for (int id : {kIdRuleSpacingAbove, kIdRuleSpacingBelow, kIdRuleOtherLength})
    if (!AddMeasureValidator(dialog, id, kIdRuleUnit, 0)) return false;
  if (!AddMeasureValidator(dialog, kIdSpaceForField, kIdNotationUnit, 0)) return false;
  return true;
}

bool InitStyleDialog(HWND dialog) {
  MoveDialogBesideIconBar(dialog);
  SubclassDialogControls(dialog);
  // Clears routes still registered under this command before the same table is added.
  RemoveControlRoutes(kCmdModifyStyles);
  if (!RegisterStyleValidators(dialog) || !AddControlRoutes(kRoutes)) return false;
  // A style already current when the dialog opens is kept; the default style is only the fallback.
  if (!StyleChange.CurrentStyle) SetCurrentStyle(DefaultStyle());
  if (!StyleChange.CurrentStyle) return false;
  // The Font page's controls stay visible, matching the page number set next.
  for (const StylePage& p : kPages)
    if (p.number != kPageFont) ShowControlGroup(dialog, p.marker, 0);
  StyleDialog.ShownPage = kPageFont;
  StyleDialog.Dialog = dialog;
  // Comes before FillShownPage, because the page fills its controls from the working copy.
  LoadStyleIntoDialog(dialog, true);
  LoadResString(kStrExampleText, StyleDialog.Sample, sizeof StyleDialog.Sample);
  SendDlgItemMessage(dialog, kIdNotationTextField, EM_LIMITTEXT, kNotationTextMax, 0);
  CheckRadioButton(dialog, kIdPageFontRadio, kIdPageLinesRadio, kIdPageFontRadio);
  // MODTAGPROC answers WM_INITDIALOG with FALSE, so the focus stays on this radio.
  SetFocus(GetDlgItem(dialog, kIdPageFontRadio));
  FillShownPage(dialog);
  return true;
}

void SaveStyleAs(HWND dialog) {
  SaveStylePage(dialog);
  // The create command may change CurrentStyle, so the old handle is kept to go back to when no
  // style was made.
  HLOCAL previous = StyleChange.CurrentStyle;
  // Keeps the dialog from taking input while the command runs; it is enabled again before
  // SetFocus, which a disabled dialog would not honour.
  EnableWindow(dialog, FALSE);
  LONG made = SendToFrame(kCmdCreateStyle);
  if (made == 1 && StyleChange.CurrentStyle) {
    // The new (or replaced) style takes every setting the dialog shows.
    if (WORD flags = StyleChangeFlags(Working(), *Current())) HandOverStyleChanges(dialog, flags);
  } else {
    SetCurrentStyle(previous);
  }
  EnableWindow(dialog, TRUE);
  LoadStyleIntoDialog(dialog, true);
  FillShownPage(dialog);
  SendMessage(dialog, DM_SETDEFID, IDOK, 0);
  SetFocus(GetDlgItem(dialog, IDOK));
}

}  // namespace

std::span<const StylePage> StylePages() { return kPages; }

// The button's caption is the only place the unit is kept between calls, so the text ShowStyleUnit
// writes must be one that ParseUnitName reads.
BYTE StyleUnitOfButton(HWND dialog, int button) {
  char name[32] = "";
  GetDlgItemText(dialog, button, name, sizeof name);
  return ShownIndentUnit(ParseUnitName(name));
}

void ShowStyleUnit(HWND dialog, int button, BYTE unit) {
  char name[32] = "";
  LoadUnitName(name, unit);
  SetDlgItemText(dialog, button, name);
}

void ShowStyleMeasure(HWND dialog, int field, BYTE unit, int twips) {
  char text[kMeasureTextMax] = "";
  // FormatMeasure is given a WORD, so an unclamped -20 would turn into 65516; clamped, it shows as
  // 0, and 40000 shows as 32767.
  FormatMeasure(WORD(std::clamp(twips, 0, 0x7FFF)), text, unit);
  SetDlgItemText(dialog, field, text);
}

short ReadStyleMeasure(HWND dialog, int field, BYTE unit, short previous) {
  char text[kMeasureTextMax * 2] = "";
  GetDlgItemText(dialog, field, text, sizeof text);
  return ReadIndentText(text, unit, previous);
}

// Gives one bit per group of settings, and 0 when nothing differs. A single differing field makes
// HandOverStyleChanges send its whole group.
WORD StyleChangeFlags(const StyleRecord& w, const StyleRecord& s) {
  WORD flags = 0;
  if (w.breaks != s.breaks) flags |= kChangedBreaks;
  // The whole paragraphFlags byte is compared, so a change to the hyphenation box alone raises
  // this bit.
  if (w.alignment != s.alignment || w.paragraphFlags != s.paragraphFlags || w.indentAll != s.indentAll ||
      w.indentFirst != s.indentFirst || w.indentRest != s.indentRest || w.indentUnit != s.indentUnit)
    flags |= kChangedAlignment;
  if (w.ruleFlags != s.ruleFlags || w.ruleLength != s.ruleLength || w.ruleColor != s.ruleColor ||
      w.ruleStyleAbove != s.ruleStyleAbove || w.ruleStyleBelow != s.ruleStyleBelow ||
      w.ruleLengthUnit != s.ruleLengthUnit || w.ruleSpacingAbove != s.ruleSpacingAbove ||
      w.ruleSpacingBelow != s.ruleSpacingBelow || w.ruleByteA != s.ruleByteA || w.ruleByteB != s.ruleByteB)
    flags |= kChangedLines;
  if (!SameText(w.face, s.face, sizeof w.face) || w.size != s.size || w.color != s.color ||
      w.attributes != s.attributes)
    flags |= kChangedFont;
  // A custom line spacing counts only while the working copy uses it: 240 against 300 with
  // kSpacingCustom off is no change.
  if (w.paragraphSpacingUnit != s.paragraphSpacingUnit || w.customSpacingUnit != s.customSpacingUnit ||
      w.spaceAbove != s.spaceAbove || w.spaceBelow != s.spaceBelow || w.tightness != s.tightness ||
      w.spacingFlags != s.spacingFlags ||
      ((w.spacingFlags & kSpacingCustom) && w.customLineSpacing != s.customLineSpacing))
    flags |= kChangedSpacing;
  if (w.legacyBulletKind != s.legacyBulletKind || w.numberingLevel != s.numberingLevel ||
      !SameText(w.notationText, s.notationText, sizeof w.notationText) || w.spaceUnit != s.spaceUnit ||
      w.notationSpacing != s.notationSpacing || w.notationOptions != s.notationOptions ||
      w.numberingReset != s.numberingReset)
    flags |= kChangedNotations;
  return flags;
}

// Sends the marked groups to the current style. The begin command goes first and must answer 1, or
// no setting is sent. Before each command its arguments are pushed in the order the command takes
// them, so pushes must not be reordered.
void HandOverStyleChanges(HWND dialog, WORD flags) {
  const StyleRecord* s = Current();
  if (!s) return;
  if (s->flags & kStyleFromSheet) {
    // The style becomes the document's own: its entry gets the mark.
    HWND list = GetDlgItem(dialog, kIdStyleDialogList);
    char entry[40];
    FormatStylesBoxEntry(entry, sizeof entry, s->name, s->functionKey, true);
    // While styles are being switched, the selected row is already the new style's, not the one
    // handed over. The row to change is therefore counted from the chain (the third style gives
    // index 2) and the selection is put back afterwards.
    LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
    int index = 0;
    for (HLOCAL h = Document.StyleList; h && h != StyleChange.CurrentStyle; h = Rec<StyleRecord>(h)->next) ++index;
    SendMessage(list, LB_DELETESTRING, WPARAM(index), 0);
    SendMessage(list, LB_INSERTSTRING, WPARAM(index), LPARAM(entry));
    SendMessage(list, LB_SETCURSEL, WPARAM(at), 0);
  }
  SaveStylePage(dialog);
  // A copy, so that every command gets the values as they stand here, even if the working copy
  // changes while one runs.
  const StyleRecord w = Working();
  PushArgString(s->name);
  if (SendToFrame(kCmdBeginStyleChange) != 1) return;
  if (flags & kChangedBreaks) {
    PushArgInt(std::int16_t(w.breaks));
    SendToFrame(kCmdSetStyleBreaks);
  }
  if (flags & kChangedAlignment) {
    // Units are set by a direct call ahead of the command and do not go through the queue.
    SetStyleUnit(StyleUnitField::Indent, w.indentUnit);
    // Two bytes travel as one argument, alignment low and flags high: 0x01 and 0x20 give 0x2001.
    PushArgInt(std::int16_t(MAKEWORD(w.alignment, w.paragraphFlags)));
    PushArgInt(w.indentAll);
    PushArgInt(w.indentFirst);
    PushArgInt(w.indentRest);
    SendToFrame(kCmdSetStyleAlignment);
  }
  if (flags & kChangedLines) {
    SetStyleUnit(StyleUnitField::RuleLength, w.ruleLengthUnit);
    PushArgInt(std::int16_t(w.ruleFlags));
    PushArgInt(w.ruleStyleAbove);
    PushArgInt(w.ruleSpacingAbove);
    PushArgInt(w.ruleStyleBelow);
    PushArgInt(w.ruleSpacingBelow);
    PushArgInt(w.ruleLength);
    // A colour needs more than 16 bits, so it goes as a long.
    PushArgLong(std::int32_t(w.ruleColor));
    SendToFrame(kCmdSetStyleLines);
  }
  if (flags & kChangedFont) {
    char face[sizeof w.face];
    lstrcpyn(face, w.face, sizeof face);
    PushArgString(face);
    PushArgInt(std::int16_t(w.size));
    PushArgLong(std::int32_t(w.color));
    PushArgInt(std::int16_t(w.attributes));
    SendToFrame(kCmdSetStyleFont);
  }
  if (flags & kChangedSpacing) {
    SetStyleUnit(StyleUnitField::CustomSpacing, w.customSpacingUnit);
    SetStyleUnit(StyleUnitField::ParagraphSpacing, w.paragraphSpacingUnit);
    PushArgInt(w.spacingFlags);
    PushArgInt(w.customLineSpacing);
    PushArgInt(w.spaceAbove);
    PushArgInt(w.spaceBelow);
    PushArgInt(std::int16_t(w.tightness));
    SendToFrame(kCmdSetStyleSpacing);
  }
  if (flags & kChangedNotations) {
    SetStyleUnit(StyleUnitField::Notation, w.spaceUnit);
    char text[sizeof w.notationText];
    lstrcpyn(text, w.notationText, sizeof text);
    char transfer[256];
    // The notation text is queued in its encoded form, not as it stands in the record.
    EncodeNotationText(text, transfer, sizeof transfer);
    PushArgString(transfer);
    PushArgInt(w.notationSpacing);
    // The first-line indent goes along because it is the width that Space For uses.
    PushArgInt(w.indentFirst);
    PushArgInt(std::int16_t(w.notationOptions));
    PushArgInt(w.numberingLevel);
    PushArgInt(w.numberingReset);
    SendToFrame(kCmdSetStyleNotations);
  }
}

BOOL MODTAGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // The current style is cleared before closing with result 0; OK and Cancel both close with
      // 1.
      if (!InitStyleDialog(dialog)) {
        SetCurrentStyle(0);
        EndStyleDialog(dialog, 0);
      }
      return FALSE;
    case WM_COMMAND: {
      WORD notification = CommandNotification(lParam);
      WORD id = WORD(wParam);
      switch (id) {
        case IDOK: {
          SaveStylePage(dialog);
          if (const StyleRecord* s = Current())
            if (WORD flags = StyleChangeFlags(Working(), *s)) HandOverStyleChanges(dialog, flags);
          EndStyleDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL:
          // What was handed over earlier is reformatted all the same.
          EndStyleDialog(dialog, 1);
          return TRUE;
        case kIdStyleSaveAs:
          SaveStyleAs(dialog);
          return TRUE;
        case kIdStyleDialogList:
          // Other notifications of the list are swallowed; only a new selection switches the
          // style.
          if (notification == LBN_SELCHANGE) SwitchDialogStyle(dialog);
          return TRUE;
        case kIdStyleHyphenate:
          // Nothing to do at the click: SaveStylePage reads the box later.
          return TRUE;
        default:
          break;
      }
      if (PageOfRadio(id)) {
        // A radio may also notify while it is not the checked one, and that must not switch pages.
        if (IsDlgButtonChecked(dialog, id)) SwitchStylePage(dialog, id);
        return TRUE;
      }
      // What is left belongs to the shown page; FALSE tells the dialog manager that the page did
      // not use it.
      const StylePage* page = PageOfNumber(StyleDialog.ShownPage);
      return page && page->click && page->click(dialog, id, notification) ? TRUE : FALSE;
    }
    default: return FALSE;
  }
}
