// The line formatter: paragraph text broken into lines with the widths of
// the formatting device (tabs, alignment, indents, line spacing, inline
// codes), and the mapping between x positions in a line and text offsets.
#pragma once

#include <span>
#include <vector>

#include "engine/document.h"
#include "engine/records.h"
#include "platform/font.h"

// The tab stops of the column being formatted (positions from the
// column's left bound), the column's width and how far right of that
// bound the rectangle being filled starts: page flow sets them from the
// page description in force (`UseColumnOfRect`); none means no stops.
struct FormatColumn {
  std::span<const TabStop> tabs;
  int width = 0;
  int offset = 0;
  // Which column of the page description (0 the first): an inline ruler
  // holds stops for each column.
  int index = 0;
};

// What formatting a line leaves behind: the column it was measured in,
// the caret's height and drop on the last line measured for the caret,
// and how many lines before the next one ended hyphenated.
struct LineFormatState {
  FormatColumn CurrentColumn;
  int LineCaretHeight = 0;
  // Below the line top.
  int LineCaretDrop = 0;
  // Hyphenated lines just before the one being formatted (0, 1 or 2).
  int HyphenatedBefore = 0;
};
extern LineFormatState LineFormat;
void ResetLineFormat();

// The hyphenation service's entry: given the paragraph, the overflowing
// word's start and end offsets and the room left in twips, it returns the
// hyphen flags (0 none, 1 hyphenate, 0x0201 repeat the next letter before
// the hyphen, 0x0401 the last letter becomes k) and the offset to break
// at. Null while no hyphenation helper is connected: hyphenation is then
// off, and a word wider than the line breaks at the last character that
// fits.
using HyphenateProc = WORD (*)(RecordHandle paragraph, WORD wordStart, WORD wordEnd, int room,
                               WORD* breakAt);
extern HyphenateProc HyphenateOverflowWord;
constexpr WORD kHyphenRepeatLetter = 0x0200;
constexpr WORD kHyphenLetterToK = 0x0400;

// The number a numbered paragraph shows at a numbering level. Null while
// the paragraph numbering is not connected: a number is then measured as
// 1 (one digit).
using ParagraphNumberProc = WORD (*)(RecordHandle paragraph, BYTE level);
extern ParagraphNumberProc ParagraphNumberOf;

// What the formatter asks of composition, the unit above it: filled whole
// by InstallEngineHooks (engine/hooks.h), no slot left empty. Asked once
// for a notation or a footnote number, never for a character.
struct FormatComposerHooks {
  // Whether the rectangle being filled takes the tab after a notation: not
  // without a rectangle, nor in one that asks for the notation alone.
  bool (*notationTabApplies)();
  // The footnotes referenced on the pages before the one composed, which
  // numbers restarted on each page leave out.
  WORD (*footnotesOnEarlierPages)();
};
extern FormatComposerHooks FormatComposer;

// Notation codes of a style's notation text.
constexpr BYTE kNotationFirstGlyph = 16;
constexpr BYTE kNotationLastGlyph = 25;
constexpr BYTE kNotationNumber = 26;
// Width on the format device, in the font realised last, of a bullet or
// number text: literal text measured, glyph bullets by the font's ascent,
// number codes as the paragraph's number at the style's level (paragraph
// -1: number in every number code). *glyph tells whether a glyph bullet
// is among them.
int MeasureNotation(const char* notation, RecordHandle paragraph, HLOCAL style, WORD number, bool* glyph);
// Realises the style's font with the notation's own attributes on the
// format device.
void SelectNotationFont(HLOCAL style);

// The RunState a paragraph starts with.
void RunStateFromStyle(HLOCAL style, RunState* run);
// The next line after previous (kNoRecord: the first of the edited
// stream) for a rectangle of frameWidth twips. 1 when a line was made, 0
// at the end of the stream.
int FormatNextLine(RecordHandle previous, LineRecord* line, WORD frameWidth);
// One line from line->paragraph / start with the start state given; 1, or
// 0 when the indentation leaves no room.
int FormatLine(LineRecord* line, int width, HLOCAL style, const RunState& startState, bool firstLine);

// The formatter's tab kinds: what FindTabStop answers for a stop's type
// (kTabType*), and what a RunState's tabKind holds.
constexpr WORD kTabKindLeft = 1;
constexpr WORD kTabKindRight = 3;
constexpr WORD kTabKindCenter = 4;
constexpr WORD kTabKindDecimal = 5;
// Tab stop right of x in the column (or the inline ruler of
// rulerParagraph): its type as a formatter tab kind, with the stop's
// leader bits (kTabLeaderMask).
int FindTabStop(int x, int* position, WORD* type, RecordHandle rulerParagraph);

// Where segment s's text goes and what is spread over its spaces.
void AlignSegment(const LineRecord* line, const TabSegment* s, int* left, int* rightGap, int* spare);

// Fills the display widths of the line's segments measured on hdc (the
// format widths on the printing DC and when formatting for the screen).
void MeasureLineForDevice(LineRecord* line, HDC hdc);
// AlignSegment with the difference between the format and the display
// widths placed: spread over the segment's spaces (whatever its
// alignment), else by the segment's alignment.
void AlignSegmentForDisplay(const LineRecord* line, const TabSegment* s, int* left, int* rightGap, int* spare);

// x of an offset in the line (twips from the frame's left edge, format
// device measure) and the caret stop nearest x; both set the caret
// metrics below.
int OffsetXInLine(const LineRecord* line, WORD offset);
int LineXToOffset(const LineRecord* line, int x, WORD* offset);
int LineStartX(const LineRecord* line, WORD* offset);
int LineEndX(const LineRecord* line, WORD* offset);
// The same measures leaving the caret metrics as they are: the x of an
// offset, and the caret stop nearest x.
int MeasureOffsetX(const LineRecord* line, WORD offset);
WORD NearestCaretStop(const LineRecord* line, int x);
// A stretch of a line's shown text in one character state, between codes
// and tabs (hidden trailing spaces left out): what a painter draws with one
// call.
struct LineRun {
  WORD start;
  WORD end;
  RunState run;
};
std::vector<LineRun> LineRuns(const LineRecord* line);
