// GDI's own records: the DC, the objects, regions as rectangle lists and
// the pixel painter every drawing call ends in.
#pragma once

#include <cairo.h>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/gdi.h"
#include "platform/handles.h"

namespace gdi {

// A region is a list of disjoint rectangles in y-x bands: sorted by top,
// then left; rectangles of one band share top and bottom.
using Rects = std::vector<RECT>;

Rects RegionFromRect(int left, int top, int right, int bottom);
Rects RegionCombine(const Rects& a, const Rects& b, int mode);
int RegionComplexity(const Rects& r);
RECT RegionBox(const Rects& r);
void RegionOffset(Rects& r, int dx, int dy);
bool RegionContains(const Rects& r, int x, int y);

// Horizontal runs [x0, x1) of one row: what every shape is rasterised to.
struct Span {
  int y;
  int x0;
  int x1;
};
using Spans = std::vector<Span>;
Rects RegionFromSpans(Spans spans);
// Pixel centres inside a path traced by build (cairo, no antialiasing), as
// spans in the coordinates the path was built in; box bounds the path.
// fill: the inside of the path, else a stroke of lineWidth. limit (when
// given) bounds what is worth rasterising: the part of the device seen.
Spans Rasterise(const RECT& box, bool fill, double lineWidth, cairo_fill_rule_t rule,
                const std::function<void(cairo_t*)>& build, const RECT* limit = nullptr);
// True when limit leaves the mask Rasterise works in for box whole. A path
// whose points relative to box are the same (and exact, as whole and half
// pixels are) then gives the same spans wherever box lies, moved with it.
bool RasteriseUncut(const RECT& box, bool fill, double lineWidth, const RECT& limit);

struct Region {
  Rects rects;
};

struct Pen {
  LOGPEN lp;
  bool stock = false;
};

struct Brush {
  int style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  // Pattern pixels (0x00RRGGBB); for a monochrome pattern 0 or 0xFFFFFF,
  // coloured through the DC's text and background colours when used. For a
  // hatch, non-zero marks the lines.
  std::array<std::uint32_t, 64> pattern{};
  bool monoPattern = false;
  bool stock = false;
};

struct Palette {
  std::vector<PALETTEENTRY> entries;
  bool stock = false;
};

struct Bitmap {
  int width = 1;
  int height = 1;
  int planes = 1;     // the format given at creation, kept for GetBitmapBits
  int bitsPixel = 1;
  bool mono = true;
  cairo_surface_t* surface = nullptr;
  bool discardable = false;
  bool discarded = false;
  HDC selectedIn = 0;
  bool stock = false;
};

// What GetDeviceCaps reports.
struct Device {
  int technology = DT_RASDISPLAY;
  int horzRes = 1024;
  int vertRes = 768;
  int horzSizeMm = 271;
  int vertSizeMm = 203;
  int bitsPixel = 32;
  int planes = 1;
  int numColors = 32767;
  int logPixelsX = 96;
  int logPixelsY = 96;
  int rasterCaps = 0;
  int textCaps = 0;
  bool printerFaces = false;  // offers the printer's faces, not the screen's
};

enum class DcKind { Display, Surface, Memory, Info, Printer, Metafile };

struct Justification {
  int extra = 0;
  int count = 0;
  int error = 0;
};

struct DcState {
  int mapMode = MM_TEXT;
  POINT winOrg{0, 0};
  POINT winExt{1, 1};
  POINT vpOrg{0, 0};
  POINT vpExt{1, 1};
  HPEN pen = 0;
  HBRUSH brush = 0;
  HFONT font = 0;
  HBITMAP bitmap = 0;
  HPALETTE palette = 0;  // 0: the default palette
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int polyFillMode = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  POINT brushOrg{0, 0};
  POINT pos{0, 0};
  int textAlign = 0;
  int charExtra = 0;
  Justification just;
  bool hasClip = false;
  Rects clip;  // device coordinates
};

struct Dc;
struct RealFont;

// Where a printer DC's drawing goes instead of pixels: already clipped
// device-pixel rectangles, images and runs of text.
struct VectorSink {
  virtual ~VectorSink() = default;
  virtual void FillRects(const Rects& rects, std::uint32_t color) = 0;
  // px and valid hold an image of columns pixels a row, row by row, laid
  // over box (its pixels when columns is box's width, else stretched).
  virtual void Image(const RECT& box, int columns, const std::vector<std::uint32_t>& px,
                     const std::vector<std::uint8_t>& valid) = 0;
  // An 8 x 8 pattern repeated over rects: pixel (x, y) takes pattern
  // entry ((y - orgY) & 7) * 8 + ((x - orgX) & 7) where its drawn bit is set.
  virtual void PatternFill(const Rects& rects, const std::array<std::uint32_t, 64>& pattern, std::uint64_t drawn,
                           int orgX, int orgY) = 0;
  // Glyph origins from x; clip limits the glyphs.
  virtual void Text(RealFont* font, int x, int baseline, const std::vector<int>& origins, const BYTE* text, int count,
                    std::uint32_t color, const Rects& clip) = 0;
};

// Printer and metafile DCs carry their own state and answer escapes.
struct DcExtension {
  // The sink of a printer DC while a page is open.
  virtual VectorSink* Sink() { return nullptr; }
  virtual ~DcExtension() = default;
  // True when the escape was answered, with its result.
  virtual bool Escape(Dc* dc, int escape, int inSize, const void* in, void* out, int& result) {
    (void)dc, (void)escape, (void)inSize, (void)in, (void)out, (void)result;
    return false;
  }
};

struct Dc {
  HDC handle = 0;
  DcKind kind = DcKind::Info;
  Device device;
  DcState s;
  std::vector<DcState> saved;
  cairo_surface_t* target = nullptr;
  int originX = 0;
  int originY = 0;
  bool hasBase = false;
  RECT base{0, 0, 0, 0};  // surface pixels
  bool hasVisible = false;
  Rects visible;  // device coordinates
  HWND owner = 0;
  DcExtension* ext = nullptr;  // printer or metafile state
  bool pairKerning = false;    // ENABLEPAIRKERNING
};

// The printer drivers register how CreateDC/CreateIC make their DCs.
using PrinterDCFactory = HDC (*)(LPCSTR driver, LPCSTR device, LPCSTR port, const void* initData,
                                 bool infoOnly);
void SetPrinterDCFactory(PrinterDCFactory factory);

Dc* DcGet(HDC hdc);
// Sets one integer attribute of a DC (and records it into a metafile DC);
// the old value, or `refused` when hdc is no DC or the value is not valid.
int DcSwapAttribute(HDC hdc, int DcState::*field, int value, WORD metaFunction, bool valid = true, int refused = 0);
const std::vector<Dc*>& AllDcs();
Dc* DcNew(DcKind kind, const Device& device);
void DcFree(Dc* dc);
const Device& ScreenDevice();
cairo_surface_t* ScreenSurface();

// Gives a new object a handle; 0 (and the object dropped) when there is none.
template <typename Object>
HANDLE NewObjectHandle(HandleKind kind, Object object) {
  auto* o = new Object(std::move(object));
  HANDLE h = HandleAlloc(kind, o);
  if (!h) delete o;
  return h;
}

// Stock objects, made on first use.
HGDIOBJ Stock(int index);
HBITMAP DefaultBitmap();
void EnsureStockObjects();

// Bitmaps: a record with its pixels (not in the handle table), and one
// given a handle. Sizes are checked by NewBitmap.
Bitmap* NewBitmapRecord(int width, int height, int planes, int bpp);
void DeleteBitmapRecord(Bitmap* bm);
HBITMAP NewBitmap(int width, int height, int planes, int bpp);
// A handle for a bitmap record; 0, with the record freed, when there is none.
HBITMAP BitmapHandle(Bitmap* record);

// Font objects (font.cpp).
HFONT MakeStockFont(int index);
bool FontIsStock(HFONT font);
BOOL FontDelete(HFONT font);
int FontGetObject(HFONT font, int size, void* buffer);

// Mapping.
// A point as the 16-bit x (low word) and y (high word) the calls return.
inline DWORD PackPoint(POINT p) { return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)); }
POINT ToDevice(const DcState& s, POINT p);
POINT ToLogical(const DcState& s, POINT p);
int RoundDiv(std::int64_t num, std::int64_t den);
// A logical width as device pixels along x (pens).
int WidthToDevice(const DcState& s, int width);
RECT RectToDevice(const DcState& s, int left, int top, int right, int bottom);

