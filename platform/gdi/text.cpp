// Text: metrics in logical units, measuring, output at whole device pixels
// with the character extra, justification and kerning, and enumeration.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "gdi/fontface.h"
#include "gdi/gdi_internal.h"
#include "gdi/metarecords.h"
#include "kernel/module_records.h"
#include "platform/dospath.h"

namespace gdi {
namespace {

// LayoutText gives justification to this character and MetricsOf reports it as tmBreakChar. A
// caller that counts breaks by tmBreakChar therefore counts the characters that get stretched.
constexpr BYTE kBreakChar = ' ';

// Converts a length, not a position: no origin is added, and the absolute extents keep the sign of
// the length even where the axis runs backwards. The product is taken in 64 bits before the
// division. With a window extent of 100 and a viewport extent of 200, 5 logical units become 10
// pixels. The window extent must not be 0.
int XToDevice(const DcState& s, int logical) {
  return RoundDiv(static_cast<std::int64_t>(logical) * std::abs(s.vpExt.x), std::abs(s.winExt.x));
}

// The inverse of XToDevice, with the extents exchanged, so here it is the viewport extent that
// must not be 0. Both directions round, so a round trip need not return the starting value.
int XToLogical(const DcState& s, int device) {
  return RoundDiv(static_cast<std::int64_t>(device) * std::abs(s.winExt.x), std::abs(s.vpExt.x));
}

int YToLogical(const DcState& s, int device) {
  return RoundDiv(static_cast<std::int64_t>(device) * std::abs(s.winExt.y), std::abs(s.vpExt.y));
}

// One step of the justification: the extra's share for one more break,
// the remainder spread by an error term that carries over.
int JustifyStep(Justification& j, int extraDevice) {
  // With no breaks set there is nothing to share out, and the divisions below would divide by
  // zero.
  if (j.count <= 0) return 0;
  int q = extraDevice / j.count;
  int r = std::abs(extraDevice % j.count);
  j.error += r;
  // An extra of 10 over 3 breaks gives q = 3 and r = 1. The error runs 1, 2, 3, so the steps are
  // 3, 3 and 4, which add up to 10. For an extra of -10 the correction is -1 and the steps are -3,
  // -3 and -4.
  if (j.error >= j.count) {
    j.error -= j.count;
    q += extraDevice < 0 ? -1 : 1;
  }
  return q;
}

struct Layout {
  std::vector<int> origin;  // of each glyph, from the start, device pixels
  int width = 0;            // advance of the whole string, no overhang
};

// Positions are kept within a billion pixels each way: a damaged extra
// or mapping cannot make them overflow.
int Bounded(long long v) {
  constexpr long long kFar = 1ll << 30;
  return static_cast<int>(std::clamp(v, -kFar, kFar));
}

// Places n glyphs, where n must not be negative. With dx the caller's logical distances decide;
// without it the font's own device advances do, together with extra, kerning and justification.
// The error term in just is advanced for each break met, so the caller chooses whether to pass the
// DC's own or a copy. The dx path leaves it alone.
Layout LayoutText(const Dc* dc, RealFont* f, const BYTE* s, int n, const int* dx, Justification& just) {
  Layout out;
  out.origin.resize(static_cast<size_t>(n));
  const DcState& st = dc->s;
  if (dx) {
    // Positions summed in logical units and converted as a whole, so that
    // rounding never accumulates.
    long long pos = 0;
    for (int i = 0; i < n; ++i) {
      // At three logical units to the pixel and a dx of 4, three glyphs end at 12 / 3 = 4 pixels.
      // Converting each distance by itself would give 1 + 1 + 1 = 3.
      out.origin[static_cast<size_t>(i)] = XToDevice(st, Bounded(pos));
      pos += static_cast<long long>(dx[i]) + st.charExtra;
    }
    out.width = XToDevice(st, Bounded(pos));
    return out;
  }
  // The character extra is converted once, so each glyph gets the same whole number of pixels.
  long long extra = XToDevice(st, st.charExtra);
  int justExtra = XToDevice(st, st.just.extra);
  long long x = 0;
  for (int i = 0; i < n; ++i) {
    out.origin[static_cast<size_t>(i)] = Bounded(x);
    BYTE c = s[i];
    x += f->advance[c] + extra;
    // Kerning is added in device pixels and needs a following character, so the last glyph gets
    // none.
    if (dc->pairKerning && i + 1 < n) x += KernBetween(f, c, s[i + 1]);
    // The share goes in after the space, so it moves the glyphs that follow and counts in the
    // width even when the space ends the string.
    if (c == kBreakChar) x += JustifyStep(just, justExtra);
    x = Bounded(x);
  }
  out.width = Bounded(x);
  return out;
}

// Only the part of the glyph inside seen (the clip's box, outside which
// nothing is painted): a glyph far bigger than the device costs no more
// than the device.
void AddGlyphSpans(const Glyph& g, int ox, int oy, const RECT& seen, Spans& spans) {
  // The seen box is moved into the glyph's own coordinates and cut to the bitmap. If the two do
  // not meet, top >= bottom or left >= right, and the loops add nothing.
  int top = std::max(0, seen.top - oy), bottom = std::min(g.rows, seen.bottom - oy);
  int left = std::max(0, seen.left - ox), right = std::min(g.width, seen.right - ox);
  for (int y = top; y < bottom; ++y) {
    const BYTE* row = g.bits.data() + static_cast<std::ptrdiff_t>(y) * g.pitch;
    int x = left;
    while (x < right) {
      while (x < right && !(row[x / 8] & (0x80 >> (x % 8)))) ++x;
      // The leftmost pixel is the high bit of a byte. A row byte of 0x3C in an 8 pixel glyph gives
      // one run with start = 2 and x = 6; the end is exclusive.
      int start = x;
      while (x < right && (row[x / 8] & (0x80 >> (x % 8)))) ++x;
      if (x > start) spans.push_back(Span{oy + y, ox + start, ox + x});
    }
  }
}

// Cuts spans to a rectangle whose right and bottom edges lie outside it, as with the spans' own
// x1. Spans left empty are dropped.
Spans ClipSpans(const Spans& in, const RECT& r) {
  Spans out;
  for (const Span& s : in) {
    if (s.y < r.top || s.y >= r.bottom) continue;
    int a = std::max(s.x0, r.left), b = std::min(s.x1, r.right);
    if (a < b) out.push_back(Span{s.y, a, b});
  }
  return out;
}

// Builds tmPitchAndFamily. The low bits of the entry cannot be copied over: FIXED_PITCH is 1
// there, while bit 0 of the metric means the opposite. Only the family in the high four bits
// passes through unchanged.
int PitchAndFamilyBits(const RealFont* f) {
  bool fixed = (f->entry.pitchFamily & 3) == FIXED_PITCH || (f->face && FT_IS_FIXED_WIDTH(f->face));
  int bits = f->entry.pitchFamily & 0xF0;
  if (!fixed) bits |= 0x01;  // set means variable pitch
  if (f->face && FT_IS_SCALABLE(f->face)) bits |= 0x02 | 0x04;
  if (f->entry.fontType & DEVICE_FONTTYPE_BIT) bits |= 0x08;
  return bits;
}

// Converts the realised font's device measures to logical units under the DC's present mapping, so
// the result holds only until the mapping or font changes.
TEXTMETRIC MetricsOf(const Dc* dc, const RealFont* f) {
  const DcState& s = dc->s;
  auto y = [&](int d) { return static_cast<std::int16_t>(YToLogical(s, d)); };
  auto x = [&](int d) { return static_cast<std::int16_t>(XToLogical(s, d)); };
  TEXTMETRIC tm{};
  tm.tmAscent = y(f->ascent);
  tm.tmDescent = y(f->descent);
  // Summed from the converted parts, so that ascent plus descent equals the height whenever the
  // sum is at least 1. At three pixels to the unit, 13 and 4 pixels become 4 and 1, hence 5, where
  // 17 converted as a whole would give 6.
  tm.tmHeight = static_cast<std::int16_t>(std::max(1, tm.tmAscent + tm.tmDescent));
  tm.tmInternalLeading = y(f->internalLeading);
  tm.tmExternalLeading = y(f->externalLeading);
  // Callers divide by these: never 0.
  tm.tmAveCharWidth = static_cast<std::int16_t>(std::max<int>(1, x(f->avgWidth)));
  tm.tmMaxCharWidth = static_cast<std::int16_t>(std::max<int>(1, x(f->maxWidth)));
  tm.tmWeight = static_cast<std::int16_t>(f->weight);
  // The style flags repeat what was asked for in the LOGFONT, not what the face file says of
  // itself.
  tm.tmItalic = f->request.lfItalic ? 1 : 0;
  tm.tmUnderlined = f->request.lfUnderline ? 1 : 0;
  tm.tmStruckOut = f->request.lfStrikeOut ? 1 : 0;
  tm.tmFirstChar = 32;
  tm.tmLastChar = 255;
  tm.tmDefaultChar = 128;
  tm.tmBreakChar = kBreakChar;
  tm.tmPitchAndFamily = static_cast<BYTE>(PitchAndFamilyBits(f));
  tm.tmCharSet = static_cast<BYTE>(f->entry.charset);
  tm.tmOverhang = x(f->overhang);
  tm.tmDigitizedAspectX = static_cast<std::int16_t>(dc->device.logPixelsX);
  tm.tmDigitizedAspectY = static_cast<std::int16_t>(dc->device.logPixelsY);
  return tm;
}

int FontTypeOf(const FaceEntry& e) {
  int t = 0;
  if (e.fontType & RASTER_FONTTYPE_BIT) t |= RASTER_FONTTYPE;
  if (e.fontType & DEVICE_FONTTYPE_BIT) t |= DEVICE_FONTTYPE;
  if (e.fontType & TRUETYPE_FONTTYPE_BIT) t |= TRUETYPE_FONTTYPE;
  return t;
}

// The arguments of one callback, held by value so that the pointers passed to it do not depend on
// the font or the DC.
struct Enumerated {
  LOGFONT lf;
  TEXTMETRIC tm;
  int type;
};

// Takes the whole list first, so that callbacks may enumerate again.
std::vector<Enumerated> EnumerationList(Dc* dc, LPCSTR face) {
  std::vector<Enumerated> out;
  std::vector<FaceEntry> faces = DeviceFaces(dc->device);
  std::vector<std::string> seen;
  // A device without a usable resolution is taken as 96 dots per inch, so that the default size
  // below does not come out as 0.
  int ppiY = dc->device.logPixelsY > 0 ? dc->device.logPixelsY : 96;
  for (const FaceEntry& e : faces) {
    if (face && *face) {
      if (strcasecmp(e.name.c_str(), face) != 0) continue;
    } else {
      // Without a face name, the first entry of each name stands for the family, and later entries
      // differing only in letter case or style are passed over. An empty name counts as no name.
      bool dup = std::any_of(seen.begin(), seen.end(), [&](const std::string& n) {
        return strcasecmp(n.c_str(), e.name.c_str()) == 0;
      });
      if (dup) continue;
      seen.push_back(e.name);
    }
    // A bitmap face is listed at its strikes, a scalable one at 12 points. At 96 dots per inch
    // that is 12 * 96 / 72 = 16, negative because a negative lfHeight asks for a character height
    // rather than a cell height.
    std::vector<int> sizes = e.bitmap ? e.strikes : std::vector<int>{-RoundDiv(12ll * ppiY, 72)};
    if (!(face && *face) && sizes.size() > 1) sizes.resize(1);
    for (int px : sizes) {
      LOGFONT lf{};
      lf.lfHeight = static_cast<std::int16_t>(px < 0 ? -YToLogical(dc->s, -px) : YToLogical(dc->s, px));
      lf.lfWeight = static_cast<std::int16_t>(e.weight);
      lf.lfItalic = e.italic ? 1 : 0;
      lf.lfCharSet = static_cast<BYTE>(e.charset);
      lf.lfPitchAndFamily = static_cast<BYTE>(e.pitchFamily);
      // The structure was zeroed, so copying at most LF_FACESIZE - 1 characters leaves a
      // terminator even after a long name.
      std::strncpy(lf.lfFaceName, e.name.c_str(), LF_FACESIZE - 1);
      RealFont* f = RealiseLogFont(lf, dc);
      Enumerated item{lf, MetricsOf(dc, f), FontTypeOf(e)};
      // The callback gets the size that was realised, not the one requested above: the full cell
      // height as a positive number, and the average width.
      item.lf.lfHeight = item.tm.tmHeight;
      item.lf.lfWidth = item.tm.tmAveCharWidth;
      item.lf.lfQuality = DRAFT_QUALITY;
      out.push_back(item);
    }
  }
  return out;
}

}  // namespace
}  // namespace gdi

