// Sorting paragraphs by keys taken from their text: records of a number
// of paragraphs, keys from their fields, a heap sort of the record table,
// the paragraphs relinked once (their text never copied).
#pragma once

#include "engine/records.h"

// SortSettings.options: the order is descending. Every other bit is
// kept as given; the keys are always the first word of their field,
// compared byte by byte after conversion to the OEM set.
constexpr WORD kSortDescending = 0x0020;
// The user dictionary's option word.
constexpr WORD kSortDictionaryOptions = 0x815F;

struct SortSettings {
  WORD keyField[3] = {1, 1, 1};  // fields count from 1; 0 is no key
  WORD perRecord = 1;            // paragraphs in one record
  WORD separator = '\t';         // ends a field, as a paragraph's end does
  WORD options = kSortDictionaryOptions;
};

// Results.
constexpr int kSortDone = 1;
constexpr int kSortStopped = -2;
constexpr int kSortOutOfMemory = -6;

// Sorts the paragraphs first..last of the current stream (last
// included). A record holding an inline tab ruler or a page break has
// askAnyway called once (false stops the sort, nothing changed). Fewer
// than two records change nothing. Afterwards: the caret at the range's
// new first paragraph, undo discarded, the document modified, the
// footnote list in the order of its codes in the main text, the pages
// from the range's page on to be composed again.
int SortParagraphRange(RecordHandle first, RecordHandle last, const SortSettings& settings,
                       bool (*askAnyway)());
