// The start screen and the status strip of the task window: the strip
// lies along the window's bottom edge and leaves every line of the start
// screen, the "Backup File" line too, in view.
#include "checker_fixture.h"
#include "driver.h"
#include "platform/gdi.h"
#include "stats.h"

namespace {

TEST_F(Checker, TheStatusStripLeavesTheStartScreenInView) {
  Put(Doc("REPORT.TXT"), "Text.\n");
  ASSERT_TRUE(Start({"-I", Doc("REPORT.TXT"), "-P", PrfFor(7)}));
  RECT client = tk_client_rect(tk_task_window());
  ASSERT_GT(client.bottom, 27 * Grid.rowHeight) << "a task window taller than the start screen";
  EXPECT_EQ(Grid.status.bottom, client.bottom);
  for (const PageText& t : start_screen_page().texts)
    EXPECT_LE(t.row * Grid.rowHeight + Grid.lineHeight, Grid.status.top) << t.text;
  // The boxes and their shadow end above it too.
  EXPECT_GT(Grid.status.top, 26 * Grid.rowHeight + Grid.rowHeight / 3);
  // The strip's grey is drawn there, and the "Backup File" line is not grey.
  tk_pump();
  HDC dc = GetDC(tk_task_window());
  COLORREF strip = GetPixel(dc, 2, Grid.status.top + 4);
  COLORREF backup = GetPixel(dc, 2, 23 * Grid.rowHeight + 4);
  ReleaseDC(tk_task_window(), dc);
  EXPECT_EQ(strip, RGB(192, 192, 192));
  EXPECT_NE(backup, RGB(192, 192, 192));
}

}  // namespace
