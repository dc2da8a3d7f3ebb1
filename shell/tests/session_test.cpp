// The real program beside others: the end of the host session (status 0
// on SIGTERM, and once the frame window agreed to end nothing runs on the
// closed document, even when the session goes on after all), a second
// instance, and the lock that keeps another process from writing an open
// document on a network drive.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "docfile/save.h"
#include "engine/documenttext.h"
#include "platform/dosfile.h"
#include "platform/strings.h"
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

// The network lock: a document on a network drive is marked read-only
// while it is open, so that another process of the program opens it
// protected; the program's own saves write through the mark, a save
// under another name moves it, and the close takes it away.
TEST_F(Program, ADocumentOnANetworkDriveIsLockedWhileOpenAndAnotherProcessOpensItProtected) {
  namespace fs = std::filesystem;
  std::string doc = Sample("links.vlm");
  fs::path file = dir / "root" / "DOCS" / "links.vlm";
  auto locked = [](const fs::path& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
  };
  SetRemoteHostDirForTesting((dir / "root" / "DOCS").string());
  ASSERT_TRUE(Start(doc));
  EXPECT_FALSE(Pump());
  EXPECT_TRUE(DocumentFile.DocumentFlags & kDocumentNetworkLock);
  EXPECT_TRUE(locked(file));

  // Another process finds it protected (and, printing, tells it on its
  // standard error); its lock stays.
  std::string errors;
  int code = RunProgram({"-p", file.string()}, errors);
  EXPECT_TRUE(code == 0 || code == 1) << code;
  EXPECT_NE(errors.find("is currently protected.  You cannot save any changes to it."), std::string::npos) << errors;
  EXPECT_TRUE(locked(file));

  // Its own save writes the file and keeps the lock.
  auto before = fs::last_write_time(file);
  MarkDocumentModified();
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdSave, CommandFromMenu()), 1);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_EQ(DocumentText.DocumentModified, 0);
  EXPECT_NE(fs::last_write_time(file), before);
  EXPECT_TRUE(locked(file));
  EXPECT_TRUE(DocumentFile.DocumentFlags & kDocumentNetworkLock);

  // Saved under a name on a local disk: the old file is free, the new one
  // is not locked.
  fs::create_directories(dir / "root" / "LOCAL");
  lstrcpyn(DocumentFile.SaveTargetName, "C:\\LOCAL\\COPY.VLM", sizeof DocumentFile.SaveTargetName);
  EXPECT_TRUE(SaveDocument(true, false));
  EXPECT_FALSE(locked(file));
  EXPECT_FALSE(locked(dir / "root" / "LOCAL" / "COPY.VLM"));
  EXPECT_FALSE(DocumentFile.DocumentFlags & kDocumentNetworkLock);

  // Back on the network drive it is locked again, and the close frees it.
  lstrcpyn(DocumentFile.SaveTargetName, doc.c_str(), sizeof DocumentFile.SaveTargetName);
  DefaultBox.MessageAnswer = kIdYes;  // it exists: overwrite
  EXPECT_TRUE(SaveDocument(true, false));
  DefaultBox.MessageAnswer = kIdOk;
  EXPECT_TRUE(locked(file));
  CloseFrameWindow();
  EXPECT_TRUE(Pump());
  EXPECT_FALSE(locked(file));
  SetRemoteHostDirForTesting("");
}
