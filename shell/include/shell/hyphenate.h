// Hyphenation of the word that overflows a line: the formatter's hook,
// which takes the word apart, asks the hyphenation program for a break
// within the room left and checks the piece against the room again.
#pragma once

#include "engine/records.h"
#include "platform/types.h"

// Results besides 0 (no break) and the formatter's flags.
constexpr WORD kHyphenBreak = 1;

// The formatter's hook: paragraph, the overflowing word's start and end
// offsets, the room left in twips; the result kind and *breakAt, the
// offset where the next line starts.
WORD HyphenateOverflow(RecordHandle paragraph, WORD wordStart, WORD wordEnd, int room, WORD* breakAt);
// The hyphenation program's reply for a word of length characters
// (ANSI) and the room in characters; 0 when there is no connection or the
// word is shorter than 5.
WORD RequestHyphenation(const char* word, int length, int room);
