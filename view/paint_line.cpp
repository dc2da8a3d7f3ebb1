// One formatted line on the layout view or the printer: each tab segment's
// runs in their fonts, fitted to the room the format widths gave them with
// SetTextJustification, word and double underline, overstrike, tab
// leaders and marks, code marks, the notation, the paragraph mark and the
// paragraph rules.
#include "view/paintline.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/changes.h"
#include "engine/charfont.h"
#include "engine/codes.h"
#include "engine/dcwrap.h"
#include "engine/document.h"
#include "engine/footarea.h"
#include "engine/footnotes.h"
#include "engine/formatdev.h"
#include "engine/linefmt.h"
#include "engine/linerec.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "platform/font.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "view/paintdecor.h"
#include "view/printjob.h"

namespace {

constexpr BYTE kParagraphMark = 182;
constexpr BYTE kMiddleDot = 183;

const StyleRecord* StyleOf(HLOCAL style) { return style ? Rec<StyleRecord>(style) : nullptr; }

// The paragraph's text, without its terminating 0.
std::string ParagraphText(RecordHandle paragraph) {
  std::string out;
  ParagraphRecord* p = LockParagraph(paragraph);
  if (!p) return out;
  if (BYTE* text = LockTextBlock(p)) {
    if (p->length > 1) out.assign(reinterpret_cast<const char*>(text), p->length - 1u);
    UnlockTextBlock(p);
  }
  UnlockParagraph(paragraph, false);
  return out;
}

bool HasNextParagraph(RecordHandle paragraph) {
  const ParagraphRecord* p = LockParagraph(paragraph);
  bool more = p && p->next != kNoRecord;
  UnlockParagraph(paragraph, false);
  return more;
}

bool Printing(HDC hdc) { return hdc && hdc == DeviceContexts.PrintingDC; }

// Logical x units in one device pixel, at least 1.
int PixelX(HDC hdc) {
  POINT p[2] = {{0, 0}, {1, 0}};
  DPtoLPSynced(hdc, p, 2);
  return std::max(1, std::abs(int(p[1].x - p[0].x)));
}
int PixelY(HDC hdc) {
  POINT p[2] = {{0, 0}, {0, 1}};
  DPtoLPSynced(hdc, p, 2);
  return std::max(1, std::abs(int(p[1].y - p[0].y)));
}

// Text of no font, or of a font too small to have any height on the
// device, is shown as bars.
bool Greeked(HDC hdc, const TEXTMETRIC& tm) {
  if (Printing(hdc)) return false;
  POINT p[2] = {{0, 0}, {0, tm.tmHeight}};
  LPtoDPSynced(hdc, p, 2);
  return tm.tmHeight <= 0 || p[0].y == p[1].y;
}

struct SolidPen {
  HDC hdc;
  HPEN pen;
  HGDIOBJ old;
  SolidPen(HDC dc, int width, COLORREF color) : hdc(dc), pen(CreatePen(PS_SOLID, width, color)) {
    old = SelectObject(hdc, pen);
  }
  ~SolidPen() {
    SelectObject(hdc, old);
    DeleteObject(pen);
  }
};

void HLine(HDC hdc, int x0, int x1, int y, int width) {
  SolidPen pen(hdc, width, GetTextColorSynced(hdc));
  MoveTo(hdc, x0, y);
  LineTo(hdc, x1, y);
}

int NotationOnDC(HDC hdc, int x, int y, const char* notation, RecordHandle paragraph, HLOCAL style, WORD number,
                 bool draw);

// Footnote n's number as its reference shows it.
WORD ShownFootnoteNumber(WORD n) { return WORD(FootnoteReferenceNumber(n, Pagination.FootnotesOnEarlierPages)); }

// A glyph bullet with its left edge at x, cell top y; its advance.
int DrawBulletGlyph(HDC hdc, int x, int y, BYTE code, const TEXTMETRIC& tm) {
  int c = tm.tmAscent - tm.tmInternalLeading;
  int t = y - tm.tmInternalLeading;
  int px = PixelX(hdc);
  int penWidth = px;
  if (code == 19 || code == 20 || code == 23 || code == 24) penWidth = std::max(px, c / 16);
  if (code == 25) penWidth = std::max(px, c / 8);
  COLORREF color = GetTextColorSynced(hdc);
  SolidPen pen(hdc, penWidth, color);
  HBRUSH brush = CreateSolidBrush(color);
  HGDIOBJ oldBrush = SelectObject(hdc, brush);
  // Corners of diamonds on whole pixels.
  auto snap = [&](int v) { return v / px * px; };
  int advance = 0;
  switch (code) {
    case 16: {
      int d = std::max(c / 4, px);
      Ellipse(hdc, x, t - c / 2, x + d, t - c / 2 - d);
      advance = d;
      break;
    }
    case 17:
      Ellipse(hdc, x, t - c / 4, x + c / 2, t - 3 * c / 4);
      advance = c / 2;
      break;
    case 18:
      Rectangle(hdc, x, t - c / 3, x + c / 3, t - 2 * c / 3);
      advance = c / 3;
      break;
    case 19:
      Rectangle(hdc, x, t - c / 4, x + c / 2, t - 3 * c / 4);
      advance = c / 2;
      break;
    case 20: {
      // Hollow: the DC's previous brush inside.
      SelectObject(hdc, oldBrush);
      Rectangle(hdc, x, t, x + c, t - c);
      SelectObject(hdc, brush);
      advance = c;
      break;
    }
    case 21:
    case 22: {
      int w = code == 21 ? c / 2 : 3 * c / 4;
      int top = code == 21 ? t - c / 4 : t - c / 8;
      int bottom = top - w;
      POINT pts[4] = {
          {snap(x + w / 2), top}, {snap(x + w), snap(top - w / 2)}, {snap(x + w / 2), bottom}, {x, snap(top - w / 2)}};
      Polygon(hdc, pts, 4);
      advance = w;
      break;
    }
    case 23:
    case 24: {
      int w = code == 23 ? c / 2 : 3 * c / 4;
      int top = code == 23 ? t - c / 4 : t - c / 8;
      SelectObject(hdc, GetStockObject(NULL_BRUSH));
      Ellipse(hdc, x, top, x + w, top - w);
      SelectObject(hdc, brush);
      advance = w;
      break;
    }
    case 25: {
      int w = tm.tmAveCharWidth;
      int cell = y;
      POINT pts[3] = {{x, cell - 2 * tm.tmAscent / 3}, {x + w / 3, cell - tm.tmAscent}, {x + w, t}};
      Polyline(hdc, pts, 3);
      advance = w;
      break;
    }
    default: break;
  }
  SelectObject(hdc, oldBrush);
  DeleteObject(brush);
  return advance;
}

// Everything one PaintLine works on.
struct LinePainter {
  HDC hdc;
  LineRecord line;
  int left;
  int width;
  HLOCAL style;
  const StyleRecord* st;
  std::string text;
  bool screen;
  int textTop;   // page twips, below the space above
  int baseline;  // page twips
  int carriedOverhang = 0;
  bool anyRun = false;
  bool greeked = false;
  WORD footnote = 0;  // the number of the last footnote referenced
};

// Cell top (logical) of the font in hdc for a run with the attributes.
int CellTop(const LinePainter& p, WORD attributes) {
  // The line's top below its space above and its rule above.
  int y = -p.textTop;
  if (p.st && (p.line.flagsA & kLineFirstOfParagraph) && (p.st->ruleFlags & kRuleAbove)) y -= p.st->ruleSpacingAbove;
  return RunTextY(&p.line, y, p.style, attributes & kRunSuperscript, attributes & kRunSubscript, p.hdc);
}

// The bytes of [from, to) as shown: display case applied.
std::string ShownText(const LinePainter& p, WORD from, WORD to, WORD attributes) {
  // A line record never reaches past its text; a stale one shows what is there.
  from = WORD(std::min<std::size_t>(from, p.text.size()));
  to = WORD(std::clamp<std::size_t>(to, from, p.text.size()));
  std::string s = p.text.substr(from, std::size_t(to - from));
  // Small capitals are converted piece by piece as they are drawn.
  WORD bits = attributes & (kRunUppercase | kRunLowercase | kRunInitialCaps);
  if ((attributes & kRunSmallCaps) == 0 && bits && !s.empty()) {
    bool wordStart = from == 0 || BYTE(p.text[from - 1]) < 33;
    ConvertCaseForDisplay(s.data(), int(s.size()), bits, wordStart);
  }
  return s;
}

int CountBreaks(const std::string& s, BYTE breakChar) { return int(std::count(s.begin(), s.end(), char(breakChar))); }

// The justification of the segment being drawn and what of it is left.
struct Justify {
  int extraLeft = 0;
  int breaksLeft = 0;
  bool set = false;
};

void ApplyJustification(const LinePainter& p, Justify& j) {
  if (!j.set) return;
  if (p.screen && j.extraLeft < 0)
    SetRoundedJustification(p.hdc, j.extraLeft, j.breaksLeft);
  else
    SetTextJustificationSynced(p.hdc, j.extraLeft, j.breaksLeft);
}

// A run drawn word by word: blanks advance without ink, so word underline
// leaves them bare.
int DrawWordByWord(LinePainter& p, int x, int base, const std::string& s, const TEXTMETRIC& tm, Justify& j) {
  SetTextJustificationSynced(p.hdc, 0, 0);
  int blank = int(LOWORD(GetTextWidth(p.hdc, " ", 1))) - tm.tmOverhang;
  int start = x;
  for (std::size_t i = 0; i < s.size();) {
    if (BYTE(s[i]) == tm.tmBreakChar) {
      int share = j.breaksLeft > 0 ? j.extraLeft / j.breaksLeft : 0;
      j.extraLeft -= share;
      if (j.breaksLeft > 0) --j.breaksLeft;
      x += blank + share;
      ++i;
      continue;
    }
    std::size_t e = i;
    while (e < s.size() && BYTE(s[e]) != tm.tmBreakChar) ++e;
    TextOut(p.hdc, x, base, s.data() + i, int(e - i));
    x += int(LOWORD(GetTextWidth(p.hdc, s.data() + i, int(e - i)))) - tm.tmOverhang;
    i = e;
  }
  ApplyJustification(p, j);
  return x - start;
}

// Small capitals: lower-case letters and blanks in the reduced font,
// upper-cased, the rest in the full-size font; the width drawn.
int DrawSmallCaps(LinePainter& p, const RunState& state, int x, int base, const std::string& s, Justify& j) {
  int start = x;
  for (std::size_t i = 0; i < s.size();) {
    bool reduced = IsCharLower(s[i]) || s[i] == ' ';
    std::size_t e = i;
    while (e < s.size() && (IsCharLower(s[e]) || s[e] == ' ') == reduced) ++e;
    std::string piece = s.substr(i, e - i);
    ConvertCaseForDisplay(piece.data(), int(piece.size()), kRunSmallCaps, false);
    RunState r = state;
    if (!reduced) r.attributes &= WORD(~kRunSmallCaps);
    SelectRunFont(r, p.line.paragraph, p.hdc, p.style);
    TextOut(p.hdc, x, base, piece.data(), int(piece.size()));
    x += int(LOWORD(GetTextWidth(p.hdc, piece.data(), int(piece.size()))));
    int breaks = int(std::count(piece.begin(), piece.end(), ' '));
    if (j.breaksLeft > 0) {
      int used = std::min(breaks, j.breaksLeft);
      j.extraLeft -= j.extraLeft * used / j.breaksLeft;
      j.breaksLeft -= used;
    }
    i = e;
  }
  return x - start;
}

void DrawOverstrike(const LinePainter& p, int x, int y, int runWidth, BYTE c, const TEXTMETRIC& tm) {
  char ch = char(c);
  int overhang = Printing(p.hdc) ? Fonts.FormatMetrics.tmOverhang : tm.tmOverhang;
  int w = int(LOWORD(GetTextWidth(p.hdc, &ch, 1))) - overhang;
  // A character with no advance has no count to repeat.
  if (w <= 0 || runWidth <= 0) return;
  int count = runWidth / w;
  if (count <= 0) return;
  int mode = SetBkModeSynced(p.hdc, TRANSPARENT);
  char chunk[128];
  std::memset(chunk, ch, sizeof chunk);
  SetTextJustificationSynced(p.hdc, 0, 0);
  for (int done = 0; done < count;) {
    int n = std::min(count - done, 128);
    TextOut(p.hdc, x + done * w, y, chunk, n);
    done += n;
  }
  SetBkModeSynced(p.hdc, mode);
}

// The marks of the codes before a run: a note box, the inline ruler's 'S'
// box, the page-break box.
void DrawCodeMark(const LinePainter& p, int x, BYTE kind, const TEXTMETRIC& tm) {
  int h = tm.tmHeight;
  int top = -p.baseline + tm.tmAscent;  // cell top, y up
  int half = 5 * h / 18;
  RECT box{x - half, top - h / 6, x + half, top - h};
  COLORREF fill = kind == 'N' ? RGB(255, 255, 0) : RGB(255, 255, 255);
  HBRUSH brush = CreateSolidBrush(fill);
  HGDIOBJ oldBrush = SelectObject(p.hdc, brush);
  HGDIOBJ oldPen = SelectObject(p.hdc, GetStockObject(BLACK_PEN));
  int mode = SetBkModeSynced(p.hdc, OPAQUE);
  Rectangle(p.hdc, box.left, box.top, box.right, box.bottom);
  if (kind == 'p') {
    POINT zig[5] = {{box.left, top - 13 * h / 18},
                    {x - 5 * h / 36, top - 8 * h / 18},
                    {x, top - 13 * h / 18},
                    {x + 5 * h / 36, top - 8 * h / 18},
                    {box.right, top - 13 * h / 18}};
    Polyline(p.hdc, zig, 5);
  } else if (kind == 'R') {
    // The small mark font: as high as the box less a pixel each side.
    int inner = std::max(1, (box.top - box.bottom) - 2 * PixelY(p.hdc));
    HFONT font = CreateFont(inner, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "System");
    HGDIOBJ oldFont = SelectObject(p.hdc, font);
    UINT align = SetTextAlign(p.hdc, TA_TOP | TA_CENTER);
    int mode2 = SetBkModeSynced(p.hdc, TRANSPARENT);
    TextOut(p.hdc, x, box.top - PixelY(p.hdc), "S", 1);
    SetBkModeSynced(p.hdc, mode2);
    SetTextAlign(p.hdc, align);
    SelectObject(p.hdc, oldFont);
    DeleteObject(font);
  }
  SetBkModeSynced(p.hdc, mode);
  SelectObject(p.hdc, oldPen);
  SelectObject(p.hdc, oldBrush);
  DeleteObject(brush);
}

// A footnote reference: the footnote's number in the notation of its
// first paragraph's style, raised when that notation is.
// Footnote n's reference drawn at x (or only measured): its number in
// the notation of its first paragraph's style, raised when that notation
// is; its width.
int FootnoteReference(LinePainter& p, WORD n, int x, bool draw) {
  RecordHandle* head = FootnoteStream(n);
  if (!head || *head == kNoRecord) return 0;
  HLOCAL style = ParagraphStyle(*head);
  const StyleRecord* s = StyleOf(style);
  if (!s || !s->notationText[0]) return 0;
  RunState r;
  RunStateFromStyle(style, &r);
  r.attributes |= WORD(s->notationOptions & kRunFontBits);
  SelectRunFont(r, kNoRecord, p.hdc, style);
  TEXTMETRIC tm{};
  GetTextMetricsSynced(p.hdc, &tm);
  int y = CellTop(p, WORD(s->notationOptions & kRunSuperscript));
  return NotationOnDC(p.hdc, x, y, s->notationText, kNoRecord, style, ShownFootnoteNumber(n), draw);
}

void DrawFootnoteReference(LinePainter& p, int& x, Justify& j) {
  WORD n = ++p.footnote;
  SetTextJustificationSynced(p.hdc, 0, 0);
  x += FootnoteReference(p, n, x, true);
  ApplyJustification(p, j);
}

// What a segment shows that its display width leaves out: the numbers
// of its footnote references and the hyphen of a hyphenated line's end.
int UnmeasuredWidth(LinePainter& p, WORD from, WORD to, bool hyphen, const RunState& lastState) {
  int width = 0;
  const BYTE* t = reinterpret_cast<const BYTE*>(p.text.data());
  WORD length = WORD(p.text.size() + 1);
  WORD n = p.footnote;
  for (WORD at = from; at < to && at + 1u < length;) {
    if (t[at] == kFieldCode && t[at + 1] == 'F') width += FootnoteReference(p, ++n, 0, false);
    at = t[at] < 32 ? StepOverCode(t, at, length) : WORD(at + 1);
  }
  if (hyphen) {
    SelectRunFont(lastState, p.line.paragraph, p.hdc, p.style);
    std::string tail = "-";
    if ((p.line.flagsD & kLineRepeatLetter) && to > from) tail.insert(tail.begin(), char(t[to - 1]));
    width += int(LOWORD(GetTextWidth(p.hdc, tail.data(), int(tail.size()))));
  }
  return width;
}

// The codes in [from, to): their shown text drawn in the state given,
// their marks on screen. x advances.
void DrawCodes(LinePainter& p, WORD from, WORD to, const RunState& state, int& x, Justify& j) {
  const BYTE* t = reinterpret_cast<const BYTE*>(p.text.data());
  WORD length = WORD(p.text.size() + 1);
  bool marks = p.screen && (Shown.DisplayOptions & kDisplayMarks);
  bool notes = p.screen && (Shown.DisplayOptions & kDisplayNotes);
  bool scanMarks = true;
  for (WORD at = from; at < to;) {
    BYTE b = t[at];
    if (b == kTab || b == kLineBreak || b == kOptionalHyphen || b >= 32) {
      if (b >= 32) scanMarks = false;
      ++at;
      continue;
    }
    WORD len = CodeLength(t, at, length);
    if (len == 0) len = 1;
    char shown[kCodeTextBytes];
    int n = 0;
    BYTE mark = 0;
    if (b == kFieldCode && at + 4 < length) {
      BYTE letter = t[at + 1];
      if (letter == 'D' || letter == 'r') {
        n = FieldCodeText(t + at + 1);
        std::memcpy(shown, CodeScan.CodeTextBuffer, std::size_t(n));
      } else if (letter == 'F') {
        DrawFootnoteReference(p, x, j);
        scanMarks = false;
      } else if (letter == 'N' && notes) {
        mark = 'N';
      } else if (letter == 'p' && marks) {
        mark = 'p';
      }
    } else if (b == kDataCode && at + 1 < length && t[at + 1] == 'R' && marks) {
      mark = 'R';
    } else if (b == kBracketOpen && at + 1 < length && t[at + 1] != 'f') {
      WORD codeLength = 0;
      n = BracketCodeText(t, at, length, &codeLength);
      std::memcpy(shown, CodeScan.CodeTextBuffer, std::size_t(n));
    }
    if (mark && scanMarks) {
      SelectRunFont(state, p.line.paragraph, p.hdc, p.style);
      TEXTMETRIC tm{};
      GetTextMetricsSynced(p.hdc, &tm);
      DrawCodeMark(p, x, mark, tm);
      if (mark == 'p') scanMarks = false;
    }
    if (n > 0) {
      scanMarks = false;
      SelectRunFont(state, p.line.paragraph, p.hdc, p.style);
      TEXTMETRIC tm{};
      GetTextMetricsSynced(p.hdc, &tm);
      int w = int(LOWORD(GetTextWidth(p.hdc, shown, n)));
      if (Greeked(p.hdc, tm)) {
        int y = CellTop(p, state.attributes);
        FillTextColorRect(p.hdc, x, y, x + w, y - tm.tmHeight);
      } else {
        TextOut(p.hdc, x, -p.baseline, shown, n);
      }
      j.breaksLeft = std::max(0, j.breaksLeft - int(std::count(shown, shown + n, ' ')));
      x += w;
    }
    at = WORD(at + len);
  }
}

// One run of text: greeked, word by word, or in one TextOut; underlines
// and overstrike after it. x advances by its width.
void DrawTextRun(LinePainter& p, const LineRun& run, std::string s, bool hyphenAfter, int& x, Justify& j) {
  SelectRunFont(run.run, p.line.paragraph, p.hdc, p.style);
  TEXTMETRIC tm{};
  GetTextMetricsSynced(p.hdc, &tm);
  if (hyphenAfter) {
    if ((p.line.flagsD & kLineRepeatLetter) && !s.empty()) s.push_back(s.back());
    if ((p.line.flagsD & kLineLetterToK) && !s.empty()) s.back() = IsCharUpper(s.back()) ? 'K' : 'k';
    s.push_back('-');
  }
  if (s.empty()) return;
  // Italic correction: a run starts over the previous one's overhang.
  if (p.anyRun) x -= std::min<int>(p.carriedOverhang, tm.tmOverhang);
  int y = CellTop(p, run.run.attributes);
  int base = y - tm.tmAscent;
  int w;
  if (Greeked(p.hdc, tm)) {
    w = int(LOWORD(GetTextWidth(p.hdc, s.data(), int(s.size()))));
    FillTextColorRect(p.hdc, x, y, x + w, y - tm.tmHeight);
    p.greeked = true;
  } else if (run.run.attributes & kRunWordUnderline) {
    w = DrawWordByWord(p, x, base, s, tm, j) + tm.tmOverhang;
  } else if (run.run.attributes & kRunSmallCaps) {
    w = DrawSmallCaps(p, run.run, x, base, s, j);
    SelectRunFont(run.run, p.line.paragraph, p.hdc, p.style);
  } else {
    w = int(LOWORD(GetTextWidth(p.hdc, s.data(), int(s.size()))));
    TextOut(p.hdc, x, base, s.data(), int(s.size()));
    int breaks = CountBreaks(s, tm.tmBreakChar);
    if (j.breaksLeft > 0) {
      int used = std::min(breaks, j.breaksLeft);
      j.extraLeft -= j.extraLeft * used / j.breaksLeft;
      j.breaksLeft -= used;
    }
  }
  if (!p.greeked) {
    if (run.run.attributes & kRunDoubleUnderline) DrawDoubleUnderline(p.hdc, x, y, w - tm.tmOverhang);
    if (run.run.overstrike) DrawOverstrike(p, x, base, w - tm.tmOverhang, run.run.overstrike, tm);
  }
  x += w;
  p.carriedOverhang = tm.tmOverhang;
  p.anyRun = true;
}

void DrawParagraphMark(LinePainter& p, int x, const RunState& state) {
  SelectRunFont(state, p.line.paragraph, p.hdc, p.style);
  TEXTMETRIC tm{};
  GetTextMetricsSynced(p.hdc, &tm);
  char mark = char(kParagraphMark);
  SetTextJustificationSynced(p.hdc, 0, 0);
  TextOut(p.hdc, x - tm.tmOverhang, -p.baseline, &mark, 1);
}

// The notation of a paragraph's first line at the left indent.
void PaintNotation(LinePainter& p) {
  if (!p.st || !p.st->notationText[0] || !(p.line.flagsA & kLineFirstOfParagraph)) return;
  RecordHandle paragraph = p.line.paragraph;
  WORD number = 0;
  if (p.line.flagsC & kLineFootnoteArea) {
    // Only the first paragraph of a footnote shows its number.
    WORD n = FootnoteOfParagraph(paragraph);
    RecordHandle* head = n ? FootnoteStream(n) : nullptr;
    if (!head || *head != paragraph) return;
    number = ShownFootnoteNumber(n);
    paragraph = kNoRecord;
  }
  RunState r;
  RunStateFromStyle(p.style, &r);
  r.attributes |= WORD(p.st->notationOptions & kRunFontBits);
  SelectRunFont(r, kNoRecord, p.hdc, p.style);
  TEXTMETRIC tm{};
  GetTextMetricsSynced(p.hdc, &tm);
  int x = p.left + p.st->indentAll;
  int y = CellTop(p, (p.st->notationOptions & kRunSuperscript) ? kRunSuperscript : 0);
  if (Greeked(p.hdc, tm)) {
    SelectNotationFont(p.style);
    bool glyph = false;
    int w = MeasureNotation(p.st->notationText, paragraph, p.style, number, &glyph);
    FillTextColorRect(p.hdc, x, y, x + w, y - tm.tmHeight);
    return;
  }
  DrawNotation(p.hdc, x, y, p.st->notationText, paragraph, p.style, number);
}

}  // namespace

