// The Change Template & Active Styles dialog. It changes no style: every
// move, revert, removal and key is recorded on its own records and queued
// (docfile/templatestyles.h), so that Cancel leaves the document exactly
// as it was and OK applies everything in one go.
#include "shell/stylemgr.h"

#include <cstring>
#include <string>

#include "docfile/templatestyles.h"
#include "engine/document.h"
#include "engine/pools.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dospath.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/message.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "services/messages.h"
#include "services/paths.h"
#include "shell/argqueue.h"
#include "shell/dialogs.h"
#include "shell/frame.h"
#include "shell/startup.h"
#include "shell/stylesbox.h"
#include "view/commandids.h"

// Keeps one record per document style and shows the records in two lists, those of the document
// and those of the template, whose entries carry the record's index as item data. STYLEMANAGEPROC
// turns each click into a handler that first queues an operation, then changes the record's flags
// or key, and finally rebuilds the affected entries and selects again. Only one list has a
// selection at a time, and the select handlers set the buttons from it. Choosing another template
// in the combo suspends all this until OK or Cancel settles the change.
StyleManagerState StyleManager;

namespace {

constexpr WORD kStrNone = 238;
constexpr WORD kStrOk = 819;
constexpr WORD kStrOpenTemplate = 820;
constexpr WORD kMsgCannotRemove = 85;
constexpr WORD kMsgRemoveTemplateStyle = 86;
constexpr WORD kMsgChangesSaved = 822;
constexpr WORD kMsgNoQueueMemory = 387;
constexpr WORD kMsgOldTemplate = 388;
constexpr WORD kStrFootnoteStyle = 297;
constexpr WORD kHelpCannotRemove = 1040;
constexpr WORD kHelpRemoveTemplateStyle = 1041;
constexpr WORD kHelpChangesSaved = 1188;
constexpr WORD kHelpNoQueueMemory = 1110;
constexpr WORD kHelpOldTemplate = 1111;
constexpr WORD kMbOkCancel = 0x0001;
constexpr int kIdTemplateLabel = 25601;
constexpr BYTE kLabelMark = 0xB7;
// Shared by the code that formats an entry and the code that draws it: 31 characters and the
// terminator.
constexpr int kEntryBytes = 32;

ManagerRecord* Records() { return StyleManager.Records ? Rec<ManagerRecord>(StyleManager.Records) : nullptr; }
// The index must be below RecordCount while a block exists; nothing is checked here. Indexes read
// from a list come through RecordOfEntry, which checks them and gives -1 for a bad one.
ManagerRecord& Record(int i) { return Records()[i]; }

HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }
void Enable(HWND dialog, int id, bool on) { EnableWindow(Item(dialog, id), on ? TRUE : FALSE); }
LRESULT ListMessage(HWND dialog, int list, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendDlgItemMessage(dialog, list, message, wParam, lParam);
}

// Keys 2 to 16 without 10 have a radio button, 14 in all. The button's control id is kKeyRadioBase
// plus the key.
bool IsKeyButton(int key) { return key >= 2 && key <= 16 && key != 10; }
bool KeyUsable(int key) { return IsKeyButton(key) && key <= StyleKeys.FunctionKeyCount; }

// The length is bounded by the field, so a name that fills it without a terminator is still read
// correctly.
std::string NameOf(const ManagerRecord& r) { return std::string(r.name, strnlen(r.name, sizeof r.name)); }

bool TemplateReadOnly() { return TemplateStyles.State & (kTemplateOldVersion | kTemplateNotWritable); }
bool HasTemplate() { return !(TemplateStyles.State & kTemplateNone); }

// Clears the handle and the count together, so a second call does nothing and RecordOfEntry
// rejects every index that is still in a list.
void FreeRecords() {
  if (StyleManager.Records) LocalFree(StyleManager.Records);
  StyleManager.Records = 0;
  StyleManager.RecordCount = 0;
}

// The record an entry stands for; -1 for no entry.
int RecordOfEntry(HWND dialog, int list, int entry) {
  if (entry < 0) return -1;
  LRESULT data = ListMessage(dialog, list, LB_GETITEMDATA, WPARAM(entry), 0);
  if (data == LB_ERR || data < 0 || data >= StyleManager.RecordCount) return -1;
  return int(data);
}
int SelectedEntry(HWND dialog, int list) {
  LRESULT at = ListMessage(dialog, list, LB_GETCURSEL);
  return at == LB_ERR ? -1 : int(at);
}
// Gives -1 when the list has no selection, which callers use to find out which of the two lists is
// the active one.
int SelectedRecord(HWND dialog, int list) { return RecordOfEntry(dialog, list, SelectedEntry(dialog, list)); }
int EntryOfRecord(HWND dialog, int list, int record) {
  int count = int(ListMessage(dialog, list, LB_GETCOUNT));
  for (int i = 0; i < count; ++i)
    if (RecordOfEntry(dialog, list, i) == record) return i;
  return -1;
}
void TakeOut(HWND dialog, int list, int record) {
  int at = EntryOfRecord(dialog, list, record);
  if (at >= 0) ListMessage(dialog, list, LB_DELETESTRING, WPARAM(at));
}

