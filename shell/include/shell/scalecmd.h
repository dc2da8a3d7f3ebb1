// Frame > Graphics Scaling: dialog 1020 and command 403, which size,
// invert, merge and rotate the picture of the selected frame.
#pragma once

#include "platform/types.h"

// Dialog 1020 "Graphics Scaling".
constexpr int kIdScaleOriginal = 25450;
constexpr int kIdScaleFit = 25451;
constexpr int kIdScalePercent = 25452;
constexpr int kIdScaleCustom = 25453;
constexpr int kIdScalePercentField = 25301;
constexpr int kIdScalePercentUp = 25101;
constexpr int kIdScalePercentDown = 25201;
constexpr int kIdScaleWidth = 8208;
constexpr int kIdScaleHeight = 8212;
constexpr int kIdScaleUnit = 6505;
constexpr int kIdScaleKeepProportions = 8214;
constexpr int kIdScaleInvert = 8215;
constexpr int kIdScaleMerge = 8216;
constexpr int kIdRotateLabel = 25000;
constexpr int kIdRotateField = 25300;
constexpr int kIdRotateUp = 25100;
constexpr int kIdRotateDown = 25200;
constexpr int kIdRotateDegrees = 25600;

constexpr long kPictureSideMax = 31680;  // 22 inches, as a measurement field takes
constexpr long kPictureSideMin = 12;     // what a computed side of 0 becomes
constexpr int kScalePercentMax = 999;

struct PictureSize {
  long width;
  long height;
  bool operator==(const PictureSize&) const = default;
};

// The picture's size as its library reports it on the view DC: each side
// whichever way the extent runs, 1..31680 twips.
PictureSize NaturalPictureSize(HLOCAL frame);
// A requested size with the natural proportions: a side of 0 follows the
// other; with both given, the one that would overflow the other is
// reduced.
PictureSize ProportionalSize(PictureSize natural, long width, long height);

BOOL FRAMESCALEPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// 403: pops the mode word, percentage, unit, width and height texts and
// rotation that the dialog pushed and stores them in the selected frame.
// -2, the frame and the queue left empty of them, when a pop fails or a
// value is none the dialog can push (a side of no twips or past 31680).
LONG CmdGraphicsScaling(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
