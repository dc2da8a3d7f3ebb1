// Interactive checking: the advice dialog "Grammar Checking" beside the
// check window, the problem it shows (class, context, advice, the
// replacements), and what each of its buttons does to the problem before
// the engine goes on behind it.
#include <algorithm>
#include <cstdio>

#include "driver.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"
#include "platform/window.h"
#include "ruledict.h"
#include "sntw.h"
#include "stats.h"

AdviceState g_advice;

namespace {

// Replace is 3: the toolkit gives a close request as 2.
enum AdviceControl : int {
  kNext = 1, kReplace = 3, kMarkButton = 4, kIgnorePhrase = 5, kHelp = 6, kReplaceNext = 7, kAdvice = 8, kContext = 9,
  kLearnWord = 13, kEdit = 15, kStatusLine = 16, kIgnoreClass = 18, kList = 19, kOr = 999,
};
constexpr int kAdviceDialog = 11747;

bool Running() { return g_shell.checkState == 0; }

std::vector<std::string> Replacements() {
  std::vector<std::string> out;
  const std::string& all = g_driver.problem.replacements;
  for (std::size_t at = 0; at <= all.size() && !all.empty();) {
    std::size_t tab = all.find('\t', at);
    if (tab == std::string::npos) tab = all.size();
    if (tab > at) out.push_back(all.substr(at, tab - at));
    at = tab + 1;
  }
  return out;
}

void SetText(TkWin d, int id, const std::string& text) { tk_set_control_text(d, id, text.c_str()); }

// The cells a token takes: its first cell and as many shown cells as its
// length.
bool TokenCells(int token, int& from, int& to) {
  if (token < 0 || token >= g_sentence.count) return false;
  std::int64_t at = g_driver.at[std::size_t(token)] - g_ring.flushedCells;
  if (g_driver.at[std::size_t(token)] < 0 || at < 0 || at >= g_ring.count) return false;
  from = int(at);
  int k = from, left = std::max<int>(1, g_sentence.tokens[std::size_t(token)].length);
  while (k < g_ring.count && left > 0) {
    if (!(g_ring.cells[std::size_t(ring_index(k))].flags & kHidden)) --left;
    ++k;
  }
  to = k;
  return true;
}

// Moves the positions of the tokens behind a changed place by delta.
void MoveTokens(std::int64_t place, std::int64_t delta) {
  for (int i = 0; i < g_sentence.count; ++i)
    if (g_driver.at[std::size_t(i)] > place) g_driver.at[std::size_t(i)] += delta;
}

}  // namespace

std::string show_context_line() {
  const ProblemRecord& p = g_driver.problem;
  if (p.first == -1) return "< Above Paragraph >";
  if (p.first == -2) return "< Previous Sentence >";
  if (p.first < 0) return "< Previous Item >";
  std::string line;
  for (int i = p.first; i < p.first + p.count && i < g_sentence.count; ++i) {
    std::string word = std::string(g_sentence.text_of(i)).substr(0, 39);
    // The token's own capitals as far as the tokeniser kept them.
    const Token& t = g_sentence.tokens[std::size_t(i)];
    if (t.caseForm == kAllCaps)
      for (char& c : word) c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
    else if ((t.caseForm == kCapitalised || t.caseForm == kHyphenCaps) && !word.empty() && word[0] >= 'a' && word[0] <= 'z')
      word[0] = char(word[0] - 32);
    std::replace(word.begin(), word.end(), '~', '-');
    if (!line.empty()) line += ' ';
    line += word;
  }
  return line.substr(0, 100);
}

bool compute_problem_context(int first, int count) {
  g_advice.longContext = false;
  int from = 0, to = 0, lastFrom = 0, lastTo = 0;
  if (first >= 0 && !TokenCells(first, from, to)) {
    g_advice.longContext = true;
    first = -2;
  }
  if (first < 0) {
    g_advice.contextFrom = g_advice.contextTo = std::max(0, g_ring.count - 1 - g_ring.pushedCount);
    return !g_advice.longContext;
  }
  if (!TokenCells(first + count - 1, lastFrom, lastTo)) lastTo = to;
  g_advice.contextFrom = from;
  g_advice.contextTo = std::max(to, lastTo);
  return true;
}

void set_advice_buttons(TkWin d) {
  bool running = Running() && g_driver.pending;
  bool writing = g_shell.writingAllowed;
  tk_set_control_text(d, kNext, running || g_shell.checkState != 1 ? "&Next Problem" : "&Quit Check");
  bool selected = g_advice.selected >= 0;
  tk_enable_control(d, kReplace, running && writing && selected);
  tk_enable_control(d, kReplaceNext, running && writing && selected);
  tk_enable_control(d, kIgnoreClass, running);
  tk_enable_control(d, kHelp, running);
  tk_enable_control(d, kMarkButton, running && writing);
  tk_enable_control(d, kEdit, running && writing);
  bool spelling = g_driver.problem.spelling;
  tk_show_control(d, kLearnWord, spelling);
  tk_show_control(d, kIgnorePhrase, !spelling);
  tk_enable_control(d, spelling ? kLearnWord : kIgnorePhrase, running && g_driver.problem.phraseTest);
}

