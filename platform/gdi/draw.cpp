// Lines, shapes and rectangle fills. One-pixel lines are stepped here, so
// that styles, the excluded last point and XOR drawing are exact; wider
// pens and curved shapes are rasterised by cairo without antialiasing.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "gdi/gdi_internal.h"
#include "gdi/metarecords.h"

namespace gdi {
namespace {

// On and off lengths, in pixels, of the styled one-pixel pens.
struct Style {
  // Number of entries of runs in use. They alternate on, off, on, off, beginning with on, so an
  // even index is ink and an odd one a gap.
  int count;
  int runs[6];
};
// Indexed directly by the PS_ value, so the order has to follow PS_SOLID to PS_DASHDOTDOT.
constexpr Style kStyles[] = {
    {1, {1}},                    // solid
    {2, {18, 6}},                // dash
    {2, {3, 3}},                 // dot
    {4, {9, 6, 3, 6}},           // dash dot
    {6, {9, 3, 3, 3, 3, 3}},     // dash dot dot
};

// Tells whether pixel number step of a styled line is ink. The step is reduced to one period and
// walked through the runs: for a dash the period is 24, so step 20 passes the 18 on pixels, leaves
// 2, falls in run 1 and is a gap. Styles outside the table, such as PS_INSIDEFRAME, are on
// throughout.
bool StyleOn(int style, int step) {
  if (style <= PS_SOLID || style > PS_DASHDOTDOT) return true;
  const Style& s = kStyles[style];
  int period = 0;
  for (int k = 0; k < s.count; ++k) period += s.runs[k];
  int at = step % period;
  for (int k = 0; k < s.count; ++k) {
    if (at < s.runs[k]) return (k % 2) == 0;
    at -= s.runs[k];
  }
  return true;
}

// Adds one pixel, growing the last span when the pixel touches either end of it in the same row.
// Only the last span is looked at, which is enough for a line stepped pixel by pixel: a horizontal
// run in either direction becomes one span. Spans are half-open, so a lone pixel is [x, x + 1).
void AddPixel(Spans& spans, int x, int y) {
  if (!spans.empty() && spans.back().y == y && spans.back().x1 == x) {
    ++spans.back().x1;
  } else if (!spans.empty() && spans.back().y == y && spans.back().x0 == x + 1) {
    --spans.back().x0;
  } else {
    spans.push_back(Span{y, x, x + 1});
  }
}

// A handle that does not give a pen counts as PS_NULL.
int PenStyle(const Dc* dc) {
  const Pen* pen = HandleObject<Pen>(dc->s.pen, HandleKind::Pen);
  return pen ? pen->lp.lopnStyle : PS_NULL;
}

// Width in device pixels. Logical widths of 1 or less, and a missing pen, give one pixel whatever
// the mapping; only wider pens are scaled.
int PenWidth(const Dc* dc) {
  const Pen* pen = HandleObject<Pen>(dc->s.pen, HandleKind::Pen);
  if (!pen || pen->lp.lopnWidth.x <= 1) return 1;
  return WidthToDevice(dc->s, pen->lp.lopnWidth.x);
}

// Paints the pixels of a pen's path: lines through device points.
void StrokePoints(Dc* dc, Canvas& c, const std::vector<POINT>& pts, bool closed) {
  Paint pen;
  if (pts.size() < 2 || !PenPaint(dc, c, pen)) return;
  int width = PenWidth(dc);
  RECT seen = c.seen();
  // Wide pens are drawn solid: the style runs are applied only on the one-pixel path below.
  if (width > 1) {
    RECT box{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (POINT p : pts) {
      box.left = std::min(box.left, p.x);
      box.top = std::min(box.top, p.y);
      box.right = std::max(box.right, p.x);
      box.bottom = std::max(box.bottom, p.y);
    }
    Spans spans = Rasterise(box, false, width, CAIRO_FILL_RULE_WINDING, [&](cairo_t* cr) {
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      // Adding 0.5 puts the path through pixel centres, as device points name whole pixels.
      cairo_move_to(cr, pts[0].x + 0.5, pts[0].y + 0.5);
      for (size_t k = 1; k < pts.size(); ++k) cairo_line_to(cr, pts[k].x + 0.5, pts[k].y + 0.5);
      if (closed) cairo_close_path(cr);
    }, &seen);
    // Through a region, so that each pixel is painted once.
    Rects once = RegionFromSpans(std::move(spans));
    for (const RECT& q : once) PaintRect(c, pen, q);
    return;
  }
  Spans on, gaps;
  // One step count runs through all the segments, so the dash pattern carries on round corners
  // instead of starting again at each point.
  int step = 0;
  for (size_t k = 0; k + 1 < pts.size(); ++k) LineSpans(dc, pts[k], pts[k + 1], on, gaps, step, &seen);
  // Each segment leaves out its last point and the next one draws it as its first. With the
  // closing segment every vertex is thus drawn by just one segment, which matters when the pen's
  // raster operation is XOR; an open line ends one pixel short.
  if (closed) LineSpans(dc, pts.back(), pts.front(), on, gaps, step, &seen);
  PaintSpans(c, pen, on);
  if (!gaps.empty() && dc->s.bkMode == OPAQUE) {
    // The gaps copy the pen's paint and change only its colour, so they keep its raster operation.
    Paint back = pen;
    back.color = DcColor(dc, dc->s.bkColor, c.mono());
    PaintSpans(c, back, gaps);
  }
}

void FillSpans(Dc* dc, Canvas& c, const Spans& spans) {
  Paint brush;
  if (!BrushPaint(dc, c, dc->s.brush, brush, false)) return;
  PaintSpans(c, brush, spans);
}

// Half-open box round the points, hence the + 1 on the right and bottom: the single point (5, 5)
// gives [5, 6) each way. The list must not be empty, as the first point is read unconditionally.
RECT BoxOf(const std::vector<POINT>& pts) {
  RECT box{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
  for (POINT p : pts) {
    box.left = std::min(box.left, p.x);
    box.top = std::min(box.top, p.y);
    box.right = std::max(box.right, p.x + 1);
    box.bottom = std::max(box.bottom, p.y + 1);
  }
  return box;
}

// Arc is an open curve and is not filled, Pie is closed through the centre, and Chord by a
// straight line between the ends of its curve.
enum class ArcKind { Arc, Pie, Chord, Ellipse };

// The ellipse inside device box [l, r) x [t, b), through pixel centres.
struct Oval {
  double cx, cy, rx, ry;
};

// The radii are half of the size less one, so that the curve meets the centres of the outermost
// pixels: a box from 0 to 10 has centre 5 and radius 4.5, reaching from 0.5 to 9.5. The inset
// shrinks this for inside-frame pens and the radius stops at 0.
Oval OvalOf(const RECT& r, double inset) {
  return Oval{(r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0,
              std::max(0.0, (r.right - r.left - 1) / 2.0 - inset),
              std::max(0.0, (r.bottom - r.top - 1) / 2.0 - inset)};
}

void OvalPath(cairo_t* cr, const Oval& o, ArcKind kind, double a1, double a2) {
  // A flat oval becomes a straight line along its remaining diameter, and the angles are ignored.
  // Scaling by a zero radius would give cairo a matrix it cannot invert.
  if (o.rx <= 0 || o.ry <= 0) {
    cairo_move_to(cr, o.cx - o.rx, o.cy - o.ry);
    cairo_line_to(cr, o.cx + o.rx, o.cy + o.ry);
    return;
  }
  // The curve is built as a unit circle under a scaled matrix. Restoring the matrix keeps the path
  // but undoes the scale, so a stroke made afterwards has the same width all round.
  cairo_save(cr);
  cairo_translate(cr, o.cx, o.cy);
  cairo_scale(cr, o.rx, o.ry);
  if (kind == ArcKind::Ellipse) {
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr);
  } else {
    // Counter-clockwise as seen on the device (y down): decreasing angles.
    if (kind == ArcKind::Pie) cairo_move_to(cr, 0, 0);
    // The end angle is taken down by whole turns until it lies below the start. From 0 to pi/2 it
    // becomes -3pi/2, a sweep of three quarters; equal angles give a full turn.
    double end = a2;
    while (end >= a1) end -= 2 * M_PI;
    cairo_arc_negative(cr, 0, 0, 1, a1, end);
    if (kind != ArcKind::Arc) cairo_close_path(cr);
  }
  cairo_restore(cr);
}

// The spans of the last few ovals drawn whole (not cut by the part of the
// device seen), relative to their box's corner. The pixels of such an oval
// depend only on its size, pen width and angles, not on where it lies;
// charts and drawings repeat a few shapes many times, and rasterising one
// costs far more than copying its spans.
struct OvalShape {
  // The key of a kept oval, compared field by field. Anything that changes the pixels of an oval
  // has to be part of it, or a lookup would return the spans of another shape.
  int width, height;  // of the device box
  double inset;       // an inside-frame pen's
  int lineWidth;      // 0: the inside
  ArcKind kind;
  double a1, a2;
  bool operator==(const OvalShape&) const = default;
};

struct KeptOval {
  OvalShape shape{};
  // Relative to the left top corner of the device box, not to the box widened for the pen.
  Spans spans;
  bool used = false;
};

// A small ring of shapes shared by all DCs. It can be shared because entries hold geometry only;
// colour, brush and clipping are applied when the spans are painted.
struct OvalMemory {
  std::array<KeptOval, 8> kept;
  size_t next = 0;  // the entry a new shape takes, oldest first
  void Clear() { *this = OvalMemory{}; }
} gOvals;

// Larger ovals are not kept: they seldom repeat, and each would hold much
// memory.
constexpr size_t kKeptSpansMax = 2048;

void OffsetSpans(Spans& spans, int dx, int dy) {
  for (Span& s : spans) {
    s.y += dy;
    s.x0 += dx;
    s.x1 += dx;
  }
}

// The spans of an oval's inside (lineWidth 0) or of its pen; r is its
// device box, box that with room for the pen.
Spans OvalSpans(const RECT& r, const RECT& box, const Oval& o, ArcKind kind, double a1, double a2, double inset,
                int lineWidth, const RECT& seen) {
  bool fill = lineWidth == 0;
  auto rasterise = [&] {
    return Rasterise(box, fill, lineWidth, CAIRO_FILL_RULE_WINDING,
                     [&](cairo_t* cr) { OvalPath(cr, o, kind, a1, a2); }, &seen);
  };
  // A raster cut to the visible part depends on where the oval lies, so it is neither looked up
  // nor kept.
  if (!RasteriseUncut(box, fill, lineWidth, seen)) return rasterise();
  OvalShape shape{r.right - r.left, r.bottom - r.top, inset, lineWidth, kind, a1, a2};
  for (const KeptOval& k : gOvals.kept) {
    if (!k.used || !(k.shape == shape)) continue;
    // Works on a copy, since the kept spans must stay relative to the corner for the next use.
    Spans spans = k.spans;
    OffsetSpans(spans, r.left, r.top);
    return spans;
  }
  Spans spans = rasterise();
  if (spans.size() <= kKeptSpansMax) {
    KeptOval& k = gOvals.kept[gOvals.next];
    // Wraps from the last entry to the first. A hit does not move an entry, so the one replaced is
    // the one stored longest ago, even if it was used recently.
    gOvals.next = (gOvals.next + 1) % gOvals.kept.size();
    k.shape = shape;
    k.used = true;
    k.spans = spans;
    OffsetSpans(k.spans, -r.left, -r.top);
  }
  return spans;
}

// Common body of Ellipse, Arc, Pie and Chord. A metafile DC only records the call; otherwise the
// box and the two radial points are mapped to the device, the inside is filled and the pen is laid
// over it.
BOOL DrawOval(HDC hdc, int left, int top, int right, int bottom, ArcKind kind, int x1, int y1, int x2,
              int y2) {
  Dc* dc = DcGet(hdc);
  if (!dc) return FALSE;
  if (IsMeta(dc)) {
    WORD fn = kind == ArcKind::Ellipse ? META_ELLIPSE : kind == ArcKind::Arc ? META_ARC
              : kind == ArcKind::Pie ? META_PIE : META_CHORD;
    if (kind == ArcKind::Ellipse) {
      // Metafile records hold the parameters in reverse order of the call, here and in the other
      // shapes.
      MetaRecord(dc, fn, {bottom, right, top, left});
    } else {
      MetaRecord(dc, fn, {y2, x2, y1, x1, bottom, right, top, left});
    }
    return TRUE;
  }
  Canvas c(dc);
  if (!c.ok()) return FALSE;
  RECT r = RectToDevice(dc->s, left, top, right, bottom);
  // An empty box draws nothing and still counts as success.
  if (r.right - r.left < 1 || r.bottom - r.top < 1) return TRUE;
  int width = PenWidth(dc);
  bool inside = PenStyle(dc) == PS_INSIDEFRAME;
  // Pulls the middle of the stroke inwards so that its outer edge meets the box. With width 5 and
  // a box of 20 the radius is 9.5 - 2 = 7.5, and half the pen adds 2.5, which gives 10.
  double inset = inside ? (width - 1) / 2.0 : 0;
  Oval o = OvalOf(r, inset);
  double a1 = 0, a2 = 0;
  if (kind != ArcKind::Ellipse) {
    POINT p1 = ToDevice(dc->s, POINT{x1, y1});
    POINT p2 = ToDevice(dc->s, POINT{x2, y2});
    // The angles are measured after dividing by the radii, because OvalPath draws on a unit circle
    // that is then scaled. With radii 20 and 10, a point 20 right and 10 below the centre gives 45
    // degrees, and the curve ends on the ray through that point. A zero radius is replaced by 1 to
    // avoid dividing by it.
    double sx = o.rx > 0 ? o.rx : 1, sy = o.ry > 0 ? o.ry : 1;
    a1 = std::atan2((p1.y + 0.5 - o.cy) / sy, (p1.x + 0.5 - o.cx) / sx);
    a2 = std::atan2((p2.y + 0.5 - o.cy) / sy, (p2.x + 0.5 - o.cx) / sx);
  }
  RECT box{r.left - width, r.top - width, r.right + width, r.bottom + width};
  RECT seen = c.seen();
  if (kind != ArcKind::Arc) FillSpans(dc, c, OvalSpans(r, box, o, kind, a1, a2, inset, 0, seen));
  Paint pen;
  if (PenPaint(dc, c, pen)) {
    // Going through a region merges overlapping spans, so that each pixel meets the raster
    // operation once.
    Rects once = RegionFromSpans(OvalSpans(r, box, o, kind, a1, a2, inset, width, seen));
    for (const RECT& q : once) PaintRect(c, pen, q);
  }
  return TRUE;
}

std::vector<POINT> DevicePoints(const Dc* dc, const POINT* points, int count) {
  std::vector<POINT> out(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) out[static_cast<size_t>(k)] = ToDevice(dc->s, points[k]);
  return out;
}

// A metafile record of head words followed by the points, x then y.
void RecordPoints(Dc* dc, WORD function, std::vector<WORD> head, const POINT* points, long count) {
  for (long k = 0; k < count; ++k) {
    // Logical coordinates are recorded unmapped and keep only their low 16 bits: 70000 becomes
    // 4464.
    head.push_back(static_cast<WORD>(points[k].x));
    head.push_back(static_cast<WORD>(points[k].y));
  }
  MetaRecordWords(dc, function, head);
}

// Closed polygons of counts[k] device points each, one after the other:
// filled together by the fill mode, then outlined one by one.
void FillPolygons(Dc* dc, Canvas& c, const std::vector<POINT>& pts, const int* counts, int polygons) {
  // Any mode other than WINDING fills by the even-odd rule.
  auto rule = dc->s.polyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD;
  RECT seen = c.seen();
  // All polygons go into one path, so the fill rule works across them: under even-odd, a polygon
  // inside another leaves a hole.
  FillSpans(dc, c, Rasterise(BoxOf(pts), true, 0, rule, [&](cairo_t* cr) {
              size_t at = 0;
              for (int k = 0; k < polygons; ++k) {
                cairo_move_to(cr, pts[at].x + 0.5, pts[at].y + 0.5);
                for (int i = 1; i < counts[k]; ++i) cairo_line_to(cr, pts[at + i].x + 0.5, pts[at + i].y + 0.5);
                cairo_close_path(cr);
                at += static_cast<size_t>(counts[k]);
              }
            }, &seen));
  size_t at = 0;
  for (int k = 0; k < polygons; ++k) {
    // Every outline is a separate stroke, so its dash pattern starts afresh.
    StrokePoints(dc, c, std::vector<POINT>(pts.begin() + static_cast<long>(at), pts.begin() + static_cast<long>(at) + counts[k]), true);
    at += static_cast<size_t>(counts[k]);
  }
}

}  // namespace

// Steps a one-pixel line from a up to but not including b, sorting its pixels into on and gaps by
// the pen's style. styleStep is read and advanced, so a caller can chain segments. A line with
// equal ends adds nothing. A null limit steps the whole line.
void LineSpans(const Dc* dc, POINT a, POINT b, Spans& on, Spans& gaps, int& styleStep, const RECT* limit) {
  int style = PenStyle(dc);
  // Widened before subtracting, because the distance between far-apart points may not fit an int.
  long long ldx = std::llabs(static_cast<long long>(b.x) - a.x), ldy = std::llabs(static_cast<long long>(b.y) - a.y);
  long long total = std::max(ldx, ldy);
  if (limit && total > 4096) {
    // A very long line is stepped only where it can be seen (the pixels
    // there may differ by one from stepping it whole).
    double t0 = 0, t1 = 1;
    // The line is taken as a + t(b - a), with t0 and t1 bounding the part to be stepped.
    double fx = a.x, fy = a.y, gx = static_cast<double>(b.x) - a.x, gy = static_cast<double>(b.y) - a.y;
    // Cuts the range of t by one edge, keeping the t where p * t <= q. A negative p means the line
    // enters there and raises t0, a positive one means it leaves and lowers t1; with p zero it
    // runs parallel and is wholly in or out. False means nothing is left.
    auto cut = [&](double p, double q) {
      if (p == 0) return q >= 0;
      double r = q / p;
      if (p < 0) {
        if (r > t1) return false;
        t0 = std::max(t0, r);
      } else {
        if (r < t0) return false;
        t1 = std::min(t1, r);
      }
      return true;
    };
    // The margin of 2 pixels keeps the rounded cut ends outside the limit itself.
    bool inside = cut(-gx, fx - (limit->left - 2)) && cut(gx, (limit->right + 2) - fx) &&
                  cut(-gy, fy - (limit->top - 2)) && cut(gy, (limit->bottom + 2) - fy) && t0 <= t1;
    int start = styleStep;
    if (inside) {
      // Advances the style by the pixels skipped. For a line from x = -10000 to 10000 with the
      // limit from 0 to 100, stepping runs from -2 to 102 and the style moves on by about 9998.
      styleStep = start + static_cast<int>(t0 * static_cast<double>(total));
      POINT a2{static_cast<int>(std::lround(fx + t0 * gx)), static_cast<int>(std::lround(fy + t0 * gy))};
      POINT b2{static_cast<int>(std::lround(fx + t1 * gx)), static_cast<int>(std::lround(fy + t1 * gy))};
      // Passing no limit makes the inner call step directly, so the recursion is one level deep.
      LineSpans(dc, a2, b2, on, gaps, styleStep, nullptr);
    }
    // Set from the full length, whatever was visible, so that the next segment's dashes do not
    // depend on clipping. The remainder keeps the cast within an int.
    styleStep = start + static_cast<int>(total % (1 << 30));
    return;
  }
  int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
  int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int steps = std::max(dx, dy);
  int x = a.x, y = a.y;
  // Integer error stepping: the longer axis moves at every step and the shorter when the error
  // allows. From (0, 0) to (4, 2) the error starts at 2 and the pixels are (0, 0), (1, 0), (2, 1)
  // and (3, 1).
  int err = (dx > dy ? dx : -dy) / 2;
  for (int k = 0; k < steps; ++k) {  // the last point is not drawn
    AddPixel(StyleOn(style, styleStep) ? on : gaps, x, y);
    ++styleStep;
    // Both tests need the error as it was before this step, and the first branch changes err.
    int e = err;
    if (e > -dx) {
      err -= dy;
      x += sx;
    }
    if (e < dy) {
      err += dx;
      y += sy;
    }
  }
}

}  // namespace gdi

using namespace gdi;

// Returns the previous position packed in a DWORD. The 0 for a bad DC looks the same as the
// position (0, 0); MoveToEx tells them apart.
DWORD MoveTo(HDC hdc, int x, int y) {
  Dc* dc = DcGet(hdc);
  if (!dc) return 0;
  if (IsMeta(dc)) MetaRecord(dc, META_MOVETO, {y, x});
  DWORD old = PackPoint(dc->s.pos);
  // Kept in logical units and mapped only when a line is drawn, so a later change of mapping
  // applies to it. It is tracked for metafile DCs as well.
  dc->s.pos = POINT{x, y};
  return old;
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* old) {
  Dc* dc = DcGet(hdc);
  if (!dc) return FALSE;
  if (IsMeta(dc)) MetaRecord(dc, META_MOVETO, {y, x});
  if (old) *old = dc->s.pos;
  dc->s.pos = POINT{x, y};
  return TRUE;
}

DWORD GetCurrentPosition(HDC hdc) {
  Dc* dc = DcGet(hdc);
  if (!dc) return 0;
  return PackPoint(dc->s.pos);
}

BOOL LineTo(HDC hdc, int x, int y) {
  Dc* dc = DcGet(hdc);
  if (!dc) return FALSE;
  POINT from = dc->s.pos;
  // Moved before the canvas is tried, so the position advances even when nothing can be drawn.
  dc->s.pos = POINT{x, y};
  if (IsMeta(dc)) {
    MetaRecord(dc, META_LINETO, {y, x});
    return TRUE;
  }
  Canvas c(dc);
  if (!c.ok()) return FALSE;
  StrokePoints(dc, c, {ToDevice(dc->s, from), ToDevice(dc->s, POINT{x, y})}, false);
  return TRUE;
}

// Neither starts from the current position nor changes it.
BOOL Polyline(HDC hdc, const POINT* points, int count) {
  Dc* dc = DcGet(hdc);
  if (!dc || !points || count < 2) return FALSE;
  if (IsMeta(dc)) {
    RecordPoints(dc, META_POLYLINE, {static_cast<WORD>(count)}, points, count);
    return TRUE;
  }
  Canvas c(dc);
  if (!c.ok()) return FALSE;
  StrokePoints(dc, c, DevicePoints(dc, points, count), false);
  return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
  Dc* dc = DcGet(hdc);
  if (!dc || !points || count < 2) return FALSE;
  if (IsMeta(dc)) {
    RecordPoints(dc, META_POLYGON, {static_cast<WORD>(count)}, points, count);
    return TRUE;
  }
  Canvas c(dc);
  if (!c.ok()) return FALSE;
  FillPolygons(dc, c, DevicePoints(dc, points, count), &count, 1);
  return TRUE;
}

BOOL PolyPolygon(HDC hdc, const POINT* points, const int* counts, int polygons) {
  Dc* dc = DcGet(hdc);
  if (!dc || !points || !counts || polygons <= 0) return FALSE;
  long total = 0;
  for (int k = 0; k < polygons; ++k) {
    if (counts[k] < 2) return FALSE;
    total += counts[k];
    // Tested inside the loop, so the sum stays small whatever the counts are, and the later cast
    // of total to int is exact.
    if (total > (1L << 24)) return FALSE;
  }
  if (IsMeta(dc)) {
    // The record begins with the number of polygons and the count of each; the points of all of
    // them follow.
    std::vector<WORD> head{static_cast<WORD>(polygons)};
    for (int k = 0; k < polygons; ++k) head.push_back(static_cast<WORD>(counts[k]));
    RecordPoints(dc, META_POLYPOLYGON, std::move(head), points, total);
    return TRUE;
  }
  Canvas c(dc);
  if (!c.ok()) return FALSE;
  FillPolygons(dc, c, DevicePoints(dc, points, static_cast<int>(total)), counts, polygons);
  return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  Dc* dc = DcGet(hdc);
  if (!dc) return FALSE;
  if (IsMeta(dc)) {
    MetaRecord(dc, META_RECTANGLE, {bottom, right, top, left});
    return TRUE;
  }
  Canvas c(dc);
  if (!c.ok()) return FALSE;
  RECT r = RectToDevice(dc->s, left, top, right, bottom);
  Paint pen;
  bool hasPen = PenPaint(dc, c, pen);
  Paint brush;
  bool hasBrush = BrushPaint(dc, c, dc->s.brush, brush, false);
  if (!hasPen) {
    // Without a pen the filled area is a pixel smaller each way.
    if (hasBrush) PaintRect(c, brush, RECT{r.left, r.top, r.right - 1, r.bottom - 1});
    return TRUE;
  }
  int w = PenWidth(dc);
  RECT outer = r;
  if (PenStyle(dc) != PS_INSIDEFRAME) {
    // Centres the pen on the edge pixels. A box from 10 to 20 with width 3 gives an outer edge of
    // 9 to 21: pixel 10 is covered as 9 to 11 and pixel 19 as 18 to 20. With width 1 the outer
    // edge is the box itself.
    int half = w / 2;
    outer = RECT{r.left - half, r.top - half, r.right - half + (w - 1), r.bottom - half + (w - 1)};
  }
  // The brush is kept to the area within the frame, so no pixel takes both brush and pen.
  RECT inner{outer.left + w, outer.top + w, outer.right - w, outer.bottom - w};
  if (hasBrush && inner.left < inner.right && inner.top < inner.bottom) PaintRect(c, brush, inner);
  // One-pixel dashed and dotted pens have to be stepped as lines to get their gaps; the others are
  // painted as a solid frame.
  if (w == 1 && PenStyle(dc) != PS_SOLID && PenStyle(dc) != PS_INSIDEFRAME) {
    std::vector<POINT> pts{{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}};
    StrokePoints(dc, c, pts, true);
    return TRUE;
  }
  // A region difference gives each corner to one rectangle only. If the pen is too thick to leave
  // an inside, the clamped inner rectangle is empty and the whole outer one is painted.
  Rects frame = RegionCombine(RegionFromRect(outer.left, outer.top, outer.right, outer.bottom),
                              RegionFromRect(inner.left, inner.top, std::max(inner.left, inner.right),
                                             std::max(inner.top, inner.bottom)),
                              RGN_DIFF);
  for (const RECT& q : frame) PaintRect(c, pen, q);
  return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  Dc* dc = DcGet(hdc);
  if (!dc) return FALSE;
  if (IsMeta(dc)) {
    MetaRecord(dc, META_ROUNDRECT, {height, width, bottom, right, top, left});
    return TRUE;
  }
  Canvas c(dc);
  if (!c.ok()) return FALSE;
  RECT r = RectToDevice(dc->s, left, top, right, bottom);
  // The corner size is a distance, so it is mapped as the difference of two points, which cancels
  // the origins.
  POINT e0 = ToDevice(dc->s, POINT{0, 0});
  POINT e1 = ToDevice(dc->s, POINT{width, height});
  // width and height are full diameters, hence the halves; they are limited so that opposite
  // corners cannot overlap.
  double rx = std::min(std::abs(e1.x - e0.x) / 2.0, (r.right - r.left - 1) / 2.0);
  double ry = std::min(std::abs(e1.y - e0.y) / 2.0, (r.bottom - r.top - 1) / 2.0);
  double l = r.left + 0.5, t = r.top + 0.5, rr = r.right - 0.5, b = r.bottom - 0.5;
  auto path = [&](cairo_t* cr) {
    if (rx <= 0 || ry <= 0) {
      cairo_rectangle(cr, l, t, rr - l, b - t);
      return;
    }
    // A quarter turn from a0. Cairo joins each arc to the previous one by a line, which draws the
    // straight sides, so the corners must follow in order round the shape.
    auto corner = [&](double cx, double cy, double a0) {
      cairo_save(cr);
      cairo_translate(cr, cx, cy);
      cairo_scale(cr, rx, ry);
      cairo_arc(cr, 0, 0, 1, a0, a0 + M_PI / 2);
      cairo_restore(cr);
    };
    cairo_new_sub_path(cr);
    corner(rr - rx, t + ry, -M_PI / 2);
    corner(rr - rx, b - ry, 0);
    corner(l + rx, b - ry, M_PI / 2);
    corner(l + rx, t + ry, M_PI);
    cairo_close_path(cr);
  };
  int w = PenWidth(dc);
  RECT box{r.left - w, r.top - w, r.right + w, r.bottom + w};
  RECT seen = c.seen();
  FillSpans(dc, c, Rasterise(box, true, 0, CAIRO_FILL_RULE_WINDING, path, &seen));
  Paint pen;
  if (PenPaint(dc, c, pen)) {
    Rects once = RegionFromSpans(Rasterise(box, false, w, CAIRO_FILL_RULE_WINDING, path, &seen));
    for (const RECT& q : once) PaintRect(c, pen, q);
  }
  return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  return DrawOval(hdc, left, top, right, bottom, ArcKind::Ellipse, 0, 0, 0, 0);
}

BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
  return DrawOval(hdc, left, top, right, bottom, ArcKind::Arc, x1, y1, x2, y2);
}

BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
  return DrawOval(hdc, left, top, right, bottom, ArcKind::Pie, x1, y1, x2, y2);
}

