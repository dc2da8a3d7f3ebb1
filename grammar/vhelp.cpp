// The checker's help viewer: the reader of the help file (its header,
// index and topic texts), the lookup of a topic by name or position, the
// Help Topics list and the Help Text dialog with Next and Prev.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/resource.h"
#include "platform/window.h"
#include "sntw.h"

// Reads topics out of a help file and shows them in a topic list and a text dialog, which share
// the one Help record. Asking by name sets topic and byName before the text dialog runs; the list
// stores a position and runs the same dialog. FillHelp reopens the file and rereads the index at
// each fill, so it checks the position against the file as it is then.
HelpState Help;
void reset_help() { Help = HelpState{}; }

namespace {

constexpr int kTopicsDialog = 9057, kTextDialog = 9058;
constexpr int kList = 4, kHelpButton = 1, kNext = 5, kPrev = 6;
// Texts without a string-table number of their own.
constexpr int kCantShowTopics = 5515, kCantShowText = 5516, kIllegalName = 5517, kCantOpen = 5518,
              kPleaseLocate = 5519, kCantConvertDir = 5520;

// Builds the value from its lowest byte up: 10 27 00 00 gives 0x2710, or 10000. Bytes past the end
// count as 0 and set ended, which is not cleared here, so a caller can read several values and
// test once.
std::uint32_t Long(DosFILE* f, bool& ended) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    int c = DosFgetc(f);
    if (c == DOS_EOF) ended = true;
    v |= std::uint32_t(c == DOS_EOF ? 0 : c) << (8 * i);
  }
  return v;
}

// One line of the file, at most max bytes; what is longer is the next
// line. False at the end of the file with nothing read.
bool ReadLine(DosFILE* f, std::string& line, size_t max) {
  line.clear();
  int c = DOS_EOF;
  while (line.size() < max && (c = DosFgetc(f)) != DOS_EOF && c != '\n') line += char(c);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // A blank line stops at '\n' and so counts as read; a last line without a line end stops at
  // DOS_EOF but has text, so it counts too.
  return c != DOS_EOF || !line.empty();
}

// Tab stops lie every 8 columns: in "ab\tc" the tab adds 6 blanks and c lands in column 8, counted
// from 0. A tab can overshoot kHelpShownMax, so the result is cut back to it.
std::string ExpandTabs(const std::string& raw) {
  std::string out;
  for (char c : raw) {
    if (c == '\t')
      out.append(8 - out.size() % 8, ' ');
    else
      out += c;
    if (out.size() >= size_t(kHelpShownMax)) {
      out.resize(kHelpShownMax);
      break;
    }
  }
  return out;
}

std::string WithoutLeadingBlanks(std::string_view s) {
  size_t a = s.find_first_not_of(' ');
  return a == std::string_view::npos ? std::string() : std::string(s.substr(a));
}

// std::tolower takes only unsigned char values or EOF, and a plain char above 0x7F can be
// negative.
int Lower(char c) { return std::tolower(static_cast<unsigned char>(c)); }

// Opens the help file, asking the user where it is when it is missing;
// nullptr when the user gives up.
DosFILE* OpenHelpFile() {
  for (;;) {
    if (DosFILE* f = DosFopen(Help.path, "rb")) return f;
    // The count lasts from call to call until reset_help, so the first failure goes straight to
    // the file question and later ones show the message first.
    if (++Help.failures >= 2) show_message(load_message(kCantOpen), "\"" + Help.path + "\"");
    TkFileChoice choice{Preferences.checkerDir, "hlp", "snt.hlp"};
    std::string prompt = load_message(kPleaseLocate);
    if (tk_open_file(choice, prompt.c_str()) != 2) return nullptr;
    std::string chosen = choice.dir + choice.name;
    // An unusable name leaves Help.path alone, so the loop tries the old path again and, if that
    // still fails, asks once more.
    if (choice.name.empty() || chosen.size() > size_t(kNameMax)) {
      char text[kTemplateMax];
      std::snprintf(text, sizeof text, load_message(kIllegalName).c_str(), chosen.c_str());
      show_message(text);
      continue;
    }
    Help.path = chosen;
    Help.headerRead = false;
  }
}

bool ReadIndex(HelpIndex& index) {
  DosFILE* f = OpenHelpFile();
  if (!f) return false;
  bool ok = read_help_index(f, index);
  DosFclose(f);
  if (ok) Help.headerRead = true;
  return ok;
}

