// Paints one full page of the 1.3 MB prose on a memory DC of the screen,
// background and every line, at 100 % and at Full Page, composed on the
// PostScript printer as the view shows it with Display As Printed; with
// the lines' screen widths kept, and measured again as after a zoom.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/charfont.h"
#include "engine/document.h"
#include "engine/linerec.h"
#include "engine/paginate.h"
#include "engine/pools.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "platform/user.h"
#include "prose_document.h"
#include "view/mapping.h"
#include "view/pagepaint.h"
#include "view/viewstate.h"

namespace {

void BM_PaintFullPage(benchmark::State& state) {
  bench_prose::ProseDocument prose;
  if (!prose.Open(false)) {
    state.SkipWithError("the swap store library cannot be loaded");
    return;
  }
  DocumentText.MainTextHead = prose.head;
  DocumentText.CurrentStream = &DocumentText.MainTextHead;
  HLOCAL layout = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(PageLayout));
  Rec<PageLayout>(layout)->options = kLayoutOneDescription;
  Rec<PageLayout>(layout)->rightDescription = NewPageDescription(15840, 12240, 1440, 1440, 1440, 1440);
  Document.LayoutList = layout;
  // A page from the middle: full of text.
  FormatToPage(100, false, false);
  InstallFormatHost();
  constexpr int kWidth = 1000, kHeight = 1200;
  HDC screen = GetDC(0);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
  ReleaseDC(0, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  View.ClientWidth = kWidth;
  View.ClientHeight = kHeight;
  SetViewMapping(dc);
  SetZoom(WORD(state.range(0)));
  SetViewMapping(dc);
  RECT client{0, 0, kWidth, kHeight};
  for (auto _ : state) {
    // The first paint at a scale measures every line on the screen.
    if (state.range(1))
      for (HLOCAL r = FlowRects.PageTfpList; r; r = TfpOf(r)->next)
        for (RecordHandle l = TfpOf(r)->firstLine; l != kNoRecord;) {
          LineRecord* line = LockLine(l);
          for (TabSegment* s = &line->firstSegment; s; s = NextSegment(s)) s->displayWidth = kNotMeasured;
          RecordHandle next = line->next;
          UnlockLine(l, true);
          if (l == TfpOf(r)->lastLine) break;
          l = next;
        }
    EraseViewBackground(dc, client);
    PaintPage(dc, client);
  }
  // What was painted: the pixels that are neither paper nor margin.
  std::vector<DWORD> pixels(std::size_t(kWidth) * kHeight);
  GetBitmapBits(bitmap, LONG(pixels.size() * 4), pixels.data());
  double ink = 0;
  for (DWORD p : pixels) ink += (p & 0xFFFFFF) == 0;
  state.counters["black_pixels"] = ink;
  state.counters["page"] = double(Shown.ShownPage);
  state.counters["scale"] = double(View.Scale);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ResetView();
  ResetFormatDeviceHost();
  FreeComposerState();
  FreePageDescription(Rec<PageLayout>(layout)->rightDescription);
  LocalFree(layout);
  Document.LayoutList = 0;
  DocumentText.MainTextHead = kNoRecord;
  prose.Close();
}

}  // namespace

// Second argument 1: every line measured again, as the first paint after
// a zoom does.
BENCHMARK(BM_PaintFullPage)
    ->Args({kZoomStandard, 0})
    ->Args({kZoomFullPage, 0})
    ->Args({kZoomStandard, 1})
    ->Args({kZoomFullPage, 1})
    ->Unit(benchmark::kMillisecond);