// The device area a DC can draw in, before its clip region.
Rects DeviceArea(const Dc* dc);
Rects EffectiveClip(const Dc* dc);

std::uint32_t ColorToPixel(COLORREF c, bool mono);
// The same, with a palette index taken from the palette selected in dc.
std::uint32_t DcColor(const Dc* dc, COLORREF c, bool mono);
// Entry index of the palette selected in dc, when dc has one of its own
// (not the default palette); an index past its end takes entry 0.
bool DcPaletteEntry(const Dc* dc, unsigned index, std::uint32_t& pixel);
// The default palette (a stock object), made with the other stock objects.
HPALETTE NewDefaultPalette();
COLORREF PixelToColor(std::uint32_t p);

// Pixel access to a DC's target for one drawing call.
class Canvas {
 public:
  explicit Canvas(Dc* dc);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  bool ok() const { return px_ != nullptr || sink_ != nullptr; }
  bool pixels() const { return px_ != nullptr; }
  VectorSink* sink() const { return sink_; }
  bool mono() const { return mono_; }
  int ox() const { return ox_; }
  int oy() const { return oy_; }
  int width() const { return width_; }
  int height() const { return height_; }
  std::uint32_t* row(int y) { return px_ + static_cast<std::ptrdiff_t>(y) * stride_; }
  const Rects& clip() const { return clip_; }  // surface pixels
  // The box of the clip in device coordinates.
  RECT seen() const {
    RECT r = RegionBox(clip_);
    return RECT{r.left - ox_, r.top - oy_, r.right - ox_, r.bottom - oy_};
  }

