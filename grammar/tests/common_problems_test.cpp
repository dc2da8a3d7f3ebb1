// What the checks find in a marking run, one sentence at a time: plain
// sentences that raise nothing, and the passive sentences counted.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "sentence_fixture.h"
#include "stats.h"

namespace {

std::vector<std::string> g_reports;
std::vector<ProblemRecord> g_problems;

// A report as "class tokens | advice", the advice cut at 32 characters,
// the replacements in brackets.
void Keep(const ProblemRecord& p) {
  std::string tokens;
  for (int i = p.first; p.first >= 0 && i < p.first + p.count && i < g_sentence.count; ++i)
    tokens += (tokens.empty() ? "" : " ") + std::string(g_sentence.text_of(i));
  g_reports.push_back(std::to_string(p.ruleClass) + " " + tokens + " | " + p.advice.substr(0, 32) +
                      (p.replacements.empty() ? "" : " [" + p.replacements + "]"));
  ProblemRecord kept = p;
  // The words of the range, for the tests that look at them.
  kept.replacements = tokens;
  g_problems.push_back(kept);
}

class CommonProblems : public SentenceFixture {
 protected:
  void SetUp() override {
    SentenceFixture::SetUp();
    g_driver.reset();
    g_driver.reported = Keep;
    g_totals.reset();
  }
  void TearDown() override {
    g_driver.reset();
    g_checks.reset();
    g_reports.clear();
    g_problems.clear();
    SentenceFixture::TearDown();
  }
  // The reports of a marking run over the text with every class and
  // dictionary on.
  std::vector<std::string> Mark(const std::string& text) {
    g_reports.clear();
    g_problems.clear();
    g_totals.reset();
    g_shell.checkState = -1;
    Open(text);
    std::memset(g_prefs.prefs.ruleClasses, 1, sizeof g_prefs.prefs.ruleClasses);
    std::memset(g_prefs.prefs.dictionaries, 1, sizeof g_prefs.prefs.dictionaries);
    EXPECT_EQ(run_check(kCheckMarking), 1);
    return g_reports;
  }
  // A sentence after one that raises nothing, so that it is neither a
  // paragraph's only sentence nor its first.
  std::vector<std::string> MarkSentence(const std::string& sentence) { return Mark("The dog runs. " + sentence + "\n\n"); }
};

// Plain sentences raise nothing: each has its verb, an -s form of a noun
// and verb ("works", "costs") among them, and none is a problem of the
// classes above.
TEST_F(CommonProblems, PlainSentencesRaiseNoAlarm) {
  const char* paragraphs[] = {
      "The meeting starts at noon. My brother works in a bank. The children play in the garden every day. She "
      "reads a book before bed. The train leaves at six in the morning. Our neighbours keep two dogs and a cat.",
      "The report shows a small rise in sales. Each member pays a fee once a year. The river flows past the old "
      "mill. Good food costs money. This method needs more time than the old one. He answers every letter by hand.",
      "The shop opens early on Saturdays. The map marks each road in red. Rain falls here for most of the year. "
      "The teacher explains the rule, and the class writes it down. The price includes tax. Work begins on Monday.",
  };
  for (const char* p : paragraphs) {
    SCOPED_TRACE(p);
    EXPECT_EQ(Mark(std::string(p) + "\n\n"), std::vector<std::string>{});
    EXPECT_EQ(g_totals.sentences, 6u);
  }
  // What the agreement checks and the parser take for what it is: an
  // infinitive, a quantity, a compound, a relative clause, the object of a
  // verb or of a preposition, a list item.
  const char* sentences[] = {
      "Permission to use the program costs nothing.",
      "A number of files come with it.",
      "A royalty and payment arrangement are in place.",
      "It extends to users beyond what the individual works permit.",
      "It covers disputes in which one party is a citizen.",
      "A function to compute square roots has a purpose.",
      "Copies and derivative works of the program are free.",
      "Anybody can edit those works.",
      "This license is a kind of copyleft, which means that the work stays free.",
      "If you agree to terms that bind you, you must keep them.",
      "An archive of patches to the list is available.",
      "I think it's time to go.",
      "However hard it is, we try.",
      "When the program starts, it reads the file.",
  };
  for (const char* s : sentences) {
    SCOPED_TRACE(s);
    EXPECT_EQ(MarkSentence(s), std::vector<std::string>{});
  }
  // A sentence cut at the token array's end: a rule's first word that is
  // its last token has nothing to match its elements against.
  std::string cut = "The";
  for (int k = 0; k < 73; ++k) cut += " dog";
  for (const std::string& r : MarkSentence(cut + " are here."))
    EXPECT_FALSE(r.starts_with("46")) << r;
  // A lettered list item: no capital, no verb and no bracket wanted.
  EXPECT_EQ(Mark("The dog runs.\n\n(b) Contributor names.\n\nb) under the licence, with none of its terms.\n\n"),
            std::vector<std::string>{"43  | Usually a paragraph should have "});
}

// Passive sentences as the checks count them: a form of "to be" other
// than "be" with a past participle within the next two words, outside a
// question and not after a modal.
TEST_F(CommonProblems, PassiveSentencesAreCountedAsTheChecksFindThem) {
  struct Passive {
    const char* text;
    unsigned passive;
  } cases[] = {
      {"The letter was sent by post.", 1},
      {"The rules have been changed.", 1},
      {"The letter must be sent.", 0},
      {"Was the letter sent?", 0},
      {"We are referring to the rule.", 0},  // a participle in -ing, not a past one
      {"The file is not permitted.", 1},
  };
  for (const Passive& c : cases) {
    SCOPED_TRACE(c.text);
    MarkSentence(c.text);
    EXPECT_EQ(g_totals.passive, c.passive);
  }
}

}  // namespace
