// The end of the host session: the real program ends with status 0 on
// SIGTERM, and once the frame window agreed to end nothing runs on the
// closed document, even when the session goes on after all.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "program_fixture.h"

namespace {

// Whether the process catches SIGTERM yet (its handler is installed).
bool CatchesTerm(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
  return false;
}

}  // namespace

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
