// Go To: the dialog, the page jumps (which remember the place left) and
// the search for the next item of a kind after the caret. The list's index
// is not the kind (the kinds are 0, 1, 2, 4, 5, 6, 7, 8, 9, 13): every
// crossing goes through kGoToKindOfIndex. Codes are stepped over with the
// engine's bounded stepping, so a damaged length never reads past a
// paragraph.
#include "shell/gotocmd.h"

#include <cstdint>

#include "engine/codes.h"
#include "engine/document.h"
#include "engine/footarea.h"
#include "engine/framelists.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/message.h"
#include "platform/program.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "platform/window.h"
#include "services/messages.h"
#include "shell/argqueue.h"
#include "shell/clicker.h"
#include "shell/dialogs.h"
#include "shell/measure.h"
#include "shell/frame.h"
#include "shell/notecmd.h"
#include "shell/place.h"
#include "shell/statusline.h"
#include "shell/textwalk.h"
#include "view/caret.h"
#include "view/input.h"
#include "view/lookups.h"
#include "view/scroll.h"
#include "view/tabruler.h"
#include "view/viewstate.h"

// The state shared by the dialog and the commands: the dialog opens with it, CmdGoTo fills it from
// the queued arguments, and CmdGoToNext acts on it, so CmdGoToNext run alone repeats the last
// choice.
GoToSettingsState GoToSettings;

// ItemKind is left as it was, so the kind last looked for outlives the reset.
void ResetGoToPage() {
  GoToSettings.Mode = kGoToPageNumber;
  GoToSettings.PageNumber = 2;
}

