// Edit > Page Numbering: the dialog that chooses a page-number field's
// style, start values and leading text, and the command that inserts it.
#include "shell/fieldcmd.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/codeinsert.h"
#include "engine/documenttext.h"
#include "engine/fieldtext.h"
#include "engine/pagenumbers.h"
#include "engine/paginate.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/undolevels.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/message.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "services/messages.h"
#include "services/swapstore.h"
#include "shell/argqueue.h"
#include "shell/dialogs.h"
#include "shell/document.h"
#include "shell/startup.h"
#include "view/viewstate.h"

// Inserts a page-number field at the caret from four queued arguments, and runs the dialog that
// queues them. On OK the dialog procedure pushes the leading text, start page, start number and
// style, and the command pops them in that same order, so both sequences must change together. A
// start value of 0 means not set. While the dialog is open, changed choices pass through
// CheckedStyle and CheckedValue into ShowExample, which formats them for the shown page.
LONG CmdPageNumbering(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  char leading[kArgStringMax + 1] = "";
  char style[kArgStringMax + 1] = "";
  std::int16_t startPage = 0, startNumber = 0;
  if (!PopArgString(leading, sizeof leading) || !PopArgInt(&startPage) || !PopArgInt(&startNumber) ||
      !PopArgString(style, sizeof style)) {
    ClearArgQueue();
    return -2;
  }
  std::string code = BuildPageNumberField(BYTE(style[0]), leading, startPage, startNumber);
  // A level is started on both sides of the insertion, so the field does not share an undo level
  // with edits before or after it.
  StartNewUndoLevel();
  int done = InsertCodeAtCaret(reinterpret_cast<const BYTE*>(code.data()), WORD(code.size()), kKindCodes);
  StartNewUndoLevel();
  if (done == 1) MarkDocumentModified();
  return done;
}

namespace {

constexpr int kIdStyleFirst = 25450;  // "1", "I", "i", "A", "a"
constexpr int kIdStyleLast = 25454;
constexpr int kIdStartOnPage = 25550;
constexpr int kIdStartWithNumber = 25551;
constexpr int kIdStartPageField = 25301;
constexpr int kIdStartNumberField = 25302;
constexpr int kIdLeadingText = 25300;
constexpr int kIdExample = 25600;

// The name is loaded once and kept in the static buffer; an empty first byte means not loaded yet.
// The literal name steps in when the resource string cannot be loaded.
const char* StyleKey() {
  static char key[24] = "";
  if (!key[0] && LoadResString(kStrPageNumStyleKey, key, sizeof key) <= 0) lstrcpyn(key, "PageNumStyle", sizeof key);
  return key;
}

BYTE CheckedStyle(HWND dialog) {
  // Button ids run parallel to kPageNumberStyles: button 25452 gives index 2. With no button
  // checked the style is '1'.
  for (int id = kIdStyleFirst; id <= kIdStyleLast; ++id)
    if (IsDlgButtonChecked(dialog, id)) return BYTE(kPageNumberStyles[id - kIdStyleFirst]);
  return '1';
}

// The field's value when its box is checked, else 0 (not set).
long CheckedValue(HWND dialog, int box, int field) {
  if (!IsDlgButtonChecked(dialog, box)) return 0;
  BOOL ok = FALSE;
  // Empty or non-numeric text leaves ok FALSE, and that or a number out of range gives 0, the same
  // as an unchecked box.
  UINT v = GetDlgItemInt(dialog, field, &ok, FALSE);
  return ok && v >= 1 && v <= UINT(kPageFieldValueLimit) ? long(v) : 0;
}

// The example: the field's text on the shown page as the choices give it.
void ShowExample(HWND dialog) {
  char leading[kPageFieldLeadingMax + 2] = "";
  GetDlgItemText(dialog, kIdLeadingText, leading, sizeof leading);
  long unnumbered = LeadingUnnumberedPages();
  char text[96] = "";
  FormatPageNumberText(CheckedStyle(dialog), leading, text, sizeof text,
                       CheckedValue(dialog, kIdStartOnPage, kIdStartPageField),
                       CheckedValue(dialog, kIdStartWithNumber, kIdStartNumberField), Shown.ShownPage, unnumbered);
  SetDlgItemText(dialog, kIdExample, text);
}

// True while WM_INITDIALOG fills the number fields. Setting their text raises EN_CHANGE, which
// must not count as typing and check the boxes.
bool Filling = false;

}  // namespace

