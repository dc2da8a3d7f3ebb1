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

AdviceState Advice;
void reset_advice() { Advice = AdviceState{}; }

namespace {

// Replace is 3: the toolkit gives a close request as 2.
enum AdviceControl : int {
  kNext = 1, kReplace = 3, kMarkButton = 4, kIgnorePhrase = 5, kHelp = 6, kReplaceNext = 7, kAdvice = 8, kContext = 9,
  kLearnWord = 13, kEdit = 15, kStatusLine = 16, kIgnoreClass = 18, kList = 19, kOr = 999,
};
constexpr int kAdviceDialog = 11747;

bool Running() { return Shell.checkState == 0; }

std::vector<std::string> Replacements() {
  std::vector<std::string> out;
  const std::string& all = Driver.problem.replacements;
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
  if (token < 0 || token >= Sentence.count) return false;
  std::int64_t at = Driver.at[std::size_t(token)] - Ring.flushedCells;
  if (Driver.at[std::size_t(token)] < 0 || at < 0 || at >= Ring.count) return false;
  from = int(at);
  int k = from, left = std::max<int>(1, Sentence.tokens[std::size_t(token)].length);
  while (k < Ring.count && left > 0) {
    if (!(Ring.cells[std::size_t(ring_index(k))].flags & kHidden)) --left;
    ++k;
  }
  to = k;
  return true;
}

// Moves the positions of the tokens behind a changed place by delta.
void MoveTokens(std::int64_t place, std::int64_t delta) {
  for (int i = 0; i < Sentence.count; ++i)
    if (Driver.at[std::size_t(i)] > place) Driver.at[std::size_t(i)] += delta;
}

}  // namespace

std::string show_context_line() {
  const ProblemRecord& p = Driver.problem;
  if (p.first == -1) return "< Above Paragraph >";
  if (p.first == -2) return "< Previous Sentence >";
  if (p.first < 0) return "< Previous Item >";
  std::string line;
  for (int i = p.first; i < p.first + p.count && i < Sentence.count; ++i) {
    std::string word = std::string(Sentence.text_of(i)).substr(0, 39);
    // The token's own capitals as far as the tokeniser kept them.
    const Token& t = Sentence.tokens[std::size_t(i)];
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
  Advice.longContext = false;
  int from = 0, to = 0, lastFrom = 0, lastTo = 0;
  if (first >= 0 && !TokenCells(first, from, to)) {
    Advice.longContext = true;
    first = -2;
  }
  if (first < 0) {
    Advice.contextFrom = Advice.contextTo = std::max(0, Ring.count - 1 - Ring.pushedCount);
    return !Advice.longContext;
  }
  if (!TokenCells(first + count - 1, lastFrom, lastTo)) lastTo = to;
  Advice.contextFrom = from;
  Advice.contextTo = std::max(to, lastTo);
  return true;
}

void set_advice_buttons(TkWin d) {
  bool running = Running() && Driver.pending;
  bool writing = Shell.writingAllowed;
  tk_set_control_text(d, kNext, running || Shell.checkState != 1 ? "&Next Problem" : "&Quit Check");
  bool selected = Advice.selected >= 0;
  tk_enable_control(d, kReplace, running && writing && selected);
  tk_enable_control(d, kReplaceNext, running && writing && selected);
  tk_enable_control(d, kIgnoreClass, running);
  tk_enable_control(d, kHelp, running);
  tk_enable_control(d, kMarkButton, running && writing);
  tk_enable_control(d, kEdit, running && writing);
  bool spelling = Driver.problem.spelling;
  tk_show_control(d, kLearnWord, spelling);
  tk_show_control(d, kIgnorePhrase, !spelling);
  tk_enable_control(d, spelling ? kLearnWord : kIgnorePhrase, running && Driver.problem.phraseTest);
}

void fill_advice_dialog(TkWin d) {
  Advice.selected = -1;
  SendDlgItemMessage(d, kList, LB_RESETCONTENT, 0, 0);
  bool any = false;
  if (Shell.checkState == 1 || !Driver.pending) {
    SetText(d, kStatusLine, load_message(5760));
    SetText(d, kAdvice, "");
    SetText(d, kContext, "");
  } else {
    const ProblemRecord& p = Driver.problem;
    char status[80];
    std::snprintf(status, sizeof status, "Rule Class: %s", RuleDictionary.classes[std::size_t(p.ruleClass)].name.c_str());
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
      Advice.selected = 0;
    }
    char percent[40];
    std::snprintf(percent, sizeof percent, "      %d%% checked   ", percent_read());
    tk_set_title(d, ("Grammar Checking" + std::string(percent)).c_str());
  }
  for (int id : {kList, kOr, kReplace, kReplaceNext}) tk_show_control(d, id, any);
  set_advice_buttons(d);
}

