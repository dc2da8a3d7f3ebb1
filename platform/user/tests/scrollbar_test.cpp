// Scroll bars, as controls and as a window's own: ranges and positions,
// what their parent hears, held arrows that repeat, and thumb dragging.
#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/display.h"
#include "recorder.h"

namespace {

std::vector<std::pair<WORD, int>> Scrolls(HWND parent, HWND bar) {
  std::vector<std::pair<WORD, int>> out;
  for (const Received& r : ReceivedOf(parent, WM_VSCROLL)) {
    EXPECT_EQ(HIWORD(LPARAM_LONG(r.lParam)), bar);
    out.push_back({r.wParam, std::int16_t(LOWORD(LPARAM_LONG(r.lParam)))});
  }
  return out;
}

}  // namespace

TEST_F(WindowTest, ScrollRangesMayStartBelowZeroAndKeepThePositionInside) {
  HWND frame = Top();
  HWND bar = CreateWindow("ScrollBar", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 17, frame, HMENU(5), 0, nullptr);
  ASSERT_NE(bar, 0);
  SetScrollRange(bar, SB_CTL, -120, 380, FALSE);
  EXPECT_EQ(SetScrollPos(bar, SB_CTL, 1000, TRUE), 0);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 380);
  EXPECT_EQ(SetScrollPos(bar, SB_CTL, -500, FALSE), 380);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), -120);
  int lo, hi;
  GetScrollRange(bar, SB_CTL, &lo, &hi);
  EXPECT_EQ(lo, -120);
  EXPECT_EQ(hi, 380);
  SetScrollRange(frame, SB_VERT, 0, 2000, FALSE);  // a window's own bar keeps its own numbers
  EXPECT_EQ(GetScrollPos(frame, SB_VERT), 0);
  DestroyWindow(bar);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
}

TEST_F(WindowTest, AScrollBarControlTellsItsParentWhatWasClickedOrDragged) {
  HWND frame = Top(WS_POPUP | WS_VISIBLE, {0, 0, 300, 300});
  HWND bar = CreateWindow("ScrollBar", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 10, 10, 17, 200, frame, HMENU(6), 0,
                          nullptr);
  SetScrollRange(bar, SB_CTL, 0, 2000, FALSE);
  SetScrollPos(bar, SB_CTL, 1000, TRUE);
  Settle();
  auto click = [](int x, int y) {
    InputMouseMove(x, y);
    InputMouseButton(0, TRUE);
    InputMouseButton(0, FALSE);
  };
  click(18, 205);  // the lower arrow
  click(18, 40);   // the track above the thumb
  Drain();
  EXPECT_EQ(Scrolls(frame, bar), (std::vector<std::pair<WORD, int>>{
                                     {SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}, {SB_PAGEUP, 0}, {SB_ENDSCROLL, 0}}));
  g_received.clear();
  // The thumb sits in the middle: drag it 40 pixels down.
  int thumbY = 10 + 17 + (200 - 2 * 17 - GetSystemMetrics(SM_CYVTHUMB)) / 2 + 5;
  InputMouseMove(18, thumbY);
  InputMouseButton(0, TRUE);
  InputMouseMove(18, thumbY + 40);
  InputMouseMove(200, thumbY + 40);  // off the bar: the capture keeps the drag
  InputMouseButton(0, FALSE);
  Drain();
  auto s = Scrolls(frame, bar);
  ASSERT_GE(s.size(), 3u);
  EXPECT_EQ(s.front().first, SB_THUMBTRACK);
  EXPECT_EQ(s[s.size() - 2].first, SB_THUMBPOSITION);
  EXPECT_EQ(s.back().first, SB_ENDSCROLL);
  int pos = s[s.size() - 2].second;
  EXPECT_NEAR(pos, 1000 + 40 * 2000 / (200 - 2 * 17 - GetSystemMetrics(SM_CYVTHUMB)), 15);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 1000);  // the parent decides where it goes
  EXPECT_EQ(GetCapture(), 0);
}

