// Edit > Insert Variable (dialog 1110) and the modeless Insert Merge
// Field dialog (1106): today's date as text, the date and revision-date
// fields in a chosen style, and merge fields whose names come from the
// document's merge data, each put at the caret as one undoable step.
#include "shell/mergefield.h"

#include <cstring>
#include <memory>
#include <string>

#include "docfile/docfile.h"
#include "docfile/mergedata.h"
#include "docfile/mergeoutput.h"
#include "engine/codeinsert.h"
#include "engine/codes.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/fieldtext.h"
#include "engine/selection.h"
#include "engine/streams.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dospath.h"
#include "platform/message.h"
#include "platform/strings.h"
#include "platform/window.h"
#include "services/paths.h"
#include "shell/argqueue.h"
#include "shell/dialogs.h"
#include "shell/frame.h"
#include "shell/mergecmd.h"
#include "shell/startup.h"
#include "view/commandids.h"

namespace {

// FillDateStyles and DateStyleAt both start here and step with NextDateStyle, so a list index and
// its style agree only while they share this start.
constexpr BYTE kFirstDateStyle = 'a';
// Longest merge field name in bytes, without the closing zero: buffers that hold one take
// kFieldNameMax + 1.
constexpr int kFieldNameMax = 79;
constexpr int kNameBytes = 256;

// What Insert Variable offers first: the choice and style of its last OK.
struct InsertVariableChoice {
  // 1 to 4 in the order of the radio buttons: today's date as text, date field, revision field,
  // merge field. The same number is the dialog's result and so reaches CmdInsertVariable.
  int choice = 1;
  BYTE style = kFirstDateStyle;
};
InsertVariableChoice Remembered;

// The modeless dialog and the data source its list is filled from. The source stays open between
// insertions and is closed with the dialog or when another file replaces it.
struct MergeFieldDialogState {
  HWND window = 0;
  std::unique_ptr<DataSource> source;
};
MergeFieldDialogState MergeField;

// The style of the list's item index, in the order NextDateStyle gives.
BYTE DateStyleAt(int index) {
  // Index 0 is the first style itself; index 2 is two NextDateStyle steps on from it.
  BYTE style = kFirstDateStyle;
  for (int i = 0; i < index; ++i) style = NextDateStyle(style);
  return style;
}

void FillDateStyles(HWND dialog) {
  HWND list = GetDlgItem(dialog, kIdVariableDateStyles);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  int selected = 0;
  BYTE style = kFirstDateStyle;
  for (int i = 0; i < kDateStyleCount; ++i) {
    char text[kNameBytes] = "";
    FormatCurrentDate(style, text, sizeof text);
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // A remembered style the walk never meets leaves the first item selected.
    if (style == Remembered.style) selected = i;
    style = NextDateStyle(style);
  }
  SendMessage(list, LB_SETCURSEL, WPARAM(selected), 0);
}

int CheckedVariable(HWND dialog) {
  // Relies on the four button ids being consecutive: the third one checked gives 2 + 1 = 3. With
  // none checked the answer is 1.
  for (int id = kIdVariableToday; id <= kIdVariableMergeField; ++id)
    if (IsDlgButtonChecked(dialog, id)) return id - kIdVariableToday + 1;
  return 1;
}

void StoreInsertVariableChoice(HWND dialog) {
  Remembered.choice = CheckedVariable(dialog);
  LRESULT at = SendDlgItemMessage(dialog, kIdVariableDateStyles, LB_GETCURSEL, 0, 0);
  // With nothing selected LB_GETCURSEL gives a negative value, and the style remembered before is
  // kept.
  if (at >= 0 && at < kDateStyleCount) Remembered.style = DateStyleAt(int(at));
}

void ShowMergeFieldNames(HWND dialog) {
  HWND list = GetDlgItem(dialog, kIdMergeFieldList);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  DataSource* source = MergeField.source.get();
  if (source) {
    for (std::size_t i = 0; i < source->names.size(); ++i) {
      char name[kFieldNameMax + 1] = "";
      // The buffer cuts each name to 79 bytes, so what InsertSelectedField reads back from the
      // list fits its own buffer.
      GetFieldName(*source, int(i), name, sizeof name);
      SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    SendMessage(list, LB_SETCURSEL, 0, 0);
  }
  const MergeSettings* m = DocumentMergeSettings();
  // The settings may name a file that did not open; its name is shown only when there is a source.
  // "C:\DATA\LIST.VLM" shows as "LIST.VLM", since part moves past each backslash or colon.
  const char* data = source && m ? m->dataFile : "";
  const char* part = data;
  for (const char* p = data; *p; ++p)
    if (*p == '\\' || *p == ':') part = p + 1;
  SetDlgItemText(dialog, kIdMergeFieldDataName, part);
  // With names to insert OK is the default and the list has the focus;
  // without, Data File... is the way on.
  bool any = source != nullptr;
  EnableWindow(GetDlgItem(dialog, IDOK), any);
  SendMessage(GetDlgItem(dialog, any ? IDOK : kIdMergeFieldDataFile), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  SendMessage(GetDlgItem(dialog, any ? kIdMergeFieldDataFile : IDOK), BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  SetFocus(GetDlgItem(dialog, any ? kIdMergeFieldList : kIdMergeFieldDataFile));
}

// The data file of the document's merge settings, opened for its names.
void OpenStoredSource() {
  CloseDataSource(MergeField.source);
  char data[kDosPathMax + 1] = "", description[kDosPathMax + 1] = "";
  // False when the document names no data file, or names one outside its folder, which the user
  // has then been told. On success both paths are absolute.
  if (!DocumentMergeFiles(data, description)) return;
  MergeField.source = OpenDataSource(data, description[0] ? description : nullptr, 1);
}

// Data File...: a data file chosen (and a description when it is no data
// document) and, when it opens, kept in the document's merge settings.
void ChooseMergeDataFile(HWND dialog) {
  if (RunModalDialog(Startup.Instance, MAKEINTRESOURCE(kDlgSelectDataFile), dialog, &SELDATADLGPROC) <= 0) return;
  char data[kDosPathMax + 1], description[kDosPathMax + 1] = "";
  // Copied out at once: the description dialog below runs the same procedure and puts its own
  // choice into the same buffer.
  lstrcpyn(data, ChosenMergeDataFile(), sizeof data);
  std::unique_ptr<DataSource> trial = OpenDataSource(data, nullptr, 1);
  // Only a file that is no data document leads to the question for a description; after another
  // failure the dialog stays as it was.
  if (!trial && DataSourceOpenStatus == kDataSourceNotDocument) {
    if (RunModalDialog(Startup.Instance, MAKEINTRESOURCE(kDlgMergeDescriptionFile), dialog, &SELDATADLGPROC) <= 0)
      return;
    lstrcpyn(description, ChosenMergeDataFile(), sizeof description);
    SetExtension(description, ".VLM");
    trial = OpenDataSource(data, description, 1);
  }
  if (!trial) return;
  // Starting values for a document without merge settings. Where it has some, they are taken over
  // whole and only the two file names change.
  MergeSettings m{1, 1, {3, 12, 1440, 1440}, {}, {}};
  if (const MergeSettings* old = DocumentMergeSettings()) m = *old;
  lstrcpyn(m.dataFile, data, sizeof m.dataFile);
  lstrcpyn(m.descriptionFile, description, sizeof m.descriptionFile);
  if (!StoreMergeSettings(m)) return;
  MarkDocumentModified();
  // The old source is given up only now, with the new one open and the settings stored; each
  // earlier return leaves the list and its source untouched. ShowMergeFieldNames comes last
  // because it reads both.
  CloseDataSource(MergeField.source);
  MergeField.source = std::move(trial);
  ShowMergeFieldNames(dialog);
}

void InsertSelectedField(HWND dialog) {
  LRESULT at = SendDlgItemMessage(dialog, kIdMergeFieldList, LB_GETCURSEL, 0, 0);
  if (at < 0 || !MergeField.source) return;
  char name[kNameBytes] = "";
  SendDlgItemMessage(dialog, kIdMergeFieldList, LB_GETTEXT, WPARAM(at), reinterpret_cast<LPARAM>(name));
  name[kFieldNameMax] = 0;
  // Queued before the command is sent, as CmdInsertMergeField takes the name from the argument
  // queue. SendMessage returns only when the command has run.
  PushArgString(name);
  SendMessage(Frame.Window, WM_COMMAND, kCmdInsertMergeField, 0);
}

}  // namespace

HWND MergeFieldWindow() { return MergeField.window; }

void CloseMergeFieldDialog() {
  CloseDataSource(MergeField.source);
  if (!MergeField.window) return;
  // The handle is kept in a local because EndModelessDialog is handed the field itself, and the
  // window must still be destroyed afterwards.
  HWND w = MergeField.window;
  EndModelessDialog(&MRGMARKDLGPROC, &MergeField.window);
  DestroyWindow(w);
}

BOOL INSVARDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SubclassDialogControls(dialog);
      FillDateStyles(dialog);
      int choice = Remembered.choice;
      // One Insert Merge Field dialog at a time.
      bool fieldDialogUp = MergeField.window != 0;
      EnableWindow(GetDlgItem(dialog, kIdVariableMergeField), !fieldDialogUp);
      // The merge field button is disabled here, so the date field stands in for it. Remembered
      // changes only on OK.
      if (fieldDialogUp && choice == 4) choice = 2;
      CheckRadioButton(dialog, kIdVariableToday, kIdVariableMergeField, kIdVariableToday + choice - 1);
      return TRUE;
    }
    case WM_COMMAND:
      switch (wParam) {
        case kIdVariableDateStyles: {
          WORD notification = CommandNotification(lParam);
          // A merge field has no date style, so picking a style moves the choice to a date.
          if (notification == LBN_SELCHANGE && IsDlgButtonChecked(dialog, kIdVariableMergeField))
            CheckRadioButton(dialog, kIdVariableToday, kIdVariableMergeField, kIdVariableSystemDate);
          // Posted, not sent, so that the list box finishes with its double click before the
          // dialog ends.
          if (notification == LBN_DBLCLK) PostMessage(dialog, WM_COMMAND, IDOK, 0);
          return TRUE;
        }
        case IDOK:
          StoreInsertVariableChoice(dialog);
          EndDialog(dialog, Remembered.choice);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        default: break;
      }
      break;
    default: break;
  }
  return FALSE;
}

