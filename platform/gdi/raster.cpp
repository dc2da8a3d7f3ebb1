// Raster operations on the pixels themselves: spans painted through a
// binary operation, and the ternary operations of the block transfers.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "gdi/gdi_internal.h"
#include "gdi/metarecords.h"

namespace gdi {
namespace {

// Paints spans and rectangles through a binary raster operation, and copies, stretches and scrolls
// pixels between DCs. Painting runs from PaintSpans or PaintRect through the clip rectangles down
// to ApplyRun, which needs x0 and x1 already clipped. Surface coordinates, used by rows and clip,
// are device coordinates plus ox() and oy(). A canvas with a sink stands for paper and receives
// regions or images instead of pixel writes. Blit trims the transfer to its visible box, then
// copies rows directly or lets GatherSource collect the source before the pixels are combined.
void ApplyRun(Canvas& c, const Paint& paint, int y, int x0, int x1) {
  std::uint32_t* row = c.row(y);
  if (!paint.usePattern) {
    std::uint32_t p = paint.color;
    switch (paint.rop2) {
      case R2_COPYPEN:
        std::fill(row + x0, row + x1, p);
        return;
      case R2_NOP:
        return;
      case R2_NOT:
        for (int x = x0; x < x1; ++x) row[x] = ~row[x] & 0xFFFFFF;
        return;
      case R2_XORPEN:
        for (int x = x0; x < x1; ++x) row[x] = (row[x] ^ p) & 0xFFFFFF;
        return;
      default:
        for (int x = x0; x < x1; ++x) row[x] = Rop2(paint.rop2, p, row[x]);
        return;
    }
  }
  // The mask wraps negative distances as well: one row above the origin, -1 & 7 gives tile row 7.
  int py = ((y - paint.orgY) & 7) * 8;
  for (int x = x0; x < x1; ++x) {
    int i = py + ((x - paint.orgX) & 7);
    // A cell whose bit is off leaves the pixel alone, which is how a transparent hatch shows what
    // lies beneath.
    if (!((paint.drawn >> i) & 1)) continue;
    row[x] = Rop2(paint.rop2, paint.pattern[i], row[x]);
  }
}

// A run that crosses several clip rectangles is painted in pieces. This relies on the rectangles
// not overlapping, since a pixel painted twice under R2_XORPEN would return to its old value.
void ClipRun(Canvas& c, const Paint& paint, int y, int x0, int x1) {
  for (const RECT& q : c.clip()) {
    if (y < q.top) break;  // bands are sorted by top
    if (y >= q.bottom) continue;
    int a = std::max(x0, q.left);
    int b = std::min(x1, q.right);
    if (a < b) ApplyRun(c, paint, y, a, b);
  }
}

}  // namespace

// Works on the 24 colour bits of a pixel in parallel. The named operations are shortcuts; any
// other code is worked out from its truth table.
std::uint32_t Rop3(DWORD rop, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  switch (rop) {
    case SRCCOPY: return s;
    case PATCOPY: return p;
    case BLACKNESS: return 0;
    case WHITENESS: return 0xFFFFFF;
    case DSTINVERT: return ~d & 0xFFFFFF;
    case PATINVERT: return (p ^ d) & 0xFFFFFF;
    case SRCINVERT: return (s ^ d) & 0xFFFFFF;
    case SRCAND: return s & d;
    case SRCPAINT: return s | d;
    default: break;
  }
  // Bits 16 to 23 of the code are the truth table, indexed by pattern * 4 + source * 2 +
  // destination. For 0x00C000CA the byte is 0xC0, so bits 6 and 7 are set: both want pattern and
  // source, with the destination either way, which makes p & s.
  unsigned t = (rop >> 16) & 0xFF;
  std::uint32_t r = 0;
  for (unsigned i = 0; i < 8; ++i) {
    if (!((t >> i) & 1)) continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  // The complements above also set the top byte, so it is cleared here.
  return r & 0xFFFFFF;
}

// Finds one colour to stand for a paint on paper, where the pixels beneath cannot be combined
// with. False means that nothing is to be printed.
bool PaperColor(const Paint& paint, std::uint32_t& color) {
  switch (paint.rop2) {
    // These leave the destination alone or only invert it, with or without a colour, so they have
    // no colour of their own to print.
    case R2_NOP:
    case R2_NOT:
    case R2_XORPEN:
    case R2_NOTXORPEN:
      return false;
    case R2_BLACK:
      color = 0;
      return true;
    case R2_WHITE:
      color = 0xFFFFFF;
      return true;
    default:
      break;
  }
  if (!paint.usePattern) {
    color = paint.color;
    return true;
  }
  // A pattern on paper: its average colour.
  unsigned r = 0, g = 0, b = 0, n = 0;
  // Only drawn cells count. An opaque horizontal hatch, black on white, has 8 black and 56 white
  // cells, giving 56 * 255 / 64 = 223 in each channel.
  for (int i = 0; i < 64; ++i) {
    if (!((paint.drawn >> i) & 1)) continue;
    r += (paint.pattern[i] >> 16) & 255;
    g += (paint.pattern[i] >> 8) & 255;
    b += paint.pattern[i] & 255;
    ++n;
  }
  // With no cell drawn there is nothing to print, and the division below would be by zero.
  if (n == 0) return false;
  color = ((r / n) << 16) | ((g / n) << 8) | (b / n);
  return true;
}

namespace {

void SinkRects(Canvas& c, const Paint& paint, Rects rects) {
  std::uint32_t color;
  // PaperColor is asked for patterns too, although PatternFill does not take the colour: its false
  // result filters out the operations that print nothing.
  if (rects.empty() || !PaperColor(paint, color)) return;
  rects = RegionCombine(rects, c.clip(), RGN_AND);
  if (rects.empty()) return;
  // A pattern goes on paper as itself, in device pixels, unless the
  // operation paints black or white whatever the pattern.
  if (paint.usePattern && paint.rop2 != R2_BLACK && paint.rop2 != R2_WHITE) {
    c.sink()->PatternFill(rects, paint.pattern, paint.drawn, paint.orgX, paint.orgY);
  } else {
    c.sink()->FillRects(rects, color);
  }
}

}  // namespace

// Spans come in device coordinates with x1 exclusive. The sink gets them joined into a region,
// while pixels are written span by span after the shift to surface coordinates.
void PaintSpans(Canvas& c, const Paint& paint, const Spans& spans) {
  if (c.sink()) {
    SinkRects(c, paint, RegionFromSpans(spans));
    return;
  }
  for (const Span& s : spans) {
    if (s.x0 < s.x1) ClipRun(c, paint, s.y + c.oy(), s.x0 + c.ox(), s.x1 + c.ox());
  }
}

void PaintRect(Canvas& c, const Paint& paint, const RECT& r) {
  if (c.sink()) {
    SinkRects(c, paint, RegionFromRect(r.left, r.top, r.right, r.bottom));
    return;
  }
  int l = r.left + c.ox(), t = r.top + c.oy(), rr = r.right + c.ox(), b = r.bottom + c.oy();
  for (const RECT& q : c.clip()) {
    int y0 = std::max(t, q.top), y1 = std::min(b, q.bottom);
    int x0 = std::max(l, q.left), x1 = std::min(rr, q.right);
    // An x range left empty by the clip skips all the rows.
    for (int y = y0; y < y1 && x0 < x1; ++y) ApplyRun(c, paint, y, x0, x1);
  }
}

// False tells the caller that there is nothing to draw with: no pen, or one of style PS_NULL.
bool PenPaint(const Dc* dc, const Canvas& c, Paint& paint) {
  const Pen* pen = HandleObject<Pen>(dc->s.pen, HandleKind::Pen);
  if (!pen || pen->lp.lopnStyle == PS_NULL) return false;
  paint = Paint{};
  paint.rop2 = dc->s.rop2;
  paint.color = DcColor(dc, pen->lp.lopnColor, c.mono());
  return true;
}

// Turns a brush into a Paint for this DC and canvas. Colours are resolved at each call, so a
// change of text colour, background or palette shows in the next paint. False means no brush, or a
// hollow one.
bool BrushPaint(const Dc* dc, const Canvas& c, HBRUSH brush, Paint& paint, bool forBlit) {
  const Brush* b = HandleObject<Brush>(brush, HandleKind::Brush);
  if (!b || b->style == BS_NULL) return false;
  paint = Paint{};
  paint.rop2 = dc->s.rop2;
  // The origin is moved to surface coordinates because ApplyRun and Blit subtract it from surface
  // positions.
  paint.orgX = dc->s.brushOrg.x + c.ox();
  paint.orgY = dc->s.brushOrg.y + c.oy();
  bool mono = c.mono();
  switch (b->style) {
    case BS_SOLID:
      paint.color = DcColor(dc, b->color, mono);
      return true;
    case BS_HATCHED: {
      paint.usePattern = true;
      std::uint32_t line = DcColor(dc, b->color, mono);
      std::uint32_t gap = DcColor(dc, dc->s.bkColor, mono);
      // Between hatch lines the background colour is painted in OPAQUE mode and for blits;
      // otherwise those cells stay out of drawn and the destination shows through.
      bool gaps = forBlit || dc->s.bkMode == OPAQUE;
      paint.drawn = 0;
      for (int i = 0; i < 64; ++i) {
        bool on = b->pattern[i] != 0;
        paint.pattern[i] = on ? line : gap;
        if (on || gaps) paint.drawn |= 1ull << i;
      }
      return true;
    }
    default: {
      paint.usePattern = true;
      // A monochrome pattern: 0 bits take the text colour, 1 bits the
      // background colour.
      std::uint32_t fore = DcColor(dc, dc->s.textColor, mono);
      std::uint32_t back = DcColor(dc, dc->s.bkColor, mono);
      for (int i = 0; i < 64; ++i) {
        std::uint32_t p = b->pattern[i];
        if (b->monoPattern) {
          paint.pattern[i] = p ? back : fore;
        } else {
          // On a monochrome canvas each colour of the pattern is reduced to black or white.
          paint.pattern[i] = mono ? ColorToPixel(PixelToColor(p), true) : p;
        }
      }
      return true;
    }
  }
}

}  // namespace gdi

using namespace gdi;

namespace {

// One entry for each destination pixel of the window, row by row. Where valid is 0 the source had
// no pixel to give, and the destination must be left as it is.
struct Source {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> px;
  std::vector<std::uint8_t> valid;
};

// The source pixels that land on each destination pixel of the part win
// (relative to the destination's box) that can be seen, converted to the
// destination's format.
bool GatherSource(Dc* dst, bool dstMono, Dc* src, POINT s0, POINT s1, int dw, int dh, const RECT& win,
                  Source& out) {
  Canvas sc(src);
  if (!sc.pixels()) return false;
  int sw = s1.x - s0.x, sh = s1.y - s0.y;
  int adw = std::abs(dw), adh = std::abs(dh), asw = std::abs(sw), ash = std::abs(sh);
  out.width = win.right - win.left;
  out.height = win.bottom - win.top;
  out.px.assign(static_cast<size_t>(out.width) * out.height, 0);
  out.valid.assign(static_cast<size_t>(out.width) * out.height, 0);
  // An empty source is no failure: every pixel stays invalid and nothing gets copied.
  if (asw == 0 || ash == 0) return true;
  int mode = dst->s.stretchMode;
  // These two modes merge all the source pixels that fall on one destination pixel; the others
  // pick a single one.
  bool combine = (mode == BLACKONWHITE || mode == WHITEONBLACK);
  bool srcMono = sc.mono();
  std::uint32_t fore = DcColor(dst, dst->s.textColor, dstMono);
  std::uint32_t back = DcColor(dst, dst->s.bkColor, dstMono);
  // Resolved as a full colour because it is compared with the pixels of a colour source.
  std::uint32_t srcBack = DcColor(src, src->s.bkColor, false);

  // Source pixel ranges along each axis, for destination pixel t counted
  // from the destination's starting corner.
  auto range = [](int t, int ad, int as, int& k0, int& k1, bool comb) {
    if (comb && as > ad) {
      k0 = static_cast<int>(static_cast<long long>(t) * as / ad);
      k1 = std::max(k0 + 1, static_cast<int>(static_cast<long long>(t + 1) * as / ad));
    } else {
      k0 = static_cast<int>((2ll * t + 1) * as / (2ll * ad));
      k1 = k0 + 1;
    }
  };
  // A negative extent runs leftwards or upwards from the origin: origin 10 with extent -4 reads
  // pixels 9, 8, 7 and 6.
  auto srcCoord = [](int origin, int extent, int k) { return extent > 0 ? origin + k : origin - 1 - k; };

  // One source pixel to each destination pixel, neither turned: whole rows
  // at a time (the same pixels the general walk below takes).
  if (asw == adw && ash == adh && sw > 0 && sh > 0 && dw > 0 && dh > 0 && srcMono == dstMono) {
    for (int j = win.top; j < win.bottom; ++j) {
      int sy = s0.y + j + sc.oy();
      if (sy < 0 || sy >= sc.height()) continue;
      const std::uint32_t* row = sc.row(sy);
      // Columns are limited to those the source surface has. If the source starts at -3, the first
      // three columns stay invalid.
      int i0 = std::max(win.left, -(s0.x + sc.ox())), i1 = std::min(win.right, sc.width() - (s0.x + sc.ox()));
      size_t at = static_cast<size_t>(j - win.top) * out.width;
      for (int i = i0; i < i1; ++i) {
        out.px[at + (i - win.left)] = row[s0.x + i + sc.ox()] & 0xFFFFFF;
        out.valid[at + (i - win.left)] = 1;
      }
    }
    return true;
  }

  for (int j = win.top; j < win.bottom; ++j) {
    // A negative height mirrors the picture: with a height of 4, box row 0 is row 3 counted from
    // the starting corner.
    int tj = dh > 0 ? j : adh - 1 - j;
    int ky0, ky1;
    range(tj, adh, ash, ky0, ky1, combine);
    for (int i = win.left; i < win.right; ++i) {
      int ti = dw > 0 ? i : adw - 1 - i;
      int kx0, kx1;
      range(ti, adw, asw, kx0, kx1, combine);
      bool any = false;
      std::uint32_t acc = mode == WHITEONBLACK ? 0 : 0xFFFFFF;
      for (int ky = ky0; ky < ky1; ++ky) {
        int sy = srcCoord(s0.y, sh, ky) + sc.oy();
        if (sy < 0 || sy >= sc.height()) continue;
        const std::uint32_t* row = sc.row(sy);
        for (int kx = kx0; kx < kx1; ++kx) {
          int sx = srcCoord(s0.x, sw, kx) + sc.ox();
          if (sx < 0 || sx >= sc.width()) continue;
          std::uint32_t p = row[sx] & 0xFFFFFF;
          // The first pixel found starts the accumulator. Later ones are merged with OR for
          // WHITEONBLACK, which keeps white, or with AND, which keeps black.
          if (!any) {
            acc = p;
            any = true;
          } else if (mode == WHITEONBLACK) {
            acc |= p;
          } else {
            acc &= p;
          }
        }
      }
      if (!any) continue;
      std::uint32_t p = acc;
      // From monochrome to colour, 0 bits take the destination's text colour and 1 bits its
      // background colour. The other way, pixels equal to the source DC's background become white
      // and the rest black.
      if (srcMono && !dstMono) {
        p = p ? back : fore;
      } else if (!srcMono && dstMono) {
        p = p == srcBack ? 0xFFFFFFu : 0u;
      }
      size_t at = static_cast<size_t>(j - win.top) * out.width + (i - win.left);
      out.px[at] = p;
      out.valid[at] = 1;
    }
  }
  return true;
}

// One source pixel to each destination pixel, copied: straight from the
// source's rows into the destination's, the pixels GatherSource and the
// copy in Blit give in two passes over two buffers. False (nothing done)
// when the transfer is not of that kind, or the source is the destination's
// own surface: that copy must read everything before it writes.
bool CopyOneToOne(Canvas& c, Dc* src, POINT s0, POINT s1, int dw, int dh, const RECT& full, const RECT& box) {
  // Mirrored transfers are refused as well, because dw and dh must be positive.
  if (s1.x - s0.x != dw || s1.y - s0.y != dh || dw <= 0 || dh <= 0 || !c.pixels()) return false;
  Canvas sc(src);
  // Two canvases that share row 0 share one surface, and this direct copy could then overwrite
  // pixels it has still to read.
  if (!sc.pixels() || sc.mono() != c.mono() || sc.row(0) == c.row(0)) return false;
  // Destination surface pixel (xx, yy) takes source surface pixel
  // (xx + offX, yy + offY), where the source has one.
  int offX = s0.x + sc.ox() - full.left - c.ox(), offY = s0.y + sc.oy() - full.top - c.oy();
  int l = box.left + c.ox(), t = box.top + c.oy(), r = box.right + c.ox(), b = box.bottom + c.oy();
  for (const RECT& q : c.clip()) {
    // The terms with offY and offX keep the read inside the source surface: with offX = -5,
    // destination column 5 is the first that has a source pixel, column 0.
    int y0 = std::max({t, q.top, -offY}), y1 = std::min({b, q.bottom, sc.height() - offY});
    int x0 = std::max({l, q.left, -offX}), x1 = std::min({r, q.right, sc.width() - offX});
    for (int yy = y0; yy < y1 && x0 < x1; ++yy) {
      const std::uint32_t* from = sc.row(yy + offY) + offX;
      std::uint32_t* to = c.row(yy);
      for (int xx = x0; xx < x1; ++xx) to[xx] = from[xx] & 0xFFFFFF;
    }
  }
  return true;
}

// On paper the source goes as an image over the destination's visible
// part, with no more pixels than the source has along each axis (an
// enlarged picture is stretched by the page, not gathered at the
// printer's resolution) and none outside the clip.
BOOL ImageToSink(Canvas& c, Dc* dst, Dc* src, int xSrc, int ySrc, int widthSrc, int heightSrc, int dw, int dh,
                 const RECT& full, const RECT& box) {
  // The source rectangle goes through the source DC's own mapping, which may differ from the
  // destination's.
  POINT s0 = ToDevice(src->s, POINT{xSrc, ySrc});
  POINT s1 = ToDevice(src->s, POINT{xSrc + widthSrc, ySrc + heightSrc});
  long long adw = std::abs(dw), adh = std::abs(dh);
  // A picture 100 pixels wide printed 1000 wide is gathered as 100 cells; one of 3000 pixels is
  // reduced to 1000. At least one cell remains even for an empty source.
  long long gw = std::min<long long>(adw, std::max(1, std::abs(s1.x - s0.x)));
  long long gh = std::min<long long>(adh, std::max(1, std::abs(s1.y - s0.y)));
  // The cells of a gw x gh grid over full that the visible box meets; cell
  // k runs from full's left + k * adw / gw.
  auto first = [](long long from, long long ad, long long g) { return from * g / ad; };
  auto past = [](long long to, long long ad, long long g) { return (to * g + ad - 1) / ad; };
  // The start rounds down and the end up, so cells cut by the box are included. With adw 1000, gw
  // 100 and a box from 15 to 42, cells 1 to 4 are taken, covering 10 to 50.
  long long cx0 = first(box.left - full.left, adw, gw), cx1 = past(box.right - full.left, adw, gw);
  long long cy0 = first(box.top - full.top, adh, gh), cy1 = past(box.bottom - full.top, adh, gh);
  if (cx0 >= cx1 || cy0 >= cy1) return TRUE;
  if ((cx1 - cx0) * (cy1 - cy0) > (64ll << 20)) return FALSE;
  RECT cells{static_cast<int>(cx0), static_cast<int>(cy0), static_cast<int>(cx1), static_cast<int>(cy1)};
  Source s;
  // The grid size keeps the signs of dw and dh, so mirrored output stays mirrored.
  if (!GatherSource(dst, c.mono(), src, s0, s1, dw > 0 ? static_cast<int>(gw) : -static_cast<int>(gw),
                    dh > 0 ? static_cast<int>(gh) : -static_cast<int>(gh), cells, s))
    return FALSE;
  auto edgeX = [&](long long k) { return static_cast<int>(full.left + k * adw / gw); };
  auto edgeY = [&](long long k) { return static_cast<int>(full.top + k * adh / gh); };
  RECT area{edgeX(cx0), edgeY(cy0), edgeX(cx1), edgeY(cy1)};
  // A cell is drawn when its centre is visible.
  Rects inside = RegionCombine(RegionFromRect(box.left, box.top, box.right, box.bottom), c.clip(), RGN_AND);
  for (size_t k = 0; k < s.valid.size(); ++k) {
    if (!s.valid[k]) continue;
    long long i = cx0 + static_cast<long long>(k % static_cast<size_t>(s.width));
    long long j = cy0 + static_cast<long long>(k / static_cast<size_t>(s.width));
    // The box from 15 to 42 keeps cell 1, whose centre is 15, and drops cell 4, whose centre is
    // 45.
    int px = static_cast<int>(full.left + ((2 * i + 1) * adw) / (2 * gw));
    int py = static_cast<int>(full.top + ((2 * j + 1) * adh) / (2 * gh));
    if (!RegionContains(inside, px, py)) s.valid[k] = 0;
  }
  c.sink()->Image(area, s.width, s.px, s.valid);
  return TRUE;
}

// Does the work of PatBlt, BitBlt and StretchBlt. An empty or wholly hidden destination counts as
// success, while a missing DC, or a missing source for an operation that needs one, gives FALSE.
BOOL Blit(HDC hdc, int x, int y, int width, int height, HDC hsrc, int xSrc, int ySrc, int widthSrc,
          int heightSrc, DWORD rop) {
  Dc* dst = DcGet(hdc);
  if (!dst) return FALSE;
  if (IsMeta(dst)) {
    Dc* src = RopUsesSource(rop) ? DcGet(hsrc) : nullptr;
    if (RopUsesSource(rop) && !src) return FALSE;
    return MetaBlit(dst, x, y, width, height, src, xSrc, ySrc, widthSrc, heightSrc, rop) ? TRUE : FALSE;
  }
  bool usesSource = RopUsesSource(rop);
  bool usesPattern = RopUsesPattern(rop);
  Dc* src = nullptr;
  if (usesSource) {
    src = DcGet(hsrc);
    if (!src) return FALSE;
  }
  Canvas c(dst);
  if (!c.ok()) return FALSE;
  POINT p0 = ToDevice(dst->s, POINT{x, y});
  POINT p1 = ToDevice(dst->s, POINT{x + width, y + height});
  // The signs are kept: a negative extent means that the picture is mirrored on that axis.
  int dw = p1.x - p0.x, dh = p1.y - p0.y;
  if (dw == 0 || dh == 0) return TRUE;
  RECT full{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::max(p0.x, p1.x), std::max(p0.y, p1.y)};
  // Only the part that can be seen is worked on: a large picture far
  // beyond the window costs nothing.
  RECT seen = RegionBox(c.clip());
  // The clip is in surface coordinates and full in device coordinates, so the offsets are taken
  // off before the two are compared.
  seen.left -= c.ox();
  seen.right -= c.ox();
  seen.top -= c.oy();
  seen.bottom -= c.oy();
  RECT box{std::max(full.left, seen.left), std::max(full.top, seen.top), std::min(full.right, seen.right),
           std::min(full.bottom, seen.bottom)};
  if (box.left >= box.right || box.top >= box.bottom) return TRUE;
  Paint pattern;
  if (usesPattern && !BrushPaint(dst, c, dst->s.brush, pattern, true)) return TRUE;  // hollow brush
  if (usesSource && c.sink()) return ImageToSink(c, dst, src, xSrc, ySrc, widthSrc, heightSrc, dw, dh, full, box);
  // Limits the buffers that GatherSource allocates to 64 Mi pixels of the visible box, not of the
  // whole picture.
  if (static_cast<long long>(box.right - box.left) * (box.bottom - box.top) > (64ll << 20)) return FALSE;
  // The window counts from full's corner, so stretching still follows the whole picture when only
  // part of it is visible.
  RECT win{box.left - full.left, box.top - full.top, box.right - full.left, box.bottom - full.top};

  Source s;
  if (usesSource) {
    POINT s0 = ToDevice(src->s, POINT{xSrc, ySrc});
    POINT s1 = ToDevice(src->s, POINT{xSrc + widthSrc, ySrc + heightSrc});
    // The direct copy comes first and declines what it cannot do, such as a copy within one
    // surface. GatherSource then reads everything into its own buffer before any pixel is written.
    if (rop == SRCCOPY && !c.sink() && CopyOneToOne(c, src, s0, s1, dw, dh, full, box)) return TRUE;
    if (!GatherSource(dst, c.mono(), src, s0, s1, dw, dh, win, s)) return FALSE;
  }

  if (c.sink()) {
    // On paper a pattern is a fill; what only inverts leaves nothing.
    if (rop == BLACKNESS || rop == WHITENESS) {
      Paint solid;
      solid.color = rop == BLACKNESS ? 0 : 0xFFFFFF;
      PaintRect(c, solid, box);
    } else if (usesPattern && rop == PATCOPY) {
      pattern.rop2 = R2_COPYPEN;
      PaintRect(c, pattern, box);
    }
    return TRUE;
  }
  // The gathered window starts at the box's corner, so (l, t) matches entry 0 of s.px and the
  // loops index it with xx - l and yy - t.
  int l = box.left + c.ox(), t = box.top + c.oy(), r = box.right + c.ox(), b = box.bottom + c.oy();
  for (const RECT& q : c.clip()) {
    int y0 = std::max(t, q.top), y1 = std::min(b, q.bottom);
    int x0 = std::max(l, q.left), x1 = std::min(r, q.right);
    if (x0 >= x1) continue;
    if (rop == SRCCOPY) {
      for (int yy = y0; yy < y1; ++yy) {
        std::uint32_t* row = c.row(yy);
        size_t at = static_cast<size_t>(yy - t) * s.width;
        const std::uint32_t* sp = s.px.data() + at;
        const std::uint8_t* sv = s.valid.data() + at;
        for (int xx = x0; xx < x1; ++xx)
          if (sv[xx - l]) row[xx] = sp[xx - l];
      }
      continue;
    }
    for (int yy = y0; yy < y1; ++yy) {
      std::uint32_t* row = c.row(yy);
      int py = ((yy - pattern.orgY) & 7) * 8;
      for (int xx = x0; xx < x1; ++xx) {
        std::uint32_t sp = 0;
        if (usesSource) {
          size_t at = static_cast<size_t>(yy - t) * s.width + (xx - l);
          // No source pixel here, so the destination keeps its own.
          if (!s.valid[at]) continue;
          sp = s.px[at];
        }
        std::uint32_t pp = 0;
        if (usesPattern) {
          pp = pattern.usePattern ? pattern.pattern[py + ((xx - pattern.orgX) & 7)] : pattern.color;
        }
        row[xx] = Rop3(rop, pp, sp, row[xx] & 0xFFFFFF);
      }
    }
  }
  return TRUE;
}

}  // namespace

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  // An operation that needs a source is refused, since no source DC is passed on.
  if (RopUsesSource(rop)) return FALSE;
  return Blit(hdc, x, y, width, height, 0, 0, 0, 0, 0, rop);
}

