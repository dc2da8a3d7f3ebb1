// The grammar checker's shared records and the calls its units make of
// each other: the shell's state, the preference file, the text ring and
// the files of one check.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dosstream.h"
#include "platform/xvt.h"

// ---- Message, string, number and file helpers (helpers.cpp) ----------------
constexpr int kNameMax = 79;  // the checker's 80-byte name buffers
constexpr int kTemplateMax = 200;
std::string load_message(int base, int offset = 0);
std::string fill_template(std::string_view templ, std::string_view first, std::string_view second = {});
void show_message(std::string_view text, std::string_view second = {});
// Two string-table texts joined by a blank.
void show_messages(int first, int second);
bool ask_yes_no(std::string text);
bool ask_text(std::string_view prompt, std::string_view label, std::string& buffer, int length, bool lower);
// False (the path unchanged) when the result would pass kNameMax.
bool set_extension(std::string& path, std::string_view extension);
std::string number_text(long value);
// Bases 2 to 36; a negative base means signed. Empty for any other base.
std::string number_text_base(long value, int base);
std::uint16_t swap_bytes(std::uint16_t value);
bool needs_byte_swap();
std::uint16_t read_word_ordered(DosFILE* file, bool highFirst);
std::uint32_t read_long_ordered(DosFILE* file, bool highFirst);
std::uint16_t read_word_low_first(DosFILE* file);
std::uint32_t read_long_low_first(DosFILE* file);
std::uint16_t read_word_high_first(DosFILE* file);
std::uint32_t read_long_high_first(DosFILE* file);
std::uint16_t read_word(DosFILE* file);
std::uint32_t read_long(DosFILE* file);
// The name without its directory.
std::string base_name(std::string_view path);
// Shows "Syntelle unable to continue:" and the reason, abandons the open
// document and ends the program.
[[noreturn]] void fatal_error(std::string_view reason);

// ---- Preference file and paths (prefs.cpp) -----------------------------------
// The first 96 bytes of a word-processor record, byte for byte as the
// preference file and the word-processor data file hold them.
struct WordProcessorRecord {
  char name[35];
  std::uint8_t supported;
  std::uint8_t reserved36[16];
  std::uint8_t headerLength[2];
  std::uint8_t reserved54;
  std::uint8_t ctrlZEnds;
  std::uint8_t markByReplacing;
  std::uint8_t charMask;
  std::uint8_t reserved58;
  std::uint8_t paragraphCounts;
  std::uint8_t fixedCodeLength;
  std::uint8_t fixedCodesAtLineStart;
  char extension[4];
  char codeStrings[20];
  std::uint8_t revisionProtocol;
  std::uint8_t reserved87[7];
  std::uint8_t formatNumber[2];

  int header_length() const { return headerLength[0] | headerLength[1] << 8; }
  int format() const { return formatNumber[0] | formatNumber[1] << 8; }
  // The first code string (the code written around advice).
  std::string_view first_code() const;
};
static_assert(sizeof(WordProcessorRecord) == 96);
using CharacterClassTable = std::array<std::uint8_t, 256>;
constexpr int kWordProcessorDataRecord = 96 + 256;
constexpr int kPreferenceFileSize = 947;

enum OptionIndex : int {
  kOptCapitalizedProper = 0,
  kOptLeadingPunctuation = 1,
  kOptCountHeadings = 2,
  kOptNotIncomplete = 3,
  kOptMoreFalse = 4,
  kOptStatisticsSummary = 5,
  kOptIgnoreBlock = 6,
  kOptIncludeAdvice = 7,
  kOptLongSentence = 8,
  kOptMarkingChar = 9,
  kOptPrintErrors = 10,
  kOptQuotedLiteral = 11,
  kOptSemicolonBreak = 12,
  kOptShortSentence = 13,
  kOptDosNames = 15,
  kOptSlowVideo = 16,
  kOptErrorsToSummary = 17,
  kOptNoParagraphs = 18,
  kOptWritingStyle = 19,
};
struct OptionRecord {
  const char* label;
  std::uint8_t kind;
  std::uint8_t builtIn;
};
extern const std::array<OptionRecord, 22> kOptionTable;

struct PreferenceFile {
  char idMessage[32];
  char spellingDir[32];
  char documentPath[32];
  std::uint8_t kept170[16];
  std::uint8_t colorScheme;
  std::uint8_t block187[91];
  std::uint8_t options[22];
  std::uint8_t further[24];
  std::uint8_t ruleClasses[61];
  std::uint8_t dictionaries[10];
  std::uint8_t standards[200];
  WordProcessorRecord wp;
  CharacterClassTable classes;
};

struct PreferenceState {
  std::string checkerDir;   // ends in "\", "/" or ":"
  std::string dictionaryName, helpName, dataName;
  std::string prfName;      // the current preference file
  bool prfFromSwitch = false;
  PreferenceFile prefs{};
  bool changed = false;     // something changed in this session
  bool styleChanged = false;
  char edition = 0;         // the rule dictionary's edition letter
};
extern PreferenceState Preferences;
void reset_preferences();

