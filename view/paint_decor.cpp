// Border lines in the line styles, paragraph rules, the page border: the
// strokes and gaps of each style, each at least a device pixel, grey
// colours painted as their shades.
#include "view/paintdecor.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "engine/changes.h"
#include "engine/colrules.h"
#include "engine/dcwrap.h"
#include "engine/document.h"
#include "engine/linefmt.h"
#include "engine/linerec.h"
#include "engine/paginate.h"
#include "platform/gdi.h"

namespace {

// Strokes and gaps of a style, in stacking order: stroke, gap, stroke...
struct Strokes {
  std::array<short, 5> parts{};
  int count = 0;
};

Strokes StrokesOf(BYTE style) {
  switch (style) {
    case 8: return {{20, 20, 20}, 3};
    case 9: return {{40, 20, 40}, 3};
    case 10: return {{20, 20, 40, 20, 20}, 5};
    case 11: return {{60, 20, 20}, 3};
    case 12: return {{20, 20, 60}, 3};
    default: return {{short(std::max(LineStyleWidth(style), 0))}, 1};
  }
}

// The grey colours are shown as shades; shade 1 is a dot pattern.
int ShadeOf(COLORREF color) {
  switch (color & 0xFFFFFF) {
    case 0xBFBFBF: return 4;
    case 0x7F7F7F: return 3;
    case 0x3F3F3F: return 2;
    case 0x191919: return 1;
    default: return 0;
  }
}

struct StrokeBrush {
  HBRUSH brush = 0;
  HBITMAP pattern = 0;
  bool owned = false;
  StrokeBrush(COLORREF color, bool thin) {
    int shade = ShadeOf(color);
    // Thin light lines stay visible.
    if (thin && (shade == 1 || shade == 2)) shade = 3;
    switch (shade) {
      case 0:
        brush = CreateSolidBrush(color);
        owned = true;
        break;
      case 1: {
        static constexpr WORD kRows[8] = {0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF};
        pattern = CreateBitmap(8, 8, 1, 1, kRows);
        brush = CreatePatternBrush(pattern);
        owned = true;
        break;
      }
      case 2: brush = HBRUSH(GetStockObject(LTGRAY_BRUSH)); break;
      case 3: brush = HBRUSH(GetStockObject(GRAY_BRUSH)); break;
      default: brush = HBRUSH(GetStockObject(DKGRAY_BRUSH)); break;
    }
  }
  ~StrokeBrush() {
    if (owned) DeleteObject(brush);
    if (pattern) DeleteObject(pattern);
  }
};

int PixelLogical(HDC hdc, bool vertical) {
  POINT p[2] = {{0, 0}, {1, 1}};
  DPtoLPSynced(hdc, p, 2);
  return std::max(1, std::abs(int(vertical ? p[1].x - p[0].x : p[1].y - p[0].y)));
}

// A logical rectangle filled with the brush when any of it is visible.
void FillStroke(HDC hdc, int x0, int y0, int x1, int y1, HBRUSH brush) {
  RECT r{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
  POINT pts[2] = {{r.left, r.top}, {r.right, r.bottom}};
  LPtoDPSynced(hdc, pts, 2);
  RECT device{std::min(pts[0].x, pts[1].x), std::min(pts[0].y, pts[1].y), std::max(pts[0].x, pts[1].x),
              std::max(pts[0].y, pts[1].y)};
  if (device.right == device.left) ++device.right;
  if (device.bottom == device.top) ++device.bottom;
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

// A border line of strokes stacked away from at (rightwards for a
// vertical line, downwards for a horizontal one) between from and to.
int DrawBorder(HDC hdc, bool vertical, int at, int from, int to, BYTE style, COLORREF color, bool join, bool reverse,
               bool paint, bool trimStart, bool trimEnd) {
  int pixel = PixelLogical(hdc, vertical);
  if (join && !reverse) style = style == 11 ? 12 : style == 12 ? 11 : style;
  Strokes s = StrokesOf(style);
  int total = 0;
  for (int i = 0; i < s.count; ++i) total += std::max<int>(s.parts[std::size_t(i)], pixel);
  int step = vertical ? 1 : -1;  // away from the line's position
  int pos = at;
  int sign = to >= from ? 1 : -1;
  for (int i = 0; i < s.count; ++i) {
    int thick = std::max<int>(s.parts[std::size_t(i)], pixel);
    if (i % 2 == 0 && paint) {
      int near = (pos - at) * step;
      int trim = reverse ? near : total - (near + thick);
      if (style == 10 && i == 2) trim = join ? 40 : 0;
      int a = from + ((join && trimStart) ? sign * trim : 0);
      int b = to - ((join && trimEnd) ? sign * trim : 0);
      StrokeBrush brush(color, thick < 2 * pixel);
      if (vertical)
        FillStroke(hdc, pos, a, pos + thick, b, brush.brush);
      else
        FillStroke(hdc, a, pos, b, pos - thick, brush.brush);
    }
    pos += step * thick;
  }
  return vertical ? std::min(pos, 32767) : pos;
}

}  // namespace

int DrawVerticalBorder(HDC hdc, int x, int yFrom, int yTo, BYTE style, COLORREF color, bool join, bool reverse,
                       bool paint, bool trimStart, bool trimEnd) {
  return DrawBorder(hdc, true, x, yFrom, yTo, style, color, join, reverse, paint, trimStart, trimEnd);
}

int DrawHorizontalBorder(HDC hdc, int xFrom, int xTo, int y, BYTE style, COLORREF color, bool join, bool reverse,
                         bool paint, bool trimStart, bool trimEnd) {
  return DrawBorder(hdc, false, y, xFrom, xTo, style, color, join, reverse, paint, trimStart, trimEnd);
}

void DrawParagraphRule(HDC hdc, bool above, int y, int leftBound, int textLeft, int textRight, int rightBound,
                       const StyleRecord* style, int alignment) {
  if (!style || !(style->ruleFlags & (above ? kRuleAbove : kRuleBelow))) return;
  BYTE lineStyle = above ? style->ruleStyleAbove : style->ruleStyleBelow;
  if (!above) y += LineStyleWidth(lineStyle) - style->ruleSpacingBelow;
  textLeft = std::clamp(textLeft, leftBound, std::max(leftBound, rightBound));
  textRight = std::clamp(textRight, leftBound, std::max(leftBound, rightBound));
  int from, to;
  if (style->ruleFlags & kRuleTextLength) {
    from = textLeft, to = textRight;
  } else if (style->ruleFlags & kRuleMarginLength) {
    from = leftBound, to = rightBound;
  } else {
    int length = std::max<int>(style->ruleLength, 0);
    if (alignment == kRuleAlignRight) {
      from = std::max(leftBound, textRight - length), to = textRight;
    } else if (alignment == kRuleAlignCenter) {
      int middle = (textLeft + textRight) / 2;
      from = std::max(leftBound, middle - length / 2), to = std::min(rightBound, middle + length / 2);
    } else {
      from = textLeft, to = std::min(rightBound, textLeft + length);
    }
  }
  if (to <= from) return;
  DrawHorizontalBorder(hdc, from, to, y, lineStyle, style->ruleColor, false, false, true, false, false);
}

void PaintLineRules(HDC hdc, const LineRecord* line, int left, int width, int textTop) {
  const StyleRecord* st = Rec<StyleRecord>(ParagraphStyle(line->paragraph));
  if (!st || !(st->ruleFlags & (kRuleAbove | kRuleBelow))) return;
  bool first = line->flagsA & kLineFirstOfParagraph, last = line->flagsA & kLineLastOfParagraph;
  if (!(first && (st->ruleFlags & kRuleAbove)) && !(last && (st->ruleFlags & kRuleBelow))) return;
  BYTE bits = line->firstSegment.bits & kSegmentAlignMask;
  int alignment = bits == kSegmentRight ? kRuleAlignRight : bits == kSegmentCenter ? kRuleAlignCenter : kRuleAlignLeft;
  // Without text the extent collapses to one point (below).
  int textLeft = left, textRight = left;
  if (line->length) {
    // The first text segment: the one after the notation when a tab
    // follows the notation.
    const TabSegment* s = &line->firstSegment;
    if (first && st->notationText[0] && !st->notationSpacing && NextSegment(s)) s = NextSegment(s);
    int offset, gap, spare;
    AlignSegment(line, s, &offset, &gap, &spare);
    textLeft = left + offset;
    textRight = textLeft + s->formatWidth + (spare > 0 ? spare : 0);
  }
  int leftBound = left + ((st->alignment & kStyleNoIndentAll) ? 0 : st->indentAll);
  int rightBound = left + width - ((st->alignment & kStyleIndentBothSides) ? st->indentAll : 0);
  if (first && (st->ruleFlags & kRuleAbove)) {
    // No text: the rule above takes the point its alignment gives.
    if (line->length == 0) {
      int centre = (leftBound + rightBound) / 2;
      textLeft = alignment == kRuleAlignRight ? rightBound : alignment == kRuleAlignCenter ? centre : leftBound;
      textRight = textLeft;
    }
    DrawParagraphRule(hdc, true, -(textTop + st->ruleSpacingAbove), leftBound, textLeft, textRight, rightBound, st,
                      alignment);
  }
  if (last && (st->ruleFlags & kRuleBelow)) {
    // No text: the rule below starts at the left edge.
    if (line->length == 0) textLeft = textRight = leftBound;
    // Inside the line's area: at least a pixel above its bottom.
    int bottom = textTop + line->height;
    POINT px[2] = {{0, 0}, {0, 1}};
    DPtoLPSynced(hdc, px, 2);
    int pixel = std::max(1, std::abs(int(px[1].y - px[0].y)));
    int y = bottom - st->ruleSpacingBelow;
    y = std::min(y, bottom - pixel);
    // On a whole device pixel.
    POINT snap{0, -y};
    LPtoDPSynced(hdc, &snap, 1);
    DPtoLPSynced(hdc, &snap, 1);
    DrawParagraphRule(hdc, false, snap.y, leftBound, textLeft, textRight, rightBound, st, alignment);
  }
}

int BorderNearOffset(WORD position, WORD margin, int thickness) {
  int m = margin, w = thickness, v;
  switch (position) {
    case 1: v = m / 2 - w / 2; break;
    case 2: v = m - w; break;
    case 4: v = m - m / 4 - w / 2; break;
    case 5: v = m / 4 - w / 2; break;
    default: v = 0; break;
  }
  return std::max(v, 0);
}

int BorderFarOffset(WORD position, WORD margin, int thickness) {
  int m = margin, w = thickness, v;
  switch (position) {
    case 1: v = m / 2 + w / 2; break;
    case 2: v = m; break;
    case 4: v = m - m / 4 + w / 2; break;
    case 5: v = m / 4 + w / 2; break;
    default: v = w; break;
  }
  return std::max(v, w);
}

void PaintPageBorder(HDC hdc, const PageDescription* d) {
  if (!d || !(d->columnFlags & kPageBorderOn) || !d->borderSides) return;
  int w = std::max(LineStyleWidth(d->borderStyle), 0);
  bool all = d->borderSides & 0x01;
  bool left = all || (d->borderSides & 0x02), right = all || (d->borderSides & 0x04);
  bool top = all || (d->borderSides & 0x08), bottom = all || (d->borderSides & 0x10);
  int l = BorderNearOffset(d->borderPosition, d->leftMargin, w);
  int t = BorderNearOffset(d->borderPosition, d->topMargin, w);
  int r = int(d->width) - BorderFarOffset(d->borderPosition, d->rightMargin, w);
  int b = int(d->height) - BorderFarOffset(d->borderPosition, d->bottomMargin, w);
  int end = std::min(r + w, 32767);
  COLORREF color = d->lineColor;
  BYTE style = d->borderStyle;
  if (top) DrawHorizontalBorder(hdc, l, end, -t, style, color, true, true, true, left, right);
  if (bottom) DrawHorizontalBorder(hdc, l, end, -b, style, color, true, false, true, left, right);
  if (left) DrawVerticalBorder(hdc, l, -t, -(b + w), style, color, true, true, true, top, bottom);
  if (right) DrawVerticalBorder(hdc, r, -t, -(b + w), style, color, true, false, true, top, bottom);
}
