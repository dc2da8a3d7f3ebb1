// Command enabling over the menu bar: what can run is enabled, every
// command whose handler or dialog is still to come is greyed, and nothing
// is enabled once the frame window is closing.
#include <map>
#include <set>

#include "platform/menu.h"
#include "program_fixture.h"
#include "view/viewstate.h"

namespace {

// Every command item of a menu and its popups, with its greyed state.
void CollectItems(HMENU menu, std::map<UINT, bool>& greyed) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      CollectItems(sub, greyed);
      continue;
    }
    UINT id = GetMenuItemID(menu, i);
    if (id != 0 && id != 0xFFFF) greyed[id] = (GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_GRAYED) != 0;
  }
}

}  // namespace

TEST_F(Program, MenuItemsAreGreyedUnlessTheirCommandCanRun) {
  ASSERT_TRUE(Start(""));
  HMENU bar = GetMenu(Frame.Window);
  for (int i = 0; i < GetMenuItemCount(bar); ++i)
    SendMessage(Frame.Window, WM_INITMENUPOPUP, WPARAM(GetSubMenu(bar, i)), MAKELPARAM(WORD(i), 0));
  std::map<UINT, bool> greyed;
  CollectItems(bar, greyed);
  EXPECT_GT(greyed.size(), 90u);
  struct Case {
    UINT id;
    bool enabled;
  };
  // Exit, Save and Open (dialog and handler) run; rows whose handler, or
  // whose dialog (New's), is not there are greyed; a dialog-only row and
  // the print command alike.
  for (Case c : {Case{kCmdExit, true}, Case{kCmdSave, true}, Case{102, true}, Case{101, false}, Case{552, false},
                 Case{170, false}, Case{254, false}, Case{507, false}}) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(greyed.count(c.id));
    EXPECT_EQ(!greyed[c.id], c.enabled);
    EXPECT_EQ(CommandEnabled(WORD(c.id)), c.enabled);
  }
  for (auto [id, grey] : greyed) EXPECT_EQ(!grey, CommandEnabled(WORD(id))) << id;
  // Commands without a menu item follow the same rule; template rows and
  // ids outside the table never run.
  EXPECT_TRUE(CommandEnabled(kCmdPrintDocument));
  EXPECT_FALSE(CommandEnabled(124));
  EXPECT_FALSE(CommandEnabled(123));
  EXPECT_FALSE(CommandEnabled(430));
  EXPECT_FALSE(CommandEnabled(9999));
  CloseFrameWindow();
  EXPECT_FALSE(CommandEnabled(kCmdExit));
}

TEST_F(Program, TheUndoLevelOfTheFirstBitSetIsChecked) {
  ASSERT_TRUE(Start(""));
  HMENU bar = GetMenu(Frame.Window);
  HMENU options = GetSubMenu(bar, 7);
  struct Case {
    WORD defOptions1;
    UINT checked;
  };
  for (Case c : {Case{0x06, 509}, Case{0x04, 510}, Case{0x11, 507}, Case{0x10, 512}, Case{0x100, 0}}) {
    SCOPED_TRACE(c.defOptions1);
    Settings.DefOptions1 = c.defOptions1;
    SendMessage(Frame.Window, WM_INITMENUPOPUP, WPARAM(options), MAKELPARAM(7, 0));
    for (UINT id : {507u, 509u, 510u, 511u, 512u})
      EXPECT_EQ((GetMenuState(bar, id, MF_BYCOMMAND) & MF_CHECKED) != 0, id == c.checked) << id;
  }
}

TEST(CommandTable, EveryRowIsFoundByItsIdAndTheFirstRowWins) {
  std::set<WORD> ids;
  std::span<const CommandEntry> table = CommandTable();
  ASSERT_EQ(table.back().id, 0);
  for (const CommandEntry& row : table.first(table.size() - 1)) {
    const CommandEntry* found = FindCommand(row.id);
    ASSERT_TRUE(found) << row.id;
    if (ids.insert(row.id).second) EXPECT_EQ(found, &row) << row.id;
    else EXPECT_NE(found, &row) << row.id;
    EXPECT_EQ(row.dialogTemplate != 0, row.kind != CommandKind::Handler) << row.id;
  }
  EXPECT_EQ(FindCommand(123)->dialogTemplate, 1125);
  EXPECT_EQ(FindCommand(0), nullptr);
  EXPECT_EQ(FindCommand(113), nullptr);
}

