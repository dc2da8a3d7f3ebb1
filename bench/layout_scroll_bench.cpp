// Scrolling the layout window over the 1.3 MB prose with the scroll bar's
// messages: Page Down from the first page to the last, each step composed
// where it reaches another page and painted; and 100 line steps down a
// dense page, each painted.
#include <benchmark/benchmark.h>

#include "engine/charfont.h"
#include "engine/document.h"
#include "engine/paginate.h"
#include "engine/pools.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "platform/message.h"
#include "platform/user.h"
#include "platform/window.h"
#include "prose_layout_window.h"
#include "view/layoutwnd.h"
#include "view/mapping.h"
#include "view/scroll.h"
#include "view/viewstate.h"

namespace {

// The prose in a layout window of 1000 x 800 pixels at 100 %.
struct ScrollingView : bench_prose::ProseLayoutWindow {
  bool Open() {
    if (!OpenDocument()) return false;
    FormatToPage(1, false, false);
    OpenWindow();
    SetZoom(kZoomStandard);
    UpdateWindow(View.LayoutWindow);
    return true;
  }
  void Step(WORD code) {
    SendMessage(View.LayoutWindow, WM_VSCROLL, code, 0);
    UpdateWindow(View.LayoutWindow);
  }
};

void BM_PageDownToTheEnd(benchmark::State& state) {
  ScrollingView view;
  if (!view.Open()) {
    state.SkipWithError("the swap store library cannot be loaded");
    return;
  }
  int steps = 0;
  WORD last = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // From the top of page 1 with the page table forgotten: every page is
    // composed on the way.
    TruncatePageTable(0);
    FormatToPage(1, false, true);
    view.Step(SB_TOP);
    state.ResumeTiming();
    steps = 0;
    for (;;) {
      WORD page = Shown.ShownPage;
      int y = View.OriginY;
      view.Step(SB_PAGEDOWN);
      ++steps;
      if (Shown.ShownPage == page && View.OriginY == y) break;
    }
    last = Shown.ShownPage;
  }
  state.counters["pages"] = last;
  state.counters["steps"] = steps;
}

void BM_HundredLinesDown(benchmark::State& state) {
  ScrollingView view;
  if (!view.Open()) {
    state.SkipWithError("the swap store library cannot be loaded");
    return;
  }
  FormatToPage(100, false, true);
  for (auto _ : state) {
    state.PauseTiming();
    view.Step(SB_TOP);
    FormatToPage(100, false, true);
    ResetScrollOrigin();
    UpdateWindow(View.LayoutWindow);
    state.ResumeTiming();
    for (int i = 0; i < 100; ++i) view.Step(SB_LINEDOWN);
  }
  state.counters["page"] = Shown.ShownPage;
}

}  // namespace

BENCHMARK(BM_PageDownToTheEnd)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_HundredLinesDown)->Unit(benchmark::kMillisecond);
