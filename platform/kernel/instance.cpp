// This program's module and instance, and the running instances of every
// program of the user, kept in the per-user runtime directory: one file
// "<MODULE>.<pid>" per running instance, held under a write lock for the
// life of its process, so that a crashed instance leaves no false trace.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>

#include "kernel/module_records.h"
#include "platform/handles.h"
#include "platform/program.h"

namespace {

ModuleRecord* g_program = nullptr;
std::string g_pendingName;
// The registration of this instance: its locked file, and the instance
// that was running before it.
int g_instanceFd = -1;
std::string g_instancePath;
std::string g_registeredName;
pid_t g_prevPid = 0;
InstanceRecord* g_prev = nullptr;

std::string DefaultProgramName() {
  std::string exe = ExecutablePath();
  std::string name = exe.substr(exe.rfind('/') + 1);
  if (name.empty()) name = "PROGRAM";
  name = ModuleNameUpper(name);
  if (name.find('.') == std::string::npos) name += ".EXE";
  return name;
}

bool ValidProgramName(std::string_view name) {
  return !name.empty() && name.size() <= 79 && name.front() != '.' &&
         name.find_first_of("\\/:") == std::string_view::npos;
}

// A directory of our own: made with mode 0700, a plain directory (not a
// link) owned by this user, with no access for anyone else.
bool OwnDirectory(const std::string& dir) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
  if ((st.st_mode & 077) != 0 && chmod(dir.c_str(), 0700) != 0) return false;
  return true;
}

bool InstancesDirectory(std::string& dir) {
  if (!RuntimeDirectory(dir)) return false;
  dir += "/instances";
  return OwnDirectory(dir);
}

bool HeldByOther(int fd) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  return fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

// Processes running a program, found by their locked files; stale files
// of instances that ended without cleaning up are removed on the way.
std::vector<pid_t> RegisteredInstances(const std::string& fileName) {
  std::vector<pid_t> pids;
  std::string dir;
  if (!InstancesDirectory(dir)) return pids;
  DIR* d = opendir(dir.c_str());
  if (!d) return pids;
  std::string prefix = fileName + ".";
  while (dirent* e = readdir(d)) {
    std::string_view name = e->d_name;
    if (name.substr(0, prefix.size()) != prefix) continue;
    std::string_view digits = name.substr(prefix.size());
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) continue;
    pid_t pid = pid_t(std::strtol(std::string(digits).c_str(), nullptr, 10));
    std::string path = dir + "/" + std::string(name);
    if (path == g_instancePath) {
      // Our own file: opening and closing it would drop our lock.
      pids.push_back(pid);
      continue;
    }
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    if (HeldByOther(fd))
      pids.push_back(pid);
    else
      unlink(path.c_str());
    close(fd);
  }
  closedir(d);
  return pids;
}

void Unregister() {
  if (g_instanceFd < 0) return;
  unlink(g_instancePath.c_str());
  close(g_instanceFd);
  g_instanceFd = -1;
  g_instancePath.clear();
  g_registeredName.clear();
}

// Registers this process as an instance of its program and notes the one
// that was running before. A module lock keeps two instances starting at
// once from both seeing themselves as the first.
void Register(const std::string& fileName) {
  if (g_registeredName == fileName) return;
  Unregister();
  g_prevPid = 0;
  if (g_prev) {
    InstanceDrop(g_prev);
    g_prev = nullptr;
  }
  std::string dir;
  if (!InstancesDirectory(dir)) return;
  std::string lockPath = dir + "/" + fileName + ".lock";
  int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd < 0) return;
  while (flock(lockFd, LOCK_EX) != 0 && errno == EINTR) {
  }
  std::vector<pid_t> running = RegisteredInstances(fileName);
  if (!running.empty()) g_prevPid = *std::min_element(running.begin(), running.end());

  // Locked first under a private name, then renamed into place: a file
  // under its final name is always held while its process runs.
  std::string pid = std::to_string(getpid());
  std::string fresh = dir + "/" + pid + ".new";
  std::string path = dir + "/" + fileName + "." + pid;
  int fd = open(fresh.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (fcntl(fd, F_SETLK, &fl) == 0 && rename(fresh.c_str(), path.c_str()) == 0) {
      g_instanceFd = fd;
      g_instancePath = path;
      g_registeredName = fileName;
    } else {
      close(fd);
      unlink(fresh.c_str());
    }
  }
  flock(lockFd, LOCK_UN);
  close(lockFd);
}

}  // namespace

std::string ExecutablePath() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

bool RuntimeDirectory(std::string& hostDir) {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && xdg[0] == '/')
    hostDir = std::string(xdg) + "/velmora";
  else
    hostDir = "/tmp/velmora-" + std::to_string(getuid());
  return OwnDirectory(hostDir);
}

ModuleRecord* ProgramModule() {
  if (!g_program) {
    g_program = ModuleMake(ModuleKind::Program, g_pendingName.empty() ? DefaultProgramName() : g_pendingName);
    if (g_program) g_program->hostPath = ExecutablePath();
  }
  return g_program;
}

bool ProgramSetModuleName(std::string_view dosName) {
  if (!ValidProgramName(dosName)) return false;
  g_pendingName = ModuleNameUpper(dosName);
  if (g_program) g_program->fileName = g_pendingName;
  Register(g_pendingName);
  return true;
}

HINSTANCE ProgramInstance() {
  ModuleRecord* program = ProgramModule();
  if (!program) return 0;
  Register(program->fileName);
  return program->handle;
}

HINSTANCE ProgramPrevInstance() {
  ProgramInstance();
  if (!g_prevPid) return 0;
  if (!g_prev) {
    g_prev = InstanceMake(InstanceKind::Previous);
    if (!g_prev) return 0;
    g_prev->pid = g_prevPid;
    g_prev->fileName = g_registeredName;
  }
  return g_prev->handle;
}

bool ProgramInstanceAlive(const std::string& fileName, pid_t pid) {
  std::vector<pid_t> pids = RegisteredInstances(fileName);
  return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

int ProgramRunningCount(const std::string& fileName) {
  std::vector<pid_t> pids = RegisteredInstances(fileName);
  for (pid_t pid : ChildrenRunning(fileName)) pids.push_back(pid);
  ModuleRecord* program = ProgramModule();
  if (program && program->fileName == fileName) pids.push_back(getpid());
  std::sort(pids.begin(), pids.end());
  return int(std::unique(pids.begin(), pids.end()) - pids.begin());
}
