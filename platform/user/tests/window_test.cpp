// Windows: creation and destruction order, window words, subclassing,
// geometry and show states, order, finding, texts, focus and stand-in
// tasks.
#include <cstring>
#include <string>

#include "platform/program.h"
#include "recorder.h"

namespace {

// Drives the window manager through its own calls and checks the results twice: by return values
// and by the messages that a recording procedure left in g_received. Tests make windows with Top
// and Child, act on them, then filter the record by window and message. Since creation itself
// sends messages, a test that counts must first empty the record. A test that needs code to run
// inside a window's procedure puts a handler for that window in g_handlers.
std::vector<std::pair<HWND, UINT>> Lifecycle(HWND a, HWND b) {
  std::vector<std::pair<HWND, UINT>> out;
  for (const Received& r : g_received)
    if ((r.hwnd == a || r.hwnd == b) && (r.msg == WM_DESTROY || r.msg == WM_NCDESTROY)) out.push_back({r.hwnd, r.msg});
  return out;
}

}  // namespace

TEST_F(WindowTest, CreationAndDestructionOrder) {
  HWND top = Top();
  ASSERT_TRUE(IsWindow(top));
  // The size limits are asked for before the window joins its parent's list, so this message comes
  // even before WM_NCCREATE.
  const Received& first = g_received.front();
  EXPECT_EQ(first.msg, WM_GETMINMAXINFO);
  std::vector<UINT> order;
  for (const Received& r : g_received)
    if (r.hwnd == top && (r.msg == WM_NCCREATE || r.msg == WM_CREATE || r.msg == WM_SIZE || r.msg == WM_MOVE))
      order.push_back(r.msg);
  EXPECT_EQ(order, (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));

  HWND lone = Child(top, 8, {0, 0, 50, 50});
  // Making the child already sent the parent a WM_PARENTNOTIFY for WM_CREATE; clearing leaves the
  // one for the destruction to be counted alone.
  g_received.clear();
  DestroyWindow(lone);
  auto notes = ReceivedOf(top, WM_PARENTNOTIFY);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].wParam, WM_DESTROY);
  // The low word of lParam is the child's handle and the high word its id, here 8.
  EXPECT_EQ(LOWORD(LPARAM_LONG(notes[0].lParam)), lone);
  HWND child = Child(top, 7, {0, 0, 50, 50});
  // Nothing retrieves this message before the window goes, so the PeekMessage below would still
  // find it if destruction left the queue alone.
  PostMessage(child, WM_USER, 0, 0);
  EXPECT_FALSE(UnregisterClass("Recorder", 0));  // windows of the class live
  g_received.clear();
  ASSERT_TRUE(DestroyWindow(top));
  // The parent hears WM_DESTROY first; each child is gone whole before the
  // parent's WM_NCDESTROY.
  EXPECT_EQ(Lifecycle(top, child), (std::vector<std::pair<HWND, UINT>>{
                                        {top, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {top, WM_NCDESTROY}}));
  EXPECT_TRUE(ReceivedOf(top, WM_PARENTNOTIFY).empty());  // a parent going is not told of its children
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(child));
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, 0, WM_USER, WM_USER, PM_REMOVE));  // its posted message went with it
  // The handle no longer leads to a window, so a second destruction reports failure instead of
  // running again.
  EXPECT_FALSE(DestroyWindow(top));
}

TEST_F(WindowTest, CreateFailsForUnknownClassMissingParentAndRefusingProcedure) {
  EXPECT_EQ(CreateWindow("NoSuchClass", "", 0, 0, 0, 10, 10, 0, 0, 0, nullptr), 0);
  // WS_CHILD demands a real parent; without that style a parent of 0 just means no owner.
  EXPECT_EQ(CreateWindow("Recorder", "", WS_CHILD, 0, 0, 10, 10, 0, 0, 0, nullptr), 0);
  HWND refusing = 0;
  WNDCLASS wc{};
  // The lambda captures nothing, which lets it convert to a plain window procedure. Its -1 for
  // WM_CREATE makes CreateWindow destroy the half-made window and return 0.
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    return m == WM_CREATE ? -1 : DefWindowProc(h, m, w, l);
  };
  wc.lpszClassName = "Refusing";
  ASSERT_NE(RegisterClass(&wc), 0);
  EXPECT_EQ(RegisterClass(&wc), 0);  // the name is taken, whatever its case
  refusing = CreateWindow("REFUSING", "", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 0, nullptr);
  EXPECT_EQ(refusing, 0);
  // Unregistering fails while the class still counts a window, so success here also shows that the
  // refused window was destroyed and counted off.
  EXPECT_TRUE(UnregisterClass("refusing", 0));
}

