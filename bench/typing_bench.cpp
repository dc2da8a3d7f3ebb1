// Keys typed into the middle of the prose shown in the layout view: the
// 1.3 MB document (several hundred pages, page 150) and the prose repeated
// to 4 MB (about 900 pages, the middle page). The time from the character
// message to the text changed and the echo handed to the view, to the
// caret's line placed, and to the page complete (the rest of the lines
// placed, as the background steps would); median and 99th percentile of
// 2000 keys, with the lines placed and the pages composed again per key.
// Undo records every key, as in the program.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "engine/changes.h"
#include "engine/document.h"
#include "engine/pageflow.h"
#include "engine/paginate.h"
#include "engine/pools.h"
#include "engine/reflow.h"
#include "engine/streams.h"
#include "engine/typing.h"
#include "engine/undolevels.h"
#include "prose_document.h"

namespace {

constexpr std::size_t kLongDocumentBytes = 4 * 1024 * 1024;

struct TypingDocument {
  bench_prose::ProseDocument prose;
  HLOCAL layout = 0;
  bool ready = false;
  WORD pages = 0;
  // page 0: the middle of the document.
  TypingDocument(std::size_t bytes, WORD page) {
    if (!prose.Open(false, bytes)) return;
    DocumentText.MainTextHead = prose.head;
    DocumentText.CurrentStream = &DocumentText.MainTextHead;
    layout = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(PageLayout));
    Rec<PageLayout>(layout)->options = kLayoutOneDescription;
    Rec<PageLayout>(layout)->rightDescription = NewPageDescription(15840, 12240, 1440, 1440, 1440, 1440);
    Document.LayoutList = layout;
    EditSettings.UndoDepth = 4;
    BindLayoutReflow();
    if (page == 0) {
      if (FormatToPage(kComposeToEnd, false, true) < 0) return;
      pages = Shown.ShownPage;
      page = WORD(pages / 2);
    }
    ready = FormatToPage(page, false, true) >= 0;
    // The caret in the middle of the page's middle line.
    std::vector<RecordHandle> lines;
    for (RecordHandle l = FirstPlacedLine(nullptr); l != kNoRecord;) {
      lines.push_back(l);
      RecordHandle next = LockLine(l)->next;
      UnlockLine(l, false);
      l = next;
    }
    if (lines.empty()) return;
    const LineRecord* middle = LockLine(lines[lines.size() / 2]);
    Selection.CaretParagraph = middle->paragraph;
    Selection.CaretOffset = WORD(middle->start + middle->length / 2);
    UnlockLine(lines[lines.size() / 2], false);
    ready = ready && ShowCaretPage(Shown.ShownPage) >= 0 && Shown.ShownPage == page;
  }
  ~TypingDocument() {
    DiscardUndo(true);
    ResetReflow();
    FreeComposerState();
    FreePageDescription(Rec<PageLayout>(layout)->rightDescription);
    LocalFree(layout);
    Document.LayoutList = 0;
    DocumentText.MainTextHead = kNoRecord;
    EditSettings.UndoDepth = 0;
    ViewHooks = ViewChangeHooks{};
    prose.Close();
  }
};

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

double Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

// echo: the view echoes every key and the line is placed again later
// (every 50 keys, as a pause or a command would); otherwise every key
// places the lines at once: to the caret's, then the rest.
void TypeKeys(benchmark::State& state, std::size_t bytes, WORD page, bool echo) {
  TypingDocument doc(bytes, page);
  if (!doc.ready) {
    state.SkipWithError("the document could not be composed");
    return;
  }
  ReflowHooks = ReflowViewHooks{};
  if (echo) ReflowHooks.fastEcho = [](WORD, int) { return true; };
  std::vector<double> first, complete;
  const DWORD placed = Reflow.LinesPlaced, composed = Reflow.Recompositions;
  const WORD shown = Shown.ShownPage;
  for (auto _ : state) {
    for (int key = 0; key < 2000; ++key) {
      auto t0 = std::chrono::steady_clock::now();
      HandleTypedChar(BYTE("etaoin shrdlu"[key % 13]), 1);
      FlushTypingQueue();
      first.push_back(Since(t0));
      if (!echo) {
        RunReflowToEnd();
        complete.push_back(Since(t0));
      } else if (key % 50 == 49) {
        auto t1 = std::chrono::steady_clock::now();
        FlushReflow();
        complete.push_back(Since(t1));
      }
    }
  }
  ReflowHooks = ReflowViewHooks{};
  state.counters[echo ? "echo_median_us" : "caret_line_median_us"] = Percentile(first, 0.5);
  state.counters[echo ? "echo_p99_us" : "caret_line_p99_us"] = Percentile(first, 0.99);
  state.counters[echo ? "reflow_of_50_median_us" : "page_median_us"] = Percentile(complete, 0.5);
  state.counters[echo ? "reflow_of_50_p99_us" : "page_p99_us"] = Percentile(complete, 0.99);
  state.counters["lines_per_key"] = double(Reflow.LinesPlaced - placed) / 2000.0;
  state.counters["recomposed"] = double(Reflow.Recompositions - composed);
  state.counters["page"] = double(shown);
  if (doc.pages) state.counters["pages"] = double(doc.pages);
}

void BM_KeyToEcho(benchmark::State& state) { TypeKeys(state, bench_prose::kDocumentBytes, 150, true); }
void BM_KeyToReflowedPage(benchmark::State& state) { TypeKeys(state, bench_prose::kDocumentBytes, 150, false); }
void BM_KeyToEcho900Pages(benchmark::State& state) { TypeKeys(state, kLongDocumentBytes, 0, true); }
void BM_KeyToReflowedPage900Pages(benchmark::State& state) { TypeKeys(state, kLongDocumentBytes, 0, false); }

}  // namespace

BENCHMARK(BM_KeyToEcho)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyToReflowedPage)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyToEcho900Pages)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyToReflowedPage900Pages)->Iterations(1)->Unit(benchmark::kMillisecond);
