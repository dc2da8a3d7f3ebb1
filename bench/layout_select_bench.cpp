// Selecting in the layout window over the 1.3 MB prose on page 100: a drag
// down the page and back, each move through the hit test and the
// incremental inversion; and the Down key held with Shift and without,
// each key moving the caret a line and the highlight with it.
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
#include "view/caret.h"
#include "view/layoutwnd.h"
#include "view/mapping.h"
#include "view/navkeys.h"
#include "view/scroll.h"
#include "view/select.h"
#include "view/viewstate.h"

namespace {

// The prose on page 100 in a layout window of 1000 x 800 pixels at 100 %.
struct SelectingView : bench_prose::ProseLayoutWindow {
  bool Open() {
    if (!OpenDocument()) return false;
    OpenWindow();
    InstallCaretHooks();
    InstallSelectionHooks();
    FormatToPage(100, false, true);
    SetZoom(kZoomStandard);
    UpdateWindow(View.LayoutWindow);
    return true;
  }
  ~SelectingView() {
    ResetHighlight();
    ResetSelection();
  }
};

void BM_DragDownThePageAndBack(benchmark::State& state) {
  SelectingView view;
  if (!view.Open()) {
    state.SkipWithError("the swap store library cannot be loaded");
    return;
  }
  int moves = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ClearSelectionHighlight(false);
    SetCaretFromPoint(POINT{200, 40});
    CollapseSelection();
    UpdateWindow(View.LayoutWindow);
    state.ResumeTiming();
    moves = 0;
    for (int y = 40; y < 760; y += 12, ++moves) DragSelectTo(POINT{200 + (y % 300), y});
    for (int y = 760; y > 40; y -= 12, ++moves) DragSelectTo(POINT{500 - (y % 300), y});
  }
  state.counters["moves"] = moves;
  state.counters["per move"] =
      benchmark::Counter(double(moves) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DownKeyHeld(benchmark::State& state) {
  SelectingView view;
  if (!view.Open()) {
    state.SkipWithError("the swap store library cannot be loaded");
    return;
  }
  const bool shift = state.range(0);
  BYTE keys[256] = {};
  if (shift) keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  for (auto _ : state) {
    state.PauseTiming();
    ClearSelectionHighlight(false);
    FormatToPage(100, false, false);
    SetCaretFromPoint(POINT{200, 40});
    CollapseSelection();
    UpdateWindow(View.LayoutWindow);
    state.ResumeTiming();
    for (int i = 0; i < 30; ++i) HandleLayoutNavigationKey(VK_DOWN, 1, false);
  }
  BYTE none[256] = {};
  SetKeyboardState(none);
}

}  // namespace

BENCHMARK(BM_DragDownThePageAndBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DownKeyHeld)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
