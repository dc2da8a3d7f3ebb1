// Metafiles from arbitrary bytes: read as a file (placeable or plain) and
// from memory, played onto a memory DC and recorded again by playing onto
// a metafile DC, whose recording plays too.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_common.h"
#include "platform/bitmap.h"
#include "platform/font.h"
#include "platform/metafile.h"

namespace {

void PlayEverywhere(HMETAFILE m, bool scaled) {
  fuzz::MemoryDc mem;
  if (scaled) {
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
  for (int y = 0; y < 8; ++y) rows[y] = static_cast<WORD>(0x80 >> y);
  HBITMAP pat = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH patBrush = CreatePatternBrush(pat);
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
  int sides[] = {2, 1};
  PolyPolygon(dc, tri, sides, 2);
  Polyline(dc, tri, 3);
  MoveTo(dc, 0, 180);
  LineTo(dc, 280, 195);
  RoundRect(dc, 170, 100, 260, 170, 20, 20);
  Arc(dc, 10, 190, 90, 250, 90, 220, 10, 220);
  Pie(dc, 110, 190, 160, 240, 160, 215, 135, 190);
  Chord(dc, 170, 190, 220, 240, 220, 215, 195, 190);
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
  StretchBlt(dc, 280, 10, 30, 45, src, 0, 0, 8, 6, SRCCOPY);
  BitBlt(dc, 320, 10, 8, 6, src, 0, 0, SRCINVERT);
  SelectObject(src, oldBm);
  DeleteDC(src);
  DeleteObject(bm);
  struct {
    WORD version, count;
    PALETTEENTRY entries[3];
  } lp{0x300, 3, {{200, 0, 0, 0}, {0, 200, 0, 0}, {0, 0, 220, 0}}};
  HPALETTE pal = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp));
  SelectPalette(dc, pal, FALSE);
  RealizePalette(dc);
  HMETAFILE m = CloseMetaFile(dc);
  DeleteObject(patBrush);
  DeleteObject(pen);
  DeleteObject(hatch);
  DeleteObject(font);
  DeleteObject(pal);
  std::vector<std::uint8_t> bytes(static_cast<size_t>(GdiGetMetaFileBits(m, nullptr, 0)));
  GdiGetMetaFileBits(m, bytes.data(), static_cast<LONG>(bytes.size()));
  DeleteMetaFile(m);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Dir();
  if (fuzz::SeedDirectory()) {
    fuzz::WriteSeed("recorded.wmf", RecordedSeed());
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::string name = fuzz::WriteInput("IN.WMF", data, size);
  PLACEABLEHEADER header{};
  bool placeable = size >= sizeof header && std::memcmp(data, &PLACEABLE_KEY, 4) == 0;
  HMETAFILE fromFile = placeable ? GdiReadPlaceableMetaFile(name.c_str(), &header) : GetMetaFile(name.c_str());
  if (fromFile) {
    PlayEverywhere(fromFile, placeable);
    DeleteMetaFile(fromFile);
  }
  // The same records from memory, whatever the placeable header's checksum.
  size_t skip = placeable ? sizeof header : 0;
  if (HMETAFILE fromBits = GdiSetMetaFileBits(data + skip, static_cast<LONG>(size - skip))) {
    if (!fromFile) PlayEverywhere(fromBits, false);
    DeleteMetaFile(fromBits);
  }
  return 0;
}
