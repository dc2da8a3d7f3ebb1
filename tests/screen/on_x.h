// velmora on a real X server of the test's own (Xvfb) with the SDL screen,
// for the tests that read its pixels back and drive it through the
// server's test extension: the program started in a private root, its
// window found and shot, keys and clicks sent.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../../platform/user/tests/xserver.h"

#ifdef VLM_HAVE_XTEST
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#endif

#ifdef VLM_HAVE_XTEST

// A request the server refuses (a window gone between two calls) is a
// failed look, not the end of the test process.
inline int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Waits until done() holds, up to a limit that only ends a test that
// failed; true when it held.
template <class F>
bool WaitFor(F done, int ms = 15000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

// The top-level window of the given name (the frame window's title goes
// on with " - " and the document's name), 0 when there is none.
inline Window FindWindow(Display* dpy, const char* name) {
  Window root = DefaultRootWindow(dpy), parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(dpy, root, &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* title = nullptr;
    XWindowAttributes a;
    if (XFetchName(dpy, children[i], &title) && title) {
      std::string t = title;
      bool named = t == name || t.rfind(std::string(name) + " - ", 0) == 0;
      if (named && XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable)
        found = children[i];
      XFree(title);
    }
  }
  if (children) XFree(children);
  return found;
}

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
  int Count(std::uint32_t colour, int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1 && y < height; ++y)
      for (int x = x0; x < x1 && x < width; ++x) n += At(x, y) == colour;
    return n;
  }
};

// What the server shows of the window's rectangle (read from the root, so
// that a popup over it is seen too). The window is looked up again each
// time: the screen may replace it while it comes up.
inline Image Shot(Display* dpy, Window w) {
  Image img;
  XWindowAttributes a;
  if (Window now = FindWindow(dpy, "Velmora")) w = now;
  if (!XGetWindowAttributes(dpy, w, &a)) return img;
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
  XImage* x11 = XGetImage(dpy, DefaultRootWindow(dpy), x, y, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (!x11) return img;
  img.width = a.width;
  img.height = a.height;
  img.pixels.resize(std::size_t(a.width) * a.height);
  for (int j = 0; j < a.height; ++j)
    for (int i = 0; i < a.width; ++i) img.pixels[std::size_t(j) * a.width + i] = XGetPixel(x11, i, j) & 0xFFFFFF;
  XDestroyImage(x11);
  return img;
}

// The image as a PPM beside the test binary, to look at when a check fails.
inline void SavePpm(const Image& img, const std::string& name) {
  std::filesystem::path out = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "png";
  std::filesystem::create_directories(out);
  std::ofstream f((out / (name + ".ppm")).string(), std::ios::binary);
  f << "P6\n" << img.width << " " << img.height << "\n255\n";
  for (std::uint32_t p : img.pixels) f << char(p >> 16) << char(p >> 8) << char(p);
}

inline int Differing(const Image& a, const Image& b, int y0, int y1, int x0 = 0) {
  if (a.width != b.width || a.height != b.height) return -1;
  int n = 0;
  for (int y = y0; y < y1 && y < a.height; ++y)
    for (int x = x0; x < a.width; ++x) n += a.At(x, y) != b.At(x, y);
  return n;
}

inline void Keys(Display* dpy, std::initializer_list<KeySym> held, KeySym key) {
  for (KeySym k : held) XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, k), True, 0);
  XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, key), True, 0);
  XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, key), False, 0);
  for (KeySym k : held) XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, k), False, 0);
  XFlush(dpy);
}

