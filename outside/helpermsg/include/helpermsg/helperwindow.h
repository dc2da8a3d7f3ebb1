// The hidden window a proofing helper answers on: its class registered for
// the helper's task once, the window made of it. The word processor finds
// it by the class name.
#pragma once

#include "platform/window.h"

// 0 when the class cannot be registered or the window made.
inline HWND CreateHelperWindow(HINSTANCE task, LPCSTR className, WNDPROC proc, LPCSTR title) {
  WNDCLASS wc{};
  if (!GetClassInfo(task, className, &wc)) {
    wc = WNDCLASS{};
    wc.lpfnWndProc = proc;
    wc.hInstance = task;
    wc.lpszClassName = className;
    if (!RegisterClass(&wc)) return 0;
  }
  return CreateWindow(className, title, WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, task, nullptr);
}

// The helper's start: FALSE while its window is up, or when none can be
// made; else *window and *windowTask name the new one.
inline BOOL StartHelperWindow(HWND* window, HINSTANCE* windowTask, HINSTANCE task, LPCSTR className, WNDPROC proc,
                              LPCSTR title) {
  if (*window && IsWindow(*window)) return FALSE;
  HWND w = CreateHelperWindow(task, className, proc, title);
  if (!w) return FALSE;
  *windowTask = task;
  *window = w;
  return TRUE;
}

// The helper's window closed, and its class with the task, so that a later
// program of the name registers its own.
inline void CloseHelperWindow(HWND window, HINSTANCE task, LPCSTR className) {
  if (window && IsWindow(window)) DestroyWindow(window);
  if (task) UnregisterClass(className, task);
}
