// Session end: a signal becomes WM_QUERYENDSESSION, then WM_ENDSESSION and
// WM_QUIT, or WM_ENDSESSION(FALSE) when a window refuses; a second request
// cannot be refused. A session ends once in a process's life, so each case
// runs in a process of its own.
#include <csignal>

#include "platform/queue.h"
#include "recorder.h"
#include "testsupport/fresh_process.h"

namespace {

bool DrainSeesQuit() {
  MSG m;
  bool quit = false;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) quit |= m.message == WM_QUIT;
  return quit;
}

// True in the test binary's own process, after running the case in one of
// its own: the case's body is then skipped.
bool RanInAProcessOfItsOwn() {
  if (testsupport::InFreshProcess()) return false;
  EXPECT_EQ(testsupport::RunTestInFreshProcess({}), 0) << "the case failed in its own process";
  return true;
}

}  // namespace

TEST_F(WindowTest, ASignalEndsTheSessionWhenEveryWindowAgrees) {
  if (RanInAProcessOfItsOwn()) return;
  EnableSessionEndSignals();
  HWND a = Top(), b = Top();
  Settle();
  g_received.clear();
  raise(SIGTERM);
  EXPECT_TRUE(g_received.empty()) << "nothing is sent from the signal handler";
  EXPECT_TRUE(DrainSeesQuit());
  for (HWND h : {a, b}) {
    EXPECT_EQ(ReceivedOf(h, WM_QUERYENDSESSION).size(), 1u);
    auto end = ReceivedOf(h, WM_ENDSESSION);
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].wParam, TRUE);
  }
}

TEST_F(WindowTest, ARefusedSessionEndGoesOnAndASecondRequestEndsItWithoutAsking) {
  if (RanInAProcessOfItsOwn()) return;
  EnableSessionEndSignals();
  HWND a = Top();
  g_handlers[a] = [](HWND h, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg == WM_QUERYENDSESSION) return FALSE;
    return DefWindowProc(h, msg, wParam, lParam);
  };
  Settle();
  g_received.clear();
  raise(SIGHUP);
  EXPECT_FALSE(DrainSeesQuit());
  auto end = ReceivedOf(a, WM_ENDSESSION);
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(end[0].wParam, FALSE);

  g_received.clear();
  RequestSessionEnd();  // the desktop's quit takes the same path
  EXPECT_TRUE(DrainSeesQuit());
  EXPECT_TRUE(ReceivedOf(a, WM_QUERYENDSESSION).empty());
  end = ReceivedOf(a, WM_ENDSESSION);
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(end[0].wParam, TRUE);
}

TEST_F(WindowTest, ASecondRequestWhileAWindowAsksItsUserEndsTheQuestionAndTheSession) {
  if (RanInAProcessOfItsOwn()) return;
  EnableSessionEndSignals();
  HWND a = Top();
  bool questionEnded = false;
  g_handlers[a] = [&](HWND h, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg != WM_QUERYENDSESSION) return DefWindowProc(h, msg, wParam, lParam);
    // The window asks its user, in a modal loop of its own, and the
    // host sends its signal again meanwhile.
    raise(SIGTERM);
    MSG m;
    for (int i = 0; i < 1000 && !questionEnded; ++i)
      if (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) questionEnded = m.message == WM_QUIT;
    return FALSE;  // the question ended without an answer
  };
  Settle();
  g_received.clear();
  raise(SIGTERM);
  EXPECT_TRUE(DrainSeesQuit());
  EXPECT_TRUE(questionEnded);
  auto end = ReceivedOf(a, WM_ENDSESSION);
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(end[0].wParam, TRUE);
}
