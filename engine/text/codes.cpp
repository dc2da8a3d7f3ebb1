// Scanners of paragraph text: code lengths, caret stops, attribute state
// and the display text of codes.
#include "engine/codes.h"

#include <algorithm>
#include <cstring>

#include "engine/document.h"
#include "engine/fieldtext.h"
#include "engine/footnotes.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/shown.h"
#include "platform/strings.h"
#include "services/messages.h"

// Reads the codes embedded in paragraph text. CodeLength measures a code and StepOverCode moves
// past it; the caret, attribute and search scanners advance this way so that a code's contents are
// not taken for text. Font and spacing values gather in the shared CodeScan, where the Apply
// functions either set a value or merge it with earlier ones. Display texts go to
// CodeScan.CodeTextBuffer, which the next text overwrites. A text ends at a zero byte, which the
// paragraph length counts.
CodeScanState CodeScan{};

void ClearScannedFormat() {
  CodeScan.ScanFontFace[0] = 0;
  // For size and colour -1 means that no value was found, as an empty string does for the face.
  CodeScan.ScanFontSize = -1;
  CodeScan.ScanFontColor = -1;
  CodeScan.ScanSpacing = 0;
}

void MarkScannedFormatMixed() {
  // These values mean mixed: the Apply functions store the same ones when two codes disagree.
  CodeScan.ScanSpacing = -4;
  CodeScan.ScanFontFace[0] = char(255);
  CodeScan.ScanFontSize = -2;
  CodeScan.ScanFontColor = -2;
}

void ResetCodeScan() { CodeScan = CodeScanState{}; }

