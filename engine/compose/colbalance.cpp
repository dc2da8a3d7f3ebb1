// Column balancing. Each trial reflows the chain from its start and takes
// its formatted lines back from Flow.ReusableLines, so a trial costs little
// more than linking lines.
#include "engine/colbalance.h"

#include <algorithm>
#include <vector>

#include "engine/changes.h"
#include "engine/flowrules.h"
#include "engine/footarea.h"
#include "engine/linerec.h"
#include "engine/pageflow.h"
#include "engine/paginate.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "engine/tfp.h"

namespace {

// Evens out the columns of the current chain of rectangles and prepares such chains for being
// filled again. BalanceColumns looks for the smallest common bottom by halving; each trial is
// filled by ReflowAt and judged by Fits and ColumnEndsAcceptable. The first rectangle then carries
// kTfpBalanced, which makes ReflowFromPosition recompose the whole chain after an edit instead of
// resuming near it. All of this works on the chain FlowRects.CurrentTfpList points to, so that
// must be set first.
template <class F>
void ForEachLine(HLOCAL chain, F f) {
  for (HLOCAL h = chain; h; h = TfpOf(h)->next) {
    const Tfp* r = CheckedTfp(h);
    for (RecordHandle l = r->firstLine; l != kNoRecord;) {
      const LineRecord* line = LockLine(l);
      f(h, l, line);
      RecordHandle next = line->next;
      // Lines link on past the end of their rectangle, so the walk stops at lastLine and not at
      // the end of the links.
      bool last = l == r->lastLine;
      UnlockLine(l, false);
      if (last) break;
      l = next;
    }
  }
}

HLOCAL Chain() { return FlowRects.CurrentTfpList ? *FlowRects.CurrentTfpList : 0; }

// The chain's rectangles with bottoms at y (never below where they stood
// before balancing), flow state cleared, all lines kept for reuse; then
// filled again. The fill's status.
short ReflowAt(int y, const std::vector<short>& limits, RecordHandle startLine) {
  HLOCAL chain = Chain();
  RecordHandle first = FirstPlacedLine(nullptr);
  HLOCAL firstRect = 0;
  if (first != kNoRecord) {
    FirstPlacedLine(&firstRect);
    TruncateFrameLines(firstRect, first);
  }
  std::size_t i = 0;
  for (HLOCAL h = chain; h; h = TfpOf(h)->next, ++i) {
    Tfp* r = CheckedTfp(h);
    // With y at 500, a rectangle with top 600 and limit 900 gets bottom 600 and so no height,
    // while one with limit 450 keeps 450 and is not marked as lowered.
    r->bottom = short(std::min<int>(limits[i], std::max<int>(y, r->top)));
    r->flags = BYTE(r->bottom < limits[i] ? r->flags | kTfpBalanceLowered : r->flags & ~kTfpBalanceLowered);
    r->flags &= BYTE(~(kTfpWidowMove | kTfpOrphanMove | kTfpRuleMove));
    r->topAdjust = 0;
    r->movedLines = 0;
  }
  StartFlow(chain, startLine);
  return FillRects(false);
}

// Any other status, failure included, counts as text that does not fit.
bool Fits(short s) { return s == PlaceEndOfText || s == PlacePageBreak; }

}  // namespace

int SmallestLineHeight() {
  int h = 32000;
  ForEachLine(Chain(), [&](HLOCAL, RecordHandle, const LineRecord* l) { h = std::min<int>(h, l->height); });
  return h;
}

// Only moves bottoms up the page, never down, and stops at a rectangle's own top.
void LowerRectBottoms(int y) {
  for (HLOCAL h = Chain(); h; h = TfpOf(h)->next) {
    Tfp* r = CheckedTfp(h);
    if (r->bottom > y) {
      r->bottom = short(std::max<int>(y, r->top));
      r->flags |= kTfpBalanceLowered;
    }
  }
}

