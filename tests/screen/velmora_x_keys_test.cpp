// velmora's keys on a real X server with the SDL screen, as a person
// presses them, with Alt held while the host's keyboard moves between the
// program's windows (the host lets go of Alt and presses it again on the
// way): Alt held while F goes down and up opens the File menu, which stays
// open (where no window manager is, the host gives the menu's popup the
// keyboard when it is shown); Alt+F4 closes the help window, and the keys
// typed after Alt comes up reach the document, not the menu bar.
#include <gtest/gtest.h>

#include "on_x.h"

#ifdef VLM_HAVE_XTEST
namespace {

Window KeyboardWindow(Display* dpy) {
  Window f = 0;
  int revert = 0;
  XGetInputFocus(dpy, &f, &revert);
  return f;
}

// The page painted and still, with the keyboard at the frame.
Image Settled(Display* dpy, Window frame) {
  Image page;
  WaitFor([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Image again = Shot(dpy, frame);
    bool stable = again.width > 200 && Differing(page, again, 0, again.height) == 0 &&
                  KeyboardWindow(dpy) == FindWindow(dpy, "Velmora");
    page = again;
    return stable;
  });
  return page;
}

// The window is looked up again: the screen may have replaced it.
void MovePointer(Display* dpy, Window w, int x, int y) {
  if (Window now = FindWindow(dpy, "Velmora")) w = now;
  int rx = 0, ry = 0;
  Window child;
  XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), x, y, &rx, &ry, &child);
  XTestFakeMotionEvent(dpy, -1, rx, ry, 0);
  XFlush(dpy);
}

}  // namespace
#endif

TEST(VelmoraOnX, AltHeldWhileFIsPressedOpensTheFileMenuAndItStaysOpen) {
#ifndef VLM_HAVE_XTEST
  GTEST_SKIP() << "built without the X test extension";
#else
  OnX x11;
  std::string skip = x11.Start("", "altheld");
  if (!skip.empty()) GTEST_SKIP() << skip;
  Display* dpy = x11.dpy;
  Window frame = 0;
  ASSERT_TRUE(WaitFor([&] { return (frame = FindWindow(dpy, "Velmora")) != 0; })) << "the frame window is shown";
  auto focus = [&] { return KeyboardWindow(dpy); };
  Image page = Settled(dpy, frame);
  ASSERT_GT(page.width, 200) << "the screen settles";

  KeyCode alt = XKeysymToKeycode(dpy, XK_Alt_L), f = XKeysymToKeycode(dpy, XK_f);
  XTestFakeKeyEvent(dpy, alt, True, 0);
  XTestFakeKeyEvent(dpy, f, True, 0);
  XTestFakeKeyEvent(dpy, f, False, 0);
  XFlush(dpy);
  // The menu shows, and the keyboard the host gave its popup is back with
  // the frame, all with Alt still down.
  EXPECT_TRUE(WaitFor([&] {
    return Differing(page, Shot(dpy, frame), 40, page.height) > 2000 && focus() == FindWindow(dpy, "Velmora");
  })) << "the File menu opens and the frame has the keyboard again";
  XTestFakeKeyEvent(dpy, alt, False, 0);
  XFlush(dpy);
  // Exit's mnemonic: only an open File menu takes it.
  Keys(dpy, {}, XK_x);
  EXPECT_TRUE(x11.EndedWithZero()) << "the menu was still open: x chose Exit";
#endif
}

TEST(VelmoraOnX, AltF4ClosesTheHelpWindowAndTheNextKeysReachTheDocument) {
#ifndef VLM_HAVE_XTEST
  GTEST_SKIP() << "built without the X test extension";
#else
  OnX x11;
  std::string skip = x11.Start("", "helpaltf4");
  if (!skip.empty()) GTEST_SKIP() << skip;
  Display* dpy = x11.dpy;
  Window frame = 0;
  ASSERT_TRUE(WaitFor([&] { return (frame = FindWindow(dpy, "Velmora")) != 0; })) << "the frame window is shown";
  Image page = Settled(dpy, frame);
  ASSERT_GT(page.width, 200) << "the screen settles";
  Keys(dpy, {}, XK_F1);
  // The help window comes up and keeps the keyboard (the host shows a new
  // window, hides it and shows it again, and the keyboard goes with it).
  Window help = 0;
  int heldFor = 0;
  ASSERT_TRUE(WaitFor([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    help = FindWindow(dpy, "Velmora Help - Index");
    heldFor = help && KeyboardWindow(dpy) == help ? heldFor + 1 : 0;
    return heldFor >= 3;
  })) << "F1 shows the help window, which takes the keyboard";

  KeyCode alt = XKeysymToKeycode(dpy, XK_Alt_L), f4 = XKeysymToKeycode(dpy, XK_F4);
  XTestFakeKeyEvent(dpy, alt, True, 0);
  XTestFakeKeyEvent(dpy, f4, True, 0);
  XTestFakeKeyEvent(dpy, f4, False, 0);
  XFlush(dpy);
  EXPECT_TRUE(WaitFor([&] {
    return !FindWindow(dpy, "Velmora Help - Index") && KeyboardWindow(dpy) == FindWindow(dpy, "Velmora");
  })) << "the help window goes and the frame has the keyboard again";
  // A turn of the wheel scrolls the page once the program has taken what
  // came before it: the keyboard's coming back, with Alt still down.
  Image back = Settled(dpy, frame);
  MovePointer(dpy, frame, page.width / 2, page.height / 2);
  XTestFakeButtonEvent(dpy, 5, True, 0);
  XTestFakeButtonEvent(dpy, 5, False, 0);
  XFlush(dpy);
  EXPECT_TRUE(WaitFor([&] { return Differing(back, Shot(dpy, frame), 60, back.height - 40) > 200; }))
      << "the page scrolls";
  XTestFakeKeyEvent(dpy, alt, False, 0);
  XFlush(dpy);
  Image shown = Settled(dpy, frame);
  Keys(dpy, {}, XK_x);
  EXPECT_TRUE(WaitFor([&] { return Differing(shown, Shot(dpy, frame), 60, shown.height - 40) > 20; }))
      << "x is typed into the document: the menu bar is not waiting for a title's letter";
#endif
}
