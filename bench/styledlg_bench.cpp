// Modify & Create Styles in the real program on the headless screen: the
// dialog from Ctrl+A's command to its first idle moment on a document of
// 200 styles, and OK after the body text's size changed on the 900-page
// document, to the shown page composed again.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "docfile/closing.h"
#include "docfile/docfile.h"
#include "engine/document.h"
#include "engine/paragraphs.h"
#include "engine/streams.h"
#include "platform/dialog.h"
#include "platform/dospath.h"
#include "platform/module.h"
#include "platform/program.h"
#include "platform/queue.h"
#include "platform/user.h"
#include "own/big_document.h"
#include "shell/frame.h"
#include "shell/startup.h"
#include "shell/styledlg.h"
#include "testsupport/private_root.h"
#include "view/commandids.h"
#include "view/viewstate.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kLongDocumentBytes = 4 * 1024 * 1024;

void Pump() {
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchAppMessage(&m);
}

class Running {
 public:
  explicit Running(std::size_t documentBytes = 0)
      : root_("bench-styledlg", "[windows]\ndevice=PostScript Printer,VLMPS,FILE:\n[devices]\nPostScript "
                                "Printer=VLMPS,FILE:\n") {
    setenv("VELMORA_DISPLAY", "headless", 1);
    DosDrivesInit();
    SetProgramDirectory(VLM_PROGRAM_DIR);
    std::string command;
    if (documentBytes) {
      std::string host = root_.C("BIG.VLM");
      WriteBigDocument(host, documentBytes);
      HostToDos(host, command);
    }
    ok_ = StartProgram(ProgramInstance(), 0, command.c_str(), 1) && Frame.Window;
    if (ok_ && Residency.BodyLoading) LoadWholeBody();
    Pump();
    if (ok_) frameProc_ = SetWindowProc(Frame.Window, &Idle);
  }
  ~Running() {
    CloseFrameWindow();
    MSG m;
    while (GetMessage(&m, 0, 0, 0)) DispatchAppMessage(&m);
    ShutDown();
    FreeOpenDocument();
    ResetFrame();
    ResetView();
  }
  bool ok() const { return ok_; }
  // What the dialog's first idle moment does with it.
  static inline void (*atIdle)(HWND dialog) = nullptr;

 private:
  static LRESULT Idle(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX && lParam) {
      HWND dialog = HWND(LPARAM_LONG(lParam));
      if (atIdle) atIdle(dialog);
      else SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
      atIdle = nullptr;
      PostMessage(h, WM_NULL, 0, 0);
      return 0;
    }
    return CallWindowProc(frameProc_, h, message, wParam, lParam);
  }
  static inline WNDPROC frameProc_ = nullptr;
  testsupport::PrivateRoot root_;
  bool ok_ = false;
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
