// Painting a drawing: the mapping of drawing twips (y down) into the
// frame, pens and fills, each kind's shape, and text laid out in its box
// with the font the host selects.
#include <algorithm>
#include <cstring>
#include <vector>

#include "drawmodel.h"
#include "platform/bitmap.h"
#include "platform/font.h"

namespace {

// Scales a stored object list into a picture frame and draws it with GDI. PaintDrawing works out
// one Mapping from the frame and the list's bounds, PaintList walks the list with it and calls
// itself for groups, and DrawObject turns a record's fields into GDI calls. The Mapping goes down
// unchanged, so nested objects share one scale and one origin. Painting does not recheck the
// counts in a record, so they must fit the record before it gets here.
constexpr BYTE kPatternRows[4][8] = {
    {0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF},
    {0xEE, 0xBB, 0xEE, 0xBB, 0xEE, 0xBB, 0xEE, 0xBB},
    {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA},
    {0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44},
};

struct Mapping {
  std::int64_t xnum, xden, ynum, yden;
  int left, top;  // the drawing's 0,0: frame interior corner moved by the origin
  int refPixelX, refPixelY;  // one device pixel of the reference, in twips
  int targetPixel;           // one device pixel of the target, logical
  int frameDevX, frameDevY;  // frame corner in device units, for brushes
  bool raster;
  RECT visible;  // the frame interior in drawing units
  const DrawBlock* block;
  HDC ref, target;