// Coordinates grow down the page, so lowest is the smallest value, the end of the shortest column,
// and highest that of the longest.
void ColumnBottoms(int* lowest, int* highest) {
  // The end of the text in each column.
  std::vector<int> ends;
  int column = -1;
  for (HLOCAL h = Chain(); h; h = TfpOf(h)->next) {
    const Tfp* r = CheckedTfp(h);
    if (r->column != column) {
      // A column without lines counts as ending at its top. Later rectangles of the same column
      // overwrite the entry, so the last one with lines decides.
      ends.push_back(r->top - r->topAdjust);
      column = r->column;
    }
    if (r->lastLine != kNoRecord) {
      const LineRecord* l = LockLine(r->lastLine);
      ends.back() = l->top + l->height + LineExtraSpace(l);
      UnlockLine(r->lastLine, false);
    }
  }
  *lowest = ends.empty() ? 0 : *std::min_element(ends.begin(), ends.end());
  *highest = ends.empty() ? 0 : *std::max_element(ends.begin(), ends.end());
}

bool ColumnEndsAcceptable() {
  const bool option = Document.FlowOptions & kFlowWidowOrphan;
  for (HLOCAL h = Chain(); h; h = TfpOf(h)->next) {
    const Tfp* r = CheckedTfp(h);
    if (r->lastLine == kNoRecord) continue;
    HLOCAL next = r->next;
    while (next && TfpOf(next)->firstLine == kNoRecord) next = TfpOf(next)->next;
    // Only a break between two columns is judged; the end of the last filled column is free.
    if (!next || TfpOf(next)->column == r->column) continue;
    const LineRecord* end = LockLine(r->lastLine);
    // A line kept with the next may not end a column, whatever the option. With the option on,
    // neither the first line of a paragraph may stand alone at the foot nor its last line alone at
    // the head of the next column; one-line paragraphs carry both flags and pass.
    bool bad = (end->flagsC & kLineKeepWithNext) ||
               (option && (end->flagsA & kLineFirstOfParagraph) && !(end->flagsA & kLineLastOfParagraph));
    UnlockLine(r->lastLine, false);
    const LineRecord* start = LockLine(TfpOf(next)->firstLine);
    bad = bad || (option && (start->flagsA & kLineLastOfParagraph) && !(start->flagsA & kLineFirstOfParagraph));
    UnlockLine(TfpOf(next)->firstLine, false);
    if (bad) return false;
  }
  return true;
}

int BalanceColumns() {
  HLOCAL chain = Chain();
  if (!chain) return 0;
  RecordHandle startLine = FlowRects.CurrentTfpList == &FlowRects.PageTfpList ? Flow.PageStartLine : kNoRecord;
  if (FirstPlacedLine(nullptr) == kNoRecord) {
    LowerRectBottoms(TfpOf(chain)->top);
    TfpOf(chain)->flags |= kTfpBalanced;
    return 0;
  }
  const int h = SmallestLineHeight();
  std::vector<short> limits;
  // The original bottoms must be saved before the first trial, since each trial overwrites them
  // and is limited by them.
  for (HLOCAL r = chain; r; r = TfpOf(r)->next) limits.push_back(TfpOf(r)->bottom);
  int lowest = 0, highest = 0;
  ColumnBottoms(&lowest, &highest);
  // Ends that differ by no more than the smallest line need no trial. With ends at 690 and 700 and
  // a smallest line of 12, the bottoms just go to 700.
  if (highest - lowest <= h) {
    LowerRectBottoms(highest);
    TfpOf(chain)->flags |= kTfpBalanced;
    return 0;
  }
  // U always fits; D never does (or is the top).
  int upper = highest, down = TfpOf(chain)->top;
  // Halving from 100 to 700 tries 400 first, then 250 if that fits or 550 if not, and needs about
  // ten trials.
  while (upper - down > 1) {
    int b = (upper + down) / 2;
    if (Fits(ReflowAt(b, limits, startLine)) && ColumnEndsAcceptable())
      upper = b;
    else
      down = b;
  }
  // The last trial may have been one that failed, so the text is filled once more at the accepted
  // bottom.
  ReflowAt(upper, limits, startLine);
  DropReusableLines();
  ColumnBottoms(&lowest, &highest);
  LowerRectBottoms(highest);
  TfpOf(chain)->flags |= kTfpBalanced;
  return 0;
}

