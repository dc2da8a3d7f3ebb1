// The metafile library's object block and its entry points.
#pragma once

#include <type_traits>

#include "picture/piclib.h"

struct WmfBlock {
  WORD active;
  WORD open;
  std::int32_t extentX;  // in the units of the mapping mode
  std::int32_t extentY;
  RazFileProcs procs;
  std::int16_t originX;      // twips
  std::int16_t originYDown;  // twips, y downward
  WORD unitsPerInchX;
  WORD unitsPerInchY;
  WORD mapMode;
  char tempName[79];
  HMETAFILE metafile;
  WORD source;
};
static_assert(std::is_trivially_copyable_v<WmfBlock>);

constexpr std::int32_t kWmfDefaultExtentX = 5760;
constexpr std::int32_t kWmfDefaultExtentY = 4320;

WORD WmfInit(WORD hostVersion);
WORD WmfActivate(HGLOBAL data, WORD source, const RazIoProcTable* procs);
WORD WmfSize(HGLOBAL data, HDC dc, RECT* extent, DWORD* origin);
WORD WmfPaint(HGLOBAL data, HDC dcRef, HDC dcTarget, FrameInfo info);
WORD WmfDuplicate(HGLOBAL data, WORD mode);
WORD WmfTerminate(HGLOBAL data);
WORD WmfExit();
// Plays the metafile into the target scaled to the picture rectangle and
// moved to it and by the origin; without withOrigin (the crop image) its
// corner stays at the target's viewport origin. False when playback fails.
bool WmfPlay(const WmfBlock& b, HDC dcRef, HDC dcTarget, const FrameInfo& info, bool withOrigin);
// Twips size of the picture by its mapping mode.
void WmfTwipsSize(const WmfBlock& b, HDC dc, int* width, int* height);
