// velmora on a real X server of the test's own (Xvfb) with the SDL screen:
// the frame window's pixels read back from the server show its caption and
// the document's page, a menu picked through the server's test extension
// opens and closes, and File, Exit ends the program with status 0; the
// panes around the page (rulers with their corner, status line, bottom
// row) show, and a stop set on the tab ruler by a click and a key shows.
#include <gtest/gtest.h>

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

namespace {

#ifdef VLM_HAVE_XTEST

// A request the server refuses (a window gone between two calls) is a
// failed look, not the end of the test process.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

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
Window FindWindow(Display* dpy, const char* name) {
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
Image Shot(Display* dpy, Window w) {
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
void SavePpm(const Image& img, const std::string& name) {
  std::filesystem::path out = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "png";
  std::filesystem::create_directories(out);
  std::ofstream f((out / (name + ".ppm")).string(), std::ios::binary);
  f << "P6\n" << img.width << " " << img.height << "\n255\n";
  for (std::uint32_t p : img.pixels) f << char(p >> 16) << char(p >> 8) << char(p);
}

int Differing(const Image& a, const Image& b, int y0, int y1, int x0 = 0) {
  if (a.width != b.width || a.height != b.height) return -1;
  int n = 0;
  for (int y = y0; y < y1 && y < a.height; ++y)
    for (int x = x0; x < a.width; ++x) n += a.At(x, y) != b.At(x, y);
  return n;
}

void Keys(Display* dpy, std::initializer_list<KeySym> held, KeySym key) {
  for (KeySym k : held) XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, k), True, 0);
  XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, key), True, 0);
  XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, key), False, 0);
  for (KeySym k : held) XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, k), False, 0);
  XFlush(dpy);
}

#endif

}  // namespace

#ifdef VLM_HAVE_XTEST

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
  bool EndedWithZero() {
    int status = 0;
    bool ended = WaitFor([&] { return waitpid(velmora, &status, WNOHANG) == velmora; });
    if (!ended) return false;
    velmora = 0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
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
  std::filesystem::path dir;
  Display* dpy = nullptr;
};

// The top-left of the halftone square where the two rulers meet: a
// checkerboard of black and white, -1 when none is in the window's top.
struct Spot {
  int x, y;
};
Spot FindRulerCorner(const Image& img) {
  for (int y = 0; y + 8 < img.height && y < 120; ++y)
    for (int x = 0; x + 8 < img.width && x < 40; ++x) {
      bool checker = true;
      for (int j = 0; j < 6 && checker; ++j)
        for (int i = 0; i < 6 && checker; ++i) {
          std::uint32_t want = ((x + i + y + j) & 1) == ((x + y) & 1) ? img.At(x, y) : img.At(x + 1, y);
          checker = img.At(x + i, y + j) == want && (want == 0 || want == 0xFFFFFF) && img.At(x, y) != img.At(x + 1, y);
        }
      if (checker) return Spot{x, y};
    }
  return Spot{-1, -1};
}

#endif

TEST(VelmoraOnX, ShowsThePageAndAMenuPickedThroughTheServerEndsIt) {
#ifndef VLM_HAVE_XTEST
  GTEST_SKIP() << "built without the X test extension";
#else
  OnX x11;
  std::string skip = x11.Start("", "menu");
  if (!skip.empty()) GTEST_SKIP() << skip;
  Display* dpy = x11.dpy;
  Window frame = 0;
  EXPECT_TRUE(WaitFor([&] { return (frame = FindWindow(dpy, "Velmora")) != 0; })) << "the frame window is shown";
  Image page;
  if (frame) {
    // The caption in the active colour, and the page with its text once it
    // is painted (the text right of the icon bar, which has ink of its own).
    constexpr std::uint32_t kCaption = 0x000080, kPaper = 0xFFFFFF, kInk = 0x000000;
    EXPECT_TRUE(WaitFor([&] {
      page = Shot(dpy, frame);
      return page.width > 200 && page.height > 200 && page.Count(kCaption, 0, 0, page.width, 20) > 100 &&
             page.Count(kPaper, 0, 60, page.width, page.height) > 10000 &&
             page.Count(kInk, 60, 60, page.width / 2, page.height - 40) > 50;
    })) << "the caption, the paper and the text of the page are on the screen";
    // Start-up shows its logo first and the panes paint after the page:
    // the page is what the screen keeps.
    EXPECT_TRUE(WaitFor([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      Image again = Shot(dpy, frame);
      bool stable = Differing(page, again, 0, page.height) == 0;
      page = again;
      return stable;
    })) << "the screen settles";
    SavePpm(page, "velmora_x_page");

    // Alt+F opens the File menu over the page, Escape twice closes it.
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(dpy, frame, DefaultRootWindow(dpy), page.width / 2, page.height / 2, &x, &y, &child);
    XTestFakeMotionEvent(dpy, -1, x, y, 0);
    XSync(dpy, False);
    Keys(dpy, {XK_Alt_L}, XK_f);
    EXPECT_TRUE(WaitFor([&] { return Differing(page, Shot(dpy, frame), 40, page.height) > 2000; }))
        << "the File menu opens";
    Keys(dpy, {}, XK_Escape);
    Keys(dpy, {}, XK_Escape);
    // Inside the frame's border: the icon bar's own border reaches into it
    // (left and bottom) until the frame draws its border again. A menu is
    // thousands of pixels; a few stray ones (a blink) are not a menu.
    EXPECT_TRUE(WaitFor([&] { return Differing(page, Shot(dpy, frame), 40, page.height - 5, 5) < 40; }))
        << "the menu closes and the page shows as before";
    // File, Exit.
    Keys(dpy, {XK_Alt_L}, XK_f);
    WaitFor([&] { return Differing(page, Shot(dpy, frame), 40, page.height) > 2000; });
    Keys(dpy, {}, XK_x);
  }
  EXPECT_TRUE(x11.EndedWithZero()) << "Exit ends the program with status 0";
#endif
}

