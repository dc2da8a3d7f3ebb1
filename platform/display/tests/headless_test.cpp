// Input on the headless screen: keys and the mouse fed through the
// device-input calls and the messages they become, moving and sizing with
// the mouse, saving a window as PNG, and the screen size setting.
#include <cairo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "../../user/tests/recorder.h"
#include "platform/display.h"
#include "testsupport/fresh_process.h"

namespace {

// Picks out the key traffic of h from g_received in the order it was recorded, so a test can check
// which message follows which by index. The range WM_KEYFIRST to WM_KEYLAST takes in the
// characters and the system-key forms as well as plain downs and ups.
std::vector<Received> Keys(HWND h) {
  std::vector<Received> out;
  for (const Received& r : g_received)
    if (r.hwnd == h && r.msg >= WM_KEYFIRST && r.msg <= WM_KEYLAST) out.push_back(r);
  return out;
}

// The KF_ flags are defined for the upper 16 bits of a key message's lParam; the repeat count is
// in the lower ones.
WORD HighWord(const Received& r) { return HIWORD(LPARAM_LONG(r.lParam)); }

}  // namespace

// Shift yields no character, so the expected order is Shift down, A down, 'A', A down again, 'A',
// A up. The indices below rest on that order.
TEST_F(WindowTest, KeysBecomeKeyDownCharAndKeyUpWithTheirKeyData) {
  HWND h = Top();
  SetFocus(h);
  Settle();
  InputKey(VK_SHIFT, TRUE);
  InputKey('A', TRUE);
  InputKey('A', TRUE);  // held: the repeat sets the previous-state bit
  InputKey('A', FALSE);
  InputKey(VK_SHIFT, FALSE);
  InputText("b1");
  Drain();
  auto k = Keys(h);
  // An ASSERT, since the fixed indices that follow would read past the end of a shorter list.
  ASSERT_GE(k.size(), 8u);
  EXPECT_EQ(k[0].msg, WM_KEYDOWN);
  EXPECT_EQ(k[0].wParam, VK_SHIFT);
  EXPECT_EQ(k[1].msg, WM_KEYDOWN);
  EXPECT_EQ(k[1].wParam, 'A');
  EXPECT_EQ(KeyRepeatCount(k[1].lParam), 1);
  EXPECT_EQ(HighWord(k[1]) & (KF_REPEAT | KF_UP | KF_ALTDOWN), 0);
  EXPECT_EQ(k[2].msg, WM_CHAR);  // the character comes right after its key
  EXPECT_EQ(k[2].wParam, 'A');
  EXPECT_EQ(k[3].msg, WM_KEYDOWN);
  EXPECT_TRUE(HighWord(k[3]) & KF_REPEAT);
  EXPECT_EQ(k[4].msg, WM_CHAR);
  EXPECT_EQ(k[5].msg, WM_KEYUP);
  // A release reports the key as down before it, so the previous-state bit is set together with
  // the transition bit.
  EXPECT_EQ(HighWord(k[5]) & (KF_REPEAT | KF_UP), KF_REPEAT | KF_UP);
  std::string typed;
  for (const Received& r : k)
    if (r.msg == WM_CHAR) typed += char(r.wParam);
  // The held key gives two capitals, the second from the repeat; Shift is up again by the time
  // "b1" is typed.
  EXPECT_EQ(typed, "AAb1");
}

TEST_F(WindowTest, CharactersFollowShiftCapsLockControlAndCodePage1252) {
  HWND h = Top();
  SetFocus(h);
  Settle();
  InputKey(VK_CAPITAL, TRUE);
  InputKey(VK_CAPITAL, FALSE);
  InputText("a");          // Caps Lock on: 'A'
  InputKey(VK_SHIFT, TRUE);
  InputKey('Q', TRUE);     // Shift with Caps Lock: 'q'
  InputKey('Q', FALSE);
  InputKey(VK_SHIFT, FALSE);
  // Caps Lock toggles on the press, so this second press switches it off for the keys that follow.
  InputKey(VK_CAPITAL, TRUE);
  InputKey(VK_CAPITAL, FALSE);
  InputKey(VK_CONTROL, TRUE);
  InputKey('M', TRUE);     // Ctrl+M: 13
  InputKey('M', FALSE);
  InputKey(VK_CONTROL, FALSE);
  // The hex escape ends at '?' because that is no hex digit; a letter from a to f in its place
  // would be read as part of the number.
  InputText("\xE9?");      // e acute is not on the layout, yet is typed as it is
  Drain();
  std::string typed;
  for (const Received& r : ReceivedOf(h, WM_CHAR)) typed += char(r.wParam);
  // In order: 'A' from Caps Lock alone, 'q' where Shift cancels it, 13 from Ctrl+M ('M' is 77,
  // less 64), then the two characters of the last text.
  EXPECT_EQ(typed, std::string("Aq\r\xE9?"));
}

