// Metafiles from arbitrary bytes: read as a file (placeable or plain) and
// from memory, played onto a memory DC and recorded again by playing onto
// a metafile DC, whose recording plays too.
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "fuzz_common.h"
#include "platform/bitmap.h"
#include "platform/font.h"
#include "platform/metafile.h"

namespace {

// Plays m three ways: straight onto a memory DC, into a metafile DC, and from that new recording
// onto the same memory DC. The DC is not reset in between, so the last playing starts from
// whatever state the first one left.
void PlayEverywhere(HMETAFILE m, bool scaled) {
  fuzz::MemoryDc mem;
  if (scaled) {
    // The mapping mode comes first because extents are ignored in the fixed modes such as MM_TEXT.
    // The extents then shrink 1440 units to 64 pixels with y pointing up: logical (720, 720) lands
    // at (32, -32).
    SetMapMode(mem.dc, MM_ANISOTROPIC);
    SetWindowExt(mem.dc, 1440, -1440);
    SetViewportExt(mem.dc, 64, 64);
  }
  PlayMetaFile(mem.dc, m);
  HDC meta = CreateMetaFile(nullptr);
  PlayMetaFile(meta, m);
  if (HMETAFILE again = CloseMetaFile(meta)) {
    PlayMetaFile(mem.dc, again);
    DeleteMetaFile(again);
  }
}

// A picture of most kinds of records: objects, shapes, text, bitmaps,
// regions, saved states and a palette.
std::vector<std::uint8_t> RecordedSeed() {
  HDC dc = CreateMetaFile(nullptr);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowOrg(dc, 0, 0);
  SetWindowExt(dc, 640, 480);
  WORD rows[8];
  // A monochrome row is padded to a word and its leftmost pixel is bit 0x80 of the first byte, so
  // the rows 0x80, 0x40 and on to 0x01 draw a diagonal.
  for (int y = 0; y < 8; ++y) rows[y] = static_cast<WORD>(0x80 >> y);
  HBITMAP pat = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH patBrush = CreatePatternBrush(pat);
  // The brush holds its own copy of the pattern, so the bitmap can go at once.
  DeleteObject(pat);
  SaveDC(dc);
  IntersectClipRect(dc, 10, 10, 600, 400);
  SelectObject(dc, patBrush);
  SetTextColor(dc, RGB(200, 0, 0));
  SetBkColor(dc, RGB(0, 0, 200));
  Rectangle(dc, 10, 10, 100, 80);
  HPEN pen = CreatePen(PS_DASH, 3, RGB(0, 150, 0));
  SelectObject(dc, pen);
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(200, 0, 0));
  SelectObject(dc, hatch);
  Ellipse(dc, 120, 10, 200, 90);
  POINT tri[] = {{30, 100}, {120, 110}, {70, 170}};
  Polygon(dc, tri, 3);
  // The counts add up to the three points of tri, but a polygon of two points and one of a single
  // point enclose nothing: the degenerate case.
  int sides[] = {2, 1};
  PolyPolygon(dc, tri, sides, 2);
  Polyline(dc, tri, 3);
  MoveTo(dc, 0, 180);
  LineTo(dc, 280, 195);
  RoundRect(dc, 170, 100, 260, 170, 20, 20);
  Arc(dc, 10, 190, 90, 250, 90, 220, 10, 220);
  Pie(dc, 110, 190, 160, 240, 160, 215, 135, 190);
  Chord(dc, 170, 190, 220, 240, 220, 215, 195, 190);
  // Brings back the state SaveDC kept, so the clip rectangle, colours, pen and brush set since
  // then do not reach the records below.
  RestoreDC(dc, -1);
  RECT r{200, 190, 270, 240};
  FillRect(dc, &r, patBrush);
  InvertRect(dc, &r);
  PatBlt(dc, 15, 200, 60, 30, PATINVERT);
  SetPixel(dc, 5, 5, RGB(1, 2, 3));
  HFONT font = CreateFont(-30, 0, 0, 0, FW_BOLD, 1, 1, 0, 0, 0, 0, 0, 0, "Helv");
  SelectObject(dc, font);
  SetTextAlign(dc, TA_BASELINE);
  TextOut(dc, 170, 200, "Picture", 7);
  int dx[] = {15, 15, 15};
  // With advances of 15 the characters start at 170, 185 and 200, while r begins at 200, so the
  // clipping cuts into the string.
  ExtTextOut(dc, 170, 245, ETO_CLIPPED | ETO_OPAQUE, &r, "abc", 3, dx);
  HRGN ell = CreateEllipticRgn(300, 300, 360, 340);
  FillRgn(dc, ell, hatch);
  InvertRgn(dc, ell);
  DeleteObject(ell);
  HRGN rgn = CreateRectRgn(0, 0, 50, 50);
  SelectClipRgn(dc, rgn);
  DeleteObject(rgn);
  ExcludeClipRect(dc, 5, 5, 10, 10);
  HDC src = CreateCompatibleDC(0);
  HBITMAP bm = CreateBitmap(8, 6, 1, 32, nullptr);
  HGDIOBJ oldBm = SelectObject(src, bm);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) SetPixel(src, x, y, RGB(x * 30, y * 40, 255 - x * 20));
  // The 8 x 6 source grows by 3.75 across and 7.5 down, so source pixels cover uneven runs; the
  // BitBlt after it copies one to one.
  StretchBlt(dc, 280, 10, 30, 45, src, 0, 0, 8, 6, SRCCOPY);
  BitBlt(dc, 320, 10, 8, 6, src, 0, 0, SRCINVERT);
  SelectObject(src, oldBm);
  DeleteDC(src);
  DeleteObject(bm);
  // LOGPALETTE declares a single entry, so this struct repeats its layout with room for three.
  struct {
    WORD version, count;
    PALETTEENTRY entries[3];
  } lp{0x300, 3, {{200, 0, 0, 0}, {0, 200, 0, 0}, {0, 0, 220, 0}}};
  HPALETTE pal = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp));
  SelectPalette(dc, pal, FALSE);
  RealizePalette(dc);
  HMETAFILE m = CloseMetaFile(dc);
  // These objects were selected into the metafile DC, so they are deleted only once CloseMetaFile
  // has ended it.
  DeleteObject(patBrush);
  DeleteObject(pen);
  DeleteObject(hatch);
  DeleteObject(font);
  DeleteObject(pal);
  // The call without a buffer returns the size in bytes, and the second call fills a buffer of
  // that size.
  std::vector<std::uint8_t> bytes(static_cast<size_t>(GdiGetMetaFileBits(m, nullptr, 0)));
  GdiGetMetaFileBits(m, bytes.data(), static_cast<LONG>(bytes.size()));
  DeleteMetaFile(m);
  return bytes;
}

