// The fast echo of typed characters in the layout view: the reflow's
// fastEcho hook.
#pragma once

#include "platform/types.h"

// Shows count characters typed before the caret at once: their line
// formatted in its own record and painted, the rest of its paragraph's
// lines moved on by the bytes. False when the reflow must place the lines
// now (the line wraps or changes its height, a word may move back to the
// line before, the segment is not left-aligned or justified, italics,
// overtype).
bool FastEcho(WORD firstCharacter, int count);
