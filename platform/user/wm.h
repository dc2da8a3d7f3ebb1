// Inside the window manager: the window and class records and what the
// units of platform/user share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "platform/window.h"
#include "user/rectset.h"

typedef struct _cairo_surface cairo_surface_t;

struct WindowClass {
  std::string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE inst = 0;
  HICON icon = 0;
  HCURSOR cursor = 0;
  HBRUSH background = 0;
  std::string menuName;
  std::vector<BYTE> extra;
  int windows = 0;  // live windows of the class: it cannot be unregistered before
  HDC classDC = 0;  // CS_CLASSDC: the one DC its windows share
};

struct Window {
  HWND hwnd = 0;
  WindowClass* cls = nullptr;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = 0;              // the desktop for a top-level window
  HWND owner = 0;
  std::vector<HWND> children;   // z-order, top first
  RECT rect{};                  // in the parent's client coordinates (the screen for top-level)
  RECT client{};                // in window coordinates (relative to rect's top-left)
  RECT normal{};                // the restored rectangle of a minimised or maximised window
  std::string text;
  WORD id = 0;
  HMENU menu = 0;
  HINSTANCE inst = 0;
  HTASK task = 0;
  std::vector<BYTE> extra;
  bool destroying = false;
  bool created = false;         // WM_CREATE answered
  bool redraw = true;           // WM_SETREDRAW
  // Painting: the part of the client area to repaint, in client coordinates.
  RectSet update;
  bool erase = false;           // WM_ERASEBKGND is due with the next BeginPaint
  bool ncPaint = false;         // the frame must be drawn again
  bool internalPaint = false;
  cairo_surface_t* image = nullptr;  // the retained image of a top-level window
  HDC ownDC = 0;                // CS_OWNDC
};

// The window behind a live handle, nullptr otherwise.
Window* WindowFromHandle(HWND hwnd);
Window* DesktopWindow();
// The top-level window that holds hwnd (itself when top-level); 0 for the
// desktop.
HWND TopLevelOf(HWND hwnd);
bool IsTopLevel(const Window* w);
// Screen position of a window's top-left corner and of its client origin.
POINT WindowScreenOrigin(const Window* w);
POINT ClientScreenOrigin(const Window* w);
// The window's rectangle on the screen.
RECT WindowScreenRect(const Window* w);
// The window under a screen point as a click finds it, with its hit code
// (HTNOWHERE when none): WindowFromPoint's walk.
HWND WindowAtPoint(POINT pt, int* hit);
// A menu popup: a top-level window that never takes the activation.
bool NeverActivated(HWND top);
// True when the window and all its ancestors are visible.
bool IsShownOnScreen(const Window* w);
// Non-client metrics from the style.
void ComputeClientRect(Window* w);
// The height of a menu bar whose titles wrap at the width given: a line
// of SM_CYMENU for each line they take (the menu units lay the bar out).
int MenuBarHeight(HMENU bar, int width);

// The retained image: the window's top-level image and the offset of the
// window's own top-left corner in it.
cairo_surface_t* RetainedImage(HWND hwnd, POINT* windowOffset);
void ResizeRetainedImage(Window* top);

// Window DCs: moved along when a window or its image moves, freed with
// the window. SurfacePlacement gives a window's DC origin in its image and
// the part of the image it may draw on (its area clipped by its ancestors).
void RetargetWindowDCs(HWND top);
void SetPaintRegion(HDC hdc, HWND hwnd, const RectSet& paint);
void ClearPaintRegion(HDC hdc, HWND hwnd);
void DCsForgetWindow(HWND hwnd);
void DCsForgetClass(WindowClass* cls);
// GDI drew on a window DC: outside a paint the screen is told at once.
void WindowDCDrawn(HDC hdc);
bool SurfacePlacement(HWND hwnd, bool whole, cairo_surface_t** surface, POINT* origin, RECT* clip);
// The siblings above a WS_CLIPSIBLINGS child that its DC leaves alone, in
// its client coordinates; none for another window.
std::vector<RECT> SiblingsAbove(const Window* w);
// The caret is taken off the pixels while a window of its top-level window
// paints or scrolls, and put back after.
void CaretSuspend(HWND hwnd);
void CaretResume(HWND hwnd);
// Fills each rectangle of landed (image coordinates) with the pixels dx, dy
// before it, all read before any is written.
void MoveImagePixels(cairo_surface_t* image, const RectSet& landed, int dx, int dy);

// Painting state: called by the geometry code when pixels become invalid.
void InvalidateWindowArea(Window* w, const RECT* clientRect, bool erase, bool children);
void InvalidateNonClient(Window* w);
void ForgetPainting(Window* w);
// Draws the frame, caption, menu-bar slot and scroll bars; active 1 or 0
// says how the caption looks (WM_NCACTIVATE), -1 takes the activation now.
void DrawNonClient(HWND hwnd, int active);

