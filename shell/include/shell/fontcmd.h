// Text > Font: the Font dialog (typeface, size, text colour, Revert to
// Style) and the command that puts its choice on the selection.
#pragma once

#include <vector>

#include "platform/types.h"

// 251: 1 the popped choice (typeface, family, colour, size) over the
// selection, 2 Revert to Style (nothing popped); the dialog's result. -2,
// nothing changed and the queue cleared when a pop fails or a value is
// none the dialog can push.
LONG CmdFont(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);

// Dialog 1006.
constexpr int kIdFontSizeField = 25300;
constexpr int kIdFontFaceList = 25351;
constexpr int kIdFontSizeList = 25352;
constexpr int kIdFontRevert = 25550;
constexpr int kIdFontRotate = 25575;
constexpr int kIdFontColourBar = 25590;
constexpr int kIdFontPointsLabel = 25600;
constexpr int kIdFontExample = 6215;
constexpr int kFontPointsMax = 999;
BOOL CHARFONTPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

struct DeviceFontEntry;
// The size list of the face selected in the typeface list (25351, 25352,
// the field 25300 enabled for a face of any size), the wanted size
// (twips) selected; the face's device entry is kept until forgotten.
void FillFaceSizeList(HWND dialog, int wantedTwips);
DeviceFontEntry* SelectedDeviceFace();
void ForgetSelectedDeviceFace();

// The size list's rules: twips rounded to whole points; the largest
// listed size not above the wanted one (the first when every one is
// above it).
int RoundToPoints(int twips);
int CloserSize(const std::vector<int>& points, int wanted);
// The sizes a face offers in points, by its kind: a raster device font on
// a device without continuous scaling its own sizes; another raster font
// each size times 1 to 8 below 2000 twips; any other face the standard
// sizes. fixed is set for the first two (the size field is disabled).
std::vector<int> FaceSizes(WORD fontType, const std::vector<WORD>& heights, WORD textCaps, bool* fixed);
// The size in points the dialog gives: the field's (enabled) or the size
// list's selected entry; -1 when it gives none.
int GetChosenSize(HWND dialog);