// Whether the entry is a document style's grey duplicate in the template list.
bool IsDuplicate(int record) {
  return record >= 0 && !(Record(record).flags & kManagerTemplate) && (Record(record).flags & kManagerAlsoInTemplate);
}

// The entry placed among the others by key, keyless ones last.
void InsertEntryByKey(HWND dialog, int list, int record, bool mark) {
  const ManagerRecord& r = Record(record);
  char text[kEntryBytes];
  FormatStylesBoxEntry(text, sizeof text, NameOf(r).c_str(), r.functionKey, mark);
  int count = int(ListMessage(dialog, list, LB_GETCOUNT));
  // The end of the list is the default place, for keyless records and for keys higher than all
  // others. With entries of keys 2, 5 and none, key 3 stops at the 5 and goes in at index 1. An
  // equal key does not stop the search, so the new entry follows the one already there.
  int at = count;
  if (r.functionKey)
    for (int i = 0; i < count; ++i) {
      int other = RecordOfEntry(dialog, list, i);
      BYTE key = other >= 0 ? Record(other).functionKey : 0;
      if (key == 0 || key > r.functionKey) {
        at = i;
        break;
      }
    }
  // LB_INSERTSTRING puts the string where it is told and does not sort. The index it returns is
  // the one to tag; an entry without its record's index could not be told apart by any of the
  // handlers.
  LRESULT placed = ListMessage(dialog, list, LB_INSERTSTRING, WPARAM(at), LPARAM(text));
  if (placed >= 0) ListMessage(dialog, list, LB_SETITEMDATA, WPARAM(placed), LPARAM(record));
}

// Adds the entries the record's flags call for: none when removed, one in the template list for a
// template style, one in the document list for a document style, and a second in the template list
// if it is there too. Callers that change flags must take out the old entries first, or the record
// would be listed twice.
void PlaceManagerEntry(HWND dialog, int record) {
  const ManagerRecord& r = Record(record);
  if (r.flags & kManagerRemoved) return;
  if (r.flags & kManagerTemplate) {
    InsertEntryByKey(dialog, kIdTemplateStyles, record, false);
    return;
  }
  InsertEntryByKey(dialog, kIdDocumentStyles, record, true);
  if (r.flags & kManagerAlsoInTemplate) InsertEntryByKey(dialog, kIdTemplateStyles, record, false);
}

// Empties both lists, and their selections with them, so the caller has to select an entry again
// afterwards.
void RefillLists(HWND dialog) {
  ListMessage(dialog, kIdDocumentStyles, LB_RESETCONTENT);
  ListMessage(dialog, kIdTemplateStyles, LB_RESETCONTENT);
  for (int i = 0; i < StyleManager.RecordCount; ++i) PlaceManagerEntry(dialog, i);
}

// One record a style of the list; false after the out-of-memory message.
bool BuildManagerRecords() {
  FreeRecords();
  WORD count = 0;
  for (HLOCAL s = Document.StyleList; s; s = Rec<StyleRecord>(s)->next) ++count;
  // A document without styles is no failure: there is no block, the count stays 0 and both lists
  // come up empty.
  if (count == 0) return true;
  HLOCAL block = NearAlloc(WORD(count * sizeof(ManagerRecord)));
  if (!block) {
    ShowResMessage(App.FrameWindow, kMsgOutOfSystemMemory, kMbIconStop, 0);
    return false;
  }
  StyleManager.Records = block;
  StyleManager.RecordCount = count;
  int i = 0;
  for (HLOCAL s = Document.StyleList; s; s = Rec<StyleRecord>(s)->next, ++i) {
    const StyleRecord& st = *Rec<StyleRecord>(s);
    ManagerRecord& r = Record(i);
    r = ManagerRecord{};
    // The two membership bits have the same values in the style's flags and in the record's, so
    // they are copied by mask. The style's other flags are left behind.
    r.flags = st.flags & (kManagerTemplate | kManagerAlsoInTemplate);
    // Without a template there is nothing to be a duplicate of; keeping the bit would put grey
    // entries in the template list and allow a revert.
    if (!HasTemplate()) r.flags &= BYTE(~kManagerAlsoInTemplate);
    r.functionKey = st.functionKey;
    std::memcpy(r.name, st.name, sizeof r.name);
    r.name[sizeof r.name - 1] = 0;
  }
  return true;
}

