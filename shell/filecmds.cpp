// The File commands: New, Open (also in a new window), Save, Save As (as
// text, native, or in the version-3 format) and Revert to Last Save.
#include "shell/filecmds.h"
#include "shell/mergecmd.h"

#include <cstdint>
#include <cstring>

#include "docfile/docfile.h"
#include "docfile/save.h"
#include "docfile/textexport.h"
#include "docfile/textimport.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/streams.h"
#include "engine/undolevels.h"
#include "platform/dosfile.h"
#include "platform/dospath.h"
#include "platform/module.h"
#include "platform/program.h"
#include "platform/strings.h"
#include "platform/window.h"
#include "services/messages.h"
#include "services/paths.h"
#include "shell/argqueue.h"
#include "shell/collate.h"
#include "shell/document.h"
#include "shell/startup.h"

namespace {

// Text options that differ from the kept ones replace them.
void TakeTextOptions(WORD options) {
  WORD kept = WORD(Settings.DefOptions2 & kTextOptionBits);
  options &= kTextOptionBits;
  if (options == kept) return;
  Settings.DefOptions2 = WORD((Settings.DefOptions2 & ~kTextOptionBits) | options);
  DocumentLife.TextOptionsChanged = true;
}

// The document written back as text; the user dictionary always as PC
// text. The old file stays until the new one is complete.
LONG SaveTextDocument(WORD extra) {
  // The user dictionary is written in its order; one that cannot be read
  // is not written at all.
  if (DocumentLife.UserDictionaryOpen && !SortUserDictionary()) return 0;
  WORD kept = Settings.DefOptions2;
  if (DocumentLife.UserDictionaryOpen)
    Settings.DefOptions2 = WORD((kept & ~kTextOptionBits) | kTextPcSet | kTextOptionsDictionary);
  int result = SaveAsText(WORD(Settings.DefOptions2 | extra));
  Settings.DefOptions2 = kept;
  return result;
}

// Another instance of the program opens the name in the lower half of
// this window's rectangle; this window keeps the upper half.
LONG OpenInNewWindow(HWND window, const char* name) {
  if (IsZoomed(window)) ShowWindow(window, SW_RESTORE);
  RECT r;
  GetWindowRect(window, &r);
  int middle = (r.top + r.bottom) / 2;
  MoveWindow(window, r.left, r.top, r.right - r.left, middle - r.top, TRUE);
  char program[16];
  if (!LoadResString(kStrProgramFile, program, sizeof program)) lstrcpyn(program, "VELMORA.EXE", sizeof program);
  char line[kWsprintfMax];
  wsprintf(line, "%s /l /@%d\\%d\\%d\\%d %s", program, r.left, middle, r.right, r.bottom, name);
  if (ModuleLoadFailed(WinExec(line, SW_SHOWNORMAL))) {
    // Nothing opened: the window has its rectangle back, and the user
    // is told.
    MoveWindow(window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    char text[kMessageBufferBytes];
    FormatResString(kMsgCannotLoadLibrary, text, program);
    AppMessageBox(App.FrameWindow, text, ProgramTitle(), kMbIconExclamation, 1105);
    return -2;
  }
  DocumentLife.FileNameBuffer[0] = 0;
  return 1;
}

}  // namespace

LONG CmdNew(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  char sheet[kDosPathMax + 1];
  std::int16_t contents = 0;
  if (!PopArgString(sheet, sizeof sheet) || !PopArgInt(&contents)) return 0;
  sheet[12] = 0;
  DocumentLife.FileNameBuffer[0] = 0;
  return OpenDocument(false, false, contents != 0, sheet);
}

LONG CmdOpen(HINSTANCE, HWND window, WORD, LPARAM, LONG) {
  std::int16_t options = 0, textOptions = 0;
  char name[sizeof DocumentLife.FileNameBuffer];
  if (!PopArgString(name, sizeof name) || !PopArgInt(&options) || !PopArgInt(&textOptions)) return 0;
  TakeTextOptions(WORD(textOptions));
  if (name[1] != ':') {
    std::string current;
    // A name that cannot be made whole opens nothing.
    if (DosGetCurrentDirectory(0, current) != 0 || !ResolvePath(name, current.c_str())) {
      char text[kMessageBufferBytes];
      FormatResString(kMsgFileNameTooLong, text, name);
      AppMessageBox(App.FrameWindow, text, ProgramTitle(), kMbIconExclamation, 1023);
      return 0;
    }
  }
  lstrcpyn(DocumentLife.FileNameBuffer, name, sizeof DocumentLife.FileNameBuffer);
  if (options & kOpenNewWindow) return OpenInNewWindow(window, name);
  if (options & kOpenDocument) return OpenDocument(options & kOpenAsText, false, false, Settings.DefaultTemplate);
  return 0;
}

LONG CmdSave(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  // A merge showing values ends first: the file keeps the fields.
  EndRunningMerge();
  // What was saved is where undo starts again.
  DiscardUndo(true);
  lstrcpyn(DocumentFile.SaveTargetName, DocumentFile.DocumentName, sizeof DocumentFile.SaveTargetName);
  if (DocumentLife.OpenedAsText) return SaveTextDocument(kTextOptionsSave);
  DocumentFile.TemplateContents = false;
  return SaveDocument(false, false);
}

LONG CmdSaveAs(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  EndRunningMerge();
  char target[sizeof DocumentFile.SaveTargetName];
  std::int16_t options = 0, textOptions = 0;
  if (!PopArgString(target, sizeof target) || !PopArgInt(&options) || !PopArgInt(&textOptions)) return 0;
  lstrcpyn(DocumentFile.SaveTargetName, target, sizeof DocumentFile.SaveTargetName);
  TakeTextOptions(WORD(textOptions));
  bool keepStyles = options & kSaveKeepStyles;
  DocumentFile.TemplateContents = keepStyles;
  if (!DocumentFile.DocumentName[0]) DocumentLife.KeepStylesDefault = keepStyles;
  if (options & kSaveAsText) return SaveTextDocument(0);
  LONG result;
  if (options & kSaveVersion3) {
    char text[kMessageBufferBytes];
    LoadResString(kMsgSaveVersion3, text, sizeof text);
    if (AppMessageBox(App.FrameWindow, text, ProgramTitle(), kMbYesNo | kMbIconQuestion, 1115) != kIdYes) return 0;
    result = SaveDocument(true, true);
    if (result) {
      // What the version-3 file holds is what stays open.
      lstrcpyn(DocumentLife.FileNameBuffer, DocumentFile.DocumentName, sizeof DocumentLife.FileNameBuffer);
      OpenDocument(false, false, false, Settings.DefaultTemplate);
    }
  } else {
    result = SaveDocument(true, false);
  }
  if (result > 0) {
    DocumentLife.OpenedAsText = false;
    DocumentLife.UserDictionaryOpen = false;
    SetDocumentTitle(DocumentFile.DocumentName);
  }
  return result;
}

LONG CmdRevert(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  char text[kMessageBufferBytes];
  LoadResString(kMsgRevert, text, sizeof text);
  if (AppMessageBox(App.FrameWindow, text, ProgramTitle(), kMbOkCancel | kMbIconQuestion, 1093) != kIdOk) return 0;
  MarkDocumentSaved();
  lstrcpyn(DocumentLife.FileNameBuffer, DocumentFile.DocumentName, sizeof DocumentLife.FileNameBuffer);
  char sheet[sizeof Document.StyleSheetName];
  lstrcpyn(sheet, DocumentFile.DocumentName[0] ? Settings.DefaultTemplate : Document.StyleSheetName, sizeof sheet);
  return OpenDocument(DocumentLife.OpenedAsText, DocumentLife.UserDictionaryOpen, false, sheet);
}
