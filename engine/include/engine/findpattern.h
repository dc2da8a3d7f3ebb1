// The find pattern and its matcher: the find and replace texts as the user
// types them and in pattern form, the compiled cells, and the scan of a
// text stream paragraph by paragraph over text and inline codes. The Find
// & Replace dialog fills FindReplace; the search position is shared with
// the other walks over the document's text.
#pragma once

#include <vector>

#include "engine/records.h"
#include "platform/types.h"

// FindReplace.Options.
constexpr WORD kFindExactCase = 0x0001;
constexpr WORD kFindWholeWord = 0x0004;
constexpr WORD kFindBackwards = 0x0008;
constexpr WORD kFindExactAttributes = 0x0040;
constexpr WORD kFindEndsWithMark = 0x0080;
constexpr WORD kFindRunning = 0x0200;
constexpr WORD kFindPairPrescan = 0x8000;

// Pattern form: the wildcards and the paragraph mark; a tab is itself.
constexpr BYTE kPatternRun = 18;
constexpr BYTE kPatternOneChar = 17;
constexpr BYTE kPatternMark = 16;
constexpr BYTE kPatternTab = 9;
// Display form: '*', '?', the pilcrow and this for a tab; each between
// '<' and '>' stands for itself.
constexpr BYTE kDisplayMark = 182;
constexpr BYTE kDisplayTab = 187;

constexpr int kFindTextBytes = 256;

// What the dialog fills in: the options word, the two texts (display
// form until CompilePattern, which leaves the replace text in pattern
// form) and the attribute sets (AttributeMask bits).
struct FindReplaceSettings {
  WORD Options = 0;
  char FindText[kFindTextBytes] = "";
  char ReplaceText[kFindTextBytes] = "";
  WORD FindAttributeSet = 0;
  WORD ReplaceAttributeSet = 0;
};
extern FindReplaceSettings FindReplace;

// One byte of the compiled find text and where it last matched (a run:
// where the run began); the last cell has byte 0.
struct PatternCell {
  BYTE byte = 0;
  WORD offset = 0;
};

// Where the search stands and what it found last. MatchStart and
// MatchEnd are offsets in SearchParagraph's text (MatchEnd one past the
// last byte). Backwards a match must end before BackLimit.
struct SearchState {
  RecordHandle SearchParagraph = kNoRecord;
  WORD SearchOffset = 0;
  WORD SearchAttributeState = 0;
  WORD MatchStart = 0;
  WORD MatchEnd = 0;
  WORD BackLimit = 0;
  WORD PollCount = 0;
  std::vector<PatternCell> Cells;
  std::vector<PatternCell> SavedCells;
};
extern SearchState Search;
void ResetSearch();

// text in display form -> pattern form in CodeScan.CodeTextBuffer (at
// most 255 bytes); returns the buffer.
char* DisplayToPattern(const char* text);
// Pattern form -> display form in place, within size bytes; what does not
// fit is cut.
void PatternToDisplay(char* text, int size);

// Compiles FindReplace.FindText and turns ReplaceText into pattern form;
// sets or clears kFindPairPrescan. 0 when memory ran out (reported).
int CompilePattern();
// The compiled cells given back.
void FreePattern();

// Results of MatchInStream.
constexpr int kMatchFound = 1;
constexpr int kMatchStreamEnd = 2;
constexpr int kMatchCancelled = 0;

// From Search.SearchParagraph/SearchOffset with *state the attributes in
// force there. On a match the paragraph and its text stay locked and are
// handed back (ReleaseMatchParagraph lets go of them). With a dialog,
// its waiting messages are given to it every 20 paragraphs; clearing
// kFindRunning meanwhile cancels.
int MatchInStream(HWND dialog, WORD* state, BYTE** text, ParagraphRecord** paragraph);
void ReleaseMatchParagraph(ParagraphRecord* paragraph);

// Past the codes from *cursor (past the byte there first when advance),
// within length: the next byte the matcher compares (0 at the end), the
// attribute state kept current; *crossed is set when a code that matters
// to the pattern was passed.
BYTE StepOverCodes(const BYTE* text, WORD length, WORD* cursor, bool* crossed, bool advance,
                   WORD* state);

// Word characters of whole-word matching.
bool IsFindWordChar(BYTE c);
