// Device-dependent bitmap bits in the layouts CreateBitmap, GetBitmapBits and
// SetBitmapBits use: scan lines top down, each ((width x bpp + 15) / 16) x 2
// bytes; several planes are interleaved scan line by scan line.
#pragma once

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
// The fixed colour tables of the 4- and 8-bit formats.
std::uint32_t PaletteColor(int bitsPerPixel, int index);
int NearestIndex(int bitsPerPixel, std::uint32_t px);

}  // namespace gdi
