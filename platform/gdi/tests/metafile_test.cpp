// Metafiles recorded, written, read back and played, compared with drawing
// directly; damaged and random records that must not crash playback, and
// files made by other programs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "gdi_test_util.h"
#include "platform/bitmap.h"
#include "platform/dospath.h"
#include "platform/font.h"
#include "platform/memory.h"
#include "platform/metafile.h"
#include "platform/print.h"

namespace {

class MetaFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vmXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Dos(const char* name) {
    std::string dos;
    EXPECT_EQ(HostToDos(dir_ + "/" + name, dos), DOS_OK);
    return dos;
  }
  std::vector<BYTE> Read(const char* name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir_;
};

// Every kind of call a picture is made of, at a y-up twips mapping.
void Picture(HDC dc, HDC source) {
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExt(dc, 1440, -1440);
  SetViewportExt(dc, 96, 96);
  WORD rows[8];
  for (int y = 0; y < 8; ++y) rows[y] = static_cast<WORD>(0x80 >> y);
  HBITMAP pat = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH patBrush = CreatePatternBrush(pat);
  DeleteObject(pat);
  SetTextColor(dc, RGB(200, 0, 0));
  SetBkColor(dc, RGB(0, 0, 200));
  HGDIOBJ oldBrush = SelectObject(dc, patBrush);
  Rectangle(dc, 100, -100, 1500, -900);
  HPEN pen = CreatePen(PS_SOLID, 45, RGB(0, 150, 0));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(200, 0, 0));
  SelectObject(dc, hatch);
  Ellipse(dc, 1600, -150, 2500, -800);
  POINT tri[] = {{300, -1000}, {1200, -1100}, {700, -1700}};
  Polygon(dc, tri, 3);
  POINT framed[] = {{2800, -1000}, {3250, -1000}, {3250, -1600}, {2800, -1600},
                    {2950, -1150}, {3100, -1150}, {3100, -1450}, {2950, -1450}};
  int sides[] = {4, 4};
  PolyPolygon(dc, framed, sides, 2);  // a hole in the middle
  SelectObject(dc, oldPen);
  HPEN dot = CreatePen(PS_DOT, 0, RGB(0, 0, 255));
  SelectObject(dc, dot);
  MoveTo(dc, 0, -1800);
  LineTo(dc, 2800, -1950);
  POINT zig[] = {{100, -2600}, {400, -2300}, {700, -2600}, {1000, -2300}};
  Polyline(dc, zig, 4);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
  RoundRect(dc, 1700, -1000, 2600, -1700, 200, 200);
  Arc(dc, 100, -1900, 900, -2500, 900, -2200, 100, -2200);
  Pie(dc, 1100, -1900, 1600, -2400, 1600, -2150, 1350, -1900);
  RECT r{2000, -1900, 2700, -2400};
  FillRect(dc, &r, patBrush);
  InvertRect(dc, &r);
  PatBlt(dc, 150, -2000, 600, -300, PATINVERT);
  HFONT font = CreateFont(-300, 0, 0, 0, FW_BOLD, 0, 1, 0, 0, 0, 0, 0, 0, "Helv");
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  TextOut(dc, 1700, -2000, "Picture", 7);
  SetTextCharacterExtra(dc, 30);
  int dx[] = {150, 150, 150};
  RECT clip{1700, -2450, 2300, -2650};
  ExtTextOut(dc, 1700, -2450, ETO_CLIPPED, &clip, "abc", 3, dx);
  SetTextCharacterExtra(dc, 0);
  SelectObject(dc, oldFont);
  StretchBlt(dc, 2800, -100, 300, -450, source, 0, 0, 8, 6, SRCCOPY);
  SelectObject(dc, oldBrush);
  DeleteObject(font);
  DeleteObject(patBrush);
  DeleteObject(hatch);
  DeleteObject(pen);
  DeleteObject(dot);
}

HDC Source() {
  HDC mem = CreateCompatibleDC(0);
  HBITMAP bm = CreateBitmap(8, 6, 1, 32, nullptr);
  SelectObject(mem, bm);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) SetPixel(mem, x, y, RGB(x * 30, y * 40, 255 - x * 20));
  return mem;
}

TEST_F(MetaFiles, RecordedWrittenReadAndPlayedEqualsDrawnDirectly) {
  HDC src = Source();
  TestSurface direct(220, 180);
  Picture(direct.dc, src);

  HDC meta = CreateMetaFile(Dos("pic.wmf").c_str());
  ASSERT_NE(meta, 0);
  EXPECT_EQ(GetDeviceCaps(meta, TECHNOLOGY), DT_METAFILE);
  Picture(meta, src);
  HMETAFILE recorded = CloseMetaFile(meta);
  ASSERT_NE(recorded, 0);
  std::vector<BYTE> file = Read("pic.wmf");
  ASSERT_GT(file.size(), 18u);
  EXPECT_EQ(file[0], 2);  // a disk metafile
  EXPECT_EQ(file[2], 9);
  EXPECT_EQ(file[5], 3);  // version 0x0300

  HMETAFILE fromDisk = GetMetaFile(Dos("pic.wmf").c_str());
  ASSERT_NE(fromDisk, 0);
  TestSurface played(220, 180);
  EXPECT_TRUE(PlayMetaFile(played.dc, fromDisk));
  EXPECT_EQ(played.Block(0, 0, 220, 180), direct.Block(0, 0, 220, 180));
  EXPECT_EQ(direct.At(200, 85), Px(RGB(255, 255, 255)));  // the hole
  EXPECT_EQ(direct.At(190, 70), Px(RGB(200, 0, 0)));      // the hatch's line

  // Through the bits and a placeable file: the same pixels again.
  LONG n = GdiGetMetaFileBits(recorded, nullptr, 0);
  std::vector<BYTE> bits(static_cast<size_t>(n));
  EXPECT_EQ(GdiGetMetaFileBits(recorded, bits.data(), n), n);
  HMETAFILE fromBits = GdiSetMetaFileBits(bits.data(), n);
  ASSERT_NE(fromBits, 0);
  PLACEABLEHEADER ph{};
  ph.right = 3200;
  ph.bottom = 2700;
  ph.inch = 1440;
  ASSERT_TRUE(GdiWritePlaceableMetaFile(Dos("place.wmf").c_str(), fromBits, &ph));
  std::vector<BYTE> placed = Read("place.wmf");
  ASSERT_GE(placed.size(), 22u);
  EXPECT_EQ(placed[0], 0xD7);
  EXPECT_EQ(placed[3], 0x9A);
  EXPECT_EQ(GetMetaFile(Dos("place.wmf").c_str()), 0);  // not a plain metafile
  PLACEABLEHEADER back{};
  HMETAFILE fromPlaced = GdiReadPlaceableMetaFile(Dos("place.wmf").c_str(), &back);
  ASSERT_NE(fromPlaced, 0);
  EXPECT_EQ(back.right, 3200);
  EXPECT_EQ(back.inch, 1440);
  TestSurface again(220, 180);
  EXPECT_TRUE(PlayMetaFile(again.dc, fromPlaced));
  EXPECT_EQ(again.Block(0, 0, 220, 180), direct.Block(0, 0, 220, 180));

  // A spoiled checksum is refused.
  placed[20] ^= 1;
  {
    std::ofstream out(dir_ + "/bad.wmf", std::ios::binary);
    out.write(reinterpret_cast<const char*>(placed.data()), static_cast<std::streamsize>(placed.size()));
  }
  EXPECT_EQ(GdiReadPlaceableMetaFile(Dos("bad.wmf").c_str(), nullptr), 0);

  HMETAFILE copy = CopyMetaFile(recorded, nullptr);
  EXPECT_EQ(GdiGetMetaFileBits(copy, nullptr, 0), n);
  for (HMETAFILE h : {recorded, fromDisk, fromBits, fromPlaced, copy}) EXPECT_TRUE(DeleteMetaFile(h));
  EXPECT_FALSE(DeleteMetaFile(recorded));
  HGDIOBJ bm = SelectObject(src, CreateBitmap(1, 1, 1, 1, nullptr));
  DeleteDC(src);
  DeleteObject(bm);
}

