// Keeping the user's place when the layout view is composed again, and
// the page-break kind of a paragraph.
#pragma once

#include "engine/records.h"
#include "platform/memory.h"
#include "platform/types.h"

// The text position the view keeps: the caret when it is on the shown
// page within the window, else the position at the window's centre
// (paragraph -1 when there is none). 1.
int GetViewAnchor(RecordHandle* paragraph, WORD* offset);
// Composes the main text from the position's page until the position has
// a line on the shown page, stopping at the end of the text, when the
// text fits on no page, and at the page limit. Without force nothing is
// composed while the shown page lies before the position's page.
void ComposeToPosition(RecordHandle paragraph, WORD offset, bool force);
// Keeps the position in the window: the origin moves only when it lies
// outside (or with force), within the page.
void CentreOnPosition(RecordHandle paragraph, WORD offset, bool force);
// The shown page composed again around the anchor, the caret located and
// the whole window painted again.
void ReformatAndRepaint();
// The first page-break code's kind in bits 13-15, 0 when the paragraph
// has none; a code cut off by the text's end ends the scan.
WORD GetPageBreakKind(RecordHandle paragraph);

// Whether the position has a line in the edited rectangles of the page.
bool HasLineOfPosition(RecordHandle paragraph, WORD offset);
// The first selected frame: placed, anchored, then the layouts' frames.
HLOCAL FirstSelectedFrame();
// The frame whose text is the edited stream: among the layouts' text
// frames, the frames placed on pages up to page, the anchored frames;
// 0 when none.
HLOCAL FindEditedTextFrame(WORD page);
// The page of the edited frame's text: the selected frame being edited,
// else the page a layout shows its edited frame on, else 1.
WORD EditedFramePage();
// The page showing the layout's frame whose text is edited: from the
// shown page down to 1, then up; a page whose start is unknown ends the
// search. 1 when found.
int FindLayoutFramePage(HLOCAL layout, WORD* page, bool* found);
// The page whose footnote area holds a position of footnote's text (the
// part continued on a later page counts there). 1 when found.
int FindFootnotePage(RecordHandle paragraph, WORD offset, WORD* page, WORD footnote);
// The caret's page shown (composed on until its line is there) and the
// caret scrolled into the window, the view centred when the page changed.
void BringCaretIntoView();