// Gives the bottom of the first rectangle that balancing lowered, or the caller's value if there
// is none.
int BalancedRuleBottom(int bottom, HLOCAL chain) {
  for (HLOCAL h = chain; h; h = TfpOf(h)->next)
    if (TfpOf(h)->flags & kTfpBalanceLowered) return TfpOf(h)->bottom;
  return bottom;
}

void ResetRectsForReflow() { ResetRectsAfter(0); }

void ResetRectsAfter(HLOCAL keepMovesThrough) {
  const bool main = FlowRects.CurrentTfpList == &FlowRects.PageTfpList;
  // The rectangles up to the flow's keep the marks of the moves that
  // brought their lines; later ones are filled anew.
  bool keepMoves = keepMovesThrough != 0;
  for (HLOCAL h = Chain(); h; h = TfpOf(h)->next) {
    Tfp* r = CheckedTfp(h);
    r->flags &= BYTE(~kTfpBalanceLowered);
    if (!keepMoves) {
      r->flags &= BYTE(~(kTfpWidowMove | kTfpOrphanMove | kTfpRuleMove));
      r->movedLines = 0;
    }
    // Tested after the marks are handled, so the named rectangle still keeps its own. With 0, no
    // rectangle keeps any.
    if (h == keepMovesThrough) keepMoves = false;
    r->topAdjust = 0;
    r->bottom = r->initialBottom;
    // Main text ends where the footnote area begins: an initial bottom of 900 with footnotes from
    // 820 becomes 820, but never less than the rectangle's top.
    if (main && FlowRects.FootnoteTfpList && TfpOf(FlowRects.FootnoteTfpList)->top < r->bottom)
      r->bottom = std::max(TfpOf(FlowRects.FootnoteTfpList)->top, r->top);
  }
}

namespace {

RecordHandle ChainStartLine() { return FlowRects.CurrentTfpList == &FlowRects.PageTfpList ? Flow.PageStartLine : kNoRecord; }

// Lines kept for reuse that belong to the changed paragraphs are freed:
// they are formatted anew.
void DropChangedReusableLines(RecordHandle from, RecordHandle through) {
  std::vector<RecordHandle> kept;
  for (RecordHandle h = Flow.ReusableLines; h != kNoRecord;) {
    const LineRecord* l = LockLine(h);
    RecordHandle next = l->next, para = l->paragraph;
    UnlockLine(h, false);
    bool changed = false;
    // Both end paragraphs count as changed.
    for (RecordHandle p = from; p != kNoRecord; p = NextParagraph(p)) {
      if (p == para) changed = true;
      if (changed || p == through) break;
    }
    if (changed)
      FreeLine(h);
    else
      kept.push_back(h);
    h = next;
  }
  Flow.ReusableLines = kNoRecord;
  // Relinking from the back keeps the order: for A and C, C goes in first and A before it.
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
    LineRecord* l = LockLine(*it);
    l->next = Flow.ReusableLines;
    UnlockLine(*it, true);
    Flow.ReusableLines = *it;
  }
}

// Returns -1 on failure, 2 if the text ended and 1 if more text follows or the fill stopped
// otherwise.
short ComposeOn() {
  short s = ComposeRects(true);
  if (s == PlaceFailed) return -1;
  return s == PlaceEndOfText ? 2 : 1;
}

}  // namespace

short RecomposeCurrentRects(bool keepReusable) {
  ResetRectsForReflow();
  // Done before the truncation below, so it reaches only lines left from earlier and not those
  // taken off now.
  if (!keepReusable) DropReusableLines();
  HLOCAL firstRect = 0;
  RecordHandle first = FirstPlacedLine(&firstRect);
  if (first != kNoRecord) TruncateFrameLines(firstRect, first);
  StartFlow(Chain(), ChainStartLine());
  return ComposeRects(true);
}

