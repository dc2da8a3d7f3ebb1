// Device-dependent bitmap bits in the layouts CreateBitmap, GetBitmapBits and
// SetBitmapBits use: scan lines top down, each ((width x bpp + 15) / 16) x 2
// bytes; several planes are interleaved scan line by scan line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gdi/gdi_internal.h"

namespace gdi {

bool BitmapFormatSupported(unsigned planes, unsigned bitsPerPixel);
long BitmapRowBytes(int width, int bitsPerPixel);
long BitmapTotalBytes(const Bitmap& bm);
// Copy at most count bytes; return the bytes copied.
long ReadBitmapBits(const Bitmap& bm, BYTE* out, long count);
long WriteBitmapBits(Bitmap& bm, const BYTE* in, long count);

// One scan line of width pixels (0x00RRGGBB) to and from a packed row of
// bitsPerPixel (1, 4, 8, 24, 32) with the 16-colour and 256-colour tables.
void EncodeRow(const std::uint32_t* px, int width, int bitsPerPixel, BYTE* out);
void DecodeRow(const BYTE* in, int width, int bitsPerPixel, std::uint32_t* px);
// Pixel x of a row of 24- or 32-bit pixels (blue, green, red, and in 32 bits
// a byte that is written 0 and ignored).
inline std::uint32_t TrueColorAt(const BYTE* row, int x, int bytesPerPixel) {
  const BYTE* b = row + static_cast<std::ptrdiff_t>(x) * bytesPerPixel;
  return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
         (static_cast<std::uint32_t>(b[2]) << 16);
}
inline void PutTrueColor(BYTE* row, int x, int bytesPerPixel, std::uint32_t p) {
  BYTE* b = row + static_cast<std::ptrdiff_t>(x) * bytesPerPixel;
  b[0] = static_cast<BYTE>(p);
  b[1] = static_cast<BYTE>(p >> 8);
  b[2] = static_cast<BYTE>(p >> 16);
}
// The fixed colour tables of the 4- and 8-bit formats.
std::uint32_t PaletteColor(int bitsPerPixel, int index);
int NearestIndex(int bitsPerPixel, std::uint32_t px);

}  // namespace gdi
