// The menu calls: a menu from the test script changed by command and by
// position, the system menu, and a window's bar set and taken along.
#include <string>

#include "dialog_fixture.h"
#include "platform/handles.h"
#include "platform/menu.h"

namespace {

// Checks the menu calls by making a change and reading it back through the menu's own queries. The
// first test keeps changing one loaded menu, so each step counts on the positions left by the
// steps before it. The other two check a window's private system menu and a bar that is destroyed
// with its window. Labels are read through an 80-byte buffer, so a longer one would come back cut.
std::string Text(HMENU m, UINT item, UINT flags) {
  char buf[80] = {};
  GetMenuString(m, item, buf, 80, flags);
  return buf;
}

}  // namespace

TEST_F(WindowTest, MenuFromTheScriptChangesByCommandAndByPosition) {
  // Taken before anything is loaded, so the last check catches any popup left behind.
  int menusBefore = HandleCount(HandleKind::Menu);
  HMENU bar = LoadMenu(0, MAKEINTRESOURCE(100));
  ASSERT_NE(bar, 0);
  EXPECT_EQ(LoadMenu(0, MAKEINTRESOURCE(999)), 0);
  ASSERT_EQ(GetMenuItemCount(bar), 3);
  HMENU file = GetSubMenu(bar, 0);
  HMENU edit = GetSubMenu(bar, 1);
  EXPECT_EQ(GetMenuItemCount(file), 4);
  EXPECT_EQ(GetMenuItemID(file, 1), 102u);
  EXPECT_EQ(GetMenuItemID(bar, 0), 0xFFFFu) << "a popup has no command";
  EXPECT_EQ(GetMenuItemID(file, 9), 0xFFFFu);
  EXPECT_EQ(Text(bar, 2, MF_BYPOSITION), "\b&Help");
  // The libraries look items up by their exact text.
  EXPECT_EQ(Text(bar, 154, MF_BYCOMMAND), "&Copy\tCtrl+Ins");
  // Edit has seven entries at positions 0 to 6, so the state is 0x0700 with MF_POPUP in the low
  // byte.
  EXPECT_EQ(GetMenuState(bar, 1, MF_BYPOSITION), UINT((7 << 8) | MF_POPUP)) << "count in the high byte";
  EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION), MF_SEPARATOR);
  EXPECT_EQ(GetMenuState(bar, 4242, MF_BYCOMMAND), 0xFFFFu);

  // The return value is the state before the call: enabled here, grey and disabled on the next
  // call. The search by command starts at the bar and goes down into its popups.
  EXPECT_EQ(EnableMenuItem(bar, 153, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED), MF_ENABLED);
  EXPECT_EQ(EnableMenuItem(bar, 153, MF_BYCOMMAND | MF_ENABLED), int(MF_GRAYED | MF_DISABLED));
  EXPECT_EQ(EnableMenuItem(bar, 4242, MF_BYCOMMAND), -1);
  HMENU spacing = GetSubMenu(edit, 6);
  EXPECT_EQ(CheckMenuItem(spacing, 0, MF_BYPOSITION | MF_UNCHECKED), MF_CHECKED);
  // Command 275 is found from the bar though it sits two popups down, at position 2 of the spacing
  // menu.
  EXPECT_EQ(CheckMenuItem(bar, 275, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
  EXPECT_EQ(GetMenuState(spacing, 2, MF_BYPOSITION), MF_CHECKED);
  EXPECT_EQ(CheckMenuItem(edit, 6, MF_BYPOSITION | MF_CHECKED), MF_UNCHECKED) << "a popup entry is checked too";
  // The mask drops the entry count that a popup carries in the high byte.
  EXPECT_EQ(GetMenuState(edit, 6, MF_BYPOSITION) & 0xFF, MF_POPUP | MF_CHECKED);

  ASSERT_TRUE(ModifyMenu(bar, 177, MF_BYCOMMAND | MF_STRING, 177, "&Return to Text"));
  EXPECT_EQ(Text(edit, 5, MF_BYPOSITION), "&Return to Text");
  // Picture types go in before a placeholder, which then goes.
  ASSERT_TRUE(InsertMenu(bar, 177, MF_BYCOMMAND | MF_STRING, 426, "&Paint"));
  // Each insert lands just before 177, giving 426, 427, 177 at positions 5, 6, 7. Deleting 177
  // leaves the new items in the order they were added.
  ASSERT_TRUE(InsertMenu(bar, 177, MF_BYCOMMAND | MF_STRING, 427, "&Draw"));
  ASSERT_TRUE(DeleteMenu(bar, 177, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuItemID(edit, 5), 426u);
  EXPECT_EQ(GetMenuItemID(edit, 6), 427u);
  EXPECT_FALSE(DeleteMenu(bar, 177, MF_BYCOMMAND));
  // Position 0xFFFF means the end.
  ASSERT_TRUE(InsertMenu(edit, 0xFFFF, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr));
  EXPECT_EQ(GetMenuState(edit, UINT(GetMenuItemCount(edit) - 1), MF_BYPOSITION), MF_SEPARATOR);

  // A popup hangs in one place, never in itself.
  EXPECT_FALSE(AppendMenu(spacing, MF_POPUP, edit, "loop"));
  // The spacing menu still hangs in Edit, so File may not take it too.
  EXPECT_FALSE(AppendMenu(file, MF_POPUP, spacing, "twice"));
  // RemoveMenu leaves the popup alive, DeleteMenu destroys it.
  ASSERT_TRUE(RemoveMenu(bar, 0, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(file));
  // File goes back in at the end, after Edit and Help. Once Edit is deleted it stands at position
  // 1.
  EXPECT_TRUE(AppendMenu(bar, MF_POPUP, file, "&File"));
  ASSERT_TRUE(DeleteMenu(bar, 0, MF_BYPOSITION));  // Edit, now first
  EXPECT_FALSE(IsMenu(edit));
  EXPECT_FALSE(IsMenu(spacing));
  EXPECT_EQ(Text(bar, 1, MF_BYPOSITION), "&File");

  // File hangs in the bar again, so destroying the bar reaches it.
  ASSERT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(IsMenu(file));
  EXPECT_EQ(HandleCount(HandleKind::Menu), menusBefore) << "every popup went with the bar";
}

TEST_F(WindowTest, SystemMenuIsTheWindowsOwnCopy) {
  HWND frame = Top();
  HMENU sys = GetSystemMenu(frame, FALSE);
  ASSERT_NE(sys, 0);
  EXPECT_EQ(GetSystemMenu(frame, FALSE), sys);
  EXPECT_NE(GetSystemMenu(Top(), FALSE), sys);
  int standard = GetMenuItemCount(sys);
  ASSERT_TRUE(AppendMenu(sys, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(AppendMenu(sys, MF_STRING, 601, "&Debug"));
  // The separator took index standard, so the new command is one further on.
  EXPECT_EQ(GetMenuItemID(sys, standard + 1), 601u);
  EXPECT_EQ(GetMenuState(sys, SC_CLOSE, MF_BYCOMMAND), MF_STRING);
  // Reverting returns 0, so the menu has to be fetched again.
  EXPECT_EQ(GetSystemMenu(frame, TRUE), 0);
  EXPECT_EQ(GetMenuItemCount(GetSystemMenu(frame, FALSE)), standard) << "reverted to the standard one";
}

TEST_F(WindowTest, SetMenuMakesRoomForTheBarAndTheWindowTakesItsMenuAlong) {
  HWND frame = Top();
  RECT before, after;
  GetClientRect(frame, &before);
  HMENU bar = LoadMenu(0, MAKEINTRESOURCE(100));
  ASSERT_TRUE(SetMenu(frame, bar));
  EXPECT_EQ(GetMenu(frame), bar);
  GetClientRect(frame, &after);
  EXPECT_EQ(before.bottom - after.bottom, GetSystemMetrics(SM_CYMENU));
  EXPECT_FALSE(SetMenu(frame, GetSubMenu(bar, 0))) << "a popup is no bar";
  HWND child = Child(frame, 5, {0, 0, 10, 10});
  HMENU other = CreateMenu();
  EXPECT_FALSE(SetMenu(child, other)) << "a child has no bar";
  // The refused menu never got an owner, so the test destroys it.
  DestroyMenu(other);
  DestroyWindow(frame);
  EXPECT_FALSE(IsMenu(bar));
}
