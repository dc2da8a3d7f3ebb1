// The open document's life: opening (native, as text, created when
// missing), the new document, the close behind the save prompt, the save
// as text and the window title.
#include "shell/document.h"
#include "shell/mergecmd.h"

#include <cstring>
#include <string>

#include "docfile/closing.h"
#include "docfile/docfile.h"
#include "docfile/save.h"
#include "docfile/textexport.h"
#include "docfile/textimport.h"
#include "engine/ddelinks.h"
#include "engine/charfont.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/formatdev.h"
#include "engine/paginate.h"
#include "engine/streams.h"
#include "platform/dosfile.h"
#include "platform/dospath.h"
#include "platform/message.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "platform/window.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/streams.h"
#include "shell/autosave.h"
#include "shell/commands.h"
#include "shell/filecmds.h"
#include "shell/helperlink.h"
#include "shell/gotocmd.h"
#include "shell/linksdlg.h"
#include "shell/options.h"
#include "shell/place.h"
#include "shell/startup.h"
#include "shell/stylesbox.h"
#include "view/printjob.h"
#include "view/caret.h"
#include "view/draft.h"
#include "view/framepointer.h"
#include "view/mapping.h"
#include "view/scroll.h"
#include "view/tabruler.h"
#include "view/select.h"
#include "view/viewstate.h"

DocumentLifeState DocumentLife;

void ResetDocumentLife() { DocumentLife = DocumentLifeState{}; }

namespace {

constexpr int kTemplateNameMax = 12;

int AskWithName(WORD id, const char* name, WORD style, WORD help) {
  char text[kMessageBufferBytes];
  FormatResString(id, text, name);
  return AppMessageBox(App.FrameWindow, text, ProgramTitle(), style, help);
}

void TakeTemplateName(const char* name) {
  char sheet[kTemplateNameMax + 1];
  lstrcpyn(sheet, name ? name : "", sizeof sheet);
  lstrcpyn(Document.StyleSheetName, sheet, sizeof Document.StyleSheetName);
}

// The formatting device for the document's printer.
void MatchFormatDevice() {
  if (!FormatDevice.device) {
    OpenFormatDevice(0);
  } else if (Document.PrinterName[0] && lstrcmpi(Document.PrinterName, FormatDevice.printerName) != 0) {
    // The screen stands in: the stored pages were not composed for it.
    if (!ReopenFormatDevice()) TruncatePageTable(0);
  }
}

// The views start again on the new document: the layout view on its
// first page with the caret at its start, scrolled to the page's corner;
// nothingToLoad gives the caret the default style's height.
void RefreshAfterLoad(bool nothingToLoad) {
  ConnectHyphenatorForDocument();
  if (LayoutViewShown() && View.LayoutWindow) {
    FormatToPage(1, true, true);
    if (View.ZoomCommand == kZoomFullPage) FitPageView();
    RefreshRulers(true);
    ResetScrollOrigin();
    View.EstimatePage = -1;  // the scroll thumb estimates the page count anew
    if (nothingToLoad) SetCaretFromDefaultStyle();
    CreateTextCaret(true);
    InvalidateRect(View.LayoutWindow, nullptr, TRUE);
  }
  ResetPrintSettingsForDocument();
  // The keys work no frame of the document that closed.
  SetKeyboardFrameSelection(false);
  if (App.FrameWindow) InvalidateRect(App.FrameWindow, nullptr, TRUE);
  FillStylesBox();
  if (DraftViewShown()) RestartDraftView();
}

}  // namespace

void LiftNetworkLock(const char* name) {
  WORD attributes = 0;
  if (DosGetFileAttributes(name, &attributes) == 0)
    DosSetFileAttributes(name, WORD(attributes & ~DOS_ATTR_READONLY));
}

void GuardDocumentFile(const char* name) {
  WORD attributes = 0;
  DosGetFileAttributes(name, &attributes);
  if (attributes & DOS_ATTR_READONLY) {
    DocumentFile.DocumentFlags |= kDocumentProtected;
    AskWithName(kMsgProtected, name, kMbIconInformation, 1149);
  } else if (DosIsRemotePath(name)) {
    // Others opening it meanwhile find it protected.
    DosSetFileAttributes(name, WORD(attributes | DOS_ATTR_READONLY));
    DocumentFile.DocumentFlags |= kDocumentNetworkLock;
  }
}

