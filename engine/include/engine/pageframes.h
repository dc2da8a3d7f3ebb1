// Frames on the page: which of a page layout's frames a page shows, and
// the text of the page's frames laid out into their own rectangles.
#pragma once

#include "platform/memory.h"
#include "platform/types.h"

// Frames shown on the composed page other than headers and footers.
extern WORD FramesOnPageCount;

// Whether the layout's frame is shown on page n.
bool FrameShownOnPage(HLOCAL frame, WORD page, HLOCAL layout);
int FormatTextFrame(HLOCAL frame);
// The page a floating frame stands on: the page of its anchor (the shown
// page when a line of it anchors the frame); 1 when it has no anchor.
WORD GetFloatingFramePage(HLOCAL frame);
short FlowTextFrame(HLOCAL frame);
int FormatPageFrames();
int FormatPlacedFrames();
int FormatLayoutFrames();
void FreePageFrameRects();
void FreeLayoutFrameRects();