int RunTextY(const LineRecord* line, int y, HLOCAL style, bool superscript, bool subscript, HDC hdc) {
  TEXTMETRIC tm{};
  GetTextMetricsSynced(hdc, &tm);
  const StyleRecord* s = StyleOf(style);
  int top = y + line->descent - line->height + tm.tmHeight - tm.tmDescent;
  if (s && (line->flagsA & kLineFirstOfParagraph) && (s->ruleFlags & kRuleAbove)) top += s->ruleSpacingAbove;
  if (s && (line->flagsA & kLineLastOfParagraph) && (s->ruleFlags & kRuleBelow)) top += s->ruleSpacingBelow;
  if (superscript) top += tm.tmHeight * 5 / 12;
  if (subscript) top -= tm.tmAscent / 2;
  return top;
}

void SetRoundedJustification(HDC hdc, int extra, int breaks) {
  if (breaks <= 0) {
    SetTextJustificationSynced(hdc, 0, 0);
    return;
  }
  POINT p[2] = {{0, 0}, {-extra, 0}};
  LPtoDPSynced(hdc, p, 2);
  int pixels = std::abs(int(p[1].x - p[0].x));
  pixels = (pixels + breaks / 2) / breaks * breaks;
  // Back to logical units through the same mapping, so that the platform
  // converts it to the same pixels again.
  POINT q[2] = {{0, 0}, {pixels, 0}};
  DPtoLPSynced(hdc, q, 2);
  int result = std::abs(int(q[1].x - q[0].x));
  SetTextJustificationSynced(hdc, -result, breaks);
}

