// A header's or footer's text edited in the layout view: the frame
// selection it holds. While it is edited the frame is selected with its
// text edited and SelectedFrameCount is the header-or-footer mark alone
// (kHeaderFooterSelected, no frame counted), which tells it from a header
// or footer selected as a frame (SelectFrame: the mark and one).
#pragma once

#include "platform/memory.h"

// The frame's text entered: the layout's other headers and footers let go
// (nothing drawn), the frame selected with its text edited; the count
// becomes the mark unless the frame was selected already.
void EnterHeaderFooterText(HLOCAL frame, HLOCAL layout);
// The frame selected with its text edited and the count the mark.
void MarkHeaderFooterEdited(HLOCAL frame);
// While the mark is the count: every selected header and footer let go
// and drawn again, the count 0.
void LeaveHeaderFooterText();
