// The installation script: its reading, its placeholders and its commands.
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/dosconsole.h"
#include "platform/dospath.h"
#include "setup.h"

namespace {

// Reads the installation script line by line and carries out its commands. ReadScriptHeader checks
// the leading WINTITLE block, stores its values in g_setup and rewinds, so RunScript meets that
// block again as an ordinary command. RunScript looks each keyword up in kCommands and calls its
// handler; a handler that takes a list reads lines from the same open script until a blank one.
// MKDIR binds the placeholder directories in g_setup that later COPY and APPEND lines resolve, so
// the order of commands in the script matters.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsBlankLine(const std::string& line) {
  for (char c : line)
    if (!IsBlank(c)) return false;
  return true;
}

std::size_t SkipBlanks(const std::string& text, std::size_t i) {
  while (i < text.size() && IsBlank(text[i])) ++i;
  return i;
}

// The first word of an argument line and the rest, blanks skipped.
void SplitWord(const std::string& line, std::string& word, std::string& rest) {
  std::size_t start = SkipBlanks(line, 0);
  std::size_t end = start;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  // The word must not be the same string as line, which is read again for the rest.
  word = line.substr(start, end - start);
  rest = line.substr(SkipBlanks(line, end));
}

// The next line of the script that is not a comment; false at its end. A
// line longer than the format allows is an error, not two lines.
bool ReadScriptLine(std::string& line) {
  std::FILE* f = g_setup.script.get();
  for (;;) {
    bool end;
    if (!dosio::ReadTextLine(f, line, end)) {
      if (dosio::ReadFailed(f)) ScriptError();
      return false;
    }
    if (!end && line.size() >= dosio::kTextLineMax && !std::feof(f)) ScriptError();
    // Only a line with the mark in its first column is dropped. Dropped lines do not end an
    // argument list, as a blank line does.
    if (line.compare(0, 2, "/*") == 0) continue;
    return true;
  }
}

// The next command's keyword, blank lines before it skipped.
bool ReadKeyword(std::string& keyword) {
  do {
    if (!ReadScriptLine(keyword)) return false;
  } while (IsBlankLine(keyword));
  if (keyword.size() > kKeywordMax) ScriptError();
  return true;
}

// The next argument line of the command; false at a blank line or the end.
bool ReadArgument(std::string& line) { return ReadScriptLine(line) && !IsBlankLine(line); }

// The whole text must match, in capitals: <DOCS>\old gives None.
Placeholder PlaceholderOf(const std::string& text) {
  if (text == "<DOCS>") return Placeholder::Docs;
  if (text == "<STYLES>") return Placeholder::Styles;
  if (text == "<DICT>") return Placeholder::Dict;
  return Placeholder::None;
}

std::string MvDirectory() {
  const char* mv = std::getenv("MV");
  return mv ? mv : "none";
}

// A COPY or APPEND destination as a whole: a directory placeholder, MV, or
// plain text, which stands for the installation directory.
std::string ResolveDestination(const std::string& dest) {
  if (Placeholder p = PlaceholderOf(dest); p != Placeholder::None) return KnownDirectory(p);
  if (dest == "<MHSDIR>") return MvDirectory();
  // Text that holds a placeholder somewhere goes back unchanged for ExpandPlaceholders to fill in.
  // An empty destination holds none, so it also means the installation directory.
  if (dest.find("<INSTDIR>") == std::string::npos && dest.find("<MHSDIR>") == std::string::npos &&
      dest.find("<EXEDIR>") == std::string::npos)
    return g_setup.installDir;
  return dest;
}

// "%s" takes the source, then the destination; nothing else in the
// message file's format is given a meaning.
std::string FormatProgress(const std::string& format, const std::string& source, const std::string& dest) {
  std::string out;
  int filled = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // With readme.txt and c:\velmora, "Copying %s into %s" becomes "Copying readme.txt into
    // c:\velmora". Only the format is scanned, so a percent sign in a file name is copied as it
    // is. A third %s, or a lone % at the end, comes out unchanged.
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && filled < 2) {
      out += filled++ == 0 ? source : dest;
      ++i;
    } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

bool IsFloppyDrive(char c) { return std::string_view("AaBb").find(c) != std::string_view::npos; }

bool IsFloppyPath(const std::string& dest) { return dest.size() >= 2 && IsFloppyDrive(dest[0]) && dest[1] == ':'; }

