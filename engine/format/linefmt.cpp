// The line formatter: breaks a paragraph's text into lines with the widths
// of the formatting device, and maps x positions in a line to offsets.
//
// FormatLine builds one line. The line record says where it starts (its
// paragraph and offset); the caller gives the run state in force there
// (character attributes, font code, line spacing: the style's for a first
// line, else the end state of the line before) and the width in twips. x
// starts at the style's indent (all lines plus first or rest); an indent
// that leaves no room gives an empty line. A first line whose style has a
// notation starts past the notation, and with a tab after the notation
// goes on at the next stop (StartLine). A cursor (offset, x, run state,
// the tallest font met) then walks the text piece by piece (ScanLine:
// TakeBlanks, TakeTab, TakeCode, TakeWord). Words (bytes from 32 up to
// the next blank or control byte) are measured whole, from the font
// cache's widths or with one device call; blanks one at a time. With pair
// kerning on, each piece is measured together with the character before it.
//
// Break chances are the places after blanks, after a tab, and before a
// frame anchor that is not the line's first content. At each the cursor
// and the open tab segment are saved (a Snapshot); a word that overflows
// restores the last one, which drops any segment opened after it. One
// blank after a word, or two after a sentence end, are held back: they
// are measured and the line goes on, but when the line breaks there they
// belong to the line (its length counts them) without being shown or
// measured, and the line is flagged with one or two hidden spaces. Other
// runs of blanks are shown, one break chance after each; a blank that does
// not fit breaks the line before it. Blanks at a line's start are kept.
//
// Each tab closes the open segment (its text width and blank count) and
// opens the next at the stop right of x: the hanging indent on a first
// line, else the column's stops or the paragraph's inline ruler. A stop is
// left, right, center or decimal (kTabKind*), with a leader. A left tab
// moves x to the stop. The others leave the segment pending: its text is
// measured from the stop, and when it ends (next tab or line end) the
// segment is moved so its text ends at the stop (right), centres on it
// (center, kept inside the line) or has its decimal point there (decimal:
// the point is the separator of WIN.INI, a ')' or a '-' after digits). A
// tab with no stop within the line ends the line and belongs to it.
//
// A word that overflows goes to the hyphenation hook when one is set, the
// style hyphenates, the gap the last break chance leaves is at least the
// hyphenation zone (or there is none) and it would not make a third
// hyphenated line in a row where the language forbids that. The hook
// answers a break offset and flags (repeat the next letter, last letter
// to k); the piece with its hyphen must fit, and the line ends hyphenated.
// A word that fits no line (no break chance before it) is cut after the
// last character that fits; when not even one fits the line is empty, not
// a first line, and page flow moves on to the next rectangle.
//
// Codes are applied as met: toggles and font codes change the run state,
// field and bracket codes measure the text they show, a footnote reference
// its number; a page-break or line-break code ends the line and belongs to
// it. The record returned holds the line's length, its segments (start,
// x, format width, blank count, alignment, leader; display widths not yet
// measured), height and descent after the line spacing (a frame anchor
// alone: the frame's), the end state the next line starts with, the inline
// ruler and footnote references met, and the flags: hidden spaces, hyphen
// and letter changes, page or line break, last of paragraph, decorations,
// plain (no code, tab or optional hyphen met, not hyphenated, no word
// underline or overstrike at its end). docs/formatter.md has the decisions.
#include "engine/linefmt.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/changes.h"
#include "engine/charfont.h"
#include "engine/codes.h"
#include "engine/fontcache.h"
#include "engine/footnotes.h"
#include "engine/linerec.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "engine/dcwrap.h"
#include "engine/formatdev.h"

HyphenateProc HyphenateOverflowWord = nullptr;
ParagraphNumberProc ParagraphNumberOf = nullptr;
FormatComposerHooks FormatComposer;
LineFormatState LineFormat{};

void ResetLineFormat() { LineFormat = LineFormatState{}; }