TEST_F(WindowTest, WindowWordsAreLittleEndianAtByteOffsetsAndBounded) {
  HWND h = Top();
  // Setting returns the former value, 0 for fresh extra bytes. The two words lay down the bytes 34
  // 12 CD AB, which read as the long 0xABCD1234; the word at offset 1 takes 12 CD and gives
  // 0xCD12.
  EXPECT_EQ(SetWindowWord(h, 0, 0x1234), 0);
  EXPECT_EQ(SetWindowWord(h, 2, 0xABCD), 0);
  EXPECT_EQ(GetWindowLong(h, 0), LONG(0xABCD1234));
  EXPECT_EQ(GetWindowWord(h, 1), 0xCD12);  // odd offsets read across the words
  // Stored as 04 03 02 01 from offset 12, so the word at 14 is made of 02 01, that is 0x0102.
  SetWindowLong(h, 12, 0x01020304);
  EXPECT_EQ(GetWindowWord(h, 14), 0x0102);
  EXPECT_EQ(SetWindowWord(h, 15, 7), 0);  // would run past the 16 bytes
  // 13 + 4 = 17 is one byte too many. A refused write changes no byte at all, which the next line
  // checks at offset 14.
  EXPECT_EQ(SetWindowLong(h, 13, 7), 0);
  EXPECT_EQ(GetWindowWord(h, 14), 0x0102);
  EXPECT_EQ(GetWindowWord(h, 16), 0);

  HWND c = Child(h, 23, {0, 0, 10, 10});
  // For a child, the menu argument of the creation call is its control id.
  EXPECT_EQ(GetWindowWord(c, GWW_ID), 23);
  EXPECT_EQ(GetDlgCtrlID(c), 23);
  EXPECT_EQ(GetDlgItem(h, 23), c);
  EXPECT_EQ(GetWindowWord(c, GWW_HWNDPARENT), h);
  // A style changed directly acts at once: the control is hidden and disabled.
  SetWindowLong(c, GWL_STYLE, (GetWindowLong(c, GWL_STYLE) & ~LONG(WS_VISIBLE)) | LONG(WS_DISABLED));
  EXPECT_FALSE(IsWindowVisible(c));
  EXPECT_FALSE(IsWindowEnabled(c));
}

namespace {

// Holds a 32-bit token for the former procedure, not a pointer. SetWindowLong sends no message, so
// SubclassProc does not run before the test has stored the token here.
LONG g_oldProc = 0;
int g_subclassCalls = 0;

// Answers one message itself and hands the others to the former procedure, so the recorder goes on
// seeing them.
LRESULT SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER + 1) {
    ++g_subclassCalls;
    return 77;
  }
  return CallWindowProc(g_oldProc, hwnd, msg, wParam, lParam);
}

}  // namespace

TEST_F(WindowTest, SubclassingThroughTheWindowProcLong) {
  HWND h = Top();
  WNDCLASS wc{};
  ASSERT_TRUE(GetClassInfo(0, "recorder", &wc));
  EXPECT_EQ(wc.lpfnWndProc, &RecorderProc);  // a class's procedure can be fetched
  // The same procedure gets the same token each time, so tokens can be compared in place of
  // pointers.
  EXPECT_EQ(GetClassLong(h, GCL_WNDPROC), ProcToken(RecorderProc));

  g_oldProc = SetWindowLong(h, GWL_WNDPROC, ProcToken(SubclassProc));
  ASSERT_EQ(ProcFromToken(g_oldProc), &RecorderProc);
  EXPECT_EQ(GetWindowLong(h, GWL_WNDPROC), ProcToken(SubclassProc));
  EXPECT_EQ(SendMessage(h, WM_USER + 1, 0, 0), 77);
  g_received.clear();
  SendMessage(h, WM_USER + 2, 5, 6);
  ASSERT_EQ(g_received.size(), 1u);  // passed on to the class procedure
  EXPECT_EQ(g_received[0].wParam, 5);
  EXPECT_EQ(g_subclassCalls, 1);
  // 12345 lies below the range tokens are given out from, so it names no procedure and the
  // subclass stays in place.
  EXPECT_EQ(SetWindowLong(h, GWL_WNDPROC, 12345), 0);  // not a procedure: refused
  EXPECT_EQ(GetWindowProc(h), &SubclassProc);
  SetWindowLong(h, GWL_WNDPROC, g_oldProc);
  EXPECT_EQ(GetWindowProc(h), &RecorderProc);
}

