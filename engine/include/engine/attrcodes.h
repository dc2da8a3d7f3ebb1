// Character attributes over a range of text and the direct alignment of
// paragraphs: the toggle codes switched on and off so that they stay well
// formed (an attribute opened at the range's start and again at the first
// caret stop of every further paragraph, closed at its end unless the
// paragraph ends there, never opened twice, the text outside keeping its
// look), and the common frame every formatting command runs in.
#pragma once

#include "engine/records.h"

// A range made ready for formatting (start before end). The caret form
// (no selection) has start = end at the caret.
struct FormatRange {
  RecordHandle startParagraph = kNoRecord;
  WORD start = 0;
  RecordHandle endParagraph = kNoRecord;
  WORD end = 0;
};

// One formatting pass: the range, kept right across every code inserted
// or deleted; the offset that becomes the caret (in the caret paragraph),
// kept right too when track is set; whether there was no selection; and
// whether undo and change notices are recorded.
struct FormatEdit {
  FormatRange range;
  WORD tracked = 0;
  bool track = true;
  bool caretForm = false;
  bool notify = true;
  bool undo = true;
};

// Keeps an offset of the caret paragraph right across an insertion (an
// offset at or after it moves forward) or a deletion (one after it moves
// back, one inside it goes to its start) of count bytes at at in p.
void AdjustOffsetAfterEdit(RecordHandle p, WORD at, WORD count, WORD* tracked, bool deletion);

// The selection made ready for formatting: in order, the start moved to
// the next caret stop, an end at the first caret stop of a later
// paragraph moved to the end of the paragraph before it. False without a
// selection.
bool GetSelectionRange(FormatRange* range);

// The common frame of a formatting command: a new undo level before and
// after, a caret paragraph made when the story has none, the attribute-edit
// flag set while codes move, the range taken (the selection, or the caret),
// op run with the caret offset tracked, and the edit ended only when the
// text changed. 1, or -6 when no caret paragraph could be made (op not
// run).
using FormatOperation = void (*)(FormatEdit& edit, const void* request);
int RunFormatOperation(FormatOperation op, const void* request);

// The toggle attribute (33..45) of an AttributeMask bit, 0 for none.
BYTE AttributeOfMaskBit(WORD bit);

// The attribute switched on over the range (the caret form: on at the
// caret, off after it, the caret between), then the attributes it
// excludes switched off over the same range. False when an insertion
// failed (what was inserted stays, in the undo level).
bool ApplyAttributeToRange(FormatEdit& edit, BYTE attribute);
// The attributes first..last switched off over the range, each reopened
// after it where the text there had it; the caret form closes them at the
// caret and reopens them after it, so the text typed there has none.
// With first < last (Normal) the caret form closes and reopens the font,
// overstrike and spacing codes in force as well.
bool ClearAttributesInRange(FormatEdit& edit, BYTE first, BYTE last);
bool ClearAttributes(FormatEdit& edit, BYTE first, BYTE last);
// Overstrike taken off the range (reopened after it where the text there
// had it), or put on it with the character c; the codes on either side
// keep the rest as it was.
bool RemoveOverstrikeFromRange(FormatEdit& edit);
bool ApplyOverstrikeToRange(FormatEdit& edit, BYTE c);
// Normal: every toggle attribute and overstrike off, the paragraphs back
// to their style's alignment.
bool MakeRangeNormal(FormatEdit& edit);
// One attribute flipped: off when the selection has it throughout
// (selectionAttributes, an AttributeMask), else on over the range, its end
// moved back past the codes that follow the last character.
bool ToggleAttribute(FormatEdit& edit, WORD bit, WORD selectionAttributes);

// What an effect command asks: the selection's attributes, those
// requested, the overstrike character the selection has and the one to
// apply.
struct EffectRequest {
  WORD selection = 0;
  WORD requested = 0;
  BYTE scannedOverstrike = 0;
  BYTE overstrikeChoice = 0;
};
// Each effect that differs toggled (superscript, subscript, strikethrough,
// the capitals, small caps, double underline), then overstrike removed or
// applied (strikethrough then cleared) unless request and selection agree.
void ApplyEffectChanges(FormatEdit& edit, const EffectRequest& request);

// The overstrike character the Overstrike dialog chose.
void SetOverstrikeCharChoice(BYTE c);

// Direct alignment bits (kParaAlignMask) of first..last set, each change
// recorded (undo kind 12, the old bits) and noticed (change kind 12).
void SetParagraphAlignment(RecordHandle first, RecordHandle last, BYTE bits, bool notify, bool undo);
// An alignment command: the wanted bits, or 0 (the style's) when the
// selection's paragraphs have them already, on the caret paragraph or the
// selection's paragraphs (the end one left out when the selection ends at
// its first caret stop). 1, or -6 when no caret paragraph could be made.
int ApplyParagraphAlignment(BYTE wanted, BYTE selectionAlignment);
