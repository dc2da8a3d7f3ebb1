// Flow rules. Lines are moved by cutting them off their rectangles; they
// become reusable lines that the flow places again in their new place.
#include "engine/flowrules.h"

#include "engine/changes.h"
#include "engine/document.h"
#include "engine/linefmt.h"
#include "engine/linerec.h"
#include "engine/pageflow.h"
#include "engine/paginate.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "engine/tfp.h"

namespace {

// Keeps lines together across column and page breaks, and counts numbered paragraphs up to a page.
// At a column start the rules cut lines off the previous column, mark the current rectangle with
// flags and movedLines, and set Flow back so that the lines are placed again there. The undo
// functions read those marks later and hand the lines back when the move proves needless. Page-end
// rules just cut. The numbering part stands apart: it replays paragraphs in text order into the
// style counters.
struct LineView {
  BYTE flagsA = 0, flagsC = 0;
  RecordHandle previous = kNoRecord;
};

// Copies the fields under a short lock, so callers hold none while they cut lines. kNoRecord gives
// zero flags and no previous line.
LineView View(RecordHandle h) {
  LineView v;
  if (h == kNoRecord) return v;
  const LineRecord* l = LockLine(h);
  v = {l->flagsA, l->flagsC, l->previous};
  UnlockLine(h, false);
  return v;
}

bool WidowOrphanOption() { return Document.FlowOptions & kFlowWidowOrphan; }

// Moves line and the lines after it off the chain.
void MoveFrom(RecordHandle line) {
  HLOCAL rect = RectOfLine(line);
  if (rect) TruncateFrameLines(rect, line);
}

// The flow goes on in rect after the line before the moved ones.
void ResumeInRectAfter(HLOCAL rect, RecordHandle before) {
  Flow.CurrentFlowRect = rect;
  // A negative topAdjust means that a line above reaches into the rectangle: top 1000 with -40
  // starts the flow at 1040.
  Flow.FlowY = TfpOf(rect)->top - TfpOf(rect)->topAdjust;
  Flow.LastPlacedLineHandle = before;
  Flow.LastPlacedRect = RectOfLine(before);
  Flow.OverhangAllowance = 0;
}

// Whether line is the first line of a rectangle at the top of its column.
bool FirstAtColumnTop(RecordHandle line) {
  HLOCAL r = RectOfLine(line);
  return r && TfpOf(r)->firstLine == line && IsColumnTopRect(r);
}

}  // namespace

bool IsColumnTopRect(HLOCAL rect) { return !ContinuesColumn(CheckedTfp(rect)); }

// Rectangles without lines are passed over, so the result can come from further back than the
// neighbouring column. With none found, *rect is 0.
RecordHandle LastLineOfPreviousColumn(HLOCAL* rect) {
  const Tfp* current = CheckedTfp(Flow.CurrentFlowRect);
  for (HLOCAL h = current->previous; h; h = TfpOf(h)->previous)
    if (TfpOf(h)->column != current->column && TfpOf(h)->lastLine != kNoRecord) {
      if (rect) *rect = h;
      return TfpOf(h)->lastLine;
    }
  if (rect) *rect = 0;
  return kNoRecord;
}

int MoveKeptLinesToNextPage(bool, HLOCAL, RecordHandle line) {
  RecordHandle first = line;
  for (;;) {
    RecordHandle previous = View(first).previous;
    // Onto the previous page or the start of the text: no endless pushing.
    if (previous == kNoRecord) return 0;
    // A line that keeps with the next has to go along with it: with A free, B and C keeping and C
    // last, the cut falls at B.
    if (!(View(previous).flagsC & kLineKeepWithNext)) break;
    first = previous;
  }
  MoveFrom(first);
  return 1;
}

