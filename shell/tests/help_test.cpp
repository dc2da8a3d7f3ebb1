// Context help in the real program on the headless screen: F1 in a dialog,
// on a menu item, on a highlighted sub-popup and in a message box reaches
// the help program (the stand-in started through the launcher) at the
// right context; Shift+F1 help mode asks for a command's help instead of
// running it; the keyboard hook itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/shown.h"
#include "platform/dialog.h"
#include "platform/module.h"
#include "program_fixture.h"
#include "services/messages.h"
#include "services/swapstore.h"
#include "shell/helplink.h"
#include "shell/iconbar.h"
#include "shell/panecmds.h"
#include "shell/panes.h"
#include "shell/statusline.h"
#include "view/tabruler.h"
#include "view/viewstate.h"
#include "shell/argqueue.h"
#include "shell/commands.h"
#include "vlmhelp/helpviewer.h"

namespace {


class Help : public Program {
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
    EXPECT_FALSE(HelpViewer.Window) << "the help program closes with the frame window";
  }
  static void Key(BYTE vk) { Tap(vk); }
  static void Alt(BYTE letter) {
    InputKey(VK_MENU, TRUE);
    Tap(letter);
    InputKey(VK_MENU, FALSE);
  }
};

TEST_F(Help, F1InADialogAsksForTheDialogsCommand) {
  int starts = HelpViewer.Starts;
  dialogSteps.push_back([](HWND) { Key(VK_F1); });
  dialogSteps.push_back([](HWND d) {
    EXPECT_TRUE(IsWindow(d)) << "the dialog never saw F1";
    EXPECT_TRUE(HelpViewer.Window);
    EXPECT_EQ(HelpViewer.Client, Frame.Window);
    EXPECT_EQ(HelpViewer.LastKind, kHelpShowContext);
    EXPECT_EQ(HelpViewer.Context, kCmdStartupDefaults);
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  SendMessage(Frame.Window, WM_COMMAND, kCmdStartupDefaults, 0);
  Pump();
  EXPECT_TRUE(dialogSteps.empty());
  EXPECT_EQ(HelpViewer.Starts, starts + 1);
  EXPECT_EQ(App.ModalLevel, 0);
}

TEST_F(Help, F1InAMessageBoxAsksForTheBoxsContext) {
  ShowMessageBox = ShowPlatformMessageBox;
  dialogSteps.push_back([](HWND) { Key(VK_F1); });
  dialogSteps.push_back([](HWND box) {
    EXPECT_EQ(HelpViewer.Context, 1005);
    SendMessage(box, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(ShowResMessage(Frame.Window, kMsgOutOfSystemMemory, kMbIconStop, 1005), kIdOk);
  Pump();
  EXPECT_TRUE(dialogSteps.empty());
  EXPECT_EQ(HelpViewer.Context, 1005);
  EXPECT_EQ(App.ModalLevel, 0);
}

// A menu waiting for input is answered like a dialog: each step runs once
// when the menu is idle; with none left, the menu is closed.
std::vector<std::function<void()>> menuSteps;
WNDPROC menuChained = nullptr;
LRESULT MenuIdleProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_ENTERIDLE && w == MSGF_MENU) {
    if (!menuSteps.empty()) {
      auto step = menuSteps.front();
      menuSteps.erase(menuSteps.begin());
      step();
      // The menu's loop waits for a message: a step that sent none (one
      // that only looks) would leave it waiting for a timer that may not
      // run.
      PostMessage(h, WM_NULL, 0, 0);
    } else {
      for (BYTE vk : {VK_ESCAPE, VK_ESCAPE}) {
        InputKey(vk, TRUE);
        InputKey(vk, FALSE);
      }
    }
    return 0;
  }
  return CallWindowProc(menuChained, h, m, w, l);
}

TEST_F(Help, F1InAMenuAsksForTheItemOrTheHighlightedSubPopup) {
  menuChained = SetWindowProc(Frame.Window, &MenuIdleProc);
  // Options opens on Startup Defaults.
  menuSteps = {[] { Key(VK_F1); }, [] { EXPECT_EQ(HelpViewer.Context, kCmdStartupDefaults); }};
  Alt('O');
  Pump();
  EXPECT_TRUE(menuSteps.empty());
  EXPECT_EQ(HelpViewer.Context, kCmdStartupDefaults);
  EXPECT_EQ(App.ModalLevel, 0);
  // Edit, down to the Footnotes popup, highlighted but not open.
  menuSteps = {[] {
                 for (int i = 0; i < 10; ++i) Key(VK_DOWN);
                 Key(VK_F1);
               },
               [] {}};
  SetFocus(Frame.Window);
  Alt('E');
  Pump();
  EXPECT_TRUE(menuSteps.empty());
  EXPECT_EQ(HelpViewer.Context, 160);
  EXPECT_EQ(App.ModalLevel, 0);
  SetWindowProc(Frame.Window, menuChained);
}

TEST_F(Help, F1StartsTheHelpProgramOnceAndAsksForTheIndex) {
  ASSERT_FALSE(HelpViewer.Window);
  Key(VK_F1);
  Pump();
  ASSERT_TRUE(HelpViewer.Window);
  EXPECT_EQ(HelpViewer.Client, Frame.Window);
  EXPECT_EQ(HelpViewer.LastKind, kHelpIndexAfterStart);
  EXPECT_EQ(HelpViewer.Context, 0);
  int starts = HelpViewer.Starts;
  // Back in the program, as a click on it would.
  SetFocus(Frame.Window);
  Key(VK_F1);
  Pump();
  EXPECT_EQ(HelpViewer.LastKind, kHelpIndex);
  EXPECT_EQ(HelpViewer.Starts, starts);
  // Help > Indexed Help asks the same.
  SetFocus(Frame.Window);
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdHelpIndex, 0), 1);
  Pump();
  EXPECT_EQ(HelpViewer.Requests, 3);
}

TEST_F(Help, ShiftF1ThenACommandAsksForItsHelpAndDoesNotRunIt) {
  InputKey(VK_SHIFT, TRUE);
  Key(VK_F1);
  InputKey(VK_SHIFT, FALSE);
  Pump();
  ASSERT_TRUE(::Shown.ViewMode & kViewModeHelp);
  EXPECT_EQ(App.ModalLevel, 1);
  // Typed characters are ignored in help mode; F1 asks for 551 and ends it.
  int dispatched = Frame.CommandsDispatched;
  SendMessage(Frame.Window, WM_COMMAND, kCmdPageLayout, 0);
  Pump();
  EXPECT_EQ(Frame.CommandsDispatched, dispatched) << "no dialog, no handler";
  EXPECT_EQ(HelpViewer.Context, kCmdPageLayout);
  EXPECT_FALSE(::Shown.ViewMode & kViewModeHelp);
  EXPECT_EQ(App.ModalLevel, 0);
  // Escape leaves help mode without asking anything.
  SetFocus(Frame.Window);
  InputKey(VK_SHIFT, TRUE);
  Key(VK_F1);
  InputKey(VK_SHIFT, FALSE);
  Pump();
  ASSERT_TRUE(::Shown.ViewMode & kViewModeHelp);
  int requests = HelpViewer.Requests;
  Key(VK_ESCAPE);
  Pump();
  EXPECT_FALSE(::Shown.ViewMode & kViewModeHelp);
  EXPECT_EQ(HelpViewer.Requests, requests);
  EXPECT_EQ(App.ModalLevel, 0);
}

TEST_F(Help, AClickOnAPaneInHelpModeAsksForThePanesHelpAndDoesNothingElse) {
  if (!StatusPanes.TabRulerShown) SendMessage(Frame.Window, WM_COMMAND, kCmdShowTabRuler, 0);
  if (!StatusPanes.IconBarShown) SendMessage(Frame.Window, WM_COMMAND, kCmdShowIconBar, 0);
  // The status line through Layout Mode Options' handler.
  PushArgInt(std::int16_t(::Shown.DisplayOptions | kDisplayStatusBarShown));
  PushArgInt(std::int16_t(View.WorkingLevel));
  ASSERT_EQ(RunCommandHandler(Startup.Instance, Frame.Window, kCmdLayoutOptions, 0, 1), 1);
  Pump();
  struct Case {
    WORD pane;
    WORD context;
  };
  for (Case c : {Case{kChildStatusLine, 23}, Case{kChildPageNumber, 9}, Case{kChildNextPage, 14},
                 Case{kChildPreviousPage, 15}, Case{kChildStyleName, 5}, Case{kChildTabRuler, 355},
                 Case{kChildStylesList, 4}, Case{kChildIconBar, 2}}) {
    SCOPED_TRACE(c.pane);
    HWND pane = PaneWindow(c.pane);
    ASSERT_TRUE(pane && IsWindowVisible(pane));
    SetFocus(Frame.Window);
    InputKey(VK_SHIFT, TRUE);
    Key(VK_F1);
    InputKey(VK_SHIFT, FALSE);
    Pump();
    ASSERT_TRUE(::Shown.ViewMode & kViewModeHelp);
    RECT r{};
    GetClientRect(pane, &r);
    // The icon bar's own help is between its buttons.
    POINT p{r.right / 2, c.pane == kChildIconBar ? int(IconSlotRect(0).bottom + 1) : int(r.bottom / 2)};
    ClientToScreen(pane, &p);
    WORD page = ::Shown.ShownPage;
    InputMouseMove(p.x, p.y);
    Pump();
    EXPECT_EQ(GetCursor(), LoadCursor(Startup.Instance, MAKEINTRESOURCE(kHelpCursor)));
    InputMouseButton(0, TRUE);
    InputMouseButton(0, FALSE);
    Pump();
    EXPECT_EQ(HelpViewer.Context, c.context);
    EXPECT_FALSE(::Shown.ViewMode & kViewModeHelp);
    EXPECT_EQ(::Shown.ShownPage, page) << "the pane did not act";
    EXPECT_FALSE(RulerState.EditActive);
    EXPECT_EQ(App.ModalLevel, 0);
  }
  // The styles box's Close in help mode: its help, and the box stays.
  HWND box = PaneWindow(kChildStylesBox);
  ASSERT_TRUE(box && IsWindowVisible(box));
  SetFocus(Frame.Window);
  InputKey(VK_SHIFT, TRUE);
  Key(VK_F1);
  InputKey(VK_SHIFT, FALSE);
  Pump();
  ASSERT_TRUE(::Shown.ViewMode & kViewModeHelp);
  SendMessage(box, WM_SYSCOMMAND, SC_CLOSE, 0);
  Pump();
  EXPECT_EQ(HelpViewer.Context, 54);
  EXPECT_TRUE(IsWindowVisible(box));
  EXPECT_FALSE(::Shown.ViewMode & kViewModeHelp);
}

BOOL RefuseToStart(HINSTANCE, LPCSTR, int) { return FALSE; }

TEST_F(Help, AHelpProgramThatDoesNotStartGetsNothingAndNothingElseDoes) {
  ASSERT_TRUE(RegisterStandInProgram(kHelpViewerProgram, RefuseToStart));
  Key(VK_F1);
  Pump();
  EXPECT_FALSE(HelpViewer.Window);
  EXPECT_EQ(HelpLink.RequestsPosted, 0);
  EXPECT_EQ(DefaultBox.MessageCount, 0);
}

// The hook alone, on windows of its own.
LRESULT RecordingProc(HWND h, UINT m, WPARAM w, LPARAM l);
std::vector<UINT> posted;
WORD stateAnswer = 0;
LRESULT RecordingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == kHelpStateMessage) return stateAnswer;
  if (m == kHelpKeyMessage || m == kHelpEscapeMessage || m == WM_KEYDOWN || m == WM_KEYUP) posted.push_back(m);
  return DefWindowProc(h, m, w, l);
}

