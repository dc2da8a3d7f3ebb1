// velmora started on the headless screen: the time from start-up until the
// frame window is painted (it paints as it is shown) and the first
// document is open, untitled or a 4 MB document whose body goes on loading
// between messages.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "big_document.h"
#include "docfile/docfile.h"
#include "engine/paragraphs.h"
#include "platform/dospath.h"
#include "platform/module.h"
#include "platform/program.h"
#include "platform/queue.h"
#include "services/launcher.h"
#include "shell/frame.h"
#include "shell/startup.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Start-up until the program is ready for its first message; false when
// it did not start.
bool TimeToReady(const std::string& tail, double& ms, bool& stillLoading) {
  auto start = Clock::now();
  if (!StartProgram(ProgramInstance(), 0, tail.c_str(), 1)) return false;
  ms = Ms(start, Clock::now());
  stillLoading = Residency.BodyLoading;
  CloseFrameWindow();
  MSG m;
  while (GetMessage(&m, 0, 0, 0)) DispatchAppMessage(&m);
  ShutDown();
  return true;
}

}  // namespace

int main() {
  auto dir = std::filesystem::temp_directory_path() / ("vlm-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "root" / "WINDOWS");
  std::filesystem::create_directories(dir / "temp");
  std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string())
      << "[windows]\ndevice=PostScript Printer,VLMPS,FILE:\n[devices]\nPostScript Printer=VLMPS,FILE:\n";
  setenv("VELMORA_ROOT", (dir / "root").c_str(), 1);
  setenv("TEMP", (dir / "temp").c_str(), 1);
  setenv("VELMORA_DISPLAY", "headless", 1);
  DosDrivesInit();
  SetProgramDirectory(VLM_PROGRAM_DIR);
  std::string host = (dir / "root" / "BIG.VLM").string(), dos;
  WriteBigDocument(host, 4u << 20);
  HostToDos(host, dos);
  double empty = 0, big = 0;
  bool loading = false, ignored = false;
  if (!TimeToReady("", empty, ignored) || !TimeToReady(dos, big, loading)) {
    std::fprintf(stderr, "velmora_start: the program did not start\n");
    return 1;
  }
  std::printf("velmora_start: frame window painted and document open, untitled %.1f ms; 4 MB document %.1f ms (body %s)\n", empty, big,
              loading ? "still loading" : "loaded");
  std::filesystem::remove_all(dir);
  return 0;
}
