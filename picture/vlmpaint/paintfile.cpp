// The bitmap data file: its header check, the colour masks of 8-bit
// pixels and the target masks from the profile, and the reading of bands
// of rows into device-independent bitmaps of the picture's own colours.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "paintblock.h"
#include "platform/dosfile.h"
#include "platform/profile.h"
#include "platform/resource.h"
#include "platform/timever.h"

namespace {

// Checks the data file's header and turns its rows into device-independent bitmaps. ReadBand
// fetches the raw rows of each plane through BitsSource::ReadAt, builds the colour table and
// converts the pixels. For 8-bit pixels it takes the target masks from TargetMasks, which reads
// the profile once and keeps the result in g_target until ForgetTargetMasks clears it. RemapMasks
// moves pixels from the masks of the file's version to the target masks, and MaskColour gives the
// colours that go with them.
struct TargetMaskState {
  Masks masks{};
  bool read = false;
};
TargetMaskState g_target;

constexpr int kStrKey = 9;
constexpr int kStrDefault = 10;
constexpr int kStrSection = 11;

// Position of the lowest set bit: 0xE0 gives 5. A zero mask gives 0 instead of looping forever.
int Shift(BYTE mask) {
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

// Rows of a device-independent bitmap end on 4 bytes: 10 pixels at 8 bits take 12.
int DibStride(int width, int bpp) { return ((width * bpp + 31) / 32) * 4; }

}  // namespace

// Falls back to 96 when there is no DC or no answer, so callers can divide by the result.
int ScreenResolution(int index) {
  HDC screen = CreateCompatibleDC(0);
  int r = screen ? GetDeviceCaps(screen, index) : 0;
  if (screen) DeleteDC(screen);
  return r > 0 ? r : 96;
}

WORD RunningVersion() { return static_cast<WORD>(GetVersion() & 0xFFFF); }

// GetVersion puts the major version in the low byte, so the minor one plays no part.
Masks MasksOfVersion(WORD version) { return LOBYTE(version) < 3 ? kMasksBefore3 : kMasksFrom3; }

// Wants eight numbers of 0 to 255 separated by commas; the first four serve versions below 3, the
// last four version 3 and up. From PCX=224,28,3,0,1,2,4,248 version 3 takes 1, 2, 4, 248. *out is
// written only when all eight are good, and text after the eighth is ignored.
bool ParseMaskProfile(const char* value, WORD version, Masks* out) {
  const char* p = value;
  if (std::strncmp(p, "PCX=", 4) == 0 || std::strncmp(p, "pcx=", 4) == 0) p += 4;
  int numbers[8];
  for (int i = 0; i < 8; ++i) {
    while (*p == ' ') ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    long v = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
      v = v * 10 + (*p++ - '0');
      // Tested at each digit, so a long run of digits can't overflow v.
      if (v > 255) return false;
    }
    numbers[i] = static_cast<int>(v);
    while (*p == ' ') ++p;
    if (i < 7) {
      if (*p != ',') return false;
      ++p;
    }
  }
  int first = LOBYTE(version) < 3 ? 0 : 4;
  for (int i = 0; i < 4; ++i) out->m[i] = static_cast<BYTE>(numbers[first + i]);
  return true;
}

Masks TargetMasks() {
  if (g_target.read) return g_target.masks;
  char key[16] = "PCX", def[64] = "PCX=224,28,3,0,1,2,4,248", section[16] = "Velmorix";
  HINSTANCE inst = PaintInstance();
  LoadString(inst, kStrKey, key, sizeof key);
  LoadString(inst, kStrDefault, def, sizeof def);
  LoadString(inst, kStrSection, section, 13);
  char value[128];
  GetProfileString(section, key, def, value, sizeof value);
  Masks m{};
  // The profile's text is tried first, then the default text, and last the built-in masks of the
  // running version.
  if (!ParseMaskProfile(value, RunningVersion(), &m) && !ParseMaskProfile(def, RunningVersion(), &m))
    m = MasksOfVersion(RunningVersion());
  g_target.masks = m;
  // All four zero counts as not read: asked again next time.
  g_target.read = m.m[0] | m.m[1] | m.m[2] | m.m[3];
  return m;
}

void ForgetTargetMasks() { g_target = TargetMaskState{}; }

