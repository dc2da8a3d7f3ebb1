// The Open and Save As dialogs and the text-file options dialog. Every
// path they build is bounded by the 79-character names of the system: one
// that would not fit is refused with a message, never cut.
#include "shell/filedlg.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "docfile/docfile.h"
#include "docfile/fields.h"
#include "docfile/textimport.h"
#include "engine/document.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "platform/charset.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dosfile.h"
#include "platform/message.h"
#include "platform/resource.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "platform/window.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/streams.h"
#include "shell/argqueue.h"
#include "shell/commands.h"
#include "shell/dialogs.h"
#include "shell/document.h"
#include "shell/startup.h"

// Runs the Open and Save As dialogs and the text options dialog they share. Clicks in the lists
// fill the name field, and on OK AcceptFileName either moves the listing and returns 0 or leaves a
// whole path in DocumentLife.FileNameBuffer. The path, option bits and text options are then
// queued in the order CmdOpen and CmdSaveAs pop them. FileDialog is shared state: the current
// pattern, the last Open directory and the working text options. Listings and relative names
// depend on the current directory, which DlgDirList changes, so the order of listing calls
// matters.
FileDialogState FileDialog;

void ResetFileDialog() { FileDialog = FileDialogState{}; }

namespace {

constexpr int kPathBytes = kDosPathMax + 1;
// DDL_EXCLUSIVE leaves ordinary files out, so the list shows just directories and drives.
constexpr UINT kDirectoriesOnly = DDL_DIRECTORY | DDL_DRIVES | DDL_EXCLUSIVE;
constexpr WORD kMbIconHand = 0x0010;

// a and b into out when the whole fits the name buffers.
bool JoinBounded(char* out, const char* a, const char* b) {
  // Both lengths are taken before anything is written, and a is moved with memmove, so out may be
  // a itself, as in JoinBounded(name, name, pattern). b must not overlap out. With a 79-character
  // limit, 70 + 9 fits and 70 + 10 returns false with out untouched.
  std::size_t n = std::strlen(a), m = std::strlen(b);
  if (n + m > std::size_t(kDosPathMax)) return false;
  std::memmove(out, a, n);
  std::memcpy(out + n, b, m);
  out[n + m] = 0;
  return true;
}

void Tell(HWND dialog, WORD id, const char* name, WORD help) {
  char text[kMessageBufferBytes];
  if (name)
    FormatResString(id, text, name);
  else
    LoadResString(id, text, sizeof text);
  AppMessageBox(dialog, text, ProgramTitle(), kMbIconHand, help);
}

void TooLong(HWND dialog) { Tell(dialog, kMsgFileNameTooLong, nullptr, 1023); }

bool HasWildcards(const char* name) { return std::strpbrk(name, "*?") != nullptr; }

// The current directory in the ANSI set; false when it is longer than the
// 78 characters a name may be built on.
bool CurrentDirectory(char* out) {
  // The directory arrives in the OEM set and is converted for use with names from the dialog. out
  // needs room for 78 characters and the terminator.
  std::string current;
  if (DosGetCurrentDirectory(0, current) != 0 || current.size() > std::size_t(kFileNameFieldMax)) return false;
  OemToAnsi(current.c_str(), out);
  return true;
}

bool ListDirectories(HWND dialog, const char* listing) {
  // DlgDirList writes to the path it is given, so it gets a copy. This also lets callers pass
  // literals and FileDialog.FilePattern.
  char work[kPathBytes];
  lstrcpyn(work, listing, sizeof work);
  return DlgDirList(dialog, work, kIdDirectoryList, kIdPathLine, kDirectoriesOnly) != 0;
}

bool ListFiles(HWND dialog, const char* listing, int fileListId, int pathLineId) {
  char work[kPathBytes];
  lstrcpyn(work, listing, sizeof work);
  return DlgDirList(dialog, work, fileListId, pathLineId, DDL_READWRITE) != 0;
}

void ListFilesWithPattern(const char* extension, HWND dialog, bool setName, int nameId) {
  // The extension \".VLM\" makes the pattern \"*.VLM\". It stays in FileDialog, where later
  // directory changes and AcceptFileName pick it up.
  JoinBounded(FileDialog.FilePattern, "*", extension);
  ListFiles(dialog, FileDialog.FilePattern, kIdFileList, kIdPathLine);
  if (setName) SetDlgItemText(dialog, nameId, FileDialog.FilePattern);
}

// The end position lies beyond the longest name the field can hold, so the whole text is selected
// and typing replaces it.
void SelectName(HWND dialog, int nameId) { SendDlgItemMessage(dialog, nameId, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF)); }

}  // namespace

