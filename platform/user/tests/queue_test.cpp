// The message queue: the order of retrieval, filters, sent and posted
// messages, modal loops, quitting, timers and keyboard hooks.
#include <chrono>
#include <thread>

#include "platform/display.h"
#include "platform/timever.h"
#include "recorder.h"

namespace {

constexpr UINT AM_LOAD_NEXT = 1124;
constexpr UINT AM_REFLOW_STEP = 1125;
constexpr UINT AM_HELP_KEY = 0x482;
constexpr UINT AM_TYPING_FLUSH = 1157;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::vector<UINT> TakeAll(HWND filter = 0) {
  std::vector<UINT> out;
  MSG m;
  while (out.size() < 50 && PeekMessage(&m, filter, 0, 0, PM_REMOVE)) {
    out.push_back(m.message);
    DispatchMessage(&m);
  }
  return out;
}

}  // namespace

TEST_F(WindowTest, RetrievalOrderPostedAndInputThenQuitThenPaintThenTimer) {
  HWND h = Top();
  SetFocus(h);
  Settle();
  SetTimer(h, 1, 1, nullptr);
  InvalidateRect(h, nullptr, TRUE);
  PostMessage(h, 0xFFFE, 0, 0);  // every 16-bit number is a message
  InputKey('A', TRUE);
  PostMessage(h, AM_LOAD_NEXT, 0, 0);
  PostQuitMessage(3);
  SleepMs(5);
  std::vector<UINT> got;
  MSG m;
  while (got.size() < 6 && PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    got.push_back(m.message);
    if (m.message == WM_QUIT) {
      EXPECT_EQ(m.wParam, 3);
    } else {
      DispatchMessage(&m);  // the paint validates
    }
    if (m.message == WM_TIMER) KillTimer(h, 1);
  }
  EXPECT_EQ(got, (std::vector<UINT>{0xFFFE, WM_KEYDOWN, AM_LOAD_NEXT, WM_QUIT, WM_PAINT, WM_TIMER}));
  InputKey('A', FALSE);
}

TEST_F(WindowTest, PaintIsNotFetchedWhileAnythingElseWaitsAndStaysUntilValidated) {
  HWND h = Top();
  Settle();
  InvalidateRect(h, nullptr, FALSE);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_PAINT);
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));  // removing does not validate
  EXPECT_EQ(m.message, WM_PAINT);
  PostMessage(h, WM_USER, 0, 0);
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER);  // input and posted work come first
  ValidateRect(h, nullptr);
  EXPECT_EQ(TakeAll(), (std::vector<UINT>{WM_USER}));
}

TEST_F(WindowTest, PeekWithoutRemovalHonoursWindowAndRangeFilters) {
  HWND a = Top();
  HWND b = Top();
  HWND childOfA = Child(a, 1, {0, 0, 10, 10});
  Settle();
  PostMessage(b, WM_MOUSEMOVE, 0, 0);
  PostMessage(childOfA, WM_LBUTTONDOWN, 0, 0);
  PostMessage(a, AM_REFLOW_STEP, 0, 0);
  PostMessage(a, WM_USER, 0, 0);
  MSG m;
  // "No mouse message waits for this window": a's family has one, b's is
  // not counted.
  ASSERT_TRUE(PeekMessage(&m, a, WM_MOUSEMOVE, WM_LBUTTONUP, PM_NOREMOVE | PM_NOYIELD));
  EXPECT_EQ(m.hwnd, childOfA);
  EXPECT_FALSE(PeekMessage(&m, a, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessage(&m, 0, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE));
  EXPECT_EQ(m.hwnd, b);
  // The first waiting message, seen again and again until it is removed.
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_MOUSEMOVE);
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_MOUSEMOVE);
  // Removal by number takes only that one; the rest keep their order.
  ASSERT_TRUE(PeekMessage(&m, a, AM_REFLOW_STEP, AM_REFLOW_STEP, PM_REMOVE));
  EXPECT_FALSE(PeekMessage(&m, a, AM_REFLOW_STEP, AM_REFLOW_STEP, PM_NOREMOVE));
  EXPECT_EQ(TakeAll(), (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_USER}));
}

