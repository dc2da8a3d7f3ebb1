// View > Facing Pages (212): two pages side by side, each whole, for the
// time of the dialog that turns them (1140), then the single view again.
#pragma once

#include "platform/types.h"
#include "platform/window.h"

constexpr WORD kDlgFacingPages = 1140;
constexpr WORD kIdFacingNext = 25575;
constexpr WORD kIdFacingPrevious = 25576;

// Shows the pair of the shown page, runs the dialog, restores the view as
// it was (page, zoom, tab ruler, styles box, caret). 1.
LONG CmdFacingPages(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
// Page Down and Page Up turn both windows two pages; Cancel ends.
BOOL FACEWHATDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
