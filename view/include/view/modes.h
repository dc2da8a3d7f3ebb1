// Switching the display mode: layout and draft, and the layout view's
// special states (frame placement, help, picture editing in place), all
// through the one view-mode word.
#pragma once

#include "platform/types.h"

// Mode 1 layout, 2 draft, 4 frame placement, 512 toggles help, 8192
// picture editing; leaves the special state in force first.
void SetDisplayMode(WORD mode);
// The save's pause of a picture edited in place (InstallViewHooks).
void InstallModeHooks();
// Frees the shown page's rectangles and lines, and forgets the caret's
// line and rectangle with them; with the flag the page table too.
void DiscardFormattedPage(bool dropPageTable);
