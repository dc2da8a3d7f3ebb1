// Buttons: user buttons, automatic and plain check boxes and radio
// buttons, and owner-drawn buttons, with what their parents hear.
#include <algorithm>
#include <functional>
#include <vector>

#include "dialog_fixture.h"
#include "platform/controls.h"

namespace {

// Drives buttons with mouse input and messages and checks what their parent hears. Make puts a
// button in parent_, Click queues the mouse input and drains it, and Notes picks that button's
// WM_COMMAND codes out of the log in order of arrival. The log, g_received, is shared, so a test
// clears it before a step whose notifications it wants to see alone. The owner-draw test replaces
// the parent's window procedure and collects the drawing requests in g_drawn.
class ButtonTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    RegisterControlClasses();
    parent_ = Top();
    Settle();
  }
  // The id also sets the place: id 1 lies at y 40 and id 4 at y 130. With a step of 30 and a
  // height of 24, neighbours stay 6 pixels apart.
  HWND Make(DWORD style, int id) {
    return CreateWindow("button", "&Bar", WS_CHILD | WS_VISIBLE | style, 10, 10 + 30 * id, 80, 24, parent_, HMENU(id),
                        0, nullptr);
  }
  std::vector<WORD> Notes(HWND b) {
    std::vector<WORD> out;
    for (const Received& r : ReceivedOf(parent_, WM_COMMAND))
      if (CommandControl(r.lParam) == b) out.push_back(CommandNotification(r.lParam));
    return out;
  }
  void Click(HWND b, bool twice = false) {
    RECT r;
    GetWindowRect(b, &r);
    ClickAt({r.left + 5, r.top + 5});
    // Both clicks are queued before the drain, at the same spot, so that they count as a double
    // click.
    if (twice) ClickAt({r.left + 5, r.top + 5});
    Drain();
  }
  HWND parent_ = 0;
};

}  // namespace

TEST_F(ButtonTest, AUserButtonAsksItsParentToPaintAndReportsHighlightsAndClicks) {
  HWND b = Make(BS_USERBUTTON, 1);
  Drain();
  std::vector<WORD> painted = Notes(b);
  EXPECT_FALSE(painted.empty());
  EXPECT_EQ(painted.front(), BN_PAINT);
  g_received.clear();
  Click(b);
  std::vector<WORD> n = Notes(b);
  // Captures n by reference, so after n is assigned again the same lambda searches the new list.
  auto has = [&](WORD code) { return std::find(n.begin(), n.end(), code) != n.end(); };
  EXPECT_TRUE(has(BN_HILITE));
  EXPECT_TRUE(has(BN_UNHILITE));
  EXPECT_EQ(std::count(n.begin(), n.end(), BN_CLICKED), 1);
  g_received.clear();
  Click(b, true);
  n = Notes(b);
  EXPECT_TRUE(has(BN_DOUBLECLICKED)) << "the colour bars pick a cell with a double click";
  g_received.clear();
  SendMessage(b, BM_SETSTATE, TRUE, 0);
  n = Notes(b);
  EXPECT_TRUE(has(BN_HILITE));
  EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED, LRESULT(BST_PUSHED));
}

TEST_F(ButtonTest, AutomaticButtonsChangeThemselvesAndPlainOnesOnlyReport) {
  HWND check = Make(BS_CHECKBOX, 1);
  HWND autoCheck = Make(BS_AUTOCHECKBOX, 2);
  HWND three = Make(BS_AUTO3STATE, 3);
  HWND push = Make(BS_PUSHBUTTON, 4);
  Click(check);
  EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), 0) << "the program checks a plain check box";
  EXPECT_EQ(Notes(check), (std::vector<WORD>{BN_CLICKED}));
  Click(autoCheck);
  EXPECT_EQ(SendMessage(autoCheck, BM_GETCHECK, 0, 0), 1);
  // The box goes from unchecked to checked to indeterminate, and the third click brings it back to
  // 0.
  for (LRESULT want : {1, 2, 0}) {
    Click(three);
    EXPECT_EQ(SendMessage(three, BM_GETCHECK, 0, 0), want);
  }
  EXPECT_EQ(SendMessage(push, WM_GETDLGCODE, 0, 0), LRESULT(0x2000 | 0x20)) << "a plain push button";
  // The default state shows in the answer to WM_GETDLGCODE: 0x20 gives way to 0x10 while 0x2000
  // stays.
  SendMessage(push, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  EXPECT_EQ(SendMessage(push, WM_GETDLGCODE, 0, 0), LRESULT(0x2000 | 0x10)) << "now the default one";
  // A press released outside the button is no click.
  g_received.clear();
  RECT r;
  GetWindowRect(push, &r);
  InputMouseMove(r.left + 5, r.top + 5);
  InputMouseButton(0, TRUE);
  InputMouseMove(r.right + 40, r.bottom + 40);
  InputMouseButton(0, FALSE);
  Drain();
  EXPECT_TRUE(Notes(push).empty());
  SaveWindowPng(parent_, PngPath("dialog_buttons").c_str());
}

