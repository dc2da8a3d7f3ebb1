// Drawing on pixels: shapes and lines, raster operations, patterns and
// mono-to-colour transfers, clipping, regions and objects, checked pixel by
// pixel and by repaints that must equal each other.
#include <gtest/gtest.h>

#include <functional>

#include "gdi_test_util.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);

// An 8 x 8 monochrome bitmap whose row y has only bit (0x80 >> y) set: no
// symmetry, so a wrong origin or a swapped colour shows.
HBITMAP DiagonalBitmap() {
  WORD rows[8];
  for (int y = 0; y < 8; ++y) rows[y] = static_cast<WORD>(0x80 >> y);  // low byte first
  return CreateBitmap(8, 8, 1, 1, rows);
}

// A busy background so that no operation is a no-op by luck.
void Background(HDC dc, int w, int h) {
  for (int y = 0; y < h; y += 4) {
    for (int x = 0; x < w; x += 4) {
      HBRUSH b = CreateSolidBrush(RGB((x * 7) & 255, (y * 13) & 255, ((x + y) * 5) & 255));
      RECT r{x, y, x + 4, y + 4};
      FillRect(dc, &r, b);
      DeleteObject(b);
    }
  }
}

TEST(Drawing, RectangleAndLineCoverWhatWin16Covered) {
  TestSurface s(12, 10);
  Rectangle(s.dc, 2, 2, 6, 5);  // black pen, white brush
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 12; ++x) {
      bool border = x >= 2 && x <= 5 && y >= 2 && y <= 4 && (x == 2 || x == 5 || y == 2 || y == 4);
      EXPECT_EQ(s.At(x, y), border ? 0u : 0xFFFFFFu) << x << "," << y;
    }
  }
  TestSurface t(12, 10);
  SelectObject(t.dc, GetStockObject(NULL_PEN));
  SelectObject(t.dc, GetStockObject(BLACK_BRUSH));
  Rectangle(t.dc, 2, 2, 6, 5);  // without a pen: a pixel smaller
  EXPECT_EQ(t.At(4, 3), 0u);
  EXPECT_EQ(t.At(5, 3), 0xFFFFFFu);
  EXPECT_EQ(t.At(4, 4), 0xFFFFFFu);
  SelectObject(t.dc, GetStockObject(BLACK_PEN));
  MoveTo(t.dc, 0, 8);
  LineTo(t.dc, 5, 8);  // the last point is not drawn
  EXPECT_EQ(t.At(4, 8), 0u);
  EXPECT_EQ(t.At(5, 8), 0xFFFFFFu);
  EXPECT_EQ(GetCurrentPosition(t.dc), MAKELONG(5, 8));
}

// Draws a scene of every kind of call at the view mapping, with the page's
// logical origin at (ox, oy) and the brush aligned to the page.
void Scene(HDC dc, int ox, int oy) {
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExt(dc, 1440, -1440);
  SetViewportExt(dc, 96, 96);
  SetWindowOrg(dc, ox, oy);
  POINT d{0, 0};
  LPtoDP(dc, &d, 1);
  SetBrushOrg(dc, d.x & 7, d.y & 7);
  HBITMAP pat = DiagonalBitmap();
  HBRUSH patBrush = CreatePatternBrush(pat);
  DeleteObject(pat);
  SetTextColor(dc, kRed);
  SetBkColor(dc, kBlue);
  HGDIOBJ oldBrush = SelectObject(dc, patBrush);
  Rectangle(dc, 100, -100, 1500, -900);
  HPEN pen = CreatePen(PS_SOLID, 45, kGreen);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, kRed);
  SelectObject(dc, hatch);
  Ellipse(dc, 1600, -150, 2500, -800);
  POINT tri[] = {{300, -1000}, {1200, -1100}, {700, -1700}};
  Polygon(dc, tri, 3);
  SelectObject(dc, oldPen);
  HPEN dot = CreatePen(PS_DOT, 0, kBlue);
  SelectObject(dc, dot);
  MoveTo(dc, 0, -1800);
  LineTo(dc, 2800, -1950);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
  RoundRect(dc, 1700, -1000, 2600, -1700, 200, 200);
  Arc(dc, 100, -1900, 900, -2500, 900, -2200, 100, -2200);
  RECT r{2000, -1900, 2700, -2400};
  FillRect(dc, &r, patBrush);
  InvertRect(dc, &r);
  PatBlt(dc, 150, -2000, 600, -300, PATINVERT);
  SelectObject(dc, oldBrush);
  DeleteObject(patBrush);
  DeleteObject(hatch);
  DeleteObject(pen);
  DeleteObject(dot);
}

