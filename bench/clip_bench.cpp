// Cut, Copy and Paste in the real program on the headless screen, on a
// document of about 1 MB of text wholly selected: Copy (the hold and its
// plain text made), Paste of that copy at the end to the shown page
// painted again, and Cut with its undo, each to the page repainted.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "docfile/closing.h"
#include "docfile/docfile.h"
#include "engine/paragraphs.h"
#include "engine/streams.h"
#include "engine/undolevels.h"
#include "own/big_document.h"
#include "platform/dospath.h"
#include "platform/module.h"
#include "platform/program.h"
#include "platform/queue.h"
#include "platform/user.h"
#include "platform/window.h"
#include "shell/frame.h"
#include "shell/startup.h"
#include "testsupport/private_root.h"
#include "testsupport/scoped_env.h"
#include "view/commandids.h"
#include "view/viewstate.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kTextBytes = 1024 * 1024;

// Dispatches what is queued and returns as soon as the queue is empty, without waiting. PM_REMOVE
// takes each message off the queue; left there, the same one could be found again and the loop
// would not end.
void Pump() {
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchAppMessage(&m);
}

// The program on a 1 MB document, with a clipboard of its own.
class Running {
 public:
  Running()
      : root_("bench-clip", "[windows]\ndevice=PostScript Printer,VLMPS,FILE:\n[devices]\nPostScript "
                            "Printer=VLMPS,FILE:\n[Velmora]\nDefOptions1=4\n"),
        runtime_("XDG_RUNTIME_DIR", MakeRuntime(root_.dir()).c_str()) {
    setenv("VELMORA_DISPLAY", "headless", 1);
    DosDrivesInit();
    SetProgramDirectory(VLM_PROGRAM_DIR);
    std::string host = root_.C("BIG.VLM"), command;
    WriteBigDocument(host, kTextBytes);
    // The file is written through its host path, while the program gets the same file as a DOS
    // path on its command line.
    HostToDos(host, command);
    ok_ = StartProgram(ProgramInstance(), 0, command.c_str(), 1) && Frame.Window;
    // A body still loading is brought in whole here, so that the loading does not fall into a
    // timed loop.
    if (ok_ && Residency.BodyLoading) LoadWholeBody();
    Pump();
  }
  ~Running() {
    // Cleared before the close, so that the document the benchmark edited no longer counts as
    // modified when the window goes.
    DocumentText.DocumentModified = 0;
    CloseFrameWindow();
    // GetMessage returns 0 for WM_QUIT, so this runs the queue until the program quits; the state
    // is torn down only after that.
    MSG m;
    while (GetMessage(&m, 0, 0, 0)) DispatchAppMessage(&m);
    ShutDown();
    FreeOpenDocument();
    ResetFrame();
    ResetView();
  }
  bool ok() const { return ok_; }

 private:
  // Static because it runs in the initializer list, before runtime_ exists. The XDG rules want a
  // runtime directory open to its owner alone, hence mode 0700 whatever the umask.
  static std::string MakeRuntime(const std::filesystem::path& dir) {
    std::filesystem::path run = dir / "run";
    std::filesystem::create_directories(run);
    ::chmod(run.c_str(), 0700);
    return run.string();
  }
  // Stays ahead of runtime_, whose initializer reads root_.dir(): members are built in the order
  // of their declaration and destroyed in reverse.
  testsupport::PrivateRoot root_;
  testsupport::ScopedEnv runtime_;
  bool ok_ = false;
};

// Walks the chain to its last paragraph and sets the selection's fields directly. A paragraph's
// length counts its closing zero byte, so a length of 6 means 5 characters and a selection that
// ends at offset 5. The main text must hold at least one paragraph.
void SelectAll() {
  RecordHandle last = DocumentText.MainTextHead;
  for (RecordHandle h = last; h != kNoRecord; h = NextParagraph(h)) last = h;
  Selection.SelectionStart = Selection.SelectionMovingEnd = {DocumentText.MainTextHead, 0};
  Selection.SelectionEnd = {last, WORD(ParagraphLength(last) - 1)};
  Selection.CaretParagraph = last;
  Selection.CaretOffset = WORD(ParagraphLength(last) - 1);
}

void CaretAtEnd() {
  SelectAll();
  Selection.SelectionStart = Selection.SelectionMovingEnd = Selection.SelectionEnd;
}

// Sent, not posted: the window has handled the command when this returns, and messages it posted
// wait for the caller's Pump.
void Command(WORD id) { SendMessage(Frame.Window, WM_COMMAND, id, 0); }

int Paragraphs() {
  int n = 0;
  for (RecordHandle h = DocumentText.MainTextHead; h != kNoRecord; h = NextParagraph(h)) ++n;
  return n;
}

// The queue run and the shown page painted again.
void Repainted() {
  // The queue goes first, so that the paint shows what the posted messages left. The whole window
  // is then invalidated, since UpdateWindow paints nothing when no part is marked.
  Pump();
  if (View.LayoutWindow) {
    InvalidateRect(View.LayoutWindow, nullptr, FALSE);
    UpdateWindow(View.LayoutWindow);
  }
}

void BM_Copy1MB(benchmark::State& state) {
  Running program;
  if (!program.ok()) return state.SkipWithError("the program did not start");
  SelectAll();
  for (auto _ : state) {
    Command(kCmdCopy);
    Pump();
  }
}
BENCHMARK(BM_Copy1MB)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Paste1MBToTheShownPage(benchmark::State& state) {
  Running program;
  if (!program.ok()) return state.SkipWithError("the program did not start");
  SelectAll();
  Command(kCmdCopy);
  Pump();
  const int before = Paragraphs();
  for (auto _ : state) {
    CaretAtEnd();
    Command(kCmdPaste);
    Repainted();
    // The check and the undo stay out of the time. Pasted text may join the paragraph that holds
    // the caret, so 1000 paragraphs pasted onto 1000 need only give 1999.
    state.PauseTiming();
    // What is timed pasted every paragraph.
    if (Paragraphs() < 2 * before - 1) return state.SkipWithError("the paste did not paste the text");
    Command(kCmdUndo);
    Pump();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Paste1MBToTheShownPage)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Cut1MBAndUndoToTheShownPage(benchmark::State& state) {
  Running program;
  if (!program.ok()) return state.SkipWithError("the program did not start");
  const int before = Paragraphs();
  for (auto _ : state) {
    SelectAll();
    Command(kCmdCut);
    Repainted();
    state.PauseTiming();
    // A count of 1 passes, since a cut of everything may leave a single paragraph.
    if (Paragraphs() > 1) return state.SkipWithError("the cut left the text");
    state.ResumeTiming();
    Command(kCmdUndo);
    Repainted();
  }
  if (Paragraphs() != before) state.SkipWithError("the undo did not bring the text back");
}
BENCHMARK(BM_Cut1MBAndUndoToTheShownPage)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