 private:
  cairo_surface_t* surface_ = nullptr;
  VectorSink* sink_ = nullptr;
  std::uint32_t* px_ = nullptr;
  int stride_ = 0;
  int width_ = 0;
  int height_ = 0;
  int ox_ = 0;
  int oy_ = 0;
  bool mono_ = false;
  HDC surfaceDC_ = 0;  // a window's DC: the window manager is told of the drawing
  Rects clip_;
};

// A colour or pattern combined with the destination by a binary raster
// operation.
struct Paint {
  int rop2 = R2_COPYPEN;
  std::uint32_t color = 0;
  bool usePattern = false;
  std::array<std::uint32_t, 64> pattern{};
  std::uint64_t drawn = ~0ull;  // pattern pixels that are painted
  int orgX = 0;  // surface pixels
  int orgY = 0;
};

inline std::uint32_t Rop2(int rop2, std::uint32_t p, std::uint32_t d) {
  unsigned t = static_cast<unsigned>(rop2 - 1) & 15;
  std::uint32_t r = 0;
  if (t & 1) r |= ~p & ~d;
  if (t & 2) r |= ~p & d;
  if (t & 4) r |= p & ~d;
  if (t & 8) r |= p & d;
  return r & 0xFFFFFF;
}
std::uint32_t Rop3(DWORD rop, std::uint32_t p, std::uint32_t s, std::uint32_t d);
inline bool RopUsesSource(DWORD rop) {
  unsigned t = (rop >> 16) & 0xFF;
  return ((t >> 2) & 0x33) != (t & 0x33);
}
inline bool RopUsesPattern(DWORD rop) {
  unsigned t = (rop >> 16) & 0xFF;
  return ((t >> 4) & 0x0F) != (t & 0x0F);
}

// The colour a paint leaves on paper; false when it leaves nothing (the
// inverting and no-op operations).
bool PaperColor(const Paint& paint, std::uint32_t& color);

// Spans in device coordinates, clipped and painted.
void PaintSpans(Canvas& c, const Paint& paint, const Spans& spans);
void PaintRect(Canvas& c, const Paint& paint, const RECT& deviceRect);
bool PenPaint(const Dc* dc, const Canvas& c, Paint& paint);
// forBlit: hatch gaps take the background colour whatever the mode.
bool BrushPaint(const Dc* dc, const Canvas& c, HBRUSH brush, Paint& paint, bool forBlit);

// 1-pixel lines with the pen's style, last point excluded; limit (when
// given) is the part of the device seen.
void LineSpans(const Dc* dc, POINT a, POINT b, Spans& on, Spans& gaps, int& styleStep, const RECT* limit);

}  // namespace gdi
