// Modal dialogs from the test templates: the keyboard interface, the
// default button, mnemonics, colours from WM_CTLCOLOR and dialog units.
#include <functional>
#include <string>

#include "dialog_fixture.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/handles.h"
#include "platform/resource.h"

namespace {

// Runs dialogs, made mostly from template 300, and checks what they do with keys, clicks and
// messages. A test puts a lambda into g_dialogProc, and TestDialogProc hands the dialog's messages
// to it. For a modal dialog the keys are queued or scripted first, because DialogBox does not
// return until the dialog has ended. A modeless dialog has no loop of its own, so tests that send
// it input pump the queue through IsDialogMessage. The constants on this line are ids of controls
// in that template.
constexpr int kStart = 11, kPrefix = 13, kTop = 15, kBottom = 16, kFacing = 17, kDataFile = 20;

// The procedure of the test dialog calls whatever the test set.
std::function<BOOL(HWND, UINT, WPARAM, LPARAM)> g_dialogProc;

// DialogBox and CreateDialog take a plain function, which a capturing lambda is not, hence the
// detour through g_dialogProc. With none set the answer is FALSE, so the dialog's default handling
// applies, as in the tests that install no procedure.
BOOL TestDialogProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  return g_dialogProc ? g_dialogProc(h, msg, wParam, lParam) : FALSE;
}

std::string ItemText(HWND dlg, int id) {
  char buf[100] = {};
  GetDlgItemText(dlg, id, buf, sizeof buf);
  return buf;
}

void Type(const char* text) { InputText(text); }

// The key has to be tapped while VK_MENU is down to count as a mnemonic, and the release must
// follow, or later keys would be read as Alt combinations.
void AltKey(BYTE vk) {
  InputKey(VK_MENU, TRUE);
  TapKey(vk);
  InputKey(VK_MENU, FALSE);
}

class DialogTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    frame_ = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {10, 10, 600, 450});
    SetFocus(frame_);
    Settle();
  }
  void TearDown() override {
    // The lambda captures locals of the test body by reference, and they are gone by now; clearing
    // it first keeps messages sent during the base teardown from reaching them.
    g_dialogProc = nullptr;
    WindowTest::TearDown();
  }
  HWND frame_ = 0;
};

}  // namespace

