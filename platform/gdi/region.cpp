// Regions as banded rectangle lists, and the region calls.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "gdi/gdi_internal.h"

namespace gdi {
namespace {

using Intervals = std::vector<std::pair<int, int>>;

// The x intervals of r that cover the band [y0, y1), merged, into out
// (scratch holds them unmerged). Both keep their storage from band to band.
void BandIntervals(const Rects& r, int y0, int y1, Intervals& scratch, Intervals& out) {
  scratch.clear();
  for (const RECT& q : r) {
    // A rectangle counts only when it spans the whole band. RegionCombine cuts its bands at every
    // top and bottom of both inputs, so there a rectangle covers a band fully or not at all. Bands
    // cut more coarsely would lose rectangles here.
    if (q.top <= y0 && q.bottom >= y1) scratch.emplace_back(q.left, q.right);
  }
  std::sort(scratch.begin(), scratch.end());
  out.clear();
  for (auto iv : scratch) {
    // The sort lets each interval be compared with the last one kept alone. Touching intervals
    // join as well as overlapping ones: [0, 5) and [5, 9) give [0, 9). The max matters when one
    // lies within another: [2, 4) after [0, 10) must not shorten it.
    if (!out.empty() && iv.first <= out.back().second) {
      out.back().second = std::max(out.back().second, iv.second);
    } else {
      out.push_back(iv);
    }
  }
}

// Intervals are half-open: the right end is outside, so a point where two intervals touch belongs
// to the second alone.
bool Inside(const Intervals& iv, int x) {
  for (auto& i : iv) {
    if (x >= i.first && x < i.second) return true;
  }
  return false;
}

// Decides for one piece of a band, from whether it lies in a and in b. No mode shown keeps a piece
// that is in neither, so gaps stay empty.
bool Keep(int mode, bool a, bool b) {
  switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
    default: return a;
  }
}

// Cuts the line at every interval end of a and b. Between two neighbouring cuts nothing changes,
// so a test at the left cut decides the whole piece. With a = [0, 10), b = [4, 6) and RGN_DIFF the
// cuts are 0, 4, 6, 10, and [0, 4) and [6, 10) are kept.
void CombineIntervals(const Intervals& a, const Intervals& b, int mode, std::vector<int>& xs, Intervals& out) {
  xs.clear();
  for (auto& i : a) { xs.push_back(i.first); xs.push_back(i.second); }
  for (auto& i : b) { xs.push_back(i.first); xs.push_back(i.second); }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  out.clear();
  for (size_t k = 0; k + 1 < xs.size(); ++k) {
    if (!Keep(mode, Inside(a, xs[k]), Inside(b, xs[k]))) continue;
    // Kept pieces that touch are joined again: the union of [0, 4) and [2, 6) is cut into three
    // pieces and comes out as [0, 6). AddBand compares intervals one by one, so it needs this
    // single form to see that two bands match.
    if (!out.empty() && out.back().second == xs[k]) {
      out.back().second = xs[k + 1];
    } else {
      out.emplace_back(xs[k], xs[k + 1]);
    }
  }
}

bool Proper(const RECT& q) { return q.left < q.right && q.top < q.bottom; }

// Appends one band, joining it to the band above when they match.
void AddBand(Rects& out, size_t& lastBandStart, int y0, int y1, const Intervals& iv) {
  // An empty band leaves lastBandStart alone. The next band then fails the test on bottom, so rows
  // on either side of a gap are not joined.
  if (iv.empty()) return;
  size_t lastCount = out.size() - lastBandStart;
  // The rectangles from lastBandStart to the end are the last band and share one top and bottom,
  // so testing the first one's bottom is enough. Equal counts also keep the index in the loop
  // below within out.
  if (lastCount == iv.size() && lastCount > 0 && out[lastBandStart].bottom == y0) {
    bool same = true;
    for (size_t k = 0; k < iv.size(); ++k) {
      const RECT& q = out[lastBandStart + k];
      if (q.left != iv[k].first || q.right != iv[k].second) { same = false; break; }
    }
    if (same) {
      // The band above grows downwards instead of a new one being added: [0, 5) for rows 0 to 2
      // and again for rows 2 to 4 is one rectangle with bottom 4.
      for (size_t k = lastBandStart; k < out.size(); ++k) out[k].bottom = y1;
      return;
    }
  }
  lastBandStart = out.size();
  for (auto& i : iv) out.push_back(RECT{i.first, y0, i.second, y1});
}

}  // namespace