TEST(Drawing, TranslatedRepaintEqualsRepaint) {
  // The same scene drawn through a DC whose origin is moved on a bigger
  // surface gives the same pixels.
  TestSurface a(200, 180);
  Scene(a.dc, 0, 0);
  TestSurface b(260, 230, 37, 23);
  Scene(b.dc, 0, 0);
  EXPECT_EQ(a.Block(0, 0, 200, 180), b.Block(37, 23, 200, 180));
}

TEST(Drawing, ScrollAndPartialRepaintEqualsFullRepaint) {
  // Scroll the page by whole pixels (the origin moves by 150 twips = 10
  // pixels, 75 twips = 5 pixels), repaint only what was uncovered.
  TestSurface full(200, 180);
  Scene(full.dc, 150, -75);
  TestSurface scrolled(200, 180);
  Scene(scrolled.dc, 0, 0);
  SetMapMode(scrolled.dc, MM_TEXT);
  SetWindowOrg(scrolled.dc, 0, 0);
  HRGN update = CreateRectRgn(0, 0, 0, 0);
  RECT all{0, 0, 200, 180};
  ASSERT_TRUE(ScrollDC(scrolled.dc, -10, -5, &all, &all, update, nullptr));
  // Uncovered: the right and bottom strips.
  EXPECT_TRUE(PtInRegion(update, 195, 10));
  EXPECT_TRUE(PtInRegion(update, 10, 177));
  EXPECT_FALSE(PtInRegion(update, 100, 100));
  EXPECT_FALSE(PtInRegion(update, 189, 174));
  SelectClipRgn(scrolled.dc, update);
  HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  FillRect(scrolled.dc, &all, white);
  Scene(scrolled.dc, 150, -75);
  DeleteObject(update);
  EXPECT_EQ(full.Block(0, 0, 200, 180), scrolled.Block(0, 0, 200, 180));
}

// An oval drawn whole takes the spans kept from the last one of its shape;
// one that the edge of what is seen cuts is rasterised afresh. Both give
// the same pixels, for every kind, pen and odd size. The fresh one sits a
// pen's width from a surface's corner (cut, though all its pixels show);
// the other is drawn on a larger surface after the same size at other
// angles, a copy cut where its pixels do not show, and one drawn whole.
TEST(Drawing, OvalsDrawnAgainEqualOvalsDrawnAfresh) {
  enum Kind { kEllipse, kArc, kPie, kChord };
  struct Pen {
    int style, width;
  } pens[] = {{PS_SOLID, 0}, {PS_DOT, 0}, {PS_SOLID, 5}, {PS_INSIDEFRAME, 5}};
  struct Size {
    int w, h;
  } sizes[] = {{2, 7}, {17, 12}, {40, 40}, {61, 33}};
  auto oval = [](HDC dc, Kind kind, int x, int y, int w, int h, int turn) {
    switch (kind) {
      case kEllipse: Ellipse(dc, x, y, x + w, y + h); break;
      case kArc: Arc(dc, x, y, x + w, y + h, x + w, y + turn, x, y + h / 2); break;
      case kPie: Pie(dc, x, y, x + w, y + h, x + w / 3, y + turn, x + w, y + h); break;
      case kChord: Chord(dc, x, y, x + w, y + h, x, y + h - turn, x + w, y + h / 4); break;
    }
  };
  struct Place {
    int x, y, turn;
  };
  for (Kind kind : {kEllipse, kArc, kPie, kChord}) {
    for (const Pen& p : pens) {
      for (const Size& z : sizes) {
        const int m = std::max(0, p.width - 1);
        const int w = z.w + m + 6, h = z.h + m + 6;  // the block compared
        auto draw = [&](HDC dc, std::initializer_list<Place> places) {
          HPEN pen = CreatePen(p.style, p.width, kBlue);
          HBRUSH brush = CreateHatchBrush(HS_DIAGCROSS, kRed);
          HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
          for (const Place& at : places) oval(dc, kind, at.x, at.y, z.w, z.h, at.turn);
          SelectObject(dc, oldPen);
          SelectObject(dc, oldBrush);
          DeleteObject(pen);
          DeleteObject(brush);
        };
        TestSurface fresh(w, h);
        draw(fresh.dc, {{m, m, 0}});
        TestSurface again(40 + 3 * w + 60, 30 + h + 20, 40, 30);
        draw(again.dc, {{w + 10, 0, 3}, {-45, -35, 0}, {2 * w + 30, 0, 0}, {m, m, 0}});
        EXPECT_EQ(fresh.Block(0, 0, w, h), again.Block(40, 30, w, h))
            << "kind " << kind << ", pen " << p.style << "/" << p.width << ", " << z.w << "x" << z.h;
      }
    }
  }
  // A cut oval's spans are not kept: drawn whole after it, an oval of its
  // shape has its left end.
  TestSurface s(100, 30);
  Ellipse(s.dc, -5, 0, 36, 21);
  Ellipse(s.dc, 50, 0, 91, 21);
  EXPECT_EQ(s.At(50, 10), 0u);
}

