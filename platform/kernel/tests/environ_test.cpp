// The DOS environment made from AUTOEXEC.BAT and the host's, and the fatal
// exit.
#include "platform/environ.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/dospath.h"

namespace fs = std::filesystem;

namespace {

// Checks the DOS environment that DosGetEnv and GetDOSEnvironment serve, and the fatal exit. SetUp
// makes a directory named by process id the C: root and plants host variables; a test then writes
// an AUTOEXEC.BAT there and must call DosEnvironmentReload before it counts. Block turns the
// result into a map for comparison. The death test at the end uses no fixture.
class DosEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vlm-environ-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The root must be set before DosDrivesInit reads the drives, or C: would not be this test's
    // directory.
    setenv("VELMORA_ROOT", dir.c_str(), 1);
    DosDrivesInit();
    setenv("VLMTEST_HOST", "host", 1);
    setenv("VLMTEST_GONE", "host", 1);
    setenv("VLMTEST_LIST", "/usr/bin", 1);
    setenv("VLMTEST_ACCENT", "caf\xC3\xA9", 1);        // UTF-8
    setenv("VLMTEST_UNSPELLABLE", "\xE6\x97\xA5", 1);  // no OEM code
  }
  void TearDown() override {
    for (const char* n : {"VLMTEST_HOST", "VLMTEST_GONE", "VLMTEST_LIST", "VLMTEST_ACCENT", "VLMTEST_UNSPELLABLE"})
      unsetenv(n);
    fs::remove_all(dir);
  }
  // The block as a map, checking its shape on the way.
  static std::map<std::string, std::string> Block() {
    std::map<std::string, std::string> vars;
    const char* p = GetDOSEnvironment();
    while (*p) {
      std::string entry(p);
      std::size_t eq = entry.find('=');
      // Without an equals sign eq is npos and eq + 1 wraps to 0, so the whole entry becomes both
      // name and value and the walk goes on.
      EXPECT_NE(eq, std::string::npos) << entry;
      vars[entry.substr(0, eq)] = entry.substr(eq + 1);
      // Entries lie end to end, each with its own zero: A=1 has 3 characters, so p moves 4 bytes.
      // An empty entry ends the block.
      p += entry.size() + 1;
    }
    return vars;
  }
  fs::path dir;
};

TEST_F(DosEnvironment, AutoexecSetLinesApplyOverTheHostEnvironment) {
  std::ofstream(dir / "Autoexec.Bat", std::ios::binary)
      << "@ECHO OFF\r\n"
         "REM SET VLMTEST_REM=no\r\n"
         "PATH C:\\DOS\r\n"
         "SET SntwTrb=C:\\VELMORA\\SNTW\\\r\n"
         "  @set vlmtest_host = C:\\TEMP  \r\n"
         "SET VLMTEST_LIST=%VLMTEST_LIST%;C:\\VELMORA;100%%\r\n"
         "SET VLMTEST_GONE=\r\n"
         "SET VLMTEST_NOEQUALS\r\n"
         "SETVLMTEST_JOINED=1\n"
         "\x1ASET VLMTEST_AFTER=eof\r\n";
  DosEnvironmentReload();
  auto vars = Block();
  EXPECT_EQ(vars["SNTWTRB"], "C:\\VELMORA\\SNTW\\");
  EXPECT_EQ(vars["VLMTEST_HOST"], "C:\\TEMP");
  // %VLMTEST_LIST% takes the host's /usr/bin, and %% becomes a single percent sign.
  EXPECT_EQ(vars["VLMTEST_LIST"], "/usr/bin;C:\\VELMORA;100%");
  // An empty SET removes the host's variable. Absence is tested with count because operator[]
  // would insert the name.
  EXPECT_EQ(vars.count("VLMTEST_GONE"), 0u);
  EXPECT_EQ(vars["VLMTEST_ACCENT"], "caf\x82");  // the OEM set
  for (const char* absent : {"VLMTEST_UNSPELLABLE", "VLMTEST_REM", "VLMTEST_NOEQUALS", "VLMTEST_JOINED",
                             "SETVLMTEST_JOINED", "VLMTEST_AFTER"})
    EXPECT_EQ(vars.count(absent), 0u) << absent;
  ASSERT_NE(DosGetEnv("sntwtrb"), nullptr);
  EXPECT_STREQ(DosGetEnv("sntwtrb"), "C:\\VELMORA\\SNTW\\");
  EXPECT_EQ(DosGetEnv("VLMTEST_GONE"), nullptr);
  EXPECT_EQ(DosGetEnv(nullptr), nullptr);
}

TEST_F(DosEnvironment, IsMadeOnceUntilReloaded) {
  DosEnvironmentReload();
  EXPECT_STREQ(DosGetEnv("VLMTEST_HOST"), "host");
  EXPECT_EQ(DosGetEnv("SNTWTRB"), nullptr);  // no AUTOEXEC.BAT at all
  std::ofstream(dir / "AUTOEXEC.BAT") << "SET SNTWTRB=C:\\S\\\n";
  EXPECT_EQ(DosGetEnv("SNTWTRB"), nullptr);
  DosEnvironmentReload();
  EXPECT_STREQ(DosGetEnv("SNTWTRB"), "C:\\S\\");
}

void CountingHandler(int code, LPCSTR message) { std::fprintf(stderr, "handler %d %s\n", code, message); }

TEST(FatalExitDeathTest, FlushesStreamsAndExitsWithOne) {
  fs::path file = fs::temp_directory_path() / ("vlm-fatal-" + std::to_string(getpid()));
  // The statement runs in a child process, so the handler is not installed in the parent. The
  // stream is never closed there; the text read back below shows that the exit flushed it. The
  // handler speaks before the message and is given 1, though FatalAppExit was passed 0.
  EXPECT_EXIT(
      {
        std::FILE* f = std::fopen(file.c_str(), "w");
        std::fputs("pending", f);
        SetFatalExitHandler(CountingHandler);
        FatalAppExit(0, "Tfp 01a2 magic bad");
      },
      ::testing::ExitedWithCode(1), "handler 1 Tfp 01a2 magic bad\nTfp 01a2 magic bad");
  std::ifstream in(file);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "pending");
  fs::remove(file);
  EXPECT_EXIT(FatalExit(5), ::testing::ExitedWithCode(1), "FatalExit code 5");
}

}  // namespace
