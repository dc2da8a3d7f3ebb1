// The mouse wheel: notches reach the active window as its vertical scroll
// bar's line steps, ended by SB_ENDSCROLL.
#include <gtest/gtest.h>

#include "platform/display.h"
#include "platform/message.h"
#include "recorder.h"

TEST_F(WindowTest, WheelNotchesAreLineStepsOfTheActiveWindowsVerticalBar) {
  HWND h = Top();
  SetActiveWindow(h);
  Settle();
  InputMouseWheel(2);
  InputMouseWheel(-1);
  InputMouseWheel(0);
  Drain();
  std::vector<WPARAM> codes;
  for (const Received& r : ReceivedOf(h, WM_VSCROLL)) {
    codes.push_back(r.wParam);
    EXPECT_EQ(r.lParam, 0) << "no scroll-bar control sent it";
  }
  EXPECT_EQ(codes, (std::vector<WPARAM>{SB_LINEUP, SB_LINEUP, SB_ENDSCROLL, SB_LINEDOWN, SB_ENDSCROLL}));
  Settle();
  InputMouseWheel(1000);
  Drain();
  EXPECT_EQ(ReceivedOf(h, WM_VSCROLL).size(), 17u) << "a burst is held to 16 steps";
}