// Formats the line after the last placed one at the next page's width, to see whether it would
// stand there alone as its paragraph's end. Returns 7 when lines were cut off, 3 when nothing
// moved and -1 on failure.
int PreventWidowAtPageEnd(bool) {
  RecordHandle last = LastPlacedLine(nullptr);
  if (last == kNoRecord) return 3;
  LineView lv = View(last);
  if ((lv.flagsA & kLineLastOfParagraph) || lv.previous == kNoRecord) return 3;
  // The width the next page's text starts at.
  HLOCAL layout = 0, description = 0;
  LayoutOfPage(WORD(Shown.ShownPage + 1), &layout, &description, false);
  // The rectangles are built with the next page's layout as the current one; the old one is put
  // back before the results are tested, so an early return cannot leave it changed.
  HLOCAL savedLayout = FlowRects.CurrentPageLayout;
  FlowRects.CurrentPageLayout = layout;
  HLOCAL trial = 0;
  int built = BuildFlowRects(&trial, nullptr, WORD(Shown.ShownPage + 1), description, 0, false, false, nullptr);
  FlowRects.CurrentPageLayout = savedLayout;
  if (built < 0) return -1;
  if (!trial) return 3;
  WORD width = WORD(TfpOf(trial)->right - TfpOf(trial)->left);
  // The next page's first column gives the trial line its tab stops.
  const FormatColumn savedColumn = LineFormat.CurrentColumn;
  HLOCAL* savedDescription = FlowRects.CurrentPageDescription;
  FlowRects.CurrentPageDescription = &description;
  UseColumnOfRect(trial);
  FlowRects.CurrentPageDescription = savedDescription;
  FreeFlowRects(&trial);
  RecordHandle probe = NewLine();
  if (probe == kNoRecord) {
    LineFormat.CurrentColumn = savedColumn;
    return -1;
  }
  RecordHandle candidate = last;
  bool widow = false, givenUp = false;
  for (;;) {
    LineRecord* l = LockLine(probe);
    int made = FormatNextLine(candidate, l, width);
    bool endsParagraph = made && (l->flagsA & kLineLastOfParagraph);
    FreeExtraSegments(l);
    UnlockLine(probe, true);
    if (!endsParagraph) break;
    widow = true;
    candidate = View(candidate).previous;
    if (candidate == kNoRecord) {
      givenUp = true;
      break;
    }
    if (View(candidate).flagsA & kLineLastOfParagraph) break;
  }
  FreeLine(probe);
  LineFormat.CurrentColumn = savedColumn;
  if (!widow) return 3;
  RecordHandle from = kNoRecord;
  if (givenUp) {
    from = FirstPlacedLine(nullptr);
  } else {
    const LineRecord* c = LockLine(candidate);
    from = c->next;
    UnlockLine(candidate, false);
  }
  if (from == kNoRecord) return 3;
  MoveFrom(from);
  return 7;
}

// Returns 8 when the paragraph's first line was cut off and 3 when nothing moved. A line with none
// before it stays.
int PreventOrphanAtPageEnd(bool) {
  RecordHandle last = LastPlacedLine(nullptr);
  if (last == kNoRecord) return 3;
  LineView lv = View(last);
  if (!(lv.flagsA & kLineFirstOfParagraph) || (lv.flagsA & kLineLastOfParagraph) || lv.previous == kNoRecord) return 3;
  MoveFrom(last);
  return 8;
}

int ApplyPageEndRules(bool invalidate) {
  int movedAny = 0;
  // Each round moves lines to the next page: rules that keep undoing each
  // other stop after as many rounds as the page has lines.
  int rounds = 0;
  for (HLOCAL h = FlowRects.CurrentTfpList ? *FlowRects.CurrentTfpList : 0; h; h = TfpOf(h)->next)
    for (RecordHandle l = CheckedTfp(h)->firstLine; l != kNoRecord;) {
      ++rounds;
      if (l == TfpOf(h)->lastLine) break;
      const LineRecord* line = LockLine(l);
      RecordHandle next = line->next;
      UnlockLine(l, false);
      l = next;
    }
  for (bool moved = true; moved && rounds-- >= 0;) {
    moved = false;
    HLOCAL rect = 0;
    RecordHandle last = LastPlacedLine(&rect);
    if (last == kNoRecord) break;
    // A cut uncovers a new last line that may itself be kept, widowed or orphaned, hence another
    // round after one that moved something.
    if ((View(last).flagsC & kLineKeepWithNext) && MoveKeptLinesToNextPage(invalidate, rect, last)) moved = true;
    if (WidowOrphanOption()) {
      int w = PreventWidowAtPageEnd(invalidate);
      if (w < 0) return -1;
      if (w == 7) moved = true;
      if (PreventOrphanAtPageEnd(invalidate) == 8) moved = true;
    }
    if (moved) movedAny = 1;
  }
  return movedAny;
}

