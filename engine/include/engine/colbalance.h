// Column balancing: the lowest common column bottom at which all the text
// of a chain still fits, found by reflowing the chain at candidate bottoms.
#pragma once

#include "engine/records.h"
#include "platform/memory.h"
#include "platform/types.h"

int BalanceColumns();
int SmallestLineHeight();
void LowerRectBottoms(int y);
bool ColumnEndsAcceptable();
// The highest and lowest ends of the text in the chain's columns.
void ColumnBottoms(int* lowest, int* highest);
// With the balanced flag on its first rectangle, where the rules of the
// chain end: the bottom of the first rectangle balancing lowered.
int BalancedRuleBottom(int bottom, HLOCAL chain);

// Reflow of the chain being formatted after an edit of paragraph (through
// endParagraph) at offset: -1 failure, 2 the text ended in the chain, 1
// otherwise. Flags bit 0 restarts after the line holding the position.
int ReflowFromPosition(RecordHandle paragraph, WORD offset, RecordHandle endParagraph, DWORD flags);
// The whole chain composed again; keepReusable keeps the lines kept for
// reuse so far. The ComposeRects status.
short RecomposeCurrentRects(bool keepReusable);
void ResetRectsForReflow();
// The same, but the rectangles through keepMovesThrough keep the marks of
// the flow-rule moves that brought their lines.
void ResetRectsAfter(HLOCAL keepMovesThrough);