// The messages are taken by hand with PeekMessage and not dispatched, so the key state can be
// checked between one retrieval and the next and no default handling acts on Alt.
TEST_F(WindowTest, AltKeysAreSystemKeysAndKeyStateFollowsRetrievedMessages) {
  HWND h = Top();
  SetFocus(h);
  Settle();
  InputKey(VK_MENU, TRUE);
  InputKey('F', TRUE);
  EXPECT_GE(GetAsyncKeyState(VK_MENU) & 0x8000, 1);
  // GetKeyState returns a signed 16-bit value whose top bit means down, so negative is down. It
  // still reports Alt as up here, while the asynchronous state already has it down.
  EXPECT_GE(GetKeyState(VK_MENU), 0);  // nothing retrieved yet
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_SYSKEYDOWN);
  EXPECT_LT(GetKeyState(VK_MENU), 0);
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_SYSKEYDOWN);
  EXPECT_EQ(m.wParam, 'F');
  EXPECT_TRUE(HIWORD(LPARAM_LONG(m.lParam)) & KF_ALTDOWN);
  // TranslateMessage queues the character, which the next PeekMessage must find before any later
  // key.
  EXPECT_TRUE(TranslateMessage(&m));
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_SYSCHAR);
  EXPECT_EQ(m.wParam, 'f');
  InputKey('F', FALSE);
  InputKey(VK_MENU, FALSE);
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  // This is F's release: Alt is still down at that point, which makes it a system key.
  EXPECT_EQ(m.message, WM_SYSKEYUP);
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_SYSKEYUP);
  EXPECT_EQ(m.wParam, VK_MENU);
  EXPECT_GE(GetKeyState(VK_MENU), 0);
}

TEST_F(WindowTest, MouseGoesToTheWindowUnderThePointerOrTheCaptureWithSigned16BitPoints) {
  HWND top = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 500, 400});
  HWND view = Child(top, 1, {50, 50, 250, 200});
  Settle();
  // As a view does: the capture from press to release.
  g_handlers[view] = [](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg == WM_LBUTTONDOWN) SetCapture(hwnd);
    if (msg == WM_LBUTTONUP) ReleaseCapture();
    return DefWindowProc(hwnd, msg, w, l);
  };
  // Taking the view's origin from ClientToScreen keeps the points right whatever the thickness of
  // the frame and caption.
  POINT origin{0, 0};
  ClientToScreen(view, &origin);
  InputKey(VK_SHIFT, TRUE);
  InputMouseMove(origin.x + 10, origin.y + 20);
  InputMouseButton(0, TRUE);
  // Outside the view but still over the frame's client area: the view starts at 50,50 there, so
  // this is 20,45. Without the capture the frame would get this move.
  InputMouseMove(origin.x - 30, origin.y - 5);
  InputMouseButton(0, FALSE);
  InputMouseMove(origin.x - 20, origin.y - 5);  // released: the frame's again
  InputKey(VK_SHIFT, FALSE);
  Drain();
  auto downs = ReceivedOf(view, WM_LBUTTONDOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(PointParamX(downs[0].lParam), 10);
  EXPECT_EQ(PointParamY(downs[0].lParam), 20);
  // The button's own bit is already set in its press; in the release below it is already clear and
  // Shift alone remains.
  EXPECT_EQ(downs[0].wParam, MK_LBUTTON | MK_SHIFT);
  auto moves = ReceivedOf(view, WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(PointParamX(moves[1].lParam), -30);  // outside, still the captor's
  EXPECT_EQ(PointParamY(moves[1].lParam), -5);
  // -30 in 16 bits is 65536 - 30 = 65506, or 0xFFE2. Code that reads the point with LOWORD alone
  // gets 65506, so the sign has to be extended.
  EXPECT_EQ(LOWORD(LPARAM_LONG(moves[1].lParam)), 0xFFE2);
  auto ups = ReceivedOf(view, WM_LBUTTONUP);
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].wParam, MK_SHIFT);
  EXPECT_TRUE(ReceivedOf(top, WM_LBUTTONUP).empty());
  // One move, the one after the release; the move made during the capture went to the view.
  EXPECT_EQ(ReceivedOf(top, WM_MOUSEMOVE).size(), 1u);
  EXPECT_FALSE(ReceivedOf(view, WM_SETCURSOR).empty());
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, origin.x - 20);
}

