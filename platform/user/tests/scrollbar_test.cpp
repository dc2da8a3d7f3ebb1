#include <chrono>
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
