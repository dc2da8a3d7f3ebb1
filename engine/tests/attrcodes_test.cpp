// Character attributes switched on and off over selections: byte-exact
// paragraphs before and after, and random documents, selections and
// effects, after each a checker of the code grammar finds every paragraph
// well formed, the text outside the range keeps its look, the text inside
// has the look asked for, and undo gives the bytes back.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/attrcodes.h"
#include "engine/changes.h"
#include "engine/codes.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "engine/undolevels.h"
#include "engine/undoreplay.h"
#include "engine_fixture.h"
#include "spelled_codes.h"

namespace {

// Paragraphs written with their codes spelled out: "[!]" is the toggle on
// of attribute '!', "[/!]" its off; "[O+x]" overstrike on with x, "[O-]"
// off; "[A]" a frame anchor, "[F]" a footnote reference. In a "before"
// text '{' and '}' mark the selection's start and end, '^' the caret.
bool AttributeCodeBytes(const std::string& code, std::string* bytes) {
  if (code == "A" || code == "F") *bytes = std::string{'\x03', code[0], '\0', '\0', '\0'};
  else if (code == "O-") *bytes = std::string{'\x03', 'O', '-', '\0', '\0'};
  else if (code.rfind("O+", 0) == 0) *bytes = std::string{'\x03', 'O', '+', code[2], '\0'};
  else if (code[0] == '/') *bytes = std::string{'\x02', char(BYTE(code[1]) | 0x80)};
  else *bytes = std::string{'\x02', code[0]};
  return true;
}

using Marked = SpelledText;

Marked Parse(const std::string& spelled) { return ParseSpelled(spelled, AttributeCodeBytes); }

// The other way: bytes spelled as Parse reads them.
std::string Spell(const std::string& t) {
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    BYTE b = BYTE(t[i]);
    if (b == 2 && i + 1 < t.size()) {
      BYTE a = BYTE(t[i + 1]);
      out += (a & 0x80) ? std::string("[/") + char(a & 0x7F) + "]" : std::string("[") + char(a) + "]";
      ++i;
    } else if (b == 3 && i + 4 < t.size()) {
      char l = t[i + 1];
      if (l == 'O') out += t[i + 2] == '+' ? std::string("[O+") + t[i + 3] + "]" : std::string("[O-]");
      else out += std::string("[") + l + "]";
      i += 4;
    } else {
      out += char(b);
    }
  }
  return out;
}

// One character as the reader sees it: its byte (a field code by its
// letter), the attributes and the overstrike character in force.
struct Cell {
  char c;
  WORD mask;
  char overstrike;
  bool operator==(const Cell&) const = default;
};

