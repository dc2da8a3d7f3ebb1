// Checked layout of a device-independent bitmap held in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gdi/gdi_internal.h"
#include "platform/bitmap.h"

namespace gdi {

struct DibLayout {
  int width = 0;
  int height = 0;  // always positive
  bool topDown = false;
  int bitCount = 0;
  long stride = 0;           // bytes a row, a multiple of 4
  long imageBytes = 0;       // stride x height; for RLE the coded bytes
  DWORD compression = BI_RGB;
  int colors = 0;            // entries in the colour table
  size_t headerBytes = 0;    // header and colour table
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB
};

// Validates a header (and, when available is not SIZE_MAX, that the header,
// its colour table and usedScans rows fit in available bytes).
// DIB_PAL_COLORS tables index the palette selected in dc when it has one
// of its own, else the fixed tables.
bool DibLayoutOf(const BITMAPINFO* info, UINT usage, size_t available, DibLayout& out, const Dc* dc = nullptr);
// A DIB packed in a block (header, colour table, bits), as a record holds
// it, with rows rows of bits (-1: the whole image) that must lie inside the
// block. A table shorter than a biClrUsed of 0 implies is what lies between
// the header and the bits: biClrUsed is set to it in the block.
bool PackedDibLayoutOf(std::vector<BYTE>& dib, UINT usage, long rows, DibLayout& out, const Dc* dc);
// Decodes rows [firstScan, firstScan + scans) (counted from the bottom for
// bottom-up DIBs) into a bitmap record of the DIB's size; an RLE DIB is
// decoded whole. nullptr when the codes are malformed.
Bitmap* DibToBitmap(const DibLayout& l, const BYTE* bits, int firstScan, int scans);
// Row y (from the top) of a bitmap record's 32-bit pixels.
std::uint32_t* BitmapRow(const Bitmap& bm, int y);
// Decodes the JPEG or PNG image of a BI_JPEG or BI_PNG DIB into bm, which
// has the header's size; false when it does not decode to that size.
bool DecodeDibImage(const DibLayout& l, const BYTE* bits, Bitmap& bm);

}  // namespace gdi
