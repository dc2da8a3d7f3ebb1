// A proofing helper program of a test's own, for a test that scripts the
// helper's answers: its window made as the real helper's is, answering
// through the test's procedure even where the class is an earlier
// program's of the same name.
#pragma once

#include "helpermsg/helperwindow.h"
#include "platform/window.h"

// The entry's work: *started names the task the window stops with.
inline BOOL StartScriptedHelper(HINSTANCE task, LPCSTR className, WNDPROC proc, HINSTANCE* started) {
  *started = task;
  HWND w = CreateHelperWindow(task, className, proc, "");
  if (w) SetWindowProc(w, proc);
  return w != 0;
}
