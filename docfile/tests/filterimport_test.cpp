// Text import through a filter that replays a script of tokens: the codes
// each token makes, whole and bounded by the exchange block whatever
// counts the filter gives, the statuses of open, and a filter that never
// ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "docfile/filterimport.h"
#include "docfile/textexport.h"
#include "docfile_fixture.h"
#include "engine/undolevels.h"
#include "engine/undoreplay.h"

namespace {

using namespace std::string_literals;

// One token of the script.
std::string Token(WORD kind, const std::string& data) {
  std::string s;
  s += char(kind & 0xFF);
  s += char(kind >> 8);
  s += char(data.size() & 0xFF);
  s += char(data.size() >> 8);
  return s + data;
}

std::string Word(WORD w) { return std::string(1, char(w & 0xFF)) + char(w >> 8); }

std::string Text(const std::string& sequence) { return Token(1, sequence + std::string(1, '\0')); }

class FilterImportTest : public DocTest {
 protected:
  void TearDown() override {
    unsetenv("VLMTTOK_SCRIPT");
    unsetenv("VLMTTOK_STATUS");
    unsetenv("VLMTTOK_TAIL");
    unsetenv("VLMTTOK_WANTS");
    EditSettings.UndoDepth = 0;
    DocTest::TearDown();
  }
  int Import(const std::string& script) {
    WriteHost("SCRIPT", script);
    setenv("VLMTTOK_SCRIPT", Host("SCRIPT").c_str(), 1);
    WORD options = 0;
    return ImportText(1, "C:\\IN.TOK", "VLMTTOK.FLT", &options);
  }
};

TEST_F(FilterImportTest, EachTokenMakesWholeCodesInTheImportedParagraphs) {
  const std::string bold = "\x02!", boldOff = "\x02\xA1";
  struct Case {
    const char* what;
    std::string script;
    std::vector<std::string> expected;
  } cases[] = {
      {"paragraphs, no empty last one", Text("abc\x02" "def\x02"), {"abc", "def"}},
      {"attributes reopened in the next paragraph and closed at the end",
       Text("ab\x05" + Word(1) + "cd\x02" "ef"), {"ab" + bold + "cd" + boldOff, bold + "ef" + boldOff}},
      {"underline on clears word underline", Text("\x05" + Word(0x0008) + "a\x05" + Word(0x000C) + "b"),
       {"\x02$a\x02#\x02\xA4" "b\x02\xA3"}},
      {"spacing and overstrike closed at the end", Text("a\x04" + Word(240) + "b\x0C/c"),
       {"a\x03S+\xF0\x00" "b\x03O+/\x00" "c\x03S-\x00\x00\x03O-/\x00"s}},
      {"page-number field of no bytes has style 1", Text("x\x10\x01" + Word(0)), {"x\x1BP1\x1C"}},
      {"page-number field's text cut to 25 and its style checked",
       Text("\x10\x01" + Word(30) + "x" + std::string(29, 'n')), {"\x1BP1" + std::string(25, 'n') + "\x1C"}},
      {"a face name without control bytes, cut to 31",
       Token(20, "Ar\x1Bial" + std::string(40, 'z') + std::string(1, '\0')),
       {"\x1B" "fArial" + std::string(26, 'z') + "\x1C"}},
      {"a ruler of 600 stops read only to the block's end", Token(2, Word(600) + std::string(100, 'r')) + Text("after"),
       {"after"}},
      {"a batch ends at its kind 3 whatever its count",
       Text("abc") + Token(8, Word(5) + Word(5) + Word(1) + Word(3) + Word(0) + Word(5) + Word(2)) + Text("lost"),
       {"abc" + bold + boldOff}},
      {"a token filling the block is ended at its last byte", Token(1, std::string(2049, 'a')),
       {std::string(2048, 'a')}},
  };
  for (const Case& c : cases) {
    Build({""});
    EXPECT_EQ(Import(c.script), 1) << c.what;
    EXPECT_EQ(Texts(), c.expected) << c.what;
  }
}

TEST_F(FilterImportTest, AParagraphSplitNeverCutsACode) {
  Build({""});
  std::string script;
  for (int i = 0; i < 8; ++i) script += Text(std::string(2000, 'a'));
  script += Text(std::string(250, 'a'));
  script += Token(20, std::string("Arial") + '\0');
  script += Text(std::string(2000, 'a')) + Text(std::string(1750, 'a'));
  ASSERT_EQ(Import(script), 1);
  std::vector<std::string> texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], std::string(16250, 'a'));
  EXPECT_EQ(texts[1], "\x1B" "fArial\x1C" + std::string(3750, 'a'));
}