TEST_F(WindowTest, DoubleClicksOnlyForClassesThatAskAndWithinTheTime) {
  HWND top = Top(WS_POPUP | WS_VISIBLE, {0, 0, 300, 300});
  HWND plain = Child(top, 1, {0, 0, 100, 100});
  HWND dbl = Child(top, 2, {150, 150, 250, 250}, WS_CHILD | WS_VISIBLE, "RecorderDbl");
  Settle();
  auto click = [](int x, int y) {
    InputMouseMove(x, y);
    InputMouseButton(0, TRUE);
    InputMouseButton(0, FALSE);
  };
  click(10, 10);
  click(11, 10);
  click(160, 160);
  click(161, 161);
  // The second press used up the pair. If the third could pair with it, three quick clicks would
  // give two double clicks.
  click(160, 160);  // the third press is a plain press again
  SetDoubleClickTime(20);
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  click(160, 160);  // too late for a double click
  Drain();
  // Set back after Drain, so the last click is measured against 20 ms even if it is judged at
  // retrieval.
  SetDoubleClickTime(500);
  EXPECT_EQ(ReceivedOf(plain, WM_LBUTTONDOWN).size(), 2u);
  EXPECT_TRUE(ReceivedOf(plain, WM_LBUTTONDBLCLK).empty());
  // The presses at 160,160 before the pair, after it and after the pause; the one at 161,161
  // arrives as the double click.
  EXPECT_EQ(ReceivedOf(dbl, WM_LBUTTONDOWN).size(), 3u);
  EXPECT_EQ(ReceivedOf(dbl, WM_LBUTTONDBLCLK).size(), 1u);
}

TEST_F(WindowTest, ClickOnTheCaptionIsNonClientAndDragsAChildInsideItsParent) {
  HWND frame = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 600, 400});
  // A styles box: a child with a caption and a sizing frame.
  HWND box = Child(frame, 5, {100, 100, 250, 200}, WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME);
  Settle();
  RECT r;
  GetWindowRect(box, &r);
  // The point is past the sizing border, which would start sizing instead, and 60 pixels in, away
  // from the system menu at the left end of the caption.
  int cx = r.left + 60, cy = r.top + GetSystemMetrics(SM_CXFRAME) + 5;
  InputMouseMove(cx, cy);
  InputMouseButton(0, TRUE);
  InputMouseMove(cx + 30, cy + 10);
  InputMouseMove(cx - 1000, cy - 1000);  // the box stops at the parent's edge
  // The release is queued before Drain runs, so the move started by the press finds its end in the
  // queue.
  InputMouseButton(0, FALSE);
  Drain();
  auto nc = ReceivedOf(box, WM_NCLBUTTONDOWN);
  ASSERT_EQ(nc.size(), 1u);
  EXPECT_EQ(nc[0].wParam, HTCAPTION);
  auto sys = ReceivedOf(box, WM_SYSCOMMAND);
  ASSERT_EQ(sys.size(), 1u);
  // The low four bits of a WM_SYSCOMMAND wParam are used by the system itself, so they are masked
  // off before comparing.
  EXPECT_EQ(sys[0].wParam & 0xFFF0, SC_MOVE);
  RECT after;
  GetWindowRect(box, &after);
  POINT client{0, 0};
  ClientToScreen(frame, &client);
  EXPECT_EQ(after.left, client.x);
  EXPECT_EQ(after.top, client.y);
  // 250 - 100: the box was moved and kept its width.
  EXPECT_EQ(after.right - after.left, 150);
  EXPECT_EQ(GetCapture(), 0);
}

