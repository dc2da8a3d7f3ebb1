// Scrolling through 50 pages of the prose with a picture on every page:
// each page painted with its frame, first with the picture drawn by its
// library (activation, painting, snapshot), then again from the warm
// snapshot cache (one blit). The picture is a 640 x 480 24-bit bitmap
// shown by VLMPAINT.DLL; the page is 1000 x 1200 pixels at 100 %.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/shown.h"
#include "platform/profile.h"
#include "picture_view.h"
#include "view/pichost.h"

namespace {

constexpr int kPages = 50, kWidth = 1000, kHeight = 1200;

std::vector<char> Bitmap(int w, int h) {
  int row = (w * 24 + 15) / 16 * 2;
  std::vector<char> f = {'H', 'V'};
  auto word = [&](int v) { f.push_back(char(v & 0xFF)), f.push_back(char((v >> 8) & 0xFF)); };
  word(w), word(h), word(row);
  f.push_back(1), f.push_back(24);
  word(0), word(0), word(0x0A03);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < row; ++x) f.push_back(char((x * 7 + y * 3) & 0xFF));
  return f;
}

struct Scroll {
  bench_picture::PictureView view;
  std::vector<HLOCAL> frames;
  bool ok = false;

  Scroll() {
    if (!view.Open("[VLMVISD]\nb=VLMPAINT.DLL,.BMP,CF_BITMAP\n")) return;
    std::vector<char> bytes = Bitmap(640, 480);
    std::ofstream(view.Pictures() / "PIC.BMP", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    for (int page = 1; page <= kPages; ++page) {
      HLOCAL h = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(FrameRecord));
      FrameRecord& f = *Rec<FrameRecord>(h);
      f.page = WORD(page);
      f.flags = kFramePicture | kFrameBorder;
      f.left = 2880, f.top = 2880, f.right = 2880 + 640 * 15, f.bottom = 2880 + 480 * 15;
      f.borderSides = 1, f.borderStyle = 2, f.borderPosition = 3;
      f.backgroundColor = 0xFFFFFF;
      f.scaling = kScaleFit;
      f.percentage = 100;
      f.text = f.strings = kNoRecord;
      std::snprintf(f.sourceType, sizeof f.sourceType, ".BMP");
      f.pictureData = GlobalAlloc(GMEM_MOVEABLE, 0);
      SetFrameString(*Rec<FrameRecord>(h), kSourceFile, "C:\\PICS\\PIC.BMP");
      HLOCAL* link = &Document.PageFrames;
      while (*link) link = &Rec<FrameRecord>(*link)->next;
      *link = h;
      frames.push_back(h);
    }
    ok = view.Show(kWidth, kHeight, kPages);
  }
  void PaintPage(WORD page) {
    FormatToPage(page, false, false);
    view.Paint();
  }
};

void BM_ScrollWithPictures(benchmark::State& state) {
  Scroll s;
  if (!s.ok) {
    state.SkipWithError("the document could not be composed");
    return;
  }
  bool warm = state.range(0) != 0;
  // The pages composed once, and with a warm cache each picture drawn once.
  for (WORD page = 1; page <= kPages; ++page) s.PaintPage(page);
  WORD page = 1;
  for (auto _ : state) {
    if (!warm) DropPictureSnapshot(s.frames[page - 1]);
    s.PaintPage(page);
    page = WORD(page % kPages + 1);
  }
  state.counters["pages"] = kPages;
}
BENCHMARK(BM_ScrollWithPictures)->Arg(0)->Arg(1)->ArgNames({"warm"})->Unit(benchmark::kMillisecond);

}  // namespace
