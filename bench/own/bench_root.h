// What the benchmarks with a main of their own share: a scratch directory
// that stands for the program's drive C: and its TEMP, and the clock.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dospath.h"
#include "platform/module.h"

using BenchClock = std::chrono::steady_clock;

inline double Ms(BenchClock::time_point a, BenchClock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// WIN.INI of a machine whose default printer writes PostScript to a port.
inline constexpr const char* kPostScriptWinIni =
    "[windows]\ndevice=PostScript Printer,VLMPS,FILE:\n[devices]\nPostScript Printer=VLMPS,FILE:\n";

// Makes <tmp>/vlm-bench-<pid> with root/WINDOWS (holding winIni when one is
// given) and temp, points the drives, TEMP and the program directory at
// them and, for a program run, the headless screen. The caller removes the
// returned directory when it is done.
inline std::filesystem::path MakeBenchRoot(const char* winIni, bool headless) {
  auto dir = std::filesystem::temp_directory_path() / ("vlm-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "root" / "WINDOWS");
  std::filesystem::create_directories(dir / "temp");
  if (winIni) std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string()) << winIni;
  setenv("VELMORA_ROOT", (dir / "root").c_str(), 1);
  setenv("TEMP", (dir / "temp").c_str(), 1);
  if (headless) setenv("VELMORA_DISPLAY", "headless", 1);
  DosDrivesInit();
  SetProgramDirectory(VLM_PROGRAM_DIR);
  return dir;
}