// Sets each button on its own, so key 0, or a key without a button, leaves them all unchecked.
void CheckKeyRadio(HWND dialog, int key) {
  for (int k = 2; k <= 16; ++k)
    if (IsKeyButton(k)) CheckDlgButton(dialog, kKeyRadioBase + k, k == key ? 1 : 0);
}
void EnableKeyRadios(HWND dialog, bool on) {
  for (int k = 2; k <= 16; ++k)
    if (IsKeyButton(k)) Enable(dialog, kKeyRadioBase + k, on && KeyUsable(k));
}

// Clearing the other list's selection keeps the rule that only one list is active, which the
// handlers rely on to tell which style is meant. LB_SETCURSEL sends no LBN_SELCHANGE, so this does
// not set off the other handler, and code that selects an entry itself must call the handler too.
void DocumentListSelect(HWND dialog) {
  ListMessage(dialog, kIdTemplateStyles, LB_SETCURSEL, WPARAM(-1));
  int record = SelectedRecord(dialog, kIdDocumentStyles);
  Enable(dialog, kIdMoveToDocument, false);
  if (record < 0) {
    Enable(dialog, kIdMoveToTemplate, false);
    Enable(dialog, kIdRevertStyle, false);
    Enable(dialog, kIdRemoveStyle, false);
    CheckKeyRadio(dialog, 0);
    EnableKeyRadios(dialog, false);
    return;
  }
  CheckKeyRadio(dialog, Record(record).functionKey);
  // A move into the template needs a state with no bit set at all: a template that exists, is not
  // of an old version and can be written.
  Enable(dialog, kIdMoveToTemplate, TemplateStyles.State == 0);
  Enable(dialog, kIdRevertStyle, HasTemplate() && (Record(record).flags & kManagerAlsoInTemplate));
  Enable(dialog, kIdRemoveStyle, true);
  EnableKeyRadios(dialog, true);
}

void TemplateListSelect(HWND dialog) {
  ListMessage(dialog, kIdDocumentStyles, LB_SETCURSEL, WPARAM(-1));
  int record = SelectedRecord(dialog, kIdTemplateStyles);
  Enable(dialog, kIdMoveToTemplate, false);
  Enable(dialog, kIdRevertStyle, false);
  // A grey duplicate can be selected but offers nothing, since its record belongs to the document
  // list. Changes to that style are made from there.
  if (record < 0 || IsDuplicate(record)) {
    Enable(dialog, kIdMoveToDocument, false);
    Enable(dialog, kIdRemoveStyle, false);
    CheckKeyRadio(dialog, 0);
    EnableKeyRadios(dialog, false);
    return;
  }
  CheckKeyRadio(dialog, Record(record).functionKey);
  // Copying out of the template does not write to it, so this stays enabled for a read-only
  // template, while removal and keys do not.
  Enable(dialog, kIdMoveToDocument, true);
  Enable(dialog, kIdRemoveStyle, !TemplateReadOnly());
  EnableKeyRadios(dialog, !TemplateReadOnly());
}

// The first entry of the list selected and its selection handled; false
// when the list is empty.
bool SelectFirst(HWND dialog, int list) {
  if (ListMessage(dialog, list, LB_GETCOUNT) <= 0) return false;
  ListMessage(dialog, list, LB_SETCURSEL, 0);
  if (list == kIdDocumentStyles)
    DocumentListSelect(dialog);
  else
    TemplateListSelect(dialog);
  return true;
}
void SelectEntry(HWND dialog, int list, int entry) {
  int count = int(ListMessage(dialog, list, LB_GETCOUNT));
  // Keeps the selection near a deleted entry. If entry 3 of four is removed, three remain and
  // entry 2 is selected; in an empty list the index becomes -1, which clears the selection and
  // lets the handler disable the buttons.
  if (entry >= count) entry = count - 1;
  ListMessage(dialog, list, LB_SETCURSEL, WPARAM(entry));
  if (list == kIdDocumentStyles)
    DocumentListSelect(dialog);
  else
    TemplateListSelect(dialog);
}

