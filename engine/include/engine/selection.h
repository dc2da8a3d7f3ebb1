// The caret's position and the selection as the views and the shell
// change them: every change of Selection's positions passes here (the
// engine's own editing moves them too). The caret is a position of the
// stream edited; the selection is its start and end in text order and
// the end that moves, one of the two.
#pragma once

#include "engine/streams.h"

// The caret at a position; the style shown stays as it is.
void SetCaret(RecordHandle paragraph, WORD offset);
inline void SetCaret(TextPosition at) { SetCaret(at.paragraph, at.offset); }
// The caret to another offset of its paragraph.
void SetCaretOffset(WORD offset);
// The caret at a position, the style of its paragraph shown when the
// paragraph is another (SetCaretParagraph).
void SetCaretShowingStyle(RecordHandle paragraph, WORD offset);

// The selection from start to end, start first in the text; moving is
// the end that moves (start or end).
void SetSelection(TextPosition start, TextPosition end, TextPosition moving);
// An empty selection: at a position, on the caret, on its own start.
void CollapseSelectionAt(TextPosition at);
void CollapseSelectionOnCaret();
void CollapseSelectionOnStart();
// The caret at a position and an empty selection there.
void SetCaretAndCollapse(TextPosition at);
// The style shown in the styles box: one chosen there, or the one a
// restyled range leaves (ShowParagraphStyle shows a paragraph's).
void SetShownStyle(HLOCAL style);
