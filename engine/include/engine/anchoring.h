// Frames anchored in the text: the anchor code of a frame found in the
// main text and taken out with it, the carets kept where they were.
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
