// Frame Layout's change to a frame: the dialog's copy of the frame with
// its description turned frame-relative and back, the frame moved between
// the page frames, the current layout's frames and the anchored frames
// when its position changed, the copy installed in the frame with undo,
// and the page laid out again as far as the change reaches.
#pragma once

#include "platform/memory.h"
#include "platform/types.h"

// The description's column bounds and top margin between page twips and
// twips from the frame's left and top edges.
void MakeColumnsFrameRelative(HLOCAL frame, HLOCAL description);
void MakeColumnsPageRelative(HLOCAL frame, HLOCAL description);

// The copy the dialog edits: the frame with its own description made
// frame-relative, without text; 0 when memory ran out.
HLOCAL NewFrameLayoutCopy(HLOCAL frame);
// The copy freed with what it owns.
void FreeFrameLayoutCopy(HLOCAL copy);

// How far a change reaches: only the frame's text; the shown page
// composed again; the frame's text and the page's text around the frames
// in place; everything from the first page of the current layout's run.
constexpr int kRelayFrameText = 1;
constexpr int kRelayShownPage = 2;
constexpr int kRelayAroundFrames = 3;
constexpr int kRelayLayoutRun = 4;

// The frame moved to the list the copy's position asks for (anchored,
// repeating or placed on the shown page), the page and anchor fields the
// move sets written into the copy too; the current layout marked changed
// unless the anchoring changed or a placed frame stays placed. A move the
// lists cannot take leaves the frame where it was and the copy's position
// that of the frame. The re-layout kind, 1..4.
int ApplyFramePlacement(HLOCAL frame, HLOCAL copy);
// Everything of the copy but the frame's own parts (rectangle, page and
// anchor fields, text and its rectangles, link, picture state and data,
// snapshot, strings, file number and the states only the program's run
// has) goes into the frame; the copy's description replaces the frame's
// and the copy is freed.
void InstallFrameCopy(HLOCAL frame, HLOCAL copy);

// Command 402's change: undo recorded, the placement applied, the copy
// (its description page-relative again) installed, the frame's text and
// the pages laid out again by the kind. *kind gets the kind. 1, or -2
// when the frame is a text frame whose text has no rectangle to show in.
// The copy is the frame's afterwards either way.
int ApplyFrameLayout(HLOCAL frame, HLOCAL copy, int* kind);