TEST(Raster, EveryInversionAppliedTwiceRestoresThePixels) {
  HBITMAP glyph = DiagonalBitmap();
  HDC glyphDc = CreateCompatibleDC(0);
  SelectObject(glyphDc, glyph);
  HBITMAP pat = DiagonalBitmap();
  HBRUSH patBrush = CreatePatternBrush(pat);
  HBRUSH solid = CreateSolidBrush(RGB(12, 200, 77));
  HPEN widePen = CreatePen(PS_SOLID, 3, RGB(200, 10, 99));
  std::vector<std::pair<const char*, std::function<void(HDC)>>> ops = {
      {"InvertRect", [](HDC dc) { RECT r{3, 4, 40, 30}; InvertRect(dc, &r); }},
      {"DSTINVERT", [](HDC dc) { PatBlt(dc, 5, 5, 30, 20, DSTINVERT); }},
      {"PATINVERT pattern", [&](HDC dc) { SelectObject(dc, patBrush); PatBlt(dc, 1, 2, 45, 33, PATINVERT); }},
      {"PATINVERT solid", [&](HDC dc) { SelectObject(dc, solid); PatBlt(dc, 1, 2, 45, 33, PATINVERT); }},
      {"DSxn glyph", [&](HDC dc) { BitBlt(dc, 9, 7, 8, 8, glyphDc, 0, 0, DSXN); }},
      {"SRCINVERT", [&](HDC dc) { BitBlt(dc, 20, 3, 8, 8, glyphDc, 0, 0, SRCINVERT); }},
      {"XOR line", [](HDC dc) {
         SetROP2(dc, R2_XORPEN);
         SelectObject(dc, GetStockObject(WHITE_PEN));
         MoveTo(dc, 0, 0);
         LineTo(dc, 47, 31);
       }},
      {"XOR wide polygon", [&](HDC dc) {
         SetROP2(dc, R2_XORPEN);
         SelectObject(dc, widePen);
         SelectObject(dc, GetStockObject(NULL_BRUSH));
         POINT p[] = {{2, 2}, {40, 9}, {20, 30}};
         Polygon(dc, p, 3);
       }},
      {"XOR rectangle", [&](HDC dc) {
         SetROP2(dc, R2_XORPEN);
         SelectObject(dc, solid);
         Rectangle(dc, 4, 4, 30, 25);
       }},
      {"NOT ellipse", [](HDC dc) { SetROP2(dc, R2_NOT); Ellipse(dc, 4, 4, 40, 30); }},
      {"focus rect", [](HDC dc) { RECT r{2, 3, 41, 29}; DrawFocusRect(dc, &r); }},
  };
  for (auto& [name, op] : ops) {
    TestSurface s(48, 32);
    Background(s.dc, 48, 32);
    auto before = s.Block(0, 0, 48, 32);
    op(s.dc);
    auto once = s.Block(0, 0, 48, 32);
    EXPECT_NE(once, before) << name;
    op(s.dc);
    EXPECT_EQ(s.Block(0, 0, 48, 32), before) << name;
    SelectObject(s.dc, GetStockObject(BLACK_PEN));
    SelectObject(s.dc, GetStockObject(WHITE_BRUSH));
  }
  DeleteDC(glyphDc);
  DeleteObject(glyph);
  DeleteObject(pat);
  DeleteObject(patBrush);
  DeleteObject(solid);
  DeleteObject(widePen);
}

TEST(Raster, IncrementalHighlightEqualsFreshPaint) {
  TestSurface inc(60, 20);
  Background(inc.dc, 60, 20);
  TestSurface fresh(60, 20);
  Background(fresh.dc, 60, 20);
  RECT first{5, 5, 20, 15};
  InvertRect(inc.dc, &first);
  // Extend the selection to 5..45 by inverting only the difference.
  HRGN a = CreateRectRgn(5, 5, 20, 15);
  HRGN b = CreateRectRgn(5, 5, 45, 15);
  HRGN d = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(d, a, b, RGN_XOR), SIMPLEREGION);
  InvertRgn(inc.dc, d);
  RECT whole{5, 5, 45, 15};
  InvertRect(fresh.dc, &whole);
  EXPECT_EQ(inc.Block(0, 0, 60, 20), fresh.Block(0, 0, 60, 20));
  DeleteObject(a);
  DeleteObject(b);
  DeleteObject(d);
}

