// The prose document with pictures, shown on a memory bitmap as the
// picture benchmarks need it: a program directory of the run's own (no
// picture registry cache carried from run to run), the picture host up,
// one landscape page layout, and a layout view at the standard zoom
// painting into the bitmap. The page frames the benchmark links in are
// freed with it, and the next run composes afresh on a view of its own.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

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

namespace bench_picture {

struct PictureView {
  bench_prose::ProseDocument prose;
  HDC dc = 0;
  HBITMAP bitmap = 0;
  HGDIOBJ old = 0;
  int width = 0, height = 0;

  // The document opened with these WIN.INI lines added (picture types,
  // filters) and made the main text under its layout; false on failure.
  bool Open(const std::string& winIniLines) {
    namespace fs = std::filesystem;
    if (!prose.Open(false)) return false;
    fs::path dir = prose.root->dir();
    std::ofstream(dir / "root" / "WINDOWS" / "WIN.INI", std::ios::app) << winIniLines;
    fs::create_directories(dir / "prog");
    for (const auto& e : fs::directory_iterator(VLM_PROGRAM_DIR))
      if (e.path().filename() != kRegistryCacheName) fs::create_symlink(e.path(), dir / "prog" / e.path().filename());
    SetProgramDirectory((dir / "prog").string());
    fs::create_directories(dir / "root" / "PICS");
    InitPictureObjects();
    InstallFramePictureHooks();
    DocumentText.MainTextHead = prose.head;
    DocumentText.CurrentStream = &DocumentText.MainTextHead;
    HLOCAL layout = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(PageLayout));
    Rec<PageLayout>(layout)->options = kLayoutOneDescription;
    Rec<PageLayout>(layout)->rightDescription = NewPageDescription(15840, 12240, 1440, 1440, 1440, 1440);
    Document.LayoutList = layout;
    return true;
  }
  // The host folder of C:\PICS.
  std::filesystem::path Pictures() const { return prose.root->dir() / "root" / "PICS"; }
  // Once the frames are linked: the view on a w x h bitmap, the pages
  // composed up to page; false when they could not be.
  bool Show(int w, int h, WORD page) {
    width = w, height = h;
    InstallFormatHost();
    HDC screen = GetDC(0);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(0, screen);
    old = SelectObject(dc, bitmap);
    View.ClientWidth = w;
    View.ClientHeight = h;
    SetViewMapping(dc);
    SetZoom(kZoomStandard);
    SetViewMapping(dc);
    return FormatToPage(page, false, false) >= 0;
  }
  // The shown page painted whole, as the window paints it.
  void Paint() {
    ApplyScrollOrigin(dc);
    RECT client{0, 0, width, height};
    EraseViewBackground(dc, client);
    ::PaintPage(dc, client);
  }
  ~PictureView() {
    if (dc) {
      SelectObject(dc, old);
      DeleteObject(bitmap);
      DeleteDC(dc);
    }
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
};

}  // namespace bench_picture