using namespace gdi;

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* metrics) {
  Dc* dc = DcGet(hdc);
  if (!dc || !metrics) return FALSE;
  *metrics = MetricsOf(dc, RealiseFont(dc));
  return TRUE;
}

// Gives the name of the face actually realised, which may differ from the one requested. The size
// includes the terminator but the result does not: "Symbol" into 4 bytes stores "Sym" and returns
// 3.
int GetTextFace(HDC hdc, int size, LPSTR face) {
  Dc* dc = DcGet(hdc);
  if (!dc || !face || size <= 0) return 0;
  const std::string& name = RealiseFont(dc)->entry.name;
  int n = std::min(static_cast<int>(name.size()), size - 1);
  std::memcpy(face, name.data(), static_cast<size_t>(n));
  face[n] = 0;
  return n;
}

// Measures with the same layout as output, then adds the overhang once for the whole string. Width
// goes in the low word and height in the high word, each cut to 16 bits. A null text is accepted
// with a count of 0.
DWORD GetTextExtent(HDC hdc, LPCSTR text, int count) {
  Dc* dc = DcGet(hdc);
  if (!dc || count < 0 || (count > 0 && !text)) return 0;
  RealFont* f = RealiseFont(dc);
  Justification peek = dc->s.just;  // measuring leaves the error term alone
  Layout l = LayoutText(dc, f, reinterpret_cast<const BYTE*>(text), count, nullptr, peek);
  int width = XToLogical(dc->s, l.width + f->overhang);
  int height = YToLogical(dc->s, f->height);
  return MAKELONG(static_cast<WORD>(width), static_cast<WORD>(height));
}

