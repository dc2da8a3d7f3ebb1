// The host's bell, rung through the window system of an SDL window: in a
// file of its own, since the window system's headers take names the
// platform uses.
#pragma once

struct SDL_Window;

// True when the bell of the window's host rang (X); false where the host
// has none this screen knows.
bool RingHostBell(SDL_Window* window);
