// The caret's place on the shown page changed by the views.
#include "engine/caretplace.h"

// Sets the shared Caret record one part at a time, so that a view can change the page, line, point
// or visibility and leave the rest as it stands.
void SetCaretPlace(WORD page, RecordHandle line, HLOCAL rect, int x, int y) {
  SetCaretOnLine(page, line, rect);
  SetCaretPoint(x, y);
}

void SetCaretOnLine(WORD page, RecordHandle line, HLOCAL rect) {
  Caret.page = page;
  Caret.line = line;
  Caret.rect = rect;
}

void SetCaretPoint(int x, int y) {
  Caret.x = x;
  Caret.y = y;
}

void SetCaretPage(WORD page) { Caret.page = page; }

// Keeps the rectangle, which ForgetCaretLine clears as well.
void TakeCaretOffLine() { Caret.line = kNoRecord; }

void ForgetCaretLine() {
  Caret.line = kNoRecord;
  Caret.rect = 0;
}

void SetCaretHidden(bool hidden) { Caret.hidden = hidden; }

void RememberCaretX() { Caret.rememberedX = Caret.x; }

void RememberCaretX(int x) { Caret.rememberedX = x; }
