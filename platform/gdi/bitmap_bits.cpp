// Packing and unpacking of device-dependent bitmap bits.
#include "gdi/bitmap_bits.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace gdi {
namespace {

// Turns the 32-bit pixels of a bitmap's cairo surface into packed device bytes and back.
// ReadBitmapBits and WriteBitmapBits go line by line through a buffer of one full line, so a byte
// count may stop in the middle of a line; for each line they use the plane coder or the row coder.
// Formats of 4 and 8 bits and the planar ones work with fixed colour tables: decoding looks an
// index up, encoding searches for the nearest entry, so other colours do not survive a round trip.
constexpr std::uint32_t kVga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                    0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                    0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// 256 colours: the 16 above, a 6 x 6 x 6 cube, then 24 greys.
std::uint32_t Color256(int i) {
  if (i < 16) return kVga[i];
  if (i < 232) {
    // The cube index is read as three base-6 digits, red first, each worth 51. Index 52 gives c =
    // 36, digits 1, 0, 0 and the colour 0x330000.
    int c = i - 16;
    auto level = [](int v) { return static_cast<std::uint32_t>(v * 51); };
    return (level(c / 36) << 16) | (level((c / 6) % 6) << 8) | level(c % 6);
  }
  // The greys run from 8 at index 232 to 238 at index 255; black and white come from the first 16
  // entries.
  std::uint32_t g = static_cast<std::uint32_t>(8 + (i - 232) * 10);
  return (g << 16) | (g << 8) | g;
}

// The squared distance is enough for comparing. Its largest value, 3 x 255 x 255 = 195,075, stays
// well below the start value in NearestIndex.
int Distance(std::uint32_t a, std::uint32_t b) {
  int dr = static_cast<int>((a >> 16) & 255) - static_cast<int>((b >> 16) & 255);
  int dg = static_cast<int>((a >> 8) & 255) - static_cast<int>((b >> 8) & 255);
  int db = static_cast<int>(a & 255) - static_cast<int>(b & 255);
  return dr * dr + dg * dg + db * db;
}

// Pixel index bits for a planar format: bit k of the 16-colour index comes
// from plane k.
void EncodePlanes(const std::uint32_t* px, int width, int planes, long rowBytes, BYTE* out) {
  // The loop only sets bits, so the planes must start at zero.
  std::memset(out, 0, static_cast<size_t>(rowBytes * planes));
  for (int x = 0; x < width; ++x) {
    int index = NearestIndex(4, px[x]);
    for (int p = 0; p < planes; ++p) {
      // The leftmost pixel is the highest bit: x = 10 goes to byte 1 with mask 0x20. With three
      // planes bit 3 of the index is dropped, so bright red, index 9, is stored as 1, dark red.
      if (index & (1 << p)) out[p * rowBytes + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    }
  }
}

// Mirrors EncodePlanes. Three planes can only give indexes 0 to 7, the first half of the table.
void DecodePlanes(const BYTE* in, int width, int planes, long rowBytes, std::uint32_t* px) {
  for (int x = 0; x < width; ++x) {
    int index = 0;
    for (int p = 0; p < planes; ++p) {
      if (in[p * rowBytes + x / 8] & (0x80 >> (x % 8))) index |= 1 << p;
    }
    px[x] = kVga[index & 15];
  }
}

}  // namespace

// The index is masked to the table's size, so one that is too large wraps round instead of reading
// past the end.
std::uint32_t PaletteColor(int bitsPerPixel, int index) {
  if (bitsPerPixel == 1) return index ? 0xFFFFFF : 0;
  if (bitsPerPixel == 4) return kVga[index & 15];
  return Color256(index & 255);
}

// Only a strictly smaller distance replaces the best entry, so the lowest index wins a tie: in 8
// bits black is 0 and white 15, although the cube holds both colours again.
int NearestIndex(int bitsPerPixel, std::uint32_t px) {
  int n = bitsPerPixel == 4 ? 16 : 256;
  int best = 0;
  int bestDistance = 1 << 30;
  for (int i = 0; i < n; ++i) {
    int d = Distance(px, PaletteColor(bitsPerPixel, i));
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

bool BitmapFormatSupported(unsigned planes, unsigned bitsPerPixel) {
  if (planes == 1) {
    return bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 24 ||
           bitsPerPixel == 32;
  }
  return bitsPerPixel == 1 && (planes == 3 || planes == 4);
}

// Rows are padded to whole 16-bit words. A row of 17 pixels at 1 bit takes 4 bytes, and 3 pixels
// at 24 bits take 10.
long BitmapRowBytes(int width, int bitsPerPixel) {
  return ((static_cast<long>(width) * bitsPerPixel + 15) / 16) * 2;
}

long BitmapTotalBytes(const Bitmap& bm) {
  return BitmapRowBytes(bm.width, bm.bitsPixel) * bm.planes * bm.height;
}

void EncodeRow(const std::uint32_t* px, int width, int bitsPerPixel, BYTE* out) {
  long rowBytes = BitmapRowBytes(width, bitsPerPixel);
  std::memset(out, 0, static_cast<size_t>(rowBytes));
  for (int x = 0; x < width; ++x) {
    // The top byte of a surface pixel is undefined; left in, it would spoil the comparison with
    // white below.
    std::uint32_t p = px[x] & 0xFFFFFF;
    switch (bitsPerPixel) {
      case 1:
        // Only exact white sets the bit; every other colour, however light, becomes 0.
        if (p == 0xFFFFFF) out[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
        break;
      case 4:
        // Two pixels share a byte, the even one in the high half.
        out[x / 2] |= static_cast<BYTE>(NearestIndex(4, p) << ((x % 2) ? 0 : 4));
        break;
      case 8:
        out[x] = static_cast<BYTE>(NearestIndex(8, p));
        break;
      case 24: PutTrueColor(out, x, 3, p); break;
      default: PutTrueColor(out, x, 4, p); break;
    }
  }
}

void DecodeRow(const BYTE* in, int width, int bitsPerPixel, std::uint32_t* px) {
  for (int x = 0; x < width; ++x) {
    switch (bitsPerPixel) {
      case 1:
        px[x] = (in[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFF : 0;
        break;
      case 4:
        px[x] = kVga[(in[x / 2] >> ((x % 2) ? 0 : 4)) & 15];
        break;
      case 8:
        px[x] = Color256(in[x]);
        break;
      case 24: px[x] = TrueColorAt(in, x, 3); break;
      default: px[x] = TrueColorAt(in, x, 4); break;
    }
  }
}

long ReadBitmapBits(const Bitmap& bm, BYTE* out, long count) {
  long rowBytes = BitmapRowBytes(bm.width, bm.bitsPixel);
  long lineBytes = rowBytes * bm.planes;
  // The count is cut to the bitmap's size, and a count of zero or less copies nothing.
  long total = std::min(count, lineBytes * bm.height);
  // Drawing that cairo still holds back must reach the pixel memory before it is read directly.
  cairo_surface_flush(bm.surface);
  const auto* base = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(bm.surface));
  // The stride is in bytes, the pointer steps in 32-bit pixels.
  int stride = cairo_image_surface_get_stride(bm.surface) / 4;
  std::vector<BYTE> line(static_cast<size_t>(lineBytes));
  long done = 0;
  for (int y = 0; y < bm.height && done < total; ++y) {
    const std::uint32_t* px = base + static_cast<std::ptrdiff_t>(y) * stride;
    if (bm.planes > 1) {
      EncodePlanes(px, bm.width, bm.planes, rowBytes, line.data());
    } else {
      EncodeRow(px, bm.width, bm.bitsPixel, line.data());
    }
    // The last line may be partial: with 4-byte lines and a count of 10 the pieces are 4, 4 and 2.
    long n = std::min(lineBytes, total - done);
    std::memcpy(out + done, line.data(), static_cast<size_t>(n));
    done += n;
  }
  return done;
}

long WriteBitmapBits(Bitmap& bm, const BYTE* in, long count) {
  long rowBytes = BitmapRowBytes(bm.width, bm.bitsPixel);
  long lineBytes = rowBytes * bm.planes;
  long total = std::min(count, lineBytes * bm.height);
  cairo_surface_flush(bm.surface);
  auto* base = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(bm.surface));
  int stride = cairo_image_surface_get_stride(bm.surface) / 4;
  std::vector<BYTE> line(static_cast<size_t>(lineBytes));
  long done = 0;
  for (int y = 0; y < bm.height && done < total; ++y) {
    std::uint32_t* px = base + static_cast<std::ptrdiff_t>(y) * stride;
    long n = std::min(lineBytes, total - done);
    if (n < lineBytes) {
      // A short last line keeps the pixels its bytes do not reach.
      if (bm.planes > 1) {
        EncodePlanes(px, bm.width, bm.planes, rowBytes, line.data());
      } else {
        EncodeRow(px, bm.width, bm.bitsPixel, line.data());
      }
    }
    // On a short line this overwrites only the front of the re-encoded old row; the whole buffer
    // is then decoded.
    std::memcpy(line.data(), in + done, static_cast<size_t>(n));
    if (bm.planes > 1) {
      DecodePlanes(line.data(), bm.width, bm.planes, rowBytes, px);
    } else {
      DecodeRow(line.data(), bm.width, bm.bitsPixel, px);
    }
    done += n;
  }
  // The pixels were changed behind cairo's back, so it has to be told to drop anything it has
  // cached.
  cairo_surface_mark_dirty(bm.surface);
  return done;
}

}  // namespace gdi
