// Paragraph rules and the page border, drawn in the line styles of the
// border lines (engine/linestyles.h).
#include "view/paintdecor.h"

#include <algorithm>

#include "engine/changes.h"
#include "engine/dcwrap.h"
#include "engine/document.h"
#include "engine/linefmt.h"
#include "engine/linestyles.h"
#include "engine/linerec.h"
#include "engine/paginate.h"
#include "platform/gdi.h"
#include "view/framepaint.h"

// Takes y in logical units growing upwards, the negative of page twips, and x bounds in page
// twips. The rule's extent comes from the text, from the bounds or from a fixed length placed by
// the alignment.
void DrawParagraphRule(HDC hdc, bool above, int y, int leftBound, int textLeft, int textRight, int rightBound,
                       const StyleRecord* style, int alignment) {
  if (!style || !(style->ruleFlags & (above ? kRuleAbove : kRuleBelow))) return;
  BYTE lineStyle = above ? style->ruleStyleAbove : style->ruleStyleBelow;
  // PaintLineRules has already taken the spacing off, so it cancels here: with bottom 1000,
  // spacing 100 and width 20, y arrives near -900 and becomes -980, one rule width above the
  // bottom.
  if (!above) y += LineStyleWidth(lineStyle) - style->ruleSpacingBelow;
  // The upper limit is raised to leftBound because std::clamp is undefined when its limits cross,
  // as wide indents in a narrow column can make them.
  textLeft = std::clamp(textLeft, leftBound, std::max(leftBound, rightBound));
  textRight = std::clamp(textRight, leftBound, std::max(leftBound, rightBound));
  int from, to;
  if (style->ruleFlags & kRuleTextLength) {
    from = textLeft, to = textRight;
  } else if (style->ruleFlags & kRuleMarginLength) {
    from = leftBound, to = rightBound;
  } else {
    // A negative length counts as zero and ends at the empty-extent test below.
    int length = std::max<int>(style->ruleLength, 0);
    if (alignment == kRuleAlignRight) {
      from = std::max(leftBound, textRight - length), to = textRight;
    } else if (alignment == kRuleAlignCenter) {
      // Text from 1000 to 3000 with length 1000 gives middle 2000 and a rule from 1500 to 2500,
      // each end then cut at its bound.
      int middle = (textLeft + textRight) / 2;
      from = std::max(leftBound, middle - length / 2), to = std::min(rightBound, middle + length / 2);
    } else {
      from = textLeft, to = std::min(rightBound, textLeft + length);
    }
  }
  if (to <= from) return;
  DrawHorizontalBorder(hdc, from, to, y, lineStyle, style->ruleColor, false, false, true, false, false);
}

// The rule above belongs to a paragraph's first line and the rule below to its last, so a one-line
// paragraph can get both. textTop is in page twips growing downwards and is negated for drawing.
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
    // Only positive spare room widens the extent; a negative value would shorten it below the
    // measured text.
    textRight = textLeft + s->formatWidth + (spare > 0 ? spare : 0);
  }
  int leftBound = left + ((st->alignment & kStyleNoIndentAll) ? 0 : st->indentAll);
  // With left 1440, width 6000 and indent 300, the bounds are 1740 and 7440, or 1740 and 7140 when
  // both sides are indented.
  int rightBound = left + width - ((st->alignment & kStyleIndentBothSides) ? st->indentAll : 0);
  if (first && (st->ruleFlags & kRuleAbove)) {
    // No text: the rule above takes the point its alignment gives.
    if (line->length == 0) {
      // A fixed-length rule still grows from this point, while a text-length one has no extent and
      // is not drawn.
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
    // Two device points one pixel apart give a pixel's height in logical units; abs covers an
    // upward axis, and the minimum of 1 covers a difference rounded to zero.
    POINT px[2] = {{0, 0}, {0, 1}};
    DPtoLPSynced(hdc, px, 2);
    int pixel = std::max(1, std::abs(int(px[1].y - px[0].y)));
    int y = bottom - st->ruleSpacingBelow;
    y = std::min(y, bottom - pixel);
    // On a whole device pixel.
    POINT snap{0, -y};
    // The round trip through device units rounds y to a pixel row.
    LPtoDPSynced(hdc, &snap, 1);
    DPtoLPSynced(hdc, &snap, 1);
    DrawParagraphRule(hdc, false, snap.y, leftBound, textLeft, textRight, rightBound, st, alignment);
  }
}

// Turns the four offsets into a box in page twips, y down, and negates top and bottom for the
// upward axis: height 15840 with a bottom offset of 500 gives 15340, passed as -15340.
void PaintPageBorder(HDC hdc, const PageDescription* d) {
  if (!d || !(d->columnFlags & kPageBorderOn) || !d->borderSides) return;
  int w = std::max(LineStyleWidth(d->borderStyle), 0);
  int l = GetLeftBorderOffset(d->borderPosition, d->leftMargin, w);
  int t = -GetTopBorderOffset(d->borderPosition, d->topMargin, w);
  int r = int(d->width) + GetRightBorderOffset(d->borderPosition, d->rightMargin, w);
  int b = int(d->height) - GetBottomBorderOffset(d->borderPosition, d->bottomMargin, w);
  DrawBorderBox(hdc, l, -t, r, -b, d->borderSides, d->borderStyle, d->lineColor);
}