TEST(VelmoraOnX, ThePanesShowAroundThePageAndAStopIsSetOnTheTabRulerByTheMouse) {
#ifndef VLM_HAVE_XTEST
  GTEST_SKIP() << "built without the X test extension";
#else
  OnX x11;
  // The tab ruler, the vertical ruler and the status line shown.
  std::string skip = x11.Start("[Velmora]\nDefOptions=95\nDisplay=3598\n", "panes");
  if (!skip.empty()) GTEST_SKIP() << skip;
  Display* dpy = x11.dpy;
  Window frame = 0;
  ASSERT_TRUE(WaitFor([&] { return (frame = FindWindow(dpy, "Velmora")) != 0; })) << "the frame window is shown";
  Image shown;
  Spot corner{-1, -1};
  EXPECT_TRUE(WaitFor([&] {
    shown = Shot(dpy, frame);
    corner = FindRulerCorner(shown);
    // The corner, the page's paper and text, the status line's text and
    // the bottom row's black style-name pane at the foot.
    return corner.x >= 0 && shown.Count(0xFFFFFF, 0, 60, shown.width, shown.height) > 10000 &&
           shown.Count(0x000000, 40, 80, shown.width / 2, shown.height - 60) > 50 &&
           shown.Count(0x000000, 0, shown.height - 60, 120, shown.height - 25) > 20 &&
           shown.Count(0x000000, 0, shown.height - 20, 100, shown.height - 5) > 500;
  })) << "the ruler corner, the page with its text, the status line and the bottom row are on the screen";
  SavePpm(shown, "velmora_x_panes");
  if (corner.x < 0) return;
  // On a screen 480 pixels high the tab ruler is 34 pixels high.
  int rulerBottom = corner.y + 33;

  // A press on the tab ruler two hundred pixels in, "l" a left stop
  // there: its marker shows on the ruler; Enter commits it to the page.
  int y = corner.y + 10;
  x11.Click(frame, corner.x + 200, y);
  Image pressed;
  WaitFor([&] { return Differing(shown, pressed = Shot(dpy, frame), corner.y, rulerBottom) > 0; });
  Keys(dpy, {}, XK_l);
  // The marker is drawn over the cursor line (and inverts it there): the
  // ruler changes left of the cursor.
  Image marked;
  auto changedAt = [&](const Image& a, const Image& b) {
    int n = 0;
    for (int j = corner.y; j < rulerBottom; ++j)
      for (int i = corner.x + 188; i < corner.x + 210; ++i) n += a.At(i, j) != b.At(i, j);
    return n;
  };
  EXPECT_TRUE(WaitFor([&] { return changedAt(pressed, marked = Shot(dpy, frame)) > 8; }))
      << "the new stop's marker shows on the ruler";
  SavePpm(marked, "velmora_x_ruler_stop");
  Keys(dpy, {}, XK_Return);
  // File, Exit; the changed layout is not saved.
  Keys(dpy, {XK_Alt_L}, XK_f);
  WaitFor([&] { return Differing(marked, Shot(dpy, frame), rulerBottom, marked.height) > 2000; });
  Image menu = Shot(dpy, frame);
  Keys(dpy, {}, XK_x);
  // The save question over the page: No.
  Image asked;
  // On a loaded machine the question can take its time: a key before it
  // would go to the page. That it came is shown by No ending the program
  // (the shots can catch the menu and the box half painted).
  // The menu closing alone also changes thousands of pixels: the box is
  // what differs both from the menu and from the page without it.
  WaitFor([&] {
    asked = Shot(dpy, frame);
    return Differing(menu, asked, rulerBottom, menu.height) > 2000 &&
           Differing(marked, asked, rulerBottom, marked.height) > 2000;
  });
  Keys(dpy, {}, XK_n);
  EXPECT_TRUE(x11.EndedWithZero()) << "Exit ends the program with status 0";
#endif
}
