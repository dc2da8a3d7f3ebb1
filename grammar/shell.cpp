// The checker's shell on the toolkit: start-up, the command line, the one
// event handler, the menu commands with their texts and states, the
// status strip, the questions before a document or the program ends, and
// quitting.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/dospath.h"
#include "platform/program.h"
#include "platform/resource.h"
#include "driver.h"
#include "grules.h"
#include "ruledict.h"
#include "sntw.h"
#include "stats.h"

// The one record of the shell's state, read and changed by the commands, the event handler and the
// drawing code. In checkState, -1 means there is no check result to show, 0 is tested for a check
// being worked in, and 1 means a check has ended. A window handle of 0 means that window is
// closed, so whoever closes a window must also zero its handle here.
ShellState Shell;
void reset_shell() { Shell = ShellState{}; }

namespace {

constexpr int kMenuBar = 9001, kAboutBox = 9050, kLoadingBox = 207, kInputBox = 9059;
constexpr int kHelpCommand = 5376;

// The message text itself serves as the printf format, so a message used here may hold one %s and
// no other conversion. The result is cut at 399 characters.
std::string Format1(int id, const std::string& arg) {
  std::string t = load_message(id);
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, t.c_str(), arg.c_str());
  return buffer;
}

// Both conditions are needed: stop_check clears checkWindowOpen but leaves checkState alone, so
// after it this is false even if checkState is still 0. Callers that need the answer must ask
// before they stop the check.
bool Paused() { return Shell.checkState == 0 && Shell.checkWindowOpen; }

// The status text of a number, blank when the table has none.
std::string QuietText(int id) {
  char buffer[256];
  return LoadString(ProgramInstance(), UINT(id), buffer, sizeof buffer) > 0 ? buffer : "";
}

// Redraws the whole task window whatever rectangle is asked for. The status strip comes last so
// that it lies over the start screen, and the window's drawing tools are put back at the end.
void DrawTask(const RECT&) {
  TkWin task = Shell.task;
  draw_start_screen(task);
  draw_color_setup_screen(task);
  TkTools t = tk_get_tools(task);
  TkTools strip = t;
  strip.brush = RGB(192, 192, 192);
  strip.back = strip.brush;
  tk_set_tools(task, strip);
  RECT s = Grid.status;
  RECT client = tk_client_rect(task);
  // The strip reaches the right edge of a window wider than the computed grid; with a strip ending
  // at 640 and a client area 800 wide it ends at 800.
  s.right = std::max<int>(s.right, client.right);
  tk_fill_rect(task, s);
  std::string text = QuietText(Shell.statusText);
  if (!text.empty()) tk_draw_text(task, Grid.columnWidth, s.top + 2, text.c_str());
  // While the check window is worked in: the typing mode, ten rows'
  // height left of the strip's right end.
  if (Shell.displayMode == 3) {
    const char* mode = Shell.overtype ? "<Over>" : "<Insert>";
    tk_draw_text(task, int(s.right) - 10 * Grid.rowHeight, s.top + 2, mode);
  }
  tk_set_tools(task, t);
}

// Runs the rest of the document without interaction.
void RunWithProgress(int status, int mode) {
  set_status(status);
  Shell.progress = build_window(kProgressWindow);
  tk_busy(true);
  // The hook is set just for this run and cleared before the window closes, so no later check
  // reports to a closed window. Shell.progress must already hold the handle, because the update
  // event finds the progress window by it.
  Driver.progress = show_progress;
  run_check(mode);
  Driver.progress = nullptr;
  tk_busy(false);
  tk_close_window(Shell.progress);
  Shell.progress = 0;
}

// Opens the selected document and clears its totals. A failure gives up the selection, so the next
// command asks for a document again; -3, a declined opening or a missing header, gets no message
// here.
bool OpenForCheck(bool write) {
  int r = open_document(write);
  if (r == 0) {
    reset_document_totals();
    return true;
  }
  if (r == -1) show_message(Format1(5011, Shell.inputName));
  if (r == -2) show_message(load_message(5012));
  Shell.documentSelected = false;
  // An output name with a "$" in it is forgotten together with its flag; any other output name is
  // kept for the next attempt.
  if (Shell.outputName.find('$') != std::string::npos) {
    Shell.outputName.clear();
    Shell.outputNamed = false;
  }
  return false;
}