namespace {

// The formatter's plain-line marker in a RunState's attribute word.
constexpr WORD kPlainMarker = 0x8000;
// Spacing of an ended spacing code: the style's returns at the next line.
constexpr WORD kSpacingEnded = 0x2000;
constexpr WORD kCaseBits = kRunUppercase | kRunSmallCaps | kRunLowercase | kRunInitialCaps;
// Toggles whose off state falls back to the style's own.
constexpr WORD kStyleFallbackBits = kRunBold | kRunItalic | kRunUnderline | kRunWordUnderline | kRunDoubleUnderline;
constexpr int kGatherBytes = 128;
constexpr int kRightEdgeSnap = 280;

enum class LineEnd { Paragraph, Wrapped, Hyphenated, LineBreak, PageBreak, Tab };

const StyleRecord* StyleOf(HLOCAL style) { return style ? Rec<StyleRecord>(style) : nullptr; }

// The text of one paragraph while a line is scanned.
struct Source {
  RecordHandle handle;
  ParagraphRecord* para;
  const BYTE* text;
  WORD length;  // with the terminating 0
  HLOCAL style;
};

struct Source OpenSource(RecordHandle h) {
  Source s{h, nullptr, nullptr, 0, 0};
  s.para = LockParagraph(h);
  if (!s.para) return s;
  s.text = LockTextBlock(s.para);
  s.length = s.para->length;
  s.style = ParagraphStyle(h);
  return s;
}

// The first byte below 32 (a code, a tab, a line break) from from on,
// or to: eight bytes at a time, as long stretches of plain text are the
// rule and line starts are found by walking the paragraph.
WORD NextControlByte(const BYTE* text, WORD from, WORD to) {
  constexpr std::uint64_t kHigh3 = 0xE0E0E0E0E0E0E0E0ull, kOnes = 0x0101010101010101ull, kTops = 0x8080808080808080ull;
  WORD at = from;
  while (at + 8 <= to) {
    std::uint64_t w;
    std::memcpy(&w, text + at, sizeof w);
    // A byte below 32 is one whose top three bits are clear: a zero byte
    // of w & kHigh3.
    std::uint64_t v = w & kHigh3;
    if ((v - kOnes) & ~v & kTops) break;
    at = WORD(at + 8);
  }
  while (at < to && text[at] >= 32) ++at;
  return at;
}

void CloseSource(Source& s) {
  if (s.para) {
    if (s.text) UnlockTextBlock(s.para);
    UnlockParagraph(s.handle, false);
  }
  s.para = nullptr;
  s.text = nullptr;
}

// The measuring cursor: position, x, the character state, and the tallest
// font met.
struct Cursor {
  WORD pos = 0;
  int x = 0;
  RunState run{};
  bool fontDirty = true;
  int height = 0;
  int descent = 0;
  RecordHandle ruler = kNoRecord;
  int footnotes = 0;
  WORD footnoteBase = 0;  // the number of the last footnote referenced before the line
  bool anchor = false;
  bool decorations = false;
  bool sentenceEnd = false;  // the last character was a sentence end (or closer after one)
  // The character measured last in the same font and segment: with pair
  // kerning on, a piece is measured together with it, so that the pair
  // across a blank kerns as the printer sets it.
  int prevChar = -1;
};

BYTE DecimalSeparator() {
  static char sep = 0;
  if (!sep) {
    char buf[4];
    GetProfileString("intl", "sDecimal", ".", buf, sizeof buf);
    sep = buf[0] ? buf[0] : '.';
  }
  return BYTE(sep);
}

void RealiseFont(Cursor& cursor, const Source& src, bool fullSize = false) {
  RunState r = cursor.run;
  r.attributes &= WORD(~kPlainMarker);
  if (fullSize) r.attributes &= WORD(~kRunSmallCaps);
  SelectFormatFont(&r, src.handle, nullptr, src.style);
  cursor.height = std::max(cursor.height, Fonts.FormatMetrics.tmExternalLeading + Fonts.FormatMetrics.tmHeight);
  cursor.descent = std::max(cursor.descent, int(Fonts.FormatMetrics.tmDescent));
  cursor.fontDirty = false;
  cursor.prevChar = -1;
}

bool CacheUsable(const Cursor& cursor) {
  return (Fonts.FontFlags & kFontCacheInUse) && !(Fonts.FontFlags & kFontKernOn) && !(cursor.run.attributes & kCaseBits) &&
         CurrentWidthTable() != nullptr;
}

// Width of plain characters on the formatting device in the cursor's
// font: summed from the cached widths where they apply, else measured
// with one call after the display case conversion.
int MeasurePlain(Cursor& cursor, const Source& src, const BYTE* chars, int n, bool atWordStart) {
  if (n <= 0) return 0;
  if (cursor.fontDirty) RealiseFont(cursor, src);
  if (CacheUsable(cursor)) {
    WORD* widths = CurrentWidthTable();
    int sum = 0;
    for (int i = 0; i < n; ++i) sum += widths[chars[i]] ? widths[chars[i]] : MeasureCharWidth(chars[i]);
    cursor.prevChar = chars[n - 1];
    return sum;
  }
  int total = 0;
  char buf[kGatherBytes];
  for (int done = 0; done < n;) {
    int k = std::min(n - done, kGatherBytes);
    std::memcpy(buf, chars + done, std::size_t(k));
    WORD bits = cursor.run.attributes & kCaseBits;
    if (bits & kRunSmallCaps) {
      // Lower-case letters and spaces show reduced, the rest full size.
      int i = 0;
      while (i < k) {
        bool reduced = IsCharLower(buf[i]) || buf[i] == ' ';
        int j = i;
        while (j < k && (IsCharLower(buf[j]) || buf[j] == ' ') == reduced) ++j;
        ConvertCaseForDisplay(buf + i, j - i, bits, false);
        if (!reduced) RealiseFont(cursor, src, true);
        total += TextRunWidth(FormatDevice.device, buf + i, j - i) - Fonts.FormatMetrics.tmOverhang;
        if (!reduced) RealiseFont(cursor, src);
        i = j;
      }
    } else {
      if (bits) ConvertCaseForDisplay(buf, k, bits, atWordStart && done == 0);
      if ((Fonts.FontFlags & kFontKernOn) && cursor.prevChar >= 0) {
        total += KernedRunWidth(BYTE(cursor.prevChar), buf, k);
      } else {
        total += TextRunWidth(FormatDevice.device, buf, k) - Fonts.FormatMetrics.tmOverhang;
      }
      cursor.prevChar = BYTE(buf[k - 1]);
    }
    done += k;
  }
  return std::max(total, 0);
}

WORD StyleBits(HLOCAL style) {
  const StyleRecord* s = StyleOf(style);
  return s ? WORD(s->attributes & ~kStyleFirstLineBold & kStyleRunAttributes) : 0;
}

// Applies the code at cursor.pos and steps over it. Returns the text it shows
// (dates, fields) in out/outLength, and whether it ends the line.
enum class CodeResult { Continue, PageBreak, Anchor, Footnote };

CodeResult ApplyInlineCode(Cursor& cursor, const Source& src, char* out, int* outLength) {
  *outLength = 0;
  const BYTE* t = src.text;
  WORD at = cursor.pos;
  BYTE b = t[at];
  WORD len = CodeLength(t, at, src.length);
  cursor.run.attributes &= WORD(~kPlainMarker);
  cursor.prevChar = -1;
  CodeResult result = CodeResult::Continue;
  if (b == kToggleCode && at + 1 < src.length) {
    BYTE x = t[at + 1];
    WORD bit = RunStateBit(BYTE(x & 0x7F));
    if (bit) {
      if (!(x & kToggleOff)) {
        if (bit & kCaseBits) cursor.run.attributes &= WORD(~kCaseBits);
        cursor.run.attributes |= bit;
        if (bit == kRunDoubleUnderline) cursor.decorations = true;
      } else {
        cursor.run.attributes &= WORD(~bit);
        WORD styleBits = StyleBits(src.style);
        if (bit & kStyleFallbackBits) cursor.run.attributes |= WORD(styleBits & bit);
        if ((bit & kCaseBits) && !(cursor.run.attributes & kCaseBits)) cursor.run.attributes |= WORD(styleBits & kCaseBits);
      }
      cursor.fontDirty = true;
    }
  } else if (b == kFieldCode && at + 4 < src.length) {
    BYTE letter = t[at + 1];
    switch (letter) {
      case 'A':
        cursor.anchor = true;
        result = CodeResult::Anchor;
        break;
      case 'D':
      case 'r': {
        WORD n = FieldCodeText(t + at + 1);
        std::memcpy(out, CodeScan.CodeTextBuffer, n);
        *outLength = n;
        break;
      }
      case 'F':
        ++cursor.footnotes;
        cursor.decorations = true;
        result = CodeResult::Footnote;
        break;
      case 'O':
        cursor.run.overstrike = t[at + 2] == '+' ? t[at + 3] : 0;
        break;
      case 'S':
        if (t[at + 2] == '+') {
          short v;
          std::memcpy(&v, t + at + 3, sizeof v);
          cursor.run.lineSpacing = v;
          cursor.run.attributes &= WORD(~kSpacingEnded);
        } else {
          cursor.run.attributes |= kSpacingEnded;
        }
        break;
      case 'p':
        result = CodeResult::PageBreak;
        break;
      default:
        break;
    }
  } else if (b == kDataCode && at + 3 < src.length) {
    if (t[at + 1] == 'R') {
      WORD n;
      std::memcpy(&n, t + at + 2, sizeof n);
      cursor.ruler = n ? src.handle : kNoRecord;
    }
  } else if (b == kBracketOpen && at + 1 < src.length) {
    if (t[at + 1] == 'f') {
      bool empty = at + 2 < src.length && t[at + 2] == kBracketClose;
      cursor.run.font = empty ? -1 : short(at + 2);
      cursor.fontDirty = true;
    } else {
      WORD codeLength = 0;
      WORD n = BracketCodeText(t, at, src.length, &codeLength);
      std::memcpy(out, CodeScan.CodeTextBuffer, n);
      *outLength = n;
    }
  }
  cursor.pos = WORD(at + (len ? len : 1));
  return result;
}

// The first segment's alignment, and a segment's after a tab.
BYTE ParagraphAlignment(const Source& src) {
  BYTE mode = src.para ? BYTE(src.para->state & kParaAlignMask) : 0;
  switch (mode) {
    case kParaAlignLeft: return kSegmentLeft;
    case kParaAlignRight: return kSegmentRight;
    case kParaAlignCenter: return kSegmentCenter;
    case kParaAlignJustified: return kSegmentJustified;
    default: break;
  }
  const StyleRecord* s = StyleOf(src.style);
  BYTE a = s ? s->alignment : kStyleAlignLeft;
  if (a & kStyleAlignJustify) return kSegmentJustified;
  if (a & kStyleAlignCenter) return kSegmentCenter;
  if (a & kStyleAlignRight) return kSegmentRight;
  return kSegmentLeft;
}

BYTE LeaderOf(WORD type) {
  switch (type & kTabLeaderMask) {
    case kTabLeaderHyphens: return kSegmentLeaderHyphens;
    case kTabLeaderDots: return kSegmentLeaderDots;
    case kTabLeaderUnderline: return kSegmentLeaderUnderline;
    default: return kSegmentNoLeader;
  }
}

int LeftIndent(const StyleRecord* s, bool first) {
  if (!s) return 0;
  return s->indentAll + (first ? s->indentFirst : s->indentRest);
}

// One line laid out: its segments, the break, its metrics.
struct Layout {
  LineRecord* line;
  const Source* src;
  int limit;
  TabSegment* seg;        // the open segment
  int segStart;           // x where the segment's text begins (before alignment)
  int segSpaces;
  int pendingType = 0;    // kTabKindRight, kTabKindCenter or kTabKindDecimal; 0 none
  int pendingStop = 0;
  int decimalDigits = 0;
};

// Aligns the open segment to its pending tab stop: right and decimal end
// at the stop; center centres on it, kept inside the limit.
void AlignPending(Layout& layout, Cursor& cursor) {
  if (!layout.pendingType) return;
  int a = layout.segStart, T = layout.pendingStop, w = cursor.x - a;
  int start = a;
  if (layout.pendingType == kTabKindRight || layout.pendingType == kTabKindDecimal) {
    if (cursor.x < T) start = T - w;
  } else if (layout.pendingType == kTabKindCenter) {
    start = T - w / 2;
    if (start + w > layout.limit) start = layout.limit - w;
    if (start < a || T - a < w / 2) start = a;
  }
  layout.seg->x = WORD(std::max(start, 0));
  cursor.x = layout.seg->x + w;
  layout.segStart = layout.seg->x;
  layout.pendingType = 0;
}

void CloseSegment(Layout& layout, const Cursor& cursor) {
  CloseTabSegment(layout.seg, cursor.x - layout.segStart, layout.segSpaces);
}

struct Snapshot {
  Cursor cursor;
  int segIndex = 0;
  TabSegment seg{};
  int segStart = 0, segSpaces = 0, pendingType = 0, pendingStop = 0, decimalDigits = 0;
  int hidden = 0;  // trailing spaces that are neither shown nor measured
  bool valid = false;
};

int SegmentIndex(const LineRecord* line, const TabSegment* s) {
  int i = 0;
  for (const TabSegment* t = &line->firstSegment; t; t = NextSegment(t), ++i)
    if (t == s) return i;
  return -1;
}

TabSegment* SegmentAt(LineRecord* line, int index) {
  TabSegment* t = &line->firstSegment;
  for (int i = 0; t && i < index; ++i) t = NextSegment(t);
  return t;
}

Snapshot Take(const Layout& layout, const Cursor& cursor, int hidden) {
  Snapshot s;
  s.cursor = cursor;
  s.segIndex = SegmentIndex(layout.line, layout.seg);
  s.seg = *layout.seg;
  s.segStart = layout.segStart;
  s.segSpaces = layout.segSpaces;
  s.pendingType = layout.pendingType;
  s.pendingStop = layout.pendingStop;
  s.decimalDigits = layout.decimalDigits;
  s.hidden = hidden;
  s.valid = true;
  return s;
}

void Restore(Layout& layout, Cursor& cursor, const Snapshot& s) {
  cursor = s.cursor;
  layout.seg = SegmentAt(layout.line, s.segIndex);
  // Segments opened after the break are dropped.
  HLOCAL drop = layout.seg->next;
  *layout.seg = s.seg;
  layout.seg->next = 0;
  while (drop) {
    auto* t = NearPtrAs<TabSegment>(drop);
    HLOCAL after = t ? t->next : 0;
    LocalFree(drop);
    drop = after;
  }
  layout.segStart = s.segStart;
  layout.segSpaces = s.segSpaces;
  layout.pendingType = s.pendingType;
  layout.pendingStop = s.pendingStop;
  layout.decimalDigits = s.decimalDigits;
  cursor.fontDirty = true;
}

// Is the alignment point of a decimal tab at pos?
bool IsDecimalStop(const Source& src, WORD pos, int digits) {
  WORD at = SkipToCaretStop(src.text, src.para, pos);
  if (at == kNoOffset || at >= src.length - 1) return true;
  BYTE ch = src.text[at];
  if (ch == DecimalSeparator() || ch == ')') return true;
  if (ch == '-' && digits > 0) return true;
  return false;
}

// A tab at cursor.pos: closes the segment and opens the next at the stop.
// False when no stop lies within the limit: the line ends there.
bool HandleTab(Layout& layout, Cursor& cursor, bool firstLine) {
  cursor.prevChar = -1;
  AlignPending(layout, cursor);
  CloseSegment(layout, cursor);
  int position = 0;
  WORD type = 0;
  const StyleRecord* s = StyleOf(layout.src->style);
  bool hanging =
      firstLine && s && (s->paragraphFlags & kStyleHangingIndent) && cursor.x < s->indentAll + s->indentRest;
  if (hanging) {
    position = s->indentAll + s->indentRest;
    type = kTabKindLeft;
  } else if (!FindTabStop(cursor.x, &position, &type, cursor.ruler) || position > layout.limit) {
    cursor.x = layout.limit;
    return false;
  }
  TabSegment* next = AppendTabSegment(layout.line);
  if (!next) {
    cursor.x = layout.limit;
    return false;
  }
  layout.seg = next;
  layout.seg->start = WORD(cursor.pos - layout.line->start);
  layout.seg->leader = LeaderOf(type);
  layout.segSpaces = 0;
  int kind = type & kTabKindBits;
  BYTE para = ParagraphAlignment(*layout.src);
  cursor.run.attributes &= WORD(~kPlainMarker);
  cursor.run.tabKind = BYTE(kind & kRunTabKindBits);
  if (kind == kTabKindLeft) {
    layout.seg->bits = BYTE(kSegmentInUse | (para == kSegmentJustified ? kSegmentJustified : kSegmentLeft));
    cursor.x = position;
  } else {
    layout.seg->bits = BYTE(kSegmentInUse | (kind == kTabKindCenter ? kSegmentCenter : kSegmentRight));
    layout.pendingType = kind;
    layout.pendingStop = position;
    if (kind == kTabKindDecimal) {
      layout.decimalDigits = 1;
      if (IsDecimalStop(*layout.src, cursor.pos, 0)) {
        // The point follows at once: a left tab at the stop.
        layout.pendingType = 0;
        cursor.x = position;
      }
    }
  }
  layout.seg->x = WORD(cursor.x);
  layout.segStart = cursor.x;
  return true;
}

// Measures a word character by character up to the limit (a word wider
// than the line). Nothing is taken when not even its first character fits:
// the line stays empty and page flow moves on to the next rectangle.
void BreakLongWord(Layout& layout, Cursor& cursor, WORD end) {
  const Source& src = *layout.src;
  WORD first = cursor.pos;
  while (cursor.pos < end) {
    int w = MeasurePlain(cursor, src, src.text + cursor.pos, 1, cursor.pos == first);
    if (cursor.x + w > layout.limit) break;
    cursor.x += w;
    ++cursor.pos;
  }
}

// The overflowing word handed to the hyphenation helper: only when one is
// connected, the style hyphenates, the last fitting break leaves a gap of
// at least the hyphenation zone (or there is none), and not as the third
// hyphenated line in a row for the languages that forbid it.
bool TryHyphenation(Layout& layout, Cursor& cursor, WORD wordEnd, const Snapshot& lastBreak, WORD* flags) {
  const Source& src = *layout.src;
  const StyleRecord* s = StyleOf(src.style);
  if (!HyphenateOverflowWord || !s || !(s->paragraphFlags & kStyleHyphenate)) return false;
  if (LineFormat.HyphenatedBefore >= 2 && Document.DocumentLanguage < 7) return false;
  int average = std::max<int>(Fonts.FormatMetrics.tmAveCharWidth, 1);
  if (Fonts.FormatMetrics.tmPitchAndFamily & 1) average = std::max(average * 2 / 3, 1);
  int gap = layout.limit - (lastBreak.valid ? lastBreak.cursor.x : layout.segStart);
  if (lastBreak.valid && gap / average < Document.HyphenationZone) return false;
  WORD breakAt = 0;
  WORD result = HyphenateOverflowWord(src.handle, cursor.pos, wordEnd, layout.limit - cursor.x, &breakAt);
  if (!result || breakAt <= cursor.pos || breakAt >= wordEnd) return false;
  // The piece with its hyphen (and the letter change) must fit.
  char piece[kGatherBytes + 2];
  int n = std::min<int>(breakAt - cursor.pos, kGatherBytes);
  std::memcpy(piece, src.text + cursor.pos, std::size_t(n));
  if (result & kHyphenRepeatLetter) piece[n++] = char(src.text[breakAt]);
  if ((result & kHyphenLetterToK) && n > 0) piece[n - 1] = IsCharUpper(piece[n - 1]) ? 'K' : 'k';
  piece[n++] = '-';
  int w = MeasurePlain(cursor, src, reinterpret_cast<const BYTE*>(piece), n, true);
  if (cursor.x + w > layout.limit) return false;
  cursor.x += w;
  cursor.pos = breakAt;
  cursor.run.attributes &= WORD(~kPlainMarker);
  *flags = result;
  return true;
}

// The number shown for footnote n (1-based in the footnote list).
// The number shown for footnote n (1-based in the footnote list); with
// numbering restarted on each page the footnotes of earlier pages do not
// count.
WORD ShownFootnoteNumber(WORD n) {
  bool restart = Document.FootnoteOptions & kFootnotesRestartEachPage;
  return WORD(FootnoteReferenceNumber(n, restart ? FormatComposer.footnotesOnEarlierPages() : 0));
}

// A footnote reference's number, measured in the notation of the style of
// its footnote's first paragraph; 0 for a footnote that does not exist.
int MeasureFootnoteNumber(WORD n) {
  RecordHandle* text = FootnoteStream(n);
  if (!text || *text == kNoRecord) return 0;
  HLOCAL style = ParagraphStyle(*text);
  const StyleRecord* s = StyleOf(style);
  if (!s || !s->notationText[0]) return 0;
  SelectNotationFont(style);
  bool glyph = false;
  return MeasureNotation(s->notationText, kNoRecord, style, ShownFootnoteNumber(n), &glyph);
}

// A line holding only a frame anchor is as high as the frame; a frame
// that the text wraps around, or that keeps text from its sides, stands
// wholly below the baseline.
void AnchorLineHeight(LineRecord* line, const FrameRecord& f) {
  int height = std::max(0, f.bottom - f.top);
  line->height = WORD(height);
  line->descent = WORD((f.flags & (kFrameWrapAround | kFrameNoTextBeside)) ? height : 0);
}

void ApplySpacing(LineRecord* line, int h, int d, short spacing) {
  int height = h, descent = d;
  switch (spacing) {
    case kLineSpacingSingle:
      break;
    case kLineSpacingOneAndHalf:
      height = h + h / 2;
      descent = d + h / 4;
      break;
    case kLineSpacingDouble:
      height = 2 * h;
      descent = d + h / 2;
      break;
    default:
      if (spacing > 0) {
        height = spacing;
        descent = spacing < h ? std::max(0, d - (h - spacing) / 2) : d + (spacing - h) / 2;
      }
      break;
  }
  line->height = WORD(height);
  line->descent = WORD(descent);
}

}  // namespace

