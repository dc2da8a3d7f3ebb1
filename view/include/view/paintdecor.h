// The lines the page painter draws beside the text in the line styles
// (engine/linestyles.h, whose border lines this header passes on):
// paragraph rules and the page border. Logical units of the DC:
// page twips, y up.
#pragma once

#include "engine/linestyles.h"
#include "engine/records.h"
#include "platform/gdi.h"
#include "platform/memory.h"

struct StyleRecord;
struct PageDescription;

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

// PageDescription columnFlags: a border around the page.
constexpr BYTE kPageBorderOn = 0x04;
// The page description's border when it has one on.
void PaintPageBorder(HDC hdc, const PageDescription* d);
