// The SDL screen: one borderless host window per shown top-level window,
// showing its retained image (the classic frame is part of the image, so
// moving and sizing go through the window manager). Host keys become
// virtual keys with the character SDL's text input typed, in cp1252; the
// mouse follows the capture. Plain text crosses to the host's clipboard.
// A module of its own (libvlmsdl.so), loaded only when this screen is
// chosen: its one entry point hands the platform the ops table.
#include <SDL.h>
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

#include "platform/charset.h"
#include "platform/display.h"
#include "platform/queue.h"
#include "platform/user.h"
#include "display/screen_module.h"
#include "user/wm.h"
#include "display/sdl/bell.h"

namespace {

struct Host {
  SDL_Window* window = nullptr;
  bool dirty = true;
};

std::map<HWND, Host> g_hosts;
bool g_open = false;
bool g_capturing = false;
bool g_focusLost = false;
// The window the host gave the keyboard to last, while we have asked for
// no other: activating it asks the host for nothing, or every late focus
// event would ask again and two windows would hand the focus back and
// forth for ever (a message box over a window shown a moment before).
HWND g_hostFocus = 0;
// A keyboard move we asked the host for that it has not answered yet: the
// keyboard between two of our windows is not with another program.
bool g_moveAsked = false;
// SDL lets go of the keys held when the host's keyboard leaves one of our
// windows and presses those still down again when it comes to the next (a
// menu popup the host gave it to, the window a closed one hands it on to).
// Those are no keys of the user's: the program would see Alt go up and
// down again, close the menu Alt+F opened, or take Alt's release for Alt
// pressed alone. The releases wait until the keyboard is back; the presses
// that come with it are dropped.
std::vector<BYTE> g_letGo;
std::vector<BYTE> g_pressedAgain;
HCURSOR g_shownCursor = 0;
SDL_Cursor* g_sdlCursor = nullptr;
bool g_cursorShown = true;

HWND TopOf(Uint32 windowId) {
  SDL_Window* w = SDL_GetWindowFromID(windowId);
  for (auto& [hwnd, host] : g_hosts)
    if (host.window == w) return hwnd;
  return 0;
}

BYTE VkFromKey(const SDL_Keysym& k) {
  SDL_Keycode c = k.sym;
  if (c >= SDLK_a && c <= SDLK_z) return BYTE('A' + (c - SDLK_a));
  if (c >= SDLK_0 && c <= SDLK_9) return BYTE('0' + (c - SDLK_0));
  if (c >= SDLK_F1 && c <= SDLK_F12) return BYTE(VK_F1 + (c - SDLK_F1));
  if (c >= SDLK_F13 && c <= SDLK_F24) return BYTE(VK_F1 + 12 + (c - SDLK_F13));
  if (c >= SDLK_KP_1 && c <= SDLK_KP_9) return BYTE(VK_NUMPAD0 + 1 + (c - SDLK_KP_1));
  switch (c) {
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_SCROLLLOCK: return VK_SCROLL;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    default: break;
  }
  // Punctuation by its place on the keyboard, as the virtual keys name it.
  switch (k.scancode) {
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    default: return 0;
  }
}

// The cp1252 character of one text-input event; 0 when it is not exactly
// one character of the set.
int CharOfText(const char* utf8) {
  std::string out;
  if (!Utf8ToSingleByte(utf8, CharSet::Ansi, out) || out.size() != 1) return 0;
  return BYTE(out[0]);
}

// The window that takes the activation the host gives top: top itself, or,
// while top is disabled under a modal box, the enabled window it owns that
// is highest on the screen (a click on the owner brings the box up).
HWND ActivationTarget(HWND top) {
  if (IsWindowEnabled(top)) return top;
  for (HWND h : DesktopWindow()->children) {
    if (!IsWindowVisible(h) || !IsWindowEnabled(h)) continue;
    for (HWND o = GetWindow(h, GW_OWNER); o; o = GetWindow(o, GW_OWNER))
      if (o == top) return h;
  }
  return top;
}

void HandHostFocus(HWND top, bool raise = true);

// Whether only key releases stand between this event and the host's notice
// that the keyboard left a window: SDL's own releases on the way out.
bool KeyboardLeavesNext() {
  SDL_Event queued[64];
  int n = SDL_PeepEvents(queued, 64, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
  for (int i = 0; i < n; ++i) {
    if (queued[i].type == SDL_KEYUP) continue;
    return queued[i].type == SDL_WINDOWEVENT && queued[i].window.event == SDL_WINDOWEVENT_FOCUS_LOST;
  }
  return false;
}

void ReleaseLetGo() {
  for (BYTE vk : g_letGo) InputKey(vk, FALSE, 0);
  g_letGo.clear();
}

// The keyboard is back with one of ours: the keys SDL presses again at
// once were held all along; the others were let go while it was away.
void KeyboardBack() {
  SDL_Event queued[64];
  int n = SDL_PeepEvents(queued, 64, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
  for (int i = 0; i < n && queued[i].type == SDL_KEYDOWN; ++i) {
    auto at = std::find(g_letGo.begin(), g_letGo.end(), VkFromKey(queued[i].key.keysym));
    if (at == g_letGo.end()) break;
    g_pressedAgain.push_back(*at);
    g_letGo.erase(at);
  }
  ReleaseLetGo();
}

void Present(HWND top, Host& host) {
  cairo_surface_t* image = TopLevelImage(top);
  SDL_Surface* target = SDL_GetWindowSurface(host.window);
  if (!image || !target) return;
  cairo_surface_flush(image);
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(
      cairo_image_surface_get_data(image), cairo_image_surface_get_width(image),
      cairo_image_surface_get_height(image), 32, cairo_image_surface_get_stride(image), SDL_PIXELFORMAT_RGB888);
  if (!src) return;
  SDL_BlitSurface(src, nullptr, target, nullptr);
  SDL_FreeSurface(src);
  SDL_UpdateWindowSurface(host.window);
  host.dirty = false;
}

void FollowCursor() {
  bool show = CursorShowCount() >= 0;
  if (show != g_cursorShown) {
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    g_cursorShown = show;
  }
  HCURSOR c = GetCursor();
  if (c == g_shownCursor) return;
  g_shownCursor = c;
  SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
  switch (SystemCursorId(c)) {
    case IDC_IBEAM: id = SDL_SYSTEM_CURSOR_IBEAM; break;
    case IDC_WAIT: id = SDL_SYSTEM_CURSOR_WAIT; break;
    case IDC_CROSS: id = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
    case IDC_SIZE: id = SDL_SYSTEM_CURSOR_SIZEALL; break;
    case IDC_SIZENWSE: id = SDL_SYSTEM_CURSOR_SIZENWSE; break;
    case IDC_SIZENESW: id = SDL_SYSTEM_CURSOR_SIZENESW; break;
    case IDC_SIZEWE: id = SDL_SYSTEM_CURSOR_SIZEWE; break;
    case IDC_SIZENS: id = SDL_SYSTEM_CURSOR_SIZENS; break;
    default: break;
  }
  SDL_Cursor* made = nullptr;
  PicturePixels pic{};
  if (GetPicturePixels(c, &pic)) {
    // A program's own cursor: its pixels, with their alpha, and hot spot.
    SDL_Surface* s = SDL_CreateRGBSurfaceFrom(const_cast<std::uint32_t*>(pic.argb), pic.width, pic.height, 32,
                                              pic.width * 4, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    if (s) {
      made = SDL_CreateColorCursor(s, std::clamp(pic.hotSpot.x, 0, pic.width - 1),
                                   std::clamp(pic.hotSpot.y, 0, pic.height - 1));
      SDL_FreeSurface(s);
    }
  }
  if (!made) made = SDL_CreateSystemCursor(id);
  if (g_sdlCursor) SDL_FreeCursor(g_sdlCursor);
  g_sdlCursor = made;
  if (g_sdlCursor) SDL_SetCursor(g_sdlCursor);
}

// An event's point on our screen: relative to its host window when SDL
// names one, else the pointer's place on the host screen (SDL may not yet
// know which window the pointer is in).
void MouseAt(Uint32 windowId, int x, int y) {
  if (HWND top = TopOf(windowId)) {
    RECT r;
    GetWindowRect(top, &r);
    InputMouseMove(r.left + x, r.top + y);
    return;
  }
  int gx, gy;
  SDL_GetGlobalMouseState(&gx, &gy);
  InputMouseMove(gx, gy);
}

void Handle(const SDL_Event& e) {
  switch (e.type) {
    // The desktop's quit: the session ends the way a signal ends it.
    case SDL_QUIT: RequestSessionEnd(); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      BYTE vk = VkFromKey(e.key.keysym);
      if (vk && e.type == SDL_KEYUP && KeyboardLeavesNext()) {
        g_letGo.push_back(vk);
        break;
      }
      if (auto again = std::find(g_pressedAgain.begin(), g_pressedAgain.end(), vk);
          vk && e.type == SDL_KEYDOWN && again != g_pressedAgain.end()) {
        g_pressedAgain.erase(again);
        break;
      }
      int ch = 0;
      if (e.type == SDL_KEYDOWN) {
        // The character of the key comes as a text event right after it;
        // only right after: a text event behind another key's events is
        // that key's (a batch of Alt, F gave the Alt key F's character,
        // and the menu saw F twice).
        SDL_Event text;
        SDL_PumpEvents();
        if (SDL_PeepEvents(&text, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 && text.type == SDL_TEXTINPUT &&
            SDL_PeepEvents(&text, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1)
          ch = CharOfText(text.text.text);
      }
      if (vk) {
        InputKey(vk, e.type == SDL_KEYDOWN, ch);
      } else if (ch) {
        InputKey(0xDF, TRUE, ch);
        InputKey(0xDF, FALSE, 0);
      }
      break;
    }
    case SDL_TEXTINPUT: {
      // Text without a key of its own (an input method).
      if (int ch = CharOfText(e.text.text)) {
        InputKey(0xDF, TRUE, ch);
        InputKey(0xDF, FALSE, 0);
      }
      break;
    }
    case SDL_MOUSEMOTION:
      MouseAt(e.motion.windowID, e.motion.x, e.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      MouseAt(e.button.windowID, e.button.x, e.button.y);
      int button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                   : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
      if (button >= 0) InputMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN);
      break;
    }
    case SDL_MOUSEWHEEL: {
      int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      InputMouseWheel(notches);
      break;
    }
    case SDL_WINDOWEVENT: {
      HWND top = TopOf(e.window.windowID);
      if (!top) break;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: PostMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0); break;
        case SDL_WINDOWEVENT_EXPOSED: g_hosts[top].dirty = true; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: {
          g_focusLost = false;
          g_moveAsked = false;
          g_hostFocus = top;
          KeyboardBack();
          // A menu popup never takes the activation (the host gives it the
          // keyboard when it is shown where no window manager is): the
          // keyboard goes back to the active window, which stays below it.
          if (NeverActivated(top)) {
            if (HWND active = GetActiveWindow()) HandHostFocus(active, false);
            break;
          }
          HWND target = ActivationTarget(top);
          if (GetActiveWindow() != target) SetActiveWindow(target);
          // The host must hand the keyboard on to the box.
          if (target != top) HandHostFocus(target);
          break;
        }
        case SDL_WINDOWEVENT_FOCUS_LOST:
          g_focusLost = true;
          if (g_hostFocus == top) g_hostFocus = 0;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          RECT r;
          GetWindowRect(top, &r);
          if (r.right - r.left != e.window.data1 || r.bottom - r.top != e.window.data2)
            MoveWindow(top, r.left, r.top, e.window.data1, e.window.data2, TRUE);
          g_hosts[top].dirty = true;
          break;
        }
        default: break;
      }
      break;
    }
    default: break;
  }
}

// MessageBeep: the X server's bell. SDL's audio part is never started:
// opening a sound device for a beep filled the terminal with the sound
// library's complaints where there is none, and costs a start-up's worth
// of libraries. Other hosts than X have no bell here: a beep is silent.
void Beep() {
  for (auto& [hwnd, host] : g_hosts)
    if (RingHostBell(host.window)) return;
}

bool Open(int* width, int* height) {
  if (g_open) return true;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
    SDL_Quit();
    return false;
  }
  *width = mode.w;
  *height = mode.h;
  SDL_StartTextInput();
  g_open = true;
  return true;
}

