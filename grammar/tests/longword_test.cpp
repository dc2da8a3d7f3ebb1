// Words far longer than the sentence buffer: typed from the part of them
// the buffer holds, counted whole, and the text goes on after them; the
// runs without interaction read such a document to its end.
#include <cstring>
#include <sstream>
#include <vector>

#include "sentence_fixture.h"
#include "stats.h"

namespace {

class LongWord : public SentenceFixture {
 protected:
  // The sentences of a document, their tokens' texts and sentences
  // between " | "; the first word's type of each sentence in types.
  std::string Sentences(const std::string& text, std::vector<int>& types) {
    Open(text);
    std::ostringstream out;
    for (int n, guard = 0; (n = tokenize_sentence()) != 0 && guard < 100; ++guard) {
      EXPECT_EQ(Sentence.tokens[std::size_t(std::abs(n))].type, kEndOfTokens);
      types.push_back(Sentence.tokens[0].type);
      for (int i = 0; i < std::abs(n); ++i) out << Sentence.text_of(i) << ' ';
      out << "| ";
    }
    return out.str();
  }
};

// Endings that send the guess to the word list for a stem look at the
// word's last letters and the letters before them: of a word cut at the
// buffer's end, the last the buffer holds ("a": a noun).
TEST_F(LongWord, EveryEndingIsTypedWithinTheBuffer) {
  for (const char* ending : {"a", "s", "ed", "ing", "ly", "ily", "bly", "ies", "s'", "'s", "y", "ness", "ic"}) {
    for (std::size_t letters : {511u, 512u, 513u, 600u, 10000u}) {
      SCOPED_TRACE(std::string(ending) + " after " + std::to_string(letters));
      std::vector<int> types;
      std::string s = Sentences("Go. un" + std::string(letters, 'a') + ending + " here. The end.", types);
      // The long word's sentence is cut there; the text goes on after it.
      EXPECT_NE(s.find("| here . | the end . | "), std::string::npos) << s.substr(0, 40);
      ASSERT_GE(types.size(), 2u);
      EXPECT_EQ(types[1], kNoun);
    }
  }
}

TEST_F(LongWord, ALongWordIsCountedWholeAndItsTypeComesFromWhatTheBufferHolds) {
  Open("Go. " + std::string(20000, 'a') + "ed here.");
  ASSERT_EQ(tokenize_sentence(), 2);
  ASSERT_EQ(tokenize_sentence(), -1);
  const Token& t = Sentence.tokens[0];
  EXPECT_EQ(t.length, 20002) << "the whole length is kept";
  EXPECT_EQ(std::strlen(Sentence.text_of(0)), 512u) << "the text is cut at the buffer's end";
  // The cut text ends in "a": the ending rules see what the buffer holds.
  EXPECT_EQ(t.type & ~kFound, kNoun);
}

// The whole program: Statistics Only and both marking runs over a
// document with a word of 20,000 letters between two sentences.
TEST_F(Checker, TheRunsWithoutInteractionReadPastAWordLongerThanTheBuffer) {
  std::string text = "The dog ran home. It said " + std::string(20000, 'a') + " is here. The cat sat down.\n";
  for (int command : {772, 770, 771}) {
    SCOPED_TRACE(command);
    Put(Doc("LONG.TXT"), text);
    ASSERT_TRUE(Start({"-I", Doc("LONG.TXT"), "-P", PrfFor(7)}));
    Command(command);
    EXPECT_EQ(Shell.checkState, 1);
    // The long word's sentence ends with it, counted whole.
    EXPECT_EQ(DocumentTotals.words, 13u);
    EXPECT_EQ(DocumentTotals.letters, 20038u);
    if (command != 772) {
      ASSERT_EQ(finish_document(), 0);
      std::string marked = Get(Doc("LONG.TXT"));
      EXPECT_NE(marked.find(std::string(20000, 'a')), std::string::npos) << "the word is written back whole";
      EXPECT_NE(marked.find("The cat sat down."), std::string::npos);
    }
    tk_close();
  }
}

}  // namespace
