// The clocks, fixed for tests, the version and flags reported, and the
// keyboard's function keys from their setting.
#include "platform/timever.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

// Reads the clocks live, then pinned to set values and released again, and checks the version,
// flags and keyboard type that are reported. The pinned clock values and the function-key variable
// are process-wide, so the tests release or unset them before they end.
TEST(TimeVersion, ClocksRunAndCanBeFixed) {
  DWORD now = CurrentTimeSeconds();
  EXPECT_LE(std::llabs(static_cast<long long>(now) - static_cast<long long>(std::time(nullptr))), 2);
  DWORD t0 = GetTickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // Readings are cut to whole milliseconds, so a 30 ms sleep can show as 29; there is no upper
  // bound, as a sleep may run long.
  EXPECT_GE(GetTickCount() - t0, 25u);
  EXPECT_GE(GetCurrentTime(), GetTickCount() - 1);

  FixTimeForTesting(3000000000u);  // past 2038: the count is unsigned
  FixTickCountForTesting(150);
  EXPECT_EQ(CurrentTimeSeconds(), 3000000000u);
  EXPECT_EQ(GetTickCount(), 150u);
  // The expected day and hour hold only in UTC, and tzset makes the C library take up the new
  // zone.
  setenv("TZ", "UTC", 1);
  tzset();
  std::tm tm{};
  ASSERT_TRUE(LocalTimeOf(CurrentTimeSeconds(), tm));
  EXPECT_EQ(tm.tm_year + 1900, 2065);
  EXPECT_EQ(tm.tm_mon + 1, 1);
  EXPECT_EQ(tm.tm_mday, 24);
  EXPECT_EQ(tm.tm_hour, 5);
  EXPECT_EQ(tm.tm_min, 20);
  ReleaseTimeForTesting();
  ReleaseTickCountForTesting();
  EXPECT_NE(CurrentTimeSeconds(), 3000000000u);
}

TEST(TimeVersion, ReportsVersionThreeTenInProtectedMode) {
  DWORD v = GetVersion();
  EXPECT_EQ(LOBYTE(LOWORD(v)), 3);
  EXPECT_EQ(HIBYTE(LOWORD(v)), 10);
  EXPECT_EQ(LOWORD(v), 0x0A03);  // above 256 and at most major 3
  EXPECT_TRUE(GetWinFlags() & WF_PMODE);
  EXPECT_TRUE(GetWinFlags() & WF_ENHANCED);
}

TEST(TimeVersion, FunctionKeysComeFromTheSetting) {
  unsetenv("VELMORA_FUNCTION_KEYS");
  EXPECT_EQ(GetKeyboardType(2), 12);
  setenv("VELMORA_FUNCTION_KEYS", "16", 1);
  EXPECT_EQ(GetKeyboardType(2), 16);
  // Empty, below 1, above 24 and with trailing text: each falls back to 12.
  for (const char* bad : {"", "0", "99", "12x"}) {
    setenv("VELMORA_FUNCTION_KEYS", bad, 1);
    EXPECT_EQ(GetKeyboardType(2), 12) << bad;
  }
  unsetenv("VELMORA_FUNCTION_KEYS");
  EXPECT_EQ(GetKeyboardType(0), 4);
  EXPECT_EQ(GetKeyboardType(1), 0);
}

}  // namespace