bool AddLine(TkWin dlg, const std::string& text) {
  LRESULT r = SendDlgItemMessage(dlg, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  return r != LB_ERR && r != LB_ERRSPACE;
}

// Fills the text dialog with the current topic: by name when asked so,
// else the topic at the current position. False closes the dialog.
bool FillHelp(TkWin dlg) {
  HelpIndex index;
  DosFILE* f = DosFopen(Help.path, "rb");
  if (!f) {
    show_message(load_message(5507), Help.path);
    return false;
  }
  if (!read_help_index(f, index)) {
    DosFclose(f);
    show_message(load_message(5507), Help.path);
    return false;
  }
  int at = Help.byName ? find_help_topic(index, Help.topic) : Help.position;
  // Catches both the -1 of a name not found and a position the reread index no longer has.
  if (at < 0 || at >= int(index.topics.size())) {
    DosFclose(f);
    show_message(load_message(5509), Help.topic);
    return false;
  }
  // From here on the position rules, so Next and Prev are not sent back to the name first asked
  // for.
  Help.byName = false;
  Help.position = at;
  Help.topicCount = int(index.topics.size());
  std::vector<std::string> lines;
  bool positioned = read_help_text(f, index.topics[size_t(at)].offset, lines);
  DosFclose(f);
  if (!positioned) {
    show_message(load_message(5514));
    return false;
  }
  Help.topic = index.topics[size_t(at)].name;
  tk_set_title(dlg, WithoutLeadingBlanks(Help.topic).c_str());
  SendDlgItemMessage(dlg, kList, LB_RESETCONTENT, 0, 0);
  for (const std::string& line : lines)
    if (!AddLine(dlg, line)) {
      show_message(load_message(kCantShowText));
      return false;
    }
  tk_enable_control(dlg, kNext, at + 1 < int(index.topics.size()));
  tk_enable_control(dlg, kPrev, at > 0);
  return true;
}

int TextCallback(TkWin dlg, int id) {
  switch (id) {
    case 0:
      Help.textDialog = dlg;
      return FillHelp(dlg) ? 1 : 0;
    case kNext:
    case kPrev: {
      // The buttons are enabled only inside the topics; a stray one ends
      // the dialog rather than the program.
      int to = Help.position + (id == kNext ? 1 : -1);
      if (to < 0 || to >= Help.topicCount) {
        show_message(load_message(kCantShowText));
        return 0;
      }
      Help.position = to;
      return FillHelp(dlg) ? 1 : 0;
    }
    case IDOK:
    case IDCANCEL: return 0;
    default: return 1;
  }
}

void ShowText() {
  int r = tk_dialog(kTextDialog, TextCallback);
  Help.textDialog = 0;
  if (r < 0) show_message(load_message(kCantShowText));
}

bool FillTopics(TkWin dlg) {
  HelpIndex index;
  if (!ReadIndex(index)) return false;
  SendDlgItemMessage(dlg, kList, LB_RESETCONTENT, 0, 0);
  for (const HelpTopicEntry& t : index.topics)
    if (!AddLine(dlg, t.name)) {
      show_message(load_message(kCantShowTopics));
      return false;
    }
  int selected = Help.position < int(index.topics.size()) ? Help.position : 0;
  if (!index.topics.empty()) SendDlgItemMessage(dlg, kList, LB_SETCURSEL, WPARAM(selected), 0);
  // Primed with the row just selected, so that a first word from the list on that row already
  // opens it.
  Help.lastSelection = index.topics.empty() ? -1 : selected;
  tk_enable_control(dlg, kHelpButton, !index.topics.empty());
  return true;
}

int TopicsCallback(TkWin dlg, int id) {
  switch (id) {
    case 0:
      Help.topicsDialog = dlg;
      if (FillTopics(dlg)) return 1;
      // Keeps open_help from adding its own message when the filling failed.
      Help.topicsFailed = true;
      return 0;
    case kList:
    case kHelpButton: {
      int selected = int(SendDlgItemMessage(dlg, kList, LB_GETCURSEL, 0, 0));
      tk_enable_control(dlg, kHelpButton, selected >= 0);
      // The list tells of a change of selection only, so a second word
      // from it on the same selection is the double click.
      bool open = id == kHelpButton || selected == Help.lastSelection;
      Help.lastSelection = selected;
      if (open && selected >= 0) {
        Help.position = selected;
        Help.byName = false;
        ShowText();
      }
      return 1;
    }
    case IDCANCEL:
      Help.topicsDialog = 0;
      return 0;
    default: return 1;
  }
}

}  // namespace