// The enabling the template allows; the message for a template of an
// older version. False when the template cannot be opened (told).
bool CheckTemplateState(HWND dialog, bool tell) {
  if (!CheckTemplateFile()) return false;
  BYTE state = TemplateStyles.State;
  bool documentSelection = SelectedEntry(dialog, kIdDocumentStyles) >= 0;
  if (state & kTemplateNone) {
    for (int id : {kIdMoveToTemplate, kIdMoveToDocument, kIdRevertStyle, kIdTemplateStyles, kIdTemplateLabel})
      Enable(dialog, id, false);
  } else {
    Enable(dialog, kIdTemplateStyles, true);
    Enable(dialog, kIdTemplateLabel, true);
    if (TemplateReadOnly()) Enable(dialog, kIdMoveToTemplate, false);
  }
  if (!documentSelection) {
    Enable(dialog, kIdMoveToTemplate, false);
    Enable(dialog, kIdRevertStyle, false);
    if (TemplateReadOnly()) {
      Enable(dialog, kIdRemoveStyle, false);
      EnableKeyRadios(dialog, false);
    }
  } else {
    Enable(dialog, kIdMoveToDocument, false);
  }
  if ((state & kTemplateOldVersion) && !(state & kTemplateNone) && tell)
    ShowResMessage(dialog, kMsgOldTemplate, kMbIconInformation, kHelpOldTemplate);
  return true;
}

bool LoadManagerLists(HWND dialog) {
  if (!BuildManagerRecords()) return false;
  // Queued operations refer to the lists as they were, so they go once the new records exist. The
  // claimed keys are cleared as well and then claimed again from the new records.
  FreeStyleOperations();
  TemplateStyles.ManagerKeys = 0;
  RefillLists(dialog);
  for (int i = 0; i < StyleManager.RecordCount; ++i) ClaimManagerKey(Record(i).functionKey);
  // If both lists are empty no select handler has run, and the explicit call puts the buttons into
  // their state for no selection.
  if (!SelectFirst(dialog, kIdDocumentStyles) && !SelectFirst(dialog, kIdTemplateStyles)) {
    DocumentListSelect(dialog);
  }
  return true;
}

// Must succeed before a handler touches its record or lists: on failure the user is told, the
// handler returns, and what is shown still agrees with the queue. The operation names the style
// and not its index, which means something only to this dialog's records.
bool Queue(HWND dialog, BYTE kind, BYTE key, int record) {
  if (QueueStyleOperation(kind, key, NameOf(Record(record)).c_str())) return true;
  ShowResMessage(dialog, kMsgNoQueueMemory, kMbIconInformation, kHelpNoQueueMemory);
  return false;
}

// With queue false only the records and lists change; RevertOrRemoveStyle uses that after queueing
// its own operation.
void MoveToTemplate(HWND dialog, bool queue) {
  int record = SelectedRecord(dialog, kIdDocumentStyles);
  if (record < 0) return;
  if (queue && !Queue(dialog, kOpMoveToTemplate, 0, record)) return;
  ManagerRecord& r = Record(record);
  // The style may have a grey duplicate in the template list. Both entries go before the flags
  // change, and the record then comes back as one ordinary template entry.
  TakeOut(dialog, kIdTemplateStyles, record);
  TakeOut(dialog, kIdDocumentStyles, record);
  r.flags = BYTE((r.flags & ~kManagerAlsoInTemplate) | kManagerTemplate);
  PlaceManagerEntry(dialog, record);
  if (!SelectFirst(dialog, kIdDocumentStyles) && !SelectFirst(dialog, kIdTemplateStyles)) DocumentListSelect(dialog);
}

void MoveToDocument(HWND dialog) {
  int record = SelectedRecord(dialog, kIdTemplateStyles);
  if (record < 0 || IsDuplicate(record)) return;
  if (!Queue(dialog, kOpCopyToDocument, 0, record)) return;
  ManagerRecord& r = Record(record);
  TakeOut(dialog, kIdTemplateStyles, record);
  // The reverse of MoveToTemplate's flags: the document now owns the record and the template keeps
  // a copy, so PlaceManagerEntry adds a document entry and a grey duplicate.
  r.flags = BYTE((r.flags & ~kManagerTemplate) | kManagerAlsoInTemplate);
  PlaceManagerEntry(dialog, record);
  int count = int(ListMessage(dialog, kIdTemplateStyles, LB_GETCOUNT));
  // Goes on to the first template style that can still be moved, so that repeated clicks copy one
  // after another. When only duplicates are left, the document list takes the selection.
  for (int i = 0; i < count; ++i)
    if (!IsDuplicate(RecordOfEntry(dialog, kIdTemplateStyles, i))) {
      SelectEntry(dialog, kIdTemplateStyles, i);
      return;
    }
  if (!SelectFirst(dialog, kIdDocumentStyles)) TemplateListSelect(dialog);
}

// The default style, and "Footnote" while the document has footnotes,
// stay.
bool MustStay(const std::string& name) {
  // The default names are loaded on first need; an empty name means they have not been read yet.
  if (!DefaultNames.DefaultStyleName[0]) LoadDefaultNames();
  if (name == DefaultNames.DefaultStyleName) return true;
  char footnote[16] = "";
  LoadResString(kStrFootnoteStyle, footnote, sizeof footnote);
  return DocumentHasFootnotes() && name == footnote;
}

