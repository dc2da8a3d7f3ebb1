// Small BMP files for the tests' resources.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi.h"

// v as `bytes` bytes, low byte first.
inline void PutLittleEndian(std::vector<BYTE>& b, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(BYTE(v >> (8 * i)));
}

// A width x height 24-bit BMP file of colorAt(x, y), y = 0 the top row; the
// file holds the bottom row first, each row padded to four bytes.
template <typename ColorAt>
std::vector<BYTE> Bmp24(int width, int height, ColorAt colorAt) {
  std::vector<BYTE> b = {'B', 'M'};
  int stride = (width * 3 + 3) / 4 * 4, offBits = 14 + 40;
  PutLittleEndian(b, std::uint32_t(offBits + height * stride), 4);
  PutLittleEndian(b, 0, 4);
  PutLittleEndian(b, std::uint32_t(offBits), 4);
  for (std::uint32_t v : {40u, std::uint32_t(width), std::uint32_t(height)}) PutLittleEndian(b, v, 4);
  PutLittleEndian(b, 1, 2);
  PutLittleEndian(b, 24, 2);
  for (int i = 0; i < 6; ++i) PutLittleEndian(b, 0, 4);
  for (int row = height - 1; row >= 0; --row) {
    for (int x = 0; x < width; ++x) {
      COLORREF c = colorAt(x, row);
      b.push_back(BYTE(c >> 16));
      b.push_back(BYTE(c >> 8));
      b.push_back(BYTE(c));
    }
    PutLittleEndian(b, 0, stride - width * 3);
  }
  return b;
}
