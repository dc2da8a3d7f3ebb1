// Modify & Create Styles in the real program on the headless screen: the
// dialog from Ctrl+A's command to its first idle moment on a document of
// 200 styles, and OK after the body text's size changed on the 900-page
// document, to the shown page composed again.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "docfile/docfile.h"
#include "engine/document.h"
#include "engine/paragraphs.h"
#include "engine/streams.h"
#include "running_program.h"
#include "shell/styledlg.h"
#include "view/commandids.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kLongDocumentBytes = 4 * 1024 * 1024;

using bench_program::Pump;

// The program on its headless screen, printing to a PostScript file.
class Running : public bench_program::Running {
 public:
  explicit Running(std::size_t documentBytes = 0)
      : bench_program::Running("bench-styledlg",
                               "[windows]\ndevice=PostScript Printer,VLMPS,FILE:\n[devices]\nPostScript "
                               "Printer=VLMPS,FILE:\n",
                               "", documentBytes) {}
};

Clock::time_point Shown;

void BM_DialogShownWith200Styles(benchmark::State& state) {
  Running program;
  if (!program.ok()) return state.SkipWithError("the program did not start");
  for (int i = 0; i < 200; ++i) {
    HLOCAL s = NewDefaultStyle();
    if (!s) return state.SkipWithError("no room for the styles");
    std::snprintf(Rec<StyleRecord>(s)->name, sizeof Rec<StyleRecord>(s)->name, "Style %03d", i);
    AddStyle(s);
  }
  for (auto _ : state) {
    Running::atIdle = [](HWND dialog) {
      Shown = Clock::now();
      SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    };
    Clock::time_point start = Clock::now();
    SendMessage(Frame.Window, WM_COMMAND, kCmdModifyStyles, 0);
    state.SetIterationTime(std::chrono::duration<double>(Shown - start).count());
    Pump();
  }
}
BENCHMARK(BM_DialogShownWith200Styles)->UseManualTime()->Unit(benchmark::kMillisecond);

Clock::time_point OkPressed;

void BM_OkAfterTheBodyFontChangedOn900Pages(benchmark::State& state) {
  Running program(kLongDocumentBytes);
  if (!program.ok()) return state.SkipWithError("the program did not start");
  int n = 0;
  for (auto _ : state) {
    static const char* sizes[] = {"11", "12"};
    static const char* size;
    size = sizes[n++ & 1];
    Running::atIdle = [](HWND dialog) {
      SetDlgItemText(dialog, kIdStyleSizeField, size);
      OkPressed = Clock::now();
      SendMessage(dialog, WM_COMMAND, IDOK, 0);
    };
    SendMessage(Frame.Window, WM_COMMAND, kCmdModifyStyles, 0);
    Clock::time_point composed = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(composed - OkPressed).count());
    Pump();
  }
}
BENCHMARK(BM_OkAfterTheBodyFontChangedOn900Pages)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);

}  // namespace
