// Device-independent bitmaps: checked headers, conversion to and from the
// 32-bit pixels of bitmaps, and the DIB calls.
#include "gdi/dib.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "gdi/bitmap_bits.h"

namespace gdi {
namespace {

// One loop a format, not a test of the format at every pixel: the rows of a
// large picture go through here on every paint.
void DecodeDibRow(const DibLayout& l, const BYTE* in, std::uint32_t* px) {
  // An index past the end of a short colour table gives black, so a pixel value is never used to
  // read beyond the palette.
  auto pal = [&](unsigned i) { return i < l.palette.size() ? l.palette[i] : 0u; };
  const int w = l.width;
  switch (l.bitCount) {
    case 1:
      // The leftmost pixel sits in the highest bit: x = 10 reads byte 1 shifted right by 5.
      for (int x = 0; x < w; ++x) px[x] = pal((in[x / 8] >> (7 - x % 8)) & 1);
      return;
    case 4:
      // Even columns take the high nibble of a byte, odd columns the low one.
      for (int x = 0; x < w; ++x) px[x] = pal((in[x / 2] >> ((x % 2) ? 0 : 4)) & 15);
      return;
    case 8:
      for (int x = 0; x < w; ++x) px[x] = pal(in[x]);
      return;
    case 16: {  // 5-5-5, the top bit unused; each field widened to 8 bits
      // The top bits of the field are repeated at the bottom, so that full intensity stays full:
      // 31 gives 248 | 7 = 255, and 0 stays 0.
      auto widen = [](unsigned f) { return (f << 3) | (f >> 2); };
      for (int x = 0; x < w; ++x) {
        unsigned v = in[2 * x] | (in[2 * x + 1] << 8);
        px[x] = (widen((v >> 10) & 31) << 16) | (widen((v >> 5) & 31) << 8) | widen(v & 31);
      }
      return;
    }
    case 24:
      for (int x = 0; x < w; ++x) px[x] = TrueColorAt(in, x, 3);
      return;
    default:
      for (int x = 0; x < w; ++x) px[x] = TrueColorAt(in, x, 4);
      return;
  }
}

// The colour table GetDIBits writes for each bit count.
std::vector<std::uint32_t> TableFor(int bitCount) {
  // Stays empty above 8 bits, where pixels carry their own colour; otherwise it is full, such as
  // 16 entries for 4 bits.
  std::vector<std::uint32_t> t;
  if (bitCount > 8) return t;
  int n = 1 << bitCount;
  for (int i = 0; i < n; ++i) t.push_back(PaletteColor(bitCount, i));
  return t;
}

// Packs one row of 32-bit pixels into a DIB row. The caller keeps nearest across the rows of a
// picture, so each distinct colour is matched once; the map holds indices for one bit count and
// must not be reused with another.
void EncodeDibRow(int bitCount, const std::uint32_t* px, int width, BYTE* out, long stride,
                  std::map<std::uint32_t, int>& nearest) {
  // The 1 and 4 bit cases OR their pixels into place, so the row must start at zero. This also
  // clears the padding up to stride.
  std::memset(out, 0, static_cast<size_t>(stride));
  auto index = [&](std::uint32_t p) {
    auto it = nearest.find(p);
    if (it != nearest.end()) return it->second;
    // Two colours are split on the sum of the channels: 128 + 128 + 128 = 384 is the darkest grey
    // that becomes index 1. The shift by 16 yields one channel only because the caller has masked
    // off the top byte.
    int i = bitCount == 1 ? (((p >> 16) + ((p >> 8) & 255) + (p & 255)) >= 384 ? 1 : 0) : NearestIndex(bitCount, p);
    nearest[p] = i;
    return i;
  };
  for (int x = 0; x < width; ++x) {
    std::uint32_t p = px[x] & 0xFFFFFF;
    switch (bitCount) {
      case 1: out[x / 8] |= static_cast<BYTE>(index(p) << (7 - x % 8)); break;
      case 4: out[x / 2] |= static_cast<BYTE>(index(p) << ((x % 2) ? 0 : 4)); break;
      case 8: out[x] = static_cast<BYTE>(index(p)); break;
      case 24: PutTrueColor(out, x, 3, p); break;
      default: PutTrueColor(out, x, 4, p); break;
    }
  }
}

// Blits a bitmap record at device position through a memory DC.
BOOL BlitRecord(HDC hdc, Bitmap* record, int devX, int devY, int devW, int devH, int sx, int sy, int sw,
                int sh, DWORD rop, bool deviceUnits) {
  // From here on the record belongs to the handle, which is deleted below; callers must not use or
  // delete the record after this call.
  HBITMAP hbm = BitmapHandle(record);
  if (!hbm) return FALSE;
  HDC mem = CreateCompatibleDC(0);
  SelectObject(mem, hbm);
  BOOL ok;
  if (deviceUnits) {
    // With MM_TEXT and both origins at zero, logical units equal device pixels, so StretchBlt
    // takes the coordinates unchanged. The caller's mapping comes back with RestoreDC.
    SaveDC(hdc);
    SetMapMode(hdc, MM_TEXT);
    SetWindowOrg(hdc, 0, 0);
    SetViewportOrg(hdc, 0, 0);
    ok = StretchBlt(hdc, devX, devY, devW, devH, mem, sx, sy, sw, sh, rop);
    RestoreDC(hdc, -1);
  } else {
    ok = StretchBlt(hdc, devX, devY, devW, devH, mem, sx, sy, sw, sh, rop);
  }
  // The bitmap is still selected into the memory DC, so the DC has to go first.
  DeleteDC(mem);
  DeleteObject(hbm);
  return ok;
}

}  // namespace

// Checks a header and fills out with sizes, orientation and palette; the other functions rely on
// these limits for their arithmetic. Pass SIZE_MAX as available when the length of the memory is
// unknown: the test of the table against the length is then skipped. On false, out may be partly
// filled.
bool DibLayoutOf(const BITMAPINFO* info, UINT usage, size_t available, DibLayout& out, const Dc* dc) {
  if (!info || available < sizeof(BITMAPCOREHEADER)) return false;
  DWORD size;
  std::memcpy(&size, info, sizeof size);
  // Zeroed so that a core header, which has no such fields, reads as BI_RGB with no explicit
  // colour count.
  BITMAPINFOHEADER h{};
  bool core = size == sizeof(BITMAPCOREHEADER);
  if (core) {
    BITMAPCOREHEADER c;
    std::memcpy(&c, info, sizeof c);
    h.biSize = c.bcSize;
    h.biWidth = c.bcWidth;
    h.biHeight = c.bcHeight;
    h.biPlanes = c.bcPlanes;
    h.biBitCount = c.bcBitCount;
  } else {
    if (available < sizeof(BITMAPINFOHEADER)) return false;
    std::memcpy(&h, info, sizeof h);
    // Longer headers are accepted, but only the leading BITMAPINFOHEADER part is read; biSize
    // still decides where the colour table starts.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 4096) return false;
  }
  // Bounding the height on the negative side too makes the negation below safe from overflow. A
  // negative height marks a top-down DIB.
  if (h.biWidth <= 0 || h.biWidth > 32767 || h.biHeight == 0 || h.biHeight > 32767 || h.biHeight < -32767) {
    return false;
  }
  int bpp = h.biBitCount;
  if (h.biPlanes != 1) return false;
  bool rle = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4;
  bool image = h.biCompression == BI_JPEG || h.biCompression == BI_PNG;
  // JPEG and PNG data carry their own depth, so the header must say 0 bits; 0 is refused for
  // everything else.
  if (image ? bpp != 0 : bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  if (core && (bpp == 16 || bpp == 32 || image)) return false;
  if (h.biCompression != BI_RGB && !rle && !image) return false;
  // Runs and images are bottom-up and sized by their header.
  if ((rle || image) && (h.biHeight < 0 || h.biSizeImage == 0 || h.biSizeImage > (256u << 20))) return false;
  if (rle && bpp != (h.biCompression == BI_RLE8 ? 8 : 4)) return false;
  // A table may be shorter than the bit count allows but not longer: at most 16 entries for 4
  // bits. True-colour DIBs may carry up to 256 entries as well.
  if (h.biClrUsed > 256 || (bpp <= 8 && h.biClrUsed > (1u << bpp))) return false;
  out.width = h.biWidth;
  out.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  out.topDown = h.biHeight < 0;
  out.bitCount = bpp;
  out.compression = h.biCompression;
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so 16
  // bytes rather than 15.
  out.stride = ((static_cast<long>(out.width) * bpp + 31) / 32) * 4;
  out.imageBytes = rle || image ? static_cast<long>(h.biSizeImage) : out.stride * out.height;
  // A count of 0 means a full table for indexed formats, 256 at 8 bits. For true colour it means
  // no table; a nonzero count there matters only for finding where the bits begin.
  out.colors = bpp != 0 && bpp <= 8 ? (h.biClrUsed ? static_cast<int>(h.biClrUsed) : 1 << bpp)
                                    : static_cast<int>(h.biClrUsed);
  // Table entries are 2-byte palette indices, 3-byte triples after a core header, or 4-byte quads.
  size_t entry = usage == DIB_PAL_COLORS ? 2 : core ? 3 : 4;
  out.headerBytes = h.biSize + static_cast<size_t>(out.colors) * entry;
  // Must come before the table is read: it also catches a biSize that reaches past the available
  // bytes.
  if (available != SIZE_MAX && out.headerBytes > available) return false;
  out.palette.clear();
  const BYTE* table = reinterpret_cast<const BYTE*>(info) + h.biSize;
  for (int i = 0; i < out.colors && bpp != 0 && bpp <= 8; ++i) {
    if (usage == DIB_PAL_COLORS) {
      WORD idx;
      std::memcpy(&idx, table + i * 2, 2);
      std::uint32_t px;
      // Without an entry from the DC, the fixed colours stand in: index 7 comes from the 16-colour
      // set, index 20 from the 256-colour set.
      if (!DcPaletteEntry(dc, idx, px)) px = idx < 16 ? PaletteColor(4, idx) : PaletteColor(8, idx);
      out.palette.push_back(px);
    } else {
      const BYTE* q = table + i * static_cast<int>(entry);
      // Triples and quads both begin blue, green, red, so one expression serves both; the fourth
      // byte of a quad is ignored.
      out.palette.push_back((static_cast<std::uint32_t>(q[2]) << 16) | (static_cast<std::uint32_t>(q[1]) << 8) | q[0]);
    }
  }
  return true;
}

// Row y counts from the top, and is not checked. The Cairo stride is in bytes, hence the division
// by 4. Code that writes through this pointer marks the surface dirty afterwards.
std::uint32_t* BitmapRow(const Bitmap& bm, int y) {
  auto* base = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(bm.surface));
  return base + static_cast<std::ptrdiff_t>(y) * (cairo_image_surface_get_stride(bm.surface) / 4);
}

// Lays out a DIB whose bits follow directly after its table. If it is too short for the full table
// implied by biClrUsed = 0, the real table length is worked out from the space left, and written
// into the header in dib. A negative rows means the full height; compressed data is measured by
// its own size instead.
bool PackedDibLayoutOf(std::vector<BYTE>& dib, UINT usage, long rows, DibLayout& out, const Dc* dc) {
  auto bitBytes = [&](const DibLayout& l) {
    return l.compression != BI_RGB ? static_cast<size_t>(l.imageBytes)
                                   : static_cast<size_t>(l.stride) * static_cast<size_t>(rows < 0 ? l.height : rows);
  };
  auto fits = [&] {
    // The header size is compared first, so that the unsigned subtraction after it cannot wrap.
    return DibLayoutOf(reinterpret_cast<const BITMAPINFO*>(dib.data()), usage, dib.size(), out, dc) &&
           out.headerBytes <= dib.size() && bitBytes(out) <= dib.size() - out.headerBytes;
  };
  if (fits()) return true;
  // The header alone, its table taken as full: what the bits need.
  BITMAPINFOHEADER h;
  if (dib.size() < sizeof h) return false;
  std::memcpy(&h, dib.data(), sizeof h);
  if (h.biSize < sizeof h || h.biSize > 4096 || h.biSize > dib.size() || h.biClrUsed != 0 || h.biBitCount == 0 ||
      h.biBitCount > 8) {
    return false;
  }
  // A copy of the header with room for the largest table lets DibLayoutOf succeed without reading
  // past dib. Only sizes are used from the result, not its zeroed colours.
  std::vector<BYTE> probe(dib.begin(), dib.begin() + h.biSize);
  probe.resize(h.biSize + 256 * sizeof(RGBQUAD), 0);
  DibLayout full;
  if (!DibLayoutOf(reinterpret_cast<const BITMAPINFO*>(probe.data()), usage, probe.size(), full, dc)) return false;
  size_t bits = bitBytes(full), entry = usage == DIB_PAL_COLORS ? 2 : sizeof(RGBQUAD);
  if (bits > dib.size() - h.biSize) return false;
  // What is neither header nor bits must be table. An 8-bit 16 x 16 DIB of 360 bytes leaves 360 -
  // 40 - 256 = 64 bytes, or 16 quads.
  size_t entries = (dib.size() - h.biSize - bits) / entry;
  // A full table or more would not explain why the first attempt failed, so such a DIB is refused.
  if (entries == 0 || entries >= static_cast<size_t>(full.colors)) return false;
  h.biClrUsed = static_cast<DWORD>(entries);
  std::memcpy(dib.data(), &h, sizeof h);
  return fits();
}

namespace {

// Decodes run-length coded rows into bm (bottom-up). Every read is checked
// against the coded bytes; pixels outside the bitmap are dropped.
DWORD g_rleReport = 0;

// Returns false only when a code is cut off by the end of the data. Codes that run over the
// picture, or a missing end mark, are tolerated and noted in g_rleReport.
bool DecodeRle(const DibLayout& l, const BYTE* bits, Bitmap& bm) {
  g_rleReport = 0;
  const size_t n = static_cast<size_t>(l.imageBytes);
  const bool four = l.compression == BI_RLE4;
  auto pal = [&](unsigned i) { return i < l.palette.size() ? l.palette[i] : 0u; };
  std::uint32_t fill = pal(0);
  // Pixels that the codes skip or never reach keep colour 0 of the table.
  for (int y = 0; y < l.height; ++y) std::fill_n(BitmapRow(bm, y), l.width, fill);
  int x = 0, row = 0;  // row counts from the bottom
  // Past the right edge nothing shows until the next line: x stops there.
  auto put = [&](unsigned index) {
    if (x >= l.width) return;
    if (row < l.height) BitmapRow(bm, l.height - 1 - row)[x] = pal(index);
    ++x;
  };
  auto clipped = [&](int wanted) {
    // x never exceeds the width, so the result is never negative; it is 0 once the row is full.
    if (wanted > l.width - x) g_rleReport |= RLE_PAST_LINE_END;
    return std::min(wanted, l.width - x);
  };
  size_t at = 0;
  while (at < n) {
    if (n - at < 2) return false;
    BYTE count = bits[at], value = bits[at + 1];
    at += 2;
    if (count > 0) {  // a run; only what lies inside the row costs anything
      int shown = clipped(count);
      // An RLE4 run alternates its two nibbles, high first: count 3 with value 0x3A gives 3, 10,
      // 3.
      for (int i = 0; i < shown; ++i) put(four ? ((i & 1) ? value & 15 : value >> 4) : value);
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        ++row;
        break;
      case 1:  // end of the picture
        return true;
      case 2: {  // move right and up
        if (n - at < 2) return false;
        x += clipped(bits[at]);
        // The row may jump past the top of the picture here; the test after the switch ends
        // decoding before it is used.
        row += bits[at + 1];
        at += 2;
        break;
      }
      default: {  // value literal indices, padded to a word
        // Five RLE4 indices take 3 bytes, padded to 4. Only the 3 must be present: padding missing
        // at the very end of the data is accepted.
        size_t bytes = four ? (value + 1u) / 2 : value;
        size_t padded = (bytes + 1) & ~size_t{1};
        if (n - at < bytes) return false;
        int shown = clipped(value);
        for (int i = 0; i < shown; ++i) {
          BYTE b = bits[at + (four ? static_cast<size_t>(i / 2) : static_cast<size_t>(i))];
          put(four ? ((i & 1) ? b & 15 : b >> 4) : b);
        }
        at += std::min(padded, n - at);
        break;
      }
    }
    if (row >= l.height) {  // nothing more can show
      // The one case not reported is an ordinary end of line after the last row, followed directly
      // by the end mark.
      if (!(count == 0 && value == 0 && row == l.height && at + 2 <= n && bits[at] == 0 && bits[at + 1] == 1))
        g_rleReport |= RLE_PAST_PICTURE_END;
      return true;
    }
  }
  // Reached only when no end mark was met and rows were still open.
  g_rleReport |= RLE_NO_END_MARK;
  return true;  // the bytes ended between codes
}

// The length of the run that starts at x: one index (RLE8), or two
// indices alternating (RLE4, where a code holds a nibble pair).
int RunAt(const BYTE* row, int x, int width, bool four) {
  // For RLE4 the second pixel always matches itself, so two pixels remaining in the row are
  // already a run of 2: 1 2 1 2 3 gives 4. The cap of 255 is what a count byte holds.
  int run = 1;
  if (four) {
    while (x + run < width && run < 255 && row[x + run] == row[x + (run & 1)]) ++run;
  } else {
    while (x + run < width && run < 255 && row[x + run] == row[x]) ++run;
  }
  return run;
}

// Runs shorter than this are cheaper inside a literal stretch: a literal
// costs 2 bytes plus its indices (RLE4: two to a byte), padded to a word.
int WorthwhileRun(bool four) { return four ? 6 : 3; }

void PutRun(std::vector<BYTE>& out, const BYTE* row, int x, int run, int width, bool four) {
  out.push_back(static_cast<BYTE>(run));
  if (four) {
    // A run of one pixel has no second index; its low nibble is written as 0 and not shown.
    BYTE second = run > 1 && x + 1 < width ? row[x + 1] : 0;
    out.push_back(static_cast<BYTE>((row[x] << 4) | second));
  } else {
    out.push_back(row[x]);
  }
}

// An absolute stretch of count (3..255) indices, padded to a word.
void PutLiteral(std::vector<BYTE>& out, const BYTE* row, int x, int count, bool four) {
  out.push_back(0);
  out.push_back(static_cast<BYTE>(count));
  size_t first = out.size();
  if (four) {
    for (int i = 0; i < count; i += 2)
      out.push_back(static_cast<BYTE>((row[x + i] << 4) | (i + 1 < count ? row[x + i + 1] : 0)));
  } else {
    out.insert(out.end(), row + x, row + x + count);
  }
  // Padding is measured from the first index byte, as DecodeRle does, not from the start of the
  // output.
  if ((out.size() - first) & 1) out.push_back(0);
}

// Run-length codes of an image of indices (bottom row first): runs where
// they pay, absolute stretches between them, an end of line after each
// row, the end of the picture last.
std::vector<BYTE> EncodeRle(const std::vector<BYTE>& indices, int width, int height, bool four) {
  // Each row is coded separately, so no run or stretch crosses a row end. The input holds one
  // index per byte, width bytes per row without padding.
  std::vector<BYTE> out;
  const int worthwhile = WorthwhileRun(four);
  for (int r = 0; r < height; ++r) {
    const BYTE* row = indices.data() + static_cast<size_t>(r) * static_cast<size_t>(width);
    int x = 0;
    while (x < width) {
      int run = RunAt(row, x, width, four);
      if (run >= worthwhile) {
        PutRun(out, row, x, run, width, four);
        x += run;
        continue;
      }
      // Gather indices up to the next run that pays.
      int end = x;
      while (end < width && end - x < 255) {
        int next = RunAt(row, end, width, four);
        if (next >= worthwhile) break;
        // Steps over a whole short run at once, cut so that the stretch never exceeds the 255 its
        // count byte can hold.
        end += std::min(next, 255 - (end - x));
      }
      if (end - x >= 3) {
        PutLiteral(out, row, x, end - x, four);
        x = end;
      } else {  // too short for an absolute stretch (codes 0..2 are escapes)
        // One or two leftover indices become short runs: 7, 9 is written as 1 7 1 9 in RLE8, but
        // as the single code 2 0x79 in RLE4.
        for (; x < end; x += run) {
          run = std::min(RunAt(row, x, width, four), end - x);
          PutRun(out, row, x, run, width, four);
        }
      }
    }
    out.push_back(0);
    // The last row gets the end-of-picture code in place of an end of line.
    out.push_back(r + 1 < height ? 0 : 1);
  }
  return out;
}

}  // namespace

// Decodes into a new 32-bit record that the caller must dispose of; null on failure. For
// uncompressed data bits points at row firstScan, not row 0, and only those rows are decoded.
// Compressed data is decoded whole, ignoring firstScan and scans.
Bitmap* DibToBitmap(const DibLayout& l, const BYTE* bits, int firstScan, int scans) {
  Bitmap* bm = NewBitmapRecord(l.width, l.height, 1, 32);
  if (!bm) return nullptr;
  if (l.compression != BI_RGB) {
    bool image = l.compression == BI_JPEG || l.compression == BI_PNG;
    if (!(image ? DecodeDibImage(l, bits, *bm) : DecodeRle(l, bits, *bm))) {
      DeleteBitmapRecord(bm);
      return nullptr;
    }
    cairo_surface_mark_dirty(bm->surface);
    return bm;
  }
  int end = std::min(l.height, firstScan + scans);
  for (int r = std::max(0, firstScan); r < end; ++r) {
    const BYTE* in = bits + static_cast<std::ptrdiff_t>(r - firstScan) * l.stride;
    // Bitmap rows run from the top, so DIB row 0 of a bottom-up picture 10 high lands in row 9.
    int y = l.topDown ? r : l.height - 1 - r;
    DecodeDibRow(l, in, BitmapRow(*bm, y));
  }
  cairo_surface_mark_dirty(bm->surface);
  return bm;
}

}  // namespace gdi