void FillTextColorRect(HDC hdc, int left, int top, int right, int bottom) {
  COLORREF color = GetTextColorSynced(hdc);
  RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  if (color == RGB(0, 0, 0)) {
    FillRect(hdc, &r, HBRUSH(GetStockObject(GRAY_BRUSH)));
    return;
  }
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(hdc, &r, brush);
  DeleteObject(brush);
}

void DrawDoubleUnderline(HDC hdc, int x, int y, int width) {
  if (width <= 0) return;
  TEXTMETRIC tm{};
  GetTextMetricsSynced(hdc, &tm);
  int h = tm.tmHeight;
  int pen = Fonts.FormatMetrics.tmWeight > 550 ? h / 12 : h / 16;
  pen = std::max(pen, 1);
  int first = y + tm.tmDescent - pen / 2 - h;
  HLine(hdc, x, x + width, first, pen);
  HLine(hdc, x, x + width, first - h / 8, pen);
}

void DrawTabLeader(HDC hdc, int lineX, int textEnd, int nextStart, int y, int kind, bool thisEmpty, bool nextEmpty) {
  TEXTMETRIC tm{};
  GetTextMetricsSynced(hdc, &tm);
  int h = tm.tmHeight;
  if (kind == kSegmentLeaderUnderline) {
    if (nextStart <= textEnd) return;
    int pen = std::max(1, Fonts.FormatMetrics.tmHeight / 12);
    HLine(hdc, textEnd, nextStart, y + tm.tmDescent - h - h / 12, pen);
    return;
  }
  int pitch = Fonts.FormatMetrics.tmAveCharWidth;
  if (pitch <= 0) return;
  int offset = textEnd - lineX;
  int grid = offset >= 0 ? offset / pitch * pitch : -((-offset + pitch - 1) / pitch) * pitch;
  int first = lineX + grid + (thisEmpty ? 1 : 2) * pitch;
  int last = nextStart;
  if (!nextEmpty && nextStart - first >= pitch) last -= pitch;
  int span = last - first;
  // Text past the tab leaves no room for a leader.
  if (span <= 0) return;
  int count = (span + pitch - 1) / pitch;
  if (count <= 0 || count > 4096) return;
  if (Greeked(hdc, tm)) {
    FillTextColorRect(hdc, first, y - 2 * h / 3, first + count * pitch, y - h);
    return;
  }
  char c = kind == kSegmentLeaderHyphens ? '-' : kind == kSegmentLeaderDots ? '.' : char(kMiddleDot);
  std::string chars(std::size_t(count), c);
  if (kind == kTabMark) chars.back() = '>';
  std::vector<int> dx(std::size_t(count), pitch - GetTextCharacterExtra(hdc));
  ExtTextOut(hdc, first, y - tm.tmAscent, 0, nullptr, chars.data(), UINT(count), dx.data());
}

