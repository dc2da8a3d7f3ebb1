// The formatter's hyphenation hook. The word is read from the paragraph
// (codes stepped over, at most 32 bytes), the room turned into characters,
// and the program asked; a break whose piece does not fit is asked again
// with less room, and only while each break comes before the last, so a
// program that repeats itself cannot hold the formatter.
#include "shell/hyphenate.h"

#include <algorithm>
#include <cstring>

#include "engine/charfont.h"
#include "engine/codes.h"
#include "engine/fontcache.h"
#include "engine/linefmt.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "platform/atoms.h"
#include "platform/window.h"
#include "shell/helperlink.h"

namespace {

constexpr int kHyphenWordBytes = 32;
constexpr int kShortestHyphenated = 5;

bool NeverHyphenated(BYTE c) {
  return (c >= '0' && c <= '9') || c == 178 || c == 179 || c == 185 || c == 188 || c == 189 || c == 190;
}

int PieceWidth(const char* chars, int n, WORD kind) {
  int w = 0;
  for (int i = 0; i < n; ++i) w += MeasureCharWidth(BYTE(chars[i]));
  if (kind & kHyphenRepeatLetter) w += MeasureCharWidth(BYTE(chars[n]));
  return w + MeasureCharWidth('-');
}

}  // namespace

WORD RequestHyphenation(const char* word, int length, int room) {
  if (length < kShortestHyphenated || !HyphenatorConnected()) return 0;
  char text[kHyphenWordBytes + 1];
  int n = std::min(length, kHyphenWordBytes);
  std::memcpy(text, word, std::size_t(n));
  text[n] = 0;
  // A local atom: the program is a task of this process, and the global
  // table's file would be opened, locked and read for every word asked.
  ATOM atom = AddAtom(text);
  if (!atom) return 0;
  LRESULT reply = SendToHelper(HelperLink.Hyphenator, HM_HYPHENATE, atom, LPARAM(std::max(room, 0)));
  DeleteAtom(atom);
  return LOWORD(LPARAM_LONG(reply));
}

namespace {

// The overflowing word's visible characters (at most 32) and the offset
// of each: Ask, the program is asked about them; Keep, the word stays
// whole (digits, a fraction, a hard space, under five characters);
// ManualMark, it breaks after its manual mark, at *markAt.
enum class WordRead { Ask, Keep, ManualMark };

WordRead ReadOverflowWord(const BYTE* text, WORD length, WORD wordStart, WORD wordEnd, char* chars, WORD* offsets,
                          int* count, WORD* markAt) {
  WORD end = std::min(wordEnd, length);
  WORD at = wordStart;
  while (at < end && text[at] == ' ') ++at;
  *count = 0;
  for (WORD limit = WORD(std::min<int>(end, at + kHyphenWordBytes)); at < limit;) {
    BYTE c = text[at];
    if (NeverHyphenated(c) || c == kHardSpace) return WordRead::Keep;
    if (c == kOptionalHyphen) {
      if (*count == 0) return WordRead::Keep;
      *markAt = WORD(at + 1);
      return WordRead::ManualMark;
    }
    if (c < ' ') {
      at = StepOverCode(text, at, length);
      continue;
    }
    offsets[*count] = at;
    chars[(*count)++] = char(c);
    ++at;
  }
  offsets[*count] = at;
  return *count < kShortestHyphenated ? WordRead::Keep : WordRead::Ask;
}

}  // namespace

WORD HyphenateOverflow(RecordHandle paragraph, WORD wordStart, WORD wordEnd, int room, WORD* breakAt) {
  // The word is read in place (the formatter asks for every overflowing
  // word: no copy of the paragraph), and the paragraph let go before the
  // program is asked.
  ParagraphRecord* p = LockParagraph(paragraph);
  if (!p) return 0;
  char chars[kHyphenWordBytes + 1];
  WORD offsets[kHyphenWordBytes + 1];
  int count = 0;
  WORD markAt = 0;
  WordRead read = WordRead::Keep;
  if (BYTE* t = LockTextBlock(p)) {
    WORD length = WORD(std::min<unsigned>(p->length ? p->length - 1u : 0u, 0xFFFEu));
    read = ReadOverflowWord(t, length, wordStart, wordEnd, chars, offsets, &count, &markAt);
    UnlockTextBlock(p);
  }
  UnlockParagraph(paragraph, false);
  if (read == WordRead::ManualMark) {
    *breakAt = markAt;
    return kHyphenBreak;
  }
  if (read != WordRead::Ask) return 0;
  chars[count] = 0;
  // Characters that may stand before the break: from the average width of
  // a fixed-pitch face (bit 0x01 set means variable pitch), else the word.
  const TEXTMETRIC& m = Fonts.FormatMetrics;
  int roomChars = count;
  if (m.tmAveCharWidth > 0 && !(m.tmPitchAndFamily & 0x01)) roomChars = std::max(room / m.tmAveCharWidth - 1, 0);
  // Each break inside the word must come before the one before it, and a
  // break past the word leaves less room: the asking always ends.
  int last = count;
  for (int asks = 0; roomChars >= 1 && asks <= kHyphenWordBytes; ++asks) {
    WORD reply = RequestHyphenation(chars, count, roomChars);
    // No break, or one without a hyphen: the formatter breaks as it would.
    if (reply == 0 || (reply & 0x8000)) return 0;
    int n = reply & 0xFF;
    if (reply & 0x4000) --n;
    WORD kind = (reply & 0x0400) ? WORD(kHyphenBreak | kHyphenLetterToK)
                                 : (reply & 0x4000) ? WORD(kHyphenBreak | kHyphenRepeatLetter) : kHyphenBreak;
    if (n <= 0) return 0;
    if (n >= count) {
      roomChars = std::min(roomChars, count) - 1;
      continue;
    }
    if (n >= last) return 0;
    last = n;
    if (PieceWidth(chars, n, kind) <= room) {
      *breakAt = offsets[n];
      return kind;
    }
    roomChars = n - 1;
  }
  return 0;
}
