// The advice dialog beside the check window: it stands where the
// problem's context stays in view, and a problem with one replacement has
// it chosen, so Replace works at once.
#include "checker_fixture.h"
#include "driver.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/window.h"

namespace {

TEST_F(Checker, TheAdviceDialogLeavesTheContextInView) {
  std::string text;
  for (int k = 0; k < 12; ++k) text += "The dog runs home. The cat sleeps.\n\n";
  Put(Doc("NOTE.TXT"), text + "the dog runs. The cat sleeps.\n\n" + text);
  ASSERT_TRUE(Start({"-I", Doc("NOTE.TXT"), "-P", PrfFor(7), "-G"}));
  ASSERT_EQ(Shell.checkState, 0);
  ASSERT_NE(Advice.dialog, 0);
  RECT dialog, check;
  GetWindowRect(Advice.dialog, &dialog);
  GetClientRect(Shell.check, &check);
  POINT origin = {0, 0};
  ClientToScreen(Shell.check, &origin);
  OffsetRect(&check, origin.x, origin.y);
  RECT both;
  EXPECT_FALSE(IntersectRect(&both, &dialog, &check)) << "the dialog covers no line of the context";
  EXPECT_LE(dialog.bottom, GetSystemMetrics(SM_CYSCREEN));
  abandon_document();
}

TEST_F(Checker, TheOnlyReplacementIsChosenAndReplaceWorksAtOnce) {
  Put(Doc("NOTE.TXT"), "the dog runs. The cat sleeps.\n\n");
  ASSERT_TRUE(Start({"-I", Doc("NOTE.TXT"), "-P", PrfFor(7), "-G"}));
  ASSERT_EQ(Shell.checkState, 0);
  ASSERT_EQ(Driver.problem.replacements, "The");
  EXPECT_EQ(SendDlgItemMessage(Advice.dialog, 19, LB_GETCURSEL, 0, 0), 0);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(Advice.dialog, 3)));
  PostMessage(Advice.dialog, WM_COMMAND, WPARAM(7), 0);  // Replace/Next
  tk_pump();
  while (Advice.dialog && Shell.checkState == 0) {
    PostMessage(Advice.dialog, WM_COMMAND, WPARAM(1), 0);
    tk_pump();
  }
  ASSERT_EQ(finish_document(), 0);
  EXPECT_EQ(Get(Doc("NOTE.TXT")), "The dog runs. The cat sleeps.\n\n");
}

// A document without problems: the check runs to its end and the dialog
// is left, without a word of failure.
TEST_F(Checker, ACheckWithoutProblemsLeavesTheDialogQuietly) {
  Put(Doc("NOTE.TXT"), "The dog runs home. It is late.\n");
  ASSERT_TRUE(Start({"-I", Doc("NOTE.TXT"), "-P", PrfFor(7), "-G"}));
  EXPECT_EQ(Shell.checkState, 1);
  EXPECT_EQ(Advice.dialog, 0);
  EXPECT_FALSE(Shown("Can't show advice dialog.")) << boxes.front();
  abandon_document();  // the checked output waits for the save question
}

}  // namespace