// A field carries over only if all its bits are set: from mask 224 to mask 1, pixel 0xE0
// contributes 1 and 0x60 nothing.
void RemapMasks(BYTE* bytes, std::size_t count, const Masks& from, const Masks& to) {
  BYTE table[256];
  for (int v = 0; v < 256; ++v) {
    BYTE out = 0;
    for (int i = 0; i < 4; ++i)
      if ((v & from.m[i]) == from.m[i]) out |= to.m[i];
    table[v] = out;
  }
  for (std::size_t i = 0; i < count; ++i) bytes[i] = table[bytes[i]];
}

// Scales each colour field to 0..255. Without an intensity mask, 0x60 under mask 224 gives 3 * 255
// / 7 = 109. With masks 1, 2, 4, 248 a set colour runs from 128 at no intensity to 255 at full:
// pixel 1 has red 128, 0xF9 red 255.
RGBQUAD MaskColour(BYTE pixel, const Masks& masks) {
  int level[3];
  int intensityMax = masks.m[3] >> Shift(masks.m[3]);
  int intensity = (pixel & masks.m[3]) >> Shift(masks.m[3]);
  for (int i = 0; i < 3; ++i) {
    int max = masks.m[i] >> Shift(masks.m[i]);
    int f = (pixel & masks.m[i]) >> Shift(masks.m[i]);
    if (max == 0) level[i] = 0;
    else if (intensityMax == 0) level[i] = f * 255 / max;
    else level[i] = f ? f * (128 + 127 * intensity / intensityMax) / max : 0;
  }
  // RGBQUAD holds blue first, so the levels go in reversed.
  return RGBQUAD{static_cast<BYTE>(level[2]), static_cast<BYTE>(level[1]), static_cast<BYTE>(level[0]), 0};
}

RGBQUAD NibbleColour(BYTE n) {
  bool r = n & 1, g = n & 2, b = n & 4, bright = n & 8;
  // By the plain rule 8 would be black like 0, and 7 the middle grey given to 8; both get greys of
  // their own.
  if (n == 8) return RGBQUAD{128, 128, 128, 0};
  if (n == 7) return RGBQUAD{192, 192, 192, 0};
  BYTE on = bright ? 255 : 128;
  return RGBQUAD{static_cast<BYTE>(b ? on : 0), static_cast<BYTE>(g ? on : 0), static_cast<BYTE>(r ? on : 0), 0};
}

std::uint64_t BitsSize(const BitmapFileHeader& h) {
  return static_cast<std::uint64_t>(h.planes) * h.height * h.bytesPerRow;
}

// The stream must hold the 16-byte header and all rows; more bytes after them are accepted. A
// negative length, as from a failed seek, is refused.
bool HeaderIsSound(const BitmapFileHeader& h, std::int64_t streamLength) {
  if (h.magic[0] != 'H' || h.magic[1] != 'V') return false;
  if (h.width < 1 || h.width > 32767 || h.height < 1 || h.height > 32767) return false;
  bool pair = (h.planes == 1 && (h.bitsPerPixel == 1 || h.bitsPerPixel == 4 || h.bitsPerPixel == 8 ||
                                 h.bitsPerPixel == 24)) ||
              ((h.planes == 3 || h.planes == 4) && h.bitsPerPixel == 1);
  if (!pair) return false;
  std::uint64_t least = (static_cast<std::uint64_t>(h.width) * h.bitsPerPixel + 15) / 16 * 2;
  if (h.bytesPerRow % 2 || h.bytesPerRow < least) return false;
  return streamLength >= 0 && 16 + BitsSize(h) <= static_cast<std::uint64_t>(streamLength);
}

// Uses procs when set, otherwise the file handle. Reads in pieces whose size fits a WORD, and a
// short piece fails the whole read, so true means the buffer holds all count bytes.
bool BitsSource::ReadAt(std::uint64_t offset, void* buffer, std::uint64_t count) const {
  auto* out = static_cast<BYTE*>(buffer);
  if (offset > 0x7FFFFFFF) return false;
  if (procs) {
    if (procs->seek(static_cast<LONG>(offset), 0) != static_cast<LONG>(offset)) return false;
  } else if (_llseek(file, static_cast<LONG>(offset), 0) != static_cast<LONG>(offset)) {
    return false;
  }
  while (count > 0) {
    WORD piece = static_cast<WORD>(std::min<std::uint64_t>(count, 0x7FF0));
    UINT got = procs ? procs->read(out, piece) : _lread(file, out, piece);
    if (got != piece) return false;
    out += piece;
    count -= piece;
  }
  return true;
}

