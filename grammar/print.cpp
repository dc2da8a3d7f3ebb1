// Printing what the checker shows (Print): the check screen with the
// problem and its advice and, when its window is open, the parts of
// speech; or the statistics, the summary or the chart shown. One page on
// the default printer, in the monochrome set, on a grid measured on the
// printer's own font.
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "driver.h"
#include "platform/timever.h"
#include "ruledict.h"
#include "sntw.h"
#include "stats.h"

namespace {

// The grid of the printer's font, for the length of the job.
void PrinterGrid(TkWin printer) {
  TkTools tools;
  tools.fontSize = 10;
  const ColorScheme& mono = color_scheme_colors(5);
  tools.fore = tools.pen = mono.text;
  tools.back = tools.brush = mono.background;
  tk_set_tools(printer, tools);
  TkTextMetrics m = tk_text_metrics(printer);
  Grid.columnWidth = std::max(1, tk_text_width(printer, "abcdefghijklmnopqrstuvwxyz") / 26);
  Grid.lineHeight = std::max(1, m.ascent + m.descent + m.leading);
  Grid.rowHeight = Grid.lineHeight;
  Grid.wideWidth = std::max(1, tk_text_width(printer, "W"));
}

std::string DateText() {
  std::tm t{};
  if (!LocalTimeOf(CurrentTimeSeconds(), t)) return {};
  char text[40];
  std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", &t);
  return text;
}

// The problem and its advice below what is printed already.
void PrintProblem(TkWin printer) {
  if (Shell.checkState != 0 || !Driver.pending) return;
  const ProblemRecord& p = Driver.problem;
  std::vector<std::string> replacements;
  const std::string& all = p.replacements;
  for (std::size_t at = 0; at < all.size();) {
    std::size_t tab = std::min(all.find('\t', at), all.size());
    if (tab > at) replacements.push_back(all.substr(at, tab - at));
    at = tab + 1;
  }
  StatsPage page = problem_page(RuleDictionary.classes[std::size_t(p.ruleClass)].name, show_context_line(), p.advice,
                                replacements);
  int rowHeight = Grid.lineHeight + 2;
  int shift = (Display.printTop + rowHeight - 1) / rowHeight;
  int last = 0;
  for (PageText& t : page.texts) {
    t.row += shift;
    last = std::max(last, t.row);
  }
  draw_page(printer, page);
  Display.printTop = (last + 2) * rowHeight;
}

void PrintPage(TkWin printer) {
  Display.printTop = 0;
  if (Shell.check) {
    draw_check_screen(printer, true);
    PrintProblem(printer);
    if (Shell.parts) draw_pos_window(printer, true);
  } else if (Shell.displayMode == 8) {
    draw_statistics_page(printer);
  } else if (Shell.displayMode == 11) {
    draw_summary_page(printer);
  } else if (Shell.displayMode == 9) {
    draw_chart_page(printer, Statistics.chartPage);
  }
}

}  // namespace

bool print_shown() {
  TkPrinter printer;
  if (!tk_default_printer(printer)) return false;
  TkWin job = tk_print_start(printer, "Syntelle");
  if (!job) return false;
  tk_busy(true);
  GridState screen = Grid;
  std::vector<ContextLine> lines = Display.lines;
  int top = Display.top;
  PrinterGrid(job);
  Display.printDate = DateText();
  RECT band;
  while (tk_print_band(band)) PrintPage(job);
  bool ok = tk_print_end_page();
  ok = tk_print_end() && ok;
  // The screen's grid and layout come back.
  Grid = screen;
  Display.lines = lines;
  Display.top = top;
  Display.changed = true;
  tk_busy(false);
  return ok;
}
