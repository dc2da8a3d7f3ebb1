// The eight-cell text colour bar of the dialogs: a user-drawn button whose
// cells show the eight text colours, the chosen one framed inverted.
#pragma once

#include "platform/types.h"

// Redraws the old cell plainly and the new one framed, and keeps the new
// index (0..7).
void SelectTextColorCell(HDC dc, int* index, int newIndex, int cellWidth, int height);
// A notification of the bar: BN_CLICKED and BN_DOUBLECLICKED pick the cell
// under the pointer (true, index updated), BN_PAINT paints the bar.
bool HandleTextColorBar(HWND bar, WORD notification, int* index);
// Left steps back, any other key forward, wrapping round.
void StepTextColorBar(HWND bar, WORD key, int* index);
