// The part-of-speech parser on tokenised sentences with the shipped word
// list: the types it leaves, its phrase marks, subject and main verb.
#include <sstream>

#include "sentence_fixture.h"

namespace {

class Parsing : public SentenceFixture {
 protected:
  // The first sentence of the text, parsed: "word/type" with "'" after a
  // marked token; the parser's result.
  std::string ParseText(const std::string& text, int* result = nullptr) {
    Open(text);
    EXPECT_GT(tokenize_sentence(), 0);
    int r = parse_sentence();
    if (result) *result = r;
    std::ostringstream out;
    for (int i = 0; i < Sentence.count; ++i) {
      const Token& t = Sentence.tokens[std::size_t(i)];
      out << (i ? " " : "") << Sentence.text_of(i) << "/" << (t.type >= 0 ? t.type & ~kFound : t.type)
          << (t.mark ? "'" : "");
    }
    return out.str();
  }
};

}  // namespace

TEST_F(Parsing, TypesPhrasesSubjectAndVerb) {
  struct Case {
    const char* text;
    const char* parsed;
    int subject, verb;
  } cases[] = {
      // "to run" is one infinitive phrase; its verb is not the sentence's.
      {"I want to run.", "i/1024 want/8 to/-13' run/8' ./-112", 0, 1},
      {"The can is empty.", "the/-16 can/1 is/128 empty/256 ./-112", 1, 2},
      {"The dogs run.", "the/-16 dogs/2 run/8 ./-112", 1, 2},
      {"Neither he nor she came.", "neither/4096 he/1024 nor/4096 she/1024 came/16 ./-112", 1, 4},
      {"Neither came.", "neither/1024 came/16 ./-112", 0, 1},
      {"He walked into the house.", "he/1024 walked/16 into/2048' the/-16' house/1' ./-112", 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseText(c.text), c.parsed) << c.text;
    EXPECT_EQ(Parse.subject, c.subject) << c.text;
    EXPECT_EQ(Parse.mainVerb, c.verb) << c.text;
  }
  // An unknown word where the verb could be: the result is 0.
  int result = 1;
  ParseText("The cat sat on the mat.", &result);
  EXPECT_EQ(result, 1);
  ParseText("The cat zindled quickly home.", &result);  // typed past by its ending
  EXPECT_EQ(result, 1);
  ParseText("The cats blarg the dog.", &result);
  EXPECT_EQ(result, 0);
  // Every walk stays within the sentence: one token, and a lone mark.
  EXPECT_EQ(ParseText("Run"), "run/1 /-111");
  EXPECT_EQ(ParseText(")"), ")/-103 /-111");
}

TEST_F(Parsing, ClassTestsOnParsedSentences) {
  struct Case {
    const char* text;
    int position;
    char letter;
    int result;
  } cases[] = {
      {"The dog runs.", 1, '?', 3},   // the rest of a statement
      {"The dog runs.", 4, '?', 0},   // at the end marker nothing is left
      {"Is it?", 1, '?', -1},         // a question
      {"The dog ran.", 3, '.', 1},
      {"The dog ran.", 2, '.', -1},
      {"The dog ran.", 1, 'O', 0},
      {"Out of time.", 1, 'O', -1},
      {"The dog ran.", 1, 'X', -1},   // no such test
      {"There is a cat.", 2, 'A', -1},  // "there" is no subject to agree with
      {"The dog is here.", 3, 'A', 0},
      {"I was here.", 2, 'b', -1},
      {"They were here.", 2, 'b', 0},
      {"I saw the big dog.", 3, 'N', 2},
      {"I saw the big dogs.", 3, 'N', -1},
      {"I saw the big dogs.", 3, 's', 2},
      {"I saw the big dog.", 3, 's', -1},
      {"The dog ran.", 1, '/', 0},
      {"The dog ran.", 3, '/', -1},
      {"He ran up.", 2, 'r', -1},     // retypes, never holds
      {"NASA ran home.", 1, 'C', 0},
      {"The dog ran.", 2, 'C', -1},
      {"The boy's the winner.", 2, 'h', 1},
      {"The boy's the winner.", 3, 'h', -1},
      {"He left before noon.", 2, 'l', -1},
      {"He left before noon.", 3, 'l', 0},
      {"He could go.", 1, 'q', 3},
      {"Could he go?", 0, 'q', -1},
      {"The dog ran.", 4, 'p', 1},     // the end of the sentence
      {"I think he ran.", 3, 'a', -1},
      {"He thinks I ran.", 1, 'a', 0},
      {"The dog ran.", 2, 'Y', 0},
      {"The dog ran.", 3, 'Y', -1},
      {"The dog ran.", 1, '%', 0},
      {"The dog ran.", 3, '%', -1},
      {"Yes, he ran.", 3, '%', 0},
      {"The dog ran.", 2, 'z', 0},
  };
  for (const Case& c : cases) {
    ParseText(c.text);
    EXPECT_EQ(class_test(c.position, c.letter), c.result) << c.text << " " << c.position << " " << c.letter;
  }
  // "r" makes "up" a preposition or adverb and "ran" an adverb; "z" makes
  // the word before a pronoun.
  ParseText("He ran up, then left.");
  class_test(2, 'r');
  EXPECT_EQ(Sentence.tokens[1].type, kAdverb);
  EXPECT_EQ(Sentence.tokens[2].type & ~kFound, kPreposition | kAdverb);
  ParseText("The dog ran.");
  class_test(2, 'z');
  EXPECT_EQ(Sentence.tokens[1].type, kPronoun);
}

