// The headless screen: a virtual screen of a configurable size with no
// host window. Input reaches it only through the device-input calls.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/display.h"

namespace {

bool Open(int* width, int* height) {
  *width = 1024;
  *height = 768;
  if (const char* v = std::getenv("VELMORA_SCREEN")) {
    int w = 0, h = 0;
    char tail = 0;
    if (std::sscanf(v, "%dx%d%c", &w, &h, &tail) == 2 && w >= 64 && h >= 64 && w <= 16384 && h <= 16384) {
      *width = w;
      *height = h;
    } else {
      std::fprintf(stderr, "velmora: VELMORA_SCREEN=%s is not WxH; using 1024x768\n", v);
    }
  }
  return true;
}

// Nothing can arrive from outside: a wait for a timer sleeps until it is
// due, a wait for nothing sleeps a moment so that a polling loop does not spin.
bool Pump(int timeoutMs) {
  if (timeoutMs == 0) return false;
  int ms = timeoutMs < 0 ? 10 : std::min(timeoutMs, 1000);
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  return false;
}

// No host window and no host clipboard.
const ScreenOps kHeadless = {"headless", Open, nullptr, nullptr, nullptr, nullptr, Pump,
                             nullptr, nullptr, nullptr, nullptr};

}  // namespace

const ScreenOps& HeadlessScreenOps() { return kHeadless; }
