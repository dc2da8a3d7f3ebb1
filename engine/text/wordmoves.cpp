// Word, sentence and paragraph movement of the caret. A word is a run of
// word characters with the blanks after it; a run of punctuation or of
// other codes is a word of its own.
#include "engine/wordmoves.h"

#include <vector>

#include "engine/codes.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"

namespace {

// The screen font's break character; the blank while the fonts do not
// say otherwise.
constexpr BYTE kBreakChar = ' ';

// Class returns kEnd for the terminator and for a zero byte, so a scan loop needs no separate
// bounds test.
enum ItemClass { kEnd, kWord, kBlank, kPunctuation };

// A paragraph's text, locked while one move scans it; released before
// the move goes on into another paragraph.
struct Text {
  // A missing record, a failed text lock and an empty paragraph all end with ok() false and
  // nothing left locked. Callers test ok() first, because terminator() would underflow at length
  // zero and Class reads the bytes unchecked.
  explicit Text(RecordHandle h) : handle(h) {
    record = h == kNoRecord ? nullptr : LockParagraph(h);
    bytes = record ? LockTextBlock(record) : nullptr;
    if (record && (!bytes || record->length == 0)) Release();
  }
  ~Text() { Release(); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  // Clears both pointers, so an early release followed by the destructor unlocks only once.
  void Release() {
    if (!record) return;
    if (bytes) UnlockTextBlock(record);
    UnlockParagraph(handle, false);
    record = nullptr;
    bytes = nullptr;
  }
  bool ok() const { return bytes != nullptr; }
  WORD terminator() const { return WORD(record->length - 1); }
  // With no caret stop left, Skip and Next give the terminator instead of kNoOffset, and the scans
  // then stop on kEnd.
  WORD Skip(WORD at) const {
    WORD s = SkipToCaretStop(bytes, record, at);
    return s == kNoOffset ? terminator() : s;
  }
  WORD Next(WORD at) const {
    WORD s = NextCaretStop(bytes, record, at);
    return s == kNoOffset ? terminator() : s;
  }
  ItemClass Class(WORD at) const {
    if (at >= terminator()) return kEnd;
    BYTE b = bytes[at];
    if (b == 0) return kEnd;
    if (b == kBreakChar || b == kTab || b == kLineBreak) return kBlank;
    // A field code followed by 'p' separates words like a blank; other field codes stand as
    // punctuation.
    if (b == kFieldCode) return at + 1 < record->length && bytes[at + 1] == 'p' ? kBlank : kPunctuation;
    if (b < 32) return kPunctuation;
    return IsWordChar(b) ? kWord : kPunctuation;
  }
  // Gives 0 past the text or after Release, so callers can compare characters without a range
  // check.
  BYTE At(WORD at) const { return ok() && at < record->length ? bytes[at] : 0; }
  RecordHandle handle;
  ParagraphRecord* record = nullptr;
  BYTE* bytes = nullptr;
};

void PlaceCaret(RecordHandle h, WORD offset) {
  SetCaretParagraph(h, true);
  Selection.CaretOffset = offset;
}

bool IsSentenceMark(BYTE b) { return b == '.' || b == '!' || b == '?'; }
bool IsCloser(BYTE b) { return b == '"' || b == '\'' || b == ')' || b == ']' || b == '}'; }

}  // namespace

// Quotes and apostrophes count as word characters, so "don't" is one word and an opening quote
// belongs to the word behind it.
bool IsWordChar(BYTE c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '"' ||
         c == '\'' || c >= 160;
}

// Returns a distance, not an offset. With no further stop it reaches past the terminator: length
// 10 and offset 7 give 3.
WORD StepToNextCaretStop(const ParagraphRecord* para, const BYTE* text, WORD offset) {
  WORD s = NextCaretStop(text, para, offset);
  if (s == kNoOffset) return WORD(para->length - offset);
  return WORD(s - offset);
}

int MoveToNextParagraphStart() {
  if (Selection.CaretParagraph == kNoRecord) return 0;
  RecordHandle next = NextParagraph(Selection.CaretParagraph);
  if (next == kNoRecord) return 0;
  PlaceCaret(next, ParagraphStartOffset(next));
  return 1;
}

int MoveToPrevParagraphEnd() {
  if (Selection.CaretParagraph == kNoRecord) return 0;
  RecordHandle prev = PrevParagraph(Selection.CaretParagraph);
  if (prev == kNoRecord) return 0;
  PlaceCaret(prev, WORD(ParagraphLength(prev) - 1));
  // From the terminator, PrevWord goes back to the last word's start. The test keeps a paragraph
  // without text from sending PrevWord straight back here.
  if (ParagraphStartOffset(prev) < Selection.CaretOffset) PrevWord();
  return 1;
}

// In "cat, dog", with a stop at each character, the caret goes from 0 to 3 (the comma), then to 5,
// then to the next paragraph. Without a next paragraph the result is 0, but the caret offset has
// still moved to the end.
int NextWord() {
  RecordHandle h = Selection.CaretParagraph;
  Text text(h);
  if (!text.ok()) return 0;
  WORD a = text.Skip(Selection.CaretOffset);
  int words = 0, blanks = 0, punctuation = 0;
  while (text.Class(a) == kWord) {
    a = text.Next(a);
    ++words;
  }
  for (bool moving = true; moving;) {
    switch (text.Class(a)) {
      case kEnd:
      case kWord: moving = false; break;
      case kBlank:
        ++blanks;
        ++punctuation;
        a = text.Next(a);
        break;
      case kPunctuation:
        // Punctuation directly after a word, or after blanks, starts a new word; otherwise it
        // continues the run the caret began in.
        if ((words > 0 && punctuation == 0) || blanks > 0) {
          moving = false;
        } else {
          ++punctuation;
          a = text.Next(a);
        }
        break;
    }
  }
  Selection.CaretOffset = a;
  // Read before Release, since Class needs the locked bytes.
  bool atEnd = text.Class(a) == kEnd;
  text.Release();
  return atEnd ? MoveToNextParagraphStart() : 1;
}

int PrevWord() {
  RecordHandle h = Selection.CaretParagraph;
  if (h == kNoRecord) return 0;
  WORD old = Selection.CaretOffset;
  WORD first = ParagraphStartOffset(h);
  if (old <= first) return MoveToPrevParagraphEnd();
  WORD reached = CaretStopAtOrAfter(h, DisplayLineStartOffset(h, old));
  // A caret on the first character of a display line has no earlier word on that line, so the scan
  // starts at the paragraph's beginning.
  if (reached >= old) reached = first;
  // Word starts from the line's start on; the last before the old caret.
  while (true) {
    // NextWord may have crossed into the next paragraph, so both fields are set again for each
    // trial. The last test ends the loop when a trial makes no progress.
    Selection.CaretParagraph = h;
    Selection.CaretOffset = reached;
    if (!NextWord() || Selection.CaretParagraph != h || Selection.CaretOffset >= old ||
        Selection.CaretOffset <= reached)
      break;
    reached = Selection.CaretOffset;
  }
  Selection.CaretParagraph = kNoRecord;
  PlaceCaret(h, reached);
  return 1;
}

// A mark ends a sentence only when a blank follows, with closers allowed between: in "(Go.) Now"
// the caret lands on N, while the 5 in "3.5" cancels the mark. When it returns 0 without crossing,
// the caret is unchanged, which PrevSentence and FindSentence rely on.
int NextSentence(bool crossParagraphs) {
  RecordHandle h = Selection.CaretParagraph;
  Text text(h);
  if (!text.ok()) return 0;
  bool marked = false;
  for (WORD a = text.Skip(Selection.CaretOffset); text.Class(a) != kEnd; a = text.Next(a)) {
    BYTE b = text.At(a);
    if (marked && b == ' ') {
      while (text.Class(a) != kEnd && text.At(a) == ' ') a = text.Next(a);
      Selection.CaretOffset = a;
      return 1;
    }
    if (IsSentenceMark(b))
      marked = true;
    else if (!(marked && IsCloser(b)))
      marked = false;
  }
  text.Release();
  return crossParagraphs ? MoveToNextParagraphStart() : 0;
}

// Repeats NextSentence from the paragraph's start and keeps the last stop before the old caret. In
// "One. Two." a caret at 7 goes to 5, and one at 5 goes to 0.
int PrevSentence() {
  RecordHandle h = Selection.CaretParagraph;
  if (h == kNoRecord) return 0;
  if (Selection.CaretOffset <= ParagraphStartOffset(h)) {
    RecordHandle prev = PrevParagraph(h);
    if (prev == kNoRecord) return 0;
    h = prev;
    // Starts on the previous paragraph's terminator, so the loop below finds its last sentence.
    PlaceCaret(h, WORD(ParagraphLength(h) - 1));
  }
  WORD old = Selection.CaretOffset;
  WORD reached = ParagraphStartOffset(h);
  while (true) {
    Selection.CaretOffset = reached;
    if (!NextSentence(false) || Selection.CaretOffset >= old || Selection.CaretOffset <= reached) break;
    reached = Selection.CaretOffset;
  }
  PlaceCaret(h, reached);
  return 1;
}

// Goes forward to the sentence's end, then back to its start, and leaves the caret there. The end
// is exclusive and takes in the trailing blanks: in "One. Two." a caret at 1 gives 0 and 5.
int FindSentence(WORD* start, WORD* end) {
  RecordHandle h = Selection.CaretParagraph;
  // Stays locked while NextSentence locks the same paragraph again, so these locks have to nest.
  Text text(h);
  if (!text.ok()) return 0;
  WORD remembered = Selection.CaretOffset;
  bool nextOk = NextSentence(false);
  WORD endAt = nextOk ? Selection.CaretOffset : text.terminator();
  bool afterEnd = false;
  // Also when no sentence end follows: the blanks after the paragraph's
  // last full stop still belong to the sentence before them.
  if (text.At(remembered) == ' ' || text.At(remembered) == kTab) {
    WORD b = remembered;
    while (b > 0 && (text.At(WORD(b - 1)) == ' ' || text.At(WORD(b - 1)) == kTab)) --b;
    if (b > 0 && text.At(WORD(b - 1)) == '.') {
      // In the blanks just after a sentence's end: that sentence is meant.
      afterEnd = true;
      // NextSentence may have run through the following sentence; going back from the remembered
      // place finds the one before the blanks.
      Selection.CaretOffset = remembered;
    }
  }
  bool prevOk = PrevSentence();
  RecordHandle startParagraph = Selection.CaretParagraph;
  WORD startAt = Selection.CaretOffset;
  // The way back left the paragraph or failed, so the caret is restored and start and end stay
  // unwritten.
  if (!nextOk && (!prevOk || startParagraph != h)) {
    PlaceCaret(h, remembered);
    return 0;
  }
  if (afterEnd && startParagraph == h) {
    Selection.CaretOffset = startAt;
    // The first end belonged to the following sentence, so it is measured again from the start
    // found: a caret at 4 in "One. Two." gives 5, not 9.
    endAt = NextSentence(false) ? Selection.CaretOffset : text.terminator();
  }
  PlaceCaret(startParagraph, startAt);
  *start = startAt;
  *end = endAt;
  return startParagraph == h && prevOk && startAt != endAt;
}