TEST_F(WindowTest, DeferredWorkKeepsAtMostOneQueuedAndLetsOtherMessagesFirst) {
  HWND frame = Top();
  Settle();
  int steps = 0;
  bool pending = true;
  // The reflow step as the frame runs it: one unit when nothing but a
  // paint or a load waits, otherwise the waiting messages first.
  g_handlers[frame] = [&](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg != AM_REFLOW_STEP) return DefWindowProc(hwnd, msg, w, l);
    MSG next;
    while (pending) {
      if (!PeekMessage(&next, 0, 0, 0, PM_NOREMOVE | PM_NOYIELD) || next.message == WM_PAINT ||
          next.message == AM_LOAD_NEXT) {
        ++steps;
        pending = steps < 3;
        if (pending && !PeekMessage(&next, hwnd, AM_REFLOW_STEP, AM_REFLOW_STEP, PM_NOREMOVE))
          PostMessage(hwnd, AM_REFLOW_STEP, 0, 0);
        break;
      }
      if (next.message == AM_REFLOW_STEP) break;
      PeekMessage(&next, 0, 0, 0, PM_REMOVE);
      DispatchMessage(&next);
    }
    return 0;
  };
  PostMessage(frame, AM_REFLOW_STEP, 0, 0);
  PostMessage(frame, WM_USER + 5, 0, 0);
  InvalidateRect(frame, nullptr, FALSE);
  std::vector<UINT> got = TakeAll();
  EXPECT_EQ(steps, 3);
  // The user's message was let through inside the first step.
  auto users = ReceivedOf(frame, WM_USER + 5);
  ASSERT_EQ(users.size(), 1u);
  auto firstStep = std::find_if(g_received.begin(), g_received.end(), [](const Received& r) { return r.msg == AM_REFLOW_STEP; });
  auto user = std::find_if(g_received.begin(), g_received.end(), [](const Received& r) { return r.msg == WM_USER + 5; });
  EXPECT_LT(firstStep, user);
  EXPECT_EQ(std::count(got.begin(), got.end(), AM_REFLOW_STEP), 3);

  // The typing flush: a waiting one is removed before a new one is posted.
  for (int i = 0; i < 3; ++i) {
    MSG m;
    PeekMessage(&m, frame, AM_TYPING_FLUSH, AM_TYPING_FLUSH, PM_REMOVE);
    PostMessage(frame, AM_TYPING_FLUSH, 0, 0);
  }
  g_handlers.clear();
  EXPECT_EQ(TakeAll(), (std::vector<UINT>{AM_TYPING_FLUSH}));
}

TEST_F(WindowTest, SendIsSynchronousReentrantAndToldApartFromPost) {
  HWND a = Top();
  HWND b = Top();
  Settle();
  g_handlers[b] = [](HWND, UINT msg, WPARAM w, LPARAM) -> LRESULT { return msg == WM_USER ? LRESULT(w) * 2 : 0; };
  g_handlers[a] = [b](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg == WM_COMMAND && w == 301) {
      // Inside a sent message, a send to another window and back in.
      LRESULT r = SendMessage(b, WM_USER, 21, 0);
      return r + SendMessage(hwnd, WM_USER + 1, 0, 0);
    }
    if (msg == WM_USER + 1) return 100;
    return DefWindowProc(hwnd, msg, w, l);
  };
  EXPECT_EQ(SendMessage(a, WM_COMMAND, 301, 0), 142);
  EXPECT_EQ(SendMessage(0x7777, WM_USER, 0, 0), 0);
  EXPECT_FALSE(PostMessage(0x7777, WM_USER, 0, 0));
  PostMessage(a, WM_USER + 2, 0, 0);
  TakeAll();
  auto posted = ReceivedOf(a, WM_USER + 2);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_FALSE(posted[0].sent);
  EXPECT_TRUE(ReceivedOf(a, WM_COMMAND)[0].sent);
  EXPECT_TRUE(ReceivedOf(b, WM_USER)[0].sent);
  EXPECT_FALSE(InSendMessage());
  // A broadcast reaches every top-level window, the sender's own included.
  g_received.clear();
  SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, a, MAKELPARAM(0x1234, 0));
  EXPECT_EQ(ReceivedOf(a, WM_DDE_INITIATE).size(), 1u);
  EXPECT_EQ(ReceivedOf(b, WM_DDE_INITIATE).size(), 1u);
}

