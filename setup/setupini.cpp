// WIN.INI and AUTOEXEC.BAT: finding the Windows directory, the directories
// an earlier installation recorded, the script's entries, and the PATH and
// SNTWTRB lines. Both files are rewritten whole through a temporary file
// and edited as text, line by line.
#include <cctype>
#include <cstdio>

#include "platform/charset.h"
#include "platform/dosconsole.h"
#include "platform/dospath.h"
#include "setup.h"

namespace {

// Finds and edits the two system files for the installer, with g_setup as the shared state.
// FindWindowsDirectory needs the installation directory and settles the ini path;
// ReadKnownDirectories reads that file, and EnsureIniSection and WriteIniEntry each rewrite it
// once through RewriteIni. AUTOEXEC.BAT takes two stages: PrepareAutoexec asks about its path
// lines and leaves a finished new file beside the old one, and FinishAutoexec later puts that file
// in place or discards it.
constexpr std::size_t kNotedLinesMax = 30;
// The keys are lowercase because they are compared with lines that were lowercased first.
constexpr std::string_view kCheckerKey = "set sntwtrb=";
constexpr std::string_view kSetPathKey = "set path=";
constexpr std::string_view kPathKey = "path";

struct KnownKey {
  std::string_view key;
  Placeholder placeholder;
};
// Each key includes its '=', the form KeyOf returns, so the value of a matching line starts at
// key.size().
constexpr KnownKey kKnownKeys[] = {
    {"docpath=", Placeholder::Docs},
    {"stypath=", Placeholder::Styles},
    {"dictionary=", Placeholder::Dict},
};

// One line as read: a line longer than the reader's limit comes in pieces,
// each written back as it came, so that copying never changes a line.
struct Line {
  std::string text;
  // True when a line end followed this piece. WriteLine adds one only then, so a last line without
  // an end stays that way.
  bool end = false;
};

bool ReadLine(std::FILE* f, Line& line) { return dosio::ReadTextLine(f, line.text, line.end); }

bool WriteLine(std::FILE* f, const Line& line) {
  return dosio::WriteText(f, line.text) && (!line.end || dosio::WriteText(f, "\n"));
}

bool Write(std::FILE* f, std::string_view text) { return dosio::WriteText(f, text); }

std::string SkipLeadingBlanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  return std::string(text.substr(i));
}

// The key of an ini line: its text up to and including the first '=';
// empty for a line without one.
std::string_view KeyOf(std::string_view line) {
  std::size_t eq = line.find('=');
  // The result is a view into the caller's text and must not outlive it.
  return eq == std::string_view::npos ? std::string_view() : line.substr(0, eq + 1);
}

bool HoldsIniFile(const std::string& dir) { return dosio::IsFile(JoinPath(dir, g_setup.iniName)); }

// Needs a path that begins with a drive: "c:\velmora" gives "c:\".
std::string RootOf(const std::string& path) { return path.substr(0, 2) + "\\"; }

// The name of an existing file as the host spells it: a file that is
// renamed away and written again keeps its name.
std::string AsFound(const std::string& dosPath) {
  std::string host, oem;
  // Only the last component is taken from the host, turned from UTF-8 into the OEM set; the
  // directory part stays as given. Where a step fails, the DOS name is used unchanged.
  if (DosToHost(dosPath, host) != DOS_OK) return dosPath;
  std::size_t slash = host.rfind('/');
  std::size_t dosSlash = dosPath.find_last_of("\\:");
  if (slash == std::string::npos || dosSlash == std::string::npos) return dosPath;
  if (!Utf8ToSingleByte(host.substr(slash + 1), CharSet::Oem, oem)) return dosPath;
  return dosPath.substr(0, dosSlash + 1) + oem;
}

// The ".old" copy, in the case of the name's own extension.
std::string OldCopyOf(const std::string& path) {
  std::size_t dot = path.rfind('.');
  // WIN.INI gives WIN.OLD, while win.ini and Win.Ini get ".old". Without a dot the flag starts
  // false and the loop never runs.
  bool capitals = dot != std::string::npos;
  for (std::size_t i = dot + 1; capitals && i < path.size(); ++i)
    if (std::islower(static_cast<unsigned char>(path[i]))) capitals = false;
  return ReplaceExtension(path, capitals ? ".OLD" : ".old");
}

