// Edit > Footnotes: a footnote inserted at the caret with editing moved
// into its text, the way between a footnote's text and the main text, and
// the footnote options stored.
#include "shell/footnotecmd.h"

#include <cstdint>

#include "engine/document.h"
#include "engine/footnoteinsert.h"
#include "engine/footnotes.h"
#include "engine/paginate.h"
#include "engine/codes.h"
#include "engine/documenttext.h"
#include "engine/selection.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "engine/undolevels.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/message.h"
#include "platform/user.h"
#include "platform/window.h"
#include "services/messages.h"
#include "shell/argqueue.h"
#include "shell/dialogs.h"
#include "shell/document.h"
#include "shell/measure.h"
#include "shell/frame.h"
#include "shell/stylesbox.h"
#include "view/caret.h"
#include "view/draft.h"
#include "view/input.h"
#include "view/lookups.h"
#include "view/mapping.h"
#include "view/select.h"
#include "view/tabruler.h"
#include "view/viewstate.h"

namespace {

// The current list pointer is the test for which text is being edited; both footnote commands use
// it to turn into the way back.
bool EditingFootnoteArea() { return FlowRects.CurrentTfpList == &FlowRects.FootnoteTfpList; }

void CommitOpenRulerEdit() {
  if (RulerState.EditActive) CommitRulerEdit();
}

// Draft view: the caret's paragraph, from its start, is the first row
// and the caret stands in it (the story changed, not the text, so no
// change notice lays the rows out again).
void ShowCaretParagraphInDraft() {
  // A caret without a paragraph gives the rebuild nothing to start from, and outside a ready draft
  // view there are no rows to build.
  if (!DraftViewShown() || !DraftTableReady() || Selection.CaretParagraph == kNoRecord) return;
  RebuildDraftLines(Selection.CaretParagraph, 0, 0, true);
  PlaceDraftCaret(false);
  UpdateDraftScrollBar();
}

// The footnote's text shown with the caret at its start.
LONG EnterFootnoteAtCaret() {
  // An open ruler edit is committed before the caret leaves the text it was made in.
  CommitOpenRulerEdit();
  // Nothing has been redrawn at this point, so -2 leaves the view as it was apart from the
  // committed ruler edit.
  if (!GoToFootnoteText()) return -2;
  if (LayoutViewShown()) BringCaretIntoView();
  ShowCaretParagraphInDraft();
  if (View.LayoutWindow) InvalidateRect(View.LayoutWindow, nullptr, TRUE);
  return 1;
}

// Back to the main text where its caret was left; a position an edit of
// the meantime took away (an undo of the insertion) gives the text's start.
LONG LeaveFootnote() {
  ClearSelectionHighlight(false);
  CollapseSelectionOnCaret();
  TextPosition back = View.SavedMainCaret;
  if (!InMainText(back)) {
    RecordHandle head = DocumentText.MainTextHead;
    // An empty main text has no head record; the offset is then 0 and no caret stop is looked up.
    back = {head, head != kNoRecord ? CaretStopAtOrAfter(head, 0) : WORD(0)};
  }
  // The checked position is stored back, so View does not keep one that is no longer in the main
  // text.
  View.SavedMainCaret = back;
  SetCaretAndCollapse(back);
  ReturnToMainText();
  ShowCaretParagraphInDraft();
  if (View.LayoutWindow) InvalidateRect(View.LayoutWindow, nullptr, TRUE);
  return 1;
}

// Returns 0 when the style's name cannot be loaded. If the style had to be made, the styles box is
// refilled to list it, provided the frame window exists.
HLOCAL FootnoteStyle() {
  char name[sizeof(StyleRecord::name)] = "";
  if (LoadResString(kStrFootnoteStyle, name, sizeof name) <= 0) return 0;
  bool made = false;
  HLOCAL style = GetFootnoteStyle(name, &made);
  if (made && Frame.Window) FillStylesBox();
  return style;
}

}  // namespace

LONG CmdInsertFootnote(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  if (EditingFootnoteArea()) return LeaveFootnote();
  // Committed before the new undo level starts, so the ruler's change does not become part of the
  // footnote's undo.
  CommitOpenRulerEdit();
  StartNewUndoLevel();
  InsertFootnoteResult done = InsertFootnoteAtCaret(FootnoteStyle());
  // The second call closes the level around the insertion, so text typed into the footnote
  // afterwards is undone separately from it.
  StartNewUndoLevel();
  switch (done) {
    case kFootnoteInserted: MarkDocumentModified(); return EnterFootnoteAtCaret();
    case kFootnoteListFull:
      ShowResMessage(Frame.Window, kMsgFootnoteListFull, kMbIconExclamation, 0);
      return 0;
    case kFootnoteInFootnote:
      ShowResMessage(Frame.Window, kMsgFootnoteInFootnote, kMbIconExclamation, 0);
      return 0;
    default: return done;
  }
}

