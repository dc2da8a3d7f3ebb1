// The checker over the licence prose (about 1.3 MB), headless through its
// commands: Mark and Add Advice marks every problem it counts in the
// written document, as a native document and as plain text; Statistics
// Only writes the statistics to the summary file, and they agree with GNU
// style on the same text as far as their definitions allow.
#include <cstdio>
#include <regex>
#include <string>

#include "checker_fixture.h"
#include "licence_prose.h"
#include "stats.h"

namespace {

class Prose : public Checker {
 protected:
  void SetUp() override {
    Checker::SetUp();
    licence_prose::Write(licence_prose::Paragraphs(), Doc("PLAIN.TXT"), Doc("PROSE.VLM"));
  }
  // The preference file for a record of snt.Wps with an option set.
  std::string Prf(int record, int option) {
    std::string prf = PrfFor(record);
    std::string bytes = Get(prf);
    bytes[size_t(278 + option)] = 1;
    Put(prf, bytes);
    return prf;
  }
  static constexpr int kPlain = 7;
};

// The document without the advice blocks the checker put in (the native
// format writes the opening bracket as its escape).
std::string WithoutAdvice(const std::string& text) {
  static const std::regex block(R"((\[|<\[>)#[^#]*#\])");
  return std::regex_replace(text, block, "");
}

long Count(const std::string& text, const std::string& what) {
  long n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(Prose, MarkingPutsEveryProblemIntoTheWrittenDocument) {
  struct Case {
    const char* name;
    int record;
    const char* opening;
  } cases[] = {{"PROSE.VLM", 0, "<[>#"}, {"PLAIN.TXT", kPlain, "[#"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string original = Get(Doc(c.name));
    ASSERT_EQ(original.find(c.opening), std::string::npos);
    ASSERT_TRUE(Start({"-I", Doc(c.name), "-P", Prf(c.record, kOptIncludeAdvice)}));
    Command(771);
    ASSERT_EQ(Shell.checkState, 1);
    ASSERT_EQ(finish_document(), 0);
    std::string marked = Get(Doc(c.name));
    EXPECT_GT(DocumentTotals.problemsMarked, 5000u);
    EXPECT_EQ(DocumentTotals.problemsMarked, DocumentTotals.problemsDetected);
    EXPECT_EQ(Count(marked, c.opening), long(DocumentTotals.problemsMarked));
    EXPECT_EQ(WithoutAdvice(marked), original) << "the text around the marks is as it was";
    tk_close();
  }
}

// What GNU style says of a text: the value after a label on its report.
double StyleValue(const std::string& report, const std::string& pattern) {
  std::smatch m;
  return std::regex_search(report, m, std::regex(pattern)) ? std::stod(m[1]) : -1;
}

TEST_F(Prose, StatisticsOnlyAgreesWithGnuStyle) {
  std::string report;
  if (FILE* p = popen(("style " + Doc("PLAIN.TXT")).c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) report.append(buffer, n);
    pclose(p);
  }
  ASSERT_FALSE(report.empty()) << "GNU style (Debian package diction) is needed";
  double words = StyleValue(report, R"((\d+) words,)");
  double sentences = StyleValue(report, R"((\d+) sentences,)");
  double syllables = StyleValue(report, R"(= ([\d.]+) syllables)");
  double flesch = StyleValue(report, R"(Flesch Index: ([\d.]+))");
  double kincaid = StyleValue(report, R"(Kincaid: ([\d.]+))");
  double fog = StyleValue(report, R"(Fog Index: ([\d.]+))");
  for (const char* name : {"PROSE.VLM", "PLAIN.TXT"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Start({"-I", Doc(name), "-P", Prf(std::string(name) == "PLAIN.TXT" ? kPlain : 0, kOptStatisticsSummary)}));
    Command(772);
    ASSERT_EQ(Shell.checkState, 1);
    const DocumentTotalsState& t = DocumentTotals;
    std::string summary = Get(Doc(std::string(name).substr(0, 5) + ".sum"));
    EXPECT_NE(summary.find("Number of words:      " + std::to_string(t.words)), std::string::npos);
    EXPECT_NE(summary.find("Number of sentences:  " + std::to_string(t.sentences)), std::string::npos);
    // Words: both count runs of letters and digits; ours leaves out
    // marks that stand alone, and joins what the tokeniser takes as one
    // word (file names, abbreviations with their periods).
    EXPECT_NEAR(t.words, words, words * 0.01);
    // Sentences: ours end at the end marks the tokeniser knows and count
    // a paragraph's last sentence without one; headings (short paragraphs
    // without an end mark) are left out; style ends a sentence at every
    // end mark it takes for one.
    EXPECT_NEAR(t.sentences, sentences, sentences * 0.05);
    // Syllables: ours count the groups of vowels of a word, style
    // estimates fewer; the scores that use them differ by as much.
    double ours = double(t.syllables) / t.words;
    EXPECT_NEAR(ours, syllables, syllables * 0.10);
    EXPECT_NEAR(flesch_reading_ease(), flesch, 12);
    // Grades: ours are whole numbers (rounded), style's have tenths.
    EXPECT_NEAR(flesch_kincaid_grade(), kincaid, 2.5);
    EXPECT_NEAR(gunning_fog(), fog, 2.5);
    tk_close();
  }
}

}  // namespace