// Serves 770 (mark), 771 (mark with advice) and 772 (statistics), either from the start of a
// document or for the rest of a paused check.
void MarkOrStatistics(int id) {
  bool stats = id == 772;
  if (Paused()) {
    // A paused check already has its document open, so it is not opened again: the run goes on
    // from there and the totals gathered so far are kept.
    stop_check(false);
  } else {
    if (!Shell.documentSelected) select_document();
    // select_document returns nothing; a cancelled choice shows in documentSelected still being
    // false.
    if (!Shell.documentSelected) return;
    bool write = !stats && Shell.writingAllowed;
    if (!OpenForCheck(write)) return;
  }
  if (stats) {
    open_summary_outputs();
    RunWithProgress(13, kCheckStatistics);
    if (Preferences.prefs.options[kOptStatisticsSummary]) print_summary(CheckFiles.summary);
    close_summary_outputs();
    // Statistics only writes nothing: the input is closed as it is.
    if (!CheckFiles.output) finish_document();
  } else {
    const std::uint8_t* o = Preferences.prefs.options;
    if (o[kOptErrorsToSummary] || o[kOptStatisticsSummary]) open_summary_outputs();
    // The command decides the option, 771 setting it and 770 clearing it, and it must be in place
    // before the run starts. The value stays in the preferences afterwards.
    Preferences.prefs.options[kOptIncludeAdvice] = id == 771;
    RunWithProgress(12, kCheckMarking);
    if (o[kOptStatisticsSummary]) print_summary(CheckFiles.summary);
    // The check has ended: its summary is complete now, not at the exit.
    close_summary_outputs();
  }
  // Set before refresh_menus, which enables menu 1280 for state 1.
  Shell.checkState = 1;
  set_status(0);
  show_document_summary();
  refresh_menus();
}

// Moves the focus on by one window. With a check open it goes from the task window to the check
// window and then to the problem window. Otherwise it goes round the open windows: with the
// summary and the chart open, summary, chart, task, summary. The task window, set at start-up,
// keeps the list from being empty.
void NextWindow() {
  TkWin focus = tk_focus_window();
  if (Shell.check) {
    if (focus == Shell.task) tk_bring_to_front(Shell.check);
    else if (focus == Shell.check && Shell.problem) tk_bring_to_front(Shell.problem);
    return;
  }
  std::vector<TkWin> order;
  for (TkWin w : {Shell.summary, Shell.statistics, Shell.chart, Shell.categories, Shell.task})
    if (w) order.push_back(w);
  auto it = std::find(order.begin(), order.end(), focus);
  TkWin next = (it == order.end() || it + 1 == order.end()) ? order.front() : *(it + 1);
  tk_bring_to_front(next);
}

// Splits at blanks, with no quoting, and turns a to z into capitals, which the switch letters and
// path tests rely on. " -g  a.txt" gives "-G" and "A.TXT". Arguments after the ninth are dropped,
// and no argument is empty.
std::vector<std::string> SplitArguments(const std::string& tail) {
  std::vector<std::string> args;
  std::string line = tail;
  for (char& c : line)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  size_t at = 0;
  while (args.size() < 9) {
    at = line.find_first_not_of(' ', at);
    if (at == std::string::npos) break;
    size_t end = line.find(' ', at);
    args.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end;
  }
  return args;
}

bool HasPrfExtension(const std::string& name) {
  size_t slash = name.find_last_of("\\/:");
  size_t dot = name.rfind('.');
  // A dot before the last separator belongs to a directory: in "C:\A.PRF\DOC" the dot is at 4 and
  // the separator at 8, so the name has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string ext = name.substr(dot);
  for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
  return ext == ".PRF";
}

