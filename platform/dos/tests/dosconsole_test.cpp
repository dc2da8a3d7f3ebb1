#include "platform/dosconsole.h"

#include <gtest/gtest.h>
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

}  // namespace
