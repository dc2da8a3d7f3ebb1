// The tokeniser on plain-text documents read through the checker's reader,
// with the shipped word list: sentences, token kinds, word types, case
// forms and syllables.
#include <cstring>
#include <sstream>

#include "sentence_fixture.h"

namespace {

class Tokeniser : public SentenceFixture {
 protected:
  // The document's sentences: "text/type" tokens (the found bit left out),
  // sentences between " | ", a negative count as "(-n)" before its tokens.
  std::string Sentences(const std::string& text, void (*tweak)() = nullptr) {
    Open(text, tweak);
    std::ostringstream out;
    for (int n, guard = 0; (n = tokenize_sentence()) != 0 && guard < 1000; ++guard) {
      if (out.tellp() > 0) out << " | ";
      if (n < 0) out << "(" << n << ") ";
      EXPECT_EQ(Sentence.tokens[std::size_t(std::abs(n))].type, kEndOfTokens);
      for (int i = 0; i < std::abs(n); ++i) {
        const Token& t = Sentence.tokens[std::size_t(i)];
        out << (i ? " " : "") << Sentence.text_of(i) << "/" << (t.type >= 0 ? t.type & ~kFound : t.type);
      }
    }
    return out.str();
  }
  // The first token of a one-sentence document.
  Token First(const std::string& text, int index = 0) {
    Open(text);
    tokenize_sentence();
    return Sentence.tokens[std::size_t(index)];
  }
};

}  // namespace

TEST_F(Tokeniser, SentencesAndTheirTokens) {
  struct Case {
    const char* text;
    const char* sentences;
  } cases[] = {
      {"The dog ran.", "the/-16 dog/9 ran/16 ./-112"},
      {"U.S.A. is here.", "u.s.a./5 is/128 here/512 ./-112"},
      {"Use e.g. this one.", "use/9 e.g./-17 this/1280 one/1281 ./-112"},
      {"She has a Ph.D. now.", "she/1024 has/8 a/-16 ph.d./5 now/512 ./-112"},
      {"Mr. Smith left.", "mr./5 smith/1 left/817 ./-112"},
      {"Open readme.txt now.", "open/265 readme.txt/1 now/512 ./-112"},
      {"A well-known fact.", "a/-16 well-known/257 fact/1 ./-112"},
      {"Wait. . . . Then go.", "wait/9 ./-116 | then/512 go/8 ./-112"},
      {"Wait... then go!!", "wait/9 ./-118 then/512 go/8 !/-120"},
      {"Two.. periods.", "two/257 ./-119 | periods/2 ./-112"},
      {"Done.  Next.", "done/288 ./-115 | next/2817 ./-112"},
      {"He said \"Stop.\" Then", "he/1024 said/304 stop./1 /-112 | then/512 /-111"},
      {"First.\n\nSecond.", "first/769 ./-112 | \n/-111 | second/769 ./-112"},
      {"1. Count 3.14 and 1,000 (or so).",
       "1./-109 count/9 3.14/-109 and/4096 1,000/-109 (/-102 or/4096 so/4608 )/-103 ./-112"},
      {"Don't stop; it's fine", "don't/8 stop/9 ;/-110 it's/1152 fine/768 /-111"},
      {"Last words", "last/777 words/10 /-111"},
      {"- Item", "-/-151 | item/1 /-111"},
  };
  for (const Case& c : cases) EXPECT_EQ(Sentences(c.text), c.sentences) << c.text;
  // Without the file-name setting the extension is a word of its own.
  EXPECT_EQ(Sentences("Open readme.txt now.", [] { Preferences.prefs.options[kOptDosNames] = 0; }),
            "open/265 readme/0 ./-112 | txt/0 now/512 ./-112");
}

TEST_F(Tokeniser, LongSentencesAndLongWords) {
  std::string text;
  for (int i = 0; i < 80; ++i) text += "cat ";
  text += "dog.";
  std::string s = Sentences(text);
  EXPECT_EQ(s.substr(0, 13), "(-75) cat/1 c");
  EXPECT_NE(s.find(" | cat/1 cat/1 cat/1 cat/1 cat/1 dog/9 ./-112"), std::string::npos) << s;
  // A run of 261 letters keeps its length and is never looked up as a
  // short word.
  Token t = First(std::string(256, 'q') + "there.");
  EXPECT_EQ(t.length, 261);
  EXPECT_EQ(t.entry, nullptr);
  // A sentence that fills the text buffer is handed on with a negative
  // count: 46 words of 11 bytes, then the word that reaches the end, cut.
  std::string words;
  for (int i = 0; i < 60; ++i) words += "abcdefghij ";
  std::string s2 = Sentences(words);
  EXPECT_EQ(s2.substr(0, 6), "(-47) ") << s2;
  EXPECT_NE(s2.find("abcdefghij/0 abcdef/0 | abcdefghij/0"), std::string::npos) << s2;
  // A run of letters longer than the buffer is one token, and the text goes on.
  std::string s3 = Sentences(std::string(600, 'q') + " Next one.");
  EXPECT_EQ(s3.substr(0, 5), "(-1) ") << s3;
  EXPECT_NE(s3.find(" | next/2817 one/1281 ./-112"), std::string::npos) << s3;
}

TEST_F(Tokeniser, CaseFormsSyllablesAndGuesses) {
  struct Case {
    const char* word;
    int caseForm, syllables;
  } cases[] = {{"Jean-Paul", kCapitalised, 2}, {"McDonald", kCapitalised, 2}, {"MacDonald", kCapitalised, 3},
               {"O'Neil", kCapitalised, 2},    {"iPhone", kMixed, 2},       {"NASA", kAllCaps, 2},
               {"CDs", kCapitalised, 1},       {"happy", kLower, 2},        {"make", kLower, 1},
               {"e-Mail", kHyphenCaps, 2},     {"DeVito", kMixed, 3}};
  for (Case c : cases) {
    Token t = First(std::string("x ") + c.word + ".", 1);
    EXPECT_EQ(t.caseForm, c.caseForm) << c.word;
    EXPECT_EQ(t.syllables, c.syllables) << c.word;
  }
  struct Guess {
    const char* word;
    int type;
  } guesses[] = {
      {"zappiness", kNoun},
      {"walked", kPast | kPastParticiple | kFound},
      {"hurried", kPast | kPastParticiple | kFound},
      {"jumping", kPresentParticiple | kFound},
      {"kicking", kPresentParticiple | kNoun | kFound},
      {"quickly", kAdverb | kFound},
      {"tables", kPlural | kFound},
      {"boy's", kPossessiveS},
      {"girls'", kPossessivePlural},
      {"zorbics", kNoun | kPlural},
      {"rekick", kNoun | kVerb | kFound},
      {"unquick", kAdjective | kAdverb | kFound},
      {"inexact", kAdjective},
      {"zorbify", kVerb},
  };
  for (Guess g : guesses) {
    const std::uint8_t* entry = nullptr;
    reset_scan_state();
    Scan.caseForm = kLower;
    Scan.follow = ' ';
    EXPECT_EQ(type_word(g.word, int(std::strlen(g.word)), entry), g.type) << g.word;
  }
  EXPECT_EQ(s_form_type(0), kPlural | kVerb);
  EXPECT_EQ(s_form_type(kNoun | kVerb | kFound), kPlural | kVerb | kFound);
  EXPECT_EQ(s_form_type(kAdjective | kPast), 0);
  EXPECT_EQ(s_form_type(kPresentParticiple), kPlural);
}
