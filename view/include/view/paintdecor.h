// The lines the page painter draws beside the text: border lines in the
// line styles (strokes and gaps, grey colours as shades), paragraph rules,
// the page border and the footnote separator. Logical units of the DC:
// page twips, y up.
#pragma once

#include "engine/records.h"
#include "platform/gdi.h"
#include "platform/memory.h"

struct StyleRecord;
struct PageDescription;

// A vertical border line at x from yFrom to yTo (y up) with its strokes
// stacked rightwards; the x past its strokes. Without paint only measures.
// join/reverse exchange the thick-thin styles for one side; trimStart and
// trimEnd shorten the inner strokes where a neighbouring side meets them.
int DrawVerticalBorder(HDC hdc, int x, int yFrom, int yTo, BYTE style, COLORREF color, bool join, bool reverse,
                       bool paint, bool trimStart, bool trimEnd);
// A horizontal border line at y from xFrom to xTo with its strokes stacked
// downwards (y decreasing); the y past its strokes.
int DrawHorizontalBorder(HDC hdc, int xFrom, int xTo, int y, BYTE style, COLORREF color, bool join, bool reverse,
                         bool paint, bool trimStart, bool trimEnd);

// Alignment kinds of a paragraph rule's other length.
constexpr int kRuleAlignLeft = 0;
constexpr int kRuleAlignRight = 2;
constexpr int kRuleAlignCenter = 4;
// A paragraph's rule above (above) or below at y, its length from the
// text's extent (textLeft..textRight) or the bounds by the style's rule
// settings.
void DrawParagraphRule(HDC hdc, bool above, int y, int leftBound, int textLeft, int textRight, int rightBound,
                       const StyleRecord* style, int alignment);
// The rules of a line: above its paragraph's first line, below its last.
// left and width: the rectangle's; textTop: the line's top below its
// space above (page twips, y down).
void PaintLineRules(HDC hdc, const LineRecord* line, int left, int width, int textTop);

// Border offsets from an edge for a border position (1 middle of the
// margin, 2 inside, 3 outside, 4 close to inside, 5 close to outside), the
// margin and the line's thickness: the left and top ones never negative,
// the bottom and right ones never less than the thickness.
int BorderNearOffset(WORD position, WORD margin, int thickness);
int BorderFarOffset(WORD position, WORD margin, int thickness);
// PageDescription columnFlags: a border around the page.
constexpr BYTE kPageBorderOn = 0x04;
// The page description's border when it has one on.
void PaintPageBorder(HDC hdc, const PageDescription* d);