TEST_F(WindowTest, ACornerSizesTheWindowDownToTheMinimumItAsksFor) {
  HWND frame = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 500, 400});
  g_handlers[frame] = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    // The minimum is written before DefWindowProc is called with the same structure, and the
    // height is left as it came.
    if (m == WM_GETMINMAXINFO) reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize.x = 250;
    return DefWindowProc(h, m, w, l);
  };
  Settle();
  // Right and bottom edges are exclusive, so the last pixel of a window ending at 500,400 is
  // 499,399. Dragging it by 50 and 20 gives 550 and 420.
  InputMouseMove(499, 399);  // the bottom-right corner of the frame
  InputMouseButton(0, TRUE);
  InputMouseMove(549, 419);
  InputMouseButton(0, FALSE);
  Drain();
  RECT r;
  GetWindowRect(frame, &r);
  EXPECT_EQ(r.right, 550);
  EXPECT_EQ(r.bottom, 420);
  EXPECT_EQ(ReceivedOf(frame, WM_SYSCOMMAND).back().wParam & 0xFFF0, SC_SIZE);
  InputMouseMove(101, 250);  // the left edge, dragged past the minimum width
  InputMouseButton(0, TRUE);
  // The pointer goes 499 to the right, which would put the left edge at 599, beyond the right one.
  // The width is held at 250, so the left edge stops at 300 and the right stays at 550.
  InputMouseMove(600, 250);
  InputMouseButton(0, FALSE);
  Drain();
  GetWindowRect(frame, &r);
  EXPECT_EQ(r.right - r.left, 250);
  EXPECT_EQ(r.right, 550);
}

TEST_F(WindowTest, AWindowIsSavedAsPngWithItsPixels) {
  HWND top = Top(WS_POPUP | WS_VISIBLE, {10, 10, 74, 42});
  HWND child = Child(top, 1, {8, 4, 24, 20});
  Settle();
  cairo_surface_t* image = TopLevelImage(top);
  ASSERT_NE(image, nullptr);
  // A child has no image of its own; its pixels are part of the top-level window's, which is why
  // the red square is drawn there at the child's place, 8,4.
  ASSERT_EQ(TopLevelImage(child), nullptr);
  cairo_t* cr = cairo_create(image);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_rectangle(cr, 8, 4, 16, 16);
  cairo_fill(cr);
  cairo_destroy(cr);
  std::string dir = ::testing::TempDir();
  // The process id keeps test runs going on at the same time from overwriting each other's files.
  std::string whole = dir + "/whole-" + std::to_string(getpid()) + ".png";
  std::string part = dir + "/child-" + std::to_string(getpid()) + ".png";
  ASSERT_TRUE(SaveWindowPng(top, whole.c_str()));
  ASSERT_TRUE(SaveWindowPng(child, part.c_str()));
  EXPECT_FALSE(SaveWindowPng(top, "/nonexistent-dir/x.png"));
  EXPECT_FALSE(SaveWindowPng(0x4321, whole.c_str()));
  std::string screen = dir + "/screen-" + std::to_string(getpid()) + ".png";
  ASSERT_TRUE(SaveScreenPng(screen.c_str()));
  cairo_surface_t* s = cairo_image_surface_create_from_png(screen.c_str());
  EXPECT_EQ(cairo_image_surface_get_width(s), ScreenWidth());
  // The stride counts bytes, so it is applied before the cast to pixels. The row is the window's
  // top, 10, plus 4 within it; the column is 10 + 8.
  auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + (10 + 4) * cairo_image_surface_get_stride(s));
  EXPECT_EQ(row[10 + 8] & 0xFFFFFF, 0xFF0000u);  // the window at its place on the screen
  cairo_surface_destroy(s);
  unlink(screen.c_str());
  cairo_surface_t* a = cairo_image_surface_create_from_png(whole.c_str());
  cairo_surface_t* b = cairo_image_surface_create_from_png(part.c_str());
  // Cairo reports a failed load through the surface's status, not through a null pointer.
  ASSERT_EQ(cairo_surface_status(a), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(a), 64);
  EXPECT_EQ(cairo_image_surface_get_height(a), 32);
  EXPECT_EQ(cairo_image_surface_get_width(b), 16);
  // The mask drops the top byte, so the comparison is of colour alone.
  auto pixel = [](cairo_surface_t* png, int x, int y) {
    auto* line = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(png) + y * cairo_image_surface_get_stride(png));
    return line[x] & 0xFFFFFF;
  };
  EXPECT_EQ(pixel(a, 8, 4), 0xFF0000u);
  // One pixel left of the square: the drawing neither spread nor shifted in the saved file.
  EXPECT_NE(pixel(a, 7, 4), 0xFF0000u);
  EXPECT_EQ(pixel(b, 0, 0), 0xFF0000u);
  EXPECT_EQ(pixel(b, 15, 15), 0xFF0000u);
  cairo_surface_destroy(a);
  cairo_surface_destroy(b);
  unlink(whole.c_str());
  unlink(part.c_str());
}