// This dialog is modeless: it closes through CloseMergeFieldDialog, not EndDialog, and OK inserts
// a name and leaves it open.
BOOL MRGMARKDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SubclassDialogControls(dialog);
      OpenStoredSource();
      ShowMergeFieldNames(dialog);
      // The focus is set.
      return FALSE;
    case WM_COMMAND:
      switch (wParam) {
        case kIdMergeFieldDataFile: ChooseMergeDataFile(dialog); return TRUE;
        case kIdMergeFieldList:
          if (CommandNotification(lParam) == LBN_DBLCLK) InsertSelectedField(dialog);
          return TRUE;
        case IDOK: InsertSelectedField(dialog); return TRUE;
        case IDCANCEL: CloseMergeFieldDialog(); return TRUE;
        default: break;
      }
      break;
    case WM_CLOSE: CloseMergeFieldDialog(); return TRUE;
    default: break;
  }
  return FALSE;
}

// Builds the bytes for the kind and inserts them in one call. An unknown kind or an empty result
// inserts nothing and returns 1, as for success; otherwise the result is that of
// InsertCodeAtCaret.
int InsertVariableCode(int kind, BYTE style, const char* name) {
  std::string bytes;
  WORD undoKind = kKindText;
  switch (kind) {
    case kVariableTodayText: {
      char text[kNameBytes] = "";
      FormatCurrentDate(style, text, sizeof text);
      bytes = text;
      break;
    }
    case kVariableDateField:
    case kVariableRevisionField:
      // Five bytes: for a date field in style 'a' the field code, 'D', 'a' and two spaces.
      bytes = {char(kFieldCode), kind == kVariableDateField ? 'D' : 'r', char(style), ' ', ' '};
      undoKind = kKindCodes;
      break;
    case kVariableMergeField: {
      // A name that would end or break the code is none.
      std::string field;
      // The cast to BYTE keeps characters from 128 up, which a signed char would make negative and
      // so drop. The limit counts the bytes kept, not those read, and a null name is treated as
      // empty.
      for (const char* p = name ? name : ""; *p && field.size() < std::size_t(kFieldNameMax); ++p)
        if (BYTE(*p) >= 32) field += *p;
      if (field.empty()) return 1;
      // "City" becomes a bracketed "MCity" followed at once by a bracketed "M" with no name.
      bytes = std::string(1, char(kBracketOpen)) + 'M' + field + char(kBracketClose) + char(kBracketOpen) + 'M' +
              char(kBracketClose);
      break;
    }
    default: break;
  }
  if (bytes.empty()) return 1;
  return InsertCodeAtCaret(reinterpret_cast<const BYTE*>(bytes.data()), WORD(bytes.size()), undoKind);
}

