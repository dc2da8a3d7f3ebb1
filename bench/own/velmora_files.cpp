// The File commands' own costs in velmora on the headless screen: closing a
// 4 MB document that is wholly loaded (its records, its text, the swap
// store emptied, the pools reset), and the Open dialog listing a directory
// of 2000 documents, when it comes up and when a pattern is typed again.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_root.h"
#include "big_document.h"
#include "docfile/docfile.h"
#include "engine/paragraphs.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dospath.h"
#include "platform/module.h"
#include "platform/program.h"
#include "platform/queue.h"
#include "platform/strings.h"
#include "platform/window.h"
#include "services/paths.h"
#include "shell/document.h"
#include "shell/filedlg.h"
#include "shell/frame.h"
#include "shell/startup.h"

namespace {

// Handles queued messages until none is left, so that work posted by one step is done before the
// next clock starts. PeekMessage returns at once on an empty queue, whereas the GetMessage loop at
// the end of main waits for WM_QUIT.
void Drain() {
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchAppMessage(&m);
}

}  // namespace

int main() {
  auto dir = MakeBenchRoot(kPostScriptWinIni, true);
  std::filesystem::create_directories(dir / "root" / "MANY");
  std::string host = (dir / "root" / "BIG.VLM").string(), dos;
  WriteBigDocument(host, 4u << 20);
  HostToDos(host, dos);
  for (int i = 0; i < 2000; ++i) {
    char name[16];
    // Gives D0000000.VLM to D0001999.VLM: eight characters and a three-letter extension, which
    // keeps them valid DOS names. With the terminator that is 13 of the 16 bytes.
    std::snprintf(name, sizeof name, "D%07d.VLM", i);
    std::ofstream((dir / "root" / "MANY" / name).string()) << "x";
  }
  if (!StartProgram(ProgramInstance(), 0, "", 1)) {
    std::fprintf(stderr, "velmora_files: the program did not start\n");
    return 1;
  }
  Drain();

  std::vector<double> closes;
  for (int run = 0; run < 5; ++run) {
    // OpenDocument has no argument for the name, so it goes into this shared buffer first, cut to
    // the buffer's size if it is longer.
    lstrcpyn(DocumentLife.FileNameBuffer, dos.c_str(), sizeof DocumentLife.FileNameBuffer);
    if (OpenDocument(false, false, false, Settings.DefaultTemplate) <= 0) return 1;
    // The body otherwise loads between messages. Without this call the close would be timed on a
    // document only partly read.
    LoadWholeBody();
    Drain();
    auto start = BenchClock::now();
    CloseDocument(false);
    closes.push_back(Ms(start, BenchClock::now()));
    // Outside the timed stretch, like the drain after it: only CloseDocument counts.
    NewDocument();
    Drain();
  }
  std::printf("velmora_files: closing the loaded 4 MB document %.1f ms (median of 5)\n", Median(closes));

  ChangeDirectory("C:\\MANY");
  std::vector<double> shows, relists;
  for (int run = 0; run < 5; ++run) {
    auto start = BenchClock::now();
    // CreateDialog makes a modeless dialog and returns once it is set up, so the time covers its
    // initialisation with the first listing. A modal call would not return until the dialog ended.
    HWND dialog = CreateDialog(ProgramInstance(), MAKEINTRESOURCE(kDlgOpen), Frame.Window, GETFILENAME);
    shows.push_back(Ms(start, BenchClock::now()));
    if (!dialog) return 1;
    int listed = int(SendDlgItemMessage(dialog, kIdFileList, LB_GETCOUNT, 0, 0));
    // A shorter list would give a good time for less work, so the run ends with no figure.
    if (listed < 2000) {
      std::fprintf(stderr, "velmora_files: %d files listed\n", listed);
      return 1;
    }
    // The pattern is put in before the clock starts; the second figure is AcceptFileName's work
    // alone.
    SetDlgItemText(dialog, kIdOpenName, "*.VLM");
    start = BenchClock::now();
    AcceptFileName(dialog, kIdFileList, kIdOpenName, kIdPathLine);
    relists.push_back(Ms(start, BenchClock::now()));
    DestroyWindow(dialog);
    Drain();
  }
  std::printf("velmora_files: the Open dialog on 2000 documents, shown %.1f ms, the pattern typed again %.1f ms "
              "(medians of 5)\n",
              Median(shows), Median(relists));
  CloseFrameWindow();
  MSG m;
  while (GetMessage(&m, 0, 0, 0)) DispatchAppMessage(&m);
  ShutDown();
  std::filesystem::remove_all(dir);
  return 0;
}