void Close() {
  for (auto& [hwnd, host] : g_hosts) SDL_DestroyWindow(host.window);
  g_hosts.clear();
  if (g_sdlCursor) SDL_FreeCursor(g_sdlCursor);
  g_sdlCursor = nullptr;
  g_cursorShown = true;
  g_hostFocus = 0;
  g_moveAsked = false;
  g_letGo.clear();
  g_pressedAgain.clear();
  SDL_Quit();
  g_open = false;
}

void WindowChanged(HWND top) {
  RECT r;
  GetWindowRect(top, &r);
  int w = std::max(int(r.right - r.left), 1), h = std::max(int(r.bottom - r.top), 1);
  char title[256];
  GetWindowText(top, title, sizeof title);
  std::string utf8 = SingleByteToUtf8(title, CharSet::Ansi);
  bool shown = IsWindowVisible(top);
  auto it = g_hosts.find(top);
  if (it == g_hosts.end()) {
    if (!shown) return;
    SDL_Window* win = SDL_CreateWindow(utf8.c_str(), r.left, r.top, w, h, SDL_WINDOW_BORDERLESS);
    if (!win) return;
    it = g_hosts.emplace(top, Host{win, true}).first;
  }
  SDL_Window* win = it->second.window;
  int x, y, cw, ch;
  SDL_GetWindowPosition(win, &x, &y);
  SDL_GetWindowSize(win, &cw, &ch);
  if (x != r.left || y != r.top) SDL_SetWindowPosition(win, r.left, r.top);
  if (cw != w || ch != h) SDL_SetWindowSize(win, w, h);
  SDL_SetWindowTitle(win, utf8.c_str());
  if (shown)
    SDL_ShowWindow(win);
  else
    SDL_HideWindow(win);
  it->second.dirty = true;
}