// A picture in colours of its own palette, changed while it is drawn.
void PalettePicture(HDC dc, HPALETTE pal) {
  HPALETTE old = SelectPalette(dc, pal, FALSE);
  RealizePalette(dc);
  HBRUSH third = CreateSolidBrush(PALETTEINDEX(2));
  HPEN first = CreatePen(PS_SOLID, 3, PALETTEINDEX(0));
  SelectObject(dc, third);
  SelectObject(dc, first);
  Rectangle(dc, 5, 5, 40, 30);
  const PALETTEENTRY yellow{255, 255, 0, 0}, cyan{0, 200, 200, PC_RESERVED};
  SetPaletteEntries(pal, 2, 1, &yellow);
  Rectangle(dc, 45, 5, 80, 30);
  AnimatePalette(pal, 1, 1, &cyan);  // entry 1 is reserved: it changes
  ResizePalette(pal, 2);             // entry 2 goes: index 2 is entry 0 now
  Rectangle(dc, 5, 35, 40, 60);
  HBRUSH second = CreateSolidBrush(PALETTEINDEX(1));
  SelectObject(dc, second);
  Rectangle(dc, 45, 35, 80, 60);
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectPalette(dc, old, FALSE);
  DeleteObject(third);
  DeleteObject(second);
  DeleteObject(first);
}

HPALETTE ThreeColours() {
  struct {
    WORD version, count;
    PALETTEENTRY e[3];
  } lp{0x0300, 3, {{200, 0, 0, 0}, {0, 150, 0, PC_RESERVED}, {0, 0, 220, 0}}};
  return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp));
}

TEST(MetaFilePalettes, PalettesAreRecordedAndPlayedWithTheirChanges) {
  HPALETTE pal = ThreeColours();
  ASSERT_NE(pal, 0);
  TestSurface direct(90, 70);
  PalettePicture(direct.dc, pal);
  EXPECT_EQ(direct.At(20, 15), Px(RGB(0, 0, 220)));   // entry 2 as it was
  EXPECT_EQ(direct.At(60, 15), Px(RGB(255, 255, 0)));  // after SetPaletteEntries
  EXPECT_EQ(direct.At(20, 45), Px(RGB(200, 0, 0)));    // past the end: entry 0
  EXPECT_EQ(direct.At(60, 45), Px(RGB(0, 200, 200)));  // animated
  EXPECT_EQ(direct.At(5, 5), Px(RGB(200, 0, 0)));      // the pen

  DeleteObject(pal);
  pal = ThreeColours();
  HDC meta = CreateMetaFile(nullptr);
  PalettePicture(meta, pal);
  HMETAFILE mf = CloseMetaFile(meta);
  ASSERT_NE(mf, 0);
  LONG n = GdiGetMetaFileBits(mf, nullptr, 0);
  std::vector<BYTE> bits(static_cast<size_t>(n));
  GdiGetMetaFileBits(mf, bits.data(), n);
  std::vector<WORD> functions;
  for (size_t at = 18; at + 6 <= bits.size();) {
    DWORD size = bits[at] | (bits[at + 1] << 8) | (bits[at + 2] << 16);
    WORD fn = static_cast<WORD>(bits[at + 4] | (bits[at + 5] << 8));
    if ((fn & 0xFF) == 0xF7 || fn == 0x0234 || fn == 0x0035 || fn == 0x0037 || fn == 0x0436 || fn == 0x0139)
      functions.push_back(fn);
    at += size * 2;
  }
  // Created and selected, realised, set, animated, resized, selected away.
  EXPECT_EQ(functions, (std::vector<WORD>{0x00F7, 0x0234, 0x0035, 0x0037, 0x0436, 0x0139, 0x00F7, 0x0234}));

  // The caller's own palette is selected again afterwards and never changed.
  HPALETTE mine = ThreeColours();
  TestSurface played(90, 70);
  HPALETTE before = SelectPalette(played.dc, mine, FALSE);
  EXPECT_TRUE(PlayMetaFile(played.dc, mf));
  EXPECT_EQ(played.Block(0, 0, 90, 70), direct.Block(0, 0, 90, 70));
  EXPECT_EQ(SelectPalette(played.dc, before, FALSE), mine);
  PALETTEENTRY e[3]{};
  EXPECT_EQ(GetPaletteEntries(mine, 0, 3, e), 3);
  EXPECT_EQ(e[2].peBlue, 220);

  // A change with no palette of the metafile's own selected is passed
  // over: the caller's palette stays as it is.
  HDC alone = CreateMetaFile(nullptr);
  const PALETTEENTRY white{255, 255, 255, 0};
  HPALETTE other = ThreeColours();
  SelectPalette(alone, other, FALSE);
  HMETAFILE setOnly = CloseMetaFile(alone);
  std::vector<BYTE> raw(static_cast<size_t>(GdiGetMetaFileBits(setOnly, nullptr, 0)));
  GdiGetMetaFileBits(setOnly, raw.data(), static_cast<LONG>(raw.size()));
  // Keep the header, replace the records by META_SETPALENTRIES(0, 1, white).
  raw.resize(18);
  const BYTE record[] = {7, 0, 0, 0, 0x37, 0x00, 0, 0, 1, 0, white.peRed, white.peGreen, white.peBlue, 0};
  raw.insert(raw.end(), std::begin(record), std::end(record));
  const BYTE end[] = {3, 0, 0, 0, 0, 0};
  raw.insert(raw.end(), std::begin(end), std::end(end));
  DWORD words = static_cast<DWORD>(raw.size() / 2);
  std::memcpy(&raw[6], &words, 4);
  HMETAFILE hostile = GdiSetMetaFileBits(raw.data(), static_cast<LONG>(raw.size()));
  ASSERT_NE(hostile, 0);
  SelectPalette(played.dc, mine, FALSE);
  EXPECT_TRUE(PlayMetaFile(played.dc, hostile));
  GetPaletteEntries(mine, 0, 1, e);
  EXPECT_EQ(e[0].peRed, 200);
  EXPECT_EQ(e[0].peBlue, 0);
  SelectPalette(played.dc, before, FALSE);

  // Palettes a DC holds are not deleted; the stock one never is.
  WORD count = 0;
  EXPECT_EQ(GetObject(mine, sizeof count, &count), 2);
  EXPECT_EQ(count, 3);
  HPALETTE stock = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(GetPaletteEntries(stock, 0, 0, nullptr), 20u);
  EXPECT_EQ(GetNearestPaletteIndex(stock, RGB(250, 250, 250)), 19u);
  SelectPalette(played.dc, mine, FALSE);
  EXPECT_FALSE(DeleteObject(mine));
  SelectPalette(played.dc, stock, FALSE);
  for (HPALETTE h : {pal, mine, other, stock}) EXPECT_TRUE(DeleteObject(h));
  EXPECT_EQ(GetPaletteEntries(stock, 0, 0, nullptr), 20u);
  for (HMETAFILE h : {mf, setOnly, hostile}) DeleteMetaFile(h);
}

