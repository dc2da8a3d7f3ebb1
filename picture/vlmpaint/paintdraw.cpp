// Painting a bitmap picture: the visible part, bands that fit the memory
// there is, each decoded into a device-independent bitmap and stretched
// into the frame in strips; the whole picture kept as a bitmap once it has
// been read in one band.
#include <algorithm>
#include <cstring>

#include "paintblock.h"
#include "platform/dosfile.h"

namespace {

// Paints a picture by choosing among three sources: the bitmap cached in the block, a rotated copy
// on disk, or the picture's own stream. PaintPicture works out device rectangles and the source
// pixels needed, then either blits the cached bitmap or reads band after band with ReadBand and
// stretches each in strips. A picture that fits one band on a display becomes the cached bitmap
// for later paints. The cache and the rotated file belong to one rotation, so ApplyRotation drops
// both when the angle changes.
constexpr std::uint64_t kVisiblePartBytes = 0xEFFF;
// Limits in bytes for a single StretchDIBits call, compared with the larger of its source and
// target sizes; the lower one is for targets other than a raster display.
constexpr std::uint64_t kStripBudget = 0xF000;
constexpr std::uint64_t kStripBudgetDevice = 0xB000;

// The combined case has to be tested first, or either single test would catch it. SRCAND leaves
// the target unchanged where the picture is white.
DWORD RasterOp(WORD scaling, bool cropImage) {
  bool invert = scaling & kScaleInvert;
  bool merge = !cropImage && (scaling & kScaleMerge);
  if (invert && merge) return MERGEPAINT;
  if (invert) return NOTSRCCOPY;
  if (merge) return SRCAND;
  return SRCCOPY;
}

// Neighbouring spans share their edges, so strips and bands meet without gap or overlap: start 10,
// length 100, n = 3 gives 10, 43, 76 and 110. The 64-bit product keeps large pictures from
// overflowing.
int MapSpan(int start, int length, std::int64_t i, std::int64_t n) {
  return start + static_cast<int>(i * length / n);
}

// Stretches a band into the device rectangle, in strips that keep each
// transfer within the budget. False when a transfer fails.
bool TransferBand(HDC target, DibBand& band, int x0, int y0, int x1, int y1, DWORD rop, bool device) {
  const BITMAPINFOHEADER& bh = band.Info()->bmiHeader;
  std::uint64_t stride = ((static_cast<std::uint64_t>(bh.biWidth) * bh.biBitCount + 31) / 32) * 4;
  std::uint64_t srcBytes = stride * band.rows;
  std::uint64_t dstBytes = (static_cast<std::uint64_t>(32) * std::abs(x1 - x0) + 15) / 16 * 2 * std::abs(y1 - y0);
  std::uint64_t budget = device ? kStripBudgetDevice : kStripBudget;
  std::uint64_t larger = std::max(srcBytes, dstBytes);
  int stripRows = band.rows;
  if (larger > budget) {
    // 150000 bytes against a budget of 61440 give strips = 2, so 300 rows are cut into strips of
    // 300 / 3 = 100.
    std::uint64_t strips = larger / budget;
    // At least one row a strip, so that a short, wide band still moves on.
    stripRows = std::max<int>(1, static_cast<int>(band.rows / (strips + 1)));
  }
  // A copy of header and colour table, because each strip is passed as a small bitmap of its own
  // with its own height; the band's header stays whole.
  std::vector<BYTE> info(band.info);
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
  for (int row = 0; row < band.rows; row += stripRows) {
    int rows = std::min(stripRows, band.rows - row);
    header->biHeight = -rows;
    int top = MapSpan(y0, y1 - y0, row, band.rows);
    int bottom = MapSpan(y0, y1 - y0, row + rows, band.rows);
    // When the picture is shrunk, a strip may fall between two device rows and has nothing to
    // draw.
    if (bottom == top) continue;
    if (StretchDIBits(target, x0, top, x1 - x0, bottom - top, 0, 0, band.width, rows,
                      band.bits.data() + stride * row, reinterpret_cast<const BITMAPINFO*>(info.data()),
                      DIB_RGB_COLORS, rop) == 0)
      return false;
  }
  return true;
}

bool BlitCached(HDC target, HBITMAP cached, int w, int h, int x0, int y0, int x1, int y1, DWORD rop) {
  HDC mem = CreateCompatibleDC(target);
  if (!mem) return false;
  HGDIOBJ old = SelectObject(mem, cached);
  bool ok = old != 0;
  if (ok) {
    if (x1 - x0 == w && y1 - y0 == h) ok = BitBlt(target, x0, y0, w, h, mem, 0, 0, rop);
    else ok = StretchBlt(target, x0, y0, x1 - x0, y1 - y0, mem, 0, 0, w, h, rop);
    // The cached bitmap must leave the DC before the DC goes; while selected, it could not be
    // deleted by DropCache.
    SelectObject(mem, old);
  }
  DeleteDC(mem);
  return ok;
}

// Leaves the memory locked when it returns a name, so the caller must unlock it after use.
const char* RotatedName(const PaintBlock& b) {
  return b.rotatedName ? static_cast<const char*>(GlobalLock(b.rotatedName)) : nullptr;
}

}  // namespace