// A document or output name as the command line gives it: qualified
// before any change of directory, refused (never cut) when too long.
bool TakeName(const std::string& arg, std::string& out) {
  std::string full;
  // The length tested is that of the argument as typed: 79 characters pass and 80 are refused. On
  // refusal the caller's name keeps its old value.
  if (arg.size() > size_t(kNameMax) || DosFullPath(arg, full) != DOS_OK) {
    show_message(arg, load_message(5014));
    return false;
  }
  out = full;
  return true;
}

// A document given on the command line passes the tests of one chosen in
// the file dialog.
void TakeInput(const std::string& arg) {
  std::string name;
  if (!TakeName(arg, name)) return;
  bool writable = false;
  if (!check_document_file(name, writable)) {
    show_message(Format1(5011, name));
    return;
  }
  Shell.inputName = name;
  Shell.documentSelected = true;
  // A read-only document is still selected, but writing is switched off, and refresh_menus then
  // disables the commands that write.
  if (!writable) {
    show_message(Format1(5013, name));
    Shell.writingAllowed = false;
  }
}

}  // namespace

// Works in two passes: the switches and paths are read and the preferences loaded first, then this
// loop takes the documents and the start switch. Failure of the first pass alone gives false; a
// refused name or an unknown switch shows a message and the loop goes on.
bool parse_command_line(const std::string& tail) {
  std::vector<std::string> args = SplitArguments(tail);
  if (!read_switches_and_paths(int(args.size()), args.data()) || !load_preferences()) return false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a[0] == '/' || a[0] == '-') {
      // One character after the "-" or "/" decides, so "-GO" counts as G. A lone "-" gives 0 and
      // ends in the message for unknown switches.
      char letter = a.size() > 1 ? a[1] : 0;
      bool hasNext = i + 1 < args.size();
      switch (letter) {
        case 'G': Shell.startCheck = true; break;
        case 'I':
          // The next argument is consumed as the name whatever it looks like, even if it starts
          // with "-".
          if (hasNext) TakeInput(args[++i]);
          break;
        case 'O':
          if (hasNext && TakeName(args[++i], Shell.outputName)) Shell.outputNamed = true;
          break;
        case 'P':
          // The argument after P is skipped so that it is not taken for a document below.
          if (hasNext) ++i;
          break;
        case 'M':
        case 'R':
        case 'X': break;
        default: show_message(load_message(5002), a); break;
      }
    } else if (!HasPrfExtension(a)) {
      // A bare name ending in .PRF is passed over, since it is no document. When several documents
      // are given, the last one accepted stays selected.
      TakeInput(a);
    }
  }
  return true;
}

