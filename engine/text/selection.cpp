// The caret's position and the selection changed as one: the operations
// the views and the shell move them by.
#include "engine/selection.h"

void SetCaret(RecordHandle paragraph, WORD offset) {
  Selection.CaretParagraph = paragraph;
  Selection.CaretOffset = offset;
}

void SetCaretOffset(WORD offset) { Selection.CaretOffset = offset; }

// SetCaretParagraph returns early when the caret is already in that paragraph, so the shown style
// is refreshed just on a change of paragraph, while the offset is stored in both cases.
void SetCaretShowingStyle(RecordHandle paragraph, WORD offset) {
  SetCaretParagraph(paragraph, true);
  Selection.CaretOffset = offset;
}

void SetSelection(TextPosition start, TextPosition end, TextPosition moving) {
  Selection.SelectionStart = start;
  Selection.SelectionEnd = end;
  Selection.SelectionMovingEnd = moving;
}

void CollapseSelectionAt(TextPosition at) { SetSelection(at, at, at); }

void CollapseSelectionOnCaret() { CollapseSelectionAt({Selection.CaretParagraph, Selection.CaretOffset}); }

// Brings the end and the moving end back to the start; the caret is left alone and may then lie
// away from the selection.
void CollapseSelectionOnStart() { Selection.SelectionEnd = Selection.SelectionMovingEnd = Selection.SelectionStart; }

void SetCaretAndCollapse(TextPosition at) {
  SetCaret(at);
  CollapseSelectionAt(at);
}

void SetShownStyle(HLOCAL style) { Selection.ShownStyle = style; }