int AskWithName(HWND dialog, WORD id, const std::string& name, WORD style, WORD help) {
  char text[kMessageBufferBytes];
  FormatResString(id, text, name.c_str());
  return AppMessageBox(dialog, text, ProgramTitle(), style, help);
}

// Serves both buttons. A selected template style can only be removed, after a question. A selected
// document style is reverted or removed; if the template has it too, either way ends with the
// template's version, and only the queued operation differs.
void RevertOrRemoveStyle(HWND dialog, bool remove) {
  int record = SelectedRecord(dialog, kIdTemplateStyles);
  if (record >= 0) {
    if (!remove || IsDuplicate(record)) return;
    int entry = SelectedEntry(dialog, kIdTemplateStyles);
    std::string name = NameOf(Record(record));
    if (MustStay(name)) {
      AskWithName(dialog, kMsgCannotRemove, name, kMbIconStop, kHelpCannotRemove);
      return;
    }
    if (AskWithName(dialog, kMsgRemoveTemplateStyle, name, kMbIconQuestion | kMbYesNo, kHelpRemoveTemplateStyle) !=
        kIdYes)
      return;
    if (!Queue(dialog, kOpRemoveTemplate, 0, record)) return;
    TakeOut(dialog, kIdTemplateStyles, record);
    Record(record).flags |= kManagerRemoved;
    ReleaseManagerKey(Record(record).functionKey);
    SelectEntry(dialog, kIdTemplateStyles, entry);
    return;
  }
  record = SelectedRecord(dialog, kIdDocumentStyles);
  if (record < 0) return;
  int entry = SelectedEntry(dialog, kIdDocumentStyles);
  ManagerRecord& r = Record(record);
  bool inTemplate = r.flags & kManagerAlsoInTemplate;
  if (!remove && !inTemplate) return;
  // A style that must stay may still be removed from the document if the template has it, because
  // the name lives on there.
  if (remove && !inTemplate && MustStay(NameOf(r))) {
    AskWithName(dialog, kMsgCannotRemove, NameOf(r), kMbIconStop, kHelpCannotRemove);
    return;
  }
  if (!Queue(dialog, remove ? kOpRemoveDocument : kOpRevertDocument, 0, record)) return;
  if (inTemplate) {
    // The document's version goes; the template's stays.
    MoveToTemplate(dialog, false);
  } else {
    TakeOut(dialog, kIdDocumentStyles, record);
    r.flags |= kManagerRemoved;
    ReleaseManagerKey(r.functionKey);
  }
  // MoveToTemplate has selected a first entry by now. This puts the selection back at the old
  // position, where the style after the removed one now stands.
  if (ListMessage(dialog, kIdDocumentStyles, LB_GETCOUNT) > 0)
    SelectEntry(dialog, kIdDocumentStyles, entry);
  else if (!SelectFirst(dialog, kIdTemplateStyles))
    DocumentListSelect(dialog);
}

// The first other live record holding key gets the first free key.
void RekeyManagerRecord(int record, BYTE key) {
  for (int i = 0; i < StyleManager.RecordCount; ++i) {
    ManagerRecord& o = Record(i);
    if (i == record || (o.flags & kManagerRemoved) || o.functionKey != key) continue;
    BYTE free = FirstFreeManagerKey();
    o.functionKey = free;
    ClaimManagerKey(free);
    return;
  }
}

void AssignStyleFunctionKey(HWND dialog, int key) {
  int list = kIdDocumentStyles;
  int record = SelectedRecord(dialog, list);
  if (record < 0) {
    list = kIdTemplateStyles;
    record = SelectedRecord(dialog, list);
  }
  // No style chosen, or its keys are not to be changed: the key buttons
  // are disabled, and the list's key does what a click on them would.
  if (record < 0 || !IsKeyButton(key) || !IsWindowEnabled(Item(dialog, kKeyRadioBase + key))) {
    MessageBeep(0);
    return;
  }
  ManagerRecord& r = Record(record);
  if (r.functionKey == key) return;
  if (!Queue(dialog, list == kIdDocumentStyles ? kOpDocumentKey : kOpTemplateKey, BYTE(key), record)) {
    // The click has already moved the check mark, so the record's unchanged key is shown again.
    CheckKeyRadio(dialog, r.functionKey);
    return;
  }
  ReleaseManagerKey(r.functionKey);
  r.functionKey = BYTE(key);
  ClaimManagerKey(BYTE(key));
  RekeyManagerRecord(record, BYTE(key));
  // Two records may have new keys and so new places in the order, hence the full refill. It drops
  // the selection, and the record is looked up again because its entry index may have changed.
  RefillLists(dialog);
  SelectEntry(dialog, list, EntryOfRecord(dialog, list, record));
}

