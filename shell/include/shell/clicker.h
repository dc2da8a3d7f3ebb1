// The spin button: the window class "clicker", used by name in the
// dialogs' templates.
#pragma once

#include "platform/types.h"

constexpr char kClickerClass[] = "clicker";

// Window words (byte offsets of the 8 extra bytes): the control's public layout.
constexpr int kClickerState = 0;
constexpr int kClickerDirection = 2;
constexpr int kClickerWidth = 4;
constexpr int kClickerHeight = 6;
constexpr int kClickerUp = 1;
constexpr int kClickerPressed = 0;
constexpr int kClickerDisabled = -1;
constexpr int kArrowNone = 0;
constexpr int kArrowUp = 1;
constexpr int kArrowDown = 2;
constexpr int kArrowRight = 3;
constexpr int kArrowLeft = 4;

// Style bits that choose the arrow, tested in this order.
constexpr DWORD kClickerUpStyle = 0x0004;
constexpr DWORD kClickerDownStyle = 0x0008;
constexpr DWORD kClickerRightStyle = 0x0001;
constexpr DWORD kClickerLeftStyle = 0x0002;

// Notification codes: the high word of WM_COMMAND's lParam.
constexpr WORD kClickerStepCode = 0;
constexpr WORD kClickerPressedCode = 2;
constexpr WORD kClickerReleasedCode = 3;

// Registers the class once; 1 when it is registered.
int CLICKERINIT(HINSTANCE instance);
LRESULT CLICKERWNDFN(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PaintClicker(HWND hwnd, HDC dc);
// The clicker being held, 0 for none.
HWND TrackedClicker();
// Unregisters the class (the end of the process's instance).
void ForgetClickerClass();
