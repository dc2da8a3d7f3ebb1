// Accelerators: commands from an accelerator table, and nothing for the
// keys of greyed items.
#include "dialog_fixture.h"
#include "platform/menu.h"
#include "platform/resource.h"

namespace {

// Presses key combinations, runs the message loop with TranslateAccelerator in front, and checks
// which WM_COMMAND the frame receives. A table of cases covers matching and non-matching
// modifiers; a second pass greys one item as its popup is initialised and expects the key to be
// swallowed.
struct AccelCase {
  std::vector<BYTE> held;  // modifiers, pressed in order
  BYTE key;
  int command;             // 0: no command
};

}  // namespace

TEST_F(WindowTest, AcceleratorsSendCommandsWithHighWordOneAndGreyedItemsSendNothing) {
  HWND frame = Top();
  HMENU bar = LoadMenu(0, MAKEINTRESOURCE(100));
  ASSERT_TRUE(SetMenu(frame, bar));
  HACCEL accel = LoadAccelerators(0, MAKEINTRESOURCE(200));
  ASSERT_NE(accel, 0);
  bool greyCut = false;
  // Enables or greys item 153 only when its own popup, at position 1, is announced, as a program
  // would.
  g_handlers[frame] = [&](HWND h, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg == WM_INITMENUPOPUP && HMENU(wParam) == GetSubMenu(bar, 1))
      EnableMenuItem(bar, 153, MF_BYCOMMAND | (greyCut ? MF_GRAYED : MF_ENABLED));
    return DefWindowProc(h, msg, wParam, lParam);
  };
  // Keys go to the window with the focus.
  SetFocus(frame);
  Settle();

  const AccelCase cases[] = {
      {{VK_SHIFT}, VK_DELETE, 153},  {{VK_CONTROL}, VK_INSERT, 154}, {{VK_SHIFT}, VK_INSERT, 155},
      {{VK_MENU}, VK_BACK, 151},     {{}, VK_INSERT, 163},           {{VK_CONTROL}, 'B', 254},
      {{VK_MENU}, 'A', 302},         {{VK_CONTROL, VK_SHIFT}, VK_INSERT, 0},  // modifiers match exactly
      {{}, VK_DELETE, 0},
  };
  for (const AccelCase& c : cases) {
    for (BYTE m : c.held) InputKey(m, TRUE);
    TapKey(c.key);
    for (auto it = c.held.rbegin(); it != c.held.rend(); ++it) InputKey(*it, FALSE);
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      // A translated key is used up; dispatching it as well would deliver it to the frame a second
      // time.
      if (TranslateAccelerator(frame, accel, &m)) continue;
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    auto cmds = ReceivedOf(frame, WM_COMMAND);
    if (c.command == 0) {
      EXPECT_TRUE(cmds.empty()) << int(c.key);
    } else {
      ASSERT_EQ(cmds.size(), 1u) << c.command;
      EXPECT_EQ(cmds[0].wParam, c.command);
      EXPECT_EQ(cmds[0].lParam, CommandFromAccelerator());
      // The high word 1 tells an accelerator's command from a menu choice, which has 0.
      EXPECT_EQ(HIWORD(LPARAM_LONG(cmds[0].lParam)), 1);
    }
    // Each case must count only its own commands.
    g_received.clear();
  }

  // The popup of the command is asked first; a greyed item takes the key and
  // sends nothing.
  greyCut = true;
  InputKey(VK_SHIFT, TRUE);
  TapKey(VK_DELETE);
  InputKey(VK_SHIFT, FALSE);
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    if (TranslateAccelerator(frame, accel, &m)) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  EXPECT_EQ(ReceivedOf(frame, WM_INITMENU).size(), 1u);
  auto popups = ReceivedOf(frame, WM_INITMENUPOPUP);
  ASSERT_EQ(popups.size(), 1u);
  // The low word is the popup's position in the bar.
  EXPECT_EQ(LOWORD(LPARAM_LONG(popups[0].lParam)), 1);
  EXPECT_TRUE(ReceivedOf(frame, WM_COMMAND).empty());
  // TranslateAccelerator reports the greyed key as handled, so the loop never dispatches it.
  bool deleteReached = false;
  for (const Received& r : ReceivedOf(frame, WM_KEYDOWN)) deleteReached |= r.wParam == VK_DELETE;
  EXPECT_FALSE(deleteReached);
  EXPECT_FALSE(TranslateAccelerator(frame, 0, &m)) << "a bad table translates nothing";
}
