// The icon bar: its definitions read safely from the program's resource,
// the slots resolved from the profile, buttons pressed, tracked and
// released by the mouse in the real program on the headless screen (a
// disabled one does not press), the toggling glyph, Ctrl+Q, and a picture
// of the whole frame with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/controls.h"
#include "platform/display.h"
#include "platform/profile.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "program_fixture.h"
#include "shell/iconbar.h"
#include "shell/panes.h"
#include "shell/statusline.h"
#include "view/viewstate.h"

namespace {

std::string PngPath(const std::string& name) {
  std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "png";
  std::filesystem::create_directories(dir);
  return (dir / (name + ".png")).string();
}

TEST(IconDefinitions, AreReadWithinTheTextAndTheirFieldsWhateverTheCountSays) {
  // The count is a limit, not a promise; Ctrl+Z ends the text.
  auto d = ParseIconDefinitions("9 icons\r\n0 32 258 // blank\r\n102 165 521\n  103\t166 522 // save\r\n\x1A" "104 1 1\r\n");
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[1].command, kCmdOpen);
  EXPECT_EQ(d[1].glyph, 165);
  EXPECT_EQ(d[2].command, kCmdSave);
  EXPECT_EQ(ParseIconDefinitions("2\r\n1 2 3\r\n4 5 6\r\n7 8 9\r\n").size(), 2u);
  // A glyph beyond a byte or a command beyond a word ends the list there.
  EXPECT_EQ(ParseIconDefinitions("3\r\n1 2 3\r\n4 300 6\r\n7 8 9\r\n").size(), 1u);
  EXPECT_EQ(ParseIconDefinitions("3\r\n70000 2 3\r\n").size(), 0u);
  EXPECT_TRUE(ParseIconDefinitions("").empty());
  EXPECT_TRUE(ParseIconDefinitions("x\r\n1 2 3\r\n").empty());
}

class IconBarProgram : public Program {
 protected:
  void StartWith(const std::string& profile) {
    std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string(), std::ios::app) << "[Velmora]\n" << profile;
    ASSERT_TRUE(Start(""));
    Pump();
    SetFocus(Frame.Window);
    UpdateWindow(Frame.Window);
    Pump();
    bar = PaneWindow(kChildIconBar);
    ASSERT_TRUE(bar);
  }
  POINT OnSlot(int slot, int dx = 0) const {
    RECT r = IconSlotRect(slot);
    POINT p{15 + dx, (r.top + r.bottom) / 2};
    ClientToScreen(bar, &p);
    return p;
  }
  void Move(POINT p) {
    InputMouseMove(p.x, p.y);
    Pump();
  }
  HWND bar = 0;
};

TEST_F(IconBarProgram, TheProfilesSlotsNameDefinitionsByIndexOrCommand) {
  // side3 by command, side4 by index, side5 no such definition, side6
  // blank, side7 negative.
  StartWith("side3=102\nside4=3\nside5=999\nside6=0\nside7=-5\n");
  EXPECT_EQ(Startup.IconSlots[0].command, kCmdFullPage);
  EXPECT_EQ(Startup.IconSlots[0].glyph, 94);
  EXPECT_EQ(Startup.IconSlots[2].command, kCmdOpen);
  EXPECT_EQ(Startup.IconSlots[2].glyph, 165);
  EXPECT_EQ(Startup.IconSlots[3].command, kCmdOpen);
  for (int slot : {4, 5, 6}) EXPECT_EQ(Startup.IconSlots[slot].command, 0) << slot;
  EXPECT_EQ(Startup.IconSlots[7].command, kCmdCopy);  // the default: row 8, Copy
}

TEST_F(IconBarProgram, APressRunsItsCommandOnlyWhenReleasedOnTheButton) {
  StartWith("");
  ASSERT_TRUE(IsWindowVisible(bar));
  ASSERT_EQ(Startup.IconSlots[0].command, kZoomFullPage);
  ASSERT_NE(View.ZoomCommand, kZoomFullPage);
  int dispatched = Frame.CommandsDispatched;
  // Pressed, moved off, released: nothing.
  Move(OnSlot(0));
  Button(true);
  EXPECT_EQ(IconBar.Tracked, 0);
  EXPECT_TRUE(IconBar.Pressed);
  Move(OnSlot(0, 60));
  EXPECT_FALSE(IconBar.Pressed);
  Button(false);
  EXPECT_EQ(Frame.CommandsDispatched, dispatched);
  // Pressed, moved off and back, released: Full Page, and its glyph turns.
  Move(OnSlot(0));
  Button(true);
  Move(OnSlot(0, 60));
  Move(OnSlot(0));
  EXPECT_TRUE(IconBar.Pressed);
  Button(false);
  EXPECT_EQ(Frame.LastCommand, kZoomFullPage);
  EXPECT_EQ(View.ZoomCommand, kZoomFullPage);
  EXPECT_EQ(IconGlyph(Startup.IconSlots[0]), 93);
  // Again: back to the view it came from.
  Move(OnSlot(0));
  Button(true);
  Button(false);
  EXPECT_NE(View.ZoomCommand, kZoomFullPage);
  EXPECT_EQ(IconGlyph(Startup.IconSlots[0]), 94);
}

TEST_F(IconBarProgram, ADisabledButtonDoesNotPress) {
  StartWith("side2=851\n");
  // Read Mail without a post office: greyed, so its button is dead.
  ASSERT_EQ(Startup.IconSlots[1].command, kCmdReadMail);
  ASSERT_FALSE(IsIconEnabled(1));
  int dispatched = Frame.CommandsDispatched;
  Move(OnSlot(1));
  Button(true);
  EXPECT_EQ(IconBar.Tracked, -1);
  Button(false);
  EXPECT_EQ(Frame.CommandsDispatched, dispatched);
}

