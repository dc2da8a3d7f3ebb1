// An X server of a test's own (Xvfb), for the tests of the SDL screen.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

// Where name is found on $PATH, or "" when it is not there.
inline std::string OnPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= p.size();) {
    std::size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::string candidate = p.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

inline void StopXServer(pid_t server) {
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
}

// Starts the server program xvfb on a display number it picks itself and
// writes to a pipe; the number, or "" when the server did not start.
inline std::string StartXServer(const std::string& xvfb, pid_t& server) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  std::string fd = std::to_string(fds[1]);
  const char* argv[] = {xvfb.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp", nullptr};
  server = 0;
  int spawned = posix_spawn(&server, xvfb.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ);
  close(fds[1]);
  std::string number;
  char c;
  while (spawned == 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (spawned == 0 && number.empty()) StopXServer(server);
  return number;
}
