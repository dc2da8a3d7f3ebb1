// Keys typed into the layout window over the prose on page 150 (the 1.3 MB
// document) and on the middle page of the prose repeated to 4 MB: the time
// from the character to its echo on the window (the line formatted and
// painted), and to the lines placed again when typing pauses (every 20
// keys); median and 99th percentile of 2000 keys, with the share of keys
// echoed (a key that wraps its line is placed at once instead).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/changes.h"
#include "engine/paginate.h"
#include "engine/reflow.h"
#include "engine/shown.h"
#include "engine/typing.h"
#include "engine/undolevels.h"
#include "platform/user.h"
#include "prose_layout_window.h"
#include "view/caret.h"
#include "view/fastecho.h"
#include "view/mapping.h"
#include "view/scroll.h"
#include "view/select.h"
#include "view/viewstate.h"

namespace {

constexpr std::size_t kLongDocumentBytes = 4 * 1024 * 1024;

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

double Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

void TypeIntoTheWindow(benchmark::State& state, std::size_t bytes) {
  bench_prose::ProseLayoutWindow view;
  if (!view.prose.Open(false, bytes)) {
    state.SkipWithError("the swap store library cannot be loaded");
    return;
  }
  DocumentText.MainTextHead = view.prose.head;
  DocumentText.CurrentStream = &DocumentText.MainTextHead;
  CountDocumentBytes(view.prose.head);
  view.layout = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(PageLayout));
  Rec<PageLayout>(view.layout)->options = kLayoutOneDescription;
  Rec<PageLayout>(view.layout)->rightDescription = NewPageDescription(15840, 12240, 1440, 1440, 1440, 1440);
  Document.LayoutList = view.layout;
  view.OpenWindow();
  InstallCaretHooks();
  WORD page = 150;
  if (bytes > bench_prose::kDocumentBytes) {
    FormatToPage(kComposeToEnd, false, true);
    page = WORD(Shown.ShownPage / 2);
  }
  FormatToPage(page, false, true);
  SetZoom(kZoomStandard);
  UpdateWindow(View.LayoutWindow);
  EditSettings.UndoDepth = 4;
  BindLayoutReflow();
  ReflowHooks = ReflowViewHooks{};
  ReflowHooks.fastEcho = FastEcho;
  ReflowHooks.linesReplaced = [] { RecomputeCaretPosition(); };
  ReflowHooks.pageRecomposed = [] {
    RecomputeCaretPosition();
    InvalidateRect(View.LayoutWindow, nullptr, TRUE);
  };
  std::vector<double> echo, reflow;
  DWORD echoes = Reflow.EchoCount;
  for (auto _ : state) {
    for (int key = 0; key < 2000; ++key) {
      if (key % 20 == 0) {
        // A click in the middle of a line of the window's text.
        SetCaretFromPoint(POINT{300 + (key / 20) % 5 * 40, 120 + (key / 20) % 7 * 30});
        CollapseSelection();
      }
      auto t0 = std::chrono::steady_clock::now();
      HandleTypedChar(BYTE("etaoinshrdlu"[key % 12]), 1);
      FlushTypingQueue();
      echo.push_back(Since(t0));
      if (key % 20 == 19) {
        auto t1 = std::chrono::steady_clock::now();
        FlushReflow();
        UpdateWindow(View.LayoutWindow);
        reflow.push_back(Since(t1));
      }
    }
  }
  state.counters["key_to_window_median_us"] = Percentile(echo, 0.5);
  state.counters["key_to_window_p99_us"] = Percentile(echo, 0.99);
  state.counters["pause_reflow_median_us"] = Percentile(reflow, 0.5);
  state.counters["pause_reflow_p99_us"] = Percentile(reflow, 0.99);
  state.counters["echoed_share"] = double(Reflow.EchoCount - echoes) / 2000.0;
  state.counters["page"] = double(Shown.ShownPage);
  ReflowHooks = ReflowViewHooks{};
  DiscardUndo(true);
  ResetReflow();
  EditSettings.UndoDepth = 0;
  ViewHooks = ViewChangeHooks{};
}

void BM_EchoOnTheWindow(benchmark::State& state) { TypeIntoTheWindow(state, bench_prose::kDocumentBytes); }
void BM_EchoOnTheWindow900Pages(benchmark::State& state) { TypeIntoTheWindow(state, kLongDocumentBytes); }

}  // namespace

BENCHMARK(BM_EchoOnTheWindow)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EchoOnTheWindow900Pages)->Iterations(1)->Unit(benchmark::kMillisecond);