void DeleteTemporary(dosio::File& file, const std::string& name) {
  file.reset();
  dosio::DeleteFile(name);
}

// Closes the rewritten file; a short write must never replace the old one.
bool CloseWritten(dosio::File& file) {
  // Buffered text may fail to reach the disk only at the flush or the close, so both results
  // count. fclose stands left of the && because it must run even after a failed flush, and
  // release() keeps the file object from closing the stream again.
  bool ok = std::fflush(file.get()) == 0 && !std::ferror(file.get());
  return std::fclose(file.release()) == 0 && ok;
}

enum class IniEdit { Title, Entry };

// Rewrites the ini file once: for a title, makes sure the section exists;
// for an entry, writes it at the top of its section in place of the line
// with the same key.
void RewriteIni(IniEdit edit, const std::string& sectionLine, const std::string& entry) {
  dosio::File in, out;
  if (dosio::OpenFile(g_setup.iniPath, dosio::OpenMode::ReadText, in) != DOS_OK) FatalMessage(MSG_INI_CANNOT_OPEN);
  std::string tempName;
  // The temporary file is created in the directory of the ini file, so the final rename moves
  // nothing between directories or drives.
  if (dosio::CreateUniqueFile(g_setup.windowsDir, out, tempName) != DOS_OK) FatalMessage(MSG_TEMP_CANNOT_CREATE);

  std::string_view entryKey = KeyOf(entry);
  if (entryKey.empty()) entryKey = entry;
  bool found = false, inSection = false, replaced = false, equal = false, written = false, ok = true;
  Line line, last;
  while (ReadLine(in.get(), line)) {
    // This comes before the title test below: a bracket line ends the current section, and if it
    // is the wanted title that test opens it again.
    if (!line.text.empty() && line.text[0] == '[') inSection = false;
    // Only the first line with the same key is dropped; later ones are copied.
    if (inSection && edit == IniEdit::Entry && !replaced && EqualNoCase(KeyOf(line.text), entryKey) &&
        !KeyOf(line.text).empty()) {
      replaced = true;
      // A line that differs from the entry only in case does not count as a change, so the closing
      // message about WIN.INI is not caused by it.
      if (EqualNoCase(line.text, entry))
        equal = true;
      else
        g_setup.iniChanged = true;
      continue;  // the new entry stands above it
    }
    ok = ok && WriteLine(out.get(), line);
    last = line;
    if (EqualNoCase(line.text, sectionLine)) {
      found = inSection = true;
      if (edit == IniEdit::Entry) {
        // A title that ends the file without a line end needs one before the entry can follow.
        if (!line.end) ok = ok && Write(out.get(), "\n");
        ok = ok && Write(out.get(), entry + "\n");
        written = true;
        last = Line{entry, true};
      }
    }
  }
  // Nothing has touched the ini file yet, so after a read error dropping the temporary file is
  // enough.
  if (dosio::ReadFailed(in.get())) {
    DeleteTemporary(out, tempName);
    FatalError();
  }
  in.reset();
  if (edit == IniEdit::Title && !found) {
    // If the file ends in "x=1" with no line end, the first "\n" completes that line; the next
    // write then adds a blank line and the title.
    if (!last.text.empty() && !last.end) ok = ok && Write(out.get(), "\n");
    ok = ok && Write(out.get(), "\n" + sectionLine + "\n");
    g_setup.iniChanged = true;
  }
  if (written && !equal) g_setup.iniChanged = true;
  // CloseWritten stands first so that the file is closed even when an earlier write failed, and
  // can then be deleted.
  if (!CloseWritten(out) || !ok) {
    dosio::DeleteFile(tempName);
    FatalMessage(MSG_TEMP_CANNOT_CREATE);
  }

  dosio::KeepPermissions(g_setup.iniPath, tempName);
  // Only the first rewrite of a run renames the file to its ".old" name; later ones delete it.
  // With five entries written, ".old" still holds the file as it was before the run.
  if (!g_setup.iniBackedUp) {
    std::string old = OldCopyOf(g_setup.iniPath);
    dosio::DeleteFile(old);
    if (dosio::RenameFile(g_setup.iniPath, old) != DOS_OK) FatalMessage(MSG_INI_CANNOT_OPEN);
    g_setup.iniBackedUp = true;
  } else if (dosio::DeleteFile(g_setup.iniPath) != DOS_OK) {
    FatalMessage(MSG_INI_CANNOT_OPEN);
  }
  if (dosio::RenameFile(tempName, g_setup.iniPath) != DOS_OK) FatalMessage(MSG_INI_CANNOT_OPEN);
}

