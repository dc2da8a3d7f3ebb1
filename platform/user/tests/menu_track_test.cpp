// Tracking menus with the mouse and the keyboard: opening, picking and
// closing, greyed items, popups tracked on their own, and the system menu.
#include "dialog_fixture.h"
#include "platform/font.h"
#include "platform/menu.h"
#include "platform/resource.h"

namespace {

class MenuTrackTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    frame_ = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {40, 40, 440, 300});
    bar_ = LoadMenu(0, MAKEINTRESOURCE(100));
    ASSERT_TRUE(SetMenu(frame_, bar_));
    SetFocus(frame_);
    // An item greyed while its popup opens is how the program enables.
    g_handlers[frame_] = [this](HWND h, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
      if (msg == WM_INITMENUPOPUP && HMENU(wParam) == GetSubMenu(bar_, 1))
        EnableMenuItem(bar_, 153, MF_BYCOMMAND | (greyCut_ ? MF_GRAYED | MF_DISABLED : MF_ENABLED));
      return DefWindowProc(h, msg, wParam, lParam);
    };
    Settle();
  }

  // Screen point in the middle of a bar title.
  POINT Title(int index) {
    RECT wr, cr;
    GetWindowRect(frame_, &wr);
    GetClientRect(frame_, &cr);
    POINT origin{0, 0};
    ClientToScreen(frame_, &origin);
    HDC dc = GetWindowDC(frame_);
    int x = origin.x;
    for (int i = 0; i < index; ++i) {
      char text[80];
      GetMenuString(bar_, UINT(i), text, 80, MF_BYPOSITION);
      std::string label;
      for (const char* p = text; *p; ++p)
        if (*p != '&') label += *p;
      x += LOWORD(GetTextExtent(dc, label.c_str(), int(label.size()))) + 16;
    }
    ReleaseDC(frame_, dc);
    return {x + 10, origin.y - GetSystemMetrics(SM_CYMENU) / 2};
  }

  static HWND OpenPopup() { return FindWindow("VlmMenuPopup", nullptr); }

  std::vector<Received> Commands() {
    std::vector<Received> out;
    for (const Received& r : g_received)
      if (r.hwnd == frame_ && (r.msg == WM_COMMAND || r.msg == WM_SYSCOMMAND)) out.push_back(r);
    return out;
  }

  HWND frame_ = 0;
  HMENU bar_ = 0;
  bool greyCut_ = false;
};

}  // namespace

TEST_F(MenuTrackTest, MouseOpensATitleAndPicksAnItemWithLParamZero) {
  InputScript script;
  RECT popupRect{};
  script.Start({
      [&] {
        HWND p = OpenPopup();
        ASSERT_NE(p, 0) << "the popup is a window of its own";
        GetWindowRect(p, &popupRect);
        SaveScreenPng(PngPath("menu_file_popup").c_str());
        // File: New, Open, separator, Exit; three rows of one height and the separator.
        int row = (popupRect.bottom - popupRect.top - 2 - 8) / 3;
        ClickAt({popupRect.left + 20, popupRect.top + 1 + row + row / 2});
      },
  });
  ClickAt(Title(0));
  Drain();
  ASSERT_TRUE(script.finished());
  EXPECT_EQ(OpenPopup(), 0) << "the popup went with the menu";
  auto init = ReceivedOf(frame_, WM_INITMENU);
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(HMENU(init[0].wParam), bar_);
  auto popups = ReceivedOf(frame_, WM_INITMENUPOPUP);
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(HMENU(popups[0].wParam), GetSubMenu(bar_, 0));
  EXPECT_EQ(LOWORD(LPARAM_LONG(popups[0].lParam)), 0);
  bool sawOpenSelected = false;
  for (const Received& r : ReceivedOf(frame_, WM_MENUSELECT)) sawOpenSelected |= r.wParam == 102;
  EXPECT_TRUE(sawOpenSelected) << "the highlight is reported";
  EXPECT_EQ(ReceivedOf(frame_, WM_MENUSELECT).back().lParam, MAKELPARAM(0xFFFF, 0)) << "and the close";
  auto cmds = Commands();
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].msg, UINT(WM_COMMAND));
  EXPECT_EQ(cmds[0].wParam, 102);
  EXPECT_EQ(cmds[0].lParam, 0);
}