TEST_F(WindowTest, GeometryClientAreaAndConversions) {
  // The rectangle is left, top, right, bottom: a window 400 wide and 300 high.
  HWND top = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 50, 500, 350});
  RECT wr, cr;
  GetWindowRect(top, &wr);
  GetClientRect(top, &cr);
  EXPECT_EQ(wr.left, 100);
  EXPECT_EQ(wr.bottom, 350);
  int f = GetSystemMetrics(SM_CXFRAME);
  EXPECT_EQ(cr.right, 400 - 2 * f);
  // The frame is taken off at top and bottom, and the caption takes one pixel less than
  // SM_CYCAPTION.
  EXPECT_EQ(cr.bottom, 300 - 2 * f - (GetSystemMetrics(SM_CYCAPTION) - 1));
  POINT p{0, 0};
  ClientToScreen(top, &p);
  EXPECT_EQ(p.x, 100 + f);
  EXPECT_EQ(p.y, 50 + f + GetSystemMetrics(SM_CYCAPTION) - 1);

  HWND child = Child(top, 1, {10, 20, 110, 70});
  POINT q{5, 5};
  ClientToScreen(child, &q);
  // The child's client area starts at (10, 20) in the parent's, so its point (5, 5) is (15, 25)
  // there.
  EXPECT_EQ(q.x, p.x + 15);
  EXPECT_EQ(q.y, p.y + 25);
  ScreenToClient(top, &q);
  EXPECT_EQ(q.x, 15);
  POINT pts[1] = {{0, 0}};
  MapWindowPoints(child, top, pts, 1);
  EXPECT_EQ(pts[0].x, 10);
  EXPECT_EQ(pts[0].y, 20);

  Settle();
  // Goes from 100 by 50 at (10, 20) to 60 by 20 at (30, 40). Both place and size change, so one
  // WM_MOVE and one WM_SIZE are due.
  MoveWindow(child, 30, 40, 60, 20, FALSE);
  auto sizes = ReceivedOf(child, WM_SIZE);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(LPARAM_LONG(sizes[0].lParam), MAKELONG(60, 20));
  ASSERT_EQ(ReceivedOf(child, WM_MOVE).size(), 1u);
  // Moves without a repaint leave nothing to paint.
  RECT u;
  EXPECT_FALSE(GetUpdateRect(child, &u, FALSE));
  // (35, 45) in the parent's client area falls 5 pixels inside the moved child, which covers 30 to
  // 90 across and 40 to 60 down.
  EXPECT_EQ(WindowFromPoint({p.x + 35, p.y + 45}), child);
  EXPECT_EQ(ChildWindowFromPoint(top, {35, 45}), child);
  ShowWindow(child, SW_HIDE);
  EXPECT_EQ(ChildWindowFromPoint(top, {35, 45}), top);  // hidden panes do not take clicks
  EXPECT_EQ(WindowFromPoint({p.x + 35, p.y + 45}), top);
  // A point outside the parent's client area finds nothing, not even the parent.
  EXPECT_EQ(ChildWindowFromPoint(top, {-1, 0}), 0);
}

TEST_F(WindowTest, ShowStatesMaximiseMinimiseRestore) {
  HWND top = Top(WS_OVERLAPPEDWINDOW, {10, 10, 210, 160});
  EXPECT_FALSE(IsWindowVisible(top));
  // ShowWindow returns whether the window was visible before, not whether the call worked.
  EXPECT_FALSE(ShowWindow(top, SW_SHOWMAXIMIZED));
  EXPECT_TRUE(IsZoomed(top));
  EXPECT_EQ(GetActiveWindow(), top);
  RECT r;
  GetWindowRect(top, &r);
  // A maximised window is wider than the screen by two frame widths.
  EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXSCREEN) + 2 * GetSystemMetrics(SM_CXFRAME));
  auto sizes = ReceivedOf(top, WM_SIZE);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back().wParam, SIZE_MAXIMIZED);
  ShowWindow(top, SW_SHOWMINNOACTIVE);
  EXPECT_TRUE(IsIconic(top));
  EXPECT_FALSE(IsZoomed(top));
  EXPECT_EQ(ReceivedOf(top, WM_SIZE).back().wParam, SIZE_MINIMIZED);
  // TRUE because a minimised window still counts as visible. Restoring brings back the normal
  // rectangle, from 10 to 210 across.
  EXPECT_TRUE(ShowWindow(top, SW_RESTORE));
  GetWindowRect(top, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.right, 210);
  EXPECT_FALSE(IsIconic(top));
}

