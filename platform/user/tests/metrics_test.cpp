// System metrics, system colours and the cursor over a window.
#include "platform/display.h"
#include "recorder.h"

// Checks values the whole system shares: metrics, colours, and the cursor with its show count.
// Colours and the cursor outlast a single window, so the tests set a known start or put the old
// value back. The cursor test moves the mouse through the input queue and drains it, since the
// cursor changes only when the move is handled.
TEST(SystemMetrics, ClassicValuesAndTheScreen) {
  struct Case {
    int index, value;
  };
  // The last case is an unknown index, which gives 0.
  for (Case c : {Case{SM_CXBORDER, 1}, Case{SM_CYBORDER, 1}, Case{SM_CXVSCROLL, 17}, Case{SM_CYHSCROLL, 17},
                 Case{SM_CXHTHUMB, 17}, Case{SM_CYCAPTION, 20}, Case{SM_CXFRAME, 4}, Case{SM_CYMENU, 18},
                 Case{SM_CXSIZE, 18}, Case{SM_MOUSEPRESENT, 1}, Case{9999, 0}})
    EXPECT_EQ(GetSystemMetrics(c.index), c.value) << c.index;
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), ScreenWidth());
  EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN), ScreenHeight() - GetSystemMetrics(SM_CYCAPTION));
}

TEST_F(WindowTest, SystemColoursChangeForEveryWindowAndGreyTextIsSupported) {
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), 0xFFFFFFu);
  EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), 0u);
  EXPECT_NE(GetSysColor(COLOR_GRAYTEXT), 0u);  // 0 would mean "not supported"
  EXPECT_EQ(GetSysColor(-1), 0u);
  HWND a = Top();
  HWND b = Top();
  Settle();
  int which[] = {COLOR_WINDOW};
  COLORREF magenta[] = {0xFF00FF};
  SetSysColors(1, which, magenta);
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), 0xFF00FFu);
  EXPECT_EQ(ReceivedOf(a, WM_SYSCOLORCHANGE).size(), 1u);
  EXPECT_EQ(ReceivedOf(b, WM_SYSCOLORCHANGE).size(), 1u);
  COLORREF white[] = {0xFFFFFF};
  // The first check expects a white window colour, so a second run in the same process would fail
  // without this.
  SetSysColors(1, which, white);
}

TEST_F(WindowTest, TheClassCursorIsSetOverTheClientAreaAndShowCursorCounts) {
  HCURSOR arrow = LoadCursor(0, MakeIntResource(IDC_ARROW));
  HCURSOR beam = LoadCursor(0, MakeIntResource(IDC_IBEAM));
  ASSERT_NE(arrow, 0);
  EXPECT_NE(arrow, beam);
  EXPECT_EQ(LoadCursor(0, MakeIntResource(IDC_ARROW)), arrow);
  EXPECT_EQ(SystemCursorId(beam), IDC_IBEAM);
  EXPECT_EQ(LoadCursor(0, MakeIntResource(1)), 0);
  WNDCLASS wc{};
  wc.lpfnWndProc = RecorderProc;
  wc.hCursor = beam;
  wc.lpszClassName = "Beam";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND top = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 300, 200});
  HWND text = CreateWindow("Beam", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, top, HMENU(1), 0, nullptr);
  Settle();
  // Starts from the arrow, so a beam seen later must come from the mouse move.
  SetCursor(arrow);
  POINT p{20, 20};
  ClientToScreen(text, &p);
  InputMouseMove(p.x, p.y);
  Drain();
  EXPECT_EQ(GetCursor(), beam);
  EXPECT_EQ(SetCursor(arrow), beam);  // the previous one comes back
  // A window that answers WM_SETCURSOR chooses for itself.
  HCURSOR wait = LoadCursor(0, MakeIntResource(IDC_WAIT));
  // The handler is on the parent while the pointer is over the child. Returning TRUE ends the
  // matter, so the child's beam is not set.
  g_handlers[top] = [wait](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_SETCURSOR) {
      SetCursor(wait);
      return TRUE;
    }
    return DefWindowProc(h, m, w, l);
  };
  // One pixel further, so the pointer really moves.
  InputMouseMove(p.x + 1, p.y);
  Drain();
  EXPECT_EQ(GetCursor(), wait);  // the parent is asked first
  int base = ShowCursor(TRUE);
  // Each call returns the new count, so hiding after showing gives one less.
  EXPECT_EQ(ShowCursor(FALSE), base - 1);
  // A class can't be unregistered while a window of it exists.
  DestroyWindow(text);
  UnregisterClass("Beam", 0);
}