void EnableOkWithName(HWND dialog, int nameId, WORD notification) {
  if (notification != EN_CHANGE) return;
  EnableWindow(GetDlgItem(dialog, IDOK), GetWindowTextLength(GetDlgItem(dialog, nameId)) > 0);
}

namespace {

// The selected entry of a list, a directory or drive with the pattern
// after it. False when that does not fit.
bool SelectedEntry(HWND dialog, int listId, char* out, bool* directory) {
  // DlgDirSelect strips the brackets and adds a backslash to a directory, or a colon to a drive.
  // With the pattern \"*.VLM\", \"[DOCS]\" comes out as \"DOCS\\*.VLM\", while a file comes out as
  // its plain name.
  char entry[kPathBytes] = "";
  *directory = DlgDirSelect(dialog, entry, listId) != 0;
  if (*directory) return JoinBounded(out, entry, FileDialog.FilePattern);
  lstrcpyn(out, entry, kPathBytes);
  return true;
}

}  // namespace

void HandleFileList(HWND dialog, WORD notification, int nameId, int fileListId, int pathLineId,
                    bool showDescription) {
  if (notification != LBN_SELCHANGE && notification != LBN_DBLCLK) return;
  char entry[kPathBytes];
  bool directory = false;
  if (!SelectedEntry(dialog, fileListId, entry, &directory)) {
    TooLong(dialog);
    return;
  }
  if (notification == LBN_DBLCLK && directory) {
    char work[kPathBytes];
    lstrcpyn(work, entry, sizeof work);
    DlgDirList(dialog, work, fileListId, pathLineId, DDL_DIRECTORY | DDL_DRIVES);
    SetDlgItemText(dialog, nameId, entry);
  } else {
    SetDlgItemText(dialog, nameId, entry);
    if (notification == LBN_DBLCLK) {
      // The message is handled before SendMessage returns and may already have ended the dialog,
      // so the description is not touched afterwards.
      SendMessage(dialog, WM_COMMAND, IDOK, 0);
      return;
    }
  }
  // This must follow the setting of the name, because the EN_CHANGE that raises empties the
  // description field.
  if (showDescription) ShowDocumentDescription(dialog, nameId);
}

void HandleDirectoryList(HWND dialog, WORD notification, int nameId, int directoryListId, int fileListId,
                         int pathLineId) {
  if (notification != LBN_SELCHANGE && notification != LBN_DBLCLK) return;
  char entry[kPathBytes];
  bool directory = false;
  if (!SelectedEntry(dialog, directoryListId, entry, &directory)) {
    TooLong(dialog);
    return;
  }
  if (notification == LBN_DBLCLK) {
    char work[kPathBytes];
    lstrcpyn(work, entry, sizeof work);
    // This call makes the chosen directory current. The bare pattern in the next call is taken
    // relative to it, so the two listings cannot be swapped.
    DlgDirList(dialog, work, directoryListId, pathLineId, kDirectoriesOnly);
    ListFiles(dialog, FileDialog.FilePattern, fileListId, pathLineId);
    SetDlgItemText(dialog, nameId, FileDialog.FilePattern);
    return;
  }
  // A single click just shows the entry, such as \"DOCS\\*.VLM\". OK then finds the wildcard in it
  // and lists that directory.
  SetDlgItemText(dialog, nameId, entry);
}

