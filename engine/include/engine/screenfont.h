// Screen font matching: the display's fonts scored against a request with
// a fixed penalty table, raster fonts scaled by whole factors where that
// fits better, and the greeking face for text too small to read.
#pragma once

#include "platform/font.h"

struct ScreenFontEntry {
  WORD fontType;  // bit 0x01: raster
  LOGFONT font;
  WORD emHeight;  // tmHeight - tmInternalLeading
} __attribute__((packed));
static_assert(sizeof(ScreenFontEntry) == 54);

// Penalty flags beside the score.
constexpr WORD kPenaltyCharSet = 0x8000;
constexpr WORD kPenaltyFace = 0x4000;
constexpr WORD kPenaltyFixedPitch = 0x2000;
constexpr WORD kPenaltyVariablePitch = 0x1000;
constexpr WORD kPenaltyFamily = 0x0800;
constexpr WORD kPenaltyFamilyUnknown = 0x0400;

// The screen font for a request in hdc's logical units. When nothing
// suitable exists the request's height becomes 0 (the caller then works
// with the format metrics) and a font made from the request is returned.
HFONT MatchScreenFont(HDC hdc, LOGFONT* request);
// The greeking face's files, one a strike of 1 to 5 pixels, made by the
// build and installed in the program directory.
constexpr const char* kGreekFaceFiles[] = {"VLMGRK1.BDF", "VLMGRK2.BDF", "VLMGRK3.BDF", "VLMGRK4.BDF",
                                           "VLMGRK5.BDF"};
// Adds the program directory's greeking face to the fonts (a file added
// before is not added again; a missing one is left out, and text too small
// for the strikes there is matched as though there were no greeking face).
void AddGreekingFace();
void BuildScreenFontList();
void MakeFontListDiscardable();
// Forgets the list (tests, a change of the display's fonts).
void FreeScreenFontList();
// [Velmora] viewfontscale, 25..100, default 100; read once.
int GetViewFontScale();
void ForgetViewFontScale();

int MulDivRound(int a, int b, int c);
bool SizeTooLarge(int wanted, int candidate);
DWORD FontMatchPenalty(const LOGFONT& request, const LOGFONT& candidate, int candidateEm, WORD fontType,
                       int* heightFactor, int* widthFactor, int* scaledEm, WORD* flags);
int RasterScaleFactor(int have, int want, int maxFactor, int overshootWeight, int overshootBias,
                      int shortfallWeight);

int ENUMALLFACES(const LOGFONT* font, const TEXTMETRIC* metrics, int fontType, LPARAM data);
int ENUMALLFONTS(const LOGFONT* font, const TEXTMETRIC* metrics, int fontType, LPARAM data);
