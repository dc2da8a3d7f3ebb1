// The help program VLMHELP.EXE as a stand-in task of the caller's
// process: a window of class "VelmoraHelp" that shows the help topic of
// a context number, or the index; a topic chosen in the index is shown.
#pragma once

#include "platform/types.h"

constexpr char kHelpViewerClass[] = "VelmoraHelp";
constexpr char kHelpViewerProgram[] = "VLMHELP.EXE";
// Its messages (posted by the client).
constexpr UINT kHelpViewerClient = 0x469;   // wParam: the client's window
constexpr UINT kHelpViewerRequest = 0x46B;  // wParam kind, lParam context

struct HelpViewerState {
  HINSTANCE Task = 0;
  HWND Window = 0;
  HWND List = 0;      // the index of the topics
  HWND Client = 0;
  WORD Context = 0;   // the topic shown; 0 the index
  WORD LastKind = 0;
  int Requests = 0;
  int Starts = 0;
};
extern HelpViewerState HelpViewer;

// Registers the stand-in with the program launcher (once per process).
bool RegisterHelpViewer();
// The title of a context's topic; null when the help has none.
const char* HelpTopicTitle(WORD context);
