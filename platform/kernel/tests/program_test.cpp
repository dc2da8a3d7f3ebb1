// Starting programs: exit codes, arguments passed as they are, the
// directories searched, stand-in programs run as tasks, and the instances
// seen across processes.
#include "platform/program.h"
#include "platform/environ.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/dospath.h"
#include "platform/module.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Polls an instance as the grammar-checker launch does, until it has ended.
bool WaitEnded(HINSTANCE h) {
  for (int i = 0; i < 1000; ++i) {
    if (GetModuleUsage(h) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool WaitExists(const fs::path& p) {
  for (int i = 0; i < 1000 && !fs::exists(p); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return fs::exists(p);
}

struct StandInCall {
  HINSTANCE instance;
  std::string tail;
  int show;
};
std::vector<StandInCall> g_calls;

BOOL SpellEntry(HINSTANCE h, LPCSTR tail, int show) {
  g_calls.push_back({h, tail, show});
  return TRUE;
}
BOOL RefusingEntry(HINSTANCE, LPCSTR, int) { return FALSE; }
BOOL OneShotEntry(HINSTANCE h, LPCSTR, int) {
  StandInExit(h, 0);
  return TRUE;
}

}  // namespace

class Programs : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vlm-programs-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "root" / "WINDOWS" / "SYSTEM");
    fs::create_directories(dir / "run");
    setenv("VELMORA_ROOT", (dir / "root").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    DosDrivesInit();
    SetProgramDirectory(VLM_PROGRAM_DIR);
    g_calls.clear();
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(Programs, StartedAndWaitedForWithTheExitCode) {
  for (int expected : {0, 7, 98}) {
    int code = -1;
    std::vector<std::string> args{"exit", std::to_string(expected)};
    EXPECT_EQ(RunProgramAndWait("VLMTPROG.EXE", args, code), DOS_OK);
    EXPECT_EQ(code, expected);
  }
  int code = -1;
  // A child gets the standard streams, not the files its parent holds open.
  fs::path held = dir / "held";
  // A high number, so that the child's own files cannot take it.
  int raw = open(held.c_str(), O_CREAT | O_WRONLY, 0600);
  int fd = dup2(raw, 200);
  close(raw);
  ASSERT_EQ(fd, 200);
  std::vector<std::string> askFd{"fd", (dir / "fd.txt").string(), std::to_string(fd)};
  EXPECT_EQ(RunProgramAndWait("VLMTPROG", askFd, code), DOS_OK);
  close(fd);
  EXPECT_EQ(ReadFile(dir / "fd.txt"), "0\n");
  std::vector<std::string> none;
  EXPECT_EQ(RunProgramAndWait("NOPROG", none, code), DOS_FILE_NOT_FOUND);
  EXPECT_EQ(RunProgramAndWait("C:\\NOWHERE\\VLMTPROG", none, code), DOS_PATH_NOT_FOUND);
}

TEST_F(Programs, AProgramWithAChannelHasTheDrivesAsTheyAreAndItsCrashEndsTheChannel) {
  // A mapping made now, after this process started, and one taken away.
  fs::create_directories(dir / "q");
  ASSERT_TRUE(DosMapDrive('Q', (dir / "q").string()));
  const std::string home = DosDriveRoot('H');
  ASSERT_FALSE(home.empty()) << "mapped by default";
  ASSERT_TRUE(DosMapDrive('H', ""));
  ChannelProgram program;
  ASSERT_EQ(StartProgramWithChannel("VLMTPROG.EXE", std::vector<std::string>{"channel"}, program), HINSTANCE(32));
  ASSERT_TRUE(ChannelSend(program.channel, "D", 1));
  std::string roots[2];
  for (std::string& root : roots) {
    unsigned char n = 0;
    ASSERT_TRUE(ChannelReceive(program.channel, &n, 1));
    root.assign(n, '\0');
    ASSERT_TRUE(ChannelReceive(program.channel, root.data(), n));
  }
  DosMapDrive('H', home);
  EXPECT_EQ(fs::path(roots[0]), fs::canonical(dir / "q"));
  EXPECT_EQ(roots[1], "") << "a drive unmapped here is unmapped there";
  char closed = 0;
  ASSERT_TRUE(ChannelSend(program.channel, "C", 1));
  ASSERT_TRUE(ChannelReceive(program.channel, &closed, 1));
  EXPECT_EQ(closed, 1) << "what it starts does not hold the channel";
  // Its crash is the channel's end: a send does not raise SIGPIPE here.
  ASSERT_TRUE(ChannelSend(program.channel, "K", 1));
  EXPECT_FALSE(ChannelReceive(program.channel, &closed, 1));
  EXPECT_FALSE(ChannelSend(program.channel, std::string(1 << 20, 'x').data(), 1 << 20));
  EXPECT_EQ(EndProgramWithChannel(program, false), 128 + SIGSEGV);
  EXPECT_EQ(program.channel, -1);
  DosMapDrive('Q', "");
  // A program that is not there starts nothing.
  EXPECT_EQ(StartProgramWithChannel("NOPROG.EXE", std::vector<std::string>{}, program), MODULE_FILE_NOT_FOUND);
}

TEST_F(Programs, ArgumentsPassAsLiteralTextNeverThroughAShell) {
  fs::path out = dir / "args.txt";
  fs::path planted = dir / "planted";
  std::string line = "VLMTPROG args " + out.string() + " \"two words\" ;touch${IFS}" + planted.string() +
                     " $(touch\t" + planted.string() + ")|`id` * >x";
  HINSTANCE h = WinExec(line.c_str(), 3);
  ASSERT_GT(h, 32) << h;
  ASSERT_TRUE(WaitEnded(h));
  EXPECT_EQ(ReadFile(out), "3\ntwo words\n;touch${IFS}" + planted.string() + "\n$(touch\n" + planted.string() +
                               ")|`id`\n*\n>x\n");
  EXPECT_FALSE(fs::exists(planted));
  EXPECT_FALSE(fs::exists(fs::current_path() / "x"));

  // The same through the exec call, whose tail is bounded.
  fs::path out2 = dir / "exec.txt";
  std::string tail = "args " + out2.string() + " a&&b";
  ASSERT_EQ(DosExecProgram("VLMTPROG.EXE", tail, 1), DOS_OK);
  ASSERT_TRUE(WaitExists(out2));
  for (int i = 0; i < 100 && ReadFile(out2) != "1\na&&b\n"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ReadFile(out2), "1\na&&b\n");
  EXPECT_EQ(DosExecProgram("VLMTPROG.EXE", std::string(kDosExecTailMax + 1, 'x'), 1), DOS_BAD_NAME);
  EXPECT_EQ(DosExecProgram("NOPROG.EXE", "", 1), DOS_FILE_NOT_FOUND);

  // An argument vector of host text goes over word for word: blanks,
  // quotes and letters outside ASCII stay in their argument.
  fs::path out3 = dir / "vector.txt";
  std::vector<std::string> hostArgs{"args", out3.string(), "/tmp/a b/\"q\".vlm", "caf\xc3\xa9 \\x"};
  HINSTANCE v = WinExecHostArgs("VLMTPROG", hostArgs, 3);
  ASSERT_GT(v, 32) << v;
  ASSERT_TRUE(WaitEnded(v));
  EXPECT_EQ(ReadFile(out3), "3\n/tmp/a b/\"q\".vlm\ncaf\xc3\xa9 \\x\n");
}

TEST_F(Programs, NeverStartedFromTheCurrentDirectory) {
  fs::path work = dir / "root" / "WORK";
  fs::create_directories(work);
  fs::copy_file(fs::path(VLM_PROGRAM_DIR) / "vlmtprog", work / "vlmtcwd");
  fs::copy_file(fs::path(VLM_PROGRAM_DIR) / "vlmtprog", work / "VLMTCWD.EXE");
  ASSERT_EQ(DosChangeDirectory("C:\\WORK"), DOS_OK);
  fs::path hostCwd = fs::current_path();
  fs::current_path(work);
  EXPECT_EQ(WinExec("VLMTCWD exit 0", 1), MODULE_FILE_NOT_FOUND);
  EXPECT_EQ(WinExec("WORK\\VLMTCWD exit 0", 1), MODULE_PATH_NOT_FOUND);
  EXPECT_EQ(WinExec("./vlmtcwd exit 0", 1), MODULE_PATH_NOT_FOUND);
  fs::current_path(hostCwd);
  // Fully qualified, it is that file.
  int code = -1;
  std::vector<std::string> args{"exit", "5"};
  EXPECT_EQ(RunProgramAndWait("C:\\WORK\\VLMTCWD.EXE", args, code), DOS_OK);
  EXPECT_EQ(code, 5);
  EXPECT_EQ(WinExec("", 1), MODULE_FILE_NOT_FOUND);
  EXPECT_EQ(WinExec("   ", 1), MODULE_FILE_NOT_FOUND);
}

TEST_F(Programs, StandInProgramsRunAsTasksOfTheCaller) {
  ASSERT_TRUE(RegisterStandInProgram("VLMSPELL.EXE", SpellEntry));
  EXPECT_EQ(GetModuleHandle("VLMSPELL.EXE"), 0);
  HINSTANCE h = WinExec("VLMSPELL   /x \"a b\"", 7);
  ASSERT_GT(h, 32);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].instance, h);
  EXPECT_EQ(g_calls[0].tail, "/x \"a b\"");
  EXPECT_EQ(g_calls[0].show, 7);
  EXPECT_STREQ(ModuleKeyOf(h), "VLMSPELL.EXE");
  HMODULE module = GetModuleHandle("vlmspell.exe");
  EXPECT_GT(module, 32);
  EXPECT_EQ(GetModuleUsage(h), 1);

  // Through the exec call, found by the file part of its name.
  ASSERT_EQ(DosExecProgram("C:\\VELMORA\\VLMSPELL.EXE", "", 1), DOS_OK);
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[1].tail, "");
  EXPECT_EQ(GetModuleUsage(module), 2);

  StandInExit(h, 0);
  EXPECT_EQ(GetModuleUsage(h), 0);
  EXPECT_EQ(GetModuleUsage(module), 1);
  StandInExit(g_calls[1].instance, 0);
  EXPECT_EQ(GetModuleHandle("VLMSPELL.EXE"), 0);

  ASSERT_TRUE(RegisterStandInProgram("VLMHYPH", RefusingEntry));
  EXPECT_TRUE(ModuleLoadFailed(WinExec("VLMHYPH.EXE", 1)));
  EXPECT_EQ(GetModuleHandle("VLMHYPH.EXE"), 0);
  ASSERT_TRUE(RegisterStandInProgram("VLMONCE.EXE", OneShotEntry));
  HINSTANCE once = WinExec("VLMONCE", 1);
  EXPECT_GT(once, 32);
  EXPECT_EQ(GetModuleUsage(once), 0);
  EXPECT_FALSE(RegisterStandInProgram("C:\\X\\VLMSPELL.EXE", SpellEntry));
}