// The code grammar of paragraph text, read from its definition: toggles
// (2, attribute 33..45 but 42, bit 0x80 off), five-byte field codes,
// ruler data codes, bracket codes ended by 28, one terminator at the end.
// A toggle never switches on what is on or off what is off, and a run
// formats at least one character before it is closed or the paragraph
// ends, unless the run and the caret stand in one stretch of codes (the
// codes a caret command leaves for what is typed there). Fills the
// characters with their look and their offsets; an empty string when
// well formed.
std::string CheckParagraph(const std::string& t, std::vector<Cell>* cells, int caret = -1,
                           std::vector<size_t>* offsets = nullptr) {
  WORD mask = 0;
  char overstrike = 0;
  std::vector<size_t> at;
  // For each attribute (and 'O'), where its open run began and whether a
  // character followed; the empty runs as (open, close).
  int openAt[128];
  bool formatted[128] = {};
  for (int& o : openAt) o = -1;
  std::vector<std::pair<size_t, size_t>> empty;
  auto closeRun = [&](int a, size_t close) {
    if (openAt[a] >= 0 && !formatted[a]) empty.push_back({size_t(openAt[a]), close});
    openAt[a] = -1;
  };
  auto character = [&](char c, size_t i) {
    cells->push_back({c, mask, overstrike});
    at.push_back(i);
    for (bool& f : formatted) f = true;
  };
  size_t i = 0;
  while (i < t.size()) {
    BYTE b = BYTE(t[i]);
    if (b == 2) {
      if (i + 1 >= t.size()) return "toggle cut off";
      BYTE a = BYTE(t[i + 1]) & 0x7F;
      bool on = !(BYTE(t[i + 1]) & 0x80);
      WORD bit = AttributeMaskBit(a);
      if (!bit) return "toggle of no attribute at " + std::to_string(i);
      if (on && (mask & bit)) return "doubled '" + std::string(1, char(a)) + "' at " + std::to_string(i);
      if (!on && !(mask & bit)) return "crossed '" + std::string(1, char(a)) + "' at " + std::to_string(i);
      if (on) {
        openAt[a] = int(i);
        formatted[a] = false;
        mask |= bit;
      } else {
        closeRun(a, i);
        mask &= WORD(~bit);
      }
      i += 2;
    } else if (b == 3) {
      if (i + 5 > t.size()) return "field code cut off";
      char l = t[i + 1];
      if (std::string("AepFNDrOS").find(l) == std::string::npos) return "field code of no kind";
      if (l == 'O') {
        bool on = t[i + 2] == '+';
        if (on == bool(mask & kMaskOverstrike))
          return std::string(on ? "doubled" : "crossed") + " overstrike at " + std::to_string(i);
        if (on) {
          openAt['O'] = int(i);
          formatted['O'] = false;
          mask |= kMaskOverstrike;
          overstrike = t[i + 3];
        } else {
          closeRun('O', i);
          mask &= WORD(~kMaskOverstrike);
          overstrike = 0;
        }
      } else if (l == 'A' || l == 'F' || l == 'p' || l == 'D' || l == 'r') {
        character(l, i);
      }
      i += 5;
    } else if (b == 4) {
      if (i + 4 > t.size() || t[i + 1] != 'R') return "data code";
      i += 4 + (BYTE(t[i + 2]) | (BYTE(t[i + 3]) << 8));
    } else if (b == 27) {
      size_t close = t.find('\x1c', i);
      if (close == std::string::npos) return "bracket code not closed";
      i = close + 1;
    } else if (b == 0) {
      return "terminator inside the text";
    } else {
      character(char(b), i);
      ++i;
    }
  }
  if (i != t.size()) return "a code runs past the end";
  for (int a = 0; a < 128; ++a) closeRun(a, t.size());
  for (auto [open, close] : empty) {
    size_t from = caret >= 0 ? std::min(open, size_t(caret)) : open;
    size_t to = caret >= 0 ? std::max(close, size_t(caret)) : close;
    bool charBetween = caret < 0;
    for (size_t c : at) charBetween = charBetween || (c >= from && c < to);
    if (charBetween) return "empty run at " + std::to_string(open);
  }
  if (offsets) *offsets = at;
  return "";
}

class AttributeCodes : public SpelledCodesTest {
 protected:
  void TearDown() override {
    SpelledCodesTest::TearDown();
    // The overstrike character chosen and the undo levels are the
    // session's: the next test finds them as a session starts.
    ResetEditSettings();
  }
  // The attributes on over every character of the selection (at the
  // caret: in force there), as the selection's format gives them.
  static WORD CommonAttributes(const Marked& m) {
    if (m.startParagraph == m.endParagraph && m.start == m.end) {
      std::vector<Cell> cells;
      CheckParagraph(m.paragraphs[size_t(m.startParagraph)].substr(0, size_t(m.start)) + "x", &cells);
      return cells.back().mask;
    }
    WORD common = 0xFFFF;
    for (int p = m.startParagraph; p <= m.endParagraph; ++p) {
      const std::string& t = m.paragraphs[size_t(p)];
      size_t from = p == m.startParagraph ? size_t(m.start) : 0, to = p == m.endParagraph ? size_t(m.end) : t.size();
      std::vector<Cell> before, upTo;
      CheckParagraph(t.substr(0, from), &before);
      CheckParagraph(t.substr(0, to), &upTo);
      for (size_t c = before.size(); c < upTo.size(); ++c) common &= upTo[c].mask;
    }
    return common == 0xFFFF ? 0 : common;
  }
  std::vector<std::string> Spelled() { return Result(Spell, false); }
};

void Toggle(FormatEdit& e, const void* request) {
  const auto* r = static_cast<const std::pair<WORD, WORD>*>(request);
  ToggleAttribute(e, r->first, r->second);
}
void Effects(FormatEdit& e, const void* request) { ApplyEffectChanges(e, *static_cast<const EffectRequest*>(request)); }
void Normal(FormatEdit& e, const void*) { MakeRangeNormal(e); }