TEST_F(IconBarProgram, CtrlQHidesAndShowsTheBarAndTheViewMovesOver) {
  StartWith("DefOptions=95\nDisplay=2062\n");
  ASSERT_TRUE(IsWindowVisible(bar));
  SaveWindowPng(Frame.Window, PngPath("frame_icon_bar").c_str());
  EXPECT_EQ(PaneLayout.LayoutView.x, 31);
  CtrlKey('Q');
  Pump();
  EXPECT_FALSE(IsWindowVisible(bar));
  EXPECT_EQ(PaneLayout.LayoutView.x, 0);
  // With the status line hidden the bar's foot shows the typing mode.
  CtrlKey('Q');
  Pump();
  EXPECT_TRUE(IsWindowVisible(bar));
  EXPECT_EQ(PaneLayout.LayoutView.x, 31);
  UpdateWindow(Frame.Window);
  HDC dc = GetDC(bar);
  int ink = 0;
  for (int y = PaneLayout.StyleName.y - PaneLayout.RowH; y < PaneLayout.StyleName.y; ++y)
    for (int x = 0; x < 30; ++x) ink += GetPixel(dc, x, y) == GetSysColor(COLOR_WINDOWTEXT);
  ReleaseDC(bar, dc);
  EXPECT_GT(ink, 10);
}

// A click at the middle of a control of a dialog, as a person would.
void ClickControl(HWND dialog, int id, int dy = -1) {
  HWND control = GetDlgItem(dialog, id);
  RECT r;
  GetClientRect(control, &r);
  POINT p{r.right / 2, dy >= 0 ? dy : r.bottom / 2};
  ClientToScreen(control, &p);
  InputMouseMove(p.x, p.y);
  InputMouseButton(0, TRUE);
  InputMouseButton(0, FALSE);
}

TEST_F(IconBarProgram, TheIconsDialogPutsTheBlankIconOnASlotAndWritesTheProfile) {
  StartWith("");
  ASSERT_EQ(Startup.IconSlots[4].command, kCmdPrint);
  // Slot 5's button, then the list's first icon (Blank), then OK.
  dialogSteps.push_back([](HWND dialog) { ClickControl(dialog, kIdIconSlotFirst + 4); });
  dialogSteps.push_back([](HWND dialog) {
    EXPECT_EQ(IconsDialog.Selected, 4);
    EXPECT_EQ(SendDlgItemMessage(dialog, kIdIconsAvailable, LB_GETCURSEL, 0, 0), 5);
    SaveWindowPng(dialog, PngPath("icons_dialog").c_str());
    ClickControl(dialog, kIdIconsAvailable, 3);
  });
  dialogSteps.push_back([](HWND dialog) {
    EXPECT_EQ(IconsDialog.Working[4], 0);
    ClickControl(dialog, IDOK);
  });
  SendMessage(Frame.Window, WM_COMMAND, kCmdIcons, 0);
  Pump();
  EXPECT_TRUE(dialogSteps.empty());
  EXPECT_EQ(Startup.IconSlots[4].command, 0);
  // Every slot written as a command id, the blank one as 0.
  EXPECT_EQ(GetProfileInt("Velmora", "side5", -1), 0);
  EXPECT_EQ(GetProfileInt("Velmora", "side1", -1), kCmdFullPage);
  EXPECT_EQ(GetProfileInt("Velmora", "side4", -1), kCmdSave);
}

TEST_F(IconBarProgram, TheIconsDialogCancelledWritesNothing) {
  StartWith("");
  dialogSteps.push_back([](HWND dialog) { ClickControl(dialog, kIdIconSlotFirst + 2); });
  // The next step: none, so the dialog is cancelled.
  SendMessage(Frame.Window, WM_COMMAND, kCmdIcons, 0);
  Pump();
  EXPECT_EQ(GetProfileInt("Velmora", "side3", -1), -1);
  EXPECT_EQ(Startup.IconSlots[2].command, kCmdOpen);
}

TEST_F(IconBarProgram, TabMovesTheSelectedSlotAndTheListFollows) {
  StartWith("");
  dialogSteps.push_back([](HWND dialog) {
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kIdIconSlotFirst));
    EXPECT_EQ(IconsDialog.Selected, 0);
    Tap(VK_TAB);
  });
  dialogSteps.push_back([](HWND dialog) {
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kIdIconSlotFirst + 1));
    EXPECT_EQ(IconsDialog.Selected, 1);
    EXPECT_EQ(SendDlgItemMessage(dialog, kIdIconsAvailable, LB_GETCURSEL, 0, 0), IconsDialog.Working[1]);
    // A slot pressed flashes and ends up selected, nothing else changed.
    ClickControl(dialog, kIdIconSlotFirst + 7);
  });
  dialogSteps.push_back([](HWND dialog) {
    EXPECT_EQ(IconsDialog.Selected, 7);
    EXPECT_EQ(SendDlgItemMessage(dialog, kIdIconsAvailable, LB_GETCURSEL, 0, 0), IconsDialog.Working[7]);
    ClickControl(dialog, IDCANCEL);
  });
  SendMessage(Frame.Window, WM_COMMAND, kCmdIcons, 0);
  Pump();
  EXPECT_TRUE(dialogSteps.empty());
  EXPECT_EQ(GetProfileInt("Velmora", "side2", -1), -1);
}

}  // namespace
