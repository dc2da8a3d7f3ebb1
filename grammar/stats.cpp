// Statistics of a checked document: readability in fixed point, the
// document's measures, the comparison standards kept in the preference
// file, the four statistics pages and their windows, the printable
// problem page, and the summary text.
#include "stats.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dospath.h"

// Turns the counts in DocumentTotals into scores and averages, lays them out as StatsPage lists of
// texts and bars placed in character cells, and leaves the drawing to draw_page. No page is kept:
// each paint builds it again from the counts. What persists is DocumentTotals, the three standards
// and chart page number in Statistics, and the window handles in Shell. statistics_command opens
// and closes the windows, and statistics_event paints them and turns the chart's pages. The chart
// command reads the standards from the preference file before it toggles the window, so the bars
// compare against what the file holds.
DocumentTotalsState DocumentTotals;
void reset_document_totals() { DocumentTotals = DocumentTotalsState{}; }
StatisticsState Statistics;
void reset_statistics() { Statistics = StatisticsState{}; }

namespace {

constexpr int kCustomizeDialog = 9060, kCustomizeList = 4, kCustomizeLabel = 6;
// A label starts at column 4 of the chart, so 24 characters end just where the bars begin, at
// kBarColumn 28.
constexpr int kLabelMax = 24;
constexpr int kValueColumn = 34, kRightColumn = 44, kRightValueColumn = 70;
constexpr int kBarColumn = 28, kBarColumns = 36;
// The chart window's page buttons, drawn on the page.
constexpr int kButtonRow = 17, kPreviousColumn = 20, kNextColumn = 40;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Output is cut at 255 characters, so longer text has to be built from several calls.
std::string Format(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// A string-table text used as a format.
std::string Text(int id) { return load_message(id); }

// Rounds halves up for v >= 0: Rounded(1250, 100) has q 12 and r 50, and gives 13. A negative v
// has a remainder of zero or less, so it is only truncated toward zero.
int Rounded(std::int64_t v, int by) {
  std::int64_t q = v / by, r = v % by;
  if (r * 2 >= by) ++q;
  return int(q);
}

bool EditionA() { return Preferences.edition == 'A'; }
// Without paragraph counts the pages show text 253 in place of the paragraph measures.
bool ParagraphInfo() { return Preferences.prefs.wp.paragraphCounts != 0; }

std::string DocumentName() {
  std::string name = base_name(Shell.inputName);
  if (name.size() > 20) name.resize(20);
  return name;
}

// q.t with t the tenths of the hundredths.
std::string Tenths(const Hundredths& h) { return Format("%d.%d", int(h.whole), int(h.hundredths / 10)); }
std::string TwoPlaces(const Hundredths& h) { return Format("%d.%02d", int(h.whole), int(h.hundredths)); }

// Clears the whole field first, since its bytes go to the preference file as they are. The last
// byte stays zero, so a longer label is cut and still ends.
void SetLabel(ComparisonStandard& s, const char* label) {
  std::memset(s.label, 0, sizeof s.label);
  std::strncpy(s.label, label, sizeof s.label - 1);
}

// The arguments ending in 10 are in tenths: wps10 268 is stored as 26 and 8. The two scores are
// whole numbers and carry -1 for tenths, which ValueText prints without a decimal point.
ComparisonStandard Standard(const char* label, int ease, int grade, int spp10, int wps10, int lpw10, int ppc10) {
  ComparisonStandard s{};
  SetLabel(s, label);
  s.set(kReadingEase, ease, -1);
  s.set(kGradeLevel, grade, -1);
  s.set(kSentencesPerParagraph, spp10 / 10, spp10 % 10);
  s.set(kWordsPerSentence, wps10 / 10, wps10 % 10);
  s.set(kLettersPerWord, lpw10 / 10, lpw10 % 10);
  s.set(kPrepositionsPerCent, ppc10 / 10, ppc10 % 10);
  return s;
}

std::string ValueText(int value, int tenths) { return tenths < 0 ? Format("%d", value) : Format("%d.%d", value, tenths); }

// The struct's memory layout is the file's format. The reader steps 50 bytes per standard and
// StandardBytes copies 150 for three, so a change to the fields would break both and the files
// already saved.
void FromBytes(ComparisonStandard& s, const std::uint8_t* bytes) {
  std::memcpy(&s, bytes, sizeof s);
  s.label[sizeof s.label - 1] = 0;  // a label ends within its field
}

// The three standards as the file holds them.
std::array<std::uint8_t, 150> StandardBytes() {
  std::array<std::uint8_t, 150> bytes{};
  std::memcpy(bytes.data(), Statistics.standards.data(), bytes.size());
  return bytes;
}

// ---- The windows of the pages -------------------------------------------------

TkWin* WindowOf(int id) {
  switch (id) {
    case 1281: return &Shell.summary;
    case 1282: return &Shell.statistics;
    case 1283: return &Shell.chart;
    case 1284: return &Shell.categories;
    default: return nullptr;
  }
}

int ModeOf(int id) { return id == 1281 ? 11 : id == 1282 ? 8 : id == 1283 ? 9 : 18; }

// Closes the page's window if it is open and otherwise opens it. The handle goes back to 0 on
// closing; that is what makes the next call open a new window and keeps statistics_event from
// matching the old one.
void ToggleWindow(int id, bool focus = true) {
  TkWin* win = WindowOf(id);
  Shell.displayMode = ModeOf(id);
  if (*win) {
    tk_close_window(*win);
    *win = 0;
    return;
  }
  std::string name = base_name(Shell.inputName);
  *win = build_window(kDocumentWindow, name.c_str());
  if (*win && focus) tk_bring_to_front(*win);
}

void DrawWindow(TkWin win) {
  if (win == Shell.statistics) draw_statistics_page(win);
  else if (win == Shell.summary) draw_summary_page(win);
  else if (win == Shell.chart) draw_chart_page(win, Statistics.chartPage);
  else if (win == Shell.categories) draw_count_categories(win);
}

// At the first or last page the clamp leaves the number unchanged and nothing is redrawn. For this
// reason a click where a button isn't shown does no harm.
void TurnChartPage(int by) {
  int page = std::clamp(Statistics.chartPage + by, 0, 2);
  if (page == Statistics.chartPage) return;
  Statistics.chartPage = page;
  tk_invalidate(Shell.chart);
}

// Both draw_page and the mouse test in statistics_event use this height; they must agree or clicks
// would miss the buttons.
int RowHeight() { return Grid.lineHeight + 2; }

// ---- Customize ------------------------------------------------------------------

int CustomizeCallback(TkWin dlg, int id) {
  switch (id) {
    case 0:
      for (int i = 0; i < 3; ++i) {
        std::string item = Format("%d.  %-s", i + 1, Statistics.standards[size_t(i)].label);
        SendDlgItemMessage(dlg, kCustomizeList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
      }
      SendDlgItemMessage(dlg, kCustomizeList, LB_SETCURSEL, 0, 0);
      SendDlgItemMessage(dlg, kCustomizeLabel, EM_LIMITTEXT, kLabelMax, 0);
      tk_set_control_text(dlg, kCustomizeLabel, Statistics.standards[0].label);
      return 1;
    case kCustomizeList: {
      int chosen = int(SendDlgItemMessage(dlg, kCustomizeList, LB_GETCURSEL, 0, 0));
      if (chosen >= 0 && chosen < 3) tk_set_control_text(dlg, kCustomizeLabel, Statistics.standards[size_t(chosen)].label);
      return 1;
    }
    case IDOK: {
      int chosen = int(SendDlgItemMessage(dlg, kCustomizeList, LB_GETCURSEL, 0, 0));
      if (chosen < 0 || chosen > 2) return 0;
      std::string label = tk_control_text(dlg, kCustomizeLabel);
      // The edit field's limit is set in case 0, but the length is enforced again here before the
      // label is stored.
      if (label.size() > size_t(kLabelMax)) label.resize(kLabelMax);
      // An empty label would read as "no standards saved" at the next start.
      if (label.empty()) label = Statistics.standards[size_t(chosen)].label;
      // The list index is also the index in Statistics.standards, so the list must keep the
      // array's order. An open chart is repainted below because its bars may use the replaced
      // standard.
      Statistics.standards[size_t(chosen)] = measure_document(label.c_str());
      save_comparison_standards();
      if (Shell.chart) tk_invalidate(Shell.chart);
      return 0;
    }
    case IDCANCEL: return 0;
    default: return 1;
  }
}

// ---- Pages ---------------------------------------------------------------------------

void Heading(StatsPage& p, int row, int id) { p.add(2, row, Text(id), true); }
void Row(StatsPage& p, int col, int row, const std::string& label, const std::string& value, int valueCol) {
  p.add(col, row, label);
  p.add(valueCol, row, value);
}

// The interpretation lines under a summary row.
int Interpret(StatsPage& p, int row, int base, int a, int b, int value) {
  for (const std::string& line : interpretation_text(base, a, b, value)) p.add(6, row++, line);
  return row;
}

// Fills the title row and the four below it: the document first, then the three standards. Titles
// at rows 3 and 10 therefore end at rows 7 and 14, clear of the buttons at row 17. The scale is
// the value that fills the whole bar.
void ChartMeasure(StatsPage& p, int row, const char* title, int measure, int scale) {
  p.add(2, row, title, true);
  if (measure == kSentencesPerParagraph && !ParagraphInfo()) {
    p.add(4, row + 2, Text(253));
    return;
  }
  ComparisonStandard doc = measure_document(DocumentName().c_str());
  const ComparisonStandard* rows[4] = {&doc, &Statistics.standards[0], &Statistics.standards[1], &Statistics.standards[2]};
  for (int i = 0; i < 4; ++i) {
    p.add(4, row + 1 + i, rows[i]->label);
    p.bars.push_back({kBarColumn, row + 1 + i, kBarColumns, rows[i]->value(measure), rows[i]->tenths(measure), scale});
  }
}

// Words of the text from a column, wrapped at the right; text between
// backquotes is bold. The row after the last.
int Wrapped(StatsPage& p, int row, int col, const std::string& text) {
  constexpr int kRight = 76;
  int at = col;
  bool bold = false;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    // A word in pieces of one weight each.
    std::vector<std::pair<std::string, bool>> pieces(1, {std::string(), bold});
    int length = 0;
    for (; i < text.size() && text[i] != ' '; ++i) {
      if (text[i] == '`') {
        bold = !bold;
        pieces.push_back({std::string(), bold});
        continue;
      }
      pieces.back().first += text[i];
      ++length;
    }
    // A word made only of backquotes has switched the weight but takes no space.
    if (length == 0) continue;
    // The test for at > col keeps a word wider than the line from leaving an empty row before it;
    // such a word starts at col and runs past the right edge.
    if (at > col && at + length > kRight) {
      ++row;
      at = col;
    }
    for (const auto& [piece, pieceBold] : pieces) {
      if (piece.empty()) continue;
      p.add(at, row, piece, pieceBold);
      at += int(piece.size());
    }
    ++at;
  }
  return row + 1;
}

}  // namespace

// Value and tenths each take two bytes, low byte first, whatever the machine's byte order. A value
// of 300 is stored as 44 and 1, and tenths of -1 as 255 and 255.
void ComparisonStandard::set(int m, int v, int t) {
  measures[m][0][0] = std::uint8_t(v);
  measures[m][0][1] = std::uint8_t(v >> 8);
  measures[m][1][0] = std::uint8_t(t);
  measures[m][1][1] = std::uint8_t(t >> 8);
}

// Whole part and truncated hundredths of a / b: 7 / 3 gives 2 and 33. A zero divisor counts as 1,
// so an empty document yields zeros instead of a division fault.
Hundredths divide_hundredths(std::int64_t a, std::int64_t b) {
  if (b == 0) b = 1;
  return {a / b, (a % b) * 100 / b};
}

// Works in hundredths of a point and returns 0 if a count is missing. For 100 words, 5 sentences
// and 150 syllables, a is 150 and the average sentence 20.00, so v = 20684 - 12690 - 2040 = 5954,
// which rounds to 60. Very hard or very easy texts can fall outside the scale and are clamped to 0
// to 100.
int flesch_reading_ease(const DocumentTotalsState& t) {
  std::int64_t w = t.words, s = t.sentences, y = t.syllables;
  if (!w || !s || !y) return 0;
  std::int64_t a = y * 100 / w;
  Hundredths asl = divide_hundredths(w, s);
  std::int64_t v = 20684 - a * 846 / 10 - (asl.whole * 102 + asl.hundredths);
  int score = v < 0 ? int(v / 100) : Rounded(v, 100);
  return std::clamp(score, 0, 100);
}

// The usual Flesch-Kincaid weights times 1000, with 0.39 taken as 0.4. For 100 words, 5 sentences
// and 150 syllables: 150 * 118 + 2000 * 4 - 15590 = 10110, so grade 10. The lowest result is 1,
// also for an empty document.
int flesch_kincaid_grade(const DocumentTotalsState& t) {
  std::int64_t w = t.words, s = t.sentences, y = t.syllables;
  if (!w || !s || !y) return 1;
  std::int64_t v = divide_hundredths(y, w).fixed() * 118 + divide_hundredths(w, s).fixed() * 4 - 15590;
  return std::max(Rounded(v, 1000), 1);
}

// 0.4 times the sum of average sentence length and percent of complex words, in thousandths. With
// 10 complex words in 100 and 5 sentences: (1000 + 2000) * 4 = 12000, so 12. Without words or
// sentences it is 0, though a real result is at least 1.
int gunning_fog(const DocumentTotalsState& t) {
  std::int64_t w = t.words, s = t.sentences;
  if (!w || !s) return 0;
  std::int64_t v = (std::int64_t(t.complexWords) * 1000 / w * 10 + divide_hundredths(w, s).fixed()) * 4;
  return std::max(Rounded(v, 1000), 1);
}

// Puts the current document in the same form as a standard, so the chart can treat both alike and
// Customize can store the result directly. Averages are truncated to tenths.
ComparisonStandard measure_document(const char* label) {
  const DocumentTotalsState& t = DocumentTotals;
  ComparisonStandard m{};
  SetLabel(m, label);
  m.set(kReadingEase, flesch_reading_ease(), -1);
  m.set(kGradeLevel, flesch_kincaid_grade(), -1);
  Hundredths spp = ParagraphInfo() ? divide_hundredths(t.sentences, t.paragraphs) : Hundredths{0, 0};
  Hundredths wps = divide_hundredths(t.words, t.sentences);
  Hundredths lpw = divide_hundredths(t.letters, t.words);
  // Multiplying by 100 first makes the quotient a percentage: 12 prepositions in 250 words give
  // 1200 / 250, that is 4.8.
  Hundredths ppc = divide_hundredths(std::int64_t(t.prepositions) * 100, t.words);
  m.set(kSentencesPerParagraph, int(spp.whole), int(spp.hundredths / 10));
  m.set(kWordsPerSentence, int(wps.whole), int(wps.hundredths / 10));
  m.set(kLettersPerWord, int(lpw.whole), int(lpw.hundredths / 10));
  m.set(kPrepositionsPerCent, int(ppc.whole), int(ppc.hundredths / 10));
  return m;
}

// Edition A replaces the first standard and edition E the second; other editions get the three as
// listed.
std::array<ComparisonStandard, 3> built_in_standards(char edition) {
  std::array<ComparisonStandard, 3> s = {Standard("Public Address", 64, 11, 33, 268, 42, 119),
                                         Standard("Short Story", 86, 5, 28, 135, 40, 109),
                                         Standard("Insurance Policy", 45, 13, 32, 239, 47, 176)};
  if (edition == 'A') s[0] = Standard("Business Letter", 69, 8, 23, 188, 43, 148);
  if (edition == 'E') s[1] = Standard("Annual Report", 71, 7, 38, 144, 44, 144);
  return s;
}

void read_comparison_standards() {
  // The built-in standards go in first, so a missing file, a failed seek or an empty area leaves
  // usable values.
  Statistics.standards = built_in_standards(Preferences.edition);
  DosFILE* f = DosFopen(Preferences.prfName, "rb");
  if (!f) return;
  if (DosFseek(f, kStandardsOffset, 0) != 0) {
    DosFclose(f);
    show_message(load_message(5330), load_message(5331));
    return;
  }
  int first = DosFgetc(f);
  // A zero first byte means that no standards are saved; restore_default_standards writes just
  // that. Any other byte is the first character of the first label, so it is kept and the read
  // goes on from the second byte.
  if (first != 0 && first != DOS_EOF) {
    std::array<std::uint8_t, 150> bytes;
    bytes.fill(0xFF);  // past a short file's end
    bytes[0] = std::uint8_t(first);
    DosFread(bytes.data() + 1, 1, bytes.size() - 1, f);
    for (size_t i = 0; i < 3; ++i) FromBytes(Statistics.standards[i], bytes.data() + i * 50);
  }
  DosFclose(f);
}

bool save_comparison_standards() {
  // This mode changes an existing file in place; opening it for plain writing would empty it and
  // lose the other preferences.
  DosFILE* f = DosFopen(Preferences.prfName, "r+b");
  if (!f) {
    show_message(load_message(5332), Preferences.prfName);
    return false;
  }
  std::array<std::uint8_t, 150> bytes = StandardBytes();
  bool ok = DosFseek(f, kStandardsOffset, 0) == 0 && DosFwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The close comes first in the expression so that it happens even after a failed write, and its
  // own failure counts too, as buffered data may only be written then.
  ok = DosFclose(f) == 0 && ok;
  if (!ok) show_message(load_message(5333), Preferences.prfName);
  return ok;
}

// Only marks the file's area as empty. The standards in memory stay as they are until
// read_comparison_standards runs, which the chart command does.
void restore_default_standards() {
  if (!ask_yes_no(load_message(5334))) return;
  DosFILE* f = DosFopen(Preferences.prfName, "r+b");
  if (!f) {
    show_message(load_message(5337), Preferences.prfName);
    return;
  }
  // A successful put returns the byte written, here 0, so the comparison with 0 tests for success.
  bool ok = DosFseek(f, kStandardsOffset, 0) == 0 && DosFputc(0, f) == 0;
  ok = DosFclose(f) == 0 && ok;
  if (!ok) {
    show_message(load_message(5338), Preferences.prfName);
    return;
  }
  show_messages(5335, 5336);
}

void open_customize_charts() {
  if (tk_dialog(kCustomizeDialog, CustomizeCallback) < 0) show_message(load_message(5010));
}

// Highest percentage of passive sentences that still gets the middle interpretation. The clamp
// keeps a style number outside the table from indexing past it.
int passive_limit(int style) {
  // Proposal (6) takes General's limit.
  static constexpr int kLimits[7] = {10, 10, 8, 9, 5, 20, 10};
  return kLimits[std::clamp(style, 0, 6)];
}

// The order of a and b tells which way the measure runs. With 80 and 50, a score of 85 picks text
// 0, 60 picks 1 and 40 picks 2; with 6 and 10, a grade of 5 picks 0, 8 picks 1 and 12 picks 2.
// Both limits belong to the middle text. The text is then split into lines for the page.
std::vector<std::string> interpretation_text(int base, int a, int b, int value) {
  int offset;
  if (a <= b)
    offset = value < a ? 0 : value <= b ? 1 : 2;
  else
    offset = value > a ? 0 : value >= b ? 1 : 2;
  std::string text = load_message(base, offset);
  std::vector<std::string> lines;
  while (text.size() > 49) {
    // At the last period or blank before column 50; a period stays on
    // the line it ends.
    size_t cut = text.find_last_of(". ", 49);
    // With no break, or one only at the very start, the text is cut hard at 49 characters. Each
    // pass thus removes something and the loop ends.
    cut = cut == std::string::npos || cut == 0 ? 49 : cut + 1;
    std::string head = text.substr(0, cut);
    while (!head.empty() && head.back() == ' ') head.pop_back();
    lines.push_back(head);
    size_t next = text.find_first_not_of(' ', cut);
    text.erase(0, next == std::string::npos ? text.size() : next);
  }
  if (!text.empty()) lines.push_back(text);
  return lines;
}

// Whole part and tenths are scaled separately. For 26.8 on a scale of 35 and a width of 288: 26 *
// 288 / 35 = 213 and 8 * 288 / 350 = 6, so 219. Tenths of -1 add nothing. A zero value still gets
// a bar one unit long, and a value past the scale stops at the full width.
int bar_length(int value, int tenths, int scale, int width) {
  if (scale <= 0) scale = 100;
  std::int64_t length = std::int64_t(value) * width / scale;
  if (tenths > 0) length += std::int64_t(tenths) * width / (std::int64_t(scale) * 10);
  return int(std::clamp<std::int64_t>(length, 1, std::max(width, 1)));
}

// Rows are fixed here, so lines an edition or setting leaves out stay blank and the sections below
// don't move.
StatsPage statistics_page() {
  const DocumentTotalsState& t = DocumentTotals;
  StatsPage p;
  p.add(2, 1, Format(Text(250).c_str(), DocumentName().c_str()));
  p.add(kRightColumn, 1, Format(Text(251).c_str(), long(t.problemsMarked), long(t.problemsDetected)));
  Heading(p, 3, 210);
  Row(p, 4, 4, Text(211), Format("%d", flesch_reading_ease()), kValueColumn);
  if (!EditionA()) {
    Row(p, 4, 5, Text(212), Format("%d", flesch_kincaid_grade()), kValueColumn);
    Row(p, 4, 6, Text(213), Format("%d", gunning_fog()), kValueColumn);
  }
  Heading(p, 8, 220);
  if (ParagraphInfo()) {
    Row(p, 4, 9, Text(221), Format("%ld", long(t.paragraphs)), kValueColumn);
    Row(p, 4, 10, Text(222), Tenths(divide_hundredths(t.sentences, t.paragraphs)) + " sentences", kValueColumn);
  } else {
    p.add(4, 9, Text(253));
  }
  Heading(p, 12, 230);
  Row(p, 4, 13, Text(231), Format("%ld", long(t.sentences)), kValueColumn);
  Row(p, kRightColumn, 13, Text(232), Format("%ld", long(t.passive)), kRightValueColumn);
  Row(p, 4, 14, Text(233), Tenths(divide_hundredths(t.words, t.sentences)) + " words", kValueColumn);
  const std::uint8_t* o = Preferences.prefs.options;
  // The limit stands inside the label, so label and count come from one format instead of a Row.
  p.add(4, 15, Format(Text(234).c_str(), int(o[kOptShortSentence]), int(t.shortSentences)));
  Row(p, kRightColumn, 15, Text(235), Format("%ld", long(t.questions)), kRightValueColumn);
  p.add(4, 16, Format(Text(236).c_str(), int(o[kOptLongSentence]), int(t.longSentences)));
  Row(p, kRightColumn, 16, Text(237), Format("%ld", long(t.exclamations)), kRightValueColumn);
  Heading(p, 18, 240);
  Row(p, 4, 19, Text(241), Format("%ld", long(t.words)), kValueColumn);
  Row(p, 4, 20, Text(242), TwoPlaces(divide_hundredths(t.letters, t.words)) + " letters", kValueColumn);
  Row(p, 4, 21, Text(243), Format("%ld", long(t.prepositions)), kValueColumn);
  Row(p, 4, 22, Text(244), TwoPlaces(divide_hundredths(t.syllables, t.words)), kValueColumn);
  return p;
}

// Unlike the statistics page, rows follow from how many lines each interpretation takes. The + 1
// after Interpret leaves a blank row between the measures.
StatsPage summary_page() {
  const DocumentTotalsState& t = DocumentTotals;
  const std::uint8_t* o = Preferences.prefs.options;
  StatsPage p;
  p.add(2, 1, DocumentName(), true);
  p.add(kRightColumn, 1, Format(Text(252).c_str(), long(t.problemsDetected)));
  int row = 3;
  if (!EditionA()) {
    int grade = flesch_kincaid_grade();
    p.add(2, row, Format("%-22s   %d (Flesch-Kincaid)", Text(260).c_str(), grade));
    row = Interpret(p, row + 1, 271, 6, 10, grade) + 1;
  }
  int ease = flesch_reading_ease();
  p.add(2, row, Format("%-22s   %d (Flesch)", Text(261).c_str(), ease));
  row = Interpret(p, row + 1, EditionA() ? 271 : 274, 80, 50, ease) + 1;
  // The percentage is truncated: 7 passive sentences of 60 give 700 / 60, shown as 11.
  int passive = int(divide_hundredths(std::int64_t(t.passive) * 100, t.sentences).whole);
  p.add(2, row, Format("%-22s   %d%%", Text(262).c_str(), passive));
  row = Interpret(p, row + 1, 280, 0, passive_limit(o[kOptWritingStyle]), passive) + 1;
  Hundredths wps = divide_hundredths(t.words, t.sentences);
  p.add(2, row, Format("%-22s   %d.%d words", Text(263).c_str(), int(wps.whole), int(wps.hundredths / 10)));
  // Limits and average are compared in tenths, so the fraction counts: with a long limit of 20, an
  // average of 20.3 becomes 203 against 200 and gets the third text.
  row = Interpret(p, row + 1, 283, o[kOptShortSentence] * 10, o[kOptLongSentence] * 10,
                  int(wps.whole * 10 + wps.hundredths / 10)) + 1;
  Hundredths spw = divide_hundredths(t.syllables, t.words);
  int spw10 = int(spw.whole * 10 + spw.hundredths / 10);
  p.add(2, row, Format("%-22s   %d.%d syl.", Text(264).c_str(), spw10 / 10, spw10 % 10));
  row = Interpret(p, row + 1, 286, 13, 16, spw10) + 1;
  if (ParagraphInfo()) {
    Hundredths spp = divide_hundredths(t.sentences, t.paragraphs);
    int spp10 = int(spp.whole * 10 + spp.hundredths / 10);
    p.add(2, row, Format("%-22s   %d.%d sent.", Text(265).c_str(), spp10 / 10, spp10 % 10));
    // The limits are 2.0 and 8.0 sentences. No blank row is added here because the extra line for
    // averages above 8.0 belongs right under the interpretation.
    row = Interpret(p, row + 1, 289, 20, 80, spp10);
    if (spp10 > 80) p.add(6, row, Text(266));
  } else {
    p.add(2, row, Format("%-22s   %s", Text(265).c_str(), Text(253).c_str()));
  }
  return p;
}

StatsPage chart_page(int page) {
  static constexpr const char* kTitles[3] = {"Readability", "Sentence Statistics", "Word Statistics"};
  page = std::clamp(page, 0, 2);
  StatsPage p;
  p.add(20, 1, Format(Text(254).c_str(), kTitles[page]), true);
  switch (page) {
    case 0:
      ChartMeasure(p, 3, "FLESCH READING EASE SCORE", kReadingEase, 100);
      if (!EditionA()) ChartMeasure(p, 10, "FLESCH-KINCAID GRADE LEVEL", kGradeLevel, 20);
      break;
    case 1:
      ChartMeasure(p, 3, "AVERAGE SENTENCES PER PARAGRAPH", kSentencesPerParagraph, 8);
      ChartMeasure(p, 10, "AVERAGE WORDS PER SENTENCE", kWordsPerSentence, 35);
      break;
    default:
      ChartMeasure(p, 3, "AVERAGE LETTERS PER WORD", kLettersPerWord, 8);
      ChartMeasure(p, 10, "PREPOSITIONS AS PERCENT OF TOTAL WORDS", kPrepositionsPerCent, 25);
      break;
  }
  // The first page has no Previous and the last no Next. The texts are 12 and 8 characters long,
  // the widths statistics_event tests for clicks.
  if (page > 0) p.add(kPreviousColumn, kButtonRow, "< Previous >", true);
  if (page < 2) p.add(kNextColumn, kButtonRow, "< Next >", true);
  return p;
}

StatsPage count_categories_page() {
  StatsPage p;
  p.add(2, 1, Text(255), true);
  // Categories are numbered from 1, so entry 0 is skipped; the counts and class names share the
  // same index.
  for (int k = 1; k <= 9; ++k)
    p.add(2, 2 + k, Format("%5d - %s", int(DocumentTotals.categories[size_t(k)]), RuleNames.classes[size_t(k)].c_str()));
  return p;
}

// Wrapped returns the next free row, and one more leaves a blank line before each following
// heading. The replacements section is left out if there are none.
StatsPage problem_page(const std::string& className, const std::string& context, const std::string& advice,
                       const std::vector<std::string>& replacements) {
  StatsPage p;
  p.add(2, 1, Format("RULE CLASS:  %s", className.c_str()), true);
  p.add(2, 3, "Check:", true);
  int row = Wrapped(p, 3, 16, context) + 1;
  p.add(2, row, "Advice:", true);
  row = Wrapped(p, row, 16, advice) + 1;
  if (!replacements.empty()) {
    std::string joined;
    for (size_t i = 0; i < replacements.size(); ++i) joined += (i ? ", " : "") + replacements[i];
    p.add(2, row, "Replacements:", true);
    Wrapped(p, row, 16, joined);
  }
  return p;
}

// Turns cell positions into pixels. The window's drawing tools are saved at the start and put back
// at the end, so callers find them unchanged.
void draw_page(TkWin win, const StatsPage& page) {
  TkTools saved = tk_get_tools(win);
  TkTools tools = saved;
  // The brush takes the background color so that the fill erases the old page; the printer isn't
  // filled.
  tools.brush = tools.back;
  tk_set_tools(win, tools);
  RECT client = tk_client_rect(win);
  if (win != TK_PRINTER) tk_fill_rect(win, client);
  int cw = Grid.columnWidth, rh = RowHeight();
  for (const PageText& t : page.texts) {
    tools.fontStyle = t.bold ? TK_FONT_BOLD : TK_FONT_PLAIN;
    tk_set_tools(win, tools);
    tk_draw_text(win, t.col * cw, t.row * rh, t.text.c_str());
  }
  tools.fontStyle = TK_FONT_PLAIN;
  tools.brush = RGB(0, 0, 128);
  for (const PageBar& b : page.bars) {
    int width = b.columns * cw;
    int length = bar_length(b.value, b.tenths, b.scale, width);
    RECT bar = {b.col * cw, b.row * rh + 2, b.col * cw + length, (b.row + 1) * rh - 2};
    tk_set_tools(win, tools);
    tk_fill_rect(win, bar);
    std::string value = ValueText(b.value, b.tenths);
    // The value follows one column after the bar's end, so its position varies with the bar's
    // length.
    tk_draw_text(win, bar.right + cw, b.row * rh, value.c_str());
  }
  tk_set_tools(win, saved);
}

void draw_statistics_page(TkWin win) { draw_page(win, statistics_page()); }
void draw_summary_page(TkWin win) { draw_page(win, summary_page()); }
void draw_chart_page(TkWin win, int page) { draw_page(win, chart_page(page)); }
void draw_count_categories(TkWin win) { draw_page(win, count_categories_page()); }
void draw_problem_page(TkWin win, const std::string& className, const std::string& context, const std::string& advice,
                       const std::vector<std::string>& replacements) {
  draw_page(win, problem_page(className, context, advice, replacements));
}

// Plain text for a file, built apart from the pages and with its own wording; a measure added to
// the pages has to be added here too.
std::string summary_text() {
  const DocumentTotalsState& t = DocumentTotals;
  const std::uint8_t* o = Preferences.prefs.options;
  std::string s = Format("\n=================== %s ===================\n\n", "1.0.");
  s += Format("Summary for %s\n\n", Shell.inputName.c_str());
  s += Format("Problems marked/detected: %ld/%ld\n\n", long(t.problemsMarked), long(t.problemsDetected));
  s += Format("Readability Statistics\n\n  Flesch Reading Ease:  %d\n", flesch_reading_ease());
  if (!EditionA()) {
    s += Format("  Gunning's Fog Index:  %d\n", gunning_fog());
    s += Format("  Flesch-Kincaid Grade Level: %d\n\n", flesch_kincaid_grade());
  }
  s += "Paragraph Statistics\n\n";
  if (ParagraphInfo()) {
    Hundredths spp = divide_hundredths(t.sentences, t.paragraphs);
    s += Format("  Number of paragraphs: %d\n", int(t.paragraphs));
    s += Format("  Average length:       %d.%d sentences\n\n", int(spp.whole), int(spp.hundredths / 10));
  } else {
    s += Text(253) + "\n\n";
  }
  Hundredths wps = divide_hundredths(t.words, t.sentences);
  s += Format("Sentence Statistics\n\n  Number of sentences:  %ld\n", long(t.sentences));
  s += Format("  Average length:       %d.%d words\n", int(wps.whole), int(wps.hundredths / 10));
  s += Format("  Passive voice:        %ld\n  Short (< %d words):   %d\n  Long  (> %d words):   %d\n\n", long(t.passive),
              int(o[kOptShortSentence]), int(t.shortSentences), int(o[kOptLongSentence]), int(t.longSentences));
  s += Format("Word Statistics\n\n  Number of words:      %ld\n  Prepositions:         %ld\n", long(t.words),
              long(t.prepositions));
  Hundredths lpw = divide_hundredths(t.letters, t.words), spw = divide_hundredths(t.syllables, t.words);
  s += Format("  Average length:       %d.%02d letters\n", int(lpw.whole), int(lpw.hundredths));
  s += Format("  Syllables per word:   %d.%02d\n\n", int(spw.whole), int(spw.hundredths));
  s += std::string(44, '=') + "\n";
  return s;
}

// A null file counts as failure, so callers can pass on the result of an open directly.
bool print_summary(DosFILE* out) { return out && DosFputs(summary_text().c_str(), out) != DOS_EOF; }

void write_summary_file() {
  if (Preferences.prefs.options[kOptStatisticsSummary]) {
    show_messages(5339, 5340);
    return;
  }
  std::string name = Shell.inputName;
  if (!set_extension(name, ".sum")) name.clear();
  // Repeats until the file is written or the user cancels; a refused name, a declined overwrite or
  // a failed write asks again.
  for (;;) {
    if (!ask_text(load_message(5341), load_message(5342), name, kNameMax, false)) return;
    std::string full;
    // An empty name stays empty, skips the tests below and ends as a failed write, which shows the
    // messages and asks again.
    if (name.empty() || DosFullPath(name, full) != DOS_OK) full = name;
    // The statistics never take the place of the check's own files.
    bool own = false;
    for (const std::string* f : {&Shell.inputName, &CheckFiles.inputName, &CheckFiles.outputName, &CheckFiles.backupName,
                                 &Shell.outputName})
      if (!f->empty() && !full.empty() && same_file(full, *f)) own = true;
    if (own) {
      show_message(fill_template(load_message(5345), full));
      continue;
    }
    // Opening for reading only tests whether the file exists. This and the test for the check's
    // files must come before the open for writing, which empties the file.
    if (DosFILE* exists = full.empty() ? nullptr : DosFopen(full, "rb")) {
      DosFclose(exists);
      if (!ask_yes_no(fill_template(load_message(5346), full))) continue;
    }
    DosFILE* f = full.empty() ? nullptr : DosFopen(full, "w");
    bool ok = f && print_summary(f);
    if (f) ok = DosFclose(f) == 0 && ok;
    if (ok) return;
    show_messages(5343, 5344);
  }
}

void statistics_command(int id) {
  switch (id) {
    case 1281:
    case 1282:
    case 1284: ToggleWindow(id); break;
    case 1283:
      // Read on every chart command, so standards restored or saved in the file are picked up.
      read_comparison_standards();
      Statistics.chartPage = 0;
      ToggleWindow(id);
      break;
    case 1286:
      tk_save_dir();
      open_customize_charts();
      tk_restore_dir();
      break;
    case 1287:
      tk_save_dir();
      restore_default_standards();
      tk_restore_dir();
      break;
    case 1289: write_summary_file(); break;
    default: break;
  }
}

void show_document_summary() {
  // Tests first because toggling would close a summary that is already open. The new window is not
  // brought to the front.
  if (!Shell.summary) ToggleWindow(1281, false);
}

bool statistics_event(TkWin win, const TkEvent& e) {
  // Closed pages have handle 0, so a null window has to be refused first or it would match one of
  // them.
  if (!win || (win != Shell.statistics && win != Shell.summary && win != Shell.chart && win != Shell.categories))
    return false;
  switch (e.kind) {
    case TK_UPDATE: DrawWindow(win); return true;
    case TK_MOUSE_DOWN: {
      if (win != Shell.chart) return false;
      // Pixels become cells with the same sizes draw_page uses; a column width of 0 counts as 1 to
      // avoid dividing by zero.
      int col = e.point.x / std::max(1, Grid.columnWidth), row = e.point.y / RowHeight();
      if (row == kButtonRow && col >= kPreviousColumn && col < kPreviousColumn + 12) TurnChartPage(-1);
      if (row == kButtonRow && col >= kNextColumn && col < kNextColumn + 8) TurnChartPage(1);
      return true;
    }
    case TK_CHAR:
      if (win != Shell.chart) return false;
      if (e.ch == TK_KEY_PRIOR || e.ch == TK_KEY_LEFT) TurnChartPage(-1);
      if (e.ch == TK_KEY_NEXT || e.ch == TK_KEY_RIGHT) TurnChartPage(1);
      return true;
    default: return false;
  }
}
