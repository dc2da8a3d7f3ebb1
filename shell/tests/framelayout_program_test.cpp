// Frame Layout in the real program on the headless screen: a frame's type,
// margins and lines edited by the mouse and the keys, applied, undone and
// done again, saved and read back; the pages as the frame's state opens
// them; Make Default giving the next frame its settings; and a picture
// frame without the Columns & Tabs page.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/framecreate.h"
#include "engine/framelists.h"
#include "engine/framerecords.h"
#include "engine/linestyles.h"
#include "engine/paginate.h"
#include "engine/tfp.h"
#include "engine/undolevels.h"
#include "frames_fixture.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "shell/argqueue.h"
#include "shell/commands.h"
#include "shell/filecmds.h"
#include "shell/framelayout.h"
#include "view/commandids.h"
#include "view/framepaint.h"
#include "view/tabruler.h"

namespace {

// Drives the Frame Layout dialog by its menu command and checks what it leaves in the frame's
// records. A test sets up a document with a frame, then hands FrameLayout a list of steps, which
// wait in dialogSteps while the command runs the dialog. Clicks and keys put in by a step are
// taken by the dialog's loop after the step returns, so their effect is looked at in the step that
// follows. After OK or Cancel the records are read directly, and some tests go on to undo, save or
// add another frame. Frame defaults and the dialog's state outlive one program, so they are reset
// on both sides of a test.
class FrameLayoutProgram : public ProgramFrames {
 protected:
  // New frames from the built-in defaults, whatever an earlier program
  // of the process read.
  void SetUp() override {
    ProgramFrames::SetUp();
    ResetFrameDefaults();
    ResetFrameLayoutDialog();
  }
  void TearDown() override {
    // Reset on the way out as well: Make Default changes the defaults for the whole process, and a
    // later test of another fixture would draw its frames with them.
    ResetFrameLayoutDialog();
    ResetFrameDefaults();
    ProgramFrames::TearDown();
  }
  void Begin() {
    StartWithText();
    SetUndoDepth(4);
    frame = AddFrameAt(3000, 3000, 7000, 5000);
    ASSERT_NE(frame, 0);
    ASSERT_TRUE(Rec<FrameRecord>(frame)->flags & kFrameSelected);
    // The undo of adding the frame is dropped here. Otherwise the second Alt+Backspace of a test
    // would take the frame itself away instead of doing the dialog's change again.
    DiscardUndo(true);
  }
  // A press and release on the middle of a control, or at a fraction of
  // its width; the dialog's loop takes them when the step is over.
  static void ClickOn(HWND dialog, int id, double across = 0.5) {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    // Window rectangles and the pointer are both in screen pixels, so nothing is converted. For a
    // bar of twelve cells, across = (n + 0.5) / 12 is the middle of cell n, counted from 0: on a
    // bar 240 pixels wide, cell 10 gives 210, between its edges at 200 and 220.
    InputMouseMove(r.left + int((r.right - r.left) * across), (r.top + r.bottom) / 2);
    InputMouseButton(0, TRUE);
    InputMouseButton(0, FALSE);
  }
  // A press that the dialog takes while the button is still down (the
  // pictures pick their button on the press); the release in the next
  // step.
  static void PressOn(HWND dialog, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    InputMouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    InputMouseButton(0, TRUE);
  }
  // Takes a window it does not need so that it can stand in the list as a step by itself.
  static void Release(HWND) { InputMouseButton(0, FALSE); }
  static bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
  static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)); }
  // The frame dialog run with these steps, its end value.
  LONG FrameLayout(std::vector<std::function<void(HWND)>> steps) {
    // The steps go behind whatever is already queued, and one list may span several pages of the
    // same dialog.
    for (auto& s : steps) dialogSteps.push_back(std::move(s));
    LONG r = Command(kCmdFrameLayout);
    // Steps left over mean that the dialog ended before it reached them. They are reported, then
    // cleared so that they do not run in the next dialog.
    EXPECT_TRUE(dialogSteps.empty());
    dialogSteps.clear();
    return r;
  }
  void SaveAndOpenAgain() {
    const std::string name = "C:\\DOCS\\FRAMES.VLM";
    // The program's C:\DOCS is root/DOCS in the test's own directory; it is made here for a
    // document that was started from typed text.
    std::filesystem::create_directories(dir / "root" / "DOCS");
    SaveAndOpenAgainAs(name);
  }
  // What the dialog edits of a frame, as the document keeps it.
  struct Look {
    DWORD flags;
    WORD sides, position;
    BYTE style;
    DWORD line, background;
    WORD left, right, bottom;
    // Compares member by member, so a field added here takes part in the tests as soon as LookOf
    // fills it.
    bool operator==(const Look&) const = default;
  };
  static Look LookOf(HLOCAL h) {
    const FrameRecord& f = *Rec<FrameRecord>(h);
    const PageDescription& d = *Rec<PageDescription>(f.description);
    // Only these flags are compared. Selection and the like are masked out, because a frame that
    // was selected before the dialog may not be after an undo or a reopening, and would then
    // differ for no fault of the dialog's.
    constexpr DWORD kEdited = kFrameOpaque | kFrameWrapAround | kFrameNoTextBeside | kFrameBorder | kFrameRepeating | kFrameFloating;
    return {f.flags & kEdited, f.borderSides, f.borderPosition, f.borderStyle, f.lineColor, f.backgroundColor,
            d.leftMargin, d.rightMargin, d.bottomMargin};
  }
  // The frame made by the test. After an undo or a reopening the tests take the frame from
  // Document.PageFrames instead of trusting this handle.
  HLOCAL frame = 0;
};