// argv of the checker's own command line (upper case, at most 9).
bool read_switches_and_paths(int argc, const std::string* argv);
bool load_preferences();
// 0 read, else the message id that refused it (6404 version, 6407 seek).
int read_preference_file(DosFILE* file, PreferenceFile& out);
bool write_preference_file();
bool write_word_processor_data();
bool load_word_processor(int n);
int count_word_processor_records(const std::string& dataName);
void apply_writing_style(int style);
void set_rule_classes_for_style(const int* off, int count);
const char* writing_style_name();
// The scheme 5, 6 or 7 (anything else counts as 6).
int color_scheme();

// The names of the rule classes and dictionaries, as the rule
// dictionary gives them (prefdlg.cpp holds the record).
struct RuleNameState {
  std::array<std::string, 61> classes;
  std::array<std::string, 10> dictionaries;
};
extern RuleNameState RuleNames;
void reset_rule_names();

// ---- Windows and memory (windows.cpp) ------------------------------------------
struct GridState {
  int rowHeight = 1, columnWidth = 1;
  int lineHeight = 1, wideWidth = 1;
  RECT screen{};  // the screen area, at most 640 by 480
  bool lowResolution = false;
  int rows = 1;
  RECT problemText{}, counters{}, status{}, documentPath{}, wordProcessor{}, inputDocument{}, outputDocument{};
};
extern GridState Grid;
void compute_grid(const RECT& screenRect, int alphabetWidth, const TkTextMetrics& metrics, int wWidth);
// The status strip of the task window whose client area this is.
RECT status_strip(const RECT& client);
void compute_window_metrics();
int context_width(int columns);
enum WindowType : int { kCheckWindow, kPartsWindow, kProgressWindow, kClipboardWindow, kDocumentWindow };
TkWin build_window(int type, const char* documentTitle = nullptr);
RECT check_area();
RECT problem_area();
void open_check_window();
void* alloc_small(std::size_t size);

// ---- Document processing (document.cpp) -----------------------------------------
constexpr int kRingSize = 1536;
enum CellFlag : std::uint8_t {
  kHidden = 0x01,
  kJoined = 0x02,
  kSubstitute = 0x04,
  kLineEnd = 0x08,
  kInserted = 0x20,
  kDeleted = 0x40,
};
struct RingCell {
  std::uint8_t flags;
  std::uint8_t ch;
};
struct TextRing {
  std::array<RingCell, kRingSize + 2> cells{};
  int start = 0, end = 0;
  int count = 0;  // cells in the ring
  int parking = kRingSize;
  std::uint32_t written = 0;
  std::int64_t flushedCells = 0;  // cells that have left the ring, substitutes too
  std::int64_t inputPosition = 0, inputLimit = 10'000'000, inputSize = 1;
  int endState = 0;  // 0 reading, 1 end of text, 26 a ^Z ended it, -1 end of file
  std::uint8_t endByte = 26;  // the byte of the ^Z class that ended it
  std::array<int, 32> pushed{};
  int pushedCount = 0;
  std::int64_t lengthFieldOffset = -1;  // the header's length field (class 36)
};
extern TextRing Ring;
void reset_ring();

struct CheckFilesState {
  DosFILE* input = nullptr;
  DosFILE* output = nullptr;
  DosFILE* summary = nullptr;
  DosFILE* printer = nullptr;
  std::string inputName, outputName, backupName, tempName, summaryName;
  bool backupMode = false;
  bool outputCreated = false;  // by this check: abandoning deletes it
  bool open = false;
  bool finished = false;
  bool writing = false;
};
extern CheckFilesState CheckFiles;
void reset_check_files();

// 0 ok, -1 input not found, -2 refused or failed, -3 declined or no header.
int open_document(bool write);
int finish_document();
// Writes what follows the checked text: the format's ^Z padding and length
// field, then every byte left of the input.
void copy_document_tail();
void abandon_document();
int next_checked_char();
void push_back_char(int c);
void flush_ring(int n);
// Appends a cell at the end (the reader); a full ring first writes out 256.
void append_cell(std::uint8_t flags, std::uint8_t ch);
// Ring index of the cell k places after the start.
int ring_index(int k);
bool insert_cell(std::uint8_t ch, int position, bool hidden);
bool insert_text(const std::string& text, int position);
// The cells insert_text makes of a text.
int text_cells(std::string_view text);
// Makes room for n cells and lays the ring out from cell 0 for the
// context shown with a problem; true when cells were written out.
bool prepare_context(int n);
void give_back_parked();
void mark_problem(int position, std::string_view advice);
int percent_read();
// Reads the whole document through the ring, leaving out the advice
// blocks the checker wrote.
void remove_advice();
// A problem in the summary file and on the printer, as the options ask:
// the context (the tokens given, or with none the text before the
// current position), the rule class's name and the advice.
void write_error_report(std::span<const std::string> tokens, std::string_view className, std::string_view advice);
bool open_summary_outputs();
void close_summary_outputs();
// Reads the rest of the text through the ring, as a check that finds
// nothing; the checking engine takes its place.
void read_through_document();
// Checks a document name the way choosing one does: it must open; false
// for writing when it cannot be written.
bool check_document_file(const std::string& name, bool& writable);
// The same file: the same qualified name in either case, or another
// spelling of it or a link to it.
bool same_file(const std::string& a, const std::string& b);

