// The window under a point: a window that answers HTTRANSPARENT (a label,
// a group box) passes the point to the windows below it, siblings first,
// then its parent; one made before the controls inside it stays above
// them and still lets their clicks through.
#include "dialog_fixture.h"
#include "platform/controls.h"

namespace {

class HitTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    RegisterControlClasses();
    parent_ = Top();
    // In template order: the group box first, then what it holds, so the
    // box stands above its controls.
    group_ = CreateWindow("button", "Show", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 10, 10, 200, 120, parent_, HMENU(1),
                          0, nullptr);
    check_ = CreateWindow("button", "&Marks", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 20, 30, 100, 20, parent_,
                          HMENU(2), 0, nullptr);
    label_ = CreateWindow("static", "Returns Only", WS_CHILD | WS_VISIBLE, 20, 60, 100, 20, parent_, HMENU(3), 0,
                          nullptr);
    under_ = Child(parent_, 4, {20, 60, 120, 80});  // below the label, wanting clicks
    Settle();
  }
  POINT Screen(int x, int y) {
    POINT p{x, y};
    ClientToScreen(parent_, &p);
    return p;
  }
  HWND parent_ = 0, group_ = 0, check_ = 0, label_ = 0, under_ = 0;
};

}  // namespace

TEST_F(HitTest, TransparentWindowsPassThePointToTheOnesBelow) {
  struct Case {
    POINT at;  // in the parent's client area
    HWND taker;
  } cases[] = {
      {{30, 40}, check_},    // inside the group box, on the check box
      {{30, 70}, under_},    // on the label, the window below it
      {{150, 100}, parent_},  // inside the group box on nothing: the dialog
      {{300, 200}, parent_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at.x * 1000 + c.at.y);
    EXPECT_EQ(WindowFromPoint(Screen(c.at.x, c.at.y)), c.taker);
  }
  // ChildWindowFromPoint asks nobody: the group box is there.
  EXPECT_EQ(ChildWindowFromPoint(parent_, {30, 40}), group_);
}

TEST_F(HitTest, AClickInsideAGroupBoxChecksTheBoxThere) {
  ClickAt(Screen(30, 40));
  Drain();
  EXPECT_EQ(SendMessage(check_, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(GetFocus(), check_);
  // The click on the label reaches the window below as a client click.
  g_received.clear();
  ClickAt(Screen(30, 70));
  Drain();
  EXPECT_EQ(ReceivedOf(under_, WM_LBUTTONDOWN).size(), 1u);
}