std::string FileNamePart(const std::string& path) {
  // The colon counts as well, so a:readme.txt gives readme.txt.
  std::size_t slash = path.find_last_of("\\:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string HostArgument(const std::string& dosPath) {
  std::string host;
  if (DosToHost(dosPath, host) != DOS_OK) FatalMessage(MSG_CANNOT_COPY);
  return host;
}

void Unpack(const std::string& archive, const std::string& dest) {
  // An archive with docs in its name, in small letters, is unpacked without -o, and a failed
  // unpacking of it does not stop the installation.
  bool docs = archive.find("docs") != std::string::npos;
  std::vector<std::string> args;
  if (!docs) args.push_back("-o");
  args.push_back(g_setup.capitalJ ? "-JR" : "-jR");
  args.push_back(HostArgument(archive));
  args.push_back(HostArgument(dest));
  int exitCode = -1;
  // The unpacker is run from the installation directory, so it must be there before the first .zip
  // line.
  int rc = dosio::SpawnWait(JoinPath(g_setup.installDir, "pkunzip.exe"), args, exitCode);
  if ((rc != DOS_OK || exitCode != 0) && !docs) FatalMessage(MSG_CANNOT_COPY);
}

void CommandCopy() {
  std::string line, source, dest;
  while (ReadArgument(line)) {
    SplitWord(line, source, dest);
    // A floppy drive named outright is left out before the plain-text rule
    // could turn it into the installation directory.
    if (IsFloppyPath(dest)) continue;
    // Noted now, because the next step replaces the placeholder with its directory.
    bool toStyles = PlaceholderOf(dest) == Placeholder::Styles;
    dest = ResolveDestination(dest);
    if (toStyles && !g_setup.stylesCopyAllowed) continue;
    dest = ExpandPlaceholders(dest);
    if (!dest.empty() && IsFloppyDrive(dest[0])) continue;  // a floppy drive
    // Lowercasing first lets README.ZIP match the .zip test below.
    if (source.find('.') != std::string::npos) source = Lowercase(source);
    std::size_t dot = source.rfind('.');
    if (dot != std::string::npos && source.substr(dot) == ".zip") {
      Unpack(source, dest);
      continue;
    }
    Print(FormatProgress(g_setup.progressFormat, source, dest) + "\n");
    if (dosio::CopyFile(source, JoinPath(dest, FileNamePart(source))) != DOS_OK) FatalMessage(MSG_CANNOT_COPY);
  }
}

// The styles directory of an earlier installation: keep it (COPY lines
// into <STYLES> are then left out), or name another one. False when the
// line is done.
bool AskStylesDirectory(std::string& dir) {
  ShowMessage(MSG_STYLES_QUESTION, true);
  if (!ReadYesNo()) {
    g_setup.stylesCopyAllowed = false;
    return false;
  }
  for (;;) {
    ShowMessage(MSG_ASK_STYLES_DIR, true);
    std::string answer = ReadAnswer();
    // Unlike the No above, this leaves stylesCopyAllowed as it is, so COPY lines into <STYLES>
    // still go to the known directory.
    if (answer.empty()) return false;
    if (IsDrivePath(answer) && int(answer.size()) <= kDosPathMax) {
      dir = answer;
      return true;
    }
    ShowMessage(MSG_NEED_DRIVE_PATH, true);
  }
}

// Each line gives a directory and, optionally, the placeholder to bind to it. A directory already
// known for that placeholder comes first; the script's own is the fallback when the known one
// cannot be made or is not a directory. Lines whose known directory is kept end early, without
// touching the binding.
void CommandMkdir() {
  std::string line, dir, name;
  while (ReadArgument(line)) {
    SplitWord(line, dir, name);
    Placeholder p = PlaceholderOf(name);
    if (p != Placeholder::None && !KnownDirectory(p).empty()) {
      const std::string& known = KnownDirectory(p);
      if (!dosio::Exists(known)) {
        if (known.size() < 3 || dosio::MakeDirectory(known) == DOS_OK) continue;
      } else if (dosio::IsDirectory(known)) {
        if (p != Placeholder::Styles) continue;
        if (!AskStylesDirectory(dir)) continue;
      }
    }
    dir = ExpandPlaceholders(dir);
    if (!dosio::Exists(dir) && dosio::MakeDirectory(dir) != DOS_OK) FatalMessage(MSG_CANNOT_MAKE_DIR);
    // Bound only once the directory exists, for the COPY and APPEND lines that follow.
    if (p != Placeholder::None) KnownDirectory(p) = dir;
  }
}

// Waits for the disk that holds the file. The script is closed meanwhile:
// it is read on again from the new disk, which carries the same script.
void CommandChangeDisk() {
  std::string prompt, file;
  if (!ReadArgument(prompt) || !ReadArgument(file)) ScriptError();
  if (prompt.size() > kPromptMax || int(file.size()) > kDosPathMax) ScriptError();
  long position = std::ftell(g_setup.script.get());
  g_setup.script.reset();
  while (!dosio::Exists(file)) {
    ClearScreen();
    Print("\n\n" + prompt);
    WaitEnter();
  }
  while (dosio::OpenFile(g_setup.scriptName, dosio::OpenMode::ReadText, g_setup.script) != DOS_OK) {
    ShowMessage(MSG_INSERT_SCRIPT_DISK, true);
    WaitEnter();
  }
  // A failed ftell gave -1 and ends here. Otherwise reading goes on just after the two argument
  // lines, which is why the script on the new disk must match the old one up to this point.
  if (position < 0 || std::fseek(g_setup.script.get(), position, SEEK_SET) != 0) ScriptError();
}

void CommandAppend() {
  std::string line, target, rest, piece, dir;
  while (ReadArgument(line)) {
    SplitWord(line, target, rest);
    SplitWord(rest, piece, dir);
    dir = ExpandPlaceholders(ResolveDestination(dir));
    std::string piecePath = JoinPath(dir, piece);
    // The tests run left to right, so a piece is deleted only once it has been appended. Pieces of
    // one target are joined in the order of their lines.
    if (target.empty() || piece.empty() || dosio::AppendFile(JoinPath(dir, target), piecePath) != DOS_OK ||
        dosio::DeleteFile(piecePath) != DOS_OK)
      FatalMessage(MSG_CANNOT_JOIN);
  }
}

void CommandWinTitle() {
  std::string section, iniName, answers;
  while (ReadArgument(section)) {
    if (section.empty() || section[0] != '[') ScriptError();
    if (!ReadArgument(iniName) || !ReadArgument(answers)) ScriptError();
    // The other two lines of the first group were stored by ReadScriptHeader; here they are only
    // stepped over.
    if constexpr (!kSecondBuild) EnsureIniSection(section.substr(0, kSectionLineMax));
  }
}

void CommandWinEntry() {
  ShowMessage(MSG_WRITING_ENTRIES, true);
  std::string line;
  while (ReadArgument(line)) {
    std::size_t start = SkipBlanks(line, 0);
    std::size_t close = line.find(']', start);
    if (close == std::string::npos) ScriptError();
    // For "[Velmora] viewlevel=120" the section is [Velmora], brackets included, and the entry is
    // viewlevel=120.
    std::string section = line.substr(start, close + 1 - start);
    std::string entry = line.substr(SkipBlanks(line, close + 1));
    if constexpr (!kSecondBuild) WriteIniEntry(section, entry);
  }
}

// The list must still be read up to its blank line, or RunScript would take the first argument for
// a keyword.
void CommandIgnoreArguments() {
  std::string line;
  while (ReadArgument(line)) {
  }
}

// Reads nothing, so the next line that is not blank must be a keyword.
void CommandNothing() {}

struct Command {
  std::string_view keyword;
  void (*run)();
};

constexpr Command kCommands[] = {
    {"WINTITLE", CommandWinTitle},
    {"WINENTRY", CommandWinEntry},
    {"COPY", CommandCopy},
    {"MKDIR", CommandMkdir},
    {"CHANGEDISK", CommandChangeDisk},
    {"APPEND", CommandAppend},
    {"EGAFONTS", CommandIgnoreArguments},
    {"VGAFONTS", CommandIgnoreArguments},
    {"CGAFONTS", CommandIgnoreArguments},
    {"FINISHFILE", CommandNothing},
    {"OPTIONS", CommandNothing},
};

}  // namespace

