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
// Decodes rows [firstScan, firstScan + scans) (counted from the bottom for
// bottom-up DIBs) into a bitmap record of the DIB's size; an RLE DIB is
// decoded whole. nullptr when the codes are malformed.
Bitmap* DibToBitmap(const DibLayout& l, const BYTE* bits, int firstScan, int scans);

}  // namespace gdi
