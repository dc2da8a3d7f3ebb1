// The clocks (the time in seconds, milliseconds since the program
// started; both can be fixed for tests), the version and flags the system
// reports, and the keyboard type.
#include "platform/timever.h"

#include <chrono>
#include <cstdlib>
#include <optional>

namespace {

std::optional<DWORD> g_fixedTime;
std::optional<DWORD> g_fixedTicks;

std::chrono::steady_clock::time_point Start() {
  static const auto start = std::chrono::steady_clock::now();
  return start;
}
// The program's start is the first tick.
const auto g_touchStart = Start();

}  // namespace

DWORD CurrentTimeSeconds() {
  if (g_fixedTime) return *g_fixedTime;
  return DWORD(std::time(nullptr));
}

bool LocalTimeOf(DWORD seconds, std::tm& out) {
  std::time_t t = std::time_t(seconds);
  return localtime_r(&t, &out) != nullptr;
}

DWORD GetTickCount() {
  if (g_fixedTicks) return *g_fixedTicks;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start());
  return DWORD(ms.count());
}

DWORD GetCurrentTime() { return GetTickCount(); }

void FixTimeForTesting(DWORD seconds) { g_fixedTime = seconds; }
void ReleaseTimeForTesting() { g_fixedTime.reset(); }
void FixTickCountForTesting(DWORD milliseconds) { g_fixedTicks = milliseconds; }
void ReleaseTickCountForTesting() { g_fixedTicks.reset(); }

DWORD GetVersion() { return kWindowsVersion | (kDosVersion << 16); }

DWORD GetWinFlags() { return WF_PMODE | WF_CPU486 | WF_ENHANCED | WF_80x87; }

int GetKeyboardType(int which) {
  switch (which) {
    case 0:
      return 4;
    case 1:
      return 0;
    case 2: {
      const char* text = std::getenv("VELMORA_FUNCTION_KEYS");
      if (text && *text) {
        char* end = nullptr;
        long n = std::strtol(text, &end, 10);
        if (*end == '\0' && n >= 1 && n <= 24) return int(n);
      }
      return 12;
    }
    default:
      return 0;
  }
}
