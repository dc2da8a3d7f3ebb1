// The frame commands of the frame window: Add a Frame's rectangle (413),
// Bring to Front (407), Send to Back (408), Group Frames (404), the
// picture-type entries; the layout window's mouse bound to the frame
// code, the frame defaults read from the profile and the picture-type
// menu made at start-up.
#pragma once

#include "platform/types.h"

// At start-up, with the frame window's other routes: "FrDefs" read, the
// layout window's frame hooks and the argument queue bound.
void InstallFrameCommands();

// The picture-type entries (426..449): a picture of the entry's type in
// the selected frame, opened in place.
LONG CmdPictureType(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
LONG CmdCreateFrame(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
LONG CmdBringFrameToFront(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
LONG CmdSendFrameToBack(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
LONG CmdGroupSelectedFrames(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