void show_problem() {
  if (!compute_problem_context(Driver.problem.first, Driver.problem.count) && Advice.longContext)
    show_messages(5761, 5762);
  // The check window shows the line the problem starts on, the problem
  // highlighted and the caret at its start.
  layout_context_lines(false, 0);
  Display.top = 0;
  Editor.selectionShown = false;
  Advice.highlight = false;
  int at = -1;
  for (int n = 0; n < int(Display.lines.size()); ++n) {
    const ContextLine& line = Display.lines[std::size_t(n)];
    if (Advice.contextFrom >= line.first && Advice.contextFrom < line.first + line.cells) {
      at = n;
      break;
    }
  }
  if (at >= 0) {
    scroll_context(kScrollToLine, at - Display.fit / 2);
    Editor.caret = Advice.contextFrom;
    Advice.highlight = true;
  } else if (Display.tooMany) {
    show_message("Sorry - Too many lines for the editor.  Error will not be displayed.");
  }
  Display.changed = true;
  if (Shell.check) tk_invalidate(Shell.check);
  if (Shell.parts) tk_invalidate(Shell.parts);
  update_clipboard_window();
}

bool replace_problem_text(const std::string& replacement) {
  const ProblemRecord& p = Driver.problem;
  if (replacement.empty() || !Shell.writingAllowed || p.first < 0) return false;
  int from = 0, to = 0, lastFrom = 0, lastTo = 0;
  if (!TokenCells(p.first, from, to) || !TokenCells(p.first + p.count - 1, lastFrom, lastTo)) return false;
  to = std::max(to, lastTo);
  std::int64_t place = Driver.at[std::size_t(p.first)];
  std::int64_t before = Ring.flushedCells + Ring.count;
  bool revision = Preferences.prefs.wp.revisionProtocol != 0;
  // The shown cells of the problem go (kept as deleted under the revision
  // protocol); codes among them stay.
  int k = from;
  for (int end = to; k < end;) {
    RingCell& c = Ring.cells[std::size_t(ring_index(k))];
    if (c.flags & kHidden) {
      ++k;
      continue;
    }
    if (revision) {
      c.flags |= kDeleted | kHidden;
      ++k;
      continue;
    }
    for (int j = k; j + 1 < Ring.count; ++j)
      Ring.cells[std::size_t(ring_index(j))] = Ring.cells[std::size_t(ring_index(j + 1))];
    --Ring.count;
    --end;
    to = end;
  }
  if (!insert_text(replacement, from)) return false;
  MoveTokens(place, Ring.flushedCells + Ring.count - before);
  Advice.textChanged = true;
  Display.changed = true;
  if (Shell.check) tk_invalidate(Shell.check);
  return true;
}

void resume_check() {
  set_status(3);
  run_check(kCheckInteractive);
  if (Driver.pending) show_problem();
}