LRESULT ListFunctionKey(HWND dialog, HWND, UINT, WPARAM wParam, LPARAM) {
  // The function keys have consecutive codes: VK_F1 + 4 is F5 and gives key 5.
  AssignStyleFunctionKey(dialog, int(wParam) - VK_F1 + 1);
  return 0;
}
// The command id groups the routes; RemoveControlRoutes takes them off again by it when the dialog
// ends or fails to start.
constexpr ControlRoute kManagerRoutes[] = {
    {kCmdChangeTemplate, kIdDocumentStyles, kIdTemplateStyles, RouteKind::FunctionKey, &ListFunctionKey},
};

void DrawTemplateListItem(HWND dialog, const DRAWITEMSTRUCT* item) {
  // An empty list is drawn with item -1, which has no text or record; only the focus rectangle
  // applies.
  if (item->itemID == UINT(-1)) {
    if (item->itemState & ODS_FOCUS) DrawFocusRect(item->hDC, &item->rcItem);
    return;
  }
  bool selected = item->itemState & ODS_SELECTED;
  HBRUSH brush = CreateSolidBrush(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  FillRect(item->hDC, &item->rcItem, brush);
  DeleteObject(brush);
  int record = RecordOfEntry(dialog, kIdTemplateStyles, int(item->itemID));
  // Grey wins over the highlight's text colour, so a selected duplicate keeps its grey text on the
  // highlighted background.
  bool grey = IsDuplicate(record) || !IsWindowEnabled(item->hwndItem);
  SetTextColor(item->hDC, GetSysColor(grey       ? COLOR_GRAYTEXT
                                      : selected ? COLOR_HIGHLIGHTTEXT
                                                 : COLOR_WINDOWTEXT));
  SetBkMode(item->hDC, TRANSPARENT);
  char text[kEntryBytes] = "";
  LRESULT length = ListMessage(dialog, kIdTemplateStyles, LB_GETTEXTLEN, WPARAM(item->itemID));
  // LB_GETTEXT takes no buffer size, so the length is checked first. A text that does not fit is
  // drawn as empty.
  if (length >= 0 && length < kEntryBytes)
    ListMessage(dialog, kIdTemplateStyles, LB_GETTEXT, WPARAM(item->itemID), LPARAM(text));
  TextOut(item->hDC, item->rcItem.left + 1, item->rcItem.top, text, lstrlen(text));
  if (item->itemState & ODS_FOCUS) DrawFocusRect(item->hDC, &item->rcItem);
}

// ---- The template combo ----------------------------------------------------------

int ComboSelection(HWND dialog) {
  LRESULT at = SendDlgItemMessage(dialog, kIdTemplateCombo, CB_GETCURSEL, 0, 0);
  return at == CB_ERR ? -1 : int(at);
}

void ComboText(HWND dialog, int at, char* out, int size) {
  out[0] = 0;
  if (at < 0) return;
  LRESULT length = SendDlgItemMessage(dialog, kIdTemplateCombo, CB_GETLBTEXTLEN, WPARAM(at), 0);
  if (length < 0 || length >= size) return;
  SendDlgItemMessage(dialog, kIdTemplateCombo, CB_GETLBTEXT, WPARAM(at), LPARAM(out));
}

// The entry is recognised by its text, as nothing else marks it. The test of the index keeps a
// missing selection, whose text is empty, from counting as the entry.
bool IsNoneEntry(HWND dialog, int at) {
  char text[32], none[32] = "";
  ComboText(dialog, at, text, sizeof text);
  LoadResString(kStrNone, none, sizeof none);
  return at >= 0 && std::strcmp(text, none) == 0;
}

void FillTemplateCombo(HWND dialog) {
  std::string wanted = Settings.TemplatePath;
  // C:\DOCS becomes C:\DOCS\*.STY, while a path ending in a backslash or colon gets no separator.
  // An empty path, or a result too long for the buffer, leaves plain *.STY, which lists the
  // current directory.
  if (!wanted.empty() && wanted.back() != '\\' && wanted.back() != ':') wanted += '\\';
  wanted += "*.STY";
  char pattern[kDosPathMax + 1] = "*.STY";
  if (wanted.size() <= std::size_t(kDosPathMax)) lstrcpyn(pattern, wanted.c_str(), sizeof pattern);
  // The listing takes its directory as the current one: it is given back.
  int drive = DosGetCurrentDrive();
  std::string directory;
  bool known = DosGetCurrentDirectory(0, directory) == 0;
  // The call may write to the pattern it is given, so it gets the local buffer and not the string.
  DlgDirListComboBox(dialog, pattern, kIdTemplateCombo, 0, DDL_READONLY | DDL_HIDDEN | DDL_SYSTEM);
  DosSetCurrentDrive(drive);
  if (known && !directory.empty()) ChangeDirectory(directory.c_str());
  LRESULT at = CB_ERR;
  if (Document.StyleSheetName[0])
    at = SendDlgItemMessage(dialog, kIdTemplateCombo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(Document.StyleSheetName));
  // The entry for no template is offered only while the document has none. A template that is
  // named but not found in the directory leaves the combo without a selection.
  if (at == CB_ERR && !Document.StyleSheetName[0]) {
    char none[32] = "";
    LoadResString(kStrNone, none, sizeof none);
    at = SendDlgItemMessage(dialog, kIdTemplateCombo, CB_ADDSTRING, 0, LPARAM(none));
  }
  SendDlgItemMessage(dialog, kIdTemplateCombo, CB_SETCURSEL, at == CB_ERR ? WPARAM(-1) : WPARAM(at), 0);
}

void SetOkText(HWND dialog, WORD id) {
  char text[32] = "";
  LoadResString(id, text, sizeof text);
  SetDlgItemText(dialog, IDOK, text);
}

void EnableStyleControls(HWND dialog, bool on) {
  for (int id : {kIdDocumentStyles, kIdTemplateStyles, kIdMoveToTemplate, kIdMoveToDocument, kIdRevertStyle,
                 kIdRemoveStyle})
    Enable(dialog, id, on);
  EnableKeyRadios(dialog, on);
}

// After a template change, or its cancel: the controls as the selection
// and the template allow.
void EndTemplateChange(HWND dialog) {
  EnableStyleControls(dialog, true);
  if (SelectedEntry(dialog, kIdDocumentStyles) >= 0)
    DocumentListSelect(dialog);
  else
    TemplateListSelect(dialog);
  SetOkText(dialog, kStrOk);
  CheckTemplateState(dialog, true);
  StyleManager.TemplateChangePending = false;
}

void SwitchManagerTemplate(HWND dialog) {
  int chosen = ComboSelection(dialog);
  int kept = StyleManager.TemplateComboSelection;
  if (chosen != kept) {
    bool go = true;
    if (StyleOperationsQueued()) {
      // Going on while operations are queued needs the user's consent. SendMessage returns only
      // when the frame has handled the command, so that step is over before the template is
      // switched.
      go = ShowResMessage(dialog, kMsgChangesSaved, kMbIconExclamation | kMbOkCancel, kHelpChangesSaved) == kIdOk;
      if (go) SendMessage(Frame.Window, WM_COMMAND, kCmdPrepareTemplateChange, 0);
    }
    if (!go) {
      SendDlgItemMessage(dialog, kIdTemplateCombo, CB_SETCURSEL, WPARAM(kept), 0);
    } else {
      char name[80] = "";
      // For the entry without a template the name stays empty, and the empty name is what the
      // switch command receives.
      if (!IsNoneEntry(dialog, chosen)) {
        ComboText(dialog, chosen, name, 14);
        // A template chosen: "(none)" is no longer one of the choices.
        for (int at = int(SendDlgItemMessage(dialog, kIdTemplateCombo, CB_GETCOUNT, 0, 0)) - 1; at >= 0; --at)
          if (IsNoneEntry(dialog, at)) SendDlgItemMessage(dialog, kIdTemplateCombo, CB_DELETESTRING, WPARAM(at), 0);
        LRESULT at = SendDlgItemMessage(dialog, kIdTemplateCombo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name));
        if (at != CB_ERR) SendDlgItemMessage(dialog, kIdTemplateCombo, CB_SETCURSEL, WPARAM(at), 0);
      }
      for (HLOCAL s = Document.StyleList; s; s = Rec<StyleRecord>(s)->next)
        Rec<StyleRecord>(s)->flags &= BYTE(~kStyleDiffersFromSheet);
      // The command takes its template name from the argument queue, so it is sent only if the
      // name could be put there.
      if (PushArgString(name)) SendMessage(Frame.Window, WM_COMMAND, kCmdSwitchTemplate, 0);
      // The state must be fresh before the records are built, since BuildManagerRecords drops the
      // duplicate bits when there is no template. The style list may have changed too, so no old
      // record is kept.
      CheckTemplateFile();
      LoadManagerLists(dialog);
    }
  }
  EndTemplateChange(dialog);
}

