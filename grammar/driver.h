// The sentence driver: every check run over one sentence after another,
// the balance of brackets and quotation marks across sentences, the
// paragraph ends, the document totals, and the one report every problem
// goes through; and the check loop over a document, which a pending
// problem leaves and a resume re-enters.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xvt.h"
#include "tokens.h"

// What report_problem and every step that reports give back.
enum ReportResult : int { kReported = 0, kClassOff = 1, kSuspended = 2 };
enum CheckMode : int { kCheckInteractive, kCheckMarking, kCheckStatistics };

// The problem an interactive run stopped on.
struct ProblemRecord {
  int ruleClass = 0;
  int first = 0, count = 0;  // first -1 the paragraph above, -2 the previous sentence
  std::string advice, replacements;  // replacements tab-separated
  bool phraseTest = false;
  bool spelling = false;  // class 59 on one token
};

struct DriverState {
  int mode = kCheckMarking;
  bool showProblems = true;
  bool pending = false;  // a problem is shown: the run waits for the user
  ProblemRecord problem;
  std::array<std::uint8_t, 61> ignoredClasses{};  // switched off for this run only
  // The sentence.
  int words = 0, letters = 0, syllables = 0, complexWords = 0, verbs = 0;
  int firstWord = -1;
  bool firstHandled = false;
  bool parserMayHaveVerb = false;
  bool totalsTaken = false, balanceRunning = false;
  // The paragraph.
  int paragraphSentences = 0;
  bool listItem = false;
  // The balance across sentences.
  int parens = 0, braces = 0, brackets = 0;
  bool inQuote = false;
  int sinceBalance = 0;
  // The sentence being checked is the end of the text, which closes the
  // balance of the last paragraph.
  bool atTextEnd = false;
  // Where each token stands in the text read so far (cells since the
  // document's start), moved on by the marks put before it.
  std::array<std::int64_t, kMaxTokens + 1> at{};
  std::array<bool, kMaxTokens + 1> spaceBefore{}, alnumBefore{};
  std::array<int, kMaxTokens + 1> follow{};  // the character after it, -1 none yet
  // A pending problem's sentence is checked again from its start: the
  // records as they were then and the outcome of every report made since.
  std::vector<int> outcomes;
  int replayed = 0;
  bool replaying = false;
  int lastPercent = -1;
  // Called when the whole percentage read changes and with every problem
  // reported (tests and the check window take them).
  void (*progress)(int percent) = nullptr;
  void (*reported)(const ProblemRecord& problem) = nullptr;
};
extern DriverState Driver;
void reset_driver();

// text: the advice; cls negative: no ignored-phrase test; count negative:
// the range ends at first.
int report_problem(std::string_view text, int first, int count, int cls, std::string_view replacement = {});
int check_sentence(bool resume);
int check_mechanics(bool atParagraphEnd, bool firstOfParagraph);
int check_paragraph_end(bool sentenceMode);
int check_balance();
int count_bracket(int token, int delta);
int close_sentence(bool reportLong);
void count_word(int token);
bool space_follows(int token);
int check_word_case(int token);
int check_doubled(int token);
int check_comma_abbreviation(int token);
// Lower case (0), upper case (-1) or capitalised (1); empty past 19 letters.
std::string case_copy(std::string_view word, int mode);
void end_of_text_totals();
// Clears the balance and the paragraph, and gives the rule dictionary and
// the built-in checks their report.
void begin_document_check(int mode);
// Sentence after sentence to the end of the text (1), or until a problem
// waits for the user (0); a pending problem's sentence is resumed first.
int run_check(int mode);

// The mark and advice of a problem of the current sentence (first -1 or
// -2: at the current position); the tokens behind it move on.
void mark_driver_problem(int first, std::string_view advice);

// ---- Interactive checking (advice.cpp) -----------------------------------------
struct AdviceState {
  TkWin dialog = 0;
  bool started = false;      // the first problem was looked for
  bool editHinted = false;   // the Edit hint was shown this run
  bool textChanged = false;  // the text was changed since the last problem
  bool longContext = false;  // the problem's first token has left the ring
  int selected = -1;         // the replacement chosen in the list
  int contextFrom = 0, contextTo = 0;  // ring cells of the problem's context
  bool highlight = false;    // the check window highlights the problem
};
extern AdviceState Advice;
void reset_advice();
// The problem's tokens as written, or its place for a sentence-level one.
std::string show_context_line();
// False when the problem's first token has left the ring (the context is
// then the text before the current position).
bool compute_problem_context(int first, int count);
void set_advice_buttons(TkWin dialog);
void fill_advice_dialog(TkWin dialog);
void show_problem();
// The problem's shown text replaced in the ring; false when nothing was
// replaced.
bool replace_problem_text(const std::string& replacement);
void resume_check();
void open_advice_dialog();
// The advice dialog at the check window's right below the problem's line
// (above it without room below), wholly on the screen.
void place_advice_dialog(TkWin dialog);
int advice_dialog_handler(TkWin dialog, int control);