BOOL Chord(HDC hdc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
  return DrawOval(hdc, left, top, right, bottom, ArcKind::Chord, x1, y1, x2, y2);
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  Dc* dc = DcGet(hdc);
  if (!dc || !rect) return FALSE;
  if (IsMeta(dc)) {
    // The blit is recorded without a brush, so the brush is selected for it and the former one is
    // selected again afterwards.
    HGDIOBJ old = MetaSelectObject(dc, brush);
    MetaBlit(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, nullptr, 0, 0, 0, 0,
             PATCOPY);
    if (old) MetaSelectObject(dc, old);
    return TRUE;
  }
  Canvas c(dc);
  if (!c.ok()) return FALSE;
  Paint paint;
  if (!BrushPaint(dc, c, brush, paint, true)) return TRUE;
  // Copies the brush whatever raster operation is set in the DC.
  paint.rop2 = R2_COPYPEN;
  PaintRect(c, paint, RectToDevice(dc->s, rect->left, rect->top, rect->right, rect->bottom));
  return TRUE;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  Dc* dc = DcGet(hdc);
  if (!dc || !rect) return FALSE;
  Canvas c(dc);
  if (!c.ok()) return FALSE;
  Paint paint;
  if (!BrushPaint(dc, c, brush, paint, true)) return TRUE;
  paint.rop2 = R2_COPYPEN;
  RECT r = RectToDevice(dc->s, rect->left, rect->top, rect->right, rect->bottom);
  if (r.left >= r.right || r.top >= r.bottom) return TRUE;
  // The border is one device pixel thick, whatever the mapping.
  Rects frame = RegionCombine(RegionFromRect(r.left, r.top, r.right, r.bottom),
                              RegionFromRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1), RGN_DIFF);
  for (const RECT& q : frame) PaintRect(c, paint, q);
  return TRUE;
}

