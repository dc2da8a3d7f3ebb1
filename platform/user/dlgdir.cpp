// DlgDirList and DlgDirSelect: a list box filled from a DOS directory
// search, with directories as "[NAME]" and drives as "[-c-]"; listing a
// path that names a directory makes it current.

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "platform/charset.h"
#include "platform/controls.h"
#include "platform/dosfind.h"
#include "platform/dospath.h"
#include "user/dialog_records.h"

namespace {

std::string ToOem(const std::string& ansi) {
  std::string out(ansi.size() + 1, '\0');
  AnsiToOem(ansi.c_str(), out.data());
  out.resize(std::strlen(out.c_str()));
  return out;
}

std::string ToAnsi(const std::string& oem) {
  std::string out(oem.size() + 1, '\0');
  OemToAnsi(oem.c_str(), out.data());
  out.resize(std::strlen(out.c_str()));
  return out;
}

bool IsDirectory(const std::string& dosName) {
  std::string host;
  struct stat st{};
  return DosToHost(dosName, host) == DOS_OK && ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes the directory (and its drive) of a path current; false when there
// is no such directory.
bool MakeCurrent(const std::string& dir) {
  std::string full;
  if (DosFullPath(dir, full) != DOS_OK || full.size() < 2 || !IsDirectory(full)) return false;
  int drive = std::toupper(static_cast<unsigned char>(full[0])) - 'A';
  if (DosSetCurrentDrive(drive) != DOS_OK) return false;
  return DosChangeDirectory(full) == DOS_OK;
}

}  // namespace

// Adds to a list the files of an OEM path and pattern, then the
// subdirectories of its directory and the drives, as the attributes ask.
// Answers the index of the last entry added, LB_ERR when none was.
int AddDirectoryEntries(HWND list, const std::string& pattern, UINT attributes) {
  std::size_t cut = pattern.find_last_of("\\:/");
  std::string dir = cut == std::string::npos ? std::string() : pattern.substr(0, cut + 1);
  int last = LB_ERR;
  auto add = [&](const std::string& entry) {
    LRESULT at = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    if (at >= 0) last = int(at);
  };
  bool files = !(attributes & DDL_EXCLUSIVE) || (attributes & (DDL_READONLY | DDL_HIDDEN | DDL_SYSTEM | DDL_ARCHIVE));
  DosFindData fd{};
  if (files) {
    WORD attrs = WORD(attributes & (DDL_READONLY | DDL_HIDDEN | DDL_SYSTEM | DDL_ARCHIVE));
    for (int rc = DosFindFirst(pattern, attrs, &fd); rc == DOS_OK; rc = DosFindNext(&fd)) {
      if (fd.attrib & DOS_ATTR_DIRECTORY) continue;
      // Read-only files only when asked for: the system lists style sheets so.
      if ((fd.attrib & DOS_ATTR_READONLY) && !(attributes & DDL_READONLY)) continue;
      add(ToAnsi(fd.name));
    }
  }
  if (attributes & DDL_DIRECTORY) {
    for (int rc = DosFindFirst(dir + "*.*", DOS_ATTR_DIRECTORY | (attributes & (DDL_HIDDEN | DDL_SYSTEM)), &fd);
         rc == DOS_OK; rc = DosFindNext(&fd)) {
      if (!(fd.attrib & DOS_ATTR_DIRECTORY) || std::strcmp(fd.name, ".") == 0) continue;
      add("[" + ToAnsi(fd.name) + "]");
    }
  }
  if (attributes & DDL_DRIVES) {
    for (char letter = 'A'; letter <= 'Z'; ++letter)
      if (DosDriveMapped(letter)) add(std::string("[-") + char(letter - 'A' + 'a') + "-]");
  }
  return last;
}

int AddDirectoryEntries(HWND list, LPCSTR pattern, UINT attributes) {
  return AddDirectoryEntries(list, pattern && *pattern ? ToOem(pattern) : std::string("*.*"), attributes);
}

namespace {

int ListDirectory(HWND hDlg, LPSTR pathSpec, HWND list, int staticPathId, UINT attributes) {
  std::string given = pathSpec && *pathSpec ? ToOem(pathSpec) : "*.*";
  // The path names a directory, or a directory followed by a pattern.
  std::string dir, pattern = "*.*";
  if (given.find_first_of("*?") == std::string::npos && IsDirectory(given)) {
    dir = given;
  } else {
    std::size_t cut = given.find_last_of("\\:/");
    if (cut != std::string::npos) {
      dir = given.substr(0, cut + 1);
      pattern = given.substr(cut + 1);
      if (pattern.empty()) pattern = "*.*";
    } else {
      pattern = given;
    }
  }
  if (!dir.empty()) {
    // "C:" names the current directory of C:, "C:\" its root.
    if (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/') && dir[dir.size() - 2] != ':') dir.pop_back();
    if (dir.size() == 2 && dir[1] == ':') {
      int drive = std::toupper(static_cast<unsigned char>(dir[0])) - 'A';
      if (DosSetCurrentDrive(drive) != DOS_OK) return FALSE;
    } else if (!MakeCurrent(dir)) {
      return FALSE;
    }
  }
  // The pattern goes back to the caller, who then shows it.
  // The caller's buffer is only known to hold the path it gave.
  if (pathSpec) {
    std::string back = ToAnsi(pattern);
    if (back.size() <= std::strlen(pathSpec)) std::memcpy(pathSpec, back.c_str(), back.size() + 1);
  }
  if (list) {
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    AddDirectoryEntries(list, pattern, attributes);
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
  }
  if (staticPathId) {
    std::string cwd;
    if (DosGetCurrentDirectory(0, cwd) == DOS_OK) SetDlgItemText(hDlg, staticPathId, ToAnsi(cwd).c_str());
  }
  return TRUE;
}

BOOL SelectFrom(HWND list, LPSTR out) {
  if (out) out[0] = '\0';
  if (!list) return FALSE;
  int i = int(SendMessage(list, LB_GETCURSEL, 0, 0));
  if (i < 0) return FALSE;
  char text[256] = {};
  if (SendMessage(list, LB_GETTEXTLEN, WPARAM(i), 0) >= LRESULT(sizeof text)) return FALSE;
  SendMessage(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
  std::string s = text, result;
  bool directory = false;
  if (s.size() == 5 && s.compare(0, 2, "[-") == 0 && s.compare(3, 2, "-]") == 0) {
    result = std::string(1, s[2]) + ":";
    directory = true;
  } else if (s.size() >= 2 && s.front() == '[' && s.back() == ']') {
    result = s.substr(1, s.size() - 2) + "\\";
    directory = true;
  } else {
    // A file without an extension gets a dot, so that no default one is added.
    result = s.find('.') == std::string::npos ? s + "." : s;
  }
  if (out) std::memcpy(out, result.c_str(), result.size() + 1);
  return directory;
}

}  // namespace

int DlgDirList(HWND hDlg, LPSTR pathSpec, int listId, int staticPathId, UINT attributes) {
  HWND list = listId ? GetDlgItem(hDlg, listId) : HWND(0);
  if (listId && !list) return FALSE;
  return ListDirectory(hDlg, pathSpec, list, staticPathId, attributes);
}

int DlgDirListComboBox(HWND hDlg, LPSTR pathSpec, int comboId, int staticPathId, UINT attributes) {
  HWND list = comboId ? ComboListOf(GetDlgItem(hDlg, comboId)) : HWND(0);
  if (comboId && !list) return FALSE;
  return ListDirectory(hDlg, pathSpec, list, staticPathId, attributes);
}

BOOL DlgDirSelect(HWND hDlg, LPSTR out, int listId) { return SelectFrom(GetDlgItem(hDlg, listId), out); }

BOOL DlgDirSelectComboBox(HWND hDlg, LPSTR out, int comboId) {
  return SelectFrom(ComboListOf(GetDlgItem(hDlg, comboId)), out);
}