// Holds the flags of the latest DecodeRle call; DIBs that are not run-length coded leave it
// unchanged.
DWORD GdiLastRleReport() { return gdi::g_rleReport; }

using namespace gdi;

namespace {

// A core header is answered through the full one, its table as triples.
int GetCoreDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT scanCount, void* bits, BITMAPINFO* info,
                  UINT usage) {
  BITMAPCOREHEADER c;
  std::memcpy(&c, info, sizeof c);
  if (c.bcBitCount == 32) return 0;
  std::vector<BYTE> full(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  // Only the sign counts, asking for bottom-up rows; GetDIBits replaces width and height with
  // those of the bitmap.
  h.biHeight = 1;
  h.biPlanes = 1;
  h.biBitCount = c.bcBitCount;
  std::memcpy(full.data(), &h, sizeof h);
  int n = GetDIBits(hdc, bitmap, startScan, scanCount, bits, reinterpret_cast<BITMAPINFO*>(full.data()), usage);
  // The caller's core header is written only after success, though the pixels go straight into its
  // buffer.
  if (n == 0) return 0;
  std::memcpy(&h, full.data(), sizeof h);
  c.bcWidth = static_cast<WORD>(h.biWidth);
  c.bcHeight = static_cast<WORD>(h.biHeight);
  c.bcPlanes = 1;
  c.bcBitCount = h.biBitCount;
  std::memcpy(info, &c, sizeof c);
  BYTE* table = reinterpret_cast<BYTE*>(info) + sizeof c;
  for (int i = 0; h.biBitCount <= 8 && i < (1 << h.biBitCount); ++i) {
    // The first three bytes of a quad are already in the order of a triple.
    std::memcpy(table + 3 * i, full.data() + sizeof h + 4 * static_cast<size_t>(i), 3);
  }
  return n;
}

}  // namespace