namespace {

// The name of the file to open as the document has it: upper case, with
// ".VLM" unless opened as text. False when it does not fit.
bool DocumentFileName(char* name, bool asText) {
  if (asText) {
    std::size_t n = std::strlen(name);
    if (n && name[n - 1] == '.') name[n - 1] = 0;
  } else if (!SetExtension(name, ".VLM")) {
    return false;
  }
  AnsiUpper(name);
  return true;
}

}  // namespace

void ShowDocumentTitle() {
  if (DocumentFile.DocumentName[0]) {
    SetDocumentTitle(DocumentFile.DocumentName);
    return;
  }
  char untitled[32];
  LoadResString(kStrUntitled, untitled, sizeof untitled);
  SetDocumentTitle(untitled);
}

void SetDocumentTitle(const char* name) {
  if (!App.FrameWindow) return;
  std::string title = ProgramTitle();
  title += " - ";
  if (name[0] == '(') {
    title += name;
  } else {
    char file[80];
    lstrcpyn(file, name, sizeof file);
    ReduceToFileName(file);
    title += file;
  }
  SetWindowText(App.FrameWindow, title.c_str());
  SendMessage(App.FrameWindow, WM_NCPAINT, 0, 0);
}

int SavePrompt() {
  if (!DocumentText.DocumentModified) return kPromptGoOn;
  int answer;
  bool named = DocumentFile.DocumentName[0] != 0;
  if (named) {
    lstrcpyn(DocumentFile.SaveTargetName, DocumentFile.DocumentName, sizeof DocumentFile.SaveTargetName);
    char file[80];
    lstrcpyn(file, DocumentFile.DocumentName, sizeof file);
    ReduceToFileName(file);
    answer = AskWithName(kMsgSaveChanges, file, kMbYesNoCancel | kMbIconQuestion, 1009);
  } else {
    char text[kMessageBufferBytes];
    LoadResString(kMsgSaveUntitled, text, sizeof text);
    answer = AppMessageBox(App.FrameWindow, text, ProgramTitle(), kMbYesNoCancel | kMbIconQuestion, 1010);
  }
  // Only a plain Yes or No goes on: anything else keeps the document.
  if (answer == kIdNo) return kPromptNotSaved;
  if (answer != kIdYes) return kPromptCancelled;
  LONG saved;
  if (named && !(DocumentFile.DocumentFlags & kDocumentProtected))
    saved = CmdSave(App.AppInstance, App.FrameWindow, kCmdSave, 0, 1);
  else
    saved = LONG(SendMessage(App.FrameWindow, WM_COMMAND, named ? kCmdSaveAs : kCmdSave, 0));
  return saved > 0 && !DocumentText.DocumentModified ? kPromptGoOn : kPromptCancelled;
}

int CloseDocument(bool prompt) {
  // A merge shows values in place of the fields' names: it ends first, so
  // that a save keeps the fields.
  EndRunningMerge();
  if (prompt && SavePrompt() == kPromptCancelled) return 0;
  // The links' servers hear the conversations end before the table goes.
  DeactivateAllDdeLinks();
  FreeOpenDocument();
  // Its selection's highlight goes with it: the next document's first
  // change of the highlight must not invert it back.
  ResetHighlight();
  return 1;
}

int NewDocument() {
  EditMainTextStream();
  if (DocumentLife.OpenedAsText)
    lstrcpyn(DocumentFile.DocumentName, DocumentLife.FileNameBuffer, sizeof DocumentFile.DocumentName);
  else
    DocumentFile.DocumentName[0] = 0;
  ShowDocumentTitle();
  bool contents = DocumentFile.TemplateContents;
  Stream* body = nullptr;
  if (!LoadDocumentFile("", contents ? &body : nullptr)) {
    CreateDefaultRecords(true);
    contents = false;
    body = nullptr;
  }
  MatchFormatDevice();
  int result = 1;
  bool loading = true;
  if (contents && body) {
    Loader.BodyStream = body;
    result = StartBackgroundLoad();
  } else {
    if (body) CloseStream(body);
    if (DocumentLife.OpenedAsText &&
        BeginTextImport(DocumentLife.FileNameBuffer, WORD(Settings.DefOptions2 & kTextOptionBits))) {
      Loader.BodyStream = nullptr;
      result = StartBackgroundLoad();
    } else {
      Loader.AnchoredFrameTable.clear();
      loading = false;
    }
    // A file that is no text left the document untitled.
    ShowDocumentTitle();
  }
  RefreshAfterLoad(!loading);
  if (contents)
    MarkDocumentModified();
  else
    MarkDocumentSaved();
  DocumentFile.TemplateContents = false;
  return result;
}

