// The installer's flow: where it starts, the message file, the questions,
// the installation directory, and the end of the run.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/dosconsole.h"
#include "platform/dospath.h"
#include "setup.h"

// Runs the installer from start to end and supplies the message, console and path helpers used by
// the script and ini code. main makes the source directory current, opens the script, settles the
// installation directory and then lets the other parts work on g_setup, which they all share.
// Message file, script and unpacker are opened by bare names, so they depend on that current
// directory. Fatal errors end in EndRun, which goes back to the starting directory and exits with
// code 1.
SetupState g_setup;

namespace {

constexpr const char* kMessageFile = "msg";
constexpr const char* kUnpacker = "pkunzip.exe";
constexpr const char* kDefaultInstallDir = "c:\\velmora";
// The registry cache of the word processor, rebuilt from WIN.INI at its
// next start when missing.
constexpr const char* kRegistryCache = "vlmvisd.ini";

enum class MessageStatus { Ok, CannotOpen, NotFound };

bool IsSeparatorLine(const std::string& line) { return !line.empty() && line[0] == ';'; }

int OpenMessageFile(dosio::File& file) {
  int rc = dosio::OpenFile(kMessageFile, dosio::OpenMode::ReadText, file);
  // The second file is tried only in "orv.com" mode, the one mode in which its name is set.
  if (rc != DOS_OK && g_setup.orvMode) rc = dosio::OpenFile(g_setup.secondMessageFile, dosio::OpenMode::ReadText, file);
  return rc;
}

// Message n: the lines after the n-th separator line up to the next one.
MessageStatus ReadMessage(int number, std::vector<std::string>& lines) {
  lines.clear();
  dosio::File file;
  if (OpenMessageFile(file) != DOS_OK) return MessageStatus::CannotOpen;
  std::string line;
  bool end;
  // Message 1 begins after the first line that starts with ';', and text before that belongs to no
  // message. Two separators in a row make an empty message, which still counts as found.
  int separators = 0;
  while (separators < number) {
    if (!dosio::ReadTextLine(file.get(), line, end)) return MessageStatus::NotFound;
    if (IsSeparatorLine(line)) ++separators;
  }
  while (dosio::ReadTextLine(file.get(), line, end) && !IsSeparatorLine(line)) lines.push_back(line);
  return MessageStatus::Ok;
}

void ReturnToStart() {
  const std::string& dir = g_setup.startDir;
  // An empty startDir means the run never left its directory, so there is nothing to go back to.
  if (dir.size() < 2 || dir[1] != ':') return;
  dosio::SelectDrive(std::toupper(static_cast<unsigned char>(dir[0])) - 'A');
  DosChangeDirectory(dir);
}

[[noreturn]] void EndRun(int exitCode) {
  ReturnToStart();
  std::fflush(stdout);
  std::exit(exitCode);
}

[[noreturn]] void MessageFileFailure(bool cannotOpen) {
  // These texts are built in because the message file is what failed: FatalError would call
  // ShowMessage and arrive here again.
  if (cannotOpen) Print("Unable to open the message file.\n");
  Print("Installation not completed!\n");
  EndRun(1);
}

// Selects the drive of a path first, then changes its directory.
void ChangeToDirectory(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') {
    int drive = std::toupper(static_cast<unsigned char>(path[0])) - 'A';
    if (!dosio::SelectDrive(drive)) {
      // The message is left out when the current drive is A, but the run ends either way.
      if (DosGetCurrentDrive() != 0) ShowMessage(MSG_CANNOT_SELECT_DRIVE, true);
      FatalError();
    }
    if (path.size() == 2) return;  // a drive alone: its current directory
  }
  DosChangeDirectory(path);
}

// The copy-progress format: the first line of message 18, which must be
// there before anything else happens.
void ReadProgressFormat() {
  dosio::File file;
  if (OpenMessageFile(file) != DOS_OK) MessageFileFailure(true);
  std::string line;
  bool end;
  int separators = 0;
  while (separators < MSG_PROGRESS_FORMAT) {
    if (!dosio::ReadTextLine(file.get(), line, end)) MessageFileFailure(false);
    if (IsSeparatorLine(line)) ++separators;
  }
  // A separator with nothing behind it is a failure here, whereas ReadMessage would return an
  // empty message.
  if (!dosio::ReadTextLine(file.get(), line, end)) MessageFileFailure(false);
  g_setup.progressFormat = line;
}