// Describes the bitmap in info, then writes its rows to bits. With null bits only the header and
// table are filled, and the bitmap height is returned. A bit count of 0 lets the bitmap choose;
// the sign of biHeight chooses the row order.
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT scanCount, void* bits, BITMAPINFO* info,
              UINT usage) {
  Bitmap* bm = HandleObject<Bitmap>(bitmap, HandleKind::Bitmap);
  if (!DcGet(hdc) || !bm || bm->discarded || !info) return 0;
  if (info->bmiHeader.biSize == sizeof(BITMAPCOREHEADER)) {
    return GetCoreDIBits(hdc, bitmap, startScan, scanCount, bits, info, usage);
  }
  BITMAPINFOHEADER& h = info->bmiHeader;
  DWORD compression = h.biCompression;
  bool rle = compression == BI_RLE8 || compression == BI_RLE4;
  if (rle && (h.biBitCount != (compression == BI_RLE8 ? 8 : 4) || h.biHeight < 0)) return 0;
  if (h.biBitCount == 16) return 0;  // read, never written
  if (h.biBitCount == 0) h.biBitCount = bm->mono ? 1 : 24;
  h.biWidth = bm->width;
  h.biHeight = h.biHeight < 0 ? -bm->height : bm->height;
  h.biPlanes = 1;
  DibLayout l;
  // DibLayoutOf would take a run-length size from biSizeImage, which the caller need not have set.
  // As BI_RGB it yields the plain row layout; the real compression is put back before any return.
  h.biCompression = BI_RGB;  // the layout of the rows the runs are made of
  bool valid = DibLayoutOf(info, usage, SIZE_MAX, l);
  h.biCompression = compression;
  if (!valid) return 0;
  // Keeps the caller's buffer size before the field is overwritten with the result.
  DWORD room = h.biSizeImage;
  h.biSizeImage = static_cast<DWORD>(l.imageBytes);
  std::vector<std::uint32_t> table = TableFor(l.bitCount);
  if (l.bitCount <= 8) {
    h.biClrUsed = 0;
    BYTE* out = reinterpret_cast<BYTE*>(info) + h.biSize;
    for (size_t i = 0; i < table.size(); ++i) {
      RGBQUAD q{static_cast<BYTE>(table[i]), static_cast<BYTE>(table[i] >> 8), static_cast<BYTE>(table[i] >> 16), 0};
      std::memcpy(out + i * 4, &q, 4);
    }
  }
  // Finishes pending Cairo drawing, so that the pixels read directly are current.
  cairo_surface_flush(bm->surface);
  std::map<std::uint32_t, int> nearest;
  if (rle) {
    // The whole bitmap, coded; the caller's biSizeImage bounds what is written.
    std::vector<BYTE> indices(static_cast<size_t>(l.width) * static_cast<size_t>(l.height));
    std::vector<BYTE> row(static_cast<size_t>(l.stride));
    for (int r = 0; r < l.height; ++r) {
      EncodeDibRow(l.bitCount, BitmapRow(*bm, l.height - 1 - r), l.width, row.data(), l.stride, nearest);
      for (int x = 0; x < l.width; ++x) {
        // Unpacks the encoded row to one index per byte, bottom row first, the form EncodeRle
        // takes.
        indices[static_cast<size_t>(r) * static_cast<size_t>(l.width) + static_cast<size_t>(x)] =
            l.bitCount == 8 ? row[static_cast<size_t>(x)] : static_cast<BYTE>((row[static_cast<size_t>(x / 2)] >> ((x % 2) ? 0 : 4)) & 15);
      }
    }
    std::vector<BYTE> codes = EncodeRle(indices, l.width, l.height, l.bitCount == 4);
    // Set before the checks below, so a caller passing null bits or too small a buffer learns the
    // size needed. The scan range plays no part for run-length output.
    h.biSizeImage = static_cast<DWORD>(codes.size());
    if (!bits) return bm->height;
    if (codes.size() > room) return 0;
    std::memcpy(bits, codes.data(), codes.size());
    return bm->height;
  }
  if (!bits) return bm->height;
  // Added as long so that a large scanCount does not wrap in unsigned arithmetic.
  int end = std::min<long>(l.height, static_cast<long>(startScan) + scanCount);
  int done = 0;
  for (int r = static_cast<int>(startScan); r < end; ++r, ++done) {
    int y = l.topDown ? r : l.height - 1 - r;
    // The first requested scan goes to the start of bits, whatever its number.
    EncodeDibRow(l.bitCount, BitmapRow(*bm, y), l.width,
                 static_cast<BYTE*>(bits) + static_cast<std::ptrdiff_t>(done) * l.stride, l.stride, nearest);
  }
  return done;
}

int SetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT scanCount, const void* bits,
              const BITMAPINFO* info, UINT usage) {
  Bitmap* bm = HandleObject<Bitmap>(bitmap, HandleKind::Bitmap);
  DibLayout l;
  if (!DcGet(hdc) || !bm || !bits || !DibLayoutOf(info, usage, SIZE_MAX, l, DcGet(hdc))) return 0;
  // A startScan at or past the height makes this zero or negative, and the call returns 0.
  int scans = static_cast<int>(std::min<long>(scanCount, l.height - static_cast<long>(startScan)));
  if (scans <= 0) return 0;
  Bitmap* tmp = DibToBitmap(l, static_cast<const BYTE*>(bits), static_cast<int>(startScan), scans);
  if (!tmp) return 0;
  cairo_surface_flush(bm->surface);
  for (int r = static_cast<int>(startScan); r < static_cast<int>(startScan) + scans; ++r) {
    int y = l.topDown ? r : l.height - 1 - r;
    // Rows are matched from the top: a DIB 10 high set into a bitmap 8 high loses rows 8 and 9,
    // which are its first two scans when bottom-up. They still count in the result.
    if (y >= bm->height) continue;
    const std::uint32_t* src = BitmapRow(*tmp, y);
    std::uint32_t* dst = BitmapRow(*bm, y);
    for (int x = 0; x < std::min(bm->width, l.width); ++x) {
      // A mono bitmap must hold only its two pixel values, so colours are reduced on the way in.
      dst[x] = bm->mono ? ColorToPixel(PixelToColor(src[x]), true) : src[x] & 0xFFFFFF;
    }
  }
  cairo_surface_mark_dirty(bm->surface);
  DeleteBitmapRecord(tmp);
  // The bitmap has contents again, so GetDIBits will accept it.
  bm->discarded = false;
  return scans;
}

