// The grammar checker's read-through: a 10 MB native document without
// problems read through the text ring and written back; and the checker's
// start-up to its first idle moment, headless.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dospath.h"
#include "platform/environ.h"
#include "sntw.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

}  // namespace

// Start-up and read-through are timed apart: t0 to t1 spans tk_open and the first pump, t2 to t3
// the opening, reading and finishing of the document. The exit code is 1 when a step fails or the
// sizes differ.
int main(int argc, char** argv) {
  // An argument that isn't a number becomes 0, which leaves a document of the header lines alone.
  const size_t bytes = argc > 1 ? size_t(std::atol(argv[1])) : 10'000'000;
  namespace fs = std::filesystem;
  setenv("VELMORA_DISPLAY", "headless", 1);
  fs::path dir = fs::temp_directory_path() / ("vlm-sntw-bench-" + std::to_string(getpid()));
  fs::create_directories(dir / "root" / "SNT");
  for (const char* f : {"SNT.PRF", "snt.Wps", "snt.dic"}) fs::copy_file(fs::path(VLM_PROGRAM_DIR) / f, dir / "root" / "SNT" / f);
  // Both variables are set before the environment is reloaded and the drives are set up.
  setenv("VELMORA_ROOT", (dir / "root").c_str(), 1);
  setenv("SNTWTRB", "C:\\SNT", 1);
  DosEnvironmentReload();
  DosDrivesInit();
  {
    // The block closes the stream before the checker opens the file.
    std::ofstream out(dir / "root" / "BIG.VLM", std::ios::binary);
    out << "[doc]\r\n[edoc]\r\n";
    const std::string para =
        "The committee met on <+!>Tuesday<-!> to discuss the report, and a<<b stands for itself. "
        "Every member read the draft before the meeting.\r\n\r\n";
    // Only paragraph bytes are counted and the last paragraph is written whole, so the file ends
    // up somewhat larger than asked: a size of 1 gives the 15 header bytes and one full paragraph.
    for (size_t written = 0; written < bytes; written += para.size()) out << para;
  }
  std::string prf = (dir / "root" / "SNT" / "SNT.PRF").string();
  const char* args[] = {"sntw", "-P", prf.c_str()};
  auto t0 = Clock::now();
  if (!tk_open(checker_config(), 3, args)) return 1;
  tk_pump();
  auto t1 = Clock::now();
  Shell.inputName = "C:\\BIG.VLM";
  Shell.documentSelected = true;
  auto t2 = Clock::now();
  if (open_document(true) != 0) return 1;
  read_through_document();
  if (finish_document() != 0) return 1;
  auto t3 = Clock::now();
  // The comparison is by size alone, and it comes after t3 so that it isn't timed.
  bool same = fs::file_size(dir / "root" / "BIG.VLM") == fs::file_size(dir / "root" / "BIG.gbk");
  std::printf("sntw start-up to idle: %.1f ms\n", Ms(t0, t1));
  std::printf("sntw read-through and write-back of %.1f MB: %.1f ms%s\n",
              double(fs::file_size(dir / "root" / "BIG.VLM")) / 1e6, Ms(t2, t3), same ? "" : " (output differs)");
  tk_close();
  fs::remove_all(dir);
  return same ? 0 : 1;
}