namespace {

struct ToggleBits {
  BYTE attribute;
  WORD mask;
  WORD run;
};
// An attribute has its own bit in each of two state words, read by AttributeMaskBit and
// RunStateBit. A number without a row, such as 42, yields 0, and toggling it changes nothing.
constexpr ToggleBits kToggles[] = {
    {33, 0x0004, 0x0001}, {34, 0x0008, 0x0002}, {35, 0x0010, 0x0004}, {36, 0x0020, 0x0008},
    {37, 0x0200, 0x0080}, {38, 0x0040, 0x0100}, {39, 0x0080, 0x0200}, {40, 0x4000, 0x0020},
    {41, 0x0100, 0x0040}, {43, 0x0800, 0x0010}, {44, 0x1000, 0x0400}, {45, 0x2000, 0x0800},
};

constexpr WORD kFieldCodeBytes = 5;
constexpr WORD kToggleCodeBytes = 2;
constexpr WORD kDataCodeHeader = 4;

// The sum arrives as a DWORD because a WORD would wrap: 65000 + 1000 would become 464 instead of
// being cut to length.
WORD Clamp(DWORD end, WORD length) { return WORD(std::min<DWORD>(end, length)); }

// The low byte comes first: 0x34 0x12 gives 0x1234.
WORD Word(const BYTE* p) { return WORD(p[0] | (p[1] << 8)); }

// Copies text into CodeScan.CodeTextBuffer, cut to what it holds.
WORD PutCodeText(const char* text, size_t n) {
  n = std::min<size_t>(n, kCodeTextBytes - 1);
  std::memcpy(CodeScan.CodeTextBuffer, text, n);
  CodeScan.CodeTextBuffer[n] = 0;
  return WORD(n);
}

// Texts of the string table, loaded when first shown.
struct CodeStringState {
  char FrameText[32] = "";
  char PageBreakText[32] = "";
};
CodeStringState CodeStrings{};

const char* CachedString(char (&copy)[32], WORD id) {
  // An empty copy counts as not loaded, so a load that brings nothing is tried again next time.
  if (!copy[0]) LoadResString(id, copy, sizeof copy);
  return copy;
}

// The contents of a font-change code: "size,<family+32>face,r,g,b", any
// part left out.
struct FontCodeValues {
  short size = -1;
  BYTE family = 0;
  char face[32] = "";
  LONG color = -1;
};

// "24,BRoman,255,0,0" gives size 24, family 34 ('B' is 66, less 32), face "Roman" and colour
// 0x0000FF. A part left out keeps its default, which the scanners read as no value.
FontCodeValues ParseFontContents(const BYTE* text, WORD from, WORD to) {
  FontCodeValues v;
  std::string_view s(reinterpret_cast<const char*>(text + from), to - from);
  size_t comma = s.find(',');
  std::string_view size = s.substr(0, comma);
  if (!size.empty()) {
    // The view has no terminator of its own, so the digits are copied into a zeroed buffer for
    // ParseDecimal.
    char buf[8] = {};
    size.copy(buf, std::min<size_t>(size.size(), 7));
    v.size = ParseDecimal(buf);
  }
  if (comma == std::string_view::npos) return v;
  s.remove_prefix(comma + 1);
  comma = s.find(',');
  std::string_view face = s.substr(0, comma);
  if (!face.empty()) {
    v.family = BYTE(face[0] - 32);
    face.remove_prefix(1);
    face.copy(v.face, std::min<size_t>(face.size(), sizeof v.face - 1));
  }
  if (comma == std::string_view::npos) return v;
  s.remove_prefix(comma + 1);
  if (s.empty()) return v;
  char buf[16] = {};
  s.copy(buf, std::min<size_t>(s.size(), 15));
  const char* p = buf;
  LONG r = ParseDecimalAdvance(&p);
  if (*p == ',') ++p;
  LONG g = ParseDecimalAdvance(&p);
  if (*p == ',') ++p;
  LONG b = ParseDecimalAdvance(&p);
  // Red is the low byte. Missing green or blue parts parse as 0, so "255" alone is pure red.
  v.color = (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
  return v;
}

}  // namespace

WORD AttributeMaskBit(BYTE attribute) {
  for (auto& t : kToggles)
    if (t.attribute == attribute) return t.mask;
  return 0;
}

WORD RunStateBit(BYTE attribute) {
  for (auto& t : kToggles)
    if (t.attribute == attribute) return t.run;
  return 0;
}

// Counts both brackets and anything nested between them: an opening byte, two plain bytes and a
// closing byte give 4. Without a closing byte the code runs to the zero or to length.
WORD BracketCodeLength(const BYTE* text, WORD at, WORD length) {
  if (at >= length || text[at] != kBracketOpen) return 0;
  WORD i = at;
  int level = 0;
  while (i < length && text[i] != 0) {
    BYTE b = text[i];
    if (b == kBracketOpen) {
      ++level;
      ++i;
    } else if (b == kBracketClose) {
      ++i;
      if (--level == 0) break;
    } else if (b == kToggleCode || b == kFieldCode || b == kDataCode) {
      // Other codes inside are stepped over whole, as their contents may hold bytes that look like
      // brackets.
      i = Clamp(DWORD(i) + CodeLength(text, i, length), length);
    } else {
      ++i;
    }
  }
  // An 'M' code directly followed by an empty ESC 'M' 28 counts as one.
  if (at + 1 < length && text[at + 1] == 'M' && i + 2 < length && text[i] == kBracketOpen &&
      text[i + 1] == 'M' && text[i + 2] == kBracketClose)
    i = WORD(i + 3);
  return WORD(i - at);
}

// A data code carries its content size in its third and fourth bytes: a size of 6 makes 10 bytes
// with the header. Bytes that start no code count 1.
WORD CodeLength(const BYTE* text, WORD at, WORD length) {
  if (at >= length) return 0;
  DWORD n = 1;
  switch (text[at]) {
    case kToggleCode: n = kToggleCodeBytes; break;
    case kFieldCode: n = kFieldCodeBytes; break;
    case kDataCode:
      n = at + 3 < length ? DWORD(kDataCodeHeader) + Word(text + at + 2) : kDataCodeHeader;
      break;
    case kBracketOpen: n = BracketCodeLength(text, at, length); break;
    default: break;
  }
  // A code cut off by the text's end stops at the terminator.
  return WORD(std::min<DWORD>(n, DWORD(length - 1 > at ? length - 1 - at : 1)));
}

// Moves at least one byte, except on the zero or at the end, where it returns the offset
// unchanged. Loops built on it must test for both themselves or they would not finish.
WORD StepOverCode(const BYTE* text, WORD at, WORD length) {
  if (at >= length || text[at] == 0) return at;
  return Clamp(DWORD(at) + std::max<WORD>(1, CodeLength(text, at, length)), length);
}

// Takes a pointer to the letter, not to the code byte, and reads up to three bytes beyond it, so
// the whole field code must be present. Letters outside the switch return 0 and leave the buffer
// alone.
WORD FieldCodeText(const BYTE* letter) {
  char buf[64];
  switch (letter[0]) {
    case 'A': {
      const char* s = CachedString(CodeStrings.FrameText, 25);
      return PutCodeText(s, std::strlen(s));
    }
    case 'p': {
      const char* s = CachedString(CodeStrings.PageBreakText, 23);
      return PutCodeText(s, std::strlen(s));
    }
    case 'D': return PutCodeText(buf, FormatCurrentDate(letter[1], buf, sizeof buf));
    case 'r': return PutCodeText(buf, FormatSavedDate(letter[1], buf, sizeof buf));
    case 'F': {
      WORD number = GetFootnoteNumber(Word(letter + 2));
      if (number == 0) return PutCodeText("", 0);
      int n = wsprintf(buf, "%lu", static_cast<unsigned long>(FootnoteReferenceNumber(number, 0)));
      return PutCodeText(buf, size_t(n));
    }
    default: return 0;
  }
}

// The contents "13,7,A-" give style '1', first 3, second 7 and prefix "A-"; the first character is
// the style even if it is a digit.
void ParsePageNumberField(const BYTE* text, WORD at, WORD length, BYTE* style, WORD* first,
                          WORD* second, char* prefix, int prefixSize) {
  WORD end = Clamp(DWORD(at) + BracketCodeLength(text, at, length), length);
  WORD i = WORD(at + 2);
  *style = i < end ? text[i++] : '1';
  WORD* numbers[2] = {first, second};
  for (WORD* number : numbers) {
    // A number past the limit (40 digits in a damaged file) is no setting.
    DWORD v = 0;
    while (i < end && text[i] >= '0' && text[i] <= '9') {
      // Holding the value one above the limit keeps further digits from wrapping it back into the
      // valid range.
      v = std::min<DWORD>(v * 10 + DWORD(text[i++] - '0'), kPageFieldValueLimit + 1);
    }
    *number = v > kPageFieldValueLimit ? WORD(0) : WORD(v);
    // Stepping over the closing byte puts i at the end, so parts after it come out as 0 or empty.
    if (i < end && (text[i] == ',' || text[i] == kBracketClose)) ++i;
  }
  int n = 0;
  while (i < end && text[i] != kBracketClose && text[i] != 0 && n < prefixSize - 1)
    prefix[n++] = char(text[i++]);
  prefix[n] = 0;
}

// Returns the number of characters shown; 0 means the code shows nothing, which SkipToCaretStop
// takes as no place for the caret. codeLength may be null and is filled in even when there is no
// text.
WORD BracketCodeText(const BYTE* text, WORD at, WORD length, WORD* codeLength) {
  WORD n = BracketCodeLength(text, at, length);
  if (codeLength) *codeLength = n;
  if (n < 2) return 0;
  BYTE letter = text[at + 1];
  if (letter == 'M') {
    // During a merge the name is not shown as a placeholder.
    if (Shown.MergeActive) return 0;
    // The name runs to the first closing byte; the buffer bounds it.
    WORD end = WORD(at + 2);
    while (end < at + n && text[end] != kBracketClose && text[end] != 0) ++end;
    if (end == at + 2) return 0;
    char buf[kCodeTextBytes + 2];
    size_t len = 0;
    buf[len++] = '<';
    for (WORD i = WORD(at + 2); i < end && len < kCodeTextBytes - 2; ++i) buf[len++] = char(text[i]);
    buf[len++] = '>';
    return PutCodeText(buf, len);
  }
  if (letter == 'P') {
    if (Shown.DraftViewActive) return PutCodeText("#", 1);
    BYTE style;
    WORD first, second;
    char prefix[kCodeTextBytes];
    ParsePageNumberField(text, at, length, &style, &first, &second, prefix, sizeof prefix);
    char buf[kCodeTextBytes + 64];
    WORD len = FormatPageNumber(style, prefix, buf, sizeof buf, first, second, Shown.ShownPageNumber);
    return PutCodeText(buf, len);
  }
  return 0;
}

// Returns a itself if it is a stop, otherwise the next one, or kNoOffset. The terminator counts as
// a stop; codes that show nothing and other control bytes do not.
WORD SkipToCaretStop(const BYTE* text, const ParagraphRecord* para, WORD a) {
  WORD length = para->length;
  while (a < length) {
    BYTE b = text[a];
    if (b == kToggleCode || b == kDataCode) {
      a = StepOverCode(text, a, length);
    } else if (b == kFieldCode) {
      BYTE l = a + 1 < length ? text[a + 1] : 0;
      // The same letters for which FieldCodeText has a text; the two lists have to agree.
      if (l == 'A' || l == 'D' || l == 'F' || l == 'p' || l == 'r') return a;
      a = StepOverCode(text, a, length);
    } else if (b == kBracketOpen) {
      WORD n = 0;
      // The test builds the text itself, so scanning over bracket codes can overwrite
      // CodeScan.CodeTextBuffer.
      if (BracketCodeText(text, a, length, &n) > 0) return a;
      a = StepOverCode(text, a, length);
    } else if (b == 0 || b == kTab || b == kLineBreak || b >= 32) {
      return a;
    } else {
      ++a;
    }
  }
  return kNoOffset;
}

// The first skip settles which stop the offset belongs to, the second finds the one behind it. On
// the terminator there is no next stop.
WORD NextCaretStop(const BYTE* text, const ParagraphRecord* para, WORD at) {
  WORD a = SkipToCaretStop(text, para, at);
  if (a == kNoOffset || text[a] == 0) return kNoOffset;
  return SkipToCaretStop(text, para, StepOverCode(text, a, para->length));
}

WORD DisplayLineStartOffset(RecordHandle, WORD) {
  // No formatted lines or draft rows are known to the engine alone.
  return 0;
}

// Code lengths can only be read forwards, so this walks from a start up to at and keeps the last
// stop before it: in plain "abc" with at 2 it passes 0 and 1 and returns 1. A nonzero scanStart
// must be the start of a character or code.
WORD PrevCaretStop(const BYTE* text, const ParagraphRecord* para, RecordHandle h, WORD at,
                   WORD scanStart) {
  WORD length = para->length;
  WORD s = scanStart;
  // A start of 0 or one behind at is no use and is replaced by the start of the display line.
  if (s == 0 || s > at) s = DisplayLineStartOffset(h, at);
  if (s < length && text[s] < 32) s = SkipToCaretStop(text, para, s);
  if (s == kNoOffset || s + 1 >= length) return kNoOffset;
  WORD result = s >= at ? kNoOffset : s;
  while (true) {
    s = SkipToCaretStop(text, para, StepOverCode(text, s, length));
    if (s == kNoOffset || s >= at || s + 1 >= length) return result;
    result = s;
  }
}

WORD ParagraphStartOffset(RecordHandle h) {
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return 0;
  // The terminator's offset serves when the text cannot be locked.
  WORD result = WORD(p->length - 1);
  if (BYTE* t = LockTextBlock(p)) {
    WORD a = SkipToCaretStop(t, p, 0);
    if (a != kNoOffset) result = a;
    UnlockTextBlock(p);
  }
  UnlockParagraph(h, false);
  return result;
}

WORD CaretStopAtOrAfter(RecordHandle h, WORD at) {
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return at;
  WORD result = at;
  if (BYTE* t = LockTextBlock(p)) {
    WORD s = SkipToCaretStop(t, p, at);
    result = s == kNoOffset ? WORD(p->length - 1) : s;
    UnlockTextBlock(p);
  }
  UnlockParagraph(h, false);
  return result;
}

// The low seven bits name the attribute and kToggleOff clears it. The result tells whether the
// mask changed, so switching on what is already on gives FALSE.
BOOL ApplyAttributeToggle(BYTE x, WORD* mask) {
  WORD bit = AttributeMaskBit(BYTE(x & 0x7F));
  WORD before = *mask;
  if (x & kToggleOff)
    *mask &= WORD(~bit);
  else
    *mask |= bit;
  return *mask != before;
}

// With first the value is set, otherwise it is merged: spacing 3 followed by 5 becomes -4. The
// caller must make sure that all five bytes of the code are there.
void ApplyOverstrikeOrSpacing(const BYTE* code, WORD* mask, bool first) {
  BYTE letter = code[1];
  bool on = code[2] == '+';
  if (letter == 'O') {
    if (on) {
      *mask |= kMaskOverstrike;
      CodeScan.ScanOverstrikeChar = code[3];
    } else {
      *mask &= WORD(~kMaskOverstrike);
    }
  } else if (letter == 'S') {
    if (on) {
      *mask |= kMaskSpacing;
      short value = short(Word(code + 3));
      if (first || CodeScan.ScanSpacing == 0)
        CodeScan.ScanSpacing = value;
      else if (CodeScan.ScanSpacing != value)
        CodeScan.ScanSpacing = -4;
    } else {
      *mask &= WORD(~kMaskSpacing);
      if (first)
        CodeScan.ScanSpacing = 0;
      else if (CodeScan.ScanSpacing != 0)
        CodeScan.ScanSpacing = -4;
    }
  }
}

void ApplyFontCode(const BYTE* text, WORD at, WORD length, WORD* mask, bool first) {
  WORD n = BracketCodeLength(text, at, length);
  if (n < 2 || text[at + 1] != 'f') return;
  WORD from = WORD(at + 2);
  WORD to = WORD(at + n);
  if (to > from && text[to - 1] == kBracketClose) --to;
  // A font code without contents ends the font.
  if (to <= from) {
    *mask &= WORD(~kMaskFont);
    if (first) {
      CodeScan.ScanFontSize = -1;
      CodeScan.ScanFontFace[0] = 0;
      CodeScan.ScanFontColor = -1;
    } else {
      // In a merge, a value found earlier and none now is mixed, while no value both times stays
      // no value.
      if (CodeScan.ScanFontSize != -1) CodeScan.ScanFontSize = -2;
      if (CodeScan.ScanFontFace[0]) CodeScan.ScanFontFace[0] = char(255);
      if (CodeScan.ScanFontColor != -1) CodeScan.ScanFontColor = -2;
    }
    return;
  }
  *mask |= kMaskFont;
  FontCodeValues v = ParseFontContents(text, from, to);
  if (first) {
    CodeScan.ScanFontSize = v.size;
    CodeScan.ScanFontFamily = v.family;
    lstrcpyn(CodeScan.ScanFontFace, v.face, sizeof CodeScan.ScanFontFace);
    CodeScan.ScanFontColor = v.color;
    return;
  }
  // A size not yet known takes the new one; 12 followed by 14 becomes -2. Face and colour merge
  // alike.
  if (CodeScan.ScanFontSize == -1)
    CodeScan.ScanFontSize = v.size;
  else if (CodeScan.ScanFontSize != v.size)
    CodeScan.ScanFontSize = -2;
  if (!CodeScan.ScanFontFace[0]) {
    lstrcpyn(CodeScan.ScanFontFace, v.face, sizeof CodeScan.ScanFontFace);
    CodeScan.ScanFontFamily = v.family;
  } else if (std::strcmp(CodeScan.ScanFontFace, v.face) != 0) {
    CodeScan.ScanFontFace[0] = char(255);
  }
  if (CodeScan.ScanFontColor == -1)
    CodeScan.ScanFontColor = v.color;
  else if (CodeScan.ScanFontColor != v.color)
    CodeScan.ScanFontColor = -2;
}

// Starts from initial and applies the codes in the next count bytes. Each is applied with first
// set, so CodeScan ends with the values last in force rather than a mixture. A paragraph that
// cannot be locked gives 0, not initial.
WORD AttributeStateAt(WORD initial, int count, WORD start, RecordHandle h) {
  if (h == kNoRecord) return 0;
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return 0;
  WORD mask = initial;
  BYTE* t = LockTextBlock(p);
  if (t) {
    WORD length = p->length;
    WORD a = start;
    while (count > 0 && a < length && t[a] != 0) {
      BYTE b = t[a];
      if (b == kToggleCode && a + 1 < length) {
        ApplyAttributeToggle(t[a + 1], &mask);
      } else if (b == kFieldCode && a + 4 < length && (t[a + 1] == 'O' || t[a + 1] == 'S')) {
        ApplyOverstrikeOrSpacing(t + a, &mask, true);
      } else if (b == kBracketOpen && a + 1 < length && t[a + 1] == 'f') {
        ApplyFontCode(t, a, length, &mask, true);
      }
      WORD next = StepOverCode(t, a, length);
      // A code is applied whole even if count ends inside it: with 3 left, a five-byte code brings
      // count to -2 and stops the loop.
      count -= next - a;
      a = next;
    }
    UnlockTextBlock(p);
  }
  UnlockParagraph(h, false);
  return mask;
}

WORD FindRulerCode(RecordHandle h) {
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return kNoOffset;
  WORD result = kNoOffset;
  // The scan relies on UpdateSpecialCodeFlag having set the flag; with it clear the answer is
  // kNoOffset without a look at the text.
  if (p->flags & kParaSpecialCodes) {
    if (BYTE* t = LockTextBlock(p)) {
      for (WORD a = 0; a < p->length && t[a] != 0; a = StepOverCode(t, a, p->length))
        if (t[a] == kDataCode && a + 1 < p->length && t[a + 1] == 'R') {
          result = a;
          break;
        }
      UnlockTextBlock(p);
    }
  }
  UnlockParagraph(h, false);
  return result;
}

// Finds c1 or c2 only outside bracket codes. The match is tested before codes are stepped over, so
// a code byte can itself be searched for.
WORD FindTextChar(const BYTE* text, WORD at, WORD length, BYTE c1, BYTE c2) {
  int level = 0;
  while (at < length && text[at] != 0) {
    BYTE b = text[at];
    if (level == 0 && (b == c1 || b == c2)) return at;
    if (b == kBracketOpen) {
      ++level;
      ++at;
    } else if (b == kBracketClose) {
      // A stray closing byte must not push the level below 0, or later text would never match.
      if (level > 0) --level;
      ++at;
    } else if (b == kToggleCode || b == kFieldCode || b == kDataCode) {
      at = StepOverCode(text, at, length);
    } else {
      ++at;
    }
  }
  return kNoOffset;
}

// Returns how many bytes remain from the second byte of the pair to the end, not an index: a pair
// at 3 in 10 bytes gives 6. A match gives at least 1, so 0 can mean none.
WORD FindBytePair(const BYTE* buffer, WORD count, BYTE first, BYTE second) {
  for (WORD i = 0; i + 1 < count; ++i)
    if (buffer[i] == first && buffer[i + 1] == second) return WORD(count - i - 1);
  return 0;
}

// Leaves *s on the first byte after the number so that a list can be read part by part. Without
// digits the value is 0, yet blanks and a sign are still passed.
short ParseDecimalAdvance(const char** s) {
  const char* p = *s;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int v = 0;
  while (*p >= '0' && *p <= '9') v = (v * 10 + (*p++ - '0')) & 0xFFFF;
  *s = p;
  // The value wraps to 16 bits instead of stopping at a limit: "40000" gives -25536 and "70000"
  // gives 4464.
  return short(negative ? -v : v);
}

short ParseDecimal(const char* s) { return ParseDecimalAdvance(&s); }