TEST(Raster, MonoPatternTakesTextForZeroAndBackgroundForOneFromTheBrushOrigin) {
  HBITMAP pat = DiagonalBitmap();
  HBRUSH brush = CreatePatternBrush(pat);
  DeleteObject(pat);  // the brush keeps its own copy
  for (POINT org : {POINT{0, 0}, POINT{3, 5}, POINT{7, 1}}) {
    TestSurface s(24, 24);
    SetTextColor(s.dc, kRed);
    SetBkColor(s.dc, kBlue);
    SetBrushOrg(s.dc, org.x, org.y);
    RECT r{0, 0, 24, 24};
    FillRect(s.dc, &r, brush);
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 24; ++x) {
        int px = (x - org.x) & 7, py = (y - org.y) & 7;
        bool one = px == py;
        ASSERT_EQ(s.At(x, y), one ? Px(kBlue) : Px(kRed)) << x << "," << y << " org " << org.x;
      }
    }
  }
  // A hatch leaves its gaps alone in a transparent fill, paints them with
  // the background colour in an opaque one.
  HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, kRed);
  TestSurface t(16, 16);
  SetBkColor(t.dc, kGreen);
  SetBkMode(t.dc, TRANSPARENT);
  SelectObject(t.dc, hatch);
  SelectObject(t.dc, GetStockObject(NULL_PEN));
  Rectangle(t.dc, 0, 0, 9, 9);
  EXPECT_EQ(t.At(3, 0), Px(kRed));
  EXPECT_EQ(t.At(3, 1), 0xFFFFFFu);
  SetBkMode(t.dc, OPAQUE);
  Rectangle(t.dc, 0, 0, 9, 9);
  EXPECT_EQ(t.At(3, 1), Px(kGreen));
  SelectObject(t.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(hatch);
  DeleteObject(brush);
}

TEST(Raster, MonoToColourThroughTextAndBackgroundAndBack) {
  HDC mem = CreateCompatibleDC(0);
  HBITMAP glyph = DiagonalBitmap();
  SelectObject(mem, glyph);
  TestSurface s(16, 16);
  SetTextColor(s.dc, kGreen);
  SetBkColor(s.dc, kYellow);
  BitBlt(s.dc, 4, 4, 8, 8, mem, 0, 0, SRCCOPY);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(s.At(4 + x, 4 + y), x == y ? Px(kYellow) : Px(kGreen)) << x << y;

  // SRCAND over white shows the source; over the source it changes nothing.
  TestSurface w(16, 16);
  BitBlt(w.dc, 0, 0, 16, 16, s.dc, 0, 0, SRCAND);
  EXPECT_EQ(w.Block(0, 0, 16, 16), s.Block(0, 0, 16, 16));
  BitBlt(w.dc, 0, 0, 16, 16, s.dc, 0, 0, SRCAND);
  EXPECT_EQ(w.Block(0, 0, 16, 16), s.Block(0, 0, 16, 16));

  // Colour to mono: pixels of the source's background colour become white.
  HDC monoDc = CreateCompatibleDC(0);
  HBITMAP mono = CreateBitmap(16, 16, 1, 1, nullptr);
  SelectObject(monoDc, mono);
  SetBkColor(s.dc, kYellow);
  BitBlt(monoDc, 0, 0, 16, 16, s.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(monoDc, 5, 5), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(monoDc, 6, 5), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(monoDc, 0, 0), RGB(0, 0, 0));  // white is not the background here
  // NOTSRCCOPY and a stretch by two through the same conversion.
  TestSurface n(32, 32);
  SetTextColor(n.dc, kGreen);
  SetBkColor(n.dc, kYellow);
  StretchBlt(n.dc, 0, 0, 16, 16, mem, 0, 0, 8, 8, NOTSRCCOPY);
  EXPECT_EQ(n.At(0, 0), Px(kYellow) ^ 0xFFFFFFu);
  EXPECT_EQ(n.At(1, 0), Px(kYellow) ^ 0xFFFFFFu);
  EXPECT_EQ(n.At(2, 0), Px(kGreen) ^ 0xFFFFFFu);
  EXPECT_EQ(n.At(15, 15), Px(kYellow) ^ 0xFFFFFFu);
  DeleteDC(mem);
  DeleteDC(monoDc);
  DeleteObject(glyph);
  DeleteObject(mono);
}

TEST(Raster, ShrinkingCombinesBlackOnWhiteAndWhiteOnBlack) {
  // One black pixel in four: kept by BLACKONWHITE (AND), lost by
  // WHITEONBLACK (OR) and picked or not by COLORONCOLOR.
  HDC mem = CreateCompatibleDC(0);
  HBITMAP bm = CreateBitmap(4, 4, 1, 32, nullptr);
  SelectObject(mem, bm);
  PatBlt(mem, 0, 0, 4, 4, WHITENESS);
  SetPixel(mem, 1, 1, RGB(0, 0, 0));
  struct Case {
    int mode;
    std::uint32_t pixel;
  } cases[] = {{BLACKONWHITE, 0u}, {WHITEONBLACK, 0xFFFFFFu}};
  for (auto c : cases) {
    TestSurface s(1, 1);
    SetStretchBltMode(s.dc, c.mode);
    StretchBlt(s.dc, 0, 0, 1, 1, mem, 0, 0, 4, 4, SRCCOPY);
    EXPECT_EQ(s.At(0, 0), c.pixel) << c.mode;
  }
  DeleteDC(mem);
  DeleteObject(bm);
}

