// The backup copy. One file has several DOS names here (drive mappings,
// case, ".."), so the backup never compares names: a backup directory that
// is the document's own directory under another spelling is found by the
// files' identity and left alone. Each copy goes to a new temporary name
// in the backup directory and replaces the old backup only when it is
// whole; a failure deletes only what this run wrote.
#include "shell/backup.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "docfile/docfile.h"
#include "docfile/save.h"
#include "docfile/sidefiles.h"
#include "platform/charset.h"
#include "platform/dosfile.h"
#include "platform/dosfind.h"
#include "platform/dospath.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/swapstore.h"
#include "shell/options.h"
#include "shell/startup.h"

namespace {

constexpr WORD kHelpBackupFailed = 1027;
constexpr WORD kHelpBackupDiskFull = 1033;
constexpr int kDiskFull = 28;

std::string ToOem(const std::string& ansi) {
  std::string oem(ansi.size(), '\0');
  AnsiToOemBuff(ansi.data(), oem.data(), int(oem.size()));
  return oem;
}

void Report(int error, const std::string& name) {
  char text[kMessageBufferBytes];
  bool full = error == kDiskFull;
  FormatResString(full ? kMsgBackupDiskFull : kMsgBackupFailed, text, name.c_str());
  AppMessageBox(App.FrameWindow, text, ProgramTitle(), kMbIconExclamation, full ? kHelpBackupDiskFull : kHelpBackupFailed);
}

// The file's date and time onto another file.
void CopyFileTime(const std::string& source, const std::string& target) {
  OFSTRUCT of{};
  HFILE from = OpenFile(source.c_str(), &of, OF_READ);
  if (from == HFILE_ERROR) return;
  WORD date = 0, time = 0;
  bool known = DosGetFileTime(from, &date, &time) == DOS_OK;
  _lclose(from);
  if (!known) return;
  HFILE to = OpenFile(target.c_str(), &of, OF_READWRITE);
  if (to == HFILE_ERROR) return;
  DosSetFileTime(to, date, time);
  _lclose(to);
}

// source copied to target through a fresh temporary file of the backup
// directory, which then replaces target. 0 done, else the copy's error.
int CopyIntoBackup(const std::string& source, const std::string& dir, const std::string& target) {
  std::string temp;
  int rc = DOS_FILE_EXISTS;
  for (int i = 0; i < 36 && rc != 0; ++i) {
    temp = dir + "VLMBAK" + char(i < 10 ? '0' + i : 'A' + i - 10) + "$.TMP";
    if (temp.size() > std::size_t(kDosPathMax)) return 13;
    if (DosNameTaken(ToOem(temp))) continue;
    rc = 0;
    int error = 0;
    if (!DuplicateToNewFile(source.c_str(), temp.c_str(), &error)) {
      if (error != 13) {
        DosDelete(ToOem(temp));
        return error;
      }
      rc = DOS_FILE_EXISTS;  // taken meanwhile: the next name
    }
  }
  if (rc != 0) return 13;
  CopyFileTime(source, temp);
  std::string targetOem = ToOem(target), tempOem = ToOem(temp);
  // The old backup goes only now, with its replacement whole beside it.
  if (DosExists(targetOem) && DosDelete(targetOem) != DOS_OK) {
    DosDelete(tempOem);
    return 5;
  }
  if (DosRename(tempOem, targetOem) != DOS_OK) {
    DosDelete(tempOem);
    return 5;
  }
  return 0;
}

// The picture side files the document uses: its name with ".G" and the
// two base-36 characters of a number it holds (REPORT.GIF is a side-file
// name too, and is left alone when the document does not use it).
int SideFileNumberOf(char a, char b) {
  auto digit = [](char c) {
    c = char(std::toupper(static_cast<unsigned char>(c)));
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'Z' ? c - 'A' + 10 : -1;
  };
  int high = digit(a), low = digit(b);
  return high < 0 || low < 0 ? -1 : high * 36 + low;
}

std::vector<std::string> SideFilesOf(const std::string& document) {
  std::vector<std::string> names;
  std::size_t sep = document.find_last_of("\\:");
  std::string dir = sep == std::string::npos ? std::string() : document.substr(0, sep + 1);
  std::string file = sep == std::string::npos ? document : document.substr(sep + 1);
  std::size_t dot = file.rfind('.');
  std::string base = dot == std::string::npos ? file : file.substr(0, dot);
  DosFindData found{};
  if (DosFindFirst(ToOem(dir + base + ".G??"), 0, &found) != DOS_OK) return names;
  do {
    std::string name = found.name;
    std::size_t d = name.rfind('.');
    if (d == std::string::npos || name.size() - d != 4) continue;
    int number = SideFileNumberOf(name[d + 2], name[d + 3]);
    if (number < 0 || !IsSideFileNumberUsed(number)) continue;
    char ansi[16];
    lstrcpyn(ansi, name.c_str(), sizeof ansi);
    OemToAnsiBuff(ansi, ansi, int(std::strlen(ansi)));
    names.push_back(dir + ansi);
  } while (DosFindNext(&found) == DOS_OK);
  return names;
}

std::string FilePart(const std::string& path) {
  std::size_t sep = path.find_last_of("\\:");
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

}  // namespace

std::string BackupDirectory() {
  char value[kDosPathMax + 1] = "";
  GetProfileString(kProgramSection, "backup", "", value, sizeof value);
  std::string root = std::string(1, char('A' + DosGetCurrentDrive())) + ":";
  std::string dir = value;
  if (dir.empty())
    dir = root + "\\";
  else if (dir.size() < 2 || dir[1] != ':')
    dir = (dir[0] == '\\' ? root : root + "\\") + dir;
  if (dir.back() != '\\' && dir.back() != ':') dir += '\\';
  return dir;
}

int BackupDocument() {
  std::string document = DocumentFile.DocumentName;
  if (document.empty()) return 1;
  DosFileStatus status{};
  std::string documentOem = ToOem(document);
  if (DosStat(documentOem, &status) != DOS_OK || !(status.mode & DOS_STAT_REGULAR) || status.size == 0) return 1;
  std::string dir = BackupDirectory();
  std::string target = dir + FilePart(document);
  if (target.size() > std::size_t(kDosPathMax)) {
    Report(0, target);
    return 0;
  }
  // The backup of the document onto itself, under whatever name.
  if (DosSameFile(ToOem(target), documentOem)) return 1;
  if (int error = CopyIntoBackup(document, dir, target)) {
    Report(error, target);
    return 0;
  }
  std::vector<std::string> written;
  for (const std::string& side : SideFilesOf(document)) {
    std::string sideTarget = dir + FilePart(side);
    int error = sideTarget.size() > std::size_t(kDosPathMax) ? 13 : 0;
    if (!error && DosSameFile(ToOem(sideTarget), ToOem(side))) continue;
    if (!error) error = CopyIntoBackup(side, dir, sideTarget);
    if (error) {
      for (const std::string& w : written) DosDelete(ToOem(w));
      Report(error, side);
      return 0;
    }
    written.push_back(sideTarget);
  }
  return 1;
}

namespace {

int BackupWhenAsked() { return (Settings.DefOptions1 & kOptAutoBackup) ? BackupDocument() : 1; }

}  // namespace

void InstallBackupBeforeSave() { BackupBeforeSave = &BackupWhenAsked; }