TEST(MetaFileBits, GlobalBlocksCarryTheBitsBothWays) {
  HDC meta = CreateMetaFile(nullptr);
  SelectObject(meta, GetStockObject(BLACK_PEN));
  Rectangle(meta, 1, 1, 9, 7);
  MoveTo(meta, 1, 1);
  LineTo(meta, 9, 7);
  HMETAFILE recorded = CloseMetaFile(meta);
  TestSurface direct(12, 10);
  ASSERT_TRUE(PlayMetaFile(direct.dc, recorded));

  // Reading the bits leaves the metafile as it was.
  HGLOBAL block = GetMetaFileBits(recorded);
  ASSERT_NE(block, 0);
  LONG n = GdiGetMetaFileBits(recorded, nullptr, 0);
  ASSERT_EQ(GlobalSize(block), static_cast<DWORD>(n));
  std::vector<BYTE> bytes(static_cast<size_t>(n));
  GdiGetMetaFileBits(recorded, bytes.data(), n);
  const BYTE* locked = static_cast<const BYTE*>(GlobalLock(block));
  ASSERT_NE(locked, nullptr);
  EXPECT_EQ(std::vector<BYTE>(locked, locked + n), bytes);
  GlobalUnlock(block);
  TestSurface again(12, 10);
  EXPECT_TRUE(PlayMetaFile(again.dc, recorded));

  // The block becomes a metafile and is gone as a block.
  HMETAFILE fromBlock = SetMetaFileBits(block);
  ASSERT_NE(fromBlock, 0);
  EXPECT_EQ(GlobalFree(block), block);
  TestSurface played(12, 10);
  EXPECT_TRUE(PlayMetaFile(played.dc, fromBlock));
  EXPECT_EQ(played.Block(0, 0, 12, 10), direct.Block(0, 0, 12, 10));

  // A block that is no metafile is refused and stays the caller's.
  HGLOBAL junk = GlobalAlloc(GHND, 40);
  EXPECT_EQ(SetMetaFileBits(junk), 0);
  EXPECT_EQ(GlobalSize(junk), 40u);
  EXPECT_EQ(GlobalFree(junk), 0);
  EXPECT_EQ(SetMetaFileBits(0), 0);
  EXPECT_EQ(GetMetaFileBits(0), 0);
  DeleteMetaFile(recorded);
  DeleteMetaFile(fromBlock);
}

TEST(MetaFileBits, DamagedRecordsNeverCrashPlayback) {
  // A real recording, then bytes of its records changed at random: each
  // damaged copy is refused or plays (to its end or to a bad record), and
  // never reads or writes outside what it was given.
  HDC src = Source();
  HDC meta = CreateMetaFile(nullptr);
  Picture(meta, src);
  HMETAFILE good = CloseMetaFile(meta);
  LONG n = GdiGetMetaFileBits(good, nullptr, 0);
  std::vector<BYTE> bytes(static_cast<size_t>(n));
  GdiGetMetaFileBits(good, bytes.data(), n);
  DeleteMetaFile(good);
  unsigned seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  TestSurface s(120, 100);
  for (int round = 0; round < 200; ++round) {
    std::vector<BYTE> damaged = bytes;
    for (int k = 0; k < 4; ++k) {
      size_t at = 18 + next() % (damaged.size() - 18);
      damaged[at] = static_cast<BYTE>(next());
    }
    if (round % 7 == 0) damaged.resize(18 + next() % (damaged.size() - 18));
    HMETAFILE m = GdiSetMetaFileBits(damaged.data(), static_cast<LONG>(damaged.size()));
    if (!m) continue;
    SaveDC(s.dc);
    PlayMetaFile(s.dc, m);
    RestoreDC(s.dc, -1);
    DeleteMetaFile(m);
  }
  EXPECT_EQ(GetMapMode(s.dc), MM_TEXT);
  HGDIOBJ bm = SelectObject(src, CreateBitmap(1, 1, 1, 1, nullptr));
  DeleteDC(src);
  DeleteObject(bm);
}

