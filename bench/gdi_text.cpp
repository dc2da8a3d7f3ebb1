// Text measuring and drawing at 10 points, on the screen and on a
// printer's information context, and the paint of a full page.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstring>

#include "platform/font.h"
#include "platform/gdisurface.h"
#include "platform/print.h"

namespace {

constexpr char kLine[] = "The quick brown fox jumps over the lazy dog, and then some more.";
// The terminating null is left out, which leaves 64 characters.
constexpr int kLength = sizeof kLine - 1;

// The view mapping at 100 %: twips, y up.
void ViewMapping(HDC dc) {
  // The mode comes first, because the fixed mapping modes ignore the extents. At 96 pixels per
  // inch 1440 units become 96 pixels, 15 to a pixel; the negative height turns y upwards.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExt(dc, 1440, -1440);
  SetViewportExt(dc, GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY));
}

// The height is in logical units, so it is 10 points (200 twips) only in a DC mapped to twips.
// Being negative, it asks for character height, not cell height.
HFONT TenPoint() { return CreateFont(-200, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Tms Rmn"); }

// The surface is declared before the DC because members are initialised in that order and the DC
// is made on the surface; the destructor goes the other way.
struct Window {
  cairo_surface_t* surface;
  HDC dc;
  Window(int w, int h)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h)), dc(GdiCreateSurfaceDC(surface, 0, 0, nullptr, 0)) {}
  ~Window() {
    GdiDeleteSurfaceDC(dc);
    cairo_surface_destroy(surface);
  }
};

void BM_MeasureScreen(benchmark::State& state) {
  Window w(800, 600);
  ViewMapping(w.dc);
  HFONT f = TenPoint();
  SelectObject(w.dc, f);
  for (auto _ : state) benchmark::DoNotOptimize(GetTextExtent(w.dc, kLine, kLength));
  // Items are characters here, so the reported rate is characters per second.
  state.SetItemsProcessed(state.iterations() * kLength);
  // The font must be out of the DC before it is deleted.
  SelectObject(w.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}
BENCHMARK(BM_MeasureScreen);

void BM_MeasurePrinterIC(benchmark::State& state) {
  // An information context can measure text but not draw, which is all this needs.
  HDC ic = CreateIC(kPostScriptDriver, "PostScript Printer", "FILE:", nullptr);
  SetMapMode(ic, MM_TWIPS);
  HFONT f = TenPoint();
  SelectObject(ic, f);
  for (auto _ : state) benchmark::DoNotOptimize(GetTextExtent(ic, kLine, kLength));
  state.SetItemsProcessed(state.iterations() * kLength);
  SelectObject(ic, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
  DeleteDC(ic);
}
BENCHMARK(BM_MeasurePrinterIC);

void BM_DrawScreen(benchmark::State& state) {
  Window w(800, 600);
  ViewMapping(w.dc);
  HFONT f = TenPoint();
  SelectObject(w.dc, f);
  SetBkMode(w.dc, TRANSPARENT);
  // The same line is drawn over itself, one inch below the top; the transparent mode leaves the
  // background unfilled.
  for (auto _ : state) TextOut(w.dc, 144, -1440, kLine, kLength);
  state.SetItemsProcessed(state.iterations() * kLength);
  SelectObject(w.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}
BENCHMARK(BM_DrawScreen);

// A letter-size page at 96 pixels per inch: paper, margins, 50 lines of
// justified text, a ruled box and a selection inverted.
void BM_FullPagePaint(benchmark::State& state) {
  Window w(816, 1056);
  HFONT f = TenPoint();
  for (auto _ : state) {
    // The saved state brings back the mapping at the end of each iteration, so every page starts
    // from the same DC.
    SaveDC(w.dc);
    ViewMapping(w.dc);
    RECT page{0, 0, 12240, -15840};
    FillRect(w.dc, &page, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ old = SelectObject(w.dc, f);
    SetBkMode(w.dc, TRANSPARENT);
    // Measured before any justification is set, so this is the line's plain width.
    int natural = LOWORD(GetTextExtent(w.dc, kLine, kLength));
    for (int line = 0; line < 50; ++line) {
      // The line has 12 spaces, which share what is missing to 8640 twips (6 inches). Setting zero
      // afterwards also clears the rounding error carried between calls.
      SetTextJustification(w.dc, 8640 - natural, 12);
      TextOut(w.dc, 1800, -1440 - line * 260, kLine, kLength);
      SetTextJustification(w.dc, 0, 0);
    }
    // Without the null brush Rectangle would fill its inside and cover the text. The last line
    // starts at -14180, above the box's bottom edge at -14600.
    SelectObject(w.dc, GetStockObject(NULL_BRUSH));
    Rectangle(w.dc, 1700, -1300, 10540, -14600);
    SelectObject(w.dc, old);
    RECT sel{1800, -2000, 6000, -2400};
    InvertRect(w.dc, &sel);
    RestoreDC(w.dc, -1);
  }
  // One item is one whole page.
  state.SetItemsProcessed(state.iterations());
  DeleteObject(f);
}
BENCHMARK(BM_FullPagePaint);

}  // namespace
