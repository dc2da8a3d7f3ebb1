// File › Close after a check: Yes finishes the document and shows the
// Document Summary, titled with the document's name, and the task window
// shows its start screen whole again.
#include "checker_fixture.h"
#include "driver.h"
#include "platform/gdi.h"
#include "stats.h"

namespace {

std::string Title(HWND h) {
  char text[128] = {};
  if (h) GetWindowText(h, text, sizeof text);
  return text;
}

TEST_F(Checker, CloseAfterACheckShowsTheSummaryAndTheWholeStartScreen) {
  Put(Doc("NOTE.TXT"), "the dog runs home. It is late.\n");
  ASSERT_TRUE(Start({"-I", Doc("NOTE.TXT"), "-P", PrfFor(7), "-G"}));
  while (Advice.dialog && Shell.checkState == 0) {
    PostMessage(Advice.dialog, WM_COMMAND, WPARAM(1), 0);
    tk_pump();
  }
  ASSERT_EQ(Shell.checkState, 1);
  answers = {'Y'};
  Command(258);
  EXPECT_TRUE(Shown("Save changes to C:\\DOCS\\NOTE.TXT?"));
  EXPECT_EQ(Shell.check, 0);
  ASSERT_NE(Shell.summary, 0) << "the Document Summary follows Yes";
  EXPECT_EQ(Title(Shell.summary), "Document Summary for NOTE.TXT");
  tk_pump();
  // The lower box's left edge below the summary window, where neither the
  // check window nor the summary stood: drawn again, not left as the
  // background the task window had while the check window was open.
  RECT summary;
  GetWindowRect(Shell.summary, &summary);
  POINT at = {9 * Grid.columnWidth, 26 * Grid.rowHeight - 4};
  POINT screen = at;
  ClientToScreen(tk_task_window(), &screen);
  ASSERT_GT(screen.y, summary.bottom);
  HDC dc = GetDC(tk_task_window());
  COLORREF edge = GetPixel(dc, at.x, at.y);
  ReleaseDC(tk_task_window(), dc);
  EXPECT_NE(edge, RGB(255, 255, 255));
}

}  // namespace