namespace {

// The text options dialog over the file dialog; its options replace the
// working ones when it ends with OK.
void RunTextOptions(HWND dialog, bool forSave) {
  // ASCIIOPTSPROC reads this flag on each message, so it must be set before the dialog runs.
  FileDialog.AsciiOptionsForSave = forSave;
  WORD tpl = forSave ? kDlgSaveOptions : kDlgOpenOptions;
  SetDialogContext(tpl);
  int result = RunModalDialog(App.AppInstance, MAKEINTRESOURCE(tpl), dialog, &ASCIIOPTSPROC);
  std::int16_t options = 0;
  // The options dialog pushes one value on OK and none on Cancel. It is popped here so the queue
  // does not hold it ahead of the name that the file dialog pushes later.
  if (result > 0 && PopArgInt(&options)) FileDialog.AsciiFileOptions = WORD(options);
}

void ReturnToDocumentDirectory() {
  if (Settings.DocumentPath[0]) ChangeDirectory(Settings.DocumentPath);
}

// Keep Styles with Document: an untitled document follows the option; a
// named one without a style sheet keeps its styles for certain.
void InitKeepStylesCheck(HWND dialog) {
  HWND box = GetDlgItem(dialog, kIdKeepStyles);
  if (!DocumentFile.DocumentName[0]) {
    CheckDlgButton(dialog, kIdKeepStyles, (Settings.DefOptions & 0x20) ? 1 : 0);
    EnableWindow(box, TRUE);
  } else if (!Document.StyleSheetName[0]) {
    CheckDlgButton(dialog, kIdKeepStyles, 1);
    EnableWindow(box, FALSE);
  } else {
    // A named document with a style sheet starts unchecked, but the user may check the box.
    CheckDlgButton(dialog, kIdKeepStyles, 0);
    EnableWindow(box, TRUE);
  }
}

void ApplyNativeExtension(const char* extension, HWND dialog, int nameId) {
  char name[kStatNameBuffer] = "";
  GetDlgItemText(dialog, nameId, name, kPathBytes);
  std::size_t n = std::strlen(name);
  // An empty name, one ending in a wildcard, colon or backslash, and, below, an existing directory
  // are left as they are, since they do not name a file to be given an extension.
  if (!n || std::strchr("*:?\\", name[n - 1])) return;
  DosFileStatus status{};
  if (StatFileAnsi(name, &status) == 0 && (status.mode & DOS_STAT_DIRECTORY)) return;
  if (std::strlen(name) > std::size_t(kDosPathMax)) return;
  if (!SetExtension(name, extension)) return;
  const char* file = std::strrchr(name, '\\');
  SetDlgItemText(dialog, nameId, file ? file + 1 : name);
}

// Text of the document's description block into out (size bytes).
void DescriptionText(char* out, int size) {
  // Emptied first, so a document with no description or a block that cannot be locked gives an
  // empty text. The copy stops at the block's zero byte or one short of the smaller of the two
  // sizes, which leaves room for the terminator.
  out[0] = 0;
  RecordHandle h = Document.DescriptionHandle;
  if (h == kNoRecord) return;
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return;
  if (const BYTE* t = LockTextBlock(p)) {
    int n = 0;
    while (n < size - 1 && n < kDescriptionTextBytes - 1 && t[n]) ++n;
    std::memcpy(out, t, std::size_t(n));
    out[n] = 0;
    UnlockTextBlock(p);
  }
  UnlockParagraph(h, false);
}

void StoreDescription(const char* text) {
  if (Document.DescriptionHandle == kNoRecord) {
    // An empty text does not create a block, but it does clear one that exists.
    if (!text[0]) return;
    SetDocumentDescription(NewDescriptionBlock());
    // The handle is read again because a new block may not have been obtained; the text is then
    // dropped.
    if (Document.DescriptionHandle == kNoRecord) return;
  }
  RecordHandle h = Document.DescriptionHandle;
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return;
  if (BYTE* t = LockTextBlock(p)) {
    // The text is cut one byte short of the block, and the block is zeroed before the copy, so it
    // stays terminated and keeps nothing of a longer earlier text.
    std::size_t n = std::min(std::strlen(text), std::size_t(kDescriptionTextBytes - 1));
    std::memset(t, 0, kDescriptionTextBytes);
    std::memcpy(t, text, n);
    UnlockTextBlock(p);
    p->state |= kParaModified;
  }
  UnlockParagraph(h, true);
}

int AcceptSaveAsName(HWND dialog) {
  // AcceptFileName leaves its result in FileNameBuffer. Save As wants it just as a target, so the
  // path is copied out and the earlier name put back; the target travels in the argument queue.
  char kept[sizeof DocumentLife.FileNameBuffer];
  lstrcpyn(kept, DocumentLife.FileNameBuffer, sizeof kept);
  if (!AcceptFileName(dialog, kIdFileList, kIdSaveName, kIdPathLine)) {
    SelectName(dialog, kIdSaveName);
    return 0;
  }
  char path[kPathBytes];
  lstrcpyn(path, DocumentLife.FileNameBuffer, sizeof path);
  lstrcpyn(DocumentLife.FileNameBuffer, kept, sizeof DocumentLife.FileNameBuffer);
  bool ascii = IsDlgButtonChecked(dialog, kIdSaveAscii);
  WORD options = WORD((IsDlgButtonChecked(dialog, kIdKeepStyles) ? 0x20 : 0) | (ascii ? 0x04 : 0));
  // A name not saved as text must take the native extension. If SetExtension fails, the user is
  // told and the dialog stays open with nothing queued.
  if (!ascii && !SetExtension(path, ".VLM")) {
    TooLong(dialog);
    SelectName(dialog, kIdSaveName);
    return 0;
  }
  AnsiUpper(path);
  // CmdSaveAs pops these in the same order: target, options, text options.
  PushArgString(path);
  PushArgInt(std::int16_t(options));
  PushArgInt(std::int16_t(FileDialog.AsciiFileOptions));
  char description[kDescriptionFieldMax + 1] = "";
  GetDlgItemText(dialog, kIdDescription, description, sizeof description);
  // Stored after the name has been accepted, so a refused name or Cancel leaves the document's
  // description as it was.
  StoreDescription(description);
  return 1;
}

void LockTextAlignmentOptions(HWND dialog) {
  // The PC set is forced while alignment is chosen, and the other two sets and the style names are
  // disabled. CheckRadioButton clears the range from the 7-bit to the ANSI button, so the ids of
  // the three sets must stay together.
  if (!IsDlgButtonChecked(dialog, kIdOptionPc)) CheckRadioButton(dialog, kIdOption7Bit, kIdOptionAnsi, kIdOptionPc);
  CheckDlgButton(dialog, kIdOptionStyleNames, 0);
  for (int id : {kIdOptionStyleNames, kIdOption7Bit, kIdOptionAnsi}) EnableWindow(GetDlgItem(dialog, id), FALSE);
}

}  // namespace

