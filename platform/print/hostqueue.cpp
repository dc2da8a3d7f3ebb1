// Host print queues: a finished job file handed to the host's spooler
// (lp, else lpr) with an argument vector, never through a shell.
#include "print/hostqueue.h"

#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace print {
namespace {

bool IsDevicePort(const std::string& name) {
  static const char* const kDevices[] = {"LPT1", "LPT2", "LPT3", "LPT4", "COM1", "COM2", "COM3", "COM4", "PRN"};
  for (const char* d : kDevices) {
    if (strcasecmp(name.c_str(), d) == 0) return true;
  }
  return false;
}

}  // namespace

bool QueueOfPort(const std::string& port, std::string& queue) {
  if (port.size() < 3 || port.back() != ':') return false;
  std::string name = port.substr(0, port.size() - 1);
  if (IsDevicePort(name)) {
    queue.clear();  // the host's default queue
    return true;
  }
  if (strcasecmp(name.c_str(), "FILE") == 0 || name.size() > 127 || name[0] == '-') return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return false;
  }
  queue = name;
  return true;
}

std::string FindSpooler() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (const char* program : {"lp", "lpr"}) {
    size_t at = 0;
    while (at <= dirs.size()) {
      size_t end = dirs.find(':', at);
      if (end == std::string::npos) end = dirs.size();
      std::string dir = dirs.substr(at, end - at);
      if (!dir.empty()) {
        std::string candidate = dir + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
      }
      at = end + 1;
    }
  }
  return {};
}

bool SpoolFile(const std::string& spooler, const std::string& queue, const std::string& title,
               const std::string& file) {
  bool lpr = spooler.size() >= 3 && spooler.compare(spooler.size() - 3, 3, "lpr") == 0;
  std::vector<std::string> args{spooler};
  if (!queue.empty()) {
    args.push_back(lpr ? "-P" : "-d");
    args.push_back(queue);
  }
  // The title is the program's (a document path): one argument, whatever
  // it holds, and never an option of its own.
  std::string name = title.empty() ? "Velmora" : title;
  args.push_back(lpr ? "-T" : "-t");
  args.push_back(name);
  args.push_back(file);  // an absolute path: never taken for an option
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, spooler.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace print