std::string CheckerLineFor(const std::string& dir) {
  // "c:\velmora" gives "set sntwtrb=c:\velmora\"; a root such as "c:\" gets no second backslash.
  std::string line = std::string(kCheckerKey) + dir;
  if (line.back() != '\\') line += '\\';
  return line + "\n";
}

// Expects a line already lowercased and free of leading blanks, since both keys are compared at
// position 0.
bool IsPathLine(const std::string& lowered) {
  return lowered.compare(0, kSetPathKey.size(), kSetPathKey) == 0 || lowered.compare(0, kPathKey.size(), kPathKey) == 0;
}

// Whether text holds what, followed by ';' or the end of the line.
bool HoldsEntry(const std::string& text, const std::string& what) {
  // The end check keeps "c:\velmora" from matching in "c:\velmora2;c:\dos"; the search then goes
  // on one character further.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    std::size_t after = at + what.size();
    if (after == text.size() || text[after] == ';') return true;
  }
  return false;
}

// One PATH line: proposes the installation directory in front of its
// value, with the checker line after it.
bool UpdatePathLine(std::FILE* out, const Line& line) {
  const std::string& firstChecker = g_setup.autoexec.firstChecker;
  std::string newChecker = CheckerLineFor(g_setup.installDir);
  std::string install = Lowercase(g_setup.installDir);
  std::string lowered = Lowercase(line.text);
  // Writes the line as read and then the checker line found earlier, if there is one. A line
  // without an end gets one only when the checker line must follow.
  auto unchanged = [&]() {
    return Write(out, line.text) && ((!line.end && firstChecker.empty()) || Write(out, "\n")) &&
           Write(out, firstChecker);
  };
  // No question is needed when the directory and a checker line are both present, or when the line
  // merely extends %path%.
  if ((HoldsEntry(lowered, install) && !firstChecker.empty()) || HoldsEntry(lowered, "%path%")) return unchanged();

  // Finds where the value starts. For "  PATH=C:\DOS" the blanks give 2, the key 6 and the '=' 7,
  // so the proposal is "  PATH=c:\velmora;C:\DOS". Lowercase keeps the length, so the position
  // also holds in line.text.
  std::size_t at = lowered.size() - SkipLeadingBlanks(lowered).size();
  at += lowered.compare(at, kSetPathKey.size(), kSetPathKey) == 0 ? kSetPathKey.size() : kPathKey.size();
  bool equalsSign = false;
  while (at < lowered.size() && (lowered[at] == ' ' || lowered[at] == '\t' || (lowered[at] == '=' && !equalsSign))) {
    if (lowered[at] == '=') equalsSign = true;
    ++at;
  }
  // A line without a value has nothing to put the directory in front of.
  if (at >= lowered.size()) return unchanged();
  // When the line already contains the directory's text it is proposed in lowercase without a
  // second copy.
  std::string proposed = lowered.find(install) != std::string::npos
                             ? lowered
                             : line.text.substr(0, at) + install + ";" + line.text.substr(at);

  ClearScreen();
  ShowMessage(MSG_PATH_NOW);
  Print("\n" + line.text + "\n" + firstChecker);
  ShowMessage(MSG_PATH_PROPOSED);
  Print("\n" + proposed + "\n" + newChecker);
  ShowMessage(MSG_PATH_QUESTION);
  if (!ReadYesNo()) return unchanged();
  // Set only after a yes; without it FinishAutoexec throws the prepared file away.
  g_setup.autoexec.changed = true;
  return Write(out, proposed + "\n" + newChecker);
}

}  // namespace