TEST_F(Parsing, TheSubjectOfAVerb) {
  struct Case {
    const char* text;
    int verb, subject, number;
  } cases[] = {
      {"The dog runs.", 2, 1, 1},
      {"The dogs run.", 2, 1, 2},
      {"They run.", 1, 0, 2},
      {"John and Mary run.", 3, 2, 3},
      {"The dog (and the cat) runs.", 7, 1, 1},
      {"Now ) he runs.", 3, 2, 1},
      {"Now ) runs.", 2, -1, -1},     // no opening bracket: the walk stops at the first token
      {"Some run.", 1, -1, -1},       // a number-neutral quantifier
  };
  for (const Case& c : cases) {
    ParseText(c.text);
    Subject s = find_subject(c.verb);
    EXPECT_EQ(s.position, c.subject) << c.text;
    EXPECT_EQ(s.number, c.number) << c.text;
  }
}

namespace {

struct Found {
  int id, first, count;
  std::string replacement;
};
std::vector<Found> g_found;

// Each token's checks; the reports as message ids by their text.
std::vector<Found> RunChecks() {
  g_found.clear();
  reset_checks();
  Checks.report = [](int first, int count, int, std::string_view advice, std::string_view replacement, bool) {
    // The message whose fixed parts stand in the advice in their order.
    int id = 0;
    for (int m = 6101; m <= 6205 && !id; m = m == 6126 ? 6201 : m + 1) {
      std::string text = load_message(m);
      std::size_t at = 0, from = 0;
      bool all = true;
      while (all && from <= text.size()) {
        std::size_t to = std::min(text.find_first_of("@#", from), text.size());
        std::string part = text.substr(from, to - from);
        std::size_t found = std::string_view(advice).find(part, at);
        all = found != std::string_view::npos && (from > 0 || found == 0);
        at = found + part.size();
        from = to + 1;
      }
      if (all) id = m;
    }
    g_found.push_back({id, first, count, std::string(replacement)});
    return true;
  };
  for (int a = 0; a < Sentence.count; ++a) run_grammar_checks(a, Sentence.count - a);
  return g_found;
}

}  // namespace

TEST_F(Parsing, BuiltInChecks) {
  struct Case {
    const char* text;
    std::vector<int> ids;
  } cases[] = {
      {"It took an hour.", {}},
      {"He is an honest man.", {}},
      {"She saw a unit.", {}},
      {"It was an unimportant day.", {}},
      {"He met a European.", {}},
      {"She called an FBI agent.", {}},
      {"He got an 8.", {}},
      {"He got an 11.", {}},
      {"He got a 8.", {6109}},
      {"He ate a apple.", {6109}},
      {"He read an book.", {6111}},
      {"We want to boldly go.", {6115}},
      {"Now they goes home.", {6102}},
      {"John and Mary goes home.", {6103}},
      {"You could of come.", {6201}},
      {"Do they goes home?", {}},
      {"Then ) goes home.", {}},
      {"The ball was thrown by him.", {6104}},
      {"I saw the.", {6107}},
      {"He could goes.", {6203}},
      {"He could have go.", {6205}},
      {"I will be go.", {6204}},
      {"He'd gone home.", {}},
      {"He walked ran.", {6124}},
      {"She is a quickly runner.", {6125}},
      {"They cars are red.", {6121}},
      {"The happy is here.", {6106}},
      {"This is the house he lived in.", {}},  // a verb form before the preposition
  };
  for (const Case& c : cases) {
    ParseText(c.text);
    std::vector<int> ids;
    for (const Found& f : RunChecks()) ids.push_back(f.id);
    EXPECT_EQ(ids, c.ids) << c.text;
  }
  // The article is replaced; the split infinitive's range runs from "to".
  ParseText("He ate a apple.");
  ASSERT_EQ(RunChecks().size(), 1u);
  EXPECT_EQ(g_found[0].replacement, "an");
  EXPECT_EQ(g_found[0].first, 2);
  ParseText("We want to boldly go.");
  ASSERT_EQ(RunChecks().size(), 1u);
  EXPECT_EQ(g_found[0].first, 2);
  EXPECT_EQ(g_found[0].count, 3);
}
