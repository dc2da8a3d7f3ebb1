// The engine's side of a find and replace run: the settings the dialog
// chose taken in, the search position set, the next match looked for and
// replaced with the cursor moved on past it. Which stream comes next is
// the text walk's (engine/textwalk.h); the dialogs and the display of a
// match are the shell's.
#pragma once

#include "engine/findpattern.h"
#include "engine/replacetext.h"

// The dialog's choices made the run's (the bits only a running search
// sets cleared).
void TakeFindSettings(const FindReplaceSettings& settings);
void SetFindOptions(WORD set, WORD clear);
// Texts and options forgotten, as at the session's start.
void ResetFindSettings();
// Style mode's texts are never remembered.
void ClearFindTexts();

// The search starts at the position: the match and back limit on it.
void BeginSearchAt(RecordHandle paragraph, WORD offset);

// The next match from the search position (see MatchInStream's results),
// the paragraph let go again; backwards, the back limit becomes its
// start. firstOfStep: forwards with whole word a cursor inside a word
// goes past its rest first.
int FindNextMatch(HWND dialog, bool firstOfStep);
// The match in Search replaced and the position moved on past what was
// inserted (a split: the new paragraph; a refused join or a paragraph
// that cannot take it: past the match).
ReplaceStatus ReplaceMatchAndGoOn(bool undo, bool notify);

// Style mode: from the search paragraph (its next or previous one unless
// firstStep) the next paragraph whose style has the find text's name, any
// for "*"; the match is its whole text. kMatchFound or kMatchStreamEnd.
int FindNextStyleMatch(bool firstStep);
// The paragraph's style name (an atom's, or its style's).
void ParagraphStyleName(RecordHandle paragraph, char* out, int size);
// The attribute sets of the Attributes dialog.
void SetFindAttributeSets(WORD find, WORD replace);
// The replace text in display form while the dialog shows it, in pattern
// form outside it.
void ShowReplaceTextAsTyped();
void KeepReplaceTextAsPattern();