// DDE between processes (ddetransport.cpp), for the queue: a message
// posted to a peer window goes to its process (true, posted says whether
// it went); an INITIATE broadcast reaches the other processes; DdePoll
// takes what peers sent, waiting at most timeoutMs; true when it did.
bool DdeTakePost(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* posted);
void DdeBroadcastInitiate(WPARAM wParam, LPARAM lParam);
bool DdePoll(int timeoutMs);
void DdeForgetWindow(HWND hwnd);

// Called by the queue and window manager when a window goes away.
void QueueForgetWindow(HWND hwnd);
void InputForgetWindow(HWND hwnd);
void TimersForgetWindow(HWND hwnd);
void CaretForgetWindow(HWND hwnd);
void ScrollBarsForgetWindow(HWND hwnd);
// The classes every program finds registered, made on the first look-up
// of a class; one registering function a control.
void RegisterSystemClasses();
void RegisterScrollBarClass();
// Where the parts of a bar lie along it: a window's own bar (SB_HORZ,
// SB_VERT) or a control (SB_CTL); the thumb where it shows, dragged or not
// (thumbStart -1 without a thumb).
struct ScrollBarLayout {
  int length;
  int arrow;
  int thumb;
  int thumbStart;
};
ScrollBarLayout WindowScrollBarLayout(HWND hwnd, int bar);
// A press on a window's own bar (DefWindowProc's WM_NCLBUTTONDOWN): sends
// the scroll codes the press, its repeats or its drag make, until release.
void TrackWindowScrollBar(HWND hwnd, int bar, POINT screen);

// Sends a notification of the window manager to a window's procedure.
LRESULT CallProc(Window* w, UINT msg, WPARAM wParam, LPARAM lParam);

// Timers, for the queue: the WM_TIMER of the earliest due timer matching a
// window filter (restarting it when remove); milliseconds until the next
// one is due (-1 none); whether a callback belongs to a live timer, and
// the task that set that timer (of this window and id when there is one).
bool TakeDueTimer(HWND filter, bool remove, MSG* out);
int MsUntilNextTimer();
bool IsLiveTimerProc(TIMERPROC proc, HWND hwnd, UINT id, HTASK* task);

// Hooks, for the queue: calls the first hook of a kind (which calls the
// next ones itself); 0 when none is installed.
LRESULT CallHookChain(int idHook, int code, WPARAM wParam, LPARAM lParam);
bool HasHooks(int idHook);

// Keyboard state: the device state now, and the state that follows the
// messages retrieved so far.
BYTE* AsyncKeyState();
void SetSyncKeyState(const BYTE* state256);
// The character a key-down typed, remembered when it was retrieved.
void RememberKeyChar(const MSG& msg, int ch);

// True when hwnd is filter or a descendant of it (a filter of 0 takes all).
bool MatchesWindowFilter(HWND hwnd, HWND filter);

// Finds the next window that needs WM_PAINT, matching a window filter.
HWND FindPaintWindow(HWND filter);

// A program's own cursor from its resources (LoadCursor with an instance).
HCURSOR LoadCursorResource(HINSTANCE inst, LPCSTR name);
// The pixels of a cursor or an icon made from a resource, for a screen
// that shows them: 0xAARRGGBB, not premultiplied, top row first. False for
// the system cursors and for other handles.
struct PicturePixels {
  int width;
  int height;
  POINT hotSpot;
  const std::uint32_t* argb;
};
bool GetPicturePixels(HANDLE cursorOrIcon, PicturePixels* out);
// ShowCursor's count: the pointer shows while it is 0 or more.
int CursorShowCount();

// Notifications to the screen.
void ScreenWindowChanged(HWND top);
void ScreenWindowGone(HWND top);
void ScreenWindowActivated(HWND top);
void ScreenPixelsChanged(HWND top, const RECT& windowRect);
void ScreenBeep();
// The host's clipboard through the screen: nothing where it has none.
void ScreenPutHostText(const char* utf8);
bool ScreenTakeHostText(std::string& utf8);
// Lets the screen turn host events into input; waits up to timeoutMs.
bool ScreenPump(int timeoutMs);
// Sends the session-end messages a signal or a screen asked for (session.cpp).
void DeliverSessionEnd();

// Device input waits in the queue as it came and is given its window when
// the queue reaches it, as the focus, the capture and the windows under
// the pointer are then; so a click that moves the focus sends the keys
// typed after it to the new focus.
struct RawInput {
  enum Kind { None, Key, Mouse } kind = None;
  bool down = false;
  bool sys = false;   // a system key (Alt held, F10)
  int button = -1;    // mouse: 0 left, 1 right, 2 middle, -1 a move
};
// Posts device input: msg carries the time, the screen point and, for a key,
// the message, the virtual key and the key data; ch is the character the key
// types (0 when none was given); keyState the key state after the event.
void QueueInput(const MSG& msg, const RawInput& raw, int ch, const BYTE* keyState);
// Gives a waiting input event its window and message; false when it has
// none to go to and is dropped.
bool ResolveInput(MSG& msg, const RawInput& raw);
// Puts a message at the head of the queue (the WM_CHAR of the key just
// retrieved comes before any later input).
void QueueFront(const MSG& msg);