// Gives a reference, because CommandMkdir assigns through it. For None it is a shared string,
// emptied on each call so that nothing written to it lasts.
std::string& KnownDirectory(Placeholder p) {
  switch (p) {
    case Placeholder::Docs:
      return g_setup.docsDir;
    case Placeholder::Styles:
      return g_setup.stylesDir;
    case Placeholder::Dict:
      return g_setup.dictDir;
    case Placeholder::None:
      break;
  }
  static std::string none;
  none.clear();
  return none;
}

// One placeholder is replaced per call, with <INSTDIR> looked for before the others. The 9 and 8
// are the placeholders' lengths: with c:\velmora as the installation directory, <INSTDIR>\dict
// becomes c:\velmora\dict, and <EXEDIR> is simply cut out.
std::string ExpandPlaceholders(const std::string& text) {
  if (std::size_t at = text.find("<INSTDIR>"); at != std::string::npos)
    return text.substr(0, at) + g_setup.installDir + text.substr(at + 9);
  if (std::size_t at = text.find("<MHSDIR>"); at != std::string::npos) return text.substr(0, at) + MvDirectory();
  if (std::size_t at = text.find("<EXEDIR>"); at != std::string::npos) return text.substr(0, at) + text.substr(at + 8);
  return text;
}

void ReadScriptHeader() {
  std::string keyword, section, iniName, answers;
  if (!ReadKeyword(keyword) || keyword != "WINTITLE") FatalMessage(MSG_NO_HEADER);
  if (!ReadArgument(section) || section.size() > kSectionLineMax) ScriptError();
  if (!ReadArgument(iniName) || iniName.size() > kIniNameMax) ScriptError();
  if (!ReadArgument(answers)) ScriptError();
  std::string chars;
  for (char c : answers)
    if (!IsBlank(c)) chars += c;
  // The count must match exactly, since the copy below does not make answers grow. "Y N Y" counts
  // as three.
  if (chars.size() != g_setup.answers.size()) ScriptError();
  std::copy(chars.begin(), chars.end(), g_setup.answers.begin());
  g_setup.sectionLine = section;
  g_setup.iniName = iniName;
  if (std::fseek(g_setup.script.get(), 0, SEEK_SET) != 0) ScriptError();
}

void RunScript() {
  std::string keyword;
  while (ReadKeyword(keyword)) {
    const Command* found = nullptr;
    for (const Command& c : kCommands)
      if (c.keyword == keyword) found = &c;
    // ScriptError must not return here, as found is null.
    if (!found) ScriptError();
    found->run();
  }
}
