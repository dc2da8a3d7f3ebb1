// Typing and reflow in the frame window: the hooks of the engine's typing
// queue and reflow filled for the frame and the layout view, and the
// frame's key and character messages handed to them.
#pragma once

#include "platform/types.h"

// At start-up, after the view's own hooks.
void InstallEditingRoutes();
// WM_KEYDOWN in the layout view: true when the view took the key (false:
// it becomes WM_CHAR or goes on to the default procedure).
bool RouteLayoutKey(WPARAM key, LPARAM lParam);
// WM_CHAR: the character queued (or applied at once) with its repeat count.
void RouteTypedCharacter(WPARAM character, LPARAM lParam);
// Before a command: typing and reflow done, the page complete.
void FinishPendingEdits();
// Insert: typing inserts or types over, shown on the status line.
LONG CmdToggleInsertMode(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
// Edit > Undo (Alt+Backspace): the newest operation undone, or the undo
// undone again; after the oldest every operation is done again.
LONG CmdUndo(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