bool HasBulletGlyph(const char* notation) {
  for (std::size_t i = 0; i < 31 && notation[i]; ++i)
    if (BYTE(notation[i]) >= kNotationFirstGlyph && BYTE(notation[i]) <= kNotationLastGlyph) return true;
  return false;
}

int DrawNotation(HDC hdc, int x, int y, const char* notation, RecordHandle paragraph, HLOCAL style, WORD number) {
  return NotationOnDC(hdc, x, y, notation, paragraph, style, number, true);
}

namespace {

int NotationOnDC(HDC hdc, int x, int y, const char* notation, RecordHandle paragraph, HLOCAL style, WORD number,
                 bool draw) {
  const StyleRecord* s = StyleOf(style);
  TEXTMETRIC tm{};
  GetTextMetricsSynced(hdc, &tm);
  int start = x;
  int base = y - tm.tmAscent;
  WORD options = s ? s->notationOptions : 0;
  BYTE reset = s ? s->numberingReset : 0;
  // Successive number codes show successive levels from 1 with reset
  // flag 0x08, else each the style's own level.
  int level = (reset & 0x08) ? 1 : s ? s->numberingLevel : 0;
  int blank = -1;
  std::size_t n = strnlen(notation, 31);
  const BYTE* p = reinterpret_cast<const BYTE*>(notation);
  for (std::size_t i = 0; i < n;) {
    if (p[i] >= 32) {
      std::string run;
      while (i < n && p[i] >= 32) run.push_back(char(p[i++]));
      if (options & 0x0010) AnsiUpper(run.data());
      std::size_t lead = 0;
      if (options & 0x0008) {
        while (lead < run.size() && run[lead] == ' ') ++lead;
        if (lead) {
          if (blank < 0) blank = int(LOWORD(GetTextWidth(hdc, " ", 1))) - tm.tmOverhang;
          x += int(lead) * blank;
        }
      }
      if (lead < run.size()) {
        if (draw) TextOut(hdc, x, base, run.data() + lead, int(run.size() - lead));
        x += int(LOWORD(GetTextWidth(hdc, run.data() + lead, int(run.size() - lead)))) - tm.tmOverhang;
      }
      continue;
    }
    BYTE code = p[i++];
    if (!(reset & 0x08)) level = s ? s->numberingLevel : 0;
    if (code >= kNotationNumber) {
      // Through the engine's hook, which is ParagraphNumber once installed.
      WORD shown = paragraph == kNoRecord ? number
                   : ParagraphNumberOf    ? ParagraphNumberOf(paragraph, BYTE(level))
                                          : ParagraphNumber(paragraph, BYTE(level));
      if (reset & 0x08) ++level;
      char digits[8];
      int k = wsprintf(digits, "%u", unsigned(shown));
      if (draw) TextOut(hdc, x, base, digits, k);
      x += int(LOWORD(GetTextWidth(hdc, digits, k))) - tm.tmOverhang;
      continue;
    }
    if (code < kNotationFirstGlyph || code > kNotationLastGlyph) continue;
    if (draw) {
      x += DrawBulletGlyph(hdc, x, y, code, tm);
    } else {
      int c = tm.tmAscent - tm.tmInternalLeading;
      static constexpr int kQuarters[10] = {1, 2, 1, 2, 4, 2, 3, 2, 3, 0};
      x += code == 25 ? tm.tmAveCharWidth : code == 18 ? c / 3 : c * kQuarters[code - kNotationFirstGlyph] / 4;
    }
  }
  return x - start;
}

}  // namespace