TEST_F(WindowTest, AHeldArrowRepeatsUntilReleased) {
  HWND frame = Top(WS_POPUP | WS_VISIBLE, {0, 0, 300, 300});
  HWND bar = CreateWindow("ScrollBar", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 0, 0, 17, 200, frame, HMENU(6), 0,
                          nullptr);
  SetScrollRange(bar, SB_CTL, 0, 100, FALSE);
  Settle();
  InputMouseMove(8, 5);
  InputMouseButton(0, TRUE);
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
  while (std::chrono::steady_clock::now() < end) {
    Drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  InputMouseButton(0, FALSE);
  Drain();
  auto s = Scrolls(frame, bar);
  ASSERT_GE(s.size(), 3u);
  for (std::size_t i = 0; i + 1 < s.size(); ++i) EXPECT_EQ(s[i].first, SB_LINEUP);
  EXPECT_EQ(s.back().first, SB_ENDSCROLL);
  std::size_t count = s.size();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Drain();
  EXPECT_EQ(Scrolls(frame, bar).size(), count);  // the repeat stopped with the release
}

namespace {

// The pixels of a window's vertical bar, read from its top-level image.
std::vector<std::uint32_t> BarPixels(HWND hwnd) {
  cairo_surface_t* image = TopLevelImage(hwnd);
  cairo_surface_flush(image);
  RECT c;
  GetClientRect(hwnd, &c);
  auto* data = cairo_image_surface_get_data(image);
  int stride = cairo_image_surface_get_stride(image);
  std::vector<std::uint32_t> out;
  for (int y = 0; y < c.bottom; ++y)
    for (int x = c.right; x < c.right + GetSystemMetrics(SM_CXVSCROLL) - 1; ++x)
      out.push_back(reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xFFFFFF);
  return out;
}

}  // namespace

TEST_F(WindowTest, DraggingAWindowsOwnThumbTracksAndEndsAtTheRangeEnds) {
  // A popup without a frame: its client area starts at the screen origin.
  HWND frame = Top(WS_POPUP | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, {0, 0, 300, 300});
  RECT c;
  GetClientRect(frame, &c);
  int arrow = GetSystemMetrics(SM_CYVSCROLL), thumb = GetSystemMetrics(SM_CYVTHUMB);
  int track = c.bottom - 2 * arrow - thumb;
  // The square where the two bars meet belongs to neither.
  SetScrollRange(frame, SB_VERT, 0, 2000, FALSE);
  SetScrollRange(frame, SB_HORZ, 0, 2000, FALSE);
  Settle();
  InputMouseMove(c.right + 8, c.bottom + 8);
  InputMouseButton(0, TRUE);
  InputMouseButton(0, FALSE);
  Drain();
  EXPECT_TRUE(ReceivedOf(frame, WM_VSCROLL).empty());
  EXPECT_TRUE(ReceivedOf(frame, WM_HSCROLL).empty());
  struct Case {
    int dy;
    int min, max, want;
    int tolerance;
  };
  for (Case k : {Case{40, 0, 2000, 1000 + 40 * 2000 / track, 15}, Case{1000, 0, 2000, 2000, 0},
                 Case{-1000, 0, 2000, 0, 0}, Case{-1000, -120, 380, -120, 0}}) {
    SCOPED_TRACE(k.dy);
    SetScrollRange(frame, SB_VERT, k.min, k.max, FALSE);
    SetScrollPos(frame, SB_VERT, (k.min + k.max) / 2, TRUE);
    Settle();
    std::vector<std::uint32_t> before = BarPixels(frame), tracked;
    g_handlers[frame] = [&](HWND h, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
      if (msg == WM_VSCROLL && wParam == SB_THUMBTRACK) tracked = BarPixels(h);
      return DefWindowProc(h, msg, wParam, lParam);
    };
    int thumbY = arrow + track / 2 + 5;
    InputMouseMove(c.right + 8, thumbY);
    InputMouseButton(0, TRUE);
    InputMouseMove(c.right + 8, thumbY + k.dy / 2);
    InputMouseMove(c.right + 100, thumbY + k.dy);  // off the bar: the drag goes on
    InputMouseButton(0, FALSE);
    Drain();
    std::vector<std::pair<WORD, int>> s;
    for (const Received& r : g_received) {
      EXPECT_NE(r.msg, WM_MOUSEMOVE);  // the press is the bar's, not the window's
      EXPECT_NE(r.msg, WM_LBUTTONUP);
      if (r.msg != WM_VSCROLL) continue;
      EXPECT_EQ(HIWORD(LPARAM_LONG(r.lParam)), 0);
      s.push_back({r.wParam, std::int16_t(LOWORD(LPARAM_LONG(r.lParam)))});
    }
    ASSERT_GE(s.size(), 3u);
    for (std::size_t i = 0; i + 2 < s.size(); ++i) EXPECT_EQ(s[i].first, SB_THUMBTRACK);
    EXPECT_EQ(s[s.size() - 2].first, SB_THUMBPOSITION);
    EXPECT_EQ(s.back().first, SB_ENDSCROLL);
    int pos = s[s.size() - 2].second;
    EXPECT_NEAR(pos, k.want, k.tolerance);
    EXPECT_EQ(s[s.size() - 3].second, pos);  // the last track is where it ends
    EXPECT_EQ(GetCapture(), 0);
    // While dragged, the thumb shows where that position draws it.
    EXPECT_NE(tracked, before);
    SetScrollPos(frame, SB_VERT, pos, TRUE);
    EXPECT_EQ(BarPixels(frame), tracked);
    g_handlers.erase(frame);
  }
}

TEST_F(WindowTest, AHeldArrowOfAWindowsOwnBarRepeatsUntilReleased) {
  HWND frame = Top(WS_POPUP | WS_VISIBLE | WS_HSCROLL, {0, 0, 300, 200});
  RECT c;
  GetClientRect(frame, &c);
  SetScrollRange(frame, SB_HORZ, 0, 100, FALSE);
  Settle();
  int lines = 0;
  g_handlers[frame] = [&lines](HWND h, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg == WM_HSCROLL && wParam == SB_LINEDOWN && ++lines == 4) InputMouseButton(0, FALSE);
    return DefWindowProc(h, msg, wParam, lParam);
  };
  InputMouseMove(c.right - 5, c.bottom + 8);  // the right arrow
  InputMouseButton(0, TRUE);
  auto start = std::chrono::steady_clock::now();
  Drain();  // returns once the press ends
  auto took = std::chrono::steady_clock::now() - start;
  std::vector<WORD> codes;
  for (const Received& r : ReceivedOf(frame, WM_HSCROLL)) codes.push_back(WORD(r.wParam));
  // The release is injected from the fourth step; on a loaded machine one
  // more repeat may already be due when it is taken from the queue.
  ASSERT_GE(codes.size(), 5u);
  ASSERT_LE(codes.size(), 6u);
  EXPECT_EQ(codes.back(), SB_ENDSCROLL);
  for (std::size_t i = 0; i + 1 < codes.size(); ++i) EXPECT_EQ(codes[i], SB_LINEDOWN) << i;
  // A longer first wait, then the repeat rate; the queue counts whole
  // milliseconds, so each of the three waits may end up to 1 ms early on
  // this clock.
  EXPECT_GE(took, std::chrono::milliseconds(400 + 2 * 50 - 3));
  EXPECT_EQ(GetCapture(), 0);
}

