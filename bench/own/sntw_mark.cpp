// The grammar checker's marking run over about 1.3 MB of real prose (the
// host's licence texts, paragraph by paragraph), as a native document and
// as plain text, with the shipped rule dictionary; beside it GNU diction
// and GNU style on the same plain text, when they are installed.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver.h"
#include "licence_prose.h"
#include "platform/dospath.h"
#include "platform/environ.h"
#include "sntw.h"
#include "stats.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double RunTool(const std::string& command) {
  auto a = Clock::now();
  int r = std::system((command + " >/dev/null 2>&1").c_str());
  auto b = Clock::now();
  return r == 0 ? Ms(a, b) : -1;
}

// One marking run of a document of the checker's root; false on failure.
bool Mark(const char* name, int record, double& ms) {
  if (!load_word_processor(record)) return false;
  set_ignore_block_class();
  Shell.inputName = name;
  Shell.outputName.clear();
  Shell.outputNamed = false;
  Shell.documentSelected = true;
  Preferences.prefs.options[kOptIncludeAdvice] = 1;
  reset_document_totals();
  auto a = Clock::now();
  if (open_document(true) != 0) return false;
  Shell.checkState = -1;
  run_check(kCheckMarking);
  if (finish_document() != 0) return false;
  ms = Ms(a, Clock::now());
  return true;
}

// Statistics only: the document read, nothing written.
bool StatisticsOnly(const char* name, int record, double& ms) {
  if (!load_word_processor(record)) return false;
  set_ignore_block_class();
  Shell.inputName = name;
  reset_document_totals();
  auto a = Clock::now();
  if (open_document(false) != 0) return false;
  Shell.checkState = -1;
  run_check(kCheckStatistics);
  finish_document();
  ms = Ms(a, Clock::now());
  return true;
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  setenv("VELMORA_DISPLAY", "headless", 1);
  fs::path dir = fs::temp_directory_path() / ("vlm-sntw-mark-" + std::to_string(getpid()));
  fs::create_directories(dir / "root" / "SNT");
  for (const char* f : {"SNT.PRF", "snt.Wps", "snt.dic"}) fs::copy_file(fs::path(VLM_PROGRAM_DIR) / f, dir / "root" / "SNT" / f);
  setenv("VELMORA_ROOT", (dir / "root").c_str(), 1);
  setenv("SNTWTRB", "C:\\SNT", 1);
  DosEnvironmentReload();
  DosDrivesInit();
  licence_prose::Write(licence_prose::Paragraphs(), (dir / "root" / "PLAIN.TXT").string(),
                       (dir / "root" / "PROSE.VLM").string());
  std::string prf = (dir / "root" / "SNT" / "SNT.PRF").string();
  const char* args[] = {"sntw", "-P", prf.c_str()};
  if (!tk_open(checker_config(), 3, args)) return 1;
  tk_pump();
  double megabytes = double(fs::file_size(dir / "root" / "PLAIN.TXT")) / 1e6;
  double native = 0, plain = 0, statistics = 0;
  // Statistics first: marking replaces the document by its marked text.
  bool ok = StatisticsOnly("C:\\PLAIN.TXT", 7, statistics);
  std::uint32_t statisticsWords = DocumentTotals.words;
  ok = ok && Mark("C:\\PROSE.VLM", 0, native);
  std::uint32_t words = DocumentTotals.words, marked = DocumentTotals.problemsMarked;
  ok = ok && Mark("C:\\PLAIN.TXT", 7, plain);
  std::string text = (dir / "root" / "PLAIN.TXT").string();
  double diction = RunTool("diction " + text);
  double style = RunTool("style " + text);
  std::printf("sntw marking %.2f MB of prose as a native document, %u words, %u problems: %.1f ms\n", megabytes, words,
              marked, native);
  std::printf("sntw marking the same as plain text, %u words, %u problems: %.1f ms\n", DocumentTotals.words,
              DocumentTotals.problemsMarked, plain);
  std::printf("sntw statistics only of the plain text, %u words: %.1f ms\n", statisticsWords, statistics);
  if (diction >= 0 && style >= 0)
    std::printf("GNU diction %.1f ms, GNU style %.1f ms; sntw / diction %.2f, sntw / (diction + style) %.2f\n", diction,
                style, plain / diction, plain / (diction + style));
  else
    std::printf("GNU diction and style are not installed (Debian package diction)\n");
  tk_close();
  fs::remove_all(dir);
  return ok ? 0 : 1;
}
