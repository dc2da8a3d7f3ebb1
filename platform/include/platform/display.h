// The screens that show the windows' retained images and feed device
// input into the queue.
//
// VELMORA_DISPLAY=headless|sdl chooses; without it the SDL screen is used
// where a display answers, else the headless one. VELMORA_SCREEN=WxH sets
// the size of the headless screen (default 1024x768).
#pragma once

#include <string>

#include "platform/types.h"

typedef struct _cairo_surface cairo_surface_t;

enum class ScreenKind { Headless, Sdl };

// Chooses and opens the screen on first use.
ScreenKind CurrentScreen();
int ScreenWidth();
int ScreenHeight();

// Writes the pixels of a window (its non-client area included) as PNG
// to a host path; FALSE when the window is not there or the file cannot be
// written.
BOOL SaveWindowPng(HWND hwnd, const char* hostPath);
// Writes the whole screen: the visible top-level windows in z-order.
BOOL SaveScreenPng(const char* hostPath);
// The retained image of a top-level window (owned by the window manager),
// nullptr for another window.
cairo_surface_t* TopLevelImage(HWND top);

// Device-level input: it takes the same path as input from a real
// keyboard and mouse (hooks, TranslateMessage, hit tests, capture).
// ch is the cp1252 character the key types, 0 to take it from the US
// layout and the shift state.
void InputKey(BYTE vk, BOOL down, int ch = 0);
// Presses and releases the keys that type text (cp1252) on the US layout.
void InputText(const char* text);
void InputMouseMove(int screenX, int screenY);
// button: 0 left, 1 right, 2 middle.
void InputMouseButton(int button, BOOL down);
// Wheel notches (positive: away from the user) come to the active window
// as the steps of its vertical scroll bar: WM_VSCROLL SB_LINEUP or
// SB_LINEDOWN a notch, then SB_ENDSCROLL (lParam 0: no bar control).
void InputMouseWheel(int notches);
BOOL GetCursorPos(POINT* pt);
BOOL SetCursorPos(int x, int y);

// What a screen back end offers the window manager.
struct ScreenOps {
  const char* name;
  bool (*open)(int* width, int* height);
  void (*close)();
  // A top-level window appeared, moved, changed size, visibility or title.
  void (*windowChanged)(HWND top);
  void (*windowGone)(HWND top);
  // Pixels of a top-level window's image changed (window coordinates).
  void (*pixelsChanged)(HWND top, const RECT& rect);
  // Turns waiting host events into device input; waits up to timeoutMs
  // (0: do not wait, -1: until an event). True when an event came.
  bool (*pump)(int timeoutMs);
  void (*beep)();
  // A top-level window became the active one: its host window takes the
  // keyboard (without a window manager nobody else gives it back when a
  // box over it goes).
  void (*windowActivated)(HWND top);
  // The host's clipboard for plain text (UTF-8, LF); nullptr where the
  // screen has none. takeHostText is false when the host holds no text.
  void (*putHostText)(const char* utf8);
  bool (*takeHostText)(std::string& utf8);
};
const ScreenOps& HeadlessScreenOps();
// What reaches the screen, for tests: with keep set, the headless screen
// keeps a copy of each top-level window's image as a host screen shows it,
// taken at the first pump after the window manager told it that pixels of
// the window changed (what it was not told of never shows). Setting it
// drops the copies kept so far.
void HeadlessKeepShownImages(BOOL keep);
// The copy kept for a top-level window; nullptr before the screen was told
// of it.
cairo_surface_t* HeadlessShownImage(HWND top);
// The SDL screen lives in a module of its own beside the platform library,
// loaded on the first call; nullptr when the module or its entry point is
// missing (the headless screen is used then).
const ScreenOps* SdlScreenOps();