// Builds the whole session and returns 1, or 0 when the command line or the preferences fail. The
// order matters: state is reset before it is filled, names are qualified before the directory
// changes, and the dictionary is loaded before a check can start.
int init_checker() {
  reset_shell();
  Shell.task = tk_task_window();
  for (int id : {258, 521}) tk_menu_enable(id, false);
  for (int id : {257, 260, 262, 263, 519, 512, 768}) tk_menu_enable(id, true);
  tk_menu_enable(1280, false);
  compute_window_metrics();
  reset_check_files();
  reset_ring();
  reset_preferences();
  // Must come before the command line is parsed, because a read-only document given there turns it
  // off again.
  Shell.writingAllowed = true;
  if (!parse_command_line(tk_command_tail())) return 0;
  set_help_path(Preferences.checkerDir);
  read_comparison_standards();
  std::string dir = Preferences.checkerDir;
  if (!dir.empty()) {
    // A trailing separator is removed, but not from a drive's root: "C:\CHK\" becomes "C:\CHK",
    // while "C:\" has three characters and stays, as "C:" alone would mean the current directory
    // of that drive.
    std::string path = dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/') ? dir.substr(0, dir.size() - 1) : dir;
    // Changing directory under DOS does not change the drive, so the drive is set first. Drives
    // count from 0: "C" becomes "c", and less "a" gives 2.
    if (path.size() >= 2 && path[1] == ':') DosSetCurrentDrive((path[0] | 0x20) - 'a');
    if (DosChangeDirectory(path) != DOS_OK) show_message(Format1(5008, dir));
  }
  tk_set_title(Shell.task, "Syntelle");
  Shell.loading = tk_dialog_modeless(kLoadingBox, nullptr);
  if (!Shell.loading) show_message(load_message(5001));
  set_status(5);
  tk_busy(true);
  RuleDictionary.hooks.classTest = class_test;
  RuleDictionary.hooks.reparse = [] { parse_sentence(); };
  // The word list is tried after the header has loaded. On failure the dictionary's own message
  // number is shown and the program ends there, so nothing below runs without rules.
  if (!load_rule_header(Preferences.dictionaryName) || !load_word_list()) fatal_error(load_message(RuleDictionary.failure));
  load_function_words();
  tk_busy(false);
  tk_dialog_close(Shell.loading);
  Shell.loading = 0;
  Shell.checkState = -1;
  // A preference file the program was started with takes the place of the preferences loaded
  // earlier.
  if (const std::string& start = tk_startup_file(); !start.empty() && HasPrfExtension(start)) {
    std::string full;
    DosFullPath(start, full);
    if (DosFILE* f = DosFopen(full, "rb")) {
      // Read into a separate record, so a file that is refused partway leaves the current
      // preferences whole.
      PreferenceFile p{};
      if (read_preference_file(f, p) == 0) {
        Preferences.prefs = p;
        Preferences.prfName = full;
      }
      DosFclose(f);
    }
  }
  // If the document directory of the preferences cannot be entered, the current directory is put
  // in its place.
  if (Preferences.prefs.documentPath[0] && DosChangeDirectory(Preferences.prefs.documentPath) != DOS_OK) {
    std::string current;
    // At most 29 characters are accepted; with the added "\" and the closing zero that makes 31,
    // which fits the 32-byte field. A longer directory leaves the old path standing.
    if (DosGetCurrentDirectory(0, current) == DOS_OK && current.size() < 30) {
      if (current.back() != '\\') current += '\\';
      std::snprintf(Preferences.prefs.documentPath, sizeof Preferences.prefs.documentPath, "%s", current.c_str());
    }
  }
  set_ignore_block_class();
  // The whole task window: while the rule dictionary loaded, the start
  // screen was left out of its drawing.
  set_status(1, true);
  refresh_menus();
  // Last, since the check needs the rules, the preferences and the document directory set up
  // above. Without a document from the command line it asks for one.
  if (Shell.startCheck) start_interactive_check(Shell.writingAllowed);
  return 1;
}

void cleanup_checker() { close_rule_file(); }

// The mode also picks the text, 100 higher in the string table: mode 12 shows text 112. The redraw
// is forced at once so that the text is visible before a long run begins.
void set_status(int mode, bool whole) {
  Shell.displayMode = mode;
  Shell.statusText = mode + 100;
  tk_invalidate(Shell.task, whole ? nullptr : &Grid.status);
  tk_update_now(Shell.task);
}

void set_menu_hint(int id) {
  // Command 769 shows text 4769. An id of 0 brings back the text of the current mode, which the
  // hint leaves unchanged.
  Shell.statusText = id ? id + 4000 : Shell.displayMode + 100;
  tk_invalidate(Shell.task, &Grid.status);
  tk_update_now(Shell.task);
}