// Corners may come in either order. With no width or no height the result is an empty list, which
// is how an empty region is held, not a rectangle of no area.
Rects RegionFromRect(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (left == right || top == bottom) return {};
  return {RECT{left, top, right, bottom}};
}

Rects RegionCombine(const Rects& a, const Rects& b, int mode) {
  if (mode == RGN_COPY) return a;
  // Most drawing calls clip one rectangle by another: their overlap, as the
  // band walk below would give it.
  if (mode == RGN_AND && a.size() == 1 && b.size() == 1 && Proper(a[0]) && Proper(b[0])) {
    // {0, 0, 10, 10} and {5, 5, 20, 20} give {5, 5, 10, 10}. When the two are apart or only touch,
    // an edge pair comes out equal or reversed, and Proper turns that into the empty region.
    RECT q{std::max(a[0].left, b[0].left), std::max(a[0].top, b[0].top), std::min(a[0].right, b[0].right),
           std::min(a[0].bottom, b[0].bottom)};
    if (!Proper(q)) return {};
    return {q};
  }
  // Every top and bottom of either input becomes a cut, so within a band the set of covering
  // rectangles is constant and each band reduces to a problem in x alone. Duplicates are removed
  // so that no band has zero height.
  std::vector<int> ys;
  for (auto& q : a) { ys.push_back(q.top); ys.push_back(q.bottom); }
  for (auto& q : b) { ys.push_back(q.top); ys.push_back(q.bottom); }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  Rects out;
  size_t lastBand = 0;
  // Scratch kept across the bands: a region of many bands allocates once.
  Intervals scratch, ia, ib, iv;
  std::vector<int> xs;
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    BandIntervals(a, ys[k], ys[k + 1], scratch, ia);
    BandIntervals(b, ys[k], ys[k + 1], scratch, ib);
    CombineIntervals(ia, ib, mode, xs, iv);
    AddBand(out, lastBand, ys[k], ys[k + 1], iv);
  }
  return out;
}

