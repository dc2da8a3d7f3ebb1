// Timers. A due timer is reported by the queue as one WM_TIMER after
// everything else; it does not pile up while nobody retrieves messages.
#include <algorithm>
#include <vector>

#include "platform/queue.h"
#include "platform/user.h"
#include "user/wm.h"

namespace {

// Keeps the running timers in one unsorted list, where the pair of window and id names a timer.
// SetTimer adds or replaces an entry, TakeDueTimer hands out the most overdue one as a WM_TIMER
// message, and MsUntilNextTimer tells how long a wait may last. A window that goes must have its
// entries dropped through TimersForgetWindow.
struct Timer {
  HWND hwnd;
  UINT id;
  UINT elapse;
  DWORD due;
  TIMERPROC proc;
};

std::vector<Timer> g_timers;
UINT g_nextFreeId = 1;

// Tick counts wrap after 49 days; compare by difference.
bool IsDue(DWORD due, DWORD now) { return std::int32_t(now - due) >= 0; }

}  // namespace

UINT SetTimer(HWND hwnd, UINT id, UINT elapseMs, TIMERPROC proc) {
  if (hwnd && !IsWindow(hwnd)) return 0;
  if (!hwnd) {
    if (!proc) return 0;
    // A window-less timer gets an id not in use by another one.
    for (;;) {
      id = g_nextFreeId++;
      // Skips 0 when the counter wraps, since SetTimer returns 0 for failure.
      if (g_nextFreeId == 0) g_nextFreeId = 1;
      bool used = std::any_of(g_timers.begin(), g_timers.end(), [id](const Timer& t) { return !t.hwnd && t.id == id; });
      if (id && !used) break;
    }
  }
  UINT elapse = std::max<UINT>(elapseMs, 1);
  DWORD due = QueueTicks() + elapse;
  for (Timer& t : g_timers) {
    if (t.hwnd == hwnd && t.id == id) {
      // Setting a running timer again restarts its period and replaces its procedure.
      t = {hwnd, id, elapse, due, proc};
      return id ? id : 1;
    }
  }
  g_timers.push_back({hwnd, id, elapse, due, proc});
  return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT id) {
  auto it = std::find_if(g_timers.begin(), g_timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == g_timers.end()) return FALSE;
  g_timers.erase(it);
  return TRUE;
}

void TimersForgetWindow(HWND hwnd) {
  std::erase_if(g_timers, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
}

bool TakeDueTimer(HWND filter, bool remove, MSG* out) {
  DWORD now = QueueTicks();
  Timer* best = nullptr;
  for (Timer& t : g_timers) {
    if (!IsDue(t.due, now)) continue;
    // With a filter, timers without a window are held back.
    if (filter && !(t.hwnd && MatchesWindowFilter(t.hwnd, filter))) continue;
    // The signed difference picks the earlier time even across the wrap.
    if (!best || std::int32_t(t.due - best->due) < 0) best = &t;
  }
  if (!best) return false;
  *out = {best->hwnd, WM_TIMER, WPARAM(best->id), reinterpret_cast<LPARAM>(best->proc), now, {}};
  // Counts from now, so missed periods are dropped: due at 100 with a period of 50 and taken at
  // 270, it is next due at 320.
  if (remove) best->due = now + best->elapse;
  return true;
}

int MsUntilNextTimer() {
  if (g_timers.empty()) return -1;
  DWORD now = QueueTicks();
  std::int32_t best = INT32_MAX;
  for (const Timer& t : g_timers) best = std::min(best, std::int32_t(t.due - now));
  // 0 means a timer is already due; -1 above means there is none.
  return std::max(best, 0);
}

bool IsLiveTimerProc(TIMERPROC proc) {
  return std::any_of(g_timers.begin(), g_timers.end(), [proc](const Timer& t) { return t.proc == proc; });
}