BOOL PAGENUMPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SubclassDialogControls(dialog);
      // If the second validator cannot be added the first is already in place, so the failure path
      // frees validators before it ends the dialog with 0.
      if (!AddIntegerValidator(dialog, kIdStartPageField, 1, std::int16_t(kPageFieldValueLimit), 0) ||
          !AddIntegerValidator(dialog, kIdStartNumberField, 1, std::int16_t(kPageFieldValueLimit), 0)) {
        FreeFieldValidators();
        EndDialog(dialog, 0);
        return TRUE;
      }
      Filling = true;
      long unnumbered = LeadingUnnumberedPages();
      long shown = Shown.ShownPage;
      // Both fields start with the shown page's number after the unnumbered pages: page 7 with 2
      // unnumbered gives 5. With 7 or more unnumbered it gives 1.
      long first = unnumbered < shown ? shown - unnumbered : 1;
      SetDlgItemInt(dialog, kIdStartPageField, UINT(std::max(first, 1L)), FALSE);
      SetDlgItemInt(dialog, kIdStartNumberField, UINT(std::max(first, 1L)), FALSE);
      SendDlgItemMessage(dialog, kIdLeadingText, EM_LIMITTEXT, kPageFieldLeadingMax, 0);
      char kept[4] = "";
      GetProfileString(kProgramSection, StyleKey(), "1", kept, sizeof kept);
      // A kept 'i' is found at index 2 and checks button 25452. An 'a', an empty value or an
      // unknown letter gives 4, the last button.
      const char* at = kept[0] ? std::strchr("1IiA", kept[0]) : nullptr;
      int index = at ? int(at - "1IiA") : 4;
      CheckRadioButton(dialog, kIdStyleFirst, kIdStyleLast, kIdStyleFirst + index);
      Filling = false;
      ShowExample(dialog);
      return TRUE;
    }
    case WM_COMMAND: {
      WORD code = CommandNotification(lParam);
      if (wParam >= WPARAM(kIdStyleFirst) && wParam <= WPARAM(kIdStyleLast)) {
        CheckRadioButton(dialog, kIdStyleFirst, kIdStyleLast, int(wParam));
        ShowExample(dialog);
        return TRUE;
      }
      switch (wParam) {
        case kIdStartPageField:
        case kIdStartNumberField:
          // Typing into a field checks its box.
          if (!Filling && code == EN_CHANGE && GetFocus() == GetDlgItem(dialog, int(wParam))) {
            CheckDlgButton(dialog, wParam == kIdStartPageField ? kIdStartOnPage : kIdStartWithNumber, 1);
            ShowExample(dialog);
          }
          return TRUE;
        case kIdStartOnPage:
        case kIdStartWithNumber: ShowExample(dialog); return TRUE;
        case kIdLeadingText:
          if (code == EN_KILLFOCUS) ShowExample(dialog);
          return TRUE;
        case IDOK: {
          // A field is validated when its box is checked; an unchecked one is read as 0 whatever
          // it holds. An invalid field gets the focus and the dialog stays open.
          for (int id : {kIdStartPageField, kIdStartNumberField}) {
            FieldValidator* v = FindFieldValidator(dialog, id);
            int box = id == kIdStartPageField ? kIdStartOnPage : kIdStartWithNumber;
            if (v && IsDlgButtonChecked(dialog, box) && v->validator(v, IDOK) == kFieldInvalid) {
              MessageBeep(0);
              SetFocus(v->field);
              return TRUE;
            }
          }
          char leading[kPageFieldLeadingMax + 2] = "";
          GetDlgItemText(dialog, kIdLeadingText, leading, sizeof leading);
          char style[2] = {char(CheckedStyle(dialog)), 0};
          WriteProfileString(kProgramSection, StyleKey(), style);
          FreeFieldValidators();
          // The pushes stop at the first failure. The queue is then cleared so no later command
          // pops a partial set, and the dialog ends with 0, as on Cancel.
          bool pushed = PushArgString(leading) &&
                        PushArgInt(std::int16_t(CheckedValue(dialog, kIdStartOnPage, kIdStartPageField))) &&
                        PushArgInt(std::int16_t(CheckedValue(dialog, kIdStartWithNumber, kIdStartNumberField))) &&
                        PushArgString(style);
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
