// Line records in the page's rectangles.
#include "engine/linerec_frames.h"

#include <algorithm>

#include "engine/linefmt.h"
#include "engine/linerec.h"
#include "engine/pageflow.h"
#include "engine/paginate.h"
#include "engine/footarea.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "engine/tfp.h"

// Answers questions about the lines standing in a chain of rectangles and clears or moves them
// there. Each rectangle names its first and last line, while the lines link straight on from one
// rectangle into the next, so a walk along them watches kLineLastOfRect or lastLine to know when
// the rectangle changes. Where a chain has no earlier line, the backward lookups turn to the lines
// saved in Pagination.CurrentPageStart. The flow enters a rectangle at top minus topAdjust, so a
// negative value starts it lower and a positive one higher.
InvalidatePageAreaProc InvalidatePageArea = nullptr;

namespace {

// Rectangle flags cleared with its lines: the flow rules' moves.
constexpr BYTE kTfpMoveFlags = kTfpWidowMove | kTfpOrphanMove | kTfpRuleMove;

// A copy of the line's record (a default record for -1 or a bad handle).
LineRecord View(RecordHandle h) {
  LineRecord copy{};
  copy.paragraph = copy.next = copy.previous = kNoRecord;
  if (h == kNoRecord) return copy;
  if (const LineRecord* l = LockLine(h)) {
    copy = *l;
    UnlockLine(h, false);
  }
  return copy;
}

bool HoldsParagraph(RecordHandle h) { return h != kNoRecord && View(h).paragraph != kNoRecord; }

// The first line of a chain of rectangles, with its rectangle.
RecordHandle FirstLineOf(HLOCAL list, HLOCAL* tfp) {
  for (HLOCAL h = list; h; h = TfpOf(h)->next)
    if (CheckedTfp(h)->firstLine != kNoRecord) {
      if (tfp) *tfp = h;
      return TfpOf(h)->firstLine;
    }
  if (tfp) *tfp = 0;
  return kNoRecord;
}

int LineBottom(RecordHandle h) {
  const LineRecord* l = LockLine(h);
  if (!l) return 0;
  int bottom = l->top + l->height + LineExtraSpace(l);
  UnlockLine(h, false);
  return bottom;
}

void InvalidateRectFrom(const Tfp* r, int top) {
  if (InvalidatePageArea && top < r->bottom) InvalidatePageArea(r->left, top, r->right, r->bottom);
}

bool NothingSelected() {
  return Selection.SelectionStart.paragraph == Selection.SelectionEnd.paragraph && Selection.SelectionStart.offset == Selection.SelectionEnd.offset;
}

// Sharing one edge is enough, otherwise the upper one must span the lower: 0 to 300 lines up over
// 100 to 200, but 100 to 200 does not over 0 to 300.
bool LineUp(const Tfp* above, const Tfp* t) {
  return above->left == t->left || above->right == t->right || (above->left <= t->left && above->right >= t->right);
}

}  // namespace

HLOCAL PrevFrameWithLines(HLOCAL tfp) {
  for (HLOCAL h = tfp ? CheckedTfp(tfp)->previous : 0; h; h = TfpOf(h)->previous)
    if (CheckedTfp(h)->firstLine != kNoRecord) return h;
  return 0;
}

HLOCAL NextFrameWithLines(HLOCAL tfp) {
  for (HLOCAL h = tfp ? CheckedTfp(tfp)->next : 0; h; h = TfpOf(h)->next)
    if (CheckedTfp(h)->firstLine != kNoRecord) return h;
  return 0;
}

// On entry *tfp must be the rectangle the line stands in. It is left as it was when there is no
// earlier line, and becomes 0 for a saved line, which has no rectangle in this chain.
RecordHandle PrevLineAcrossFrames(RecordHandle line, HLOCAL* tfp, bool* fromPreviousPage) {
  if (fromPreviousPage) *fromPreviousPage = false;
  // The saved lines of the previous page are nobody's neighbours here.
  if (line == kNoRecord || line == Pagination.CurrentPageStart.mainLine || line == Pagination.CurrentPageStart.footnoteLine)
    return kNoRecord;
  LineRecord l = View(line);
  if (l.previous != kNoRecord) {
    // The flag is read from the earlier line: if that one closes its rectangle, this line opens a
    // later one and the rectangle steps back as well.
    if ((View(l.previous).flagsA & kLineLastOfRect) && tfp) *tfp = PrevFrameWithLines(*tfp);
    return l.previous;
  }
  RecordHandle saved = (l.flagsC & kLineFootnoteArea) ? Pagination.CurrentPageStart.footnoteLine : Pagination.CurrentPageStart.mainLine;
  if (!HoldsParagraph(saved)) return kNoRecord;
  if (fromPreviousPage) *fromPreviousPage = true;
  if (tfp) *tfp = 0;
  return saved;
}