  // The numerator is 64 bits wide, so the product does not overflow, and the division cuts toward
  // zero: with 720/1440, a v of 401 gives 200.
  int SX(int v) const { return static_cast<int>(v * xnum / xden); }
  int SY(int v) const { return static_cast<int>(v * ynum / yden); }
  int X(int x) const { return left + SX(x); }
  int Y(int y) const { return top - SY(y); }
};

// A width follows the axis that shrinks it more: 20 at one half across and one quarter down gives
// 10 and 5, so 5 is used. The result is at least one target pixel, and width 0 asks for just that
// pixel.
int PenWidth(const Mapping& m, BYTE width) {
  if (width == 0) return m.targetPixel;
  // Each axis saturates in 8 bits instead of wrapping.
  std::int64_t sx = std::min<std::int64_t>(255, width * m.xnum / m.xden);
  std::int64_t sy = std::min<std::int64_t>(255, width * m.ynum / m.yden);
  int w = static_cast<int>(std::min(sx, sy));
  if (w == 0) w = 1;
  return std::max(w, m.targetPixel);
}

// A set bit takes back and a clear bit takes fore, with the highest bit leftmost: the row 0x77
// gives fore at x 0 and 4 and back elsewhere.
HBITMAP PatternBitmap(const BYTE rows[8], COLORREF fore, COLORREF back) {
  std::uint32_t px[64];
  auto pixel = [](COLORREF c) {
    return (static_cast<std::uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  };
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) px[y * 8 + x] = (rows[y] & (0x80 >> x)) ? pixel(back) : pixel(fore);
  return CreateBitmap(8, 8, 1, 32, px);
}

// The brush of a fill kind; 0 for none. *bitmap is the pattern's bitmap,
// deleted with the brush.
HBRUSH FillBrush(const Mapping& m, BYTE kind, COLORREF fore, COLORREF back, HBITMAP* bitmap) {
  *bitmap = 0;
  if (kind >= 1 && kind <= 4) {
    // Equal colours would show no pattern, so a solid brush does and *bitmap stays 0.
    if (fore == back) return CreateSolidBrush(fore);
    *bitmap = PatternBitmap(kPatternRows[kind - 1], fore, back);
  } else if (kind == 5) {
    return CreateSolidBrush(fore);
  } else if (kind >= 6 && kind <= 11) {
    // Kinds 6 to 11 become the GDI hatch styles 0 to 5, HS_HORIZONTAL to HS_DIAGCROSS. The gaps
    // between the lines take the DC's background colour, which the callers set first.
    return CreateHatchBrush(kind - 6, fore);
  } else if (kind == 12) {
    BYTE rows[8];
    // The block's pattern holds its rows in every second byte: 0, 2, 4 and so on up to 14.
    for (int i = 0; i < 8; ++i) rows[i] = m.block->pattern[2 * i];
    *bitmap = PatternBitmap(rows, fore, back);
  } else {
    return 0;
  }
  return *bitmap ? CreatePatternBrush(*bitmap) : 0;
}

// A pen and a brush selected for one object, put back and deleted after.
struct Tools {
  HDC dc;
  HPEN pen = 0;
  HBRUSH brush = 0;
  HBITMAP pattern = 0;
  HGDIOBJ oldPen = 0, oldBrush = 0;
  explicit Tools(HDC d) : dc(d) {}
  // Call Pen or NoPen once for each Tools, and Brush once: a second call would overwrite the old
  // object kept for the destructor and lose the one made before.
  void Pen(int style, int width, COLORREF colour) {
    pen = CreatePen(style, width, colour);
    oldPen = SelectObject(dc, pen ? pen : GetStockObject(BLACK_PEN));
  }
  void NoPen() { oldPen = SelectObject(dc, GetStockObject(NULL_PEN)); }
  void Brush(HBRUSH b) {
    brush = b;
    oldBrush = SelectObject(dc, b ? b : GetStockObject(NULL_BRUSH));
  }
  ~Tools() {
    // The old objects go back first, because a GDI object must not be deleted while a DC still
    // holds it.
    if (oldPen) SelectObject(dc, oldPen);
    if (oldBrush) SelectObject(dc, oldBrush);
    if (pen) DeleteObject(pen);
    if (brush) DeleteObject(brush);
    if (pattern) DeleteObject(pattern);
  }
};

std::vector<POINT> MappedPoints(const Mapping& m, const BYTE* r, int at, int count) {
  std::vector<POINT> pts(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    pts[i] = POINT{m.X(Get<std::int16_t>(r, at + 4 * i)), m.Y(Get<std::int16_t>(r, at + 4 * i + 2))};
  return pts;
}

void DrawClosed(const Mapping& m, const BYTE* r) {
  HDC dc = m.target;
  const BYTE kind = r[0];
  int l = Get<std::int16_t>(r, 16), t = Get<std::int16_t>(r, 18);
  int rt = Get<std::int16_t>(r, 20), b = Get<std::int16_t>(r, 22);
  COLORREF fore = Get<DWORD>(r, field::kBoxFore), back = Get<DWORD>(r, field::kBoxBack);
  SetTextColor(dc, fore);
  SetBkColor(dc, back);
  Tools tools(dc);
  BYTE width = r[field::kBoxWidth];
  if (width) tools.Pen(PS_SOLID, PenWidth(m, width), Get<DWORD>(r, field::kBoxOutline));
  else tools.NoPen();
  tools.Brush(FillBrush(m, r[field::kBoxFill], fore, back, &tools.pattern));
  // GDI leaves out a box's right and bottom edges, so both are pushed out by one reference pixel;
  // y is subtracted because logical y grows upward.
  int x0 = m.X(l), y0 = m.Y(t), x1 = m.X(rt) + m.refPixelX, y1 = m.Y(b) - m.refPixelY;
  if (kind == kKindRndRect || kind == kKindRndSquare)
    RoundRect(dc, x0, y0, x1, y1, Get<std::int16_t>(r, field::kBoxCornerW), Get<std::int16_t>(r, field::kBoxCornerH));
  else if (kind == kKindOval || kind == kKindCircle)
    Ellipse(dc, x0, y0, x1, y1);
  else
    Rectangle(dc, x0, y0, x1, y1);
}

void DrawText(const Mapping& m, const BYTE* r) {
  HDC dc = m.target;
  auto* head = reinterpret_cast<const DrawObjectHead*>(r);
  int w = Get<std::int16_t>(r, field::kTextBoxWidth), h = Get<std::int16_t>(r, field::kTextBoxHeight);
  int sw = m.SX(w), sh = m.SY(h);
  PictureCharFormat format;
  std::memcpy(&format, r + field::kTextFormat, sizeof format);
  int angle = (format.escapement / 10) % 360;
  // Both scales are taken in 32000ths so that integers can be compared: a box 1000 wide drawn 500
  // wide gives 16000. The smaller one sets the font size.
  std::int64_t rx = static_cast<std::int64_t>(sw) * 32000 / (w ? w : 1);
  std::int64_t ry = static_cast<std::int64_t>(sh) * 32000 / (h ? h : 1);
  bool byWidth = rx < ry || (rx == ry && (angle == 90 || angle == 270));
  std::int64_t size = byWidth ? format.size * static_cast<std::int64_t>(sw) / (w ? w : 1)
                              : format.size * static_cast<std::int64_t>(sh) / (h ? h : 1);
  size = std::clamp<std::int64_t>(size, 36, 32767);
  // About the size times the cosine of 45 degrees, the shift that slanted text gets from its
  // corner: 200 gives 141.
  int d = static_cast<int>(size * 707 / 1000);
  // The scaled box, y downward, not placed.
  int left = m.SX(head->left), top = m.SY(head->top), right = left + sw, bottom = top + sh;
  int sx = left, sy = top;
  bool spread = true;
  // Picks the point where the text starts: at 90 it runs up from the bottom left, at 180 it runs
  // back from the bottom right. Slanted text is moved by d and not spread.
  switch (angle) {
    case 45: sx = left, sy = bottom - d, spread = false; break;
    case 90: sx = left, sy = bottom; break;
    case 135: sx = right - d, sy = bottom, spread = false; break;
    case 180: sx = right, sy = bottom; break;
    case 225: sx = right, sy = top + d, spread = false; break;
    case 270: sx = right, sy = top; break;
    case 315: sx = left + d, sy = top, spread = false; break;
    default: break;
  }
  format.size = static_cast<WORD>(size);
  const auto* text = reinterpret_cast<const char*>(r + field::kText);
  int n = static_cast<int>(strnlen(text, head->size - field::kText));
  LONG unmatched = m.block->procs.message
                       ? m.block->procs.message(AM_SELECT_FONT, m.target, reinterpret_cast<LPARAM>(&format))
                       : 1;
  // A 0 means the host selected a font; another answer, or no message procedure, leads to the grey
  // box below.
  if (unmatched == 0) {
    int extra = 0;
    if (spread && n > 1 && angle % 90 == 0) {
      TEXTMETRIC tm{};
      GetTextMetrics(m.ref, &tm);
      int extent = LOWORD(GetTextExtent(m.ref, text, n));
      // Adds up the characters one by one, taking the overhang off each after the first so that it
      // counts once.
      if (format.attributes & kCharOverhangEach) {
        extent = LOWORD(GetTextExtent(m.ref, text, 1));
        for (int i = 1; i < n; ++i) extent += LOWORD(GetTextExtent(m.ref, text + i, 1)) - tm.tmOverhang;
      }
      // The extent along the text against the box's side it runs along.
      int room = (angle == 90 || angle == 270) ? sh : sw;
      // The spare room is shared among the n - 1 gaps: 100 units over 5 characters give 25 each.
      // Text longer than its side gets 0 and is not squeezed.
      extra = std::max(0, (room - extent) / (n - 1));
    }
    int old = extra ? SetTextCharacterExtra(dc, extra) : 0;
    int oldMode = SetBkMode(dc, TRANSPARENT);
    TextOut(dc, m.left + sx, m.top - sy, text, n);
    SetBkMode(dc, oldMode);
    if (extra) SetTextCharacterExtra(dc, old);
  } else {
    Tools tools(dc);
    tools.NoPen();
    tools.oldBrush = SelectObject(dc, GetStockObject(GRAY_BRUSH));
    Rectangle(dc, m.left + left, m.top - top, m.left + right, m.top - bottom);
  }
  // The host keeps the fonts it selects: put the default back, free nothing.
  SelectObject(dc, GetStockObject(DEVICE_DEFAULT_FONT));
}

void DrawObject(const Mapping& m, const BYTE* r) {
  HDC dc = m.target;
  switch (r[0]) {
    case kKindLine:
    case kKindPerpLine: {
      Tools tools(dc);
      tools.Pen(r[field::kLinePenStyle], PenWidth(m, r[field::kLinePenWidth]), Get<DWORD>(r, field::kLinePenColour));
      MoveTo(dc, m.X(Get<std::int16_t>(r, 16)), m.Y(Get<std::int16_t>(r, 18)));
      LineTo(dc, m.X(Get<std::int16_t>(r, 20)), m.Y(Get<std::int16_t>(r, 22)));
      break;
    }
    case kKindPolyline: {
      auto pts = MappedPoints(m, r, field::kPolyPoints, Get<WORD>(r, field::kPolyCount));
      Tools tools(dc);
      tools.Pen(r[field::kPolyPenStyle], PenWidth(m, r[field::kPolyPenWidth]), Get<DWORD>(r, field::kPolyPenColour));
      if (pts.size() >= 2) Polyline(dc, pts.data(), static_cast<int>(pts.size()));
      break;
    }
    case kKindPolygon: {
      auto pts = MappedPoints(m, r, field::kGonPoints, Get<WORD>(r, field::kGonCount));
      COLORREF fore = Get<DWORD>(r, field::kGonFore), back = Get<DWORD>(r, field::kGonBack);
      SetTextColor(dc, fore);
      SetBkColor(dc, back);
      Tools tools(dc);
      BYTE width = r[field::kGonWidth];
      if (width) tools.Pen(PS_SOLID, PenWidth(m, width), Get<DWORD>(r, field::kGonOutline));
      else tools.NoPen();
      tools.Brush(FillBrush(m, r[field::kGonFill], fore, back, &tools.pattern));
      SetPolyFillMode(dc, ALTERNATE);
      if (pts.size() >= 2) Polygon(dc, pts.data(), static_cast<int>(pts.size()));
      break;
    }
    case kKindRect:
    case kKindSquare:
    case kKindRndRect:
    case kKindRndSquare:
    case kKindOval:
    case kKindCircle: DrawClosed(m, r); break;
    case kKindArc: {
      Tools tools(dc);
      tools.Pen(r[field::kArcPenStyle], PenWidth(m, r[field::kArcPenWidth]), Get<DWORD>(r, field::kArcPenColour));
      // The box is extended by a pixel as in DrawClosed; the points at 24 and 28, which set the
      // arc's start and end, are not.
      Arc(dc, m.X(Get<std::int16_t>(r, 16)), m.Y(Get<std::int16_t>(r, 18)),
          m.X(Get<std::int16_t>(r, 20)) + m.refPixelX, m.Y(Get<std::int16_t>(r, 22)) - m.refPixelY,
          m.X(Get<std::int16_t>(r, 24)), m.Y(Get<std::int16_t>(r, 26)), m.X(Get<std::int16_t>(r, 28)),
          m.Y(Get<std::int16_t>(r, 30)));
      break;
    }
    case kKindText: DrawText(m, r); break;
    // Kinds without a case, charts and metafiles among them, are left undrawn.
    default: break;
  }
}

// Clip, modes and colours change between SaveDC and RestoreDC, so a nested list leaves its
// parent's DC state as it was. Objects are drawn from first along next, so later ones cover
// earlier ones.
void PaintList(const Mapping& m, HLOCAL list, const FrameInfo& info, int depth) {
  auto* l = reinterpret_cast<const DrawListHeader*>(RecordOf(list));
  if (!l || depth > kMaxGroupDepth) return;
  HDC dc = m.target;
  int saved = SaveDC(dc);
  IntersectClipRect(dc, info.interiorLeft, info.interiorTop, info.interiorRight, info.interiorBottom);
  SetBkMode(dc, OPAQUE);
  SetROP2(dc, R2_COPYPEN);
  // Ties the 8 by 8 patterns to the frame's corner, so they keep their place in the frame when it
  // moves: a corner at device x 21 gives 5.
  if (m.raster) SetBrushOrg(dc, m.frameDevX % 8, m.frameDevY % 8);
  for (HLOCAL h = l->first; h;) {
    const BYTE* r = RecordOf(h);
    if (!r) break;
    auto* head = reinterpret_cast<const DrawObjectHead*>(r);
    // Touching edges count as overlap. A group is tested by its own bounds, so its members are
    // skipped with it when those lie outside.
    bool overlaps = head->left <= m.visible.right && head->right >= m.visible.left &&
                    head->top <= m.visible.bottom && head->bottom >= m.visible.top;
    if (overlaps) {
      if (head->kind == kKindGroup) PaintList(m, Get<WORD>(r, field::kGroupList), info, depth + 1);
      else DrawObject(m, r);
    }
    h = head->next;
  }
  RestoreDC(dc, saved);
}

}  // namespace

void PaintDrawing(DrawBlock& b, HDC dcRef, HDC dcTarget, const FrameInfo& info) {
  auto* top = reinterpret_cast<const DrawListHeader*>(RecordOf(b.topList));
  if (!top) return;
  Mapping m{};
  m.block = &b;
  m.ref = dcRef;
  m.target = dcTarget;
  // The extent runs from 0,0 to the list's right and bottom plus 144: a right of 1296 makes 1440,
  // which a picture 720 wide shows at one half. The floors of 36 below keep the divisions, here
  // and in the inverse, away from zero.
  int R = std::max<int>(top->right, 0) + 144, B = std::max<int>(top->bottom, 0) + 144;
  m.xnum = std::max(36, info.pictureRight - info.pictureLeft);
  m.xden = std::max(36, R);
  m.ynum = std::max(36, info.pictureTop - info.pictureBottom);
  m.yden = std::max(36, B);
  m.left = info.interiorLeft + info.originX;
  m.top = info.interiorTop + info.originY;
  int lpx = GetDeviceCaps(dcRef, LOGPIXELSX), lpy = GetDeviceCaps(dcRef, LOGPIXELSY);
  m.refPixelX = 1440 / (lpx > 0 ? lpx : 96);
  m.refPixelY = 1440 / (lpy > 0 ? lpy : 96);
  POINT px[2] = {{0, 0}, {1, 1}};
  DPtoLP(dcTarget, px, 2);
  m.targetPixel = std::max(1, std::abs(px[1].x - px[0].x));
  POINT corner{info.interiorLeft, info.interiorTop};
  LPtoDP(dcRef, &corner, 1);
  m.frameDevX = corner.x;
  m.frameDevY = corner.y;
  m.raster = GetDeviceCaps(dcRef, TECHNOLOGY) == DT_RASDISPLAY;
  // The inverse of SX and SY, which brings the frame interior back to drawing units for the
  // overlap test: at one half, an originX of -100 makes visible.left 200.
  auto unscaleX = [&](int v) { return static_cast<int>(v * m.xden / m.xnum); };
  auto unscaleY = [&](int v) { return static_cast<int>(v * m.yden / m.ynum); };
  m.visible = RECT{unscaleX(-info.originX), unscaleY(info.originY),
                   unscaleX(info.interiorRight - info.interiorLeft - info.originX),
                   unscaleY(info.interiorTop - info.interiorBottom + info.originY)};
  PaintList(m, b.topList, info, 0);
}