TEST_F(WindowTest, CommandPacking) {
  EXPECT_EQ(CommandFromMenu(), 0);
  EXPECT_EQ(LPARAM_LONG(CommandFromAccelerator()), 0x10000u);
  EXPECT_EQ(CommandNotification(CommandFromAccelerator()), 1);
  EXPECT_EQ(CommandControl(CommandFromAccelerator()), 0);
  LPARAM fromControl = CommandFromControl(0x1234, 3);
  EXPECT_EQ(LPARAM_LONG(fromControl), MAKELONG(0x1234, 3));
  // The frame's rule: a control with a notification other than 1 goes to
  // the default procedure; menus and accelerators are commands.
  auto isCommand = [](LPARAM l) { return !(CommandControl(l) != 0 && CommandNotification(l) != 1); };
  EXPECT_TRUE(isCommand(CommandFromMenu()));
  EXPECT_TRUE(isCommand(CommandFromAccelerator()));
  EXPECT_FALSE(isCommand(fromControl));
  // Posted with lParam 0x10000, the packing survives the queue.
  HWND h = Top();
  Settle();
  PostMessage(h, WM_COMMAND, 116, MAKELPARAM(0, 4));
  PostMessage(h, WM_COMMAND, 40, 0x10000);
  TakeAll();
  auto cmds = ReceivedOf(h, WM_COMMAND);
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_EQ(HIWORD(LPARAM_LONG(cmds[0].lParam)), 4);
  EXPECT_EQ(CommandNotification(cmds[1].lParam), 1);
}

namespace {

int g_callbackTicks = 0;
void TickCallback(HWND hwnd, UINT msg, UINT, DWORD) {
  EXPECT_EQ(hwnd, 0);
  EXPECT_EQ(msg, WM_TIMER);
  ++g_callbackTicks;
}

HWND g_helpFrame = 0;
HOOKPROC g_nextHook = nullptr;
int g_hookCalls = 0;

// The help key filter: F1 going down posts a help request and is taken.
LRESULT HelpHook(int code, WPARAM vk, LPARAM data) {
  ++g_hookCalls;
  if (code == HC_ACTION && vk == VK_F1 && !(HIWORD(LPARAM_LONG(data)) & KF_UP)) {
    PostMessage(g_helpFrame, AM_HELP_KEY, 0, 0);
    return 1;
  }
  return DefHookProc(code, vk, data, &g_nextHook);
}

struct BoxState {
  HWND box;
  bool closed = false;
  int depth = 0;
};

BOOL BoxDone(void* ctx) { return static_cast<BoxState*>(ctx)->closed; }

int g_filterCodes[8];
int g_filterCalls = 0;
LRESULT MsgFilter(int code, WPARAM, LPARAM lParam) {
  if (g_filterCalls < 8) g_filterCodes[g_filterCalls] = code;
  ++g_filterCalls;
  EXPECT_NE(reinterpret_cast<MSG*>(lParam), nullptr);
  return 0;
}

}  // namespace