// A metafile made of raw records.
std::vector<BYTE> Build(const std::vector<std::vector<WORD>>& records, WORD objects = 1) {
  std::vector<WORD> words{1, 9, 0x0300, 0, 0, objects, 0, 0, 0};
  for (auto& r : records) {
    DWORD size = static_cast<DWORD>(r.size() + 2);
    words.push_back(static_cast<WORD>(size));
    words.push_back(static_cast<WORD>(size >> 16));
    words.insert(words.end(), r.begin(), r.end());
  }
  words.insert(words.end(), {3, 0, 0});
  words[3] = static_cast<WORD>(words.size());
  std::vector<BYTE> out;
  for (WORD w : words) {
    out.push_back(static_cast<BYTE>(w));
    out.push_back(static_cast<BYTE>(w >> 8));
  }
  return out;
}

TEST(MetaFileBits, MalformedFilesFailAndMalformedRecordsArePassedOverWithoutHarm) {
  // A good one: a pen, a rectangle.
  std::vector<BYTE> good = Build({{0x02FA, 0, 1, 0, 0x00FF, 0}, {0x012D, 0}, {0x041B, 8, 8, 2, 2}});
  HMETAFILE h = GdiSetMetaFileBits(good.data(), static_cast<LONG>(good.size()));
  ASSERT_NE(h, 0);
  TestSurface s(10, 10);
  EXPECT_TRUE(PlayMetaFile(s.dc, h));
  EXPECT_EQ(s.At(2, 2), 0xFF0000u);
  DeleteMetaFile(h);

  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    bool loads;
  } cases[] = {
      {"short rectangle", Build({{0x041B, 8, 8}}), true},
      {"object out of range", Build({{0x012D, 5}}), true},
      {"delete of nothing", Build({{0x01F0, 0}}), true},
      {"bad DIB", Build({{0x0B41, 0x0020, 0x00CC, 1, 1, 0, 0, 1, 1, 0, 0, 40, 0, 1, 0, 1, 0, 1, 7, 0, 0}}), true},
      {"record past the end", [] {
         auto b = Build({{0x041B, 8, 8, 2, 2}});
         b[18] = 200;
         return b;
       }(), false},
      {"no end record", [] {
         auto b = Build({});
         b.resize(18);
         return b;
       }(), false},
      {"header", [] {
         auto b = Build({});
         b[2] = 10;
         return b;
       }(), false},
  };
  for (auto& c : cases) {
    HMETAFILE m = GdiSetMetaFileBits(c.bytes.data(), static_cast<LONG>(c.bytes.size()));
    EXPECT_EQ(m != 0, c.loads) << c.what;
    if (!m) continue;
    EXPECT_TRUE(PlayMetaFile(s.dc, m)) << c.what;  // the record is passed over
    EXPECT_EQ(GdiLastMetaFileReport(), PLAY_SKIPPED_RECORD) << c.what;
    DeleteMetaFile(m);
  }
  // The DC still works and holds its own objects.
  EXPECT_EQ(GetROP2(s.dc), R2_COPYPEN);
  EXPECT_TRUE(PatBlt(s.dc, 0, 0, 1, 1, BLACKNESS));
}

// Clip regions and saved states, in MM_TEXT so that a direct drawing and
// a playback at the same place must agree pixel for pixel.
void Clipped(HDC dc) {
  SaveDC(dc);
  HRGN two = CreateRectRgn(2, 2, 8, 6);
  HRGN other = CreateRectRgn(12, 4, 18, 12);
  CombineRgn(two, two, other, RGN_OR);
  SelectClipRgn(dc, two);
  PatBlt(dc, 0, 0, 30, 20, BLACKNESS);
  RestoreDC(dc, -1);
  IntersectClipRect(dc, 20, 0, 30, 10);
  ExcludeClipRect(dc, 22, 2, 24, 4);
  PatBlt(dc, 0, 0, 30, 20, BLACKNESS);
  SelectClipRgn(dc, 0);
  PatBlt(dc, 0, 18, 30, 2, BLACKNESS);
  DeleteObject(two);
  DeleteObject(other);
}

TEST(MetaFileClips, RegionsClipRectsAndSavedStatesPlayBack) {
  TestSurface direct(30, 20);
  Clipped(direct.dc);
  HDC meta = CreateMetaFile(nullptr);
  Clipped(meta);
  HMETAFILE m = CloseMetaFile(meta);
  ASSERT_NE(m, 0);
  TestSurface played(30, 20);
  ASSERT_TRUE(PlayMetaFile(played.dc, m));
  EXPECT_EQ(played.Block(0, 0, 30, 20), direct.Block(0, 0, 30, 20));

  // Stretched by the mapping, the region is placed and scaled with the
  // drawing; the clip the caller set still bounds everything.
  TestSurface big(60, 40);
  SaveDC(big.dc);
  IntersectClipRect(big.dc, 0, 0, 60, 38);
  SetMapMode(big.dc, MM_ANISOTROPIC);
  SetWindowExt(big.dc, 1, 1);
  SetViewportExt(big.dc, 2, 2);
  ASSERT_TRUE(PlayMetaFile(big.dc, m));
  RestoreDC(big.dc, -1);
  EXPECT_EQ(big.At(4, 4), 0u);     // inside the first rectangle
  EXPECT_EQ(big.At(15, 11), 0u);
  EXPECT_EQ(big.At(17, 4), Px(RGB(255, 255, 255)));  // between the rectangles
  EXPECT_EQ(big.At(24, 20), 0u);   // the second
  EXPECT_EQ(big.At(45, 5), Px(RGB(255, 255, 255)));  // excluded
  EXPECT_EQ(big.At(30, 37), 0u);  // "no clip" is the caller's clip
  EXPECT_EQ(big.At(30, 38), Px(RGB(255, 255, 255)));
  DeleteMetaFile(m);
}

TEST(MetaFileClips, PlaybackNeverRestoresTheCallersStates) {
  // SaveDC, RestoreDC(-1), RestoreDC(-1), RestoreDC(1) again, then a fill.
  std::vector<BYTE> bytes = Build({{0x001E}, {0x0127, 0xFFFF}, {0x0127, 0xFFFF}, {0x0127, 1},
                                   {0x061D, 0x0042, 0x0000, 4, 4, 0, 0}});
  HMETAFILE m = GdiSetMetaFileBits(bytes.data(), static_cast<LONG>(bytes.size()));
  ASSERT_NE(m, 0);
  TestSurface s(8, 8);
  SaveDC(s.dc);
  IntersectClipRect(s.dc, 0, 0, 2, 2);
  EXPECT_TRUE(PlayMetaFile(s.dc, m));
  EXPECT_EQ(s.At(1, 1), 0u);
  EXPECT_EQ(s.At(3, 3), Px(RGB(255, 255, 255)));  // the caller's clip held
  EXPECT_TRUE(RestoreDC(s.dc, -1));
  DeleteMetaFile(m);
}