namespace {

// The four radio ids must stay consecutive and in the order of the modes, because the dialog turns
// a mode into an id by adding mode - 1 to kIdPageRadio.
constexpr int kIdPageRadio = 25450;
constexpr int kIdFirstRadio = 25451;
constexpr int kIdLastRadio = 25452;
constexpr int kIdItemRadio = 25453;
constexpr int kIdSpinDown = 25100;
constexpr int kIdSpinUp = 25200;
constexpr WORD kHelpCannotGoThere = 1096;
constexpr WORD kHelpNoMatch = 1097;
// String ids in list order, parallel to kGoToKindOfIndex: moving an entry in one table means
// moving it in the other.
constexpr WORD kKindNames[kGoToKinds] = {320, 403, 404, 405, 321, 324, 406, 326, 325, 9};
// Asked of FormatToPage when the last page's number is not known yet. It is also the highest page
// the dialog accepts.
constexpr WORD kLastPageAsked = 9999;

bool EditingMainText() {
  return DocumentText.CurrentStream == nullptr || DocumentText.CurrentStream == &DocumentText.MainTextHead;
}

// Low byte first: 0x34, 0x12 gives 0x1234. The caller makes sure that both bytes lie inside the
// paragraph.
WORD Word(const BYTE* p) { return WORD(p[0] | (p[1] << 8)); }

// Whether the code at a is the item of the kind, and where the caret goes.
bool IsItemAt(BYTE kind, const BYTE* t, WORD a, WORD length, WORD* caret) {
  BYTE b = t[a];
  // A code byte at the very end of the paragraph has no letter; the 0 used instead matches no
  // kind.
  BYTE letter = a + 1 < length ? t[a + 1] : 0;
  switch (kind) {
    case kGoToRulerMark:
      // The caret goes behind this code, as for a page break; for footnote marks, notes and merge
      // variables it stays in front.
      if (b != kDataCode || letter != 'R') return false;
      *caret = StepOverCode(t, a, length);
      return true;
    case kGoToFootnoteMark:
    case kGoToNote:
      if (b != kFieldCode || letter != (kind == kGoToNote ? 'N' : 'F')) return false;
      *caret = a;
      return true;
    case kGoToPageBreak:
      // The word takes bytes a + 2 and a + 3, so both must exist: with length 10, a = 6 reads
      // bytes 8 and 9, while a = 7 is refused. Only a word of 0 counts as an item here.
      if (b != kFieldCode || letter != 'p' || a + 3 >= length || Word(t + a + 2) != 0) return false;
      *caret = StepOverCode(t, a, length);
      return true;
    case kGoToMergeVariable:
      if (b != kBracketOpen || letter != 'M') return false;
      *caret = a;
      return true;
    default: return false;
  }
}

// The first item of the kind in the paragraph at or after from; its caret
// offset, or kNoOffset.
WORD FindItemInParagraph(RecordHandle h, BYTE kind, WORD from) {
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return kNoOffset;
  WORD found = kNoOffset;
  // Data and field codes stand only in flagged paragraphs; merge fields
  // are looked for in every one.
  bool look = kind == kGoToMergeVariable || (p->flags & kParaSpecialCodes);
  if (look) {
    if (BYTE* t = LockTextBlock(p)) {
      WORD length = p->length;
      // Starts at 0 even when from is larger, because from may fall inside a code, whose inner
      // bytes would then be taken for codes themselves. Items before from are stepped over but not
      // tested.
      for (WORD a = 0; a < length && t[a] != 0;) {
        WORD caret = 0;
        if (a >= from && IsItemAt(kind, t, a, length, &caret)) {
          found = caret;
          break;
        }
        WORD next = StepOverCode(t, a, length);
        // A step that does not move forward ends the search, since the loop would otherwise never
        // finish.
        if (next <= a) break;
        a = next;
      }
      UnlockTextBlock(p);
    }
  }
  UnlockParagraph(h, false);
  return found;
}

// A ruler edit left open would take the keys from the place gone to.
void CloseRulerEdit() {
  if (RulerState.EditActive) CommitRulerEdit();
}

// The next item after the caret, in the caret's stream and the streams
// the document text walk gives after it; the popup names the kind of
// stream looked through. The draft view shows the main text alone.
int SearchStreams(BYTE kind) {
  if (kind != kGoToNote) CloseRulerEdit();
  HideSelectionHighlight();
  StartWalkAtCaret();
  // True only while the stream being searched is the caret's own; it decides both the starting
  // paragraph and whether the caret's offset limits the search.
  bool caretStream = Selection.CaretParagraph != kNoRecord;
  if (TextWalk.Kind == kWalkNone) {
    // No stream of the walk holds the caret: from the main text's start.
    StartWalkAtMainText();
    caretStream = false;
  }
  ShowWalkPopup();
  RecordHandle start = caretStream ? Selection.CaretParagraph : *DocumentText.CurrentStream;
  for (;;) {
    for (RecordHandle h = start; h != kNoRecord; h = NextParagraph(h)) {
      // In the caret's paragraph only what comes after the caret counts.
      bool caretParagraph = caretStream && h == Selection.CaretParagraph;
      // The + 1 keeps an item with the caret right in front of it from being found again: with the
      // caret at offset 5 before a footnote mark, the search begins at 6. Other paragraphs are
      // searched from 0.
      WORD at = FindItemInParagraph(h, kind, caretParagraph ? WORD(Selection.CaretOffset + 1) : 0);
      if (at == kNoOffset) continue;
      EndWalkPopup();
      // The kind, stream and frame are copied while the walk still stands on the found text,
      // because ReturnToSavedStream comes before the caret is placed and they are needed after it.
      WORD found = TextWalk.Kind;
      RecordHandle* stream = DocumentText.CurrentStream;
      HLOCAL frame = TextWalk.Item.frame;
      ReturnToSavedStream();
      if (found == kWalkMainText) {
        DeselectAllFrames();
        DeselectHeaderFooterFrame();
        UseMainTextContext();
        return PlaceCaretInStream(h, at, false, kPlaceMainText);
      }
      // A stream belonging to a footnote is passed with its footnote number and no frame;
      // otherwise the number is 0 and the walk's frame is passed.
      WORD footnote = FootnoteOfStream(stream);
      return PlaceCaretInOtherStream(stream, footnote ? 0 : frame, footnote, h, at);
    }
    if (!LayoutViewShown()) break;
    // Kept because NextTextStream moves the walk on, and the popup is told which kind it came
    // from.
    WORD before = TextWalk.Kind;
    if (!NextTextStream()) break;
    WalkPopupReaches(before);
    start = *DocumentText.CurrentStream;
    caretStream = false;
  }
  EndWalkPopup();
  ReturnToSavedStream();
  ShowResMessage(App.FrameWindow, kMsgNoMatch, kMbIconExclamation, kHelpNoMatch);
  return 0;
}

// Headers, footers, footnote text, frames and the tab ruler have routines of their own; the
// remaining kinds are codes in the text and go to SearchStreams. Reachability is not tested here:
// CmdGoToNext does that first.
int GoToNextItem(BYTE kind) {
  // No CloseRulerEdit here, since this kind is itself the way into the ruler; GoToKindReachable
  // already refuses it while an edit is active.
  if (kind == kGoToTabRuler) return EnterRulerFromKeyboard() ? 1 : 0;
  if (kind == kGoToHeader || kind == kGoToFooter) {
    CloseRulerEdit();
    if (!GoToHeaderFooterText(kind == kGoToFooter)) return 0;
    if (View.LayoutWindow) InvalidateRect(View.LayoutWindow, nullptr, TRUE);
    return 1;
  }
  if (kind == kGoToFootnoteText) {
    CloseRulerEdit();
    if (!GoToFootnoteText()) return 0;
    BringCaretIntoView();
    if (View.LayoutWindow) InvalidateRect(View.LayoutWindow, nullptr, TRUE);
    return 1;
  }
  if (kind == kGoToFrame) {
    CloseRulerEdit();
    if (!SelectNextFrame()) return 0;
    if (View.LayoutWindow) InvalidateRect(View.LayoutWindow, nullptr, TRUE);
    return 1;
  }
  int found = SearchStreams(kind);
  // A note reached is shown in the note window.
  if (kind == kGoToNote && found == 1 && LayoutViewShown()) OpenNoteAtCaret();
  return found;
}

// The page the text ends on is composed and shown.
bool ShownPageIsLast() { return IsPaginationComplete() && Shown.ShownPage >= Pagination.PageTableCount; }

}  // namespace