TEST_F(DialogTest, TabOrderMnemonicsArrowsAndEnterRunAModalDialog) {
  int commands = 0;
  std::string start, prefix;
  UINT value = 0;
  BOOL valid = FALSE;
  UINT bottom = 0, facing = 0;
  bool ownerDisabled = false;
  g_dialogProc = [&](HWND h, UINT msg, WPARAM wParam, LPARAM) -> BOOL {
    if (msg == WM_INITDIALOG) {
      SetDlgItemInt(h, kStart, 1, FALSE);
      CheckRadioButton(h, kTop, kBottom, kTop);
      return TRUE;  // the first tab stop, the start field, takes the focus
    }
    if (msg == WM_COMMAND && wParam == IDOK) {
      ++commands;
      // Has to be read in here: by the time DialogBox returns, the owner is enabled again.
      ownerDisabled = !IsWindowEnabled(frame_);
      value = GetDlgItemInt(h, kStart, &valid, FALSE);
      prefix = ItemText(h, kPrefix);
      bottom = IsDlgButtonChecked(h, kBottom);
      facing = IsDlgButtonChecked(h, kFacing);
      MSG paint;  // the keys came first: let the controls paint before the picture
      while (PeekMessage(&paint, 0, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessage(&paint);
      SaveWindowPng(h, PngPath("dialog_page_numbering").c_str());
      EndDialog(h, IDOK);
      return TRUE;
    }
    return FALSE;
  };
  Type("42");          // replaces the selected "1"
  TapKey(VK_TAB);      // to the prefix field
  Type("Pg");
  AltKey('T');         // the Top radio button by its mnemonic
  TapKey(VK_DOWN);     // the arrow moves in the group and checks Bottom
  AltKey('F');         // Facing pages toggles
  TapKey(VK_RETURN);   // the default button
  int result = DialogBox(0, MAKEINTRESOURCE(300), frame_, TestDialogProc);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(commands, 1);
  EXPECT_TRUE(ownerDisabled) << "the owner is disabled while the dialog is up";
  EXPECT_TRUE(IsWindowEnabled(frame_));
  EXPECT_TRUE(valid);
  EXPECT_EQ(value, 42u);
  EXPECT_EQ(prefix, "Pg");
  EXPECT_EQ(bottom, BST_CHECKED);
  EXPECT_EQ(facing, BST_CHECKED);
}

TEST_F(DialogTest, EscapeCancelsAndAMissingTemplateGivesMinusOne) {
  g_dialogProc = [&](HWND h, UINT msg, WPARAM wParam, LPARAM) -> BOOL {
    if (msg == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
      EndDialog(h, int(wParam));
      return TRUE;
    }
    return FALSE;
  };
  TapKey(VK_ESCAPE);
  EXPECT_EQ(DialogBox(0, MAKEINTRESOURCE(300), frame_, TestDialogProc), IDCANCEL);
  EXPECT_EQ(DialogBox(0, MAKEINTRESOURCE(399), frame_, TestDialogProc), -1);
  EXPECT_TRUE(IsWindowEnabled(frame_));
}

TEST_F(DialogTest, TheOwnerHearsWhileAModalDialogWaitsForInput) {
  HWND dlg = 0;
  g_dialogProc = [&](HWND h, UINT msg, WPARAM wParam, LPARAM) -> BOOL {
    if (msg == WM_INITDIALOG) dlg = h;
    if (msg == WM_COMMAND && wParam == IDCANCEL) EndDialog(h, IDCANCEL);
    return FALSE;
  };
  InputScript script;
  // Escape comes from the second step and is not queued beforehand; the dialog thus finds its
  // queue empty at first and tells the owner with WM_ENTERIDLE.
  script.Start({[] {}, [] { TapKey(VK_ESCAPE); }}, 20);
  EXPECT_EQ(DialogBox(0, MAKEINTRESOURCE(300), frame_, TestDialogProc), IDCANCEL);
  auto idle = ReceivedOf(frame_, WM_ENTERIDLE);
  ASSERT_FALSE(idle.empty());
  EXPECT_EQ(idle[0].wParam, WPARAM(MSGF_DIALOGBOX));
  EXPECT_EQ(idle[0].lParam, LPARAM(dlg));
}

TEST_F(DialogTest, GetDlgItemIntSaysWhenTheTextIsNoNumber) {
  // Values are 16 bits wide: 65536 is too large unsigned, 40000 exceeds the signed limit of 32767,
  // and -5 read as signed comes back as 65531. Blanks around a number are accepted, trailing
  // letters are not, and a failure gives 0.
  struct Case {
    const char* text;
    BOOL isSigned;
    BOOL valid;
    UINT value;
  } cases[] = {
      {"9999", FALSE, TRUE, 9999}, {"  7 ", FALSE, TRUE, 7}, {"12x", FALSE, FALSE, 0},
      {"", FALSE, FALSE, 0},       {"65536", FALSE, FALSE, 0}, {"-5", TRUE, TRUE, UINT(WORD(-5))},
      {"-5", FALSE, FALSE, 0},     {"40000", TRUE, FALSE, 0},
  };
  HWND dlg = CreateDialog(0, MAKEINTRESOURCE(300), frame_, TestDialogProc);
  ASSERT_NE(dlg, 0);
  for (const Case& c : cases) {
    SetDlgItemText(dlg, kStart, c.text);
    // 2 is neither TRUE nor FALSE, so a call that leaves the flag alone fails the check.
    BOOL valid = 2;
    EXPECT_EQ(GetDlgItemInt(dlg, kStart, &valid, c.isSigned), c.value) << c.text;
    EXPECT_EQ(valid, c.valid) << c.text;
  }
  // WORD(-12) is 65524; the TRUE makes it read as a signed 16-bit number again.
  SetDlgItemInt(dlg, kStart, WORD(-12), TRUE);
  EXPECT_EQ(ItemText(dlg, kStart), "-12");
  DestroyWindow(dlg);
}

TEST_F(DialogTest, TheDefaultLookFollowsTheFocusAndDmSetDefIdMovesTheDefault) {
  std::vector<int> picked;
  g_dialogProc = [&](HWND h, UINT msg, WPARAM wParam, LPARAM) -> BOOL {
    if (msg == WM_COMMAND && (wParam == IDOK || wParam == kDataFile || wParam == IDCANCEL)) {
      picked.push_back(wParam);
      if (wParam == IDCANCEL) EndDialog(h, IDCANCEL);
      return TRUE;
    }
    return FALSE;
  };
  HWND dlg = CreateDialog(0, MAKEINTRESOURCE(300), frame_, TestDialogProc);
  ASSERT_NE(dlg, 0);
  ShowWindow(dlg, SW_SHOW);
  auto style = [&](int id) { return DWORD(GetWindowLong(GetDlgItem(dlg, id), GWL_STYLE)) & BS_TYPEMASK; };
  // IsDialogMessage goes first because it turns Tab, Enter, Escape and mnemonics into dialog
  // actions; a message it has taken must not be dispatched a second time.
  auto pump = [&] {
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE))
      if (!IsDialogMessage(dlg, &m)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
  };
  SetFocus(GetDlgItem(dlg, kDataFile));
  // The 1 in the low word says that wParam is a control handle and not a direction.
  SendMessage(dlg, WM_NEXTDLGCTL, GetDlgItem(dlg, kDataFile), MAKELPARAM(1, 0));
  EXPECT_EQ(style(kDataFile), BS_DEFPUSHBUTTON) << "the focused push button looks like the default";
  EXPECT_EQ(style(IDOK), BS_PUSHBUTTON);
  TapKey(VK_RETURN);
  pump();
  TapKey(VK_TAB);  // round to the start field: OK is the default again
  pump();
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kStart));
  EXPECT_EQ(style(IDOK), BS_DEFPUSHBUTTON);
  // "Make Data File... the default": the program's two messages.
  SendMessage(dlg, DM_SETDEFID, kDataFile, 0);
  SendDlgItemMessage(dlg, IDOK, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  SendDlgItemMessage(dlg, kDataFile, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  EXPECT_EQ(LOWORD(LPARAM_LONG(SendMessage(dlg, DM_GETDEFID, 0, 0))), kDataFile);
  TapKey(VK_RETURN);
  AltKey('D');  // a push button's mnemonic pushes it
  TapKey(VK_ESCAPE);
  pump();
  // kDataFile comes three times: from Enter while it had the focus, from Enter in the start field
  // through the new default id, and from Alt+D.
  EXPECT_EQ(picked, (std::vector<int>{kDataFile, kDataFile, kDataFile, IDCANCEL}));
  EXPECT_FALSE(IsWindowVisible(dlg)) << "EndDialog hides a modeless dialog";
  DestroyWindow(dlg);
}

TEST_F(DialogTest, ALabelsMnemonicGoesToTheFieldAfterItAndClicksToggleCheckBoxes) {
  HWND dlg = CreateDialog(0, MAKEINTRESOURCE(300), frame_, TestDialogProc);
  ASSERT_NE(dlg, 0);
  ShowWindow(dlg, SW_SHOW);
  UpdateWindow(dlg);
  auto pump = [&] {
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE))
      if (!IsDialogMessage(dlg, &m)) DispatchMessage(&m);
  };
  AltKey('P');
  pump();
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kPrefix));
  RECT r;
  GetWindowRect(GetDlgItem(dlg, kFacing), &r);
  ClickAt({r.left + 4, (r.top + r.bottom) / 2});
  pump();
  EXPECT_EQ(IsDlgButtonChecked(dlg, kFacing), BST_CHECKED);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kFacing));
  ClickAt({r.left + 4, (r.top + r.bottom) / 2});
  pump();
  EXPECT_EQ(IsDlgButtonChecked(dlg, kFacing), BST_UNCHECKED);
  DestroyWindow(dlg);
}

