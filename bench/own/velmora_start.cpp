// velmora started on the headless screen: the time from start-up until the
// layout view has painted the first document's page, untitled or a 4 MB
// document whose body goes on loading between messages; beside it another
// office suite's headless start where one is installed.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_root.h"
#include "big_document.h"
#include "docfile/docfile.h"
#include "engine/paragraphs.h"
#include "platform/dospath.h"
#include "platform/module.h"
#include "platform/program.h"
#include "platform/queue.h"
#include "services/launcher.h"
#include "shell/frame.h"
#include "shell/panes.h"
#include "shell/startup.h"

extern char** environ;

namespace {

// Start-up until the layout view's first paint is done (the paint is the
// first message the loop hands it); false when it did not start.
bool TimeToReady(const std::string& tail, double& ms, bool& stillLoading) {
  auto start = BenchClock::now();
  if (!StartProgram(ProgramInstance(), 0, tail.c_str(), 1)) return false;
  MSG m;
  HWND view = PaneWindow(kChildLayoutView);
  while (view && PeekMessage(&m, view, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchAppMessage(&m);
  ms = Ms(start, BenchClock::now());
  stillLoading = Residency.BodyLoading;
  CloseFrameWindow();
  while (GetMessage(&m, 0, 0, 0)) DispatchAppMessage(&m);
  ShutDown();
  return true;
}

// The other suite's headless start that ends once it is initialised; -1
// when it is not installed or did not end well.
double OtherSuiteStart() {
  std::string program = "/usr/bin/soffice";
  if (access(program.c_str(), X_OK) != 0) return -1;
  auto profile = std::filesystem::temp_directory_path() / ("vlm-bench-other-" + std::to_string(getpid()));
  std::string profileArg = "-env:UserInstallation=file://" + profile.string();
  const char* argv[] = {program.c_str(), "--headless", "--terminate_after_init", profileArg.c_str(), nullptr};
  // The first start makes the profile; the second is the one timed.
  double ms = -1;
  for (int run = 0; run < 2; ++run) {
    auto start = BenchClock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0) break;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) break;
    ms = Ms(start, BenchClock::now());
  }
  std::filesystem::remove_all(profile);
  return ms;
}

}  // namespace

int main() {
  auto dir = MakeBenchRoot(kPostScriptWinIni, true);
  std::string host = (dir / "root" / "BIG.VLM").string(), dos;
  WriteBigDocument(host, 4u << 20);
  HostToDos(host, dos);
  double empty = 0, big = 0;
  bool loading = false, ignored = false;
  if (!TimeToReady("", empty, ignored) || !TimeToReady(dos, big, loading)) {
    std::fprintf(stderr, "velmora_start: the program did not start\n");
    return 1;
  }
  std::printf("velmora_start: start to the first paint of the page, untitled %.1f ms; 4 MB document %.1f ms (body %s)\n", empty, big,
              loading ? "still loading" : "loaded");
  double other = OtherSuiteStart();
  if (other >= 0) std::printf("velmora_start: soffice --headless --terminate_after_init %.1f ms\n", other);
  std::filesystem::remove_all(dir);
  return 0;
}