LONG CmdEditFootnote(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  if (EditingFootnoteArea()) return LeaveFootnote();
  // Outside the footnote area the command needs a footnote at the caret; without one it returns -2
  // and moves nothing.
  if (!FootnoteNumberAtCaret()) return -2;
  return EnterFootnoteAtCaret();
}

// Takes five queued integers in the order FOOTOPTSPROC pushes them. Returns 0 when one is missing
// or out of range, and 1 when the options are in force, changed or not.
LONG CmdFootnoteOptions(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  std::int16_t kind = 0, options = 0, start = 0, length = 0, indent = 0;
  if (!PopArgInt(&kind) || !PopArgInt(&options) || !PopArgInt(&start) || !PopArgInt(&length) || !PopArgInt(&indent))
    return 0;
  // Negative values are refused while still signed; as a WORD, -1 would read as 65535.
  if (start < 1 || start > std::int16_t(kFootnoteStartLimit) || length < 0 || indent < 0) return 0;
  WORD len = WORD(length), ind = WORD(indent);
  if (len > kFootnoteSeparatorLimit || ind > kFootnoteSeparatorLimit) return 0;
  // The result is a mask of what really changed. Zero skips marking the document modified and any
  // repaint.
  WORD changed = SetFootnoteOptions(WORD(options), WORD(start), len, ind);
  if (!changed) return 1;
  MarkDocumentModified();
  if (!LayoutViewShown()) return 1;
  // Moving the notes between page foot and end changes how much text each page holds, so the page
  // table is cut back to its start and rebuilt; the other options need only a repaint.
  if (changed & kFootnotesAtEnd) {
    TruncatePageTable(0);
    ReformatAndRepaint();
  } else if (View.LayoutWindow) {
    // The numbers, or the separator line, show differently.
    InvalidateRect(View.LayoutWindow, nullptr, TRUE);
  }
  return 1;
}

namespace {

// These ids have to match the dialog template's controls.
constexpr int kIdGatherAtEnd = 25550;
constexpr int kIdResetEachPage = 25551;
constexpr int kIdStartNumber = 25300;
constexpr int kIdStartUp = 25100;
constexpr int kIdStartDown = 25200;
constexpr int kIdMargins = 25450;
constexpr int kIdCustom = 25451;
constexpr int kIdLength = 25301;
constexpr int kIdLengthUp = 25101;
constexpr int kIdLengthDown = 25201;
constexpr int kIdIndent = 25302;
constexpr int kIdIndentUp = 25102;
constexpr int kIdIndentDown = 25202;

// The lengths are shown in the margin unit of the shown page's description.
BYTE MarginUnit() {
  const PageDescription* d = ShownPageDescription();
  BYTE unit = d ? d->marginUnit : kUnitInches;
  // A unit without a factor cannot convert lengths, so inches are used instead, as when there is
  // no page description.
  return UnitFactor(unit) ? unit : BYTE(kUnitInches);
}

// Gather at End leaves no page to reset on and no separator to size.
void EnableForPlacement(HWND dialog, bool atEnd) {
  // The check is removed, not just greyed, so the option is not stored along with Gather at End.
  // Turning Gather at End off again does not bring it back.
  if (atEnd) CheckDlgButton(dialog, kIdResetEachPage, 0);
  for (int id : {kIdResetEachPage, kIdMargins, kIdCustom, kIdLength, kIdLengthUp, kIdLengthDown, kIdIndent, kIdIndentUp,
                 kIdIndentDown})
    EnableWindow(GetDlgItem(dialog, id), !atEnd);
}

// Returns kMeasureInvalid for text that is not a measure, which callers must test before using the
// value as a length.
WORD ReadLength(HWND dialog, int id) {
  char text[kMeasureTextMax * 2] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  return ParseMeasure(text, MarginUnit());
}

// Runs the field's own validator and, on refusal, beeps and moves the focus there. A disabled
// field, or one without a validator, is not refused.
bool FieldRefused(HWND dialog, int id) {
  FieldValidator* v = FindFieldValidator(dialog, id);
  if (!v || !IsWindowEnabled(v->field) || v->validator(v, IDOK) != kFieldInvalid) return false;
  MessageBeep(0);
  SetFocus(v->field);
  return true;
}

// Set while the program itself writes the fields: writing an edit control sends notifications as
// typing does, and the length field's handler would otherwise take them for the user's and switch
// to Custom.
bool FillingFields = false;

}  // namespace