TEST_F(MenuTrackTest, ClickOutsideOrOnTheOpenTitleClosesWithoutACommand) {
  InputScript script;
  script.Start({[&] { ClickAt({600, 600}); }});
  ClickAt(Title(1));
  Drain();
  ASSERT_TRUE(script.finished());
  EXPECT_EQ(OpenPopup(), 0);
  EXPECT_TRUE(Commands().empty());
  g_received.clear();
  script.Start({[&] { ClickAt(Title(1)); }});
  ClickAt(Title(1));
  Drain();
  EXPECT_EQ(OpenPopup(), 0);
  EXPECT_TRUE(Commands().empty());
}

TEST_F(MenuTrackTest, KeyboardWalksTheBarAndThePopups) {
  // Alt alone selects the bar; Right moves to Edit; Down opens it on Undo;
  // five Downs pass the separator to Spacing; Right opens it; Down, Enter.
  HHOOK hook = SetWindowsHookEx(
      WH_MSGFILTER,
      [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
        auto* m = reinterpret_cast<MSG*>(lParam);
        if (code == MSGF_MENU && m->message == WM_KEYDOWN && m->wParam == VK_RETURN)
          SaveScreenPng(PngPath("menu_edit_spacing").c_str());
        return CallNextHookEx(0, code, wParam, lParam);
      },
      0, 0);
  TapKey(VK_MENU);
  TapKey(VK_RIGHT);
  TapKey(VK_DOWN);
  for (int i = 0; i < 5; ++i) TapKey(VK_DOWN);
  TapKey(VK_RIGHT);
  TapKey(VK_DOWN);
  TapKey(VK_RETURN);
  Drain();
  UnhookWindowsHookEx(hook);
  auto cmds = Commands();
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].wParam, 274);
  EXPECT_EQ(cmds[0].lParam, 0);
  auto popups = ReceivedOf(frame_, WM_INITMENUPOPUP);
  ASSERT_EQ(popups.size(), 2u);
  EXPECT_EQ(HMENU(popups[1].wParam), GetSubMenu(GetSubMenu(bar_, 1), 6));
  EXPECT_EQ(LOWORD(LPARAM_LONG(popups[1].lParam)), 6) << "its position in the parent";
  EXPECT_EQ(OpenPopup(), 0);
}

// A window that held the mouse when the menu opened, and let it go as the
// menu began (a program that hid its pointer for typing does), holds it
// no more once the menu has closed; a click then goes where it is pressed.
TEST_F(MenuTrackTest, ACaptureHeldWhenTheMenuOpensIsNotGivenBackAfterIt) {
  HWND child = Child(frame_, 1, {10, 10, 210, 110});
  ASSERT_NE(child, 0);
  g_handlers[frame_] = [](HWND h, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg == WM_INITMENU && GetCapture() == h) ReleaseCapture();
    return DefWindowProc(h, msg, wParam, lParam);
  };
  Settle();
  SetCapture(frame_);
  TapKey(VK_MENU);
  TapKey(VK_DOWN);
  TapKey(VK_ESCAPE);
  TapKey(VK_ESCAPE);
  Drain();
  EXPECT_EQ(OpenPopup(), 0);
  EXPECT_EQ(GetCapture(), HWND(0));
  g_received.clear();
  POINT at{50, 50};
  ClientToScreen(child, &at);
  ClickAt(at);
  Drain();
  EXPECT_EQ(ReceivedOf(child, WM_LBUTTONDOWN).size(), 1u) << "the press went to the window under it";
  EXPECT_TRUE(ReceivedOf(frame_, WM_LBUTTONDOWN).empty());
}

TEST_F(MenuTrackTest, MnemonicsOpenAndPickAndAGreyedItemIsNotPicked) {
  greyCut_ = true;
  // Alt+E opens Edit; "t" is Cut's mnemonic, greyed: nothing; "c" picks Copy.
  InputKey(VK_MENU, TRUE);
  TapKey('E');
  InputKey(VK_MENU, FALSE);
  TapKey('T');
  TapKey('C');
  Drain();
  auto cmds = Commands();
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].wParam, 154);
  g_received.clear();

  // F10 selects the bar; Escape closes a popup, then the menu.
  TapKey(VK_F10);
  TapKey(VK_DOWN);
  TapKey(VK_ESCAPE);
  TapKey(VK_ESCAPE);
  TapKey('N');  // after the menu: an ordinary key for the frame
  Drain();
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(ReceivedOf(frame_, WM_KEYDOWN).size(), 1u);
  EXPECT_EQ(OpenPopup(), 0);
}

