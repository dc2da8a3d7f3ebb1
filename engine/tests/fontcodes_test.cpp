// Font-change codes over selections: byte-exact paragraphs before and
// after for the font choice and Revert to Style, the caret left where
// typing takes the new font, the code's bytes whatever the family, and
// undo giving the bytes back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/attrcodes.h"
#include "engine/codes.h"
#include "engine/fontcodes.h"
#include "engine/streams.h"
#include "engine/undolevels.h"
#include "engine/undoreplay.h"
#include "engine_fixture.h"
#include "spelled_codes.h"
#include "platform/strings.h"

namespace {

// Paragraphs with their font codes spelled out: "[f240,BArial,255,0,0]"
// is ESC 'f' and the contents up to FS ('B' is family 0x22 plus 32),
// "[f]" the empty code; a newline separates paragraphs. '{' and '}' mark
// the selection, '^' the caret (in an "after" text: where it must be).
bool FontCodeBytes(const std::string& code, std::string* bytes) {
  if (code[0] != 'f') return false;
  *bytes = "\x1b" + code + "\x1c";
  return true;
}

using Spelled = SpelledText;

Spelled Parse(const std::string& s) { return ParseSpelled(s, FontCodeBytes); }

std::string Spell(const std::string& t, int caret = -1) {
  std::string out;
  for (size_t i = 0; i <= t.size(); ++i) {
    if (int(i) == caret) out += '^';
    if (i == t.size()) break;
    if (t[i] == '\x1b') out += '[';
    else if (t[i] == '\x1c') out += ']';
    else out += t[i];
  }
  return out;
}

class FontCodes : public SpelledCodesTest {
 protected:
  void SetUp() override {
    SpelledCodesTest::SetUp();
    ResetCodeScan();
  }
  void TearDown() override {
    ResetCodeScan();
    SpelledCodesTest::TearDown();
  }
  std::vector<std::string> Result(bool markCaret) {
    return SpelledCodesTest::Result([](const std::string& t) { return Spell(t); }, markCaret);
  }
};

FontValues Font(short size, BYTE family, const char* face, LONG color) {
  FontValues f;
  f.size = size;
  f.family = family;
  lstrcpyn(f.face, face, sizeof f.face);
  f.color = color;
  return f;
}

constexpr LONG kRed = 0x0000FF;

struct Case {
  const char* name;
  const char* before;
  int how;  // 1 the choice, 2 Revert to Style
  FontValues choice;
  const char* after;
};

TEST_F(FontCodes, EachCaseGivesItsBytes) {
  const FontValues arial14Red = Font(280, 0x22, "Arial", kRed);
  const FontValues arialRed = Font(-1, 0x22, "Arial", kRed);
  const Case cases[] = {
      {"a face, 14 points and red inside a run", "[f200,BTimes,]a{b[f240,,]c}d", 1, arial14Red,
       "[f200,BTimes,]a[f280,BArial,255,0,0]bc[f240,,]d"},
      {"no size: the codes inside keep theirs", "a{b[f200,,]c[f]}d", 1, arialRed,
       "a[f,BArial,255,0,0]b[f200,BArial,255,0,0]c[f,BArial,255,0,0][f]d"},
      {"the font to the paragraph's end", "a{bc}", 1, arial14Red, "a[f280,BArial,255,0,0]bc"},
      {"over two paragraphs", "a{b\nc}d", 1, arial14Red, "a[f280,BArial,255,0,0]b\n[f280,BArial,255,0,0]c[f]d"},
      {"the font at the caret", "ab^cd", 1, arial14Red, "ab[f280,BArial,255,0,0]^[f]cd"},
      {"the font at the caret inside a run", "[f200,,]ab^cd", 1, arial14Red,
       "[f200,,]ab[f280,BArial,255,0,0]^[f200,,]cd"},
      {"revert with no code in force at either end", "a{b[f200,,]c[f]}d", 2, {}, "abcd"},
      {"revert inside a run", "[f200,,]a{b}c", 2, {}, "[f200,,]a[f]b[f200,,]c"},
      {"revert at the caret inside a run", "[f200,,]ab^cd", 2, {}, "[f200,,]ab[f]^[f200,,]cd"},
      {"revert at the caret without a font", "ab^cd", 2, {}, "ab^cd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spelled m = Parse(c.before);
    Start(m);
    SetFontChoice(c.choice);
    ASSERT_EQ(ApplyFontChange(c.how), 1);
    Spelled want = Parse(c.after);
    std::vector<std::string> spelled;
    for (size_t i = 0; i < want.paragraphs.size(); ++i)
      spelled.push_back(Spell(want.paragraphs[i], int(i) == want.caretParagraph ? want.caret : -1));
    EXPECT_EQ(Result(m.caretParagraph >= 0), spelled);
    ReplayUndo();
    EXPECT_EQ(Texts(), m.paragraphs) << "undo gives the bytes back";
  }
}

TEST_F(FontCodes, TheCodeHoldsNoControlByteWhateverTheFamilyOrFace) {
  struct {
    BYTE family;
    const char* face;
    const char* contents;  // between ESC 'f' and FS
  } cases[] = {
      {0xF2, "Arial", "240,\x92" "Arial,"},
      {0x22, "Bad,Face", "240,,"},
      {0x22, "Bad\x1c" "Face", "240,,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.face);
    SetFontChoice(Font(240, c.family, c.face, -1));
    BYTE code[kFontCodeMax];
    WORD n = BuildFontCode(true, code);
    ASSERT_GE(n, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(code) + 2, n - 3), c.contents);
    for (WORD i = 2; i + 1 < n; ++i) EXPECT_GE(code[i], 32) << "byte " << i;
  }
}

}  // namespace