// Expects the line just placed to open a column; nothing here checks that. When it is the end of a
// longer paragraph, the line before it is fetched from the previous column, so that two lines
// stand together.
int PreventWidowAtColumnStart(bool) {
  RecordHandle placed = Flow.LastPlacedLineHandle;
  const LineRecord* n = LockLine(placed);
  bool widow = (n->flagsA & kLineLastOfParagraph) && !(n->flagsA & kLineFirstOfParagraph) &&
               !(n->flagsC & kLineFootnoteArea);
  RecordHandle p = n->previous;
  UnlockLine(placed, false);
  // Taking away the line that opens its column would leave that column empty.
  if (!widow || p == kNoRecord || FirstAtColumnTop(p)) return 0;
  RecordHandle before = View(p).previous;
  if (before == kNoRecord) return 0;
  HLOCAL rect = Flow.CurrentFlowRect;
  MoveFrom(p);
  Tfp* r = CheckedTfp(rect);
  r->flags |= kTfpWidowMove | kTfpRuleMove;
  r->movedLines = BYTE(r->movedLines + 1);
  ResumeInRectAfter(rect, before);
  return 1;
}

int PreventOrphanAtColumnStart(bool) {
  RecordHandle l = LastLineOfPreviousColumn(nullptr);
  if (l == kNoRecord) return 0;
  LineView lv = View(l);
  if (!(lv.flagsA & kLineFirstOfParagraph) || (lv.flagsA & kLineLastOfParagraph)) return 0;
  // The previous column must keep more than its opening line.
  if (lv.previous == kNoRecord || FirstAtColumnTop(lv.previous)) return 0;
  HLOCAL rect = Flow.CurrentFlowRect;
  MoveFrom(l);
  Tfp* r = CheckedTfp(rect);
  r->flags |= kTfpOrphanMove | kTfpRuleMove;
  r->movedLines = BYTE(r->movedLines + 1);
  ResumeInRectAfter(rect, lv.previous);
  return 1;
}

// Moves the run of kLineKeepChain lines that ends the previous column. With x, k1, k2 there and x
// outside the chain, first ends at k1 and count at 2, and the flow resumes after x. A run reaching
// back to the column's start stays where it is.
int MoveKeepChainToColumn(bool) {
  HLOCAL column = 0;
  RecordHandle l = LastLineOfPreviousColumn(&column);
  if (l == kNoRecord || !(View(l).flagsC & kLineKeepChain)) return 0;
  BYTE columnNumber = TfpOf(column)->column;
  RecordHandle first = l;
  int count = 1;
  for (;;) {
    RecordHandle previous = View(first).previous;
    if (previous == kNoRecord) return 0;
    HLOCAL r = RectOfLine(previous);
    if (!r || TfpOf(r)->column != columnNumber) return 0;  // the whole column is the chain
    if (!(View(previous).flagsC & kLineKeepChain)) break;
    first = previous;
    ++count;
  }
  RecordHandle before = View(first).previous;
  HLOCAL rect = Flow.CurrentFlowRect;
  MoveFrom(first);
  Tfp* r = CheckedTfp(rect);
  r->flags |= kTfpRuleMove;
  r->movedLines = BYTE(r->movedLines + count);
  ResumeInRectAfter(rect, before);
  return 1;
}

namespace {

// The lines from rect's first line through line, in chain order; 0 when
// line is not reached.
int CountLinesThrough(HLOCAL rect, RecordHandle line, bool* stopped) {
  int count = 0;
  bool paragraphEnded = false;
  *stopped = false;
  for (HLOCAL h = rect; h; h = TfpOf(h)->next)
    for (RecordHandle l = TfpOf(h)->firstLine; l != kNoRecord;) {
      LineView v = View(l);
      const LineRecord* rec = LockLine(l);
      RecordHandle next = rec->next;
      UnlockLine(l, false);
      // A line after a paragraph's end that is outside the keep chain shows that the text has gone
      // beyond what the chain holds together.
      if (paragraphEnded && !(v.flagsC & kLineKeepChain)) *stopped = true;
      ++count;
      if (l == line) return count;
      if (v.flagsA & kLineLastOfParagraph) paragraphEnded = true;
      if (l == TfpOf(h)->lastLine) break;
      l = next;
    }
  return 0;
}

// The rectangle of the column holding line whose first lines a flow rule
// brought there, going back through the column.
HLOCAL FindMoveRect(RecordHandle line, BYTE flag) {
  HLOCAL rect = RectOfLine(line);
  if (!rect) return 0;
  BYTE column = TfpOf(rect)->column;
  for (HLOCAL h = rect; h && TfpOf(h)->column == column; h = TfpOf(h)->previous)
    if (TfpOf(h)->flags & flag) return h;
  return 0;
}

// Gives up the moved lines of rect: they flow again after the line before
// them, from where that line stands.
int UndoMove(HLOCAL rect, BYTE flags) {
  Tfp* r = CheckedTfp(rect);
  RecordHandle first = r->firstLine;
  if (first == kNoRecord) return 0;
  RecordHandle before = View(first).previous;
  if (before == kNoRecord) return 0;
  if (!RectOfLine(before)) return 0;  // on the previous page
  r->flags &= BYTE(~flags);
  r->movedLines = 0;
  MoveFrom(first);
  ResumeAfterLine(before);
  return 1;
}

}  // namespace

