// Border lines drawn on memory DCs at 96 dpi and read back pixel by pixel:
// the strokes and gaps of each style at least a pixel, the greys painted
// as their shades (thin light ones grey), a box's thick strokes outside
// and its corners joined.
#include "engine/linestyles.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;

// A white canvas of device pixels with page twips mapped onto it, y up.
struct Canvas {
  HDC dc = 0;
  HBITMAP bitmap = 0;
  HGDIOBJ old = 0;
  Canvas(int width, int height, int twipsPerPixel) {
    dc = CreateCompatibleDC(0);
    bitmap = CreateBitmap(width, height, 1, 32, nullptr);
    old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, width, height, WHITENESS);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, width * twipsPerPixel, -height * twipsPerPixel);
    SetViewportExt(dc, width, height);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // The colour of a device pixel.
  COLORREF At(int x, int y) const {
    POINT p{x, y};
    DPtoLP(dc, &p, 1);
    return GetPixel(dc, p.x, p.y) & 0xFFFFFF;
  }
  // Lengths of the alternating runs of ink and paper from the first ink
  // along a row (across) or a column, between from and to.
  std::vector<int> Runs(bool across, int at, int from, int to) const {
    std::vector<int> runs;
    bool last = false;
    for (int i = from; i < to; ++i) {
      bool ink = (across ? At(i, at) : At(at, i)) != kWhite;
      if (runs.empty() && !ink) continue;
      if (runs.empty() || ink != last) runs.push_back(0);
      ++runs.back();
      last = ink;
    }
    // A trailing run of paper is the paper beyond the line.
    if (!runs.empty() && !last) runs.pop_back();
    return runs;
  }
};

TEST(BorderLines, EveryStrokeAndGapIsAtLeastADevicePixel) {
  struct Case {
    BYTE style;
    int twipsPerPixel;
    std::vector<int> runs;  // ink, paper, ink ... in device pixels
  };
  const Case cases[] = {
      // 20 twips under a pixel: three one-pixel strokes, one-pixel gaps.
      {10, 60, {1, 1, 1, 1, 1}},
      {10, 20, {1, 1, 2, 1, 1}},
      {8, 60, {1, 1, 1}},
      {9, 20, {2, 1, 2}},
      {11, 20, {3, 1, 1}},
      {12, 20, {1, 1, 3}},
      {1, 60, {1}},
      {7, 20, {12}},
      // No style, and a plain thickness: still a pixel.
      {0, 15, {1}},
      {21, 10, {2}},
  };
  for (const Case& c : cases) {
    for (bool vertical : {true, false}) {
      SCOPED_TRACE(testing::Message() << "style " << int(c.style) << " at " << c.twipsPerPixel
                                      << (vertical ? " vertical" : " horizontal"));
      Canvas canvas(100, 100, c.twipsPerPixel);
      int at = 20 * c.twipsPerPixel;  // on pixel 20
      int end = vertical ? DrawVerticalBorder(canvas.dc, at, -10 * c.twipsPerPixel, -90 * c.twipsPerPixel, c.style, 0,
                                              false, false, true, false, false)
                         : DrawHorizontalBorder(canvas.dc, 10 * c.twipsPerPixel, 90 * c.twipsPerPixel, -at, c.style,
                                                0, false, false, true, false, false);
      EXPECT_EQ(canvas.Runs(vertical, 50, 0, 100), c.runs);
      int pixels = 0;
      for (int r : c.runs) pixels += r;
      // What the line takes is what was drawn (a compound style's last
      // gap is not there).
      int extent = vertical ? end - at : -end - at;
      EXPECT_GE(extent, pixels * c.twipsPerPixel - c.twipsPerPixel / 2);
      EXPECT_LE(extent, (pixels + 1) * c.twipsPerPixel);
      // Without paint nothing is drawn and the extent is the same.
      Canvas measured(100, 100, c.twipsPerPixel);
      int same = vertical ? DrawVerticalBorder(measured.dc, at, -10 * c.twipsPerPixel, -90 * c.twipsPerPixel,
                                               c.style, 0, false, false, false, false, false)
                          : DrawHorizontalBorder(measured.dc, 10 * c.twipsPerPixel, 90 * c.twipsPerPixel, -at,
                                                 c.style, 0, false, false, false, false, false);
      EXPECT_EQ(same, end);
      EXPECT_TRUE(measured.Runs(vertical, 50, 0, 100).empty());
    }
  }
}

