// What the selection has in common: the attributes on over all of it, the
// paragraphs' style and alignment, and the spacing and font of its codes
// (marked mixed when they differ). The Text popup checks its items by it.
#pragma once

#include "platform/types.h"

struct SelectionFormatState {
  WORD CommonAttributes = 0;  // AttributeMask bits on over the whole range
  WORD CommonStyle = 0;       // 0 when the paragraphs differ
  BYTE CommonAlignment = 0;   // bits 0x38, 0 when they differ
};
extern SelectionFormatState SelectionFormat;

// Fills SelectionFormat (and the code scanners' spacing and font) for the
// selection, or for the caret's place without one.
void GetSelectionFormat();
// The Text popup's check marks by the selection format.
void SetTextPopupChecks(HMENU popup);
