// Statistics: the readability formulas in fixed point, the measures of a
// large document, the interpretations and bars, the comparison standards
// in the preference file, the summary text and its file, and the pages in
// their windows.
#include <cstring>

#include "checker_fixture.h"
#include "platform/controls.h"
#include "stats.h"

namespace {

// The four counts share one type, so the compiler won't notice two of them swapped: the order is
// words, sentences, syllables, complex words. The remaining totals keep what the struct's own
// initialisation gives them, and callers that need them set them afterwards.
DocumentTotalsState Totals(std::uint32_t words, std::uint32_t sentences, std::uint32_t syllables, std::uint32_t complex) {
  DocumentTotalsState t;
  t.words = words;
  t.sentences = sentences;
  t.syllables = syllables;
  t.complexWords = complex;
  return t;
}

// Matches a substring, case and blanks included, within one piece of text. Wording that a page
// splits over two pieces is not found, so callers look for parts that lie on one line.
bool PageHas(const StatsPage& p, const std::string& text) {
  for (const PageText& t : p.texts)
    if (t.text.find(text) != std::string::npos) return true;
  return false;
}

// Customize Charts: the second standard, a label longer than 24.
void ChooseSecondStandard(HWND, UINT, UINT, DWORD) {
  // EnumWindows needs a plain callback. A static member of a local struct serves as one and hands
  // the handle back through lParam.
  struct Find {
    static BOOL Dialog(HWND h, LPARAM lParam) {
      // The dialog is recognised by being visible and having both controls 4 and 6. TRUE goes on
      // to the next window; the FALSE below ends the search at the first match.
      if (!IsWindowVisible(h) || !GetDlgItem(h, 4) || !GetDlgItem(h, 6)) return TRUE;
      *reinterpret_cast<HWND*>(lParam) = h;
      return FALSE;
    }
  };
  HWND d = 0;
  EnumWindows(Find::Dialog, reinterpret_cast<LPARAM>(&d));
  // The timer may tick before the dialog is up. Such a tick does nothing and a later one tries
  // again.
  if (!d) return;
  // List indexes start at 0, so 1 is the second standard.
  SendDlgItemMessage(d, 4, LB_SETCURSEL, 1, 0);
  SetDlgItemText(d, 6, "My very own report of the year");
  // Posted, not sent, so that this timer callback has returned before the dialog acts on OK and
  // closes.
  PostMessage(d, WM_COMMAND, IDOK, 0);
}

// Runs each test in a started checker whose document totals are filled in by hand, so figures can
// be checked without reading a document. The totals, the rule names and the preferences are
// globals: a test that changes them affects whatever runs after it unless they are reset.
class StatisticsTest : public Checker {
 protected:
  void SetUp() override {
    Checker::SetUp();
    ASSERT_TRUE(Start({"-P", PrfFor(0)}));
    // Cleared after Start, so that nothing starting up left in the totals or the standards reaches
    // the test.
    reset_document_totals();
    reset_statistics();
  }
  void TearDown() override {
    reset_document_totals();
    // The page test names a rule class; the name is dropped here so that it does not reach the
    // next test.
    reset_rule_names();
    Checker::TearDown();
  }
  // The document a check read: 100 words in 5 sentences and 2 paragraphs.
  void HundredWords() {
    // This replaces the whole struct, so it has to come before the single fields. The averages
    // expected later follow from these counts: 100/5 = 20.0 words a sentence, 5/2 = 2.5 sentences
    // a paragraph, 450/100 = 4.50 letters and 150/100 = 1.50 syllables a word, and 1 passive
    // sentence in 5 = 20%.
    DocumentTotals = Totals(100, 5, 150, 10);
    DocumentTotals.letters = 450;
    DocumentTotals.prepositions = 12;
    DocumentTotals.paragraphs = 2;
    DocumentTotals.passive = 1;
    DocumentTotals.shortSentences = 1;
    DocumentTotals.problemsDetected = 7;
    DocumentTotals.problemsMarked = 3;
    Shell.inputName = "C:\\DOCS\\REPORT.VLM";
  }
};

TEST_F(StatisticsTest, TheReadabilityFormulasInFixedPoint) {
  // Results are whole numbers. For 100 words, 5 sentences, 150 syllables and 10 complex words,
  // ease is 206.835 - 1.015 x 20 - 84.6 x 1.5 = 59.6, so 60; fog is 0.4 x (20 words a sentence +
  // 10% complex) = 12.
  struct {
    DocumentTotalsState t;
    int ease, grade, fog;
  } cases[] = {
      {Totals(0, 0, 0, 0), 0, 1, 0},       // an empty document
      {Totals(1, 1, 1, 0), 100, 1, 1},     // ease above 100 is 100; fog 1 from one word
      {Totals(100, 5, 150, 10), 60, 10, 12},
      {Totals(100, 1, 300, 50), 0, 60, 60},  // ease below 0 is 0
      {Totals(100, 5, 0, 0), 0, 1, 8},     // no syllables: ease 0, grade 1
      {Totals(7, 3, 9, 1), 96, 1, 7},  // fog 6.612 rounds up
  };
  for (const auto& c : cases) {
    EXPECT_EQ(flesch_reading_ease(c.t), c.ease) << c.t.words << "/" << c.t.sentences << "/" << c.t.syllables;
    EXPECT_EQ(flesch_kincaid_grade(c.t), c.grade) << c.t.words << "/" << c.t.sentences << "/" << c.t.syllables;
    EXPECT_EQ(gunning_fog(c.t), c.fog) << c.t.words << "/" << c.t.sentences << "/" << c.t.complexWords;
  }
  // The hundredths are cut off, not rounded: 1/8 = 0.125 gives 12, and 200000/7 = 28571.428 gives
  // 42. A divisor of 0 gives the dividend back, as 5/0 does with 5.00, so an empty document causes
  // no division by zero.
  struct {
    std::int64_t a, b, whole, hundredths;
  } divisions[] = {{7, 3, 2, 33}, {5, 0, 5, 0}, {1, 8, 0, 12}, {0, 5, 0, 0}, {200000, 7, 28571, 42}};
  for (const auto& d : divisions) {
    Hundredths h = divide_hundredths(d.a, d.b);
    EXPECT_EQ(h.whole, d.whole) << d.a << "/" << d.b;
    EXPECT_EQ(h.hundredths, d.hundredths) << d.a << "/" << d.b;
  }
}

TEST_F(StatisticsTest, ADocumentOfTwoHundredThousandWordsKeepsEveryTotal) {
  // These are the counts of the 100-word document times 2000, so ease, grade and fog must come out
  // the same: 60, 10 and 12. The totals are too large for 16 bits, so a narrower field or
  // intermediate result would show up here.
  DocumentTotals = Totals(200'000, 10'000, 300'000, 20'000);
  DocumentTotals.letters = 1'000'000;
  DocumentTotals.prepositions = 24'000;
  DocumentTotals.paragraphs = 2'000;
  ComparisonStandard m = measure_document("REPORT.VLM");
  EXPECT_STREQ(m.label, "REPORT.VLM");
  // Tenths of -1 mark a measure held as a whole number only, as ease and grade are. The others
  // carry a tenths digit, 0 here because the divisions come out even: 1,000,000 letters / 200,000
  // words = 5.0.
  struct {
    int measure, value, tenths;
  } expected[] = {{kReadingEase, 60, -1},          {kGradeLevel, 10, -1},    {kSentencesPerParagraph, 5, 0},
                  {kWordsPerSentence, 20, 0},      {kLettersPerWord, 5, 0}, {kPrepositionsPerCent, 12, 0}};
  for (const auto& e : expected) {
    EXPECT_EQ(m.value(e.measure), e.value) << e.measure;
    EXPECT_EQ(m.tenths(e.measure), e.tenths) << e.measure;
  }
  // Without an argument the fog is worked out from the global DocumentTotals.
  EXPECT_EQ(gunning_fog(), 12);
  EXPECT_NE(summary_text().find("  Average length:       5.00 letters\n"), std::string::npos);

  // Without paragraph information there are no sentences per paragraph.
  Preferences.prefs.wp.paragraphCounts = 0;
  // The same totals gave 5 above; with the word processor's paragraph counts switched off the
  // measure falls to 0.
  EXPECT_EQ(measure_document("x").value(kSentencesPerParagraph), 0);
}

TEST_F(StatisticsTest, InterpretationsPassiveLimitsAndBars) {
  // Three consecutive messages starting at base cover the ranges before a, from a to b with both
  // ends included, and past b. When a is greater than b the scale runs downwards: with 80 and 50,
  // 90 gives 274, 80 and 50 give 275, and 49 gives 276.
  struct {
    int base, a, b, value, text;
  } cases[] = {{271, 6, 10, 5, 271},   {271, 6, 10, 6, 272},   {271, 6, 10, 10, 272}, {271, 6, 10, 11, 273},
               {274, 80, 50, 90, 274}, {274, 80, 50, 80, 275}, {274, 80, 50, 50, 275}, {274, 80, 50, 49, 276}};
  for (const auto& c : cases) {
    std::vector<std::string> lines = interpretation_text(c.base, c.a, c.b, c.value);
    std::string joined;
    for (const std::string& l : lines) {
      // The message is wrapped into lines of at most 49 characters. Joined again with single
      // blanks they must equal the message, so wrapping may not lose or cut a word.
      EXPECT_LE(l.size(), 49u) << l;
      joined += (joined.empty() ? "" : " ") + l;
    }
    EXPECT_EQ(joined, load_message(c.text)) << c.value;
  }
  // Seven styles: Proposal takes General's limit.
  const int limits[7] = {10, 10, 8, 9, 5, 20, 10};
  for (int style = 0; style <= 6; ++style) EXPECT_EQ(passive_limit(style), limits[style]) << style;

  // Length is value / scale x width, held between 1 and the width: 4.5 / 8 x 80 = 45, 150 on a
  // scale of 100 stops at 200, and 0 or -5 still draws 1. A scale of 0 gives the same bar as a
  // scale of 100.
  struct {
    int value, tenths, scale, width, length;
  } bars[] = {{50, -1, 100, 200, 100}, {0, -1, 100, 200, 1}, {150, -1, 100, 200, 200},
              {4, 5, 8, 80, 45},       {50, -1, 0, 200, 100}, {-5, -1, 20, 200, 1}};
  for (const auto& b : bars) EXPECT_EQ(bar_length(b.value, b.tenths, b.scale, b.width), b.length) << b.value;
}

TEST_F(StatisticsTest, TheComparisonStandardsInThePreferenceFile) {
  const std::string prf = C("SNT/FORMAT.PRF");
  // An edition that replaces none of the built-in standards (the shipped
  // rule dictionary's "E" replaces the second).
  const char shipped = Preferences.edition;
  Preferences.edition = 'B';
  read_comparison_standards();
  EXPECT_STREQ(Statistics.standards[0].label, "Public Address") << "byte 395 is 0: the built-in standards";
  EXPECT_EQ(Statistics.standards[1].value(kWordsPerSentence), 13);
  EXPECT_EQ(Statistics.standards[1].tenths(kWordsPerSentence), 5);
  EXPECT_EQ(built_in_standards('A')[0].value(kReadingEase), 69);
  EXPECT_EQ(built_in_standards('E')[1].value(kGradeLevel), 7);
  EXPECT_EQ(built_in_standards('E')[0].value(kReadingEase), 64);

  // Customize: the second standard becomes this document under a label
  // of at most 24 characters, written at 395.
  HundredWords();
  std::string before = Get(prf);
  // The timer must be running before the dialog opens, because open_customize_charts returns only
  // once the dialog is closed. The callback then works it from inside. With no window given,
  // SetTimer makes up the id that KillTimer needs.
  UINT timer = SetTimer(0, 0, 5, ChooseSecondStandard);
  open_customize_charts();
  KillTimer(0, timer);
  std::string after = Get(prf);
  EXPECT_EQ(after.substr(0, 395), before.substr(0, 395));
  // Bytes 395 to 544 hold the standards: three records of 50 bytes.
  EXPECT_EQ(after.substr(545), before.substr(545)) << "only the three records change";
  // Forget the standards in memory, so that the checks below see what was written to the file.
  reset_statistics();
  read_comparison_standards();
  EXPECT_STREQ(Statistics.standards[1].label, "My very own report of th");
  // The reading ease of the hundred-word document, now stored as a standard.
  EXPECT_EQ(Statistics.standards[1].value(kReadingEase), 60);
  EXPECT_STREQ(Statistics.standards[0].label, "Public Address");

  // Restore writes a 0 at 395; the built-in ones come at the next start.
  answers = {'Y'};
  restore_default_standards();
  EXPECT_TRUE(Shown("Restore default comparison standards?"));
  EXPECT_TRUE(Shown("will not take effect"));
  EXPECT_EQ(Get(prf)[395], '\0');
  read_comparison_standards();
  EXPECT_STREQ(Statistics.standards[1].label, "Short Story");

  // A short file reads as bytes of 255: each label still ends in its field.
  std::string cut = before.substr(0, 400);
  // A byte other than 0 at 395 makes the reader take the records from the file. Only 5 bytes of
  // the first record are left, so the rest has to be filled in.
  cut[395] = 'Z';
  Put(prf, cut);
  read_comparison_standards();
  for (const ComparisonStandard& s : Statistics.standards) EXPECT_LE(std::strlen(s.label), 25u);
  Preferences.edition = shipped;
}

TEST_F(StatisticsTest, TheSummaryTextAndTheFileItGoesTo) {
  HundredWords();
  // The two limits appear in the labels of the Short and Long rows below.
  Preferences.prefs.options[kOptShortSentence] = 14;
  Preferences.prefs.options[kOptLongSentence] = 30;
  const std::string expected =
      "\n=================== 1.0. ===================\n\n"
      "Summary for C:\\DOCS\\REPORT.VLM\n\n"
      "Problems marked/detected: 3/7\n\n"
      "Readability Statistics\n\n  Flesch Reading Ease:  60\n"
      "  Gunning's Fog Index:  12\n"
      "  Flesch-Kincaid Grade Level: 10\n\n"
      "Paragraph Statistics\n\n"
      "  Number of paragraphs: 2\n"
      "  Average length:       2.5 sentences\n\n"
      "Sentence Statistics\n\n  Number of sentences:  5\n"
      "  Average length:       20.0 words\n"
      "  Passive voice:        1\n  Short (< 14 words):   1\n  Long  (> 30 words):   0\n\n"
      "Word Statistics\n\n  Number of words:      100\n  Prepositions:         12\n"
      "  Average length:       4.50 letters\n"
      "  Syllables per word:   1.50\n\n" +
      std::string(44, '=') + "\n";
  EXPECT_EQ(summary_text(), expected);

  // The statistics file is never one of the check's own files: the
  // document by another spelling is refused; an existing file is asked
  // about, No asks for another name.
  Put(Doc("REPORT.VLM"), "text");
  Put(Doc("OLD.SUM"), "old");
  // No check has opened a document here, so the name that the refusal compares against is set by
  // hand.
  CheckFiles.inputName = "C:\\DOCS\\REPORT.VLM";
  // One name is used up per question. The first is refused and Return closes the message, the
  // second exists and is answered No, and the third is new and gets written.
  inputs = {"c:\\docs\\..\\DOCS\\report.vlm", "C:\\DOCS\\OLD.SUM", "C:\\DOCS\\NEW.SUM"};
  answers = {VK_RETURN, 'N'};
  write_summary_file();
  EXPECT_TRUE(Shown("a file of the check"));
  EXPECT_TRUE(Shown("already exists"));
  EXPECT_EQ(Get(Doc("REPORT.VLM")), "text");
  EXPECT_EQ(Get(Doc("OLD.SUM")), "old");
  std::string crlf;
  for (char c : expected) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(Get(Doc("NEW.SUM")), crlf) << "a text file, its lines ending in CR LF";

  // With the summary named in the options there is nothing to ask.
  boxes.clear();
  Preferences.prefs.options[kOptStatisticsSummary] = 1;
  write_summary_file();
  EXPECT_TRUE(Shown("You've already specified"));

  // Without paragraph information the paragraph rows say so.
  Preferences.prefs.wp.paragraphCounts = 0;
  EXPECT_NE(summary_text().find("Paragraph Statistics\n\nNot available for this word processor.\n\n"), std::string::npos);
  EXPECT_TRUE(PageHas(statistics_page(), "Not available for this word processor."));
}

TEST_F(StatisticsTest, ThePagesShowTheTotals) {
  HundredWords();
  Preferences.prefs.options[kOptWritingStyle] = 6;
  StatsPage s = statistics_page();
  for (const char* text : {"Statistics for: REPORT.VLM", "Problems marked/detected: 3/7", "READABILITY STATISTICS",
                           "Gunning's Fog Index:", "2.5 sentences", "20.0 words", "4.50 letters", "1.50"})
    EXPECT_TRUE(PageHas(s, text)) << text;
  StatsPage summary = summary_page();
  EXPECT_TRUE(PageHas(summary, "Grade level              10 (Flesch-Kincaid)"));
  EXPECT_TRUE(PageHas(summary, "Passive voice            20%"));
  // The page wraps the message over several lines and PageHas looks at one piece at a time, so
  // only its first 20 characters are compared.
  EXPECT_TRUE(PageHas(summary, load_message(282).substr(0, 20))) << "20% passive is above Proposal's limit of 10";

  // Edition A leaves out the grade and the fog.
  Preferences.edition = 'A';
  EXPECT_FALSE(PageHas(statistics_page(), "Gunning's Fog Index:"));
  EXPECT_FALSE(PageHas(summary_page(), "Flesch-Kincaid"));
  EXPECT_FALSE(PageHas(chart_page(0), "FLESCH-KINCAID GRADE LEVEL"));
  Preferences.edition = 0;

  // A chart page: four bars a measure, the document's first.
  read_comparison_standards();
  StatsPage chart = chart_page(2);
  // Two measures on this page, each with the document and three standards: 2 x 4 = 8. The first
  // bar is the document's 450/100 = 4.5 letters a word.
  ASSERT_EQ(chart.bars.size(), 8u);
  EXPECT_EQ(chart.bars[0].value, 4);
  EXPECT_EQ(chart.bars[0].tenths, 5);
  EXPECT_EQ(chart.bars[1].value, 4) << "the first standard's letters per word";
  EXPECT_TRUE(PageHas(chart, "Word Statistics Comparison Chart"));
  EXPECT_TRUE(PageHas(chart, "< Previous >"));
  EXPECT_FALSE(PageHas(chart, "< Next >")) << "the last page";

  RuleNames.classes[3] = "Overused Intensifiers";
  DocumentTotals.categories[3] = 42;
  // The count is right-aligned in five places before the dash.
  EXPECT_TRUE(PageHas(count_categories_page(), "   42 - Overused Intensifiers"));

  StatsPage problem = problem_page("Doubled Words", "the the cat", "Drop one `the`, keep the other.", {"the", "a"});
  bool boldThe = false;
  // Compared as a whole, since the sample text "the the cat" contains the word as well. The
  // backquotes themselves must be gone.
  for (const PageText& t : problem.texts) boldThe = boldThe || (t.text == "the" && t.bold);
  EXPECT_TRUE(boldThe) << "text between backquotes is bold";
  EXPECT_TRUE(PageHas(problem, "RULE CLASS:  Doubled Words"));
  EXPECT_TRUE(PageHas(problem, "a"));
}

TEST_F(StatisticsTest, TheWindowsOfTheStatisticsMenuPaintAndTurnTheirPages) {
  HundredWords();
  // State 1 is that of a check that has reached its end.
  Shell.checkState = 1;
  // The command is a switch: the first call opens the window and turns the menu text to Hide, the
  // second closes it and clears the handle.
  Command(1282);
  ASSERT_TRUE(Shell.statistics);
  EXPECT_EQ(tk_menu_text(1282), "Hide Document &Statistics");
  const std::string a = C("A.PNG"), b = C("B.PNG");
  ASSERT_TRUE(SaveWindowPng(Shell.statistics, a.c_str()));
  // Nothing but this total changes between the two pictures, so they differ only if the window
  // reads the totals anew when it repaints.
  DocumentTotals.words = 5000;
  tk_invalidate(Shell.statistics);
  tk_pump();
  ASSERT_TRUE(SaveWindowPng(Shell.statistics, b.c_str()));
  EXPECT_NE(Get(a), Get(b)) << "the page is drawn from the totals";
  Command(1282);
  EXPECT_EQ(Shell.statistics, 0);

  // The chart window's Next, clicked, and the keys turn its pages.
  Command(1283);
  ASSERT_TRUE(Shell.chart);
  EXPECT_EQ(Statistics.chartPage, 0);
  // A point inside the Next button: two columns past column 40, and 2 pixels into row 17, with
  // rows lineHeight + 2 apart. It has to be changed along with the chart's layout.
  int x = (40 + 2) * Grid.columnWidth, y = 17 * (Grid.lineHeight + 2) + 2;
  PostMessage(Shell.chart, WM_LBUTTONDOWN, 0, MAKELPARAM(x, y));
  tk_pump();
  EXPECT_EQ(Statistics.chartPage, 1);
  // Tap sends its keys to the window with the focus, so the chart must have it before Page Down.
  SetFocus(Shell.chart);
  Tap(VK_NEXT);
  tk_pump();
  EXPECT_EQ(Statistics.chartPage, 2);
  Tap(VK_NEXT);
  tk_pump();
  EXPECT_EQ(Statistics.chartPage, 2) << "no page after the last";
  Command(1284);
  EXPECT_TRUE(Shell.categories);
}

}  // namespace

namespace {

TEST_F(Checker, StatisticsOnlyWritesTheSummaryFileAndShowsTheSummary) {
  Put(Doc("GOOD.VLM"), "[doc]\r\n[edoc]\r\nAll is well.\r\n");
  std::string prf = PrfFor(0);
  std::string bytes = Get(prf);
  // The preference file holds the options one byte each from byte 278. The byte is changed before
  // Start, which loads the file.
  bytes[278 + kOptStatisticsSummary] = 1;
  Put(prf, bytes);
  ASSERT_TRUE(Start({"-I", Doc("GOOD.VLM"), "-P", prf}));
  Command(772);
  EXPECT_NE(Get(Doc("GOOD.sum")).find("Summary for C:\\DOCS\\GOOD.VLM"), std::string::npos);
  EXPECT_TRUE(Shell.summary) << "the Document Summary follows the run";
  EXPECT_EQ(tk_menu_text(1281), "Hide &Document Summary");
}

}  // namespace
