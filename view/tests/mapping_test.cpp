// The view's mapping and zoom: scales of the zoom commands, the Full Page
// fit on small clients, the profile's settings, page points and pixels.
#include <gtest/gtest.h>

#include "engine/charfont.h"
#include "engine/shown.h"
#include "view/mapping.h"
#include "view/viewstate.h"
#include "view_fixture.h"

// Checks the arithmetic between page units and pixels on settings written straight into View. That
// state is global, so it is reset both before and after each test.
class MappingTest : public ViewRoot {
 protected:
  void SetUp() override {
    ViewRoot::SetUp();
    ResetView();
  }
  void TearDown() override {
    ResetView();
    ResetShown();
    ViewRoot::TearDown();
  }
};

TEST_F(MappingTest, ZoomCommandsGiveTheirScales) {
  View.PixelsPerInchX = View.PixelsPerInchY = 96;
  View.ClientWidth = 1000;
  View.ClientHeight = 800;
  View.WorkingLevel = 400;
  // The working scale is 144000 divided by the level: 400 gives 360 and 10 gives 14400, so a
  // larger level means a smaller scale and larger text.
  EXPECT_EQ(ScaleForZoom(kZoomWorking, 12240, 15840), 360);
  View.WorkingLevel = 10;
  EXPECT_EQ(ScaleForZoom(kZoomWorking, 12240, 15840), 14400);
  EXPECT_EQ(ScaleForZoom(kZoomStandard, 12240, 15840), 1440);
  EXPECT_EQ(ScaleForZoom(kZoomEnlarged, 12240, 15840), 720);
  // Letter on 980 x 780 usable pixels: the height decides.
  EXPECT_EQ(ScaleForZoom(kZoomFullPage, 12240, 15840), 15840 * 96 / 780);
}

TEST_F(MappingTest, FullPageStaysPositiveOnATinyOrEmptyClient) {
  struct Case {
    int width, height;
  };
  // Once 20 pixels are taken off, these clients leave nothing or less in at least one direction,
  // except that -5 by 21 keeps one pixel of height.
  for (Case c : {Case{200, 15}, Case{15, 200}, Case{0, 0}, Case{20, 20}, Case{-5, 21}}) {
    WORD s = FullPageScale(12240, 15840, c.width, c.height, 96, 96);
    EXPECT_GE(s, 1) << c.width << "x" << c.height;
  }
  EXPECT_EQ(FullPageScale(0, 0, 500, 500, 96, 96), 1) << "a zero page size";
  // One usable pixel would need 32767 * 96 = 3145632, far more than a WORD holds.
  EXPECT_EQ(FullPageScale(32767, 32767, 21, 21, 96, 96), 65535) << "held at the largest scale";
}

TEST_F(MappingTest, QualityLimitAgreesWithTheEngineAtSmallZooms) {
  for (WORD scale : {WORD(720), WORD(1440), WORD(2114), WORD(2200), WORD(14400), WORD(65535)})
    EXPECT_EQ(QualityLimitForScale(scale), WORD(scale * 31 / 72)) << scale;
  // 14400 * 31 is 446400, so the product needs more than 16 bits even though the result fits.
  EXPECT_EQ(QualityLimitForScale(14400), 6200) << "no 16-bit wrap";
}

TEST_F(MappingTest, ProfileGivesDisplayOptionsStartZoomAndAHeldWorkingLevel) {
  // Without a profile: the Working view at its level.
  LoadViewProfile();
  EXPECT_EQ(Shown.DisplayOptions, 2062);
  EXPECT_EQ(View.ZoomCommand, kZoomWorking);
  EXPECT_EQ(View.Scale, 144000 / View.WorkingLevel);
  WinIni("[Velmora]\ninitview=3\n");
  LoadViewProfile();
  EXPECT_EQ(View.ZoomCommand, kZoomStandard);
  EXPECT_EQ(View.Scale, 1440);
  // The level 5000 is held at 400, which gives scale 360; below, 0 is held at 10, so the division
  // by the level stays defined.
  WinIni("[Velmora]\nDisplay=4096\ninitview=2\nviewlevel=5000\n");
  LoadViewProfile();
  EXPECT_EQ(Shown.DisplayOptions, kDisplayForScreen);
  EXPECT_EQ(View.ZoomCommand, kZoomWorking);
  EXPECT_EQ(View.PreviousZoomCommand, kZoomWorking);
  EXPECT_EQ(View.WorkingLevel, 400);
  EXPECT_EQ(View.Scale, 360);
  WinIni("[Velmora]\ninitview=7\nviewlevel=0\n");
  LoadViewProfile();
  EXPECT_EQ(View.ZoomCommand, kZoomStandard) << "any other stored value is Standard";
  EXPECT_EQ(View.WorkingLevel, 10);
}

TEST_F(MappingTest, PagePointsAndPixelsAgreeWithTheDcAtEveryOriginEvenAtTenPercentOnAWideWindow) {
  HDC dc = CreateCompatibleDC(0);
  View.PixelsPerInchX = View.PixelsPerInchY = 96;
  View.ClientWidth = 1920;
  View.ClientHeight = 1080;
  for (WORD scale : {WORD(14400), WORD(1440), WORD(720), WORD(1582)}) {
    View.Scale = scale;
    SetViewMapping(dc);
    // Centred as at a small zoom: an origin far beyond 16 bits.
    int windowTwips = PixelsToTwipsX(View.ClientWidth);
    // At scale 14400 the window spans 1920 * 14400 / 96 = 288000 units, so the centred origin is
    // -137880. The other origins stand for a page scrolled to its edge or part way.
    for (int originX : {-(windowTwips - 12240) / 2, 0, 1368, 7}) {
      View.OriginX = originX;
      View.OriginY = -(PixelsToTwipsY(View.ClientHeight) - 15840) / 2;
      ApplyScrollOrigin(dc);
      for (POINT p : {POINT{0, 0}, POINT{12240, 15840}, POINT{1441, 733}}) {
        // Page y grows downwards but the DC's logical y grows upwards, hence the sign.
        POINT device{p.x, -p.y};
        LPtoDP(dc, &device, 1);
        POINT view = PageToClient(p.x, p.y);
        EXPECT_EQ(view.x, device.x) << scale << " " << originX;
        EXPECT_EQ(view.y, device.y) << scale << " " << originX;
      }
      // The page's left edge at its pixel gives x 0 again.
      POINT edge = PageToClient(0, 0);
      // Only the edge is asked to come back exactly; elsewhere a pixel covers several page units.
      EXPECT_EQ(ClientToPage(edge.x, edge.y).x, 0) << scale << " " << originX;
    }
  }
  DeleteDC(dc);
}