TEST(MetaFileClips, EscapesKeptAreThoseThatDraw) {
  HDC meta = CreateMetaFile(nullptr);
  const char raw[] = "\x05\x00% raw";
  const char comment[] = "made here";
  const char job[] = "JOB";
  EXPECT_EQ(Escape(meta, QUERYESCSUPPORT, 2, "\x13\x00", nullptr), 1);
  EXPECT_EQ(Escape(meta, PASSTHROUGH, sizeof raw - 1, raw, nullptr), 1);
  EXPECT_EQ(Escape(meta, MFCOMMENT, sizeof comment, comment, nullptr), 1);
  EXPECT_EQ(Escape(meta, STARTDOC, sizeof job, job, nullptr), 0);
  EXPECT_EQ(Escape(meta, QUERYESCSUPPORT, 2, "\x0A\x00", nullptr), 0);
  HMETAFILE m = CloseMetaFile(meta);
  ASSERT_NE(m, 0);

  // A file's job escapes are passed over; what draws reaches the printer.
  std::vector<WORD> startDoc{0x0626, STARTDOC, 4, 'J' | ('O' << 8), 'B'};
  std::vector<BYTE> foreign = Build({startDoc, {0x0626, ABORTDOC, 0}});
  HMETAFILE f = GdiSetMetaFileBits(foreign.data(), static_cast<LONG>(foreign.size()));
  HDC printer = CreateDC(kRecordingDriver, "Test Printer", "LPT1:", nullptr);
  ASSERT_NE(printer, 0);
  ASSERT_GT(Escape(printer, STARTDOC, sizeof job, job, nullptr), 0);
  EXPECT_TRUE(PlayMetaFile(printer, m));
  EXPECT_TRUE(PlayMetaFile(printer, f));
  std::vector<std::string> log = PrintRecordedLog(printer);
  EXPECT_EQ(std::count(log.begin(), log.end(), "PASSTHROUGH 5"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "ABORTDOC"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "STARTDOC JOB"), 1);
  Escape(printer, ABORTDOC, 0, nullptr, nullptr);
  DeleteDC(printer);
  // An escape whose count runs past its record is passed over.
  std::vector<BYTE> bad = Build({{0x0626, PASSTHROUGH, 40, 1}});
  HMETAFILE b = GdiSetMetaFileBits(bad.data(), static_cast<LONG>(bad.size()));
  TestSurface s(4, 4);
  EXPECT_TRUE(PlayMetaFile(s.dc, b));
  EXPECT_EQ(GdiLastMetaFileReport(), PLAY_SKIPPED_RECORD);
  for (HMETAFILE h : {m, f, b}) DeleteMetaFile(h);
}

TEST(MetaFileBits, RunLengthDibsInRecordsPlayWithinTheirRecord) {
  // A 6 x 3 RLE8 picture of four colours, stretched to 12 x 6.
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = 6;
  h.biHeight = 3;
  h.biPlanes = 1;
  h.biBitCount = 8;
  h.biCompression = BI_RLE8;
  h.biClrUsed = 4;
  const BYTE table[16] = {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
  const BYTE codes[] = {6, 1, 0, 0, 3, 2, 3, 3, 0, 0, 6, 0, 0, 1};
  h.biSizeImage = sizeof codes;
  std::vector<BYTE> dib(sizeof h);
  std::memcpy(dib.data(), &h, sizeof h);
  dib.insert(dib.end(), table, table + sizeof table);
  dib.insert(dib.end(), codes, codes + sizeof codes);
  auto record = [&](const std::vector<BYTE>& d) {
    std::vector<WORD> r{0x0F43, 0x0020, 0x00CC, DIB_RGB_COLORS, 3, 6, 0, 0, 6, 12, 1, 1};
    for (size_t i = 0; i < d.size(); i += 2) r.push_back(static_cast<WORD>(d[i] | (i + 1 < d.size() ? d[i + 1] << 8 : 0)));
    return r;
  };
  std::vector<BYTE> bytes = Build({record(dib)});
  HMETAFILE m = GdiSetMetaFileBits(bytes.data(), static_cast<LONG>(bytes.size()));
  ASSERT_NE(m, 0);
  TestSurface played(14, 8), direct(14, 8);
  EXPECT_TRUE(PlayMetaFile(played.dc, m));
  EXPECT_EQ(StretchDIBits(direct.dc, 1, 1, 12, 6, 0, 0, 6, 3, codes, reinterpret_cast<const BITMAPINFO*>(dib.data()),
                          DIB_RGB_COLORS, SRCCOPY),
            3);
  EXPECT_EQ(played.Block(0, 0, 14, 8), direct.Block(0, 0, 14, 8));
  EXPECT_EQ(played.At(1, 1), 0u);           // the top row: colour 0
  EXPECT_EQ(played.At(10, 3), 0x0000FFu);   // the middle row's right: 3
  EXPECT_EQ(played.At(1, 6), 0xFF0000u);    // the bottom row: 1
  DeleteMetaFile(m);
  // Codes said to run past the record: the record is passed over.
  h.biSizeImage = 400;
  std::memcpy(dib.data(), &h, sizeof h);
  bytes = Build({record(dib)});
  m = GdiSetMetaFileBits(bytes.data(), static_cast<LONG>(bytes.size()));
  ASSERT_NE(m, 0);
  EXPECT_TRUE(PlayMetaFile(played.dc, m));
  EXPECT_EQ(GdiLastMetaFileReport(), PLAY_SKIPPED_RECORD);
  DeleteMetaFile(m);
}

TEST(MetaFileBits, RandomRecordsNeverCrashPlayback) {
  // Records of every kind the player knows, with random parameters: huge
  // extents and origins, sizes, counts, object numbers.
  const WORD functions[] = {0x0201, 0x0102, 0x0103, 0x0104, 0x0106, 0x0107, 0x0108, 0x0209, 0x020A, 0x020B,
                            0x020C, 0x020D, 0x020E, 0x020F, 0x0410, 0x0211, 0x0412, 0x0213, 0x0214, 0x0415,
                            0x0416, 0x0817, 0x0418, 0x081A, 0x041B, 0x061C, 0x061D, 0x001E, 0x041F, 0x0220,
                            0x0521, 0x0324, 0x0325, 0x0127, 0x012D, 0x012E, 0x0830, 0x0A32, 0x0538, 0x01F0,
                            0x02FA, 0x02FB, 0x02FC, 0x0142, 0x0B41, 0x0940, 0x0F43, 0x0D33, 0x00F7,
                            0x06FF, 0x012C, 0x0626};
  unsigned seed = 4242;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  TestSurface s(64, 48);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::vector<WORD>> records;
    int count = 1 + static_cast<int>(next() % 12);
    for (int r = 0; r < count; ++r) {
      std::vector<WORD> rec{functions[next() % (sizeof functions / sizeof functions[0])]};
      int params = static_cast<int>(next() % 24);
      for (int k = 0; k < params; ++k) {
        unsigned kind = next() % 4;
        rec.push_back(static_cast<WORD>(kind == 0 ? next() : kind == 1 ? next() % 8 : kind == 2 ? 0x7FFF : 0x8000));
      }
      records.push_back(rec);
    }
    std::vector<BYTE> bytes = Build(records, static_cast<WORD>(next() % 4));
    HMETAFILE m = GdiSetMetaFileBits(bytes.data(), static_cast<LONG>(bytes.size()));
    ASSERT_NE(m, 0);
    SaveDC(s.dc);
    PlayMetaFile(s.dc, m);
    RestoreDC(s.dc, -1);
    DeleteMetaFile(m);
  }
  EXPECT_EQ(GetMapMode(s.dc), MM_TEXT);
}

