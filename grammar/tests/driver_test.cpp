// The sentence driver over plain-text documents: what a marking run
// reports on each text, the totals it takes, and the interactive run that
// stops at every problem and, resumed, goes on behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "sentence_fixture.h"
#include "stats.h"

namespace {

std::vector<std::string> g_seen;

// A report as "class first+count advice", the advice cut at 24 characters.
void Keep(const ProblemRecord& p) {
  g_seen.push_back(std::to_string(p.ruleClass) + " " + std::to_string(p.first) + "+" + std::to_string(p.count) + " " +
                   p.advice.substr(0, 24) + (p.replacements.empty() ? "" : " [" + p.replacements + "]"));
}

class DriverTest : public SentenceFixture {
 protected:
  void SetUp() override {
    SentenceFixture::SetUp();
    g_seen.clear();
    reset_driver();
    Driver.reported = Keep;
    reset_document_totals();
  }
  void TearDown() override {
    reset_driver();
    reset_checks();
    SentenceFixture::TearDown();
  }
  std::vector<std::string> Mark(const std::string& text, void (*tweak)() = nullptr) {
    g_seen.clear();
    reset_document_totals();
    Shell.checkState = -1;
    Open(text, tweak);
    std::memset(Preferences.prefs.ruleClasses, 1, sizeof Preferences.prefs.ruleClasses);
    std::memset(Preferences.prefs.dictionaries, 1, sizeof Preferences.prefs.dictionaries);
    EXPECT_EQ(run_check(kCheckMarking), 1);
    return g_seen;
  }
};

// Each text's reports in a marking run, in order: class, range and the
// start of the advice, with the replacement offered in brackets.
TEST_F(DriverTest, MarkingReportsEachTextsProblems) {
  struct Case {
    const char* text;
    std::vector<std::string> reports;
  } cases[] = {
      // A heading (one short line without a period) is no problem.
      {"A heading\n\nThe dog runs. The cat sleeps.\n\n", {}},
      // A blank before the period: once.
      {"The dog runs fast . The cat sleeps.\n\n", {"21 4+1 Delete extra space befor"}},
      {"the dog runs. The cat sleeps.\n\n", {"19 0+1 Use capital letter for f [The]"}},
      // The same listed word twice: both tokens, the word once offered.
      {"The dog runs. The cat sleeps in in the sun.\n\n", {"20 3+2 Delete doubled word or p [in]"}},
      {"He ran,, far. The cat sleeps.\n\n", {"20 2+2 Delete doubled item."}},
      {"The dog runs. The cat sleeps\n\n", {"43 0+4 Missing `.` in last sent"}},
      {"The dog runs and the cat sleeps.\n\n", {"43 -1+1 Usually a paragraph shou"}},
      {"The dog runs (far. The cat sleeps.\n\n", {"18 -2+1 Unbalanced `()'s` detect"}},
      {"The dog runs) far. The cat sleeps.\n\n", {"18 3+1 Trailing `)` found befor"}},
      {"The dog runs. I think that i know it.\n\n", {"19 3+1 `I` is usually a capital [I]"}},
      {"The dog runs. The cat sLeeps.\n\n", {"19 2+1 Mixed capital and lower  [sleeps]"}},
      {"The dog runs. A cat on the mat.\n\n", {"44 0+6 No verb found - this may"}},
      {"The dog runs!! The cat sleeps.\n\n", {"21 3+1 Use only one `!` or `?` "}},
      {"The dog runs.. The cat sleeps.\n\n", {"21 3+1 Doubled `.` at end of se [.]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Mark(c.text), c.reports);
  }
}

// The unclosed bracket is found at the balance check after the 17th
// sentence, and not again after the 18th or at the paragraph's end.
TEST_F(DriverTest, TheBalanceIsCheckedEverySeventeenSentences) {
  std::string text = "(The dog runs.";
  for (int k = 0; k < 17; ++k) text += " The dog runs.";
  auto reports = Mark(text + "\n\n");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "18 -2+1 Unbalanced `()'s` detect");
  EXPECT_EQ(DocumentTotals.sentences, 18u);
  EXPECT_EQ(DocumentTotals.paragraphs, 1u);
}

// Sentence lengths at the settings' bounds, and the exemption of "?".
TEST_F(DriverTest, SentenceLengthsAndQuestionsCountAtTheirBounds) {
  auto words = [](int n) {
    std::string s = "The dog";
    for (int k = 2; k < n; ++k) s += " runs";
    return s;
  };
  auto lengths = [] {
    Preferences.prefs.options[kOptLongSentence] = 25;
    Preferences.prefs.options[kOptShortSentence] = 10;
  };
  Mark(words(25) + ". " + words(24) + ". " + words(10) + ". " + words(11) + ".\n\n", lengths);
  EXPECT_EQ(DocumentTotals.longSentences, 1u);
  EXPECT_EQ(DocumentTotals.shortSentences, 1u);
  EXPECT_EQ(DocumentTotals.words, 70u);
  EXPECT_EQ(std::count_if(g_seen.begin(), g_seen.end(), [](const std::string& r) { return r.starts_with("54 0+26"); }), 1);
  // No verb before "?": reported unless the setting exempts it.
  EXPECT_EQ(Mark("The dog runs. A cat on the mat?\n\n", [] { Preferences.prefs.options[kOptNotIncomplete] = 0; }),
            std::vector<std::string>{"44 0+6 No verb found - this may"});
  EXPECT_EQ(Mark("The dog runs. A cat on the mat?\n\n", [] { Preferences.prefs.options[kOptNotIncomplete] = 1; }),
            std::vector<std::string>{});
  EXPECT_EQ(DocumentTotals.questions, 1u);
}

// A range given by its end never starts before the sentence's first token.
TEST_F(DriverTest, ARangeEndingAtATokenIsHeldWithinTheSentence) {
  Open("One two three four.\n\n");
  std::memset(Preferences.prefs.ruleClasses, 1, sizeof Preferences.prefs.ruleClasses);
  begin_document_check(kCheckMarking);
  ASSERT_GT(tokenize_sentence(), 2);
  EXPECT_EQ(report_problem("advice", 1, -5, -19), kReported);
  EXPECT_EQ(report_problem("advice", 2, -2, -19), kReported);
  EXPECT_EQ(g_seen, (std::vector<std::string>{"19 0+2 advice", "19 1+2 advice"}));
  Preferences.prefs.ruleClasses[19] = 0;
  EXPECT_EQ(report_problem("advice", 0, 1, 19), kClassOff);
}

// An interactive run stops at every problem; resumed, it goes on behind
// it: the same problems in the same order, and the same totals, as the
// marking run.
TEST_F(DriverTest, AResumedRunGoesOnBehindEachProblem) {
  std::string text =
      "the dog runs fast . The cat sleeps in in the sun.. He ran,, far. The dog runs) far.\n\n"
      "A cat on the mat. I think that i know it!! \"He runs.\" She said it was fine\n\n"
      "The dog runs (far. The cat sLeeps. Its a fine day, and their going home .\n\n";
  std::vector<std::string> marked = Mark(text);
  DocumentTotalsState totals = DocumentTotals;
  ASSERT_GT(marked.size(), 8u);
  g_seen.clear();
  reset_document_totals();
  Shell.checkState = -1;
  Open(text);
  std::memset(Preferences.prefs.ruleClasses, 1, sizeof Preferences.prefs.ruleClasses);
  std::memset(Preferences.prefs.dictionaries, 1, sizeof Preferences.prefs.dictionaries);
  int stops = 0;
  while (run_check(kCheckInteractive) == 0) {
    ASSERT_TRUE(Driver.pending);
    ASSERT_LT(++stops, 100);
  }
  EXPECT_EQ(stops, int(marked.size()));
  EXPECT_EQ(g_seen, marked);
  EXPECT_EQ(DocumentTotals.words, totals.words);
  EXPECT_EQ(DocumentTotals.sentences, totals.sentences);
  EXPECT_EQ(DocumentTotals.paragraphs, totals.paragraphs);
  EXPECT_EQ(DocumentTotals.syllables, totals.syllables);
  EXPECT_EQ(DocumentTotals.problemsDetected, totals.problemsDetected);
  EXPECT_EQ(DocumentTotals.problemsMarked, 0u);
}

// A class ignored during a run is silent for the rest of it and back in
// the next run; the preferences keep it on.
TEST_F(DriverTest, AnIgnoredClassLastsOneRun) {
  std::string text = "The dog runs.. The cat sleeps.. The dog runs.\n\n";
  Shell.checkState = -1;
  Open(text);
  std::memset(Preferences.prefs.ruleClasses, 1, sizeof Preferences.prefs.ruleClasses);
  ASSERT_EQ(run_check(kCheckInteractive), 0);
  ASSERT_EQ(Driver.problem.ruleClass, 21);
  Driver.ignoredClasses[21] = 1;
  EXPECT_EQ(run_check(kCheckInteractive), 1);
  EXPECT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(Preferences.prefs.ruleClasses[21], 1);
  EXPECT_EQ(Mark(text).size(), 2u);
}

}  // namespace

namespace {

// Marking writes each problem's advice before the token it is about, the
// text around it as it was.
TEST_F(DriverTest, MarkingWritesTheAdviceBeforeEachProblem) {
  Put(Doc("IN.TXT"), "the dog runs fast . The cat sleeps in in the sun.\n\nThe dog runs (far. The cat sleeps.\n\n");
  ASSERT_TRUE(read_switches_and_paths(0, nullptr));
  ASSERT_TRUE(load_word_processor(kPlainText));
  for (std::size_t i = 0; i < kOptionTable.size(); ++i) Preferences.prefs.options[i] = kOptionTable[i].builtIn;
  Preferences.prefs.options[kOptIncludeAdvice] = 1;
  std::memset(Preferences.prefs.ruleClasses, 1, sizeof Preferences.prefs.ruleClasses);
  std::memset(Preferences.prefs.dictionaries, 1, sizeof Preferences.prefs.dictionaries);
  set_ignore_block_class();
  reset_ring();
  reset_reader();
  Shell.inputName = "C:\\DOCS\\IN.TXT";
  Shell.outputName = "C:\\DOCS\\OUT.TXT";
  Shell.outputNamed = true;
  ASSERT_EQ(open_document(true), 0);
  reset_scan_state();
  Shell.checkState = -1;
  ASSERT_EQ(run_check(kCheckMarking), 1);
  ASSERT_EQ(finish_document(), 0);
  std::string out = Get(Doc("OUT.TXT"));
  EXPECT_EQ(out,
            "[#Use capital letter for first word of sentence.#]the dog runs fast "
            "[#Delete extra space before end of sentence punctuation.#]. The cat sleeps "
            "[#Delete doubled word or punctuation mark.#]in in the sun.\n\n"
            "The dog runs (far. The cat sleeps[#Unbalanced `()'s` detected.#].\n\n");
  EXPECT_EQ(Get(Doc("IN.TXT")).find('#'), std::string::npos);
  EXPECT_EQ(DocumentTotals.problemsMarked, g_seen.size());
}

}  // namespace

namespace {

// A document of one word, and a sentence of 10,000 words checked in parts.
TEST_F(DriverTest, OneWordAndTenThousandWordSentencesRunToTheEnd) {
  Mark("Hello");
  EXPECT_EQ(DocumentTotals.words, 0u) << "a heading is left out";
  std::string text = "The";
  for (int k = 0; k < 10000; ++k) text += " dog";
  Mark(text + " runs.\n\n");
  EXPECT_EQ(DocumentTotals.words, 10002u);
  EXPECT_GT(DocumentTotals.sentences, 100u) << "checked in parts of the token array";
}

}  // namespace
