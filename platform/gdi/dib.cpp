// Device-independent bitmaps: checked headers, conversion to and from the
// 32-bit pixels of bitmaps, and the DIB calls.
#include "gdi/dib.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "gdi/bitmap_bits.h"

namespace gdi {
namespace {

std::uint32_t Rgb(const RGBQUAD& q) {
  return (static_cast<std::uint32_t>(q.rgbRed) << 16) | (static_cast<std::uint32_t>(q.rgbGreen) << 8) | q.rgbBlue;
}

void DecodeDibRow(const DibLayout& l, const BYTE* in, std::uint32_t* px) {
  auto pal = [&](unsigned i) { return i < l.palette.size() ? l.palette[i] : 0u; };
  for (int x = 0; x < l.width; ++x) {
    switch (l.bitCount) {
      case 1: px[x] = pal((in[x / 8] >> (7 - x % 8)) & 1); break;
      case 4: px[x] = pal((in[x / 2] >> ((x % 2) ? 0 : 4)) & 15); break;
      case 8: px[x] = pal(in[x]); break;
      case 24:
        px[x] = static_cast<std::uint32_t>(in[x * 3]) | (static_cast<std::uint32_t>(in[x * 3 + 1]) << 8) |
                (static_cast<std::uint32_t>(in[x * 3 + 2]) << 16);
        break;
      default:
        px[x] = static_cast<std::uint32_t>(in[x * 4]) | (static_cast<std::uint32_t>(in[x * 4 + 1]) << 8) |
                (static_cast<std::uint32_t>(in[x * 4 + 2]) << 16);
        break;
    }
  }
}

// The colour table GetDIBits writes for each bit count.
std::vector<std::uint32_t> TableFor(int bitCount) {
  std::vector<std::uint32_t> t;
  if (bitCount > 8) return t;
  int n = 1 << bitCount;
  for (int i = 0; i < n; ++i) t.push_back(PaletteColor(bitCount, i));
  return t;
}

void EncodeDibRow(int bitCount, const std::uint32_t* px, int width, BYTE* out, long stride,
                  std::map<std::uint32_t, int>& nearest) {
  std::memset(out, 0, static_cast<size_t>(stride));
  auto index = [&](std::uint32_t p) {
    auto it = nearest.find(p);
    if (it != nearest.end()) return it->second;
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
      case 24:
        out[x * 3] = static_cast<BYTE>(p);
        out[x * 3 + 1] = static_cast<BYTE>(p >> 8);
        out[x * 3 + 2] = static_cast<BYTE>(p >> 16);
        break;
      default:
        out[x * 4] = static_cast<BYTE>(p);
        out[x * 4 + 1] = static_cast<BYTE>(p >> 8);
        out[x * 4 + 2] = static_cast<BYTE>(p >> 16);
        break;
    }
  }
}

std::uint32_t* Row(const Bitmap& bm, int y) {
  auto* base = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(bm.surface));
  return base + static_cast<std::ptrdiff_t>(y) * (cairo_image_surface_get_stride(bm.surface) / 4);
}

// Blits a bitmap record at device position through a memory DC.
BOOL BlitRecord(HDC hdc, Bitmap* record, int devX, int devY, int devW, int devH, int sx, int sy, int sw,
                int sh, DWORD rop, bool deviceUnits) {
  HBITMAP hbm = HandleAlloc(HandleKind::Bitmap, record);
  if (!hbm) {
    DeleteBitmapRecord(record);
    return FALSE;
  }
  HDC mem = CreateCompatibleDC(0);
  SelectObject(mem, hbm);
  BOOL ok;
  if (deviceUnits) {
    SaveDC(hdc);
    SetMapMode(hdc, MM_TEXT);
    SetWindowOrg(hdc, 0, 0);
    SetViewportOrg(hdc, 0, 0);
    ok = StretchBlt(hdc, devX, devY, devW, devH, mem, sx, sy, sw, sh, rop);
    RestoreDC(hdc, -1);
  } else {
    ok = StretchBlt(hdc, devX, devY, devW, devH, mem, sx, sy, sw, sh, rop);
  }
  DeleteDC(mem);
  DeleteObject(hbm);
  return ok;
}

}  // namespace