TEST(Surfaces, AKeptDcKeepsItsStateWhenMovedToAnotherSurface) {
  // An own DC: mapping, objects and colours survive the next paint on a
  // new surface and origin.
  TestSurface a(40, 40), b(60, 60);
  SetMapMode(a.dc, MM_ANISOTROPIC);
  SetWindowExt(a.dc, 2, 2);
  SetViewportExt(a.dc, 1, 1);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  SelectObject(a.dc, red);
  SelectObject(a.dc, GetStockObject(NULL_PEN));
  RECT clip{10, 10, 50, 50};
  ASSERT_TRUE(GdiRetargetSurfaceDC(a.dc, b.surface, 10, 10, &clip));
  Rectangle(a.dc, 0, 0, 21, 21);  // 10 x 10 device pixels, a pixel smaller without a pen
  EXPECT_EQ(b.At(10, 10), 0xFF0000u);
  EXPECT_EQ(b.At(19, 19), 0xFF0000u);
  EXPECT_EQ(b.At(20, 20), 0xFFFFFFu);
  EXPECT_EQ(b.At(9, 9), 0xFFFFFFu);
  // The visible region of a paint limits it further.
  HRGN update = CreateRectRgn(0, 0, 5, 5);
  GdiSetSurfaceDCVisibleRegion(a.dc, update);
  PatBlt(a.dc, 0, 0, 40, 40, BLACKNESS);
  EXPECT_EQ(b.At(14, 14), 0u);
  EXPECT_EQ(b.At(15, 15), 0xFF0000u);
  GdiSetSurfaceDCVisibleRegion(a.dc, 0);
  DeleteObject(update);
  ASSERT_TRUE(GdiRetargetSurfaceDC(a.dc, a.surface, 0, 0, nullptr));
  EXPECT_EQ(GetMapMode(a.dc), MM_ANISOTROPIC);
  SelectObject(a.dc, GetStockObject(WHITE_BRUSH));
  EXPECT_TRUE(DeleteObject(red));
  EXPECT_FALSE(DeleteDC(a.dc));  // the window manager's, not the program's
}

TEST(Raster, HugeShapesCostOnlyWhatIsSeen) {
  // A mapping that blows logical units up 30000 times: lines, shapes and a
  // stretched picture reach a billion pixels off the window.
  TestSurface s(50, 50);
  SetMapMode(s.dc, MM_ANISOTROPIC);
  SetWindowExt(s.dc, 1, 1);
  SetViewportExt(s.dc, 30000, 30000);
  SetViewportOrg(s.dc, 25, 25);
  MoveTo(s.dc, -30000, 0);
  LineTo(s.dc, 30000, 0);  // through the window's middle row
  EXPECT_EQ(s.At(10, 25), 0u);
  EXPECT_EQ(s.At(10, 24), 0xFFFFFFu);
  SelectObject(s.dc, GetStockObject(GRAY_BRUSH));
  Ellipse(s.dc, -30000, -30000, 30000, 30000);
  EXPECT_EQ(s.At(10, 10), 0x808080u);
  RECT r{-30000, -30000, 30000, 30000};
  DrawFocusRect(s.dc, &r);  // all of it outside: nothing changes
  EXPECT_EQ(s.At(0, 0), 0x808080u);
  HDC mem = CreateCompatibleDC(0);
  HBITMAP bm = CreateBitmap(2, 2, 1, 32, nullptr);
  SelectObject(mem, bm);
  PatBlt(mem, 0, 0, 2, 2, BLACKNESS);
  SetPixel(mem, 1, 1, RGB(0, 0, 255));
  EXPECT_TRUE(StretchBlt(s.dc, -1, -1, 2, 2, mem, 0, 0, 2, 2, SRCCOPY));
  EXPECT_EQ(s.At(20, 20), 0u);         // the black quarter
  EXPECT_EQ(s.At(30, 30), 0x0000FFu);  // the blue one
  SelectObject(s.dc, GetStockObject(WHITE_BRUSH));
  DeleteDC(mem);
  DeleteObject(bm);
}

