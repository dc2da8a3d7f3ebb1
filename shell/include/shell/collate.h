// The program's collating order (the table of the resource "VLMSTAB" of
// type "PSORTTAB": a weight for each ANSI code, accented letters with
// their base letter, case ignored) and the sort of the user dictionary.
#pragma once

#include <array>

#include "platform/types.h"

struct CollateState {
  std::array<BYTE, 256> Table{};
  bool Loaded = false;
};
extern CollateState Collate;
void ResetCollate();

// The table from the program's resource; the codes' own order when the
// resource is missing or short.
void LoadCollatingTable(HINSTANCE instance);
// < 0, 0, > 0 through the table, and when equal there without regard to
// case.
int CollateCompare(const char* a, const char* b);
// The main text's paragraphs (one entry each) sorted by their first word
// in byte order after OEM (capitals first, empty lines first), undo
// discarded; 0 when memory ran out.
BOOL SortUserDictionary();