// The program started on a server of the test's own, in a private root
// whose WIN.INI adds the given lines; whatever the test stops at, nothing
// it started outlives it.
class OnX {
 public:
  ~OnX() {
    if (dpy) XCloseDisplay(dpy);
    if (velmora > 0 && waitpid(velmora, nullptr, WNOHANG) == 0) {
      kill(velmora, SIGKILL);
      waitpid(velmora, nullptr, 0);
    }
    if (server > 0) StopXServer(server);
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  // "" when started, else why the test is skipped.
  std::string Start(const std::string& profile, const std::string& name) {
    std::string xvfb = OnPath("Xvfb");
    if (xvfb.empty()) return "no Xvfb to start an X server";
    std::string number = StartXServer(xvfb, server);
    if (number.empty()) return "the X server did not start";
    std::string display = ":" + number;
    // A private root with a printer and the sample document.
    dir = std::filesystem::temp_directory_path() / ("vlm-xtest-" + std::to_string(getpid()) + "-" + name);
    std::filesystem::create_directories(dir / "root" / "WINDOWS");
    std::filesystem::create_directories(dir / "root" / "DOCS");
    std::filesystem::create_directories(dir / "temp");
    std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string())
        << "[windows]\ndevice=PostScript Printer,VLMPS,FILE:\n[devices]\nPostScript Printer=VLMPS,FILE:\n" << profile;
    std::filesystem::copy_file(std::filesystem::path(VLM_SOURCE_DIR) / "samples" / "docs" / "full.vlm",
                               dir / "root" / "DOCS" / "FULL.VLM");
    // The desktop bus library SDL loads keeps a buffer to the end.
    std::ofstream((dir / "lsan.supp").string()) << "leak:libdbus-1.so\n";
    std::string program = std::string(VLM_PROGRAM_DIR) + "/velmora", doc = (dir / "root" / "DOCS" / "FULL.VLM").string();
    std::vector<std::string> env{"DISPLAY=" + display, "VELMORA_DISPLAY=sdl", "VELMORA_ROOT=" + (dir / "root").string(),
                                 "TEMP=" + (dir / "temp").string(), "HOME=" + dir.string(), "SDL_AUDIODRIVER=dummy",
                                 "LSAN_OPTIONS=suppressions=" + (dir / "lsan.supp").string(),
                                 // The leak checker's tracer crashes at the exit of a program with the
                                 // screen's libraries loaded (it reads a bogus dynamic-TLS entry), one run
                                 // in three; the program's leaks are checked by the headless runs.
                                 "ASAN_OPTIONS=detect_leaks=0",
                                 std::string("PATH=") + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")};
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // Placed inside the server's 640 x 480 screen.
    const char* argv[] = {program.c_str(), "/@10\\10\\610\\450", doc.c_str(), nullptr};
    if (posix_spawn(&velmora, program.c_str(), nullptr, nullptr, const_cast<char**>(argv), envp.data()) != 0)
      return "velmora did not start";
    XSetErrorHandler(IgnoreXError);
    dpy = XOpenDisplay(display.c_str());
    if (!dpy) return "no connection to the X server";
    return "";
  }
  // Whether the program ended (within the wait) with status 0.
  bool EndedWithZero(int ms = 15000) {
    if (velmora == 0) return endedWithZero;
    int status = 0;
    bool ended = WaitFor([&] { return waitpid(velmora, &status, WNOHANG) == velmora; }, ms);
    if (!ended) return false;
    velmora = 0;
    endedWithZero = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return endedWithZero;
  }
  // Whether the program has not been seen to end yet.
  bool StillRunning() const { return velmora != 0; }
  // A click at a point of the window (looked up again: the screen may
  // have replaced it while it came up).
  void Click(Window w, int x, int y) {
    if (Window now = FindWindow(dpy, "Velmora")) w = now;
    int rx = 0, ry = 0;
    Window child;
    XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(dpy, -1, rx, ry, 0);
    XTestFakeButtonEvent(dpy, 1, True, 0);
    XTestFakeButtonEvent(dpy, 1, False, 0);
    XFlush(dpy);
  }
  pid_t server = 0, velmora = 0;
  bool endedWithZero = false;
  std::filesystem::path dir;
  Display* dpy = nullptr;
};

#endif
