// A footnote put in at the caret: its entry, its empty text in the
// footnote style, its code with undo.
#pragma once

#include "engine/footnotes.h"
#include "platform/types.h"

// What InsertFootnoteAtCaret gives.
enum InsertFootnoteResult : int {
  kFootnoteInserted = 1,
  kFootnoteNotHere = 0,       // not in the main text: nothing done
  kFootnoteNoMemory = -6,     // the entry, its text or the caret paragraph
  kFootnoteCodeFailed = -2,   // the code could not go in (paragraph full)
  kFootnoteListFull = -7,     // kFootnoteLimit footnotes already
  kFootnoteInFootnote = -8,   // the caret stands in a footnote's text
};

// The style named name: when the document has none, a copy of the default
// style made into the footnote style (automatic number, superscript, space
// for the number, first line indented half an inch) and added; the default
// style when the copy cannot be made. *made tells whether it was added.
HLOCAL GetFootnoteStyle(const char* name, bool* made);
// A new footnote at the caret (a selection deleted first), its empty text
// in the style, the code inserted with undo and the edit ended; the
// caret stays in the main text after the code.
InsertFootnoteResult InsertFootnoteAtCaret(HLOCAL style);
// A footnote entry holding text (kNoRecord: an empty paragraph of the
// style), in no list yet: pasting a chain whose 'F' code names it enters
// it at its place in text order, after the footnotes before the paste
// position, and an undo of the paste takes it out again. 0 when memory
// ran out (reported).
HLOCAL MakeFootnoteEntry(RecordHandle text, HLOCAL style);
