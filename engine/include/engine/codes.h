// Paragraph text and its inline codes: lengths, caret stops, the attribute
// state at a point and the display text of codes. Every scanner is bounded
// by the paragraph's length as well as by its terminating 0.
#pragma once

#include <string_view>

#include "engine/records.h"

// Bytes of ParagraphText.
constexpr BYTE kToggleCode = 2;
constexpr BYTE kFieldCode = 3;
constexpr BYTE kDataCode = 4;
constexpr BYTE kTab = 9;
constexpr BYTE kLineBreak = 10;
constexpr BYTE kOptionalHyphen = 23;
constexpr BYTE kBracketOpen = 27;
constexpr BYTE kBracketClose = 28;
constexpr BYTE kHardSpace = 160;
constexpr BYTE kToggleOff = 0x80;

// AttributeMask bits beyond the toggles.
constexpr WORD kMaskFont = 0x0001;
constexpr WORD kMaskSpacing = 0x0002;
constexpr WORD kMaskOverstrike = 0x0400;

// The AttributeMask bit of a toggle attribute (33..45), 0 for none.
WORD AttributeMaskBit(BYTE attribute);
// The RunState bit of a toggle attribute.
WORD RunStateBit(BYTE attribute);

constexpr int kCodeTextBytes = 256;

// What the code scanners leave: the values AttributeStateAt found, and the
// display text of the last code.
struct CodeScanState {
  BYTE ScanOverstrikeChar = 0;
  short ScanSpacing = 0;
  short ScanFontSize = -1;
  BYTE ScanFontFamily = 0;
  char ScanFontFace[32] = "";
  LONG ScanFontColor = -1;
  char CodeTextBuffer[kCodeTextBytes] = "";
};
extern CodeScanState CodeScan;
void ResetCodeScan();
// The values a scan of a selection's formatting compares against: none
// found yet (spacing 0, no face, size and colour -1).
void ClearScannedFormat();
// The values differ across the selection: spacing -4, a face that names
// none (255), size and colour -2.
void MarkScannedFormatMixed();

WORD BracketCodeLength(const BYTE* text, WORD at, WORD length);
WORD CodeLength(const BYTE* text, WORD at, WORD length);
WORD StepOverCode(const BYTE* text, WORD at, WORD length);

// Display texts, into CodeScan.CodeTextBuffer and cut to the 255 bytes it holds.
WORD FieldCodeText(const BYTE* letter);
WORD BracketCodeText(const BYTE* text, WORD at, WORD length, WORD* codeLength);
void ParsePageNumberField(const BYTE* text, WORD at, WORD length, BYTE* style, WORD* first,
                          WORD* second, char* prefix, int prefixSize);

// Caret stops; -1 (0xFFFF) when none.
constexpr WORD kNoOffset = 0xFFFF;
WORD SkipToCaretStop(const BYTE* text, const ParagraphRecord* para, WORD at);
WORD NextCaretStop(const BYTE* text, const ParagraphRecord* para, WORD at);
WORD PrevCaretStop(const BYTE* text, const ParagraphRecord* para, RecordHandle h, WORD at,
                   WORD scanStart);
WORD DisplayLineStartOffset(RecordHandle h, WORD at);
WORD ParagraphStartOffset(RecordHandle h);
// The paragraph's first caret stop at or after at; its terminator when
// none follows.
WORD CaretStopAtOrAfter(RecordHandle h, WORD at);

BOOL ApplyAttributeToggle(BYTE x, WORD* mask);
void ApplyOverstrikeOrSpacing(const BYTE* code, WORD* mask, bool first);
void ApplyFontCode(const BYTE* text, WORD at, WORD length, WORD* mask, bool first);
WORD AttributeStateAt(WORD initial, int count, WORD start, RecordHandle h);
WORD FindRulerCode(RecordHandle h);

// Next byte c1 or c2 outside bracket codes, from at; kNoOffset at the end.
WORD FindTextChar(const BYTE* text, WORD at, WORD length, BYTE c1, BYTE c2);
// Bytes left after the first of the pair, 0 when absent.
WORD FindBytePair(const BYTE* buffer, WORD count, BYTE first, BYTE second);
short ParseDecimal(const char* s);
short ParseDecimalAdvance(const char** s);
