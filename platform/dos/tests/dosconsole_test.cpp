// The console with its answers from a pipe (plain mode) and on a
// pseudo-terminal (screen control, typed-ahead keys dropped).
#include "platform/dosconsole.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// Puts a pipe holding text on standard input for the test's length.
class PipedInput {
 public:
  explicit PipedInput(const std::string& text) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    EXPECT_EQ(write(fds[1], text.data(), text.size()), ssize_t(text.size()));
    close(fds[1]);
    saved_ = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
  }
  ~PipedInput() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

TEST(DosConsole, PlainModeReadsPipedAnswersInTheOemSet) {
  PipedInput in("c:\\velmora\r\n\xc3\xa9t\xe2\x82\xac\n\nlast");
  DosConsoleInit();
  EXPECT_FALSE(DosConsoleIsTerminal());
  DosConsoleFlushInput();  // keeps a pipe's answers
  std::string line;
  ASSERT_TRUE(DosConsoleReadLine(line));
  EXPECT_EQ(line, "c:\\velmora");
  ASSERT_TRUE(DosConsoleReadLine(line));
  EXPECT_EQ(line, "\x82t?");  // e-acute is 0x82 in code page 850; the euro has no code there
  EXPECT_TRUE(DosConsoleWaitEnter());
  ASSERT_TRUE(DosConsoleReadLine(line, 2));
  EXPECT_EQ(line, "la");
  EXPECT_FALSE(DosConsoleReadLine(line));  // no answer will come
  EXPECT_FALSE(DosConsoleWaitEnter());
}

TEST(DosConsole, PlainModeWritesTextWithoutScreenControl) {
  setenv("VELMORA_CONSOLE", "plain", 1);
  DosConsoleInit();
  testing::internal::CaptureStdout();
  DosConsoleClear();
  DosConsoleSetCursor(3, 4);
  DosConsoleSetAttribute(0x1F);
  DosConsoleWrite("Caf\x82\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Caf\xc3\xa9\n");
  unsetenv("VELMORA_CONSOLE");
}

// Puts a pseudo-terminal on standard input and output for the test's length.
class OnTerminal {
 public:
  OnTerminal() {
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    termios t;
    tcgetattr(slave_, &t);
    t.c_lflag &= ~tcflag_t(ECHO);
    t.c_oflag &= ~tcflag_t(ONLCR);
    tcsetattr(slave_, TCSANOW, &t);
    std::fflush(stdout);
    savedIn_ = dup(STDIN_FILENO);
    savedOut_ = dup(STDOUT_FILENO);
    dup2(slave_, STDIN_FILENO);
    dup2(slave_, STDOUT_FILENO);
  }
  ~OnTerminal() {
    std::fflush(stdout);
    dup2(savedIn_, STDIN_FILENO);
    dup2(savedOut_, STDOUT_FILENO);
    close(savedIn_);
    close(savedOut_);
    close(slave_);
    close(master_);
  }
  void Type(const std::string& keys) { EXPECT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size())); }
  std::string Screen() {
    std::string out;
    char buf[512];
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, 200) > 0) {
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, std::size_t(n));
    }
    return out;
  }

 private:
  int master_ = -1, slave_ = -1, savedIn_ = -1, savedOut_ = -1;
};

TEST(DosConsole, OnATerminalTheScreenIsDrivenAndTypedAheadKeysAreDropped) {
  {
    OnTerminal tty;
    DosConsoleInit();
    ASSERT_TRUE(DosConsoleIsTerminal());
    DosConsoleClear();
    DosConsoleSetCursor(0, 0);
    DosConsoleSetAttribute(0x1E);  // bright yellow on blue
    DosConsoleWrite("Caf\x82");
    EXPECT_EQ(tty.Screen(), "\x1b[0;37;40m\x1b[2J\x1b[H\x1b[1;1H\x1b[0;1;33;44mCaf\xc3\xa9");

    tty.Type("typed ahead\n");
    usleep(100000);  // the terminal hands typed keys on in its own time
    DosConsoleFlushInput();
    tty.Type("answer\n");
    std::string line;
    ASSERT_TRUE(DosConsoleReadLine(line));
    EXPECT_EQ(line, "answer");
    EXPECT_EQ(tty.Screen(), "");  // the terminal echoes; the console adds nothing
  }
  DosConsoleInit();  // plain again: nothing is written to the test's output at exit
}

}  // namespace
