// Frames worked from the keyboard: while frames are selected, or a frame
// is being placed, Space holds a simulated left button at the pointer and
// the arrow keys move the pointer, so that the layout window sees the
// presses, moves and releases a mouse would give.
#pragma once

#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/types.h"

struct FramePointerState {
  // The simulated left button is down.
  bool ButtonDown = false;
  // The pointer was shown for a user without a mouse.
  bool Shown = false;
};
extern FramePointerState FramePointer;
void ResetFramePointer();

// The keys work frames rather than text: a frame is being placed, or
// frames (not their contents) are selected.
bool FramePointerActive();
// Frames are selected as frames, from the keyboard or the mouse: the keys
// act on them until they are let go (status line refreshed).
void SetKeyboardFrameSelection(bool on);

// Add a Frame without a mouse: the frame-placement cursor at a client
// point, shown.
void ShowKeyboardFramePointer(POINT client);
// A frame selected from the keyboard: the arrow cursor; without a mouse
// the pointer goes to the frame's centre and is shown.
void PointAtFrame(HLOCAL frame);
// Space pressed (down) or let go: a left-button press or release at the
// pointer sent to the layout window. A press while the button is down,
// and a release without a press, do nothing.
void SimulateFrameClick(bool down);
// Left, Up, Right, Down: the pointer 1 pixel that way, 10 with Ctrl. At
// the window's edge it stays, and with the button down the move beyond
// the edge is sent to the window (the drag scrolls the view).
void MoveKeyboardPointer(WORD key);