TEST(Raster, TernaryCodesOnThePixels) {
  // One pixel per combination of pattern, source and destination bits, for
  // every operation the system names.
  struct Op {
    DWORD rop;
    std::uint32_t (*f)(std::uint32_t p, std::uint32_t s, std::uint32_t d);
  } ops[] = {
      {SRCCOPY, [](auto, auto s, auto) { return s; }},
      {SRCPAINT, [](auto, auto s, auto d) { return s | d; }},
      {SRCAND, [](auto, auto s, auto d) { return s & d; }},
      {SRCINVERT, [](auto, auto s, auto d) { return s ^ d; }},
      {NOTSRCCOPY, [](auto, auto s, auto) { return ~s; }},
      {MERGECOPY, [](auto p, auto s, auto) { return p & s; }},
      {MERGEPAINT, [](auto, auto s, auto d) { return ~s | d; }},
      {PATCOPY, [](auto p, auto, auto) { return p; }},
      {PATINVERT, [](auto p, auto, auto d) { return p ^ d; }},
      {DSTINVERT, [](auto, auto, auto d) { return ~d; }},
      {BLACKNESS, [](auto, auto, auto) { return 0u; }},
      {WHITENESS, [](auto, auto, auto) { return ~0u; }},
      {DSXN, [](auto, auto s, auto d) { return ~(s ^ d); }},
      {SRCERASE, [](auto, auto s, auto d) { return s & ~d; }},
  };
  const std::uint32_t p = 0x33CC0F, src = 0x5A5AF0, dst = 0x0FF00F;
  HBRUSH brush = CreateSolidBrush(RGB(0x33, 0xCC, 0x0F));
  TestSurface source(1, 1, 0, 0, RGB(0x5A, 0x5A, 0xF0));
  for (auto& op : ops) {
    TestSurface s(1, 1, 0, 0, RGB(0x0F, 0xF0, 0x0F));
    SelectObject(s.dc, brush);
    BitBlt(s.dc, 0, 0, 1, 1, source.dc, 0, 0, op.rop);
    EXPECT_EQ(s.At(0, 0), op.f(p, src, dst) & 0xFFFFFF) << std::hex << op.rop;
    SelectObject(s.dc, GetStockObject(WHITE_BRUSH));
  }
  DeleteObject(brush);
}

// An unscaled copy whose source rectangle leaves its bitmap: the pixels
// inside are copied, the destination keeps the rest; clipping holds.
TEST(Raster, UnscaledCopyBeyondTheSourceKeepsTheDestination) {
  HDC src = CreateCompatibleDC(0);
  HBITMAP bm = CreateBitmap(5, 4, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(src, bm);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) SetPixel(src, x, y, RGB(x * 50, y * 60, 200));
  TestSurface before(16, 12), s(16, 12);
  Background(before.dc, 16, 12);
  Background(s.dc, 16, 12);
  IntersectClipRect(s.dc, 1, 1, 15, 8);
  ASSERT_TRUE(BitBlt(s.dc, 2, 3, 8, 7, src, -2, -1, SRCCOPY));
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 16; ++x) {
      int sx = x - 2 - 2, sy = y - 3 - 1;
      bool copied = x >= 2 && x < 10 && y >= 3 && y < 8 && sx >= 0 && sx < 5 && sy >= 0 && sy < 4;
      std::uint32_t want = copied ? Px(RGB(sx * 50, sy * 60, 200)) : before.At(x, y);
      ASSERT_EQ(s.At(x, y), want) << x << "," << y;
    }
  }
  SelectObject(src, old);
  DeleteObject(bm);
  DeleteDC(src);
}

// A copy of one source pixel to each destination pixel goes straight from
// row to row; the same copy by SRCCOPY's truth table under another code
// takes the general walk. Both give the same pixels: through a clip with a
// hole, from a source partly outside its bitmap, onto a DC with an origin,
// mono to mono, and within one bitmap where the areas overlap.
TEST(Raster, DirectCopyEqualsTheGeneralTransfer) {
  constexpr DWORD kCopyByTable = 0x00CC0000;
  struct Case {
    const char* name;
    int bitsPixel;
    bool sameBitmap;
    int srcX, srcY;
  } cases[] = {
      {"inside", 32, false, 3, 2},
      {"beyond the top left", 32, false, -6, -4},
      {"beyond the bottom right", 32, false, 20, 12},
      {"mono", 1, false, -3, 5},
      {"overlapping, one bitmap", 32, true, 0, 1},
  };
  for (const Case& k : cases) {
    auto draw = [&](DWORD rop) {
      HDC src = CreateCompatibleDC(0);
      HBITMAP bm = CreateBitmap(30, 20, 1, k.bitsPixel, nullptr);
      HGDIOBJ old = SelectObject(src, bm);
      Background(src, 30, 20);
      TestSurface s(40, 30, 7, 5);
      Background(s.dc, 40, 30);
      HDC mono = CreateCompatibleDC(0);
      HBITMAP monoBm = CreateBitmap(40, 30, 1, 1, nullptr);
      HGDIOBJ oldMono = SelectObject(mono, monoBm);
      Background(mono, 40, 30);
      HDC dst = k.sameBitmap ? src : k.bitsPixel == 1 ? mono : s.dc;
      IntersectClipRect(dst, 1, 1, 26, 18);
      ExcludeClipRect(dst, 8, 6, 12, 9);
      BitBlt(dst, 2, 3, 24, 15, src, k.srcX, k.srcY, rop);
      SelectClipRgn(dst, 0);  // everything is read back, not only what the clip let through
      std::vector<std::uint32_t> out;
      for (HDC dc : {src, dst})
        for (int y = -5; y < 30; ++y)
          for (int x = -7; x < 40; ++x) out.push_back(GetPixel(dc, x, y));
      SelectObject(mono, oldMono);
      DeleteObject(monoBm);
      DeleteDC(mono);
      SelectObject(src, old);
      DeleteObject(bm);
      DeleteDC(src);
      return out;
    };
    EXPECT_EQ(draw(SRCCOPY), draw(kCopyByTable)) << k.name;
  }
}

