// Line styles, colour tables, shades and the border lines drawn in them:
// each stroke and gap at least a device pixel, grey colours as shades.
#include "engine/linestyles.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "engine/dcwrap.h"

namespace {

constexpr std::array<COLORREF, kLineColourCount> kLineColours{
    0x000000, 0xBFBFBF, 0x7F7F7F, 0x3F3F3F, 0x191919, 0xFFFFFF,
    0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF};
constexpr std::array<COLORREF, kTextColourCount> kTextColours{0x000000, 0xFFFFFF, 0x0000FF, 0x00FFFF,
                                                              0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF};

// Strokes and gaps of a style, in stacking order: stroke, gap, stroke...
struct Strokes {
  std::array<int, 5> parts{};
  int count = 0;
};

Strokes StrokesOf(BYTE style) {
  switch (style) {
    case 8: return {{20, 20, 20}, 3};
    case 9: return {{40, 20, 40}, 3};
    case 10: return {{20, 20, 40, 20, 20}, 5};
    case 11: return {{60, 20, 20}, 3};
    case 12: return {{20, 20, 60}, 3};
    default: return {{std::max(LineStyleWidth(style), 0)}, 1};
  }
}

// One device pixel in logical units across the line (x for a vertical
// line), rounded up so that a part of that length never rounds to
// nothing.
int PixelLogical(HDC hdc, bool vertical) {
  constexpr int kSpan = 64;
  POINT p[2] = {{0, 0}, {kSpan, kSpan}};
  DPtoLPSynced(hdc, p, 2);
  int span = std::abs(int(vertical ? p[1].x - p[0].x : p[1].y - p[0].y));
  return std::max(1, (span + kSpan - 1) / kSpan);
}

// A device rectangle painted with the brush when any of it is visible,
// the pattern aligned to the rectangle and black as its ink.
void PaintDeviceRect(HDC hdc, RECT device, HBRUSH brush) {
  if (device.right <= device.left || device.bottom <= device.top) return;
  int saved = SaveDC(hdc);
  SetMapMode(hdc, MM_TEXT);
  SetViewportOrg(hdc, 0, 0);
  SetWindowOrg(hdc, 0, 0);
  if (RectVisible(hdc, &device)) {
    SetBrushOrg(hdc, device.left & 7, device.top & 7);
    HGDIOBJ old = SelectObject(hdc, brush);
    COLORREF text = SetTextColor(hdc, RGB(0, 0, 0));
    PatBlt(hdc, device.left, device.top, device.right - device.left, device.bottom - device.top, PATCOPY);
    SetTextColor(hdc, text);
    SelectObject(hdc, old);
  }
  RestoreDC(hdc, saved);
}

// A logical rectangle in device units, at least a pixel each way.
RECT StrokeDevice(HDC hdc, int x0, int y0, int x1, int y1) {
  POINT pts[2] = {{x0, y0}, {x1, y1}};
  LPtoDPSynced(hdc, pts, 2);
  RECT device{std::min(pts[0].x, pts[1].x), std::min(pts[0].y, pts[1].y), std::max(pts[0].x, pts[1].x),
              std::max(pts[0].y, pts[1].y)};
  if (device.right == device.left) ++device.right;
  if (device.bottom == device.top) ++device.bottom;
  return device;
}

int DevicePixelsAcross(HDC hdc, bool vertical, int thickness) {
  POINT p[2] = {{0, 0}, {thickness, thickness}};
  LPtoDPSynced(hdc, p, 2);
  return std::abs(int(vertical ? p[1].x - p[0].x : p[1].y - p[0].y));
}

// A border line of strokes stacked away from at (rightwards for a
// vertical line, downwards for a horizontal one) between from and to.
int DrawBorder(HDC hdc, bool vertical, int at, int from, int to, BYTE style, COLORREF colour, bool join,
               bool reverse, bool paint, bool trimStart, bool trimEnd, HBRUSH given) {
  int pixel = PixelLogical(hdc, vertical);
  if (join && !reverse) style = style == 11 ? 12 : style == 12 ? 11 : style;
  Strokes s = StrokesOf(style);
  int total = 0;
  for (int i = 0; i < s.count; ++i) total += std::max(s.parts[std::size_t(i)], pixel);
  int step = vertical ? 1 : -1;  // away from the line's position
  int pos = at;
  int sign = to >= from ? 1 : -1;
  int shade = 0;
  bool solid = FindColorShade(colour, &shade) != 0;
  for (int i = 0; i < s.count; ++i) {
    int thick = std::max(s.parts[std::size_t(i)], pixel);
    if (i % 2 == 0 && paint) {
      int near = (pos - at) * step;
      int trim = reverse ? near : total - (near + thick);
      if (style == 10 && i == 2) trim = 40;
      int a = from + ((join && trimStart) ? sign * trim : 0);
      int b = to - ((join && trimEnd) ? sign * trim : 0);
      RECT device = vertical ? StrokeDevice(hdc, pos, a, pos + thick, b) : StrokeDevice(hdc, a, pos, b, pos - thick);
      if (given) {
        PaintDeviceRect(hdc, device, given);
      } else {
        int strokeShade = shade;
        HBITMAP bitmap = 0;
        HBRUSH brush = StrokeBrush(hdc, solid, colour, &strokeShade, &bitmap, vertical, thick);
        PaintDeviceRect(hdc, device, brush);
        FreeStrokeBrush(solid, strokeShade, brush, bitmap);
      }
    }
    pos += step * thick;
  }
  return vertical ? std::min(pos, 32767) : pos;
}

// A logical position put on a device pixel.
POINT OnDevicePixel(HDC hdc, int x, int y) {
  POINT p{x, y};
  LPtoDPSynced(hdc, &p, 1);
  DPtoLPSynced(hdc, &p, 1);
  return p;
}

}  // namespace

