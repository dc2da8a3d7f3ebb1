// Merge fields in the text: ESC 'M' name FS, the field's value, then the
// closing ESC 'M' FS. Filling replaces every value in place, in every
// text stream the document walk reaches (main text, footnotes, text
// frames of pages, anchors and layouts; never notes or pictures'
// frames), without undo or change notices; the modified mark stays.
#pragma once

#include <string>
#include <vector>

#include "engine/records.h"

// The value of the named field for the record filled: its lines (none or
// one empty line for an empty value).
using MergeValueProc = void (*)(void* context, char* name, std::vector<std::string>& lines);

enum class MergeFillResult {
  Done,
  // A value would take its paragraph past what a paragraph holds.
  TooLong,
  NoMemory,
};

// proc null: every value emptied (the merge ends; names show again).
// firstField: the first main-text paragraph holding a merge field.
MergeFillResult FillMergeFields(MergeValueProc proc, void* context, RecordHandle* firstField);

// Whether merge fields show their values (a merge runs) or their names.
void SetMergeActive(bool active);

// Bytes a merge field's name may have; a longer one names no field.
constexpr int kMaxMergeFieldName = 79;