void RunStateFromStyle(HLOCAL style, RunState* run) {
  const StyleRecord* s = StyleOf(style);
  *run = RunState{0, kLineSpacingSingle, -1, 0, 0};
  if (!s) return;
  run->attributes = WORD(s->attributes & kStyleRunAttributes);
  if (s->attributes & kStyleFirstLineBold) run->attributes |= kRunBold;
  if (s->spacingFlags & kSpacingSingle)
    run->lineSpacing = kLineSpacingSingle;
  else if (s->spacingFlags & kSpacingOneAndHalf)
    run->lineSpacing = kLineSpacingOneAndHalf;
  else if (s->spacingFlags & kSpacingDouble)
    run->lineSpacing = kLineSpacingDouble;
  else
    run->lineSpacing = s->customLineSpacing > 0 ? s->customLineSpacing : kLineSpacingSingle;
}

void SelectNotationFont(HLOCAL style) {
  const StyleRecord* s = StyleOf(style);
  RunState r;
  RunStateFromStyle(style, &r);
  if (s) r.attributes |= WORD(s->notationOptions & kRunFontBits);
  SelectFormatFont(&r, kNoRecord, nullptr, style);
}

int MeasureNotation(const char* notation, RecordHandle paragraph, HLOCAL style, WORD number, bool* glyph) {
  const StyleRecord* s = StyleOf(style);
  int a = Fonts.FormatMetrics.tmAscent;
  int width = 0;
  if (glyph) *glyph = false;
  int level = s ? s->numberingLevel : 0;
  char text[kGatherBytes];
  const BYTE* p = reinterpret_cast<const BYTE*>(notation);
  const BYTE* end = p + strnlen(notation, sizeof s->notationText);
  while (p < end) {
    if (*p >= 32) {
      int n = 0;
      while (p < end && *p >= 32 && n < kGatherBytes) text[n++] = char(*p++);
      width += TextRunWidth(FormatDevice.device, text, n) - Fonts.FormatMetrics.tmOverhang;
      continue;
    }
    BYTE code = *p++;
    if (code >= kNotationNumber) {
      WORD shown = number;
      if (paragraph != kNoRecord) shown = ParagraphNumberOf ? ParagraphNumberOf(paragraph, BYTE(level)) : 1;
      ++level;
      int n = wsprintf(text, "%u", unsigned(shown));
      width += TextRunWidth(FormatDevice.device, text, n) - Fonts.FormatMetrics.tmOverhang;
    } else if (code >= kNotationFirstGlyph && code <= kNotationLastGlyph) {
      if (glyph) *glyph = true;
      switch (code) {
        case 16: width += a / 4; break;
        case 18: width += a / 3; break;
        case 20: width += a; break;
        case 22:
        case 24: width += 3 * a / 4; break;
        case 25: width += Fonts.FormatMetrics.tmAveCharWidth; break;
        default: width += a / 2; break;
      }
    }
  }
  return std::max(width, 0);
}

