// Replacing a found match. The match is read before anything changes, so
// a paragraph that cannot take the result is left as it was; the toggles
// the match held are made up for at its start, so the text after it keeps
// its look; a replacement's own attributes are a closed pair around it.
#include "engine/replacetext.h"

#include <algorithm>
#include <vector>

#include "engine/changes.h"
#include "engine/codes.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/findpattern.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "engine/undo.h"
#include "platform/atoms.h"
#include "platform/strings.h"

namespace {

constexpr WORD kModifiedBothBytes = 0x0101;

// The toggle letters and the AttributeMask bit each sets, in the order
// codes are written.
constexpr struct {
  BYTE letter;
  WORD bit;
} kToggles[] = {{'!', 0x0004}, {'"', 0x0008}, {'#', 0x0010}, {'$', 0x0020}, {'%', 0x0200}, {'&', 0x0040},
                {'\'', 0x0080}, {'(', 0x4000}, {')', 0x0100}, {'+', 0x0800}, {',', 0x1000}, {'-', 0x2000}};

// The union comes to 0x7BFC, so masking with it drops 0x0001, 0x0002, 0x0400 and 0x8000, for which
// the table has no code. A toggle added to the table is taken in here without further change.
WORD ToggleBits() {
  WORD all = 0;
  for (const auto& t : kToggles) all |= t.bit;
  return all;
}

// Each toggle takes two bytes, the code byte and then the letter, with the kToggleOff bit set in
// the letter to switch off.
void AppendToggle(std::string* out, BYTE letter, bool on) {
  out->push_back(char(kToggleCode));
  out->push_back(char(on ? letter : BYTE(letter | kToggleOff)));
}

// Codes taking the toggle state from `from` to `to`.
std::string TogglesBetween(WORD from, WORD to) {
  std::string out;
  // Only differing bits cost bytes: going from 0x0004 to 0x0008 writes '!' off and then '"' on,
  // four bytes, while equal states give an empty string.
  for (const auto& t : kToggles)
    if ((from ^ to) & t.bit) AppendToggle(&out, t.letter, (to & t.bit) != 0);
  return out;
}

bool IsUpper(BYTE c) { return (c >= 'A' && c <= 'Z') || (c >= 192 && c <= 221); }
bool IsLetterOrDigit(BYTE c) { return IsFindWordChar(c); }

std::string Upper(std::string s) {
  for (char& c : s) c = AnsiUpperChar(c);
  return s;
}
std::string Lower(std::string s) {
  for (char& c : s) c = AnsiLowerChar(c);
  return s;
}

// Runs and single characters are kept apart because the replacement numbers them apart: its second
// run wildcard takes runs[1], however many single ones stand between.
struct Captures {
  std::vector<std::string> runs;
  std::vector<std::string> singles;
};

// Reads the cells the search left in Search.Cells, so their offsets must still belong to this
// text. The last cell is not examined as a wildcard. A run reaches to the next cell's offset, or
// to matchEnd if none follows: a run at 4 with the next cell at 9 covers bytes 4 to 8.
Captures CapturesOf(const BYTE* text, WORD length, WORD matchEnd) {
  Captures c;
  const auto& cells = Search.Cells;
  std::size_t n = cells.empty() ? 0 : cells.size() - 1;
  for (std::size_t i = 0; i < n; ++i) {
    if (cells[i].byte == kPatternRun) {
      WORD to = i + 1 < n ? cells[i + 1].offset : matchEnd;
      c.runs.push_back(VisibleText(text, length, cells[i].offset, to));
    } else if (cells[i].byte == kPatternOneChar) {
      WORD at = cells[i].offset;
      // A cell on the terminator still adds an entry, an empty one, so that later singles keep
      // their numbers.
      c.singles.push_back(at + 1 < length ? std::string(1, char(text[at])) : std::string());
    }
  }
  return c;
}

}  // namespace

// Copies characters from 32 up and tabs, leaving codes out. It stops before the terminator at
// length - 1 or at a zero byte, whichever comes first, so a range that runs too far is cut short.
std::string VisibleText(const BYTE* text, WORD length, WORD from, WORD to) {
  std::string out;
  WORD end = length ? WORD(length - 1) : 0;
  to = std::min(to, end);
  for (WORD a = from; a < to && text[a] != 0;) {
    BYTE b = text[a];
    if (b >= 32 || b == kTab) {
      out.push_back(char(b));
      ++a;
      continue;
    }
    // Moves on by at least one byte whatever StepOverCode returns, so the loop always ends.
    a = std::max<WORD>(WORD(a + 1), StepOverCode(text, a, length));
  }
  return out;
}

