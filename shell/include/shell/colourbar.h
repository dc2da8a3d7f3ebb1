// The colour bars of the dialogs: user buttons whose cells show the twelve
// line and fill colours (the four greys as their shades) or the eight text
// colours (engine/linestyles.h), the chosen cell framed; picked by the
// pointer, stepped by the arrow keys.
#pragma once

#include "platform/types.h"

// Paints a bar of cells cells (12 or 8) with index chosen (none when out
// of range): each cell filled and ruled at its left edge, the chosen one
// framed one pixel inside, the whole bar framed in black.
void PaintColorBar(HWND bar, int cells, int index);
// A notification of a 12-cell bar: BN_CLICKED and BN_DOUBLECLICKED pick
// the cell under the pointer (true, index updated; past the last cell the
// last), BN_PAINT paints the bar.
bool HandleFillColorBar(HWND bar, WORD notification, int* index);
// The same for an 8-cell bar.
bool HandleTextColorBar(HWND bar, WORD notification, int* index);
// Left steps back, any other key forward, wrapping round.
void StepFillColorBar(HWND bar, WORD key, int* index);
void StepTextColorBar(HWND bar, WORD key, int* index);
// An 8-cell bar on dc: the old cell's frame taken away, the new one's
// drawn, and the new index (0..7) kept.
void SelectTextColorCell(HDC dc, int* index, int newIndex, int cellWidth, int height);