int FindTabStop(int x, int* position, WORD* type, RecordHandle rulerParagraph) {
  // Stops count from the column's left bound, x from the rectangle's left.
  x += LineFormat.CurrentColumn.offset;
  // The inline ruler's stops when the paragraph holds one.
  if (rulerParagraph != kNoRecord) {
    WORD at = FindRulerCode(rulerParagraph);
    ParagraphRecord* p = at != kNoOffset ? LockParagraph(rulerParagraph) : nullptr;
    if (p) {
      int found = 0;
      const BYTE* t = at + 4 <= p->length ? LockTextBlock(p) : nullptr;
      if (t) {
        WORD n;
        std::memcpy(&n, t + at + 2, sizeof n);
        // A ruler's count from a damaged document never reads past the text.
        WORD room = p->length > at + 4 ? WORD(p->length - at - 4) : 0;
        if (n > room) n = room;
        const BYTE* d = t + at + 4;
        const BYTE* end = d + n;
        // A column count, then each column's stop count and its stops; a
        // column beyond the count has none.
        if (n >= 2) {
          WORD columns;
          std::memcpy(&columns, d, 2);
          d += 2;
          for (int column = 0; column < columns && d + 2 <= end; ++column) {
            WORD stops;
            std::memcpy(&stops, d, 2);
            d += 2;
            if (column < LineFormat.CurrentColumn.index) {
              d += std::min<std::ptrdiff_t>(std::ptrdiff_t(stops) * 4, end - d);
              continue;
            }
            for (WORD i = 0; i < stops && d + 4 <= end && !found; ++i, d += 4) {
              WORD ty, pos;
              std::memcpy(&ty, d, 2);
              std::memcpy(&pos, d + 2, 2);
              if ((ty & kTabKindBits) && pos > x) *position = pos, *type = ty, found = 1;
            }
            break;
          }
        }
        UnlockTextBlock(p);
      }
      UnlockParagraph(rulerParagraph, false);
      if (found) goto mapped;
      return 0;
    }
  }
  {
    bool found = false;
    for (const TabStop& t : LineFormat.CurrentColumn.tabs)
      if ((t.type & kTabKindBits) && t.position > x) {
        *position = t.position;
        *type = t.type;
        found = true;
        break;
      }
    if (!found) return 0;
  }
mapped:
  WORD kind = *type & kTabKindBits;
  WORD leader = *type & kTabLeaderMask;
  WORD mappedKind = kind == kTabTypeCenter    ? kTabKindCenter
                    : kind == kTabTypeRight   ? kTabKindRight
                    : kind == kTabTypeDecimal ? kTabKindDecimal
                                              : kTabKindLeft;
  *type = WORD(mappedKind | leader);
  if (mappedKind == kTabKindRight && LineFormat.CurrentColumn.width > 0 && LineFormat.CurrentColumn.width <= *position + kRightEdgeSnap)
    *position = LineFormat.CurrentColumn.width;
  *position -= LineFormat.CurrentColumn.offset;
  return 1;
}

