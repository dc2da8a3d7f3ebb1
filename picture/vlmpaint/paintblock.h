// The bitmap library's data file header, object block and what its units
// share: masks, band decoding, rotation, the clipboard.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "picshared.h"
#include "picture/piclib.h"
#include "platform/bitmap.h"

// The data file's header; the bits follow, plane after plane, top row first.
struct BitmapFileHeader {
  char magic[2];  // "HV"
  WORD width;
  WORD height;
  WORD bytesPerRow;  // of one plane, even
  BYTE planes;
  BYTE bitsPerPixel;
  std::int16_t twipsWidth;   // 0: not known
  std::int16_t twipsHeight;  // negative, y upward; 0: not known
  WORD version;              // low byte major, high byte minor
} __attribute__((packed));
static_assert(sizeof(BitmapFileHeader) == 16);

struct PaintBlock {
  WORD source;
  WORD active;
  WORD open;
  std::int16_t originX;
  std::int16_t originY;
  RazFileProcs procs;
  HBITMAP cached;  // the whole picture at its own size, 0 when none
  WORD rotation;   // degrees the cached data and the rotated copy are for
  BitmapFileHeader header;
  HGLOBAL rotatedName;  // name of the rotated copy's file, 0 when none
  WORD hostVersion;
};
static_assert(std::is_trivially_copyable_v<PaintBlock>);

// Four masks of an 8-bit pixel: red, green, blue, intensity.
struct Masks {
  BYTE m[4];
  bool operator==(const Masks&) const = default;
};
constexpr Masks kMasksBefore3 = {{224, 28, 3, 0}};
constexpr Masks kMasksFrom3 = {{1, 2, 4, 248}};
Masks MasksOfVersion(WORD version);
// The target masks from the profile, read once per load of the library.
Masks TargetMasks();
void ForgetTargetMasks();
// Parses a "PCX" profile value into the target masks of a version; false
// when it does not hold eight numbers of 0 to 255.
bool ParseMaskProfile(const char* value, WORD version, Masks* out);
// Rewrites mask-form pixels into the target masks.
void RemapMasks(BYTE* bytes, std::size_t count, const Masks& from, const Masks& to);
// The colour of a mask-form pixel.
RGBQUAD MaskColour(BYTE pixel, const Masks& masks);
// The colour of a 4-bit pixel: bit 0 red, 1 green, 2 blue, 3 intensity.
RGBQUAD NibbleColour(BYTE nibble);

WORD RunningVersion();
// LOGPIXELSX or LOGPIXELSY of the screen, 96 when it gives none.
int ScreenResolution(int index);
// True for a header the library can read whole from a stream of
// streamLength bytes.
bool HeaderIsSound(const BitmapFileHeader& h, std::int64_t streamLength);
inline bool IsPlanar(const BitmapFileHeader& h) { return h.planes > 1; }
std::uint64_t BitsSize(const BitmapFileHeader& h);

// Where the bits come from: the host's stream or the rotated copy's file.
struct BitsSource {
  const RazFileProcs* procs = nullptr;
  int file = -1;  // HFILE of the rotated copy, when not the stream
  bool ReadAt(std::uint64_t offset, void* buffer, std::uint64_t count) const;
};

// A band of rows decoded into a top-down DIB of the picture's own colours.
struct DibBand {
  std::vector<BYTE> info;  // BITMAPINFO with its colour table
  pic::GlobalBuffer bits;
  int width = 0, rows = 0;
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};
// Reads rows [first, first + count) of columns [left, right) and decodes
// them. False on a short read or no memory.
bool ReadBand(const BitsSource& src, const BitmapFileHeader& h, int first, int count, int left, int right,
              DibBand* band);

// Writes the rotated copy of the picture to a new "ROT" temporary file and
// gives its header; a result code.
WORD MakeRotatedCopy(PaintBlock& b, int degrees, char* name, BitmapFileHeader* rotated);
// The rotated size for an angle, false when it does not fit a header.
bool RotatedSize(int width, int height, int degrees, int* newWidth, int* newHeight);

// Entry points.
WORD PaintInit(WORD hostVersion);
WORD PaintActivate(HGLOBAL data, WORD source, const RazIoProcTable* procs);
WORD PaintSize(HGLOBAL data, HDC dc, RECT* extent, DWORD* origin);
WORD PaintPaint(HGLOBAL data, HDC dcRef, HDC dcTarget, FrameInfo info);
WORD PaintDuplicate(HGLOBAL data, WORD mode);
WORD PaintTerminate(HGLOBAL data);
WORD PaintExit();

// Paints the picture (also into the crop image: wholePicture, the invert
// flag alone choosing the raster operation). A result code.
WORD PaintPicture(PaintBlock& b, HDC dcRef, HDC dcTarget, const FrameInfo& info, bool cropImage);
// Drops the cached bitmap and the rotated copy when the rotation changed.
void ApplyRotation(PaintBlock& b, WORD rotation);
void DropCache(PaintBlock& b);
void DropRotatedCopy(PaintBlock& b);
// Takes the clipboard's CF_BITMAP into the current stream.
WORD StoreClipboardBitmap(PaintBlock& b);
// The stored picture as a bitmap for the clipboard; 0 on failure with the
// string number of the message in *message.
HBITMAP StoredPictureBitmap(PaintBlock& b, int* message);

HINSTANCE PaintInstance();
void PaintSetInstance(HINSTANCE instance);