TEST_F(Help, TheHookTakesF1AndHelpModesEscapeOnlyForItsWindowsTask) {
  auto start = ProcAs<HelpHookProc>(GetProcAddress(HookLibrary, kOrdStartHelpHook));
  auto end = ProcAs<EndHelpHookProc>(GetProcAddress(HookLibrary, kOrdEndHelpHook));
  ASSERT_TRUE(start && end);
  EXPECT_TRUE(GetProcAddress(HookLibrary, kOrdKeyboardHook));
  WNDCLASS wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.hInstance = ProgramInstance();
  wc.lpszClassName = "HookProbe";
  RegisterClass(&wc);
  HWND probe = CreateWindow("HookProbe", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, ProgramInstance(), nullptr);
  SetFocus(probe);
  EXPECT_EQ(end(), 0) << "no hook yet";
  EXPECT_EQ(start(probe), probe);
  auto run = [&](BYTE vk) {
    posted.clear();
    Tap(vk);
    Pump();
    std::sort(posted.begin(), posted.end());
    return posted;
  };
  stateAnswer = 0;
  EXPECT_EQ(run(VK_F1), (std::vector<UINT>{WM_KEYUP, kHelpKeyMessage}));
  EXPECT_EQ(run(VK_ESCAPE), (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
  stateAnswer = kHelpModeBit;
  EXPECT_EQ(run(VK_F1), (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
  EXPECT_EQ(run(VK_ESCAPE), (std::vector<UINT>{kHelpEscapeMessage, kHelpEscapeMessage}));
  // A window that is gone is asked nothing; the key passes.
  HWND gone = CreateWindow("HookProbe", "", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, 0, 0, ProgramInstance(), nullptr);
  start(gone);
  DestroyWindow(gone);
  stateAnswer = 0;
  EXPECT_EQ(run(VK_F1), (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
  EXPECT_EQ(end(), 0);
  EXPECT_EQ(end(), 0);
  DestroyWindow(probe);
  UnregisterClass("HookProbe", ProgramInstance());
}

}  // namespace
