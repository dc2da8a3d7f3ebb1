// What the graphics import filters share: the exchange with the word
// processor (file and picture descriptions), the decoded picture, and the
// one decoding routine each filter library brings for its format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi.h"
#include "platform/metafile.h"
#include "platform/types.h"

// The file to import: a word, the type without its dot at 2, the DOS path
// at 8.
struct GraphicsFileDescription {
  WORD flags;
  char type[6];
  char path[80];
} __attribute__((packed));
static_assert(offsetof(GraphicsFileDescription, type) == 2);
static_assert(offsetof(GraphicsFileDescription, path) == 8);

// What ImportGr fills: the metafile, its bounding box and units per inch.
struct GraphicsPictureDescription {
  HMETAFILE metafile;
  std::int16_t left, top, right, bottom;
  WORD unitsPerInch;
};

// ImportGr's results, as the word processor reads a filter's codes.
constexpr WORD kGraphOk = 0;
constexpr WORD kGraphNoMemory = 1;
constexpr WORD kGraphWrongType = 2;
constexpr WORD kGraphNoFile = 3;
constexpr WORD kGraphReadError = 4;
constexpr WORD kGraphCannotImport = 7;

// A picture is taken only up to this size: larger ones are refused from
// their header, before anything of their size is allocated. A side fits
// the DIB and the metafile's 16-bit box; the area keeps the 24-bit bits
// and their copies within what one picture may cost.
constexpr int kGraphMaxSide = 32767;
constexpr std::uint64_t kGraphMaxPixels = 40'000'000;
// The largest file read.
constexpr std::uint64_t kGraphMaxFileBytes = 512ull << 20;
// A regular file's bytes, at most kGraphMaxFileBytes: kGraphOk,
// kGraphNoFile, kGraphCannotImport (not a regular file, too large) or
// kGraphReadError (graphfile.cpp).
WORD ReadWholeFile(const char* path, std::vector<BYTE>& bytes);

// A decoded picture: 24-bit blue-green-red rows, bottom row first, each
// padded to four bytes, as a DIB holds them; or (compression BI_JPEG) the
// checked file itself, which the DIB then holds as its image.
struct DecodedPicture {
  int width = 0, height = 0;
  DWORD compression = 0;
  std::vector<BYTE> bits;
  std::size_t Stride() const { return (std::size_t(width) * 3 + 3) & ~std::size_t(3); }
  // The row y counted from the top.
  BYTE* Row(int y) { return bits.data() + std::size_t(height - 1 - y) * Stride(); }
};

// Checks a picture's size from its header: kGraphOk, or
// kGraphCannotImport for a size refused.
WORD CheckPictureSize(long width, long height);
// The size checked, and the picture's bits made (white).
WORD AllocatePicture(DecodedPicture& picture, long width, long height);

// The one routine of each filter's format: bytes of the whole file into
// the picture; kGraphWrongType for a file not of the format.
WORD DecodeGraphicsFile(const std::vector<BYTE>& file, DecodedPicture& picture);