int OpenDocument(bool asText, bool dictionary, bool templateContents, const char* templateName) {
  char name[kDosPathMax + 1];
  lstrcpyn(name, DocumentLife.FileNameBuffer, sizeof name);
  // A name that cannot be kept whole would open another file: refused
  // before anything is closed.
  if (name[0] && !DocumentFileName(name, asText)) {
    AskWithName(kMsgFileNameTooLong, name, kMbIconExclamation, 1023);
    return 0;
  }
  // The anchored frames' table goes with the close, only once the close
  // happened: a cancelled close keeps a loading body whole.
  if (!CloseDocument(true)) return 0;
  ResetGoToPage();
  ResetRememberedPlace();
  DocumentFile.DocumentFlags &= BYTE(~(kDocumentProtected | kDocumentNetworkLock));
  DocumentLife.UserDictionaryOpen = dictionary;
  DocumentLife.OpenedAsText = asText;
  DocumentFile.TemplateContents = templateContents;
  if (!name[0]) {
    TakeTemplateName(templateName);
    return NewDocument();
  }
  lstrcpyn(DocumentLife.FileNameBuffer, name, sizeof DocumentLife.FileNameBuffer);
  EditMainTextStream();
  char probe[kStatNameBuffer];
  lstrcpyn(probe, name, sizeof probe);
  DosFileStatus status{};
  if (StatFileAnsi(probe, &status) != 0) {
    TakeTemplateName(Settings.DefaultTemplate);
    DocumentLife.OpenedAsText = false;
    DocumentFile.TemplateContents = false;
    NewDocument();
    if (AskWithName(kMsgDoesNotExist, name, kMbYesNo | kMbIconQuestion, 1048) != kIdYes) return 0;
    lstrcpyn(DocumentFile.SaveTargetName, name, sizeof DocumentFile.SaveTargetName);
    DocumentLife.OpenedAsText = asText;
    DocumentFile.TemplateContents = DocumentLife.KeepStylesDefault;
    int saved = SaveDocument(false, false);
    ShowDocumentTitle();
    return saved;
  }
  if (asText) {
    TakeTemplateName(templateName);
    DocumentFile.TemplateContents = false;
    return NewDocument();
  }
  GuardDocumentFile(name);
  Stream* body = nullptr;
  if (!LoadDocumentFile(name, &body)) {
    if (DocumentFile.DocumentFlags & kDocumentNetworkLock) LiftNetworkLock(name);
    FreeOpenDocument();
    TakeTemplateName(templateName);
    NewDocument();
    return -2;
  }
  Loader.BodyStream = body;
  MatchFormatDevice();
  lstrcpyn(DocumentFile.DocumentName, name, sizeof DocumentFile.DocumentName);
  int result = StartBackgroundLoad();
  ShowDocumentTitle();
  RefreshAfterLoad(false);
  DocumentFile.TemplateContents = false;
  MarkDocumentSaved();
  if (Settings.DefOptions1 & kOptTimedSave) StartAutoSaveTimer();
  OfferDdeLinkUpdate();
  return result;
}

int SaveAsText(WORD textOptions) {
  AnsiUpper(DocumentFile.SaveTargetName);
  char library[16];
  if (!LoadResString(kStrTextFilter, library, sizeof library)) lstrcpyn(library, "vl_ascii.flt", sizeof library);
  DocumentFile.TemplateContents = false;
  int result = ExportDocument(0, DocumentFile.SaveTargetName, library, textOptions);
  // Only a file written whole takes the document's name and its changes.
  if (result == 1) {
    lstrcpyn(DocumentFile.DocumentName, DocumentFile.SaveTargetName, sizeof DocumentFile.DocumentName);
    ShowDocumentTitle();
    MarkDocumentSaved();
    DocumentLife.OpenedAsText = true;
  }
  return result;
}