bool IsInvalidFileName(const char* file) {
  if (!file[0]) return true;
  // Expects the part after the path, since backslashes and colons are refused. At most one dot is
  // allowed and not in front: \"A.B\" passes, \"A.B.C\" and \".VLM\" do not.
  int dots = 0;
  for (const char* c = file; *c; ++c) {
    BYTE b = BYTE(*c);
    if (b < 0x20 || std::strchr(" \"*+,/:;<=>?[\\]|", b)) return true;
    dots += b == '.';
  }
  return dots > 1 || file[0] == '.';
}

// Returns 1 with the whole path in FileNameBuffer, or 0 with that buffer untouched. 0 means either
// a refused name or a listing that moved to another directory or pattern; in both cases the dialog
// goes on.
int AcceptFileName(HWND dialog, int fileListId, int nameId, int pathLineId) {
  char name[kPathBytes] = "";
  GetDlgItemText(dialog, nameId, name, sizeof name);
  std::size_t n = std::strlen(name);
  // A name ending in a backslash or colon gets the pattern: \"C:\\DOCS\\\" becomes
  // \"C:\\DOCS\\*.VLM\" and goes through the wildcard branch below.
  if (n && (name[n - 1] == '\\' || name[n - 1] == ':') && !JoinBounded(name, name, FileDialog.FilePattern)) {
    TooLong(dialog);
    return 0;
  }
  if (HasWildcards(name)) {
    char listing[kPathBytes];
    lstrcpyn(listing, name, sizeof listing);
    if (!DlgDirList(dialog, listing, fileListId, pathLineId, DDL_READWRITE)) {
      MessageBeep(0);
      return 0;
    }
    // The listing above may have changed the current directory, so the directory list is filled
    // again to match.
    ListDirectories(dialog, "*.*");
    // What is left of the name is the pattern from now on.
    const char* pattern = std::strrchr(listing, '\\');
    pattern = pattern ? pattern + 1 : (std::strrchr(listing, ':') ? std::strrchr(listing, ':') + 1 : listing);
    if (std::strlen(pattern) < sizeof FileDialog.FilePattern)
      lstrcpyn(FileDialog.FilePattern, pattern, sizeof FileDialog.FilePattern);
    // A pattern too long for its buffer leaves the earlier one in force, and the field shows
    // whichever is kept.
    SetDlgItemText(dialog, nameId, FileDialog.FilePattern);
    return 0;
  }
  // A directory is entered.
  char probe[kStatNameBuffer];
  lstrcpyn(probe, name, sizeof probe);
  DosFileStatus status{};
  bool isDirectory = name[0] && StatFileAnsi(probe, &status) == 0 && (status.mode & DOS_STAT_DIRECTORY);
  char listing[kPathBytes];
  if (isDirectory) {
    // \"DOCS\" is joined in two steps to \"DOCS\\*.VLM\". If that cannot be listed, the name goes
    // on to the file-name checks below.
    if (!JoinBounded(listing, name, "\\") || !JoinBounded(listing, listing, FileDialog.FilePattern)) {
      TooLong(dialog);
      return 0;
    }
    if (DlgDirList(dialog, listing, fileListId, pathLineId, DDL_READWRITE)) {
      ListDirectories(dialog, "*.*");
      SetDlgItemText(dialog, nameId, FileDialog.FilePattern);
      return 0;
    }
  }
  if (!IsShortFileName(name)) {
    TooLong(dialog);
    return 0;
  }
  // The file part starts after the last backslash or colon; a bare name is checked whole.
  const char* file = name;
  for (const char* c = name; *c; ++c)
    if (*c == '\\' || *c == ':') file = c + 1;
  if (IsInvalidFileName(file)) {
    Tell(dialog, kMsgInvalidFileName, nullptr, 1063);
    return 0;
  }
  char current[kPathBytes];
  // The name is completed in place against the current directory. A short relative name can still
  // fail here when the directory makes the whole too long.
  if (!CurrentDirectory(current) || !ResolvePath(name, current)) {
    TooLong(dialog);
    return 0;
  }
  lstrcpyn(DocumentLife.FileNameBuffer, name, sizeof DocumentLife.FileNameBuffer);
  return 1;
}