// On Linux the Velmora root plays the machine the system is installed on;
// a fresh one gets what such a machine always has: the root itself, and
// for setup the Windows directory with its WIN.INI and an AUTOEXEC.BAT.
void PrepareSystemDrive() {
  std::string root = DosDriveRoot('C');
  if (root.empty()) return;
  std::error_code ignored;
  std::filesystem::create_directories(root, ignored);
  if constexpr (!kSecondBuild) {
    // An existing C:\WINDOWS ends the preparation, so a missing AUTOEXEC.BAT is then not created
    // either.
    if (dosio::Exists("C:\\WINDOWS")) return;
    if (dosio::MakeDirectory("C:\\WINDOWS") != DOS_OK) return;
    dosio::File file;
    // Opening for writing is enough: it leaves an empty file.
    dosio::OpenFile("C:\\WINDOWS\\WIN.INI", dosio::OpenMode::WriteText, file);
    if (!dosio::Exists("C:\\AUTOEXEC.BAT")) dosio::OpenFile("C:\\AUTOEXEC.BAT", dosio::OpenMode::WriteText, file);
  }
}

// Where the run starts: "orv.com" mode installs into the current
// directory from drive A; otherwise the source is the program's directory.
void FindSource(const std::string& self) {
  std::string cwd;
  DosGetCurrentDirectory(0, cwd);
  // The test uses a bare name, so it must come before the directory is changed.
  if (dosio::Exists("orv.com")) {
    g_setup.orvMode = true;
    g_setup.startDir = cwd;
    if (!self.empty() &&
        std::toupper(static_cast<unsigned char>(self[0])) == std::toupper(static_cast<unsigned char>(cwd[0])))
      dosio::DeleteFile(self);
    g_setup.secondMessageFile = JoinPath(cwd, "MSG");
    ChangeToDirectory("A:\\");
  } else if (self.size() >= 2 && self[1] == ':') {
    g_setup.startDir = cwd;
    std::size_t slash = self.rfind('\\');
    // "C:\INST\SETUP.EXE" leads to "C:\INST\", and "C:SETUP.EXE" to "C:", which only selects the
    // drive.
    ChangeToDirectory(slash == std::string::npos ? self.substr(0, 2) : self.substr(0, slash + 1));
  }
}

std::string ScriptNameOf(const std::string& self) {
  // The script takes its name from the program: "A:\SETUP2.EXE" gives "SETUP2.INS". The '/' is
  // accepted because main may pass argv[0] as the host wrote it.
  std::size_t slash = self.find_last_of("\\:/");
  std::string base = slash == std::string::npos ? self : self.substr(slash + 1);
  std::size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.resize(dot);
  return base + ".INS";
}

void OpenScript() {
  // Repeats until the script opens; only the end of the input, noticed by WaitEnter, breaks this
  // off by ending the run.
  while (dosio::OpenFile(g_setup.scriptName, dosio::OpenMode::ReadText, g_setup.script) != DOS_OK) {
    ShowMessage(MSG_INSERT_SCRIPT_DISK, true);
    WaitEnter();
  }
}

void NormaliseDirectory(std::string& dir) {
  // "c:\velmora\" loses its backslash, "c:" gains one, and "c:\" stays, so that a backslash at the
  // end always means a root.
  if (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
  if (dir.size() == 2) dir += '\\';
}

void ChooseInstallDirectory() {
  std::string dir;
  // In this mode nothing is asked: the files go where the run was started.
  if (g_setup.orvMode) {
    dir = g_setup.startDir;
  } else {
    ClearScreen();
    for (;;) {
      ShowMessage(MSG_ASK_INSTALL_DIR);
      dir = ReadAnswer();
      if (dir.empty()) dir = kDefaultInstallDir;
      if (IsDrivePath(dir) && int(dir.size()) <= kDosPathMax) break;
      ShowMessage(MSG_NEED_DRIVE_PATH, true);
    }
  }
  NormaliseDirectory(dir);
  if (!dosio::Exists(dir)) {
    if (dosio::MakeDirectory(dir) != DOS_OK) FatalMessage(MSG_CANNOT_MAKE_DIR);
  } else if (!dosio::IsDirectory(dir)) {
    Print("\n" + dir);
    ShowMessage(MSG_NOT_A_DIRECTORY);
    FatalError();
  }
  g_setup.installDir = dir;
}

void CheckFreeSpace() {
  dosio::DiskSpace space;
  // Drives count from A = 1 here, unlike SelectDrive, which counts from 0: C is 3.
  int drive = std::toupper(static_cast<unsigned char>(g_setup.installDir[0])) - 'A' + 1;
  // Space that cannot be measured does not hold up the installation, and too little of it only
  // brings a warning.
  if (dosio::GetDiskFree(drive, space) != DOS_OK) return;
  if (space.FreeBytes() >= kSpaceNeeded) return;
  ClearScreen();
  ShowMessage(MSG_LOW_SPACE);
  WaitEnter();
}

void AskUnpackerOptions() {
  ClearScreen();
  ShowMessage(MSG_UNPACK_QUESTION);
  g_setup.capitalJ = ReadYesNo();
}

}  // namespace

void Print(std::string_view oemText) { DosConsoleWrite(oemText); }

void ClearScreen() { DosConsoleClear(7); }

