// A window made with a menu, from a class menu or its own, has a bar that
// works at once.
#include "dialog_fixture.h"
#include "platform/menu.h"
#include "platform/resource.h"

// A top-level window made with a menu, its own or its class's, has a working
// bar at once: no SetMenu or DrawMenuBar is needed.
TEST_F(WindowTest, AWindowMadeWithAMenuHasAWorkingBarAtOnce) {
  WNDCLASS wc{};
  wc.lpfnWndProc = RecorderProc;
  wc.lpszClassName = "WithClassMenu";
  wc.lpszMenuName = "#100";
  ASSERT_NE(RegisterClass(&wc), 0);
  struct Case {
    const char* cls;
    bool ownMenu;
  };
  for (Case c : {Case{"Recorder", true}, Case{"WithClassMenu", false}}) {
    HMENU own = c.ownMenu ? LoadMenu(0, MAKEINTRESOURCE(100)) : HMENU(0);
    HWND frame = CreateWindow(c.cls, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 400, 260, 0, own, 0, nullptr);
    ASSERT_NE(frame, 0) << c.cls;
    HMENU bar = GetMenu(frame);
    ASSERT_NE(bar, 0) << c.cls;
    if (c.ownMenu) {
      EXPECT_EQ(bar, own);
    }
    SetFocus(frame);
    Settle();
    g_received.clear();
    POINT origin{0, 0};
    ClientToScreen(frame, &origin);
    InputScript script;
    script.Start({
        [&] {
          HWND p = FindWindow("VlmMenuPopup", nullptr);
          ASSERT_NE(p, 0) << c.cls << ": the title opened its popup";
          RECT pr;
          GetWindowRect(p, &pr);
          int row = (pr.bottom - pr.top - 2 - 8) / 3;
          ClickAt({pr.left + 20, pr.top + 1 + row + row / 2});
        },
    });
    ClickAt({origin.x + 10, origin.y - GetSystemMetrics(SM_CYMENU) / 2});
    Drain();
    EXPECT_TRUE(script.finished()) << c.cls;
    auto cmds = ReceivedOf(frame, WM_COMMAND);
    ASSERT_EQ(cmds.size(), 1u) << c.cls;
    EXPECT_EQ(cmds[0].wParam, 102) << c.cls;
    DestroyWindow(frame);
    EXPECT_FALSE(IsMenu(bar)) << c.cls << ": the bar goes with its window";
  }
  UnregisterClass("WithClassMenu", 0);
}
