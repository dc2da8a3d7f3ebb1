// Line spacing over selections: byte-exact paragraphs before and after,
// the caret left where typing takes the spacing asked for, and undo
// giving the bytes back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/attrcodes.h"
#include "engine/codes.h"
#include "engine/spacingcodes.h"
#include "engine/streams.h"
#include "engine/undolevels.h"
#include "engine/undoreplay.h"
#include "engine_fixture.h"
#include "spelled_codes.h"

namespace {

// Paragraphs with their spacing codes spelled out: "[S+-3]" opens double
// spacing, "[S--3]" closes it, "[S+300]" opens an exact 300-twip height;
// "[!]" a bold toggle; a newline separates paragraphs. In a "before" text
// '{' and '}' mark the selection, '^' the caret; in an "after" text '^'
// marks where the caret must be.
bool SpacingCodeBytes(const std::string& code, std::string* bytes) {
  if (code[0] == 'S') {
    WORD v = WORD(short(std::stoi(code.substr(2))));
    *bytes = std::string{'\x03', 'S', code[1], char(v & 0xFF), char(v >> 8)};
  } else {
    *bytes = std::string{'\x02', code[0]};
  }
  return true;
}

using Spelled = SpelledText;

Spelled Parse(const std::string& s) { return ParseSpelled(s, SpacingCodeBytes); }

std::string Spell(const std::string& t) {
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\x03' && i + 4 < t.size() && t[i + 1] == 'S') {
      short v = short(WORD(BYTE(t[i + 3]) | (BYTE(t[i + 4]) << 8)));
      out += std::string("[S") + t[i + 2] + std::to_string(v) + "]";
      i += 4;
    } else if (t[i] == '\x02' && i + 1 < t.size()) {
      out += std::string("[") + t[++i] + "]";
    } else {
      out += t[i];
    }
  }
  return out;
}

class SpacingCodes : public SpelledCodesTest {
 protected:
  std::vector<std::string> Result(bool markCaret) { return SpelledCodesTest::Result(Spell, markCaret); }
};

struct Case {
  const char* name;
  const char* before;
  short value;  // 0: Revert to Style
  const char* after;
};

TEST_F(SpacingCodes, EachCaseGivesItsBytes) {
  const Case cases[] = {
      {"double within one paragraph, codes inside go", "a{b[S+300]c[S-300]}d", -3, "a[S+-3]bc[S--3]d"},
      {"double ending inside an exact run", "a{b[S+300]c}d[S-300]e", -3, "a[S+-3]bc[S+300]d[S-300]e"},
      {"double to the paragraph's end needs no closing", "a{bc}", -3, "a[S+-3]bc"},
      {"double over two paragraphs", "a{b\nc}d", -3, "a[S+-3]b\n[S+-3]c[S--3]d"},
      {"exact height over a run of one and a half", "[S+-2]a{bc}d[S--2]", 280, "[S+-2]a[S+280]bc[S+-2]d[S--2]"},
      {"double at the caret", "ab^cd", -3, "ab[S+-3]^[S--3]cd"},
      {"double at the caret inside a run", "[S+-2]ab^cd[S--2]", -3, "[S+-2]ab[S+-3]^[S+-2]cd[S--2]"},
      {"double at the caret at the paragraph's end", "ab^", -3, "ab[S+-3]^"},
      {"revert inside a one-and-a-half run", "[S+-2]a{b}c[S--2]", 0, "[S+-2]a[S--2]b[S+-2]c[S--2]"},
      {"revert over a whole run", "a{[S+-3]bc[S--3]}d", 0, "abcd"},
      {"revert with codes before the selection", "a[S+-3]{bc}[S--3]d", 0, "abcd"},
      {"revert over two paragraphs", "[S+-3]a{b\n[S+-3]c}d", 0, "[S+-3]a[S--3]b\nc[S+-3]d"},
      {"revert at the caret inside a run", "[S+-2]ab^cd", 0, "[S+-2]ab[S--2]^[S+-2]cd"},
      {"revert at the caret without a run", "a[!]b^cd", 0, "a[!]b^cd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spelled m = Parse(c.before);
    Start(m);
    bool caret = m.startParagraph == m.endParagraph && m.start == m.end;
    ASSERT_EQ(ApplyLineSpacing(c.value), 1);
    std::vector<std::string> want;
    for (const std::string& w : Parse(c.after).paragraphs) want.push_back(Spell(w));
    if (caret) {
      Spelled marked = Parse(c.after);
      std::string& w = want[size_t(marked.startParagraph)];
      w.insert(Spell(marked.paragraphs[size_t(marked.startParagraph)].substr(0, size_t(marked.start))).size(), "^");
    }
    EXPECT_EQ(Result(caret), want);
    EXPECT_EQ(CodeScan.ScanSpacing, c.value) << "the selection's spacing is the one applied";
    ReplayUndo();
    EXPECT_EQ(Texts(), m.paragraphs) << "undo gives the bytes back";
  }
}

}  // namespace

namespace {

void Normal(FormatEdit& e, const void*) { MakeRangeNormal(e); }

}  // namespace

// Normal over a selection takes the direct spacing off as Revert to Style
// does, and the font changes with it; undo gives the bytes back.
TEST_F(SpacingCodes, NormalOverASelectionTakesTheSpacingAndFontChangesOffToo) {
  const struct {
    const char* name;
    const char* before;
    const char* after;
  } cases[] = {
      {"inside a one-and-a-half run", "[S+-2]a{bc}d[S--2]", "[S+-2]a[S--2]bc[S+-2]d[S--2]"},
      {"a font change and its end inside", "a{b\x1b" "f280,BTimes,0,0,0\x1c" "c\x1b" "f\x1c}d", "abcd"},
      {"over two paragraphs", "[S+-3]a{b\n[S+-3]c}d", "[S+-3]a[S--3]b\nc[S+-3]d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Spelled m = Parse(c.before);
    Start(m);
    ASSERT_EQ(RunFormatOperation(&Normal, nullptr), 1);
    std::vector<std::string> want;
    for (const std::string& w : Parse(c.after).paragraphs) want.push_back(Spell(w));
    EXPECT_EQ(Result(false), want);
    ReplayUndo();
    EXPECT_EQ(Texts(), m.paragraphs) << "undo gives the bytes back";
  }
}
