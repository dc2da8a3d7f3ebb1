// Rotation of a bitmap picture by any angle into a "ROT" temporary file:
// the bounding box of the picture turned about its centre, each pixel the
// nearest source pixel, white outside. Positive angles turn it
// counter-clockwise on the screen.
#include <cmath>
#include <cstring>

#include "paintblock.h"
#include "platform/dosfile.h"

namespace {

// Walks the output and looks back into the source. RotatedSize finds the new box, then
// MakeRotatedCopy reads all source bits into memory, steps a 16.16 fixed-point source position
// along each output row and has FormPixel fetch the pixel there. The output has one plane of 1, 8
// or 24 bits, with planar and 4-bit colour turned into mask bytes. The file gets the header first,
// then the rows in order, and is deleted if a write fails.
constexpr std::int64_t kOne = 65536;

// Quarter turns get exact values. The default branch's cosine of 90 degrees is about 0.000026,
// which becomes 2 in 16.16 steps and would shift the source by a whole pixel over some 32768
// columns.
void SineCosine(int degrees, double* s, double* c) {
  switch (degrees) {
    case 0: *s = 0, *c = 1; return;
    case 90: *s = 1, *c = 0; return;
    case 180: *s = 0, *c = -1; return;
    case 270: *s = -1, *c = 0; return;
    default:
      *s = std::sin(degrees * 0.017453);
      *c = std::cos(degrees * 0.017453);
  }
}

// Bytes a pixel of the rotation form takes: one (0/1 for monochrome, a
// mask-form byte for colour below 24 bits) or three.
int FormBytes(const BitmapFileHeader& h) { return h.bitsPerPixel == 24 ? 3 : 1; }
int FormBits(const BitmapFileHeader& h) {
  if (h.planes == 1 && h.bitsPerPixel == 1) return 1;
  return h.bitsPerPixel == 24 ? 24 : 8;
}

// The source pixel at (x, y) of the stored bits in rotation form.
void FormPixel(const BitmapFileHeader& h, const BYTE* bits, int x, int y, const Masks& target, BYTE* out) {
  const std::size_t bpr = h.bytesPerRow;
  const BYTE* row = bits + y * bpr;
  if (h.planes > 1) {
    // Planes lie one after another: with 10 bytes a row and 50 rows, plane 2 starts at byte 1000.
    std::size_t plane = bpr * h.height;
    BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
    int n = 0;
    for (int p = 0; p < h.planes && p < 4; ++p)
      if (row[p * plane + x / 8] & bit) n |= 1 << p;
    // All three planes set count as 15, so this white gets the fourth mask too, like the white
    // outside the picture.
    if (h.planes == 3 && n == 7) n = 15;
    BYTE v = 0;
    for (int i = 0; i < 4; ++i)
      if (n & (1 << i)) v |= target.m[i];
    *out = v;
  } else if (h.bitsPerPixel == 1) {
    *out = (row[x / 8] & (0x80 >> (x & 7))) ? 1 : 0;
  } else if (h.bitsPerPixel == 4) {
    int n = (x & 1) ? row[x / 2] & 0x0F : row[x / 2] >> 4;
    BYTE v = 0;
    for (int i = 0; i < 4; ++i)
      if (n & (1 << i)) v |= target.m[i];
    *out = v;
  } else if (h.bitsPerPixel == 8) {
    *out = row[x];
  } else {
    std::memcpy(out, row + x * 3, 3);
  }
}

}  // namespace

bool RotatedSize(int w, int h, int degrees, int* newWidth, int* newHeight) {
  double s, c;
  SineCosine(degrees % 360, &s, &c);
  s = std::fabs(s);
  c = std::fabs(c);
  int dh = static_cast<int>((c - 1) * ((h + 1) / 2) + s * ((w + 1) / 2) + 0.9);
  int dw = static_cast<int>((c - 1) * (w / 2) + s * ((h + 1) / 2) + 0.9);
  // Growth is rounded up to 8 and shrinkage towards zero, so rounding never narrows the box. A 100
  // by 50 picture at 90 degrees has dh 25 and dw -24 and becomes 56 by 100.
  dw = dw >= 0 ? (dw + 7) / 8 * 8 : -((-dw) / 8 * 8);
  std::int64_t nh = static_cast<std::int64_t>(h) + 2 * dh;
  std::int64_t nw = (static_cast<std::int64_t>(w) + 2 * dw + 7) / 8 * 8;
  if (nw < 1 || nh < 1 || nw > 32767 || nh > 32767) return false;
  *newWidth = static_cast<int>(nw);
  *newHeight = static_cast<int>(nh);
  return true;
}

