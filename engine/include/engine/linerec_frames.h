// Line records in the page's rectangles: navigation across rectangles and
// pages, the line holding a text position, caret positions in page
// coordinates, clearing the lists and the overlaps of stacked rectangles.
#pragma once

#include "engine/records.h"
#include "platform/memory.h"

// The layout view's entry for an area of the page to draw again (twips
// from the page's top-left, erased first); null while no view shows pages.
using InvalidatePageAreaProc = void (*)(int left, int top, int right, int bottom);
extern InvalidatePageAreaProc InvalidatePageArea;

// The nearest earlier (later) rectangle of the chain holding lines; 0 when
// none does.
HLOCAL PrevFrameWithLines(HLOCAL tfp);
HLOCAL NextFrameWithLines(HLOCAL tfp);

// The line before line in the text, *tfp following it into the rectangle
// that holds it. Before the page's first line: the saved last line of the
// previous page (main text or footnote area) when it holds a paragraph,
// with *fromPreviousPage set and *tfp 0; else -1.
RecordHandle PrevLineAcrossFrames(RecordHandle line, HLOCAL* tfp, bool* fromPreviousPage);
// The line after line (-1: the first placed line), *tfp following it. After
// a saved last line of the previous page: the page's first line there.
RecordHandle NextLineAcrossFrames(RecordHandle line, HLOCAL* tfp);
// The line whose end state line starts from; -1 for none.
RecordHandle RunStateSourceLine(RecordHandle line);

// The placed line and its rectangle holding the text position; *line -1
// when the position is not on the page (the position right after a page's
// last character belongs to the next page while text follows and nothing
// is selected).
void FindLineOfPosition(RecordHandle paragraph, WORD offset, RecordHandle* line, HLOCAL* tfp);
// Whether text follows the line in its stream (-1: whether the stream has
// any text); a footnote's end is followed by the next footnote.
bool MoreTextAfterLine(RecordHandle line);

// Offset of the line's first (last) caret stop, with its page x.
WORD LineStartPosition(RecordHandle line, HLOCAL tfp, int* x);
WORD LineEndPosition(RecordHandle line, HLOCAL tfp, int* x);
// Page x of an offset in a line placed in tfp.
int LineOffsetToX(const LineRecord* line, HLOCAL tfp, WORD offset);

// Empties tfp and every later rectangle of its chain: the lines are freed
// (freeLines) or forgotten, kept as Flow.ReusableLines when keepRemoved.
void ClearFrameLinesFrom(HLOCAL tfp, bool freeLines, bool keepRemoved, bool invalidate);
// How far lines of the rectangles above reach down into tfp (0 or less).
int ColumnTopOverlap(HLOCAL tfp);
// Passes the overlap of the rectangle holding the last placed line on to
// the rectangles that continue its column downwards.
void UpdateColumnOverlaps();
// Moves a rectangle and its lines (a frame anchored in a line).
void MoveFlowRect(HLOCAL tfp, int dx, int dy);
