// Line records: the pooled record of one formatted line, its tab segments
// and the operations on lines that do not need the page's rectangles.
#pragma once

#include "engine/records.h"
#include "platform/memory.h"

// Flags A.
constexpr BYTE kLineHyphen = 0x01;
constexpr BYTE kLineReflowStop = 0x02;
constexpr BYTE kLineSelected = 0x04;
constexpr BYTE kLineLastOfParagraph = 0x08;
constexpr BYTE kLineFirstOfParagraph = 0x10;
constexpr BYTE kLineFirstOfRect = 0x20;
constexpr BYTE kLineLastOfRect = 0x40;
constexpr BYTE kLineHiddenSpace = 0x80;
// Flags B.
constexpr BYTE kLineSecondHiddenSpace = 0x01;
constexpr BYTE kLineKeepSpaceBefore = 0x02;
constexpr BYTE kLineSpaceAfter = 0x04;
constexpr BYTE kLinePlain = 0x08;
constexpr BYTE kLineSpaceBeforeCounted = 0x10;
constexpr BYTE kLineSpaceAfterCounted = 0x20;
// Flags C.
constexpr BYTE kLineBreakAfter = 0x01;
constexpr BYTE kLineKeepWithNext = 0x02;
constexpr BYTE kLineKeepChain = 0x08;
constexpr BYTE kLinePageBreak = 0x10;
constexpr BYTE kLineDecorations = 0x20;
constexpr BYTE kLineFootnoteArea = 0x40;
constexpr BYTE kLineEndsWithLineBreak = 0x80;
// Flags D.
constexpr BYTE kLineRepeatLetter = 0x02;
constexpr BYTE kLineLetterToK = 0x04;
constexpr BYTE kLineEchoPending = 0x08;
constexpr BYTE kLineAnchor = 0x10;

// TabSegment bits.
constexpr BYTE kSegmentInUse = 0x10;
constexpr BYTE kSegmentAlignMask = 0xE0;
constexpr BYTE kSegmentLeft = 0x20;
constexpr BYTE kSegmentRight = 0x40;
constexpr BYTE kSegmentCenter = 0x60;
constexpr BYTE kSegmentJustified = 0x80;
// TabSegment leader.
constexpr BYTE kSegmentNoLeader = 0;
constexpr BYTE kSegmentLeaderHyphens = 1;
constexpr BYTE kSegmentLeaderDots = 2;
constexpr BYTE kSegmentLeaderUnderline = 3;
constexpr WORD kNotMeasured = 0xFFFF;

// A LineRecord from the line pool, cleared, magic set; kNoRecord when the
// pool has no room.
RecordHandle NewLine();
// Frees the line and its extra tab segments.
void FreeLine(RecordHandle h);
// Frees the chain from head on (by next), and sets head to -1.
void FreeLineChain(RecordHandle* head);
// Frees from head up to (not including) stop; head becomes stop.
void FreeLinesUntil(RecordHandle* head, RecordHandle stop);

// The extra segments of a line (after the embedded first one).
void FreeExtraSegments(LineRecord* line);
// Appends a segment after the last; null when it cannot be had (the line
// keeps the segments it has).
TabSegment* AppendTabSegment(LineRecord* line);
// The segment after s, null at the last.
TabSegment* NextSegment(const TabSegment* s);
int SegmentCount(const LineRecord* line);
// Closes a segment at the text width reached.
void CloseTabSegment(TabSegment* s, int formatWidth, int spaces);

// Offsets of the line: its first caret stop, the last caret stop before
// its end (hidden spaces stepped back over), and the offset after that.
WORD LineStartOffset(const LineRecord* line);
WORD LastCaretStopInLine(const LineRecord* line, const BYTE* text, const ParagraphRecord* para);
WORD LineEndOffset(const LineRecord* line);

// True unless the line ends its paragraph and no paragraph follows.
bool HasTextAfterLine(RecordHandle h);
// After an insertion or deletion in a paragraph: start offsets (and
// font-code offsets of the end states) at or after from move by delta,
// for the line and the following lines of its paragraph.
void ShiftLineOffsets(RecordHandle h, int delta, WORD from);
// Page x of an offset in a line placed in a rectangle from left to right
// (twips): the rectangle's left plus the line's x; at the paragraph's end
// the caret stands 85 twips right of the last character, never beyond the
// rectangle.
int LineOffsetToX(const LineRecord* line, int rectLeft, int rectRight, WORD offset);
// The style's space before and after as page flow counted them.
int LineExtraSpace(const LineRecord* line);
int LineFullHeight(RecordHandle h);
