// Device contexts: creation, the saved-state stack, attributes, clipping
// and the DCs the window manager draws windows through.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "gdi/bitmap_bits.h"
#include "gdi/gdi_internal.h"
#include "gdi/metarecords.h"
#include "platform/gdisurface.h"

namespace gdi {
namespace {

// Creates and frees device contexts, swaps their drawing attributes and works out where drawing
// may land. DcNew gives a context its stock objects, a handle and a place in the shared list, and
// DcFree takes them back. Calls look their HDC up with DcGet; many then add a record if it is a
// metafile context before they change the DcState. Clipping is computed when needed: EffectiveClip
// cuts DeviceArea with the application's clip, and Canvas moves the result into surface pixels.
// The screen's metrics and surface, the printer factory and the drawn hook are shared by the whole
// process.
std::vector<Dc*>& DcList() {
  static std::vector<Dc*> list;
  return list;
}

// Built on first use and left changeable, because GdiSetScreenMetrics edits it in place. Everyone
// else gets the const view from ScreenDevice.
Device& ScreenDeviceRecord() {
  static Device d = [] {
    Device s;
    s.technology = DT_RASDISPLAY;
    s.rasterCaps = RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV |
                   RC_BIGFONT | RC_STRETCHBLT | RC_STRETCHDIB;
    s.textCaps = TC_OP_CHARACTER | TC_CP_STROKE | TC_SA_DOUBLE | TC_SA_INTEGER | TC_SA_CONTIN |
                 TC_EA_DOUBLE | TC_IA_ABLE | TC_UA_ABLE | TC_SO_ABLE | TC_RA_ABLE;
    return s;
  }();
  return d;
}

// Borrowed from the caller of GdiSetScreenSurface and never destroyed here, unlike gOwnScreen,
// which this code creates and frees.
cairo_surface_t* gScreenSurface = nullptr;
PrinterDCFactory gPrinterFactory = nullptr;
cairo_surface_t* gOwnScreen = nullptr;

// Effectively unbounded, for clip regions that only exclude.
constexpr int kFar = 1 << 28;

}  // namespace

void SetPrinterDCFactory(PrinterDCFactory factory) { gPrinterFactory = factory; }

// This is the live list, not a copy. Creating or freeing a context while walking it invalidates
// the iterators.
const std::vector<Dc*>& AllDcs() { return DcList(); }

const Device& ScreenDevice() { return ScreenDeviceRecord(); }

// A surface that was set from outside comes first; otherwise one of the screen's size is made on
// first use. It is RGB24 because Canvas refuses other formats. The caller gets no reference of its
// own.
cairo_surface_t* ScreenSurface() {
  if (gScreenSurface) return gScreenSurface;
  const Device& d = ScreenDevice();
  if (!gOwnScreen) {
    gOwnScreen = cairo_image_surface_create(CAIRO_FORMAT_RGB24, d.horzRes, d.vertRes);
  }
  return gOwnScreen;
}

Dc* DcGet(HDC hdc) { return HandleObject<Dc>(hdc, HandleKind::DeviceContext); }

// One path for the integer attributes. An invalid value or handle returns `refused` with nothing
// recorded or changed; otherwise the new value is recorded first and the old one returned.
int DcSwapAttribute(HDC hdc, int DcState::*field, int value, WORD metaFunction, bool valid, int refused) {
  Dc* dc = DcGet(hdc);
  if (!dc || !valid) return refused;
  if (IsMeta(dc)) MetaRecord(dc, metaFunction, {value});
  int old = dc->s.*field;
  dc->s.*field = value;
  return old;
}

Dc* DcNew(DcKind kind, const Device& device) {
  // The stock objects must exist before Stock is asked for the pen, brush and font.
  EnsureStockObjects();
  auto* dc = new Dc;
  dc->kind = kind;
  // The device is copied, so later changes to the screen metrics do not reach contexts that
  // already exist.
  dc->device = device;
  dc->s.pen = Stock(BLACK_PEN);
  dc->s.brush = Stock(WHITE_BRUSH);
  dc->s.font = Stock(SYSTEM_FONT);
  dc->handle = HandleAlloc(HandleKind::DeviceContext, dc);
  // The context is not in the list yet, so deleting it is all the clean-up needed.
  if (!dc->handle) {
    delete dc;
    return nullptr;
  }
  DcList().push_back(dc);
  return dc;
}

void DcFree(Dc* dc) {
  if (!dc) return;
  // The bitmap's mark is cleared only if it names this context; otherwise the bitmap would stay
  // taken by a handle that is gone, or lose another context's mark.
  if (Bitmap* bm = HandleObject<Bitmap>(dc->s.bitmap, HandleKind::Bitmap)) {
    if (bm->selectedIn == dc->handle) bm->selectedIn = 0;
  }
  auto& list = DcList();
  list.erase(std::remove(list.begin(), list.end(), dc), list.end());
  // The handle is released before the object, so it never leads to freed memory. The extension
  // belongs to the context; the target surface does not and is left alone.
  HandleFree(dc->handle, HandleKind::DeviceContext);
  delete dc->ext;
  delete dc;
}

// Gives the drawable area in the context's own device coordinates, before the application's clip.
// Memory contexts use their bitmap's size, and an empty result means nothing can be drawn.
Rects DeviceArea(const Dc* dc) {
  switch (dc->kind) {
    case DcKind::Memory: {
      const Bitmap* bm = HandleObject<Bitmap>(dc->s.bitmap, HandleKind::Bitmap);
      if (!bm) return {};
      return RegionFromRect(0, 0, bm->width, bm->height);
    }
    case DcKind::Surface: {
      if (!dc->target) return {};
      Rects r = RegionFromRect(0, 0, cairo_image_surface_get_width(dc->target),
                               cairo_image_surface_get_height(dc->target));
      // The base rectangle is in surface pixels, so it has to be applied before the shift to the
      // context's origin.
      if (dc->hasBase) {
        r = RegionCombine(r, RegionFromRect(dc->base.left, dc->base.top, dc->base.right, dc->base.bottom),
                          RGN_AND);
      }
      // With the origin at (100, 50), a 640 x 480 surface becomes the area from (-100, -50) to
      // (540, 430). The visible region already uses these coordinates and is therefore cut in
      // afterwards.
      RegionOffset(r, -dc->originX, -dc->originY);
      if (dc->hasVisible) r = RegionCombine(r, dc->visible, RGN_AND);
      return r;
    }
    case DcKind::Display: {
      cairo_surface_t* s = ScreenSurface();
      return RegionFromRect(0, 0, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s));
    }
    default:
      return RegionFromRect(0, 0, dc->device.horzRes, dc->device.vertRes);
  }
}

