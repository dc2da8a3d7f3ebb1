// The caret's place on the shown page as the views change it (Caret, of
// pagination): every write of the record outside composition passes
// here. Composition itself places it with LocateCaret and
// PlaceCaretAtPageStart.
#pragma once

#include "engine/paginate.h"

// The whole place: the page, the line there (none: on no line), its
// rectangle, and the caret's page x and text top.
void SetCaretPlace(WORD page, RecordHandle line, HLOCAL rect, int x, int y);
// The page, the line and its rectangle; x and top stay.
void SetCaretOnLine(WORD page, RecordHandle line, HLOCAL rect);
void SetCaretPoint(int x, int y);
void SetCaretPage(WORD page);
// On no line (frames hold the selection); page, rectangle and point stay.
void TakeCaretOffLine();
// The lines and rectangles it pointed into are freed: no line, no
// rectangle.
void ForgetCaretLine();
void SetCaretHidden(bool hidden);
// The x vertical moves keep: the caret's own x, or another.
void RememberCaretX();
void RememberCaretX(int x);