// Pictures written by another program (a vector drawing program's WMF
// export of the SVG beside each), checked against that program's own PNG
// rendering: every pixel inside an area of one colour there (its 3 x 3
// neighbourhood alike) must be that colour here, give or take rounding.
TEST(ForeignMetaFiles, PlayBackAsTheirMakerRenderedThem) {
  for (const char* name : {"shapes", "label"}) {
    std::string base = std::string(VLM_SOURCE_DIR) + "/platform/gdi/tests/fixtures/" + name;
    std::string dos;
    ASSERT_EQ(HostToDos(base + ".wmf", dos), DOS_OK);
    PLACEABLEHEADER ph{};
    HMETAFILE m = GdiReadPlaceableMetaFile(dos.c_str(), &ph);
    ASSERT_NE(m, 0) << name;
    cairo_surface_t* png = cairo_image_surface_create_from_png((base + ".png").c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS) << name;
    int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
    auto ref = [&](int x, int y) {
      const BYTE* row = cairo_image_surface_get_data(png) + y * cairo_image_surface_get_stride(png);
      return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
    };

    // As the picture library plays it: the picture's box onto the frame.
    TestSurface s(w, h);
    SaveDC(s.dc);
    SetMapMode(s.dc, MM_ANISOTROPIC);
    SetWindowExt(s.dc, ph.right - ph.left, ph.bottom - ph.top);
    SetViewportExt(s.dc, w, h);
    EXPECT_TRUE(PlayMetaFile(s.dc, m)) << name;
    RestoreDC(s.dc, -1);

    auto distance = [](std::uint32_t a, std::uint32_t b) {
      int d = 0;
      for (int shift : {0, 8, 16}) d += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
      return d;
    };
    auto near = [&](std::uint32_t a, std::uint32_t b) { return distance(a, b) <= 6; };
    std::map<std::uint32_t, int> counts;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ++counts[ref(x, y)];
    std::uint32_t paper = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                            return a.second < b.second;
                          })->first;
    int uniform = 0, agree = 0, refInk = 0, ourInk = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        refInk += distance(ref(x, y), paper) > 200;
        ourInk += distance(s.At(x, y), paper) > 200;
        if (x == 0 || y == 0 || x + 1 == w || y + 1 == h) continue;
        std::uint32_t c = ref(x, y);
        bool flat = true;
        for (int j = -1; j <= 1 && flat; ++j)
          for (int i = -1; i <= 1 && flat; ++i) flat = ref(x + i, y + j) == c;
        if (!flat) continue;
        ++uniform;
        agree += near(s.At(x, y), c);
      }
    }
    // About as much ink as the maker put down: its shaded edges count when
    // they are dark enough, ours are whole pixels or none, which thin
    // strokes of a few pixels show most.
    EXPECT_GT(ourInk * 10, refInk * 7) << name;
    EXPECT_LT(ourInk * 10, refInk * 11) << name;
    EXPECT_GE(agree * 1000, uniform * 998) << name << ": " << agree << " of " << uniform;
    cairo_surface_destroy(png);
    DeleteMetaFile(m);
  }
}

}  // namespace

namespace {

std::vector<WORD> Words(const std::vector<BYTE>& bytes) {
  std::vector<WORD> w;
  for (size_t i = 0; i < bytes.size(); i += 2)
    w.push_back(static_cast<WORD>(bytes[i] | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0)));
  return w;
}

