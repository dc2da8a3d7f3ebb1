// Device-independent bitmaps: the Win16 BITMAPINFO records and the calls
// that move DIB bits to and from bitmaps and devices.
#pragma once

#include "platform/gdi.h"

struct BITMAPINFOHEADER {
  DWORD biSize;
  std::int32_t biWidth;
  std::int32_t biHeight;  // positive: bottom-up rows; negative: top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  std::int32_t biXPelsPerMeter;
  std::int32_t biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// The 12-byte header of the older DIBs: bottom-up rows, and a colour
// table of RGBTRIPLEs (3 bytes) with 2^bpp entries.
struct BITMAPCOREHEADER {
  DWORD bcSize;  // 12
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
};
static_assert(sizeof(BITMAPCOREHEADER) == 12);

struct RGBTRIPLE {
  BYTE rgbtBlue;
  BYTE rgbtGreen;
  BYTE rgbtRed;
};
static_assert(sizeof(RGBTRIPLE) == 3);

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4);

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;  // runs of 8-bit indices, biSizeImage bytes
constexpr DWORD BI_RLE4 = 2;  // runs of 4-bit indices
constexpr DWORD BI_JPEG = 4;  // a JPEG image of biSizeImage bytes
constexpr DWORD BI_PNG = 5;   // a PNG image of biSizeImage bytes
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;
constexpr DWORD CBM_INIT = 4;

// Headers are validated (a 40-byte or longer BITMAPINFOHEADER or a
// BITMAPCOREHEADER; planes, bit count 1/4/8/16/24/32, colour count, sizes up
// to 32767 pixels); a bad one fails (0). 16 bits are 5-5-5 and only read.
// BI_RLE8 (8 bits) and BI_RLE4 (4 bits) are bottom-up, their biSizeImage
// bytes decoded with bounds: a code that runs past them fails, pixels the
// codes skip take colour 0. BI_JPEG and BI_PNG (bit count 0, bottom-up)
// hold an image of the header's size in biSizeImage bytes; one that does
// not decode, or decodes to another size, fails. They are only read.
// GetDIBits with bits NULL fills in biSizeImage (and the colour table) and
// returns the number of scan lines; asked for RLE it encodes the bitmap
// and writes at most the biSizeImage the caller passes (0 when the bits
// need more). A core header gets its width, height and RGBTRIPLE table.
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT scanCount, void* bits, BITMAPINFO* info,
              UINT usage);
int SetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT scanCount, const void* bits,
              const BITMAPINFO* info, UINT usage);
int StretchDIBits(HDC hdc, int x, int y, int width, int height, int xSrc, int ySrc, int widthSrc,
                  int heightSrc, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
int SetDIBitsToDevice(HDC hdc, int x, int y, int width, int height, int xSrc, int ySrc, UINT startScan,
                      UINT scanCount, const void* bits, const BITMAPINFO* info, UINT usage);
// What the last RLE decode met and passed over: codes running or moving
// past the right edge (their pixels dropped), codes beyond the top row or
// a move out of the picture (dropped), bytes ending without the end mark
// (taken as they are). 0 for a clean stream. The bitmap was never written
// outside; a stream cut inside a code fails the call instead.
constexpr DWORD RLE_PAST_LINE_END = 0x01;
constexpr DWORD RLE_PAST_PICTURE_END = 0x02;
constexpr DWORD RLE_NO_END_MARK = 0x04;
DWORD GdiLastRleReport();
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