RecordHandle NextLineAcrossFrames(RecordHandle line, HLOCAL* tfp) {
  HLOCAL found = 0;
  RecordHandle next = kNoRecord;
  // Tested first, because a saved line can itself be kNoRecord and would then match a later case.
  if (line == kNoRecord) {
    next = FirstLineOf(FlowRects.CurrentTfpList ? *FlowRects.CurrentTfpList : 0, &found);
  } else if (line == Pagination.CurrentPageStart.mainLine) {
    next = FirstLineOf(FlowRects.PageTfpList, &found);
  } else if (line == Pagination.CurrentPageStart.footnoteLine) {
    next = FirstLineOf(FlowRects.FootnoteTfpList, &found);
    // The area opens with its separator line, which belongs to no text.
    if (next != kNoRecord && View(next).paragraph == kNoRecord) {
      if (View(next).flagsA & kLineLastOfRect) found = NextFrameWithLines(found);
      next = View(next).next;
    }
  } else {
    LineRecord l = View(line);
    found = tfp ? *tfp : 0;
    if ((l.flagsA & kLineLastOfRect) && found) found = NextFrameWithLines(found);
    next = l.next;
  }
  if (tfp) *tfp = next == kNoRecord ? 0 : found;
  return next;
}

RecordHandle RunStateSourceLine(RecordHandle line) {
  if (line == kNoRecord) return kNoRecord;
  LineRecord l = View(line);
  const bool footnoteArea = l.flagsC & kLineFootnoteArea;
  // In the footnote area a line after the separator (which has no
  // footnote number) goes on from the page before.
  if (l.previous != kNoRecord && (!footnoteArea || View(l.previous).footnoteNumber != 0)) return l.previous;
  RecordHandle saved = footnoteArea ? Pagination.CurrentPageStart.footnoteLine : Pagination.CurrentPageStart.mainLine;
  return HoldsParagraph(saved) ? saved : kNoRecord;
}

bool MoreTextAfterLine(RecordHandle line) {
  if (line == kNoRecord) return DocumentText.CurrentStream && *DocumentText.CurrentStream != kNoRecord;
  LineRecord l = View(line);
  if (l.paragraph == kNoRecord) return true;  // a separator: its footnote follows
  if (!(l.flagsA & kLineLastOfParagraph) || NextParagraph(l.paragraph) != kNoRecord) return true;
  // The end of one footnote is not the end of the area's text: after footnote 3 the stream of
  // footnote 4 decides.
  return (l.flagsC & kLineFootnoteArea) && FootnoteStream(WORD(l.footnoteNumber + 1)) != nullptr;
}

void FindLineOfPosition(RecordHandle paragraph, WORD offset, RecordHandle* line, HLOCAL* tfp) {
  *line = kNoRecord;
  if (tfp) *tfp = 0;
  for (HLOCAL h = FlowRects.CurrentTfpList ? *FlowRects.CurrentTfpList : 0; h; h = TfpOf(h)->next) {
    const Tfp* r = CheckedTfp(h);
    for (RecordHandle at = r->firstLine; at != kNoRecord;) {
      LineRecord l = View(at);
      if (l.paragraph == paragraph && l.start <= offset) {
        // The last offset that counts as on this line; each trailing mark takes one off. Start 10
        // and length 8 give 18, or 17 with a hidden space, and then offset 18 falls to the next
        // line unless this one ends its paragraph.
        int last = l.start + l.length;
        if (l.flagsA & kLineHiddenSpace) --last;
        if (l.flagsB & kLineSecondHiddenSpace) --last;
        if (l.flagsC & kLinePageBreak) --last;
        if (l.flagsC & kLineEndsWithLineBreak) --last;
        const bool lastOfParagraph = l.flagsA & kLineLastOfParagraph;
        if (offset <= last || lastOfParagraph) {
          HLOCAL rect = h;
          RecordHandle found = at;
          if (offset == last) {
            const bool pageBreakFirst = (l.flagsA & kLineFirstOfParagraph) && (l.flagsC & kLinePageBreak);
            // The end of the chain's last line, or of a paragraph's first line holding a page
            // break, is reported as not found only with nothing selected and text still to come.
            if ((l.next == kNoRecord || pageBreakFirst) && !lastOfParagraph && NothingSelected() &&
                MoreTextAfterLine(at))
              return;  // on the next page
            // The end of an anchor line belongs to the line after it when the paragraph goes on
            // there, and that line may open the next rectangle.
            if ((l.flagsD & kLineAnchor) && l.next != kNoRecord && View(l.next).paragraph == paragraph) {
              if (l.flagsA & kLineLastOfRect) rect = NextFrameWithLines(h);
              found = l.next;
            }
          }
          *line = found;
          if (tfp) *tfp = rect;
          return;
        }
      }
      // The next link runs on into the following rectangle, so without this stop its lines would
      // be reported under h.
      if (at == r->lastLine) break;
      at = l.next;
    }
  }
}

WORD LineStartPosition(RecordHandle line, HLOCAL tfp, int* x) {
  WORD offset = 0;
  LineRecord l = View(line);
  int lineX = l.paragraph != kNoRecord ? LineStartX(&l, &offset) : 0;
  if (x) *x = (tfp ? CheckedTfp(tfp)->left : 0) + lineX;
  return offset;
}