// Works out the texts and states set here from the shell's state alone, so it can be called at any
// time and must be called after a change to that state.
void refresh_menus() {
  bool paused = Paused();
  bool checkWindow = Shell.check != 0;
  bool writing = Shell.writingAllowed;
  tk_menu_set_text(769, "&Full Interactive");
  // The same three commands start a run or, in a paused check, finish it; the texts follow what
  // MarkOrStatistics will do.
  tk_menu_set_text(770, paused ? "Stop, &Mark Rest of Document" : "&Mark Only, No Advice");
  tk_menu_set_text(771, paused ? "Stop, Mark Rest of Document with &Advice" : "Mark Only, Add &Advice");
  tk_menu_set_text(772, paused ? "Stop, Show &Statistics Only" : "&Statistics Only");
  tk_menu_set_text(773, "Read &Only");
  tk_menu_enable(769, !checkWindow && writing);
  tk_menu_enable(773, !checkWindow);
  tk_menu_enable(775, !checkWindow && writing);
  tk_menu_enable(770, writing);
  tk_menu_enable(771, writing);
  tk_menu_enable(768, true);
  tk_menu_set_text(1281, Shell.summary ? "Hide &Document Summary" : "&Document Summary");
  tk_menu_set_text(1282, Shell.statistics ? "Hide Document &Statistics" : "Document &Statistics");
  tk_menu_set_text(1283, Shell.chart ? "Hide &Comparison Charts" : "&Comparison Charts");
  tk_menu_set_text(1284, Shell.categories ? "Hide Count C&ategories" : "Count C&ategories");
  tk_menu_enable(258, checkWindow);
  tk_menu_enable(260, writing && !checkWindow);
  tk_menu_enable(1029, !checkWindow);
  tk_menu_enable(1280, Shell.checkState == 1);
  const char* print = "Print";
  bool printable = true;
  // An open check window takes precedence over displayMode, so the command then prints the error
  // whichever mode was set last.
  if (checkWindow) print = "Print Error";
  else if (Shell.displayMode == 8) print = "Print Statistics";
  else if (Shell.displayMode == 11) print = "Print Summary";
  else if (Shell.displayMode == 9) print = "Print Chart";
  else printable = false;
  tk_menu_set_text(268, print);
  tk_menu_enable(268, printable);
  tk_menu_set_text(777, Shell.parts ? "Hide Parts of Speech" : "Show Parts of Speech");
  tk_menu_enable(777, checkWindow);
  refresh_clipboard_menus();
  refresh_undo_menu();
  tk_menu_redraw();
}

// Opens the document, the summary outputs and the check window, in that order, then hands over to
// the advice dialog. With writing false the document is opened for reading only. If no document is
// chosen, nothing changes.
void start_interactive_check(bool writing) {
  if (!Shell.documentSelected) select_document();
  if (!Shell.documentSelected) return;
  Shell.checkState = -1;
  if (!OpenForCheck(writing)) {
    refresh_menus();
    return;
  }
  open_summary_outputs();
  open_check_window();
  refresh_menus();
  // The check runs problem by problem from the advice dialog.
  reset_driver();
  Advice.dialog = 0;
  open_advice_dialog();
  refresh_menus();
}

// Closes the windows of a check and does nothing when none is open. The document stays open and
// checkState is left as it was, so finishing or abandoning the document is up to the caller. It
// ends in mode 0, so a caller wanting another status sets it afterwards.
void stop_check(bool keepProblem) {
  if (!Shell.check) return;
  tk_close_window(Shell.check);
  Shell.check = 0;
  Shell.checkWindowOpen = false;
  // With keepProblem, or in mode 19, the problem window and its handle are both left in place.
  if (!keepProblem && Shell.displayMode != 19) {
    tk_close_window(Shell.problem);
    Shell.problem = 0;
  }
  tk_close_window(Shell.parts);
  Shell.parts = 0;
  refresh_menus();
  // The start screen comes back whole: while the check window was open
  // the task window was drawn without it.
  set_status(0, true);
}

