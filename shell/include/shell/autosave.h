// AutoSave: a window-less minute timer that saves a named, changed
// document every few minutes, but only from the frame's own message loop.
#pragma once

#include "platform/types.h"

struct AutoSaveState {
  UINT Timer = 0;       // 0: not running
  WORD Minutes = 0;     // counted since the last save or start
  WORD Interval = 1;    // at least 1 once the timer runs
  int Saves = 0;        // saves started by the timer, for whoever asks
};
extern AutoSaveState AutoSave;
void ResetAutoSave();

// Restarts the count and the timer with the profile's interval; nothing
// for a read-only document.
void StartAutoSaveTimer();
void StopAutoSaveTimer();
// The timer's callback: one minute.
void UPDATEIT(HWND hwnd, UINT message, UINT id, DWORD time);
// Whether a save may run now: no modal dialog, box or menu, no command
// (or its pump) under way, no hourglass, no print, the body loaded and no
// frame placement.
bool AutoSaveMayRunNow();
