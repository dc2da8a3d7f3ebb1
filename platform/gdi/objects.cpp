// Pens, brushes, bitmaps, the stock objects, and selecting and deleting
// objects.
#include <algorithm>
#include <cstring>
#include <utility>

#include "gdi/gdi_internal.h"
#include "gdi/metarecords.h"
#include "gdi/bitmap_bits.h"

namespace gdi {
namespace {

// Creates pens, brushes and bitmaps as records behind typed handles, and fills the table of stock
// objects at first use. Creation functions check their arguments, build a record and register it;
// SelectObject then stores just the handle in the DC's state, so a record must outlive the states
// that name it. DeleteObject guards this for all kinds but regions by searching the current and
// saved states of the DCs before it frees anything. Bitmaps also carry a back link, selectedIn,
// since a bitmap that is not stock may sit in one memory DC at a time. Metafile DCs leave
// SelectObject early, for the recorder.
std::array<HGDIOBJ, 17> gStock{};
// Set at the end of EnsureStockObjects and 0 until then, so it has to be read through
// DefaultBitmap().
HBITMAP gDefaultBitmap = 0;

HPEN NewPen(const LOGPEN& lp, bool stock) { return NewObjectHandle(HandleKind::Pen, Pen{lp, stock}); }

HBRUSH NewBrush(Brush b) { return NewObjectHandle(HandleKind::Brush, std::move(b)); }

// The stock flag makes DeleteObject answer TRUE without freeing the brush; EnsureStockObjects is
// the one caller that passes true.
Brush SolidBrush(COLORREF c, bool stock) {
  Brush b;
  b.style = BS_SOLID;
  b.color = c;
  b.stock = stock;
  return b;
}

// Tells whether cell (x, y) of the 8 x 8 tile lies on a line, both coordinates running from 0 to 7
// with y downwards. HS_BDIAGONAL thus marks (7, 0), (6, 1) and so on to (0, 7), and HS_FDIAGONAL
// marks (0, 0) to (7, 7).
bool Hatched(int hatch, int x, int y) {
  switch (hatch) {
    case HS_HORIZONTAL: return y == 0;
    case HS_VERTICAL: return x == 0;
    case HS_FDIAGONAL: return x == y;
    case HS_BDIAGONAL: return x == 7 - y;
    case HS_CROSS: return x == 0 || y == 0;
    case HS_DIAGCROSS: return x == y || x == 7 - y;
    default: return false;
  }
}

// Held by any DC, in its current state or a saved one.
bool InUse(HGDIOBJ h) {
  // Regions are not compared here, and DeleteObject does not ask about them.
  auto holds = [h](const DcState& s) {
    return s.pen == h || s.brush == h || s.font == h || s.bitmap == h || s.palette == h;
  };
  // Saved states count too: RestoreDC brings their handles back, and an object freed in between
  // would leave the DC with a dead handle.
  for (const Dc* dc : AllDcs()) {
    if (holds(dc->s)) return true;
    for (const DcState& s : dc->saved) {
      if (holds(s)) return true;
    }
  }
  return false;
}

}  // namespace

// The white brush doubles as the "already built" mark. It is the first entry set, so a call to
// Stock() made while the others are being built returns at once instead of recursing, though it
// gives 0 for an entry not reached yet.
void EnsureStockObjects() {
  if (gStock[WHITE_BRUSH]) return;
  gStock[WHITE_BRUSH] = NewBrush(SolidBrush(RGB(255, 255, 255), true));
  gStock[LTGRAY_BRUSH] = NewBrush(SolidBrush(RGB(192, 192, 192), true));
  gStock[GRAY_BRUSH] = NewBrush(SolidBrush(RGB(128, 128, 128), true));
  gStock[DKGRAY_BRUSH] = NewBrush(SolidBrush(RGB(64, 64, 64), true));
  gStock[BLACK_BRUSH] = NewBrush(SolidBrush(RGB(0, 0, 0), true));
  // BrushPaint returns false for BS_NULL, so filling with this brush paints nothing.
  Brush hollow;
  hollow.style = BS_NULL;
  hollow.stock = true;
  gStock[NULL_BRUSH] = NewBrush(hollow);
  gStock[WHITE_PEN] = NewPen(LOGPEN{PS_SOLID, {0, 0}, RGB(255, 255, 255)}, true);
  gStock[BLACK_PEN] = NewPen(LOGPEN{PS_SOLID, {0, 0}, RGB(0, 0, 0)}, true);
  gStock[NULL_PEN] = NewPen(LOGPEN{PS_NULL, {0, 0}, RGB(0, 0, 0)}, true);
  for (int index : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT,
                    SYSTEM_FIXED_FONT}) {
    gStock[index] = MakeStockFont(index);
  }
  gStock[DEFAULT_PALETTE] = NewDefaultPalette();
  // The default bitmap stays outside gStock because GetStockObject has no index for it. Its stock
  // flag lets SelectObject put it into several memory DCs at once.
  auto* bm = NewBitmapRecord(1, 1, 1, 1);
  bm->stock = true;
  gDefaultBitmap = HandleAlloc(HandleKind::Bitmap, bm);
}

