// velmora on a real X server of the test's own (Xvfb) with the SDL screen:
// the frame window's pixels read back from the server show its caption and
// the document's page, a menu picked through the server's test extension
// opens and closes, and File, Exit ends the program with status 0; the
// panes around the page (rulers with their corner, status line, bottom
// row) show, and a stop set on the tab ruler by a click and a key shows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "on_x.h"

#ifdef VLM_HAVE_XTEST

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
  // On a loaded machine a key can still come before the menu or the
  // question it is meant for (it then goes to the page, which the question
  // covers in turn): File, Exit, No again until the program has ended.
  for (int again = 0; again < 3 && !x11.EndedWithZero(5000) && x11.StillRunning(); ++again) {
    Keys(dpy, {XK_Alt_L}, XK_f);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    Keys(dpy, {}, XK_x);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    Keys(dpy, {}, XK_n);
  }
  EXPECT_TRUE(x11.EndedWithZero()) << "Exit ends the program with status 0";
#endif
}
