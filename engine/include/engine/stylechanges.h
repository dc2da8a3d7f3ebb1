// Changes to a style as the style dialogs hand them over: the style being
// changed, the blocks written into it, its notation text decoded, a style
// copied under a new name or over another, and the styles whose users
// still wait to be laid out again.
#pragma once

#include "platform/memory.h"
#include "platform/types.h"

struct StyleChangeState {
  // The style the dialogs show and the blocks are written into; 0 none.
  HLOCAL CurrentStyle = 0;
};
extern StyleChangeState StyleChange;
void ResetStyleChange();

// The style becomes the one changed; a style not in the list gives none.
void SetCurrentStyle(HLOCAL style);
// The style of that name becomes the one changed and is marked changed
// (a style-sheet style becomes the document's own version of it); the
// document is modified. False when no style has the name (nothing
// changes).
bool BeginStyleChange(const char* name);

// The blocks as the dialogs hand them over. Each setter writes its block
// into the current style; false when there is none (nothing written).
struct StyleAlignmentBlock {
  WORD alignmentWord;  // low byte the alignment, high byte the paragraph options
  short indentAll, indentFirst, indentRest;
};
struct StyleLinesBlock {
  WORD flags;
  BYTE styleAbove;
  short spacingAbove;
  BYTE styleBelow;
  short spacingBelow;
  short length;
  DWORD color;
};
struct StyleFontBlock {
  const char* face;  // cut to the record's 31 characters
  WORD size;
  DWORD color;
  WORD attributes;
};
struct StyleSpacingBlock {
  BYTE flags;
  short customSpacing;
  short spaceAbove, spaceBelow;
  WORD tightness;
};
struct StyleNotationBlock {
  const char* text;  // the dialog's transfer form, decoded on writing
  BYTE spacing;
  short indentFirst;
  WORD attributes;
  BYTE level;
  BYTE reset;
};
bool SetStyleBreaks(WORD breaks);
bool SetStyleAlignment(const StyleAlignmentBlock& block);
bool SetStyleLines(const StyleLinesBlock& block);
bool SetStyleFont(const StyleFontBlock& block);
bool SetStyleSpacing(const StyleSpacingBlock& block);
bool SetStyleNotations(const StyleNotationBlock& block);
// The unit a block's fields are shown in, stored before the block.
enum class StyleUnitField : BYTE { Indent, RuleLength, CustomSpacing, ParagraphSpacing, Notation };
bool SetStyleUnit(StyleUnitField field, BYTE unit);

// The dialog's form of a notation text into the record's: "<" with 0xB7
// or "#" and a number is a code byte (0xB7 1..10 the glyph bullets 16..25,
// "#" 1..5 the paragraph's number 26..30, "#" 6..10 the bullets 21..25),
// a ">" right after the number taken with it; any other number stays text
// (numbers of any length saturate, never wrap into a code); out holds at
// most size - 1 characters and its zero.
void DecodeNotationText(const char* text, char* out, int size);

// A new style of the name with every setting of source, the first free
// function key, neither sheet mark; added to the list and made the one
// changed. 0 when memory ran out (told) or there is no source.
HLOCAL CopyStyleAs(const char* name, HLOCAL source);
// Every setting of source copied into target, which keeps its name, key,
// place in the list and marks but the sheet's; it is made the one changed
// and marked changed, so that its users are laid out again. Nothing when
// source is missing or is target.
void OverwriteStyle(HLOCAL target, HLOCAL source);

// The styles marked changed.
WORD CountChangedStyles();
// A block of the styles marked changed, ended by 0, their marks cleared;
// 0 when none are marked or memory ran out (the marks then stay). The
// caller frees the block.
HLOCAL TakeChangedStyles();