Rects EffectiveClip(const Dc* dc) {
  Rects area = DeviceArea(dc);
  // The flag separates having no clip, which leaves the whole area, from an empty clip, which
  // leaves nothing.
  if (!dc->s.hasClip) return area;
  return RegionCombine(area, dc->s.clip, RGN_AND);
}

std::uint32_t ColorToPixel(COLORREF c, bool mono) {
  if ((c >> 24) == 0x01) {
    // A palette index: the 16 colours every display has.
    std::uint32_t p = PaletteColor(4, static_cast<int>(c & 15));
    c = RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p));
  }
  // A COLORREF has red in its low byte and a surface pixel has it in the third, so the bytes
  // change places.
  unsigned r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  // The limit is about half of 3 x 255: grey 128 sums to 384 and turns white, grey 127 sums to 381
  // and turns black.
  if (mono) return (r + g + b) >= 384 ? 0xFFFFFFu : 0u;
  return (r << 16) | (g << 8) | b;
}

COLORREF PixelToColor(std::uint32_t p) {
  return RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p));
}

namespace {
SurfaceDrawnHook g_surfaceDrawn = nullptr;
}  // namespace

// Prepares direct access to the pixels behind a context. Each early return leaves surface_ unset,
// which tells the destructor that there is nothing to finish. A printer context also ends that
// way, but with a sink, the device's size and a clip.
Canvas::Canvas(Dc* dc) {
  if (!dc) return;
  cairo_surface_t* s = nullptr;
  if (dc->kind == DcKind::Memory) {
    Bitmap* bm = HandleObject<Bitmap>(dc->s.bitmap, HandleKind::Bitmap);
    // A discarded bitmap is treated like a missing one: the canvas stays without pixels.
    if (!bm || bm->discarded) return;
    s = bm->surface;
    mono_ = bm->mono;
  } else if (dc->kind == DcKind::Display) {
    s = ScreenSurface();
  } else if (dc->kind == DcKind::Printer) {
    sink_ = dc->ext ? dc->ext->Sink() : nullptr;
    if (!sink_) return;
    width_ = dc->device.horzRes;
    height_ = dc->device.vertRes;
    clip_ = EffectiveClip(dc);
    return;
  } else {
    s = dc->target;
    ox_ = dc->originX;
    oy_ = dc->originY;
    // Only these contexts keep their handle here, so the drawn hook is called for them and not for
    // memory or screen drawing.
    if (dc->kind == DcKind::Surface) surfaceDC_ = dc->handle;
  }
  if (!s || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE) return;
  // 32-bit pixels whose top byte means nothing: an alpha surface would
  // come out transparent.
  if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_RGB24) return;
  // Pending cairo drawing has to be in memory before pixels are read or written through the
  // pointer.
  cairo_surface_flush(s);
  surface_ = s;
  px_ = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s));
  stride_ = cairo_image_surface_get_stride(s) / 4;
  width_ = cairo_image_surface_get_width(s);
  height_ = cairo_image_surface_get_height(s);
  clip_ = EffectiveClip(dc);
  // Adding the origin undoes the shift made in DeviceArea, so the clip now counts in surface
  // pixels.
  RegionOffset(clip_, ox_, oy_);
  // Keeps the clip within the width and height that the pixel pointer and stride describe.
  clip_ = RegionCombine(clip_, RegionFromRect(0, 0, width_, height_), RGN_AND);
}