WORD ParagraphNumber(RecordHandle paragraph, BYTE level) {
  const RecordHandle* stream = &DocumentText.MainTextHead;
  if (DocumentText.CurrentStream) stream = DocumentText.CurrentStream;
  if (*stream == kNoRecord) return 1;
  const StyleRecord* own = StyleOf(ParagraphStyle(paragraph));
  // The reset flags of the level: the paragraph's style when it has the
  // level, else the first style that has it.
  const StyleRecord* levelStyle = own && own->numberingLevel == level ? own : nullptr;
  for (HLOCAL h = Document.StyleList; !levelStyle && h; h = Rec<StyleRecord>(h)->next)
    if (Rec<StyleRecord>(h)->numberingLevel == level) levelStyle = Rec<StyleRecord>(h);
  if (!levelStyle) return 0;
  BYTE reset = levelStyle->numberingReset;
  HLOCAL ownStyle = ParagraphStyle(paragraph);
  // From a paragraph on with a count: the number, or -1 when the
  // paragraph is not met.
  auto walk = [&](RecordHandle from, WORD count, bool restart) -> int {
    // A chain of more paragraphs than the pool can hold is a broken one.
    for (RecordHandle h = from, steps = 0; h != kNoRecord && steps < 0xFFFF; h = NextParagraph(h), ++steps) {
      HLOCAL hs = ParagraphStyle(h);
      const StyleRecord* ps = StyleOf(hs);
      int pl = ps ? ps->numberingLevel : 0;
      bool same = pl == level && (level != 0 || hs == ownStyle);
      if (same) {
        if (restart) count = 0, restart = false;
        ++count;
      } else if (((reset & 0x02) && pl != 0 && pl < level) || (!(reset & 0x02) && (reset & 0x04))) {
        restart = true;
      }
      if (h == paragraph) return restart ? 0 : count;
    }
    return -1;
  };
  // In the main text of a page with a start line, from the counters
  // composition brought to the page's start: they have counted the start
  // line's paragraph.
  // Only styles with a notation are counted there.
  if (stream == &DocumentText.MainTextHead && Pagination.CurrentPageStart.mainLine != kNoRecord &&
      levelStyle->notationText[0]) {
    RecordHandle start = kNoRecord;
    if (const LineRecord* l = LockLine(Pagination.CurrentPageStart.mainLine)) {
      start = l->paragraph;
      UnlockLine(Pagination.CurrentPageStart.mainLine, false);
    }
    if (start != kNoRecord) {
      if (start == paragraph) return levelStyle->restartPending ? 0 : levelStyle->counter;
      int n = walk(NextParagraph(start), levelStyle->counter, levelStyle->restartPending != 0);
      if (n >= 0) return WORD(n);
    }
  }
  // Not on the page: from the stream's first paragraph; 0 when not in it.
  return WORD(std::max(walk(*stream, 0, false), 0));
}

