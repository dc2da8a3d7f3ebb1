// Common problems the rule dictionary and the built-in checks find in a
// marking run, one sentence at a time: agreement across a phrase, its and
// it's, their and there, then and than, less and fewer, double negatives,
// comma splices, fragments and cliches; plain sentences that raise nothing;
// and the licence prose, on which none of these rules fires.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "licence_prose.h"
#include "sentence_fixture.h"
#include "stats.h"

namespace {

std::vector<std::string> g_reports;
std::vector<ProblemRecord> g_problems;

// A report as "class tokens | advice", the advice cut at 32 characters,
// the replacements in brackets.
void Keep(const ProblemRecord& p) {
  std::string tokens;
  for (int i = p.first; p.first >= 0 && i < p.first + p.count && i < Sentence.count; ++i)
    tokens += (tokens.empty() ? "" : " ") + std::string(Sentence.text_of(i));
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
    reset_driver();
    Driver.reported = Keep;
    reset_document_totals();
  }
  void TearDown() override {
    reset_driver();
    reset_checks();
    g_reports.clear();
    g_problems.clear();
    SentenceFixture::TearDown();
  }
  // The reports of a marking run over the text with every class and
  // dictionary on.
  std::vector<std::string> Mark(const std::string& text) {
    g_reports.clear();
    g_problems.clear();
    reset_document_totals();
    Shell.checkState = -1;
    Open(text);
    std::memset(Preferences.prefs.ruleClasses, 1, sizeof Preferences.prefs.ruleClasses);
    std::memset(Preferences.prefs.dictionaries, 1, sizeof Preferences.prefs.dictionaries);
    EXPECT_EQ(run_check(kCheckMarking), 1);
    return g_reports;
  }
  // A sentence after one that raises nothing, so that it is neither a
  // paragraph's only sentence nor its first.
  std::vector<std::string> MarkSentence(const std::string& sentence) {
    return Mark("The dog runs. " + sentence + "\n\n");
  }
};

struct Case {
  const char* sentence;
  std::vector<std::string> reports;
};

// Each class of problem in sentences of its own, with what is reported.
const Case kProblems[] = {
    // Agreement across a prepositional phrase: the verb agrees with the
    // noun before it, not with its subject.
    {"The list of items are on the table.", {"46 items are | Agreement: the subject seems to "}},
    {"The quality of the products were poor.", {"46 products were | Agreement: the subject seems to "}},
    {"The rules of the game is simple.", {"46 game is | Agreement: the subject seems to "}},
    {"The members of the club has left.", {"46 club has | Agreement: the subject seems to "}},
    // Its and it's, their and there.
    {"I think its a good plan.", {"37 its a | \"It's\" (it is) needs an apostrop [it's]"}},
    {"Its been a long day.", {"37 its been | \"It's\" (it has) needs an apostro [it's been]"}},
    {"The dog wagged it's tail.", {"37 wagged it's | The possessive \"its\" has no apos"}},
    {"The dog liked it's own bed.", {"37 it's own | The possessive \"its\" has no apos [its own]"}},
    {"Their is a problem with the plan.", {"37 their is | \"There\" is meant: \"their\" is the [there is]"}},
    {"The children put on there own coats.", {"37 there own | The possessive \"their\" is meant: [their own]"}},
    {"I hope their going to win.", {"37 their going to | \"They're\" (they are) is meant: \" [they're going to]"}},
    // Then and than, less and fewer.
    {"This plan is better then the old one.", {"37 better then | A comparison takes \"than\"; \"then [better than]"}},
    {"We had more then enough food.", {"37 more then | A comparison takes \"than\"; \"then [more than]"}},
    {"We ate, and than we left.", {"37 and than | \"Then\" (next, after that) is mea [and then]"}},
    {"There were less people at the show.", {"37 less people | \"Less\" goes with amounts; with t [fewer people]"}},
    {"We need less cars on the road.", {"37 less cars | \"Less\" goes with amounts; with t [fewer]"}},
    // Double negatives.
    {"I don't know nothing about it.", {"30 don't know nothing | Two negatives make a positive: \" [anything]"}},
    {"We didn't see nobody there.", {"30 didn't see nobody | Two negatives make a positive: \" [anybody]"}},
    {"She can't hardly wait.", {"30 can't hardly | Two negatives: \"can hardly\" is m [can hardly]"}},
    // Comma splices and run-on sentences.
    {"The program works, however it is slow.", {"35 , however it | Two sentences joined at \"however"}},
    {"The test passed, therefore we shipped it.", {"35 , therefore we | Two sentences joined at \"therefo"}},
    {"The program works however it is slow.", {"35 works however it | Two sentences run together: end "}},
    // Fragments that open with a subordinating word.
    {"Because the program failed.", {"44 because the program failed . | A sentence that opens with \"beca"}},
    {"Although he tried hard.", {"44 although he tried hard . | A sentence that opens with \"alth"}},
    {"Which is why we left.", {"44 which is why | A sentence that opens with \"whic"}},
    // Cliches.
    {"At the end of the day, we went home.", {"24 at the end of the day | A worn phrase: say what finally "}},
    {"The answer is crystal clear.", {"24 crystal clear | A worn phrase: say plainly what "}},
    {"We must leave no stone unturned.", {"24 leave no stone unturned | A worn phrase: say plainly what "}},
};

