// New frames: the frame defaults ("FrDefs") and a frame made from a
// rectangle, filled from them, linked in front of its page's frames and
// selected.
#pragma once

#include "platform/memory.h"
#include "platform/types.h"

struct FrameDefaultsState {
  WORD borderSides = 1;
  WORD borderStyle = 1;
  WORD borderPosition = 1;
  WORD unit = 1;
  DWORD lineColor = 0;
  DWORD backgroundColor = 0xFFFFFF;
  // Border and wrap around.
  DWORD flags = 0x00010080;
  WORD leftMargin = 144, bottomMargin = 144, topMargin = 144, rightMargin = 144;
};
extern FrameDefaultsState FrameDefaults;
void ResetFrameDefaults();

// The flag bits a default may carry: border, no text beside, opaque,
// wrap around.
constexpr DWORD kFrameDefaultFlags = 0x00010000 | 0x00020000 | 0x00000040 | 0x00000080;
// "FrDefs": eleven numbers, each after one blank. A value out of its range
// (unit 1..4, style 1..12, position 1..5, margins up to 31680) keeps the
// built-in default; flags are masked to the bits above. false when the
// text is not eleven numbers (the defaults then stay as they were).
bool ParseFrameDefaults(const char* text);
// The "FrDefs" text of a frame's settings as Make Default keeps them: its
// border sides, style and position, its description's unit, its colours,
// its flags (only the bits above), then its description's left, bottom,
// top and right margins (distances from the frame's edges). out holds at
// least kFrameDefaultsTextMax bytes.
constexpr int kFrameDefaultsTextMax = 128;
void FormatFrameDefaults(HLOCAL frame, char* out);

// A new frame record from the defaults for the rectangle (page twips, y
// down) on page, with its own one-column description; 0 when memory ran
// out.
HLOCAL InitNewFrame(WORD page, short left, short top, short right, short bottom);
// Add a Frame from four values (left, top, right, bottom, y up as the
// layout view gives them): normalised, held to the page, linked in front
// of the shown page's frames and selected. 1, or -2 when memory ran out.
int CreateFrameFromRect(int left, int top, int right, int bottom);