// The View popup as it opens: the Working level in its text, Ctrl+V on the item it leads to, Ctrl+M on the other mode, the view
// and the mode checked; Edit names Insert Footnote in the main text.
TEST_F(Program, TheViewPopupShowsTheLevelTheHintsAndTheChecksOfTheState) {
  ASSERT_TRUE(Start(""));
  HMENU bar = GetMenu(Frame.Window);
  HMENU view = GetSubMenu(bar, 2), edit = GetSubMenu(bar, 1);
  auto text = [](HMENU m, UINT id) {
    char t[96] = "";
    GetMenuString(m, id, t, sizeof t, MF_BYCOMMAND);
    return std::string(t);
  };
  auto checked = [](HMENU m, UINT id) { return (GetMenuState(m, id, MF_BYCOMMAND) & MF_CHECKED) != 0; };
  struct Case {
    WORD zoom, previous, level;
    const char *fullPage, *working, *standard;
  } cases[] = {
      {203, 203, 91, "&Full Page\tCtrl+V", "&Working  (  91%)\t", "&Standard (100%)\t"},
      {201, 202, 150, "&Full Page\t", "&Working  (150%)\tCtrl+V", "&Standard (100%)\t"},
      {201, 203, 25, "&Full Page\t", "&Working  (  25%)\t", "&Standard (100%)\tCtrl+V"},
      {202, 202, 400, "&Full Page\tCtrl+V", "&Working  (400%)\t", "&Standard (100%)\t"},
  };
  for (const Case& c : cases) {
    View.ZoomCommand = c.zoom;
    View.PreviousZoomCommand = c.previous;
    View.WorkingLevel = c.level;
    SendMessage(Frame.Window, WM_INITMENUPOPUP, WPARAM(view), MAKELPARAM(2, 0));
    EXPECT_EQ(text(view, 201), c.fullPage) << c.zoom << "/" << c.level;
    EXPECT_EQ(text(view, 202), c.working) << c.zoom << "/" << c.level;
    EXPECT_EQ(text(view, 203), c.standard) << c.zoom << "/" << c.level;
    for (UINT id : {201u, 202u, 203u, 204u}) EXPECT_EQ(checked(view, id), id == c.zoom) << id;
    EXPECT_TRUE(checked(view, 210));
    EXPECT_FALSE(checked(view, 211));
    EXPECT_EQ(text(view, 211), "&Draft Mode\tCtrl+M");
  }
  SendMessage(Frame.Window, WM_INITMENUPOPUP, WPARAM(edit), MAKELPARAM(1, 0));
  EXPECT_EQ(text(edit, 177), "&Insert Footnote");
}

// What the dispatcher does before a command: frame placement left first
// (Add a Frame then runs nothing else), Spelling with a selection sent
// straight to the spelling dialog, the hourglass of the slow dialogs
// taken down again.
TEST_F(Program, TheDispatcherPreparesCommandsAsTheStateAsks) {
  ASSERT_TRUE(Start(Sample("full.vlm")));
  EXPECT_FALSE(Pump());
  ::Shown.ViewMode = kViewModeLayout | kViewModeFramePlacement;
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, 413, CommandFromMenu()), 0);
  EXPECT_TRUE(::Shown.ViewMode & kViewModeFramePlacement) << "a click of frame placement keeps the mode";
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, 409, CommandFromMenu()), 1);
  EXPECT_FALSE(::Shown.ViewMode & kViewModeFramePlacement);
  EXPECT_TRUE(::Shown.ViewMode & kViewModeLayout);

  for (WORD slow : {302, 352}) {
    SendMessage(Frame.Window, WM_COMMAND, slow, CommandFromMenu());
    EXPECT_EQ(Frame.WaitLevel, 0) << slow;
  }

  Selection.SelectionStart = {DocumentText.MainTextHead, 0};
  Selection.SelectionEnd = {DocumentText.MainTextHead, 3};
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, 453, CommandFromMenu()), 1);
  EXPECT_FALSE(Pump());
  EXPECT_EQ(Frame.LastCommand, 475);
  Selection.SelectionEnd = Selection.SelectionStart;
  SendMessage(Frame.Window, WM_COMMAND, 453, CommandFromMenu());
  EXPECT_FALSE(Pump());
  EXPECT_EQ(Frame.LastCommand, 453);
}
