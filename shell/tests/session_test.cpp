// The end of the host session: the real program ends with status 0 on
// SIGTERM, and once the frame window agreed to end nothing runs on the
// closed document, even when the session goes on after all.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "program_fixture.h"
#include "view/viewstate.h"

namespace {

// Whether the process catches SIGTERM yet (its handler is installed).
bool CatchesTerm(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
  return false;
}

// Runs the real program on these arguments until it ends; its exit code,
// what it wrote to stderr in errors.
int RunProgram(const std::vector<std::string>& args, std::string& errors) {
  std::string program = std::string(VLM_PROGRAM_DIR) + "/velmora";
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 2);
    close(fds[0]);
    std::vector<char*> argv{const_cast<char*>("velmora")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    setenv("VELMORA_DISPLAY", "headless", 1);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(fds[1]);
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) errors.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST_F(Program, AnArgumentTheSystemCannotNameEndsTheProgramBeforeAnyWindow) {
  std::string errors;
  std::string longName = (dir / "root" / std::string(120, 'x')).string();
  EXPECT_EQ(RunProgram({longName}, errors), 2);
  EXPECT_NE(errors.find("velmora: "), std::string::npos) << errors;
  EXPECT_NE(errors.find(std::string(120, 'x').substr(0, 40)), std::string::npos) << errors;
}

TEST_F(Program, AgreeingToEndTheSessionClosesTheDocumentAndStopsEveryCommand) {
  ASSERT_TRUE(Start(Sample("full.vlm")));
  EXPECT_TRUE(Residency.BodyLoading);
  EXPECT_TRUE(SendMessage(Frame.Window, WM_QUERYENDSESSION, 0, 0));
  EXPECT_EQ(DocumentFile.DocumentName[0], 0);
  EXPECT_FALSE(Residency.BodyLoading);
  // A posted step of the load and a command find nothing to run on.
  int dispatched = Frame.CommandsDispatched;
  PostMessage(Frame.Window, AM_LOAD_NEXT, 0, 0);
  PostMessage(Frame.Window, WM_COMMAND, kCmdExit, 0);
  EXPECT_FALSE(Pump());
  EXPECT_EQ(Frame.CommandsDispatched, dispatched);
  EXPECT_TRUE(IsWindow(Frame.Window));
  // A paint of the view and a tick of its timer touch nothing of the
  // closed document, and the timer is stopped.
  EXPECT_FALSE(Frame.ReflowTimerRunning);
  InvalidateRect(View.LayoutWindow, nullptr, TRUE);
  UpdateWindow(View.LayoutWindow);
  SendMessage(View.LayoutWindow, WM_TIMER, kReflowTimer, 0);
  EXPECT_FALSE(Pump());
  // The session goes on after all: the program ends without asking.
  SendMessage(Frame.Window, WM_ENDSESSION, FALSE, 0);
  EXPECT_TRUE(Pump());
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(Program, TheRealProgramOnADocumentEndsWithStatusZeroOnSigterm) {
  std::string doc = Sample("full.vlm");
  Sample("full.sty");
  std::string host = (dir / "root" / "DOCS" / "full.vlm").string();
  std::string program = std::string(VLM_PROGRAM_DIR) + "/velmora";
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("VELMORA_DISPLAY", "headless", 1);
    execl(program.c_str(), "velmora", host.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  while (!CatchesTerm(pid)) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) FAIL() << "velmora ended before it ran: " << status;
    usleep(1000);
  }
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A second instance is a second process: it registers its own classes,
// makes its own frame window and child windows, and both end on SIGTERM.
TEST_F(Program, ASecondInstanceRunsBesideTheFirstWithItsOwnWindows) {
  std::string host = (dir / "root" / "DOCS").string();
  Sample("full.vlm");
  std::string program = std::string(VLM_PROGRAM_DIR) + "/velmora";
  pid_t pids[2];
  for (pid_t& pid : pids) {
    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setenv("VELMORA_DISPLAY", "headless", 1);
      execl(program.c_str(), "velmora", (host + "/full.vlm").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // The second starts while the first runs.
    while (!CatchesTerm(pid)) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) FAIL() << "velmora ended before it ran: " << status;
      usleep(1000);
    }
  }
  for (pid_t pid : pids) {
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}