// A moved first line that also turns out to end its paragraph is no orphan, so it goes back. This
// works just while it is the last placed line and opens the marked rectangle.
int UndoOrphanMove() {
  RecordHandle last = Flow.LastPlacedLineHandle;
  if (last == kNoRecord) return 0;
  LineView v = View(last);
  if (!(v.flagsA & kLineFirstOfParagraph) || !(v.flagsA & kLineLastOfParagraph)) return 0;
  HLOCAL rect = FindMoveRect(last, kTfpOrphanMove);
  if (!rect || TfpOf(rect)->firstLine != last) return 0;
  return UndoMove(rect, kTfpWidowMove | kTfpOrphanMove | kTfpRuleMove);
}

int UndoWidowMove() {
  RecordHandle last = Flow.LastPlacedLineHandle;
  if (last == kNoRecord) return 0;
  HLOCAL rect = FindMoveRect(last, kTfpWidowMove);
  if (!rect) return 0;
  bool stopped = false;
  int n = CountLinesThrough(rect, last, &stopped);
  if (!n) return 0;
  bool ends = View(last).flagsA & kLineLastOfParagraph;
  // Without the orphan mark, two lines with the paragraph ending at the second are what the move
  // was for, and it stays. One line that ends the paragraph, or a second that does not, shows the
  // move needless; a single unfinished line decides nothing yet. With the orphan mark, a second
  // line is enough to undo.
  bool undo = (TfpOf(rect)->flags & kTfpOrphanMove) ? n >= 2 : n > 2 || (n == 2 && !ends) || (n < 2 && ends);
  if (!undo) return 0;
  return UndoMove(rect, kTfpWidowMove | kTfpOrphanMove | kTfpRuleMove);
}

int UndoMoveAtColumnStart() {
  RecordHandle last = Flow.LastPlacedLineHandle;
  HLOCAL lastRect = last == kNoRecord ? 0 : RectOfLine(last);
  if (!lastRect || TfpOf(lastRect)->column <= 1) return 0;
  HLOCAL rect = FindMoveRect(last, kTfpRuleMove);
  if (!rect) return 0;
  bool stopped = false;
  int n = CountLinesThrough(rect, last, &stopped);
  // Undone while the flow has not got past the moved lines: with movedLines 2, the second line
  // placed still gives them back, a third does not.
  if (!n || stopped || n > TfpOf(rect)->movedLines) return 0;
  return UndoMove(rect, kTfpWidowMove | kTfpOrphanMove | kTfpRuleMove);
}

int UndoFlowRuleMove() {
  if (WidowOrphanOption() && (UndoOrphanMove() || UndoWidowMove())) return 1;
  return UndoMoveAtColumnStart();
}

void MarkStaleIfEditAtPageStart(RecordHandle caretParagraph, RecordHandle caretLine) {
  if (FlowRects.CurrentTfpList != &FlowRects.PageTfpList || !(Pagination.CurrentPageStart.flags & kPageFlowRuleEnd)) return;
  RecordHandle first = FirstPlacedLine(nullptr);
  if (first == kNoRecord) return;
  const LineRecord* f = LockLine(first);
  RecordHandle firstParagraph = f->paragraph;
  bool keeps = f->flagsC & kLineKeepWithNext;
  UnlockLine(first, false);
  if (caretParagraph == firstParagraph) {
    MarkPreviousPageStale();
    return;
  }
  if (!keeps || caretLine == kNoRecord) return;
  // Back from the caret's line through its paragraph, then through the
  // lines kept with the next: reaching the page's first line means the
  // edit may change where the previous page ends.
  RecordHandle l = caretLine;
  LineView v = View(l);
  // Once a paragraph end is passed, a line without kLineKeepWithNext ends the search. A caret line
  // that ends a longer paragraph sets this at once, so that paragraph's own earlier lines are
  // tested too.
  bool passedEnd = (v.flagsA & kLineLastOfParagraph) && !(v.flagsA & kLineFirstOfParagraph);
  for (;;) {
    if (l == first) {
      MarkPreviousPageStale();
      return;
    }
    if (v.previous == kNoRecord) return;
    l = v.previous;
    v = View(l);
    if (v.flagsA & kLineLastOfParagraph) passedEnd = true;
    if (passedEnd && !(v.flagsC & kLineKeepWithNext)) return;
  }
}