TEST(BorderLines, GreysArePaintedAsTheirShadesAndThinLightOnesGrey) {
  constexpr COLORREF kDots = 0x01000000;  // both black and white pixels
  struct Case {
    COLORREF colour;
    BYTE style;  // at 15 twips a pixel: 1 is one pixel, 7 sixteen
    COLORREF shown;
  };
  const Case cases[] = {
      {0x7F7F7F, 7, RGB(128, 128, 128)}, {0xBFBFBF, 7, RGB(64, 64, 64)}, {0x3F3F3F, 7, RGB(192, 192, 192)},
      {0x191919, 7, kDots},              {0x0000FF, 7, 0x0000FF},        {0x7F7F7F, 1, RGB(128, 128, 128)},
      {0x191919, 1, RGB(128, 128, 128)}, {0x3F3F3F, 1, RGB(128, 128, 128)}, {0x3F3F3F, 4, RGB(192, 192, 192)},
      {0x191919, 4, kDots},              {0x123456, 1, 0x123456},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.colour << " style " << std::dec << int(c.style));
    Canvas canvas(100, 100, 15);
    int end = DrawVerticalBorder(canvas.dc, 300, -150, -1350, c.style, c.colour, false, false, true, false, false);
    bool black = false, white = false, other = false;
    for (int y = 10; y < 90; ++y)
      for (int x = 20; x < 20 + (end - 300) / 15; ++x) {
        COLORREF p = canvas.At(x, y);
        black |= p == 0;
        white |= p == kWhite;
        other |= p != (c.shown == kDots ? 0 : c.shown) && p != 0 && p != kWhite;
        if (c.shown != kDots) {
          EXPECT_EQ(p, c.shown) << x << "," << y;
        }
      }
    if (c.shown == kDots) {
      EXPECT_TRUE(black && white && !other);
    }
    if (c.shown == kDots && (end - 300) / 15 >= 8) {
      // Sparse: an eighth of the pattern is ink.
      int ink = 0;
      for (int y = 16; y < 24; ++y)
        for (int x = 20; x < 28; ++x) ink += canvas.At(x, y) == 0;
      EXPECT_EQ(ink, 8);
    }
  }
  // The four greys are the shades, the other cells solid.
  for (int cell = 0; cell < kLineColourCount; ++cell) {
    int shade = -1;
    bool grey = FindColorShade(LineColour(cell), &shade) == 0;
    EXPECT_EQ(grey, cell >= 1 && cell <= 4) << cell;
    if (grey) {
      EXPECT_EQ(shade, 5 - cell) << cell;
    }
    EXPECT_EQ(LineColourCell(LineColour(cell)), cell);
  }
  EXPECT_EQ(LineColourCell(0x123456), 0);
  EXPECT_EQ(TextColourCell(TextColour(7)), 7);
}

TEST(BorderLines, ABoxKeepsTheThickStrokeOutsideAndJoinsItsCorners) {
  // At 20 twips a pixel style 11 is three pixels, one of gap, one.
  Canvas box(110, 110, 20);
  DrawBorderBox(box.dc, 400, -400, 1600, -1600, kBorderAll, 11, 0);
  // From the outside in on every side.
  EXPECT_EQ(box.Runs(true, 50, 0, 50), (std::vector<int>{3, 1, 1})) << "left";
  EXPECT_EQ(box.Runs(false, 50, 0, 50), (std::vector<int>{3, 1, 1})) << "top";
  EXPECT_EQ(box.Runs(true, 50, 50, 110), (std::vector<int>{1, 1, 3})) << "right";
  EXPECT_EQ(box.Runs(false, 50, 50, 110), (std::vector<int>{1, 1, 3})) << "bottom";
  // The outer strokes meet at the corners, the inner ones stop at each
  // other: nothing crosses the gaps.
  struct Pixel {
    int x, y;
    bool ink;
  };
  const Pixel corners[] = {{20, 20, true},  {84, 20, true},  {20, 84, true},  {84, 84, true},  {24, 24, true},
                           {23, 24, false}, {24, 23, false}, {80, 24, true},  {81, 24, false}, {80, 23, false},
                           {24, 80, true},  {23, 80, false}, {81, 80, false}, {80, 81, false}};
  for (const Pixel& p : corners) EXPECT_EQ(box.At(p.x, p.y) != kWhite, p.ink) << p.x << "," << p.y;
  // Without a left side the top's inner stroke runs to the box's edge.
  Canvas open(110, 110, 20);
  DrawBorderBox(open.dc, 400, -400, 1600, -1600, kBorderTop | kBorderRight, 11, 0);
  EXPECT_NE(open.At(20, 24), kWhite);
  EXPECT_NE(open.At(23, 24), kWhite);
  EXPECT_EQ(open.At(81, 24), kWhite) << "trimmed where the right side meets it";
  EXPECT_EQ(open.At(20, 50), kWhite) << "no left side";
}

}  // namespace
