// The menus from the keyboard while one of the checker's own windows has
// the focus: Alt and a popup's letter reach the task window's menu bar
// from the statistics window, and still after a click in the task window.
#include "checker_fixture.h"
#include "platform/display.h"
#include "stats.h"

namespace {

TEST_F(Checker, KeyboardMenusWorkWhileTheStatisticsWindowIsOpen) {
  Put(Doc("GOOD.TXT"), "The dog runs home. It is late.\n");
  ASSERT_TRUE(Start({"-I", Doc("GOOD.TXT"), "-P", PrfFor(7)}));
  Command(772);  // Statistics Only
  ASSERT_EQ(Shell.checkState, 1);
  Command(1282);  // Document Statistics, with the focus
  ASSERT_NE(Shell.statistics, 0);
  ASSERT_EQ(tk_focus_window(), Shell.statistics);
  Menu('S', 'S');  // Statistics, Hide Document Statistics
  EXPECT_EQ(Shell.statistics, 0);

  Command(1282);
  ASSERT_NE(Shell.statistics, 0);
  // A click in the task window beside the statistics window.
  RECT client = tk_client_rect(tk_task_window());
  POINT at = {client.right - 4, client.bottom - 4};
  ClientToScreen(tk_task_window(), &at);
  InputMouseMove(at.x, at.y);
  InputMouseButton(0, TRUE);
  InputMouseButton(0, FALSE);
  tk_pump();
  boxes.clear();
  Menu('F', 'B');  // File, About
  EXPECT_TRUE(Shown("Syntelle"));
  Menu('S', 'S');
  EXPECT_EQ(Shell.statistics, 0);
}

}  // namespace