int StretchDIBits(HDC hdc, int x, int y, int width, int height, int xSrc, int ySrc, int widthSrc,
                  int heightSrc, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  DibLayout l;
  if (!DcGet(hdc) || !bits || !DibLayoutOf(info, usage, SIZE_MAX, l, DcGet(hdc))) return 0;
  Bitmap* tmp = DibToBitmap(l, static_cast<const BYTE*>(bits), 0, l.height);
  if (!tmp) return 0;
  // A bottom-up DIB counts its source rows from the bottom.
  int top = l.topDown ? ySrc : l.height - ySrc - heightSrc;
  if (!BlitRecord(hdc, tmp, x, y, width, height, xSrc, top, widthSrc, heightSrc, rop, false)) return 0;
  // Success is reported as the height of the DIB, not the number of rows drawn.
  return l.height;
}

int SetDIBitsToDevice(HDC hdc, int x, int y, int width, int height, int xSrc, int ySrc, UINT startScan,
                      UINT scanCount, const void* bits, const BITMAPINFO* info, UINT usage) {
  Dc* dc = DcGet(hdc);
  DibLayout l;
  if (!dc || !bits || !DibLayoutOf(info, usage, SIZE_MAX, l, dc) || width <= 0 || height <= 0) return 0;
  int first = static_cast<int>(startScan);
  int scans = static_cast<int>(std::min<long>(scanCount, l.height - static_cast<long>(startScan)));
  if (scans <= 0) return 0;
  Bitmap* tmp = DibToBitmap(l, static_cast<const BYTE*>(bits), first, scans);
  if (!tmp) return 0;
  // Only the rows given are drawn: the source rectangle cut to them, in
  // DIB rows counted from the bottom.
  int r0 = std::max(ySrc, first), r1 = std::min(ySrc + height, first + scans);
  // Only the origin goes through the DC mapping; width and height are already device pixels.
  POINT p = ToDevice(dc->s, POINT{x, y});
  if (l.topDown || r0 >= r1) {
    int top = l.topDown ? ySrc : l.height - ySrc - height;
    BOOL ok = l.topDown ? BlitRecord(hdc, tmp, p.x, p.y, width, height, xSrc, top, width, height, SRCCOPY, true)
                        : (DeleteBitmapRecord(tmp), TRUE);
    return ok ? scans : 0;
  }
  // Moves a band down to its place in the full rectangle. With ySrc 0, height 10 and scans 4 to 6,
  // r1 is 7, so the band starts 3 rows below the top; bands sent with the same x and y thus join
  // up.
  int destY = p.y + (ySrc + height - r1);
  int srcTop = l.height - r1;
  if (!BlitRecord(hdc, tmp, p.x, destY, width, r1 - r0, xSrc, srcTop, width, r1 - r0, SRCCOPY, true)) return 0;
  return scans;
}

// The size comes from header, the pixels from info, and the bitmap always has 32 bits per pixel.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
  if (!header || !DcGet(hdc)) return 0;
  int w = header->biWidth, h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  if (header->biSize == sizeof(BITMAPCOREHEADER)) {
    BITMAPCOREHEADER c;
    std::memcpy(&c, header, sizeof c);
    w = c.bcWidth;
    h = c.bcHeight;
  }
  HBITMAP bm = NewBitmap(w, h, 1, 32);
  if (!bm) return 0;
  if ((init & CBM_INIT) && bits && info) {
    // If no scan could be set, the new bitmap is deleted, so the caller gets either a filled
    // bitmap or 0.
    if (SetDIBits(hdc, bm, 0, static_cast<UINT>(h), bits, info, usage) == 0) {
      DeleteObject(bm);
      return 0;
    }
  }
  return bm;
}
