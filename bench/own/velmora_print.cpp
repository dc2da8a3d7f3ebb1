// Printing a long document to PDF with no screen, the whole pipeline as a
// user runs it (velmora /p: start, open, compose every page, paint it,
// write the file, end), beside another office suite's headless conversion
// of the same text where one is installed: wall time and peak memory of
// each, the median of three runs, for the licence prose and three times
// its length.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "docfile/docfile.h"
#include "docfile/textimport.h"
#include "platform/dospath.h"
#include "platform/module.h"
#include "platform/program.h"
#include "platform/queue.h"
#include "services/messages.h"
#include "shell/argqueue.h"
#include "shell/commands.h"
#include "shell/filecmds.h"
#include "shell/frame.h"
#include "shell/startup.h"
#include "testsupport/licence_prose.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kProseBytes = 1300 * 1024;

struct Run {
  double ms = -1;
  long peakKb = 0;
  bool ok = false;
};

// A program run with an argument vector: wall time, the peak resident
// memory of it and the children it waited for.
Run Spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Run r;
  auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    r.peakKb = usage.ru_maxrss;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  posix_spawn_file_actions_destroy(&actions);
  return r;
}

Run Median(std::vector<Run> runs) {
  for (const Run& r : runs)
    if (!r.ok) return Run{};
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.ms < b.ms; });
  Run m = runs[runs.size() / 2];
  std::vector<long> peaks;
  for (const Run& r : runs) peaks.push_back(r.peakKb);
  std::sort(peaks.begin(), peaks.end());
  m.peakKb = peaks[peaks.size() / 2];
  return m;
}

int Quiet(HWND, LPCSTR, LPCSTR, WORD) { return kIdOk; }

// The text opened as text in the program and saved as its own document.
bool MakeDocument(const std::string& text, const std::string& document) {
  if (!StartProgram(ProgramInstance(), 0, "", 1)) return false;
  ShowMessageBox = &Quiet;
  PushArgString(text.c_str());
  PushArgInt(std::int16_t(kOpenDocument | kOpenAsText));
  PushArgInt(std::int16_t(kTextPcSet | kTextParagraphMode));
  bool ok = RunCommandHandler(Startup.Instance, Frame.Window, kCmdOpen, 0, 1) == 1;
  LoadWholeBody();
  PushArgString(document.c_str());
  PushArgInt(0);
  PushArgInt(std::int16_t(kTextPcSet));
  ok = ok && RunCommandHandler(Startup.Instance, Frame.Window, kCmdSaveAs, 0, 1) == 1;
  CloseFrameWindow();
  MSG m;
  while (GetMessage(&m, 0, 0, 0)) DispatchAppMessage(&m);
  ShutDown();
  return ok;
}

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
  fs::path dir = fs::temp_directory_path() / ("vlm-print-bench-" + std::to_string(getpid()));
  fs::create_directories(dir / "root" / "WINDOWS");
  fs::create_directories(dir / "root" / "DOCS");
  fs::create_directories(dir / "temp");
  fs::create_directories(dir / "other");
  std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string())
      << "[windows]\ndevice=PDF Printer,VLMPDF,C:\\DOCS\\PROSE.PDF\n[devices]\nPDF Printer=VLMPDF,C:\\DOCS\\PROSE.PDF\n";
  setenv("VELMORA_ROOT", (dir / "root").c_str(), 1);
  setenv("TEMP", (dir / "temp").c_str(), 1);
  setenv("VELMORA_DISPLAY", "headless", 1);
  DosDrivesInit();
  SetProgramDirectory(VLM_PROGRAM_DIR);
  std::string program = std::string(VLM_PROGRAM_DIR) + "/velmora";
  std::string other = "/usr/bin/soffice";
  bool haveOther = access(other.c_str(), X_OK) == 0;
  std::string profile = "-env:UserInstallation=file://" + (dir / "other-profile").string();
  if (haveOther) Spawn({other, "--headless", "--terminate_after_init", profile});  // makes its profile

  for (int times : {1, 3}) {
    std::string stem = "PROSE" + std::to_string(times);
    fs::path text = dir / "root" / "DOCS" / (stem + ".TXT");
    {
      std::ofstream out(text, std::ios::binary);
      for (const std::string& p : testsupport::LicenceParagraphs(kProseBytes * std::size_t(times))) out << p << "\r\n\r\n";
    }
    std::string dosText, dosDoc;
    HostToDos(text.string(), dosText);
    dosDoc = "C:\\DOCS\\" + stem + ".VLM";
    if (!MakeDocument(dosText, dosDoc)) {
      std::fprintf(stderr, "velmora_print: the text could not be made a document\n");
      return 1;
    }
    fs::path document = dir / "root" / "DOCS" / (stem + ".VLM");
    fs::path pdf = dir / "root" / "DOCS" / "PROSE.PDF";
    std::vector<Run> ours;
    for (int k = 0; k < 3; ++k) {
      fs::remove(pdf);
      ours.push_back(Spawn({program, "/p", document.string()}));
    }
    Run mine = Median(ours);
    int pages = PdfPages(pdf.string());
    if (!mine.ok || pages <= 0) {
      std::fprintf(stderr, "velmora_print: velmora /p did not print the document\n");
      return 1;
    }
    std::printf("velmora_print: %zu KB of prose, %d pages: velmora /p to PDF %.0f ms, peak %ld KB (%.2f ms a page)\n",
                std::size_t(fs::file_size(text) / 1024), pages, mine.ms, mine.peakKb, mine.ms / pages);
    if (!haveOther) {
      std::printf("velmora_print: soffice is not installed: no ratio\n");
      continue;
    }
    std::vector<Run> theirs;
    for (int k = 0; k < 3; ++k)
      theirs.push_back(Spawn({other, "--headless", profile, "--convert-to", "pdf", "--outdir", (dir / "other").string(),
                              text.string()}));
    Run them = Median(theirs);
    if (!them.ok) {
      std::printf("velmora_print: soffice --convert-to pdf failed: no ratio\n");
      continue;
    }
    int theirPages = PdfPages((dir / "other" / (stem + ".pdf")).string());
    std::printf("velmora_print: soffice --headless --convert-to pdf %.0f ms, peak %ld KB, %d pages\n", them.ms,
                them.peakKb, theirPages);
    std::printf("velmora_print: velmora is %.1f times faster and uses %.1f %% of the memory\n", them.ms / mine.ms,
                100.0 * double(mine.peakKb) / double(them.peakKb));
  }
  // VLM_PRINT_BENCH_KEEP=1 leaves the documents and their PDFs to look at.
  if (const char* keep = std::getenv("VLM_PRINT_BENCH_KEEP"); keep && *keep == '1') {
    std::printf("velmora_print: kept %s\n", dir.c_str());
    return 0;
  }
  fs::remove_all(dir);
  return 0;
}
