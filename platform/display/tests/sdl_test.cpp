// The SDL screen on a real X server of its own (Xvfb): a window is shown
// and painted, its pixels are read back from the server, and a click and a
// key press injected through the server reach its procedure.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/user.h"

#ifdef VLM_HAVE_XTEST
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#endif

extern char** environ;

namespace {

bool FindOnPath(const char* name, std::string* out) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= p.size()) {
    std::size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::string candidate = p.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) {
      *out = candidate;
      return true;
    }
    start = end + 1;
  }
  return false;
}

#ifdef VLM_HAVE_XTEST

struct Seen {
  bool painted = false;
  bool click = false;
  POINT clickAt{};
  bool keyDown = false;
  int ch = 0;
} g_seen;

LRESULT ShownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(hdc, &r, red);
      DeleteObject(red);
      EndPaint(hwnd, &ps);
      g_seen.painted = true;
      return 0;
    }
    case WM_LBUTTONDOWN:
      g_seen.click = true;
      g_seen.clickAt = MAKEPOINT(lParam);
      return 0;
    case WM_KEYDOWN:
      if (wParam == 'A') g_seen.keyDown = true;
      return 0;
    case WM_CHAR:
      g_seen.ch = int(wParam);
      return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// Pumps messages until done() or the time is up.
template <class F>
bool PumpUntil(F done, int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  MSG m;
  while (std::chrono::steady_clock::now() < end) {
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    if (done()) return true;
    WaitMessage();
  }
  return done();
}

unsigned long RootPixel(Display* dpy, int x, int y) {
  XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!img) return 0;
  unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
  XDestroyImage(img);
  return p;
}

// The part of the test that runs in a process of its own on the X server;
// returns 0 when everything was seen, else the number of the step that failed.
int RunOnServer() {
  setenv("VELMORA_DISPLAY", "sdl", 1);
  if (CurrentScreen() != ScreenKind::Sdl) return 1;
  WNDCLASS wc{};
  wc.lpfnWndProc = ShownProc;
  wc.lpszClassName = "Shown";
  if (!RegisterClass(&wc)) return 2;
  const int x = 40, y = 30;
  HWND h = CreateWindow("Shown", "Shown", WS_POPUP | WS_VISIBLE, x, y, 160, 120, 0, 0, 0, nullptr);
  if (!h) return 3;
  if (!PumpUntil([] { return g_seen.painted; }, 3000)) return 4;
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return 5;
  // The server shows what was painted once the window is mapped and presented.
  if (!PumpUntil([&] { return RootPixel(dpy, x + 80, y + 60) == 0xFF0000; }, 5000)) return 6;
  if (RootPixel(dpy, x - 5, y - 5) == 0xFF0000) return 7;
  XTestFakeMotionEvent(dpy, -1, x + 50, y + 20, 0);
  XSync(dpy, False);
  PumpUntil([] { return false; }, 200);
  XTestFakeButtonEvent(dpy, 1, True, 0);
  XSync(dpy, False);
  PumpUntil([] { return false; }, 200);
  XTestFakeButtonEvent(dpy, 1, False, 0);
  KeyCode a = XKeysymToKeycode(dpy, XK_a);
  XTestFakeKeyEvent(dpy, a, True, 0);
  XTestFakeKeyEvent(dpy, a, False, 0);
  XFlush(dpy);
  bool got = PumpUntil([] { return g_seen.click && g_seen.keyDown && g_seen.ch; }, 5000);
  XCloseDisplay(dpy);
  if (!got) return 8;
  if (g_seen.clickAt.x != 50 || g_seen.clickAt.y != 20) return 9;
  if (g_seen.ch != 'a') return 10;
  DestroyWindow(h);
  return 0;
}

#endif

}  // namespace

TEST(SdlScreen, AWindowOnAnXServerShowsItsPixelsAndTakesInjectedInput) {
  std::string xvfb;
  if (!FindOnPath("Xvfb", &xvfb)) GTEST_SKIP() << "Xvfb is not installed";
#ifndef VLM_HAVE_XTEST
  FAIL() << "Xvfb is there but the test was built without the X test libraries";
#else
  // The server picks a free display number and writes it to the pipe.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string fd = std::to_string(fds[1]);
  const char* argv[] = {xvfb.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp", nullptr};
  pid_t server = 0;
  ASSERT_EQ(posix_spawn(&server, xvfb.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("DISPLAY", (":" + number).c_str(), 1);
    _exit(RunOnServer());
  }
  int status = 0;
  waitpid(child, &status, 0);
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the step that failed";
#endif
}
