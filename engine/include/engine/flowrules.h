// Flow rules: lines already placed moved so that paragraphs break well
// across columns and pages (keep with next, keep chains, widows and
// orphans).
#pragma once

#include "engine/records.h"
#include "platform/memory.h"

// Page end, in the order the composer runs them.
int MoveKeptLinesToNextPage(bool invalidate, HLOCAL rect, RecordHandle line);
int PreventWidowAtPageEnd(bool invalidate);
int PreventOrphanAtPageEnd(bool invalidate);
// The whole page-end round, repeated while lines move: 1 when any moved,
// -1 on failure.
int ApplyPageEndRules(bool invalidate);

// Column start, after the first line of a new column has been placed.
int PreventWidowAtColumnStart(bool invalidate);
int PreventOrphanAtColumnStart(bool invalidate);
int MoveKeepChainToColumn(bool invalidate);
void ApplyColumnStartRules(bool invalidate);

// Reflow: a move made at a column start that the text no longer needs is
// undone, its lines released and the flow put back before them. 1 when a
// move was undone.
int UndoOrphanMove();
int UndoWidowMove();
int UndoMoveAtColumnStart();
// The undo that applies, as a reflow tries them.
int UndoFlowRuleMove();
// After an edit at the top of the shown page whose start a flow rule
// decided: the previous page is stale for printing when the edit may move
// that page's end.
void MarkStaleIfEditAtPageStart(RecordHandle caretParagraph, RecordHandle caretLine);

RecordHandle LastLineOfPreviousColumn(HLOCAL* rect);
bool IsColumnTopRect(HLOCAL rect);

// Numbered styles: counters brought to the start of page n, continuing
// from the shown page when it lies before n. Reset answers whether any
// style is numbered.
bool ResetNumberingCounters();
void AdvanceNumberingCounters(bool continueFromShown, WORD page);
// Counts one paragraph of style t for every numbered style.
void CountNumberedParagraph(HLOCAL t);
constexpr BYTE kRestartAfterLesserLevel = 0x02;
constexpr BYTE kRestartAfterOtherStyle = 0x04;
