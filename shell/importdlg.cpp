// The Import/Export dialog and its handler.
#include "shell/importdlg.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "docfile/filterimport.h"
#include "docfile/textexport.h"
#include "engine/document.h"
#include "engine/framelists.h"
#include "engine/pageframes.h"
#include "platform/memory.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dospath.h"
#include "platform/message.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "platform/window.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/swapstore.h"
#include "shell/argqueue.h"
#include "shell/cmdstate.h"
#include "shell/dialogs.h"
#include "shell/document.h"
#include "shell/filedlg.h"
#include "shell/filtertable.h"
#include "shell/startup.h"
#include "shell/stylesbox.h"
#include "view/commandids.h"
#include "view/epsimport.h"
#include "view/pichost.h"

namespace {

constexpr int kPathBytes = kDosPathMax + 1;
// DDL_EXCLUSIVE keeps ordinary files out, so the directory list shows only directories and drives.
constexpr UINT kDirectoriesOnly = DDL_DIRECTORY | DDL_DRIVES | DDL_EXCLUSIVE;

// What the dialog that is up works with.
struct ImportDialogState {
  WORD command = 0;
  // The directory current when the dialog came up, made current again
  // when it ends.
  std::string startDirectory;
  char type = 0;
};
// Shared by the helpers below, which take only the window handle. WM_INITDIALOG resets it,
// InitImportDialog records the directory, and ShowFilterType updates type whenever another filter
// is shown.
ImportDialogState ImportDialog;

std::string ResString(WORD id) {
  char text[96] = "";
  LoadResString(id, text, sizeof text);
  return text;
}

bool Exporting() { return ImportDialog.command == kCmdExport; }

bool OnFloppy(const char* path) {
  // Clearing bit 0x20 folds case: 'a' (0x61) becomes 'A' (0x41). For an empty path c is 0, and the
  // && stops before path[1] is read.
  char c = char(path[0] & ~0x20);
  return (c == 'A' || c == 'B') && path[1] == ':';
}

void RestoreStartDirectory() {
  if (!ImportDialog.startDirectory.empty()) ChangeDirectory(ImportDialog.startDirectory.c_str());
}

int OfferedCount() {
  int n = 0;
  for (const FilterEntry& e : FilterTable.entries)
    if (FilterOffered(e, ImportDialog.command)) ++n;
  return n;
}

// Lists the filters offered for the current command and selects the default one. The default is
// matched by name because list positions differ from table indexes once an entry is skipped: with
// entry 1 not offered, a default of 2 sits at position 1. If the default itself is not offered,
// the first item is selected.
void FillFilterTypeList(HWND dialog) {
  int entries = int(FilterTable.entries.size());
  // The checked index is written back to Settings, and the same value then indexes the table on
  // the next line.
  Settings.DefaultImportType = ValidFilterIndex(Settings.DefaultImportType, entries);
  const char* wanted = entries ? FilterTable.entries[std::size_t(Settings.DefaultImportType)].name : "";
  HWND list = GetDlgItem(dialog, kIdFilterTypes);
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  int select = 0, item = 0;
  for (const FilterEntry& e : FilterTable.entries) {
    if (!FilterOffered(e, ImportDialog.command)) continue;
    SendMessage(list, LB_ADDSTRING, 0, LPARAM(e.name));
    if (std::strcmp(e.name, wanted) == 0) select = item;
    ++item;
  }
  SendMessage(list, WM_SETREDRAW, TRUE, 0);
  SendMessage(list, LB_SETCURSEL, WPARAM(select), 0);
}

// The type list's selection, the last item when nothing is selected.
std::string SelectedTypeName(HWND dialog) {
  HWND list = GetDlgItem(dialog, kIdFilterTypes);
  LRESULT count = SendMessage(list, LB_GETCOUNT, 0, 0);
  if (count <= 0) return "";
  LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
  if (at < 0 || at >= count) at = count - 1;
  LRESULT n = SendMessage(list, LB_GETTEXTLEN, WPARAM(at), 0);
  // LB_GETTEXT takes no buffer size, so the length is checked first: 64 characters and the NUL fit
  // in the 80 bytes.
  if (n < 0 || n > 64) return "";
  char name[80] = "";
  SendMessage(list, LB_GETTEXT, WPARAM(at), LPARAM(name));
  return name;
}

// For a graphics type on drive A or B this ticks the store box. It never clears it, so going back
// to another drive leaves the tick in place.
void ApplyFloppyRule(HWND dialog) {
  if (Exporting() || ImportDialog.type == kFilterText || ImportDialog.type == kFilterImportOnly) return;
  char path[kPathBytes + 1] = "";
  GetDlgItemText(dialog, kIdPathLine, path, sizeof path);
  if (OnFloppy(path)) CheckDlgButton(dialog, kIdStoreGraphic, 1);
}

// Brings the name pattern, both lists and the store box into line with the selected type. It needs
// the type list filled and the filter table still built; an unknown name changes nothing.
void ShowFilterType(HWND dialog) {
  int index = FindFilterEntry(SelectedTypeName(dialog).c_str());
  if (index < 0) return;
  const FilterEntry& e = FilterTable.entries[std::size_t(index)];
  std::snprintf(FileDialog.FilePattern, sizeof FileDialog.FilePattern, "*%s", e.extension);
  SetDlgItemText(dialog, kIdImportName, FileDialog.FilePattern);
  // The letter is kept with bit 0x20 cleared, so the comparisons with the filter constants ignore
  // its case.
  ImportDialog.type = char(e.type & ~0x20);
  char listing[kPathBytes] = "";
  char probe[kStatNameBuffer] = "";
  lstrcpyn(probe, e.directory, sizeof probe);
  DosFileStatus status{};
  // The remembered directory is used only if it still exists, is a directory, and fits with the
  // backslash, pattern and NUL in listing. Otherwise the bare pattern lists the current directory.
  bool remembered = e.directory[0] && StatFileAnsi(probe, &status) == 0 && (status.mode & DOS_STAT_DIRECTORY) &&
                    std::strlen(e.directory) + 1 + std::strlen(FileDialog.FilePattern) < sizeof listing;
  std::string where = remembered ? std::string(e.directory) + "\\" + FileDialog.FilePattern : FileDialog.FilePattern;
  lstrcpyn(listing, where.c_str(), sizeof listing);
  // DlgDirList makes the directory in its path current and may rewrite the buffer, hence the
  // writable copy. The "*.*" call after it therefore lists the subdirectories of the same place,
  // so the two calls must stay in this order.
  DlgDirList(dialog, listing, kIdFileList, kIdPathLine, DDL_READWRITE);
  char dirs[kPathBytes] = "*.*";
  DlgDirList(dialog, dirs, kIdDirectoryList, kIdPathLine, kDirectoriesOnly);
  bool graphics = !Exporting() && ImportDialog.type != kFilterText && ImportDialog.type != kFilterImportOnly;
  EnableWindow(GetDlgItem(dialog, kIdStoreGraphic), graphics);
  ApplyFloppyRule(dialog);
}

// On success the filter table stays built until EndImportDialog frees it. On failure it is already
// freed, and the caller only has to restore the directory and end the dialog.
bool InitImportDialog(HWND dialog) {
  // This comes before the current directory is recorded, so the one restored at the end is the
  // document directory when that is set and can be entered.
  if (Settings.DocumentPath[0]) ChangeDirectory(Settings.DocumentPath);
  ImportDialog.startDirectory.clear();
  DosGetCurrentDirectory(0, ImportDialog.startDirectory);
  BuildFilterTable();
  if (OfferedCount() == 0) {
    // Nothing to offer this command, as when there is no entry at all.
    FreeFilterTable();
    ShowResMessage(dialog, kMsgNoFilterEntries, kMbIconInformation, 1054);
    return false;
  }
  return true;
}

// Runs on OK while the dialog and the filter table still exist. It collects the choices, remembers
// the type's directory and the store flag, then queues the arguments for CmdImportExport.
void StoreImportChoice(HWND dialog) {
  std::string file = DocumentLife.FileNameBuffer;
  std::string type = SelectedTypeName(dialog);
  bool store = !Exporting() && IsDlgButtonChecked(dialog, kIdStoreGraphic);
  std::string current;
  // The directory the user browsed to is the current one, so it must be read before
  // RestoreStartDirectory moves away from it.
  DosGetCurrentDirectory(0, current);
  char lowered[kPathBytes] = "";
  lstrcpyn(lowered, current.c_str(), sizeof lowered);
  AnsiLower(lowered);
  int index = FindFilterEntry(type.c_str());
  if (index >= 0) {
    FilterEntry& e = FilterTable.entries[std::size_t(index)];
    // A directory is remembered only when it has changed, and a floppy is left out, so the type
    // does not start on a removable disk next time.
    if (CompareNoCase(lowered, e.directory) != 0 && e.type != kFilterPictureType && !OnFloppy(lowered))
      StoreFilterDirectory(e, lowered);
  }
  char flag[8];
  std::snprintf(flag, sizeof flag, "%d", store ? 1 : 0);
  WriteProfileString(kProgramSection, ResString(kStrStoreGraphicKey).c_str(), flag);
  RestoreStartDirectory();
  // The queue is first in, first out and typed, so this order must match the pops in
  // CmdImportExport: export flag, file, type name, store flag.
  PushArgInt(std::int16_t(Exporting() ? 1 : 0));
  PushArgString(file.c_str());
  PushArgString(type.c_str());
  PushArgInt(std::int16_t(store ? 1 : 0));
}

// The common end for OK and Cancel once the table is built. The queued arguments outlive the table
// because the type travels by name, not by index.
void EndImportDialog(HWND dialog, int result) {
  RestoreStartDirectory();
  FreeFilterTable();
  EndDialog(dialog, result);
}

// A frame, not text in it, is selected: imported text has nowhere to go.
bool FrameRatherThanText() {
  HLOCAL frame = FindSelectedFrame(nullptr);
  if (!frame || !(PageFrame.SelectedFrameCount & kSelectedCountMask)) return false;
  auto* r = static_cast<FrameRecord*>(LocalLock(frame));
  // A frame that cannot be locked counts as not being edited, so the text import is refused.
  bool edited = r && (r->flags & kFrameTextEdited);
  if (r) LocalUnlock(frame);
  return !edited;
}

}  // namespace

