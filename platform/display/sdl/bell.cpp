// The host's bell: XBell on the X connection SDL holds for the window.
#include "display/sdl/bell.h"

#include <SDL.h>
#include <SDL_syswm.h>
#ifdef VLM_SDL_X11_BELL
#include <X11/Xlib.h>
#endif

bool RingHostBell(SDL_Window* window) {
#ifdef VLM_SDL_X11_BELL
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  XBell(info.info.x11.display, 0);
  XFlush(info.info.x11.display);
  return true;
#else
  (void)window;
  return false;
#endif
}