TEST_F(FrameLayoutProgram, EachPageEditedByMouseAndKeysIsAppliedUndoneAndReadBackFromTheFile) {
  Begin();
  const Look before = LookOf(frame);
  // The built-in defaults are the starting point: without this, a later difference could come from
  // the frame and not from the clicks.
  ASSERT_EQ(before.flags, kFrameBorder | kFrameWrapAround);
  bool transparentFirst = false;
  LONG r = FrameLayout({
      [&](HWND d) {
        // Read before the clicks of this step, so it is the state the dialog opened with.
        transparentFirst = Checked(d, kIdTransparent);
        ClickOn(d, kIdNoWrapBeside);
        ClickOn(d, kIdOpaque);
      },
      [&](HWND d) {
        EXPECT_TRUE(Checked(d, kIdNoWrapBeside));
        EXPECT_FALSE(Checked(d, kIdWrapAround));
        EXPECT_TRUE(Checked(d, kIdOpaque));
        char glyph[4] = "";
        GetDlgItemText(d, kIdOpacityGlyph, glyph, sizeof glyph);
        EXPECT_STREQ(glyph, "p");
        ClickOn(d, kIdFrameBordersPage);
      },
      [&](HWND d) {
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, kIdFrameLeftMargin)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, kIdWrapAround)));
        // The left margin typed, the focus taken on by Tab; the bottom one
        // stepped up once (0.05 in).
        HWND left = GetDlgItem(d, kIdFrameLeftMargin);
        SetFocus(left);
        // Selects the whole field, so that the typed number replaces the old one instead of being
        // inserted into it.
        SendMessage(left, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
        InputText("0.5");
        Tap(VK_TAB);
        // The up arrows are numbered like the margins, and 3 is the bottom one.
        ClickOn(d, kIdFrameSpinUp + 3);
      },
      [&](HWND d) { ClickOn(d, kIdFrameLinesPage); },
      [&](HWND d) {
        EXPECT_TRUE(Checked(d, kIdBorderAll));
        // Left and bottom only, style 3, Outside, a red line (cell 10).
        ClickOn(d, kIdBorderAll + 1);
        ClickOn(d, kIdBorderAll + 4);
        ClickOn(d, kIdBorderInside + 4);
        ClickOn(d, kIdLineColourBar, (10 + 0.5) / 12);
        // The list counts from 0 and styles from 1, so row 2 is style 3. LB_SETCURSEL does not
        // notify the parent, which is why LBN_SELCHANGE is sent by hand after it.
        SendDlgItemMessage(d, kIdBorderStyleList, LB_SETCURSEL, 2, 0);
        SendMessage(d, WM_COMMAND, kIdBorderStyleList,
                    MAKELPARAM(GetDlgItem(d, kIdBorderStyleList), LBN_SELCHANGE));
      },
      [&](HWND d) {
        EXPECT_FALSE(Checked(d, kIdBorderAll)) << "a side turns All off";
        ClickOn(d, IDOK);
      },
  });
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(transparentFirst);
  // The margins in twips, 1440 to the inch: 0.5 in is 720, and one step of 0.05 in adds 72.
  // Background and right margin were not touched and must come through unchanged.
  const Look made{kFrameBorder | kFrameNoTextBeside | kFrameOpaque,
                  kBorderLeft | kBorderBottom,
                  3,
                  3,
                  DWORD(LineColour(10)),
                  before.background,
                  720,
                  before.right,
                  WORD(before.bottom + 72)};
  EXPECT_EQ(LookOf(frame), made);
  AltBackspace();
  ASSERT_NE(Document.PageFrames, 0);
  EXPECT_EQ(LookOf(Document.PageFrames), before) << "undone";
  // The dialog's change was the one level there was, so with nothing further to take back the next
  // Alt+Backspace does it again.
  AltBackspace();
  ASSERT_NE(Document.PageFrames, 0);
  EXPECT_EQ(LookOf(Document.PageFrames), made) << "the undo undone";
  SaveAndOpenAgain();
  ASSERT_NE(Document.PageFrames, 0);
  EXPECT_EQ(LookOf(Document.PageFrames), made) << "saved and read back";
}