TEST_F(Programs, AnotherInstanceIsSeenAcrossProcesses) {
  fs::path ready = dir / "ready";
  fs::path prev = dir / "prev.txt";
  std::vector<std::string> askPrev{"prev", prev.string()};
  int code = -1;
  ASSERT_EQ(RunProgramAndWait("VLMTPROG", askPrev, code), DOS_OK);
  EXPECT_EQ(ReadFile(prev), "0\n");
  EXPECT_EQ(GetModuleHandle("VLMTPROG.EXE"), 0);

  HINSTANCE first = WinExec(("VLMTPROG hold " + ready.string()).c_str(), 1);
  ASSERT_GT(first, 32);
  ASSERT_TRUE(WaitExists(ready));
  // The child is known by its DOS name beside its host file.
  fs::create_directories(dir / "root" / "VELMORA");
  fs::copy_file(fs::path(VLM_PROGRAM_DIR) / "vlmtprog", dir / "root" / "VELMORA" / "vlmtprog");
  HINSTANCE installed = WinExec("C:\\VELMORA\\VLMTPROG exit 0", 1);
  char installedName[80];
  ASSERT_GT(GetModuleFileName(installed, installedName, sizeof installedName), 0);
  EXPECT_STREQ(installedName, "C:\\VELMORA\\VLMTPROG.EXE");
  ASSERT_TRUE(WaitEnded(installed));
  HMODULE running = GetModuleHandle("VLMTPROG.EXE");
  EXPECT_GT(running, 32);
  EXPECT_EQ(GetModuleHandle("VLMTPROG"), running);
  EXPECT_EQ(GetModuleUsage(running), 1);
  char name[80];
  EXPECT_EQ(GetModuleFileName(running, name, sizeof name), 0);  // another process's file is not ours to name

  ASSERT_EQ(RunProgramAndWait("VLMTPROG", askPrev, code), DOS_OK);
  EXPECT_EQ(ReadFile(prev), "1 1 VLMTPROG.EXE\n");

  fs::remove(ready);
  ASSERT_TRUE(WaitEnded(first));
  EXPECT_EQ(GetModuleUsage(running), 0);
  EXPECT_EQ(GetModuleHandle("VLMTPROG.EXE"), 0);
  ASSERT_EQ(RunProgramAndWait("VLMTPROG", askPrev, code), DOS_OK);
  EXPECT_EQ(ReadFile(prev), "0\n");

  // A trace left by an instance that crashed is not a running instance.
  std::string runtime;
  ASSERT_TRUE(VelmoraRuntimeDir(runtime));
  fs::path stale = fs::path(runtime) / "instances" / "VLMTPROG.EXE.999999";
  std::ofstream(stale) << "";
  EXPECT_EQ(GetModuleHandle("VLMTPROG.EXE"), 0);
  EXPECT_FALSE(fs::exists(stale));
}

