// The part-of-speech parser on tokenised sentences with the shipped word
// list: the types it leaves, its phrase marks, subject and main verb.
#include <sstream>

#include "checker_fixture.h"
#include "grules.h"
#include "ruledict.h"

namespace {

class Parsing : public Checker {
 protected:
  void SetUp() override {
    Checker::SetUp();
    g_dict.reset();
    g_dict.hooks = {};
    ASSERT_TRUE(load_rule_header("C:\\SNT\\snt.dic") && load_word_list());
    load_function_words();
  }
  void TearDown() override {
    if (g_doc.open) abandon_document();
    g_dict.reset();
    Checker::TearDown();
  }
  // The first sentence of the text, parsed: "word/type" with "'" after a
  // marked token; the parser's result.
  std::string Parse(const std::string& text, int* result = nullptr) {
    if (g_doc.open) abandon_document();
    Put(Doc("IN.TXT"), text);
    EXPECT_TRUE(read_switches_and_paths(0, nullptr));
    EXPECT_TRUE(load_word_processor(7));
    for (std::size_t i = 0; i < kOptionTable.size(); ++i) g_prefs.prefs.options[i] = kOptionTable[i].builtIn;
    set_ignore_block_class();
    g_ring.reset();
    reset_reader();
    g_shell.inputName = "C:\\DOCS\\IN.TXT";
    EXPECT_EQ(open_document(false), 0);
    reset_scan_state();
    EXPECT_GT(tokenize_sentence(), 0);
    int r = parse_sentence();
    if (result) *result = r;
    std::ostringstream out;
    for (int i = 0; i < g_sentence.count; ++i) {
      const Token& t = g_sentence.tokens[std::size_t(i)];
      out << (i ? " " : "") << g_sentence.text_of(i) << "/" << (t.type >= 0 ? t.type & ~kFound : t.type)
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
    EXPECT_EQ(Parse(c.text), c.parsed) << c.text;
    EXPECT_EQ(g_parse.subject, c.subject) << c.text;
    EXPECT_EQ(g_parse.mainVerb, c.verb) << c.text;
  }
  // An unknown word where the verb could be: the result is 0.
  int result = 1;
  Parse("The cat sat on the mat.", &result);
  EXPECT_EQ(result, 1);
  Parse("The cat zindled quickly home.", &result);  // typed past by its ending
  EXPECT_EQ(result, 1);
  Parse("The cats blarg the dog.", &result);
  EXPECT_EQ(result, 0);
  // Every walk stays within the sentence: one token, and a lone mark.
  EXPECT_EQ(Parse("Run"), "run/1 /-111");
  EXPECT_EQ(Parse(")"), ")/-103 /-111");
}
