// Column balancing: the lowest common column bottom at which all the text
// of a chain still fits, found by reflowing the chain at candidate bottoms.
#pragma once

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