// Records as other programs write them, in a metafile of their own.
std::vector<std::uint8_t> RawSeed(const std::vector<std::vector<WORD>>& records) {
  // The nine header words: words 3 and 4 hold the file's length in words, filled in below, and
  // word 5 gives the number of object slots, four.
  std::vector<WORD> words{1, 9, 0x0300, 0, 0, 4, 0, 0, 0};
  for (const auto& r : records) {
    // A record's size is in words and counts its own two size words: {0x012D, 0} is written as 4,
    // 0, 0x012D, 0.
    DWORD size = static_cast<DWORD>(r.size() + 2);
    words.insert(words.end(), {static_cast<WORD>(size), static_cast<WORD>(size >> 16)});
    words.insert(words.end(), r.begin(), r.end());
  }
  words.insert(words.end(), {3, 0, 0});
  // Set after the three-word end record, which the length includes: one four-word record gives 9 +
  // 4 + 3 = 16. Only the low word is written, so the records must keep the total below 65536
  // words.
  words[3] = static_cast<WORD>(words.size());
  std::vector<std::uint8_t> out;
  for (WORD w : words) out.insert(out.end(), {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8)});
  return out;
}

// META_STRETCHDIB of an 8 x 8 DIB: header, table, bits.
std::vector<WORD> StretchDib(int bits, DWORD compression, const std::vector<std::uint8_t>& table,
                             const std::vector<std::uint8_t>& data) {
  BITMAPINFOHEADER bi{};
  bi.biSize = sizeof bi;
  bi.biWidth = 8;
  bi.biHeight = 8;
  bi.biPlanes = 1;
  // JPEG and PNG data pass 0 bits here, as the embedded image states its own depth; biSizeImage
  // then tells how long that data is.
  bi.biBitCount = static_cast<WORD>(bits);
  bi.biCompression = compression;
  bi.biSizeImage = static_cast<DWORD>(data.size());
  std::vector<std::uint8_t> dib(sizeof bi);
  std::memcpy(dib.data(), &bi, sizeof bi);
  dib.insert(dib.end(), table.begin(), table.end());
  dib.insert(dib.end(), data.begin(), data.end());
  // Parameters stand in the reverse order of the call's arguments, and the raster operation goes
  // low word first: 0x0020, 0x00CC is SRCCOPY. The 8 x 8 source is stretched to 16 x 16 at (2, 2).
  std::vector<WORD> r{0x0F43, 0x0020, 0x00CC, DIB_RGB_COLORS, 8, 8, 0, 0, 16, 16, 2, 2};
  // Packs the bytes low byte first; an odd last byte gets a zero high byte.
  for (size_t i = 0; i < dib.size(); i += 2)
    r.push_back(static_cast<WORD>(dib[i] | (i + 1 < dib.size() ? dib[i + 1] << 8 : 0)));
  return r;
}