TEST_F(FrameLayoutProgram, ThePagesOpenOnTheFramesStateAndFollowTheirButtons) {
  Begin();
  // A grey background chosen on the Lines page and applied.
  ASSERT_EQ(FrameLayout({[&](HWND d) { ClickOn(d, kIdFrameLinesPage); },
                         [&](HWND d) { ClickOn(d, kIdBackgroundBar, (2 + 0.5) / 12); },
                         [&](HWND d) { ClickOn(d, IDOK); }}),
            1);
  EXPECT_EQ(Rec<FrameRecord>(frame)->backgroundColor, LineColour(2));
  struct Seen {
    bool opaque, transparentEnabled, wrapEnabled, wrap, noWrapBeside;
  };
  std::vector<Seen> seen;
  // Called first in a step, it records the outcome of the step before, not of the click that
  // follows it.
  auto look = [&](HWND d) {
    seen.push_back({Checked(d, kIdOpaque), Enabled(d, kIdTransparent), Enabled(d, kIdWrapAround),
                    Checked(d, kIdWrapAround), Checked(d, kIdNoWrapBeside)});
  };
  FrameLayout({
      [&](HWND d) {
        look(d);
        ClickOn(d, kIdWithParaAbove);
      },
      [&](HWND d) {
        look(d);
        ClickOn(d, kIdWherePlaced);
      },
      [&](HWND d) {
        look(d);
        // A click on the Wrap Around picture picks its button again.
        PressOn(d, kIdWrapAroundGlyph);
      },
      Release,
      [&](HWND d) {
        look(d);
        ClickOn(d, IDCANCEL);
      },
  });
  // One row for each call of look, in the order of the calls; a step that looks once more needs a
  // row here.
  struct Expect {
    const char* what;
    Seen seen;
  } expected[] = {
      {"a grey background opens opaque, Transparent off", {true, false, true, true, false}},
      {"With Para Above after Wrap Around: No Wrap Beside", {true, false, false, false, true}},
      {"Where Placed makes Wrap Around available", {true, false, true, false, true}},
      {"the picture of Wrap Around picks it", {true, false, true, true, false}},
  };
  // Stops the test on a mismatch, since the loop uses one index for both lists.
  ASSERT_EQ(seen.size(), std::size(expected));
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(expected[i].what);
    EXPECT_EQ(seen[i].opaque, expected[i].seen.opaque);
    EXPECT_EQ(seen[i].transparentEnabled, expected[i].seen.transparentEnabled);
    EXPECT_EQ(seen[i].wrapEnabled, expected[i].seen.wrapEnabled);
    EXPECT_EQ(seen[i].wrap, expected[i].seen.wrap);
    EXPECT_EQ(seen[i].noWrapBeside, expected[i].seen.noWrapBeside);
  }
  EXPECT_EQ(Rec<FrameRecord>(frame)->flags & kFrameFloating, 0u) << "Cancel changes nothing";
  EXPECT_EQ(FrameLayoutBox.Copy, 0) << "Cancel frees the copy";
}

