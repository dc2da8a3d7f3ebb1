// Keys typed into the middle of the 1.3 MB prose document (several
// hundred pages) shown in the layout view: the time from the character
// message to the text changed and the echo handed to the view, and to the
// reflowed page; median and 99th percentile of 2000 keys. Undo records
// every key, as in the program.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "engine/changes.h"
#include "engine/document.h"
#include "engine/paginate.h"
#include "engine/reflow.h"
#include "engine/streams.h"
#include "engine/typing.h"
#include "engine/undolevels.h"
#include "prose_document.h"

namespace {

struct TypingDocument {
  bench_prose::ProseDocument prose;
  HLOCAL layout = 0;
  bool ready = false;
  TypingDocument() {
    if (!prose.Open(false)) return;
    DocumentText.MainTextHead = prose.head;
    DocumentText.CurrentStream = &DocumentText.MainTextHead;
    layout = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(PageLayout));
    Rec<PageLayout>(layout)->options = kLayoutOneDescription;
    Rec<PageLayout>(layout)->rightDescription = NewPageDescription(15840, 12240, 1440, 1440, 1440, 1440);
    Document.LayoutList = layout;
    EditSettings.UndoDepth = 4;
    BindLayoutReflow();
    ready = FormatToPage(150, false, true) >= 0;
    // The caret in the middle of the page's text.
    const PageRecord* start = PageEntry(148);
    Selection.CaretParagraph = start->mainParagraph;
    Selection.CaretOffset = WORD(start->mainOffset + start->mainLength / 2);
    ready = ready && ShowCaretPage(Shown.ShownPage) >= 0;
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

// echo: the view echoes every key and the line is reformatted later (the
// time to the echo); otherwise every key reflows the page at once.
void TypeKeys(benchmark::State& state, bool echo) {
  TypingDocument doc;
  if (!doc.ready) {
    state.SkipWithError("the document could not be composed");
    return;
  }
  ReflowHooks.fastEcho = nullptr;
  if (echo) ReflowHooks.fastEcho = [](WORD, int, int) { return true; };
  std::vector<double> times;
  for (auto _ : state) {
    for (int key = 0; key < 2000; ++key) {
      auto t0 = std::chrono::steady_clock::now();
      HandleTypedChar(BYTE("etaoin shrdlu"[key % 13]), 1);
      FlushTypingQueue();
      times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
      if (echo && key % 50 == 49) FlushReflow();
    }
  }
  ReflowHooks = ReflowViewHooks{};
  state.counters["median_us"] = Percentile(times, 0.5);
  state.counters["p99_us"] = Percentile(times, 0.99);
  state.counters["page"] = double(Shown.ShownPage);
}

void BM_KeyToEcho(benchmark::State& state) { TypeKeys(state, true); }
void BM_KeyToReflowedPage(benchmark::State& state) { TypeKeys(state, false); }

}  // namespace

BENCHMARK(BM_KeyToEcho)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyToReflowedPage)->Iterations(1)->Unit(benchmark::kMillisecond);
