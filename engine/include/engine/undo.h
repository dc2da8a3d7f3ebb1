// What the editing primitives tell undo recording, and what change
// tracking needs of the paragraphs undo levels own. Both hooks are bound
// to the undo levels (engine/undolevels.h); a test may bind its own.
#pragma once

#include "engine/records.h"

using UndoRecordProc = void (*)(WORD kind, RecordHandle p, WORD from, RecordHandle p2, WORD to,
                                WORD count);
// Visits every paragraph an undo level owns (removed paragraphs, the text
// chains of kept frames, notes and footnotes); 0 as soon as visit does.
using ParagraphVisitor = BOOL (*)(RecordHandle h, LPARAM arg);
using UndoParagraphWalk = BOOL (*)(ParagraphVisitor visit, LPARAM arg);

extern UndoRecordProc UndoRecorder;
extern UndoParagraphWalk WalkUndoParagraphs;
// The levels kept: EditSettings.UndoDepth (engine/streams.h).

void RecordUndo(WORD kind, RecordHandle p, WORD from, RecordHandle p2, WORD to, WORD count);
// Whether an operation asked to record undo has a level to keep what it
// removes.
bool UndoKeepsRecords(bool undo);
