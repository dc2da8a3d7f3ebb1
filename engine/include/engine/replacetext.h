// Replacing a found match: the replacement built from the replace text in
// pattern form (wildcards take what the pattern's wildcards matched, read
// from the paragraph itself, so a long match is never cut), its case
// shaped after the match, the attributes around it kept well formed, and
// the paragraph split or joined where either text ends with a mark.
#pragma once

#include <string>

#include "engine/records.h"
#include "platform/types.h"

// FindReplace.Options bits the replacement reads (the matcher's own are
// in engine/findpattern.h).
constexpr WORD kReplaceExactCase = 0x0010;
constexpr WORD kReplaceExactAttributes = 0x0020;
constexpr WORD kReplaceEndsWithMark = 0x0100;

struct ReplaceRequest {
  RecordHandle paragraph = kNoRecord;
  WORD matchStart = 0;
  WORD matchEnd = 0;  // one past the last byte; past the terminator for a mark
  bool undo = true;
  bool notify = true;
};

enum class ReplaceStatus : BYTE {
  kReplaced,    // edited; the cursor is past the replacement
  kUnchanged,   // nothing to edit (both empty): the cursor moved on by one
  kTooLong,     // the paragraph cannot take it: nothing changed
  kJoinRefused, // replaced, but the join would pass the paragraph limit
  kFailed,      // the record could not be changed
};

struct ReplaceResult {
  ReplaceStatus status = ReplaceStatus::kFailed;
  // Where the search goes on (a split: the new paragraph's start).
  RecordHandle paragraph = kNoRecord;
  WORD offset = 0;
  // The replacement's bytes as inserted, codes included.
  WORD insertedStart = 0;
  WORD insertedEnd = 0;
};

// The visible characters of [from, to) in the paragraph's text, codes
// stepped over.
std::string VisibleText(const BYTE* text, WORD length, WORD from, WORD to);
// The replacement's text for the match in Search (its cells and offsets)
// from FindReplace.ReplaceText in pattern form, case adapted unless
// kReplaceExactCase; a final mark left off.
std::string BuildReplacement(const BYTE* text, WORD length, WORD matchStart, WORD matchEnd);
// Case shaped after the match's first run of letters or digits: both of
// its first two upper case: all upper; the first only: each word
// capitalised; else all lower.
std::string AdaptReplacementCase(const std::string& replacement, const std::string& match);

// Replaces the match (the options and attribute sets from FindReplace).
ReplaceResult ReplaceFoundText(const ReplaceRequest& request);

// The paragraph's style made the named one; a name the document has no
// style of is kept as an atom. Nothing for an empty name or "*". true
// when the paragraph changed.
bool ReplaceParagraphStyle(RecordHandle paragraph, const char* name, bool undo, bool notify);
