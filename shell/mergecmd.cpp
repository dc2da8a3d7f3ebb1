// File > Merge: the Merge dialog and its file choices, the merge run and
// the merge view. The document's merge fields are filled in place for
// each record (engine FillMergeFields) and emptied again at the end;
// printing is one job for the whole run, each record's pages into it.
#include "shell/mergecmd.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "docfile/docfile.h"
#include "docfile/mergedata.h"
#include "docfile/mergeoutput.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/framelists.h"
#include "engine/mergefill.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/streams.h"
#include "engine/undolevels.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dosfile.h"
#include "platform/dospath.h"
#include "platform/message.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "platform/window.h"
#include "services/messages.h"
#include "services/paths.h"
#include "shell/argqueue.h"
#include "shell/dialogs.h"
#include "shell/document.h"
#include "shell/filedlg.h"
#include "shell/frame.h"
#include "shell/mergefield.h"
#include "shell/printcmds.h"
#include "shell/startup.h"
#include "view/caret.h"
#include "view/commandids.h"
#include "view/printjob.h"
#include "view/scroll.h"
#include "view/viewstate.h"

namespace {

constexpr WORD kMsgOutputRequired = 615;
constexpr WORD kMsgOverwrite = 84;
constexpr WORD kMsgDataPathTooLong = 654;
constexpr WORD kMsgDescriptionPathTooLong = 693;
constexpr WORD kMsgOutsideFolder = 571;
constexpr WORD kMsgNoMergeSettings = 572;
constexpr WORD kHelpOutputRequired = 1156;
constexpr WORD kHelpFileNameTooLong = 1023;
constexpr WORD kHelpInvalidName = 1063;
constexpr WORD kHelpOverwrite = 1049;
constexpr WORD kHelpDataPathTooLong = 1184;
constexpr WORD kHelpDescriptionPathTooLong = 1185;
constexpr WORD kTemplatePrint = 1039;
constexpr int kSaveAsNameMax = 65;
constexpr int kNameBytes = 256;

struct MergeDialogState {
  char dataFile[kDosPathMax + 1] = "";
  char description[kDosPathMax + 1] = "";
  bool dataChanged = false;
  BYTE unit = 1;
};
MergeDialogState MergeDialog;

// The file chosen in the data file dialog.
char ChosenDataFile[kDosPathMax + 1] = "";

struct MergeRunState {
  std::unique_ptr<DataSource> source;
  HWND view = 0;
  // The view prints its current record: its buttons wait.
  bool printing = false;
  // A step of the view is posted and not yet run.
  bool stepPending = false;
};
MergeRunState MergeRun;

void Tell(WORD id, const char* argument, WORD style, WORD help) {
  char text[kMessageBufferBytes];
  if (argument)
    FormatResString(id, text, argument);
  else
    LoadResString(id, text, sizeof text);
  AppMessageBox(App.FrameWindow, text, ProgramTitle(), style, help);
}

// The document's directory (the path setting's for an untitled one),
// with its closing backslash.
std::string DocumentDirectory() {
  std::string dir;
  if (DocumentFile.DocumentName[0]) {
    dir = DocumentFile.DocumentName;
    std::size_t slash = dir.find_last_of("\\:");
    dir.resize(slash == std::string::npos ? 0 : slash + 1);
  } else {
    dir = Settings.DocumentPath;
  }
  if (dir.empty()) {
    DosGetCurrentDirectory(0, dir);
  }
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  return dir;
}

// name made absolute against the document's directory, in place; false
// when it does not fit.
bool ResolveAgainstDocument(char* name) {
  std::string dir = DocumentDirectory();
  return ResolvePath(name, dir.c_str());
}

// A name a document's merge settings give lies in the document's folder
// (or below it): a document read from elsewhere must not point the merge
// at any other file.
bool InsideDocumentFolder(const char* stored) {
  char name[kDosPathMax + 1];
  lstrcpyn(name, stored, sizeof name);
  if (!ResolveAgainstDocument(name)) return false;
  std::string dir = DocumentDirectory();
  if (std::strlen(name) <= dir.size()) return false;
  char head[kDosPathMax + 1];
  lstrcpyn(head, name, int(dir.size()) + 1);
  return lstrcmpi(head, dir.c_str()) == 0;
}

const char* FileNamePart(const char* path) {
  const char* part = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == ':') part = p + 1;
  return part;
}