bool read_help_index(DosFILE* f, HelpIndex& out) {
  out = HelpIndex{};
  if (DosFseek(f, 0, 0) != 0) return false;
  bool ended = false;
  out.indexOffset = Long(f, ended);
  std::uint32_t stored = Long(f, ended);
  if (ended) return false;
  // A stored count below 2 would wrap round in unsigned arithmetic; 10 gives 8 entries.
  out.entries = stored < 2 ? 0 : stored - 2;
  // Larger offsets would turn negative where long has 32 bits.
  if (out.indexOffset > 0x7FFFFFFFu || DosFseek(f, long(out.indexOffset), 0) != 0) return false;
  for (std::uint32_t i = 0; i < out.entries; ++i) {
    bool short_ = false;
    std::uint32_t offset = Long(f, short_);
    char name[kHelpNameMax + 1] = {};
    size_t got = DosFread(name, 1, kHelpNameMax, f);
    // A cut-off entry or a zero offset ends the index without failing it: the topics read so far
    // stand.
    if (short_ || got < size_t(kHelpNameMax) || offset == 0) break;
    std::string n(name, strnlen(name, kHelpNameMax));
    if (!n.empty() && n.back() == '\n') n.pop_back();
    // Only marked names become topics, with the mark dropped, so positions count topics, not file
    // entries: of "#A", "B" and "^C", C is at 1.
    if (!n.empty() && (n[0] == '#' || n[0] == '^')) out.topics.push_back({offset, n.substr(1)});
  }
  return true;
}

// Compares over the length of the shorter name, ignoring case, so either may be the start of the
// other: "comma.>" is trimmed to "comma" and finds "Commas". The first match in index order wins,
// so a name with nothing left after trimming finds topic 0 when there is one.
int find_help_topic(const HelpIndex& index, std::string_view name) {
  size_t end = name.find_last_not_of(".> ");
  std::string want = WithoutLeadingBlanks(end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1));
  for (size_t i = 0; i < index.topics.size(); ++i) {
    std::string have = WithoutLeadingBlanks(index.topics[i].name);
    size_t n = std::min(want.size(), have.size());
    size_t k = 0;
    while (k < n && Lower(want[k]) == Lower(have[k])) ++k;
    if (k == n) return int(i);
  }
  return -1;
}

// False means only that the offset could not be reached; a topic that ends at once gives true with
// no lines.
bool read_help_text(DosFILE* f, std::uint32_t offset, std::vector<std::string>& lines) {
  lines.clear();
  if (offset > 0x7FFFFFFFu || DosFseek(f, long(offset), 0) != 0) return false;
  std::string line;
  if (!ReadLine(f, line, kHelpLineMax)) return true;  // the number line
  while (ReadLine(f, line, kHelpLineMax)) {
    if (!line.empty() && line[0] == '@') break;
    if (!line.empty() && line[0] == '+') line[0] = ' ';
    lines.push_back(ExpandTabs(line));
  }
  return true;
}

void set_help_path(const std::string& checkerDir) {
  reset_help();
  std::string dir;
  if (!checkerDir.empty() && !tk_dir_to_path(checkerDir, dir)) {
    show_message(load_message(kCantConvertDir));
    dir = checkerDir;
  }
  Help.path = dir + "snt.hlp";
}

void open_help(std::string_view topic) {
  if (Help.path.empty()) Help.path = Preferences.helpName;
  HelpIndex index;
  // FillHelp opens the file without asking, so a missing one is asked for here, before any dialog
  // is up.
  if (!ReadIndex(index)) return;
  if (!topic.empty()) {
    Help.topic = std::string(topic);
    Help.byName = true;
    ShowText();
    return;
  }
  if (Help.topicsDialog && IsWindow(Help.topicsDialog)) {
    tk_bring_to_front(Help.topicsDialog);
    return;
  }
  Help.topicsFailed = false;
  Help.topicsDialog = tk_dialog_modeless(kTopicsDialog, TopicsCallback);
  if (!Help.topicsDialog && !Help.topicsFailed) show_message(load_message(kCantShowTopics));
}

void open_help() { open_help(std::string_view()); }