TEST_F(Programs, TheRuntimeDirectoryIsPrivate) {
  std::string runtime;
  ASSERT_TRUE(VelmoraRuntimeDir(runtime));
  EXPECT_EQ(runtime, (dir / "run" / "velmora").string());
  struct stat st;
  ASSERT_EQ(stat(runtime.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Opened to others, it is no longer trusted.
  chmod(runtime.c_str(), 0777);
  EXPECT_FALSE(VelmoraRuntimeDir(runtime));
  chmod(runtime.c_str(), 0700);

  // A link put in its place is refused, not followed.
  fs::remove_all(runtime);
  fs::create_directories(dir / "elsewhere");
  fs::create_directory_symlink(dir / "elsewhere", runtime);
  EXPECT_FALSE(VelmoraRuntimeDir(runtime));
}

// The launch of the grammar checker asks for "<dir>SNTW.EXE" where the
// host file is "sntw": a directory search would never find it.
TEST_F(Programs, ProgramFileExistsFindsTheHostFileOfADosProgramName) {
  fs::create_directories(dir / "root" / "SNT");
  fs::path host = dir / "root" / "SNT" / "sntw";
  std::ofstream(host) << "#!/bin/sh\n";
  fs::permissions(host, fs::perms::owner_all);
  fs::path data = dir / "root" / "SNT" / "snt.dic";
  std::ofstream(data) << "x";
  struct Case {
    const char* name;
    bool exists;
  } cases[] = {
      {"C:\\SNT\\SNTW.EXE", true},  {"c:\\snt\\sntw.exe", true}, {"C:\\SNT\\SNTW", true},
      {"C:\\SNT\\SNT.DIC", false},  // not runnable
      {"C:\\SNT\\OTHER.EXE", false}, {"C:\\NOWHERE\\SNTW.EXE", false},
      {"NOSUCH.EXE", false},
      {"VLMTPROG.EXE", true},        // a bare name is looked for where programs are
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgramFileExists(c.name), c.exists) << c.name;
  EXPECT_FALSE(ProgramFileExists(nullptr));
}