TEST_F(DialogTest, ControlsDrawWithTheColoursTheDialogGivesInWmCtlColor) {
  HBRUSH yellow = CreateSolidBrush(0x0000FFFF);
  g_dialogProc = [&](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> BOOL {
    // The control's handle sits in the same part of lParam as in WM_COMMAND, so CommandControl
    // works for both; 10 picks one label and leaves the other, 12, alone.
    if (msg == WM_CTLCOLOR && GetDlgCtrlID(CommandControl(lParam)) == 10) {
      SetTextColor(HDC(wParam), 0x000000FF);
      // Without this the text would be drawn on boxes of the DC's background colour instead of on
      // the brush.
      SetBkMode(HDC(wParam), TRANSPARENT);
      return BOOL(yellow);
    }
    return FALSE;
  };
  HWND dlg = CreateDialog(0, MAKEINTRESOURCE(300), frame_, TestDialogProc);
  ASSERT_NE(dlg, 0);
  ShowWindow(dlg, SW_SHOW);
  UpdateWindow(dlg);
  Drain();
  SaveWindowPng(dlg, PngPath("dialog_ctlcolor").c_str());
  auto countIn = [&](int id, COLORREF color) {
    HWND c = GetDlgItem(dlg, id);
    RECT cr, dr;
    GetWindowRect(c, &cr);
    GetWindowRect(dlg, &dr);
    // GetWindowRect gives screen positions; subtracting the dialog's corner turns them into
    // positions within it. A label at (130, 90) in a dialog at (100, 50) is counted from (30, 40).
    OffsetRect(&cr, -dr.left, -dr.top);
    return CountPixels(dlg, cr, color);
  };
  EXPECT_GT(countIn(10, 0x0000FFFF), 50) << "the label's background is the brush";
  EXPECT_GT(countIn(10, 0x000000FF), 5) << "its text is in the text colour";
  EXPECT_EQ(countIn(12, 0x0000FFFF), 0) << "the other label keeps the window colours";
  DestroyWindow(dlg);
  DeleteObject(yellow);
}

TEST_F(DialogTest, DialogUnitsComeFromTheTemplatesFontAndABrokenTemplateMakesNoDialog) {
  HWND dlg = CreateDialog(0, MAKEINTRESOURCE(300), frame_, TestDialogProc);
  ASSERT_NE(dlg, 0);
  // Four horizontal units are one average character width and eight vertical units one character
  // height. With characters of 8 by 16 pixels, the template's 180 by 100 units become 360 by 200
  // pixels, and the 48 units of the OK button 96 pixels.
  RECT r{0, 0, 4, 8};
  MapDialogRect(dlg, &r);
  EXPECT_GT(r.right, 0);
  EXPECT_GT(r.bottom, r.right) << "a character is higher than wide";
  RECT client;
  GetClientRect(dlg, &client);
  EXPECT_EQ(client.right, 180 * r.right / 4) << "the template measures the client area";
  EXPECT_EQ(client.bottom, 100 * r.bottom / 8);
  RECT item;
  GetWindowRect(GetDlgItem(dlg, IDOK), &item);
  EXPECT_EQ(item.right - item.left, 48 * r.right / 4);
  EXPECT_NE(GetDialogFont(dlg), 0);
  LONG units = GetDialogBaseUnits();
  EXPECT_GT(LOWORD(DWORD(units)), 0);
  EXPECT_GT(HIWORD(DWORD(units)), LOWORD(DWORD(units)));
  DestroyWindow(dlg);

  // Counted after the first dialog is gone, so the number is the same again only if both failed
  // calls below leave no window behind.
  int windows = HandleCount(HandleKind::Window);
  EXPECT_EQ(DialogBox(0, MAKEINTRESOURCE(600), frame_, TestDialogProc), -1);
  EXPECT_EQ(CreateDialog(0, MAKEINTRESOURCE(600), frame_, TestDialogProc), 0);
  EXPECT_EQ(HandleCount(HandleKind::Window), windows) << "nothing of it is left";
  EXPECT_TRUE(IsWindowEnabled(frame_));
}

TEST(SystemClasses, ControlsCanBeMadeBeforeAnyDialog) {
  // No fixture runs and RegisterControlClasses is not called here, so CreateWindow has to find the
  // edit class by itself.
  HWND edit = CreateWindow("edit", "text", WS_VISIBLE, 0, 0, 100, 20, 0, 0, 0, nullptr);
  ASSERT_NE(edit, 0);
  char buf[16];
  GetWindowText(edit, buf, sizeof buf);
  EXPECT_STREQ(buf, "text");
  DestroyWindow(edit);
}