TEST_F(FilterImportTest, ImportedTextIsOneUndoStepInTheMiddleOfAParagraph) {
  EditSettings.UndoDepth = 4;
  Undo = UndoState{};
  Build({"headtail"});
  Selection.CaretOffset = 4;
  Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = {DocumentText.MainTextHead, 4};
  ASSERT_EQ(Import(Text("one\x02two")), 1);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"headone", "twotail"}));
  ReplayUndo();
  EXPECT_EQ(Texts(), std::vector<std::string>{"headtail"});
  EditSettings.UndoDepth = 0;
}

TEST_F(FilterImportTest, OpenStatusesAndAFilterThatNeverEndsLeaveTheDocumentAsItWas) {
  struct Case {
    const char* status;
    const char* tail;
    int result;
    WORD help;  // 0: no message
  } cases[] = {
      {"9", "3", 0, 0},
      {"5", "3", -2, 0},
      {"2", "3", -2, 1018},
      {"4", "3", -9, 1016},
      // Tokens that add nothing, for ever.
      {"0", "99", -2, 1051},
      // An error after open keeps what was read (nothing here).
      {"0", "4", -2, 1051},
  };
  for (const Case& c : cases) {
    Build({"kept"});
    DefaultBox.LastMessage = {};
    setenv("VLMTTOK_STATUS", c.status, 1);
    setenv("VLMTTOK_TAIL", c.tail, 1);
    EXPECT_EQ(Import(""), c.result) << c.status << "/" << c.tail;
    EXPECT_EQ(DefaultBox.LastMessage.helpContext, c.help) << c.status << "/" << c.tail;
    EXPECT_EQ(Texts(), std::vector<std::string>{"kept"}) << c.status << "/" << c.tail;
  }
}

// The paragraph modes of the main text, in order.
std::vector<int> Modes(const std::vector<RecordHandle>& chain) {
  std::vector<int> out;
  for (RecordHandle h : chain) {
    ParagraphRecord* p = LockParagraph(h);
    out.push_back(p ? (p->state & kParaAlignMask) >> kParaAlignShift : -1);
    if (p) UnlockParagraph(h, false);
  }
  return out;
}

TEST_F(FilterImportTest, AttributesAndModesGoOutThroughAFilterAndComeBackTheSame) {
  const std::vector<std::string> original = {"ab\x02!cd\x02\xA1" "ef", "\x02\"bold italic, never closed", "plain"};
  Build(original);
  std::vector<RecordHandle> chain = Chain();
  if (ParagraphRecord* p = LockParagraph(chain[2])) {
    p->state = BYTE((p->state & ~kParaAlignMask) | (2 << kParaAlignShift));
    UnlockParagraph(chain[2], true);
  }
  setenv("VLMTTOK_WANTS", "3", 1);
  ASSERT_EQ(ExportDocument(1, Dos("REC.TOK").c_str(), "VLMTTOK.FLT", 0), 1);
  unsetenv("VLMTTOK_WANTS");
  Build({""});
  WORD options = 0;
  ASSERT_EQ(ImportText(1, Dos("REC.TOK").c_str(), "VLMTTOK.FLT", &options), 1);
  // An attribute left on at a paragraph's end is closed there.
  EXPECT_EQ(Texts(), (std::vector<std::string>{original[0], "\x02\"bold italic, never closed\x02\xA2", "plain"}));
  EXPECT_EQ(Modes(Chain()), (std::vector<int>{0, 0, 2}));
}

TEST_F(FilterImportTest, AMissingFilterIsReported) {
  Build({"kept"});
  WORD options = 0;
  EXPECT_EQ(ImportText(1, "C:\\IN.TXT", "nofilter.flt", &options), -8);
  EXPECT_EQ(DefaultBox.LastMessage.helpContext, 1105);
  EXPECT_EQ(Texts(), std::vector<std::string>{"kept"});
}

}  // namespace