// The inverse of kGoToKindOfIndex. It gives -1 for a number that is no kind, such as 3, which
// CmdGoTo uses to check its argument.
int GoToIndexOfKind(BYTE kind) {
  for (int i = 0; i < kGoToKinds; ++i)
    if (kGoToKindOfIndex[i] == kind) return i;
  return -1;
}

// Decides the grey rows, the OK button and whether CmdGoToNext goes ahead. True does not promise a
// find: a ruler mark is always reachable, yet the search may still end with the no-match message.
bool GoToKindReachable(BYTE kind) {
  bool layout = LayoutViewShown();
  switch (kind) {
    case kGoToFrame: return layout && CanSelectNextFrame();
    case kGoToRulerMark:
    case kGoToMergeVariable: return true;
    case kGoToFootnoteMark: return EditingMainText() && DocumentHasFootnotes();
    case kGoToPageBreak: return EditingMainText();
    case kGoToNote: return layout;
    case kGoToTabRuler:
      return layout && StatusPanes.TabRulerShown && !RulerState.EditActive &&
             !(Shown.ViewMode & kViewModePictureEdit);
    case kGoToHeader:
    case kGoToFooter: return HeaderFooterTextReachable(kind == kGoToFooter);
    case kGoToFootnoteText: return FootnoteTextReachable();
    default: return false;
  }
}