bool ReadDocumentDescription(const char* path, char* out, int size) {
  // Emptied before the first check, so the caller has a valid empty text on each failure path.
  out[0] = 0;
  const char* dot = std::strchr(path, '.');
  if (!dot || lstrcmpi(dot, ".VLM") != 0) return false;
  char oem[kPathBytes];
  lstrcpyn(oem, path, sizeof oem);
  AnsiToOem(oem, oem);
  // Regular files only: a FIFO or a device named like a document never
  // holds the dialog.
  Stream* s = OpenStream(oem, "rbf");
  if (!s) return false;
  char field[16];
  bool found = false;
  // Set when SkipSection has already read the line after the section. That line waits in
  // FieldIo.FieldLineBuffer and is taken from there; reading another would lose it.
  bool pending = false;
  // Bounds the search, so a long file without a description does not keep the dialog waiting.
  while (StreamTell(s) < kDescriptionReadMax) {
    if (!pending && ReadFieldLine(s, field, sizeof field) < 0) break;
    if (pending) {
      lstrcpyn(field, FieldIo.FieldLineBuffer, sizeof field);
      pending = false;
    }
    if (std::strncmp(field, "[desc]", 6) == 0) {
      char text[kDescriptionTextBytes] = "";
      found = ReadFieldString(s, text, sizeof text) > 0;
      lstrcpyn(out, text, size);
      break;
    }
    if (std::strncmp(field, "[edoc]", 6) == 0) break;
    if (field[0] == '[') SkipSection(s, &pending);
  }
  CloseStream(s);
  // A description that is present but empty counts as none.
  return found && out[0];
}

