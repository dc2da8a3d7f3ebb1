// The layout view's window: class VlmLayoutA with its own DC, painted by
// the page painter. The frame window creates it as a child; the view keeps
// its DC for the whole run.
#pragma once

#include "platform/window.h"

constexpr const char* kLayoutWindowClass = "VlmLayoutA";

// Registers the class once; FALSE when that failed.
BOOL RegisterLayoutWindowClass(HINSTANCE instance);
// The child layout window of parent over the given client rectangle; it
// becomes the view's window (View.LayoutWindow) and its DC the view DC.
HWND CreateLayoutWindow(HWND parent, int x, int y, int width, int height);
LRESULT HAVROTEXTPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