WORD LineEndPosition(RecordHandle line, HLOCAL tfp, int* x) {
  WORD offset = 0;
  LineRecord l = View(line);
  int lineX = l.paragraph != kNoRecord ? LineEndX(&l, &offset) : 0;
  if (x) *x = (tfp ? CheckedTfp(tfp)->left : 0) + lineX;
  return offset;
}

int LineOffsetToX(const LineRecord* line, HLOCAL tfp, WORD offset) {
  const Tfp* r = CheckedTfp(tfp);
  return LineOffsetToX(line, r->left, r->right, offset);
}

int ColumnTopOverlap(HLOCAL tfp) {
  const Tfp* t = CheckedTfp(tfp);
  int overlap = 0;
  for (HLOCAL h = t->previous; h; h = TfpOf(h)->previous) {
    const Tfp* above = CheckedTfp(h);
    if (above->column != t->column) continue;
    if (above->bottom != t->top || !LineUp(above, t) || above->lastLine == kNoRecord) continue;
    // Only overshoot counts: with top at 500, a last line ending at 512 gives -12, while one
    // ending at 480 gives 20 and leaves 0.
    overlap = std::min(overlap, t->top - LineBottom(above->lastLine));
  }
  return overlap;
}

void UpdateColumnOverlaps() {
  HLOCAL rect = 0;
  RecordHandle last = LastPlacedLine(&rect);
  if (last == kNoRecord || !rect) return;
  Tfp* r = CheckedTfp(rect);
  if (r->topAdjust > 0) {
    // The rectangle above, whose column leads down into this one: the
    // others below it carry on at the same height.
    for (HLOCAL h = r->previous; h; h = TfpOf(h)->previous) {
      if (FindFlowRectBelow(h, h) != rect) continue;
      for (HLOCAL b = FindFlowRectBelow(h, rect); b; b = FindFlowRectBelow(h, b)) CheckedTfp(b)->topAdjust = r->topAdjust;
      break;
    }
  }
  HLOCAL below = FindFlowRectBelow(rect, rect);
  if (!below) return;
  const Tfp* b = CheckedTfp(below);
  if (r->right - r->left < b->right - b->left || b->topAdjust <= 0) return;
  // A last line ending at 480 in a rectangle whose foot is at 500 gives 20, so the flow enters
  // those below 20 above their top.
  short adjust = short(r->bottom - LineBottom(last));
  for (HLOCAL h = below; h; h = FindFlowRectBelow(rect, h)) CheckedTfp(h)->topAdjust = adjust;
}

// Clears from tfp to the end of the chain. With freeLines the records go; otherwise the rectangles
// only let go of them, and keepRemoved hands the chain to Flow.ReusableLines. With neither, the
// lines can be reached only through a handle held elsewhere.
void ClearFrameLinesFrom(HLOCAL tfp, bool freeLines, bool keepRemoved, bool invalidate) {
  if (!tfp) return;
  // The last line kept must stop pointing at lines about to be freed or detached.
  if (HLOCAL before = PrevFrameWithLines(tfp)) {
    RecordHandle last = TfpOf(before)->lastLine;
    if (LineRecord* l = LockLine(last)) {
      l->next = kNoRecord;
      UnlockLine(last, true);
    }
  }
  if (!freeLines && keepRemoved) {
    RecordHandle first = FirstLineOf(tfp, nullptr);
    // If these lines are already the reusable ones, dropping the old chain would free the very
    // lines to be kept.
    if (first != Flow.ReusableLines) {
      DropReusableLines();
      Flow.ReusableLines = first;
    }
  }
  for (HLOCAL h = tfp; h; h = TfpOf(h)->next) {
    Tfp* r = CheckedTfp(h);
    if (invalidate) InvalidateRectFrom(r, r->top);
    if (freeLines)
      FreeFrameLines(h);
    else
      r->firstLine = r->lastLine = kNoRecord;
    if (r->topAdjust > 0)
      r->topAdjust = 0;
    else if (r->topAdjust < 0)
      r->topAdjust = short(ColumnTopOverlap(h));
    r->flags &= BYTE(~kTfpMoveFlags);
  }
  UpdateColumnOverlaps();
}

// Sideways only the edges change, since x positions are worked out from the rectangle's left; line
// tops share the rectangle's vertical coordinates and must move by dy too.
void MoveFlowRect(HLOCAL tfp, int dx, int dy) {
  Tfp* r = CheckedTfp(tfp);
  r->left = short(r->left + dx);
  r->right = short(r->right + dx);
  r->top = short(r->top + dy);
  r->bottom = short(r->bottom + dy);
  r->initialTop = short(r->initialTop + dy);
  r->initialBottom = short(r->initialBottom + dy);
  for (RecordHandle h = r->firstLine; h != kNoRecord;) {
    LineRecord* l = LockLine(h);
    if (!l) break;
    l->top = WORD(l->top + dy);
    RecordHandle next = l->next;
    UnlockLine(h, true);
    h = next;
  }
}
