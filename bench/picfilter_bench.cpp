// A 4000 x 3000 JPEG photograph imported into a frame through its graphics
// import filter and shown: the file decoded, the metafile written with
// its placeable header into the frame's data file, the metafile library
// activated and the page painted with the picture fitted into its frame
// at 100 %. The aim is 300 ms from the import to the page shown.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picture_view.h"
#include "view/pichost.h"

namespace {

constexpr int kWidth = 1000, kHeight = 1200, kPhotoWidth = 4000, kPhotoHeight = 3000;

// A photograph-like picture: smooth gradients with some detail, as a
// camera's JPEG holds them.
std::vector<unsigned char> Photograph() {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = kPhotoWidth;
  info.image_height = kPhotoHeight;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 85, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(kPhotoWidth * 3);
  for (int y = 0; y < kPhotoHeight; ++y) {
    for (int x = 0; x < kPhotoWidth; ++x) {
      row[x * 3] = static_cast<unsigned char>(x * 255 / kPhotoWidth);
      row[x * 3 + 1] = static_cast<unsigned char>(y * 255 / kPhotoHeight);
      row[x * 3 + 2] = static_cast<unsigned char>(((x / 16) ^ (y / 16)) & 0xFF);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<unsigned char> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

struct Import {
  bench_picture::PictureView view;
  HLOCAL frame = 0;
  bool ok = false;

  Import() {
    if (!view.Open("[VLMVISD]\nmeta=VLMWMF.DLL,.WMF,CF_METAFILEPICT\n[Velmora]\nvlmfilter01=JPEG Picture,B,.JPG,vl_jpeg.flt\n"))
      return;
    std::vector<unsigned char> jpeg = Photograph();
    std::ofstream(view.Pictures() / "PHOTO.JPG", std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    frame = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(FrameRecord));
    FrameRecord& f = *Rec<FrameRecord>(frame);
    f.page = 1;
    f.flags = kFrameText;
    f.left = 1440, f.top = 1440, f.right = 1440 + 8640, f.bottom = 1440 + 6480;
    f.backgroundColor = 0xFFFFFF;
    f.text = f.strings = kNoRecord;
    Document.PageFrames = frame;
    ok = view.Show(kWidth, kHeight, 1);
  }
  bool ImportAndShow() {
    if (InsertPictureFile(frame, "C:\\PICS\\PHOTO.JPG", ".JPG", false) != 1) return false;
    view.Paint();
    return true;
  }
};

void BM_ImportPhotographAndShow(benchmark::State& state) {
  Import s;
  if (!s.ok) {
    state.SkipWithError("the document could not be composed");
    return;
  }
  for (auto _ : state)
    if (!s.ImportAndShow()) {
      state.SkipWithError("the photograph was not imported");
      return;
    }
}
BENCHMARK(BM_ImportPhotographAndShow)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