// Tells cairo that its pixels were changed directly, then reports the context to the hook. This
// happens once for each canvas with a surface, whether or not anything was drawn.
Canvas::~Canvas() {
  if (!surface_) return;
  cairo_surface_mark_dirty(surface_);
  if (surfaceDC_ && g_surfaceDrawn) g_surfaceDrawn(surfaceDC_);
}

}  // namespace gdi

using namespace gdi;

namespace {

HDC GdiCreatePrinterDC(LPCSTR driver, LPCSTR device, LPCSTR port, const void* initData, bool infoOnly) {
  // Without a registered factory there are no printers, and the caller gets 0.
  if (!gPrinterFactory || !driver) return 0;
  return gPrinterFactory(driver, device, port, initData, infoOnly);
}

bool IsDisplay(LPCSTR driver) { return driver && strcasecmp(driver, "DISPLAY") == 0; }

// Selects the object handles of a restored state, keeping the bitmap's
// "selected in" mark right.
void RestoreState(Dc* dc, DcState&& st) {
  // The marks need work only when the bitmap differs. The current one is released first, then the
  // saved one is claimed.
  if (dc->s.bitmap != st.bitmap) {
    if (Bitmap* cur = HandleObject<Bitmap>(dc->s.bitmap, HandleKind::Bitmap)) cur->selectedIn = 0;
    Bitmap* next = HandleObject<Bitmap>(st.bitmap, HandleKind::Bitmap);
    // Since the save, the bitmap may have been deleted, discarded or selected into another
    // context. The default bitmap then takes its place, so that no bitmap is claimed by two
    // contexts.
    if (next && (next->selectedIn == 0 || next->selectedIn == dc->handle) && !next->discarded) {
      next->selectedIn = dc->handle;
    } else {
      st.bitmap = DefaultBitmap();
    }
  }
  // Objects deleted since the save cannot be: DeleteObject refuses objects
  // held in saved states.
  dc->s = std::move(st);
}

Rects LogicalRectToDevice(const Dc* dc, int left, int top, int right, int bottom) {
  RECT r = RectToDevice(dc->s, left, top, right, bottom);
  return RegionFromRect(r.left, r.top, r.right, r.bottom);
}

// Judges the clip after it is cut to the device area, so a region that lies wholly outside counts
// as empty.
int ClipResult(const Dc* dc) { return RegionComplexity(EffectiveClip(dc)); }

}  // namespace

HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR port, const void* initData) {
  if (IsDisplay(driver)) {
    Dc* dc = DcNew(DcKind::Display, ScreenDevice());
    return dc ? dc->handle : 0;
  }
  return GdiCreatePrinterDC(driver, device, port, initData, false);
}

// Gives the same metrics as CreateDC, but the Info kind is not handed the screen's surface by
// Canvas.
HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR port, const void* initData) {
  if (IsDisplay(driver)) {
    Dc* dc = DcNew(DcKind::Info, ScreenDevice());
    return dc ? dc->handle : 0;
  }
  return GdiCreatePrinterDC(driver, device, port, initData, true);
}

// Takes the device of the given context, or the screen's for 0, so a memory context made from a
// printer context reports the printer's resolution.
HDC CreateCompatibleDC(HDC hdc) {
  const Device* device = &ScreenDevice();
  if (hdc) {
    Dc* ref = DcGet(hdc);
    if (!ref) return 0;
    device = &ref->device;
  }
  Dc* dc = DcNew(DcKind::Memory, *device);
  if (!dc) return 0;
  // DcNew selects no bitmap, and a memory context without one would have an empty drawing area.
  dc->s.bitmap = DefaultBitmap();
  return dc->handle;
}

BOOL DeleteDC(HDC hdc) {
  Dc* dc = DcGet(hdc);
  // Surface contexts are ended by GdiDeleteSurfaceDC only; an application's DeleteDC must not free
  // one.
  if (!dc || dc->kind == DcKind::Surface) return FALSE;
  DcFree(dc);
  return TRUE;
}

int SaveDC(HDC hdc) {
  Dc* dc = DcGet(hdc);
  if (!dc) return 0;
  if (IsMeta(dc)) MetaRecord(dc, META_SAVEDC, {});
  dc->saved.push_back(dc->s);
  // The new depth serves as the state's number: the first save returns 1, and 0 is left to mean
  // failure.
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int savedDC) {
  Dc* dc = DcGet(hdc);
  if (!dc || savedDC == 0) return FALSE;
  if (IsMeta(dc)) MetaRecord(dc, META_RESTOREDC, {savedDC});
  int depth = static_cast<int>(dc->saved.size());
  // A negative number counts back from the newest save. With three saved, -1 becomes 3 and -3
  // becomes 1.
  int target = savedDC < 0 ? depth + savedDC + 1 : savedDC;
  if (target < 1 || target > depth) return FALSE;
  // The state is moved out before the resize destroys its slot. The resize also drops every newer
  // save, so their numbers are no longer valid.
  DcState st = std::move(dc->saved[target - 1]);
  dc->saved.resize(target - 1);
  RestoreState(dc, std::move(st));
  return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
  Dc* dc = DcGet(hdc);
  if (!dc) return 0;
  const Device& d = dc->device;
  // A memory context copies its device from another one, so a monochrome bitmap has to override
  // the reported depth and number of colours.
  bool monoMem = false;
  if (dc->kind == DcKind::Memory) {
    const Bitmap* bm = HandleObject<Bitmap>(dc->s.bitmap, HandleKind::Bitmap);
    monoMem = bm && bm->mono;
  }
  switch (index) {
    case DRIVERVERSION: return 0x030A;
    case TECHNOLOGY: return d.technology;
    case HORZSIZE: return d.horzSizeMm;
    case VERTSIZE: return d.vertSizeMm;
    case HORZRES: return d.horzRes;
    case VERTRES: return d.vertRes;
    case BITSPIXEL: return monoMem ? 1 : d.bitsPixel;
    case PLANES: return d.planes;
    case NUMBRUSHES: return -1;
    case NUMPENS: return -1;
    case NUMFONTS: return 0;
    case NUMCOLORS: return monoMem ? 2 : d.numColors;
    case CURVECAPS: return 0x00FF;
    case LINECAPS: return 0x00FE;
    case POLYGONALCAPS: return 0x00FF;
    case TEXTCAPS: return d.textCaps;
    case CLIPCAPS: return 1;
    case RASTERCAPS: return d.rasterCaps;
    case ASPECTX: return 10;
    case ASPECTY: return 10;
    // The diagonal of a 10 x 10 pixel, rounded down from 14.14.
    case ASPECTXY: return 14;
    case LOGPIXELSX: return d.logPixelsX;
    case LOGPIXELSY: return d.logPixelsY;
    case SIZEPALETTE: return 0;
    case NUMRESERVED: return 0;
    case COLORRES: return 24;
    default: return 0;
  }
}

