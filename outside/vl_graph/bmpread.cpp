// vl_bmp.flt: Windows and OS/2 bitmap files, read here with every offset
// and size checked against the file: 1, 4 and 8 bits with a colour table,
// 16 bits (5-5-5 or masks), 24 and 32 bits, bottom-up or top-down. Run-
// length and embedded-image forms are not taken.
#include <algorithm>
#include <cstring>

#include "graphfilter.h"

namespace {

constexpr DWORD kRgb = 0, kBitfields = 3;

struct Reader {
  const std::vector<BYTE>& f;
  bool Has(std::size_t at, std::size_t n) const { return at <= f.size() && n <= f.size() - at; }
  unsigned U16(std::size_t at) const { return f[at] | f[at + 1] << 8; }
  DWORD U32(std::size_t at) const { return DWORD(U16(at)) | DWORD(U16(at + 2)) << 16; }
};

// A channel's value of a masked pixel, widened to 8 bits.
BYTE Channel(DWORD pixel, DWORD mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!(mask & 1)) mask >>= 1, ++shift;
  DWORD v = (pixel >> shift) & mask;
  return BYTE(mask == 0 ? 0 : v * 255 / mask);
}

}  // namespace

WORD DecodeGraphicsFile(const std::vector<BYTE>& file, DecodedPicture& picture) {
  Reader r{file};
  if (!r.Has(0, 18) || file[0] != 'B' || file[1] != 'M') return kGraphWrongType;
  DWORD bitsAt = r.U32(10), headerBytes = r.U32(14);
  long width, height;
  unsigned bpp;
  DWORD compression = kRgb, colours = 0;
  bool core = headerBytes == 12;
  if (core) {
    if (!r.Has(14, 12)) return kGraphReadError;
    width = long(r.U16(18));
    height = long(r.U16(20));
    bpp = r.U16(24);
  } else if (headerBytes >= 40) {
    if (!r.Has(14, 40)) return kGraphReadError;
    width = std::int32_t(r.U32(18));
    height = std::int32_t(r.U32(22));
    bpp = r.U16(28);
    compression = r.U32(30);
    colours = r.U32(46);
  } else {
    return kGraphWrongType;
  }
  if (r.U16(core ? 22 : 26) != 1) return kGraphReadError;
  bool topDown = height < 0;
  if (topDown) height = -height;
  bool paletted = bpp == 1 || bpp == 4 || bpp == 8;
  if (!paletted && bpp != 16 && bpp != 24 && bpp != 32) return kGraphCannotImport;
  if (compression != kRgb && !(compression == kBitfields && (bpp == 16 || bpp == 32))) return kGraphCannotImport;
  if (WORD code = AllocatePicture(picture, width, height)) return code;
  // The masks follow a 40-byte header; larger headers hold them.
  std::size_t tableAt = 14 + std::size_t(headerBytes);
  DWORD masks[3] = {0x7C00, 0x03E0, 0x001F};
  if (bpp == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  if (compression == kBitfields) {
    std::size_t at = headerBytes == 40 ? tableAt : 14 + 40;
    if (!r.Has(at, 12)) return kGraphReadError;
    for (int i = 0; i < 3; ++i) masks[i] = r.U32(at + 4 * std::size_t(i));
    if (headerBytes == 40) tableAt += 12;
  }
  std::vector<BYTE> table;  // blue, green, red
  if (paletted) {
    DWORD most = 1u << bpp;
    DWORD count = colours && colours < most ? colours : most;
    std::size_t entry = core ? 3 : 4;
    // A table cut by the bits' offset keeps the entries that fit.
    if (bitsAt > tableAt) count = std::min<DWORD>(count, DWORD((bitsAt - tableAt) / entry));
    if (!r.Has(tableAt, count * entry)) return kGraphReadError;
    table.assign(std::size_t(most) * 3, 0);
    for (DWORD i = 0; i < count; ++i)
      std::memcpy(&table[i * 3], &file[tableAt + i * entry], 3);
  }
  std::size_t stride = (std::size_t(width) * bpp + 31) / 32 * 4;
  if (!r.Has(bitsAt, stride * std::size_t(height))) return kGraphReadError;
  for (long row = 0; row < height; ++row) {
    const BYTE* in = &file[bitsAt + stride * std::size_t(row)];
    BYTE* out = picture.Row(int(topDown ? row : height - 1 - row));
    for (long x = 0; x < width; ++x) {
      BYTE* p = out + 3 * x;
      if (paletted) {
        unsigned index = bpp == 8 ? in[x] : bpp == 4 ? (in[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F
                                                     : (in[x / 8] >> (7 - x % 8)) & 0x01;
        std::memcpy(p, &table[index * 3], 3);
      } else if (bpp == 24) {
        std::memcpy(p, in + 3 * x, 3);
      } else {
        DWORD v = bpp == 16 ? DWORD(in[2 * x] | in[2 * x + 1] << 8) : r.U32(std::size_t(in - file.data()) + 4 * x);
        p[0] = Channel(v, masks[2]);
        p[1] = Channel(v, masks[1]);
        p[2] = Channel(v, masks[0]);
      }
    }
  }
  return kGraphOk;
}
