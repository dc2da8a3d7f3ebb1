// The bitmap library and the clipboard: a pasted CF_BITMAP stored as the
// data file, and the stored picture made a bitmap for copying.
#include <cstring>

#include "paintblock.h"
#include "platform/clipboard.h"

// Carries a bitmap between the clipboard and the picture's data file. On the way in,
// StoreClipboardBitmap turns a CF_BITMAP into a header and word-aligned rows and writes the header
// first, then the bits, to a stream the caller has already created; PaintDuplicate does that and
// closes it. On the way out, StoredPictureBitmap opens and closes the stream itself, reads all
// rows through ReadBand as one band and builds a bitmap from them. Both work on the header kept in
// the PaintBlock.
WORD StoreClipboardBitmap(PaintBlock& b) {
  HBITMAP bm = GetClipboardData(CF_BITMAP);
  BITMAP about{};
  if (!bm || GetObject(bm, sizeof about, &about) == 0 || about.bmWidth <= 0 || about.bmHeight <= 0)
    return kPicNoMemory;
  const int w = about.bmWidth, h = about.bmHeight;
  BitmapFileHeader head{};
  head.magic[0] = 'H';
  head.magic[1] = 'V';
  head.width = static_cast<WORD>(w);
  head.height = static_cast<WORD>(h);
  head.planes = 1;
  head.version = RunningVersion();
  pic::GlobalBuffer raw, bits;
  if (about.bmPlanes == 1 && (about.bmBitsPixel == 1 || about.bmBitsPixel == 8)) {
    const int srcBpr = about.bmWidthBytes;
    if (!raw.Allocate(static_cast<DWORD>(srcBpr) * h)) return kPicNoMemory;
    if (GetBitmapBits(bm, static_cast<LONG>(raw.size()), raw.data()) <= 0) return kPicNoMemory;
    bool mono = about.bmBitsPixel == 1;
    Masks target{}, running = MasksOfVersion(RunningVersion());
    // An 8-bit bitmap is reduced to black and white when all four target masks are zero, as no
    // colour field is then left to map to.
    if (!mono) {
      target = TargetMasks();
      mono = (target.m[0] | target.m[1] | target.m[2] | target.m[3]) == 0;
    }
    head.bitsPerPixel = static_cast<BYTE>(mono ? 1 : 8);
    // Rows are padded to 16 bits: 10 pixels at 1 bit take (10 + 15) / 16 * 2 = 2 bytes, and 5
    // pixels at 8 bits take 6.
    head.bytesPerRow = static_cast<WORD>(((w * head.bitsPerPixel) + 15) / 16 * 2);
    if (!bits.Allocate(static_cast<DWORD>(head.bytesPerRow) * h)) return kPicNoMemory;
    for (int y = 0; y < h; ++y) {
      const BYTE* in = raw.data() + static_cast<std::size_t>(y) * srcBpr;
      BYTE* out = bits.data() + static_cast<std::size_t>(y) * head.bytesPerRow;
      if (about.bmBitsPixel == 1) {
        std::memcpy(out, in, std::min<int>(srcBpr, head.bytesPerRow));
      } else if (mono) {
        // White only where all three colour fields are full.
        BYTE white = running.m[0] | running.m[1] | running.m[2];
        // The leftmost pixel is the high bit, so x = 10 sets 0x20 in byte 1.
        for (int x = 0; x < w; ++x)
          if ((in[x] & white) == white) out[x / 8] |= static_cast<BYTE>(0x80 >> (x & 7));
      } else {
        std::memcpy(out, in, w);
        bool allDiffer = true;
        for (int i = 0; i < 4; ++i) allDiffer = allDiffer && target.m[i] != running.m[i];
        if (allDiffer) RemapMasks(out, w, running, target);
      }
    }
  } else {
    // Colour of more than 8 bits: kept as 24 bits a pixel.
    head.bitsPerPixel = 24;
    head.bytesPerRow = static_cast<WORD>((w * 24 + 15) / 16 * 2);
    // GDI pads rows to 4 bytes and the data file to 2, so 3 pixels take 12 bytes here but 10 in
    // the file; hence the copy row by row below.
    const DWORD stride = static_cast<DWORD>((w * 24 + 31) / 32 * 4);
    if (static_cast<std::uint64_t>(w) * 3 > 0xFFFF) return kPicNoMemory;
    if (!raw.Allocate(stride * h) || !bits.Allocate(static_cast<DWORD>(head.bytesPerRow) * h))
      return kPicNoMemory;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A negative height asks for the top row first, the order in which the file keeps its rows.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    HDC screen = CreateCompatibleDC(0);
    int got = screen ? GetDIBits(screen, bm, 0, static_cast<UINT>(h), raw.data(), &info, DIB_RGB_COLORS) : 0;
    if (screen) DeleteDC(screen);
    if (got <= 0) return kPicNoMemory;
    for (int y = 0; y < h; ++y)
      std::memcpy(bits.data() + static_cast<std::size_t>(y) * head.bytesPerRow, raw.data() + y * stride,
                  static_cast<std::size_t>(w) * 3);
  }
  // 1440 twips to the inch: 200 pixels at 96 dots an inch give 3000. The cap keeps the value
  // within 16 signed bits.
  head.twipsWidth = static_cast<std::int16_t>(std::min(32767LL, 1440LL * w / ScreenResolution(LOGPIXELSX)));
  // Height is stored negative, as PaintSize does too.
  head.twipsHeight = static_cast<std::int16_t>(-std::min(32767LL, 1440LL * h / ScreenResolution(LOGPIXELSY)));
  b.header = head;
  if (!pic::StreamWrite(b.procs, &head, sizeof head) || !pic::StreamWrite(b.procs, bits.data(), bits.size()))
    return kPicWriteError;
  return kPicOk;
}

// Sets *message only on failure, so the caller's default stands otherwise. The bitmap returned
// belongs to the caller; the picture is read from the stream, without its rotation.
HBITMAP StoredPictureBitmap(PaintBlock& b, int* message) {
  constexpr int kStrCopyFailed = 4, kStrNoMemory = 8;
  const BitmapFileHeader& h = b.header;
  if (!h.width) {
    *message = kStrCopyFailed;
    return 0;
  }
  if (b.procs.open() == -1) {
    *message = kStrCopyFailed;
    return 0;
  }
  BitsSource src;
  src.procs = &b.procs;
  DibBand band;
  bool read = ReadBand(src, h, 0, h.height, 0, h.width, &band);
  b.procs.close();
  if (!read) {
    // ReadBand asks for the raw buffer before the band's, so a band buffer that exists means both
    // were obtained and the reading itself failed.
    DropCache(b);
    *message = band.bits.data() ? kStrCopyFailed : kStrNoMemory;
    return 0;
  }
  HDC screen = CreateCompatibleDC(0);
  HBITMAP bm = screen ? CreateDIBitmap(screen, &band.Info()->bmiHeader, CBM_INIT, band.bits.data(), band.Info(),
                                       DIB_RGB_COLORS)
                      : 0;
  if (screen) DeleteDC(screen);
  if (!bm) *message = kStrCopyFailed;
  return bm;
}