namespace {

// How a first line goes on after its notation.
constexpr int kNotationSpaceFor = 1;  // past the fixed space the style reserves
constexpr int kNotationTabAfter = 3;  // at the next tab stop

// The first line of a paragraph whose style has a notation starts past
// it (the notation stands at the style's indent for all lines): how the
// line goes on from there. number -1 measures the paragraph's own numbers.
int AdvancePastNotation(HLOCAL style, Cursor& cursor, RecordHandle paragraph, int number) {
  const StyleRecord* s = StyleOf(style);
  SelectNotationFont(style);
  bool glyph = false;
  int w = MeasureNotation(s->notationText, number < 0 ? paragraph : kNoRecord, style, WORD(std::max(number, 0)),
                          &glyph);
  cursor.x += std::max(0, w - s->indentFirst);
  cursor.height = std::max(cursor.height, Fonts.FormatMetrics.tmExternalLeading + Fonts.FormatMetrics.tmHeight);
  cursor.descent = std::max(cursor.descent, int(Fonts.FormatMetrics.tmDescent));
  if (glyph) cursor.decorations = true;
  cursor.fontDirty = true;
  return s->notationSpacing ? kNotationSpaceFor : kNotationTabAfter;
}

// Everything one FormatLine call works on: the line and its paragraph's
// text, the cursor and the open segment, the last break chance, and how
// the line ended.
struct LineBuild {
  LineRecord* line = nullptr;
  HLOCAL style = 0;
  const StyleRecord* styleRecord = nullptr;
  bool firstLine = false;
  Source src{};
  const BYTE* text = nullptr;
  WORD last = 0;  // the offset of the paragraph's terminating 0
  Cursor cursor;
  Layout layout{};
  Snapshot lastBreak;
  WORD hyphenFlags = 0;
  LineEnd end = LineEnd::Paragraph;
  bool any = false;           // a word, a tab or a code's shown text is on the line
  bool notationOnly = false;  // the line holds the notation alone
  char shown[kCodeTextBytes];  // the text a code shows
};

// Clears the line's segments, opens the paragraph's text and sets the
// cursor at the indent (past a first line's notation) in the start state.
// False when the line is already done: empty, for an indent that leaves
// no room or a paragraph without text.
bool StartLine(LineBuild& build, int width, const RunState& startState) {
  LineRecord* line = build.line;
  FreeExtraSegments(line);
  std::memset(&line->firstSegment, 0, sizeof line->firstSegment);
  line->firstSegment.displayWidth = kNotMeasured;
  int indent = LeftIndent(build.styleRecord, build.firstLine);
  if (indent >= width) {
    line->length = 0;
    line->flagsA &= BYTE(~kLineFirstOfParagraph);
    return false;
  }
  Source& src = build.src;
  src = OpenSource(line->paragraph);
  if (!src.text) {
    CloseSource(src);
    line->length = 0;
    return false;
  }
  LockFontCache();
  Cursor& cursor = build.cursor;
  cursor.pos = line->start;
  cursor.x = std::max(indent, 0);
  cursor.run = startState;
  cursor.run.attributes |= kPlainMarker;
  cursor.ruler = line->rulerParagraph;
  // In the footnote area only the footnote's first paragraph shows its
  // number; its other paragraphs start as if they had no notation.
  int notationCode = 0;
  if (build.firstLine && build.styleRecord && build.styleRecord->notationText[0]) {
    WORD footnote = FootnoteOfStream(DocumentText.CurrentStream);
    if (!footnote)
      notationCode = AdvancePastNotation(build.style, cursor, line->paragraph, -1);
    else if (*DocumentText.CurrentStream == line->paragraph)
      notationCode = AdvancePastNotation(build.style, cursor, line->paragraph, ShownFootnoteNumber(footnote));
  }
  RealiseFont(cursor, src);

  Layout& layout = build.layout;
  layout = Layout{line, &src, width, &line->firstSegment, cursor.x, 0};
  layout.seg->bits = BYTE(kSegmentInUse | ParagraphAlignment(src));
  layout.seg->x = WORD(cursor.x);
  layout.seg->start = 0;

  cursor.footnoteBase = line->footnoteNumber;
  // A tab after the notation: the text goes on at the next stop; with no
  // stop within the line, the line holds the notation alone.
  if (notationCode == kNotationTabAfter && FormatComposer.notationTabApplies() &&
      !HandleTab(layout, cursor, build.firstLine)) {
    // A tab of the text standing there goes with the notation.
    build.notationOnly = true;
    if (cursor.pos < src.length - 1 && src.text[cursor.pos] == kTab) ++cursor.pos;
  }
  build.text = src.text;
  build.last = WORD(src.length - 1);
  return true;
}

// A run of blanks at the cursor. False when one does not fit: the line
// wraps.
bool TakeBlanks(LineBuild& build) {
  Cursor& cursor = build.cursor;
  Layout& layout = build.layout;
  const Source& src = build.src;
  WORD run = cursor.pos;
  while (run < build.last && build.text[run] == ' ') ++run;
  int n = run - cursor.pos;
  if (build.any && (n == 1 || (n == 2 && cursor.sentenceEnd))) {
    // Held back: a break here hides them.
    build.lastBreak = Take(layout, cursor, n);
    build.lastBreak.cursor.pos = run;
    for (int k = 0; k < n; ++k)
      cursor.x += MeasurePlain(cursor, src, reinterpret_cast<const BYTE*>(" "), 1, false);
    layout.segSpaces += n;
    cursor.pos = run;
  } else {
    for (int k = 0; k < n; ++k) {
      Cursor before = cursor;
      int spaceWidth = MeasurePlain(cursor, src, reinterpret_cast<const BYTE*>(" "), 1, false);
      if (cursor.x + spaceWidth > layout.limit && build.any) {
        cursor = before;
        build.end = LineEnd::Wrapped;
        return false;
      }
      cursor.x += spaceWidth;
      ++layout.segSpaces;
      ++cursor.pos;
      if (build.any) build.lastBreak = Take(layout, cursor, 0);
    }
  }
  cursor.sentenceEnd = false;
  return true;
}

// A tab at the cursor: the next segment, and a break chance after it.
// False when no stop lies within the line: the line ends with the tab.
bool TakeTab(LineBuild& build) {
  Cursor& cursor = build.cursor;
  ++cursor.pos;
  if (!HandleTab(build.layout, cursor, build.firstLine)) {
    build.end = LineEnd::Tab;
    return false;
  }
  build.any = true;
  build.lastBreak = Take(build.layout, cursor, 0);
  return true;
}

// The code at the cursor, applied, and the text it shows measured. False
// when it ends the line: a page break, an anchor after other content, or
// shown text that does not fit.
bool TakeCode(LineBuild& build) {
  Cursor& cursor = build.cursor;
  const Source& src = build.src;
  int n = 0;
  WORD codeAt = cursor.pos;
  CodeResult r = ApplyInlineCode(cursor, src, build.shown, &n);
  if (r == CodeResult::PageBreak) {
    build.end = LineEnd::PageBreak;
    return false;
  }
  if (r == CodeResult::Anchor && build.any) {
    // The anchor goes to the next line unless it is all there is.
    cursor.pos = codeAt;
    build.end = LineEnd::Wrapped;
    build.lastBreak = Take(build.layout, cursor, 0);
    return false;
  }
  if (r == CodeResult::Anchor) {
    // An anchor that is all there is fills its line: the word after it
    // starts the next one, and the line stands for the frame.
    cursor.x = build.layout.limit;
    build.lastBreak = Take(build.layout, cursor, 0);
  }
  if (r == CodeResult::Footnote) {
    // A footnote reference shows its number in its footnote's notation.
    int w = MeasureFootnoteNumber(WORD(cursor.footnoteBase + cursor.footnotes));
    cursor.fontDirty = true;
    if (cursor.x + w > build.layout.limit && build.lastBreak.valid) {
      build.end = LineEnd::Wrapped;
      return false;
    }
    cursor.x += w;
    build.any = true;
  } else if (n > 0) {
    int w = MeasurePlain(cursor, src, reinterpret_cast<const BYTE*>(build.shown), n, true);
    if (cursor.x + w > build.layout.limit && build.lastBreak.valid) {
      build.end = LineEnd::Wrapped;
      return false;
    }
    cursor.x += w;
    build.any = true;
  }
  if (cursor.fontDirty) RealiseFont(cursor, src);
  return true;
}

// Under a pending decimal tab: the word up to the tab's alignment point
// (character by character) is measured and the segment aligned there.
// True when that used up the word.
bool AlignAtDecimalPoint(LineBuild& build, WORD wordEnd) {
  Cursor& cursor = build.cursor;
  Layout& layout = build.layout;
  const Source& src = build.src;
  WORD p = cursor.pos;
  while (p < wordEnd && !IsDecimalStop(src, p, layout.decimalDigits)) {
    if (build.text[p] >= '0' && build.text[p] <= '9') ++layout.decimalDigits;
    ++p;
  }
  if (p < wordEnd || IsDecimalStop(src, p, layout.decimalDigits)) {
    cursor.x += MeasurePlain(cursor, src, build.text + cursor.pos, p - cursor.pos, true);
    cursor.pos = p;
    AlignPending(layout, cursor);
    if (p == wordEnd) return true;
  }
  return false;
}

// A word that does not fit: hyphenated when the hook allows, else the line
// wraps at the last break chance, else the word is cut at the last
// character that fits.
void EndAtOverflowingWord(LineBuild& build, WORD wordEnd) {
  Cursor& cursor = build.cursor;
  if (TryHyphenation(build.layout, cursor, wordEnd, build.lastBreak, &build.hyphenFlags)) {
    build.end = LineEnd::Hyphenated;
    build.any = true;
    return;
  }
  build.end = LineEnd::Wrapped;
  if (build.lastBreak.valid) return;
  BreakLongWord(build.layout, cursor, wordEnd);
  build.any = cursor.pos > build.line->start;
  build.lastBreak = Take(build.layout, cursor, 0);
}

// A word at the cursor: up to the next blank or control byte. False when
// it does not fit: the line ends.
bool TakeWord(LineBuild& build) {
  Cursor& cursor = build.cursor;
  const BYTE* t = build.text;
  WORD wordEnd = cursor.pos;
  while (wordEnd < build.last && t[wordEnd] >= 32 && t[wordEnd] != ' ') ++wordEnd;
  if (build.layout.pendingType == kTabKindDecimal && AlignAtDecimalPoint(build, wordEnd)) return true;
  int w = MeasurePlain(cursor, build.src, t + cursor.pos, wordEnd - cursor.pos, true);
  if (cursor.x + w > build.layout.limit) {
    EndAtOverflowingWord(build, wordEnd);
    return false;
  }
  cursor.x += w;
  BYTE lastChar = t[wordEnd - 1];
  cursor.sentenceEnd = IsSentenceEnd(lastChar) ||
                       (cursor.sentenceEnd && IsSentenceEndOrCloser(lastChar) && wordEnd - cursor.pos == 1) ||
                       (wordEnd - cursor.pos > 1 && IsSentenceEndOrCloser(lastChar) && IsSentenceEnd(t[wordEnd - 2]));
  cursor.pos = wordEnd;
  build.any = true;
  return true;
}

// The text from the cursor on, piece by piece, until something ends the
// line (build.end says what).
void ScanLine(LineBuild& build) {
  if (build.notationOnly) return;
  Cursor& cursor = build.cursor;
  for (;;) {
    if (cursor.pos >= build.last || build.text[cursor.pos] == 0) {
      build.end = LineEnd::Paragraph;
      return;
    }
    BYTE b = build.text[cursor.pos];
    bool goOn;
    if (b == ' ') {
      goOn = TakeBlanks(build);
    } else if (b == kTab) {
      goOn = TakeTab(build);
    } else if (b == kLineBreak) {
      ++cursor.pos;
      build.end = LineEnd::LineBreak;
      goOn = false;
    } else if (b == kOptionalHyphen) {
      ++cursor.pos;
      cursor.run.attributes &= WORD(~kPlainMarker);
      goOn = true;
    } else if (b < 32) {
      goOn = TakeCode(build);
    } else {
      goOn = TakeWord(build);
    }
    if (!goOn) return;
  }
}

// Goes back to the last break chance when the line wrapped, closes the
// last segment and fills the line record: length, end state, height and
// flags. 0 when not one character fitted.
int FinishLine(LineBuild& build) {
  LineRecord* line = build.line;
  Cursor& cursor = build.cursor;
  Layout& layout = build.layout;
  int hidden = 0;
  if (build.end == LineEnd::Wrapped && build.lastBreak.valid) {
    Restore(layout, cursor, build.lastBreak);
    hidden = build.lastBreak.hidden;
    if (hidden) cursor.x = build.lastBreak.cursor.x;
  }
  AlignPending(layout, cursor);
  CloseSegment(layout, cursor);
  UnlockFontCache();

  line->length = WORD(cursor.pos - line->start);
  line->rulerParagraph = cursor.ruler;
  line->footnoteRefs = WORD(cursor.footnotes);
  int h = std::max(cursor.height, 1);
  int d = cursor.descent;
  RunState endState = cursor.run;
  bool plain = endState.attributes & kPlainMarker;
  endState.attributes &= WORD(~kPlainMarker);
  line->endState = endState;
  if (cursor.anchor && !build.any) {
    const BYTE* code = build.text + line->start;
    HLOCAL frame = 0;
    if (line->length >= 5 && code[0] == kFieldCode) std::memcpy(&frame, code + 3, sizeof frame);
    if (const FrameRecord* f = frame ? Rec<FrameRecord>(frame) : nullptr) {
      AnchorLineHeight(line, *f);
    } else {
      line->height = WORD(h);
      line->descent = WORD(d);
    }
    line->flagsD |= kLineAnchor;
  } else {
    ApplySpacing(line, h, d, endState.lineSpacing);
  }
  line->flagsA &= BYTE(~(kLineHiddenSpace | kLineLastOfParagraph | kLineHyphen));
  line->flagsD &= BYTE(~(kLineRepeatLetter | kLineLetterToK));
  if (build.end == LineEnd::Hyphenated) {
    line->flagsA |= kLineHyphen;
    if (build.hyphenFlags & kHyphenRepeatLetter) line->flagsD |= kLineRepeatLetter;
    if (build.hyphenFlags & kHyphenLetterToK) line->flagsD |= kLineLetterToK;
    plain = false;
  }
  line->flagsB &= BYTE(~(kLineSecondHiddenSpace | kLinePlain));
  line->flagsC &= BYTE(~(kLineBreakAfter | kLinePageBreak | kLineEndsWithLineBreak | kLineDecorations));
  if (hidden >= 1) line->flagsA |= kLineHiddenSpace;
  if (hidden >= 2) line->flagsB |= kLineSecondHiddenSpace;
  if (build.end == LineEnd::PageBreak) {
    // The page-break code belongs to the line.
    line->length = WORD(cursor.pos - line->start);
    line->flagsC |= kLineBreakAfter | kLinePageBreak;
  }
  if (build.end == LineEnd::LineBreak) line->flagsC |= kLineEndsWithLineBreak;
  if (cursor.decorations) line->flagsC |= kLineDecorations;
  if (line->start + line->length >= build.last) line->flagsA |= kLineLastOfParagraph;
  if (plain && !(endState.attributes & kRunWordUnderline) && !endState.overstrike) line->flagsB |= kLinePlain;
  CloseSource(build.src);
  if (line->length == 0 && !(line->flagsA & kLineLastOfParagraph) && !build.notationOnly) {
    // Not one character fits: like an indent that leaves no room.
    line->flagsA &= BYTE(~kLineFirstOfParagraph);
    return 0;
  }
  return 1;
}

}  // namespace