int LineStyleWidth(BYTE style) {
  static constexpr std::array<short, kLineStyleCount + 1> kWidths{-1, 10, 20, 40, 80, 120, 160, 240,
                                                                  60, 100, 120, 100, 100};
  return style < kWidths.size() ? kWidths[style] : style - 1;
}

COLORREF LineColour(int cell) { return cell >= 0 && cell < kLineColourCount ? kLineColours[std::size_t(cell)] : 0; }
COLORREF TextColour(int cell) { return cell >= 0 && cell < kTextColourCount ? kTextColours[std::size_t(cell)] : 0; }

int LineColourCell(COLORREF colour) {
  auto at = std::find(kLineColours.begin(), kLineColours.end(), colour);
  return at == kLineColours.end() ? 0 : int(at - kLineColours.begin());
}

int TextColourCell(COLORREF colour) {
  auto at = std::find(kTextColours.begin(), kTextColours.end(), colour);
  return at == kTextColours.end() ? 0 : int(at - kTextColours.begin());
}

int FindColorShade(COLORREF colour, int* shade) {
  switch (colour & 0xFFFFFF) {
    case 0xBFBFBF: *shade = kShadeDarkGrey; return 0;
    case 0x7F7F7F: *shade = kShadeGrey; return 0;
    case 0x3F3F3F: *shade = kShadeLightGrey; return 0;
    case 0x191919: *shade = kShadeDots; return 0;
    default: return 1;
  }
}

void CreateShadeBrush(int shade, HBRUSH* brush, HBITMAP* bitmap) {
  *bitmap = 0;
  switch (shade) {
    case kShadeDots: {
      static constexpr WORD kRows[8] = {0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF};
      *bitmap = CreateBitmap(8, 8, 1, 1, kRows);
      *brush = *bitmap ? CreatePatternBrush(*bitmap) : HBRUSH(0);
      // Without its brush the pattern is of no use: one grey instead.
      if (!*brush) {
        if (*bitmap) DeleteObject(*bitmap);
        *bitmap = 0;
        *brush = HBRUSH(GetStockObject(GRAY_BRUSH));
      }
      break;
    }
    case kShadeLightGrey: *brush = HBRUSH(GetStockObject(LTGRAY_BRUSH)); break;
    case kShadeGrey: *brush = HBRUSH(GetStockObject(GRAY_BRUSH)); break;
    case kShadeDarkGrey: *brush = HBRUSH(GetStockObject(DKGRAY_BRUSH)); break;
    case kShadeBlack: *brush = HBRUSH(GetStockObject(BLACK_BRUSH)); break;
    default: *brush = HBRUSH(GetStockObject(WHITE_BRUSH)); break;
  }
}

