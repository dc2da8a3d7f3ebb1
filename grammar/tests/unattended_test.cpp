// The real checker started without a display: nobody can see a window or
// answer a box, so what it would show goes to the standard error, each box
// takes the answer that changes nothing, and once nothing waits the
// program ends with a non-zero status, the document untouched.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "checker_fixture.h"

namespace {

struct Outcome {
  int status = -1;  // the exit code; -1 when it did not end by itself
  std::string errors;
};

// The real program on these arguments with the environment changed as
// given (an empty value unsets), until it ends; one that still runs after
// a minute is killed and reported as not ending.
Outcome RunChecker(const std::vector<std::string>& args, const std::vector<std::pair<const char*, const char*>>& env) {
  Outcome run;
  std::string program = std::string(VLM_PROGRAM_DIR) + "/sntw";
  int fds[2];
  if (pipe(fds) != 0) return run;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    for (auto [name, value] : env) {
      if (*value)
        setenv(name, value, 1);
      else
        unsetenv(name);
    }
    std::vector<char*> argv{const_cast<char*>("sntw")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    alarm(60);  // a program that never ends is the fault; the test ends anyway
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(fds[1]);
  char buffer[512];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) run.errors.append(buffer, std::size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

TEST_F(Checker, WithoutADisplayTheMessagesGoToTheStandardErrorAndTheProgramEnds) {
  Put(Doc("GOOD.TXT"), "The dog runs home. It is late.\n");
  std::string before = Get(Doc("GOOD.TXT"));
  const std::vector<std::pair<const char*, const char*>> headless = {{"VELMORA_DISPLAY", "headless"}};
  const std::vector<std::pair<const char*, const char*>> noDisplay = {
      {"VELMORA_DISPLAY", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
  struct Case {
    std::vector<std::string> args;
    const std::vector<std::pair<const char*, const char*>>& env;
    std::string said;
  } cases[] = {
      {{"-Q"}, headless, "Invalid start up command line switch. Ignored. /Q"},
      {{"-I", Doc("NOSUCH.TXT")}, headless, "Could not find C:\\DOCS\\NOSUCH.TXT"},
      {{"-I", Doc("NOSUCH.TXT")}, noDisplay, "Could not find C:\\DOCS\\NOSUCH.TXT"},
      // A check asked for: nobody to choose the document.
      {{"-G"}, headless, "Select a file to proofread"},
      // A document checked: nobody to answer, the check is dropped.
      {{"-I", Doc("GOOD.TXT"), "-G"}, noDisplay, "Syntelle: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    Outcome run = RunChecker(c.args, c.env);
    EXPECT_NE(run.status, -1) << "the program ends by itself";
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.errors.find("Syntelle: "), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(c.said), std::string::npos) << run.errors;
  }
  EXPECT_EQ(Get(Doc("GOOD.TXT")), before);
  EXPECT_FALSE(HostExists(Doc("GOOD.$$g"))) << "the unfinished output goes";
  EXPECT_FALSE(HostExists(Doc("GOOD.gbk")));
}

}  // namespace
