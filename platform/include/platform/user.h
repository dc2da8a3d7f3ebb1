// The window manager and message queue in one include, with system
// metrics and colours, update regions, the cursor and the caret.
#pragma once

#include "platform/message.h"
#include "platform/queue.h"
#include "platform/window.h"

// System metrics of the classic look at 96 dots an inch.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CYVTHUMB = 9;
constexpr int SM_CXHTHUMB = 10;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CYKANJIWINDOW = 18;
constexpr int SM_MOUSEPRESENT = 19;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_DEBUG = 22;
constexpr int SM_SWAPBUTTON = 23;
constexpr int SM_CXMIN = 28;
constexpr int SM_CYMIN = 29;
constexpr int SM_CXSIZE = 30;
constexpr int SM_CYSIZE = 31;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXMINTRACK = 34;
constexpr int SM_CYMINTRACK = 35;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
int GetSystemMetrics(int index);

// System colours; a COLORREF is 0x00BBGGRR.
using COLORREF = DWORD;
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_COUNT = 21;
COLORREF GetSysColor(int index);
// Changes colours and sends WM_SYSCOLORCHANGE to every top-level window.
void SetSysColors(int count, const int* indices, const COLORREF* colors);

// Update regions, in client coordinates. A rect of nullptr is the whole
// client area.
void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
void ValidateRect(HWND hwnd, const RECT* rect);
// The bounds of the update region; FALSE when it is empty.
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
// Sends WM_PAINT now when the window has something to repaint.
void UpdateWindow(HWND hwnd);

void MessageBeep(UINT type);
// How many times MessageBeep was called (a screen may have no sound).
int MessageBeepCount();

// Cursors. The system cursors are named by these numbers with an instance
// of 0; a program's own cursors come from its resources.
inline LPCSTR MakeIntResource(WORD id) { return reinterpret_cast<LPCSTR>(std::uintptr_t(id)); }
constexpr WORD IDC_ARROW = 32512;
constexpr WORD IDC_IBEAM = 32513;
constexpr WORD IDC_WAIT = 32514;
constexpr WORD IDC_CROSS = 32515;
constexpr WORD IDC_UPARROW = 32516;
constexpr WORD IDC_SIZE = 32640;
constexpr WORD IDC_ICON = 32641;
constexpr WORD IDC_SIZENWSE = 32642;
constexpr WORD IDC_SIZENESW = 32643;
constexpr WORD IDC_SIZEWE = 32644;
constexpr WORD IDC_SIZENS = 32645;
HCURSOR LoadCursor(HINSTANCE inst, LPCSTR name);
// The system cursor a handle stands for (IDC_x), 0 for another one.
WORD SystemCursorId(HCURSOR cursor);
// Returns the cursor shown before.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// Raises (TRUE) or lowers the show count; the pointer shows while it is
// 0 or more. Returns the new count.
int ShowCursor(BOOL show);

// WM_MOUSEACTIVATE results.
constexpr int MA_ACTIVATE = 1;
constexpr int MA_ACTIVATEANDEAT = 2;
constexpr int MA_NOACTIVATE = 3;

// Painting. Every window draws into its top-level window's retained image.
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;    // TRUE when the background is still to be erased
  RECT rcPaint;   // in the logical units of hdc (of an own DC's mapping)
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[16];
};
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
void EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// A DC on the client area. A window of a CS_OWNDC class gets its own DC
// every time, with its state kept; others get a fresh one to give back.
HDC GetDC(HWND hwnd);
// A DC on the whole window, its non-client area included.
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
void InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
void ValidateRgn(HWND hwnd, HRGN region);
// Copies the update region into region (client coordinates); the kind of
// region (NULLREGION, SIMPLEREGION, COMPLEXREGION).
int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase);
// Moves the client pixels by (dx, dy) and makes what the move uncovers
// invalid; what was invalid moves with the pixels. With no scroll
// rectangle the children move too. The area changed is the clip rectangle,
// else the scroll rectangle, else the client area.
void ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);
// ScrollDC is GDI's (platform/gdi.h): it moves the pixels of any DC.
// The window a DC of the window manager draws for.
HWND WindowFromDC(HDC hdc);

// The caret: one at a time, owned by a window. Width and height are in
// the logical units of the window's own DC for a CS_OWNDC window (so a
// negative height reaches down when y grows upward), else in pixels; 0
// takes the border width and height. It is created hidden; hides nest.
BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
BOOL ShowCaret(HWND hwnd);
BOOL HideCaret(HWND hwnd);
// Logical units of the own DC for a CS_OWNDC window, else client pixels.
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(POINT* pt);
UINT GetCaretBlinkTime();
void SetCaretBlinkTime(UINT ms);
// The caret's pixels on its window, client coordinates; FALSE when it is
// not shown.
BOOL GetCaretDeviceRect(RECT* rect);

// Scroll bars: a window's own (SB_HORZ, SB_VERT, with WS_HSCROLL and
// WS_VSCROLL) and scroll-bar controls of class "ScrollBar" (SB_CTL; style
// SBS_VERT for a vertical one). The range may start below 0.
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr int SB_BOTH = 3;
constexpr DWORD SBS_HORZ = 0x0000;
constexpr DWORD SBS_VERT = 0x0001;
void SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw);
void GetScrollRange(HWND hwnd, int bar, int* min, int* max);
// Returns the position before; the position is kept inside the range.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
