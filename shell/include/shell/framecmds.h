// The frame commands of the frame window: Add a Frame's rectangle (413),
// Bring to Front (407), Send to Back (408), Group Frames (404); the
// layout window's mouse bound to the frame code and the frame defaults
// read from the profile at start-up.
#pragma once

#include "platform/types.h"

// At start-up, with the frame window's other routes: "FrDefs" read, the
// layout window's frame hooks and the argument queue bound.
void InstallFrameCommands();

LONG CmdCreateFrame(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
LONG CmdBringFrameToFront(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
LONG CmdSendFrameToBack(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
LONG CmdGroupSelectedFrames(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
