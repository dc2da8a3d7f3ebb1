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
// goes on at the next stop. A cursor then walks the text: its offset, its
// x, the run state, and the tallest font met. Words (bytes from 32 up to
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
// line, else the column's stops or the paragraph's inline ruler. Stop
// kinds are 1 left, 3 right, 4 center, 5 decimal, with leader bits; a
// right stop near the column's right edge snaps to it. A left tab moves x
// to the stop. The others leave the segment pending: its text is measured
// from the stop, and when it ends (next tab or line end) the segment is
// moved so its text ends at the stop (right), centres on it (center, kept
// inside the line) or has its decimal point there (decimal: the point is
// the separator of WIN.INI, a ')' or a '-' after digits). A tab with no
// stop within the line ends the line and belongs to it.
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
// it. When FormatLine returns, the record holds the line's length, its
// segments (start offset, x, format width, blank count, alignment, leader;
// display widths not measured yet), height and descent after the line
// spacing (a line of a frame anchor alone: the frame's), the end state the
// next line starts with, the inline ruler and footnote references met, and
// the flags: hidden spaces, hyphen and letter changes, page or line break,
// last of paragraph, decorations, and plain (no code, tab or optional
// hyphen met, not hyphenated, no word underline or overstrike at its end).
// docs/formatter.md holds the decisions taken.
#include "engine/linefmt.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/changes.h"
#include "engine/charfont.h"
#include "engine/codes.h"
#include "engine/fontcache.h"
#include "engine/footarea.h"
#include "engine/linerec.h"
#include "engine/pageflow.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "engine/dcwrap.h"
#include "engine/formatdev.h"

FormatColumn CurrentColumn;
HyphenateProc HyphenateOverflowWord = nullptr;
ParagraphNumberProc ParagraphNumberOf = nullptr;
int LineCaretHeight = 0;
int LineCaretDrop = 0;