void SourceValue(void* context, char* name, std::vector<std::string>& lines) {
  DataSource& source = *static_cast<DataSource*>(context);
  const char* text = nullptr;
  int length = 0;
  int count = GetFieldValueByName(source, name, &text, &length);
  if (count <= 1) {
    lines.emplace_back(text, std::size_t(length));
    return;
  }
  for (int i = 0; i < count; ++i) {
    const char* line = nullptr;
    int n = GetFieldLine(source, i, &line);
    lines.emplace_back(line, std::size_t(n));
  }
}

// The merge fields filled from the source's current record (none: the
// names shown again), undo discarded, the first page composed anew.
bool FillRecord(DataSource* source) {
  RecordHandle first = kNoRecord;
  MergeFillResult r = FillMergeFields(source ? &SourceValue : nullptr, source, &first);
  DiscardUndo(true);
  DeselectAllFrames();
  TruncatePageTable(0);
  if (first != kNoRecord) ShowParagraphStyle(first);
  return r == MergeFillResult::Done;
}

void ShowMergedRecord(DataSource* source) {
  BeginWait();
  FillRecord(source);
  if (LayoutViewShown() && View.LayoutWindow) {
    FormatToPage(1, true, true);
    ShowCaretScrolled(false);
    InvalidateRect(View.LayoutWindow, nullptr, TRUE);
  }
  EndWait();
}

void EndMerge() {
  CloseDataSource(MergeRun.source);
  SetMergeActive(false);
  ShowMergedRecord(nullptr);
}

// Every record the source still gives, each filled and then printed into
// the one job (no output) or appended to the output. 1, or -2 when a
// record could not be filled, written or printed, or the data ended
// early (told).
LONG RunMerge(DataSource& source, MergeOutput* out) {
  PrintJob.flags &= WORD(~(kJobCancelled | kJobFailed));
  BeginWait();
  int scrollY = View.OriginY, scrollX = View.OriginX;
  if (!out && !BeginPrintJob(0)) {
    EndWait();
    return -2;
  }
  LONG result = 1;
  while (NextRecord(source) == 0) {
    if (!FillRecord(&source)) {
      result = -2;
      break;
    }
    if (out) {
      if (!AppendMergedDocument(*out)) {
        result = -2;
        break;
      }
    } else {
      PrintSelectedPages();
      if (PrintJobFailed()) {
        result = -2;
        break;
      }
    }
  }
  // Data that ended early (told) is no run that did what was asked: a
  // Save As keeps the old file, /r reports that not every record went.
  if (DataSourceStoppedShort(source)) result = -2;
  if (!out) {
    EndPrintJob(scrollY, scrollX);
    if (PrintJobFailed()) result = -2;
  }
  EndWait();
  return result;
}

// The record shown by the view printed in a job of its own.
bool PrintCurrentRecord() {
  MergeRun.printing = true;
  int scrollY = View.OriginY, scrollX = View.OriginX;
  bool ok = BeginPrintJob(0) != 0;
  if (ok) {
    PrintSelectedPages();
    EndPrintJob(scrollY, scrollX);
    ok = !PrintJobFailed();
  }
  MergeRun.printing = false;
  return ok;
}

// A step of the view as a command to the frame window, its action on the
// argument queue.
void PostStep(std::int16_t step) {
  PushArgInt(step);
  PostMessage(Frame.Window, WM_COMMAND, kCmdMergeViewStep, 0);
}