// Compresses a small colour gradient in memory as a progressive JPEG, whose coefficients arrive
// over several scans. The default error handler ends the process if the library fails.
std::vector<std::uint8_t> Jpeg8x8() {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = c.image_height = 8;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  // Has to follow jpeg_set_defaults, which would reset the scan script, and precede
  // jpeg_start_compress.
  jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::uint8_t row[24];
  for (int y = 0; y < 8; ++y) {
    // Values past 255 wrap: the last byte of the last row is 230 + 140 = 370, stored as 114.
    for (int i = 0; i < 24; ++i) row[i] = static_cast<std::uint8_t>(i * 10 + y * 20);
    JSAMPROW r = row;
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  // out and size are final only after jpeg_finish_compress. The library allocated the buffer but
  // leaves freeing it to the caller, hence the copy and the free.
  std::vector<std::uint8_t> bytes(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return bytes;
}

// A half-transparent rectangle on a surface that starts fully clear, so the PNG carries an alpha
// channel with both values in it.
std::vector<std::uint8_t> Png8x8() {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgba(cr, 0.2, 0.6, 0.9, 0.5);
  cairo_rectangle(cr, 1, 1, 5, 6);
  cairo_fill(cr);
  cairo_destroy(cr);
  std::vector<std::uint8_t> bytes;
  cairo_surface_write_to_png_stream(
      s,
      [](void* closure, const unsigned char* data, unsigned int n) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(closure);
        // cairo hands over the file in pieces, so each one is appended.
        v->insert(v->end(), data, data + n);
        return CAIRO_STATUS_SUCCESS;
      },
      &bytes);
  cairo_surface_destroy(s);
  return bytes;
}

// The records that programs write and a player must pass over or decode:
// 16-bit, short-table, JPEG and PNG DIBs, the older pattern brush, short
// region, palette and escape records.
void ForeignSeeds() {
  // The table holds two colours, red and green as blue-green-red-zero quads, while the indices run
  // from 0 to 2 and a biClrUsed of 0 stands for 256 entries.
  std::vector<std::uint8_t> rgb16(128), indices(64), table{0, 0, 255, 0, 0, 255, 0, 0};
  for (size_t i = 0; i < rgb16.size(); ++i) rgb16[i] = static_cast<std::uint8_t>(i * 37);
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i % 3);
  fuzz::WriteSeed("dib16.wmf", RawSeed({StretchDib(16, BI_RGB, {}, rgb16)}));
  fuzz::WriteSeed("short-table.wmf", RawSeed({StretchDib(8, BI_RGB, table, indices)}));
  fuzz::WriteSeed("jpeg.wmf", RawSeed({StretchDib(0, BI_JPEG, {}, Jpeg8x8())}));
  fuzz::WriteSeed("png.wmf", RawSeed({StretchDib(0, BI_PNG, {}, Png8x8())}));
  // A 16-bit BITMAP (8 x 8, two bytes a row, one plane, one bit), then 18 reserved bytes; the rows
  // added next alternate 0x55 and 0xAA, a checkerboard.
  std::vector<WORD> pattern{0x01F9, 0, 8, 8, 2, 0x0101, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int y = 0; y < 8; ++y) pattern.push_back(static_cast<WORD>(0x55 << (y & 1)));
  // Objects take the lowest free slot: pattern brush 0, region 1, red brush 2. Selecting 2 for the
  // final rectangle thus finds the red brush only if the short region record used up a slot. The
  // escape record announces 40 bytes but carries one word.
  fuzz::WriteSeed("odd-records.wmf",
                  RawSeed({pattern, {0x012D, 0}, {0x06FF, 0, 6, 0, 0}, {0x0234, 3, 0}, {0x0626, 19, 40, 1},
                           {0x02FC, 0, 0x00FF, 0, 0}, {0x012D, 2}, {0x041B, 30, 30, 2, 2}}));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Called before any GDI use, as it selects the headless display and sets up the DOS drives.
  fuzz::Dir();
  if (fuzz::SeedDirectory()) {
    fuzz::WriteSeed("recorded.wmf", RecordedSeed());
    ForeignSeeds();
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::string name = fuzz::WriteInput("IN.WMF", data, size);
  PLACEABLEHEADER header{};
  // The size test comes first, so memcmp never reads past a short input and size - skip below
  // cannot go under zero.
  bool placeable = size >= sizeof header && std::memcmp(data, &PLACEABLE_KEY, 4) == 0;
  HMETAFILE fromFile = placeable ? GdiReadPlaceableMetaFile(name.c_str(), &header) : GetMetaFile(name.c_str());
  if (fromFile) {
    PlayEverywhere(fromFile, placeable);
    DeleteMetaFile(fromFile);
  }
  // The same records from memory, whatever the placeable header's checksum.
  size_t skip = placeable ? sizeof header : 0;
  if (HMETAFILE fromBits = GdiSetMetaFileBits(data + skip, static_cast<LONG>(size - skip))) {
    // Records already played from the file are only parsed and freed here; they are played from
    // memory when the file reader refused them.
    if (!fromFile) PlayEverywhere(fromBits, false);
    DeleteMetaFile(fromBits);
  }
  return 0;
}
