// The program's screen font files (VLMSYM?.FON, VLMSCR?.FON, VLMPREV.FON)
// and the size class of the screen that chooses them.
#pragma once

#include "platform/types.h"

constexpr WORD kStrScreenFontFile = 776;
constexpr WORD kStrSymbolFontFile = 777;
constexpr WORD kStrPreviewFontFile = 778;

// 15, 22 or 30 from the height of the system font in the window's DC: at
// most 9 pixels 15, more than 12 pixels 30, else 22.
int ScreenFontSizeClass(HWND window);
// The letter of the font files of a size class: A, B, E, or I for any
// other class.
char ScreenFontLetter(int sizeClass);
// Adds (1) or removes (0) the three font files of the size class, each
// found in the program directory or the system's library directories
// (never the current one). 1 when the symbol font file was added.
int LoadScreenFonts(int add, int sizeClass);