TEST(HeadlessScreen, SizeComesFromTheEnvironmentAndABadValueFallsBack) {
  // The test starts itself again in a new process for each case. That process takes this branch
  // and reports through its exit code, and leaving here keeps it from reaching the loop and
  // starting more.
  if (testsupport::InFreshProcess()) {
    // The screen opens on first use, here with the size asked for.
    bool ok = CurrentScreen() == ScreenKind::Headless &&
              GetSystemMetrics(SM_CXSCREEN) == atoi(getenv("VLM_EXPECT_W")) &&
              GetSystemMetrics(SM_CYSCREEN) == atoi(getenv("VLM_EXPECT_H"));
    _exit(ok ? 0 : 1);
  }
  struct Case {
    const char* value;
    const char* w;
    const char* h;
  };
  // A good size, a height out of range, and a good size with text behind it. Either fault rejects
  // the whole value: 640x480 is not salvaged from the third, and the width 12 is not kept from the
  // second.
  for (Case c : {Case{"800x600", "800", "600"}, Case{"12x9000000", "1024", "768"},
                 Case{"640x480junk", "1024", "768"}}) {
    EXPECT_EQ(testsupport::RunTestInFreshProcess({{"VELMORA_SCREEN", c.value},
                                                  {"VELMORA_DISPLAY", "headless"},
                                                  {"VLM_EXPECT_W", c.w},
                                                  {"VLM_EXPECT_H", c.h}}),
              0)
        << c.value;
  }
}

TEST_F(WindowTest, InputTakesItsWindowWhenRetrievedSoKeysFollowAClickThatMovesTheFocus) {
  HWND top = Top(WS_POPUP | WS_VISIBLE, {0, 0, 300, 100});
  HWND a = Child(top, 1, {0, 0, 100, 100});
  HWND b = Child(top, 2, {200, 0, 300, 100});
  auto focusOnClick = [](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg == WM_LBUTTONDOWN) SetFocus(hwnd);
    return DefWindowProc(hwnd, msg, w, l);
  };
  g_handlers[a] = focusOnClick;
  g_handlers[b] = focusOnClick;
  SetFocus(a);
  Settle();
  // The point lies in b, which spans 200 to 300, while a still has the focus. The click and the
  // text are queued before either is retrieved, so a target chosen at input time would send 'x' to
  // a.
  InputMouseMove(250, 50);
  InputMouseButton(0, TRUE);
  InputMouseButton(0, FALSE);
  InputText("x");
  Drain();
  EXPECT_TRUE(ReceivedOf(a, WM_CHAR).empty());
  ASSERT_EQ(ReceivedOf(b, WM_CHAR).size(), 1u);
  EXPECT_EQ(ReceivedOf(b, WM_CHAR)[0].wParam, 'x');
}