// Returns true when the caller may go on and false when the user cancelled. The summary outputs
// are closed in either case. It must run before stop_check, because it asks Paused whether part of
// the document is still unchecked.
bool confirm_save_document(bool withCancel, bool showSummary) {
  close_summary_outputs();
  if (!Shell.documentSelected || CheckFiles.finished || !CheckFiles.open || Shell.checkState == -1) return true;
  // Nothing was written, so there is nothing to ask: the document is simply finished.
  if (!Shell.writingAllowed || !CheckFiles.output) {
    finish_document();
    Shell.checkState = 1;
    return true;
  }
  std::string name = Shell.outputNamed ? base_name(Shell.outputName) : Shell.inputName;
  // The answers are 0 for yes, 1 for no and 2 for cancel; a negative one counts as cancel. Cancel
  // is offered when the caller wants it and the check is paused.
  int answer = tk_ask(Format1(5003, name).c_str(), withCancel && Paused());
  if (answer == 2 || answer < 0) return false;
  if (answer == 0) {
    // A yes in the middle of a check first runs the rest in statistics mode, not marking mode, and
    // then finishes the document.
    if (Paused()) RunWithProgress(13, kCheckStatistics);
    finish_document();
    set_status(0);
    Shell.checkState = 1;
    if (showSummary) show_document_summary();
  } else {
    abandon_document();
    Shell.checkState = -1;
  }
  return true;
}

// Returns false on cancel alone; a failed write is reported and the caller still goes on. A no
// clears the changed flag, so the same changes are not asked about again.
bool confirm_save_preferences() {
  if (!Preferences.changed) return true;
  int answer = tk_ask(Format1(5004, Preferences.prfName).c_str(), true);
  if (answer == 2 || answer < 0) return false;
  if (answer == 0 && !write_preference_file()) show_message(load_message(6408), Preferences.prfName);
  if (answer == 1) Preferences.changed = false;
  return true;
}

// Asks nothing: an unfinished document is abandoned, so the callers put their questions first.
void quit_checker() {
  if (CheckFiles.open && !CheckFiles.finished) abandon_document();
  tk_show_cursor();
  tk_quit(0);
}

void end_checker(int code) {
  if (CheckFiles.open && !CheckFiles.finished) abandon_document();
  // Buffered files are written out before the toolkit closes and the process exits.
  DosFlushAll();
  // A run nobody attended ends as the toolkit says, not with success.
  int status = tk_close();
  // A nonzero code wins over the toolkit's status. fatal_error passes 0 and so leaves the exit
  // status to the toolkit.
  std::exit(code ? code : status);
}

void fatal_error(std::string_view reason) {
  show_message(load_message(5009), reason);
  end_checker(0);
}

void do_menu_command(int id) {
  switch (id) {
    case 258:
      if (confirm_save_document(Paused(), true)) {
        stop_check(false);
        set_status(11);
      }
      break;
    case 268:
      if (!print_shown()) show_message(load_message(5005));
      break;
    case 269:
      // The document comes first, then the preferences; a cancel on either one keeps the program
      // running.
      if (confirm_save_document(Paused(), false) && confirm_save_preferences()) quit_checker();
      break;
    case 270: tk_about(); break;
    case 519: toggle_clipboard_window(); break;
    case 777:
      if (!Shell.check) break;
      if (Shell.parts) {
        tk_close_window(Shell.parts);
        Shell.parts = 0;
      } else if ((Shell.parts = build_window(kPartsWindow)) != 0) {
        tk_bring_to_front(Shell.parts);
      }
      break;
    case 521:
      Shell.overtype = !Shell.overtype;
      tk_menu_check(521, Shell.overtype);
      tk_invalidate(Shell.check);
      tk_invalidate(Shell.task, &Grid.status);
      break;
    case 769: start_interactive_check(Shell.writingAllowed); break;
    case 773: start_interactive_check(false); break;
    case 770:
    case 771:
    case 772: MarkOrStatistics(id); break;
    case 775:
      // Works on a document already selected and does not ask for one. Afterwards both names are
      // forgotten, so the next command starts with a new choice.
      if (!Shell.documentSelected || !OpenForCheck(true)) break;
      set_status(7);
      tk_busy(true);
      remove_advice();
      tk_busy(false);
      finish_document();
      Shell.inputName.clear();
      Shell.documentSelected = false;
      Shell.outputName.clear();
      Shell.outputNamed = false;
      set_status(0);
      Shell.checkState = -1;
      break;
    case 257: select_document(); break;
    case 260: choose_output_name(); break;
    case 262:
      // Loading replaces the preferences in memory, so changed ones are offered for saving first.
      if (!confirm_save_preferences()) break;
      tk_save_dir();
      load_preferences_dialog();
      tk_restore_dir();
      break;
    case 263:
      tk_save_dir();
      save_preferences_as();
      tk_restore_dir();
      break;
    case 1025:
    case 1026:
    case 1027:
    case 1028:
    case 1030: preference_dialog(id); break;
    case 1029:
      preference_dialog(id);
      Shell.displayMode = 0;
      if (!Shell.documentSelected) tk_invalidate(Shell.task);
      break;
    case 1281:
    case 1282:
    case 1283:
    case 1284:
    case 1286:
    case 1287:
    case 1289: statistics_command(id); break;
    default: break;  // the editor's commands come with it
  }
  refresh_menus();
}

