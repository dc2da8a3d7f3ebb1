// The checker's document totals and what is made of them: readability in
// fixed point, the document's measures, the comparison standards, the
// statistics, summary, chart and count-categories pages, and the summary
// text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sntw.h"

// What the engine counts while it reads a document; cleared when a
// document is opened.
struct DocumentTotalsState {
  std::uint32_t sentences = 0, words = 0, syllables = 0;
  std::uint32_t complexWords = 0;  // more than two syllables
  std::uint32_t letters = 0, prepositions = 0, paragraphs = 0;
  std::uint32_t passive = 0;
  std::uint32_t shortSentences = 0, longSentences = 0;  // at most S, at least L words
  std::uint32_t questions = 0, exclamations = 0;
  std::uint32_t problemsDetected = 0, problemsMarked = 0;
  std::array<std::uint32_t, 10> categories{};  // 1 to 9 used
};
extern DocumentTotalsState DocumentTotals;
void reset_document_totals();

// a / b and the hundredths of the rest, both truncated; b 0 counts as 1.
struct Hundredths {
  std::int64_t whole, hundredths;
  std::int64_t fixed() const { return whole * 100 + hundredths; }
};
Hundredths divide_hundredths(std::int64_t a, std::int64_t b);

int flesch_reading_ease(const DocumentTotalsState& t = DocumentTotals);
int flesch_kincaid_grade(const DocumentTotalsState& t = DocumentTotals);
int gunning_fog(const DocumentTotalsState& t = DocumentTotals);

// A comparison standard as the preference file holds it at 395 (three of
// them): the label, then six measures as value and tenths (-1 for a
// whole number), numbers low byte first.
enum Measure : int { kReadingEase, kGradeLevel, kSentencesPerParagraph, kWordsPerSentence, kLettersPerWord, kPrepositionsPerCent };
struct ComparisonStandard {
  char label[26];
  std::uint8_t measures[6][2][2];  // [measure][value, tenths][low, high]

  int value(int m) const { return std::int16_t(measures[m][0][0] | measures[m][0][1] << 8); }
  int tenths(int m) const { return std::int16_t(measures[m][1][0] | measures[m][1][1] << 8); }
  void set(int m, int value, int tenths);
};
static_assert(sizeof(ComparisonStandard) == 50);
constexpr int kStandardsOffset = 395;
struct StatisticsState {
  std::array<ComparisonStandard, 3> standards{};
  int chartPage = 0;
};
extern StatisticsState Statistics;
void reset_statistics();

// The current document's measures under a label.
ComparisonStandard measure_document(const char* label);
// The built-in standards with the edition's replacements.
std::array<ComparisonStandard, 3> built_in_standards(char edition);
void read_comparison_standards();
bool save_comparison_standards();
void restore_default_standards();
void open_customize_charts();

// The passive-voice limit of a writing style (0 to 6).
int passive_limit(int style);
// The interpretation of a value against the range a to b (b to a when a
// is above b, "below" then meaning above a): texts base, base + 1 and
// base + 2, split before column 50.
std::vector<std::string> interpretation_text(int base, int a, int b, int value);
// A bar's length in width for a value with tenths (-1 a whole number).
int bar_length(int value, int tenths, int scale, int width);

// A page of one of the statistics windows, in character cells.
struct PageText {
  int col, row;
  std::string text;
  bool bold = false;
};
struct PageBar {
  int col, row, columns;  // where it starts and the columns it may take
  int value, tenths, scale;
};
struct StatsPage {
  std::vector<PageText> texts;
  std::vector<PageBar> bars;
  void add(int col, int row, std::string text, bool bold = false) { texts.push_back({col, row, std::move(text), bold}); }
};
StatsPage statistics_page();
StatsPage summary_page();
StatsPage chart_page(int page);
StatsPage count_categories_page();
// The error screen for printing: rule class, context, advice (text in
// backquotes bold), replacements.
StatsPage problem_page(const std::string& className, const std::string& context, const std::string& advice,
                       const std::vector<std::string>& replacements);
void draw_page(TkWin win, const StatsPage& page);
void draw_statistics_page(TkWin win);
void draw_summary_page(TkWin win);
void draw_chart_page(TkWin win, int page);
void draw_count_categories(TkWin win);
void draw_problem_page(TkWin win, const std::string& className, const std::string& context, const std::string& advice,
                       const std::vector<std::string>& replacements);

// The statistics summary as text, and where it goes.
std::string summary_text();
void write_summary_file();
bool print_summary(DosFILE* out);

// The Statistics menu's commands, and the events of the windows they open;
// false for an event of another window.
void statistics_command(int id);
// The Document Summary after a run, the focus left where it is.
void show_document_summary();
bool statistics_event(TkWin win, const TkEvent& event);