WORD MakeRotatedCopy(PaintBlock& b, int degrees, char* name, BitmapFileHeader* rotated) {
  const BitmapFileHeader& h = b.header;
  int W, H;
  if (!RotatedSize(h.width, h.height, degrees, &W, &H)) return kPicCannotRotate;
  const int bits = FormBits(h), bytes = FormBytes(h);
  const Masks target = TargetMasks();
  BitmapFileHeader out = h;
  out.width = static_cast<WORD>(W);
  out.height = static_cast<WORD>(H);
  out.planes = 1;
  out.bitsPerPixel = static_cast<BYTE>(bits);
  out.bytesPerRow = static_cast<WORD>((static_cast<std::uint64_t>(W) * bits + 15) / 16 * 2);
  if (h.planes > 1 || h.bitsPerPixel == 4) out.version = RunningVersion();
  // The header field holds 16 bits, so this check must come before the row size is used: at 24
  // bits a width of 21840 takes 65520 bytes and fits, 21848 does not.
  if ((static_cast<std::uint64_t>(W) * bits + 15) / 16 * 2 > 0xFFFF) return kPicCannotRotate;

  pic::GlobalBuffer source, row;
  std::uint64_t sourceBytes = BitsSize(h);
  if (sourceBytes > 0x7FFFFFF0u || !source.Allocate(static_cast<DWORD>(sourceBytes)) ||
      !row.Allocate(out.bytesPerRow))
    return kPicNoRotateMemory;
  if (b.procs.open() == -1) return kPicCannotOpen;
  BitsSource src;
  src.procs = &b.procs;
  bool read = src.ReadAt(16, source.data(), sourceBytes);
  b.procs.close();
  if (!read) return kPicReadError;

  switch (pic::MakeTempFile("ROT", name, 79)) {
    case pic::kTempMade: break;
    default: return kPicCannotOpen;
  }
  HFILE file = _lopen(name, OF_READWRITE);
  // Closes the file before deleting it and empties the name, so the caller does not keep the name
  // of a deleted file.
  auto fail = [&](WORD code) {
    if (file != HFILE_ERROR) _lclose(file);
    DosDelete(name);
    name[0] = 0;
    return code;
  };
  if (file == HFILE_ERROR) return fail(kPicCannotOpen);
  if (_lwrite(file, &out, sizeof out) != sizeof out) return fail(kPicWriteError);

  double s, c;
  SineCosine(degrees % 360, &s, &c);
  // For 100 by 50 at 90 degrees the walk starts at column 99.5, row -2.5: three white pixels, then
  // source column 99 from its top row down, which puts the right edge on top.
  const std::int64_t C = std::llround(c * kOne), S = std::llround(s * kOne);
  // Pixel centres, about the centres of the two pictures.
  const std::int64_t startX = h.width * kOne / 2 - (W * C) / 2 + (H * S) / 2 + (C - S) / 2;
  const std::int64_t startY = h.height * kOne / 2 - (W * S) / 2 - (H * C) / 2 + (S + C) / 2;
  BYTE white[3] = {0xFF, 0xFF, 0xFF};
  if (bits == 1) white[0] = 1;
  else if (bits == 8) white[0] = target.m[0] | target.m[1] | target.m[2] | target.m[3];
  const Masks recorded = MasksOfVersion(out.version);
  for (int y = 0; y < H; ++y) {
    // One-bit output only sets bits, so it needs a cleared row; the padding at the end needs it
    // too.
    std::memset(row.data(), 0, out.bytesPerRow);
    std::int64_t px = startX - y * S, py = startY + y * C;
    for (int x = 0; x < W; ++x, px += C, py += S) {
      // The shift rounds down, so -0.5 becomes -1 and counts as outside; a division would give 0
      // and take in the edge pixel.
      std::int64_t sx = px >> 16, sy = py >> 16;
      BYTE v[3];
      if (sx < 0 || sy < 0 || sx >= h.width || sy >= h.height) {
        std::memcpy(v, white, 3);
      } else {
        FormPixel(h, source.data(), static_cast<int>(sx), static_cast<int>(sy), target, v);
        if (bits == 8) {
          // A field is set only when all its bits are.
          BYTE kept = 0;
          for (int i = 0; i < 4; ++i)
            if ((v[0] & recorded.m[i]) == recorded.m[i]) kept |= recorded.m[i];
          v[0] = kept;
        }
      }
      if (bits == 1) {
        if (v[0]) row.data()[x / 8] |= static_cast<BYTE>(0x80 >> (x & 7));
      } else {
        std::memcpy(row.data() + static_cast<std::size_t>(x) * bytes, v, bytes);
      }
    }
    if (_lwrite(file, row.data(), out.bytesPerRow) != out.bytesPerRow) return fail(kPicWriteError);
  }
  _lclose(file);
  *rotated = out;
  return kPicOk;
}
