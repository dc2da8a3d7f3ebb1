// A paragraph's bytes mirrored while a formatting command inserts and
// deletes codes in it, with the caret stops and characters the range
// rules ask about, and the edits made through the undoable primitives.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/attrcodes.h"
#include "engine/streams.h"

struct CodeText {
  RecordHandle h = kNoRecord;
  std::vector<BYTE> b;
  WORD Length() const { return WORD(b.size()); }
  // The terminator's offset: the paragraph's last position.
  WORD End() const { return WORD(b.size() - 1); }
};

// False when the paragraph cannot be read or has no text.
bool LoadCodeText(RecordHandle h, CodeText* t);
// Past the code or character at at.
WORD StepCodeText(const CodeText& t, WORD at);
// The caret stop at or after at; End() when none follows.
WORD CaretStopFrom(const CodeText& t, WORD at);
// Whether a character (a caret stop other than the terminator) follows at.
bool CharacterAfter(const CodeText& t, WORD at);
// Where the last character before at ends; 0 when none stands there.
WORD CharacterEndBefore(const CodeText& t, WORD at);
// The last caret stop before at; kNoOffset when none.
WORD CaretStopBefore(const CodeText& t, WORD at);

// Inserts and deletes codes (undo kind 3), the mirror and the tracked
// offset kept in step; after a failed insertion nothing more is inserted.
struct CodeEditor {
  FormatEdit& edit;
  bool failed = false;
  bool Insert(CodeText& t, WORD at, const BYTE* code, WORD n);
  void Delete(CodeText& t, WORD at, WORD n);
};

// Calls fn(text, from, to, first, last) for each paragraph of the range with the part
// of it in the range (the whole paragraph between its ends); fn returns
// false to stop. False when a paragraph could not be read or fn stopped.
template <class Fn>
bool ForEachRangeText(RecordHandle sp, WORD so, RecordHandle ep, WORD eo, Fn fn) {
  for (RecordHandle q = sp; q != kNoRecord; q = NextParagraph(q)) {
    CodeText t;
    if (!LoadCodeText(q, &t)) return false;
    bool last = q == ep;
    WORD from = q == sp ? std::min(so, t.End()) : 0;
    WORD to = last ? std::min(eo, t.End()) : t.End();
    if (!fn(t, from, to, q == sp, last)) return false;
    if (last) break;
  }
  return true;
}
