// The help window of the real program on the headless screen, used as a
// person uses it: the index scrolled and a topic chosen from it with the
// mouse and the keys; the help asked for in help mode (Shift+F1) comes up
// in front of the main window, whatever was clicked; and Alt held across a
// change of the active window is not Alt pressed alone.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "engine/shown.h"
#include "platform/controls.h"
#include "program_fixture.h"
#include "shell/helplink.h"
#include "shell/panes.h"
#include "view/viewstate.h"
#include "vlmhelp/helpviewer.h"

namespace {

class HelpWindow : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    ResetHelpLink();
    ASSERT_TRUE(Start(""));
    Pump();
    SetFocus(Frame.Window);
  }
  void TearDown() override {
    RegisterHelpViewer();
    Program::TearDown();
  }
  void ClickAt(POINT screen, bool twice = false) {
    for (int i = 0; i < (twice ? 2 : 1); ++i) {
      InputMouseMove(screen.x, screen.y);
      InputMouseButton(0, TRUE);
      InputMouseButton(0, FALSE);
      Pump();
    }
  }
  static POINT ScreenOf(HWND w, POINT client) {
    ClientToScreen(w, &client);
    return client;
  }
  void HelpMode() {
    SetFocus(Frame.Window);
    InputKey(VK_SHIFT, TRUE);
    Tap(VK_F1);
    InputKey(VK_SHIFT, FALSE);
    Pump();
    ASSERT_TRUE(::Shown.ViewMode & kViewModeHelp);
  }
  // The top-level window a click in the middle of the help window reaches.
  static HWND OnTopAtHelp() {
    RECT r{};
    GetWindowRect(HelpViewer.Window, &r);
    HWND at = WindowFromPoint({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    while (at && GetParent(at)) at = GetParent(at);
    return at;
  }
  static std::string Title() {
    char text[96] = "";
    GetWindowText(HelpViewer.Window, text, sizeof text);
    return text;
  }
};

TEST_F(HelpWindow, TheIndexScrollsAndATopicChosenInItIsShown) {
  Tap(VK_F1);
  Pump();
  ASSERT_TRUE(HelpViewer.Window);
  // The index is the window's list.
  HWND list = GetWindow(HelpViewer.Window, GW_CHILD);
  ASSERT_TRUE(list && IsWindowVisible(list)) << "the index is a list";
  EXPECT_EQ(GetActiveWindow(), HelpViewer.Window);
  // Every topic is in the index, more than the window shows at once, with
  // a scroll bar to reach them.
  int count = int(SendMessage(list, LB_GETCOUNT, 0, 0));
  EXPECT_GE(count, 20);
  RECT r{};
  GetClientRect(list, &r);
  int height = int(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(height, 0);
  EXPECT_LT(r.bottom / height, count);
  EXPECT_TRUE(GetWindowLong(list, GWL_STYLE) & WS_VSCROLL);
  // A click on the bar's lower arrow scrolls the index a line.
  RECT whole{};
  GetWindowRect(list, &whole);
  ClickAt({whole.right - GetSystemMetrics(SM_CXVSCROLL) / 2 - 1, whole.bottom - GetSystemMetrics(SM_CYVSCROLL) / 2 - 1});
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 1);
  // So does a notch of the wheel towards the user, and one away from him.
  InputMouseWheel(-1);
  Pump();
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 2);
  InputMouseWheel(1);
  Pump();
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 1);

  // A double-click on a line shows its topic.
  RECT line{};
  int top = int(SendMessage(list, LB_GETTOPINDEX, 0, 0));
  SendMessage(list, LB_GETITEMRECT, WPARAM(top + 2), reinterpret_cast<LPARAM>(&line));
  char chosen[64] = "";
  SendMessage(list, LB_GETTEXT, WPARAM(top + 2), reinterpret_cast<LPARAM>(chosen));
  ClickAt(ScreenOf(list, {line.left + 8, (line.top + line.bottom) / 2}), true);
  ASSERT_NE(HelpViewer.Context, 0) << "a topic is shown";
  ASSERT_TRUE(HelpTopicTitle(HelpViewer.Context));
  EXPECT_STREQ(HelpTopicTitle(HelpViewer.Context), chosen);
  EXPECT_EQ(Title(), std::string("Velmora Help - ") + chosen);

  // The keys: down a line and Enter.
  WORD shown = HelpViewer.Context;
  Tap(VK_DOWN);
  Tap(VK_RETURN);
  Pump();
  EXPECT_NE(HelpViewer.Context, shown);
  char next[64] = "";
  SendMessage(list, LB_GETTEXT, WPARAM(SendMessage(list, LB_GETCURSEL, 0, 0)), reinterpret_cast<LPARAM>(next));
  EXPECT_STREQ(HelpTopicTitle(HelpViewer.Context), next);

  // A topic the program asks for is shown and its line selected.
  SetFocus(Frame.Window);
  PostHelpRequest(kHelpShowContext, kCmdLayoutOptions);
  Pump();
  EXPECT_EQ(HelpViewer.Context, kCmdLayoutOptions);
  char selected[64] = "";
  SendMessage(list, LB_GETTEXT, WPARAM(SendMessage(list, LB_GETCURSEL, 0, 0)), reinterpret_cast<LPARAM>(selected));
  EXPECT_STREQ(selected, HelpTopicTitle(kCmdLayoutOptions));
}