void FocusIfNone(HWND dialog) {
  // A control that is disabled while it has the focus leaves no window with it, as when a button's
  // own click disables it, and the keyboard would then be dead. The focus goes to the list with
  // the selection, or to the document's if neither has one.
  if (GetFocus()) return;
  SetFocus(Item(dialog, SelectedEntry(dialog, kIdDocumentStyles) >= 0 || SelectedEntry(dialog, kIdTemplateStyles) < 0
                            ? kIdDocumentStyles
                            : kIdTemplateStyles));
}

void EndManager(HWND dialog, int result) {
  FreeRecords();
  // Only Cancel discards the queue; after OK it outlives the dialog so that the operations can be
  // applied. The records are freed either way.
  if (result == 0) FreeStyleOperations();
  RemoveControlRoutes(kCmdChangeTemplate);
  StyleManager.TemplateChangePending = false;
  EndDialog(dialog, result);
}

bool InitManagerDialog(HWND dialog) {
  FillTemplateCombo(dialog);
  SubclassDialogControls(dialog);
  if (!AddControlRoutes(kManagerRoutes)) return false;
  TemplateStyles.ManagerKeys = 0;
  StyleManager.TemplateChangePending = false;
  EnableKeyRadios(dialog, true);
  // Comes before the lists are loaded, as the records depend on whether there is a template. Each
  // failure here returns false, and WM_INITDIALOG then cleans up and ends the dialog with 0, as
  // for Cancel.
  if (!CheckTemplateFile()) return false;
  if (!LoadManagerLists(dialog)) return false;
  return CheckTemplateState(dialog, true);
}

}  // namespace

