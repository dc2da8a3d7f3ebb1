// Printing a long document to PDF with no screen, the whole pipeline as a
// user runs it (velmora /p: start, open, compose every page, paint it,
// write the file, end), beside another office suite's headless conversion
// of the same text where one is installed: wall time and peak memory of
// each, the median of three runs, for the licence prose and three times
// its length.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dospath.h"
#include "platform/module.h"
#include "platform/program.h"
#include "prose_vlm.h"
#include "spawned_run.h"

namespace {

namespace fs = std::filesystem;
using spawned::Median;
using spawned::Run;
using spawned::Spawn;

// 1,331,200 bytes; the factor 3 in main asks for 3,993,600.
constexpr std::size_t kProseBytes = 1300 * 1024;

// Asks pdfinfo through the shell, with sed keeping just the number after "Pages:". The result is
// -1 when the pipe cannot be opened or no number comes out of it, as when the PDF or pdfinfo
// itself is not there; pdfinfo's own messages are dropped.
int PdfPages(const std::string& pdf) {
  std::string command = "pdfinfo '" + pdf + "' 2>/dev/null | sed -n 's/^Pages: *//p'";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  int pages = -1;
  if (std::fscanf(p, "%d", &pages) != 1) pages = -1;
  pclose(p);
  return pages;
}

}  // namespace

int main() {
  // The process id keeps the directories of two runs at the same time apart.
  fs::path dir = fs::temp_directory_path() / ("vlm-print-bench-" + std::to_string(getpid()));
  fs::create_directories(dir / "root" / "WINDOWS");
  fs::create_directories(dir / "root" / "DOCS");
  fs::create_directories(dir / "temp");
  fs::create_directories(dir / "other");
  // The default printer's port is a file name, so printing needs no dialog to ask for one. Both
  // text lengths print to this same PROSE.PDF.
  std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string())
      << "[windows]\ndevice=PDF Printer,VLMPDF,C:\\DOCS\\PROSE.PDF\n[devices]\nPDF Printer=VLMPDF,C:\\DOCS\\PROSE.PDF\n";
  // The environment is set before the drives are set up and before anything is spawned, because a
  // child process gets the environment as it stands when it starts.
  setenv("VELMORA_ROOT", (dir / "root").c_str(), 1);
  setenv("TEMP", (dir / "temp").c_str(), 1);
  setenv("VELMORA_DISPLAY", "headless", 1);
  DosDrivesInit();
  SetProgramDirectory(VLM_PROGRAM_DIR);
  std::string program = std::string(VLM_PROGRAM_DIR) + "/velmora";
  std::string other = "/usr/bin/soffice";
  bool haveOther = access(other.c_str(), X_OK) == 0;
  std::string profile = "-env:UserInstallation=file://" + (dir / "other-profile").string();
  // Neither timed nor checked. The conversions below use the same profile directory, so the first
  // of them does not have to pay for creating it.
  if (haveOther) Spawn({other, "--headless", "--terminate_after_init", profile});  // makes its profile

  for (int times : {1, 3}) {
    std::string stem = "PROSE" + std::to_string(times);
    fs::path text = dir / "root" / "DOCS" / (stem + ".TXT");
    prose_vlm::WriteProseText(text.string(), kProseBytes * std::size_t(times));
    std::string dosText, dosDoc;
    HostToDos(text.string(), dosText);
    dosDoc = "C:\\DOCS\\" + stem + ".VLM";
    // The document is made in this process, outside the measured runs: the time of velmora /p
    // starts from a finished VLM file.
    if (!prose_vlm::MakeDocument(dosText, dosDoc)) {
      std::fprintf(stderr, "velmora_print: the text could not be made a document\n");
      return 1;
    }
    fs::path document = dir / "root" / "DOCS" / (stem + ".VLM");
    fs::path pdf = dir / "root" / "DOCS" / "PROSE.PDF";
    std::vector<Run> ours;
    for (int k = 0; k < 3; ++k) {
      // An earlier run's PDF, or the shorter text's, must not pass for this one's. If the last run
      // writes nothing, PdfPages finds no file and gives -1.
      fs::remove(pdf);
      ours.push_back(Spawn({program, "/p", document.string()}));
    }
    Run mine = Median(ours);
    int pages = PdfPages(pdf.string());
    // The page count comes from the last run's PDF, the times from the median run. Turning away a
    // count of 0 also keeps the division by pages below valid.
    if (!mine.ok() || pages <= 0) {
      std::fprintf(stderr, "velmora_print: velmora /p did not print the document\n");
      return 1;
    }
    std::printf("velmora_print: %zu KB of prose, %d pages: velmora /p to PDF %.0f ms, peak %ld KB (%.2f ms a page)\n",
                std::size_t(fs::file_size(text) / 1024), pages, mine.ms, mine.peakKb, mine.ms / pages);
    // The program's own figures are already printed and stand without a comparison, so a suite
    // that is not there is no error.
    if (!haveOther) {
      std::printf("velmora_print: soffice is not installed: no ratio\n");
      continue;
    }
    std::vector<Run> theirs;
    // The suite converts the plain text, not the VLM document. Its output is named after the
    // text's stem, so PROSE1.pdf and PROSE3.pdf do not overwrite each other.
    for (int k = 0; k < 3; ++k)
      theirs.push_back(Spawn({other, "--headless", profile, "--convert-to", "pdf", "--outdir", (dir / "other").string(),
                              text.string()}));
    Run them = Median(theirs);
    if (!them.ok()) {
      std::printf("velmora_print: soffice --convert-to pdf failed: no ratio\n");
      continue;
    }
    int theirPages = PdfPages((dir / "other" / (stem + ".pdf")).string());
    std::printf("velmora_print: soffice --headless --convert-to pdf %.0f ms, peak %ld KB, %d pages\n", them.ms,
                them.peakKb, theirPages);
    // Time is theirs over ours, memory ours over theirs: 6000 ms against 1500 ms prints 4.0 times,
    // and 50000 KB against 200000 KB prints 25.0 %.
    std::printf("velmora_print: velmora is %.1f times faster and uses %.1f %% of the memory\n", them.ms / mine.ms,
                100.0 * double(mine.peakKb) / double(them.peakKb));
  }
  // VLM_PRINT_BENCH_KEEP=1 leaves the documents and their PDFs to look at.
  if (const char* keep = std::getenv("VLM_PRINT_BENCH_KEEP"); keep && *keep == '1') {
    // Returns ahead of the removal below, which would take the whole directory with it.
    std::printf("velmora_print: kept %s\n", dir.c_str());
    return 0;
  }
  fs::remove_all(dir);
  return 0;
}
