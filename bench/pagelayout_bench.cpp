// Page Layout's margins changed on the composed prose document (about 900
// Letter pages): the edit's copies made, the change found and planned, the
// layout installed and the page table cut back to the run's start, and the
// first page shown composed again.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/document.h"
#include "engine/formatdev.h"
#include "engine/layoutedit.h"
#include "engine/pagecolumns.h"
#include "engine/paginate.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "platform/memory.h"
#include "prose_document.h"

namespace {

using BenchDocument = bench_prose::LaidOutProse;

void BM_PageLayoutMarginsToTheFirstPageRecomposed(benchmark::State& state) {
  BenchDocument doc;
  if (!doc.ready) {
    state.SkipWithError("the swap store library cannot be loaded");
    return;
  }
  if (FormatToPage(kComposeToEnd, false, false) != 2) {
    state.SkipWithError("the document was not composed to its end");
    return;
  }
  WORD pages = Pagination.PageTableCount;
  WORD margin = 1440;
  for (auto _ : state) {
    LayoutCopies copies;
    if (BeginLayoutEdit(doc.layout, &copies) != LayoutEditStatus::Ready) {
      state.SkipWithError("no copies");
      return;
    }
    margin = margin == 1440 ? 1800 : 1440;
    PageDescription* d = Rec<PageDescription>(Rec<PageLayout>(copies.edited)->rightDescription);
    ApplySideMargins(d, margin, d->rightMargin, 15);
    LayoutApplyContext context;
    context.shownPage = 1;
    LayoutApplyPlan plan = LayoutEditChanged(copies) ? PlanLayoutApply(copies, context) : LayoutApplyPlan{};
    InstallEditedLayout(&copies);
    TruncatePageTable(WORD(plan.restartPage ? plan.restartPage - 1 : 0));
    // The shown page laid out anew, as the view's reformat does.
    if (FormatToPage(1, false, true) < 0) state.SkipWithError("page 1 was not composed");
  }
  state.counters["pages"] = double(pages);
}

}  // namespace

// The first run starts from the whole document composed; each edit
// recomposes from page 1 (the standard layout's run).
BENCHMARK(BM_PageLayoutMarginsToTheFirstPageRecomposed)->Unit(benchmark::kMillisecond)->Iterations(20);