BOOL IMPORTPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      // Clears the directory and type letter left by an earlier run before anything reads them.
      ImportDialog = ImportDialogState{};
      ImportDialog.command = DialogContextId();
      if (ImportDialog.command == kCmdImportGraphics) {
        HLOCAL frame = FindSelectedFrame(nullptr);
        WORD page = 0;
        HLOCAL layout = 0;
        // Tested before the filter table is built or the directory changed, so this exit has
        // nothing to undo.
        if (CountSelectedFrames(&page, &layout) != 1 || !IsEmptyTextFrame(frame)) {
          ShowResMessage(dialog, kMsgSelectEmptyFrame, kMbOk, 1077);
          EndDialog(dialog, 0);
          return TRUE;
        }
      }
      if (!InitImportDialog(dialog)) {
        RestoreStartDirectory();
        EndDialog(dialog, 0);
        return TRUE;
      }
      WORD caption = kStrImportCaption;
      if (ImportDialog.command == kCmdImportGraphics) {
        caption = kStrImportGraphicsCaption;
        if (GetProfileInt(kProgramSection, ResString(kStrStoreGraphicKey).c_str(), 0))
          CheckDlgButton(dialog, kIdStoreGraphic, 1);
      } else if (Exporting()) {
        caption = kStrExportCaption;
      }
      SetWindowText(dialog, ResString(caption).c_str());
      // The list must be filled before ShowFilterType below, which works from its selection.
      FillFilterTypeList(dialog);
      SetFocus(GetDlgItem(dialog, kIdFilterTypes));
      SendDlgItemMessage(dialog, kIdImportName, EM_LIMITTEXT, kImportNameMax, 0);
      ShowWindow(GetDlgItem(dialog, kIdStoreGraphic), ImportDialog.command == kCmdImportGraphics ? SW_SHOW : SW_HIDE);
      ShowFilterType(dialog);
      // FALSE tells Windows that the focus has been set here; TRUE would move it to the default
      // control.
      return FALSE;
    }
    case WM_COMMAND: {
      WORD notification = CommandNotification(lParam);
      switch (wParam) {
        case IDOK:
          // A name that is not accepted keeps the dialog open with the whole entry selected, ready
          // to be typed over.
          if (!AcceptFileName(dialog, kIdFileList, kIdImportName, kIdPathLine)) {
            SendDlgItemMessage(dialog, kIdImportName, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
            return TRUE;
          }
          // Must come before EndImportDialog, which frees the table this call looks the type up
          // in.
          StoreImportChoice(dialog);
          EndImportDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndImportDialog(dialog, 0);
          return TRUE;
        case kIdFilterTypes:
          if (notification == LBN_SELCHANGE || notification == LBN_DBLCLK) {
            EnableWindow(GetDlgItem(dialog, kIdFileList), TRUE);
            EnableWindow(GetDlgItem(dialog, kIdPathLine), TRUE);
            EnableWindow(GetDlgItem(dialog, kIdImportName), TRUE);
            ShowFilterType(dialog);
          }
          return TRUE;
        case kIdFileList:
          HandleFileList(dialog, notification, kIdImportName, kIdFileList, kIdPathLine, false);
          ApplyFloppyRule(dialog);
          return TRUE;
        case kIdDirectoryList:
          HandleDirectoryList(dialog, notification, kIdImportName, kIdDirectoryList, kIdFileList, kIdPathLine);
          return TRUE;
        case kIdImportName:
          EnableOkWithName(dialog, kIdImportName, notification);
          return TRUE;
        case kIdStoreGraphic:
          if (!Exporting())
            CheckDlgButton(dialog, kIdStoreGraphic, IsDlgButtonChecked(dialog, kIdStoreGraphic) ? 0 : 1);
          return TRUE;
        default: break;
      }
      break;
    }
    default: break;
  }
  return FALSE;
}