TEST_F(WindowTest, AHeldPressRepeatsOnlyWhileThePointerIsOverWhatItPressed) {
  HWND frame = Top(WS_POPUP | WS_VISIBLE, {0, 0, 300, 300});
  HWND bar = CreateWindow("ScrollBar", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 0, 0, 17, 200, frame, HMENU(6), 0,
                          nullptr);
  SetScrollRange(bar, SB_CTL, 0, 100, FALSE);
  // The parent moves the thumb by 10 a page, as a view does.
  g_handlers[frame] = [bar](HWND h, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg == WM_VSCROLL && wParam == SB_PAGEDOWN) SetScrollPos(bar, SB_CTL, GetScrollPos(bar, SB_CTL) + 10, TRUE);
    return DefWindowProc(h, msg, wParam, lParam);
  };
  Settle();
  auto hold = [](int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      Drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  // Held on the track at y 100: paging stops when the thumb reaches the
  // pointer (at 50 the thumb covers 91..107) and does not go on to the end.
  InputMouseMove(8, 100);
  InputMouseButton(0, TRUE);
  hold(900);
  InputMouseButton(0, FALSE);
  Drain();
  EXPECT_EQ(Scrolls(frame, bar), (std::vector<std::pair<WORD, int>>{{SB_PAGEDOWN, 0},
                                                                     {SB_PAGEDOWN, 0},
                                                                     {SB_PAGEDOWN, 0},
                                                                     {SB_PAGEDOWN, 0},
                                                                     {SB_PAGEDOWN, 0},
                                                                     {SB_ENDSCROLL, 0}}));
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 50);
  g_received.clear();
  // Held on an arrow, it pauses while the pointer is off the arrow.
  InputMouseMove(8, 195);
  InputMouseButton(0, TRUE);
  Drain();
  InputMouseMove(8, 150);
  hold(600);
  InputMouseButton(0, FALSE);
  Drain();
  EXPECT_EQ(Scrolls(frame, bar), (std::vector<std::pair<WORD, int>>{{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}));
}

TEST_F(WindowTest, AWindowThatGoesInTheMiddleOfABarPressEndsIt) {
  HWND frame = Top(WS_POPUP | WS_VISIBLE | WS_VSCROLL, {0, 0, 200, 200});
  RECT c;
  GetClientRect(frame, &c);
  SetScrollRange(frame, SB_VERT, 0, 100, FALSE);
  Settle();
  g_handlers[frame] = [](HWND h, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg == WM_VSCROLL && wParam == SB_LINEDOWN) {
      DestroyWindow(h);
      return 0;
    }
    return DefWindowProc(h, msg, wParam, lParam);
  };
  InputMouseMove(c.right + 8, c.bottom - 5);
  InputMouseButton(0, TRUE);
  InputMouseMove(c.right + 8, c.bottom - 40);  // the press's moves wait behind it
  Drain();  // returns although the button is still down
  EXPECT_FALSE(IsWindow(frame));
  EXPECT_EQ(GetCapture(), 0);
  InputMouseButton(0, FALSE);
  Drain();
}
