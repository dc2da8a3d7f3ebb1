// The view commands of the command table: the four zooms and the display
// modes, in the table's handler form (instance, frame window, id, lParam,
// dialog result); each returns 1.
#pragma once

#include "platform/types.h"

// 201: Full Page; from the accelerator (lParam's high word set) while Full
// Page is in force, back to the zoom before it.
LONG CmdFullPage(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
LONG CmdWorkingView(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
LONG CmdStandardView(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
LONG CmdEnlargedView(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
// 210: to the layout view from draft.
LONG CmdLayoutMode(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
// 211: to draft from layout; from the accelerator in draft, back (Ctrl+M).
LONG CmdDraftMode(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
// 409: Add a Frame on, or off when it is on; without a mouse the keyboard
// pointer shows at the window's centre.
LONG CmdAddFrame(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
