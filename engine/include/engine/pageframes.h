// Frames on the page: which of a page layout's frames a page shows, and
// the text of the page's frames laid out into their own rectangles.
#pragma once

#include "engine/records.h"
#include "platform/memory.h"
#include "platform/types.h"

// PageLayout options: the header, or the footer, begins on the second
// page of the layout.
constexpr BYTE kLayoutHeaderOnSecondPage = 0x08;
constexpr BYTE kLayoutFooterOnSecondPage = 0x10;

// Frames shown on the composed page other than headers and footers.
extern WORD FramesOnPageCount;

// Whether the layout's frame is shown on page n.
bool FrameShownOnPage(HLOCAL frame, WORD page, HLOCAL layout);
int FormatTextFrame(HLOCAL frame);
short FlowTextFrame(HLOCAL frame);
int FormatPageFrames();
int FormatPlacedFrames();
int FormatLayoutFrames();
void FreePageFrameRects();
void FreeLayoutFrameRects();

// Floating frames, anchored by a code in the text: the frame a line
// anchors (0 none), the line of the shown page that anchors a frame, and
// the page the frame stands on.
HLOCAL AnchoredFrameOfLine(const LineRecord* line);
RecordHandle FindAnchorLine(HLOCAL frame, HLOCAL* rect);
bool IsFrameAnchoredOnPage(HLOCAL frame);
WORD GetFloatingFramePage(HLOCAL frame);
// Puts the frame at the line that anchors it in rect: below the line's
// counted space above, at its offset within the rectangle and kept inside
// it; a moved text frame's text follows it.
void PlaceFloatingFrame(HLOCAL frame, const LineRecord* line, HLOCAL rect);