TEST_F(HelpWindow, HelpAskedForInHelpModeComesUpInFrontOfTheMainWindow) {
  struct Way {
    const char* what;
    std::function<void()> ask;
  } ways[] = {
      {"a click on the styles box",
       [this] {
         HWND list = PaneWindow(kChildStylesList);
         RECT line{};
         SendMessage(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&line));
         ClickAt(ScreenOf(list, {line.left + 10, (line.top + line.bottom) / 2}));
       }},
      {"a click on the page",
       [this] {
         RECT r{};
         GetClientRect(PaneWindow(kChildLayoutView), &r);
         ClickAt(ScreenOf(PaneWindow(kChildLayoutView), {r.right / 2, r.bottom / 2}));
       }},
      {"a click on the style name",
       [this] {
         RECT r{};
         GetClientRect(PaneWindow(kChildStyleName), &r);
         ClickAt(ScreenOf(PaneWindow(kChildStyleName), {r.right / 2, r.bottom / 2}));
       }},
      {"a command", [this] { Command(kCmdLayoutOptions); }},
  };
  for (int round = 0; round < 2; ++round) {
    // First with the help program to start, then with it running behind.
    for (const Way& w : ways) {
      SCOPED_TRACE(std::string(w.what) + (round ? ", help running" : ""));
      HelpMode();
      int requests = HelpViewer.Requests;
      w.ask();
      Pump();
      ASSERT_TRUE(HelpViewer.Window);
      EXPECT_EQ(HelpViewer.Requests, requests + 1);
      EXPECT_FALSE(::Shown.ViewMode & kViewModeHelp);
      EXPECT_EQ(GetActiveWindow(), HelpViewer.Window);
      EXPECT_EQ(OnTopAtHelp(), HelpViewer.Window);
      if (round == 0) {
        SendMessage(HelpViewer.Window, WM_CLOSE, 0, 0);
        Pump();
      }
    }
  }
}

// The menu bar's Alt alone: a menu opened is recorded and closed at once.
int menusOpened = 0;
WNDPROC frameChained = nullptr;
LRESULT CountingMenus(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_ENTERIDLE && w == MSGF_MENU) {
    ++menusOpened;
    InputKey(VK_ESCAPE, TRUE);
    InputKey(VK_ESCAPE, FALSE);
    return 0;
  }
  return CallWindowProc(frameChained, h, m, w, l);
}

TEST_F(HelpWindow, AltHeldWhileTheActiveWindowChangesIsNotAltPressedAlone) {
  Tap(VK_F1);
  Pump();
  ASSERT_TRUE(HelpViewer.Window);
  frameChained = SetWindowProc(Frame.Window, &CountingMenus);
  menusOpened = 0;
  // Alt pressed and released alone still opens the menu bar.
  SetFocus(Frame.Window);
  Tap(VK_MENU);
  Pump();
  EXPECT_EQ(menusOpened, 1);
  // Alt goes down in the main window, the help window becomes active and
  // then the main window again (as clicks on them would), and Alt comes up.
  menusOpened = 0;
  SetFocus(Frame.Window);
  InputKey(VK_MENU, TRUE);
  Pump();
  SetFocus(HelpViewer.Window);
  Pump();
  EXPECT_EQ(GetActiveWindow(), HelpViewer.Window);
  SetFocus(Frame.Window);
  Pump();
  EXPECT_EQ(GetActiveWindow(), Frame.Window);
  InputKey(VK_MENU, FALSE);
  Pump();
  EXPECT_EQ(menusOpened, 0) << "the menu bar does not wait for a title's letter";
  SetWindowProc(Frame.Window, frameChained);
}

}  // namespace