struct Case {
  const char* name;
  const char* before;
  WORD bit;  // a toggle; 0: Normal
  const char* after;
};

TEST_F(AttributeCodes, EachCaseGivesItsBytes) {
  const Case cases[] = {
      {"bold inside a paragraph, codes at the edges outside", "a{[\"]bc[/\"]}d", 0x0004, "a[\"][!]bc[/!][/\"]d"},
      {"bold to the paragraph's end", "a{bc}", 0x0004, "a[!]bc"},
      {"bold over three paragraphs", "a{b\ncd\ne}f", 0x0004, "a[!]b\n[!]cd\n[!]e[/!]f"},
      {"bold from plain into a bold stretch", "a{b[!]c}d[/!]e", 0x0004, "a[!]bcd[/!]e"},
      {"bold into a stretch that runs to the end", "a{b[!]c}d", 0x0004, "a[!]bcd"},
      {"bold again over all-bold text", "[!]a{bc}d[/!]", 0x0004, "[!]a[/!]bc[!]d[/!]"},
      {"bold again to a stretch's own end", "[!]a{bc}[/!]d", 0x0004, "[!]a[/!]bcd"},
      {"bold at the caret", "ab^cd", 0x0004, "ab[!][/!]cd"},
      {"bold off at the caret", "[!]ab^cd", 0x0004, "[!]ab[/!][!]cd"},
      {"bold off at the paragraph's end", "[!]abcd^", 0x0004, "[!]abcd[/!]"},
      {"underline over word underline", "[$]{ab}[/$]c", 0x0010, "[#]ab[/#]c"},
      {"underline over part of a word underline", "[$]a{b}c[/$]", 0x0010, "[$]a[/$][#]b[/#][$]c[/$]"},
      {"uppercase over small caps", "a{[(]bc}[/(]d", 0x0800, "a[+]bc[/+]d"},
      {"superscript over subscript", "[']a{b}c[/']", 0x0040, "[']a[/'][&]b[/&][']c[/']"},
      {"strikethrough over overstrike", "a{[O+x]bc}[O-]d", 0x0200, "a[%]bc[/%]d"},
      {"strikethrough over part of an overstrike", "[O+x]a{b}c[O-]", 0x0200, "[O+x]a[O-][%]b[/%][O+x]c[O-]"},
      {"across a footnote and an anchor", "a{b[F]\n[A]c}d", 0x0008, "a[\"]b[F]\n[\"][A]c[/\"]d"},
      {"an empty paragraph in the range keeps nothing", "a{b\n\nc}d", 0x0004, "a[!]b\n\n[!]c[/!]d"},
      {"Normal at the caret", "[!][\"]ab^cd[/\"]e", 0, "[!][\"]ab[/!][/\"][!][\"]cd[/\"]e"},
      {"Normal over a range", "[!]a{b[\"]c}d[/\"][/!]", 0, "[!]a[/!]bc[!][\"]d[/\"][/!]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Marked m = Parse(c.before);
    Start(m);
    std::pair<WORD, WORD> toggle{c.bit, CommonAttributes(m)};
    ASSERT_EQ(RunFormatOperation(c.bit ? &Toggle : &Normal, &toggle), 1);
    std::vector<std::string> want = Parse(c.after).paragraphs;
    for (std::string& w : want) w = Spell(w);
    EXPECT_EQ(Spelled(), want);
    for (const std::string& t : Texts()) {
      std::vector<Cell> cells;
      EXPECT_EQ(CheckParagraph(t, &cells, Selection.CaretOffset), "") << Spell(t);
    }
    ReplayUndo();
    EXPECT_EQ(Texts(), m.paragraphs) << "undo gives the bytes back";
  }
}

TEST_F(AttributeCodes, EffectsAndOverstrikeExcludeEachOther) {
  struct EffectCase {
    const char* name;
    const char* before;
    WORD flip;
    BYTE overstrike;  // the character asked for with 0x0400
    const char* after;
  } cases[] = {
      {"overstrike over struck-through text", "a{[%]bc}[/%]d", 0x0400, 'x', "a[O+x]bc[O-]d"},
      {"overstrike taken off", "a{[O+x]bc}[O-]d", 0x0400, 0, "abcd"},
      {"double underline over underline", "[#]a{b}c[/#]", 0x0100, 0, "[#]a[/#][)]b[/)][#]c[/#]"},
      {"small caps over uppercase to the paragraph's end", "{[+]ab}[/+]", 0x4000, 0, "[(]ab"},
  };
  for (const EffectCase& c : cases) {
    SCOPED_TRACE(c.name);
    Marked m = Parse(c.before);
    Start(m);
    EffectRequest r;
    r.selection = CommonAttributes(m);
    r.requested = WORD(r.selection ^ c.flip);
    if (c.flip == 0x0400 && c.overstrike) r.requested &= WORD(~0x0200);
    r.scannedOverstrike = 0;
    r.overstrikeChoice = c.overstrike;
    ASSERT_EQ(RunFormatOperation(&Effects, &r), 1);
    std::vector<std::string> want = Parse(c.after).paragraphs;
    for (std::string& w : want) w = Spell(w);
    EXPECT_EQ(Spelled(), want);
    ReplayUndo();
    EXPECT_EQ(Texts(), m.paragraphs);
  }
}

TEST_F(AttributeCodes, TheSameAlignmentAgainGoesBackToTheStyles) {
  Build({"one", "two", "three"});
  std::vector<RecordHandle> chain = Chain();
  auto bits = [&](size_t i) { return BYTE(Snapshot(chain[i]).state & kParaAlignMask); };
  // Over the first two paragraphs: the third's first caret stop ends it.
  Selection.SelectionStart = {chain[0], 1};
  Selection.SelectionEnd = Selection.SelectionMovingEnd = {chain[2], 0};
  ASSERT_EQ(ApplyParagraphAlignment(kParaAlignJustified, 0), 1);
  EXPECT_EQ(bits(0), kParaAlignJustified);
  EXPECT_EQ(bits(1), kParaAlignJustified);
  EXPECT_EQ(bits(2), 0);
  // The caret alone: its paragraph, the caret where it was.
  Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = {chain[1], 2};
  Selection.CaretParagraph = chain[1];
  Selection.CaretOffset = 2;
  ASSERT_EQ(ApplyParagraphAlignment(kParaAlignJustified, kParaAlignJustified), 1);
  EXPECT_EQ(bits(1), 0);
  EXPECT_EQ(bits(0), kParaAlignJustified);
  EXPECT_EQ(Selection.CaretParagraph, chain[1]);
  EXPECT_EQ(Selection.CaretOffset, 2);
  ReplayUndo();
  EXPECT_EQ(bits(1), kParaAlignJustified);
}

// Random well-formed paragraphs: letters, toggles of a few attributes,
// overstrike, frame anchors and footnote references.
std::string RandomParagraph(std::mt19937& rng) {
  static const BYTE kUsed[] = {33, 34, 35, 36, 37, 38, 39, 40, 41, 43};
  std::string t;
  WORD mask = 0;
  bool over = false;
  int sinceOpen[128] = {};
  int n = int(rng() % 14);
  for (int i = 0; i < n; ++i) {
    int pick = int(rng() % 10);
    if (pick < 5) {
      t += char('a' + rng() % 26);
      for (int& s : sinceOpen) ++s;
    } else if (pick < 8) {
      BYTE a = kUsed[rng() % std::size(kUsed)];
      WORD bit = AttributeMaskBit(a);
      if (!(mask & bit)) {
        t += std::string{'\x02', char(a)};
        mask |= bit;
        sinceOpen[a] = 0;
      } else if (sinceOpen[a] > 0) {
        t += std::string{'\x02', char(a | 0x80)};
        mask &= WORD(~bit);
      }
    } else if (pick == 8) {
      if (!over) {
        t += std::string{'\x03', 'O', '+', char('/' + rng() % 2), '\0'};
        over = true;
        sinceOpen['O'] = 0;
      } else if (sinceOpen['O'] > 0) {
        t += std::string{'\x03', 'O', '-', '\0', '\0'};
        over = false;
      }
    } else {
      t += std::string{'\x03', rng() % 2 ? 'A' : 'F', '\0', '\0', '\0'};
      for (int& s : sinceOpen) ++s;
    }
  }
  t += 'z';
  return t;
}

// Normal and bold over a selection of about 70,000 bytes thick with
// codes: undo cannot keep every code they take out. The user hears why,
// the command is done whole, as with undo off, every paragraph stays well
// formed, and what undo then does gives back either the bytes before or
// nothing: never half of the change.
TEST_F(AttributeCodes, AChangeTooLargeForUndoIsDoneWholeAndUndoesWholeOrNotAtAll) {
  std::string unit = "ab\x02!cd\x02\xa1";
  std::string text;
  while (text.size() + unit.size() < 700) text += unit;
  Marked m;
  m.paragraphs.assign(100, text);
  m.startParagraph = 0, m.start = 0;
  m.endParagraph = 99, m.end = int(text.size());
  const std::pair<WORD, WORD> bold{0x0004, 0};
  const struct {
    const char* what;
    FormatOperation op;
    const void* request;
  } cases[] = {{"normal", &Normal, nullptr}, {"bold", &Toggle, &bold}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUndoDepth(0);
    Start(m);
    ASSERT_EQ(RunFormatOperation(c.op, c.request), 1);
    const std::vector<std::string> whole = Texts();
    ASSERT_NE(whole, m.paragraphs);
    SetUndoDepth(4);
    Start(m);
    RecordedReports = {};
    ASSERT_EQ(RunFormatOperation(c.op, c.request), 1);
    ASSERT_TRUE(RecordedReports.LastReport.has_value()) << "the user hears that undo cannot keep it";
    EXPECT_TRUE(*RecordedReports.LastReport == EngineReport::kUndoGivenUp ||
                *RecordedReports.LastReport == EngineReport::kUndoTooLarge);
    EXPECT_EQ(Texts(), whole) << "done whole";
    for (const std::string& t : Texts()) {
      std::vector<Cell> cells;
      ASSERT_EQ(CheckParagraph(t, &cells), "") << Spell(t);
    }
    // The paragraphs that differ from the change made whole, by index.
    auto changed = [&](const std::vector<std::string>& now) {
      std::string out;
      for (size_t p = 0; p < now.size() && p < whole.size(); ++p)
        if (now[p] != whole[p]) out += " " + std::to_string(p) + (now[p] == m.paragraphs[p] ? "=before" : "");
      return out;
    };
    for (int i = 0; i < 4; ++i) {
      ReplayUndo();
      const std::vector<std::string> now = Texts();
      if (now == m.paragraphs) break;
      EXPECT_EQ(changed(now), "") << "undo " << i + 1 << " gave back part of the change";
    }
  }
}

TEST_F(AttributeCodes, RandomEffectsKeepTheCodesWellFormedAndTheLookAsAskedAndUndoGivesTheBytesBack) {
  std::mt19937 rng(38119);
  static const WORD kBits[] = {0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0x0080, 0x0100, 0x0200, 0x0800, 0x4000};
  for (int round = 0; round < 1500 && !HasFailure(); ++round) {
    Marked m;
    int paragraphs = 1 + int(rng() % 4);
    for (int p = 0; p < paragraphs; ++p) m.paragraphs.push_back(RandomParagraph(rng));
    // A selection between two caret stops, or a caret.
    auto stops = [&](int p) {
      std::vector<int> at;
      const std::string& t = m.paragraphs[size_t(p)];
      for (size_t i = 0; i <= t.size();) {
        BYTE b = i < t.size() ? BYTE(t[i]) : 0;
        if (b == 2) {
          i += 2;
          continue;
        }
        if (b == 3 && (t[i + 1] == 'O')) {
          i += 5;
          continue;
        }
        at.push_back(int(i));
        i += b == 3 ? 5 : 1;
      }
      return at;
    };
    m.startParagraph = int(rng() % m.paragraphs.size());
    m.endParagraph = rng() % 3 ? m.startParagraph + int(rng() % (m.paragraphs.size() - size_t(m.startParagraph))) : m.startParagraph;
    std::vector<int> s = stops(m.startParagraph), e = stops(m.endParagraph);
    m.start = s[rng() % s.size()];
    m.end = e[rng() % e.size()];
    if (rng() % 5 == 0) m.end = m.start, m.endParagraph = m.startParagraph;
    if (m.startParagraph == m.endParagraph && m.end < m.start) std::swap(m.start, m.end);
    Start(m);
    const bool caret = m.startParagraph == m.endParagraph && m.start == m.end;
    const WORD common = CommonAttributes(m);
    // The look of every character before, and which are in the range.
    std::vector<std::vector<Cell>> look(m.paragraphs.size());
    std::vector<std::vector<bool>> inside(m.paragraphs.size());
    for (size_t p = 0; p < m.paragraphs.size(); ++p) {
      std::vector<size_t> offsets;
      ASSERT_EQ(CheckParagraph(m.paragraphs[p], &look[p], -1, &offsets), "") << Spell(m.paragraphs[p]);
      for (size_t i : offsets) {
        int pi = int(p);
        bool afterStart = pi > m.startParagraph || (pi == m.startParagraph && int(i) >= m.start);
        bool beforeEnd = pi < m.endParagraph || (pi == m.endParagraph && int(i) < m.end);
        inside[p].push_back(!caret && afterStart && beforeEnd);
      }
    }
    // The operation and what it asks of the characters in the range.
    int kind = int(rng() % 4);
    WORD bit = kBits[rng() % std::size(kBits)];
    WORD set = 0, cleared = 0;
    char over = 0;
    std::pair<WORD, WORD> toggle{bit, common};
    EffectRequest effects;
    std::string what;
    if (kind <= 1) {
      what = "toggle " + std::to_string(bit);
      ASSERT_EQ(RunFormatOperation(&Toggle, &toggle), 1);
      if (common & bit) {
        cleared = bit;
      } else {
        set = bit;
        static const std::pair<WORD, WORD> kExcluded[] = {
            {0x0010, 0x0120}, {0x0020, 0x0110}, {0x0100, 0x0030}, {0x0040, 0x0080}, {0x0080, 0x0040},
            {0x4000, 0x3800}, {0x0800, 0x7000}, {0x0200, 0x0400}};
        for (auto [on, off] : kExcluded)
          if (on == bit) cleared = off;
      }
    } else if (kind == 2) {
      what = "Normal";
      ASSERT_EQ(RunFormatOperation(&Normal, nullptr), 1);
      cleared = 0x7FFC;
    } else {
      what = "overstrike";
      effects.selection = common;
      effects.requested = WORD(common & ~0x0400);
      // Another character than the one asked for: the overstrike changes.
      effects.scannedOverstrike = 1;
      if (rng() % 2) {
        effects.requested = WORD((effects.requested & ~0x0200) | 0x0400);
        effects.overstrikeChoice = over = char('#' + rng() % 2);
        set = 0x0400;
        cleared = 0x0200;
      } else {
        cleared = 0x0400;
      }
      ASSERT_EQ(RunFormatOperation(&Effects, &effects), 1);
    }
    std::string trace = what + " over";
    for (const std::string& t : m.paragraphs) trace += " |" + Spell(t);
    trace += " sel " + std::to_string(m.startParagraph) + ":" + std::to_string(m.start) + "-" +
             std::to_string(m.endParagraph) + ":" + std::to_string(m.end);
    std::vector<std::string> after = Texts();
    ASSERT_EQ(after.size(), m.paragraphs.size());
    for (size_t p = 0; p < after.size(); ++p) {
      std::vector<Cell> cells;
      int allowed = caret && int(p) == m.startParagraph ? Selection.CaretOffset : -1;
      ASSERT_EQ(CheckParagraph(after[p], &cells, allowed), "") << trace << "\n  after: " << Spell(after[p]);
      ASSERT_EQ(cells.size(), look[p].size()) << trace;
      for (size_t c = 0; c < cells.size(); ++c) {
        Cell want = look[p][c];
        if (inside[p][c]) {
          want.mask = WORD((want.mask & ~cleared) | set);
          if (cleared & 0x0400) want.overstrike = 0;
          if (set & 0x0400) want.overstrike = over;
        }
        ASSERT_EQ(cells[c].mask, want.mask) << trace << "\n  after: " << Spell(after[p]) << " character " << c;
        ASSERT_EQ(cells[c].overstrike, want.overstrike) << trace << "\n  after: " << Spell(after[p]);
      }
    }
    ReplayUndo();
    ASSERT_EQ(Texts(), m.paragraphs) << trace << ": undo";
  }
}

}  // namespace
