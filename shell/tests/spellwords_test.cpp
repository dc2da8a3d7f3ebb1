// How the spelling check cuts paragraph text into words, and the
// always-accept list read from its file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "shell/spellcheck.h"
#include "testsupport/private_root.h"

namespace {

struct WordCase {
  const char* name;
  std::string text;
  std::string word;  // the first word read
  std::size_t end;   // the offset past it
};

TEST(SpellWords, WordsAreReadOverCodesAndEndAtBlanksNotesAndBreaks) {
  const WordCase cases[] = {
      {"plain", "word next", "word", 4},
      {"leading blanks and a hard space", "  \xA0word", "word", 7},
      {"a bold code inside", std::string("wo\x02!rd"), "word", 6},
      {"a footnote after", std::string("word\x03" "F\x01\x00\x00", 9), "word", 4},
      {"a page break after", std::string("word\x03p\x00\x00\x00", 9), "word", 4},
      {"a manual hyphen inside", "over\x17whelming", "overwhelming", 13},
      {"a tab", "word\tnext", "word", 4},
      // Past 63 letters the rest is the same word, passed over.
      {"seventy letters", std::string(70, 'q') + " next", std::string(63, 'q'), 70},
  };
  for (const WordCase& c : cases) {
    const BYTE* text = reinterpret_cast<const BYTE*>(c.text.data());
    WORD length = WORD(c.text.size());
    SpellWord word;
    WORD at = SkipToSpellWord(text, length, 0);
    EXPECT_EQ(ReadSpellWord(text, length, at, &word), c.end) << c.name;
    EXPECT_EQ(std::string(word.text), c.word) << c.name;
    ASSERT_EQ(word.count, int(c.word.size())) << c.name;
    for (int i = 0; i < word.count; ++i) EXPECT_EQ(BYTE(c.text[word.offsets[i]]), BYTE(word.text[i])) << c.name;
  }
  // Nothing but blanks and codes: no word.
  std::string blanks("  \x02!  ");
  EXPECT_EQ(SkipToSpellWord(reinterpret_cast<const BYTE*>(blanks.data()), WORD(blanks.size()), 0), blanks.size());
}

TEST(SpellWords, TheAcceptListTakesItsFirstFiftyWordsWithinTwoHundredBytesAndSkipsLongOnes) {
  testsupport::PrivateRoot root("spellwords");
  std::filesystem::path file = root.dir() / "accept.lex";
  auto load = [&](const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
    AcceptList list;
    LoadAcceptList(file.string().c_str(), &list);
    return list;
  };
  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty += "w" + std::to_string(i) + " ";
  AcceptList list = load(sixty);
  EXPECT_EQ(list.words.size(), 50u);
  EXPECT_EQ(list.words.back(), "w49");

  // A 300-byte word is passed over whole, not cut into words of its own.
  list = load("alpha " + std::string(300, 'x') + " beta");
  EXPECT_EQ(list.words, (std::vector<std::string>{"alpha", "beta"}));

  // 200 bytes with the NULs: the word that would pass them ends the list.
  std::string long40(39, 'a');
  list = load(long40 + " " + long40 + " " + long40 + " " + long40 + " " + long40 + " zz");
  EXPECT_EQ(list.words.size(), 5u);

  list = load("Alpha Beta beta");
  EXPECT_EQ(FindAcceptedWord(list, "Beta"), 1);
  EXPECT_EQ(FindAcceptedWord(list, "beta"), 2);
  EXPECT_EQ(FindAcceptedWord(list, "Gamma"), -1);
  EXPECT_EQ(FindAcceptedWord(list, std::string(80, 'A').c_str()), -1);
  // No file: no list.
  AcceptList none;
  LoadAcceptList((root.dir() / "missing.lex").string().c_str(), &none);
  EXPECT_TRUE(none.words.empty());
}

}  // namespace