// The view's window gone with it: ending the modeless dialog alone would
// leave it on the screen with buttons that do nothing.
void DestroyMergeView() {
  if (!MergeRun.view) return;
  HWND w = MergeRun.view;
  EndModelessDialog(&MVPDLGPROC, &MergeRun.view);
  DestroyWindow(w);
}

void CloseMergeView() {
  DestroyMergeView();
  MergeRun.view = 0;
  if (MergeRun.source) EndMerge();
}

LONG StartMergeView() {
  if (NextRecord(*MergeRun.source) != 0) {
    EndMerge();
    return 1;
  }
  ShowMergedRecord(MergeRun.source.get());
  MergeRun.view = CreateModelessDialog(Startup.Instance, MAKEINTRESOURCE(kDlgMergeView), Frame.Window, &MVPDLGPROC);
  if (!MergeRun.view) {
    EndMerge();
    return -2;
  }
  return 1;
}

// Opens the data file for names only, with the description when one is
// given, asking for a description when the file is no data document.
// The names that opened stay in MergeDialog.
bool TryDataSource(HWND dialog, const char* dataFile, const char* description, bool askDescription) {
  std::unique_ptr<DataSource> trial = OpenDataSource(dataFile, description[0] ? description : nullptr, 1);
  char chosenDescription[kDosPathMax + 1] = "";
  if (!trial && DataSourceOpenStatus == kDataSourceNotDocument && askDescription) {
    if (RunModalDialog(Startup.Instance, MAKEINTRESOURCE(kDlgMergeDescriptionFile), dialog, &SELDATADLGPROC) <= 0)
      return false;
    lstrcpyn(chosenDescription, ChosenDataFile, sizeof chosenDescription);
    SetExtension(chosenDescription, ".VLM");
    trial = OpenDataSource(dataFile, chosenDescription, 1);
    description = chosenDescription;
  }
  if (!trial) return false;
  CloseDataSource(trial);
  if (lstrcmpi(MergeDialog.dataFile, dataFile) != 0 || lstrcmpi(MergeDialog.description, description) != 0)
    MergeDialog.dataChanged = true;
  lstrcpyn(MergeDialog.dataFile, dataFile, sizeof MergeDialog.dataFile);
  lstrcpyn(MergeDialog.description, description, sizeof MergeDialog.description);
  return true;
}

