// The font cache: up to eight fonts realised on the formatting device,
// most recently used first, each with its format metrics, the screen font
// matched for it and the widths of its characters measured so far.
#pragma once

#include "platform/font.h"

constexpr int kFontCacheEntries = 8;

struct FontCacheEntry {
  BYTE fontType;           // of the realised face in the device's face list
  LOGFONT request;         // key, with the width percentage
  TEXTMETRIC formatMetrics;
  LOGFONT screenFont;      // filled once a screen font was matched
  TEXTMETRIC screenMetrics;
  HFONT screenHandle;      // 0: none yet
  WORD percent;            // key: the style's character-width percentage
  char face[LF_FACESIZE + 1];
  WORD widths[256];        // 0: not measured yet
} __attribute__((packed));
static_assert(sizeof(FontCacheEntry) == 712);

struct FontCacheHeader {
  WORD count;
  WORD order[kFontCacheEntries];  // entry indices, most recent first
};
static_assert(sizeof(FontCacheHeader) == 18);

// Nested locks; while one is held the current width table and the entries
// returned below stay where they are.
void LockFontCache();
void UnlockFontCache();
// The widths of the entry last hit or added; null when there is none.
WORD* CurrentWidthTable();

// A new entry in front of the recency list (the least recently used one
// reused once there are eight); null when the cache cannot grow. The
// caller holds the lock.
FontCacheEntry* AllocFontCacheEntry(HFONT keepScreenFont);
void AddFormatFontToCache(const LOGFONT& request, WORD percent, HFONT keepScreenFont);
// A hit moves to the front, copies the font type, format metrics and face
// out, and makes its widths current.
bool LookUpFormatFont(const LOGFONT& request, WORD percent);
// Without changing the recency order; the caller holds the lock.
FontCacheEntry* LookUpScreenFont(const LOGFONT& request, WORD percent);
void CachedFormatMetrics();
// Deletes the cached screen fonts except keep (the one in use), and forgets
// them all.
void ReleaseCachedScreenFontsExcept(HFONT keep);
// Frees the block (and the screen fonts but keep).
void FreeFontCacheBlock(HFONT keep);
bool FontCacheAllocated();
// A screen font held by a cache entry.
bool FontCacheHoldsScreenFont(HFONT font);

// The width of c in the current entry's font, measured once on the
// formatting device.
WORD MeasureCharWidth(BYTE c);
// Adds cached widths of text[0..count) until a control character, the
// width limit, or count. Stopping inside the text backs up to just past
// the last space, then over spaces, sentence ends and closers. *accepted
// and *spaces receive what was taken; returns its width.
int FitCachedWidths(const BYTE* text, int count, int width, int* accepted, int* spaces);
