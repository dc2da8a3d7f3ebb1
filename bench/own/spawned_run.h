// A program run as its own process for a benchmark: its wall time, the
// peak resident memory of it and the children it waited for, and how it
// ended; the median of several runs.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace spawned {

struct Run {
  double ms = -1;
  long peakKb = 0;
  bool exited = false;  // ended by itself, not by a signal
  int code = -1;        // its exit code when it exited
  bool ok() const { return exited && code == 0; }
};

// The program (argv[0], a host path) with its output thrown away.
inline Run Spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Run r;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    r.peakKb = usage.ru_maxrss;
    r.exited = WIFEXITED(status);
    r.code = r.exited ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return r;
}

// The run of median time, with the median peak; a run that did not end as
// ended(run) wants makes the whole a failure (ms -1).
template <typename Ended>
Run Median(std::vector<Run> runs, Ended ended) {
  for (const Run& r : runs)
    if (!ended(r)) return Run{};
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.ms < b.ms; });
  Run m = runs[runs.size() / 2];
  std::vector<long> peaks;
  for (const Run& r : runs) peaks.push_back(r.peakKb);
  std::sort(peaks.begin(), peaks.end());
  m.peakKb = peaks[peaks.size() / 2];
  return m;
}

inline Run Median(std::vector<Run> runs) {
  return Median(std::move(runs), [](const Run& r) { return r.ok(); });
}

}  // namespace spawned
