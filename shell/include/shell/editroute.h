// Typing and reflow in the frame window: the hooks of the engine's typing
// queue and reflow filled for the frame and the layout view, and the
// frame's key and character messages handed to them: what a typed key
// means (Escape, Enter on frames or in overtype mode, Ctrl, frame
// placement) is decided here, the engine types what it is given.
#pragma once

#include "platform/types.h"

// The typing queue's, the reflow's and the layout input's hooks for the
// frame window, the draft view's life, the body load's end, undo's story
// switch; the undo depth and the draft colours from the settings
// (InstallShellHooks).
void InstallEditingRoutes();
// WM_KEYDOWN in the layout view: true when the view took the key (false:
// it becomes WM_CHAR or goes on to the default procedure).
bool RouteLayoutKey(WPARAM key, LPARAM lParam);
// WM_CHAR: nothing while the left button is down or frames are selected
// (but Escape and Enter); Escape ends frame placement, goes back to the
// main text (layout view) or drops the selection (draft view); Enter on
// one selected frame enters it, in overtype mode with a paragraph after
// the caret it moves to the start of the next line; Ctrl+'-' is an
// optional hyphen, Ctrl+Space a hard space, Ctrl+Backspace deletes the
// word before. Every other character is typed with its repeat count.
void RouteTypedCharacter(WPARAM character, LPARAM lParam);
// AM_TYPING_FLUSH: the queued keys applied, what they met told.
void ApplyTypedKeys();
// The pointer hidden while typing: when it lies over the frame window the
// mouse is captured by the frame and the pointer hidden. It comes back at
// a mouse message, WM_INITMENU or WM_SYSCOMMAND (true: the message was a
// press, sent on to the pane under the pointer), and when a wait begins.
void HideMouseWhileTyping();
bool PointerBackForMessage(HWND frame, UINT message, WPARAM wParam, LPARAM lParam);
// False when the pointer was not hidden.
bool ShowMouseAfterTyping();
// Before a command: typing and reflow done, the page complete.
void FinishPendingEdits();
// Insert: typing inserts or types over, shown on the status line.
LONG CmdToggleInsertMode(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
// Edit > Undo (Alt+Backspace): the newest operation undone, or the undo
// undone again; after the oldest every operation is done again.
LONG CmdUndo(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
