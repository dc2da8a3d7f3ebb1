// The New Style dialog: the name under which Modify & Create Styles saves
// its current settings as a style (Save As...).
#pragma once

#include "platform/types.h"
#include "platform/window.h"

constexpr int kIdNewStyleName = 6110;
// A style name as the record holds it, without its zero.
constexpr int kNewStyleNameMax = 13;

// OK pushes the name (trailing characters below '!' cut) and the label of
// the style being changed (the mark 0xB7 first unless it is a style-sheet
// style; empty when none is) and ends with 1; Cancel ends with 0.
BOOL CREATETAGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The dialog alone over owner, as command 301's row runs it: 1 with the
// name and the label pushed, 0 (nothing left queued) on Cancel, -1 when it
// could not be made. Sending command 301 to the frame window runs the
// dialog and then the style's Save As (CmdCreateStyle) on what it pushed.
int RunNewStyleDialog(HWND owner);

// The name as OK takes it: at most kNewStyleNameMax characters, trailing
// characters below '!' cut, in place.
void TrimNewStyleName(char* name);
// Whether OK may take the text: not empty, not starting with white space.
bool NewStyleNameAcceptable(const char* text);