// Reads rows first to first + count and columns left to right, the right one excluded. For
// unplanar pixels below 8 bits, left must be a multiple of 8. After false the band may be half
// filled and is not to be drawn.
bool ReadBand(const BitsSource& src, const BitmapFileHeader& h, int first, int count, int left, int right,
              DibBand* band) {
  const int bpr = h.bytesPerRow;
  const bool planar = IsPlanar(h);
  const int outBpp = planar ? 4 : h.bitsPerPixel;
  const int width = right - left;
  const int stride = DibStride(width, outBpp);
  pic::GlobalBuffer raw;
  std::uint64_t rawBytes = static_cast<std::uint64_t>(bpr) * count * h.planes;
  std::uint64_t outBytes = static_cast<std::uint64_t>(stride) * count;
  if (rawBytes > 0xFFFFFFF0u || outBytes > 0xFFFFFFF0u) return false;
  if (!raw.Allocate(static_cast<DWORD>(rawBytes)) || !band->bits.Allocate(static_cast<DWORD>(outBytes)))
    return false;
  for (int p = 0; p < h.planes; ++p) {
    // Planes lie one after another, each with all its rows. With 100 rows of 10 bytes, row 20 of
    // plane 1 starts at 16 + 120 * 10 = 1216.
    std::uint64_t at = 16 + (static_cast<std::uint64_t>(p) * h.height + first) * bpr;
    if (!src.ReadAt(at, raw.data() + static_cast<std::size_t>(p) * bpr * count,
                    static_cast<std::uint64_t>(bpr) * count))
      return false;
  }
  int colours = outBpp == 24 ? 0 : 1 << outBpp;
  band->info.assign(sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * colours, 0);
  auto* info = reinterpret_cast<BITMAPINFO*>(band->info.data());
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = width;
  // Negative because the rows run from the top down, as in the file.
  info->bmiHeader.biHeight = -count;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = static_cast<WORD>(outBpp);
  info->bmiHeader.biCompression = BI_RGB;
  info->bmiHeader.biClrUsed = static_cast<DWORD>(colours);
  auto* table = reinterpret_cast<RGBQUAD*>(band->info.data() + sizeof(BITMAPINFOHEADER));
  Masks target{};
  if (outBpp == 1) {
    table[0] = RGBQUAD{0, 0, 0, 0};
    table[1] = RGBQUAD{255, 255, 255, 0};
  } else if (outBpp == 4) {
    for (int i = 0; i < 16; ++i) table[i] = NibbleColour(static_cast<BYTE>(i));
  } else if (outBpp == 8) {
    // The table is built for the target masks, so the pixels must be remapped to them below
    // whenever the file's masks differ.
    target = TargetMasks();
    for (int i = 0; i < 256; ++i) table[i] = MaskColour(static_cast<BYTE>(i), target);
  }
  for (int r = 0; r < count; ++r) {
    BYTE* out = band->bits.data() + static_cast<std::size_t>(r) * stride;
    const BYTE* in = raw.data() + static_cast<std::size_t>(r) * bpr;
    if (planar) {
      const std::size_t planeBytes = static_cast<std::size_t>(bpr) * count;
      for (int x = 0; x < width; ++x) {
        int sx = left + x;
        BYTE bit = static_cast<BYTE>(0x80 >> (sx & 7));
        BYTE n = 0;
        for (int p = 0; p < h.planes && p < 4; ++p)
          if (in[p * planeBytes + sx / 8] & bit) n |= static_cast<BYTE>(1 << p);
        // Three planes have no brightness bit, so full red, green and blue would come out light
        // grey; 15 makes it white.
        if (h.planes == 3 && n == 7) n = 15;
        out[x / 2] |= static_cast<BYTE>(x % 2 ? n : n << 4);
      }
    } else {
      std::size_t from = static_cast<std::size_t>(left) * h.bitsPerPixel / 8;
      std::size_t bytes = (static_cast<std::size_t>(width) * h.bitsPerPixel + 7) / 8;
      std::memcpy(out, in + from, bytes);
      if (outBpp == 8) {
        Masks source = MasksOfVersion(h.version);
        if (!(source == target)) RemapMasks(out, bytes, source, target);
      }
    }
  }
  band->width = width;
  band->rows = count;
  return true;
}
