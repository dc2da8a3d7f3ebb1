// Page flow: formatted lines stacked one at a time into the chain of
// text-frame rectangles being formatted.
#pragma once

#include "engine/records.h"
#include "engine/tfp.h"

enum PlaceStatus : short {
  PlaceFailed = -1,
  PlaceDone = 0,
  PlaceEndOfText = 1,
  PlaceFootnoteMove = 2,
  PlaceNoRoom = 5,
  PlaceRetry = 6,
  PlacePageBreak = 9,
};
// What the chain-level functions add: every rectangle full, text remains.
constexpr short kChainFull = 3;

// Where the flow stands: the rectangle being filled, the place of the next
// line in it, and the last line placed.
struct FlowState {
  HLOCAL CurrentFlowRect = 0;
  int FlowY = 0;
  int OverhangAllowance = 0;
  RecordHandle LastPlacedLineHandle = kNoRecord;
  HLOCAL LastPlacedRect = 0;
  RecordHandle ReusableLines = kNoRecord;
  bool AppendingLines = true;
  // The saved last line of the previous page that the page's text
  // continues from; it is nobody's previous line.
  RecordHandle PageStartLine = kNoRecord;
  // Set while the chain being formatted is a page made only of footnotes.
  bool FootnoteOnlyChain = false;
};
extern FlowState Flow;
void ResetFlow();

short PlaceLine(RecordHandle handle, LineRecord* existing, bool invalidate);
short FillRect(bool invalidate);
short FillRects(bool invalidate);
short CarryIntoRectBelow(int width, int height);
short ApplyPendingSpaceAfter(int space, RecordHandle previous);
RecordHandle TakeReusableLine(WORD width);
void AppendLineToRect(HLOCAL rect, RecordHandle handle, LineRecord* line);
void MoveLineUpFromNextRect(LineRecord* line, RecordHandle handle);
// The last line of the nearest earlier rectangle that holds lines.
RecordHandle LastLineBeforeRect(HLOCAL rect);
void ResumeAfterLastPlacedLine();
// A line holding only the anchor of a frame that stands over the text
// (neither wrapped around nor keeping text from its sides) takes no room
// in the flow: the flow goes on where it stood. Placed at a rectangle's
// foot, its used height is what it overlaps of the flow above (kept in
// its first segment, which measures no text).
bool TakesNoFlowSpace(const LineRecord* line);
WORD AnchorUsedHeight(const LineRecord* line);
void SetAnchorUsedHeight(LineRecord* line, int height);
// The formatter's column (tab stops, width, offset) for the rectangle,
// from the page description in force.
void UseColumnOfRect(HLOCAL rect);
// Where the flow goes on after a placed line.
int LineFlowEnd(const LineRecord* line);
RecordHandle FirstPlacedLine(HLOCAL* rect);
RecordHandle LastPlacedLine(HLOCAL* rect);
// Cuts line and every later line of the chain off the rectangles and
// keeps them, in text order, at the head of Flow.ReusableLines.
void TruncateFrameLines(HLOCAL rect, RecordHandle line);
// Drops the lines kept for reuse.
void DropReusableLines();
// The rectangle of the chain holding the line; 0 when none does.
HLOCAL RectOfLine(RecordHandle line);
// The line of the chain being formatted that holds the position, -1.
RecordHandle PlacedLineOfPosition(RecordHandle paragraph, WORD offset);
// The flow goes on after a placed line of the chain, in its rectangle;
// false when the chain does not hold the line.
bool ResumeAfterLine(RecordHandle line);
// Starts the flow at the top of the chain's first rectangle.
void StartFlow(HLOCAL list, RecordHandle after);
// A rectangle continues the column of the one before it.
bool ContinuesColumn(const Tfp* rect);
// Whether the rectangle being filled takes the tab after a notation: not
// without a rectangle, nor in one that asks for the notation alone.
bool FlowRectTakesNotationTab();

