// The message queue: posting, sending, retrieval in the order the system
// relies on, dispatch, and the modal loop.
#include <algorithm>
#include <array>
#include <deque>
#include <thread>
#include <time.h>

#include "platform/ddetransport.h"
#include "platform/display.h"
#include "platform/program.h"
#include "platform/queue.h"
#include "platform/timever.h"
#include "platform/user.h"
#include "user/wm.h"


namespace {

struct Queued {
  MSG msg;
  bool input = false;
  RawInput raw;  // kind None once the event has its window
  int ch = 0;
  std::array<BYTE, 256> keys{};
  std::uint64_t serial = 0;
};
std::uint64_t g_serial = 0;

// Far more than any program keeps waiting: a runaway poster fails instead
// of eating memory.
constexpr std::size_t kQueueLimit = 1 << 16;

std::deque<Queued> g_queue;
bool g_quit = false;
int g_quitCode = 0;
std::vector<bool> g_delivery;  // true for a sent message, innermost last
DWORD g_msgTime = 0;
POINT g_msgPos{};
int g_modalDepth = 0;

bool InRange(UINT msg, UINT first, UINT last) {
  if (first == 0 && last == 0) return true;
  return msg >= first && msg <= last;
}

bool IsKeyMessage(UINT m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; }

LRESULT Deliver(Window* w, bool sent, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = w->proc;
  if (!proc) return 0;
  g_delivery.push_back(sent);
  // A window's procedure is its task's code: a stand-in's windows run as it.
  HTASK caller = GetCurrentTask();
  bool other = w->task && w->task != caller;
  if (other) SetCurrentTask(w->task);
  LRESULT r = proc(w->hwnd, msg, wParam, lParam);
  if (other) SetCurrentTask(caller);
  g_delivery.pop_back();
  return r;
}

}  // namespace

DWORD QueueTicks() { return GetTickCount(); }

bool MatchesWindowFilter(HWND hwnd, HWND filter) {
  if (!filter) return true;
  return hwnd == filter || IsChild(filter, hwnd);
}

LRESULT CallProc(Window* w, UINT msg, WPARAM wParam, LPARAM lParam) {
  return w ? Deliver(w, true, msg, wParam, lParam) : 0;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : DesktopWindow()->children)
      if (!IsDdePeerWindow(h)) PostMessage(h, msg, wParam, lParam);
    return TRUE;
  }
  if (BOOL posted; DdeTakePost(hwnd, msg, wParam, lParam, &posted)) return posted;
  if (hwnd && !IsWindow(hwnd)) return FALSE;
  if (g_queue.size() >= kQueueLimit) return FALSE;
  Queued q;
  q.msg = {hwnd, msg, wParam, lParam, QueueTicks(), {}};
  GetCursorPos(&q.msg.pt);
  g_queue.push_back(q);
  return TRUE;
}

void QueueInput(const MSG& msg, const RawInput& raw, int ch, const BYTE* keyState) {
  if (g_queue.size() >= kQueueLimit) return;
  // Mouse moves are merged: only the latest position waits.
  if (raw.kind == RawInput::Mouse && raw.button < 0 && !g_queue.empty()) {
    Queued& last = g_queue.back();
    if (last.raw.kind == RawInput::Mouse && last.raw.button < 0) {
      last.msg = msg;
      std::copy(keyState, keyState + 256, last.keys.begin());
      return;
    }
  }
  Queued q;
  q.msg = msg;
  q.input = true;
  q.raw = raw;
  q.ch = ch;
  q.serial = ++g_serial;
  std::copy(keyState, keyState + 256, q.keys.begin());
  g_queue.push_back(q);
}

namespace {

// Resolves the first waiting event that has no window yet; false when
// there is none. Sends messages (hit tests), so the queue may change.
bool ResolveFirstRaw() {
  for (std::size_t i = 0; i < g_queue.size(); ++i) {
    if (g_queue[i].raw.kind == RawInput::None) continue;
    Queued q = g_queue[i];
    // The hit test and the cursor shape are asked with the key state of
    // the event.
    bool ok = ResolveInput(q.msg, q.raw);
    auto it = std::find_if(g_queue.begin(), g_queue.end(), [&](const Queued& e) { return e.serial == q.serial; });
    if (it == g_queue.end()) return true;
    if (!ok) {
      g_queue.erase(it);
    } else {
      it->msg = q.msg;
      it->raw.kind = RawInput::None;
    }
    return true;
  }
  return false;
}

}  // namespace

void QueueFront(const MSG& msg) {
  if (g_queue.size() >= kQueueLimit) return;
  Queued q;
  q.msg = msg;
  g_queue.push_front(q);
}

void QueueForgetWindow(HWND hwnd) {
  for (auto it = g_queue.begin(); it != g_queue.end();)
    it = (it->msg.hwnd == hwnd) ? g_queue.erase(it) : it + 1;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> tops = DesktopWindow()->children;
    for (HWND h : tops)
      if (Window* w = WindowFromHandle(h); w && !IsDdePeerWindow(h)) Deliver(w, true, msg, wParam, lParam);
    // The other processes' windows hear an INITIATE too, and answer now.
    if (msg == WM_DDE_INITIATE) DdeBroadcastInitiate(wParam, lParam);
    return 0;
  }
  Window* w = WindowFromHandle(hwnd);
  if (!w || w == DesktopWindow()) return 0;
  return Deliver(w, true, msg, wParam, lParam);
}