void ShowDocumentDescription(HWND dialog, int nameId) {
  char name[kPathBytes] = "";
  GetDlgItemText(dialog, nameId, name, sizeof name);
  std::size_t n = std::strlen(name);
  char description[kDescriptionTextBytes] = "";
  char current[kPathBytes];
  bool usable = n && name[n - 1] != '\\' && name[n - 1] != ':' && !HasWildcards(name);
  if (usable && !std::strchr(name, '.'))
    usable = JoinBounded(name, name, "\\") && JoinBounded(name, name, FileDialog.FilePattern);
  if (usable && CurrentDirectory(current) && ResolvePath(name, current))
    ReadDocumentDescription(name, description, sizeof description);
  // Set even when the name is unusable or nothing was read, so the text of the file chosen before
  // does not stay on view.
  SetDlgItemText(dialog, kIdDescription, description);
}

BOOL GETFILENAME(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SendDlgItemMessage(dialog, kIdOpenName, EM_LIMITTEXT, kFileNameFieldMax, 0);
      if (!FileDialog.LastOpenDirectory[0] || ChangeDirectory(FileDialog.LastOpenDirectory) != 0)
        ReturnToDocumentDirectory();
      ListDirectories(dialog, "*.*");
      ListFilesWithPattern(".VLM", dialog, true, kIdOpenName);
      // The working options start from the kept ones, so OK passes on the kept options if the
      // options dialog is never opened.
      FileDialog.AsciiFileOptions = WORD(Settings.DefOptions2 & kTextOptionBits);
      return TRUE;
    case WM_COMMAND: {
      WORD notification = CommandNotification(lParam);
      switch (wParam) {
        case IDOK:
        case kIdOpenAnother: {
          // The directory shown is where the next Open starts, when it
          // fits; a cut one would be another directory.
          char line[kPathBytes + 1] = "";
          GetDlgItemText(dialog, kIdPathLine, line, sizeof line);
          // The buffer has room for more than the limit, so an overlong directory shows up as too
          // long instead of arriving already cut to a fitting length.
          if (std::strlen(line) <= std::size_t(kFileNameFieldMax))
            lstrcpyn(FileDialog.LastOpenDirectory, line, sizeof FileDialog.LastOpenDirectory);
          else
            FileDialog.LastOpenDirectory[0] = 0;
          if (!AcceptFileName(dialog, kIdFileList, kIdOpenName, kIdPathLine)) {
            SelectName(dialog, kIdOpenName);
            return TRUE;
          }
          bool ascii = IsDlgButtonChecked(dialog, kIdOpenAscii);
          PushArgString(DocumentLife.FileNameBuffer);
          // OK gives 1 and Open Another gives 2, with 4 added for text, so OK on a text file
          // pushes 5. CmdOpen pops the name, these bits and the text options in this order.
          PushArgInt(std::int16_t((wParam == IDOK ? 1 : 2) | (ascii ? 4 : 0)));
          PushArgInt(std::int16_t(FileDialog.AsciiFileOptions));
          EndDialog(dialog, 1);
          // The queued name is already whole, so leaving the directory does not change which file
          // it means.
          ReturnToDocumentDirectory();
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 0);
          ReturnToDocumentDirectory();
          return TRUE;
        case kIdFileList:
          HandleFileList(dialog, notification, kIdOpenName, kIdFileList, kIdPathLine, true);
          return TRUE;
        case kIdOpenName:
          EnableOkWithName(dialog, kIdOpenName, notification);
          if (notification == EN_CHANGE) SetDlgItemText(dialog, kIdDescription, "");
          return TRUE;
        case kIdDirectoryList:
          HandleDirectoryList(dialog, notification, kIdOpenName, kIdDirectoryList, kIdFileList, kIdPathLine);
          return TRUE;
        case kIdOpenAscii: {
          char name[kPathBytes] = "";
          GetDlgItemText(dialog, kIdOpenName, name, sizeof name);
          // When text is switched on, the name field is replaced if it holds a pattern; a typed
          // file name stays.
          bool wild = HasWildcards(name);
          if (IsDlgButtonChecked(dialog, kIdOpenAscii)) {
            ListFilesWithPattern(".*", dialog, wild, kIdOpenName);
            EnableWindow(GetDlgItem(dialog, kIdOpenAnother), FALSE);
          } else {
            // The copy is upper-cased so the extension test ignores case. Going back to native
            // files also replaces a name without \".VLM\" by the pattern.
            AnsiUpper(name);
            ListFilesWithPattern(".VLM", dialog, wild || !std::strstr(name, ".VLM"), kIdOpenName);
            EnableWindow(GetDlgItem(dialog, kIdOpenAnother), TRUE);
          }
          return TRUE;
        }
        case kIdOpenOptions:
          RunTextOptions(dialog, false);
          return TRUE;
        default: break;
      }
      break;
    }
    default: break;
  }
  return FALSE;
}

