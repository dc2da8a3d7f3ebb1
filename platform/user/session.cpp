// Session end: SIGTERM, SIGHUP and a screen's quit request become the
// system's WM_QUERYENDSESSION / WM_ENDSESSION, delivered from the message
// retrieval of the program's own loop, never from the signal handler.
#include <csignal>
#include <vector>

#include "platform/queue.h"
#include "platform/window.h"
#include "user/wm.h"

namespace {

volatile std::sig_atomic_t g_requests = 0;
int g_handled = 0;        // requests dealt with
bool g_delivering = false;
bool g_unasking = false;  // the modal loops of a query are being ended

void OnSignal(int) { g_requests = g_requests + 1; }

std::vector<HWND> TopWindows() { return DesktopWindow()->children; }

void EndSession(bool ending) {
  for (HWND h : TopWindows())
    if (IsWindow(h)) SendMessage(h, WM_ENDSESSION, ending, 0);
  if (ending) PostQuitMessage(0);
}

}  // namespace

void EnableSessionEndSignals() {
  struct sigaction sa{};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
}

void RequestSessionEnd() { g_requests = g_requests + 1; }

// Called at the start of every message retrieval.
void DeliverSessionEnd() {
  if (g_delivering) {
    // A request while a window is asking its user (a question box of its
    // answer): the modal loops end so that the session can.
    if (g_requests != g_handled && !g_unasking) {
      g_unasking = true;
      PostQuitMessage(0);
    }
    return;
  }
  if (g_requests == g_handled) return;
  g_delivering = true;
  bool asked = g_handled > 0;  // a request came before: this one is not asked
  g_handled = g_requests;
  bool agreed = true;
  if (!asked) {
    for (HWND h : TopWindows())
      if (IsWindow(h) && !SendMessage(h, WM_QUERYENDSESSION, 0, 0)) {
        agreed = false;
        break;
      }
    // A request while the windows were asked cannot be refused.
    if (g_requests != g_handled) {
      g_handled = g_requests;
      agreed = true;
    }
  }
  EndSession(agreed);
  if (!agreed) g_handled = g_requests;
  g_delivering = false;
  g_unasking = false;
}