TEST_F(CommonProblems, EachClassIsFoundInItsSentences) {
  for (const Case& c : kProblems) {
    SCOPED_TRACE(c.sentence);
    EXPECT_EQ(MarkSentence(c.sentence), c.reports);
  }
  // An adverb wrongly given an "s", as the word list knows it.
  EXPECT_EQ(MarkSentence("We looked everywheres for it."),
            std::vector<std::string>{"39 everywheres | Usually the adverb `everywheres`"});
  // A plain verb across the phrase: the built-in agreement check.
  EXPECT_EQ(MarkSentence("The box of old letters seem heavy."),
            std::vector<std::string>{"46 box of old letters seem | The singular noun `box` may be u"});
}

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
      "We always walk to work. Perhaps it rains today. Sometimes the bus runs late. The office stands on a hill "
      "overseas. Afterwards we eat together. Nevertheless the day goes well.",
  };
  for (const char* p : paragraphs) {
    SCOPED_TRACE(p);
    EXPECT_EQ(Mark(std::string(p) + "\n\n"), std::vector<std::string>{});
    EXPECT_EQ(DocumentTotals.sentences, 6u);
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
      "Developers that use the library protect your rights.",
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
  EXPECT_EQ(Mark("The dog runs.\n\n(b) Contributor names.\n\nb) under the licence, with none of its terms.\n\n"
                 "e) in the cases (i) and (ii) of section 6 d. above.\n\n"),
            std::vector<std::string>{"43  | Usually a paragraph should have "});
}

// On the licence prose none of the rules above fires, and no verb after
// the infinitive "to" is taken for one that disagrees with a subject.
TEST_F(CommonProblems, TheLicenceProseRaisesNoneOfTheseAlarms) {
  std::string text;
  for (const std::string& p : licence_prose::Paragraphs()) text += p + "\n\n";
  Mark(text);
  ASSERT_GT(g_problems.size(), 5000u);
  std::vector<std::string> advice;
  for (const Case& c : kProblems)
    for (const std::string& r : c.reports) advice.push_back(r.substr(r.find(" | ") + 3, 30));
  for (const ProblemRecord& p : g_problems) {
    for (const std::string& a : advice)
      EXPECT_FALSE(p.advice.starts_with(a)) << p.replacements << ": " << a;
    if (p.ruleClass == 46) {
      std::string_view words = p.replacements;
      std::size_t last = words.rfind(' ');
      EXPECT_FALSE(last != std::string_view::npos && words.substr(0, last).ends_with(" to")) << words;
    }
  }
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
    EXPECT_EQ(DocumentTotals.passive, c.passive);
  }
}

}  // namespace
