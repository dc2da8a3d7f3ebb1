// Frames anchored in the text: a frame anchored to the paragraph above
// it (its anchor code put into that paragraph), the anchor code found in
// the main text and taken out with it, the carets kept where they were.
#pragma once

#include "engine/records.h"
#include "platform/memory.h"
#include "platform/types.h"

// The main-text paragraph and offset of the frame's anchor code (field
// code 'A' naming the frame); false when the text holds none.
bool FindAnchorCode(HLOCAL frame, RecordHandle* paragraph, WORD* offset);
// The frame's anchor code deleted (undo kind 3 when undo), the caret, the
// selection and the caret kept for the frame selection staying on their
// characters; the frame out of the anchored frames whether a code was
// found or not (a frame whose code is lost would otherwise stay on a list
// nothing shows). 1 when the frame was anchored.
int DetachAnchoredFrame(HLOCAL frame, bool undo);

// The main-text paragraph the frame would be anchored to on the shown
// page: in the column under the frame's centre, the paragraph of the
// last line whose top lies above the frame (an earlier column's last line
// when the column has none above it), else the page's first line's;
// rect gets the line's text rectangle (0 when there is none).
RecordHandle FindAnchorParagraph(HLOCAL frame, HLOCAL* rect);
// The anchor code put at the end of that paragraph (before a page break
// that ends it), and the frame's offset from the column's left and its
// width kept. 0 when the text cannot take the code: nothing changed.
int AnchorFrame(HLOCAL frame);
// "With Para Above" turned on or off. On: the frame anchored and moved to
// the anchored frames; off: its code taken out and the frame linked in
// front of the frames of the page it stood on (a repeating frame: of the
// current layout). 2 (page frames changed) or 4 (the layout's frames), 0
// when nothing changed (the frame stays where it was).
int ChangeFrameAnchoring(HLOCAL frame, bool anchored, bool repeating);
