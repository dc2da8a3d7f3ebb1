#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gdi_test_util.h"
#include "platform/dospath.h"
#include "platform/font.h"
#include "platform/metafile.h"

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

TEST(MetaFileBits, MalformedMetafilesFailWithoutHarm) {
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
    EXPECT_FALSE(PlayMetaFile(s.dc, m)) << c.what;
    DeleteMetaFile(m);
  }
  // The DC still works and holds its own objects.
  EXPECT_EQ(GetROP2(s.dc), R2_COPYPEN);
  EXPECT_TRUE(PatBlt(s.dc, 0, 0, 1, 1, BLACKNESS));
}

TEST(MetaFileBits, RandomRecordsNeverCrashPlayback) {
  // Records of every kind the player knows, with random parameters: huge
  // extents and origins, sizes, counts, object numbers.
  const WORD functions[] = {0x0201, 0x0102, 0x0103, 0x0104, 0x0106, 0x0107, 0x0108, 0x0209, 0x020A, 0x020B,
                            0x020C, 0x020D, 0x020E, 0x020F, 0x0410, 0x0211, 0x0412, 0x0213, 0x0214, 0x0415,
                            0x0416, 0x0817, 0x0418, 0x081A, 0x041B, 0x061C, 0x061D, 0x001E, 0x041F, 0x0220,
                            0x0521, 0x0324, 0x0325, 0x0127, 0x012D, 0x012E, 0x0830, 0x0A32, 0x0538, 0x01F0,
                            0x02FA, 0x02FB, 0x02FC, 0x0142, 0x0B41, 0x0940, 0x0F43, 0x0D33, 0x00F7};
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

}  // namespace
