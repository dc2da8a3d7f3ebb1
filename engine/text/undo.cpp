#include "engine/undo.h"

UndoRecordProc UndoRecorder = nullptr;
UndoParagraphWalk WalkUndoParagraphs = nullptr;
int UndoDepth = 0;

void RecordUndo(WORD kind, RecordHandle p, WORD from, RecordHandle p2, WORD to, WORD count) {
  if (UndoRecorder && UndoDepth > 0) UndoRecorder(kind, p, from, p2, to, count);
}

bool UndoKeepsRecords(bool undo) { return undo && UndoRecorder && UndoDepth > 0; }
