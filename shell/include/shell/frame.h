// The frame window: its procedure, the routing of commands and the
// deferred work between messages.
#pragma once

#include "platform/message.h"
#include "platform/types.h"

// The frame window's class (string 733) and the classes of its children.
constexpr WORD kStrFirstClass = 721;
constexpr WORD kStrFrameClass = 733;

struct FrameState {
  HWND Window = 0;
  // The window is being destroyed or is gone: no command, no deferred work.
  bool Destroyed = false;
  // The frame window agreed to end the session: the document and the swap
  // file are closed, and nothing runs until the session's end.
  bool WindowsEnding = false;
  // The last command that reached the dispatcher, for the help link and
  // whoever wants to know what ran.
  WORD LastCommand = 0;
  LPARAM LastCommandLParam = 0;
  LONG LastCommandResult = 0;
  int CommandsDispatched = 0;
};
extern FrameState Frame;
void ResetFrame();

LRESULT HAVROPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// One message of the loop: the accelerators of the frame window, else
// translated and dispatched.
void DispatchAppMessage(MSG* message);
// Closes the open document and destroys the frame window (the close box,
// Exit, Alt+F4).
void CloseFrameWindow();
