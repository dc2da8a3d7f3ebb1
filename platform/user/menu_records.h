// Inside the menu units: the records behind an HMENU, shared by the menu
// calls, the menu bar and the tracking of popups.
#pragma once

#include <string>
#include <vector>

#include "platform/menu.h"

struct MenuItem {
  UINT flags = 0;      // MF_ bits as the calls keep them
  WORD id = 0;         // the command; 0 for separators and popups
  HMENU popup = 0;     // with MF_POPUP
  std::string text;    // MF_STRING
  std::uintptr_t data = 0;  // MF_BITMAP: the bitmap; MF_OWNERDRAW: the item data
  RECT rect{};         // laid out: in the bar's window or the popup's client coordinates
  POINT measured{-1, -1};  // MF_OWNERDRAW: the owner's WM_MEASUREITEM answer, once asked
};

struct MenuRecord {
  bool popup = false;
  bool system = false;
  bool held = false;   // a popup that hangs in a menu
  std::vector<MenuItem> items;
  HWND window = 0;     // the frame whose bar this is
  int slotHeight = 0;  // a bar: the height the frame leaves it (its lines)
};

MenuRecord* MenuFromHandle(HMENU menu);
// The window's copy of the system menu when it asked for one, else 0.
HMENU ExistingSystemMenu(HWND hwnd);

// The item a position or a command names; the command is looked for in the
// popups too. owner receives the menu that holds the item.
MenuItem* FindMenuItem(HMENU menu, UINT idItem, UINT flags, HMENU* owner = nullptr, int* index = nullptr);

// The popup of a menu (found in the popups too) that holds a command, and
// its position there; 0 when none does.
HMENU PopupHoldingCommand(HMENU bar, UINT id, int* barPosition);

// A text as it shows: without the "&" marks and split at "\t"; the
// mnemonic letter (upper case) or 0.
struct MenuText {
  std::string label;
  std::string accel;
  int underline = -1;  // index into label of the mnemonic letter
  bool right = false;  // "\b": aligned to the right
};
MenuText SplitMenuText(const std::string& text);
BYTE MenuMnemonic(const std::string& text);

// A bitmap or owner-drawn item: its size (the owner is asked once), and
// its drawing in the place given (the bitmap inverted while selected; the
// owner gets WM_DRAWITEM with the item's rectangle). PictureItemSize is
// false for a text item.
bool PictureItemSize(HWND owner, MenuItem& it, POINT* size);
void DrawPictureItem(HWND owner, HMENU menu, HDC dc, const MenuItem& it, RECT place, bool selected);

// The bar: installed on the frame by SetMenu and DrawMenuBar.
void AttachMenuBar(HWND hwnd);
void PaintMenuBar(HWND hwnd);
// Draws the bar with one title selected (-1 none).
void PaintMenuBarSelected(HWND hwnd, int selected);
// The bar's rectangle in window coordinates (as many lines as its titles
// need at the frame's width); the titles' rectangles are laid out in the
// same coordinates.
RECT MenuBarRect(HWND hwnd);
void LayOutMenuBar(HWND hwnd);
int MenuBarItemAt(HWND hwnd, POINT screenPt);
// A label with its mnemonic underlined, at x, y (the top of the text).
void DrawMenuLabel(HDC dc, int x, int y, const MenuText& t, COLORREF color);
// Runs a menu loop. For the bar, startPopup is the bar position to open
// (-1 none, only the bar is selected) and keyboard tells how it began; for
// a popup tracked alone, bar is 0. Returns the command picked, 0 for none.
struct MenuTrackStart {
  HWND owner;
  HMENU bar;           // the frame's bar, or 0
  HMENU popup;         // TrackPopupMenu's popup, or 0
  POINT at;            // TrackPopupMenu's point (screen)
  UINT tpmFlags;
  int barItem;         // the bar item selected at the start, -1 none
  bool openPopup;      // open the selected bar item's popup at once
  bool keyboard;       // started by a key: the first item is selected
  bool system;         // the picked command is a WM_SYSCOMMAND
};
UINT RunMenuTracking(const MenuTrackStart& start);