void fill_advice_dialog(TkWin d) {
  g_advice.selected = -1;
  SendDlgItemMessage(d, kList, LB_RESETCONTENT, 0, 0);
  bool any = false;
  if (g_shell.checkState == 1 || !g_driver.pending) {
    SetText(d, kStatusLine, load_message(5760));
    SetText(d, kAdvice, "");
    SetText(d, kContext, "");
  } else {
    const ProblemRecord& p = g_driver.problem;
    char status[80];
    std::snprintf(status, sizeof status, "Rule Class: %s", g_dict.classes[std::size_t(p.ruleClass)].name.c_str());
    SetText(d, kStatusLine, status);
    SetText(d, kContext, show_context_line().substr(0, 58));
    SetText(d, kAdvice, p.advice);
    std::vector<std::string> all = Replacements();
    for (const std::string& r : all) {
      SendDlgItemMessage(d, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r.c_str()));
      any = true;
    }
    // The only replacement is the one chosen: nothing to choose between.
    if (all.size() == 1) {
      SendDlgItemMessage(d, kList, LB_SETCURSEL, 0, 0);
      g_advice.selected = 0;
    }
    char percent[40];
    std::snprintf(percent, sizeof percent, "      %d%% checked   ", percent_read());
    tk_set_title(d, ("Grammar Checking" + std::string(percent)).c_str());
  }
  for (int id : {kList, kOr, kReplace, kReplaceNext}) tk_show_control(d, id, any);
  set_advice_buttons(d);
}

void show_problem() {
  if (!compute_problem_context(g_driver.problem.first, g_driver.problem.count) && g_advice.longContext)
    show_messages(5761, 5762);
  // The check window shows the line the problem starts on, the problem
  // highlighted and the caret at its start.
  layout_context_lines(false, 0);
  g_display.top = 0;
  g_editor.selectionShown = false;
  g_advice.highlight = false;
  int at = -1;
  for (int n = 0; n < int(g_display.lines.size()); ++n) {
    const ContextLine& line = g_display.lines[std::size_t(n)];
    if (g_advice.contextFrom >= line.first && g_advice.contextFrom < line.first + line.cells) {
      at = n;
      break;
    }
  }
  if (at >= 0) {
    scroll_context(kScrollToLine, at - g_display.fit / 2);
    g_editor.caret = g_advice.contextFrom;
    g_advice.highlight = true;
  } else if (g_display.tooMany) {
    show_message("Sorry - Too many lines for the editor.  Error will not be displayed.");
  }
  g_display.changed = true;
  if (g_shell.check) tk_invalidate(g_shell.check);
  if (g_shell.parts) tk_invalidate(g_shell.parts);
  update_clipboard_window();
}

bool replace_problem_text(const std::string& replacement) {
  const ProblemRecord& p = g_driver.problem;
  if (replacement.empty() || !g_shell.writingAllowed || p.first < 0) return false;
  int from = 0, to = 0, lastFrom = 0, lastTo = 0;
  if (!TokenCells(p.first, from, to) || !TokenCells(p.first + p.count - 1, lastFrom, lastTo)) return false;
  to = std::max(to, lastTo);
  std::int64_t place = g_driver.at[std::size_t(p.first)];
  std::int64_t before = g_ring.flushedCells + g_ring.count;
  bool revision = g_prefs.prefs.wp.revisionProtocol != 0;
  // The shown cells of the problem go (kept as deleted under the revision
  // protocol); codes among them stay.
  int k = from;
  for (int end = to; k < end;) {
    RingCell& c = g_ring.cells[std::size_t(ring_index(k))];
    if (c.flags & kHidden) {
      ++k;
      continue;
    }
    if (revision) {
      c.flags |= kDeleted | kHidden;
      ++k;
      continue;
    }
    for (int j = k; j + 1 < g_ring.count; ++j)
      g_ring.cells[std::size_t(ring_index(j))] = g_ring.cells[std::size_t(ring_index(j + 1))];
    --g_ring.count;
    --end;
    to = end;
  }
  if (!insert_text(replacement, from)) return false;
  MoveTokens(place, g_ring.flushedCells + g_ring.count - before);
  g_advice.textChanged = true;
  g_display.changed = true;
  if (g_shell.check) tk_invalidate(g_shell.check);
  return true;
}

void resume_check() {
  set_status(3);
  run_check(kCheckInteractive);
  if (g_driver.pending) show_problem();
}