// The first letter or digit of the match and the character right after it decide the case. For the
// replacement "big dog", "cat" gives "big dog", "CAT" gives "BIG DOG" and "Cat" gives "Big Dog". A
// lone capital counts as the "Cat" case.
std::string AdaptReplacementCase(const std::string& replacement, const std::string& match) {
  std::size_t i = 0;
  while (i < match.size() && !IsLetterOrDigit(BYTE(match[i]))) ++i;
  if (i == match.size() || !IsUpper(BYTE(match[i]))) return Lower(replacement);
  bool second = i + 1 < match.size() && IsLetterOrDigit(BYTE(match[i + 1]));
  if (second && IsUpper(BYTE(match[i + 1]))) return Upper(replacement);
  std::string out = Lower(replacement);
  bool wordStart = true;
  for (char& c : out) {
    if (c == ' ') {
      wordStart = true;
      continue;
    }
    // Only a space starts a new word, so "well-known fact" becomes "Well-known Fact".
    if (wordStart) c = AnsiUpperChar(c);
    wordStart = false;
  }
  return out;
}

std::string BuildReplacement(const BYTE* text, WORD length, WORD matchStart, WORD matchEnd) {
  Captures captures = CapturesOf(text, length, matchEnd);
  std::size_t run = 0, single = 0;
  std::string out;
  for (const char* r = FindReplace.ReplaceText; *r; ++r) {
    BYTE b = BYTE(*r);
    if (b == kPatternRun) {
      // A wildcard with no capture left adds nothing.
      if (run < captures.runs.size()) out += captures.runs[run];
      ++run;
    } else if (b == kPatternOneChar) {
      if (single < captures.singles.size()) out += captures.singles[single];
      ++single;
    } else if (b == kPatternMark) {
      // Only a final mark: it splits the paragraph, it is no character.
      break;
    } else {
      out.push_back(char(b));
    }
  }
  // Case is adapted on the finished string, so captured text is changed along with the typed
  // replacement.
  if (!(FindReplace.Options & kReplaceExactCase))
    out = AdaptReplacementCase(out, VisibleText(text, length, matchStart, matchEnd));
  return out;
}

