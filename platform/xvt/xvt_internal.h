// The toolkit's state, shared by its units: the program's configuration,
// the task window, the windows it made and their drawing-tool sets.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/xvt.h"

namespace xvt {

struct WindowState {
  TkTools tools;
  HFONT font = 0;  // made from tools on first use
  HDC paintDc = 0;  // while an update event is being handled
  POINT pen{};      // where tk_line_to starts
};

struct State {
  TkConfig config{};
  HWND task = 0;
  HACCEL accel = 0;
  bool running = false;
  // The program runs on the headless screen: nobody sees its windows or
  // answers its boxes (tk_run decides; tests drive tk_open themselves).
  bool unattended = false;
  bool quitAnswer = true;
  int exitCode = 0;
  int busy = 0;
  std::string tail;
  std::string startupFile;
  std::map<HWND, WindowState> windows;
  std::vector<HWND> modeless;
  HDC printDc = 0;
  bool pageOpen = false;  // drawing on a page not yet ended
  bool printFailed = false;
  void Reset();
};
extern State g_state;

void ForgetWindow(HWND hwnd);
// What an unattended program would have shown: a line on the standard
// error ("title: text").
void SayUnattended(const char* text);

}  // namespace xvt