void FindWindowsDirectory() {
  std::string found;
  // An ini file in the installation directory settles the matter without a question.
  if (HoldsIniFile(g_setup.installDir)) {
    found = g_setup.installDir;
  } else {
    // The installation drive is tried before c and d, and the first hit stays because later
    // candidates need found to be empty.
    const char drives[] = {char(std::tolower(static_cast<unsigned char>(g_setup.installDir[0]))), 'c', 'd'};
    for (char d : drives) {
      for (const char* name : {"windows", "win30"}) {
        std::string dir = std::string(1, d) + ":\\" + name;
        if (found.empty() && dosio::IsDirectory(dir) && HoldsIniFile(dir)) found = dir;
      }
    }
    for (const char* root : {"C:\\", "D:\\"}) {
      std::vector<std::string> names;
      if (!found.empty() || dosio::FindNames(root, "win?????", dosio::FindKind::Directories, names) != DOS_OK) continue;
      for (const std::string& name : names) {
        if (found.empty() && HoldsIniFile(root + name)) found = root + name;
      }
    }
    ClearScreen();
    if (!found.empty()) {
      Print(found + " ");
      ShowMessage(MSG_WINDOWS_DIR_FOUND);
    } else {
      ShowMessage(MSG_ASK_WINDOWS_DIR);
    }
    for (;;) {
      std::string answer = ReadAnswer();
      // An empty answer accepts the directory shown; with none found it falls through and the
      // question is repeated.
      if (answer.empty() && !found.empty()) break;
      if (IsDrivePath(answer) && int(answer.size()) <= kDosPathMax) {
        if (answer.size() > 3 && answer.back() == '\\') answer.pop_back();
        // A badly formed path is asked for again, but a well formed one that names no directory
        // ends the run.
        if (!dosio::IsDirectory(answer)) {
          Print("\n" + answer);
          ShowMessage(MSG_NOT_A_DIRECTORY);
          FatalError();
        }
        found = answer;
        break;
      }
      ShowMessage(MSG_NEED_DRIVE_PATH, true);
    }
  }
  g_setup.windowsDir = found;
  // A typed directory is not searched for the ini file. If it is missing, ReadKnownDirectories
  // returns quietly and RewriteIni ends the run.
  g_setup.iniPath = AsFound(JoinPath(found, g_setup.iniName));
}

void ReadKnownDirectories() {
  dosio::File in;
  if (dosio::OpenFile(g_setup.iniPath, dosio::OpenMode::ReadText, in) != DOS_OK) return;
  Line line;
  bool inSection = false;
  while (ReadLine(in.get(), line)) {
    if (!line.text.empty() && line.text[0] == '[') inSection = line.text == g_setup.sectionLine;
    if (!inSection) continue;
    for (const KnownKey& k : kKnownKeys) {
      if (!EqualNoCase(KeyOf(line.text), k.key)) continue;
      std::string value = line.text.substr(k.key.size());
      // The styles value is taken as it stands, even empty; the other two must be longer than two
      // characters and name an existing directory.
      if (k.placeholder == Placeholder::Styles || (value.size() > 2 && dosio::IsDirectory(value)))
        KnownDirectory(k.placeholder) = value;
    }
  }
}

void EnsureIniSection(const std::string& sectionLine) { RewriteIni(IniEdit::Title, sectionLine, {}); }

