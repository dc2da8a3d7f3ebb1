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

#include "docfile/pictures.h"
#include "engine/document.h"
#include "engine/paginate.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "platform/module.h"
#include "platform/user.h"
#include "prose_document.h"
#include "view/framepaint.h"
#include "view/mapping.h"
#include "view/pagepaint.h"
#include "view/pichost.h"
#include "view/viewstate.h"

namespace {

namespace fs = std::filesystem;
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
  bench_prose::ProseDocument prose;
  HDC dc = 0;
  HBITMAP bitmap = 0;
  HGDIOBJ old = 0;
  HLOCAL frame = 0;
  bool ok = false;

  Import() {
    if (!prose.Open(false)) return;
    fs::path dir = prose.root->dir();
    std::ofstream(dir / "root" / "WINDOWS" / "WIN.INI", std::ios::app)
        << "[VLMVISD]\nmeta=VLMWMF.DLL,.WMF,CF_METAFILEPICT\n[Velmora]\nvlmfilter01=JPEG Picture,B,.JPG,vl_jpeg.flt\n";
    fs::create_directories(dir / "prog");
    for (const auto& e : fs::directory_iterator(VLM_PROGRAM_DIR))
      if (e.path().filename() != kRegistryCacheName) fs::create_symlink(e.path(), dir / "prog" / e.path().filename());
    SetProgramDirectory((dir / "prog").string());
    fs::create_directories(dir / "root" / "PICS");
    std::vector<unsigned char> jpeg = Photograph();
    std::ofstream(dir / "root" / "PICS" / "PHOTO.JPG", std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    InitPictureObjects();
    InstallFramePictureHooks();
    DocumentText.MainTextHead = prose.head;
    DocumentText.CurrentStream = &DocumentText.MainTextHead;
    HLOCAL layout = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(PageLayout));
    Rec<PageLayout>(layout)->options = kLayoutOneDescription;
    Rec<PageLayout>(layout)->rightDescription = NewPageDescription(15840, 12240, 1440, 1440, 1440, 1440);
    Document.LayoutList = layout;
    frame = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(FrameRecord));
    FrameRecord& f = *Rec<FrameRecord>(frame);
    f.page = 1;
    f.flags = kFrameText;
    f.left = 1440, f.top = 1440, f.right = 1440 + 8640, f.bottom = 1440 + 6480;
    f.backgroundColor = 0xFFFFFF;
    f.text = f.strings = kNoRecord;
    Document.PageFrames = frame;
    InstallFormatHost();
    HDC screen = GetDC(0);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
    ReleaseDC(0, screen);
    old = SelectObject(dc, bitmap);
    View.ClientWidth = kWidth;
    View.ClientHeight = kHeight;
    SetViewMapping(dc);
    SetZoom(kZoomStandard);
    SetViewMapping(dc);
    ok = FormatToPage(1, false, false) >= 0;
  }
  ~Import() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    while (Document.PageFrames) {
      HLOCAL h = Document.PageFrames;
      Document.PageFrames = Rec<FrameRecord>(h)->next;
      FreeFrame(h);
    }
    ExitPictureObjects();
    FreeComposerState();
    FreePageLayout(Document.LayoutList);
    Document.LayoutList = 0;
    ResetView();
    SetProgramDirectory(VLM_PROGRAM_DIR);
  }
  bool ImportAndShow() {
    if (InsertPictureFile(frame, "C:\\PICS\\PHOTO.JPG", ".JPG", false) != 1) return false;
    ApplyScrollOrigin(dc);
    RECT client{0, 0, kWidth, kHeight};
    EraseViewBackground(dc, client);
    ::PaintPage(dc, client);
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