TEST(Raster, ClippingLimitsEveryCall) {
  TestSurface s(40, 30);
  IntersectClipRect(s.dc, 5, 5, 30, 25);
  ExcludeClipRect(s.dc, 10, 10, 20, 20);
  RECT box;
  EXPECT_EQ(GetClipBox(s.dc, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.bottom, 25);
  RECT inside{12, 12, 18, 18};
  EXPECT_FALSE(RectVisible(s.dc, &inside));
  RECT edge{18, 18, 22, 22};
  EXPECT_TRUE(RectVisible(s.dc, &edge));
  PatBlt(s.dc, 0, 0, 40, 30, BLACKNESS);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      bool in = x >= 5 && x < 30 && y >= 5 && y < 25 && !(x >= 10 && x < 20 && y >= 10 && y < 20);
      ASSERT_EQ(s.At(x, y), in ? 0u : 0xFFFFFFu) << x << "," << y;
    }
  }
  SaveDC(s.dc);
  SelectClipRgn(s.dc, 0);
  PatBlt(s.dc, 0, 0, 1, 1, BLACKNESS);
  EXPECT_EQ(s.At(0, 0), 0u);
  RestoreDC(s.dc, -1);
  EXPECT_EQ(GetClipBox(s.dc, &box), COMPLEXREGION);
}

TEST(Regions, CombinationsAndPointTests) {
  HRGN a = CreateRectRgn(0, 0, 10, 10);
  HRGN b = CreateRectRgn(5, 5, 15, 15);
  HRGN r = CreateRectRgn(0, 0, 0, 0);
  struct Case {
    int mode, result;
    POINT in[2], out[2];
  } cases[] = {
      {RGN_AND, SIMPLEREGION, {{5, 5}, {9, 9}}, {{4, 4}, {10, 10}}},
      {RGN_OR, COMPLEXREGION, {{0, 0}, {14, 14}}, {{12, 2}, {2, 12}}},
      {RGN_XOR, COMPLEXREGION, {{0, 0}, {14, 14}}, {{7, 7}, {12, 2}}},
      {RGN_DIFF, COMPLEXREGION, {{0, 0}, {9, 4}}, {{5, 5}, {14, 14}}},
      {RGN_COPY, SIMPLEREGION, {{0, 0}, {9, 9}}, {{10, 0}, {14, 14}}},
  };
  for (auto& c : cases) {
    EXPECT_EQ(CombineRgn(r, a, b, c.mode), c.result) << c.mode;
    for (POINT p : c.in) EXPECT_TRUE(PtInRegion(r, p.x, p.y)) << c.mode;
    for (POINT p : c.out) EXPECT_FALSE(PtInRegion(r, p.x, p.y)) << c.mode;
  }
  HRGN e = CreateRectRgn(20, 20, 30, 30);
  EXPECT_EQ(CombineRgn(r, a, e, RGN_AND), NULLREGION);
  POINT tri[] = {{0, 0}, {20, 0}, {0, 20}};
  HRGN t = CreatePolygonRgn(tri, 3, ALTERNATE);
  EXPECT_TRUE(PtInRegion(t, 2, 2));
  EXPECT_FALSE(PtInRegion(t, 15, 15));
  for (HRGN h : {a, b, r, e, t}) EXPECT_TRUE(DeleteObject(h));
}