LONG CmdInsertVariable(HINSTANCE instance, HWND window, WORD, LPARAM, LONG dialogResult) {
  // Indexed by choice - 1, so the order must stay that of the first three radio buttons.
  static constexpr std::int16_t kKinds[] = {kVariableTodayText, kVariableDateField, kVariableRevisionField};
  if (dialogResult >= 1 && dialogResult <= 3) {
    // Kind first, then style: CmdInsertDateField takes them in this order.
    PushArgInt(kKinds[dialogResult - 1]);
    PushArgInt(std::int16_t(Remembered.style));
    return LONG(SendMessage(window, WM_COMMAND, kCmdInsertDateField, 0));
  }
  if (dialogResult != 4) return 0;
  // A dialog already up counts as done; a second would overwrite the one window handle kept.
  if (MergeField.window) return 1;
  // WM_INITDIALOG runs inside this call, before the handle is stored, so the procedure's set-up
  // works on its own dialog argument.
  MergeField.window =
      CreateModelessDialog(instance, MAKEINTRESOURCE(kDlgInsertMergeField), Frame.Window, &MRGMARKDLGPROC);
  return MergeField.window ? 1 : -2;
}

LONG CmdInsertDateField(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  std::int16_t kind = 0, style = 0;
  if (!PopArgInt(&kind) || !PopArgInt(&style)) return -2;
  // Only the styles the list offers: another byte would be no style.
  BYTE s = BYTE(style);
  bool offered = false;
  for (int i = 0; i < kDateStyleCount && !offered; ++i) offered = DateStyleAt(i) == s;
  // An unlisted style falls back to the first one, whereas an unknown kind below fails with -2.
  if (!offered) s = kFirstDateStyle;
  if (kind != kVariableTodayText && kind != kVariableDateField && kind != kVariableRevisionField) return -2;
  return InsertVariableCode(kind, s, nullptr);
}

LONG CmdInsertMergeField(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  char name[kNameBytes] = "";
  if (!PopArgString(name, sizeof name)) return -2;
  int done = InsertVariableCode(kVariableMergeField, 0, name);
  // The dialog stays up for the next field: the one inserted is not left
  // selected for that one to replace.
  if (done == 1) CollapseSelectionOnCaret();
  return done;
}
