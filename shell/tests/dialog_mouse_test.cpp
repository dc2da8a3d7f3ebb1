// The program's dialogs clicked with the mouse as a person clicks them:
// controls inside a group box take the click, and the radio buttons of a
// group leave one of them selected.
#include <gtest/gtest.h>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/display.h"
#include "program_fixture.h"
#include "docfile/textimport.h"
#include "shell/filedlg.h"

namespace {


class DialogMouse : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    ResetFileDialog();
    ASSERT_TRUE(Start(""));
    Pump();
  }
  // A press and release on the middle of a control; the dialog's loop
  // takes them when the step is over.
  static void ClickOn(HWND dialog, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    InputMouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    InputMouseButton(0, TRUE);
    InputMouseButton(0, FALSE);
  }
  static void Cancel(HWND dialog) { SendMessage(dialog, WM_COMMAND, IDCANCEL, 0); }
  static bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
  // A dialog run from a dialog tells that one it is idle: its steps are
  // taken there as the frame takes the first one's.
  static inline WNDPROC outerProc = nullptr;
  static LRESULT AnsweringOuter(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ENTERIDLE) return AnsweringFrameProc(h, message, wParam, lParam);
    return CallWindowProc(outerProc, h, message, wParam, lParam);
  }
};

TEST_F(DialogMouse, AClickInsideAGroupBoxReachesTheControlThere) {
  struct Case {
    WORD command;
    int id;
    int otherOfItsGroup;  // a radio the click turns off, 0 for a check box
  } cases[] = {
      {kCmdLayoutOptions, 25553, 0},  // Marks
      {kCmdLayoutOptions, 25554, 0},  // Vertical Ruler
      {kCmdLayoutOptions, 25560, 0},  // Status Bar
      {kCmdStartupDefaults, 25451, 25450},  // Draft, Layout
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    bool before = false, after = false, otherAfter = true;
    dialogSteps.push_back([&](HWND d) {
      // Layout mode first, so that Draft has something to turn off.
      if (c.otherOfItsGroup) CheckRadioButton(d, c.otherOfItsGroup, c.id, c.otherOfItsGroup);
      before = Checked(d, c.id);
      ClickOn(d, c.id);
    });
    dialogSteps.push_back([&](HWND d) {
      after = Checked(d, c.id);
      otherAfter = c.otherOfItsGroup && Checked(d, c.otherOfItsGroup);
      EXPECT_EQ(GetFocus(), GetDlgItem(d, c.id));
      Cancel(d);
    });
    Command(c.command);
    EXPECT_TRUE(dialogSteps.empty());
    dialogSteps.clear();
    EXPECT_NE(after, before) << "the click changed the control";
    if (c.otherOfItsGroup) {
      EXPECT_TRUE(after);
      EXPECT_FALSE(otherAfter);
    }
  }
}

TEST_F(DialogMouse, TheLineEndingRadiosOfOpensTextOptionsExcludeEachOther) {
  // Open, ASCII Options, then each line-ending radio clicked in turn: one
  // of the two is selected, the one clicked.
  struct Shown {
    bool paragraph, allLines;
  };
  std::vector<Shown> shown;
  auto look = [&](HWND d) {
    shown.push_back({Checked(d, kIdOptionFirstMode), Checked(d, kIdOptionSecondMode)});
  };
  dialogSteps.push_back([&](HWND open) {
    outerProc = SetWindowProc(open, &AnsweringOuter);
    ClickOn(open, kIdOpenOptions);
  });
  dialogSteps.push_back([&](HWND d) {
    look(d);
    ClickOn(d, kIdOptionSecondMode);
  });
  dialogSteps.push_back([&](HWND d) {
    look(d);
    ClickOn(d, kIdOptionFirstMode);
  });
  dialogSteps.push_back([&](HWND d) {
    look(d);
    ClickOn(d, kIdOptionSecondMode);
  });
  dialogSteps.push_back([&](HWND d) {
    look(d);
    SendMessage(d, WM_COMMAND, IDOK, 0);
  });
  dialogSteps.push_back([](HWND open) { Cancel(open); });
  Command(kCmdOpen);
  EXPECT_TRUE(dialogSteps.empty());
  ASSERT_EQ(shown.size(), 4u);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(shown[i].paragraph, shown[i].allLines) << "exactly one line-ending radio is selected";
  }
  EXPECT_TRUE(shown[1].allLines);
  EXPECT_TRUE(shown[2].paragraph);
  EXPECT_TRUE(shown[3].allLines);
  EXPECT_EQ(FileDialog.AsciiFileOptions & kTextParagraphMode, 0) << "OK took the radio shown";
}

TEST_F(DialogMouse, KeepTextAlignmentOfSaveAsTextOptionsTurnsTheLineEndingRadiosOff) {
  // The third radio of the group stands below the label's second line.
  bool alignment = false, allLines = true, paragraph = true;
  dialogSteps.push_back([&](HWND saveAs) {
    outerProc = SetWindowProc(saveAs, &AnsweringOuter);
    ClickOn(saveAs, kIdSaveOptions);
  });
  dialogSteps.push_back([&](HWND d) {
    CheckRadioButton(d, kIdOptionFirstMode, kIdOptionSecondMode, kIdOptionFirstMode);
    ClickOn(d, kIdOptionAlignment);
  });
  dialogSteps.push_back([&](HWND d) {
    alignment = Checked(d, kIdOptionAlignment);
    allLines = Checked(d, kIdOptionFirstMode);
    paragraph = Checked(d, kIdOptionSecondMode);
    Cancel(d);
  });
  dialogSteps.push_back([](HWND saveAs) { Cancel(saveAs); });
  Command(kCmdSaveAs);
  EXPECT_TRUE(dialogSteps.empty());
  EXPECT_TRUE(alignment);
  EXPECT_FALSE(allLines);
  EXPECT_FALSE(paragraph);
}

}  // namespace