std::vector<WORD> Cat(std::vector<WORD> a, const std::vector<WORD>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A DIB: header, table, bits.
std::vector<BYTE> Dib(int w, int h, int bits, DWORD compression, const std::vector<BYTE>& table,
                      const std::vector<BYTE>& data, DWORD clrUsed = 0) {
  BITMAPINFOHEADER bi{};
  bi.biSize = sizeof bi;
  bi.biWidth = w;
  bi.biHeight = h;
  bi.biPlanes = 1;
  bi.biBitCount = static_cast<WORD>(bits);
  bi.biCompression = compression;
  bi.biSizeImage = static_cast<DWORD>(data.size());
  bi.biClrUsed = clrUsed;
  std::vector<BYTE> out(sizeof bi);
  std::memcpy(out.data(), &bi, sizeof bi);
  out.insert(out.end(), table.begin(), table.end());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// META_STRETCHDIB of a w x h DIB onto (1, 1) at its own size.
std::vector<WORD> StretchDibRecord(int w, int h, const std::vector<BYTE>& dib) {
  std::vector<WORD> r{0x0F43, 0x0020, 0x00CC, DIB_RGB_COLORS, static_cast<WORD>(h), static_cast<WORD>(w), 0, 0,
                      static_cast<WORD>(h), static_cast<WORD>(w), 1, 1};
  return Cat(r, Words(dib));
}

// A 16 x 16 picture of four flat 8 x 8 quadrants, colours whose channels a
// 5-bit field widens to exactly (0, 132, 255).
constexpr std::uint32_t kQuadrants[4] = {0xFF0000, 0x0084FF, 0x00FF00, 0x848484};
std::uint32_t QuadrantAt(int x, int y) { return kQuadrants[(y / 8) * 2 + x / 8]; }

std::vector<BYTE> Rows24() {  // bottom-up
  std::vector<BYTE> bits;
  for (int y = 15; y >= 0; --y)
    for (int x = 0; x < 16; ++x) {
      std::uint32_t p = QuadrantAt(x, y);
      bits.insert(bits.end(), {static_cast<BYTE>(p), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p >> 16)});
    }
  return bits;
}

std::vector<BYTE> Rows16() {  // 5-5-5
  std::vector<BYTE> bits;
  for (int y = 15; y >= 0; --y)
    for (int x = 0; x < 16; ++x) {
      std::uint32_t p = QuadrantAt(x, y);
      WORD v = static_cast<WORD>((((p >> 16) & 255) >> 3) << 10 | (((p >> 8) & 255) >> 3) << 5 | ((p & 255) >> 3));
      bits.insert(bits.end(), {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8)});
    }
  return bits;
}

// Indices into a table of the four colours.
std::vector<BYTE> Rows8(std::vector<BYTE>& table) {
  for (std::uint32_t p : kQuadrants)
    table.insert(table.end(), {static_cast<BYTE>(p), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p >> 16), 0});
  std::vector<BYTE> bits;
  for (int y = 15; y >= 0; --y)
    for (int x = 0; x < 16; ++x) bits.push_back(static_cast<BYTE>((y / 8) * 2 + x / 8));
  return bits;
}