BOOL GETSAVEASFILENAME(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      char directory[kPathBytes] = "";
      if (DocumentFile.DocumentName[0]) SplitPath(directory, DocumentFile.DocumentName, 2);
      if (!directory[0] || ChangeDirectory(directory) != 0) ReturnToDocumentDirectory();
      SendDlgItemMessage(dialog, kIdSaveName, EM_LIMITTEXT, kFileNameFieldMax, 0);
      // A directory that cannot be listed (gone, unreadable) gives way to
      // the document directory, then to the drive's root.
      if (!ListDirectories(dialog, "*.*")) {
        char root[4] = "C:\\";
        // The root tried last is on the document's own drive when its directory is known, else on
        // C.
        root[0] = directory[0] ? directory[0] : 'C';
        bool listed = (Settings.DocumentPath[0] && ChangeDirectory(Settings.DocumentPath) == 0 &&
                       ListDirectories(dialog, "*.*")) ||
                      (ChangeDirectory(root) == 0 && ListDirectories(dialog, "*.*"));
        if (!listed) {
          Tell(dialog, kMsgNotADirectory, directory, 1011);
          EndDialog(dialog, 0);
          return TRUE;
        }
      }
      ListFilesWithPattern(".VLM", dialog, false, kIdSaveName);
      InitKeepStylesCheck(dialog);
      // This comes after InitKeepStylesCheck and overrides it: a document opened as text starts
      // with Keep Styles off and disabled.
      if (DocumentLife.OpenedAsText) {
        CheckDlgButton(dialog, kIdSaveAscii, 1);
        CheckDlgButton(dialog, kIdKeepStyles, 0);
        EnableWindow(GetDlgItem(dialog, kIdKeepStyles), FALSE);
      } else {
        CheckDlgButton(dialog, kIdSaveAscii, 0);
      }
      char file[kPathBytes] = "";
      if (DocumentFile.DocumentName[0]) SplitPath(file, DocumentFile.DocumentName, 1);
      SetDlgItemText(dialog, kIdSaveName, file[0] ? file : FileDialog.FilePattern);
      SendDlgItemMessage(dialog, kIdDescription, EM_LIMITTEXT, kDescriptionFieldMax, 0);
      char description[kDescriptionTextBytes];
      // The description is filled after the name, because setting the name raises EN_CHANGE and
      // its handler empties this field.
      DescriptionText(description, sizeof description);
      SetDlgItemText(dialog, kIdDescription, description);
      FileDialog.AsciiFileOptions = WORD(Settings.DefOptions2 & kTextOptionBits);
      return TRUE;
    }
    case WM_COMMAND: {
      WORD notification = CommandNotification(lParam);
      switch (wParam) {
        case IDOK:
          if (AcceptSaveAsName(dialog)) EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case kIdFileList:
          HandleFileList(dialog, notification, kIdSaveName, kIdFileList, kIdPathLine, false);
          return TRUE;
        case kIdDirectoryList:
          HandleDirectoryList(dialog, notification, kIdSaveName, kIdDirectoryList, kIdFileList, kIdPathLine);
          return TRUE;
        case kIdSaveName:
          if (notification == EN_CHANGE) SetDlgItemText(dialog, kIdDescription, "");
          return TRUE;
        case kIdSaveAscii:
          if (IsDlgButtonChecked(dialog, kIdSaveAscii)) {
            CheckDlgButton(dialog, kIdKeepStyles, 0);
            EnableWindow(GetDlgItem(dialog, kIdKeepStyles), FALSE);
          } else {
            // The box is enabled before InitKeepStylesCheck, which may disable it again for a
            // named document without a style sheet.
            EnableWindow(GetDlgItem(dialog, kIdKeepStyles), TRUE);
            InitKeepStylesCheck(dialog);
            ApplyNativeExtension(".VLM", dialog, kIdSaveName);
          }
          return TRUE;
        case kIdSaveOptions:
          RunTextOptions(dialog, true);
          return TRUE;
        default: break;
      }
      break;
    }
    default: break;
  }
  return FALSE;
}

