// A test's part run in a new process of the test binary.
#include "testsupport/fresh_process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace testsupport {

namespace {
// The current test is run again by forking and executing this same binary, filtered to that one
// test, with an environment variable telling the new process that it is the inner run.
constexpr const char* kMarker = "VLM_FRESH_PROCESS";
}

bool InFreshProcess() { return getenv(kMarker) != nullptr; }

int RunTestInFreshProcess(const EnvList& env) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!info) return -1;
  std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    setenv(kMarker, "1", 1);
    char self[] = "/proc/self/exe";
    char* argv[] = {self, filter.data(), nullptr};
    execv(self, argv);
    // Reached only when execv fails; _exit ends the forked copy without running the exit handlers
    // it inherited.
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testsupport
