// The layout view's caret and hit test: a client point turned into a text
// position on the shown page, and the caret's client place from the
// engine's caret (Caret, placed there by LocateCaret).
#pragma once

#include "engine/records.h"
#include "engine/streams.h"
#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/types.h"

// Where a page point falls in the text: the caret's page x and text top,
// its line and rectangle (line -1 when the edited rectangles hold none),
// and the position.
struct PageHit {
  int x = 0, top = 0;
  RecordHandle line = kNoRecord;
  HLOCAL rect = 0;
  RecordHandle paragraph = kNoRecord;
  WORD offset = 0;
};

// The first line of a rectangle whose area holds page y, -1 when none.
RecordHandle FindLineAtY(HLOCAL rect, int y);
// The nearest rectangle of the edited list and the nearest caret stop in
// it (page twips, y down).
PageHit HitTestPage(int y, int x);
// The caret position a click at a client point would give (SetCaretFromPoint),
// writing neither the caret nor the selection: a drop target.
TextPosition PositionAtPoint(POINT client);
// A click: the caret and the caret position go where the hit test puts
// them, and the goal x follows. 1.
int SetCaretFromPoint(POINT client);
// Makes a line the caret's line (-1: none): the caret paragraph and page
// follow it; without a line in another story the caret goes to its start.
void SetCaretLine(RecordHandle line, HLOCAL rect);
// The caret's line, rectangle, x and top again from the caret position on
// the shown page (the end of its last line when the position lies beyond
// it), then placed.
void RecomputeCaretPosition();
// After a composition with a selection: the caret follows the selection's
// moving end onto the page, or to the page's last line's end when the
// moving end stands exactly there.
void PlaceCaretAfterFormat();
// The main text edited again, the caret found on the shown page or its
// page shown, and scrolled into the window.
void ReturnToMainText();
// The status bar's line and column: window words 0 and 2, only the field
// that changed drawn again.
void SetLineColumnIndicator(int line, int column);
// The indicator from the caret's place in the current font's lines and
// characters, counted from the text area's top-left; (0, 0) with a
// frame selected from the keyboard.
void UpdateLineColumnIndicator();
// The caret's top in client pixels.
POINT CaretClientPoint();

// The system caret of the layout window: two borders wide, as high as the
// caret's line font (one pixel while unknown), reaching down from the
// caret's top and drop; shown only on the caret's page without a
// selection.
void CreateTextCaret(bool place);
void DestroyTextCaret();
void ShowTextCaret();
void HideTextCaret();
void PlaceTextCaret(HDC hdc);
// Placed on the view DC, then shown when it may be.
void UpdateTextCaret();

// The engine's hooks for the view: caret placing and hiding, the window's
// size and origin in twips, page areas drawn again (InstallViewHooks).
void InstallCaretHooks();
