// Edit > Page Break: Insert Page Break (185) at the caret and Remove Page
// Break (186), in the layout view the break that ends the shown page, in
// the draft view the one beside the caret or else the first one shown.
#pragma once

#include "platform/types.h"

LONG CmdInsertPageBreakAtCaret(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
LONG CmdRemoveShownPageBreak(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
// Whether Remove Page Break has a break to take out in the view shown.
bool PageBreakToRemove();