TEST_F(WindowTest, ChildOrderIsCreationOrderAndTopLevelOrderIsNewestFirst) {
  HWND a = Top();
  HWND b = Top();
  EXPECT_EQ(GetTopWindow(0), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
  HWND c1 = Child(a, 1, {0, 0, 5, 5});
  HWND c2 = Child(a, 2, {0, 0, 5, 5});
  HWND c3 = Child(a, 3, {0, 0, 5, 5});
  EXPECT_EQ(GetWindow(a, GW_CHILD), c1);
  EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), c2);
  EXPECT_EQ(GetWindow(c2, GW_HWNDNEXT), c3);
  EXPECT_EQ(GetWindow(c3, GW_HWNDNEXT), 0);
  // The children now stand as c3, c1, c2. The next SetWindowPos names c2 as the window to follow,
  // which puts them back as c1, c2, c3.
  SetWindowPos(c3, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(a, GW_CHILD), c3);
  SetWindowPos(c3, c2, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(c2, GW_HWNDNEXT), c3);
  HWND grandchild = Child(c2, 9, {0, 0, 2, 2});
  EXPECT_TRUE(IsChild(a, grandchild));
  EXPECT_FALSE(IsChild(b, grandchild));

  std::vector<HWND> seen;
  // The callback cannot capture, so the list travels as a pointer in lParam. A window is reported
  // before its own children, hence the grandchild between c2 and c3.
  EnumChildWindows(a, [](HWND h, LPARAM l) -> BOOL {
    reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&seen));
  EXPECT_EQ(seen, (std::vector<HWND>{c1, c2, grandchild, c3}));
  int tops = 0;
  // The first call raises the count to 1, and 1 < 1 is false, so the walk ends there although two
  // windows exist.
  EnumWindows([](HWND, LPARAM l) -> BOOL { return ++*reinterpret_cast<int*>(l) < 1; }, reinterpret_cast<LPARAM>(&tops));
  EXPECT_EQ(tops, 1);  // FALSE stops the walk
}

TEST_F(WindowTest, FindWindowByClassAndTitle) {
  HWND a = Top();
  SetWindowText(a, "Alpha");
  WNDCLASS wc{};
  wc.lpfnWndProc = RecorderProc;
  wc.lpszClassName = "OtherClass";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND b = CreateWindow("OtherClass", "Beta", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 0, nullptr);
  EXPECT_EQ(FindWindow("othercLASS", nullptr), b);
  EXPECT_EQ(FindWindow(nullptr, "Alpha"), a);
  // Both conditions must hold for the same window: "Beta" exists, but under the other class.
  EXPECT_EQ(FindWindow("Recorder", "Beta"), 0);
  EXPECT_EQ(FindWindow("Unregistered", nullptr), 0);
  DestroyWindow(b);
  EXPECT_EQ(FindWindow("OtherClass", nullptr), 0);
  EXPECT_TRUE(UnregisterClass("OtherClass", 0));
}

