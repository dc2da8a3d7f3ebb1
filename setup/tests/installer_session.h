// Runs an installer as a child process with its console on pipes, the way
// a user at the keyboard would: wait for a question, answer it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace installer_test {

namespace fs = std::filesystem;

inline std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void Spit(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class Session {
 public:
  // Starts program (a host path, also its argv[0]) in cwd with the given
  // VAR=value settings added to a clean copy of the environment.
  bool Start(const fs::path& program, const fs::path& cwd, const std::vector<std::string>& settings) {
    signal(SIGPIPE, SIG_IGN);  // an answer to a program that has ended
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string_view v = *e;
      if (v.starts_with("VELMORA_") || v.starts_with("MV=") || v.starts_with("PWD=")) continue;
      env.emplace_back(v);
    }
    env.push_back("PWD=" + cwd.string());
    for (const auto& s : settings) env.push_back(s);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string argv0 = program.string();
    char* argv[] = {argv0.data(), nullptr};
    int rc = posix_spawn(&pid_, argv0.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
    return rc == 0;
  }

  // Waits until the output after the last match holds text.
  bool WaitFor(std::string_view text, int timeoutMs = 30000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      std::size_t at = output_.find(text, mark_);
      if (at != std::string::npos) {
        mark_ = at + text.size();
        return true;
      }
      int left = int(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
      if (left <= 0 || !ReadSome(left)) return false;
    }
  }

  void Send(const std::string& line) {
    std::string l = line + "\n";
    if (write(toChild_, l.data(), l.size()) != ssize_t(l.size())) ADD_FAILURE() << "answer not sent";
  }

  // Closes the input, reads the rest of the output, gives the exit code.
  int Finish() {
    if (toChild_ >= 0) close(toChild_);
    toChild_ = -1;
    while (ReadSome(60000)) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    close(fromChild_);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::string& Output() const { return output_; }

 private:
  bool ReadSome(int timeoutMs) {
    pollfd p{fromChild_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char buf[4096];
    ssize_t n = read(fromChild_, buf, sizeof buf);
    if (n <= 0) return false;
    output_.append(buf, std::size_t(n));
    return true;
  }

  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string output_;
  std::size_t mark_ = 0;
};

// Runs to the end with every answer given at once.
inline int RunWithAnswers(const fs::path& program, const fs::path& cwd, const std::vector<std::string>& settings,
                          const std::vector<std::string>& answers, std::string& output) {
  Session s;
  if (!s.Start(program, cwd, settings)) return -1;
  for (const auto& a : answers) s.Send(a);
  int rc = s.Finish();
  output = s.Output();
  return rc;
}

}  // namespace installer_test