// Counts rectangles, so the answer depends on the list being merged: one rectangle held as two
// stacked halves would be reported as complex.
int RegionComplexity(const Rects& r) {
  if (r.empty()) return NULLREGION;
  return r.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

RECT RegionBox(const Rects& r) {
  // front() needs at least one rectangle, so the empty region is answered first, with an all-zero
  // box.
  if (r.empty()) return RECT{0, 0, 0, 0};
  RECT box = r.front();
  for (auto& q : r) {
    box.left = std::min(box.left, q.left);
    box.top = std::min(box.top, q.top);
    box.right = std::max(box.right, q.right);
    box.bottom = std::max(box.bottom, q.bottom);
  }
  return box;
}

// All rectangles move by the same amount, so their order and banding still hold and nothing needs
// merging again.
void RegionOffset(Rects& r, int dx, int dy) {
  for (auto& q : r) {
    q.left += dx;
    q.right += dx;
    q.top += dy;
    q.bottom += dy;
  }
}

bool RegionContains(const Rects& r, int x, int y) {
  for (auto& q : r) {
    if (x >= q.left && x < q.right && y >= q.top && y < q.bottom) return true;
  }
  return false;
}

// Each row of spans becomes a band one pixel high, and AddBand folds equal rows into taller
// rectangles. The spans are taken by value, so sorting them does not touch the caller's list.
Rects RegionFromSpans(Spans spans) {
  auto before = [](const Span& a, const Span& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; };
  // Shapes come from the rasteriser row by row, left to right, already in
  // order.
  if (!std::is_sorted(spans.begin(), spans.end(), before)) std::sort(spans.begin(), spans.end(), before);
  Rects out;
  size_t lastBand = 0;
  size_t k = 0;
  Intervals iv;
  while (k < spans.size()) {
    int y = spans[k].y;
    iv.clear();
    // y was read from spans[k], so this loop takes at least one span and the outer loop moves on.
    // A row of nothing but empty spans leaves iv empty, which AddBand ignores.
    for (; k < spans.size() && spans[k].y == y; ++k) {
      if (spans[k].x0 >= spans[k].x1) continue;
      if (!iv.empty() && spans[k].x0 <= iv.back().second) {
        iv.back().second = std::max(iv.back().second, spans[k].x1);
      } else {
        iv.emplace_back(spans[k].x0, spans[k].x1);
      }
    }
    AddBand(out, lastBand, y, y + 1, iv);
  }
  return out;
}

namespace {

// The mask Rasterise draws in: box with room for the pen, cut to limit.
struct MaskArea {
  long l, t, r, b;
  bool operator==(const MaskArea&) const = default;
};

MaskArea MaskAreaOf(const RECT& box, bool fill, double lineWidth, const RECT* limit) {
  // A stroke reaches outside its path, so the margin grows with the pen: a width of 2.5 gives 4
  // pixels a side, where a fill gets 1.
  int pad = fill ? 1 : static_cast<int>(std::ceil(lineWidth)) + 1;
  MaskArea a{static_cast<long>(box.left) - pad, static_cast<long>(box.top) - pad,
             static_cast<long>(box.right) + pad, static_cast<long>(box.bottom) + pad};
  if (limit) {
    // The limit is widened by a pixel on each side before it cuts. A filled box from 10 to 20 in x
    // spans 9 to 21 uncut; with a limit from 0 to 15 it spans 9 to 16.
    a.l = std::max<long>(a.l, limit->left - 1);
    a.t = std::max<long>(a.t, limit->top - 1);
    a.r = std::min<long>(a.r, limit->right + 1);
    a.b = std::min<long>(a.b, limit->bottom + 1);
  }
  return a;
}

}  // namespace

// True when the limit takes nothing off the mask area, so that Rasterise gives the same spans with
// this limit as with none.
bool RasteriseUncut(const RECT& box, bool fill, double lineWidth, const RECT& limit) {
  return MaskAreaOf(box, fill, lineWidth, &limit) == MaskAreaOf(box, fill, lineWidth, nullptr);
}

Spans Rasterise(const RECT& box, bool fill, double lineWidth, cairo_fill_rule_t rule,
                const std::function<void(cairo_t*)>& build, const RECT* limit) {
  Spans spans;
  MaskArea area = MaskAreaOf(box, fill, lineWidth, limit);
  long l = area.l, t = area.t, r = area.r, b = area.b;
  int x0 = static_cast<int>(l);
  long w = r - l;
  long h = b - t;
  // Shapes far larger than any page are refused rather than worked on (a
  // legal page on its side at a printer's 1440 dpi is some 250 million
  // pixels).
  if (w <= 0 || h <= 0 || w > 32768 || h > 32768 || w * h > (256l << 20)) return spans;
  // The mask is made a strip of rows at a time: a shape as large as a page
  // at a printer's resolution needs no page-sized mask.
  constexpr long kStripPixels = 4l << 20;
  // As many rows as fit in the pixel budget, but no more than the shape has: a width of 14000
  // gives strips of 299 rows. The size test above has ruled out a width of zero, which would
  // divide by zero here.
  const long rows = std::max(1l, std::min(h, kStripPixels / w));
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(w), static_cast<int>(rows));
  // Cairo pads rows for alignment, so rows are stepped by the stride and not by the width.
  const int stride = cairo_image_surface_get_stride(mask);
  // Eight mask bytes at a time where they are all out or all in: the
  // top bit of each byte tells.
  constexpr std::uint64_t kTops = 0x8080808080808080ull;
  auto eight = [](const unsigned char* at) {
    // The copy avoids an unaligned read. Byte order does not matter, since the result is only
    // compared with none or all of the top bits set.
    std::uint64_t v;
    std::memcpy(&v, at, sizeof v);
    return v & kTops;
  };
  for (long top = t; top < b; top += rows) {
    const long strip = std::min(rows, b - top);
    unsigned char* data = cairo_image_surface_get_data(mask);
    if (top != t) {  // a new surface comes cleared
      // The surface is reused, so the last strip's ink must be wiped. Cairo wants a flush before
      // its pixels are touched directly and a dirty mark after, or it may work from stale
      // contents.
      cairo_surface_flush(mask);
      std::memset(data, 0, static_cast<size_t>(stride) * static_cast<size_t>(rows));
      cairo_surface_mark_dirty(mask);
    }
    cairo_t* cr = cairo_create(mask);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, rule);
    // Puts (x0, top) at the mask's corner, so build draws in the caller's coordinates. It runs
    // once for every strip and must give the same path each time.
    cairo_translate(cr, -x0, -static_cast<double>(top));
    build(cr);
    if (fill) {
      cairo_fill(cr);
    } else {
      // Cairo measures the line width in the coordinates in force when it strokes, so a build that
      // scales must restore the matrix, as the one in CreateEllipticRgn does.
      cairo_set_line_width(cr, lineWidth);
      cairo_stroke(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(mask);
    for (long y = 0; y < strip; ++y) {
      const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
      int x = 0;
      // Each turn skips clear pixels, then takes a run of set ones, by eights and then singly. Ten
      // clear and five set pixels give one span from 10 to 15. A row that ends clear leaves x
      // equal to start and adds nothing.
      while (x < w) {
        while (x + 8 <= w && eight(row + x) == 0) x += 8;
        while (x < w && row[x] < 128) ++x;
        int start = x;
        while (x + 8 <= w && eight(row + x) == kTops) x += 8;
        while (x < w && row[x] >= 128) ++x;
        if (x > start) spans.push_back(Span{static_cast<int>(top + y), start + x0, x + x0});
      }
    }
  }
  cairo_surface_destroy(mask);
  return spans;
}

}  // namespace gdi

