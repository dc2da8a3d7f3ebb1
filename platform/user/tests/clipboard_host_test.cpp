// Text copied in the system pastes in another host program and back, on
// the SDL screen of an X server of the test's own.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/clipboard.h"
#include "platform/display.h"
#include "platform/memory.h"
#include "platform/user.h"
#include "testsupport/fresh_process.h"
#include "xserver.h"

extern char** environ;

namespace {

void Pump(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  MSG m;
  while (std::chrono::steady_clock::now() < end) {
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    usleep(2000);
  }
}

// Runs xclip with the arguments while this process keeps answering the X
// server (it owns the selection xclip asks for); stdin gets input, the
// output comes back. False when it did not end in time.
bool RunXclip(const std::string& xclip, const char* mode, const std::string& input, std::string& output) {
  int in[2], out[2];
  // Close-on-exec: the copy xclip leaves behind must not keep the pipes open.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  // xclip -i stays behind to serve what it copied: it must not hold the pipe.
  bool reading = std::strcmp(mode, "-o") == 0;
  if (reading) {
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addclose(&fa, in[1]);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  const char* argv[] = {xclip.c_str(), "-selection", "clipboard", mode, nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, xclip.c_str(), &fa, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(in[0]);
  close(out[1]);
  if (rc != 0) return false;
  if (!input.empty() && write(in[1], input.data(), input.size()) != ssize_t(input.size())) return false;
  close(in[1]);
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 5000 && !ended; ++i) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) Pump(2);
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  char buf[256];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) output.append(buf, std::size_t(n));
  close(out[0]);
  return ended;
}

LRESULT Plain(HWND h, UINT msg, WPARAM w, LPARAM l) { return DefWindowProc(h, msg, w, l); }

int RunOnServer(const std::string& xclip) {
  setenv("VELMORA_DISPLAY", "sdl", 1);
  if (CurrentScreen() != ScreenKind::Sdl) return 1;
  WNDCLASS wc{};
  wc.lpfnWndProc = Plain;
  wc.lpszClassName = "Paster";
  RegisterClass(&wc);
  HWND h = CreateWindow("Paster", "Paster", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 200, 100, 0, 0, 0, nullptr);
  if (!h) return 2;
  Pump(100);
  static const char copied[] = "Gr\xfc\xdf" "e\r\nline 2";
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, sizeof copied);
  std::memcpy(GlobalLock(g), copied, sizeof copied);
  GlobalUnlock(g);
  if (!OpenClipboard(h) || !EmptyClipboard() || !SetClipboardData(CF_TEXT, g) || !CloseClipboard()) return 3;
  // The server hands the selection over asynchronously: a paste that comes
  // too early finds nothing yet and is tried again.
  const std::string expected = "Gr\xc3\xbc\xc3\x9f" "e\nline 2";
  std::string pasted;
  for (int i = 0; i < 20 && pasted != expected; ++i) {
    pasted.clear();
    if (!RunXclip(xclip, "-o", "", pasted)) return 4;
    if (pasted != expected) Pump(50);
  }
  if (pasted != expected) return 5;
  std::string ignored;
  // Copied in another program: UTF-8 with a character code page 1252 lacks.
  if (!RunXclip(xclip, "-i", "back \xc3\xbcn \xe2\x82\xac \xe2\x9c\x93\n", ignored)) return 6;
  // The copy xclip leaves behind takes the selection a moment later.
  std::string got;
  for (int i = 0; i < 100 && got != "back \xfcn \x80 ?\r\n"; ++i) {
    Pump(30);
    if (!OpenClipboard(h)) return 7;
    HGLOBAL text = GetClipboardData(CF_TEXT);
    got = text ? static_cast<const char*>(GlobalLock(text)) : "";
    if (text) GlobalUnlock(text);
    CloseClipboard();
  }
  if (got != "back \xfcn \x80 ?\r\n") return 8;
  DestroyWindow(h);
  return 0;
}

}  // namespace

TEST(ClipboardHost, TextCopiedInTheSystemPastesInAnotherHostProgramAndBack) {
  std::string xvfb = OnPath("Xvfb"), xclip = OnPath("xclip");
  if (testsupport::InFreshProcess()) _exit(RunOnServer(xclip));
  if (xvfb.empty() || xclip.empty()) GTEST_SKIP() << "Xvfb or xclip is not installed";
  char tmpl[] = "/tmp/vlmhostclipXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  pid_t server = 0;
  std::string number = StartXServer(xvfb, server);
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";
  // A process of its own: the screen is chosen once, on first use.
  int failedStep =
      testsupport::RunTestInFreshProcess({{"DISPLAY", ":" + number}, {"XDG_RUNTIME_DIR", tmpl}});
  StopXServer(server);
  std::error_code ec;
  std::filesystem::remove_all(tmpl, ec);
  EXPECT_EQ(failedStep, 0) << "the step that failed";
}