namespace {

// The formatter's plain-line marker in a RunState's attribute word.
constexpr WORD kPlainMarker = 0x8000;
// Spacing of an ended spacing code: the style's returns at the next line.
constexpr WORD kSpacingEnded = 0x2000;
constexpr WORD kStyleFirstLineBold = 0x1000;
constexpr WORD kCaseBits = kRunUppercase | kRunSmallCaps | kRunLowercase | kRunInitialCaps;
// Toggles whose off state falls back to the style's own.
constexpr WORD kStyleFallbackBits = kRunBold | kRunItalic | kRunUnderline | kRunWordUnderline | kRunDoubleUnderline;
// StyleRecord break bits.
constexpr WORD kBreakBefore = 0x01;
constexpr WORD kBreakAfter = 0x02;
constexpr WORD kBreakWithin = 0x04;
constexpr WORD kKeepWithPrevious = 0x08;
constexpr WORD kKeepWithNext = 0x10;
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

void RealiseFont(Cursor& c, const Source& src, bool fullSize = false) {
  RunState r = c.run;
  r.attributes &= WORD(~kPlainMarker);
  if (fullSize) r.attributes &= WORD(~kRunSmallCaps);
  SelectFormatFont(&r, src.handle, nullptr, src.style);
  c.height = std::max(c.height, FormatMetrics.tmExternalLeading + FormatMetrics.tmHeight);
  c.descent = std::max(c.descent, int(FormatMetrics.tmDescent));
  c.fontDirty = false;
  c.prevChar = -1;
}

bool CacheUsable(const Cursor& c) {
  return (FontFlags & kFontCacheInUse) && !(FontFlags & kFontKernOn) && !(c.run.attributes & kCaseBits) &&
         CurrentWidthTable() != nullptr;
}

// Width of plain characters on the formatting device in the cursor's
// font: summed from the cached widths where they apply, else measured
// with one call after the display case conversion.
int MeasurePlain(Cursor& c, const Source& src, const BYTE* chars, int n, bool atWordStart) {
  if (n <= 0) return 0;
  if (c.fontDirty) RealiseFont(c, src);
  if (CacheUsable(c)) {
    WORD* widths = CurrentWidthTable();
    int sum = 0;
    for (int i = 0; i < n; ++i) sum += widths[chars[i]] ? widths[chars[i]] : MeasureCharWidth(chars[i]);
    c.prevChar = chars[n - 1];
    return sum;
  }
  int total = 0;
  char buf[kGatherBytes];
  for (int done = 0; done < n;) {
    int k = std::min(n - done, kGatherBytes);
    std::memcpy(buf, chars + done, std::size_t(k));
    WORD bits = c.run.attributes & kCaseBits;
    if (bits & kRunSmallCaps) {
      // Lower-case letters and spaces show reduced, the rest full size.
      int i = 0;
      while (i < k) {
        bool reduced = IsCharLower(buf[i]) || buf[i] == ' ';
        int j = i;
        while (j < k && (IsCharLower(buf[j]) || buf[j] == ' ') == reduced) ++j;
        ConvertCaseForDisplay(buf + i, j - i, bits, false);
        if (!reduced) RealiseFont(c, src, true);
        total += TextRunWidth(FormatDevice.device, buf + i, j - i) - FormatMetrics.tmOverhang;
        if (!reduced) RealiseFont(c, src);
        i = j;
      }
    } else {
      if (bits) ConvertCaseForDisplay(buf, k, bits, atWordStart && done == 0);
      if ((FontFlags & kFontKernOn) && c.prevChar >= 0) {
        total += KernedRunWidth(BYTE(c.prevChar), buf, k);
      } else {
        total += TextRunWidth(FormatDevice.device, buf, k) - FormatMetrics.tmOverhang;
      }
      c.prevChar = BYTE(buf[k - 1]);
    }
    done += k;
  }
  return std::max(total, 0);
}

WORD StyleBits(HLOCAL style) {
  const StyleRecord* s = StyleOf(style);
  return s ? WORD(s->attributes & ~kStyleFirstLineBold & 0x0FFF) : 0;
}

// Applies the code at c.pos and steps over it. Returns the text it shows
// (dates, fields) in out/outLength, and whether it ends the line.
enum class CodeResult { Continue, PageBreak, Anchor, Footnote };

CodeResult ApplyInlineCode(Cursor& c, const Source& src, char* out, int* outLength) {
  *outLength = 0;
  const BYTE* t = src.text;
  WORD at = c.pos;
  BYTE b = t[at];
  WORD len = CodeLength(t, at, src.length);
  c.run.attributes &= WORD(~kPlainMarker);
  c.prevChar = -1;
  CodeResult result = CodeResult::Continue;
  if (b == kToggleCode && at + 1 < src.length) {
    BYTE x = t[at + 1];
    WORD bit = RunStateBit(BYTE(x & 0x7F));
    if (bit) {
      if (!(x & kToggleOff)) {
        if (bit & kCaseBits) c.run.attributes &= WORD(~kCaseBits);
        c.run.attributes |= bit;
        if (bit == kRunDoubleUnderline) c.decorations = true;
      } else {
        c.run.attributes &= WORD(~bit);
        WORD styleBits = StyleBits(src.style);
        if (bit & kStyleFallbackBits) c.run.attributes |= WORD(styleBits & bit);
        if ((bit & kCaseBits) && !(c.run.attributes & kCaseBits)) c.run.attributes |= WORD(styleBits & kCaseBits);
      }
      c.fontDirty = true;
    }
  } else if (b == kFieldCode && at + 4 < src.length) {
    BYTE letter = t[at + 1];
    switch (letter) {
      case 'A':
        c.anchor = true;
        result = CodeResult::Anchor;
        break;
      case 'D':
      case 'r': {
        WORD n = FieldCodeText(t + at + 1);
        std::memcpy(out, CodeTextBuffer, n);
        *outLength = n;
        break;
      }
      case 'F':
        ++c.footnotes;
        c.decorations = true;
        result = CodeResult::Footnote;
        break;
      case 'O':
        c.run.overstrike = t[at + 2] == '+' ? t[at + 3] : 0;
        break;
      case 'S':
        if (t[at + 2] == '+') {
          short v;
          std::memcpy(&v, t + at + 3, sizeof v);
          c.run.lineSpacing = v;
          c.run.attributes &= WORD(~kSpacingEnded);
        } else {
          c.run.attributes |= kSpacingEnded;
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
      c.ruler = n ? src.handle : kNoRecord;
    }
  } else if (b == kBracketOpen && at + 1 < src.length) {
    if (t[at + 1] == 'f') {
      bool empty = at + 2 < src.length && t[at + 2] == kBracketClose;
      c.run.font = empty ? -1 : short(at + 2);
      c.fontDirty = true;
    } else {
      WORD codeLength = 0;
      WORD n = BracketCodeText(t, at, src.length, &codeLength);
      std::memcpy(out, CodeTextBuffer, n);
      *outLength = n;
    }
  }
  c.pos = WORD(at + (len ? len : 1));
  return result;
}

// The first segment's alignment, and a segment's after a tab.
BYTE ParagraphAlignment(const Source& src) {
  BYTE mode = src.para ? BYTE(src.para->state & kParaAlignMask) : 0;
  switch (mode) {
    case 0x08: return kSegmentLeft;
    case 0x10: return kSegmentRight;
    case 0x18: return kSegmentCenter;
    case 0x20: return kSegmentJustified;
    default: break;
  }
  const StyleRecord* s = StyleOf(src.style);
  BYTE a = s ? s->alignment : 0x01;
  if (a & 0x08) return kSegmentJustified;
  if (a & 0x04) return kSegmentCenter;
  if (a & 0x02) return kSegmentRight;
  return kSegmentLeft;
}

BYTE LeaderOf(WORD type) {
  switch (type & 0xC000) {
    case 0x4000: return 1;
    case 0x8000: return 2;
    case 0xC000: return 3;
    default: return 0;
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
  int pendingType = 0;    // 3 right, 4 center, 5 decimal; 0 none
  int pendingStop = 0;
  int decimalDigits = 0;
};

// Aligns the open segment to its pending tab stop: right and decimal end
// at the stop; center centres on it, kept inside the limit.
void AlignPending(Layout& L, Cursor& c) {
  if (!L.pendingType) return;
  int a = L.segStart, T = L.pendingStop, w = c.x - a;
  int start = a;
  if (L.pendingType == 3 || L.pendingType == 5) {
    if (c.x < T) start = T - w;
  } else if (L.pendingType == 4) {
    start = T - w / 2;
    if (start + w > L.limit) start = L.limit - w;
    if (start < a || T - a < w / 2) start = a;
  }
  L.seg->x = WORD(std::max(start, 0));
  c.x = L.seg->x + w;
  L.segStart = L.seg->x;
  L.pendingType = 0;
}

void CloseSegment(Layout& L, const Cursor& c) {
  CloseTabSegment(L.seg, c.x - L.segStart, L.segSpaces);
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

Snapshot Take(const Layout& L, const Cursor& c, int hidden) {
  Snapshot s;
  s.cursor = c;
  s.segIndex = SegmentIndex(L.line, L.seg);
  s.seg = *L.seg;
  s.segStart = L.segStart;
  s.segSpaces = L.segSpaces;
  s.pendingType = L.pendingType;
  s.pendingStop = L.pendingStop;
  s.decimalDigits = L.decimalDigits;
  s.hidden = hidden;
  s.valid = true;
  return s;
}

void Restore(Layout& L, Cursor& c, const Snapshot& s) {
  c = s.cursor;
  L.seg = SegmentAt(L.line, s.segIndex);
  // Segments opened after the break are dropped.
  HLOCAL drop = L.seg->next;
  *L.seg = s.seg;
  L.seg->next = 0;
  while (drop) {
    auto* t = NearPtrAs<TabSegment>(drop);
    HLOCAL after = t ? t->next : 0;
    LocalFree(drop);
    drop = after;
  }
  L.segStart = s.segStart;
  L.segSpaces = s.segSpaces;
  L.pendingType = s.pendingType;
  L.pendingStop = s.pendingStop;
  L.decimalDigits = s.decimalDigits;
  c.fontDirty = true;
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

// A tab at c.pos: closes the segment and opens the next at the stop.
// False when no stop lies within the limit: the line ends there.
bool HandleTab(Layout& L, Cursor& c, bool firstLine) {
  c.prevChar = -1;
  AlignPending(L, c);
  CloseSegment(L, c);
  int position = 0;
  WORD type = 0;
  const StyleRecord* s = StyleOf(L.src->style);
  bool hanging = firstLine && s && (s->paragraphFlags & 0x02) && c.x < s->indentAll + s->indentRest;
  if (hanging) {
    position = s->indentAll + s->indentRest;
    type = 1;
  } else if (!FindTabStop(c.x, &position, &type, c.ruler) || position > L.limit) {
    c.x = L.limit;
    return false;
  }
  TabSegment* next = AppendTabSegment(L.line);
  if (!next) {
    c.x = L.limit;
    return false;
  }
  L.seg = next;
  L.seg->start = WORD(c.pos - L.line->start);
  L.seg->leader = LeaderOf(type);
  L.segSpaces = 0;
  int kind = type & 0x0F;
  BYTE para = ParagraphAlignment(*L.src);
  c.run.attributes &= WORD(~kPlainMarker);
  c.run.tabKind = BYTE(kind & 7);
  if (kind == 1) {
    L.seg->bits = BYTE(kSegmentInUse | (para == kSegmentJustified ? kSegmentJustified : kSegmentLeft));
    c.x = position;
  } else {
    L.seg->bits = BYTE(kSegmentInUse | (kind == 4 ? kSegmentCenter : kSegmentRight));
    L.pendingType = kind;
    L.pendingStop = position;
    if (kind == 5) {
      L.decimalDigits = 1;
      if (IsDecimalStop(*L.src, c.pos, 0)) {
        // The point follows at once: a left tab at the stop.
        L.pendingType = 0;
        c.x = position;
      }
    }
  }
  L.seg->x = WORD(c.x);
  L.segStart = c.x;
  return true;
}

// Measures a word character by character up to the limit (a word wider
// than the line). Nothing is taken when not even its first character fits:
// the line stays empty and page flow moves on to the next rectangle.
void BreakLongWord(Layout& L, Cursor& c, WORD end) {
  const Source& src = *L.src;
  WORD first = c.pos;
  while (c.pos < end) {
    int w = MeasurePlain(c, src, src.text + c.pos, 1, c.pos == first);
    if (c.x + w > L.limit) break;
    c.x += w;
    ++c.pos;
  }
}

// Hyphenated lines just before the one being formatted (0, 1 or 2).
int g_hyphenatedBefore = 0;

// The overflowing word handed to the hyphenation helper: only when one is
// connected, the style hyphenates, the last fitting break leaves a gap of
// at least the hyphenation zone (or there is none), and not as the third
// hyphenated line in a row for the languages that forbid it.
bool TryHyphenation(Layout& L, Cursor& c, WORD wordEnd, const Snapshot& lastBreak, WORD* flags) {
  const Source& src = *L.src;
  const StyleRecord* s = StyleOf(src.style);
  if (!HyphenateOverflowWord || !s || !(s->paragraphFlags & 0x01)) return false;
  if (g_hyphenatedBefore >= 2 && DocumentLanguage < 7) return false;
  int average = std::max<int>(FormatMetrics.tmAveCharWidth, 1);
  if (FormatMetrics.tmPitchAndFamily & 1) average = std::max(average * 2 / 3, 1);
  int gap = L.limit - (lastBreak.valid ? lastBreak.cursor.x : L.segStart);
  if (lastBreak.valid && gap / average < HyphenationZone) return false;
  WORD breakAt = 0;
  WORD result = HyphenateOverflowWord(src.handle, c.pos, wordEnd, L.limit - c.x, &breakAt);
  if (!result || breakAt <= c.pos || breakAt >= wordEnd) return false;
  // The piece with its hyphen (and the letter change) must fit.
  char piece[kGatherBytes + 2];
  int n = std::min<int>(breakAt - c.pos, kGatherBytes);
  std::memcpy(piece, src.text + c.pos, std::size_t(n));
  if (result & kHyphenRepeatLetter) piece[n++] = char(src.text[breakAt]);
  if ((result & kHyphenLetterToK) && n > 0) piece[n - 1] = IsCharUpper(piece[n - 1]) ? 'K' : 'k';
  piece[n++] = '-';
  int w = MeasurePlain(c, src, reinterpret_cast<const BYTE*>(piece), n, true);
  if (c.x + w > L.limit) return false;
  c.x += w;
  c.pos = breakAt;
  c.run.attributes &= WORD(~kPlainMarker);
  *flags = result;
  return true;
}

// The number shown for footnote n (1-based in the footnote list).
// The number shown for footnote n (1-based in the footnote list); with
// numbering restarted on each page the footnotes of earlier pages do not
// count.
WORD ShownFootnoteNumber(WORD n) {
  WORD shown = WORD(n - 1 + FootnoteStartNumber);
  if (FootnoteOptions & kFootnotesRestartEachPage) shown = WORD(shown - FootnotesOnEarlierPages);
  return shown;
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
    case -1:
      break;
    case -2:
      height = h + h / 2;
      descent = d + h / 4;
      break;
    case -3:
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
  *run = RunState{0, -1, -1, 0, 0};
  if (!s) return;
  run->attributes = WORD(s->attributes & 0x0FFF);
  if (s->attributes & kStyleFirstLineBold) run->attributes |= kRunBold;
  if (s->spacingFlags & 0x01)
    run->lineSpacing = -1;
  else if (s->spacingFlags & 0x02)
    run->lineSpacing = -2;
  else if (s->spacingFlags & 0x04)
    run->lineSpacing = -3;
  else
    run->lineSpacing = s->customLineSpacing > 0 ? s->customLineSpacing : -1;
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
  int a = FormatMetrics.tmAscent;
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
      width += TextRunWidth(FormatDevice.device, text, n) - FormatMetrics.tmOverhang;
      continue;
    }
    BYTE code = *p++;
    if (code >= kNotationNumber) {
      WORD shown = number;
      if (paragraph != kNoRecord) shown = ParagraphNumberOf ? ParagraphNumberOf(paragraph, BYTE(level)) : 1;
      ++level;
      int n = wsprintf(text, "%u", unsigned(shown));
      width += TextRunWidth(FormatDevice.device, text, n) - FormatMetrics.tmOverhang;
    } else if (code >= kNotationFirstGlyph && code <= kNotationLastGlyph) {
      if (glyph) *glyph = true;
      switch (code) {
        case 16: width += a / 4; break;
        case 18: width += a / 3; break;
        case 20: width += a; break;
        case 22:
        case 24: width += 3 * a / 4; break;
        case 25: width += FormatMetrics.tmAveCharWidth; break;
        default: width += a / 2; break;
      }
    }
  }
  return std::max(width, 0);
}

int FindTabStop(int x, int* position, WORD* type, RecordHandle rulerParagraph) {
  // Stops count from the column's left bound, x from the rectangle's left.
  x += CurrentColumn.offset;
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
        if (n >= 4) {
          WORD columns, stops;
          std::memcpy(&columns, d, 2);
          std::memcpy(&stops, d + 2, 2);
          d += 4;
          for (WORD i = 0; columns && i < stops && d + 4 <= end && !found; ++i, d += 4) {
            WORD ty, pos;
            std::memcpy(&ty, d, 2);
            std::memcpy(&pos, d + 2, 2);
            if ((ty & 0x0F) && pos > x) *position = pos, *type = ty, found = 1;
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
    for (const TabStop& t : CurrentColumn.tabs)
      if ((t.type & 0x0F) && t.position > x) {
        *position = t.position;
        *type = t.type;
        found = true;
        break;
      }
    if (!found) return 0;
  }
mapped:
  WORD kind = *type & 0x0F;
  WORD leader = *type & 0xC000;
  WORD mappedKind = kind == 2 ? 4 : kind == 3 ? 3 : kind == 4 ? 5 : 1;
  *type = WORD(mappedKind | leader);
  if (mappedKind == 3 && CurrentColumn.width > 0 && CurrentColumn.width <= *position + kRightEdgeSnap)
    *position = CurrentColumn.width;
  *position -= CurrentColumn.offset;
  return 1;
}

namespace {

// The first line of a paragraph whose style has a notation starts past
// it (the notation stands at the style's indent for all lines): 1 when
// the style reserves a fixed space for it, 3 when a tab follows it.
// number -1 measures the paragraph's own numbers.
int AdvancePastNotation(HLOCAL style, Cursor& c, RecordHandle paragraph, int number) {
  const StyleRecord* s = StyleOf(style);
  SelectNotationFont(style);
  bool glyph = false;
  int w = MeasureNotation(s->notationText, number < 0 ? paragraph : kNoRecord, style, WORD(std::max(number, 0)),
                          &glyph);
  c.x += std::max(0, w - s->indentFirst);
  c.height = std::max(c.height, FormatMetrics.tmExternalLeading + FormatMetrics.tmHeight);
  c.descent = std::max(c.descent, int(FormatMetrics.tmDescent));
  if (glyph) c.decorations = true;
  c.fontDirty = true;
  return s->notationSpacing ? 1 : 3;
}

// Whether the notation's tab is handled: not without a rectangle, nor in
// one that asks for the notation without it.
bool NotationTabApplies() {
  const Tfp* rect = CurrentFlowRect ? TfpOf(CurrentFlowRect) : nullptr;
  return rect && rect->magic == kTfpMagic && !(rect->flags2 & kTfpNoNotationTab);
}

}  // namespace

int FormatLine(LineRecord* line, int width, HLOCAL style, const RunState& startState, bool firstLine) {
  const StyleRecord* s = StyleOf(style);
  FreeExtraSegments(line);
  std::memset(&line->firstSegment, 0, sizeof line->firstSegment);
  line->firstSegment.displayWidth = kNotMeasured;
  int indent = LeftIndent(s, firstLine);
  if (indent >= width) {
    line->length = 0;
    line->flagsA &= BYTE(~kLineFirstOfParagraph);
    return 0;
  }
  Source src = OpenSource(line->paragraph);
  if (!src.text) {
    CloseSource(src);
    line->length = 0;
    return 0;
  }
  LockFontCache();
  Cursor c;
  c.pos = line->start;
  c.x = std::max(indent, 0);
  c.run = startState;
  c.run.attributes |= kPlainMarker;
  c.ruler = line->rulerParagraph;
  // In the footnote area only the footnote's first paragraph shows its
  // number; its other paragraphs start as if they had no notation.
  int notationCode = 0;
  if (firstLine && s && s->notationText[0]) {
    WORD footnote = FootnoteOfStream(CurrentStream);
    if (!footnote)
      notationCode = AdvancePastNotation(style, c, line->paragraph, -1);
    else if (*CurrentStream == line->paragraph)
      notationCode = AdvancePastNotation(style, c, line->paragraph, ShownFootnoteNumber(footnote));
  }
  RealiseFont(c, src);

  Layout L{line, &src, width, &line->firstSegment, c.x, 0};
  L.seg->bits = BYTE(kSegmentInUse | ParagraphAlignment(src));
  L.seg->x = WORD(c.x);
  L.seg->start = 0;

  c.footnoteBase = line->footnoteNumber;
  // A tab after the notation: the text goes on at the next stop; with no
  // stop within the line, the line holds the notation alone.
  bool notationOnly = false;
  if (notationCode == 3 && NotationTabApplies() && !HandleTab(L, c, firstLine)) {
    // A tab of the text standing there goes with the notation.
    notationOnly = true;
    if (c.pos < src.length - 1 && src.text[c.pos] == kTab) ++c.pos;
  }

  Snapshot lastBreak;
  WORD hyphenFlags = 0;
  LineEnd end = LineEnd::Paragraph;
  int hidden = 0;
  bool any = false;
  const BYTE* t = src.text;
  const WORD last = WORD(src.length - 1);
  char shown[kCodeTextBytes];

  while (!notationOnly) {
    if (c.pos >= last || t[c.pos] == 0) {
      end = LineEnd::Paragraph;
      break;
    }
    BYTE b = t[c.pos];
    if (b == ' ') {
      WORD run = c.pos;
      while (run < last && t[run] == ' ') ++run;
      int n = run - c.pos;
      if (any && (n == 1 || (n == 2 && c.sentenceEnd))) {
        // Held back: a break here hides them.
        lastBreak = Take(L, c, n);
        lastBreak.cursor.pos = run;
        for (int k = 0; k < n; ++k) c.x += MeasurePlain(c, src, reinterpret_cast<const BYTE*>(" "), 1, false);
        L.segSpaces += n;
        c.pos = run;
      } else {
        bool overflow = false;
        for (int k = 0; k < n; ++k) {
          Cursor before = c;
          int spaceWidth = MeasurePlain(c, src, reinterpret_cast<const BYTE*>(" "), 1, false);
          if (c.x + spaceWidth > L.limit && any) {
            c = before;
            overflow = true;
            break;
          }
          c.x += spaceWidth;
          ++L.segSpaces;
          ++c.pos;
          if (any) lastBreak = Take(L, c, 0);
        }
        if (overflow) {
          end = LineEnd::Wrapped;
          break;
        }
      }
      c.sentenceEnd = false;
      continue;
    }
    if (b == kTab) {
      ++c.pos;
      if (!HandleTab(L, c, firstLine)) {
        end = LineEnd::Tab;
        break;
      }
      any = true;
      lastBreak = Take(L, c, 0);
      continue;
    }
    if (b == kLineBreak) {
      ++c.pos;
      end = LineEnd::LineBreak;
      break;
    }
    if (b == kOptionalHyphen) {
      ++c.pos;
      c.run.attributes &= WORD(~kPlainMarker);
      continue;
    }
    if (b < 32) {
      int n = 0;
      WORD codeAt = c.pos;
      CodeResult r = ApplyInlineCode(c, src, shown, &n);
      if (r == CodeResult::PageBreak) {
        end = LineEnd::PageBreak;
        break;
      }
      if (r == CodeResult::Anchor && any) {
        // The anchor goes to the next line unless it is all there is.
        c.pos = codeAt;
        end = LineEnd::Wrapped;
        lastBreak = Take(L, c, 0);
        break;
      }
      if (r == CodeResult::Footnote) {
        // A footnote reference shows its number in its footnote's notation.
        int w = MeasureFootnoteNumber(WORD(c.footnoteBase + c.footnotes));
        c.fontDirty = true;
        if (c.x + w > L.limit && lastBreak.valid) {
          end = LineEnd::Wrapped;
          break;
        }
        c.x += w;
        any = true;
      } else if (n > 0) {
        int w = MeasurePlain(c, src, reinterpret_cast<const BYTE*>(shown), n, true);
        if (c.x + w > L.limit && lastBreak.valid) {
          end = LineEnd::Wrapped;
          break;
        }
        c.x += w;
        any = true;
      }
      if (c.fontDirty) RealiseFont(c, src);
      continue;
    }
    // A word: up to the next space or control byte.
    WORD wend = c.pos;
    while (wend < last && t[wend] >= 32 && t[wend] != ' ') ++wend;
    if (L.pendingType == 5) {
      // Up to the decimal tab's alignment point, character by character.
      WORD p = c.pos;
      while (p < wend && !IsDecimalStop(src, p, L.decimalDigits)) {
        if (t[p] >= '0' && t[p] <= '9') ++L.decimalDigits;
        ++p;
      }
      if (p < wend || IsDecimalStop(src, p, L.decimalDigits)) {
        c.x += MeasurePlain(c, src, t + c.pos, p - c.pos, true);
        c.pos = p;
        AlignPending(L, c);
        if (p == wend) continue;
      }
    }
    int w = MeasurePlain(c, src, t + c.pos, wend - c.pos, true);
    if (c.x + w > L.limit) {
      if (TryHyphenation(L, c, wend, lastBreak, &hyphenFlags)) {
        end = LineEnd::Hyphenated;
        any = true;
        break;
      }
      if (lastBreak.valid) {
        end = LineEnd::Wrapped;
        break;
      }
      BreakLongWord(L, c, wend);
      end = LineEnd::Wrapped;
      any = c.pos > line->start;
      lastBreak = Take(L, c, 0);
      break;
    }
    c.x += w;
    BYTE lastChar = t[wend - 1];
    c.sentenceEnd = IsSentenceEnd(lastChar) || (c.sentenceEnd && IsSentenceEndOrCloser(lastChar) && wend - c.pos == 1) ||
                    (wend - c.pos > 1 && IsSentenceEndOrCloser(lastChar) && IsSentenceEnd(t[wend - 2]));
    c.pos = wend;
    any = true;
  }

  if (end == LineEnd::Wrapped && lastBreak.valid) {
    Restore(L, c, lastBreak);
    hidden = lastBreak.hidden;
    if (hidden) c.x = lastBreak.cursor.x;
  }
  AlignPending(L, c);
  CloseSegment(L, c);
  UnlockFontCache();

  line->length = WORD(c.pos - line->start);
  line->rulerParagraph = c.ruler;
  line->footnoteRefs = WORD(c.footnotes);
  int h = std::max(c.height, 1);
  int d = c.descent;
  RunState endState = c.run;
  bool plain = endState.attributes & kPlainMarker;
  endState.attributes &= WORD(~kPlainMarker);
  line->endState = endState;
  if (c.anchor && !any) {
    const BYTE* code = t + line->start;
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
  if (end == LineEnd::Hyphenated) {
    line->flagsA |= kLineHyphen;
    if (hyphenFlags & kHyphenRepeatLetter) line->flagsD |= kLineRepeatLetter;
    if (hyphenFlags & kHyphenLetterToK) line->flagsD |= kLineLetterToK;
    plain = false;
  }
  line->flagsB &= BYTE(~(kLineSecondHiddenSpace | kLinePlain));
  line->flagsC &= BYTE(~(kLineBreakAfter | kLinePageBreak | kLineEndsWithLineBreak | kLineDecorations));
  if (hidden >= 1) line->flagsA |= kLineHiddenSpace;
  if (hidden >= 2) line->flagsB |= kLineSecondHiddenSpace;
  if (end == LineEnd::PageBreak) {
    // The page-break code belongs to the line.
    line->length = WORD(c.pos - line->start);
    line->flagsC |= kLineBreakAfter | kLinePageBreak;
  }
  if (end == LineEnd::LineBreak) line->flagsC |= kLineEndsWithLineBreak;
  if (c.decorations) line->flagsC |= kLineDecorations;
  if (line->start + line->length >= last) line->flagsA |= kLineLastOfParagraph;
  if (plain && !(endState.attributes & kRunWordUnderline) && !endState.overstrike) line->flagsB |= kLinePlain;
  CloseSource(src);
  if (line->length == 0 && !(line->flagsA & kLineLastOfParagraph) && !notationOnly) {
    // Not one character fits: like an indent that leaves no room.
    line->flagsA &= BYTE(~kLineFirstOfParagraph);
    return 0;
  }
  return 1;
}

int FormatNextLine(RecordHandle previous, LineRecord* line, WORD frameWidth) {
  RecordHandle para = kNoRecord;
  WORD start = 0;
  bool first = true;
  RunState state{};
  RecordHandle ruler = kNoRecord;
  WORD footnote = 0;
  if (previous == kNoRecord) {
    para = CurrentStream ? *CurrentStream : kNoRecord;
    g_hyphenatedBefore = 0;
  } else {
    LineRecord* prev = LockLine(previous);
    if (!prev) return 0;
    ruler = prev->rulerParagraph;
    footnote = prev->footnoteNumber;
    g_hyphenatedBefore = 0;
    if (prev->flagsA & kLineHyphen) {
      g_hyphenatedBefore = 1;
      if (prev->previous != kNoRecord) {
        if (LineRecord* before = LockLine(prev->previous)) {
          if (before->flagsA & kLineHyphen) g_hyphenatedBefore = 2;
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
  if (s && (s->alignment & 0x10)) width = std::max(0, width - s->indentAll);
  FormatLine(line, width, style, state, first);
  // The number of the line's first reference follows the last one before.
  if (line->footnoteRefs) line->footnoteNumber = WORD(footnote + 1);
  if (s) {
    if (line->flagsA & kLineFirstOfParagraph) {
      if (!(s->spacingFlags & 0x20)) line->flagsB |= kLineKeepSpaceBefore;
      if (s->ruleFlags & 0x01) {
        line->height = WORD(line->height + s->ruleSpacingAbove);
        line->flagsC |= kLineDecorations;
      }
    }
    if (line->flagsA & kLineLastOfParagraph) {
      if (!(s->spacingFlags & 0x20)) line->flagsB |= kLineSpaceAfter;
      if (s->ruleFlags & 0x02) {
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

int FormatFootnoteLine(RecordHandle previous, RecordHandle handle, WORD number, HLOCAL tfp) {
  RecordHandle* stream = FootnoteStream(number);
  LineRecord* line = LockLine(handle);
  if (!stream || !line || !tfp) {
    if (line) UnlockLine(handle, false);
    return 0;
  }
  // The saved last footnote line of the previous page is no line of this
  // area: the footnote starts afresh, unless that line is of this very
  // footnote, whose text then goes on after it.
  if (previous != kNoRecord && previous == CurrentPageStart.footnoteLine) {
    const LineRecord* saved = LockLine(previous);
    bool continues = saved && saved->paragraph != kNoRecord && saved->footnoteNumber == number;
    if (saved) UnlockLine(previous, false);
    if (!continues) previous = kNoRecord;
  }
  RecordHandle* savedStream = CurrentStream;
  HLOCAL* savedList = CurrentTfpList;
  CurrentStream = stream;
  CurrentTfpList = &FootnoteTfpList;
  const Tfp* area = CheckedTfp(tfp);
  int made = FormatNextLine(previous, line, WORD(std::max(0, area->right - area->left)));
  CurrentStream = savedStream;
  CurrentTfpList = savedList;
  if (made) {
    line->footnoteNumber = number;
    line->flagsC |= kLineFootnoteArea;
  }
  UnlockLine(handle, made != 0);
  return made;
}

void AlignSegment(const LineRecord* line, const TabSegment* s, int* left, int* rightGap, int* spare) {
  const StyleRecord* st = StyleOf(ParagraphStyle(line->paragraph));
  *left = s->x;
  *rightGap = (st && (st->alignment & 0x10)) ? st->indentAll : 0;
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
  while (pre.pos < line->start && pre.pos < src.length - 1) {
    BYTE b = src.text[pre.pos];
    if (b < 32 && b != kTab && b != kLineBreak) {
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
    LineCaretHeight = line->height;
    LineCaretDrop = 0;
    return;
  }
  const TEXTMETRIC& tm = ScreenUsesFormatMetrics || !CurrentScreenFont() ? FormatMetrics : ScreenMetrics;
  LineCaretHeight = tm.tmHeight;
  int base = line->height - line->descent;
  if (run.attributes & kRunSuperscript)
    LineCaretDrop = base - tm.tmAscent - 5 * tm.tmHeight / 12;
  else if (run.attributes & kRunSubscript)
    LineCaretDrop = base - tm.tmAscent / 2;
  else
    LineCaretDrop = base - tm.tmAscent;
  const StyleRecord* s = StyleOf(ParagraphStyle(line->paragraph));
  if ((line->flagsA & kLineLastOfParagraph) && s && (s->ruleFlags & 0x02)) LineCaretDrop -= s->ruleSpacingBelow;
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
  Cursor c;
  c.run = start;
  c.pos = line->start;
  // The line's number is its first reference's once it has references.
  c.footnoteBase = line->footnoteRefs ? WORD(line->footnoteNumber - 1) : line->footnoteNumber;
  WORD end = WORD(line->start + line->length);
  if (offset > end) offset = end;
  const TabSegment* seg = &line->firstSegment;
  int segX = 0;
  int spacesBefore = 0;
  char shown[kCodeTextBytes];
  while (c.pos < offset) {
    const TabSegment* next = NextSegment(seg);
    if (next && c.pos >= line->start + next->start) {
      seg = next;
      segX = 0;
      spacesBefore = 0;
      c.prevChar = -1;
      continue;
    }
    BYTE b = src.text[c.pos];
    if (b == kTab || b == kLineBreak || b == kOptionalHyphen) {
      if (b == kTab) c.prevChar = -1;
      ++c.pos;
      continue;
    }
    if (b < 32) {
      int n = 0;
      if (ApplyInlineCode(c, src, shown, &n) == CodeResult::Footnote) {
        segX += MeasureFootnoteNumber(WORD(c.footnoteBase + c.footnotes));
        c.fontDirty = true;
      }
      if (n > 0) segX += MeasurePlain(c, src, reinterpret_cast<const BYTE*>(shown), n, true);
      continue;
    }
    WORD wend = c.pos;
    while (wend < offset && src.text[wend] >= 32 && src.text[wend] != ' ') ++wend;
    if (wend == c.pos) {
      // Spaces, one at a time, as the formatter added them.
      segX += MeasurePlain(c, src, reinterpret_cast<const BYTE*>(" "), 1, false);
      ++spacesBefore;
      ++c.pos;
      continue;
    }
    bool wordStart = c.pos == 0 || src.text[c.pos - 1] < 33;
    segX += MeasurePlain(c, src, src.text + c.pos, wend - c.pos, wordStart);
    c.pos = wend;
  }
  // An offset at the start of a later segment is that segment's start.
  if (const TabSegment* next = NextSegment(seg); next && offset >= line->start + next->start) {
    seg = next;
    segX = 0;
    spacesBefore = 0;
    c.prevChar = -1;
  }
  // With pair kerning the character at the offset starts where the pair
  // with the one before puts it.
  if ((FontFlags & kFontKernOn) && c.prevChar >= 0 && !c.fontDirty && offset < src.length &&
      src.text[offset] >= 32 && !(c.run.attributes & kCaseBits)) {
    char pair[2] = {char(c.prevChar), char(src.text[offset])};
    segX += TextRunWidth(FormatDevice.device, pair, 2) - TextRunWidth(FormatDevice.device, pair, 1) -
            TextRunWidth(FormatDevice.device, pair + 1, 1);
  }
  UnlockFontCache();
  CloseSource(src);
  int left, rightGap, spare;
  AlignSegment(line, seg, &left, &rightGap, &spare);
  int x = left + segX;
  if (spare && seg->spaceCount) x += spare * spacesBefore / seg->spaceCount;
  if (stateOut) *stateOut = c.run;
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

int LineXToOffset(const LineRecord* line, int x, WORD* offset) {
  int bestDistance = -1;
  WORD best = line->start;
  ForEachCaretStop(line, [&](WORD stop) {
    int d = std::abs(MeasureToOffset(line, stop, nullptr) - x);
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = stop;
    }
  });
  *offset = best;
  return OffsetXInLine(line, best);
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
  Cursor c;
  c.run = run;
  c.pos = from;
  int width = 0;
  char shown[kCodeTextBytes];
  char buf[kGatherBytes];
  bool selected = false;
  auto measure = [&](const char* chars, int n) {
    if (!selected) {
      RunState r = c.run;
      r.attributes &= WORD(~kPlainMarker);
      SelectRunFont(r, src.handle, hdc, src.style);
      selected = true;
    }
    for (int done = 0; done < n;) {
      int k = std::min(n - done, kGatherBytes);
      std::memcpy(buf, chars + done, std::size_t(k));
      if (WORD bits = c.run.attributes & kCaseBits) ConvertCaseForDisplay(buf, k, bits, done == 0);
      // A screen without a matching font works with the format widths.
      HDC on = ScreenUsesFormatMetrics ? FormatDevice.device : hdc;
      if (on == FormatDevice.device) {
        RunState r = c.run;
        r.attributes &= WORD(~kPlainMarker);
        SelectFormatFont(&r, src.handle, nullptr, src.style);
      }
      width += TextRunWidth(on, buf, k);
      done += k;
    }
  };
  while (c.pos < to) {
    BYTE b = src.text[c.pos];
    if (b == kTab || b == kLineBreak || b == kOptionalHyphen) {
      ++c.pos;
      continue;
    }
    if (b < 32) {
      int n = 0;
      ApplyInlineCode(c, src, shown, &n);
      if (c.fontDirty) selected = false, c.fontDirty = false;
      if (n > 0) measure(shown, n);
      continue;
    }
    WORD e = c.pos;
    while (e < to && src.text[e] >= 32) ++e;
    measure(reinterpret_cast<const char*>(src.text + c.pos), e - c.pos);
    c.pos = e;
  }
  run = c.run;
  return width;
}

}  // namespace

void MeasureLineForDevice(LineRecord* line, HDC hdc) {
  bool formatWidths = (hdc && hdc == PrintingDC) || hdc == FormatDevice.device || FormattingForScreen();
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
  if (s->spaceCount && (s->bits & kSegmentAlignMask) == kSegmentJustified) {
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
  Cursor c;
  c.run = LineStartState(line, src);
  c.pos = line->start;
  int hidden = ((line->flagsA & kLineHiddenSpace) ? 1 : 0) + ((line->flagsB & kLineSecondHiddenSpace) ? 1 : 0);
  WORD end = WORD(line->start + line->length - hidden);
  char shown[kCodeTextBytes];
  LineRun open{c.pos, c.pos, c.run};
  auto close = [&](WORD at) {
    open.end = at;
    if (open.end > open.start) runs.push_back(open);
  };
  while (c.pos < end) {
    BYTE b = src.text[c.pos];
    if (b >= 32) {
      ++c.pos;
      continue;
    }
    close(c.pos);
    if (b < 32 && b != kTab && b != kLineBreak && b != kOptionalHyphen) {
      int n;
      ApplyInlineCode(c, src, shown, &n);
    } else {
      ++c.pos;
    }
    open = LineRun{c.pos, c.pos, c.run};
  }
  close(std::min(c.pos, end));
  CloseSource(src);
  return runs;
}
