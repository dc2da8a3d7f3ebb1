// Frames dragged with the mouse over page 100 of the 1.3 MB prose in a
// layout window of 1000 x 800 at 100 %: twenty selected frames' outlines
// following 100 pointer moves, and the release of a frame that the text
// wraps around, which lays the page out again.
#include <benchmark/benchmark.h>

#include "engine/document.h"
#include "engine/framecreate.h"
#include "engine/framelists.h"
#include "engine/pageframes.h"
#include "engine/paginate.h"
#include "engine/shown.h"
#include "engine/tfp.h"
#include "platform/window.h"
#include "prose_layout_window.h"
#include "view/caret.h"
#include "view/framedrag.h"
#include "view/mapping.h"
#include "view/scroll.h"
#include "view/viewstate.h"

namespace {

// A document window open on page 100 with a grid of frames on it, taken down in reverse. The
// destructor body runs before the base class's destructor, so the drag, the selection and the
// frames are gone before the window and document they belong to. It also runs when Open has failed
// halfway, and then frees the frames already linked.
struct FramedView : bench_prose::ProseLayoutWindow {
  bool Open(int frames) {
    if (!OpenDocument()) return false;
    OpenWindow();
    InstallCaretHooks();
    InstallFrameInputHooks();
    FormatToPage(100, false, true);
    SetZoom(kZoomStandard);
    for (int i = 0; i < frames; ++i) {
      // Five frames to a row, each 1400 by 1800, with gaps of 400 across and 600 down, so none
      // overlap. Frame 7 falls in column 2, row 1, at (5400, 4200).
      short x = short(1800 + (i % 5) * 1800), y = short(1800 + (i / 5) * 2400);
      HLOCAL h = InitNewFrame(Shown.ShownPage, x, y, short(x + 1400), short(y + 1800));
      if (!h) return false;
      LinkFrame(h, 1);
    }
    // The page was composed before the frames were linked, so it is composed again with them; the
    // window is then painted here rather than inside the timing.
    FormatToPage(Shown.ShownPage, false, true);
    UpdateWindow(View.LayoutWindow);
    return true;
  }
  ~FramedView() {
    ResetFrameDrag();
    ClearFrameSelection();
    PageFrame.SelectedFrameCount = 0;
    // The head of the list is read anew each round, so the loop ends only because UnlinkPageFrame
    // takes the frame out before it is freed.
    while (HLOCAL h = Document.PageFrames) {
      UnlinkPageFrame(h);
      FreeFrame(h);
    }
  }
};

POINT At(int x, int y) { return PageToClient(x, y); }

void BM_TwentyOutlinesFollowThePointer(benchmark::State& state) {
  FramedView view;
  if (!view.Open(20)) {
    state.SkipWithError("the swap store library cannot be loaded");
    return;
  }
  HDC dc = GetViewDC();
  for (HLOCAL h = Document.PageFrames; h; h = Rec<FrameRecord>(h)->next) SelectFrame(h);
  // A point inside the first frame, which spans 1800 to 3200 across and 1800 to 3600 down.
  POINT press = At(2500, 2700);
  DWORD time = 10000;
  for (auto _ : state) {
    state.PauseTiming();
    PickFrameAtPoint(dc, press, false);
    BeginFrameDrag(dc, press, time, false);
    time += 1000;
    state.ResumeTiming();
    // Each move goes one pixel right, and one down on every second move, ending at (100, 50) from
    // the press.
    for (int i = 1; i <= 100; ++i) TrackFrameDrag(dc, POINT{press.x + i, press.y + i / 2}, time + DWORD(i));
    state.PauseTiming();
    // Back where it was pressed: a click, nothing moved.
    EndFrameDrag(dc, press, time + 200);
    state.ResumeTiming();
  }
  // Rate and invert together give seconds per move, from 100 moves an iteration.
  state.counters["per move"] =
      benchmark::Counter(100.0 * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ReleaseOfAWrappedFrame(benchmark::State& state) {
  FramedView view;
  if (!view.Open(1)) {
    state.SkipWithError("the swap store library cannot be loaded");
    return;
  }
  HDC dc = GetViewDC();
  DWORD time = 10000;
  int direction = 1;
  for (auto _ : state) {
    state.PauseTiming();
    // The frame's place is read in each iteration, because the release before may have moved it.
    const FrameRecord& f = *Rec<FrameRecord>(Document.PageFrames);
    POINT press = At((f.left + f.right) / 2, (f.top + f.bottom) / 2);
    POINT to{press.x + direction * 96, press.y + direction * 48};
    // Turning the offset round each time keeps the frame from wandering off the page over many
    // iterations.
    direction = -direction;
    PickFrameAtPoint(dc, press, false);
    BeginFrameDrag(dc, press, time, false);
    TrackFrameDrag(dc, to, time + 500);
    time += 1000;
    state.ResumeTiming();
    // Only the release is timed; the press and the single move to the same point come before it.
    EndFrameDrag(dc, to, time);
  }
}

}  // namespace

BENCHMARK(BM_TwentyOutlinesFollowThePointer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReleaseOfAWrappedFrame)->Unit(benchmark::kMillisecond);
