// velmora on the SDL screen of an X server of the test's own (Xvfb), as a
// newcomer starts it: the frame window's title names the document of the
// command line, and a message box's beep rings the server's bell without
// the program ever opening a sound device (whose library fills the
// terminal with complaints where there is none).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../../platform/user/tests/xserver.h"

#ifdef VLM_HAVE_XTEST
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#endif

namespace {

#ifdef VLM_HAVE_XTEST

namespace fs = std::filesystem;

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

// Whether a shown top-level window has exactly this title.
bool Shows(Display* dpy, const std::string& name) {
  Window root = DefaultRootWindow(dpy), parent, *children = nullptr;
  unsigned count = 0;
  bool found = false;
  if (!XQueryTree(dpy, root, &root, &parent, &children, &count)) return false;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* title = nullptr;
    XWindowAttributes a;
    if (XFetchName(dpy, children[i], &title) && title) {
      found = name == title && XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable;
      XFree(title);
    }
  }
  if (children) XFree(children);
  return found;
}

void Key(Display* dpy, std::initializer_list<KeySym> held, KeySym key) {
  for (KeySym k : held) XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, k), True, 0);
  XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, key), True, 0);
  XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, key), False, 0);
  for (KeySym k : held) XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, k), False, 0);
  XFlush(dpy);
}

// An X server and a private root with the shipped default template and a
// printer; the program started there on a document, its standard error
// kept in a file. Nothing it started outlives the test.
class Session {
 public:
  ~Session() {
    Stop();
    if (dpy) XCloseDisplay(dpy);
    if (server > 0) StopXServer(server);
    if (!dir.empty()) fs::remove_all(dir);
  }
  std::string Open() {
    std::string xvfb = OnPath("Xvfb");
    if (xvfb.empty()) return "no Xvfb to start an X server";
    display = ":" + StartXServer(xvfb, server);
    if (display == ":") return "the X server did not start";
    dir = fs::temp_directory_path() / ("vlm-newcomer-x-" + std::to_string(getpid()));
    fs::remove_all(dir);
    for (const char* d : {"root/WINDOWS", "root/STY", "root/DOCS/DIR.VLM", "temp"}) fs::create_directories(dir / d);
    std::ofstream(dir / "root" / "WINDOWS" / "WIN.INI")
        << "[windows]\ndevice=PostScript Printer,VLMPS,FILE:\n[devices]\nPostScript Printer=VLMPS,FILE:\n"
        << "[Velmora]\nstypath=C:\\STY\n";
    fs::copy_file(fs::path(VLM_SOURCE_DIR) / "setup" / "disk" / "DEFAULT.STY", dir / "root" / "STY" / "default.sty");
    fs::copy_file(fs::path(VLM_SOURCE_DIR) / "samples" / "docs" / "links.vlm", dir / "root" / "DOCS" / "LINKS.VLM");
    // The desktop bus library SDL loads keeps a buffer to the end.
    std::ofstream(dir / "lsan.supp") << "leak:libdbus-1.so\n";
    XSetErrorHandler(IgnoreXError);
    dpy = XOpenDisplay(display.c_str());
    return dpy ? "" : "no connection to the X server";
  }
  // The program on a document of the root's DOCS; no sound driver is
  // chosen for it: it must never ask for one.
  bool Start(const std::string& document) {
    std::string program = std::string(VLM_PROGRAM_DIR) + "/velmora", doc = (dir / "root" / "DOCS" / document).string();
    std::vector<std::string> env{"DISPLAY=" + display, "VELMORA_DISPLAY=sdl", "VELMORA_ROOT=" + (dir / "root").string(),
                                 "TEMP=" + (dir / "temp").string(), "HOME=" + dir.string(),
                                 "LSAN_OPTIONS=suppressions=" + (dir / "lsan.supp").string(),
                                 // The leak checker's tracer crashes at the exit of a program with the
                                 // screen's libraries loaded (it reads a bogus dynamic-TLS entry), one run
                                 // in three; the program's leaks are checked by the headless runs.
                                 "ASAN_OPTIONS=detect_leaks=0",
                                 std::string("PATH=") + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")};
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string errors = (dir / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const char* argv[] = {program.c_str(), "/@10\\10\\610\\450", doc.c_str(), nullptr};
    bool started = posix_spawn(&velmora, program.c_str(), &actions, nullptr, const_cast<char**>(argv), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started;
  }
  void Stop() {
    if (velmora > 0 && waitpid(velmora, nullptr, WNOHANG) == 0) {
      kill(velmora, SIGKILL);
      waitpid(velmora, nullptr, 0);
    }
    velmora = 0;
  }
  std::string Errors() const {
    std::ifstream in(dir / "stderr");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string display;
  pid_t server = 0, velmora = 0;
  fs::path dir;
  Display* dpy = nullptr;
};

#endif

}  // namespace

TEST(NewcomerOnX, TheTitleNamesTheDocumentAndABoxsBeepRingsTheServersBellWithoutASoundDevice) {
#ifndef VLM_HAVE_XTEST
  GTEST_SKIP() << "built without the X test extension";
#else
  Session x;
  std::string skip = x.Open();
  if (!skip.empty()) GTEST_SKIP() << skip;
  int opcode = 0, xkbEvent = 0, xkbError = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  ASSERT_TRUE(XkbQueryExtension(x.dpy, &opcode, &xkbEvent, &xkbError, &major, &minor));
  XkbSelectEvents(x.dpy, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
  XSync(x.dpy, False);

  ASSERT_TRUE(x.Start("LINKS.VLM"));
  EXPECT_TRUE(WaitFor([&] { return Shows(x.dpy, "Velmora - LINKS.VLM"); })) << "the document's name in the title";
  x.Stop();

  // A directory named like a document cannot be read: the box says so
  // with a beep, and Enter leaves the untitled document.
  ASSERT_TRUE(x.Start("DIR.VLM"));
  bool rang = WaitFor([&] {
    while (XPending(x.dpy)) {
      XEvent e;
      XNextEvent(x.dpy, &e);
      if (e.type == xkbEvent && reinterpret_cast<XkbAnyEvent*>(&e)->xkb_type == XkbBellNotify) return true;
    }
    return false;
  });
  EXPECT_TRUE(rang) << "the box's beep rings the server's bell";
  // The box may have the keyboard a moment after its beep: Enter until it
  // has gone.
  EXPECT_TRUE(WaitFor([&] {
    if (Shows(x.dpy, "Velmora - (Untitled)")) return true;
    Key(x.dpy, {}, XK_Return);
    return false;
  })) << x.Errors();
  x.Stop();
  std::string errors = x.Errors();
  EXPECT_EQ(errors.find("ALSA"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("audio"), std::string::npos) << errors;
#endif
}
