// The help hook's entry points inside VLMHOOKA.DLL.
#pragma once

#include "platform/types.h"

// The library's instance, from its initialisation.
void SetHelpHookLibrary(HINSTANCE library);
// Installs the keyboard hook once and remembers the window; the window.
HWND STARTHELPHOOK(HWND window);
// Removes the hook; 0, also when there was none.
WORD ENDHELPHOOK();
// The hook: 1 when it took the key, else what the next hook answers.
LRESULT KEYBOARDHOOK(int code, WPARAM key, LPARAM data);