// Gives 0 for an index outside the table, and also for one inside it that has no object, such as 9
// between NULL_PEN and OEM_FIXED_FONT.
HGDIOBJ Stock(int index) {
  EnsureStockObjects();
  if (index < 0 || index >= static_cast<int>(gStock.size())) return 0;
  return gStock[index];
}

HBITMAP DefaultBitmap() {
  EnsureStockObjects();
  return gDefaultBitmap;
}

// The surface holds 32-bit pixels whatever planes and bpp say; those two describe the format that
// callers see. Returns null when the surface cannot be made, and otherwise the caller owns the
// record.
Bitmap* NewBitmapRecord(int width, int height, int planes, int bpp) {
  auto* bm = new Bitmap;
  bm->width = width;
  bm->height = height;
  bm->planes = planes;
  bm->bitsPixel = bpp;
  bm->mono = planes == 1 && bpp == 1;
  bm->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  // Cairo reports failure through an error surface, not a null pointer, so the status must be
  // asked.
  if (cairo_surface_status(bm->surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(bm->surface);
    delete bm;
    return nullptr;
  }
  return bm;
}

// Frees the record alone. A handle that names it has to be released by the caller, as DeleteObject
// does just before.
void DeleteBitmapRecord(Bitmap* bm) {
  if (!bm) return;
  cairo_surface_destroy(bm->surface);
  delete bm;
}

HBITMAP NewBitmap(int width, int height, int planes, int bpp) {
  // Win16 sizes are 16-bit; anything beyond a quarter gigabyte of pixels is
  // refused rather than allocated.
  if (width < 0 || height < 0 || width > 32767 || height > 32767) return 0;
  // Four bytes a pixel: 8192 x 8192 comes to exactly 256 MB and passes. The product is taken in 64
  // bits because 32767 x 32767 x 4 would overflow an int.
  if (static_cast<long long>(width) * height * 4 > (256ll << 20)) return 0;
  // A zero width or height becomes 1, so a record has at least one pixel and the modulo in
  // CreatePatternBrush never divides by zero.
  Bitmap* bm = NewBitmapRecord(std::max(width, 1), std::max(height, 1), planes, bpp);
  return bm ? BitmapHandle(bm) : 0;
}

// Takes ownership of the record: when no handle is to be had it is deleted here, and the caller
// must not touch it again.
HBITMAP BitmapHandle(Bitmap* record) {
  HBITMAP h = HandleAlloc(HandleKind::Bitmap, record);
  if (!h) DeleteBitmapRecord(record);
  return h;
}

}  // namespace gdi

using namespace gdi;

HGDIOBJ GetStockObject(int index) { return Stock(index); }