using namespace gdi;

namespace {

Region* RegionOf(HRGN h) { return HandleObject<Region>(h, HandleKind::Region); }

HRGN NewRegion(Rects rects) { return NewObjectHandle(HandleKind::Region, Region{std::move(rects)}); }

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return NewRegion(RegionFromRect(left, top, right, bottom));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) return 0;
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
  RECT box{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  Spans spans = Rasterise(box, true, 0, CAIRO_FILL_RULE_WINDING, [&](cairo_t* cr) {
    double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    double rx = (box.right - box.left) / 2.0, ry = (box.bottom - box.top) / 2.0;
    // A flat box has no inside. Scaling by zero would also put the cairo context into an error
    // state, so nothing is drawn and the region comes out empty.
    if (rx <= 0 || ry <= 0) return;
    cairo_save(cr);
    // A unit circle is stretched to fit: the box {0, 0, 10, 6} has its centre at (5, 3) and radii
    // 5 and 3.
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
  });
  return NewRegion(RegionFromSpans(std::move(spans)));
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  // Bad arguments give no handle, while one or two points, or none, give a valid handle to an
  // empty region.
  if (!points || count < 0) return 0;
  if (count < 3) return NewRegion({});
  RECT box{points[0].x, points[0].y, points[0].x, points[0].y};
  for (int k = 0; k < count; ++k) {
    box.left = std::min(box.left, points[k].x);
    box.top = std::min(box.top, points[k].y);
    box.right = std::max(box.right, points[k].x);
    box.bottom = std::max(box.bottom, points[k].y);
  }
  // Any fill mode other than WINDING is taken as even-odd.
  auto rule = fillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD;
  Spans spans = Rasterise(box, true, 0, rule, [&](cairo_t* cr) {
    cairo_move_to(cr, points[0].x, points[0].y);
    for (int k = 1; k < count; ++k) cairo_line_to(cr, points[k].x, points[k].y);
    cairo_close_path(cr);
  });
  return NewRegion(RegionFromSpans(std::move(spans)));
}

void SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
  if (Region* r = RegionOf(region)) r->rects = RegionFromRect(left, top, right, bottom);
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
  Region* d = RegionOf(dest);
  Region* a = RegionOf(src1);
  // A copy has no second source, so src2 is not looked up and may be anything. Pointing b at a
  // lets the null test below serve all modes.
  Region* b = mode == RGN_COPY ? a : RegionOf(src2);
  if (!d || !a || !b || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  // The result is built as a separate list before it is assigned, so dest may be the same region
  // as either source.
  d->rects = RegionCombine(a->rects, b->rects, mode);
  return RegionComplexity(d->rects);
}

int OffsetRgn(HRGN region, int dx, int dy) {
  Region* r = RegionOf(region);
  if (!r) return ERROR;
  RegionOffset(r->rects, dx, dy);
  return RegionComplexity(r->rects);
}

// Two regions are equal when no point lies in just one of them. This compares the areas, not the
// lists, so the same shape cut up differently still matches, and so do two empty regions.
BOOL EqualRgn(HRGN a, HRGN b) {
  Region* ra = RegionOf(a);
  Region* rb = RegionOf(b);
  if (!ra || !rb) return FALSE;
  return RegionCombine(ra->rects, rb->rects, RGN_XOR).empty();
}

BOOL PtInRegion(HRGN region, int x, int y) {
  Region* r = RegionOf(region);
  return r && RegionContains(r->rects, x, y);
}

BOOL RectInRegion(HRGN region, const RECT* rect) {
  Region* r = RegionOf(region);
  if (!r || !rect) return FALSE;
  Rects q = RegionFromRect(rect->left, rect->top, rect->right, rect->bottom);
  // Edges are half-open, so a rectangle that only touches the region does not count, nor does one
  // of no area.
  return !RegionCombine(r->rects, q, RGN_AND).empty();
}

int GetRgnBox(HRGN region, RECT* rect) {
  Region* r = RegionOf(region);
  if (!r || !rect) return ERROR;
  *rect = RegionBox(r->rects);
  return RegionComplexity(r->rects);
}