// ---- Check-window display and parts of speech (display.cpp) ----------------------
struct ContextLine {
  int first = 0, cells = 0;  // ring cells from the ring's start
  int shown = 0;             // characters it shows
  bool lineEnd = false;      // it ends with a visible line end
};
struct ColorScheme {
  COLORREF background, headings, text, highlight;
};
enum ScrollKind : int { kScrollLineUp, kScrollLineDown, kScrollPageUp, kScrollPageDown, kScrollToLine };
struct DisplayState {
  std::vector<ContextLine> lines;
  int top = 0;      // the first line shown
  int fit = 1;      // the lines the check window holds
  int width = 60;   // the context width in characters
  bool tooMany = false;  // the context needed more lines than kept
  bool changed = true;   // laid out again before the next drawing
  int progressDraws = 0;
  std::string printDate;
  int printTop = 0;  // where the next printed part starts on the page
};
extern DisplayState Display;
void reset_display();
void layout_context_lines(bool printing, int first);
// A context line as drawn: hidden cells left out, layout codes as blanks,
// a line end as the pilcrow.
std::string context_line_text(int line);
void draw_context(TkWin win, bool printing);
void draw_check_screen(TkWin win, bool printing);
// The selection inverted, or the problem's text when none is shown.
void draw_selection(TkWin win);
void scroll_context(int kind, int amount);
void draw_progress(TkWin win);
// The engine's progress: the progress window drawn again (called when
// the whole percentage changes).
void show_progress(int percent);
const ColorScheme& color_scheme_colors(int scheme);
std::string pos_tags_of_token(int token);
// The parts-of-speech window's rows: words and their tags in pairs.
std::vector<std::string> pos_rows();
void draw_pos_window(TkWin win, bool printing);
// The task window's start screen: two boxes, the word processor, the
// writing style, the preferences and the files of the check.
struct StatsPage;
StatsPage start_screen_page();
void draw_start_screen(TkWin win);
// The colour set-up screen of display mode 17: its three labels, each in
// the colour it names.
void draw_color_setup_screen(TkWin win);

// ---- Printing (print.cpp) -------------------------------------------------------------
// Print: what is shown, on one page of the default printer; false when the
// job could not be made or failed.
bool print_shown();

// ---- Context editor (editor.cpp) ---------------------------------------------------
enum EditKind : int { kEditInsert = 0, kEditOverwrite = 2, kEditDelete = 3, kEditTyping = 10, kEditBackspace = 11 };
enum EditorKey : int {
  kKeyBackspace = 8, kKeyTab = 9, kKeyEnter = 13, kKeyDelete = 127,
  kKeyInsert = 0x1000, kKeyLeft, kKeyRight, kKeyHome, kKeyEnd, kKeyUp, kKeyDown, kKeyPageUp, kKeyPageDown,
};
struct EditorState {
  int caret = 0;  // the ring cell the caret stands on
  int selectionStart = 0, selectionEnd = 0;
  bool selectionShown = false;
  bool dragging = false;  // the button is down in the check window
  int lastEdit = 0;       // kEditTyping or kEditBackspace after those keys
  std::string clipboardText;  // what the clipboard window shows
};
extern EditorState Editor;
void reset_editor();
enum MouseKind : int { kMousePress, kMouseMove, kMouseRelease, kMouseDouble };
// The ring cell under a point of the check window.
int context_cell_at(int x, int y);
// The word around a cell selected, the caret at its start.
void select_word_at(int cell);
bool context_mouse(int kind, int x, int y);
// Where a cell stands in the laid-out context: its line (the line after
// the last when the context ends in a line end) and its column.
struct CellPlace {
  int line = 0, column = 0;
};
CellPlace cell_place(int cell);
// The cell at a column of a line: the line's end when it is shorter.
int cell_at_column(int line, int column);
// The view scrolled so that the caret's line is shown.
void show_caret_line();
// The caret put where its cell is drawn in the check window.
void place_caret();
// The start of the next word (step 1) or of this or the previous one (-1).
int word_move(int cell, int step);
// Paragraph ends may not be inserted or deleted (the revision protocol,
// formats 320 and 45).
bool end_of_line_sensitive();
// The character that was at the cell, or -1 when the edit was refused.
int edit_cell(int kind, int cell, std::uint8_t ch);
// The cell the character went in at (before hidden cells), or -1.
int insert_context_char(int cell, std::uint8_t ch);
bool insert_paragraph_end(int cell);
bool delete_context_cell(int cell);
bool delete_selection();
std::string selection_text();
bool copy_selection();
// Inserts text as pasted: at most 512 bytes, up to a NUL, control bytes as
// blanks, line ends as paragraph ends where paragraphs may change.
bool paste_text(std::string_view text);
bool paste_clipboard();
// A key in the check window: a character (32-255), Backspace, Tab,
// Enter, Delete, or a movement key; false when refused.
bool context_key(int key, bool control);
// The Edit menu: Cut, Copy, Paste, the clipboard window's item, Overtype;
// and the Undo item's text.
void refresh_clipboard_menus();
void refresh_undo_menu();
// The clipboard's text as Paste reads it (the toolkit's own format first);
// false when the clipboard cannot be opened or holds no text.
bool read_clipboard_text(std::string& text);
// The clipboard window's lines: broken at CR, LF or CR LF, and at the
// first blank past the width.
std::vector<std::string> clipboard_lines(std::string_view text, int width);
// Show Clipboard: the clipboard window closed when open, else opened on
// the clipboard's text.
void toggle_clipboard_window();
void draw_clipboard_window(TkWin win);
// The clipboard window, when open, shows the clipboard's text again.
void update_clipboard_window();