TEST_F(FrameLayoutProgram, AStyleListLeftWithoutAChoiceKeepsTheFramesStyle) {
  Begin();
  const BYTE style = Rec<FrameRecord>(frame)->borderStyle;
  // A real style to begin with, so that a style lost to 0 would show.
  ASSERT_GE(style, 1);
  FrameLayout({[&](HWND d) { ClickOn(d, kIdFrameLinesPage); },
               [&](HWND d) {
                 // Row -1 clears the selection. Taken as a row like the others, plus one, it would
                 // come out as style 0.
                 SendDlgItemMessage(d, kIdBorderStyleList, LB_SETCURSEL, WPARAM(-1), 0);
                 SendMessage(d, WM_COMMAND, kIdBorderStyleList,
                             MAKELPARAM(GetDlgItem(d, kIdBorderStyleList), LBN_SELCHANGE));
                 ClickOn(d, IDOK);
               }});
  EXPECT_EQ(Rec<FrameRecord>(frame)->borderStyle, style);
}

TEST_F(FrameLayoutProgram, MakeDefaultGivesTheNextFrameTheDialogsBorderColoursWrapAndMargins) {
  Begin();
  FrameLayout({
      [&](HWND d) {
        ClickOn(d, kIdNoWrapAround);
        ClickOn(d, kIdFrameBordersPage);
      },
      [&](HWND d) {
        HWND top = GetDlgItem(d, kIdFrameTopMargin);
        SetFocus(top);
        SendMessage(top, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
        InputText("0.25");
        Tap(VK_TAB);
        ClickOn(d, kIdFrameLinesPage);
      },
      // A colour bar takes the cell under the pointer when it hears the
      // click: each bar's click is the last of its step.
      [&](HWND d) {
        ClickOn(d, kIdBorderAll + 3);  // top only
        ClickOn(d, kIdLineColourBar, (6 + 0.5) / 12);
      },
      [&](HWND d) { ClickOn(d, kIdBackgroundBar, (9 + 0.5) / 12); },
      [&](HWND d) { ClickOn(d, kIdFrameMakeDefault); },
      [&](HWND d) { ClickOn(d, IDCANCEL); },
  });
  // Only the head of the entry is compared; the colours and the margins are checked on the next
  // frame.
  EXPECT_NE(WinIni().find("FrDefs= 8 1 1 1 "), std::string::npos) << WinIni();
  HLOCAL next = AddFrameAt(2000, 7000, 6000, 9000);
  ASSERT_NE(next, 0);
  const FrameRecord& f = *Rec<FrameRecord>(next);
  EXPECT_EQ(f.borderSides, kBorderTop);
  EXPECT_EQ(f.lineColor, LineColour(6));
  EXPECT_EQ(f.backgroundColor, LineColour(9));
  // No Wrap Around is the absence of both flags, not a flag of its own.
  EXPECT_EQ(f.flags & (kFrameWrapAround | kFrameNoTextBeside), 0u);
  EXPECT_TRUE(f.flags & kFrameOpaque) << "a coloured background is opaque";
  const PageDescription& d = *Rec<PageDescription>(f.description);
  // The top margin is kept from the top of the page, not of the frame: the frame's top at 7000
  // plus 0.25 in, which is 360 twips.
  EXPECT_EQ(d.topMargin, 7000 + 360);
  // The frame the dialog was on is as it was: Cancel after Make Default.
  EXPECT_TRUE(Rec<FrameRecord>(frame)->flags & kFrameWrapAround);
}

TEST_F(FrameLayoutProgram, TwoColumnsWithALineBetweenAreAppliedInPageTwipsAndUndone) {
  Begin();
  const FrameRecord& f = *Rec<FrameRecord>(frame);
  const PageDescription& before = *Rec<PageDescription>(f.description);
  ASSERT_EQ(before.columnCount, 1);
  // Worked out as plain numbers before the dialog runs, because applying it rewrites the
  // description they come from. Side margins count from the frame's edges, so left is 3000 plus
  // the left margin.
  const int left = f.left + before.leftMargin, right = f.right - before.rightMargin;
  // Each starts as the opposite of what is expected, so a step that never ran fails the test.
  bool gutterShown = false, lineEnabledAtOne = true, lineEnabledAtTwo = false;
  FrameLayout({
      [&](HWND d) { ClickOn(d, kIdFrameColumnsPage); },
      [&](HWND d) {
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, kDialogRulerId)));
        gutterShown = Enabled(d, kIdFrameGutter);
        lineEnabledAtOne = Enabled(d, kIdColumnLine);
        ClickOn(d, kIdColumnCount + 1);
      },
      [&](HWND d) {
        lineEnabledAtTwo = Enabled(d, kIdColumnLine);
        ClickOn(d, kIdColumnLine);
        ClickOn(d, kIdColumnLineBar, (10 + 0.5) / 12);
      },
      [&](HWND d) {
        // Row 8 is style 9, counted as in the border's list.
        SendDlgItemMessage(d, kIdColumnLineStyleList, LB_SETCURSEL, 8, 0);
        SendMessage(d, WM_COMMAND, kIdColumnLineStyleList,
                    MAKELPARAM(GetDlgItem(d, kIdColumnLineStyleList), LBN_SELCHANGE));
        // Paints the example with two columns and a line while these are still only in the dialog.
        UpdateWindow(GetDlgItem(d, kIdFrameExample));
        ClickOn(d, IDOK);
      },
  });
  EXPECT_TRUE(gutterShown);
  EXPECT_FALSE(lineEnabledAtOne) << "no line between one column";
  EXPECT_TRUE(lineEnabledAtTwo);
  const PageDescription& d = *Rec<PageDescription>(Rec<FrameRecord>(frame)->description);
  ASSERT_EQ(d.columnCount, 2);
  const ColumnEntry* c = NearPtrAs<ColumnEntry>(d.columns);
  // Page twips again: the columns fill the frame's text width with a
  // 240-twip gutter.
  EXPECT_EQ(c[0].left, left);
  EXPECT_EQ(c[1].right, right);
  EXPECT_EQ(c[1].left - c[0].right, 240);
  // The gutter comes off first and the rest is halved: a text width of 3712 would leave (3712 -
  // 240) / 2 = 1736 for each column.
  EXPECT_EQ(c[0].right - c[0].left, c[1].right - c[1].left);
  EXPECT_TRUE(d.columnFlags & kColumnRule);
  EXPECT_EQ(d.columnRuleStyle, 9);
  EXPECT_EQ(d.lineColor, LineColour(10));
  AltBackspace();
  ASSERT_NE(Document.PageFrames, 0);
  EXPECT_EQ(Rec<PageDescription>(Rec<FrameRecord>(Document.PageFrames)->description)->columnCount, 1) << "undone";
}

