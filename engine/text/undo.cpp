// The hook between the editing primitives and undo recording: what they
// report reaches the bound recorder; nothing is kept while none is bound
// or undo is off.
#include "engine/undo.h"

#include "engine/streams.h"

UndoRecordProc UndoRecorder = nullptr;
UndoParagraphWalk WalkUndoParagraphs = nullptr;

void RecordUndo(WORD kind, RecordHandle p, WORD from, RecordHandle p2, WORD to, WORD count) {
  if (UndoRecorder && EditSettings.UndoDepth > 0) UndoRecorder(kind, p, from, p2, to, count);
}

bool UndoKeepsRecords(bool undo) { return undo && UndoRecorder && EditSettings.UndoDepth > 0; }