void WindowGone(HWND top) {
  if (g_hostFocus == top) g_hostFocus = 0;
  auto it = g_hosts.find(top);
  if (it == g_hosts.end()) return;
  SDL_DestroyWindow(it->second.window);
  g_hosts.erase(it);
}

void HandHostFocus(HWND top, bool raise) {
  // Until the host answers, the keyboard is with neither window for sure.
  g_hostFocus = 0;
  auto it = g_hosts.find(top);
  if (it == g_hosts.end() || !IsWindowVisible(top)) return;
  if (SDL_GetKeyboardFocus() != it->second.window) g_moveAsked = true;
  if (raise) SDL_RaiseWindow(it->second.window);
  // Raising is not enough where no window manager hands the keyboard on.
  SDL_SetWindowInputFocus(it->second.window);
}

void WindowActivated(HWND top) {
  // Activated because the host gave it the keyboard: nothing to ask for.
  if (top != g_hostFocus) HandHostFocus(top);
}

void PixelsChanged(HWND top, const RECT&) {
  auto it = g_hosts.find(top);
  if (it != g_hosts.end()) it->second.dirty = true;
}

bool Pump(int timeoutMs) {
  for (auto& [hwnd, host] : g_hosts)
    if (host.dirty && IsWindowVisible(hwnd)) Present(hwnd, host);
  bool capture = GetCapture() != 0;
  if (capture != g_capturing) {
    SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
    g_capturing = capture;
  }
  FollowCursor();
  SDL_Event e;
  bool got = false;
  if (timeoutMs != 0 && SDL_WaitEventTimeout(&e, timeoutMs < 0 ? 100 : timeoutMs)) {
    Handle(e);
    got = true;
  }
  while (SDL_PollEvent(&e)) {
    Handle(e);
    got = true;
  }
  // The keyboard went to another program, not to another of our windows:
  // the program is deactivated (WM_ACTIVATEAPP 0).
  if (g_focusLost && !SDL_GetKeyboardFocus() && !g_moveAsked) {
    g_focusLost = false;
    ReleaseLetGo();
    SetActiveWindow(0);
  }
  return got;
}

void PutHostText(const char* utf8) { SDL_SetClipboardText(utf8); }

bool TakeHostText(std::string& utf8) {
  if (!SDL_HasClipboardText()) return false;
  char* text = SDL_GetClipboardText();
  if (!text) return false;
  utf8 = text;
  SDL_free(text);
  return true;
}

const ScreenOps kSdl = {"sdl", Open, Close, WindowChanged, WindowGone, PixelsChanged, Pump,
                        Beep, WindowActivated, PutHostText, TakeHostText};

}  // namespace

extern "C" const ScreenOps* VlmSdlScreenOps() { return &kSdl; }
