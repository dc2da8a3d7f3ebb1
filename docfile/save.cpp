// Saving a document through a temporary file and an atomic rename.
#include "docfile/save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "docfile/bodytext.h"
#include "docfile/docfile.h"
#include "docfile/fields.h"
#include "docfile/pictures.h"
#include "docfile/sidefiles.h"
#include "engine/streams.h"
#include "platform/dosfile.h"
#include "platform/dospath.h"
#include "platform/strings.h"
#include "services/messages.h"
#include "services/streams.h"

namespace {

constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
// The second button (No) is the default of the overwrite question.
constexpr WORD kMbSecondDefault = 0x0100;

int HostRename(const char* from, const char* to) { return std::rename(from, to); }

void ShowWithName(WORD id, const char* name, WORD style, WORD help) {
  char text[kMessageBufferBytes];
  FormatResString(id, text, name);
  AppMessageBox(App.FrameWindow, text, ProgramTitle(), style, help);
}

std::string Base36(unsigned n) {
  std::string s;
  do {
    s.insert(s.begin(), kDigits[n % 36]);
    n /= 36;
  } while (n);
  return s;
}

}  // namespace

RenameProc RenameHook = &HostRename;
BackupBeforeSaveProc BackupBeforeSave = nullptr;
void (*PictureEditPauseHook)(bool resume) = nullptr;

namespace {

// The picture edited in place closed while the document is written.
struct PictureEditPause {
  PictureEditPause() {
    if (PictureEditPauseHook) PictureEditPauseHook(false);
  }
  ~PictureEditPause() {
    if (PictureEditPauseHook) PictureEditPauseHook(true);
  }
  PictureEditPause(const PictureEditPause&) = delete;
  PictureEditPause& operator=(const PictureEditPause&) = delete;
};

// Saved under another name: the old file is let go of (writable again)
// and the new one is locked when it lies on a network drive.
void MoveNetworkLock(const char* target) {
  WORD attributes = 0;
  if ((DocumentFile.DocumentFlags & kDocumentNetworkLock) &&
      DosGetFileAttributes(DocumentFile.DocumentName, &attributes) == 0)
    DosSetFileAttributes(DocumentFile.DocumentName, WORD(attributes & ~DOS_ATTR_READONLY));
  DocumentFile.DocumentFlags &= BYTE(~(kDocumentNetworkLock | kDocumentProtected));
  if (DosIsRemotePath(target) && DosGetFileAttributes(target, &attributes) == 0 &&
      DosSetFileAttributes(target, WORD(attributes | DOS_ATTR_READONLY)) == 0)
    DocumentFile.DocumentFlags |= kDocumentNetworkLock;
}

}  // namespace

Stream* CreateSaveTempFile(const char* target, std::string* tempName) {
  std::string t(target);
  std::size_t sep = t.find_last_of("\\/:");
  std::string dir = sep == std::string::npos ? std::string() : t.substr(0, sep + 1);
  // The 256 names of the series are tried once.
  for (unsigned counter = 0; counter < 256; ++counter) {
    std::string name = dir + "hvrsav" + Base36(counter) + ".tmp";
    HFILE f = DosOpen(name, OF_WRITE | DOS_OPEN_CREATE | DOS_OPEN_EXCLUSIVE | DOS_OPEN_PRIVATE);
    if (f == HFILE_ERROR) {
      if (DosGetLastError() == DOS_FILE_EXISTS || DosGetLastError() == 80) continue;
      break;
    }
    // The stream is opened on the file just made, without emptying
    // anything: a name swapped meanwhile for another file is not written.
    struct stat made, opened;
    bool known = fstat(DosHostDescriptor(f), &made) == 0;
    _lclose(f);
    Stream* s = known ? OpenStreamAnsi(name.c_str(), "r+b") : nullptr;
    if (s && (fstat(DosHostDescriptor(s->handle), &opened) != 0 || opened.st_dev != made.st_dev ||
              opened.st_ino != made.st_ino)) {
      CloseStream(s);
      break;
    }
    if (!s) {
      DosDelete(name);
      break;
    }
    *tempName = name;
    return s;
  }
  ShowWithName(kMsgUnableToCreate, (dir + "hvrsav0.tmp").c_str(), kMbIconInformation, 1043);
  return nullptr;
}

