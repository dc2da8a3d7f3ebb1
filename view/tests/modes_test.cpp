// Layout to draft and back: the caret's place and page come back, and
// while in draft nothing points into the freed lines; the mode word's
// no-op requests and the help toggle.
#include <gtest/gtest.h>

#include "engine/selection.h"
#include "engine/streams.h"
#include "record_states.h"
#include "view/caret.h"
#include "view/modes.h"
#include "view_page_fixture.h"

// Checks how mode requests change the mode word and the state hanging on it. Teardown forces
// layout mode before the base class cleans up, so a test that stops in draft doesn't pass that
// mode on.
class ModesTest : public ViewPageTest {
 protected:
  void TearDown() override {
    ForceViewMode(kViewModeLayout, false);
    ViewPageTest::TearDown();
  }
};

TEST_F(ModesTest, DraftAndBackKeepsTheCaretAndItsPageAndLeavesNoLineBehind) {
  ComposeProse();
  HDC dc = CreateCompatibleDC(0);
  Zoom(dc, kZoomStandard);
  DeleteDC(dc);
  SetCaret(handles[2], 17);
  LocateCaret();
  // Kept as plain numbers, because the caret's line and rectangle are dropped in draft and must be
  // found again from the paragraph and offset.
  int x = Caret.x, y = Caret.y;
  ASSERT_NE(Caret.line, kNoRecord);
  SetDisplayMode(kViewModeDraft);
  EXPECT_EQ(Shown.ViewMode, kViewModeDraft);
  EXPECT_TRUE(DraftViewShown());
  EXPECT_FALSE(LayoutViewShown());
  // The layout's lines are gone in draft, so a handle kept here would point at freed records.
  EXPECT_EQ(Caret.line, kNoRecord);
  EXPECT_EQ(Caret.rect, 0);
  EXPECT_EQ(FlowRects.PageTfpList, 0);
  SetDisplayMode(kViewModeDraft);
  EXPECT_EQ(Shown.ViewMode, kViewModeDraft) << "already in draft: nothing";
  SetDisplayMode(kViewModeLayout);
  EXPECT_EQ(Shown.ViewMode, kViewModeLayout);
  EXPECT_EQ(Shown.ShownPage, 1);
  ASSERT_NE(Caret.line, kNoRecord);
  EXPECT_EQ(Selection.CaretParagraph, handles[2]);
  EXPECT_EQ(Selection.CaretOffset, 17);
  EXPECT_EQ(Caret.x, x);
  EXPECT_EQ(Caret.y, y);
}

TEST_F(ModesTest, HelpTogglesAndFramePlacementIsLeftByAnyOtherMode) {
  SetDisplayMode(kViewModeHelp);
  EXPECT_EQ(Shown.ViewMode, kViewModeLayout | kViewModeHelp);
  // A second help request clears the bit, whereas a second placement request below leaves its bit
  // set; only asking for another mode ends placement.
  SetDisplayMode(kViewModeHelp);
  EXPECT_EQ(Shown.ViewMode, kViewModeLayout);
  SetDisplayMode(kViewModeFramePlacement);
  EXPECT_EQ(Shown.ViewMode, kViewModeLayout | kViewModeFramePlacement);
  EXPECT_TRUE(LayoutViewShown()) << "layout with frame placement is still layout";
  SetDisplayMode(kViewModeFramePlacement);
  EXPECT_EQ(Shown.ViewMode, kViewModeLayout | kViewModeFramePlacement) << "its bit set: nothing";
  SetDisplayMode(kViewModeLayout);
  EXPECT_EQ(Shown.ViewMode, kViewModeLayout);
}