int FormatLine(LineRecord* line, int width, HLOCAL style, const RunState& startState, bool firstLine) {
  LineBuild build;
  build.line = line;
  build.style = style;
  build.styleRecord = StyleOf(style);
  build.firstLine = firstLine;
  if (!StartLine(build, width, startState)) return 0;
  ScanLine(build);
  return FinishLine(build);
}

int FormatNextLine(RecordHandle previous, LineRecord* line, WORD frameWidth) {
  RecordHandle para = kNoRecord;
  WORD start = 0;
  bool first = true;
  RunState state{};
  RecordHandle ruler = kNoRecord;
  WORD footnote = 0;
  if (previous == kNoRecord) {
    para = DocumentText.CurrentStream ? *DocumentText.CurrentStream : kNoRecord;
    LineFormat.HyphenatedBefore = 0;
  } else {
    LineRecord* prev = LockLine(previous);
    if (!prev) return 0;
    ruler = prev->rulerParagraph;
    footnote = prev->footnoteNumber;
    LineFormat.HyphenatedBefore = 0;
    if (prev->flagsA & kLineHyphen) {
      LineFormat.HyphenatedBefore = 1;
      if (prev->previous != kNoRecord) {
        if (LineRecord* before = LockLine(prev->previous)) {
          if (before->flagsA & kLineHyphen) LineFormat.HyphenatedBefore = 2;
          UnlockLine(prev->previous, false);
        }
      }
    }
    if (prev->footnoteRefs) footnote = WORD(prev->footnoteNumber + prev->footnoteRefs - 1);
    if (prev->flagsA & kLineLastOfParagraph) {
      ParagraphRecord* p = LockParagraph(prev->paragraph);
      para = p ? p->next : kNoRecord;
      if (p) UnlockParagraph(prev->paragraph, false);
    } else {
      para = prev->paragraph;
      start = WORD(prev->start + prev->length);
      state = prev->endState;
      first = false;
      const StyleRecord* s = Rec<StyleRecord>(ParagraphStyle(para));
      if ((prev->flagsA & kLineFirstOfParagraph) && s && (s->attributes & kStyleFirstLineBold))
        state.attributes &= WORD(~kRunBold);
    }
    UnlockLine(previous, false);
  }
  if (para == kNoRecord) return 0;
  HLOCAL style = ParagraphStyle(para);
  const StyleRecord* s = StyleOf(style);
  if (first) {
    RunStateFromStyle(style, &state);
  } else if (state.attributes & kSpacingEnded) {
    RunState fromStyle;
    RunStateFromStyle(style, &fromStyle);
    state.lineSpacing = fromStyle.lineSpacing;
    state.attributes &= WORD(~kSpacingEnded);
  }
  line->magic = kLineMagic;
  line->paragraph = para;
  line->start = start;
  line->rulerParagraph = ruler;
  line->footnoteNumber = footnote;
  line->frameWidth = frameWidth;
  line->flagsA = first ? kLineFirstOfParagraph : 0;
  line->flagsB = 0;
  line->flagsC = 0;
  line->flagsD = 0;
  int width = frameWidth;
  if (s && (s->alignment & kStyleIndentBothSides)) width = std::max(0, width - s->indentAll);
  FormatLine(line, width, style, state, first);
  // The number of the line's first reference follows the last one before.
  if (line->footnoteRefs) line->footnoteNumber = WORD(footnote + 1);
  if (s) {
    if (line->flagsA & kLineFirstOfParagraph) {
      if (!(s->spacingFlags & kSpacingNotAtBreak)) line->flagsB |= kLineKeepSpaceBefore;
      if (s->ruleFlags & kRuleAbove) {
        line->height = WORD(line->height + s->ruleSpacingAbove);
        line->flagsC |= kLineDecorations;
      }
    }
    if (line->flagsA & kLineLastOfParagraph) {
      if (!(s->spacingFlags & kSpacingNotAtBreak)) line->flagsB |= kLineSpaceAfter;
      if (s->ruleFlags & kRuleBelow) {
        line->height = WORD(line->height + s->ruleSpacingBelow);
        line->flagsC |= kLineDecorations;
      }
      if (s->breaks & kBreakAfter) {
        line->flagsC |= kLineBreakAfter;
      } else if (s->breaks & kKeepWithNext) {
        line->flagsC |= kLineKeepWithNext;
      } else if (RecordHandle next = NextParagraph(para); next != kNoRecord) {
        WORD nextBreaks = StyleOf(ParagraphStyle(next)) ? StyleOf(ParagraphStyle(next))->breaks : 0;
        if (nextBreaks & kBreakBefore)
          line->flagsC |= kLineBreakAfter;
        else if (nextBreaks & kKeepWithPrevious)
          line->flagsC |= kLineKeepWithNext;
      }
    } else if (!(s->breaks & kBreakWithin)) {
      line->flagsC |= kLineKeepWithNext;
    }
  }
  // A line kept with the next one is a link of the chain that the flow
  // rules carry whole into a new column.
  if (line->flagsC & kLineKeepWithNext) line->flagsC |= kLineKeepChain;
  return 1;
}