void place_advice_dialog(TkWin d) {
  if (!d || !g_shell.check) return;
  RECT dialog, check;
  GetWindowRect(d, &dialog);
  GetWindowRect(g_shell.check, &check);
  int w = dialog.right - dialog.left, h = dialog.bottom - dialog.top;
  int row = std::max(0, cell_place(g_advice.contextFrom).line - g_display.top);
  POINT line = {0, row * g_grid.rowHeight};
  ClientToScreen(g_shell.check, &line);
  // At the check window's right, below the problem's line: under the
  // check window, so that no line of the context is hidden, or, when the
  // screen has no room there, two rows below the line; above the line
  // when there is none below it. Always wholly on the screen.
  int x = check.right - w;
  int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  int y = check.bottom;
  if (y + h > screenHeight) y = line.y + 2 * g_grid.rowHeight;
  if (y + h > screenHeight) y = line.y - g_grid.rowHeight - h;
  x = std::clamp(x, 0, std::max(0, screenWidth - w));
  y = std::clamp(y, 0, std::max(0, screenHeight - h));
  SetWindowPos(d, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

// 1 with the next problem shown, 0 when the check reached its end: the
// dialog is then left.
int NextProblem(TkWin d) {
  if (g_shell.checkState != 1) resume_check();
  if (g_shell.checkState == 1 && !g_driver.pending) {
    set_status(6);
    refresh_menus();
    g_advice.dialog = 0;
    return 0;
  }
  fill_advice_dialog(d);
  return 1;
}

int Handler(TkWin d, int control) {
  switch (control) {
    case 0: {
      g_advice.dialog = d;
      for (int id : {kList, kOr, kReplace, kReplaceNext}) tk_show_control(d, id, false);
      // The first problem, when the check has not begun.
      int r = 1;
      if (!g_advice.started) {
        g_advice.started = true;
        r = NextProblem(d);
        refresh_menus();
      }
      if (r) place_advice_dialog(d);
      return r;
    }
    case kNext:
      if (g_shell.checkState == 1) {
        g_advice.dialog = 0;
        return 0;
      }
      return NextProblem(d);
    case kList:
      g_advice.selected = int(SendDlgItemMessage(d, kList, LB_GETCURSEL, 0, 0));
      set_advice_buttons(d);
      return 1;
    case kReplace:
    case kReplaceNext: {
      int n = int(SendDlgItemMessage(d, kList, LB_GETCURSEL, 0, 0));
      std::vector<std::string> all = Replacements();
      if (n < 0) return 1;
      if (n >= int(all.size())) {
        char text[64];
        std::snprintf(text, sizeof text, "could not get replacement %d", n);
        show_message(text);
        return 1;
      }
      replace_problem_text(all[std::size_t(n)]);
      return control == kReplaceNext ? NextProblem(d) : 1;
    }
    case kMarkButton: {
      const ProblemRecord& p = g_driver.problem;
      std::vector<std::string> tokens;
      for (int i = std::max(p.first, 0); p.first >= 0 && i < p.first + p.count; ++i)
        tokens.emplace_back(g_sentence.text_of(i));
      write_error_report(tokens, g_dict.classes[std::size_t(p.ruleClass)].name, p.advice);
      // Mark writes the advice with the mark, whatever the marking runs do.
      std::uint8_t& include = g_prefs.prefs.options[kOptIncludeAdvice];
      std::uint8_t kept = include;
      include = 1;
      mark_driver_problem(p.first, p.advice);
      include = kept;
      ++g_totals.problemsMarked;
      return NextProblem(d);
    }
    case kIgnorePhrase:
      learn_ignored_phrase(g_driver.problem.first, g_driver.problem.count);
      return NextProblem(d);
    case kLearnWord: return NextProblem(d);
    case kIgnoreClass:
      g_driver.ignoredClasses[std::size_t(g_driver.problem.ruleClass)] = 1;
      return NextProblem(d);
    case kHelp: open_help(g_dict.classes[std::size_t(g_driver.problem.ruleClass)].name); return 1;
    case kEdit:
      if (!g_advice.editHinted) {
        g_advice.editHinted = true;
        show_message(load_message(5763));
      }
      if (g_shell.check) SetFocus(g_shell.check);
      return 1;
    case IDCANCEL:
      g_advice.dialog = 0;
      if (g_shell.checkState != 1) stop_check();
      return 0;
    default: return 1;
  }
}

}  // namespace

void open_advice_dialog() {
  if (g_advice.dialog) return;
  g_advice.started = false;
  g_advice.editHinted = false;
  g_advice.textChanged = false;
  g_advice.dialog = tk_dialog_modeless(kAdviceDialog, Handler);
  // A dialog that ran a check without problems to its end has closed
  // itself; only one that never opened is a failure.
  if (!g_advice.dialog && !g_advice.started) show_message(load_message(5764));
}

int advice_dialog_handler(TkWin dialog, int control) { return Handler(dialog, control); }