void ShowDataName(HWND dialog) {
  SetDlgItemText(dialog, kIdMergeDataName, FileNamePart(MergeDialog.dataFile));
  bool any = MergeDialog.dataFile[0] != 0;
  EnableWindow(GetDlgItem(dialog, IDOK), any);
  SendMessage(GetDlgItem(dialog, any ? IDOK : kIdMergeDataFile), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  SendMessage(GetDlgItem(dialog, any ? kIdMergeDataFile : IDOK), BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  SetFocus(GetDlgItem(dialog, any ? IDOK : kIdMergeDataFile));
}

void InitMergeDialogState(HWND dialog) {
  MergeDialog = MergeDialogState{};
  BYTE mode = 1;
  if (const MergeSettings* m = DocumentMergeSettings()) {
    mode = m->mode;
    MergeDialog.unit = m->unit;
    // What a document names outside its folder is not taken up unseen.
    bool dataInside = !m->dataFile[0] || InsideDocumentFolder(m->dataFile);
    bool descriptionInside = !m->descriptionFile[0] || InsideDocumentFolder(m->descriptionFile);
    if (dataInside && descriptionInside) {
      lstrcpyn(MergeDialog.dataFile, m->dataFile, sizeof MergeDialog.dataFile);
      lstrcpyn(MergeDialog.description, m->descriptionFile, sizeof MergeDialog.description);
      // An empty name stays empty: made absolute it would name the
      // document's folder as a data file.
      if (MergeDialog.dataFile[0]) ResolveAgainstDocument(MergeDialog.dataFile);
      if (MergeDialog.description[0]) ResolveAgainstDocument(MergeDialog.description);
    } else {
      Tell(kMsgOutsideFolder, dataInside ? m->descriptionFile : m->dataFile, kMbIconExclamation, 0);
    }
  }
  CheckRadioButton(dialog, kIdMergePrint, kIdMergeSaveAs, (mode & 0x02) ? kIdMergeView : kIdMergePrint);
  SendDlgItemMessage(dialog, kIdMergeSaveAsName, EM_LIMITTEXT, kSaveAsNameMax, 0);
  ShowDataName(dialog);
}

void ChooseDataFile(HWND dialog) {
  if (RunModalDialog(Startup.Instance, MAKEINTRESOURCE(kDlgMergeDataFile), dialog, &SELDATADLGPROC) <= 0) return;
  char data[kDosPathMax + 1];
  lstrcpyn(data, ChosenDataFile, sizeof data);
  std::unique_ptr<DataSource> trial = OpenDataSource(data, nullptr, 1);
  if (trial) {
    CloseDataSource(trial);
    SetExtension(data, ".VLM");
    MergeDialog.dataChanged = true;
    lstrcpyn(MergeDialog.dataFile, data, sizeof MergeDialog.dataFile);
    MergeDialog.description[0] = 0;
  } else if (DataSourceOpenStatus == kDataSourceNotDocument) {
    TryDataSource(dialog, data, "", true);
  }
  ShowDataName(dialog);
}

// The save-as name checked, given ".VLM" and made absolute; the user
// asked before an existing file is overwritten. False: the dialog stays.
bool AcceptSaveAsName(HWND dialog, char* name) {
  GetDlgItemText(dialog, kIdMergeSaveAsName, name, kDosPathMax + 1);
  if (!name[0]) {
    Tell(kMsgOutputRequired, nullptr, kMbIconExclamation, kHelpOutputRequired);
    return false;
  }
  if (!IsShortFileName(name)) {
    Tell(kMsgFileNameTooLong, nullptr, kMbIconStop, kHelpFileNameTooLong);
    return false;
  }
  if (IsInvalidFileName(FileNamePart(name))) {
    Tell(kMsgInvalidFileName, nullptr, kMbIconStop, kHelpInvalidName);
    return false;
  }
  if (!SetExtension(name, ".VLM") || !ResolveAgainstDocument(name)) {
    Tell(kMsgFileNameTooLong, nullptr, kMbIconStop, kHelpFileNameTooLong);
    return false;
  }
  if (DosExists(name)) {
    char text[kMessageBufferBytes];
    FormatResString(kMsgOverwrite, text, FileNamePart(name));
    if (AppMessageBox(dialog, text, ProgramTitle(), kMbYesNo | kMbIconStop | 0x0100, kHelpOverwrite) != kIdYes)
      return false;
  }
  return true;
}

void StoreMergeChoice(int mode) {
  MergeSettings m{1, MergeDialog.unit, {3, 12, 1440, 1440}, {}, {}};
  if (const MergeSettings* old = DocumentMergeSettings()) m = *old;
  m.mode = BYTE(mode == 3 ? 1 : mode);
  m.unit = MergeDialog.unit;
  lstrcpyn(m.dataFile, MergeDialog.dataFile, sizeof m.dataFile);
  lstrcpyn(m.descriptionFile, MergeDialog.description, sizeof m.descriptionFile);
  StoreMergeSettings(m);
}

}  // namespace

HWND MergeViewWindow() { return MergeRun.view; }

const char* ChosenMergeDataFile() { return ChosenDataFile; }

bool DocumentMergeFiles(char* data, char* description) {
  data[0] = description[0] = 0;
  const MergeSettings* m = DocumentMergeSettings();
  if (!m || !m->dataFile[0]) return false;
  bool dataInside = InsideDocumentFolder(m->dataFile);
  bool descriptionInside = !m->descriptionFile[0] || InsideDocumentFolder(m->descriptionFile);
  if (!dataInside || !descriptionInside) {
    Tell(kMsgOutsideFolder, dataInside ? m->descriptionFile : m->dataFile, kMbIconExclamation, 0);
    return false;
  }
  lstrcpyn(data, m->dataFile, kDosPathMax + 1);
  lstrcpyn(description, m->descriptionFile, kDosPathMax + 1);
  ResolveAgainstDocument(data);
  if (description[0]) ResolveAgainstDocument(description);
  return true;
}
bool MergeRunning() { return MergeRun.source != nullptr; }

void EndRunningMerge() {
  CloseMergeFieldDialog();
  if (MergeRun.view || MergeRun.source) CloseMergeView();
}

void ResetMerge() {
  CloseMergeFieldDialog();
  CloseDataSource(MergeRun.source);
  MergeRun = MergeRunState{};
  SetMergeActive(false);
}

BOOL MERGEDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SubclassDialogControls(dialog);
      InitMergeDialogState(dialog);
      return FALSE;
    case WM_COMMAND:
      switch (wParam) {
        case kIdMergeDataFile:
          ChooseDataFile(dialog);
          return TRUE;
        case kIdMergePrintOptions:
          if (RunModalDialog(Startup.Instance, MAKEINTRESOURCE(kTemplatePrint), dialog, &PRINTPROC) > 0)
            PopPrintSettings();
          return TRUE;
        case kIdMergeSaveAsName:
          if (CommandNotification(lParam) == EN_CHANGE && GetFocus() == GetDlgItem(dialog, kIdMergeSaveAsName))
            CheckRadioButton(dialog, kIdMergePrint, kIdMergeSaveAs, kIdMergeSaveAs);
          return TRUE;
        case IDOK: {
          int mode = IsDlgButtonChecked(dialog, kIdMergePrint) ? 1 : IsDlgButtonChecked(dialog, kIdMergeView) ? 2 : 3;
          char saveAs[kDosPathMax + 1] = "";
          if (mode == 3 && !AcceptSaveAsName(dialog, saveAs)) return TRUE;
          char data[kDosPathMax + 1], description[kDosPathMax + 1];
          lstrcpyn(data, MergeDialog.dataFile, sizeof data);
          lstrcpyn(description, MergeDialog.description, sizeof description);
          // The stored description only when the data file is no data
          // document; still none: the user is asked for one.
          if (!TryDataSource(dialog, data, "", false) && !(description[0] && TryDataSource(dialog, data, description, false)) &&
              !(DataSourceOpenStatus == kDataSourceNotDocument && TryDataSource(dialog, data, "", true)))
            return TRUE;
          StoreMergeChoice(mode);
          std::int16_t flags = 0;
          if (MergeDialog.description[0]) flags |= kMergeFlagDescription;
          if (mode == 3) flags |= kMergeFlagSaveAs;
          PushArgInt(flags);
          PushArgString(MergeDialog.dataFile);
          if (mode == 3) PushArgString(saveAs);
          if (MergeDialog.description[0]) PushArgString(MergeDialog.description);
          if (MergeDialog.dataChanged) MarkDocumentModified();
          EndDialog(dialog, mode);
          return TRUE;
        }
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

namespace {

// The directory list from the pattern ("*.*", or a chosen directory's),
// and the data documents of the directory it lists; a pattern too long
// to list changes nothing.
void ListDataDirectory(HWND dialog, const std::string& directoryPattern) {
  char pattern[kDosPathMax + 1];
  if (directoryPattern.size() >= sizeof pattern) return;
  lstrcpyn(pattern, directoryPattern.c_str(), sizeof pattern);
  DlgDirList(dialog, pattern, kIdDataDirectoryList, kIdDataDirectory, DDL_DIRECTORY | DDL_DRIVES | DDL_EXCLUSIVE);
  lstrcpyn(pattern, "*.VLM", sizeof pattern);
  DlgDirList(dialog, pattern, kIdDataFileList, kIdDataDirectory, 0);
}

}  // namespace

BOOL SELDATADLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SubclassDialogControls(dialog);
      std::string dir = DocumentDirectory();
      ChangeDirectory(dir.c_str());
      ListDataDirectory(dialog, "*.*");
      SendDlgItemMessage(dialog, kIdDataFileName, EM_LIMITTEXT, kDosPathMax, 0);
      return TRUE;
    }
    case WM_COMMAND: {
      WORD notification = CommandNotification(lParam);
      switch (wParam) {
        case kIdDataFileList:
          if (notification == LBN_SELCHANGE || notification == LBN_DBLCLK) {
            char name[kDosPathMax + 1] = "";
            DlgDirSelect(dialog, name, kIdDataFileList);
            SetDlgItemText(dialog, kIdDataFileName, name);
            if (notification == LBN_DBLCLK) PostMessage(dialog, WM_COMMAND, IDOK, 0);
          }
          return TRUE;
        case kIdDataDirectoryList:
          if (notification == LBN_DBLCLK) {
            char name[kDosPathMax + 1] = "";
            DlgDirSelect(dialog, name, kIdDataDirectoryList);
            ListDataDirectory(dialog, std::string(name) + "*.*");
          }
          return TRUE;
        case IDOK: {
          char name[kDosPathMax + 1] = "";
          GetDlgItemText(dialog, kIdDataFileName, name, sizeof name);
          if (!name[0]) return TRUE;
          char directory[kDosPathMax + 1] = "";
          GetDlgItemText(dialog, kIdDataDirectory, directory, sizeof directory);
          std::string base = directory;
          if (!base.empty() && base.back() != '\\') base += '\\';
          if (!ResolvePath(name, base.c_str()) || IsInvalidFileName(FileNamePart(name))) {
            Tell(kMsgInvalidFileName, nullptr, kMbIconStop, kHelpInvalidName);
            return TRUE;
          }
          lstrcpyn(ChosenDataFile, name, sizeof ChosenDataFile);
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        default: break;
      }
      break;
    }
    default: break;
  }
  return FALSE;
}