HPEN CreatePen(int style, int width, COLORREF color) {
  if (style < PS_SOLID || style > PS_INSIDEFRAME) return 0;
  LOGPEN lp{static_cast<WORD>(style), {static_cast<std::int16_t>(width), 0}, color};
  return NewPen(lp, false);
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
  if (!pen) return 0;
  // Going through CreatePen applies the same style check; the y of lopnWidth is dropped.
  return CreatePen(pen->lopnStyle, pen->lopnWidth.x, pen->lopnColor);
}

HBRUSH CreateSolidBrush(COLORREF color) { return NewBrush(SolidBrush(color, false)); }

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return 0;
  Brush b;
  b.style = BS_HATCHED;
  b.color = color;
  b.hatch = hatch;
  // The tile holds 1 and 0 marks, not colours. BrushPaint turns them into colours at each use,
  // because the gaps depend on the DC's background colour and mode.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) b.pattern[y * 8 + x] = Hatched(hatch, x, y) ? 1u : 0u;
  }
  return NewBrush(b);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  Bitmap* bm = HandleObject<Bitmap>(bitmap, HandleKind::Bitmap);
  if (!bm || bm->discarded) return 0;
  Brush b;
  b.style = BS_PATTERN;
  // Kept so that GetObject can report it in lbHatch; painting uses the copied pixels.
  b.hatch = bitmap;
  b.monoPattern = bm->mono;
  // Cairo may still hold drawing back, so it must be flushed before the pixels are read directly.
  cairo_surface_flush(bm->surface);
  const auto* px = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(bm->surface));
  // Cairo counts the stride in bytes; divided by 4 it steps through 32-bit pixels.
  int stride = cairo_image_surface_get_stride(bm->surface) / 4;
  // The brush keeps its own copy: the bitmap may be deleted after.
  for (int y = 0; y < 8; ++y) {
    // A bitmap smaller than 8 x 8 repeats, a larger one gives its top left corner. With a width of
    // 3 the columns read are 0, 1, 2, 0, 1, 2, 0, 1. The mask drops the byte that RGB24 leaves
    // undefined.
    for (int x = 0; x < 8; ++x) {
      b.pattern[y * 8 + x] = px[(y % bm->height) * stride + (x % bm->width)] & 0xFFFFFF;
    }
  }
  return NewBrush(b);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) return 0;
  switch (brush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(brush->lbColor);
    // The shared stock brush serves here, and a later DeleteObject on it succeeds without freeing
    // it.
    case BS_NULL: return Stock(NULL_BRUSH);
    case BS_HATCHED: return CreateHatchBrush(brush->lbHatch, brush->lbColor);
    case BS_PATTERN: return CreatePatternBrush(static_cast<HBITMAP>(brush->lbHatch));
    default: return 0;
  }
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (!BitmapFormatSupported(planes, bitsPerPixel)) return 0;
  HBITMAP h = NewBitmap(width, height, planes, bitsPerPixel);
  if (!h) return 0;
  Bitmap* bm = HandleObject<Bitmap>(h, HandleKind::Bitmap);
  if (bits) {
    // The whole bitmap is written, so the caller's buffer must hold this many bytes. The record's
    // sizes are used because NewBitmap may have raised a 0 to 1.
    long size = BitmapRowBytes(bm->width, bm->bitsPixel) * static_cast<long>(bm->planes) * bm->height;
    WriteBitmapBits(*bm, static_cast<const BYTE*>(bits), size);
  }
  return h;
}