BOOL InSendMessage() { return !g_delivery.empty() && g_delivery.back(); }

void PostQuitMessage(int exitCode) {
  g_quit = true;
  g_quitCode = exitCode;
}

BOOL PeekMessage(MSG* out, HWND hwnd, UINT first, UINT last, UINT flags) {
  if (!out) return FALSE;
  bool remove = flags & PM_REMOVE;
  ScreenPump(0);
  DdePoll(0);
  DeliverSessionEnd();
  for (;;) {
    bool rescan = false;
    for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
      if (it->raw.kind != RawInput::None) {
        // The events before it were not taken: give it its window, then
        // look again from the start.
        ResolveFirstRaw();
        rescan = true;
        break;
      }
      if (!MatchesWindowFilter(it->msg.hwnd, hwnd) || !InRange(it->msg.message, first, last)) continue;
      Queued q = *it;
      if (remove) {
        g_queue.erase(it);
        if (q.input) SetSyncKeyState(q.keys.data());
      }
      if (q.input && IsKeyMessage(q.msg.message) && HasHooks(WH_KEYBOARD)) {
        LRESULT r = CallHookChain(WH_KEYBOARD, remove ? HC_ACTION : HC_NOREMOVE, q.msg.wParam, q.msg.lParam);
        // A hook that takes a key removes it from the queue.
        if (r && remove) {
          rescan = true;
          break;
        }
      }
      if (remove && q.input && IsKeyMessage(q.msg.message)) RememberKeyChar(q.msg, q.ch);
      g_msgTime = q.msg.time;
      g_msgPos = q.msg.pt;
      *out = q.msg;
      if (remove && HasHooks(WH_GETMESSAGE)) CallHookChain(WH_GETMESSAGE, HC_ACTION, 0, reinterpret_cast<LPARAM>(out));
      return TRUE;
    }
    if (!rescan) break;
  }
  if (g_quit && !hwnd && InRange(WM_QUIT, first, last)) {
    *out = {0, WM_QUIT, WPARAM(g_quitCode), 0, QueueTicks(), g_msgPos};
    if (remove) g_quit = false;
    return TRUE;
  }
  // WM_PAINT stays until the window is validated: it is never removed here.
  if (InRange(WM_PAINT, first, last)) {
    if (HWND p = FindPaintWindow(hwnd)) {
      *out = {p, WM_PAINT, 0, 0, QueueTicks(), g_msgPos};
      return TRUE;
    }
  }
  if (InRange(WM_TIMER, first, last) && TakeDueTimer(hwnd, remove, out)) {
    out->pt = g_msgPos;
    g_msgTime = out->time;
    return TRUE;
  }
  return FALSE;
}

void WaitMessage() {
  MSG m;
  if (PeekMessage(&m, 0, 0, 0, PM_NOREMOVE)) return;
  int wait = MsUntilNextTimer();
  if (DdeTransportOpen()) {
    // Wait on the peers' sockets; the screen is looked at every 10 ms.
    if (ScreenPump(0)) return;
    DdePoll(wait < 0 ? 10 : std::min(wait, 10));
    return;
  }
  if (ScreenPump(wait < 0 ? -1 : wait)) return;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last) {
  if (!msg) return FALSE;
  for (;;) {
    if (PeekMessage(msg, hwnd, first, last, PM_REMOVE)) return msg->message != WM_QUIT;
    WaitMessage();
  }
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    // Only the callback of a live timer is called: a posted WM_TIMER with
    // a made-up lParam is not a jump anywhere.
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    HTASK task = 0;
    if (IsLiveTimerProc(proc, msg->hwnd, UINT(msg->wParam), &task)) {
      HTASK caller = SetCurrentTask(task);  // the callback is the code of the task that set it
      proc(msg->hwnd, WM_TIMER, msg->wParam, QueueTicks());
      SetCurrentTask(caller);
    }
    return 0;
  }
  Window* w = WindowFromHandle(msg->hwnd);
  if (!w || w == DesktopWindow()) return 0;
  return Deliver(w, false, msg->message, msg->wParam, msg->lParam);
}

DWORD GetMessageTime() { return g_msgTime; }
DWORD GetMessagePos() { return MAKELONG(WORD(std::int16_t(g_msgPos.x)), WORD(std::int16_t(g_msgPos.y))); }

BOOL GetInputState() {
  ScreenPump(0);
  for (const Queued& q : g_queue)
    if (q.input) return TRUE;
  return FALSE;
}

int RunModalLoop(const ModalLoop& loop) {
  ++g_modalDepth;
  int result = 0;
  MSG m;
  while (!(loop.done && loop.done(loop.ctx))) {
    if (!GetMessage(&m, 0, 0, 0)) {
      PostQuitMessage(int(m.wParam));
      result = -1;
      break;
    }
    if (CallMsgFilter(&m, loop.filterCode)) continue;
    if (loop.take && loop.take(&m, loop.ctx)) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  --g_modalDepth;
  return result;
}

int ModalLoopDepth() { return g_modalDepth; }
