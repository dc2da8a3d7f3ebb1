// The toolkit's file-open and file-save dialogs on the dialog manager's
// directory lists, and the current directory saved and put back around
// them.
#include <cstring>
#include <string>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dosfile.h"
#include "platform/dospath.h"
#include "platform/program.h"
#include "platform/xvt.h"
#include "xvt/xvt_internal.h"

using xvt::g_state;

namespace {

// Shared with FileCallback, which gets only the dialog and an id. The choice points at the
// caller's structure and is written only when Accept takes a name.
struct FileDialog {
  TkFileChoice* choice;
  const char* prompt;
  bool save;
  std::string pattern;  // "*.TYP"
} g_file;

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Lists the files of a directory or a pattern; false when it names none.
bool List(HWND dlg, std::string listing) {
  // DlgDirList may alter the text it is given, so it gets a writable copy. At most 127 characters
  // fit, which leaves the zero at the end in place.
  char buffer[128] = {};
  if (listing.size() >= sizeof buffer) return false;
  std::memcpy(buffer, listing.data(), listing.size());
  return DlgDirList(dlg, buffer, TK_FILE_LIST, TK_FILE_DIR, DDL_DIRECTORY | DDL_DRIVES) != 0;
}

// Returns true only when a file name was chosen; false makes FileCallback keep the dialog open,
// whether the field was blank, a directory was listed or the name was bad.
bool Accept(HWND dlg) {
  std::string text = tk_control_text(dlg, TK_FILE_NAME);
  size_t a = text.find_first_not_of(' '), b = text.find_last_not_of(' ');
  text = a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
  if (text.empty()) return false;
  // A pattern or a directory is looked into; a name is the choice.
  if (HasWildcard(text) || DosIsDirectory(text) || text.back() == '\\' || text.back() == ':') {
    std::string listing = text;
    // A directory is completed with the pattern: with "*.TXT", "C:\DOCS" becomes "C:\DOCS\*.TXT".
    // "A:" becomes "A:*.TXT" without a backslash, so it means that drive's current directory, not
    // its root.
    if (!HasWildcard(listing)) {
      if (listing.back() != '\\' && listing.back() != ':') listing += '\\';
      listing += g_file.pattern;
    }
    if (List(dlg, listing)) SetDlgItemText(dlg, TK_FILE_NAME, g_file.pattern.c_str());
    tk_select_edit(dlg, TK_FILE_NAME);
    return false;
  }
  std::string full;
  if (DosFullPath(text, full) != DOS_OK) return false;
  // Splits after the last backslash: "C:\DOCS\A.TXT" gives "C:\DOCS\" and "A.TXT". The directory
  // keeps its backslash so that the next opening can append the pattern directly.
  size_t cut = full.find_last_of('\\');
  g_file.choice->dir = full.substr(0, cut + 1);
  g_file.choice->name = full.substr(cut + 1);
  // The current directory follows the choice.
  std::string dir = g_file.choice->dir.size() > 3 ? g_file.choice->dir.substr(0, g_file.choice->dir.size() - 1) : g_file.choice->dir;
  // Changing directory does not switch drives in DOS, so the drive is set as well. Setting bit
  // 0x20 lowers the letter, so both "C" and "c" give drive 2. The directory goes without its final
  // backslash, except for a root such as "C:\".
  if (dir.size() >= 2 && dir[1] == ':') DosSetCurrentDrive((dir[0] | 0x20) - 'a');
  DosChangeDirectory(dir);
  return true;
}

int FileCallback(TkWin dlg, int id) {
  switch (id) {
    case 0: {
      SetDlgItemText(dlg, TK_FILE_PROMPT, g_file.prompt);
      std::string start = g_file.choice->dir + g_file.pattern;
      // If the remembered directory cannot be listed, the current one is shown instead.
      if (!List(dlg, start)) List(dlg, g_file.pattern);
      // Saving proposes the previous name when there is one; opening starts from the pattern.
      SetDlgItemText(dlg, TK_FILE_NAME, g_file.save && !g_file.choice->name.empty() ? g_file.choice->name.c_str()
                                                                                : g_file.pattern.c_str());
      tk_select_edit(dlg, TK_FILE_NAME);
      return 1;
    }
    case IDOK: return Accept(dlg) ? 0 : 1;
    case IDCANCEL: return 0;
    case TK_FILE_LIST: {
      // A file picked in the list is the name; a directory or a drive is
      // opened by OK.
      char picked[80] = {};
      bool directory = DlgDirSelect(dlg, picked, TK_FILE_LIST);
      std::string name = picked;
      // The added backslash makes Accept treat the text as a directory when OK is pressed.
      if (directory && !name.empty() && name.back() != ':' && name.back() != '\\') name += '\\';
      if (!name.empty()) SetDlgItemText(dlg, TK_FILE_NAME, name.c_str());
      return 1;
    }
    default: return 1;
  }
}

// Returns 2 for a choice and 0 for a cancel or a missing dialog resource. An empty type gives the
// pattern "*.*", and "TXT" gives "*.TXT". Unattended, tk_dialog answers Cancel and the caller's
// choice is untouched.
int Run(int resource, TkFileChoice& file, const char* prompt, bool save) {
  if (!resource) return 0;
  if (g_state.unattended) xvt::SayUnattended(prompt ? prompt : "");
  g_file = {&file, prompt ? prompt : "", save, "*." + (file.type.empty() ? std::string("*") : file.type)};
  return tk_dialog(resource, FileCallback) == IDOK ? 2 : 0;
}

std::string g_savedDir;
// -1 means no drive has been saved yet, and tk_restore_dir then leaves the drive alone.
int g_savedDrive = -1;

}  // namespace

int tk_open_file(TkFileChoice& file, const char* prompt) { return Run(g_state.config.openDialog, file, prompt, false); }
int tk_save_file(TkFileChoice& file, const char* prompt) { return Run(g_state.config.saveDialog, file, prompt, true); }

// There is one saved place, so a second call replaces the first. Drive 0 in the directory call
// means the current drive.
void tk_save_dir() {
  g_savedDrive = DosGetCurrentDrive();
  if (DosGetCurrentDirectory(0, g_savedDir) != DOS_OK) g_savedDir.clear();
}

bool tk_change_dir(const std::string& dir) {
  std::string d = dir;
  // The final slash is dropped except for a root: "C:\" has three characters and must keep it.
  if (d.size() > 3 && (d.back() == '\\' || d.back() == '/')) d.pop_back();
  if (d.size() >= 2 && d[1] == ':' && DosSetCurrentDrive((d[0] | 0x20) - 'a') != DOS_OK) return false;
  return DosChangeDirectory(d) == DOS_OK;
}

// The drive goes first, then the directory. The saved values are kept, so it can be called again.
void tk_restore_dir() {
  if (g_savedDrive >= 0) DosSetCurrentDrive(g_savedDrive);
  if (!g_savedDir.empty()) DosChangeDirectory(g_savedDir);
}

// The length is tested after the backslash is added, and path is written only on success.
bool tk_dir_to_path(const std::string& dir, std::string& path) {
  std::string full;
  if (DosFullPath(dir, full) != DOS_OK) return false;
  if (full.back() != '\\') full += '\\';
  if (full.size() > size_t(kDosPathMax)) return false;
  path = full;
  return true;
}
