// Device-independent bitmaps: bits in and out in every format, stretched
// drawing, run-length coding both ways, refusal of bad headers and runs,
// and colour tables of palette indices.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gdi_test_util.h"
#include "platform/bitmap.h"

namespace {

// BITMAPINFO declares a single colour. This layout puts room for a full 8-bit table straight after
// the header, so that a pointer to it can be passed as a BITMAPINFO.
struct Info {
  BITMAPINFOHEADER h;
  RGBQUAD colors[256];
};

Info Header(int w, int h, int bpp) {
  // The zeroed rest means no compression, no image size given and a table of the default length. A
  // positive height makes the rows run bottom-up.
  Info i{};
  i.h.biSize = sizeof(BITMAPINFOHEADER);
  i.h.biWidth = w;
  i.h.biHeight = h;
  i.h.biPlanes = 1;
  i.h.biBitCount = static_cast<WORD>(bpp);
  return i;
}

// A bitmap with one colour of the 16-colour set per pixel, so that every
// format holds it exactly.
HBITMAP Sample(HDC mem, int w, int h) {
  // Within a row the index alternates between two values three apart, and each row differs from
  // the next: row 0 is black and blue, row 1 dark green and red. Pixels or rows that slip by one
  // therefore show up.
  static const COLORREF kColors[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(255, 0, 0), RGB(0, 0, 255),
                                     RGB(128, 128, 128), RGB(0, 128, 0)};
  HBITMAP bm = CreateBitmap(w, h, 1, 32, nullptr);
  // The bitmap stays selected when this returns, so callers can read the expected pixels through
  // mem.
  SelectObject(mem, bm);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetPixel(mem, x, y, kColors[(x * 3 + y * 5) % 6]);
  return bm;
}

TEST(Dib, BitsRoundTripInEveryFormatAndRowsRunBottomUp) {
  HDC mem = CreateCompatibleDC(0);
  HBITMAP bm = Sample(mem, 13, 7);
  for (int bpp : {4, 8, 24, 32}) {
    Info info = Header(13, 7, bpp);
    // With no buffer the call only fills in the header, here the image size, and still returns the
    // number of rows. The second call below uses that size.
    ASSERT_EQ(GetDIBits(mem, bm, 0, 7, nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 7);
    // Rows are padded to four bytes: 13 pixels take 8 bytes at 4 bits, since 83 / 32 is 2, and 40
    // bytes at 24 bits.
    long stride = ((13L * bpp + 31) / 32) * 4;
    EXPECT_EQ(info.h.biSizeImage, static_cast<DWORD>(stride * 7));
    std::vector<BYTE> bits(info.h.biSizeImage);
    ASSERT_EQ(GetDIBits(mem, bm, 0, 7, bits.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 7);
    // At 24 bits a pixel is stored as blue, green, red with no colour table between, so row and
    // channel order can be checked on the raw bytes.
    if (bpp == 24) {
      // The first row stored is the bottom one: pixel (0, 6).
      COLORREF c = GetPixel(mem, 0, 6);
      EXPECT_EQ(bits[0], GetBValue(c));
      EXPECT_EQ(bits[2], GetRValue(c));
    }
    HBITMAP copy = CreateBitmap(13, 7, 1, 32, nullptr);
    ASSERT_EQ(SetDIBits(mem, copy, 0, 7, bits.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 7);
    HDC other = CreateCompatibleDC(0);
    // The copy is selected only once SetDIBits has filled it, as GDI asks that the target bitmap
    // not be selected in a DC during that call.
    SelectObject(other, copy);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 13; ++x) ASSERT_EQ(GetPixel(other, x, y), GetPixel(mem, x, y)) << bpp << " " << x << "," << y;
    DeleteDC(other);
    DeleteObject(copy);
  }
  // The DC goes first: GDI does not delete a bitmap that is still selected in one.
  DeleteDC(mem);
  DeleteObject(bm);
}

// The same picture is drawn once from its DIB bits and once from the bitmap, on two surfaces that
// must then match everywhere, including the pixels around the target.
TEST(Dib, StretchDibitsDrawsWhatStretchBltDraws) {
  HDC mem = CreateCompatibleDC(0);
  HBITMAP bm = Sample(mem, 10, 6);
  Info info = Header(10, 6, 24);
  GetDIBits(mem, bm, 0, 6, nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  std::vector<BYTE> bits(info.h.biSizeImage);
  GetDIBits(mem, bm, 0, 6, bits.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  TestSurface a(40, 30), b(40, 30);
  // The source rectangle of a bottom-up DIB counts from the bottom: rows
  // 1..3 from the bottom are rows 2..4 from the top.
  EXPECT_EQ(StretchDIBits(a.dc, 3, 4, 16, 9, 2, 1, 8, 3, bits.data(), reinterpret_cast<BITMAPINFO*>(&info),
                          DIB_RGB_COLORS, SRCCOPY),
            6);
  // The top-down source row is the height less the DIB's start row and row count: 6 - 1 - 3 = 2.
  StretchBlt(b.dc, 3, 4, 16, 9, mem, 2, 2, 8, 3, SRCCOPY);
  EXPECT_EQ(a.Block(0, 0, 40, 30), b.Block(0, 0, 40, 30));
  TestSurface c(40, 30), d(40, 30);
  EXPECT_EQ(SetDIBitsToDevice(c.dc, 5, 5, 10, 6, 0, 0, 0, 6, bits.data(), reinterpret_cast<BITMAPINFO*>(&info),
                              DIB_RGB_COLORS),
            6);
  BitBlt(d.dc, 5, 5, 10, 6, mem, 0, 0, SRCCOPY);
  EXPECT_EQ(c.Block(0, 0, 40, 30), d.Block(0, 0, 40, 30));
  DeleteDC(mem);
  DeleteObject(bm);
}

TEST(Dib, BadHeadersAreRefused) {
  HDC mem = CreateCompatibleDC(0);
  HBITMAP bm = CreateBitmap(4, 4, 1, 32, nullptr);
  // Zero-filled, so the JPEG and PNG cases find no image signature here, and far larger than the
  // 16 bytes a good 4 x 4 header of 8 bits describes.
  std::vector<BYTE> bits(4096);
  // Each case spoils a header that is otherwise good, so a refusal can be put down to the fields
  // it changes. The lambdas capture nothing and so convert to plain function pointers.
  struct Case {
    const char* what;
    void (*spoil)(BITMAPINFOHEADER&);
  } cases[] = {
      {"short header", [](BITMAPINFOHEADER& h) { h.biSize = 12; }},
      {"huge header", [](BITMAPINFOHEADER& h) { h.biSize = 0x7FFFFFFF; }},
      {"bit count", [](BITMAPINFOHEADER& h) { h.biBitCount = 7; }},
      {"planes", [](BITMAPINFOHEADER& h) { h.biPlanes = 2; }},
      {"compressed", [](BITMAPINFOHEADER& h) { h.biCompression = 1; }},
      {"width", [](BITMAPINFOHEADER& h) { h.biWidth = -4; }},
      {"height", [](BITMAPINFOHEADER& h) { h.biHeight = 0; }},
      {"too wide", [](BITMAPINFOHEADER& h) { h.biWidth = 1 << 20; }},
      {"colours", [](BITMAPINFOHEADER& h) { h.biBitCount = 4; h.biClrUsed = 17; }},
      {"JPEG of 8 bits", [](BITMAPINFOHEADER& h) { h.biCompression = BI_JPEG; h.biSizeImage = 100; }},
      {"PNG top-down", [](BITMAPINFOHEADER& h) { h.biCompression = BI_PNG; h.biBitCount = 0; h.biSizeImage = 100; h.biHeight = -4; }},
      {"JPEG of no size", [](BITMAPINFOHEADER& h) { h.biCompression = BI_JPEG; h.biBitCount = 0; }},
      {"JPEG that is none", [](BITMAPINFOHEADER& h) { h.biCompression = BI_JPEG; h.biBitCount = 0; h.biSizeImage = 100; }},
      {"PNG that is none", [](BITMAPINFOHEADER& h) { h.biCompression = BI_PNG; h.biBitCount = 0; h.biSizeImage = 100; }},
  };
  for (auto& c : cases) {
    // A fresh header for every case, so that one case's damage does not carry over into the next.
    Info info = Header(4, 4, 8);
    c.spoil(info.h);
    auto* bi = reinterpret_cast<BITMAPINFO*>(&info);
    EXPECT_EQ(SetDIBits(mem, bm, 0, 4, bits.data(), bi, DIB_RGB_COLORS), 0) << c.what;
    EXPECT_EQ(StretchDIBits(mem, 0, 0, 4, 4, 0, 0, 4, 4, bits.data(), bi, DIB_RGB_COLORS, SRCCOPY), 0) << c.what;
  }
  DeleteDC(mem);
  DeleteObject(bm);
}

TEST(Dib, SixteenBitDibsAreReadAsFiveFiveFiveAndNotWritten) {
  HDC mem = CreateCompatibleDC(0);
  HBITMAP bm = CreateBitmap(2, 1, 1, 32, nullptr);
  Info info = Header(2, 1, 16);
  // The pixels are little-endian words: 0x7C1F has all red and all blue bits set, and 0x0210 has
  // the top bit of green and of blue. Two of them fill a four-byte row without padding.
  const BYTE bits[4] = {0x1F, 0x7C, 0x10, 0x02};  // (31, 0, 31) and (0, 16, 16)
  ASSERT_EQ(SetDIBits(mem, bm, 0, 1, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 1);
  HGDIOBJ old = SelectObject(mem, bm);
  EXPECT_EQ(GetPixel(mem, 0, 0), RGB(255, 0, 255));
  // Five bits widen to eight so that 31 becomes 255: 16 becomes 132, not the 128 that a bare shift
  // would give.
  EXPECT_EQ(GetPixel(mem, 1, 0), RGB(0, 132, 132));
  SelectObject(mem, old);
  BYTE out[16]{};
  // Reading 16-bit pixels works but writing them does not: the same header that SetDIBits took
  // gives 0 here.
  EXPECT_EQ(GetDIBits(mem, bm, 0, 1, out, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 0);
  Info core{};
  // The same picture under the 12-byte header, laid over the start of a larger buffer. Sixteen
  // bits are refused in this form.
  const BITMAPCOREHEADER c{12, 2, 1, 1, 16};
  std::memcpy(&core, &c, sizeof c);
  EXPECT_EQ(SetDIBits(mem, bm, 0, 1, bits, reinterpret_cast<BITMAPINFO*>(&core), DIB_RGB_COLORS), 0);
  DeleteDC(mem);
  DeleteObject(bm);
}

// An RLE DIB of the given codes, with a table of distinct colours.
struct RleDib {
  Info info;
  std::vector<BYTE> codes;
};
RleDib Rle(int w, int h, DWORD compression, std::vector<BYTE> codes) {
  RleDib d{Header(w, h, compression == BI_RLE8 ? 8 : 4), std::move(codes)};
  d.info.h.biCompression = compression;
  // For run-length data this field gives the length of the codes, which cannot be worked out from
  // width and height.
  d.info.h.biSizeImage = static_cast<DWORD>(d.codes.size());
  // RGBQUAD starts with blue, so entry 3 has blue 48 and red 252, which is what Index(3) gives.
  // The two must be changed together.
  for (int i = 0; i < 16; ++i) d.info.colors[i] = RGBQUAD{static_cast<BYTE>(i * 16), 0, static_cast<BYTE>(255 - i), 0};
  return d;
}
COLORREF Index(int i) { return RGB(255 - i, 0, i * 16); }

TEST(Dib, RunLengthCodesDecode) {
  // 6 x 3, bottom row first: a run; then a literal (padded) and an end of
  // line; then a delta that skips two pixels, a run past the right edge
  // (dropped), the end of the picture.
  struct Case {
    DWORD compression;
    std::vector<BYTE> codes;
  } cases[] = {
      {BI_RLE8, {6, 1, 0, 0, 0, 3, 2, 3, 4, 0, 0, 0, 0, 2, 2, 0, 9, 5, 0, 1}},
      {BI_RLE4, {6, 0x11, 0, 0, 0, 3, 0x23, 0x40, 0, 0, 0, 2, 2, 0, 9, 0x55, 0, 1}},
  };
  // Pixels that no code reaches show table entry 0: the two the delta skips and the rest of the
  // middle row. Of the run of nine only four pixels fit. In the RLE4 codes the literal 2, 3, 4
  // fills two bytes, already an even number, so it has no padding.
  const int want[3][6] = {{0, 0, 5, 5, 5, 5}, {2, 3, 4, 0, 0, 0}, {1, 1, 1, 1, 1, 1}};  // top row first
  for (auto& c : cases) {
    RleDib d = Rle(6, 3, c.compression, c.codes);
    HDC mem = CreateCompatibleDC(0);
    HBITMAP bm = CreateDIBitmap(mem, &d.info.h, CBM_INIT, d.codes.data(), reinterpret_cast<BITMAPINFO*>(&d.info),
                                DIB_RGB_COLORS);
    ASSERT_NE(bm, 0) << c.compression;
    SelectObject(mem, bm);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 6; ++x) EXPECT_EQ(GetPixel(mem, x, y), Index(want[y][x])) << c.compression << " " << x << "," << y;
    TestSurface a(8, 5), b(8, 5);
    // The codes are also drawn directly, without a bitmap in between, and must match a copy of the
    // decoded bitmap.
    StretchDIBits(a.dc, 1, 1, 6, 3, 0, 0, 6, 3, d.codes.data(), reinterpret_cast<BITMAPINFO*>(&d.info),
                  DIB_RGB_COLORS, SRCCOPY);
    BitBlt(b.dc, 1, 1, 6, 3, mem, 0, 0, SRCCOPY);
    EXPECT_EQ(a.Block(0, 0, 8, 5), b.Block(0, 0, 8, 5));
    DeleteDC(mem);
    DeleteObject(bm);
  }
}

TEST(Dib, BitmapsEncodeAsRunsAndCoreHeaders) {
  HDC mem = CreateCompatibleDC(0);
  HBITMAP bm = Sample(mem, 13, 7);
  for (DWORD compression : {BI_RLE8, BI_RLE4}) {
    Info info = Header(13, 7, compression == BI_RLE8 ? 8 : 4);
    info.h.biCompression = compression;
    auto* bi = reinterpret_cast<BITMAPINFO*>(&info);
    ASSERT_EQ(GetDIBits(mem, bm, 0, 7, nullptr, bi, DIB_RGB_COLORS), 7);
    std::vector<BYTE> codes(info.h.biSizeImage);
    info.h.biSizeImage -= 1;  // a buffer too small is never overrun
    EXPECT_EQ(GetDIBits(mem, bm, 0, 7, codes.data(), bi, DIB_RGB_COLORS), 0);
    // The true size is put back, since the refused call was given one byte less. The call that
    // follows must then succeed with exactly the size the query gave.
    info.h.biSizeImage = static_cast<DWORD>(codes.size());
    ASSERT_EQ(GetDIBits(mem, bm, 0, 7, codes.data(), bi, DIB_RGB_COLORS), 7);
    HBITMAP copy = CreateDIBitmap(mem, &info.h, CBM_INIT, codes.data(), bi, DIB_RGB_COLORS);
    ASSERT_NE(copy, 0);
    HDC other = CreateCompatibleDC(0);
    SelectObject(other, copy);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 13; ++x) ASSERT_EQ(GetPixel(other, x, y), GetPixel(mem, x, y)) << compression;
    DeleteDC(other);
    DeleteObject(copy);
  }
  // The 12-byte header with its table of triples: what GetDIBits gives,
  // every DIB call takes.
  for (WORD bpp : {4, 24}) {
    struct {
      BITMAPCOREHEADER h;
      RGBTRIPLE colors[16];
    } core{};
    // Width and height start at zero with only the bit count set, so the values checked below can
    // only have come from GetDIBits.
    core.h = {sizeof(BITMAPCOREHEADER), 0, 0, 1, bpp};
    auto* bi = reinterpret_cast<BITMAPINFO*>(&core);
    ASSERT_EQ(GetDIBits(mem, bm, 0, 7, nullptr, bi, DIB_RGB_COLORS), 7);
    EXPECT_EQ(core.h.bcWidth, 13);
    EXPECT_EQ(core.h.bcHeight, 7);
    if (bpp == 4) {
      EXPECT_EQ(core.colors[15].rgbtRed, 255);
    }
    // The 12-byte header has no image size field, so the size is worked out here: 56 bytes at 4
    // bits and 280 at 24.
    std::vector<BYTE> bits(((13 * bpp + 31) / 32) * 4 * 7);
    ASSERT_EQ(GetDIBits(mem, bm, 0, 7, bits.data(), bi, DIB_RGB_COLORS), 7);
    HBITMAP copy = CreateDIBitmap(mem, reinterpret_cast<BITMAPINFOHEADER*>(&core), CBM_INIT, bits.data(), bi,
                                  DIB_RGB_COLORS);
    ASSERT_NE(copy, 0);
    HDC other = CreateCompatibleDC(0);
    SelectObject(other, copy);
    TestSurface a(15, 9), b(15, 9);
    EXPECT_EQ(SetDIBitsToDevice(a.dc, 1, 1, 13, 7, 0, 0, 0, 7, bits.data(), bi, DIB_RGB_COLORS), 7);
    BitBlt(b.dc, 1, 1, 13, 7, mem, 0, 0, SRCCOPY);
    EXPECT_EQ(a.Block(0, 0, 15, 9), b.Block(0, 0, 15, 9)) << bpp;
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 13; ++x) ASSERT_EQ(GetPixel(other, x, y), GetPixel(mem, x, y)) << bpp;
    DeleteDC(other);
    DeleteObject(copy);
  }
  DeleteDC(mem);
  DeleteObject(bm);
}

// Walks run-length codes as a reader would: the number of absolute
// stretches, or -1 when a code is cut short.
int AbsoluteStretches(const std::vector<BYTE>& codes, bool four) {
  int stretches = 0;
  for (size_t at = 0; at + 1 < codes.size();) {
    BYTE count = codes[at], value = codes[at + 1];
    at += 2;
    // Runs, ends of line (0) and the end mark (1) are complete in two bytes.
    if (count || value < 2) continue;
    if (value == 2) {
      // A delta is followed by two offset bytes, which must be stepped over or they would be read
      // as a code.
      at += 2;
      continue;
    }
    // Absolute pixels are padded to an even number of bytes: five pixels at 4 bits take 3 bytes
    // and move on by 4.
    size_t bytes = four ? (value + 1u) / 2 : value;
    at += (bytes + 1) & ~size_t{1};
    if (at > codes.size()) return -1;
    ++stretches;
  }
  return stretches;
}

TEST(Dib, NoisyPicturesCodeAsAbsoluteStretches) {
  // 40 x 4: a noisy left half (no two neighbours alike), a plain right one,
  // and one row of odd length stretches between short runs.
  static const COLORREF kColors[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(255, 0, 0), RGB(0, 0, 255),
                                     RGB(128, 128, 128), RGB(0, 128, 0), RGB(255, 255, 0)};
  HDC mem = CreateCompatibleDC(0);
  HBITMAP bm = CreateBitmap(40, 4, 1, 32, nullptr);
  SelectObject(mem, bm);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 40; ++x) {
      // Neighbours on the left differ because the index moves by 3, or by 4 where x / 7 steps up,
      // and neither is a multiple of 7.
      int i = x < 20 ? (x * 3 + y + x / 7) % 7 : 4;
      // The last row has pairs of colour 1 with up to seven unlike pixels between them, so
      // stretches must stop and start again within a row.
      if (y == 3) i = (x % 9 < 2) ? 1 : (x * 5) % 7;
      SetPixel(mem, x, y, kColors[i]);
    }
  for (DWORD compression : {BI_RLE8, BI_RLE4}) {
    bool four = compression == BI_RLE4;
    Info info = Header(40, 4, four ? 4 : 8);
    info.h.biCompression = compression;
    auto* bi = reinterpret_cast<BITMAPINFO*>(&info);
    ASSERT_EQ(GetDIBits(mem, bm, 0, 4, nullptr, bi, DIB_RGB_COLORS), 4);
    std::vector<BYTE> codes(info.h.biSizeImage);
    ASSERT_EQ(GetDIBits(mem, bm, 0, 4, codes.data(), bi, DIB_RGB_COLORS), 4);
    // Four is one stretch a row on average. The size limits that follow come to 328 bytes for RLE8
    // and 168 for RLE4: two bytes for each pixel or pair, plus two for the end of each of the four
    // rows.
    EXPECT_GE(AbsoluteStretches(codes, four), 4) << compression;
    // Smaller than a code for every pixel (RLE8) or every pair (RLE4).
    EXPECT_LT(codes.size(), four ? 4u * (40 + 2) : 4u * (80 + 2)) << compression;
    HBITMAP copy = CreateDIBitmap(mem, &info.h, CBM_INIT, codes.data(), bi, DIB_RGB_COLORS);
    ASSERT_NE(copy, 0);
    // What GetDIBits encodes must decode without any report, besides giving the right pixels.
    EXPECT_EQ(GdiLastRleReport(), 0u);
    HDC other = CreateCompatibleDC(0);
    SelectObject(other, copy);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 40; ++x) ASSERT_EQ(GetPixel(other, x, y), GetPixel(mem, x, y)) << compression << " " << x << "," << y;
    DeleteDC(other);
    DeleteObject(copy);
  }
  DeleteDC(mem);
  DeleteObject(bm);
}

TEST(Dib, RunsOutsideThePictureAreReported) {
  HDC mem = CreateCompatibleDC(0);
  HBITMAP bm = CreateBitmap(6, 3, 1, 32, nullptr);
  // These streams can be read to the end but stray from a 6 x 3 picture. Three pixels and a move
  // of 4 reach column 7, past the width of 6, and three ends of line put the next run above the
  // top row.
  struct Case {
    const char* what;
    DWORD compression;
    std::vector<BYTE> codes;
    DWORD report;
  } cases[] = {
      {"clean, end of line before the end mark", BI_RLE8, {6, 1, 0, 0, 6, 2, 0, 0, 6, 3, 0, 0, 0, 1}, 0},
      {"run past the line", BI_RLE8, {7, 1, 0, 1}, RLE_PAST_LINE_END},
      {"literal past the line", BI_RLE4, {0, 3, 0x12, 0x30, 0, 7, 0x12, 0x34, 0x50, 0, 0, 1}, RLE_PAST_LINE_END},
      {"move past the line", BI_RLE8, {3, 1, 0, 2, 4, 0, 0, 1}, RLE_PAST_LINE_END},
      {"move above the picture", BI_RLE8, {0, 2, 0, 5, 1, 1, 0, 1}, RLE_PAST_PICTURE_END},
      {"rows beyond the top", BI_RLE8, {0, 0, 0, 0, 0, 0, 2, 1, 0, 1}, RLE_PAST_PICTURE_END},
      {"no end mark", BI_RLE8, {6, 1}, RLE_NO_END_MARK},
  };
  for (auto& c : cases) {
    RleDib d = Rle(6, 3, c.compression, c.codes);
    // Straying is tolerated: the call still returns all three rows, and only the report tells the
    // cases apart.
    EXPECT_EQ(SetDIBits(mem, bm, 0, 3, d.codes.data(), reinterpret_cast<BITMAPINFO*>(&d.info), DIB_RGB_COLORS), 3)
        << c.what;
    EXPECT_EQ(GdiLastRleReport(), c.report) << c.what;
  }
  DeleteDC(mem);
  DeleteObject(bm);
}

TEST(Dib, MalformedRunsAreRefused) {
  HDC mem = CreateCompatibleDC(0);
  HBITMAP bm = CreateBitmap(6, 3, 1, 32, nullptr);
  // Here the bytes run out inside a code, so the stream cannot be followed. The first literal
  // promises five bytes and has two; the 4-bit one promises seven pixels, four bytes, and also has
  // two.
  struct Case {
    const char* what;
    DWORD compression;
    std::vector<BYTE> codes;
  } cases[] = {
      {"half a code", BI_RLE8, {6, 1, 0}},
      {"literal past the end", BI_RLE8, {0, 5, 1, 2}},
      {"literal past the end (4 bits)", BI_RLE4, {0, 7, 0x12, 0x34}},
      {"delta without its offsets", BI_RLE8, {0, 2, 1}},
  };
  for (auto& c : cases) {
    RleDib d = Rle(6, 3, c.compression, c.codes);
    auto* bi = reinterpret_cast<BITMAPINFO*>(&d.info);
    EXPECT_EQ(SetDIBits(mem, bm, 0, 3, d.codes.data(), bi, DIB_RGB_COLORS), 0) << c.what;
    EXPECT_EQ(StretchDIBits(mem, 0, 0, 6, 3, 0, 0, 6, 3, d.codes.data(), bi, DIB_RGB_COLORS, SRCCOPY), 0) << c.what;
  }
  // Runs and moves far outside the picture are dropped, not written.
  RleDib wild = Rle(6, 3, BI_RLE8, {255, 1, 0, 2, 255, 0, 255, 2, 0, 2, 0, 255, 255, 3, 0, 1});
  EXPECT_EQ(SetDIBits(mem, bm, 0, 3, wild.codes.data(), reinterpret_cast<BITMAPINFO*>(&wild.info), DIB_RGB_COLORS), 3);
  // Codes of the wrong bit count, or top-down, are no RLE DIB.
  RleDib wrong = Rle(6, 3, BI_RLE8, {6, 1, 0, 1});
  wrong.info.h.biBitCount = 4;
  EXPECT_EQ(SetDIBits(mem, bm, 0, 3, wrong.codes.data(), reinterpret_cast<BITMAPINFO*>(&wrong.info), DIB_RGB_COLORS), 0);
  // The bit count is put right before the height is spoiled, so that the second refusal is due to
  // the top-down height alone.
  wrong.info.h.biBitCount = 8;
  wrong.info.h.biHeight = -3;
  EXPECT_EQ(SetDIBits(mem, bm, 0, 3, wrong.codes.data(), reinterpret_cast<BITMAPINFO*>(&wrong.info), DIB_RGB_COLORS), 0);
  DeleteDC(mem);
  DeleteObject(bm);
}

}  // namespace

namespace {

TEST(Dib, PaletteIndexTablesTakeTheSelectedPalette) {
  // Two pixels whose table names palette entries 2 and 5 (past the end of
  // the palette: entry 0).
  struct {
    // With DIB_PAL_COLORS the table after the header holds 16-bit palette indices in place of
    // colours, so it needs a layout of its own. The header's colour count of 2 matches its length.
    BITMAPINFOHEADER h;
    WORD table[2];
  } info{{sizeof(BITMAPINFOHEADER), 2, 1, 1, 8, BI_RGB, 0, 0, 0, 2, 0}, {2, 5}};
  // Pixel 0 goes through table[0] to palette entry 2, and pixel 1 through table[1] to index 5,
  // which a palette of three does not have. The last two bytes pad the row.
  const BYTE bits[4] = {0, 1, 0, 0};
  struct {
    // LOGPALETTE declares one entry, so this struct makes room for three in the same layout.
    WORD version, count;
    PALETTEENTRY e[3];
  } lp{0x0300, 3, {{10, 20, 30, 0}, {0, 0, 0, 0}, {200, 100, 50, 0}}};
  HPALETTE pal = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp));
  TestSurface plain(2, 1), through(2, 1);
  auto* bi = reinterpret_cast<const BITMAPINFO*>(&info);
  ASSERT_EQ(SetDIBitsToDevice(plain.dc, 0, 0, 2, 1, 0, 0, 0, 1, bits, bi, DIB_PAL_COLORS), 1);
  HPALETTE old = SelectPalette(through.dc, pal, FALSE);
  ASSERT_EQ(SetDIBitsToDevice(through.dc, 0, 0, 2, 1, 0, 0, 0, 1, bits, bi, DIB_PAL_COLORS), 1);
  EXPECT_EQ(through.At(0, 0), Px(RGB(200, 100, 50)));
  EXPECT_EQ(through.At(1, 0), Px(RGB(10, 20, 30)));
  // Without a palette of its own, the fixed colours: 2 is dark green.
  EXPECT_EQ(plain.At(0, 0), Px(RGB(0, 128, 0)));
  // The old palette is selected back first, so that pal is no longer in use by the DC when it is
  // deleted.
  SelectPalette(through.dc, old, FALSE);
  DeleteObject(pal);
}

}  // namespace