HBITMAP CreateBitmapIndirect(const BITMAP* bitmap) {
  if (!bitmap) return 0;
  return CreateBitmap(bitmap->bmWidth, bitmap->bmHeight, bitmap->bmPlanes, bitmap->bmBitsPixel,
                      bitmap->bmBits);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  Dc* dc = DcGet(hdc);
  if (!dc) return 0;
  // A size of zero gives the 1 x 1 monochrome bitmap, as it always did.
  if (width == 0 || height == 0) return NewBitmap(1, 1, 1, 1);
  bool mono = dc->device.numColors == 2;
  // For a memory DC the selected bitmap decides and the device's colour count is overruled.
  if (dc->kind == DcKind::Memory) {
    // Compatible with the bitmap selected in the memory DC: monochrome while
    // the default bitmap is selected, as Windows did.
    const Bitmap* sel = HandleObject<Bitmap>(dc->s.bitmap, HandleKind::Bitmap);
    mono = sel && sel->mono;
  }
  return mono ? NewBitmap(width, height, 1, 1) : NewBitmap(width, height, 1, 32);
}

HBITMAP CreateDiscardableBitmap(HDC hdc, int width, int height) {
  HBITMAP h = CreateCompatibleBitmap(hdc, width, height);
  if (Bitmap* bm = HandleObject<Bitmap>(h, HandleKind::Bitmap)) bm->discardable = true;
  return h;
}

// Discarding sets a flag and keeps the surface. SelectObject, GetBitmapBits and CreatePatternBrush
// then refuse the bitmap until SetBitmapBits writes to it. One that is selected cannot be
// discarded.
bool GdiDiscardBitmap(HBITMAP bitmap) {
  Bitmap* bm = HandleObject<Bitmap>(bitmap, HandleKind::Bitmap);
  if (!bm || !bm->discardable || bm->selectedIn) return false;
  bm->discarded = true;
  return true;
}

LONG GetBitmapBits(HBITMAP bitmap, LONG count, void* bits) {
  Bitmap* bm = HandleObject<Bitmap>(bitmap, HandleKind::Bitmap);
  if (!bm || bm->discarded || !bits || count <= 0) return 0;
  return ReadBitmapBits(*bm, static_cast<BYTE*>(bits), count);
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD count, const void* bits) {
  Bitmap* bm = HandleObject<Bitmap>(bitmap, HandleKind::Bitmap);
  if (!bm || !bits) return 0;
  // The count is capped before the cast, since a large DWORD would turn negative where long has 32
  // bits.
  long n = WriteBitmapBits(*bm, static_cast<const BYTE*>(bits), static_cast<long>(std::min<DWORD>(count, 0x7FFFFFFF)));
  if (n > 0) bm->discarded = false;
  return n;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  Dc* dc = DcGet(hdc);
  if (!dc) return 0;
  if (IsMeta(dc)) return MetaSelectObject(dc, object);
  switch (HandleKindOf(object)) {
    case HandleKind::Pen:
      return std::exchange(dc->s.pen, object);
    case HandleKind::Brush:
      return std::exchange(dc->s.brush, object);
    case HandleKind::Font:
      return std::exchange(dc->s.font, object);
    case HandleKind::Bitmap: {
      if (dc->kind != DcKind::Memory) return 0;
      Bitmap* bm = HandleObject<Bitmap>(object, HandleKind::Bitmap);
      if (bm->discarded) return 0;
      // Has to come before the selectedIn test, which would refuse a bitmap already selected in
      // this same DC.
      if (dc->s.bitmap == object) return object;
      if (bm->selectedIn && !bm->stock) return 0;
      HGDIOBJ old = dc->s.bitmap;
      // Clearing the old bitmap's link allows it to be selected into another DC.
      if (Bitmap* cur = HandleObject<Bitmap>(old, HandleKind::Bitmap)) cur->selectedIn = 0;
      if (!bm->stock) bm->selectedIn = hdc;
      dc->s.bitmap = object;
      return old;
    }
    case HandleKind::Region:
      // For a region the result is SelectClipRgn's region type, not a previous handle.
      return static_cast<HGDIOBJ>(SelectClipRgn(hdc, object));
    default:
      return 0;
  }
}