void WriteIniEntry(const std::string& sectionLine, const std::string& entryText) {
  std::string entry = ExpandPlaceholders(entryText);
  for (const KnownKey& k : kKnownKeys) {
    const std::string& known = KnownDirectory(k.placeholder);
    // A directory kept from an earlier installation wins over the script: with "d:\texts" known,
    // "docpath=c:\velmora\docs" becomes "docpath=d:\texts".
    if (EqualNoCase(KeyOf(entry), k.key) && !known.empty()) entry = Lowercase(std::string(k.key) + known);
  }
  RewriteIni(IniEdit::Entry, sectionLine, entry);
}

void PrepareAutoexec() {
  AutoexecState& ax = g_setup.autoexec;
  ax = AutoexecState{};
  dosio::File in;
  // The first file that exists decides, even if it cannot be opened; the path then stays empty and
  // FinishAutoexec does nothing.
  for (std::string path : {RootOf(g_setup.installDir) + "autoexec.bat", std::string("c:\\autoexec.bat")}) {
    if (dosio::Exists(path)) {
      if (dosio::OpenFile(path, dosio::OpenMode::ReadText, in) == DOS_OK) ax.path = AsFound(path);
      break;
    }
  }
  if (ax.path.empty()) {
    ShowMessage(MSG_NO_AUTOEXEC, true);
    return;
  }

  Line line;
  // Numbers count calls of ReadLine, not lines of the file. The second pass counts the same way,
  // so the noted numbers meet the same pieces again.
  for (int number = 0; ReadLine(in.get(), line); ++number) {
    std::string lowered = SkipLeadingBlanks(Lowercase(line.text));
    if (lowered.compare(0, kCheckerKey.size(), kCheckerKey) == 0) {
      if (ax.checkerLines.size() < kNotedLinesMax) ax.checkerLines.push_back(number);
      if (ax.firstChecker.empty()) ax.firstChecker = lowered + "\n";
    } else if (IsPathLine(lowered) && ax.pathLines.size() < kNotedLinesMax) {
      ax.pathLines.push_back(number);
    }
  }

  dosio::File out;
  auto cannotPrepare = [&]() {
    ShowMessage(MSG_TEMP_CANNOT_CREATE, true);
    ShowMessage(MSG_NO_AUTOEXEC, true);
    FatalError();
  };
  if (dosio::CreateUniqueFile(RootOf(ax.path), out, ax.newPath) != DOS_OK) cannotPrepare();
  // The first pass ran to the end of the file, so the second starts over with the stream flags
  // cleared.
  bool ok = std::fseek(in.get(), 0, SEEK_SET) == 0;
  std::clearerr(in.get());
  // With neither kind of line present, both are put at the top without a question. A file with
  // checker lines but no path line is copied as it is.
  if (ax.pathLines.empty() && ax.checkerLines.empty()) {
    ok = ok && Write(out.get(),
                     std::string(kSetPathKey) + g_setup.installDir + "\n" + CheckerLineFor(g_setup.installDir) + "\n");
    ax.changed = true;
  }
  // The noted numbers are in rising order, so one index is enough to meet them all.
  std::size_t nextPath = 0;
  for (int number = 0; ok && ReadLine(in.get(), line); ++number) {
    if (nextPath < ax.pathLines.size() && ax.pathLines[nextPath] == number) {
      ++nextPath;
      ok = UpdatePathLine(out.get(), line);
    } else {
      ok = WriteLine(out.get(), line);
    }
  }
  if (dosio::ReadFailed(in.get())) FatalError();
  if (!CloseWritten(out) || !ok) {
    dosio::DeleteFile(ax.newPath);
    cannotPrepare();
  }
}

void FinishAutoexec() {
  AutoexecState& ax = g_setup.autoexec;
  if (ax.path.empty()) return;
  if (!ax.changed) {
    dosio::DeleteFile(ax.newPath);
    return;
  }
  std::string old = OldCopyOf(ax.path);
  dosio::DeleteFile(old);
  // The permissions are read while the old file still has its name; renaming it then frees that
  // name for the new one.
  dosio::KeepPermissions(ax.path, ax.newPath);
  dosio::RenameFile(ax.path, old);
  dosio::RenameFile(ax.newPath, ax.path);
  ShowMessage(MSG_AUTOEXEC_CHANGED, true);
}