void place_advice_dialog(TkWin d) {
  if (!d || !Shell.check) return;
  RECT dialog, check;
  GetWindowRect(d, &dialog);
  GetWindowRect(Shell.check, &check);
  int w = dialog.right - dialog.left, h = dialog.bottom - dialog.top;
  int row = std::max(0, cell_place(Advice.contextFrom).line - Display.top);
  POINT line = {0, row * Grid.rowHeight};
  ClientToScreen(Shell.check, &line);
  // At the check window's right, below the problem's line: under the
  // check window, so that no line of the context is hidden, or, when the
  // screen has no room there, two rows below the line; above the line
  // when there is none below it. Always wholly on the screen.
  int x = check.right - w;
  int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  int y = check.bottom;
  if (y + h > screenHeight) y = line.y + 2 * Grid.rowHeight;
  if (y + h > screenHeight) y = line.y - Grid.rowHeight - h;
  x = std::clamp(x, 0, std::max(0, screenWidth - w));
  y = std::clamp(y, 0, std::max(0, screenHeight - h));
  SetWindowPos(d, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

// 1 with the next problem shown, 0 when the check reached its end: the
// dialog is then left.
int NextProblem(TkWin d) {
  if (Shell.checkState != 1) resume_check();
  if (Shell.checkState == 1 && !Driver.pending) {
    set_status(6);
    refresh_menus();
    Advice.dialog = 0;
    return 0;
  }
  fill_advice_dialog(d);
  return 1;
}

int Handler(TkWin d, int control) {
  switch (control) {
    case 0: {
      Advice.dialog = d;
      for (int id : {kList, kOr, kReplace, kReplaceNext}) tk_show_control(d, id, false);
      // The first problem, when the check has not begun.
      int r = 1;
      if (!Advice.started) {
        Advice.started = true;
        r = NextProblem(d);
        refresh_menus();
      }
      if (r) place_advice_dialog(d);
      return r;
    }
    case kNext:
      if (Shell.checkState == 1) {
        Advice.dialog = 0;
        return 0;
      }
      return NextProblem(d);
    case kList:
      Advice.selected = int(SendDlgItemMessage(d, kList, LB_GETCURSEL, 0, 0));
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
      const ProblemRecord& p = Driver.problem;
      std::vector<std::string> tokens;
      for (int i = std::max(p.first, 0); p.first >= 0 && i < p.first + p.count; ++i)
        tokens.emplace_back(Sentence.text_of(i));
      write_error_report(tokens, RuleDictionary.classes[std::size_t(p.ruleClass)].name, p.advice);
      // Mark writes the advice with the mark, whatever the marking runs do.
      std::uint8_t& include = Preferences.prefs.options[kOptIncludeAdvice];
      std::uint8_t kept = include;
      include = 1;
      mark_driver_problem(p.first, p.advice);
      include = kept;
      ++DocumentTotals.problemsMarked;
      return NextProblem(d);
    }
    case kIgnorePhrase:
      learn_ignored_phrase(Driver.problem.first, Driver.problem.count);
      return NextProblem(d);
    case kLearnWord: return NextProblem(d);
    case kIgnoreClass:
      Driver.ignoredClasses[std::size_t(Driver.problem.ruleClass)] = 1;
      return NextProblem(d);
    case kHelp: open_help(RuleDictionary.classes[std::size_t(Driver.problem.ruleClass)].name); return 1;
    case kEdit:
      if (!Advice.editHinted) {
        Advice.editHinted = true;
        show_message(load_message(5763));
      }
      if (Shell.check) SetFocus(Shell.check);
      return 1;
    case IDCANCEL:
      Advice.dialog = 0;
      if (Shell.checkState != 1) stop_check();
      return 0;
    default: return 1;
  }
}

}  // namespace

void open_advice_dialog() {
  if (Advice.dialog) return;
  Advice.started = false;
  Advice.editHinted = false;
  Advice.textChanged = false;
  Advice.dialog = tk_dialog_modeless(kAdviceDialog, Handler);
  // A dialog that ran a check without problems to its end has closed
  // itself; only one that never opened is a failure.
  if (!Advice.dialog && !Advice.started) show_message(load_message(5764));
}

int advice_dialog_handler(TkWin dialog, int control) { return Handler(dialog, control); }
