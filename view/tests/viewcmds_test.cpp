// The zoom and display-mode commands as the command table calls them:
// Ctrl+V toggling Full Page back, the menu's Full Page staying, the
// Working level's scale, a zoom keeping the visible caret in the window's
// middle, Ctrl+M there and back, Add a Frame twice and without a mouse.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/selection.h"
#include "engine/streams.h"
#include "platform/message.h"
#include "platform/queue.h"
#include "platform/user.h"
#include "record_states.h"
#include "view/caret.h"
#include "view/input.h"
#include "view/layoutwnd.h"
#include "view/modes.h"
#include "view/scroll.h"
#include "view/viewcmds.h"
#include "view_page_fixture.h"

namespace {

// Kept at file scope because a window procedure is a plain function with no way to reach the
// fixture. Each entry is a WM_COMMAND as (wParam, lParam), and SetUp empties the list before each
// test.
std::vector<std::pair<WPARAM, LPARAM>> commands;

LRESULT CommandsParent(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) commands.push_back({wParam, lParam});
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Dispatches until the queue is empty. CmdFullPage posts its way back instead of sending it, so
// CommandsParent sees nothing until this loop has run.
void Pump() {
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

// Where the keyboard frame pointer was last asked for. (-1, -1) means not asked, as the middle of
// a window can't be negative.
POINT pointerAt{-1, -1};

}  // namespace

// Gives each test composed prose in a layout window that fills the client area of a 700 by 600
// frame window, at Standard zoom and with no commands recorded.
class ViewCommandsTest : public ViewPageTest {
 protected:
  void SetUp() override {
    ViewPageTest::SetUp();
    commands.clear();
    ComposeProse();
    WNDCLASS wc{};
    wc.lpfnWndProc = CommandsParent;
    wc.lpszClassName = "ViewCommandsParent";
    RegisterClass(&wc);
    RegisterLayoutWindowClass(0);
    frame = CreateWindow("ViewCommandsParent", "Commands", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 700, 600, 0, 0, 0, nullptr);
    RECT client;
    GetClientRect(frame, &client);
    CreateLayoutWindow(frame, 0, 0, client.right, client.bottom);
    InstallViewHooks();
    // The tests count on this start: Standard is what PreviousZoomCommand must hold after the
    // first Full Page.
    SetZoom(kZoomStandard);
    UpdateWindow(View.LayoutWindow);
  }
  void TearDown() override {
    // The hooks, the view mode and the environment are global and outlive the fixture. They are
    // put back here as well as in the tests, because a failed ASSERT leaves a test halfway,
    // perhaps still in draft.
    LayoutInput = LayoutInputHooks{};
    DestroyTextCaret();
    ForceViewMode(kViewModeLayout, false);
    View.KeyboardFrameSelection = false;
    unsetenv("VELMORA_MOUSE");
    DestroyWindow(frame);
    // Drains what destroying the window left queued, so that the next test's first Pump doesn't
    // dispatch it.
    Pump();
    ViewPageTest::TearDown();
  }
  // Calls a handler with the frame as its window and then delivers what it posted. The high word
  // of lParam tells the handler where the command came from: 0x10000 has 1 there, as for a key,
  // and the default 0 stands for the menu.
  LONG Run(LONG (*handler)(HINSTANCE, HWND, WORD, LPARAM, LONG), LPARAM lParam = 0) {
    LONG r = handler(0, frame, 0, lParam, 1);
    Pump();
    return r;
  }
  HWND frame = 0;
};

TEST_F(ViewCommandsTest, CtrlVTogglesFullPageBackAndTheMenuTwiceStaysInFullPage) {
  EXPECT_EQ(Run(CmdFullPage, 0x10000), 1);
  EXPECT_EQ(View.ZoomCommand, kZoomFullPage);
  EXPECT_EQ(View.PreviousZoomCommand, kZoomStandard);
  EXPECT_TRUE(commands.empty()) << "the first Ctrl+V goes to Full Page itself";
  // Posts the earlier zoom. CommandsParent only records it and no zoom follows, so the view is
  // still in Full Page for the two menu calls below.
  Run(CmdFullPage, 0x10000);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].first, kZoomStandard) << "the zoom before Full Page, asked of the frame window";
  EXPECT_EQ(commands[0].second, 0x10000);
  commands.clear();
  Run(CmdFullPage);
  Run(CmdFullPage);
  EXPECT_TRUE(commands.empty()) << "from the menu Full Page stays";
  EXPECT_EQ(View.ZoomCommand, kZoomFullPage);
  EXPECT_EQ(View.PreviousZoomCommand, kZoomStandard) << "Full Page is never the zoom to go back to";
  WORD fit = View.Scale;
  Run(CmdEnlargedView);
  EXPECT_EQ(View.Scale, kEnlargedScale);
  Run(CmdFullPage);
  EXPECT_EQ(View.Scale, fit);
  EXPECT_EQ(View.PreviousZoomCommand, kZoomEnlarged);
  // The level isn't used as it stands: 400 must come out as a scale of 360.
  View.WorkingLevel = 400;
  Run(CmdWorkingView);
  EXPECT_EQ(View.Scale, 360);
  EXPECT_EQ(View.ZoomCommand, kZoomWorking);
}