BOOL BitBlt(HDC hdc, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
  // Both sizes are the same in logical units; the pixels are still stretched if the two DCs map
  // them differently.
  return Blit(hdc, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

BOOL StretchBlt(HDC hdc, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                int widthSrc, int heightSrc, DWORD rop) {
  return Blit(hdc, x, y, width, height, src, xSrc, ySrc, widthSrc, heightSrc, rop);
}

BOOL ScrollDC(HDC hdc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
              RECT* updateRect) {
  Dc* dc = DcGet(hdc);
  if (!dc) return FALSE;
  Canvas c(dc);
  if (!c.pixels()) return FALSE;
  // Everything here is in device coordinates.
  Rects visible = EffectiveClip(dc);
  Rects area = visible;
  if (scroll) {
    RECT r = RectToDevice(dc->s, scroll->left, scroll->top, scroll->right, scroll->bottom);
    // The scroll rectangle bounds what moves, and the clip rectangle below bounds where pixels may
    // be read or written.
    area = RegionCombine(area, RegionFromRect(r.left, r.top, r.right, r.bottom), RGN_AND);
  }
  Rects limit = visible;
  if (clip) {
    RECT r = RectToDevice(dc->s, clip->left, clip->top, clip->right, clip->bottom);
    limit = RegionCombine(limit, RegionFromRect(r.left, r.top, r.right, r.bottom), RGN_AND);
  }
  Rects src = RegionCombine(area, limit, RGN_AND);
  Rects dst = src;
  // The target is the source shifted and cut to the limit again. Scrolling columns 0 to 100 by -10
  // fills 0 to 90, and the strip from 90 to 100 is reported as uncovered.
  RegionOffset(dst, dx, dy);
  dst = RegionCombine(dst, limit, RGN_AND);

  // Copy the moving pixels out first: source and destination overlap.
  RECT box = RegionBox(dst);
  int w = box.right - box.left, h = box.bottom - box.top;
  if (w > 0 && h > 0) {
    std::vector<std::uint32_t> tmp(static_cast<size_t>(w) * h);
    for (const RECT& q : dst) {
      for (int yy = q.top; yy < q.bottom; ++yy) {
        // Each target pixel is fetched from where it stood before the move, hence the subtraction
        // of dy and dx.
        const std::uint32_t* row = c.row(yy - dy + c.oy());
        for (int xx = q.left; xx < q.right; ++xx) {
          tmp[static_cast<size_t>(yy - box.top) * w + (xx - box.left)] = row[xx - dx + c.ox()];
        }
      }
    }
    for (const RECT& q : dst) {
      for (int yy = q.top; yy < q.bottom; ++yy) {
        std::uint32_t* row = c.row(yy + c.oy());
        for (int xx = q.left; xx < q.right; ++xx) {
          row[xx + c.ox()] = tmp[static_cast<size_t>(yy - box.top) * w + (xx - box.left)];
        }
      }
    }
  }
  // What the move uncovered and did not fill must be painted again.
  Rects uncovered = RegionCombine(RegionCombine(area, limit, RGN_AND), dst, RGN_DIFF);
  if (Region* r = HandleObject<Region>(update, HandleKind::Region)) r->rects = uncovered;
  if (updateRect) {
    RECT ub = RegionBox(uncovered);
    // A mapping may flip an axis, so the converted corners are put in order again before they are
    // returned.
    POINT a = ToLogical(dc->s, POINT{ub.left, ub.top});
    POINT b = ToLogical(dc->s, POINT{ub.right, ub.bottom});
    *updateRect = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }
  return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  Dc* dc = DcGet(hdc);
  if (!dc) return 0xFFFFFFFFu;
  if (IsMeta(dc)) {
    // Recorded last argument first, with the colour as two words, low one leading: 0x00123456 goes
    // in as 0x3456, 0x0012, then y and x.
    MetaRecord(dc, META_SETPIXEL, {static_cast<int>(color & 0xFFFF), static_cast<int>(color >> 16), y, x});
    return color;
  }
  Canvas c(dc);
  if (!c.ok()) return 0xFFFFFFFFu;
  POINT p = ToDevice(dc->s, POINT{x, y});
  int sx = p.x + c.ox(), sy = p.y + c.oy();
  // A point outside the clip is reported as 0xFFFFFFFF and nothing is written.
  if (!RegionContains(c.clip(), sx, sy)) return 0xFFFFFFFFu;
  if (c.sink()) {
    Paint dot;
    dot.color = DcColor(dc, color, false);
    PaintRect(c, dot, RECT{p.x, p.y, p.x + 1, p.y + 1});
    return color;
  }
  std::uint32_t px = DcColor(dc, color, c.mono());
  c.row(sy)[sx] = px;
  // Returns the colour really stored, which on a monochrome bitmap may differ from the one asked
  // for.
  return PixelToColor(px);
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  Dc* dc = DcGet(hdc);
  if (!dc) return 0xFFFFFFFFu;
  Canvas c(dc);
  if (!c.pixels()) return 0xFFFFFFFFu;
  POINT p = ToDevice(dc->s, POINT{x, y});
  int sx = p.x + c.ox(), sy = p.y + c.oy();
  // Reading obeys the clip as well, which also keeps the row access below within the visible
  // surface.
  if (!RegionContains(c.clip(), sx, sy)) return 0xFFFFFFFFu;
  return PixelToColor(c.row(sy)[sx]);
}