// Returns -3 for a kind that cannot be reached and otherwise the item search's result, or for
// pages the status of FormatToPage, 2 when the text's end was already shown, or given when the
// page is already on show.
LONG CmdGoToNext(HINSTANCE, HWND, WORD, LPARAM, LONG given) {
  // The note shown is stored before the caret goes elsewhere.
  if (Frame.NoteWindow) CloseNoteWindow(true);
  // This overwrites the stored mode, so the next-item choice remains after the layout view is
  // shown again.
  if (!LayoutViewShown()) GoToSettings.Mode = kGoToNextItem;
  if (GoToSettings.Mode == kGoToNextItem) {
    if (!GoToKindReachable(GoToSettings.ItemKind)) {
      ShowResMessage(App.FrameWindow, kMsgCannotGoThere, kMbIconExclamation, kHelpCannotGoThere);
      return -3;
    }
    return GoToNextItem(GoToSettings.ItemKind);
  }
  // With the text's end on show, the last page is the shown one and nothing needs formatting;
  // otherwise 9999 is asked for. PageNumber 0 is the request for the previous place, handled just
  // below.
  WORD target = GoToSettings.Mode == kGoToFirstPage ? 1
                : GoToSettings.Mode == kGoToLastPage ? (ShownPageIsLast() ? Shown.ShownPage : kLastPageAsked)
                                                     : GoToSettings.PageNumber;
  if (target == 0) return ReturnToPreviousPlace();
  // Taken before the jump moves the caret, but stored only once the result is known to be nonzero,
  // so a failed jump keeps the older remembered place.
  RememberedPlaceState before = PlaceOfCaret();
  LONG result = given;
  if (target != Shown.ShownPage) {
    // Stays 2 if, say, page 40 is asked for while page 12, the last, is shown: no formatting is
    // done, but the place is remembered and the caret scrolled into view as after a real jump.
    result = 2;
    // Past the end already and asked for a page beyond it: nothing to do.
    bool pastEnd = ShownPageIsLast() && target > Shown.ShownPage;
    if (!pastEnd) {
      // Ruler edit, frame selections and highlight all belong to the place being left, so they are
      // cleared and the main text made current before FormatToPage runs.
      CloseRulerEdit();
      DeselectAllFrames();
      DeselectHeaderFooterFrame();
      HideSelectionHighlight();
      UseMainTextContext();
      int status = FormatToPage(target, true, true);
      result = status;
      ResetScrollOrigin();
    }
  }
  if (result != 0) {
    if (before.Kind) RememberedPlace = before;
    if (View.LayoutWindow) {
      ShowCaretScrolled(true);
      InvalidateRect(View.LayoutWindow, nullptr, TRUE);
    }
  }
  return result;
}

// Takes mode, page and kind plus one, in the order the dialog pushes them. A missing argument or a
// mode out of range returns 0 with GoToSettings untouched.
LONG CmdGoTo(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG given) {
  std::int16_t mode = 0, page = 0, kindPlusOne = 0;
  if (!PopArgInt(&mode) || !PopArgInt(&page) || !PopArgInt(&kindPlusOne)) return 0;
  if (mode < kGoToPageNumber || mode > kGoToNextItem) return 0;
  GoToSettings.Mode = WORD(mode);
  GoToSettings.PageNumber = WORD(page);
  // The kind travels plus one so that 0 can mean none given: 0 - 1 becomes 255 as a BYTE, which is
  // not in the list, and the former ItemKind is kept.
  if (GoToIndexOfKind(BYTE(kindPlusOne - 1)) >= 0) GoToSettings.ItemKind = BYTE(kindPlusOne - 1);
  return CmdGoToNext(instance, window, id, lParam, given);
}

// ---- The dialog ----------------------------------------------------------------------

