// Logical palettes: made, selected into DCs (and recorded in metafiles),
// changed, and what a PALETTEINDEX colour means through them.
#include <algorithm>
#include <cstring>

#include "gdi/bitmap_bits.h"
#include "gdi/gdi_internal.h"
#include "gdi/metarecords.h"

namespace gdi {
namespace {

// The twenty colours every palette device reserves, in their usual order.
constexpr PALETTEENTRY kDefaultEntries[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

// Looks up the record behind a palette handle, the first step of the calls here that take one; a
// null result makes them return their failure value. Changes are made in place, so DCs that have
// the palette selected see the new colours at their next DcColor, while MetaPaletteChanged passes
// the same change on to metafiles.
Palette* PaletteOf(HPALETTE h) { return HandleObject<Palette>(h, HandleKind::Palette); }

HPALETTE NewPalette(Palette p) { return NewObjectHandle(HandleKind::Palette, std::move(p)); }

// The parameters of the palette records: start (or version), count, entries.
std::vector<WORD> EntryParams(WORD first, const PALETTEENTRY* entries, UINT count) {
  // Each entry takes two words, the first colour in the low byte: {128, 64, 32, 1} becomes 0x4080
  // and 0x0120.
  std::vector<WORD> p{first, static_cast<WORD>(count)};
  for (UINT i = 0; i < count; ++i) {
    p.push_back(static_cast<WORD>(entries[i].peRed | (entries[i].peGreen << 8)));
    p.push_back(static_cast<WORD>(entries[i].peBlue | (entries[i].peFlags << 8)));
  }
  return p;
}

// The range [start, start + count) cut to the palette; 0 when it starts past it.
UINT InRange(const Palette* p, UINT start, UINT count) {
  // This test also keeps the unsigned subtraction below from wrapping. With 20 entries, a start of
  // 18 and a count of 5 give 2.
  if (start >= p->entries.size()) return 0;
  return std::min<UINT>(count, static_cast<UINT>(p->entries.size()) - start);
}

}  // namespace

HPALETTE NewDefaultPalette() {
  Palette p;
  p.entries.assign(std::begin(kDefaultEntries), std::end(kDefaultEntries));
  p.stock = true;
  return NewPalette(std::move(p));
}

// Gives false for a stock or empty palette, and DcColor then hands the colour on unchanged. An
// index past the end takes entry 0.
bool DcPaletteEntry(const Dc* dc, unsigned index, std::uint32_t& pixel) {
  const Palette* p = dc ? PaletteOf(dc->s.palette) : nullptr;
  if (!p || p->stock || p->entries.empty()) return false;
  const PALETTEENTRY& e = p->entries[index < p->entries.size() ? index : 0];
  // Pixels keep red in the high byte (0xRRGGBB), the reverse of a COLORREF.
  pixel = (static_cast<std::uint32_t>(e.peRed) << 16) | (static_cast<std::uint32_t>(e.peGreen) << 8) | e.peBlue;
  return true;
}

std::uint32_t DcColor(const Dc* dc, COLORREF c, bool mono) {
  std::uint32_t px;
  // A high byte of 1 marks a PALETTEINDEX colour, with the index in the low 16 bits. The entry is
  // turned back into a COLORREF because ColorToPixel takes one.
  if ((c >> 24) == 0x01 && DcPaletteEntry(dc, c & 0xFFFF, px)) {
    c = RGB(static_cast<BYTE>(px >> 16), static_cast<BYTE>(px >> 8), static_cast<BYTE>(px));
  }
  return ColorToPixel(c, mono);
}

}  // namespace gdi

using namespace gdi;

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palVersion != 0x0300 || palette->palNumEntries == 0 ||
      palette->palNumEntries > kMaxPaletteEntries) {
    return 0;
  }
  Palette p;
  p.entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  return NewPalette(std::move(p));
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL) {
  Dc* dc = DcGet(hdc);
  if (!dc || !PaletteOf(palette)) return 0;
  if (IsMeta(dc)) return MetaSelectPalette(dc, palette);
  // A DC whose palette is 0 counts as having the default one, so callers get a handle they can
  // select back.
  HPALETTE old = dc->s.palette ? dc->s.palette : Stock(DEFAULT_PALETTE);
  dc->s.palette = palette;
  return old;
}

UINT RealizePalette(HDC hdc) {
  Dc* dc = DcGet(hdc);
  if (!dc) return 0;
  if (IsMeta(dc)) MetaRecord(dc, META_REALIZEPALETTE, {});
  // Pixels hold their colours themselves: no system palette to map into.
  return 0;
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
  const Palette* p = PaletteOf(palette);
  if (!p) return 0;
  // Without a buffer the call reports how many entries there are.
  if (!entries) return static_cast<UINT>(p->entries.size());
  UINT n = InRange(p, start, count);
  std::copy_n(p->entries.begin() + start, n, entries);
  return n;
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
  Palette* p = PaletteOf(palette);
  if (!p || p->stock || !entries) return 0;
  UINT n = InRange(p, start, count);
  if (n == 0) return 0;
  std::copy_n(entries, n, p->entries.begin() + start);
  // The record carries n, the count after cutting to the palette, not the count asked for.
  MetaPaletteChanged(palette, META_SETPALENTRIES, EntryParams(static_cast<WORD>(start), entries, n));
  return n;
}

BOOL AnimatePalette(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
  Palette* p = PaletteOf(palette);
  if (!p || p->stock || !entries) return FALSE;
  UINT n = InRange(p, start, count);
  for (UINT i = 0; i < n; ++i) {
    PALETTEENTRY& e = p->entries[start + i];
    // Entries without PC_RESERVED stay as they are. The flags are replaced along with the colour,
    // so a new entry lacking the flag ends the animation of that slot.
    if (e.peFlags & PC_RESERVED) e = entries[i];
  }
  // The record holds all n entries in range, those skipped above included.
  MetaPaletteChanged(palette, META_ANIMATEPALETTE, EntryParams(static_cast<WORD>(start), entries, n));
  return TRUE;
}

BOOL ResizePalette(HPALETTE palette, UINT count) {
  Palette* p = PaletteOf(palette);
  if (!p || p->stock || count == 0 || count > kMaxPaletteEntries) return FALSE;
  // Growing adds black entries at the end and shrinking drops the last ones; the others keep their
  // index.
  p->entries.resize(count, PALETTEENTRY{0, 0, 0, 0});
  MetaPaletteChanged(palette, META_RESIZEPALETTE, {static_cast<WORD>(count)});
  return TRUE;
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
  const Palette* p = PaletteOf(palette);
  if (!p) return 0xFFFF;
  UINT best = 0;
  // Negative means nothing measured yet, so the first entry is always taken.
  long bestDistance = -1;
  for (size_t i = 0; i < p->entries.size(); ++i) {
    const PALETTEENTRY& e = p->entries[i];
    long dr = e.peRed - GetRValue(color), dg = e.peGreen - GetGValue(color), db = e.peBlue - GetBValue(color);
    long d = dr * dr + dg * dg + db * db;
    // The strict comparison gives a tie to the lowest index. In the default palette RGB(200, 0, 0)
    // is 5184 from entry 1 and 3025 from entry 13, so 13 wins.
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = static_cast<UINT>(i);
    }
  }
  return best;
}