void ShowMessage(int number, bool lineFeedFirst) {
  if (lineFeedFirst) Print("\n");
  std::vector<std::string> lines;
  // The first two cases do not fall through, because MessageFileFailure never returns.
  switch (ReadMessage(number, lines)) {
    case MessageStatus::CannotOpen:
      MessageFileFailure(true);
    case MessageStatus::NotFound:
      Print("Unable to find error message\n");
      MessageFileFailure(false);
    case MessageStatus::Ok:
      break;
  }
  std::string text;
  // Line ends go between the lines only, so an answer can be typed right behind a question;
  // callers that want a new line print it themselves.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) text += '\n';
    text += lines[i];
  }
  Print(text);
}

void FatalError() {
  ShowMessage(MSG_NOT_COMPLETED, true);
  Print("\n");
  EndRun(1);
}

void FatalMessage(int number) {
  ShowMessage(number, true);
  FatalError();
}

void ScriptError() { FatalMessage(MSG_SCRIPT_ERROR); }

// End of the input means no answer will ever come: the run cannot go on.
std::string ReadAnswer() {
  // Keys pressed before the question was shown must not answer it.
  DosConsoleFlushInput();
  std::string line;
  if (!DosConsoleReadLine(line, 127)) FatalError();
  return line;
}

void WaitEnter() {
  if (!DosConsoleWaitEnter()) FatalError();
}

bool ReadYesNo() {
  for (;;) {
    std::string answer = ReadAnswer();
    if (answer.empty()) continue;
    for (std::size_t i = 0; i < g_setup.answers.size(); ++i)
      if (answer[0] == g_setup.answers[i]) return i < 2;
  }
}

bool IsDrivePath(std::string_view path) {
  // "c:" and "c:docs" are refused. Callers rely on this when they use the first character as a
  // drive letter.
  return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\';
}

std::string Lowercase(std::string_view text) {
  std::string out(text);
  // Works byte by byte, so the length never changes; UpdatePathLine applies positions found in the
  // result to the original line.
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  // After a bare "c:" no backslash is added, since that would turn the drive's current directory
  // into its root.
  if (dir.empty() || dir.back() == '\\' || dir.back() == ':') return dir + name;
  return dir + "\\" + name;
}

std::string ReplaceExtension(const std::string& path, std::string_view extension) {
  std::size_t slash = path.find_last_of("\\:");
  std::size_t dot = path.rfind('.');
  // A dot before the last separator belongs to a directory: "c:\a.b\file" gets the extension
  // appended.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + std::string(extension);
  return path.substr(0, dot) + std::string(extension);
}

int main(int argc, char** argv) {
  DosDrivesInit();
  dosio::StartInHostDirectory();
  DosConsoleInit();
  PrepareSystemDrive();

  ClearScreen();
  std::string self;
  if (dosio::ProgramPath(argc > 0 ? argv[0] : nullptr, self) != DOS_OK) {
    self = argc > 0 ? argv[0] : "setup";  // no drive holds it: run where we are
  }
  g_setup.scriptName = ScriptNameOf(self);
  // Must come before the script and the message file are opened, as it makes their directory
  // current.
  FindSource(self);

  OpenScript();
  ReadProgressFormat();
  ReadScriptHeader();
  ShowMessage(kSecondBuild ? MSG_OPENING_SECOND : MSG_OPENING);
  WaitEnter();

  ChooseInstallDirectory();
  CheckFreeSpace();
  if constexpr (kSecondBuild) {
    AskUnpackerOptions();
  } else {
    // This order is fixed: the search needs the installation directory, and the reading needs the
    // ini path it finds.
    FindWindowsDirectory();
    ReadKnownDirectories();
    PrepareAutoexec();
  }

  // The unpacker is put in the installation directory before the script runs and is deleted from
  // there at the end.
  if (dosio::CopyFile(kUnpacker, JoinPath(g_setup.installDir, kUnpacker)) != DOS_OK) FatalMessage(MSG_CANNOT_COPY);

  RunScript();
  g_setup.script.reset();

  // The word processor keeps its registry cache beside itself: that is the
  // copy to drop, not one on the installation disk.
  dosio::DeleteFile(JoinPath(g_setup.installDir, kRegistryCache));

  ClearScreen();
  if (g_setup.iniChanged) ShowMessage(MSG_WININI_CHANGED, true);
  // AUTOEXEC.BAT is replaced only now, so a run that fails earlier leaves it as it was.
  if constexpr (!kSecondBuild) FinishAutoexec();
  ShowMessage(kSecondBuild ? MSG_FINISHED_SECOND : MSG_FINISHED, true);
  Print("\n");

  ReturnToStart();
  // Deleted after the last message, because ShowMessage may still have to read this file.
  if (g_setup.orvMode) dosio::DeleteFile(g_setup.secondMessageFile);
  dosio::DeleteFile(JoinPath(g_setup.installDir, kUnpacker));
  std::fflush(stdout);
  return 0;
}