namespace {

// Sets the text or background colour (and records it into a metafile DC);
// the old colour, or `refused` when hdc is no DC.
COLORREF SwapColor(HDC hdc, COLORREF DcState::*field, COLORREF color, WORD metaFunction, COLORREF refused) {
  Dc* dc = DcGet(hdc);
  if (!dc) return refused;
  // Record parameters are 16-bit words, so the colour is split with the low word first: 0x00123456
  // becomes 0x3456 and 0x0012.
  if (IsMeta(dc)) MetaRecord(dc, metaFunction, {static_cast<int>(color & 0xFFFF), static_cast<int>(color >> 16)});
  COLORREF old = dc->s.*field;
  dc->s.*field = color;
  return old;
}

}  // namespace

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  return SwapColor(hdc, &DcState::textColor, color, META_SETTEXTCOLOR, 0);
}

COLORREF GetTextColor(HDC hdc) {
  Dc* dc = DcGet(hdc);
  return dc ? dc->s.textColor : 0;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  // Black is 0 and a possible old colour, so failure is reported with a value outside the plain
  // RGB range.
  return SwapColor(hdc, &DcState::bkColor, color, META_SETBKCOLOR, 0x80000000u);
}

COLORREF GetBkColor(HDC hdc) {
  Dc* dc = DcGet(hdc);
  return dc ? dc->s.bkColor : 0;
}

int SetBkMode(HDC hdc, int mode) {
  return DcSwapAttribute(hdc, &DcState::bkMode, mode, META_SETBKMODE, mode == TRANSPARENT || mode == OPAQUE);
}

int GetBkMode(HDC hdc) {
  Dc* dc = DcGet(hdc);
  return dc ? dc->s.bkMode : 0;
}

int SetROP2(HDC hdc, int rop2) {
  return DcSwapAttribute(hdc, &DcState::rop2, rop2, META_SETROP2, rop2 >= R2_BLACK && rop2 <= R2_WHITE);
}

int GetROP2(HDC hdc) {
  Dc* dc = DcGet(hdc);
  return dc ? dc->s.rop2 : 0;
}

int SetPolyFillMode(HDC hdc, int mode) {
  return DcSwapAttribute(hdc, &DcState::polyFillMode, mode, META_SETPOLYFILLMODE, mode == ALTERNATE || mode == WINDING);
}

int GetPolyFillMode(HDC hdc) {
  Dc* dc = DcGet(hdc);
  return dc ? dc->s.polyFillMode : 0;
}

int SetStretchBltMode(HDC hdc, int mode) {
  return DcSwapAttribute(hdc, &DcState::stretchMode, mode, META_SETSTRETCHBLTMODE, mode >= BLACKONWHITE && mode <= 4);
}

int GetStretchBltMode(HDC hdc) {
  Dc* dc = DcGet(hdc);
  return dc ? dc->s.stretchMode : 0;
}

// The old origin comes back packed into one DWORD, so 0 can mean either a bad handle or the origin
// (0, 0). No metafile record is made.
DWORD SetBrushOrg(HDC hdc, int x, int y) {
  Dc* dc = DcGet(hdc);
  if (!dc) return 0;
  DWORD old = PackPoint(dc->s.brushOrg);
  dc->s.brushOrg = POINT{x, y};
  return old;
}

DWORD GetBrushOrg(HDC hdc) {
  Dc* dc = DcGet(hdc);
  if (!dc) return 0;
  return PackPoint(dc->s.brushOrg);
}

