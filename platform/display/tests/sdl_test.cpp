// The SDL screen on a real X server of its own (Xvfb): a window is shown
// and painted, its pixels are read back from the server, and a click and a
// key press injected through the server reach its procedure; a beep rings
// the server's bell.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/msgbox.h"
#include "platform/user.h"
#include "../../user/tests/xserver.h"
#include "mapped.h"
#include "testsupport/fresh_process.h"

#ifdef VLM_HAVE_XTEST
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#endif
#ifdef VLM_HAVE_XFIXES
#include <X11/extensions/Xfixes.h>

#include "platform/resource.h"
#endif

namespace {

#ifdef VLM_HAVE_XTEST

// A message box put up over a window shown a moment before, with the host's
// focus events of both still to come: what the server shows of its text is
// looked at a while later, from the box's own modal loop.
struct BoxLook {
  std::chrono::steady_clock::time_point shown;
  int inkPixels = -1;
  int activations = 0;  // of the window under the box
} g_box;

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
    case WM_NCACTIVATE:
      if (wParam && g_box.inkPixels < 0) ++g_box.activations;
      return DefWindowProc(hwnd, msg, wParam, lParam);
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

Display* g_keys = nullptr;  // the connection the timer types through

void Press(KeySym key) {
  KeyCode k = XKeysymToKeycode(g_keys, key);
  XTestFakeKeyEvent(g_keys, k, True, 0);
  XTestFakeKeyEvent(g_keys, k, False, 0);
  XFlush(g_keys);
}

void PressReturn(HWND, UINT, UINT id, DWORD) {
  KillTimer(0, id);
  Press(XK_Return);
}


int CountInk(Display* dpy, const RECT& r) {
  XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), r.left, r.top, unsigned(r.right - r.left),
                          unsigned(r.bottom - r.top), AllPlanes, ZPixmap);
  if (!img) return -1;
  int n = 0;
  for (int y = 0; y < r.bottom - r.top; ++y)
    for (int x = 0; x < r.right - r.left; ++x) n += (XGetPixel(img, x, y) & 0xFFFFFF) == 0;
  XDestroyImage(img);
  return n;
}

LRESULT LookAtBox(int code, WPARAM, LPARAM) {
  if (code != MSGF_MESSAGEBOX) return 0;
  HWND box = GetActiveWindow();
  if (!box) return 0;
  if (g_box.inkPixels >= 0 || std::chrono::steady_clock::now() - g_box.shown < std::chrono::milliseconds(1500))
    return 0;
  RECT text;
  GetWindowRect(GetDlgItem(box, 0xFFFF), &text);
  Display* dpy = XOpenDisplay(nullptr);
  g_box.inkPixels = dpy ? CountInk(dpy, text) : -1;
  if (dpy) XCloseDisplay(dpy);
  EndDialog(box, IDOK);
  return 1;
}

void KeepTicking(HWND, UINT, UINT, DWORD) {}

unsigned long RootPixel(Display* dpy, int x, int y) {
  XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!img) return 0;
  unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
  XDestroyImage(img);
  return p;
}

#ifdef VLM_HAVE_XFIXES
// A program's own cursor: an 8 x 8 green BMP with its hot spot at 3, 4.
std::vector<BYTE> GreenCursor() {
  std::vector<BYTE> b;
  auto put = [&b](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(BYTE(v >> (8 * i)));
  };
  put(3, 2);
  put(4, 2);
  b.push_back('B');
  b.push_back('M');
  put(14 + 40 + 8 * 24, 4);
  put(0, 4);
  put(14 + 40, 4);
  for (std::uint32_t v : {40u, 8u, 8u}) put(v, 4);
  put(1, 2);
  put(24, 2);
  for (int i = 0; i < 6; ++i) put(0, 4);
  for (int i = 0; i < 64; ++i) {
    b.push_back(0);
    b.push_back(255);
    b.push_back(0);
  }
  return b;
}
const std::vector<BYTE> g_cursorBytes = GreenCursor();
const ResourceRecord kCursorRecords[] = {
    {kResCursor, nullptr, 1001, nullptr, g_cursorBytes.data(), DWORD(g_cursorBytes.size())}};
const ResourceModuleImage kCursorImage = {"SDLTEST.EXE", kCursorRecords, 1};
#endif

// Whether a part of SDL (SDL_INIT_AUDIO 0x10, SDL_INIT_VIDEO 0x20) is
// started in this process, as the library the screen module loaded says;
// -1 when the library is not loaded.
int SdlPartStarted(unsigned part) {
  void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
  if (!sdl) return -1;
  auto wasInit = reinterpret_cast<unsigned (*)(unsigned)>(dlsym(sdl, "SDL_WasInit"));
  int started = wasInit ? int(wasInit(part) != 0) : -1;
  dlclose(sdl);
  return started;
}
constexpr unsigned kSdlAudio = 0x10, kSdlVideo = 0x20;

