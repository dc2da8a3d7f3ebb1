// Picture frames on a composed page for the picture host's and the frame
// painter's tests: a program directory of the test's own (the registry's
// cache stays the test's), picture types for the three libraries, a
// failing and a missing one, and data files of each library's own format.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "docfile/docfile.h"
#include "docfile/hooks.h"
#include "docfile/pictures.h"
#include "engine/colrules.h"
#include "engine/framelists.h"
#include "engine/streams.h"
#include "platform/gdi.h"
#include "record_states.h"
#include "services/launcher.h"
#include "services/messages.h"
#include "view/framepaint.h"
#include "view/pichost.h"
#include "view_page_fixture.h"

namespace picframes {

namespace fs = std::filesystem;

// Little-endian byte builder for the pictures' data files.
struct Bytes {
  std::vector<BYTE> b;
  Bytes& W(int v) {
    b.push_back(BYTE(v & 0xFF));
    b.push_back(BYTE((v >> 8) & 0xFF));
    return *this;
  }
  Bytes& B(int v) {
    b.push_back(BYTE(v));
    return *this;
  }
  Bytes& D(DWORD v) { return W(int(v & 0xFFFF)).W(int(v >> 16)); }
  Bytes& Zeros(int n) {
    b.insert(b.end(), std::size_t(n), 0);
    return *this;
  }
  Bytes& Add(const std::vector<BYTE>& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
};

// The bitmap library's data file: "HV", a 24-bit picture of w x h.
inline std::vector<BYTE> BitmapData(int w, int h, const std::function<COLORREF(int, int)>& pixel) {
  int row = (w * 24 + 15) / 16 * 2;
  Bytes x;
  x.B('H').B('V').W(w).W(h).W(row).B(1).B(24).W(0).W(0).W(0x0A03);
  for (int y = 0; y < h; ++y) {
    std::vector<BYTE> line(std::size_t(row), 0);
    for (int i = 0; i < w; ++i) {
      COLORREF c = pixel(i, y);
      line[std::size_t(i) * 3] = GetBValue(c);
      line[std::size_t(i) * 3 + 1] = GetGValue(c);
      line[std::size_t(i) * 3 + 2] = GetRValue(c);
    }
    x.Add(line);
  }
  return x.b;
}

// The drawing library's data file: a rectangle and an oval.
inline std::vector<BYTE> DrawingData() {
  auto box = [](int kind, int l, int t, int r, int b, COLORREF fore) {
    int size = 48;
    Bytes x;
    x.B(kind).B(0).W(size).W(l).W(t).W(r).W(b).W(0).W(0);
    x.W(l).W(t).W(r).W(b).B(20).B(0).D(0).D(fore).D(RGB(255, 255, 255)).B(5).Zeros(9);
    return x.b;
  };
  std::vector<BYTE> objects = Bytes().Add(box(6, 150, 150, 1500, 900, RGB(200, 0, 0))).Add(box(10, 1650, 150, 2700, 1050, RGB(0, 0, 200))).b;
  return Bytes().B('H').B('V').W(257).W(0).W(0).W(2).W(0).W(0).W(0).W(0).W(0).W(22).Add(objects).b;
}

inline const std::string kShapes = std::string(VLM_SOURCE_DIR) + "/platform/gdi/tests/fixtures/shapes.wmf";

inline std::vector<BYTE> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const fs::path& path, const std::vector<BYTE>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline constexpr char kPictureTypes[] =
    "[VLMVISD]\n"
    "bitmap=VLMPAINT.DLL,.BMP,CF_BITMAP\n"
    "meta=VLMWMF.DLL,.WMF,CF_METAFILEPICT\n"
    "drawing=VLMDRAW.DLL,.DRW\n"
    "failing=VLMTFAIL.DLL,.BAD\n"
    "missing=NOSUCH.DLL,.NON\n";

class FramePaintTest : public ViewPageTest {
 protected:
  void SetUp() override {
    ViewPageTest::SetUp();
    // A program directory of the test's own, so that the registry's cache
    // of one test is not read by another.
    program = dir / "prog";
    fs::create_directories(program);
    for (const auto& e : fs::directory_iterator(VLM_PROGRAM_DIR))
      if (e.path().filename() != kRegistryCacheName) fs::create_symlink(e.path(), program / e.path().filename());
    SetProgramDirectory(program.string());
    fs::create_directories(dir / "root" / "PICS");
    WinIni(kPictureTypes);
    ResetPictureHost();
    InitPictureObjects();
    InstallDocfileHooks();
    InstallViewHooks();
    Layout({{1440, 10800}});
    Text({"Short."});
    ASSERT_GE(FormatToPage(1, false, false), 0);
    DefaultBox.MessageCount = 0;
  }
  void TearDown() override {
    while (Document.PageFrames) {
      HLOCAL h = Document.PageFrames;
      UnlinkPageFrame(h);
      FreeFrame(h);
    }
    ResetPictureHost();
    FreeFramePictureHook = nullptr;
    FrameHost = FrameHostHooks{};
    unsetenv("VLMTFAIL_CODE");
    unsetenv("VLMTFAIL_LOG");
    SetProgramDirectory(VLM_PROGRAM_DIR);
    ViewPageTest::TearDown();
  }
  // A picture frame on page 1 whose source is a file of C:\PICS.
  HLOCAL PictureFrame(short l, short t, short r, short b, const char* file, const std::vector<BYTE>& bytes,
                      const char* type) {
    WriteBytes(dir / "root" / "PICS" / file, bytes);
    HLOCAL h = PlaceFrame(1, l, t, r, b, kFramePicture);
    FrameRecord& f = *Rec<FrameRecord>(h);
    f.backgroundColor = RGB(255, 255, 255);
    f.scaling = kScaleFit;
    f.percentage = 100;
    std::snprintf(f.sourceType, sizeof f.sourceType, "%s", type);
    f.pictureData = GlobalAlloc(GMEM_MOVEABLE, 0);
    EXPECT_TRUE(SetFrameString(*Rec<FrameRecord>(h), kSourceFile, (std::string("C:\\PICS\\") + file).c_str()));
    return h;
  }
  // The view as the page painter paints it, frames last.
  void Paint(ScreenImage& image) {
    Zoom(image.dc, kZoomStandard);
    PaintView(image.dc);
  }
  // The same page without its frames.
  void PaintBare(ScreenImage& image) {
    HLOCAL frames = Document.PageFrames;
    ForcePageFrames(0);
    Paint(image);
    ForcePageFrames(frames);
  }
  // The page without frames, and the frame's picture painted straight by
  // its library from the same data.
  void PaintDirect(ScreenImage& image, HLOCAL frame, const char* library, const std::vector<BYTE>& bytes,
                   bool overPage = true) {
    if (overPage) {
      PaintBare(image);
    } else {
      PatBlt(image.dc, 0, 0, kClientWidth, kClientHeight, WHITENESS);
      Zoom(image.dc, kZoomStandard);
    }
    WriteBytes(dir / "root" / "PICS" / "DIRECT.DAT", bytes);
    HINSTANCE lib = LoadLibraryFromProgramDir(library);
    ASSERT_FALSE(ModuleLoadFailed(lib));
    PictureEntries e = BindPictureEntries(lib);
    e.init(kHostVersion);
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, 8);
    SetCurrentStream("C:\\PICS\\DIRECT.DAT");
    ASSERT_EQ(e.activate(data, kSourceStream, &PictureStreamProcs), kPicOk);
    FrameInfo info = FrameInfoOf(frame, image.dc);
    int saved = SaveDC(image.dc);
    IntersectClipRect(image.dc, info.interiorLeft, info.interiorTop, info.interiorRight, info.interiorBottom);
    EXPECT_EQ(e.paint(data, image.dc, image.dc, info), kPicOk);
    RestoreDC(image.dc, saved);
    e.terminate(data);
    GlobalFree(data);
    FreeLibrary(lib);
  }
  // Pixels differing inside the frame's rectangle, and those not white.
  struct Compared {
    int differing = 0, ink = 0;
  };
  Compared Compare(const ScreenImage& a, const ScreenImage& b, HLOCAL frame) {
    // Inside the border lines and margins: where the picture goes.
    RECT area;
    GetFrameInteriorRect(a.dc, frame, &area, 2);
    POINT p[2] = {{area.left, area.top}, {area.right, area.bottom}};
    LPtoDP(a.dc, p, 2);
    POINT p0 = p[0], p1 = p[1];
    std::vector<DWORD> pa = a.Pixels(), pb = b.Pixels();
    Compared c;
    for (int y = std::max(0, int(p0.y)); y < std::min(kClientHeight, int(p1.y)); ++y)
      for (int x = std::max(0, int(p0.x)); x < std::min(kClientWidth, int(p1.x)); ++x) {
        std::size_t i = std::size_t(y) * kClientWidth + x;
        c.differing += (pa[i] & 0xFFFFFF) != (pb[i] & 0xFFFFFF);
        c.ink += (pb[i] & 0xFFFFFF) != 0xFFFFFF;
      }
    return c;
  }
  std::string SnapshotName(HLOCAL frame) {
    char name[kFrameStringBytes];
    GetFrameString(*Rec<FrameRecord>(frame), kSnapshotFile, name, sizeof name);
    return name;
  }
  fs::path program;
};

inline std::vector<BYTE> Checks() {
  return BitmapData(64, 48, [](int x, int y) {
    return (x / 8 + y / 8) % 2 ? RGB(0, 0, 0) : x < 32 ? RGB(220, 40, 40) : RGB(40, 40, 220);
  });
}

}  // namespace picframes