// Gives each event to the statistics windows first and stops if they take it. The rest is sorted
// by kind and then by comparing the window with the handles in Shell. A closed window's handle is
// 0, which is why many tests also require the handle to be nonzero.
void main_event_handler(TkWin win, const TkEvent& e) {
  if (statistics_event(win, e)) return;
  switch (e.kind) {
    case TK_CHAR:
      // Keys reach the editor in a check that is being worked in and may write; mouse and
      // scrolling need no writing, so text can still be selected in a read-only check.
      if (win == Shell.check && Shell.checkState == 0 && Shell.writingAllowed) {
        // The toolkit's keys to the editor's.
        int key = e.ch;
        switch (e.ch) {
          case TK_KEY_LEFT: key = kKeyLeft; break;
          case TK_KEY_RIGHT: key = kKeyRight; break;
          case TK_KEY_HOME: key = kKeyHome; break;
          case TK_KEY_END: key = kKeyEnd; break;
          case TK_KEY_UP: key = kKeyUp; break;
          case TK_KEY_DOWN: key = kKeyDown; break;
          case TK_KEY_PRIOR: key = kKeyPageUp; break;
          case TK_KEY_NEXT: key = kKeyPageDown; break;
          case TK_KEY_INSERT: key = kKeyInsert; break;
          case TK_KEY_DELETE: key = kKeyDelete; break;
          default: break;
        }
        if (context_key(key, e.control)) tk_invalidate(win);
        if (key == kKeyInsert) tk_invalidate(Shell.task, &Grid.status);
        refresh_menus();
        break;
      }
      // Control-R arrives either as its control code, 18 for the eighteenth letter, or as the
      // letter in either case with the control flag.
      if (win != Shell.check && e.control && (e.ch == 18 || (e.ch | 0x20) == 'r')) {
        char text[128];
        std::snprintf(text, sizeof text, load_message(5018).c_str(), "1.0.", "12-5-90");
        show_message(text);
      }
      break;
    case TK_MOUSE_DOWN:
    case TK_MOUSE_MOVE:
    case TK_MOUSE_UP:
    case TK_MOUSE_DOUBLE:
      if (win == Shell.check && Shell.check && Shell.checkState == 0) {
        int kind = e.kind == TK_MOUSE_DOWN ? kMousePress
                   : e.kind == TK_MOUSE_MOVE ? kMouseMove
                   : e.kind == TK_MOUSE_UP   ? kMouseRelease
                                             : kMouseDouble;
        if (context_mouse(kind, e.point.x, e.point.y)) tk_invalidate(win);
        // The menus are refreshed when a button action ends, not on every movement.
        if (kind == kMouseRelease || kind == kMouseDouble) refresh_menus();
      }
      break;
    case TK_UPDATE:
      if (win == Shell.task) DrawTask(e.rect);
      else if (win == Shell.check && Shell.check) draw_check_screen(win, false);
      else if (win == Shell.parts && Shell.parts) draw_pos_window(win, false);
      else if (win == Shell.progress && Shell.progress) draw_progress(win);
      else if (win == Shell.clipboard && Shell.clipboard) draw_clipboard_window(win);
      break;
    case TK_VSCROLL:
      if (win == Shell.check && Shell.check && Shell.checkState == 0) {
        Editor.selectionShown = false;
        int kind = e.scroll == TK_SCROLL_LINE_UP     ? kScrollLineUp
                   : e.scroll == TK_SCROLL_LINE_DOWN ? kScrollLineDown
                   : e.scroll == TK_SCROLL_PAGE_UP   ? kScrollPageUp
                   : e.scroll == TK_SCROLL_PAGE_DOWN ? kScrollPageDown
                                                     : kScrollToLine;
        scroll_context(kind, e.pos);
        tk_invalidate(win);
        refresh_menus();
      }
      break;
    case TK_SIZE:
      if (win == Shell.check && Shell.check) {
        Display.changed = true;
        tk_invalidate(win);
      }
      break;
    case TK_FOCUS:
      if (!e.active) break;
      // The window gaining the focus sets the mode from which refresh_menus names the print
      // command: the summary gives 11 and so "Print Summary".
      if (win == Shell.check) Shell.displayMode = 6;
      else if (win == Shell.statistics) Shell.displayMode = 8;
      else if (win == Shell.summary) Shell.displayMode = 11;
      else if (win == Shell.chart) Shell.displayMode = 9;
      break;
    case TK_COMMAND:
      if (e.id == 1) {
        NextWindow();
        break;
      }
      if (Shell.check && e.id >= 513 && e.id <= 518) {
        if (e.id != 513) Shell.lastEdit = e.id;
        bool editing = Shell.checkState == 0 && Shell.writingAllowed;
        // The selection is deleted after the copy has succeeded, so a failed copy loses no text.
        // Copying alone, 516, works in a read-only check too.
        if (editing && e.id == 515 && copy_selection()) delete_selection();
        if (e.id == 516) copy_selection();
        if (editing && e.id == 517) paste_clipboard();
        tk_invalidate(Shell.check);
        refresh_menus();
        break;
      }
      do_menu_command(e.id);
      break;
    case TK_MENU_HINT: set_menu_hint(e.id); break;
    case TK_CLOSE:
      if (win == Shell.check || (win == Shell.problem && win)) {
        if (confirm_save_document(Paused(), true)) {
          stop_check(false);
          set_status(11);
        }
      } else if (win == Shell.task) {
        if (confirm_save_document(Paused(), false)) quit_checker();
      } else {
        tk_close_window(win);
        // The closed window's handle is zeroed wherever it is held, so the menus offer to show it
        // again and NextWindow leaves it out.
        for (TkWin* w : {&Shell.summary, &Shell.statistics, &Shell.chart, &Shell.categories, &Shell.parts,
                         &Shell.clipboard})
          if (*w == win) *w = 0;
      }
      refresh_menus();
      break;
    case TK_QUIT:
      // Without a query there is no one to ask, so the program quits at once and an unfinished
      // document is abandoned. With one, each path gives the toolkit an answer before it leaves.
      if (!e.query) {
        quit_checker();
        break;
      }
      // Cancel on either question keeps the check and its window.
      if (!confirm_save_document(Paused(), false)) {
        tk_answer_quit(false);
        break;
      }
      stop_check(false);
      if (!confirm_save_preferences()) {
        tk_answer_quit(false);
        break;
      }
      tk_answer_quit(true);
      quit_checker();
      break;
    default: break;
  }
}

// Hands the toolkit the resource numbers and the start-up, event, clean-up and help functions. The
// record is static, so the reference stays valid for the whole run.
const TkConfig& checker_config() {
  static const TkConfig config = {"Syntelle",   kMenuBar,           9001,        kAboutBox,
                                  kInputBox,    kHelpCommand,       init_checker, main_event_handler,
                                  cleanup_checker, open_help,       9054,        9056};
  return config;
}