BOOL ASCIIOPTSPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  // The controls start from the kept settings, which this dialog does not change itself; the
  // choice goes to FileDialog and the queue.
  WORD kept = Settings.DefOptions2;
  bool forSave = FileDialog.AsciiOptionsForSave;
  switch (message) {
    case WM_INITDIALOG:
      // A kept alignment bit, 0x01, matters here just for saving: that button is checked, the
      // others are locked, and no paragraph mode is shown.
      if (forSave && (kept & 0x01)) {
        CheckDlgButton(dialog, kIdOptionAlignment, 1);
        LockTextAlignmentOptions(dialog);
        return TRUE;
      }
      CheckDlgButton(dialog, (kept & kTextParagraphMode) ? kIdOptionFirstMode : kIdOptionSecondMode, 1);
      if (kept & kText7Bit)
        CheckDlgButton(dialog, kIdOption7Bit, 1);
      else if (kept & kTextPcSet)
        CheckDlgButton(dialog, kIdOptionPc, 1);
      else if (kept & kTextAnsiSet)
        CheckDlgButton(dialog, kIdOptionAnsi, 1);
      CheckDlgButton(dialog, kIdOptionStyleNames, (kept & kTextStyleNames) ? 1 : 0);
      return TRUE;
    case WM_COMMAND:
      switch (wParam) {
        case IDOK: {
          // For saving, bit 0x01 follows the alignment button, which also carries the kept
          // paragraph mode through. For opening, a kept 0x01 passes through unchanged and the mode
          // comes from the buttons. With neither 7-bit nor PC checked, the set is ANSI.
          WORD bits = 0;
          if (forSave && IsDlgButtonChecked(dialog, kIdOptionAlignment))
            bits = WORD(0x01 | (kept & kTextParagraphMode));
          else
            bits = WORD((!forSave && (kept & 0x01) ? 0x01 : 0) |
                        (IsDlgButtonChecked(dialog, kIdOptionFirstMode) ? kTextParagraphMode : 0));
          if (IsDlgButtonChecked(dialog, kIdOption7Bit))
            bits |= kText7Bit;
          else if (IsDlgButtonChecked(dialog, kIdOptionPc))
            bits |= kTextPcSet;
          else
            bits |= kTextAnsiSet;
          if (IsDlgButtonChecked(dialog, kIdOptionStyleNames)) bits |= kTextStyleNames;
          FileDialog.AsciiFileOptions = bits;
          // RunTextOptions pops this value as soon as the dialog has ended with 1.
          PushArgInt(std::int16_t(bits));
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        // Choosing a paragraph mode undoes the lock that alignment put on these three controls.
        // Alignment disables them, so without this they would stay disabled until the dialog is
        // opened again.
        case kIdOptionFirstMode:
        case kIdOptionSecondMode:
          if (forSave)
            for (int id : {kIdOptionStyleNames, kIdOption7Bit, kIdOptionAnsi})
              EnableWindow(GetDlgItem(dialog, id), TRUE);
          return TRUE;
        case kIdOptionAlignment:
          LockTextAlignmentOptions(dialog);
          return TRUE;
        default: break;
      }
      break;
    default: break;
  }
  return FALSE;
}