int ReflowFromPosition(RecordHandle paragraph, WORD offset, RecordHandle endParagraph, DWORD flags) {
  if (FlowRects.CurrentTfpList == &FlowRects.FootnoteTfpList && !Flow.FootnoteOnlyChain) return ReflowFootnoteText(paragraph, offset);
  HLOCAL chain = Chain();
  if (!chain) return 1;
  if (FlowRects.CurrentTfpList == &FlowRects.PageTfpList && FootnotesNeedWholePage()) {
    int r = FormatToPage(Shown.ShownPage, false, true);
    return r < 0 ? -1 : r;
  }
  // Balanced bottoms depend on the whole text, so filling cannot resume partway.
  if (TfpOf(chain)->flags & kTfpBalanced) {
    DropReusableLines();
    short s = RecomposeCurrentRects(false);
    return s == PlaceFailed ? -1 : s == PlaceEndOfText ? 2 : 1;
  }
  if (endParagraph == kNoRecord) endParagraph = paragraph;
  RecordHandle line = kNoRecord;
  if (paragraph != kNoRecord) {
    line = PlacedLineOfPosition(paragraph, offset);
    // A nonzero low word of flags starts at the line after the position.
    bool after = flags & 0xFFFF;
    // A position without a placed line starts after the last line of the paragraph before it.
    if (line == kNoRecord) {
      RecordHandle before = PrevParagraph(paragraph);
      if (before != kNoRecord) line = PlacedLineOfPosition(before, WORD(ParagraphLength(before) - 1));
      after = line != kNoRecord;
    }
    if (line != kNoRecord && after) {
      const LineRecord* l = LockLine(line);
      RecordHandle next = l->next;
      UnlockLine(line, false);
      line = next;
    }
  }
  // The line before the changed one is formatted again too: a word the
  // edit shortened may now end it.
  if (line != kNoRecord) {
    const LineRecord* l = LockLine(line);
    RecordHandle previous = l->previous;
    UnlockLine(line, false);
    if (previous != kNoRecord) line = previous;
  }
  if (line == kNoRecord) line = FirstPlacedLine(nullptr);
  RecordHandle restartAfter = kNoRecord;
  if (line != kNoRecord) {
    const LineRecord* l = LockLine(line);
    // For an edit in the fourth line, line is now the third and restartAfter the second, so the
    // first two stay placed.
    restartAfter = l->previous;
    UnlockLine(line, false);
  }
  HLOCAL restartRect = restartAfter == kNoRecord ? 0 : RectOfLine(restartAfter);
  // A flow rule's move at the restart that the text may no longer need
  // is undone: its lines flow again from before them.
  bool undone = false;
  if (restartRect) {
    ResumeAfterLine(restartAfter);
    undone = UndoFlowRuleMove();
  }
  // An undone move has already taken its lines back, so nothing more is cut off here.
  if (!undone && line != kNoRecord)
    if (HLOCAL rect = RectOfLine(line)) TruncateFrameLines(rect, line);
  // Must follow the truncation, so that lines just taken off a changed paragraph are freed and not
  // reused with their old text.
  if (paragraph != kNoRecord) DropChangedReusableLines(paragraph, endParagraph);
  if (!restartRect) StartFlow(chain, ChainStartLine());
  // The footnotes of the lines to be placed again go with them; the lines
  // lay them out again as they are placed.
  if (FlowRects.CurrentTfpList == &FlowRects.PageTfpList && FlowRects.FootnoteTfpList && DocumentHasFootnotes() &&
      !(Document.FootnoteOptions & kFootnotesAtEnd))
    if (WORD last = LastReferencedFootnote(chain); last >= Pagination.CurrentPageStart.footnotesLaidOut)
      CutFootnotesFrom(WORD(last + 1));
  // Comes after the footnotes are cut, because the bottoms are limited by the top of the footnote
  // area.
  ResetRectsAfter(Flow.CurrentFlowRect);
  return ComposeOn();
}