// The handle is zeroed, so a repeated call does nothing.
void DropCache(PaintBlock& b) {
  if (b.cached) DeleteObject(b.cached);
  b.cached = 0;
}

void DropRotatedCopy(PaintBlock& b) {
  if (!b.rotatedName) return;
  if (char* name = static_cast<char*>(GlobalLock(b.rotatedName))) {
    if (name[0]) DosDelete(name);
    GlobalUnlock(b.rotatedName);
  }
  GlobalFree(b.rotatedName);
  b.rotatedName = 0;
}

// Angles are compared after reduction to 0..359: 450 counts as 90, and 360 as no rotation.
void ApplyRotation(PaintBlock& b, WORD rotation) {
  WORD degrees = rotation % 360;
  if (degrees == b.rotation) return;
  DropCache(b);
  DropRotatedCopy(b);
  b.rotation = degrees;
}

// dcRef supplies the mapping and device facts, dcTarget receives the pixels. The shift of the
// picture comes from the block's origin, not from info, so callers set it beforehand.
WORD PaintPicture(PaintBlock& b, HDC dcRef, HDC dcTarget, const FrameInfo& info, bool cropImage) {
  BitmapFileHeader h = b.header;
  BitsSource src;
  HFILE rotated = HFILE_ERROR;
  bool streamOpen = false;
  auto release = [&] {
    if (rotated != HFILE_ERROR) _lclose(rotated);
    if (streamOpen) b.procs.close();
  };
  // Device rectangles: the picture moved by the origin, and the frame.
  POINT p[5] = {{info.pictureLeft, info.pictureTop}, {info.pictureRight, info.pictureBottom},
                {info.interiorLeft, info.interiorTop}, {info.interiorRight, info.interiorBottom},
                {0, 0}};
  // LPtoDP also adds the DC's own origin. Converting zero as well and subtracting leaves only the
  // distance moved.
  POINT o[2] = {{0, 0}, {b.originX, b.originY}};
  LPtoDP(dcRef, p, 5);
  LPtoDP(dcRef, o, 2);
  int ox = o[1].x - o[0].x, oy = o[1].y - o[0].y;
  RECT dst{p[0].x + ox, p[0].y + oy, p[1].x + ox, p[1].y + oy};
  RECT frame{p[2].x, p[2].y, p[3].x, p[3].y};
  // Nothing to show, and nothing opened yet. Past this point dw and dh are positive, so the
  // divisions by them hold.
  if (dst.right <= dst.left || dst.bottom <= dst.top || frame.right <= frame.left || frame.bottom <= frame.top)
    return kPicOk;

  // The rotated file is made on the first paint at an angle; its name is kept in the block and
  // later paints just reopen it.
  if (b.rotation != 0 && !b.cached) {
    char name[80] = {};
    if (!b.rotatedName) {
      WORD made = MakeRotatedCopy(b, b.rotation, name, &h);
      if (made != kPicOk) return made;
      b.rotatedName = GlobalAlloc(GMEM_MOVEABLE, sizeof name);
      if (!b.rotatedName) {
        DosDelete(name);
        return kPicNoMemory;
      }
      std::memcpy(GlobalLock(b.rotatedName), name, sizeof name);
      GlobalUnlock(b.rotatedName);
    }
    const char* kept = RotatedName(b);
    rotated = kept ? _lopen(kept, OF_READ) : HFILE_ERROR;
    if (kept) GlobalUnlock(b.rotatedName);
    // The header is taken from the rotated file, because its size and row length differ from those
    // in the block.
    if (rotated == HFILE_ERROR || _lread(rotated, &h, sizeof h) != sizeof h) {
      release();
      return kPicCannotRotate;
    }
    src.file = rotated;
  } else if (b.rotation != 0) {
    // The cached bitmap is the rotated copy; only its size is needed.
    BITMAP about{};
    // Rotated pictures skip the cut to the visible part, so whole holds below and the cached
    // bitmap is used without any file.
    GetObject(b.cached, sizeof about, &about);
    h.width = static_cast<WORD>(about.bmWidth);
    h.height = static_cast<WORD>(about.bmHeight);
  }

  const int w = h.width, ht = h.height;
  const int dw = dst.right - dst.left, dh = dst.bottom - dst.top;
  int x0 = 0, x1 = w, y0 = 0, y1 = ht;
  // Only larger pictures are cut to the visible part. Smaller ones are read whole, which lets them
  // be cached.
  if (!cropImage && b.rotation == 0 && BitsSize(h) > kVisiblePartBytes) {
    auto srcOf = [](int d, int start, int len, int n) {
      return static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(d - start) * n / len, 0, n));
    };
    x0 = srcOf(frame.left, dst.left, dw, w);
    // Division rounds down, so one more column covers a partly shown pixel. With 1000 columns
    // drawn 500 wide from 0 and a frame of 100 to 200, columns 200 up to 401 are read.
    x1 = std::min(w, srcOf(frame.right, dst.left, dw, w) + 1);
    y0 = srcOf(frame.top, dst.top, dh, ht);
    y1 = std::min(ht, srcOf(frame.bottom, dst.top, dh, ht) + 1);
  }
  if (h.bitsPerPixel < 8) {
    // Below 8 bits a pixel ReadBand copies whole bytes, so the left edge must start one: 13
    // becomes 8, and a right edge of 21 becomes 24.
    x0 &= ~7;
    x1 = std::min(w, (x1 + 7) & ~7);
  }
  if (x1 <= x0 || y1 <= y0) {
    release();
    return kPicOk;
  }
  const bool device = GetDeviceCaps(dcRef, TECHNOLOGY) != DT_RASDISPLAY;
  const DWORD rop = RasterOp(info.scaling, cropImage);
  const bool whole = x0 == 0 && y0 == 0 && x1 == w && y1 == ht;

  int saved = SaveDC(dcTarget);
  // The frame is in the DC's logical units, so clipping must come before the mapping is changed to
  // pixels.
  IntersectClipRect(dcTarget, info.interiorLeft, info.interiorTop, info.interiorRight, info.interiorBottom);
  SetMapMode(dcTarget, MM_TEXT);
  SetWindowOrg(dcTarget, 0, 0);
  SetViewportOrg(dcTarget, 0, 0);
  SetStretchBltMode(dcTarget, COLORONCOLOR);
  // A monochrome bitmap takes its 0 bits from the text colour and its 1 bits from the background
  // colour.
  SetTextColor(dcTarget, RGB(0, 0, 0));
  SetBkColor(dcTarget, RGB(255, 255, 255));
  auto dx = [&](int sx) { return MapSpan(dst.left, dw, sx, w); };
  auto dy = [&](int sy) { return MapSpan(dst.top, dh, sy, ht); };

  WORD result = kPicOk;
  if (b.cached && whole) {
    if (!BlitCached(dcTarget, b.cached, w, ht, dst.left, dst.top, dst.right, dst.bottom, rop))
      result = kPicBlitFailed;
  } else {
    if (!src.procs && src.file == HFILE_ERROR) {
      if (b.procs.open() == -1) {
        RestoreDC(dcTarget, saved);
        release();
        return kPicCannotOpen;
      }
      streamOpen = true;
      src.procs = &b.procs;
    }
    const int factor = device ? 2 : 1;
    std::uint64_t rowBytes = static_cast<std::uint64_t>(h.bytesPerRow) * h.planes * factor;
    // A band may use a sixth of the free memory: 6,000,000 bytes free and 5000 a row let 200 rows
    // fit on a display.
    std::uint64_t rowsFit = (GlobalCompact(0) / 6) / rowBytes;
    int visibleRows = y1 - y0;
    int bandRows = factor * static_cast<std::uint64_t>(visibleRows) < rowsFit
                       ? visibleRows
                       : static_cast<int>(std::min<std::uint64_t>(rowsFit / factor, visibleRows));
    // With no row fitting, the step would be 0 and the loop endless; the error code keeps it from
    // starting.
    if (bandRows <= 0) result = kPicNoMemory;
    for (int row = y0; result == kPicOk && row < y1; row += bandRows) {
      int rows = std::min(bandRows, y1 - row);
      DibBand band;
      bool read = ReadBand(src, h, row, rows, x0, x1, &band);
      if (!read && b.cached) {
        // Once more with the cached bitmap's memory given back.
        DropCache(b);
        read = ReadBand(src, h, row, rows, x0, x1, &band);
      }
      if (!read) {
        result = kPicReadError;
        break;
      }
      // No older handle is lost here: a cached bitmap with whole set took the branch above. If the
      // new one can't be made or drawn, it is dropped and the band goes out in strips instead.
      if (whole && rows == ht && !device) {
        b.cached = CreateDIBitmap(dcRef, &band.Info()->bmiHeader, CBM_INIT, band.bits.data(), band.Info(),
                                  DIB_RGB_COLORS);
        if (b.cached && BlitCached(dcTarget, b.cached, w, ht, dst.left, dst.top, dst.right, dst.bottom, rop))
          continue;
        DropCache(b);
      }
      if (!TransferBand(dcTarget, band, dx(x0), dy(row), dx(x1), dy(row + rows), rop, device))
        result = kPicBlitFailed;
    }
  }
  RestoreDC(dcTarget, saved);
  release();
  return result;
}