BOOL ReplaceWithTempFile(const char* target, const char* tempName) {
  std::string hostTarget, hostTemp;
  if (DosToHost(target, hostTarget) != 0 || DosToHost(tempName, hostTemp) != 0) {
    ShowWithName(kMsgCannotOverwrite, target, kMbIconInformation, 1058);
    return FALSE;
  }
  // The temporary file was private while written; the document keeps the
  // old file's permissions, or gets a new file's.
  struct stat old;
  if (stat(hostTarget.c_str(), &old) == 0) {
    chmod(hostTemp.c_str(), old.st_mode & 07777);
  } else {
    mode_t mask = umask(0);
    umask(mask);
    chmod(hostTemp.c_str(), 0666 & ~mask);
  }
  if (RenameHook(hostTemp.c_str(), hostTarget.c_str()) != 0) {
    // Nothing is lost: the old file stays, and the new one under the
    // temporary name that the message gives.
    ShowWithName(kMsgCannotOverwrite, tempName, kMbIconInformation, 1058);
    return FALSE;
  }
  return TRUE;
}

BOOL SaveDocument(bool check, bool version3) {
  const char* target = DocumentFile.SaveTargetName;
  bool same = lstrcmpi(target, DocumentFile.DocumentName) == 0;
  if (same && (DocumentFile.DocumentFlags & kDocumentProtected)) {
    ShowWithName(kMsgProtected, DocumentFile.DocumentName, kMbIconInformation, 1149);
    return FALSE;
  }
  // A picture would name another file than its side file: refused before
  // anything is asked or written.
  if (!SideFileNamesFit(target)) {
    ShowWithName(kMsgUnableToCreate, SideFileName(target, ".G00").c_str(), kMbIconInformation, 1043);
    return FALSE;
  }
  WORD attributes = 0;
  bool exists = DosGetFileAttributes(target, &attributes) == 0;
  if (check || !same) {
    if (!exists) {
      std::string t(target);
      std::size_t sep = t.find_last_of("\\/:");
      std::string dir = sep == std::string::npos ? std::string() : t.substr(0, sep + (t[sep] == ':' ? 1 : 0));
      WORD dirAttributes = 0;
      if (!dir.empty() && dir.back() != ':' &&
          (DosGetFileAttributes(dir, &dirAttributes) != 0 || !(dirAttributes & DOS_ATTR_DIRECTORY))) {
        ShowWithName(kMsgNotADirectory, dir.c_str(), kMbIconInformation, 1011);
        return FALSE;
      }
    } else if (!same && (attributes & DOS_ATTR_READONLY)) {
      ShowWithName(kMsgProtected, target, kMbIconInformation, 1149);
      return FALSE;
    } else {
      char name[80];
      lstrcpyn(name, target, sizeof name);
      ReduceToFileName(name);
      char text[kMessageBufferBytes];
      FormatResString(kMsgAlreadyExists, text, name);
      if (AppMessageBox(App.FrameWindow, text, ProgramTitle(), kMbYesNo | kMbIconStop | kMbSecondDefault, 1049) != kIdYes)
        return FALSE;
    }
  }
  // The network lock is this program's own read-only mark on the open
  // document's file: a save under its name writes through it (the new file
  // takes the old one's mode, so the lock stays).
  bool locked = same && (DocumentFile.DocumentFlags & kDocumentNetworkLock);
  // A target that exists and cannot be written is refused before anything.
  if (exists && (attributes & DOS_ATTR_READONLY) && !locked) {
    ShowWithName(kMsgCannotOverwrite, target, kMbIconInformation, 1058);
    return FALSE;
  }
  if (BackupBeforeSave) BackupBeforeSave();
  PictureEditPause pause;
  std::string temp;
  Stream* s = CreateSaveTempFile(target, &temp);
  if (!s) return FALSE;
  SideFileSave sides;
  if (!PrepareSideFiles(target, lstrcmpi(target, DocumentFile.DocumentName) == 0, &sides)) {
    UndoSideFiles(&sides, true);
    CloseStream(s);
    DosDelete(temp);
    DocumentFile.TemplateContents = false;
    return FALSE;
  }
  bool ok = version3 ? WriteVersion3Header(s, DocumentFile.TemplateContents) > 0
                      : WriteHeaderSections(s, target, DocumentFile.TemplateContents) > 0;
  if (!ok) {
    ReportWriteError(target);
    CloseStream(s);
    DosDelete(temp);
    UndoSideFiles(&sides, true);
    DocumentFile.TemplateContents = false;
    return FALSE;
  }
  if (!WriteBodyText(s, version3)) {
    ReportWriteError(target);
    DosDelete(temp);
    UndoSideFiles(&sides, true);
    DocumentFile.TemplateContents = false;
    return FALSE;
  }
  if (!ReplaceWithTempFile(target, temp.c_str())) {
    UndoSideFiles(&sides, false);
    DocumentFile.TemplateContents = false;
    return FALSE;
  }
  FinishSideFiles(target, &sides);
  if (!same) MoveNetworkLock(target);
  lstrcpyn(DocumentFile.DocumentName, target, sizeof DocumentFile.DocumentName);
  DocumentText.DocumentModified = 0;
  DocumentFile.TemplateContents = false;
  return TRUE;
}
