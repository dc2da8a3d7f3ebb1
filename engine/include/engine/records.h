// The text engine's pooled records: handles, paragraphs and lines.
#pragma once

#include "platform/types.h"

// A pooled record: page number in bits 7..15, slot in bits 0..6.
using RecordHandle = WORD;
constexpr RecordHandle kNoRecord = 0xFFFF;
// Page 511's slot 126: the answer readers give for a failure, so never a
// paragraph's handle.
constexpr RecordHandle kLastPoolHandle = 0xFFFE;

enum PoolId : WORD { kParagraphPool = 0, kLinePool = 1 };
// Second argument of UnlockItem: the caller changed the record.
constexpr WORD kRecordChanged = 0x8000;

constexpr WORD kParagraphMagic = 0x4A47;
constexpr WORD kLineMagic = 0x434C;

// ParagraphRecord state byte.
constexpr BYTE kParaResident = 0x01;
constexpr BYTE kParaPinned = 0x02;
constexpr BYTE kParaAlignMask = 0x38;
// The paragraph's own alignment in kParaAlignMask (0: the style's).
constexpr BYTE kParaAlignLeft = 0x08;
constexpr BYTE kParaAlignRight = 0x10;
constexpr BYTE kParaAlignCenter = 0x18;
constexpr BYTE kParaAlignJustified = 0x20;
// The same as a number, 1 left to 4 justified: the bits shifted down.
constexpr int kParaAlignShift = 3;
constexpr BYTE kParaModified = 0x40;
constexpr BYTE kParaOpenEnd = 0x80;
// ParagraphRecord flag byte.
constexpr BYTE kParaStyleAtom = 0x01;
constexpr BYTE kParaChanged = 0x02;
constexpr BYTE kParaSpecialCodes = 0x04;
constexpr BYTE kParaTextLocked = 0x08;
constexpr BYTE kParaDamaged = 0x10;

constexpr WORD kMaxParagraphLength = 0xFF80;
constexpr WORD kTextStep = 128;

struct ParagraphRecord {
  WORD magic;
  WORD style;      // StyleRecord reference, or an atom with kParaStyleAtom
  HGLOBAL text;    // 0 while not resident
  WORD length;     // with the terminating 0
  BYTE state;
  BYTE flags;
  WORD swapLocation;  // first block of the swap copy, 0xFFFF none
  RecordHandle next;
  BYTE lockCount;
  BYTE reserved;
};
static_assert(sizeof(ParagraphRecord) == 16);

// The character state at a point of the text.
struct RunState {
  WORD attributes;
  short lineSpacing;
  short font;  // offset of the font code's contents, -1 the style's font
  BYTE tabKind;
  BYTE overstrike;
};
static_assert(sizeof(RunState) == 8);
// RunState lineSpacing: one of these, or a line height in twips.
constexpr short kLineSpacingSingle = -1;
constexpr short kLineSpacingOneAndHalf = -2;
constexpr short kLineSpacingDouble = -3;
// RunState tabKind: the formatter tab kind of the segment's tab.
constexpr BYTE kRunTabKindBits = 0x07;

struct TabSegment {
  BYTE bits;
  BYTE leader;
  WORD x;
  WORD start;
  WORD displayWidth;
  WORD formatWidth;
  WORD spaceCount;
  HLOCAL next;
};
static_assert(sizeof(TabSegment) == 14);

struct LineRecord {
  WORD magic;
  BYTE flagsA, flagsB, flagsC, flagsD;
  RecordHandle paragraph;
  WORD start;
  WORD length;
  TabSegment firstSegment;
  WORD frameWidth;
  WORD height;
  WORD top;
  WORD descent;
  RecordHandle next;
  RecordHandle previous;
  WORD footnoteNumber;
  WORD footnoteRefs;
  RecordHandle rulerParagraph;
  RunState endState;
};
static_assert(sizeof(LineRecord) == 52);