namespace {
std::vector<DRAWITEMSTRUCT> g_drawn;
WNDPROC g_parentProc = nullptr;
// Answers WM_DRAWITEM itself and passes the rest to the replaced procedure, so the parent
// otherwise behaves as before. The structure is copied because the pointer holds good just while
// the message is handled.
LRESULT DrawingParent(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DRAWITEM) {
    auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    g_drawn.push_back(*d);
    EXPECT_EQ(wParam, d->CtlID);
    HBRUSH b = CreateSolidBrush(0x000000FF);
    FillRect(d->hDC, &d->rcItem, b);
    DeleteObject(b);
    return TRUE;
  }
  return CallWindowProc(g_parentProc, h, msg, wParam, lParam);
}
}  // namespace

TEST_F(ButtonTest, AnOwnerDrawnButtonHasItsParentDrawItWithWhatChanged) {
  g_drawn.clear();
  // Must come before the button is made, or its first drawing request would go to the old
  // procedure.
  g_parentProc = SetWindowProc(parent_, DrawingParent);
  HWND b = Make(BS_OWNERDRAW, 3);
  Drain();
  ASSERT_FALSE(g_drawn.empty());
  DRAWITEMSTRUCT d = g_drawn.back();
  EXPECT_EQ(d.CtlType, ODT_BUTTON);
  EXPECT_EQ(d.CtlID, 3u);
  EXPECT_EQ(d.hwndItem, b);
  EXPECT_EQ(d.itemAction, ODA_DRAWENTIRE);
  EXPECT_EQ(d.rcItem.right, 80);
  EXPECT_EQ(d.rcItem.bottom, 24);
  EXPECT_TRUE(Notes(b).empty()) << "no BN_PAINT: the drawing is WM_DRAWITEM";
  HDC dc = GetDC(b);
  EXPECT_EQ(GetPixel(dc, 40, 12), COLORREF(0x000000FF)) << "what the parent drew is on the screen";
  ReleaseDC(b, dc);

  struct Step {
    std::function<void()> act;
    UINT action, state;
  };
  // The steps build on each other: the focus from the first stays through both select steps, so
  // ODS_FOCUS remains in their states until the button is disabled.
  Step steps[] = {
      {[&] { SetFocus(b); }, ODA_FOCUS, ODS_FOCUS},
      {[&] { SendMessage(b, BM_SETSTATE, TRUE, 0); }, ODA_SELECT, ODS_SELECTED | ODS_FOCUS},
      {[&] { SendMessage(b, BM_SETSTATE, FALSE, 0); }, ODA_SELECT, ODS_FOCUS},
      {[&] { EnableWindow(b, FALSE); }, ODA_DRAWENTIRE, ODS_DISABLED},  // and the focus goes
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    // Emptied so that back() is a request from this step.
    g_drawn.clear();
    steps[i].act();
    Drain();
    ASSERT_FALSE(g_drawn.empty()) << "step " << i;
    EXPECT_EQ(g_drawn.back().itemAction, steps[i].action) << "step " << i;
    EXPECT_EQ(g_drawn.back().itemState & (ODS_FOCUS | ODS_SELECTED | ODS_DISABLED), steps[i].state) << "step " << i;
  }
  SetWindowProc(parent_, g_parentProc);
}