void AlignSegment(const LineRecord* line, const TabSegment* s, int* left, int* rightGap, int* spare) {
  const StyleRecord* st = StyleOf(ParagraphStyle(line->paragraph));
  *left = s->x;
  *rightGap = (st && (st->alignment & kStyleIndentBothSides)) ? st->indentAll : 0;
  *spare = line->frameWidth - *left - *rightGap - s->formatWidth;
  BYTE align = s->bits & kSegmentAlignMask;
  bool lastSegment = NextSegment(s) == nullptr;
  if (SegmentCount(line) > 1 && !lastSegment && align == kSegmentJustified) align = kSegmentLeft;
  if (SegmentCount(line) > 1 && s != &line->firstSegment && align != kSegmentJustified) {
    // A tab's segment sits where the tab put it.
    *rightGap += *spare;
    *spare = 0;
    return;
  }
  switch (align) {
    case kSegmentRight:
      *left += *spare;
      *spare = 0;
      break;
    case kSegmentCenter:
      *left += *spare / 2;
      *rightGap += *spare / 2;
      *spare = 0;
      break;
    case kSegmentJustified:
      if (*spare > 0 && ((line->flagsA & kLineLastOfParagraph) || (line->flagsC & kLineBreakAfter) ||
                         (line->flagsC & kLineEndsWithLineBreak))) {
        *rightGap += *spare;
        *spare = 0;
      }
      break;
    default:
      *rightGap += *spare;
      *spare = 0;
      break;
  }
}

namespace {

// The state a line starts with: the style's for a first line; otherwise
// what the codes before it leave, without the first line's bold.
RunState LineStartState(const LineRecord* line, const Source& src) {
  RunState start{};
  RunStateFromStyle(src.style, &start);
  if (line->flagsA & kLineFirstOfParagraph) return start;
  Cursor pre;
  pre.run = start;
  char shown[kCodeTextBytes];
  const int limit = std::min(int(line->start), src.length - 1);
  while (pre.pos < limit) {
    pre.pos = NextControlByte(src.text, pre.pos, WORD(limit));
    if (pre.pos >= limit) break;
    BYTE b = src.text[pre.pos];
    if (b != kTab && b != kLineBreak) {
      int n;
      ApplyInlineCode(pre, src, shown, &n);
    } else {
      ++pre.pos;
    }
  }
  const StyleRecord* s = StyleOf(src.style);
  if (s && (s->attributes & kStyleFirstLineBold)) pre.run.attributes &= WORD(~kRunBold);
  if (pre.run.attributes & kSpacingEnded) {
    RunState fromStyle;
    RunStateFromStyle(src.style, &fromStyle);
    pre.run.lineSpacing = fromStyle.lineSpacing;
    pre.run.attributes &= WORD(~kSpacingEnded);
  }
  return pre.run;
}

void SetCaretMetrics(const LineRecord* line, const RunState& run) {
  if (line->flagsD & kLineAnchor) {
    LineFormat.LineCaretHeight = line->height;
    LineFormat.LineCaretDrop = 0;
    return;
  }
  const TEXTMETRIC& tm = Fonts.ScreenUsesFormatMetrics || !CurrentScreenFont() ? Fonts.FormatMetrics : Fonts.ScreenMetrics;
  LineFormat.LineCaretHeight = tm.tmHeight;
  int base = line->height - line->descent;
  if (run.attributes & kRunSuperscript)
    LineFormat.LineCaretDrop = base - tm.tmAscent - 5 * tm.tmHeight / 12;
  else if (run.attributes & kRunSubscript)
    LineFormat.LineCaretDrop = base - tm.tmAscent / 2;
  else
    LineFormat.LineCaretDrop = base - tm.tmAscent;
  const StyleRecord* s = StyleOf(ParagraphStyle(line->paragraph));
  if ((line->flagsA & kLineLastOfParagraph) && s && (s->ruleFlags & kRuleBelow)) LineFormat.LineCaretDrop -= s->ruleSpacingBelow;
}

// x of offset in the line: the segment holding it, the text before it in
// that segment measured as the formatter measured it, plus the share of
// the justification spread over the spaces before it.
int MeasureToOffset(const LineRecord* line, WORD offset, RunState* stateOut) {
  Source src = OpenSource(line->paragraph);
  if (!src.text) {
    CloseSource(src);
    return 0;
  }
  LockFontCache();
  RunState start = LineStartState(line, src);
  Cursor cursor;
  cursor.run = start;
  cursor.pos = line->start;
  // The line's number is its first reference's once it has references.
  cursor.footnoteBase = line->footnoteRefs ? WORD(line->footnoteNumber - 1) : line->footnoteNumber;
  WORD end = WORD(line->start + line->length);
  if (offset > end) offset = end;
  const TabSegment* seg = &line->firstSegment;
  int segX = 0;
  int spacesBefore = 0;
  char shown[kCodeTextBytes];
  while (cursor.pos < offset) {
    const TabSegment* next = NextSegment(seg);
    if (next && cursor.pos >= line->start + next->start) {
      seg = next;
      segX = 0;
      spacesBefore = 0;
      cursor.prevChar = -1;
      continue;
    }
    BYTE b = src.text[cursor.pos];
    if (b == kTab || b == kLineBreak || b == kOptionalHyphen) {
      if (b == kTab) cursor.prevChar = -1;
      ++cursor.pos;
      continue;
    }
    if (b < 32) {
      int n = 0;
      if (ApplyInlineCode(cursor, src, shown, &n) == CodeResult::Footnote) {
        segX += MeasureFootnoteNumber(WORD(cursor.footnoteBase + cursor.footnotes));
        cursor.fontDirty = true;
      }
      if (n > 0) segX += MeasurePlain(cursor, src, reinterpret_cast<const BYTE*>(shown), n, true);
      continue;
    }
    WORD wend = cursor.pos;
    while (wend < offset && src.text[wend] >= 32 && src.text[wend] != ' ') ++wend;
    if (wend == cursor.pos) {
      // Spaces, one at a time, as the formatter added them.
      segX += MeasurePlain(cursor, src, reinterpret_cast<const BYTE*>(" "), 1, false);
      ++spacesBefore;
      ++cursor.pos;
      continue;
    }
    bool wordStart = cursor.pos == 0 || src.text[cursor.pos - 1] < 33;
    segX += MeasurePlain(cursor, src, src.text + cursor.pos, wend - cursor.pos, wordStart);
    cursor.pos = wend;
  }
  // An offset at the start of a later segment is that segment's start.
  if (const TabSegment* next = NextSegment(seg); next && offset >= line->start + next->start) {
    seg = next;
    segX = 0;
    spacesBefore = 0;
    cursor.prevChar = -1;
  }
  // With pair kerning the character at the offset starts where the pair
  // with the one before puts it.
  if ((Fonts.FontFlags & kFontKernOn) && cursor.prevChar >= 0 && !cursor.fontDirty && offset < src.length &&
      src.text[offset] >= 32 && !(cursor.run.attributes & kCaseBits)) {
    char pair[2] = {char(cursor.prevChar), char(src.text[offset])};
    segX += TextRunWidth(FormatDevice.device, pair, 2) - TextRunWidth(FormatDevice.device, pair, 1) -
            TextRunWidth(FormatDevice.device, pair + 1, 1);
  }
  UnlockFontCache();
  CloseSource(src);
  int left, rightGap, spare;
  AlignSegment(line, seg, &left, &rightGap, &spare);
  int x = left + segX;
  if (spare && seg->spaceCount) x += spare * spacesBefore / seg->spaceCount;
  if (stateOut) *stateOut = cursor.run;
  return std::min(x, int(line->frameWidth));
}

}  // namespace

int OffsetXInLine(const LineRecord* line, WORD offset) {
  RunState run{};
  if (line->flagsD & kLineAnchor) {
    SetCaretMetrics(line, run);
    return line->frameWidth;
  }
  int x = MeasureToOffset(line, offset, &run);
  SetCaretMetrics(line, run);
  return x;
}

