// Menus, the menu bar of a frame window, popup menus and accelerator
// tables. Item texts are cp1252: "&" marks the mnemonic ("&&" is an
// ampersand), "\t" starts the accelerator column and "\b" (byte 8) aligns
// what follows to the right (on the bar: "\b&Help" stands at its right end).
#pragma once

#include "platform/resource.h"
#include "platform/user.h"

// Flags of the menu calls.
constexpr UINT MF_INSERT = 0x0000;
constexpr UINT MF_CHANGE = 0x0080;
constexpr UINT MF_APPEND = 0x0100;
constexpr UINT MF_DELETE = 0x0200;
constexpr UINT MF_REMOVE = 0x1000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_BITMAP = 0x0004;
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_MENUBARBREAK = 0x0020;
constexpr UINT MF_MENUBREAK = 0x0040;
constexpr UINT MF_UNHILITE = 0x0000;
constexpr UINT MF_HILITE = 0x0080;
constexpr UINT MF_SYSMENU = 0x2000;
constexpr UINT MF_HELP = 0x4000;
constexpr UINT MF_MOUSESELECT = 0x8000;

constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its popups.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// A menu from a MENU resource; 0 when it is missing.
HMENU LoadMenu(HINSTANCE inst, LPCSTR name);

// With MF_POPUP, idOrPopup is the popup's handle (the popup then belongs to
// the menu). MF_BYCOMMAND finds an item in the popups too.
BOOL AppendMenu(HMENU menu, UINT flags, UINT idOrPopup, LPCSTR text);
// Inserts before the item at position (MF_BYPOSITION; -1 or past the end
// appends) or before the item of a command.
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT idOrPopup, LPCSTR text);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT idOrPopup, LPCSTR text);
// DeleteMenu destroys a popup it takes away; RemoveMenu leaves it alive.
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
// Both return the state the item had (MF_GRAYED|MF_DISABLED bits or
// MF_CHECKED), -1 when there is no such item.
int EnableMenuItem(HMENU menu, UINT idItem, UINT flags);
DWORD CheckMenuItem(HMENU menu, UINT idItem, UINT flags);
BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT idItem, UINT flags);
// The item's flags; for a popup the number of its items in the high byte.
// -1 (0xFFFF) when there is no such item.
UINT GetMenuState(HMENU menu, UINT idItem, UINT flags);
// Copies at most maxCount - 1 characters; returns the number copied.
int GetMenuString(HMENU menu, UINT idItem, LPSTR buffer, int maxCount, UINT flags);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
// The command of an item; -1 (0xFFFF) for a popup or a bad position.
UINT GetMenuItemID(HMENU menu, int position);

// The menu bar of a top-level window. SetMenu does not destroy the menu
// the window had: the caller destroys it; a window's menu is destroyed with
// the window.
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
BOOL DrawMenuBar(HWND hwnd);
// The window's own copy of the system menu (Restore, Move, Size, Minimize,
// Maximize, Close); revert TRUE puts the standard one back and returns 0.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
// Shows a popup at a screen point and tracks it until an item is picked or
// the popup is dismissed; the pick is posted to owner as WM_COMMAND.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);

// Accelerators. TranslateAccelerator sends WM_COMMAND (lParam high word
// 1; WM_SYSCOMMAND for an item of the system menu) to hwnd for a key-down
// or a character that a table entry names, and returns TRUE: the message is
// then not to be translated and dispatched. The item of the command on the
// window's menu is brought up to date first (WM_INITMENU, WM_INITMENUPOPUP
// for its popup); a greyed or disabled item takes the key but sends nothing.
int TranslateAccelerator(HWND hwnd, HACCEL accel, MSG* msg);
