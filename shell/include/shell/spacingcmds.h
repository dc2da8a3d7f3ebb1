// Text > Spacing: Single, 1 1/2, Double and Revert to Style, and Custom
// with its dialog.
#pragma once

#include "platform/types.h"

// 273-275 and 277: the spacing of the command set over the selection (or
// at the caret), or the direct spacing removed; 1.
LONG CmdLineSpacing(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
// 276: pops the amount the dialog pushed (twips; -1 unreadable, applied
// as single); -2, nothing changed and the queue cleared when the pop
// fails or the amount is none the dialog can push.
LONG CmdCustomSpacing(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);

// Dialog 1025 "Custom Line Spacing".
constexpr int kIdSpacingAmount = 25313;
constexpr int kIdSpacingUp = 25107;
constexpr int kIdSpacingDown = 25207;
constexpr int kIdSpacingUnit = 25595;
constexpr short kSpacingAmountMax = 32000;
BOOL CHARSPACEPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The amount the dialog shows first for a selection spacing (-4 mixed, 0
// none: the style's own) and a style (none: the default style), in twips.
WORD InitialSpacingAmount(short selectionSpacing, HLOCAL style);
// The style whose spacing unit and amounts the dialog shows: the shown
// style while it is one of the document's, else the default style.
HLOCAL SpacingDialogStyle();
