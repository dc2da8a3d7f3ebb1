// Hard page breaks: the 5-byte field code that ends a page, the commands
// that insert and remove it, and the page layout a break brings in.
#pragma once

#include "engine/codes.h"
#include "engine/records.h"
#include "platform/memory.h"

constexpr BYTE kPageBreakLetter = 'p';
constexpr WORD kPageBreakCodeBytes = 5;

// The code at offset of the paragraph: kind and layout; false when none.
bool ReadPageBreakCode(RecordHandle paragraph, WORD offset, BYTE* kind, HLOCAL* layout);
// The code a line ends at (a line with the page-break-line flag): its
// offset (kNoOffset when none), its kind and layout.
WORD PageBreakOffsetOfLine(const LineRecord* line);
bool PageBreakOfLine(const LineRecord* line, BYTE* kind, HLOCAL* layout);

// The code of the kind and layout at the caret (a break at a paragraph's
// start ends the paragraph before), the caret after it: 1, or -2.
int InsertPageBreakCode(BYTE kind, HLOCAL layout);
// The code at the offset taken out, an undo step of its own: 1, or -2
// when no break code is there.
int RemovePageBreakCode(RecordHandle paragraph, WORD offset);
// In the layout view: whether the shown page ends with a break code, and
// that code taken out.
int CanRemovePageBreak();
int RemoveShownPageEndBreak();