BOOL MVPDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SubclassDialogControls(dialog);
      return TRUE;
    case WM_COMMAND: {
      std::int16_t step = 0;
      switch (wParam) {
        case kIdMergeViewPrintNext: step = kMergeStepPrintNext; break;
        case kIdMergeViewSkipNext: step = kMergeStepSkip; break;
        case kIdMergeViewPrintAll: step = kMergeStepPrintAll; break;
        case IDCANCEL: PostStep(kMergeStepCancel); return TRUE;
        default: return FALSE;
      }
      // A second press while a step waits, or while the record prints,
      // is no second step.
      if (MergeRun.stepPending || MergeRun.printing || PrintJobRunning()) return TRUE;
      MergeRun.stepPending = true;
      PostStep(step);
      return TRUE;
    }
    case WM_CLOSE:
      PostStep(kMergeStepCancel);
      return TRUE;
    default: return FALSE;
  }
}

LONG CmdMerge(HINSTANCE, HWND, WORD, LPARAM, LONG dialogResult) {
  DeselectAllFrames();
  std::int16_t flags = 0;
  char data[kNameBytes] = "", saveAs[kNameBytes] = "", description[kNameBytes] = "";
  PopArgInt(&flags);
  PopArgString(data, sizeof data);
  if (flags & kMergeFlagSaveAs) PopArgString(saveAs, sizeof saveAs);
  if (flags & kMergeFlagDescription) PopArgString(description, sizeof description);
  if (std::strlen(data) > std::size_t(kDosPathMax)) {
    Tell(kMsgDataPathTooLong, nullptr, kMbIconExclamation, kHelpDataPathTooLong);
    return -2;
  }
  if (std::strlen(description) > std::size_t(kDosPathMax)) {
    Tell(kMsgDescriptionPathTooLong, nullptr, kMbIconExclamation, kHelpDescriptionPathTooLong);
    return -2;
  }
  if (saveAs[0] && !ResolveAgainstDocument(saveAs)) {
    Tell(kMsgFileNameTooLong, nullptr, kMbIconStop, kHelpFileNameTooLong);
    return -2;
  }
  if (dialogResult < 1 || dialogResult > 3) return -3;
  if (MergeRunning()) return -2;
  // Every paragraph takes part, and the file a body is read from is
  // never written while it loads.
  if (Residency.BodyLoading) LoadWholeBody();
  MergeRun.source = OpenDataSource(data, description[0] ? description : nullptr, 0);
  if (!MergeRun.source) return -2;
  SetMergeActive(true);
  switch (dialogResult) {
    case 1: {
      LONG r = RunMerge(*MergeRun.source, nullptr);
      EndMerge();
      return r;
    }
    case 2: return StartMergeView();
    default: {
      MergeOutput out;
      if (!OpenMergeOutputFile(saveAs, out)) {
        EndMerge();
        return -2;
      }
      LONG r = RunMerge(*MergeRun.source, &out);
      bool replaced = CloseMergeOutputFile(out, r == 1);
      EndMerge();
      return replaced ? 1 : -2;
    }
  }
}