TEST_F(WindowTest, TextIsCutToTheBuffer) {
  HWND a = Top();
  ASSERT_TRUE(SetWindowText(a, "Velmora - LETTER.DOC"));
  char buf[8];
  // Eight bytes hold seven characters and the closing zero, which the result does not count. The
  // full text has 20 characters.
  EXPECT_EQ(GetWindowText(a, buf, sizeof buf), 7);
  EXPECT_STREQ(buf, "Velmora");
  EXPECT_EQ(GetWindowTextLength(a), 20);
  // A handle that is no window still empties the buffer, so the former text does not linger.
  EXPECT_EQ(GetWindowText(0x1234, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
}

TEST_F(WindowTest, FocusActivationAndCapture) {
  HWND a = Top();
  HWND b = Top();
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(GetFocus(), b);  // the default for an activated window
  HWND edit = Child(a, 20, {0, 0, 20, 20});
  g_received.clear();
  // SetFocus returns the window that had the focus before.
  EXPECT_EQ(SetFocus(edit), b);
  EXPECT_EQ(GetActiveWindow(), a);  // focus into another top-level window activates it
  EXPECT_EQ(GetFocus(), edit);
  auto kill = ReceivedOf(b, WM_KILLFOCUS);
  auto set = ReceivedOf(edit, WM_SETFOCUS);
  ASSERT_EQ(kill.size(), 1u);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(ReceivedOf(b, WM_ACTIVATE).back().wParam, WA_INACTIVE);
  EXPECT_EQ(ReceivedOf(a, WM_ACTIVATE).back().wParam, WA_ACTIVE);

  EnableWindow(edit, FALSE);
  EXPECT_EQ(GetFocus(), 0);  // a disabled window gives the focus up
  EXPECT_EQ(ReceivedOf(edit, WM_ENABLE).back().wParam, FALSE);
  // EnableWindow returns whether the window was disabled before the call.
  EXPECT_TRUE(EnableWindow(edit, TRUE));

  EXPECT_EQ(SetCapture(edit), 0);
  EXPECT_EQ(GetCapture(), edit);
  DestroyWindow(edit);
  EXPECT_EQ(GetCapture(), 0);
  DestroyWindow(a);
  EXPECT_EQ(GetActiveWindow(), b);
}

namespace {

// The entry and the timer procedure are plain functions that cannot capture, so they report to the
// test through these globals.
HWND g_helperWindow = 0;
HTASK g_taskInEntry = 0;

HTASK g_taskInTimer = 0;

// Notes the task it runs as, then stops its own timer by the id it is passed, so it fires once.
void HelperTimer(HWND, UINT, UINT id, DWORD) {
  g_taskInTimer = GetCurrentTask();
  KillTimer(0, id);
}

BOOL HelperEntry(HINSTANCE inst, LPCSTR, int) {
  g_taskInEntry = GetCurrentTask();
  // Without a window the id passed in is ignored and a free one is chosen; such a timer must have
  // a procedure.
  SetTimer(0, 0, 1, HelperTimer);
  g_helperWindow = CreateWindow("Recorder", "helper", WS_POPUP, 0, 0, 10, 10, 0, 0, inst, nullptr);
  return g_helperWindow != 0;
}

}  // namespace

TEST_F(WindowTest, AStandInTaskIsCurrentWhileItsCodeRunsAndOwnsItsWindows) {
  HTASK program = GetCurrentTask();
  EXPECT_EQ(program, HTASK(ProgramInstance()));
  HWND own = Top();
  ASSERT_TRUE(RegisterStandInProgram("VLMTASK.EXE", HelperEntry));
  HINSTANCE helper = WinExec("VLMTASK", 1);
  // By the WinExec convention, values up to 32 are error codes.
  ASSERT_GT(helper, 32);
  made_.push_back(g_helperWindow);
  EXPECT_EQ(g_taskInEntry, helper);
  EXPECT_EQ(GetCurrentTask(), program);  // back to the caller after the entry
  EXPECT_EQ(GetWindowTask(g_helperWindow), helper);
  EXPECT_EQ(GetWindowTask(own), program);
  // Each procedure runs as its window's task, however the calls nest.
  std::vector<HTASK> seen;
  g_handlers[g_helperWindow] = [&](HWND h, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg == WM_USER) {
      seen.push_back(GetCurrentTask());
      // Sending into the program's window switches to its task for the length of the call; the
      // entry noted afterwards shows that the switch was undone.
      SendMessage(own, WM_USER, 0, 0);
      seen.push_back(GetCurrentTask());
    }
    return DefWindowProc(h, msg, wParam, lParam);
  };
  g_handlers[own] = [&](HWND h, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg == WM_USER) seen.push_back(GetCurrentTask());
    return DefWindowProc(h, msg, wParam, lParam);
  };
  // Posted rather than sent, so the helper's procedure is reached from the program's own message
  // loop in Drain.
  PostMessage(g_helperWindow, WM_USER, 0, 0);
  Drain();
  EXPECT_EQ(seen, (std::vector<HTASK>{helper, program, helper}));
  // So does the callback of a timer it set, in the caller's loop.
  for (int i = 0; i < 200 && !g_taskInTimer; ++i) {
    // The timer was set inside the entry, but its procedure runs when this loop retrieves
    // messages, so the test has to keep pumping until the global is filled.
    WaitMessage();
    Drain();
  }
  EXPECT_EQ(g_taskInTimer, helper);
  EXPECT_EQ(GetCurrentTask(), program);
  DestroyWindow(g_helperWindow);
  StandInExit(helper, 0);
}