// The part of the test that runs in a process of its own on the X server;
// returns 0 when everything was seen, else the number of the step that failed.
int RunOnServer() {
  setenv("VELMORA_DISPLAY", "sdl", 1);
  if (CurrentScreen() != ScreenKind::Sdl) return 1;
  // The screen came from its module beside the platform library.
  std::string module = MappedFile("libvlmsdl.so");
  if (module.empty() || module.substr(0, module.rfind('/')) != std::filesystem::canonical(VLM_PROGRAM_DIR).string())
    return 23;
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
  // A message box over the window takes the keyboard, and when it goes the
  // keys come back to the window, with no window manager to hand them on.
  g_keys = XOpenDisplay(nullptr);
  if (!g_keys) return 18;
  SetTimer(0, 0, 500, PressReturn);
  int answer = MessageBox(h, "Over the window", "Box", MB_OK);
  g_seen.ch = 0;
  Press(XK_b);
  bool typed = PumpUntil([] { return g_seen.ch == 'b'; }, 3000);
  XCloseDisplay(g_keys);
  if (answer != IDOK) return 19;
  if (!typed) return 20;
  {
    g_box.activations = 0;
    HWND owner = CreateWindow("Shown", "Owner", WS_OVERLAPPEDWINDOW, 300, 40, 300, 250, 0, 0, 0, nullptr);
    ShowWindow(owner, SW_SHOWNORMAL);
    UpdateWindow(owner);
    HHOOK hook = SetWindowsHookEx(WH_MSGFILTER, LookAtBox, 0, 0);
    UINT tick = SetTimer(0, 0, 100, KeepTicking);
    g_box.shown = std::chrono::steady_clock::now();
    MessageBox(owner, "The text of the box", "Box", MB_OK | MB_ICONEXCLAMATION);
    KillTimer(0, tick);
    UnhookWindowsHookEx(hook);
    DestroyWindow(owner);
    // The text is on the screen, and the box is quiet once it is shown.
    if (g_box.inkPixels < 30) return 21;
    if (g_box.activations > 2) return 22;
  }
  {
    // A beep rings the server's bell; SDL's audio part is never started,
    // not by the boxes' beeps before either.
    Display* bell = XOpenDisplay(nullptr);
    if (!bell) return 24;
    int opcode = 0, xkbEvent = 0, xkbError = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(bell, &opcode, &xkbEvent, &xkbError, &major, &minor)) return 25;
    XkbSelectEvents(bell, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(bell, False);
    int beeps = MessageBeepCount();
    MessageBeep(0);
    if (MessageBeepCount() != beeps + 1) return 11;
    auto rang = [&] {
      while (XPending(bell)) {
        XEvent e;
        XNextEvent(bell, &e);
        if (e.type == xkbEvent && reinterpret_cast<XkbAnyEvent*>(&e)->xkb_type == XkbBellNotify) return true;
      }
      return false;
    };
    bool heard = PumpUntil(rang, 3000);
    XCloseDisplay(bell);
    if (!heard) return 12;
    if (SdlPartStarted(kSdlVideo) != 1 || SdlPartStarted(kSdlAudio) != 0) return 26;
  }
#ifdef VLM_HAVE_XFIXES
  // The pointer over the window shows the program's own cursor.
  RegisterResourceModule(kCursorImage);
  SetResourceModuleResolver([](HINSTANCE) -> const char* { return "SDLTEST.EXE"; });
  HCURSOR own = LoadCursor(0x55, MakeIntResource(1001));
  if (!own) return 13;
  SetCursor(own);
  Display* fixes = XOpenDisplay(nullptr);
  if (!fixes) return 14;
  auto shown = [&] {
    XFixesCursorImage* c = XFixesGetCursorImage(fixes);
    bool ok = c && c->width == 8 && c->height == 8 && c->xhot == 3 && c->yhot == 4 &&
              (c->pixels[0] & 0xFFFFFFFF) == 0xFF00FF00;
    if (c) XFree(c);
    return ok;
  };
  bool cursorShown = PumpUntil(shown, 3000);
  if (!cursorShown) {
    XCloseDisplay(fixes);
    return 15;
  }
  // Below a show count of 0 the pointer is not seen; back at 0 it is.
  ShowCursor(FALSE);
  auto invisible = [&] {
    XFixesCursorImage* c = XFixesGetCursorImage(fixes);
    bool clear = c != nullptr;
    for (int i = 0; c && i < c->width * c->height; ++i)
      if (c->pixels[i] >> 24) clear = false;
    if (c) XFree(c);
    return clear;
  };
  bool hidden = PumpUntil(invisible, 3000);
  ShowCursor(TRUE);
  bool back = PumpUntil(shown, 3000);
  XCloseDisplay(fixes);
  if (!hidden) return 16;
  if (!back) return 17;
#endif
  DestroyWindow(h);
  return 0;
}

#endif

}  // namespace

TEST(SdlScreen, AWindowOnAnXServerShowsItsPixelsAndTakesInjectedInput) {
#ifdef VLM_HAVE_XTEST
  if (testsupport::InFreshProcess()) {
    // A process of its own: the screen is chosen once, on first use.
    _exit(RunOnServer());
  }
#endif
  std::string xvfb = OnPath("Xvfb");
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
#ifndef VLM_HAVE_XTEST
  FAIL() << "Xvfb is there but the test was built without the X test libraries";
#else
  pid_t server = 0;
  std::string number = StartXServer(xvfb, server);
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";
  int failedStep = testsupport::RunTestInFreshProcess({{"DISPLAY", ":" + number}});
  StopXServer(server);
  EXPECT_EQ(failedStep, 0) << "the step that failed";
#endif
}