namespace {

// Pens, brushes and palettes: a stock one stays, one selected into a DC is
// refused, any other is forgotten by the metafiles and freed.
template <typename Object>
BOOL DeleteOwnObject(Object* o, HGDIOBJ object, HandleKind kind) {
  if (o->stock) return TRUE;
  if (InUse(object)) return FALSE;
  // The metafiles are told while the handle still names this object; only then are handle and
  // record released.
  MetaForgetObject(object);
  HandleFree(object, kind);
  delete o;
  return TRUE;
}

}  // namespace

BOOL DeleteObject(HGDIOBJ object) {
  HandleKind kind = HandleKindOf(object);
  switch (kind) {
    case HandleKind::Pen:
      return DeleteOwnObject(HandleObject<Pen>(object, kind), object, kind);
    case HandleKind::Brush:
      return DeleteOwnObject(HandleObject<Brush>(object, kind), object, kind);
    case HandleKind::Bitmap: {
      Bitmap* bm = HandleObject<Bitmap>(object, kind);
      if (bm->stock) return TRUE;
      // Both tests are needed: selecting another bitmap clears selectedIn, yet a saved state may
      // still hold this one.
      if (bm->selectedIn || InUse(object)) return FALSE;
      HandleFree(object, kind);
      DeleteBitmapRecord(bm);
      return TRUE;
    }
    case HandleKind::Region: {
      Region* r = HandleObject<Region>(object, kind);
      HandleFree(object, kind);
      delete r;
      return TRUE;
    }
    case HandleKind::Palette:
      return DeleteOwnObject(HandleObject<Palette>(object, kind), object, kind);
    case HandleKind::Font:
      if (FontIsStock(object)) return TRUE;
      if (InUse(object)) return FALSE;
      MetaForgetObject(object);
      return FontDelete(object);
    default:
      return FALSE;
  }
}

int GetObject(HGDIOBJ object, int size, void* buffer) {
  // A null buffer asks for the full size; otherwise the record is cut to the caller's size and the
  // bytes copied are returned.
  auto copy = [&](const void* rec, int recSize) {
    if (!buffer) return recSize;
    int n = std::min(size, recSize);
    if (n <= 0) return 0;
    std::memcpy(buffer, rec, static_cast<size_t>(n));
    return n;
  };
  switch (HandleKindOf(object)) {
    case HandleKind::Pen:
      return copy(&HandleObject<Pen>(object, HandleKind::Pen)->lp, sizeof(LOGPEN));
    case HandleKind::Brush: {
      const Brush* b = HandleObject<Brush>(object, HandleKind::Brush);
      LOGBRUSH lb{static_cast<WORD>(b->style), b->color, static_cast<std::int16_t>(b->hatch)};
      return copy(&lb, sizeof lb);
    }
    case HandleKind::Bitmap: {
      const Bitmap* bm = HandleObject<Bitmap>(object, HandleKind::Bitmap);
      BITMAP rec{0,
                 static_cast<std::int16_t>(bm->width),
                 static_cast<std::int16_t>(bm->height),
                 static_cast<std::int16_t>(BitmapRowBytes(bm->width, bm->bitsPixel)),
                 static_cast<BYTE>(bm->planes),
                 static_cast<BYTE>(bm->bitsPixel),
                 nullptr};
      return copy(&rec, sizeof rec);
    }
    case HandleKind::Font:
      return FontGetObject(object, size, buffer);
    case HandleKind::Palette: {
      // The number of entries, as a WORD.
      WORD count = static_cast<WORD>(HandleObject<Palette>(object, HandleKind::Palette)->entries.size());
      return copy(&count, sizeof count);
    }
    default:
      return 0;
  }
}

BOOL UnrealizeObject(HGDIOBJ object) {
  // Brushes are realised at each use with the DC's current origin, so there
  // is nothing to forget; the call exists for the callers that rely on it.
  HandleKind k = HandleKindOf(object);
  return k == HandleKind::Brush || k == HandleKind::Palette;
}
