// Moving the caret of the edited stream by words, sentences and
// paragraphs. Only the caret changes; the views place and show it.
#pragma once

#include "engine/records.h"

// Word characters: ASCII letters and digits, '"', '\'' and every byte
// from 160 up.
bool IsWordChar(BYTE c);

// 1 when the caret moved; 0 at the end (or start) of the stream.
int NextWord();
int PrevWord();
int NextSentence(bool crossParagraphs);
int PrevSentence();
// The sentence around the caret in its paragraph: 1 with its start and
// end offsets, the caret left at the start.
int FindSentence(WORD* start, WORD* end);
// From offset to the next caret stop after it; to the length when none.
WORD StepToNextCaretStop(const ParagraphRecord* para, const BYTE* text, WORD offset);
int MoveToNextParagraphStart();
int MoveToPrevParagraphEnd();