namespace {

// The caret stops of a line, from its first to its last.
template <class Visit>
void ForEachCaretStop(const LineRecord* line, Visit visit) {
  ParagraphRecord* para = LockParagraph(line->paragraph);
  if (!para) return;
  BYTE* text = LockTextBlock(para);
  if (text) {
    // From the first caret stop to the offset after the last character
    // shown (hidden spaces and a page-break code left out).
    WORD lastStop = LastCaretStopInLine(line, text, para);
    WORD endOffset = lastStop;
    if ((line->flagsA & kLineLastOfParagraph) && !(line->flagsC & kLinePageBreak))
      endOffset = WORD(para->length - 1);
    else if (line->length && !(line->flagsC & kLinePageBreak) && !(line->flagsC & kLineEndsWithLineBreak))
      endOffset = StepOverCode(text, lastStop, para->length);
    WORD at = SkipToCaretStop(text, para, line->start);
    std::vector<WORD> stops;
    while (at != kNoOffset && at < endOffset) {
      stops.push_back(at);
      WORD next = NextCaretStop(text, para, at);
      if (next == kNoOffset || next <= at) break;
      at = next;
    }
    if (stops.empty() || stops.back() != endOffset) stops.push_back(endOffset);
    UnlockTextBlock(para);
    UnlockParagraph(line->paragraph, false);
    for (WORD s : stops) visit(s);
    return;
  }
  UnlockParagraph(line->paragraph, false);
}

}  // namespace

WORD NearestCaretStop(const LineRecord* line, int x) {
  int bestDistance = -1;
  WORD best = line->start;
  ForEachCaretStop(line, [&](WORD stop) {
    int d = std::abs(MeasureToOffset(line, stop, nullptr) - x);
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = stop;
    }
  });
  return best;
}

int LineXToOffset(const LineRecord* line, int x, WORD* offset) {
  *offset = NearestCaretStop(line, x);
  return OffsetXInLine(line, *offset);
}

int MeasureOffsetX(const LineRecord* line, WORD offset) {
  if (line->flagsD & kLineAnchor) return line->frameWidth;
  return MeasureToOffset(line, offset, nullptr);
}

int LineStartX(const LineRecord* line, WORD* offset) {
  *offset = LineStartOffset(line);
  return OffsetXInLine(line, *offset);
}

int LineEndX(const LineRecord* line, WORD* offset) {
  WORD last = line->start;
  ForEachCaretStop(line, [&](WORD stop) { last = stop; });
  *offset = last;
  return OffsetXInLine(line, last);
}

namespace {

// Width of the text [from, to) of a line's paragraph on hdc with the
// fonts the run states give there.
int MeasureSpanOn(HDC hdc, const Source& src, RunState& run, WORD from, WORD to) {
  Cursor cursor;
  cursor.run = run;
  cursor.pos = from;
  int width = 0;
  char shown[kCodeTextBytes];
  char buf[kGatherBytes];
  bool selected = false;
  auto measure = [&](const char* chars, int n) {
    if (!selected) {
      RunState r = cursor.run;
      r.attributes &= WORD(~kPlainMarker);
      SelectRunFont(r, src.handle, hdc, src.style);
      selected = true;
    }
    for (int done = 0; done < n;) {
      int k = std::min(n - done, kGatherBytes);
      std::memcpy(buf, chars + done, std::size_t(k));
      // A screen without a matching font works with the format widths.
      HDC on = Fonts.ScreenUsesFormatMetrics ? FormatDevice.device : hdc;
      WORD bits = cursor.run.attributes & kCaseBits;
      if (bits & kRunSmallCaps) {
        // Lower-case letters and spaces show reduced, the rest full size,
        // as the formatter measured them.
        for (int i = 0; i < k;) {
          bool reduced = IsCharLower(buf[i]) || buf[i] == ' ';
          int j = i;
          while (j < k && (IsCharLower(buf[j]) || buf[j] == ' ') == reduced) ++j;
          ConvertCaseForDisplay(buf + i, j - i, bits, false);
          RunState r = cursor.run;
          r.attributes &= WORD(~kPlainMarker);
          if (!reduced) r.attributes &= WORD(~kRunSmallCaps);
          if (on == FormatDevice.device)
            SelectFormatFont(&r, src.handle, nullptr, src.style);
          else
            SelectRunFont(r, src.handle, hdc, src.style);
          width += TextRunWidth(on, buf + i, j - i);
          i = j;
        }
        selected = false;
        done += k;
        continue;
      }
      if (bits) ConvertCaseForDisplay(buf, k, bits, done == 0);
      if (on == FormatDevice.device) {
        RunState r = cursor.run;
        r.attributes &= WORD(~kPlainMarker);
        SelectFormatFont(&r, src.handle, nullptr, src.style);
      }
      width += TextRunWidth(on, buf, k);
      done += k;
    }
  };
  while (cursor.pos < to) {
    BYTE b = src.text[cursor.pos];
    if (b == kTab || b == kLineBreak || b == kOptionalHyphen) {
      ++cursor.pos;
      continue;
    }
    if (b < 32) {
      int n = 0;
      ApplyInlineCode(cursor, src, shown, &n);
      if (cursor.fontDirty) selected = false, cursor.fontDirty = false;
      if (n > 0) measure(shown, n);
      continue;
    }
    WORD e = cursor.pos;
    while (e < to && src.text[e] >= 32) ++e;
    measure(reinterpret_cast<const char*>(src.text + cursor.pos), e - cursor.pos);
    cursor.pos = e;
  }
  run = cursor.run;
  return width;
}

}  // namespace

void MeasureLineForDevice(LineRecord* line, HDC hdc) {
  bool formatWidths = (hdc && hdc == DeviceContexts.PrintingDC) || hdc == FormatDevice.device || FormattingForScreen();
  if (formatWidths) {
    for (TabSegment* s = &line->firstSegment; s; s = NextSegment(s))
      if (s->displayWidth == kNotMeasured) s->displayWidth = s->formatWidth;
    return;
  }
  Source src = OpenSource(line->paragraph);
  if (!src.text) {
    CloseSource(src);
    return;
  }
  RunState run = LineStartState(line, src);
  int hidden = ((line->flagsA & kLineHiddenSpace) ? 1 : 0) + ((line->flagsB & kLineSecondHiddenSpace) ? 1 : 0);
  WORD end = WORD(line->start + line->length - hidden);
  if (line->flagsC & kLineEndsWithLineBreak) --end;
  for (TabSegment* s = &line->firstSegment; s; s = NextSegment(s)) {
    const TabSegment* next = NextSegment(s);
    WORD from = WORD(line->start + s->start);
    WORD to = next ? WORD(line->start + next->start) : end;
    if (to < from) to = from;
    int w = MeasureSpanOn(hdc, src, run, from, to);
    if (s->displayWidth == kNotMeasured) s->displayWidth = WORD(std::min(w, 0xFFFE));
  }
  CloseSource(src);
}

void AlignSegmentForDisplay(const LineRecord* line, const TabSegment* s, int* left, int* rightGap, int* spare) {
  AlignSegment(line, s, left, rightGap, spare);
  if (s->displayWidth == kNotMeasured) return;
  int difference = s->formatWidth + *spare - s->displayWidth;
  // A segment with spaces keeps the room the format widths gave it, in
  // any alignment: its spaces take the difference, so that its text ends
  // where the line record says.
  if (s->spaceCount) {
    *spare = difference;
    return;
  }
  // Without spaces to take it, the difference goes where the alignment puts it.
  *spare = 0;
  switch (s->bits & kSegmentAlignMask) {
    case kSegmentRight:
      *left += difference;
      break;
    case kSegmentCenter:
      *left += difference / 2;
      *rightGap += difference - difference / 2;
      break;
    default:
      *rightGap += difference;
      break;
  }
}

std::vector<LineRun> LineRuns(const LineRecord* line) {
  std::vector<LineRun> runs;
  Source src = OpenSource(line->paragraph);
  if (!src.text) {
    CloseSource(src);
    return runs;
  }
  Cursor cursor;
  cursor.run = LineStartState(line, src);
  cursor.pos = line->start;
  int hidden = ((line->flagsA & kLineHiddenSpace) ? 1 : 0) + ((line->flagsB & kLineSecondHiddenSpace) ? 1 : 0);
  WORD end = WORD(line->start + line->length - hidden);
  char shown[kCodeTextBytes];
  LineRun open{cursor.pos, cursor.pos, cursor.run};
  auto close = [&](WORD at) {
    open.end = at;
    if (open.end > open.start) runs.push_back(open);
  };
  while (cursor.pos < end) {
    cursor.pos = NextControlByte(src.text, cursor.pos, end);
    if (cursor.pos >= end) break;
    BYTE b = src.text[cursor.pos];
    close(cursor.pos);
    if (b != kTab && b != kLineBreak && b != kOptionalHyphen) {
      int n;
      ApplyInlineCode(cursor, src, shown, &n);
    } else {
      ++cursor.pos;
    }
    open = LineRun{cursor.pos, cursor.pos, cursor.run};
  }
  close(std::min(cursor.pos, end));
  CloseSource(src);
  return runs;
}
