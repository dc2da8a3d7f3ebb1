// The commands of the panes around the text: Show/Hide Tab Ruler (207),
// Format > Tab Ruler (361-363) and the bottom row's clicks.
#pragma once

#include "platform/types.h"

// The low word of the dialog result 2 shows only, 3 hides only, any other
// toggles (as does a high word not 0); returns the dialog result.
LONG CmdShowTabRuler(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
LONG CmdTabRulerCommand(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
// A press (or double-click) on a pane of the bottom row, in layout view:
// an open ruler edit is committed first on the style name and the
// arrows; an arrow hands Page Down or Page Up to the view's keys; a
// double-click on the style name shows or hides the styles box, one on
// the page number is Go To.
void ClickBottomRow(WORD pane, bool doubleClick);