COLORREF GetNearestColor(HDC hdc, COLORREF color) {
  Dc* dc = DcGet(hdc);
  if (!dc) return 0x80000000u;
  bool mono = false;
  if (dc->kind == DcKind::Memory) {
    const Bitmap* bm = HandleObject<Bitmap>(dc->s.bitmap, HandleKind::Bitmap);
    mono = bm && bm->mono;
  }
  // A device with two colours counts as monochrome whatever kind of context it is.
  if (dc->device.numColors == 2) mono = true;
  return PixelToColor(DcColor(dc, color, mono));
}

// The region is taken in device units, with no mapping, unlike the rectangles of the calls below.
// Its rectangles are copied, so later changes to the region do not affect the clip. A region of 0
// removes the clip.
int SelectClipRgn(HDC hdc, HRGN region) {
  Dc* dc = DcGet(hdc);
  if (!dc) return ERROR;
  if (!region) {
    if (IsMeta(dc)) MetaRecordClipRegion(dc, nullptr);
    dc->s.hasClip = false;
    dc->s.clip.clear();
    return ClipResult(dc);
  }
  Region* r = HandleObject<Region>(region, HandleKind::Region);
  if (!r) return ERROR;
  if (IsMeta(dc)) MetaRecordClipRegion(dc, &r->rects);
  dc->s.hasClip = true;
  dc->s.clip = r->rects;
  return ClipResult(dc);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  Dc* dc = DcGet(hdc);
  if (!dc) return ERROR;
  // Metafile records hold the arguments in reverse order, last one first, and in logical units, so
  // the mapping is applied again on playback.
  if (IsMeta(dc)) MetaRecord(dc, META_INTERSECTCLIPRECT, {bottom, right, top, left});
  Rects r = LogicalRectToDevice(dc, left, top, right, bottom);
  // Without an earlier clip the rectangle itself becomes the clip; the device's limits are added
  // by EffectiveClip.
  dc->s.clip = dc->s.hasClip ? RegionCombine(dc->s.clip, r, RGN_AND) : r;
  dc->s.hasClip = true;
  return ClipResult(dc);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  Dc* dc = DcGet(hdc);
  if (!dc) return ERROR;
  if (IsMeta(dc)) MetaRecord(dc, META_EXCLUDECLIPRECT, {bottom, right, top, left});
  Rects r = LogicalRectToDevice(dc, left, top, right, bottom);
  // Something must be there to cut the hole from. The huge rectangle stands for no limit, and its
  // width of 2 to the 29th still fits in an int.
  Rects base = dc->s.hasClip ? dc->s.clip : RegionFromRect(-kFar, -kFar, kFar, kFar);
  dc->s.clip = RegionCombine(base, r, RGN_DIFF);
  dc->s.hasClip = true;
  return ClipResult(dc);
}

int OffsetClipRgn(HDC hdc, int dx, int dy) {
  Dc* dc = DcGet(hdc);
  if (!dc) return ERROR;
  if (IsMeta(dc)) MetaRecord(dc, META_OFFSETCLIPRGN, {dy, dx});
  if (dc->s.hasClip) {
    // Mapping two points and subtracting them leaves the scale and cancels the origins. At a scale
    // of 2 with origin 50, a dx of 10 maps to 70 - 50 = 20.
    POINT a = ToDevice(dc->s, POINT{0, 0});
    POINT b = ToDevice(dc->s, POINT{dx, dy});
    RegionOffset(dc->s.clip, b.x - a.x, b.y - a.y);
  }
  return ClipResult(dc);
}

int GetClipBox(HDC hdc, RECT* rect) {
  Dc* dc = DcGet(hdc);
  if (!dc || !rect) return ERROR;
  Rects clip = EffectiveClip(dc);
  RECT box = RegionBox(clip);
  // An axis may run the other way in logical units, so the mapped corners can change sides; the
  // minimum and maximum put them in order again.
  POINT a = ToLogical(dc->s, POINT{box.left, box.top});
  POINT b = ToLogical(dc->s, POINT{box.right, box.bottom});
  *rect = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  return RegionComplexity(clip);
}

