// Metafiles that set a viewport of their own, painted into a frame away
// from the canvas's corner: each is the picture that the same drawing
// made with its window alone gives, in the frame and nowhere else.
#include <algorithm>
#include <cstring>
#include <functional>

#include "picture_host.h"
#include "platform/metafile.h"

namespace {

using host::Canvas;
using host::Frame;

// A placeable file of 1000 x 1000 units, 1000 to the inch, of what draw
// records after the mapping.
std::vector<BYTE> PlaceableOf(const std::function<void(HDC)>& map) {
  HDC meta = CreateMetaFile(nullptr);
  SetMapMode(meta, MM_ANISOTROPIC);
  map(meta);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
  SelectObject(meta, GetStockObject(NULL_PEN));
  SelectObject(meta, red);
  Rectangle(meta, 0, 0, 501, 1001);  // the left half
  SelectObject(meta, blue);
  Rectangle(meta, 500, 0, 1001, 301);  // the right's first three tenths
  SelectObject(meta, GetStockObject(WHITE_BRUSH));
  DeleteObject(red);
  DeleteObject(blue);
  HMETAFILE mf = CloseMetaFile(meta);
  LONG n = GdiGetMetaFileBits(mf, nullptr, 0);
  std::vector<BYTE> bits(static_cast<size_t>(n));
  GdiGetMetaFileBits(mf, bits.data(), n);
  DeleteMetaFile(mf);
  PLACEABLEHEADER p{PLACEABLE_KEY, 0, 0, 0, 1000, 1000, 1000, 0, 0};
  p.checksum = GdiPlaceableChecksum(&p);
  // The file made at its whole size: the header, then the records.
  std::vector<BYTE> out(sizeof p + bits.size());
  std::memcpy(out.data(), &p, sizeof p);
  std::copy(bits.begin(), bits.end(), out.begin() + sizeof p);
  return out;
}

class WmfViewport : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(lib.Loaded()); }
  void TearDown() override {
    for (HGLOBAL h : handles) {
      lib.terminate(h);
      GlobalFree(h);
    }
  }
  // The picture painted into a frame of 160 x 120 pixels at 20, 15.
  void Paint(const std::vector<BYTE>& bytes, Canvas& canvas) {
    host::g_stream.path = root.Work("pic.raz");
    host::WriteFile(host::g_stream.path, bytes);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
    handles.push_back(h);
    ASSERT_EQ(lib.activate(h, kSourceStream, &host::kProcs), kPicOk);
    ASSERT_EQ(lib.paint(h, canvas.dc, canvas.dc, Frame(20, 15, 160, 120)), kPicOk);
  }
  host::Root root;
  host::Library lib{"VLMWMF.DLL"};
  std::vector<HGLOBAL> handles;
};

TEST_F(WmfViewport, AViewportOfItsOwnIsFittedIntoTheFrame) {
  // Window 0,0 - 1000,1000 with y down, as the frame takes it.
  auto windowAlone = [](HDC dc) {
    SetWindowOrg(dc, 0, 0);
    SetWindowExt(dc, 1000, 1000);
  };
  const struct {
    const char* what;
    std::function<void(HDC)> own, same;
  } kCases[] = {
      {"a viewport at its device's corner, of its device's pixels",
       [](HDC dc) {
         SetWindowExt(dc, 1000, 1000);
         SetViewportOrg(dc, 0, 0);
         SetViewportExt(dc, 40, 40);
       },
       windowAlone},
      {"turned over by its viewport",
       [](HDC dc) {
         SetWindowExt(dc, 1000, 1000);
         SetViewportOrg(dc, 0, 40);
         SetViewportExt(dc, 40, -40);
       },
       [](HDC dc) {
         SetWindowOrg(dc, 0, 1000);
         SetWindowExt(dc, 1000, -1000);
       }},
      {"moved a tenth by its viewport's origin",
       [](HDC dc) {
         SetWindowExt(dc, 1000, 1000);
         SetViewportExt(dc, 200, 200);
         SetViewportOrg(dc, 20, 0);
       },
       [](HDC dc) {
         SetWindowOrg(dc, -100, 0);
         SetWindowExt(dc, 1000, 1000);
       }},
      {"moved by offsets of its window's units",
       [](HDC dc) {
         SetWindowExt(dc, 1000, 1000);
         OffsetViewportOrg(dc, 100, 0);
       },
       [](HDC dc) {
         SetWindowOrg(dc, -100, 0);
         SetWindowExt(dc, 1000, 1000);
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Canvas own(200, 150), same(200, 150);
    Paint(PlaceableOf(c.own), own);
    Paint(PlaceableOf(c.same), same);
    EXPECT_EQ(host::Differences(own, same), 0);
    auto px = own.Pixels();
    EXPECT_GT(std::count(px.begin(), px.end(), host::Px(RGB(255, 0, 0))), 160 * 120 / 3);
    // Nothing outside the frame.
    int outside = 0;
    for (int y = 0; y < 150; ++y)
      for (int x = 0; x < 200; ++x)
        outside += (x < 20 || x >= 180 || y < 15 || y >= 135) && px[static_cast<size_t>(y) * 200 + x] != 0xFFFFFFu;
    EXPECT_EQ(outside, 0);
  }
}

}  // namespace
