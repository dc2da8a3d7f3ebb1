// Character fonts: a run's character state turned into a LOGFONT,
// realised on the formatting device (whose widths decide the line breaks)
// and matched on the screen; the metrics both sides leave for the line
// formatter and the painters; pair kerning and display case.
#pragma once

#include "engine/records.h"
#include "platform/font.h"
#include "platform/memory.h"

// RunState attribute bits as the fonts read them.
constexpr WORD kRunBold = 0x0001;
constexpr WORD kRunItalic = 0x0002;
constexpr WORD kRunUnderline = 0x0004;
constexpr WORD kRunWordUnderline = 0x0008;
constexpr WORD kRunUppercase = 0x0010;
constexpr WORD kRunSmallCaps = 0x0020;
constexpr WORD kRunDoubleUnderline = 0x0040;
constexpr WORD kRunStrikeOut = 0x0080;
constexpr WORD kRunSuperscript = 0x0100;
constexpr WORD kRunSubscript = 0x0200;
constexpr WORD kRunLowercase = 0x0400;
constexpr WORD kRunInitialCaps = 0x0800;
// The bits that change the font; the others are shown by the painters.
constexpr WORD kRunFontBits = 0x03AF;

// The drawing library's character format (AM_SELECT_FONT).
struct CharFormat {
  char face[32];
  BYTE pitchAndFamily;
  WORD size;  // twips
  DWORD color;
  WORD attributes;
  WORD unused;
  WORD rotation;  // tenths of a degree, 0 none
} __attribute__((packed));
static_assert(sizeof(CharFormat) == 45);

// Fonts.FontFlags.
constexpr BYTE kFontKernSupported = 0x01;
constexpr BYTE kFontKernSwitchable = 0x02;
constexpr BYTE kFontRefreshMetrics = 0x04;
constexpr BYTE kFontReselect = 0x08;
constexpr BYTE kFontForget = 0x10;
constexpr BYTE kFontKernOn = 0x20;
constexpr BYTE kFontCacheInUse = 0x40;
constexpr BYTE kFontCacheFailed = 0x80;

// What the fonts leave for the formatter and the painters: the flags, the
// metrics of the font last realised on the format device and on the
// screen, and the character extras. Kept from one document to the next.
struct FontState {
  BYTE FontFlags = 0;
  TEXTMETRIC FormatMetrics{};
  char FormatFace[LF_FACESIZE + 1] = "";
  BYTE FormatFontType = 0;
  TEXTMETRIC ScreenMetrics{};
  char ScreenFace[LF_FACESIZE + 1] = "";
  // No screen font could be matched: the screen works with FormatMetrics.
  bool ScreenUsesFormatMetrics = false;
  // Character extras set with SetTextCharacterExtra, logical units.
  short FormatCharExtra = 0;
  short ScreenCharExtra = 0;
  // Scratch text of font codes for runs outside a paragraph (paragraph -1).
  const char* FontScratchText = nullptr;
};
extern FontState Fonts;
// ResetFontState (below) forgets what was realised.

// The pending format font: the one the format device should have selected.
HFONT PendingFormatFont();
HFONT CurrentScreenFont();

// The greeking face, for text too small to read.
constexpr const char* kGreekFace = "VLMGreek";
constexpr BYTE kGreekCharSet = 38;
constexpr BYTE kGreekPitchAndFamily = 0x31;

// Document option bit: pair kerning.
constexpr WORD kDocKerning = 0x0001;

void SelectRunFont(const RunState& run, RecordHandle paragraph, HDC hdc, HLOCAL style);
void SelectFormatFont(const RunState* run, RecordHandle paragraph, const CharFormat* format, HLOCAL style);
void SelectPrintFont(const RunState* run, RecordHandle paragraph, const CharFormat* format, HLOCAL style);
void SelectScreenFont(const RunState* run, RecordHandle paragraph, HDC hdc, HLOCAL style,
                      const CharFormat* format);
// 1 when no screen font could be matched.
int SelectCharFormatFont(const CharFormat* format, HDC hdc);

void LogFontFromRunState(LOGFONT* font, const RunState& run, RecordHandle paragraph, HLOCAL style,
                         COLORREF* color);
void LogFontFromCharFormat(LOGFONT* font, const CharFormat& format);
// The contents of a font-change code (up to its closing 28 or 0):
// "size,<family+32>face,r,g,b", parts left out when not set.
void ParseFontCode(LOGFONT* font, const char* code, COLORREF* color);

void ResetFontState();
void FreeFontCache();
void ReleaseCachedScreenFonts();
BOOL ReleaseFont(HFONT font);

// Width of a run on hdc (GetTextWidth); on the format device the pending
// font is selected first.
int TextRunWidth(HDC hdc, const char* text, int length);
void EnsureFormatFontSelected();
// Width on the format device of text[0..length) set after the character
// previous in the format font, pair kerning included: the pair's width less
// previous's own. Remembered for each font realised on a printer.
int KernedRunWidth(BYTE previous, const char* text, int length);

void RepairTextMetrics(TEXTMETRIC* tm);
// Moves ascent and descent of the screen metrics towards the format
// metrics' baseline where the screen font has room.
void BalanceScreenMetrics(TEXTMETRIC* screen, const TEXTMETRIC& format);
struct DeviceFontEntry;
DeviceFontEntry* FindDeviceFace(const char* face);

void ProbePairKerning(HDC hdc);
void ApplyPairKerning();

// Only the displayed and measured copy changes, never the paragraph.
void ConvertCaseForDisplay(char* text, int length, WORD bits, bool atWordStart);

void PushFontState();
void PopFontState(HDC hdc);

BOOL IsSentenceEnd(BYTE c);
BOOL IsSentenceEndOrCloser(BYTE c);

// The layout view's DC: DeviceContexts.LayoutViewDC (engine/dcwrap.h).
// Display As Printed is off: text is formatted for the screen.
bool FormattingForScreen();

// Dialog previews. SelectPreviewFont realises font on the format device
// (its state saved until EndPreviewFont; cached metrics are not used
// meanwhile), puts the realised numbers and face into font and selects the
// matching screen font into previewDC: the font previewDC had before, for
// the caller to select back (deleting the screen font it takes out), or 0
// when nothing could be shown (font's
// height is then the one asked; message 739 when the device refused the
// font). Each call is paired with one EndPreviewFont, after drawing.
HFONT SelectPreviewFont(LOGFONT* font, HDC previewDC, HLOCAL style);
void EndPreviewFont();
// The face (LF_FACESIZE bytes) and repaired metrics of the style's font
// (size, bold, italic, underline) on the format device, which is left as
// it was.
void GetStyleFontMetrics(HLOCAL style, char* face, TEXTMETRIC* metrics);
// The caret of an empty stream: the default style's screen font realised
// in hdc gives LineFormat.LineCaretHeight and LineFormat.LineCaretDrop (with the style's
// subscript, rule above, line spacing and space above always added).
void DefaultStyleCaretMetrics(HDC hdc);
void SetCaretFromDefaultStyle();
