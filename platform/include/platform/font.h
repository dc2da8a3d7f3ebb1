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