void ApplyColumnStartRules(bool invalidate) {
  // A widow move has already set the flow back, so the other rules are left for later. Otherwise
  // moving an orphan can uncover a keep chain, and the reverse, hence the loop until neither
  // moves.
  if (WidowOrphanOption() && PreventWidowAtColumnStart(invalidate)) return;
  for (bool moved = true; moved;) {
    moved = false;
    if (WidowOrphanOption() && PreventOrphanAtColumnStart(invalidate)) moved = true;
    if (MoveKeepChainToColumn(invalidate)) moved = true;
  }
}

namespace {

bool IsNumbered(const StyleRecord* s) { return s && s->notationText[0]; }

// The paragraph page n starts in: the end of page n - 1.
RecordHandle ParagraphWherePageStarts(WORD page) {
  // Entry 0 is the end of page 1, so page 5 reads entry 3 and needs at least four pages in the
  // table. For the page after the shown one, the current page end serves when the table does not
  // reach that far.
  if (page >= 2 && WORD(page - 1) <= Pagination.PageTableCount) return PageEntry(WORD(page - 2))->mainParagraph;
  if (page == Shown.ShownPage + 1 && Pagination.CurrentPageEnd.mainLine != kNoRecord) {
    const LineRecord* l = LockLine(Pagination.CurrentPageEnd.mainLine);
    RecordHandle p = l->paragraph;
    UnlockLine(Pagination.CurrentPageEnd.mainLine, false);
    return p;
  }
  return kNoRecord;
}

// Counts both ends. When through does not come after from, the count runs to the end of the text.
void CountThrough(RecordHandle from, RecordHandle through) {
  for (RecordHandle p = from; p != kNoRecord; p = NextParagraph(p)) {
    CountNumberedParagraph(ParagraphStyle(p));
    if (p == through) break;
  }
}

}  // namespace

bool ResetNumberingCounters() {
  bool any = false;
  for (HLOCAL h = Document.StyleList; h; h = Rec<StyleRecord>(h)->next) {
    StyleRecord* s = Rec<StyleRecord>(h);
    s->restartPending = 0;
    s->counter = 0;
    any = any || IsNumbered(s);
  }
  return any;
}

// Restarts are put off: restartPending leaves the old number standing until the style counts
// again. A level 2 style at 3 with kRestartAfterLesserLevel is marked by a level 1 paragraph, and
// the next level 2 paragraph makes it 1. A level 0 paragraph does not mark it.
void CountNumberedParagraph(HLOCAL t) {
  const StyleRecord* ts = Rec<StyleRecord>(t);
  BYTE level = ts ? ts->numberingLevel : 0;
  for (HLOCAL h = Document.StyleList; h; h = Rec<StyleRecord>(h)->next) {
    StyleRecord* s = Rec<StyleRecord>(h);
    if (!IsNumbered(s)) continue;
    if (s->numberingLevel != level || (h != t && s->numberingLevel == 0)) {
      if (s->numberingReset & kRestartAfterLesserLevel) {
        if (level && level < s->numberingLevel) s->restartPending = 1;
      } else if (s->numberingReset & kRestartAfterOtherStyle) {
        s->restartPending = 1;
      }
      continue;
    }
    // Styles of one nonzero level count together.
    if (s->restartPending) s->counter = 0;
    s->restartPending = 0;
    ++s->counter;
  }
}

void AdvanceNumberingCounters(bool continueFromShown, WORD n) {
  if (DocumentText.CurrentStream != &DocumentText.MainTextHead || n <= 1) {
    ResetNumberingCounters();
    return;
  }
  RecordHandle through = ParagraphWherePageStarts(n);
  // The counters must already stand at the shown page's start. When that page starts in the 10th
  // paragraph and page n in the 14th, the 11th to 14th are added; with no known paragraph for page
  // n the counters stay as they are.
  if (continueFromShown) {
    RecordHandle start = kNoRecord;
    if (Pagination.CurrentPageStart.mainLine != kNoRecord) {
      const LineRecord* l = LockLine(Pagination.CurrentPageStart.mainLine);
      start = l->paragraph;
      UnlockLine(Pagination.CurrentPageStart.mainLine, false);
    }
    RecordHandle from = start == kNoRecord ? DocumentText.MainTextHead : NextParagraph(start);
    if (through == kNoRecord || through == start) return;
    CountThrough(from, through);
    return;
  }
  if (!ResetNumberingCounters() || through == kNoRecord) return;
  CountThrough(DocumentText.MainTextHead, through);
}