// Fills last - first + 1 entries, starting at widths[0], with plain advances: character extra,
// kerning and overhang are left out. The limit of 255 keeps the index within the single-byte
// codes.
BOOL GetCharWidth(HDC hdc, UINT first, UINT last, int* widths) {
  Dc* dc = DcGet(hdc);
  if (!dc || !widths || first > last || last > 255) return FALSE;
  RealFont* f = RealiseFont(dc);
  for (UINT c = first; c <= last; ++c) widths[c - first] = XToLogical(dc->s, f->advance[c]);
  return TRUE;
}

BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count) {
  // Checked before the cast, which would turn a negative count into a huge unsigned one.
  if (count < 0) return FALSE;
  return ExtTextOut(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

// Draws in a fixed order: background, glyphs, then underline and strike-out, so that the later lie
// over the earlier. Turned text has a branch of its own, which returns before the straight path
// begins.
BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                const int* dx) {
  Dc* dc = DcGet(hdc);
  if (!dc || (count > 0 && !text) || count > 0x7FFF) return FALSE;
  // A metafile DC records the call as given and stops here. No font is realised, and neither the
  // justification error nor the current position moves.
  if (IsMeta(dc)) {
    MetaRecordText(dc, x, y, options, rect, text, count, dx);
    return TRUE;
  }
  Canvas c(dc);
  if (!c.ok()) return FALSE;
  RealFont* f = RealiseFont(dc);
  const BYTE* s = reinterpret_cast<const BYTE*>(text);
  int n = static_cast<int>(count);
  // The DC's own justification is passed, unlike in GetTextExtent, so the error term carries on
  // into the next call. A line written in several pieces thus spreads its remainder as if written
  // in one.
  Layout l = LayoutText(dc, f, s, n, dx, dc->s.just);

  UINT align = static_cast<UINT>(dc->s.textAlign);
  // The current position replaces the caller's x and y, which are then ignored.
  if (align & TA_UPDATECP) {
    x = dc->s.pos.x;
    y = dc->s.pos.y;
  }
  POINT p = ToDevice(dc->s, POINT{x, y});
  int startX = p.x;
  // TA_CENTER contains the TA_RIGHT bit, so it must be compared in full and tested first.
  // TA_BASELINE contains TA_BOTTOM in the same way.
  if ((align & TA_CENTER) == TA_CENTER) {
    startX = p.x - l.width / 2;
  } else if (align & TA_RIGHT) {
    startX = p.x - l.width;
  }
  int escapement = f->request.lfEscapement % 3600;
  // An empty string takes the straight path even when the font is turned, so a call that merely
  // fills an opaque rectangle still works.
  if (escapement != 0 && n > 0) {
    // Rotated text (tenths of a degree, counter-clockwise as seen): glyph
    // origins along the turned baseline, each at a whole pixel.
    double a = escapement * M_PI / 1800.0, ca = std::cos(a), sa = std::sin(a);
    // The offset from the reference point to the start of the baseline, measured along the text
    // and across it. It is turned below; device y grows downwards, hence the minus before sa. At
    // 900 tenths ca is 0 and sa is 1, so the text runs up the device and an ascent of 12 moves the
    // baseline 12 pixels to the right.
    double along = 0, down = f->ascent;
    if ((align & TA_CENTER) == TA_CENTER) along = -l.width / 2.0;
    else if (align & TA_RIGHT) along = -l.width;
    if ((align & TA_BASELINE) == TA_BASELINE) down = 0;
    else if (align & TA_BOTTOM) down = -f->descent;
    double bx = p.x + along * ca + down * sa, by = p.y - along * sa + down * ca;
    bool clipped = (options & ETO_CLIPPED) && rect;
    RECT box{};
    if (rect) box = RectToDevice(dc->s, rect->left, rect->top, rect->right, rect->bottom);
    Rects clip = c.clip();  // surface pixels
    if (clipped) {
      clip = RegionCombine(clip, RegionFromRect(box.left + c.ox(), box.top + c.oy(), box.right + c.ox(),
                                                box.bottom + c.oy()), RGN_AND);
    }
    // The pixels of a box on the turned baseline: along it from a0 to a1,
    // across it (downwards) from d0 to d1, in device pixels whose centres
    // an unturned box of the same numbers would cover.
    RECT seen = c.seen();
    auto turned = [&](double a0, double a1, double d0, double d1) {
      // The corners go round the box in order; otherwise the path would cross itself.
      double corners[4][2] = {{a0, d0}, {a1, d0}, {a1, d1}, {a0, d1}};
      double xs[4], ys[4];
      for (int k = 0; k < 4; ++k) {
        // The added half turns pixel centres into edges. Without a turn, a box from -0.5 to 9.5
        // becomes bx to bx + 10, which covers ten whole pixels.
        xs[k] = bx + corners[k][0] * ca + corners[k][1] * sa + 0.5;
        ys[k] = by - corners[k][0] * sa + corners[k][1] * ca + 0.5;
      }
      RECT bb{static_cast<int>(std::floor(*std::min_element(xs, xs + 4))),
              static_cast<int>(std::floor(*std::min_element(ys, ys + 4))),
              static_cast<int>(std::ceil(*std::max_element(xs, xs + 4))),
              static_cast<int>(std::ceil(*std::max_element(ys, ys + 4)))};
      Spans spans = Rasterise(bb, true, 0, CAIRO_FILL_RULE_WINDING, [&](cairo_t* cr) {
        cairo_move_to(cr, xs[0], ys[0]);
        for (int k = 1; k < 4; ++k) cairo_line_to(cr, xs[k], ys[k]);
        cairo_close_path(cr);
      }, &seen);
      return clipped ? ClipSpans(spans, box) : spans;
    };
    Paint back;
    back.color = DcColor(dc, dc->s.bkColor, c.mono());
    // An opaque rectangle is filled upright as given, whatever the angle, and takes the place of
    // the turned background behind the text.
    if ((options & ETO_OPAQUE) && rect) {
      PaintRect(c, back, box);
    } else if (dc->s.bkMode == OPAQUE) {
      PaintSpans(c, back, turned(-0.5, l.width + f->overhang - 0.5, -f->ascent - 0.5, f->descent - 0.5));
    }
    Paint ink;
    ink.color = DcColor(dc, dc->s.textColor, c.mono());
    if (c.sink()) {
      c.sink()->Text(f, static_cast<int>(std::lround(bx)), static_cast<int>(std::lround(by)), l.origin, s, n,
                     DcColor(dc, dc->s.textColor, false), clip);
    } else {
      Rects deviceClip = clip;
      RegionOffset(deviceClip, -c.ox(), -c.oy());
      // The box of the clip only limits the work in AddGlyphSpans. The clip may consist of several
      // rectangles, so the exact cut is made by RegionCombine below.
      RECT all = RegionBox(deviceClip);
      Spans spans;
      for (int i = 0; i < n; ++i) {
        const Glyph& g = GlyphOf(f, s[i]);
        double o = l.origin[static_cast<size_t>(i)];
        // Each origin is turned from its distance along the baseline and rounded by itself, so
        // rounding errors do not add up over the string.
        int ox = static_cast<int>(std::lround(bx + o * ca)), oy = static_cast<int>(std::lround(by - o * sa));
        AddGlyphSpans(g, ox + g.left, oy - g.top, all, spans);
        // Synthetic bold is the same glyph added again, boldShift pixels to the right.
        if (f->synthBold) AddGlyphSpans(g, ox + g.left + f->boldShift, oy - g.top, all, spans);
      }
      spans = ClipSpans(spans, all);
      Rects inside = RegionFromSpans(std::move(spans));
      for (const RECT& q : RegionCombine(inside, deviceClip, RGN_AND)) PaintRect(c, ink, q);
    }
    int thick = f->underlineThickness;
    if (f->request.lfUnderline) {
      PaintSpans(c, ink, turned(-0.5, l.width - 0.5, f->underlinePos - 0.5, f->underlinePos + thick - 0.5));
    }
    if (f->request.lfStrikeOut) {
      PaintSpans(c, ink, turned(-0.5, l.width - 0.5, -f->strikePos - thick + 0.5, -f->strikePos + 0.5));
    }
    return TRUE;
  }
  // By default the reference point is the top of the cell, so the baseline lies one ascent below
  // it.
  int baseline = p.y + f->ascent;
  if ((align & TA_BASELINE) == TA_BASELINE) {
    baseline = p.y;
  } else if (align & TA_BOTTOM) {
    baseline = p.y - f->descent;
  }

  bool clipped = (options & ETO_CLIPPED) && rect;
  RECT box{};
  if (rect) box = RectToDevice(dc->s, rect->left, rect->top, rect->right, rect->bottom);
  Paint back;
  back.color = DcColor(dc, dc->s.bkColor, c.mono());
  if ((options & ETO_OPAQUE) && rect) {
    PaintRect(c, back, box);
  } else if (dc->s.bkMode == OPAQUE && n > 0) {
    // The background cell takes in the overhang, which the underline and strike-out do not.
    // Without the test for n, an empty string could still paint a strip as wide as the overhang.
    RECT cell{startX, baseline - f->ascent, startX + l.width + f->overhang, baseline + f->descent};
    if (clipped) {
      cell = RECT{std::max(cell.left, box.left), std::max(cell.top, box.top), std::min(cell.right, box.right),
                  std::min(cell.bottom, box.bottom)};
    }
    if (cell.left < cell.right && cell.top < cell.bottom) PaintRect(c, back, cell);
  }

  Spans spans;
  if (c.sink() && n > 0) {
    Rects clip = c.clip();
    if (clipped) clip = RegionCombine(clip, RegionFromRect(box.left, box.top, box.right, box.bottom), RGN_AND);
    c.sink()->Text(f, startX, baseline, l.origin, s, n, DcColor(dc, dc->s.textColor, false), clip);
    n = 0;  // no glyph spans; underline and strike-out below still are
  }
  RECT seen = c.seen();
  for (int i = 0; i < n; ++i) {
    // Glyphs wholly outside what can be seen are not even looked at.
    int at = startX + l.origin[static_cast<size_t>(i)];
    // Origins may run backwards with negative distances, so a glyph out of view sideways does not
    // end the loop. The vertical test is the same for each glyph, so there the loop can stop.
    // Width and height serve as a margin for glyphs that reach outside their cell.
    if (at + f->maxWidth + f->height < seen.left || at - f->height > seen.right) continue;
    if (baseline + f->descent + 2 < seen.top || baseline - f->ascent - 2 > seen.bottom) break;
    const Glyph& g = GlyphOf(f, s[i]);
    int ox = at + g.left;
    AddGlyphSpans(g, ox, baseline - g.top, seen, spans);
    if (f->synthBold) AddGlyphSpans(g, ox + f->boldShift, baseline - g.top, seen, spans);
  }
  // The sink branch set n to 0 to skip the glyphs; without the true count the underline and
  // strike-out would be lost too.
  n = static_cast<int>(count);
  if (n > 0 && f->request.lfUnderline) {
    // The underline grows downwards from its position, the strike-out upwards from its own.
    for (int k = 0; k < f->underlineThickness; ++k) {
      spans.push_back(Span{baseline + f->underlinePos + k, startX, startX + l.width});
    }
  }
  if (n > 0 && f->request.lfStrikeOut) {
    for (int k = 0; k < f->underlineThickness; ++k) {
      spans.push_back(Span{baseline - f->strikePos - k, startX, startX + l.width});
    }
  }
  // Done after the lines are added, so that ETO_CLIPPED cuts them along with the glyphs.
  if (clipped) spans = ClipSpans(spans, box);
  Paint ink;
  ink.color = DcColor(dc, dc->s.textColor, c.mono());
  PaintSpans(c, ink, spans);

  if (align & TA_UPDATECP) {
    // Left-aligned text moves the position to its end, right-aligned text to its start, and
    // centred text leaves x where it was. The y never changes.
    int endX = p.x;
    if ((align & TA_CENTER) != TA_CENTER) endX = (align & TA_RIGHT) ? startX : startX + l.width;
    dc->s.pos.x = ToLogical(dc->s, POINT{endX, p.y}).x;
  }
  return TRUE;
}

UINT SetTextAlign(HDC hdc, UINT align) {
  return static_cast<UINT>(DcSwapAttribute(hdc, &DcState::textAlign, static_cast<int>(align), META_SETTEXTALIGN));
}

UINT GetTextAlign(HDC hdc) {
  Dc* dc = DcGet(hdc);
  // An invalid DC gives 0, which is also the value of TA_LEFT with TA_TOP.
  return dc ? static_cast<UINT>(dc->s.textAlign) : 0;
}

int SetTextCharacterExtra(HDC hdc, int extra) {
  return DcSwapAttribute(hdc, &DcState::charExtra, extra, META_SETTEXTCHAREXTRA, true, 0x8000);
}

int GetTextCharacterExtra(HDC hdc) {
  Dc* dc = DcGet(hdc);
  return dc ? dc->s.charExtra : 0;
}

// Takes the extra in logical units; LayoutText converts it when text is laid out. Each call starts
// the error term again at 0, and a count or extra that makes no sense switches justification off.
int SetTextJustification(HDC hdc, int extra, int breakCount) {
  Dc* dc = DcGet(hdc);
  if (!dc) return 0;
  // The record holds the break count first, the reverse of the parameter order.
  if (IsMeta(dc)) MetaRecord(dc, META_SETTEXTJUSTIFICATION, {breakCount, extra});
  if (breakCount <= 0 || extra == 0) {
    dc->s.just = Justification{};
  } else {
    dc->s.just = Justification{extra, breakCount, 0};
  }
  return 1;
}

// Returns the last callback's value, or 0 when no face matched. A callback returning 0 ends the
// enumeration.
int EnumFonts(HDC hdc, LPCSTR face, FONTENUMPROC proc, LPARAM data) {
  Dc* dc = DcGet(hdc);
  if (!dc || !proc) return 0;
  int result = 0;
  for (const Enumerated& e : EnumerationList(dc, face)) {
    result = proc(&e.lf, &e.tm, e.type, data);
    if (result == 0) break;
  }
  return result;
}

int EnumFontFamilies(HDC hdc, LPCSTR family, FONTENUMPROC proc, LPARAM data) {
  return EnumFonts(hdc, family, proc, data);
}

// With a null pairs the result is the number of pairs, so that a caller can size its buffer;
// otherwise it is the number copied, and a negative count copies none.
int GetKerningPairs(HDC hdc, int count, KERNINGPAIR* pairs) {
  Dc* dc = DcGet(hdc);
  if (!dc) return 0;
  RealFont* f = RealiseFont(dc);
  // The list is built once per realised font by trying 224 * 224 = 50176 pairs. The flag is set
  // even when there is no kerning table, so an empty list is not built again.
  if (!f->kernPairsDone) {
    f->kernPairsDone = true;
    for (int a = 32; a < 256 && f->kernTable; ++a) {
      for (int b = 32; b < 256; ++b) {
        int k = KernBetween(f, static_cast<BYTE>(a), static_cast<BYTE>(b));
        if (k != 0) f->kernPairs.push_back(KERNINGPAIR{static_cast<WORD>(a), static_cast<WORD>(b), static_cast<std::int16_t>(k)});
      }
    }
  }
  int total = static_cast<int>(f->kernPairs.size());
  if (!pairs) return total;
  int n = std::min(std::max(count, 0), total);
  for (int i = 0; i < n; ++i) {
    pairs[i] = f->kernPairs[static_cast<size_t>(i)];
    // The stored amounts stay in device pixels and just the caller's copy is converted, because
    // the mapping may differ from call to call.
    pairs[i].iKernAmount = static_cast<std::int16_t>(XToLogical(dc->s, pairs[i].iKernAmount));
  }
  return n;
}

namespace {

// The host file of a font file's name. A bare name is looked for where the
// libraries are (the program directory, then the system's), never in the
// current directory, so that a file planted beside the documents is not
// read as a font.
bool FontFileHostPath(LPCSTR fileName, std::string& host) {
  std::string name = fileName;
  // A slash, backslash or colon makes the name a path, so "C:SYM.FON" is not searched for but
  // converted by DosToHost.
  if (name.find_first_of("\\/:") == std::string::npos) {
    for (const std::string& dir : ModuleSearchDirs())
      if (ModuleFindInHostDir(dir, name, host)) return true;
    return false;
  }
  return DosToHost(fileName, host) == DOS_OK;
}

}  // namespace

int AddFontResource(LPCSTR fileName) {
  if (!fileName) return 0;
  std::string host;
  if (!FontFileHostPath(fileName, host)) return 0;
  return AddPrivateFontFile(host);
}

BOOL RemoveFontResource(LPCSTR fileName) {
  if (!fileName) return FALSE;
  std::string host;
  // The name is resolved afresh in the same way as in AddFontResource, since the host path is what
  // the font file is removed by. A bare name thus depends on the search directories still leading
  // to the same file.
  if (!FontFileHostPath(fileName, host)) return FALSE;
  return RemovePrivateFontFile(host) ? TRUE : FALSE;
}