TEST_F(FrameLayoutProgram, AFrameOfNoWidthStillShowsItsExampleOnEveryPage) {
  StartWithText();
  // Left and right are the same, which leaves the example a width of zero to scale from.
  frame = AddFrameAt(3000, 3000, 3000, 5000);
  ASSERT_NE(frame, 0);
  ASSERT_EQ(Rec<FrameRecord>(frame)->left, Rec<FrameRecord>(frame)->right);
  int painted = 0;
  auto paint = [&](HWND d) {
    HWND pane = GetDlgItem(d, kIdFrameExample);
    // UpdateWindow paints only what is invalid, so the pane is invalidated first to make sure that
    // it draws within this step.
    InvalidateRect(pane, nullptr, TRUE);
    UpdateWindow(pane);
    ++painted;
  };
  FrameLayout({
      [&](HWND d) {
        paint(d);
        ClickOn(d, kIdFrameBordersPage);
      },
      [&](HWND d) {
        paint(d);
        ClickOn(d, kIdFrameColumnsPage);
      },
      [&](HWND d) {
        paint(d);
        ClickOn(d, IDCANCEL);
      },
  });
  // One for each page; fewer would mean that a step was not reached.
  EXPECT_EQ(painted, 3);
}

TEST_F(FrameLayoutProgram, APictureFrameHasNoColumnsPage) {
  StartWithPicture();
  HLOCAL picture = PictureFrame();
  ASSERT_NE(picture, 0);
  // The click below is given in page coordinates, so the picture's page has to be the one shown.
  ShowCaretPage(Rec<FrameRecord>(picture)->page);
  Pump();
  auto [l, t, r, b] = Rect(picture);
  Click((l + r) / 2, (t + b) / 2);
  ASSERT_TRUE(Rec<FrameRecord>(picture)->flags & kFrameSelected);
  // Again the opposite of the expected answers, in case the step does not run.
  bool columns = true, label = true, type = false;
  FrameLayout({[&](HWND d) {
    columns = Enabled(d, kIdFrameColumnsPage);
    label = Enabled(d, kIdFrameColumnsLabel);
    type = Enabled(d, kIdFrameTypePage);
    ClickOn(d, IDCANCEL);
  }});
  EXPECT_FALSE(columns);
  EXPECT_FALSE(label);
  EXPECT_TRUE(type);
}

}  // namespace