bool DibLayoutOf(const BITMAPINFO* info, UINT usage, size_t available, DibLayout& out) {
  if (!info || available < sizeof(BITMAPINFOHEADER)) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 4096) return false;
  if (h.biWidth <= 0 || h.biWidth > 32767 || h.biHeight == 0 || h.biHeight > 32767 || h.biHeight < -32767) {
    return false;
  }
  if (h.biPlanes != 1 || h.biCompression != BI_RGB) return false;
  int bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  if (h.biClrUsed > 256 || (bpp <= 8 && h.biClrUsed > (1u << bpp))) return false;
  out.width = h.biWidth;
  out.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  out.topDown = h.biHeight < 0;
  out.bitCount = bpp;
  out.stride = ((static_cast<long>(out.width) * bpp + 31) / 32) * 4;
  out.imageBytes = out.stride * out.height;
  out.colors = bpp <= 8 ? (h.biClrUsed ? static_cast<int>(h.biClrUsed) : 1 << bpp) : static_cast<int>(h.biClrUsed);
  size_t entry = usage == DIB_PAL_COLORS ? 2 : 4;
  out.headerBytes = h.biSize + static_cast<size_t>(out.colors) * entry;
  if (available != SIZE_MAX && out.headerBytes > available) return false;
  out.palette.clear();
  const BYTE* table = reinterpret_cast<const BYTE*>(info) + h.biSize;
  for (int i = 0; i < out.colors && bpp <= 8; ++i) {
    if (usage == DIB_PAL_COLORS) {
      WORD idx;
      std::memcpy(&idx, table + i * 2, 2);
      out.palette.push_back(idx < 16 ? PaletteColor(4, idx) : PaletteColor(8, idx));
    } else {
      RGBQUAD q;
      std::memcpy(&q, table + i * 4, 4);
      out.palette.push_back(Rgb(q));
    }
  }
  return true;
}

Bitmap* DibToBitmap(const DibLayout& l, const BYTE* bits, int firstScan, int scans) {
  Bitmap* bm = NewBitmapRecord(l.width, l.height, 1, 32);
  if (!bm) return nullptr;
  int end = std::min(l.height, firstScan + scans);
  for (int r = std::max(0, firstScan); r < end; ++r) {
    const BYTE* in = bits + static_cast<std::ptrdiff_t>(r - firstScan) * l.stride;
    int y = l.topDown ? r : l.height - 1 - r;
    DecodeDibRow(l, in, Row(*bm, y));
  }
  cairo_surface_mark_dirty(bm->surface);
  return bm;
}

}  // namespace gdi

using namespace gdi;

int GetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT scanCount, void* bits, BITMAPINFO* info,
              UINT usage) {
  Bitmap* bm = HandleObject<Bitmap>(bitmap, HandleKind::Bitmap);
  if (!DcGet(hdc) || !bm || bm->discarded || !info) return 0;
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biBitCount == 0) h.biBitCount = bm->mono ? 1 : 24;
  h.biWidth = bm->width;
  h.biHeight = h.biHeight < 0 ? -bm->height : bm->height;
  h.biPlanes = 1;
  DibLayout l;
  if (!DibLayoutOf(info, usage, SIZE_MAX, l)) return 0;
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
  if (!bits) return bm->height;
  cairo_surface_flush(bm->surface);
  int end = std::min<long>(l.height, static_cast<long>(startScan) + scanCount);
  std::map<std::uint32_t, int> nearest;
  int done = 0;
  for (int r = static_cast<int>(startScan); r < end; ++r, ++done) {
    int y = l.topDown ? r : l.height - 1 - r;
    EncodeDibRow(l.bitCount, Row(*bm, y), l.width,
                 static_cast<BYTE*>(bits) + static_cast<std::ptrdiff_t>(done) * l.stride, l.stride, nearest);
  }
  return done;
}

int SetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT scanCount, const void* bits,
              const BITMAPINFO* info, UINT usage) {
  Bitmap* bm = HandleObject<Bitmap>(bitmap, HandleKind::Bitmap);
  DibLayout l;
  if (!DcGet(hdc) || !bm || !bits || !DibLayoutOf(info, usage, SIZE_MAX, l)) return 0;
  int scans = static_cast<int>(std::min<long>(scanCount, l.height - static_cast<long>(startScan)));
  if (scans <= 0) return 0;
  Bitmap* tmp = DibToBitmap(l, static_cast<const BYTE*>(bits), static_cast<int>(startScan), scans);
  if (!tmp) return 0;
  cairo_surface_flush(bm->surface);
  for (int r = static_cast<int>(startScan); r < static_cast<int>(startScan) + scans; ++r) {
    int y = l.topDown ? r : l.height - 1 - r;
    if (y >= bm->height) continue;
    const std::uint32_t* src = Row(*tmp, y);
    std::uint32_t* dst = Row(*bm, y);
    for (int x = 0; x < std::min(bm->width, l.width); ++x) {
      dst[x] = bm->mono ? ColorToPixel(PixelToColor(src[x]), true) : src[x] & 0xFFFFFF;
    }
  }
  cairo_surface_mark_dirty(bm->surface);
  DeleteBitmapRecord(tmp);
  bm->discarded = false;
  return scans;
}

int StretchDIBits(HDC hdc, int x, int y, int width, int height, int xSrc, int ySrc, int widthSrc,
                  int heightSrc, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  DibLayout l;
  if (!DcGet(hdc) || !bits || !DibLayoutOf(info, usage, SIZE_MAX, l)) return 0;
  Bitmap* tmp = DibToBitmap(l, static_cast<const BYTE*>(bits), 0, l.height);
  if (!tmp) return 0;
  // A bottom-up DIB counts its source rows from the bottom.
  int top = l.topDown ? ySrc : l.height - ySrc - heightSrc;
  if (!BlitRecord(hdc, tmp, x, y, width, height, xSrc, top, widthSrc, heightSrc, rop, false)) return 0;
  return l.height;
}

int SetDIBitsToDevice(HDC hdc, int x, int y, int width, int height, int xSrc, int ySrc, UINT startScan,
                      UINT scanCount, const void* bits, const BITMAPINFO* info, UINT usage) {
  Dc* dc = DcGet(hdc);
  DibLayout l;
  if (!dc || !bits || !DibLayoutOf(info, usage, SIZE_MAX, l) || width <= 0 || height <= 0) return 0;
  int first = static_cast<int>(startScan);
  int scans = static_cast<int>(std::min<long>(scanCount, l.height - static_cast<long>(startScan)));
  if (scans <= 0) return 0;
  Bitmap* tmp = DibToBitmap(l, static_cast<const BYTE*>(bits), first, scans);
  if (!tmp) return 0;
  // Only the rows given are drawn: the source rectangle cut to them, in
  // DIB rows counted from the bottom.
  int r0 = std::max(ySrc, first), r1 = std::min(ySrc + height, first + scans);
  POINT p = ToDevice(dc->s, POINT{x, y});
  if (l.topDown || r0 >= r1) {
    int top = l.topDown ? ySrc : l.height - ySrc - height;
    BOOL ok = l.topDown ? BlitRecord(hdc, tmp, p.x, p.y, width, height, xSrc, top, width, height, SRCCOPY, true)
                        : (DeleteBitmapRecord(tmp), TRUE);
    return ok ? scans : 0;
  }
  int destY = p.y + (ySrc + height - r1);
  int srcTop = l.height - r1;
  if (!BlitRecord(hdc, tmp, p.x, destY, width, r1 - r0, xSrc, srcTop, width, r1 - r0, SRCCOPY, true)) return 0;
  return scans;
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
  if (!header || !DcGet(hdc)) return 0;
  int h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  HBITMAP bm = NewBitmap(header->biWidth, h, 1, 32);
  if (!bm) return 0;
  if ((init & CBM_INIT) && bits && info) {
    if (SetDIBits(hdc, bm, 0, static_cast<UINT>(h), bits, info, usage) == 0) {
      DeleteObject(bm);
      return 0;
    }
  }
  return bm;
}