// Carries out the choice from the queued arguments: graphics go to ImportGraphicsFile, text to
// ExportDocument or ImportText. A missing or mistyped argument or an unknown filter name gives -7.
LONG CmdImportExport(HINSTANCE, HWND window, WORD, LPARAM, LONG) {
  std::int16_t exporting = 0, store = 0;
  char file[kPathBytes] = "";
  char type[32] = "";
  if (!PopArgInt(&exporting) || !PopArgString(file, sizeof file) || !PopArgString(type, sizeof type) ||
      !PopArgInt(&store))
    return -7;
  // The dialog freed its table when it ended, so it is built again to turn the type name back into
  // an entry.
  BuildFilterTable();
  int index = FindFilterEntry(type);
  if (index < 0) {
    FreeFilterTable();
    return -7;
  }
  // Taken before the table is freed, because the type, extension and library are still needed
  // below.
  FilterEntry entry = FilterTable.entries[std::size_t(index)];
  // Makes this filter the one FillFilterTypeList selects the next time the dialog opens.
  Settings.DefaultImportType = index;
  FreeFilterTable();
  DocumentLife.TextOptionsChanged = true;
  if (exporting)
    Settings.DefOptions2 = WORD(Settings.DefOptions2 & ~kTextOptionsImporting);
  else
    Settings.DefOptions2 = WORD(Settings.DefOptions2 | kTextOptionsImporting);
  char letter = char(entry.type & ~0x20);
  if (letter != kFilterText && letter != kFilterImportOnly)
    return ImportGraphicsFile(file, entry.extension, letter, store != 0);
  if (exporting) return ExportDocument(1, file, entry.library, Settings.DefOptions2);
  // Only text import gets this far; graphics and exports have already returned, so a selected
  // frame does not stop them.
  if (FrameRatherThanText()) {
    ShowResMessage(window, kMsgSelectImportPoint, kMbOk, 1078);
    return 1;
  }
  WORD options = Settings.DefOptions2;
  // ImportText may change the options through the pointer, and they are stored back whatever the
  // result.
  int result = ImportText(1, file, entry.library, &options);
  Settings.DefOptions2 = options;
  // An import can bring the footnote style in: the box lists it.
  if (result == 1) FillStylesBox();
  return result;
}
