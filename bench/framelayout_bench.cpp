// Frame Layout's widest change: a frame on page 100 of the prose document
// (Letter, one-inch margins) made Repeat All Pages and back, each change
// cutting the page table to the layout's run and composing the pages up
// to the shown one again; beside it, composing the first 100 pages of
// the same document afresh.
#include <benchmark/benchmark.h>

#include "engine/document.h"
#include "engine/framecreate.h"
#include "engine/framelists.h"
#include "engine/frameplace.h"
#include "engine/paginate.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "engine/formatdev.h"
#include "prose_document.h"

namespace {

constexpr WORD kShownPage = 100;

// The laid-out prose; the frames the benchmark made go before it.
struct BenchDocument : bench_prose::LaidOutProse {
  ~BenchDocument() {
    if (!ready) return;
    ClearFrameSelection();
    while (Document.PageFrames) {
      HLOCAL h = Document.PageFrames;
      UnlinkPageFrame(h);
      FreeFrame(h);
    }
    while (HLOCAL h = Rec<PageLayout>(layout)->frames) {
      Rec<PageLayout>(layout)->frames = Rec<FrameRecord>(h)->next;
      FreeFrame(h);
    }
  }
};

void BM_FrameLayoutRepeatAllPagesOnPage100(benchmark::State& state) {
  BenchDocument doc;
  if (!doc.ready) {
    state.SkipWithError("the swap store library cannot be loaded");
    return;
  }
  if (FormatToPage(200, false, false) < 1 || FormatToPage(kShownPage, false, false) < 1) {
    state.SkipWithError("the document has fewer than 200 pages");
    return;
  }
  HLOCAL frame = InitNewFrame(kShownPage, 3000, 4000, 7000, 7000);
  LinkFrame(frame, 1);
  SelectFrame(frame);
  int kind = 0;
  for (auto _ : state) {
    // Repeating, then placed again: each way is the same kind of change.
    HLOCAL copy = NewFrameLayoutCopy(frame);
    Rec<FrameRecord>(copy)->flags ^= kFrameRepeating;
    ApplyFrameLayout(frame, copy, &kind);
  }
  if (kind != kRelayLayoutRun || Shown.ShownPage != kShownPage) state.SkipWithError("the change did not recompose the run");
  state.counters["pages"] = double(kShownPage);
}

void BM_Compose100PagesAfresh(benchmark::State& state) {
  BenchDocument doc;
  if (!doc.ready) {
    state.SkipWithError("the swap store library cannot be loaded");
    return;
  }
  int result = 0;
  for (auto _ : state) {
    // As compose_bench starts a document: nothing of the pages kept.
    FreeComposerState();
    result = FormatToPage(kShownPage, false, false);
  }
  if (result < 1 || Shown.ShownPage != kShownPage) state.SkipWithError("page 100 was not composed");
  state.counters["pages"] = double(kShownPage);
}

}  // namespace

BENCHMARK(BM_FrameLayoutRepeatAllPagesOnPage100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compose100PagesAfresh)->Unit(benchmark::kMillisecond);