std::vector<BYTE> Jpeg(int w, int h) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);
  for (int i = 0; i < 3; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
  jpeg_start_compress(&c, TRUE);
  std::vector<BYTE> row(3 * static_cast<size_t>(w));
  while (c.next_scanline < c.image_height) {
    for (int x = 0; x < w; ++x) {
      std::uint32_t p = QuadrantAt(x % 16, static_cast<int>(c.next_scanline) % 16);
      row[3 * x] = static_cast<BYTE>(p >> 16);
      row[3 * x + 1] = static_cast<BYTE>(p >> 8);
      row[3 * x + 2] = static_cast<BYTE>(p);
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<BYTE> bytes(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return bytes;
}

std::vector<BYTE> Png() {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 16, 16);
  cairo_surface_flush(s);
  for (int y = 0; y < 16; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
    for (int x = 0; x < 16; ++x) row[x] = QuadrantAt(x, y);
  }
  cairo_surface_mark_dirty(s);
  std::vector<BYTE> bytes;
  cairo_surface_write_to_png_stream(
      s,
      [](void* closure, const unsigned char* data, unsigned int n) {
        auto* v = static_cast<std::vector<BYTE>*>(closure);
        v->insert(v->end(), data, data + n);
        return CAIRO_STATUS_SUCCESS;
      },
      &bytes);
  cairo_surface_destroy(s);
  return bytes;
}

// The pixels a metafile of these records draws on a white 18 x 18 surface,
// and what playback reported.
std::vector<std::uint32_t> Played(const std::vector<std::vector<WORD>>& records, DWORD& report, WORD objects = 4) {
  std::vector<BYTE> bytes = Build(records, objects);
  HMETAFILE m = GdiSetMetaFileBits(bytes.data(), static_cast<LONG>(bytes.size()));
  EXPECT_NE(m, 0);
  TestSurface s(18, 18);
  EXPECT_TRUE(PlayMetaFile(s.dc, m));
  report = GdiLastMetaFileReport();
  DeleteMetaFile(m);
  return s.Block(0, 0, 18, 18);
}

// Each record that other programs write and that cannot be played is
// passed over: the shape after it is drawn, the brush it is drawn with sits
// in the slot it would have had, and the skip is reported.
TEST(ForeignRecords, AnUnplayableRecordIsPassedOverAndThePictureGoesOn) {
  const WORD green[] = {0x02FC, BS_SOLID, 0xC800, 0x0000, 0};  // RGB(0, 200, 0)
  auto tail = [&](WORD slot) {
    return std::vector<std::vector<WORD>>{std::vector<WORD>(std::begin(green), std::end(green)),
                                          {0x012D, slot},
                                          {0x061D, 0x0021, 0x00F0, 8, 8, 5, 5}};
  };
  std::vector<BYTE> pattern(40, 0x5A);
  std::vector<BYTE> jpeg = Jpeg(16, 16);
  struct Case {
    const char* what;
    std::vector<std::vector<WORD>> records;
    WORD slot;  // where the green brush lands
    DWORD report;
  } cases[] = {
      {"an escape whose count runs past its record", {{0x0626, PASSTHROUGH, 40, 1}}, 0, PLAY_SKIPPED_RECORD},
      {"a CREATEREGION of four words", {{0x06FF, 0, 6, 0, 0}}, 1, PLAY_SKIPPED_RECORD | PLAY_SKIPPED_OBJECT},
      {"a region whose scans run past its record", {{0x06FF, 0, 6, 0, 0, 60, 3, 4, 0, 0, 9, 9, 4, 0, 9}}, 1,
       PLAY_SKIPPED_RECORD | PLAY_SKIPPED_OBJECT},
      {"a SELECTPALETTE of two words", {{0x0234, 3, 0}}, 0, PLAY_SKIPPED_RECORD},
      {"a DIB pattern brush of no DIB", {Cat({0x0142, 5, 0}, Words(pattern))}, 1,
       PLAY_SKIPPED_RECORD | PLAY_SKIPPED_OBJECT},
      {"a palette of no entries", {{0x00F7, 0x0300, 0}}, 1, PLAY_SKIPPED_RECORD | PLAY_SKIPPED_OBJECT},
      {"a font of a few bytes", {{0x02FB, 12, 0}}, 1, PLAY_SKIPPED_RECORD | PLAY_SKIPPED_OBJECT},
      {"a pen, the region that cannot be made, a region", {{0x02FA, 0, 1, 0, 0, 0}, {0x06FF, 0, 6}, {0x06FF, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
       3, PLAY_SKIPPED_RECORD | PLAY_SKIPPED_OBJECT},
      {"a JPEG of another size than its header", {StretchDibRecord(16, 8, Dib(16, 8, 0, BI_JPEG, {}, jpeg))}, 0,
       PLAY_SKIPPED_RECORD},
      {"a JPEG whose bytes run past its record",
       {StretchDibRecord(16, 16, [&] {
          std::vector<BYTE> d = Dib(16, 16, 0, BI_JPEG, {}, jpeg);
          d.resize(d.size() - 8);
          return d;
        }())},
       0, PLAY_SKIPPED_RECORD},
      {"a selection of the slot of an object that could not be made", {{0x06FF, 0, 6}, {0x012D, 0}, {0x012C, 0}}, 1,
       PLAY_SKIPPED_RECORD | PLAY_SKIPPED_OBJECT},
  };
  for (auto& c : cases) {
    std::vector<std::vector<WORD>> records = c.records;
    for (auto& r : tail(c.slot)) records.push_back(r);
    DWORD report = 0;
    std::vector<std::uint32_t> px = Played(records, report);
    EXPECT_EQ(px[static_cast<size_t>(9 * 18 + 9)], 0x00C800u) << c.what;
    EXPECT_EQ(px[static_cast<size_t>(2 * 18 + 2)], 0xFFFFFFu) << c.what;
    EXPECT_EQ(report, c.report) << c.what;
  }
  // Objects beyond the header's count are dropped, and said to be.
  DWORD report = 0;
  std::vector<std::uint32_t> px = Played({{0x02FA, 0, 1, 0, 0, 0}, {0x02FC, BS_SOLID, 0, 0, 0}}, report, 1);
  EXPECT_EQ(report, PLAY_TOO_MANY_OBJECTS);
  // A metafile played whole says so.
  Played(tail(0), report);
  EXPECT_EQ(report, 0u);
}

// Pattern brushes of the older bitmap record and of a 16-bit DIB: the
// rectangle is filled with their pattern, and the next object numbers on.
TEST(ForeignRecords, PatternBrushesOfBitmapsAnd16BitDibsPlay) {
  // An 8 x 8 monochrome bitmap of alternate columns, 2 bytes a row: 0 bits
  // take the text colour (black), 1 bits the background (white).
  std::vector<WORD> bitmap{0x01F9, 0, 8, 8, 2, 0x0101, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int y = 0; y < 8; ++y) bitmap.push_back(0x00AA);
  // An 8 x 8 DIB of 5-5-5 pure blue.
  std::vector<BYTE> blue;
  for (int i = 0; i < 64; ++i) blue.insert(blue.end(), {0x1F, 0x00});
  std::vector<WORD> dib = Cat({0x0142, 5, DIB_RGB_COLORS}, Words(Dib(8, 8, 16, BI_RGB, {}, blue)));
  const std::vector<WORD> green{0x02FC, BS_SOLID, 0xC800, 0x0000, 0};
  DWORD report = 0;
  std::vector<std::uint32_t> px = Played({bitmap, dib, green, {0x012D, 0}, {0x061D, 0x0021, 0x00F0, 8, 8, 0, 0},
                                          {0x012D, 1}, {0x061D, 0x0021, 0x00F0, 8, 8, 0, 8},
                                          {0x012D, 2}, {0x061D, 0x0021, 0x00F0, 8, 8, 8, 0}},
                                         report);
  EXPECT_EQ(report, 0u);
  EXPECT_EQ(px[3 * 18 + 0], 0xFFFFFFu);  // bit 1: background
  EXPECT_EQ(px[3 * 18 + 1], 0x000000u);  // bit 0: text colour
  EXPECT_EQ(px[3 * 18 + 6], 0xFFFFFFu);
  EXPECT_EQ(px[3 * 18 + 7], 0x000000u);
  EXPECT_EQ(px[3 * 18 + 10], 0x0000FFu);  // the 16-bit DIB's blue
  EXPECT_EQ(px[12 * 18 + 3], 0x00C800u);  // the brush after them
}

// 16-bit, short-table, JPEG and PNG DIBs draw what the same picture as a
// 24-bit DIB draws.
TEST(ForeignRecords, DibsOfOtherFormatsDrawAsTheir24BitPicture) {
  DWORD report = 0;
  std::vector<std::uint32_t> reference = Played({StretchDibRecord(16, 16, Dib(16, 16, 24, BI_RGB, {}, Rows24()))}, report);
  ASSERT_EQ(report, 0u);
  EXPECT_EQ(reference[2 * 18 + 2], kQuadrants[0]);
  EXPECT_EQ(reference[16 * 18 + 16], kQuadrants[3]);
  std::vector<BYTE> table;
  std::vector<BYTE> indices = Rows8(table);
  struct Case {
    const char* what;
    std::vector<BYTE> dib;
    int tolerance;
  } cases[] = {
      {"16 bits", Dib(16, 16, 16, BI_RGB, {}, Rows16()), 0},
      {"8 bits, a table of 4 where 256 are implied", Dib(16, 16, 8, BI_RGB, table, indices), 0},
      {"PNG", Dib(16, 16, 0, BI_PNG, {}, Png()), 0},
      {"JPEG", Dib(16, 16, 0, BI_JPEG, {}, Jpeg(16, 16)), 4},
  };
  for (auto& c : cases) {
    std::vector<std::uint32_t> px = Played({StretchDibRecord(16, 16, c.dib)}, report);
    EXPECT_EQ(report, 0u) << c.what;
    ASSERT_EQ(px.size(), reference.size());
    int worst = 0;
    for (size_t i = 0; i < px.size(); ++i)
      for (int shift : {0, 8, 16})
        worst = std::max(worst, std::abs(static_cast<int>((px[i] >> shift) & 255) -
                                         static_cast<int>((reference[i] >> shift) & 255)));
    EXPECT_LE(worst, c.tolerance) << c.what;
  }
  // SETDIBTODEV takes a short table too.
  std::vector<BYTE> shortDib = Dib(16, 16, 8, BI_RGB, table, indices);
  std::vector<WORD> toDevice = Cat({0x0D33, DIB_RGB_COLORS, 16, 0, 0, 0, 16, 16, 1, 1}, Words(shortDib));
  EXPECT_EQ(Played({toDevice}, report), reference);
  EXPECT_EQ(report, 0u);
}

}  // namespace
