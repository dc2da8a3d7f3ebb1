// Edit > Page Numbering: its dialog and the page-number field it inserts
// at the caret.
#pragma once

#include "platform/types.h"
#include "platform/window.h"

constexpr WORD kStrPageNumStyleKey = 375;

// 356: pops the leading text, the start page, the start number and the
// style (a one-letter string); inserts the field at the caret, a selection
// replaced, with undo. 1 done, -6 no caret paragraph, -2 not inserted.
LONG CmdPageNumbering(HINSTANCE, HWND, WORD, LPARAM, LONG);
BOOL PAGENUMPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