BOOL RectVisible(HDC hdc, const RECT* rect) {
  Dc* dc = DcGet(hdc);
  if (!dc || !rect) return FALSE;
  // The test is made in device units against the full clip; one shared pixel is enough.
  Rects r = LogicalRectToDevice(dc, rect->left, rect->top, rect->right, rect->bottom);
  return !RegionCombine(EffectiveClip(dc), r, RGN_AND).empty();
}

BOOL PtVisible(HDC hdc, int x, int y) {
  Dc* dc = DcGet(hdc);
  if (!dc) return FALSE;
  POINT p = ToDevice(dc->s, POINT{x, y});
  return RegionContains(EffectiveClip(dc), p.x, p.y);
}

HDC GdiCreateSurfaceDC(cairo_surface_t* target, int originX, int originY,
                       const RECT* clipInSurfacePixels, HWND owner) {
  if (!target) return 0;
  Dc* dc = DcNew(DcKind::Surface, ScreenDevice());
  if (!dc) return 0;
  dc->owner = owner;
  // The result needs no check: the kind and the target, the only grounds for refusal, are already
  // known to be right.
  GdiRetargetSurfaceDC(dc->handle, target, originX, originY, clipInSurfacePixels);
  return dc->handle;
}

bool GdiDeleteSurfaceDC(HDC hdc) {
  Dc* dc = DcGet(hdc);
  if (!dc || dc->kind != DcKind::Surface) return false;
  DcFree(dc);
  return true;
}

// Moves an existing context to another surface or place. Attributes, the application's clip and
// the visible region stay as they were. No reference to the surface is taken, so its owner must
// keep it alive while the context uses it.
bool GdiRetargetSurfaceDC(HDC hdc, cairo_surface_t* target, int originX, int originY,
                          const RECT* clipInSurfacePixels) {
  Dc* dc = DcGet(hdc);
  if (!dc || dc->kind != DcKind::Surface || !target) return false;
  dc->target = target;
  dc->originX = originX;
  dc->originY = originY;
  dc->hasBase = clipInSurfacePixels != nullptr;
  if (clipInSurfacePixels) dc->base = *clipInSurfacePixels;
  return true;
}

bool GdiSetSurfaceDCVisibleRegion(HDC hdc, HRGN region) {
  Dc* dc = DcGet(hdc);
  if (!dc || dc->kind != DcKind::Surface) return false;
  // A region of 0 lifts the limit, while an empty region hides everything. The rectangles are
  // copied, so the caller keeps its region.
  if (!region) {
    dc->hasVisible = false;
    dc->visible.clear();
    return true;
  }
  Region* r = HandleObject<Region>(region, HandleKind::Region);
  if (!r) return false;
  dc->hasVisible = true;
  dc->visible = r->rects;
  return true;
}

// There is a single hook: a new one replaces the old, and null turns the reports off.
void GdiSetSurfaceDrawnHook(SurfaceDrawnHook hook) { g_surfaceDrawn = hook; }

HWND GdiSurfaceDCOwner(HDC hdc) {
  Dc* dc = DcGet(hdc);
  return dc ? dc->owner : 0;
}

void GdiSetScreenMetrics(int width, int height, int pixelsPerInch) {
  if (width <= 0 || height <= 0 || pixelsPerInch <= 0) return;
  Device& d = ScreenDeviceRecord();
  d.horzRes = width;
  d.vertRes = height;
  d.logPixelsX = d.logPixelsY = pixelsPerInch;
  // Pixels x 25.4 / pixels per inch in whole numbers, rounded down: 1024 pixels at 96 give 260,096
  // / 960 = 270 mm.
  d.horzSizeMm = static_cast<int>(width * 254L / (pixelsPerInch * 10L));
  d.vertSizeMm = static_cast<int>(height * 254L / (pixelsPerInch * 10L));
  // The own surface has the old size, so it is dropped and ScreenSurface makes a new one when next
  // asked. Its picture is lost, and pointers to it obtained earlier must not be used again.
  if (gOwnScreen) {
    cairo_surface_destroy(gOwnScreen);
    gOwnScreen = nullptr;
  }
}

// Passing null goes back to the own surface. No reference is taken, so the caller must keep the
// surface alive until it is replaced.
void GdiSetScreenSurface(cairo_surface_t* surface) { gScreenSurface = surface; }