LONG CmdMergeViewStep(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  std::int16_t step = 0;
  PopArgInt(&step);
  LPARAM lParam = step;
  MergeRun.stepPending = false;
  DeselectAllFrames();
  if (!MergeRun.source) return -2;
  switch (lParam) {
    case kMergeStepPrint:
    case kMergeStepPrintNext:
      if (!PrintCurrentRecord()) {
        CloseMergeView();
        return -2;
      }
      if (lParam == kMergeStepPrint) return 1;
      [[fallthrough]];
    case kMergeStepSkip:
      if (NextRecord(*MergeRun.source) != 0) {
        CloseMergeView();
        return 1;
      }
      ShowMergedRecord(MergeRun.source.get());
      return 1;
    case kMergeStepPrintAll: {
      DestroyMergeView();
      MergeRun.view = 0;
      LONG r = PrintCurrentRecord() ? RunMerge(*MergeRun.source, nullptr) : -2;
      EndMerge();
      return r;
    }
    case kMergeStepCancel:
      CloseMergeView();
      return 1;
    default: return -2;
  }
}

LONG CmdMergeAndPrintUnattended(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  LONG result = -2;
  const MergeSettings* m = DocumentMergeSettings();
  if (!m || !m->dataFile[0]) {
    Tell(kMsgNoMergeSettings, DocumentFile.DocumentName, kMbIconExclamation, 0);
  } else if (!InsideDocumentFolder(m->dataFile) || (m->descriptionFile[0] && !InsideDocumentFolder(m->descriptionFile))) {
    Tell(kMsgOutsideFolder, InsideDocumentFolder(m->dataFile) ? m->descriptionFile : m->dataFile, kMbIconExclamation, 0);
  } else {
    char data[kDosPathMax + 1], description[kDosPathMax + 1];
    lstrcpyn(data, m->dataFile, sizeof data);
    lstrcpyn(description, m->descriptionFile, sizeof description);
    ResolveAgainstDocument(data);
    if (description[0]) ResolveAgainstDocument(description);
    if (Residency.BodyLoading) LoadWholeBody();
    MergeRun.source = OpenDataSource(data, description[0] ? description : nullptr, 0);
    if (MergeRun.source) {
      SetMergeActive(true);
      result = RunMerge(*MergeRun.source, nullptr);
      EndMerge();
    }
  }
  if (result != 1) ReportNothingPrinted(DocumentFile.DocumentName);
  PostMessage(Frame.Window, WM_CLOSE, 0, 0);
  return result;
}
