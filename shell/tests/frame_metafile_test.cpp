// A metafile picture that sets its own window and viewport, shown in its
// frame by the program: the picture fills the frame as one that leaves
// the viewport to the frame does.
#include <algorithm>
#include <filesystem>
#include <string>

#include "frames_fixture.h"
#include "platform/dospath.h"
#include "platform/metafile.h"

namespace {

// A red square over the metafile's whole window, which it maps onto a
// viewport of its own: 40 pixels of its device, at that device's corner.
void WriteOwnViewportPicture(const std::string& host) {
  HDC meta = CreateMetaFile(nullptr);
  SetMapMode(meta, MM_ANISOTROPIC);
  SetWindowOrg(meta, 0, 0);
  SetWindowExt(meta, 1000, 1000);
  SetViewportOrg(meta, 0, 0);
  SetViewportExt(meta, 40, 40);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  SelectObject(meta, red);
  SelectObject(meta, GetStockObject(NULL_PEN));
  Rectangle(meta, 0, 0, 1001, 1001);
  SelectObject(meta, GetStockObject(WHITE_BRUSH));
  DeleteObject(red);
  HMETAFILE picture = CloseMetaFile(meta);
  PLACEABLEHEADER header{PLACEABLE_KEY, 0, 0, 0, 1000, 1000, 1000, 0, 0};
  std::string dos;
  ASSERT_EQ(HostToDos(host, dos), DOS_OK);
  std::filesystem::remove(host);
  ASSERT_TRUE(GdiWritePlaceableMetaFile(dos.c_str(), picture, &header));
  DeleteMetaFile(picture);
}

TEST_F(ProgramFrames, AMetafileThatSetsItsOwnViewportFillsItsFrame) {
  StartWithPicture();
  // The document's picture is read from its side file when it is first
  // shown: this one in its place.
  WriteOwnViewportPicture((dir / "root" / "DOCS" / "full.G01").string());
  HLOCAL picture = PictureFrame();
  ASSERT_NE(picture, 0);
  ShowFramePage(picture);
  ASSERT_EQ(::Shown.ShownPage, Rec<FrameRecord>(picture)->page);
  EXPECT_EQ(DefaultBox.MessageCount, 0) << DefaultBox.LastMessage.text;
  // The square picture fitted into the frame: its middle part is red.
  auto [l, t, r, b] = Rect(picture);
  int side = std::min(r - l, b - t);
  int red = 0, points = 0;
  for (int x = l + side / 4; x < l + side * 3 / 4; x += side / 10)
    for (int y = t + side / 4; y < t + side * 3 / 4; y += side / 10, ++points) red += PixelAt(x, y) == RGB(255, 0, 0);
  EXPECT_EQ(red, points) << "the frame's middle is the picture's";
}

}  // namespace