TEST(Objects, SelectionDeletionAndStockObjects) {
  HDC mem = CreateCompatibleDC(0);
  HPEN pen = CreatePen(PS_DASH, 0, kRed);
  HGDIOBJ old = SelectObject(mem, pen);
  EXPECT_EQ(old, GetStockObject(BLACK_PEN));
  EXPECT_FALSE(DeleteObject(pen));  // selected: refused, still usable
  LOGPEN lp{};
  EXPECT_EQ(GetObject(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
  EXPECT_EQ(lp.lopnStyle, PS_DASH);
  EXPECT_EQ(lp.lopnColor, kRed);
  SaveDC(mem);
  SelectObject(mem, old);
  EXPECT_FALSE(DeleteObject(pen));  // still held by the saved state
  RestoreDC(mem, -1);
  EXPECT_EQ(SelectObject(mem, old), pen);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));  // never really deleted
  LOGBRUSH lb{};
  EXPECT_EQ(GetObject(GetStockObject(BLACK_BRUSH), sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbColor, RGB(0, 0, 0));

  // A bitmap is selected into one memory DC at a time, never into others.
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HBITMAP bm = CreateCompatibleBitmap(screen, 10, 10);
  DeleteDC(screen);
  HDC other = CreateCompatibleDC(0);
  EXPECT_NE(SelectObject(mem, bm), 0);
  EXPECT_EQ(SelectObject(other, bm), 0);
  TestSurface s(4, 4);
  EXPECT_EQ(SelectObject(s.dc, bm), 0);
  BITMAP info{};
  GetObject(bm, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 10);
  EXPECT_EQ(info.bmBitsPixel, 32);
  EXPECT_EQ(GetDeviceCaps(mem, BITSPIXEL), 32);
  DeleteDC(mem);  // lets the bitmap go
  EXPECT_NE(SelectObject(other, bm), 0);
  // Compatible with a memory DC holding the default bitmap: monochrome.
  HDC plain = CreateCompatibleDC(0);
  HBITMAP m = CreateCompatibleBitmap(plain, 5, 5);
  DeleteDC(plain);
  GetObject(m, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 1);

  // A discarded bitmap cannot be selected until its bits are set again.
  HBITMAP disc = CreateDiscardableBitmap(other, 8, 8);
  HDC third = CreateCompatibleDC(0);
  EXPECT_TRUE(GdiDiscardBitmap(disc));
  EXPECT_EQ(SelectObject(third, disc), 0);
  std::vector<BYTE> bits(8 * 8 * 4, 0x40);
  EXPECT_EQ(SetBitmapBits(disc, static_cast<DWORD>(bits.size()), bits.data()), static_cast<LONG>(bits.size()));
  EXPECT_NE(SelectObject(third, disc), 0);
  EXPECT_FALSE(GdiDiscardBitmap(disc));  // selected
  DeleteDC(third);
  DeleteDC(other);
  EXPECT_TRUE(DeleteObject(bm));
  EXPECT_TRUE(DeleteObject(m));
  EXPECT_TRUE(DeleteObject(disc));
}

TEST(Bitmaps, BitsInWin16LayoutRoundTrip) {
  // 9 pixels wide: 2 bytes a row (rows are padded to 16 bits).
  const BYTE mono[] = {0xAA, 0x80, 0x55, 0x00};
  HBITMAP m = CreateBitmap(9, 2, 1, 1, mono);
  BITMAP info{};
  GetObject(m, sizeof info, &info);
  EXPECT_EQ(info.bmWidthBytes, 2);
  BYTE back[4] = {};
  EXPECT_EQ(GetBitmapBits(m, sizeof back, back), 4);
  EXPECT_EQ(back[0], 0xAA);
  EXPECT_EQ(back[1], 0x80);
  EXPECT_EQ(back[2], 0x55);
  // Four planes, interleaved scan line by scan line: plane k is bit k of
  // the 16-colour index. Pixel 0 of line 0 is index 0b1001 (bright red).
  const BYTE planes[] = {0x80, 0x00, 0x00, 0x80,  // line 0: planes 0..3
                         0x00, 0x00, 0x00, 0x00};
  std::vector<BYTE> p(16, 0);
  for (int line = 0; line < 2; ++line)
    for (int k = 0; k < 4; ++k) p[static_cast<size_t>(line * 8 + k * 2)] = planes[line * 4 + k];
  HBITMAP c = CreateBitmap(8, 2, 4, 1, p.data());
  HDC mem = CreateCompatibleDC(0);
  SelectObject(mem, c);
  EXPECT_EQ(GetPixel(mem, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(mem, 1, 0), RGB(0, 0, 0));
  std::vector<BYTE> q(16, 0xEE);
  EXPECT_EQ(GetBitmapBits(c, static_cast<LONG>(q.size()), q.data()), 16);
  EXPECT_EQ(q, p);
  EXPECT_EQ(CreateBitmap(8, 8, 2, 1, nullptr), 0);  // no such format
  EXPECT_EQ(CreateBitmap(40000, 8, 1, 1, nullptr), 0);
  DeleteDC(mem);
  DeleteObject(c);
  DeleteObject(m);
}

}  // namespace