namespace {

void MakeOkDefault(HWND dialog, bool enabled) {
  HWND ok = GetDlgItem(dialog, IDOK);
  EnableWindow(ok, enabled);
  if (!enabled) return;
  // Cancel loses the default style before OK gets it, so that two buttons never show the default
  // border together.
  SendDlgItemMessage(dialog, IDCANCEL, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  SendMessage(ok, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

// Gives -1 for no selection or a row past the table, so a result of 0 or more can index
// kGoToKindOfIndex directly.
int SelectedIndex(HWND dialog) {
  LRESULT at = SendDlgItemMessage(dialog, kIdGoToList, LB_GETCURSEL, 0, 0);
  return at == LB_ERR || at < 0 || at >= kGoToKinds ? -1 : int(at);
}

// Typing or spinning a page number implies the page mode. The list selection goes with it, and OK
// is enabled again in case an unreachable kind had disabled it.
void PageChosen(HWND dialog) {
  CheckRadioButton(dialog, kIdPageRadio, kIdItemRadio, kIdPageRadio);
  SendDlgItemMessage(dialog, kIdGoToList, LB_SETCURSEL, WPARAM(-1), 0);
  MakeOkDefault(dialog, true);
}

void DrawKind(const DRAWITEMSTRUCT* item) {
  // An empty owner-drawn list asks for its focus to be drawn with item -1, which as a UINT is far
  // above kGoToKinds and stops here.
  if (item->itemID >= UINT(kGoToKinds)) return;
  bool selected = item->itemState & ODS_SELECTED;
  HBRUSH brush = CreateSolidBrush(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  FillRect(item->hDC, &item->rcItem, brush);
  DeleteObject(brush);
  BYTE kind = kGoToKindOfIndex[item->itemID];
  // Unreachable wins over selected: such a row keeps the grey text even on the highlight colour.
  COLORREF colour = !GoToKindReachable(kind) ? GetSysColor(COLOR_GRAYTEXT)
                    : selected               ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                             : GetSysColor(COLOR_WINDOWTEXT);
  SetTextColor(item->hDC, colour);
  SetBkMode(item->hDC, TRANSPARENT);
  char name[40] = "";
  LoadResString(kKindNames[item->itemID], name, sizeof name);
  TextOut(item->hDC, item->rcItem.left + 1, item->rcItem.top, name, lstrlen(name));
  if (item->itemState & ODS_FOCUS) DrawFocusRect(item->hDC, &item->rcItem);
}

}  // namespace

// Ends with 1 after queueing three arguments for CmdGoTo, or with 0 and nothing queued.
// GoToSettings is only read here.
BOOL GOTODIALOGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SubclassDialogControls(dialog);
      if (!AddIntegerValidator(dialog, kIdGoToPageField, 1, 9999, 0)) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      // Rows are added in table order because the selected row and the itemID are used as indices
      // into kGoToKindOfIndex.
      for (int i = 0; i < kGoToKinds; ++i) {
        char name[40] = "";
        LoadResString(kKindNames[i], name, sizeof name);
        SendDlgItemMessage(dialog, kIdGoToList, LB_ADDSTRING, 0, LPARAM(name));
      }
      // A stored 0 is shown as 1, the lowest number the field's validator accepts.
      SetDlgItemInt(dialog, kIdGoToPageField, GoToSettings.PageNumber ? GoToSettings.PageNumber : 1, FALSE);
      WORD mode = GoToSettings.Mode;
      bool focused = false;
      // Page jumps need the layout view, so without it their controls are disabled and the item
      // mode is forced for this dialog.
      if (!LayoutViewShown()) {
        for (int id : {kIdPageRadio, kIdFirstRadio, kIdLastRadio, kIdSpinDown, kIdSpinUp, kIdGoToPageField})
          EnableWindow(GetDlgItem(dialog, id), FALSE);
        mode = kGoToNextItem;
      }
      // Mode 1 checks 25450, the page radio, and mode 4 checks 25453, the item radio.
      CheckRadioButton(dialog, kIdPageRadio, kIdItemRadio, kIdPageRadio + mode - 1);
      if (mode == kGoToPageNumber) {
        HWND field = GetDlgItem(dialog, kIdGoToPageField);
        SetFocus(field);
        SendMessage(field, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
        focused = true;
      }
      if (mode == kGoToNextItem) {
        int index = GoToIndexOfKind(GoToSettings.ItemKind);
        if (index < 0) index = 0;
        SendDlgItemMessage(dialog, kIdGoToList, LB_SETCURSEL, WPARAM(index), 0);
        EnableWindow(GetDlgItem(dialog, IDOK), GoToKindReachable(kGoToKindOfIndex[index]));
      }
      // FALSE tells the dialog manager that the focus has been set here; TRUE would let it move
      // the focus to its own first choice.
      return focused ? FALSE : TRUE;
    }
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      // The high word of the dialog base units is the system font's height, so each row is one
      // text line high.
      m->itemHeight = HIWORD(DWORD(GetDialogBaseUnits()));
      return TRUE;
    }
    case WM_DRAWITEM:
      DrawKind(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_COMMAND: {
      WORD notification = CommandNotification(lParam);
      switch (wParam) {
        case kIdSpinDown:
        case kIdSpinUp:
          if (notification == kClickerStepCode) {
            SpinInteger(dialog, kIdGoToPageField, 1, wParam == kIdSpinUp ? kSpinUp : kSpinDown);
            PageChosen(dialog);
          }
          return TRUE;
        case kIdGoToPageField:
          // The field also reports changes made by the program, such as the number set at the
          // start. The focus test keeps those from switching the dialog to page mode.
          if (notification == EN_CHANGE && GetFocus() == GetDlgItem(dialog, kIdGoToPageField)) PageChosen(dialog);
          return TRUE;
        case kIdPageRadio:
        case kIdFirstRadio:
        case kIdLastRadio:
          SendDlgItemMessage(dialog, kIdGoToList, LB_SETCURSEL, WPARAM(-1), 0);
          MakeOkDefault(dialog, true);
          return TRUE;
        case kIdItemRadio:
          // Without a chosen kind there is nothing to go to, so OK stays disabled until a
          // reachable row is selected.
          if (SelectedIndex(dialog) < 0) EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
          return TRUE;
        case kIdGoToList:
          if (notification == LBN_SELCHANGE) {
            int index = SelectedIndex(dialog);
            CheckRadioButton(dialog, kIdPageRadio, kIdItemRadio, kIdItemRadio);
            bool reachable = index >= 0 && GoToKindReachable(kGoToKindOfIndex[index]);
            EnableWindow(GetDlgItem(dialog, IDOK), reachable);
            if (reachable) MakeOkDefault(dialog, true);
          }
          return TRUE;
        case IDOK: {
          // Holds if no radio button is found checked.
          WORD mode = kGoToNextItem;
          for (WORD m = kGoToPageNumber; m <= kGoToNextItem; ++m)
            if (IsDlgButtonChecked(dialog, kIdPageRadio + m - 1)) mode = m;
          BOOL translated = FALSE;
          UINT page = GetDlgItemInt(dialog, kIdGoToPageField, &translated, FALSE);
          // An empty or wrong page field would be page 0, the previous
          // place: it is refused here.
          if (mode == kGoToPageNumber && (!translated || page < 1 || page > 9999)) {
            MessageBeep(0);
            SetFocus(GetDlgItem(dialog, kIdGoToPageField));
            return TRUE;
          }
          int index = SelectedIndex(dialog);
          // With no row selected, as in the page modes, the stored kind is sent, so CmdGoTo leaves
          // it unchanged.
          BYTE kind = index >= 0 ? kGoToKindOfIndex[index] : GoToSettings.ItemKind;
          FreeFieldValidators();
          PushArgInt(std::int16_t(mode));
          // An unreadable field gets this far only in modes that ignore the page; the stored
          // number is then sent back unchanged.
          PushArgInt(std::int16_t(translated ? page : GoToSettings.PageNumber));
          PushArgInt(std::int16_t(kind + 1));
          EndDialog(dialog, 1);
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
