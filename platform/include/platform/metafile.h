// Windows metafiles: recording GDI calls on a metafile DC, playing them
// back, and the WMF file format (plain and with the placeable header).
#pragma once

#include "platform/gdi.h"

struct METAFILEPICT {
  std::int16_t mm;
  std::int16_t xExt;
  std::int16_t yExt;
  HMETAFILE hMF;
};
static_assert(sizeof(METAFILEPICT) == 8);

// The 22-byte header in front of a placeable metafile file.
struct PLACEABLEHEADER {
  DWORD key;  // 0x9AC6CDD7
  WORD hmf;
  std::int16_t left;
  std::int16_t top;
  std::int16_t right;
  std::int16_t bottom;
  WORD inch;
  DWORD reserved;
  WORD checksum;  // XOR of the ten words before it
} __attribute__((packed));
static_assert(sizeof(PLACEABLEHEADER) == 22);
constexpr DWORD PLACEABLE_KEY = 0x9AC6CDD7u;

// fileName (a DOS name) or NULL for a memory metafile.
HDC CreateMetaFile(LPCSTR fileName);
HMETAFILE CloseMetaFile(HDC hdc);
BOOL DeleteMetaFile(HMETAFILE metafile);
// A plain metafile file; a placeable one is refused (GdiReadPlaceableMetaFile).
HMETAFILE GetMetaFile(LPCSTR fileName);
HMETAFILE CopyMetaFile(HMETAFILE metafile, LPCSTR fileName);
// Plays the records in order; one that cannot be played is passed over
// and playback goes on. FALSE only for a bad hdc or metafile.
BOOL PlayMetaFile(HDC hdc, HMETAFILE metafile);
// What the last PlayMetaFile passed over: records that could not be played
// (malformed, or naming an object that is not there), among them object
// records whose object could not be made (their slot holds no object, so
// that later object numbers stay right), objects beyond the header's
// count (dropped). 0 when everything played.
constexpr DWORD PLAY_SKIPPED_RECORD = 0x01;
constexpr DWORD PLAY_SKIPPED_OBJECT = 0x02;
constexpr DWORD PLAY_TOO_MANY_OBJECTS = 0x04;
DWORD GdiLastMetaFileReport();

// The bytes of a metafile (the Win16 forms pass them in global memory).
// buffer NULL: the size. Returns the bytes copied, 0 on failure.
LONG GdiGetMetaFileBits(HMETAFILE metafile, void* buffer, LONG size);
// A memory metafile from bytes, validated (header and record lengths).
HMETAFILE GdiSetMetaFileBits(const void* bits, LONG size);

// The Win16 forms. GetMetaFileBits gives a new moveable global block
// holding the bytes and, unlike Win16 (where the handle became the block),
// leaves the metafile valid: a clipboard's metafile is read, not taken.
// SetMetaFileBits makes a memory metafile of a block; on success the block
// belongs to the metafile and is freed here, on failure (0) it stays the
// caller's.
HGLOBAL GetMetaFileBits(HMETAFILE metafile);
HMETAFILE SetMetaFileBits(HGLOBAL bits);

// Placeable files: the header (checksum computed here) and the metafile.
BOOL GdiWritePlaceableMetaFile(LPCSTR fileName, HMETAFILE metafile, const PLACEABLEHEADER* header);
HMETAFILE GdiReadPlaceableMetaFile(LPCSTR fileName, PLACEABLEHEADER* header);
WORD GdiPlaceableChecksum(const PLACEABLEHEADER* header);