ReplaceResult ReplaceFoundText(const ReplaceRequest& request) {
  ReplaceResult result;
  RecordHandle h = request.paragraph;
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return result;
  BYTE* t = LockTextBlock(p);
  if (!t) {
    UnlockParagraph(h, false);
    return result;
  }
  const WORD length = p->length;
  // Counts on the paragraph holding at least its terminator, since length - 1 would wrap at zero.
  const WORD start = std::min<WORD>(request.matchStart, WORD(length - 1));
  // The terminator stays: a mark is matched, never deleted.
  const WORD end = std::clamp<WORD>(request.matchEnd, start, WORD(length - 1));
  // The result is a copy, so it outlives the unlocking of the text below.
  std::string replacement = BuildReplacement(t, length, start, request.matchEnd);
  UnlockTextBlock(p);
  UnlockParagraph(h, false);

  const bool findMark = FindReplace.Options & kFindEndsWithMark;
  const bool replaceMark = FindReplace.Options & kReplaceEndsWithMark;
  // Both states are read before the deletion, which takes the codes inside the match with it.
  const WORD before = AttributeStateAt(0, start, 0, h);
  const WORD after = AttributeStateAt(0, end, 0, h);
  RecordHandle next = NextParagraph(h);
  if (start == end && replacement.empty() && !findMark && !replaceMark) {
    result.status = ReplaceStatus::kUnchanged;
    result.paragraph = h;
    // One past the empty match, so that a search going on from here does not meet it again.
    result.offset = WORD(end + 1);
    return result;
  }

  // What goes in at the start: the state the text after the match had,
  // then the replacement inside its own attribute pair.
  std::string bytes = TogglesBetween(before & ToggleBits(), after & ToggleBits());
  WORD state = after & ToggleBits();
  WORD wanted = state;
  const WORD set = FindReplace.ReplaceAttributeSet & ToggleBits();
  // With state 0x0004 and set 0x0008, the exact option wants 0x0008, so the pair also switches '!'
  // off and back on; without it, 0x000C is wanted and only '"' is toggled.
  if (FindReplace.Options & kReplaceExactAttributes) wanted = set;
  wanted |= set;
  std::string open = TogglesBetween(state, wanted);
  std::string close = TogglesBetween(wanted, state);
  // With start 10, two bytes of made-up toggles, a two-byte opening and five characters, the text
  // runs from 14 to 19 and the search goes on at 21, after the closing code. An empty replacement
  // gets no pair.
  WORD textStart = WORD(start + bytes.size());
  if (!replacement.empty()) {
    textStart = WORD(textStart + open.size());
    bytes += open + replacement + close;
  }
  const WORD textEnd = WORD(textStart + replacement.size());

  // Worked out in DWORD so that the sum cannot wrap, and before the deletion, so that a refusal
  // changes nothing. Length 100, five bytes out and eleven in gives 106.
  DWORD resulting = DWORD(length) - (end - start) + bytes.size();
  if (resulting > kMaxParagraphLength) {
    // Told by the caller, once for a whole Replace All.
    result.status = ReplaceStatus::kTooLong;
    result.paragraph = h;
    result.offset = end;
    return result;
  }
  DeleteText(h, start, end, kKindText, request.undo, request.notify, true);
  if (!bytes.empty() &&
      !InsertText(h, start, reinterpret_cast<const BYTE*>(bytes.data()), WORD(bytes.size()), kKindText,
                  request.notify, true, request.undo)) {
    result.status = ReplaceStatus::kFailed;
    return result;
  }
  result.status = ReplaceStatus::kReplaced;
  result.insertedStart = textStart;
  result.insertedEnd = textEnd;
  result.paragraph = h;
  result.offset = WORD(start + bytes.size());

  if (findMark && replaceMark) {
    // The mark stays where it was: on after it.
    result.paragraph = next != kNoRecord ? next : h;
    result.offset = next != kNoRecord ? 0 : result.offset;
  } else if (replaceMark) {
    // Splits after the closing codes, so the replacement's pair stays whole in the first
    // paragraph.
    RecordHandle added = SplitParagraph(h, result.offset, request.undo, request.notify);
    if (added != kNoRecord) {
      result.paragraph = added;
      result.offset = 0;
    }
  } else if (findMark && next != kNoRecord) {
    WORD aLength = ParagraphLength(h), bLength = ParagraphLength(next);
    WORD codes = AttributeCodeBytes(h, WORD(aLength - 1));
    // Lengths are taken after the replacement, and one terminator is lost in the join: 40 and 30
    // with 2 code bytes give 71. A refusal leaves the replaced text in place.
    if (DWORD(aLength) + codes + bLength - 1 > kMaxParagraphLength) {
      // Refused: the search goes on in the next paragraph, so the same
      // mark is never matched again.
      result.status = ReplaceStatus::kJoinRefused;
      result.paragraph = next;
      result.offset = 0;
    } else {
      JoinParagraphs(h, next, request.notify, request.undo);
    }
  }
  return result;
}

// The style field holds either a style handle or an atom for a name FindStyle does not know, and
// kParaStyleAtom tells which, so flag and field must change together.
bool ReplaceParagraphStyle(RecordHandle h, const char* name, bool undo, bool notify) {
  if (!name[0] || (name[0] == '*' && !name[1])) return false;
  HLOCAL style = FindStyle(name);
  ATOM atom = style ? 0 : AddAtom(name);
  if (!style && !atom) return false;
  ParagraphRecord* p = LockParagraph(h);
  if (!p) {
    // The new atom has no owner yet and is given back.
    if (atom) DeleteAtom(atom);
    return false;
  }
  // Must come before the style is overwritten, as it passes the old value.
  if (undo) RecordUndo(kKindStyle, h, 0, h, 0, p->style);
  // The paragraph gives up its old atom. The new one was added first, so setting the same name
  // again does not drop the atom in between.
  if (p->flags & kParaStyleAtom) DeleteAtom(ATOM(p->style));
  if (style) {
    p->flags &= BYTE(~kParaStyleAtom);
    p->style = WORD(style);
  } else {
    p->flags |= kParaStyleAtom;
    p->style = WORD(atom);
  }
  UnlockParagraph(h, true);
  DocumentText.DocumentModified = kModifiedBothBytes;
  if (notify) NoteTextChange(h, 0, 0, true, kKindStyle, true, false);
  return true;
}