TEST_F(WindowTest, ModalLoopsKeepTimersPostedMessagesAndHooksAlive) {
  HWND frame = Top();
  g_helpFrame = frame;
  HWND dialog = Top(WS_POPUP | WS_CAPTION | WS_VISIBLE, {200, 200, 400, 300});
  HWND box = Top(WS_POPUP | WS_CAPTION | WS_VISIBLE, {250, 250, 350, 300});
  Settle();
  SetFocus(box);
  g_nextHook = SetWindowsHook(WH_KEYBOARD, HelpHook);
  HHOOK filter = SetWindowsHookEx(WH_MSGFILTER, MsgFilter, 0, 0);
  UINT tick = SetTimer(0, 0, 5, TickCallback);
  ASSERT_NE(tick, 0u);
  SetTimer(frame, 7, 5, nullptr);

  BoxState inner{box};
  BoxState outer{dialog};
  // The dialog's loop runs a message box's loop inside it; the box closes
  // when it sees Escape, after F1 was typed into it.
  g_handlers[box] = [&](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg == WM_KEYDOWN && w == VK_ESCAPE) inner.closed = true;
    return DefWindowProc(hwnd, msg, w, l);
  };
  g_handlers[dialog] = [&](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg == WM_USER) {
      ModalLoop boxLoop{MSGF_MESSAGEBOX, BoxDone, nullptr, &inner};
      EXPECT_EQ(RunModalLoop(boxLoop), 0);
      outer.closed = true;
    }
    return DefWindowProc(hwnd, msg, w, l);
  };
  PostMessage(dialog, WM_USER, 0, 0);
  InputKey(VK_F1, TRUE);
  InputKey(VK_F1, FALSE);
  PostMessage(frame, WM_USER + 9, 0, 0);
  // Escape only after the timers had time to run inside the box.
  g_handlers[frame] = [&](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg == WM_TIMER && g_callbackTicks >= 2 && ModalLoopDepth() == 2 && !inner.closed) {
      InputKey(VK_ESCAPE, TRUE);
      InputKey(VK_ESCAPE, FALSE);
    }
    return DefWindowProc(hwnd, msg, w, l);
  };
  ModalLoop dialogLoop{MSGF_DIALOGBOX, BoxDone, nullptr, &outer};
  EXPECT_EQ(RunModalLoop(dialogLoop), 0);

  EXPECT_GE(g_callbackTicks, 2);                      // the window-less callback ran inside the box
  EXPECT_FALSE(ReceivedOf(frame, WM_TIMER).empty());  // and the frame's timer
  EXPECT_EQ(ReceivedOf(frame, WM_USER + 9).size(), 1u);
  EXPECT_EQ(ReceivedOf(frame, AM_HELP_KEY).size(), 1u);  // F1 reached the hook once
  for (const Received& r : g_received) EXPECT_FALSE(r.msg == WM_KEYDOWN && r.wParam == VK_F1);
  EXPECT_FALSE(ReceivedOf(box, WM_KEYUP).empty());       // the release went on through DefHookProc
  EXPECT_GE(g_hookCalls, 3);
  ASSERT_GE(g_filterCalls, 2);
  EXPECT_EQ(g_filterCodes[0], MSGF_DIALOGBOX);
  bool sawBoxCode = false;
  for (int i = 0; i < std::min(g_filterCalls, 8); ++i) sawBoxCode |= g_filterCodes[i] == MSGF_MESSAGEBOX;
  EXPECT_TRUE(sawBoxCode);

  EXPECT_TRUE(KillTimer(0, tick));
  EXPECT_FALSE(KillTimer(0, tick));
  KillTimer(frame, 7);
  EXPECT_TRUE(UnhookWindowsHook(WH_KEYBOARD, HelpHook));
  EXPECT_TRUE(UnhookWindowsHookEx(filter));
  EXPECT_FALSE(UnhookWindowsHookEx(filter));
}

TEST_F(WindowTest, QuitEndsAModalLoopAndReachesTheOuterLoop) {
  Top();
  Settle();
  PostQuitMessage(5);
  BoxState never{0};
  ModalLoop loop{MSGF_DIALOGBOX, BoxDone, nullptr, &never};
  EXPECT_EQ(RunModalLoop(loop), -1);
  MSG m;
  EXPECT_FALSE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(m.wParam, 5);
}

