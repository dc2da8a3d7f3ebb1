// Mapping modes: the rounding of logical to device coordinates, exact under
// whole-pixel shifts, and the mode and extent calls with saved states.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gdi_test_util.h"

namespace {

// The view mapping: window extent (scale, -scale), viewport (ppi, ppi).
void ViewMapping(HDC dc, int scale, int ppi) {
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExt(dc, scale, -scale);
  SetViewportExt(dc, ppi, ppi);
}

POINT Dp(HDC dc, int x, int y) {
  POINT p{x, y};
  LPtoDP(dc, &p, 1);
  return p;
}

TEST(Mapping, HalvesRoundUpSoWholePixelShiftsAreExact) {
  HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  // At scale 192 and 96 pixels per inch every odd logical unit lands on a
  // half pixel: halves go up, for negative values as for positive ones.
  ViewMapping(ic, 192, 96);
  struct Case {
    int x, dx;
  } cases[] = {{1, 1}, {-1, 0}, {3, 2}, {-3, -1}, {2, 1}, {0, 0}, {-2, -1}};
  for (auto c : cases) EXPECT_EQ(Dp(ic, c.x, 0).x, c.dx) << c.x;
  // y grows upward: logical -y maps to +y pixels.
  EXPECT_EQ(Dp(ic, 0, -1).y, 1);
  EXPECT_EQ(Dp(ic, 0, 1).y, 0);
  ViewMapping(ic, 1440, 96);
  EXPECT_EQ(Dp(ic, 7, 0).x, 0);
  EXPECT_EQ(Dp(ic, 8, 0).x, 1);
  EXPECT_EQ(Dp(ic, -8, 0).x, -1);
  EXPECT_EQ(Dp(ic, -7, 0).x, 0);
  EXPECT_EQ(Dp(ic, 1440, 0).x, 96);
  DeleteDC(ic);
}

TEST(Mapping, TableOfScalesAndPointsIsTranslationExactAndRoundTrips) {
  HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  const int scales[] = {1440, 720, 360, 14400, 192, 1000, 1234, 5760, 97};
  const int points[] = {0, 1, -1, 7, 8, -8, 15, 100, -100, 1439, 12345, -12345, 32766, -32768};
  for (int ppi : {96, 120}) {
    for (int scale : scales) {
      ViewMapping(ic, scale, ppi);
      for (int k : {1, 3, -2}) {
        // An origin k inches away maps to a whole pixel D; pixel = LPtoDP(x, -y) - D.
        POINT o{k * scale, -k * scale};
        POINT d = Dp(ic, o.x, o.y);
        ASSERT_EQ(d.x, k * ppi);
        ASSERT_EQ(d.y, k * ppi);
        for (int x : points) {
          for (int y : points) {
            POINT shifted = Dp(ic, o.x + x, o.y - y);
            POINT plain = Dp(ic, x, -y);
            ASSERT_EQ(shifted.x - d.x, plain.x) << scale << " " << x;
            ASSERT_EQ(shifted.y - d.y, plain.y) << scale << " " << y;
          }
        }
      }
      for (int x : points) {
        // Device to logical and back is exact for a whole pixel; logical to
        // device and back is off by at most half a pixel in logical units.
        POINT p{x, x};
        DPtoLP(ic, &p, 1);
        LPtoDP(ic, &p, 1);
        if (scale >= ppi) {
          EXPECT_EQ(p.x, x) << scale;
          EXPECT_EQ(p.y, x) << scale;
        }
        POINT q{x, -x};
        LPtoDP(ic, &q, 1);
        DPtoLP(ic, &q, 1);
        EXPECT_LE(std::abs(q.x - x), scale / (2 * ppi) + 1) << scale << " " << x;
        EXPECT_LE(std::abs(q.y + x), scale / (2 * ppi) + 1) << scale << " " << x;
      }
    }
  }
  DeleteDC(ic);
}

TEST(Mapping, ModesExtentsAndPackedReturns) {
  HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(SetMapMode(ic, MM_TWIPS), MM_TEXT);
  EXPECT_EQ(Dp(ic, 1440, -1440).x, 96);
  EXPECT_EQ(Dp(ic, 1440, -1440).y, 96);
  // Fixed modes ignore new extents.
  SetWindowExt(ic, 5, 5);
  EXPECT_EQ(GetWindowExt(ic), MAKELONG(1440, 1440));
  EXPECT_EQ(SetMapMode(ic, MM_LOMETRIC), MM_TWIPS);
  EXPECT_EQ(Dp(ic, 254, 0).x, 96);

  SetMapMode(ic, MM_ANISOTROPIC);
  SetWindowExt(ic, 300, -200);
  EXPECT_EQ(SetWindowExt(ic, 1440, -1440), MAKELONG(300, static_cast<WORD>(-200)));
  EXPECT_EQ(SetViewportOrg(ic, -5, 7), 0u);
  EXPECT_EQ(GetViewportOrg(ic), MAKELONG(static_cast<WORD>(-5), 7));
  EXPECT_EQ(OffsetViewportOrg(ic, 5, -7), MAKELONG(static_cast<WORD>(-5), 7));
  EXPECT_EQ(SetWindowOrg(ic, 100, 200), 0u);
  EXPECT_EQ(GetWindowOrg(ic), MAKELONG(100, 200));
  EXPECT_EQ(SetWindowExt(ic, 0, 5), 0u);  // a zero extent is refused

  // Isotropic: the larger unit is shrunk so that a unit is square.
  SetMapMode(ic, MM_ISOTROPIC);
  SetWindowOrg(ic, 0, 0);
  SetWindowExt(ic, 1000, 1000);
  SetViewportExt(ic, 400, -200);
  EXPECT_EQ(GetViewportExt(ic), MAKELONG(200, static_cast<WORD>(-200)));
  EXPECT_EQ(Dp(ic, 1000, 1000).x, 200);
  EXPECT_EQ(Dp(ic, 1000, 1000).y, -200);
  SetViewportExt(ic, 100, 300);
  EXPECT_EQ(GetViewportExt(ic), MAKELONG(100, 100));
  DeleteDC(ic);
}

TEST(Mapping, SaveAndRestoreLevels) {
  HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  SetMapMode(ic, MM_TWIPS);
  EXPECT_EQ(SaveDC(ic), 1);
  SetMapMode(ic, MM_TEXT);
  SetTextColor(ic, RGB(1, 2, 3));
  EXPECT_EQ(SaveDC(ic), 2);
  SetBkMode(ic, TRANSPARENT);
  EXPECT_EQ(SaveDC(ic), 3);
  EXPECT_TRUE(RestoreDC(ic, -1));
  EXPECT_EQ(GetBkMode(ic), TRANSPARENT);
  EXPECT_TRUE(RestoreDC(ic, 1));  // discards level 2 as well
  EXPECT_EQ(GetMapMode(ic), MM_TWIPS);
  EXPECT_EQ(GetTextColor(ic), RGB(0, 0, 0));
  EXPECT_EQ(GetBkMode(ic), OPAQUE);
  EXPECT_FALSE(RestoreDC(ic, 2));
  EXPECT_FALSE(RestoreDC(ic, -1));
  EXPECT_FALSE(RestoreDC(ic, 0));
  DeleteDC(ic);
}

}  // namespace
