// Message boxes: buttons, defaults and keys, the hooks they call, and a
// system-modal box.
#include <algorithm>
#include <string>

#include "dialog_fixture.h"
#include "platform/msgbox.h"

namespace {

// Runs message boxes to their end without a user. MessageBox does not return until its box closes,
// so keys are either queued before the call or tapped by an input script that runs while the box
// is up. What the script sees is copied into locals and checked after the return. The two hooks
// record into globals shared by the whole file.
std::vector<BYTE> g_hookedKeys;
std::vector<int> g_filterCodes;

LRESULT KeyHook(int code, WPARAM wParam, LPARAM lParam) {
  // KF_UP marks a release, so each key is recorded on its press only.
  if (code == HC_ACTION && !(HIWORD(LPARAM_LONG(lParam)) & KF_UP)) g_hookedKeys.push_back(BYTE(wParam));
  return CallNextHookEx(0, code, wParam, lParam);
}

LRESULT FilterHook(int code, WPARAM wParam, LPARAM lParam) {
  g_filterCodes.push_back(code);
  return CallNextHookEx(0, code, wParam, lParam);
}

class MessageBoxTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    frame_ = Top();
    SetFocus(frame_);
    Settle();
  }
  HWND frame_ = 0;
};

// Keys are tapped in order, and the last one must close the box with the given button's id.
struct BoxCase {
  UINT type;
  std::vector<BYTE> keys;
  int result;
};

}  // namespace

TEST_F(MessageBoxTest, ButtonsDefaultsMnemonicsAndEscapeGiveTheButtonId) {
  // In the Tab cases focus starts on the first button, so with OK and Cancel one Tab and Enter
  // give IDCANCEL. MB_DEFBUTTON3 starts on the third, so Enter alone gives IDIGNORE.
  const BoxCase cases[] = {
      {MB_OK, {VK_RETURN}, IDOK},
      {MB_OK, {VK_ESCAPE}, IDOK},
      {MB_OKCANCEL, {VK_ESCAPE}, IDCANCEL},
      {MB_OKCANCEL | MB_ICONQUESTION, {VK_TAB, VK_RETURN}, IDCANCEL},
      {MB_YESNO | MB_DEFBUTTON2, {VK_RETURN}, IDNO},
      {MB_YESNO | MB_DEFBUTTON2, {VK_ESCAPE, 'Y'}, IDYES},  // no Cancel: Escape does nothing
      {MB_YESNOCANCEL | MB_ICONEXCLAMATION, {VK_TAB, VK_RETURN}, IDNO},
      {MB_YESNOCANCEL, {VK_ESCAPE}, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_ICONHAND | MB_DEFBUTTON3, {VK_RETURN}, IDIGNORE},
  };
  for (const BoxCase& c : cases) {
    // The keys wait in the queue until the box's own loop reads them.
    for (BYTE k : c.keys) TapKey(k);
    EXPECT_EQ(MessageBox(frame_, "Save changes to C:\\DOCS\\LETTER.VLM?", "Velmora", c.type), c.result)
        << std::hex << c.type;
    EXPECT_TRUE(IsWindowEnabled(frame_));
  }
}

TEST_F(MessageBoxTest, F1ReachesTheKeyboardHookAndTheFilterSeesAMessageBox) {
  HHOOK keys = SetWindowsHookEx(WH_KEYBOARD, KeyHook, 0, 0);
  HHOOK filter = SetWindowsHookEx(WH_MSGFILTER, FilterHook, 0, 0);
  // The globals keep what earlier hooks recorded, so they are emptied first.
  g_hookedKeys.clear();
  g_filterCodes.clear();
  std::string caption;
  bool ownerDisabled = false;
  int yellow = 0;
  InputScript script;
  // This step runs inside the box's loop, so the active window is the box and the owner is still
  // disabled.
  script.Start({[&] {
    HWND box = GetActiveWindow();
    char text[80] = {};
    GetWindowText(box, text, sizeof text);
    caption = text;
    // The exclamation mark's yellow triangle, beside the text.
    HDC dc = GetDC(box);
    // Counts pure yellow pixels in the top left 60 by 60 of the client area, where the icon
    // stands.
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) yellow += GetPixel(dc, x, y) == RGB(255, 255, 0);
    ReleaseDC(box, dc);
    ownerDisabled = !IsWindowEnabled(frame_);
    SaveWindowPng(box, PngPath("msgbox_exclamation").c_str());
    // F1 passes the hook but leaves the box open; Enter then picks OK, the default.
    TapKey(VK_F1);
    TapKey(VK_RETURN);
  }});
  EXPECT_EQ(MessageBox(frame_, "The document is too large to be saved on this disk.", nullptr,
                       MB_OKCANCEL | MB_ICONEXCLAMATION),
            IDOK);
  UnhookWindowsHookEx(keys);
  UnhookWindowsHookEx(filter);
  EXPECT_EQ(caption, "Error") << "a box without a caption";
  EXPECT_GT(yellow, 200) << "the icon is drawn";
  EXPECT_TRUE(ownerDisabled);
  EXPECT_NE(std::find(g_hookedKeys.begin(), g_hookedKeys.end(), VK_F1), g_hookedKeys.end());
  EXPECT_NE(std::find(g_filterCodes.begin(), g_filterCodes.end(), MSGF_MESSAGEBOX), g_filterCodes.end());
  EXPECT_GT(MessageBeepCount(), 0);
}

TEST_F(MessageBoxTest, ASystemModalBoxDisablesEveryOtherWindowWhileItIsUp) {
  // The box below has no owner, so neither window is disabled for owning it; only MB_SYSTEMMODAL
  // can account for that.
  HWND other = Top();
  bool otherDisabled = false, frameDisabled = false;
  InputScript script;
  script.Start({[&] {
    otherDisabled = !IsWindowEnabled(other);
    frameDisabled = !IsWindowEnabled(frame_);
    TapKey(VK_RETURN);
  }});
  EXPECT_EQ(MessageBox(0, "Not enough memory.", "Velmora", MB_OK | MB_ICONHAND | MB_SYSTEMMODAL), IDOK);
  EXPECT_TRUE(otherDisabled);
  EXPECT_TRUE(frameDisabled);
  // Both windows must be enabled again once the box is gone.
  EXPECT_TRUE(IsWindowEnabled(other));
  EXPECT_TRUE(IsWindowEnabled(frame_));
}
