// The program launcher: starting programs from an argument vector, waiting
// for them, and the stand-in programs that run as tasks of this process.
#include "platform/program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "kernel/module_records.h"
#include "platform/charset.h"
#include "platform/dospath.h"
#include "platform/handles.h"

extern char** environ;

namespace {

constexpr char kShowVariable[] = "VELMORA_CMDSHOW";
constexpr int kShowNormal = 1;

std::vector<std::unique_ptr<InstanceRecord>> g_instances;
std::vector<std::pair<std::string, StandInEntry>> g_standIns;

// The host file of a program, and the upper-case DOS file name it goes by.
struct ProgramFile {
  std::string hostPath;
  std::string fileName;
};

bool IsProgramFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// A program is installed under its DOS name ("PKUNZIP.EXE", any case) or,
// for the system's own programs, under the host name: the lower-case name
// without ".EXE" ("velmora").
bool FindProgramInDir(const std::string& dir, const std::string& fileNameUtf8, std::string& path) {
  if (ModuleFindInHostDir(dir, fileNameUtf8, path) && IsProgramFile(path)) return true;
  size_t dot = fileNameUtf8.rfind('.');
  if (dot == std::string::npos || ModuleNameUpper(fileNameUtf8.substr(dot)) != ".EXE") return false;
  return ModuleFindInHostDir(dir, fileNameUtf8.substr(0, dot), path) && IsProgramFile(path);
}

std::string ProgramFileName(std::string_view name) {
  std::string file = ModuleNameUpper(ModuleFilePart(name));
  if (file.find('.') == std::string::npos) file += ".EXE";
  return file;
}

// Finds the program a DOS name (in the given set) stands for: a bare name
// in the search directories, else a fully qualified one. A module error
// (below 32) or 32 for found.
HINSTANCE ResolveProgram(std::string_view name, CharSet set, ProgramFile& out) {
  if (name.empty() || name.size() > size_t(kDosPathMax)) return MODULE_FILE_NOT_FOUND;
  std::string_view filePart = ModuleFilePart(name);
  if (filePart.empty()) return MODULE_FILE_NOT_FOUND;
  out.fileName = ProgramFileName(name);
  std::string fileUtf8 = SingleByteToUtf8(filePart, set);
  if (filePart.find('.') == std::string_view::npos) fileUtf8 += ".EXE";
  if (filePart.size() == name.size()) {
    for (const std::string& dir : ModuleSearchDirs())
      if (FindProgramInDir(dir, fileUtf8, out.hostPath)) return 32;
    return MODULE_FILE_NOT_FOUND;
  }
  // Never relative to the current directory.
  if (!ModuleIsFullyQualified(name)) return MODULE_PATH_NOT_FOUND;
  std::string dir(name.substr(0, name.size() - filePart.size()));
  if (set == CharSet::Ansi) {
    std::string oem(dir.size(), '\0');
    AnsiToOemBuff(dir.data(), oem.data(), int(dir.size()));
    dir = oem;
  }
  std::string hostDir;
  if (DosToHost(dir, hostDir) != DOS_OK) return MODULE_PATH_NOT_FOUND;
  struct stat st;
  if (stat(hostDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return MODULE_PATH_NOT_FOUND;
  return FindProgramInDir(hostDir, fileUtf8, out.hostPath) ? 32 : MODULE_FILE_NOT_FOUND;
}

// Words at blanks; double quotes group and are removed. Everything else,
// shell metacharacters included, is literal text.
std::vector<std::string> SplitWords(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

HINSTANCE ErrnoToModuleError(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return MODULE_FILE_NOT_FOUND;
    case EACCES:
    case EPERM: return MODULE_ACCESS_DENIED;
    case ENOMEM:
    case EAGAIN: return MODULE_NO_MEMORY;
    default: return MODULE_BAD_FORMAT;
  }
}

int ModuleErrorToDos(HINSTANCE err) { return err == MODULE_NO_MEMORY ? DOS_NOT_ENOUGH_MEMORY : int(err); }

// posix_spawn with the argument vector as given: no shell, no search. The
// child gets the standard streams and the environment with the show
// command and the settings given ("NAME=value", each in place of the
// variable of that name); no other files, but the channel, when given, as
// kChannelDescriptor.
int Spawn(const std::string& hostPath, const std::vector<std::string>& argsUtf8, int nCmdShow, pid_t& pid,
          std::vector<std::string> settings = {}, int channel = -1) {
  std::vector<std::string> args{hostPath};
  args.insert(args.end(), argsUtf8.begin(), argsUtf8.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  settings.push_back(std::string(kShowVariable) + "=" + std::to_string(nCmdShow));
  auto replaced = [&](std::string_view entry) {
    for (const std::string& setting : settings)
      if (entry.starts_with(std::string_view(setting).substr(0, setting.find('=') + 1))) return true;
    return false;
  };
  std::vector<char*> envp;
  for (char** e = environ; e && *e; ++e)
    if (!replaced(*e)) envp.push_back(*e);
  for (std::string& setting : settings) envp.push_back(setting.data());
  envp.push_back(nullptr);

  // dup2 onto the descriptor clears close-on-exec there; everything else
  // of this process stays behind.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (channel >= 0) posix_spawn_file_actions_adddup2(&actions, channel, kChannelDescriptor);
  posix_spawn_file_actions_addclosefrom_np(&actions, channel >= 0 ? kChannelDescriptor + 1 : 3);
  int err = posix_spawn(&pid, hostPath.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return err;
}

// A child that has ended is reaped at once; its instance stops existing,
// which is what "usage 0" means to the caller polling it.
bool ChildEnded(InstanceRecord* rec) {
  int status = 0;
  pid_t r = waitpid(rec->pid, &status, WNOHANG);
  return r == rec->pid || (r < 0 && errno == ECHILD);
}

void ReapChildren() {
  std::vector<InstanceRecord*> ended;
  for (auto& rec : g_instances)
    if (rec->kind == InstanceKind::Child && ChildEnded(rec.get())) ended.push_back(rec.get());
  for (InstanceRecord* rec : ended) InstanceDrop(rec);
}

StandInEntry FindStandIn(const std::string& fileName) {
  for (auto& [name, entry] : g_standIns)
    if (name == fileName) return entry;
  return nullptr;
}

HINSTANCE StartStandIn(StandInEntry entry, const std::string& fileName, const std::string& tailAnsi,
                       int nCmdShow) {
  ModuleRecord* module = ModuleFind(ModuleKind::StandIn, fileName);
  if (!module) module = ModuleMake(ModuleKind::StandIn, fileName);
  if (!module) return MODULE_NO_MEMORY;
  InstanceRecord* task = InstanceMake(InstanceKind::StandIn);
  if (!task) return MODULE_NO_MEMORY;
  task->fileName = fileName;
  task->standIn = module;
  ++module->refs;
  HINSTANCE h = task->handle;
  HTASK caller = SetCurrentTask(h);  // the entry runs as the new task
  BOOL started = entry(h, tailAnsi.c_str(), nCmdShow);
  SetCurrentTask(caller);
  if (!started) {
    StandInExit(h, 0);
    return MODULE_NO_MEMORY;
  }
  return h;  // it may have ended inside its entry already
}

// Starts a resolved program or a stand-in. args are host (UTF-8) text,
// tailAnsi the command tail a stand-in receives.
HINSTANCE Launch(std::string_view name, CharSet set, const std::vector<std::string>& argsUtf8,
                 const std::string& tailAnsi, int nCmdShow) {
  ReapChildren();
  if (StandInEntry entry = FindStandIn(ProgramFileName(name)))
    return StartStandIn(entry, ProgramFileName(name), tailAnsi, nCmdShow);
  ProgramFile file;
  HINSTANCE err = ResolveProgram(name, set, file);
  if (ModuleLoadFailed(err)) return err;
  InstanceRecord* child = InstanceMake(InstanceKind::Child);
  if (!child) return MODULE_NO_MEMORY;
  child->fileName = file.fileName;
  child->hostPath = file.hostPath;
  int e = Spawn(file.hostPath, argsUtf8, nCmdShow, child->pid);
  if (e != 0) {
    InstanceDrop(child);
    return ErrnoToModuleError(e);
  }
  return child->handle;
}

std::vector<std::string> ToUtf8(const std::vector<std::string>& words, CharSet set) {
  std::vector<std::string> out;
  for (const std::string& w : words) out.push_back(SingleByteToUtf8(w, set));
  return out;
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

}  // namespace

InstanceRecord* InstanceRecordOf(HINSTANCE h) { return HandleObject<InstanceRecord>(h, HandleKind::Instance); }

InstanceRecord* InstanceMake(InstanceKind kind) {
  auto rec = std::make_unique<InstanceRecord>();
  rec->kind = kind;
  rec->handle = AllocModuleHandle(HandleKind::Instance, rec.get());
  if (!rec->handle) return nullptr;
  g_instances.push_back(std::move(rec));
  return g_instances.back().get();
}

void InstanceDrop(InstanceRecord* rec) {
  HandleFree(rec->handle, HandleKind::Instance);
  std::erase_if(g_instances, [rec](const auto& p) { return p.get() == rec; });
}

bool ProgramFileExists(LPCSTR dosName) {
  if (!dosName) return false;
  // A registered stand-in starts as its program would.
  if (FindStandIn(ProgramFileName(dosName))) return true;
  ProgramFile file;
  return !ModuleLoadFailed(ResolveProgram(dosName, CharSet::Ansi, file));
}

HINSTANCE WinExec(LPCSTR cmdLine, int nCmdShow) {
  if (!cmdLine) return MODULE_FILE_NOT_FOUND;
  std::vector<std::string> words = SplitWords(cmdLine);
  if (words.empty()) return MODULE_FILE_NOT_FOUND;
  // The tail a stand-in sees: the line after the program's word.
  std::string_view line = TrimLeft(cmdLine);
  size_t end = 0;
  bool quoted = false;
  while (end < line.size() && (quoted || (line[end] != ' ' && line[end] != '\t'))) {
    if (line[end] == '"') quoted = !quoted;
    ++end;
  }
  std::string tail(TrimLeft(line.substr(end)));
  std::string program = words.front();
  words.erase(words.begin());
  return Launch(program, CharSet::Ansi, ToUtf8(words, CharSet::Ansi), tail, nCmdShow);
}

HINSTANCE WinExecHostArgs(std::string_view programName, std::span<const std::string> hostArgs, int nCmdShow) {
  std::string tail;
  for (const std::string& a : hostArgs) tail += (tail.empty() ? "" : " ") + a;
  return Launch(programName, CharSet::Ansi, {hostArgs.begin(), hostArgs.end()}, tail, nCmdShow);
}

int DosExecProgram(std::string_view programName, std::string_view tail, int nCmdShow) {
  if (tail.size() > size_t(kDosExecTailMax)) return DOS_BAD_NAME;
  std::string tailAnsi(tail.size(), '\0');
  OemToAnsiBuff(tail.data(), tailAnsi.data(), int(tail.size()));
  HINSTANCE h = Launch(programName, CharSet::Oem, ToUtf8(SplitWords(tail), CharSet::Oem),
                       std::string(TrimLeft(tailAnsi)), nCmdShow);
  return ModuleLoadFailed(h) ? ModuleErrorToDos(h) : DOS_OK;
}

int RunProgramAndWait(std::string_view programName, std::span<const std::string> args, int& exitCode) {
  exitCode = 0;
  ProgramFile file;
  HINSTANCE err = ResolveProgram(programName, CharSet::Ansi, file);
  if (ModuleLoadFailed(err)) return ModuleErrorToDos(err);
  pid_t pid = 0;
  int e = Spawn(file.hostPath, ToUtf8({args.begin(), args.end()}, CharSet::Ansi), kShowNormal, pid);
  if (e != 0) return ModuleErrorToDos(ErrnoToModuleError(e));
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return DOS_READ_FAULT;
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return DOS_OK;
}

int ProgramStartShowCommand() {
  const char* v = std::getenv(kShowVariable);
  if (!v || !*v) return kShowNormal;
  char* end = nullptr;
  long n = std::strtol(v, &end, 10);
  return (*end == '\0' && n >= 0 && n <= 10) ? int(n) : kShowNormal;
}

bool RegisterStandInProgram(std::string_view programName, StandInEntry entry) {
  if (programName.empty() || !entry || ModuleFilePart(programName).size() != programName.size()) return false;
  std::string fileName = ProgramFileName(programName);
  for (auto& [name, e] : g_standIns)
    if (name == fileName) {
      e = entry;
      return true;
    }
  g_standIns.emplace_back(fileName, entry);
  return true;
}

void StandInExit(HINSTANCE hInstance, int exitCode) {
  InstanceRecord* task = InstanceRecordOf(hInstance);
  if (!task || task->kind != InstanceKind::StandIn) return;
  task->exitCode = exitCode;
  if (task->standIn && task->standIn->refs > 0) --task->standIn->refs;
  InstanceDrop(task);
}

int InstanceUsage(HINSTANCE h) {
  InstanceRecord* rec = InstanceRecordOf(h);
  if (!rec) return 0;
  switch (rec->kind) {
    case InstanceKind::Child:
      if (!ChildEnded(rec)) return 1;
      InstanceDrop(rec);
      return 0;
    case InstanceKind::StandIn: return 1;
    case InstanceKind::Previous: return ProgramInstanceAlive(rec->fileName, rec->pid) ? 1 : 0;
  }
  return 0;
}

std::vector<pid_t> ChildrenRunning(const std::string& fileName) {
  ReapChildren();
  std::vector<pid_t> pids;
  for (auto& rec : g_instances)
    if (rec->kind == InstanceKind::Child && rec->fileName == fileName) pids.push_back(rec->pid);
  return pids;
}

namespace {

constexpr char kChannelVariable[] = "VELMORA_CHANNEL";
constexpr char kDrivesVariable[] = "VELMORA_DRIVES";

// The drive table as VELMORA_DRIVES gives it: every letter, an unmapped one
// as "X=" so that the started program's defaults do not bring it back. A
// root holding the list's separator cannot be written and stays unmapped.
std::string DriveList() {
  std::string list;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string root = DosDriveRoot(letter);
    if (root.find(';') != std::string::npos) root.clear();
    if (!list.empty()) list += ';';
    list += letter;
    list += '=';
    list += root;
  }
  return list;
}

}  // namespace

HINSTANCE StartProgramWithChannel(std::string_view programName, std::span<const std::string> args,
                                  ChannelProgram& program) {
  program = ChannelProgram{};
  ProgramFile file;
  HINSTANCE err = ResolveProgram(programName, CharSet::Ansi, file);
  if (ModuleLoadFailed(err)) return err;
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return MODULE_NO_MEMORY;
  pid_t pid = 0;
  int e = Spawn(file.hostPath, ToUtf8({args.begin(), args.end()}, CharSet::Ansi), kShowNormal, pid,
                {std::string(kChannelVariable) + "=" + std::to_string(kChannelDescriptor),
                 std::string(kDrivesVariable) + "=" + DriveList()},
                ends[1]);
  close(ends[1]);
  if (e != 0) {
    close(ends[0]);
    return ErrnoToModuleError(e);
  }
  program.pid = pid;
  program.channel = ends[0];
  return HINSTANCE(32);
}

bool ChannelSend(int channel, const void* bytes, std::size_t n) {
  const char* p = static_cast<const char*>(bytes);
  while (n > 0) {
    ssize_t sent = send(channel, p, n, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    p += sent;
    n -= std::size_t(sent);
  }
  return true;
}

bool ChannelReceive(int channel, void* bytes, std::size_t n) {
  char* p = static_cast<char*>(bytes);
  while (n > 0) {
    ssize_t got = recv(channel, p, n, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= std::size_t(got);
  }
  return true;
}

int EndProgramWithChannel(ChannelProgram& program, bool kill) {
  if (program.channel >= 0) close(program.channel);
  program.channel = -1;
  if (program.pid <= 0) return -1;
  if (kill) ::kill(program.pid, SIGKILL);
  int status = 0;
  pid_t r;
  while ((r = waitpid(program.pid, &status, 0)) < 0 && errno == EINTR) {
  }
  program.pid = -1;
  if (r < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int ChannelToStarter() {
  const char* v = std::getenv(kChannelVariable);
  if (!v || std::string_view(v) != std::to_string(kChannelDescriptor)) return -1;
  // A program this one starts must not hold the channel open: the starter
  // sees this program's end as the channel's.
  if (fcntl(kChannelDescriptor, F_SETFD, FD_CLOEXEC) != 0) return -1;
  return kChannelDescriptor;
}
