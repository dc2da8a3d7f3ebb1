// Fonts and text: the Win16 LOGFONT and TEXTMETRIC records, font
// realisation on the host's font files, text output and measuring.
#pragma once

#include "platform/gdi.h"

constexpr int LF_FACESIZE = 32;

struct LOGFONT {
  std::int16_t lfHeight;  // negative: the character (em) height
  std::int16_t lfWidth;
  std::int16_t lfEscapement;
  std::int16_t lfOrientation;
  std::int16_t lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
} __attribute__((packed));
static_assert(sizeof(LOGFONT) == 50);

struct TEXTMETRIC {
  std::int16_t tmHeight;
  std::int16_t tmAscent;
  std::int16_t tmDescent;
  std::int16_t tmInternalLeading;
  std::int16_t tmExternalLeading;
  std::int16_t tmAveCharWidth;
  std::int16_t tmMaxCharWidth;
  std::int16_t tmWeight;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmPitchAndFamily;  // bit 0x01 set: variable pitch (clear: fixed)
  BYTE tmCharSet;
  std::int16_t tmOverhang;
  std::int16_t tmDigitizedAspectX;
  std::int16_t tmDigitizedAspectY;
} __attribute__((packed));
static_assert(sizeof(TEXTMETRIC) == 31);

constexpr int FW_DONTCARE = 0;
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;

constexpr int ANSI_CHARSET = 0;
constexpr int DEFAULT_CHARSET = 1;
constexpr int SYMBOL_CHARSET = 2;
constexpr int OEM_CHARSET = 255;

constexpr int OUT_DEFAULT_PRECIS = 0;
constexpr int CLIP_DEFAULT_PRECIS = 0;
constexpr int DEFAULT_QUALITY = 0;
constexpr int DRAFT_QUALITY = 1;
constexpr int PROOF_QUALITY = 2;

constexpr int DEFAULT_PITCH = 0;
constexpr int FIXED_PITCH = 1;
constexpr int VARIABLE_PITCH = 2;
constexpr int FF_DONTCARE = 0x00;
constexpr int FF_ROMAN = 0x10;
constexpr int FF_SWISS = 0x20;
constexpr int FF_MODERN = 0x30;
constexpr int FF_SCRIPT = 0x40;
constexpr int FF_DECORATIVE = 0x50;

HFONT CreateFontIndirect(const LOGFONT* font);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                 BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                 BYTE quality, BYTE pitchAndFamily, LPCSTR face);

// Text alignment.
constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;

// ExtTextOut options.
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;

// Font types given to an enumeration callback.
constexpr int RASTER_FONTTYPE = 0x0001;
constexpr int DEVICE_FONTTYPE = 0x0002;
constexpr int TRUETYPE_FONTTYPE = 0x0004;

struct KERNINGPAIR {
  WORD wFirst;
  WORD wSecond;
  std::int16_t iKernAmount;
};
static_assert(sizeof(KERNINGPAIR) == 6);

// Returning 0 stops the enumeration. Callbacks may enumerate again.
using FONTENUMPROC = int (*)(const LOGFONT* font, const TEXTMETRIC* metrics, int fontType, LPARAM data);

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* metrics);
// The realised face, which may differ from the one asked for; returns the
// characters copied, without the terminating zero.
int GetTextFace(HDC hdc, int size, LPSTR face);
// Width (low word) and height (high word) in logical units. The width
// includes the character extra, the justification the next output call
// would give these characters, pair kerning when it is on, and the font's
// overhang.
DWORD GetTextExtent(HDC hdc, LPCSTR text, int count);
// Advance widths in logical units (no character extra, no overhang).
BOOL GetCharWidth(HDC hdc, UINT first, UINT last, int* widths);
BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count);
// dx: per-character advances in logical units, to which the character
// extra is added; justification does not apply to them.
BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                const int* dx);
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
int SetTextCharacterExtra(HDC hdc, int extra);
int GetTextCharacterExtra(HDC hdc);
// extra (logical units, may be negative) is spread over the break
// characters of the following output calls; the remainder's error term
// carries from call to call until the next SetTextJustification.
int SetTextJustification(HDC hdc, int extra, int breakCount);
int EnumFonts(HDC hdc, LPCSTR face, FONTENUMPROC proc, LPARAM data);
int EnumFontFamilies(HDC hdc, LPCSTR family, FONTENUMPROC proc, LPARAM data);
// Pairs with a non-zero amount from the font's own kerning data; pairs
// NULL: the number of pairs.
int GetKerningPairs(HDC hdc, int count, KERNINGPAIR* pairs);
// A font file by DOS name: TrueType/OpenType, BDF or PCF. Returns the
// number of faces added. A BDF font may state its Windows character set
// and pitch and family in properties WINDOWS_CHARSET and
// WINDOWS_PITCH_FAMILY. A bare name (no drive, no directory) is looked
// for in the program directory and the system's library directories,
// never in the current directory.
int AddFontResource(LPCSTR fileName);
BOOL RemoveFontResource(LPCSTR fileName);
