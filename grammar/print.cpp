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
  g_grid.columnWidth = std::max(1, tk_text_width(printer, "abcdefghijklmnopqrstuvwxyz") / 26);
  g_grid.lineHeight = std::max(1, m.ascent + m.descent + m.leading);
  g_grid.rowHeight = g_grid.lineHeight;
  g_grid.wideWidth = std::max(1, tk_text_width(printer, "W"));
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
  if (g_shell.checkState != 0 || !g_driver.pending) return;
  const ProblemRecord& p = g_driver.problem;
  std::vector<std::string> replacements;
  const std::string& all = p.replacements;
  for (std::size_t at = 0; at < all.size();) {
    std::size_t tab = std::min(all.find('\t', at), all.size());
    if (tab > at) replacements.push_back(all.substr(at, tab - at));
    at = tab + 1;
  }
  StatsPage page = problem_page(g_dict.classes[std::size_t(p.ruleClass)].name, show_context_line(), p.advice,
                                replacements);
  int rowHeight = g_grid.lineHeight + 2;
  int shift = (g_display.printTop + rowHeight - 1) / rowHeight;
  int last = 0;
  for (PageText& t : page.texts) {
    t.row += shift;
    last = std::max(last, t.row);
  }
  draw_page(printer, page);
  g_display.printTop = (last + 2) * rowHeight;
}

void PrintPage(TkWin printer) {
  g_display.printTop = 0;
  if (g_shell.check) {
    draw_check_screen(printer, true);
    PrintProblem(printer);
    if (g_shell.parts) draw_pos_window(printer, true);
  } else if (g_shell.displayMode == 8) {
    draw_statistics_page(printer);
  } else if (g_shell.displayMode == 11) {
    draw_summary_page(printer);
  } else if (g_shell.displayMode == 9) {
    draw_chart_page(printer, g_stats.chartPage);
  }
}

}  // namespace

bool print_shown() {
  TkPrinter printer;
  if (!tk_default_printer(printer)) return false;
  TkWin job = tk_print_start(printer, "Syntelle");
  if (!job) return false;
  tk_busy(true);
  Grid screen = g_grid;
  std::vector<ContextLine> lines = g_display.lines;
  int top = g_display.top;
  PrinterGrid(job);
  g_display.printDate = DateText();
  RECT band;
  while (tk_print_band(band)) PrintPage(job);
  bool ok = tk_print_end_page();
  ok = tk_print_end() && ok;
  // The screen's grid and layout come back.
  g_grid = screen;
  g_display.lines = lines;
  g_display.top = top;
  g_display.changed = true;
  tk_busy(false);
  return ok;
}
