#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gdi_test_util.h"
#include "platform/bitmap.h"

namespace {

struct Info {
  BITMAPINFOHEADER h;
  RGBQUAD colors[256];
};

Info Header(int w, int h, int bpp) {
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
  static const COLORREF kColors[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(255, 0, 0), RGB(0, 0, 255),
                                     RGB(128, 128, 128), RGB(0, 128, 0)};
  HBITMAP bm = CreateBitmap(w, h, 1, 32, nullptr);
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
    ASSERT_EQ(GetDIBits(mem, bm, 0, 7, nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 7);
    long stride = ((13L * bpp + 31) / 32) * 4;
    EXPECT_EQ(info.h.biSizeImage, static_cast<DWORD>(stride * 7));
    std::vector<BYTE> bits(info.h.biSizeImage);
    ASSERT_EQ(GetDIBits(mem, bm, 0, 7, bits.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 7);
    if (bpp == 24) {
      // The first row stored is the bottom one: pixel (0, 6).
      COLORREF c = GetPixel(mem, 0, 6);
      EXPECT_EQ(bits[0], GetBValue(c));
      EXPECT_EQ(bits[2], GetRValue(c));
    }
    HBITMAP copy = CreateBitmap(13, 7, 1, 32, nullptr);
    ASSERT_EQ(SetDIBits(mem, copy, 0, 7, bits.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 7);
    HDC other = CreateCompatibleDC(0);
    SelectObject(other, copy);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 13; ++x) ASSERT_EQ(GetPixel(other, x, y), GetPixel(mem, x, y)) << bpp << " " << x << "," << y;
    DeleteDC(other);
    DeleteObject(copy);
  }
  DeleteDC(mem);
  DeleteObject(bm);
}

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
  std::vector<BYTE> bits(4096);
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
  };
  for (auto& c : cases) {
    Info info = Header(4, 4, 8);
    c.spoil(info.h);
    auto* bi = reinterpret_cast<BITMAPINFO*>(&info);
    EXPECT_EQ(SetDIBits(mem, bm, 0, 4, bits.data(), bi, DIB_RGB_COLORS), 0) << c.what;
    EXPECT_EQ(StretchDIBits(mem, 0, 0, 4, 4, 0, 0, 4, 4, bits.data(), bi, DIB_RGB_COLORS, SRCCOPY), 0) << c.what;
  }
  DeleteDC(mem);
  DeleteObject(bm);
}

}  // namespace