BOOL FOOTOPTSPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      SubclassDialogControls(dialog);
      BYTE unit = MarginUnit();
      // The fields are registered one after another, and a failure at any of them frees those
      // already added before the dialog closes.
      if (!AddIntegerValidator(dialog, kIdStartNumber, 1, std::int16_t(kFootnoteStartLimit), 0) ||
          !AddMeasureValidator(dialog, kIdLength, 0, unit) || !AddMeasureValidator(dialog, kIdIndent, 0, unit)) {
        FreeFieldValidators();
        EndDialog(dialog, 0);
        return TRUE;
      }
      FillingFields = true;
      bool atEnd = Document.FootnoteOptions & kFootnotesAtEnd;
      CheckDlgButton(dialog, kIdGatherAtEnd, atEnd);
      // Shown unchecked under Gather at End even if the stored options hold both bits.
      CheckDlgButton(dialog, kIdResetEachPage, !atEnd && (Document.FootnoteOptions & kFootnotesRestartEachPage));
      SetDlgItemInt(dialog, kIdStartNumber, FootnoteStartInForce(), FALSE);
      bool custom = Document.FootnoteOptions & kFootnoteCustomSeparator;
      CheckRadioButton(dialog, kIdMargins, kIdCustom, custom ? kIdCustom : kIdMargins);
      // The stored length counts only with a custom separator; otherwise the field shows 0.
      SetMeasureField(dialog, 0, 0, kIdLength, unit, custom ? Document.FootnoteSeparatorLength : WORD(0));
      SetMeasureField(dialog, 0, 0, kIdIndent, unit, Document.FootnoteSeparatorIndent);
      FillingFields = false;
      EnableForPlacement(dialog, atEnd);
      return TRUE;
    }
    case WM_COMMAND: {
      switch (wParam) {
        case kIdGatherAtEnd: EnableForPlacement(dialog, IsDlgButtonChecked(dialog, kIdGatherAtEnd)); return TRUE;
        case kIdMargins:
          CheckRadioButton(dialog, kIdMargins, kIdCustom, kIdMargins);
          FillingFields = true;
          SetMeasureField(dialog, 0, 0, kIdLength, MarginUnit(), 0);
          FillingFields = false;
          return TRUE;
        case kIdLength:
          // The focus test limits the switch to Custom to changes made while the user is in the
          // length field.
          if (!FillingFields && GetFocus() == GetDlgItem(dialog, kIdLength))
            CheckRadioButton(dialog, kIdMargins, kIdCustom, kIdCustom);
          return TRUE;
        case kIdStartUp:
        case kIdStartDown: SpinInteger(dialog, kIdStartNumber, 1, wParam == kIdStartUp ? kSpinUp : kSpinDown); return TRUE;
        case kIdLengthUp:
        case kIdLengthDown:
          // The spin buttons choose Custom themselves, because the field need not have the focus
          // and its handler would then ignore the change.
          CheckRadioButton(dialog, kIdMargins, kIdCustom, kIdCustom);
          SpinMeasure(dialog, 0, kIdLength, wParam == kIdLengthUp ? kSpinUp : kSpinDown);
          return TRUE;
        case kIdIndentUp:
        case kIdIndentDown: SpinMeasure(dialog, 0, kIdIndent, wParam == kIdIndentUp ? kSpinUp : kSpinDown); return TRUE;
        case IDOK: {
          // Stops at the first refused field and keeps the dialog open with the focus on it.
          for (int id : {kIdStartNumber, kIdLength, kIdIndent})
            if (FieldRefused(dialog, id)) return TRUE;
          BOOL ok = FALSE;
          UINT start = GetDlgItemInt(dialog, kIdStartNumber, &ok, FALSE);
          bool custom = IsDlgButtonChecked(dialog, kIdCustom);
          // With Margins chosen the length is stored as 0 whatever the field holds; the indent is
          // read in either case.
          WORD length = custom ? ReadLength(dialog, kIdLength) : WORD(0), indent = ReadLength(dialog, kIdIndent);
          if (!ok || start < 1 || start > kFootnoteStartLimit || length == kMeasureInvalid || indent == kMeasureInvalid) {
            MessageBeep(0);
            return TRUE;
          }
          WORD options = WORD((IsDlgButtonChecked(dialog, kIdGatherAtEnd) ? kFootnotesAtEnd : 0) |
                              (IsDlgButtonChecked(dialog, kIdResetEachPage) ? kFootnotesRestartEachPage : 0) |
                              (custom ? kFootnoteCustomSeparator : 0));
          FreeFieldValidators();
          bool pushed = PushArgInt(3) && PushArgInt(std::int16_t(options)) && PushArgInt(std::int16_t(start)) &&
                        PushArgInt(std::int16_t(length)) && PushArgInt(std::int16_t(indent));
          // A run of arguments cut short would be popped by the next command as its own, so the
          // queue is emptied and the dialog ends with 0.
          if (!pushed) ClearArgQueue();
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
