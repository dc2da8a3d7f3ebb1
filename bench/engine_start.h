// The engine started once for a benchmark process: a private root and
// temporary directory, the swap store bound from the program directory,
// the hooks installed, the record pools and the default records made.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/document.h"
#include "engine/hooks.h"
#include "engine/pools.h"
#include "platform/dospath.h"
#include "platform/module.h"
#include "services/swapstore.h"
#include "testsupport/report_recorder.h"

namespace bench_engine {

inline bool StartEngine() {
  static bool started = false;
  if (started) return true;
  auto dir = std::filesystem::temp_directory_path() / ("vlm-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "root" / "WINDOWS");
  std::filesystem::create_directories(dir / "temp");
  setenv("VELMORA_ROOT", (dir / "root").c_str(), 1);
  setenv("TEMP", (dir / "temp").c_str(), 1);
  DosDrivesInit();
  SetProgramDirectory(VLM_PROGRAM_DIR);
  if (!LoadHookLibrary(0x4321)) return false;
  InstallEngineHooks();
  testsupport::RecordEngineReports();
  InitRecordPools();
  started = CreateDefaultRecords(true);
  return started;
}

}  // namespace bench_engine
