// The hook between the editing primitives and undo recording: what they
// report reaches the bound recorder, the undo levels unless a test binds
// another; nothing is kept while undo is off.
#include "engine/undo.h"

#include "engine/streams.h"
#include "engine/undolevels.h"

UndoRecordProc UndoRecorder = RecordIntoUndoLevels;
UndoParagraphWalk WalkUndoParagraphs = WalkUndoLevels;

void RecordUndo(WORD kind, RecordHandle p, WORD from, RecordHandle p2, WORD to, WORD count) {
  if (UndoRecorder && EditSettings.UndoDepth > 0) UndoRecorder(kind, p, from, p2, to, count);
}

bool UndoKeepsRecords(bool undo) {
  return undo && UndoRecorder && EditSettings.UndoDepth > 0 && !Undo.Suspended;
}