TEST_F(MenuTrackTest, AGreyedOrRetitledItemShowsSo) {
  greyCut_ = true;
  auto grabRow = [&](int row, std::vector<COLORREF>& pixels, RECT& rect) {
    HWND p = OpenPopup();
    ASSERT_NE(p, 0);
    GetWindowRect(p, &rect);
    HDC dc = GetWindowDC(frame_);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    ReleaseDC(frame_, dc);
    // Edit: Undo, separator, then Cut.
    int h = tm.tmHeight + 3;
    int top = row == 0 ? 1 : 1 + h + 8 + (row - 2) * h;
    pixels.clear();
    for (int y = top; y < top + h; ++y)
      for (int x = 1; x < rect.right - rect.left - 1; ++x) pixels.push_back(PixelOf(p, x, y));
  };
  std::vector<COLORREF> cut, retitled;
  RECT r1{}, r2{};
  InputScript script;
  script.Start({[&] {
    TapKey(VK_ESCAPE);  // the popup, then the bar: read before they are
    TapKey(VK_ESCAPE);
    grabRow(2, cut, r1);
  }});
  ClickAt(Title(1));
  Drain();
  int gray = 0, black = 0;
  for (COLORREF c : cut) {
    gray += c == GetSysColor(COLOR_GRAYTEXT);
    black += c == GetSysColor(COLOR_MENUTEXT);
  }
  EXPECT_GT(gray, 5) << "the greyed Cut is drawn in the grey text colour";
  EXPECT_EQ(black, 0);

  greyCut_ = false;
  ModifyMenu(bar_, 153, MF_BYCOMMAND | MF_STRING, 153, "Cu&t Everything That Is Selected\tShift+Del");
  script.Start({[&] {
    TapKey(VK_ESCAPE);  // the popup, then the bar: read before they are
    TapKey(VK_ESCAPE);
    grabRow(2, retitled, r2);
  }});
  ClickAt(Title(1));
  Drain();
  EXPECT_GT(r2.right - r2.left, r1.right - r1.left) << "the longer text widens the popup";
  black = 0;
  for (COLORREF c : retitled) black += c == GetSysColor(COLOR_MENUTEXT);
  EXPECT_GT(black, 5);
}

TEST_F(MenuTrackTest, TrackPopupMenuPostsThePickToItsOwner) {
  HMENU popup = CreatePopupMenu();
  AppendMenu(popup, MF_STRING, 11, "&One");
  AppendMenu(popup, MF_STRING, 12, "&Two");
  TapKey(VK_DOWN);
  TapKey(VK_DOWN);
  TapKey(VK_RETURN);
  ASSERT_TRUE(TrackPopupMenu(popup, TPM_LEFTALIGN, 100, 100, 0, frame_, nullptr));
  Drain();
  auto cmds = Commands();
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].wParam, 12);
  DestroyMenu(popup);
}

TEST_F(MenuTrackTest, TheOwnerHearsWhileAMenuWaitsForInput) {
  HMENU popup = CreatePopupMenu();
  AppendMenu(popup, MF_STRING, 11, "&One");
  InputScript script;
  script.Start({[] {}, [] { TapKey(VK_ESCAPE); }}, 20);
  ASSERT_TRUE(TrackPopupMenu(popup, TPM_LEFTALIGN, 100, 100, 0, frame_, nullptr));
  auto idle = ReceivedOf(frame_, WM_ENTERIDLE);
  ASSERT_FALSE(idle.empty());
  EXPECT_EQ(idle[0].wParam, WPARAM(MSGF_MENU));
  EXPECT_NE(idle[0].lParam, 0) << "the popup's window";
  DestroyMenu(popup);
}

TEST_F(MenuTrackTest, AltSpaceOpensTheSystemMenuAndItsPicksAreSystemCommands) {
  HMENU sys = GetSystemMenu(frame_, FALSE);
  AppendMenu(sys, MF_SEPARATOR, 0, nullptr);
  AppendMenu(sys, MF_STRING, 601, "&Debug");
  InputKey(VK_MENU, TRUE);
  TapKey(VK_SPACE);
  InputKey(VK_MENU, FALSE);
  TapKey('D');
  Drain();
  auto cmds = Commands();
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].msg, UINT(WM_SYSCOMMAND));
  EXPECT_EQ(cmds[0].wParam, 601);
  auto popups = ReceivedOf(frame_, WM_INITMENUPOPUP);
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(HIWORD(LPARAM_LONG(popups[0].lParam)), 1) << "the system menu says so";
}