void FreeShadeBrush(int shade, HBRUSH brush, HBITMAP bitmap) {
  // Only the pattern made objects: its bitmap is what says so.
  if (shade != kShadeDots || !bitmap) return;
  DeleteObject(brush);
  DeleteObject(bitmap);
}

HBRUSH StrokeBrush(HDC hdc, bool solid, COLORREF colour, int* shade, HBITMAP* bitmap, bool vertical, int thickness) {
  *bitmap = 0;
  if (solid) return CreateSolidBrush(colour);
  // Thin light lines stay visible.
  if ((*shade == kShadeDots || *shade == kShadeLightGrey) && DevicePixelsAcross(hdc, vertical, thickness) < 2)
    *shade = kShadeGrey;
  HBRUSH brush = 0;
  CreateShadeBrush(*shade, &brush, bitmap);
  return brush;
}

void FreeStrokeBrush(bool solid, int shade, HBRUSH brush, HBITMAP bitmap) {
  if (solid)
    DeleteObject(brush);
  else
    FreeShadeBrush(shade, brush, bitmap);
}

void PatBltRect(HDC hdc, const RECT* rect, HBRUSH brush, DWORD rop) {
  HGDIOBJ old = SelectObject(hdc, brush);
  PatBlt(hdc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, rop);
  if (old) SelectObject(hdc, old);
}

void FillDeviceColorOrShade(HDC hdc, const RECT& device, COLORREF colour) {
  int shade = 0;
  if (FindColorShade(colour, &shade) != 0) {
    HBRUSH brush = CreateSolidBrush(colour);
    PaintDeviceRect(hdc, device, brush);
    DeleteObject(brush);
    return;
  }
  HBRUSH brush = 0;
  HBITMAP bitmap = 0;
  CreateShadeBrush(shade, &brush, &bitmap);
  PaintDeviceRect(hdc, device, brush);
  FreeShadeBrush(shade, brush, bitmap);
}

int DrawVerticalBorder(HDC hdc, int x, int yFrom, int yTo, BYTE style, COLORREF colour, bool join, bool reverse,
                       bool paint, bool trimStart, bool trimEnd, HBRUSH brush) {
  return DrawBorder(hdc, true, x, yFrom, yTo, style, colour, join, reverse, paint, trimStart, trimEnd, brush);
}

int DrawHorizontalBorder(HDC hdc, int xFrom, int xTo, int y, BYTE style, COLORREF colour, bool join, bool reverse,
                         bool paint, bool trimStart, bool trimEnd, HBRUSH brush) {
  return DrawBorder(hdc, false, y, xFrom, xTo, style, colour, join, reverse, paint, trimStart, trimEnd, brush);
}

void DrawBorderBox(HDC hdc, int left, int top, int right, int bottom, WORD sides, BYTE style, COLORREF colour) {
  bool all = sides & kBorderAll;
  bool l = all || (sides & kBorderLeft), r = all || (sides & kBorderRight);
  bool t = all || (sides & kBorderTop), b = all || (sides & kBorderBottom);
  POINT near = OnDevicePixel(hdc, left, top), far = OnDevicePixel(hdc, right, bottom);
  // The extents as drawn (strokes and gaps of at least a pixel), so that
  // the lines meet at every zoom.
  int across = DrawVerticalBorder(hdc, 0, 0, 0, style, colour, true, true, false, false, false);
  int down = -DrawHorizontalBorder(hdc, 0, 0, 0, style, colour, true, true, false, false, false);
  int end = int(std::min<long>(long(far.x) + across, 32767));
  if (t) DrawHorizontalBorder(hdc, near.x, end, near.y, style, colour, true, true, true, l, r);
  if (b) DrawHorizontalBorder(hdc, near.x, end, far.y, style, colour, true, false, true, l, r);
  if (l) DrawVerticalBorder(hdc, near.x, near.y, far.y - down, style, colour, true, true, true, t, b);
  if (r) DrawVerticalBorder(hdc, far.x, near.y, far.y - down, style, colour, true, false, true, t, b);
}
