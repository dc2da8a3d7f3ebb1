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

RecordHandle LastLineOfPreviousColumn(HLOCAL* rect);
bool IsColumnTopRect(HLOCAL rect);