TEST_F(WindowTest, TimersDoNotPileUpAndAForgedTimerCallbackIsNotCalled) {
  HWND h = Top();
  Settle();
  // The clock stands still while the queue is looked at, so a loaded
  // machine cannot let another interval pass between the two peeks.
  DWORD start = GetTickCount();
  FixTickCountForTesting(start);
  SetTimer(h, 1, 30, nullptr);
  FixTickCountForTesting(start + 200);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, h, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(m.hwnd, h);
  EXPECT_EQ(m.wParam, 1);
  EXPECT_FALSE(PeekMessage(&m, h, WM_TIMER, WM_TIMER, PM_REMOVE));  // one tick, not six
  ReleaseTickCountForTesting();
  KillTimer(h, 1);
  SleepMs(3);
  EXPECT_FALSE(PeekMessage(&m, h, WM_TIMER, WM_TIMER, PM_REMOVE));
  // A timer dies with its window.
  HWND other = Top();
  SetTimer(other, 2, 1, nullptr);
  DestroyWindow(other);
  SleepMs(3);
  // Window-less timers of other units (the clipboard's) may tick meanwhile.
  while (PeekMessage(&m, 0, WM_TIMER, WM_TIMER, PM_REMOVE)) EXPECT_EQ(m.hwnd, HWND(0));
  MSG forged{0, WM_TIMER, 1, reinterpret_cast<LPARAM>(&TickCallback), 0, {}};
  int before = g_callbackTicks;
  DispatchMessage(&forged);
  EXPECT_EQ(g_callbackTicks, before);
}

namespace {

HHOOK g_older = 0, g_newer = 0;
std::vector<int> g_hookOrder;

LRESULT OlderHook(int code, WPARAM vk, LPARAM data) {
  g_hookOrder.push_back(1);
  if (code == HC_ACTION && vk == 'X') return 1;  // takes X
  return CallNextHookEx(g_older, code, vk, data);
}

LRESULT NewerHook(int code, WPARAM vk, LPARAM data) {
  g_hookOrder.push_back(2);
  return CallNextHookEx(g_newer, code, vk, data);
}

}  // namespace

TEST_F(WindowTest, KeyboardHooksChainNewestFirstAndATakenKeyNeverArrives) {
  HWND h = Top();
  SetFocus(h);
  Settle();
  g_older = SetWindowsHookEx(WH_KEYBOARD, OlderHook, 0, 0);
  g_newer = SetWindowsHookEx(WH_KEYBOARD, NewerHook, 0, 0);
  ASSERT_NE(g_older, 0);
  InputKey('X', TRUE);
  InputKey('Y', TRUE);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));  // peeking tells the hooks, takes nothing
  EXPECT_EQ(m.wParam, 'X');
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 'Y');  // X was taken by the older hook
  EXPECT_EQ(g_hookOrder, (std::vector<int>{2, 1, 2, 1, 2, 1}));
  // Taken or not, the key state follows the keys retrieved.
  EXPECT_LT(GetKeyState('X'), 0);
  EXPECT_TRUE(UnhookWindowsHookEx(g_newer));
  EXPECT_TRUE(UnhookWindowsHookEx(g_older));
  InputKey('X', FALSE);
  InputKey('Y', FALSE);
  InputMouseMove(150, 150);
  InputMouseButton(0, TRUE);
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE) && m.message != WM_LBUTTONDOWN) {
  }
  EXPECT_EQ(m.message, WM_LBUTTONDOWN);
  EXPECT_LT(GetKeyState(VK_LBUTTON), 0);  // "is the button still down" as of this message
  InputMouseButton(0, FALSE);
  EXPECT_LT(GetKeyState(VK_LBUTTON), 0);
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
}