// The icon of Full Page/Current View is refreshed when a zoom enters or
// leaves Full Page, and only then.
TEST_F(ViewCommandsTest, TheFullPageIconIsRefreshedWhenTheZoomEntersOrLeavesFullPage) {
  // Static so that the lambda can reach it without a capture. It therefore outlives the test and
  // is emptied first.
  static std::vector<WORD> refreshed;
  refreshed.clear();
  ViewIconHook.refreshIcon = [](WORD command) { refreshed.push_back(command); };
  Run(CmdEnlargedView);
  EXPECT_TRUE(refreshed.empty()) << "Standard to Enlarged";
  Run(CmdFullPage);
  EXPECT_EQ(refreshed, (std::vector<WORD>{kZoomFullPage}));
  // With lParam 0 this fits the page again instead of posting a command.
  Run(CmdFullPage);
  EXPECT_EQ(refreshed.size(), 1u) << "Full Page again changes nothing";
  // On leaving, the icon refreshed is again that of Full Page, not of the new zoom, hence the same
  // command twice.
  Run(CmdWorkingView);
  EXPECT_EQ(refreshed, (std::vector<WORD>{kZoomFullPage, kZoomFullPage}));
  Run(CmdStandardView);
  EXPECT_EQ(refreshed.size(), 2u);
  ViewIconHook.refreshIcon = nullptr;
}

TEST_F(ViewCommandsTest, AZoomWithTheCaretInSightCentresOnItAsFarAsThePageAllows) {
  CreateTextCaret(false);
  // A caret low on the page, in sight at 100 %.
  SetCaret(handles[2], 30);
  LocateCaret();
  ASSERT_NE(Caret.line, kNoRecord);
  // Brings the caret into sight, which the first half of the test depends on; the two ASSERTs stop
  // it if that failed.
  ShowCaretScrolled(false);
  UpdateWindow(View.LayoutWindow);
  POINT before = CaretClientPoint();
  ASSERT_GE(before.y, 0);
  ASSERT_LT(before.y, View.ClientHeight);
  // A page coordinate, so a change of scale must leave it as it is.
  int caretY = Caret.y;
  Run(CmdEnlargedView);
  EXPECT_EQ(Caret.y, caretY);
  EXPECT_TRUE(View.CaretExists) << "the caret made again after the change";
  // Worked out after the zoom, since the window covers fewer twips at the larger scale. The clamp
  // keeps the window on the page: a caret at 200 in a window 4000 twips high would give -1800 and
  // so 0.
  int expected = std::clamp(Caret.y - WindowHeightTwips() / 2, 0, GetMaxVerticalOrigin());
  EXPECT_EQ(View.OriginY, expected);
  POINT after = CaretClientPoint();
  EXPECT_GE(after.y, 0);
  EXPECT_LT(after.y, View.ClientHeight) << "still in sight at 200 %";
  EXPECT_GE(after.x, 0);
  EXPECT_LT(after.x, View.ClientWidth);
  // Without the caret in sight the point at the centre stays there.
  SetCaret(handles[0], 0);
  LocateCaret();
  // From the top, one page down leaves the start of the first paragraph above the window.
  SendMessage(View.LayoutWindow, WM_VSCROLL, SB_TOP, 0);
  SendMessage(View.LayoutWindow, WM_VSCROLL, SB_PAGEDOWN, 0);
  UpdateWindow(View.LayoutWindow);
  ASSERT_LT(CaretClientPoint().y, 0) << "the caret out of sight";
  POINT centre = ClientToPage(View.ClientWidth / 2, View.ClientHeight / 2);
  Run(CmdStandardView);
  POINT again = ClientToPage(View.ClientWidth / 2, View.ClientHeight / 2);
  // The tolerance is in twips: at 96 dots to the inch, 15 twips are one pixel at 100 %.
  EXPECT_NEAR(again.y, centre.y, 15) << "the window's centre kept to the pixel";
}