void InstallPaintHooks() { ParagraphNumberOf = ParagraphNumber; }

int PaintLine(RecordHandle h, int left, HDC hdc, int width) {
  LineRecord* record = LockLine(h);
  if (!record) return 1;
  LineRecord copy = *record;
  UnlockLine(h, false);
  // Characters the fast echo already put on the screen.
  if (copy.flagsD & kLineEchoPending) return 1;
  // On paper the user can cancel every few lines.
  CountPrintedLine(hdc);
  LinePainter p{hdc, copy, left, width, 0, nullptr, ParagraphText(copy.paragraph), !Printing(hdc), 0, 0};
  // A stale record is held to the text its paragraph has.
  if (p.line.start > p.text.size()) p.line.start = WORD(p.text.size());
  if (p.line.start + p.line.length > p.text.size()) p.line.length = WORD(p.text.size() - p.line.start);
  // Display widths once per scale: kept in the line's segments.
  if (p.line.firstSegment.displayWidth == kNotMeasured) {
    MeasureLineForDevice(&p.line, hdc);
    if ((record = LockLine(h)) != nullptr) {
      record->firstSegment.displayWidth = p.line.firstSegment.displayWidth;
      UnlockLine(h, true);
    }
  }
  const LineRecord& line = p.line;
  p.footnote = line.footnoteRefs ? WORD(line.footnoteNumber - 1) : line.footnoteNumber;
  p.style = ParagraphStyle(line.paragraph);
  p.st = StyleOf(p.style);
  p.textTop = LineTextTop(&line);
  int bottomOfText = p.textTop + line.height;
  if (p.st && (line.flagsA & kLineLastOfParagraph) && (p.st->ruleFlags & kRuleBelow))
    bottomOfText -= p.st->ruleSpacingBelow;
  p.baseline = bottomOfText - line.descent;
  bool hasNotation = p.st && p.st->notationText[0] && (line.flagsA & kLineFirstOfParagraph);
  if (!(line.length || hasNotation || (Shown.DisplayOptions & (kDisplayMarks | kDisplayNotes)))) {
    PaintLineRules(hdc, &line, left, width, p.textTop);
    return 1;
  }
  PaintNotation(p);
  std::vector<LineRun> runs = LineRuns(&line);
  WORD lineEnd = WORD(std::min<std::size_t>(line.start + line.length, p.text.size()));
  std::size_t r = 0;
  RunState state = runs.empty() ? RunState{} : runs.front().run;
  if (runs.empty()) RunStateFromStyle(p.style, &state);
  WORD at = line.start;
  int segmentEnd = left;
  bool marks = p.screen && (Shown.DisplayOptions & kDisplayMarks);
  for (const TabSegment* s = &line.firstSegment; s; s = NextSegment(s)) {
    const TabSegment* next = NextSegment(s);
    WORD segTo = next ? std::min(WORD(line.start + next->start), lineEnd) : lineEnd;
    int offset, gap, spare;
    AlignSegmentForDisplay(&line, s, &offset, &gap, &spare);
    WORD segFrom = WORD(line.start + s->start);
    bool hyphen = !next && (line.flagsA & kLineHyphen) && !runs.empty();
    if (line.footnoteRefs || hyphen) {
      int more = UnmeasuredWidth(p, segFrom, segTo, hyphen, runs.empty() ? state : runs.back().run);
      if (s->spaceCount)
        spare -= more;
      else if ((s->bits & kSegmentAlignMask) == kSegmentRight)
        offset -= more;
      else if ((s->bits & kSegmentAlignMask) == kSegmentCenter)
        offset -= more / 2;
    }
    int x = left + offset;
    Justify j;
    if (spare && s->spaceCount) j = Justify{spare, s->spaceCount, true};
    ApplyJustification(p, j);
    bool empty = true;
    while (r < runs.size() && runs[r].start < segTo) {
      const LineRun& run = runs[r];
      DrawCodes(p, at, run.start, run.run, x, j);
      bool last = r + 1 == runs.size() && !next;
      WORD end = std::min(run.end, segTo);
      std::string shown = ShownText(p, run.start, end, run.run.attributes);
      DrawTextRun(p, run, shown, last && (line.flagsA & kLineHyphen), x, j);
      state = run.run;
      empty = false;
      at = end;
      ++r;
    }
    DrawCodes(p, at, segTo, state, x, j);
    if (at < segTo) at = segTo;
    SetTextJustificationSynced(hdc, 0, 0);
    segmentEnd = x;
    if (next) {
      int nOffset, nGap, nSpare;
      AlignSegmentForDisplay(&line, next, &nOffset, &nGap, &nSpare);
      bool nextEmpty = r >= runs.size() ||
                       runs[r].start >= (NextSegment(next) ? WORD(line.start + NextSegment(next)->start) : lineEnd);
      TEXTMETRIC tm{};
      GetTextMetricsSynced(hdc, &tm);
      int y = -p.baseline + tm.tmAscent;
      if (next->leader != kSegmentNoLeader)
        DrawTabLeader(hdc, left, x, left + nOffset, y, next->leader, empty, nextEmpty);
      else if (marks)
        DrawTabLeader(hdc, left, x, left + nOffset, y, kTabMark, true, false);
    }
  }
  if (marks && !p.greeked && (line.flagsA & kLineLastOfParagraph) && !(line.flagsC & kLinePageBreak) &&
      HasNextParagraph(line.paragraph))
    DrawParagraphMark(p, segmentEnd, state);
  PaintLineRules(hdc, &line, left, width, p.textTop);
  return 1;
}