// ---- Document reader (doctok.cpp) ---------------------------------------------
int read_text_char();
int read_raw_byte();
void push_back_byte(int b);
void set_ignore_block_class();
void reset_reader();
// Bytes read but not yet in the ring, then the rest of the file (-1 at its end).
int take_rest_byte();

// ---- Preference dialogs and file selection (prefdlg.cpp) ------------------------
// The dialogs of the commands 1025 to 1030.
void preference_dialog(int command);
void select_document();
void choose_output_name();
void load_preferences_dialog();
void save_preferences_as();
// 8.3 checks of a typed name; a name with a character no DOS name has is
// cleared.
bool check_dos_name(std::string& name);
// The record of snt.Wps that holds a word-processor format.
int word_processor_position(int format);
// An empty path keeps the old one; false (with the message) when refused.
bool set_document_path(const std::string& path);

// ---- Help viewer (vhelp.cpp) ------------------------------------------------------
constexpr int kHelpNameMax = 40;    // an index entry's name field
constexpr int kHelpLineMax = 78;    // a text line of the file
constexpr int kHelpShownMax = 160;  // a line with its tabs expanded
struct HelpTopicEntry {
  std::uint32_t offset;
  std::string name;  // without its "#" or "^"
};
// The header and the topics of the index, in index order.
struct HelpIndex {
  std::uint32_t indexOffset = 0;
  std::uint32_t entries = 0;  // the header's count less 2, never below 0
  std::vector<HelpTopicEntry> topics;
};
// False when the header cannot be read; the index stops at an offset of
// 0, at its count or at the end of the file.
bool read_help_index(DosFILE* file, HelpIndex& out);
// The topic a name asks for (trailing ".", ">" and blanks dropped; case
// and leading blanks ignored; either may be a prefix of the other); -1.
int find_help_topic(const HelpIndex& index, std::string_view name);
// A topic's lines as shown ("+" a blank line, tabs expanded, "@" ends);
// false when its text cannot be positioned.
bool read_help_text(DosFILE* file, std::uint32_t offset, std::vector<std::string>& lines);
struct HelpState {
  std::string path;
  int failures = 0;       // opens that failed; the second on says so
  bool headerRead = false;
  int position = 0;       // the current topic
  int topicCount = 0;     // as the last text shown found them
  std::string topic;      // the current topic's name
  TkWin topicsDialog = 0, textDialog = 0;
  bool nextItem = false;  // a dialog's "help on the next item" is served
  bool byName = false;    // the text dialog looks its topic up by name
  int lastSelection = -1; // the topic list's selection last seen
  bool topicsFailed = false;  // the topic list said why it closed
};
extern HelpState Help;
void reset_help();
void set_help_path(const std::string& checkerDir);
// The topic list for an empty name, else the text of the topic named.
void open_help(std::string_view topic);

// ---- Checker shell (shell.cpp) ------------------------------------------------------
struct ShellState {
  std::string inputName;
  bool documentSelected = false;
  std::string outputName;
  bool outputNamed = false;
  int checkState = -1;
  bool writingAllowed = true;
  int displayMode = 0;
  int statusText = 0;
  bool startCheck = false;  // -G
  bool checkWindowOpen = false;
  TkWin task = 0, check = 0, problem = 0, parts = 0, clipboard = 0, progress = 0, summary = 0, statistics = 0,
        chart = 0, categories = 0, loading = 0;
  bool overtype = false;
  int lastEdit = 0;
  std::string savedDir;
};
extern ShellState Shell;
void reset_shell();

int init_checker();
void main_event_handler(TkWin win, const TkEvent& event);
void cleanup_checker();
void open_help();
bool parse_command_line(const std::string& tail);
void do_menu_command(int id);
void refresh_menus();
void set_status(int mode, bool whole = false);
void set_menu_hint(int id);
void start_interactive_check(bool writing);
void stop_check(bool keepProblem = false);
bool confirm_save_document(bool withCancel, bool showSummary);
bool confirm_save_preferences();
void quit_checker();
// Ends the program now: an unfinished output is abandoned, a finished one kept.
[[noreturn]] void end_checker(int code);
const TkConfig& checker_config();