void InvertRect(HDC hdc, const RECT* rect) {
  Dc* dc = DcGet(hdc);
  if (!dc || !rect) return;
  if (IsMeta(dc)) {
    MetaBlit(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, nullptr, 0, 0, 0, 0,
             DSTINVERT);
    return;
  }
  Canvas c(dc);
  if (!c.ok()) return;
  Paint paint;
  // Inverts what is there without a brush, so a second call with the same rectangle restores it.
  paint.rop2 = R2_NOT;
  PaintRect(c, paint, RectToDevice(dc->s, rect->left, rect->top, rect->right, rect->bottom));
}

void DrawFocusRect(HDC hdc, const RECT* rect) {
  Dc* dc = DcGet(hdc);
  if (!dc || !rect) return;
  Canvas c(dc);
  if (!c.ok()) return;
  RECT r = RectToDevice(dc->s, rect->left, rect->top, rect->right, rect->bottom);
  if (r.left >= r.right || r.top >= r.bottom) return;
  // Every other pixel of the frame, inverted: drawing it again removes it.
  // Only the part of each edge that can be seen is walked.
  RECT seen = c.seen();
  Spans dots;
  // The pattern depends on device coordinates, not on where the walk starts, so limiting the walk
  // to the visible part does not shift the dots.
  auto dot = [&](int x, int y) {
    if (((x + y) & 1) == 0) dots.push_back(Span{y, x, x + 1});
  };
  int x0 = std::max(r.left, seen.left), x1 = std::min(r.right, seen.right);
  // The top and bottom rows are left out because the loop over x has done them: a corner inverted
  // twice would vanish.
  int y0 = std::max(r.top + 1, seen.top), y1 = std::min(r.bottom - 1, seen.bottom);
  for (int x = x0; x < x1; ++x) {
    dot(x, r.top);
    // In a frame one pixel high both edges are the same row, and a second dot would cancel the
    // first; the test for the right edge does the same for the width.
    if (r.bottom - 1 > r.top) dot(x, r.bottom - 1);
  }
  for (int y = y0; y < y1; ++y) {
    dot(r.left, y);
    if (r.right - 1 > r.left) dot(r.right - 1, y);
  }
  Paint paint;
  paint.rop2 = R2_NOT;
  PaintSpans(c, paint, dots);
}

BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush) {
  Dc* dc = DcGet(hdc);
  Region* rg = HandleObject<Region>(region, HandleKind::Region);
  if (!dc || !rg) return FALSE;
  Canvas c(dc);
  if (!c.ok()) return FALSE;
  Paint paint;
  if (!BrushPaint(dc, c, brush, paint, true)) return TRUE;
  paint.rop2 = R2_COPYPEN;
  // Region rectangles are taken as device coordinates and are not mapped, unlike the rectangle of
  // FillRect.
  for (const RECT& q : rg->rects) PaintRect(c, paint, q);
  return TRUE;
}

BOOL PaintRgn(HDC hdc, HRGN region) {
  Dc* dc = DcGet(hdc);
  if (!dc) return FALSE;
  // Only the brush comes from the DC; FillRgn still paints in copy mode.
  return FillRgn(hdc, region, dc->s.brush);
}

BOOL InvertRgn(HDC hdc, HRGN region) {
  Dc* dc = DcGet(hdc);
  Region* rg = HandleObject<Region>(region, HandleKind::Region);
  if (!dc || !rg) return FALSE;
  Canvas c(dc);
  if (!c.ok()) return FALSE;
  Paint paint;
  paint.rop2 = R2_NOT;
  // Inverting works here only while the region's rectangles do not overlap, as a pixel in two of
  // them would be turned back.
  for (const RECT& q : rg->rects) PaintRect(c, paint, q);
  return TRUE;
}