TEST_F(ViewCommandsTest, CtrlMGoesToDraftAndBackToTheSameCaretAndPage) {
  SetCaret(handles[3], 12);
  LocateCaret();
  int x = Caret.x, y = Caret.y;
  Run(CmdLayoutMode);
  EXPECT_EQ(Shown.ViewMode, kViewModeLayout) << "already in layout: nothing";
  Run(CmdDraftMode, 0x10000);
  EXPECT_TRUE(DraftViewShown());
  EXPECT_EQ(FlowRects.PageTfpList, 0) << "no lines kept while in draft";
  Run(CmdDraftMode, 0x10000);
  EXPECT_EQ(Shown.ViewMode, kViewModeLayout);
  EXPECT_EQ(Shown.ShownPage, 1);
  EXPECT_EQ(Caret.x, x);
  EXPECT_EQ(Caret.y, y);
  // With a high word of 0 the second call matches neither branch of CmdDraftMode, so the mode
  // stays.
  Run(CmdDraftMode);
  Run(CmdDraftMode);
  EXPECT_TRUE(DraftViewShown()) << "from the menu Draft stays";
  Run(CmdLayoutMode);
  EXPECT_EQ(Shown.ViewMode, kViewModeLayout);
}

TEST_F(ViewCommandsTest, AddAFrameTwiceLeavesPlacementAndWithoutAMouseShowsThePointerInTheMiddle) {
  pointerAt = POINT{-1, -1};
  LayoutInput.showKeyboardFramePointer = [](POINT p) { pointerAt = p; };
  SetCaret(handles[1], 3);
  LocateCaret();
  Run(CmdAddFrame);
  EXPECT_TRUE(Shown.ViewMode & kViewModeFramePlacement);
  EXPECT_TRUE(View.KeyboardFrameSelection);
  EXPECT_EQ(pointerAt.x, -1) << "a mouse is there";
  // Leaves placement and returns before the pointer hook is considered.
  Run(CmdAddFrame);
  EXPECT_EQ(Shown.ViewMode, kViewModeLayout);
  EXPECT_FALSE(View.KeyboardFrameSelection);
  EXPECT_EQ(Selection.CaretParagraph, handles[1]) << "the main text's caret back";
  EXPECT_EQ(Selection.CaretOffset, 3);
  // From here on CmdAddFrame is to find no mouse and so call the hook with the middle of the
  // client area.
  setenv("VELMORA_MOUSE", "0", 1);
  Run(CmdAddFrame);
  EXPECT_EQ(pointerAt.x, View.ClientWidth / 2);
  EXPECT_EQ(pointerAt.y, View.ClientHeight / 2);
  Run(CmdAddFrame);
}