BOOL STYLEMANAGEPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      if (!InitManagerDialog(dialog)) {
        FreeRecords();
        FreeStyleOperations();
        RemoveControlRoutes(kCmdChangeTemplate);
        EndDialog(dialog, 0);
      }
      return TRUE;
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      // The high word of the base units is the height of a system font character. The message can
      // arrive before WM_INITDIALOG, so the height depends on nothing set up there.
      m->itemHeight = HIWORD(DWORD(GetDialogBaseUnits()));
      return TRUE;
    }
    case WM_DRAWITEM:
      DrawTemplateListItem(dialog, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_COMMAND: {
      WORD notification = CommandNotification(lParam);
      int id = int(wParam);
      if (id >= kKeyRadioBase + 2 && id <= kKeyRadioBase + 16 && IsKeyButton(id - kKeyRadioBase)) {
        AssignStyleFunctionKey(dialog, id - kKeyRadioBase);
      } else {
        switch (id) {
          case kIdTemplateCombo:
            // Remembers the choice to go back to. While a change is pending the combo may get the
            // focus again with the new choice showing, and storing that would lose the original.
            if (notification == CBN_SETFOCUS && !StyleManager.TemplateChangePending) {
              StyleManager.TemplateComboSelection = ComboSelection(dialog);
            } else if (notification == CBN_SELCHANGE && ComboSelection(dialog) != StyleManager.TemplateComboSelection) {
              // Until the change is settled the lists still show the old template's styles, so
              // nothing may be done with them. OK gets another text, as its next click opens the
              // template.
              EnableStyleControls(dialog, false);
              SetOkText(dialog, kStrOpenTemplate);
              StyleManager.TemplateChangePending = true;
            }
            break;
          case kIdDocumentStyles:
            if (notification == LBN_SELCHANGE) DocumentListSelect(dialog);
            break;
          case kIdTemplateStyles:
            if (notification == LBN_SELCHANGE) TemplateListSelect(dialog);
            break;
          case kIdMoveToTemplate: MoveToTemplate(dialog, true); break;
          case kIdMoveToDocument: MoveToDocument(dialog); break;
          case kIdRevertStyle: RevertOrRemoveStyle(dialog, false); break;
          case kIdRemoveStyle: RevertOrRemoveStyle(dialog, true); break;
          case IDOK:
            // The first OK after a new choice only switches the template and keeps the dialog
            // open; the next one closes it. Cancel works the same way: it first takes back the
            // choice, and only without a pending change does it end the dialog.
            if (StyleManager.TemplateChangePending) {
              SwitchManagerTemplate(dialog);
              break;
            }
            EndManager(dialog, 1);
            return TRUE;
          case IDCANCEL:
            if (StyleManager.TemplateChangePending) {
              SendDlgItemMessage(dialog, kIdTemplateCombo, CB_SETCURSEL, WPARAM(StyleManager.TemplateComboSelection), 0);
              EndTemplateChange(dialog);
              break;
            }
            EndManager(dialog, 0);
            return TRUE;
          default: return FALSE;
        }
      }
      FocusIfNone(dialog);
      return TRUE;
    }
    default: return FALSE;
  }
}
