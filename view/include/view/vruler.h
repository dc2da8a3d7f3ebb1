// The vertical ruler left of the layout view: the page's height with a
// scale in the page layout's unit and a cursor line that follows the
// pointer; it is not edited.
#pragma once

#include "platform/window.h"

constexpr int kVerticalRulerId = 18;

// The vertical ruler on parent (hidden until shown by the caller); it
// shares the tab ruler's class.
HWND CreateVerticalRuler(HWND parent, HINSTANCE instance, int x, int y, int width, int height);
// Hidden: no cursor line until the pointer moves again.
void HideVerticalRuler();
// The cursor line moved to a client y of the layout view.
void TrackVerticalRulerCursor(int layoutY);
LRESULT VerticalRulerMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
