// The help viewer: the help file's reader and lookup on crafted files, the
// shipped help file, and the topic list and topic text dialogs headless.
#include <filesystem>
#include <functional>

#include "checker_fixture.h"
#include "ruledict.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/window.h"

namespace {

std::string Long(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[size_t(i)] = char(v >> (8 * i));
  return s;
}

// A help file: each topic's index name and its text after the number line.
std::string HelpFile(const std::vector<std::pair<std::string, std::string>>& topics, int storedCount = -1) {
  std::string body;
  std::vector<std::uint32_t> at;
  for (size_t i = 0; i < topics.size(); ++i) {
    at.push_back(std::uint32_t(8 + body.size()));
    body += std::to_string(i + 1) + "\n" + topics[i].second;
  }
  int count = storedCount >= 0 ? storedCount : int(topics.size()) + 2;
  std::string out = Long(std::uint32_t(8 + body.size())) + Long(std::uint32_t(count)) + body;
  for (size_t i = 0; i <= topics.size(); ++i) {
    std::string entry(44, '\0');
    if (i < topics.size()) {
      entry.replace(0, 4, Long(at[i]));
      entry.replace(4, std::min<size_t>(topics[i].first.size(), 40), topics[i].first.substr(0, 40));
    }
    out += entry;
  }
  return out;
}

std::vector<std::string> ListLines(HWND dlg) {
  std::vector<std::string> lines;
  int n = int(SendDlgItemMessage(dlg, 4, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[256] = {};
    SendDlgItemMessage(dlg, 4, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    lines.push_back(text);
  }
  return lines;
}

std::string Title(HWND dlg) {
  char text[128] = {};
  GetWindowText(dlg, text, sizeof text);
  return text;
}

class HelpTest : public Checker {
 protected:
  // Reads a crafted help file with the viewer's reader.
  bool Read(const std::string& bytes, HelpIndex& index) {
    Put(C("SNT/T.HLP"), bytes);
    DosFILE* f = DosFopen("C:\\SNT\\T.HLP", "rb");
    if (!f) return false;
    bool ok = read_help_index(f, index);
    DosFclose(f);
    return ok;
  }
  std::vector<std::string> Text(const std::string& bytes, int topic) {
    HelpIndex index;
    std::vector<std::string> lines;
    if (Read(bytes, index) && topic < int(index.topics.size())) {
      DosFILE* f = DosFopen("C:\\SNT\\T.HLP", "rb");
      EXPECT_TRUE(read_help_text(f, index.topics[size_t(topic)].offset, lines));
      DosFclose(f);
    }
    return lines;
  }
  // Steps run one a tick while the help text dialog is open.
  static inline std::deque<std::function<void(HWND)>> steps;
  static void Step(HWND, UINT, UINT, DWORD) {
    HWND dlg = Help.textDialog;
    if (!dlg || steps.empty()) return;
    auto step = steps.front();
    steps.pop_front();
    step(dlg);
  }
  void WithText(std::deque<std::function<void(HWND)>> script) {
    steps = std::move(script);
    stepTimer_ = SetTimer(0, 0, 5, Step);
  }
  void TearDown() override {
    if (stepTimer_) KillTimer(0, stepTimer_);
    steps.clear();
    Checker::TearDown();
  }
  static void Press(HWND dlg, int id) { PostMessage(dlg, WM_COMMAND, WPARAM(id), MAKELPARAM(0, BN_CLICKED)); }
  UINT stepTimer_ = 0;
};

TEST_F(HelpTest, TheReaderTakesTopicsLinesAndTabsAndStopsAtTheEndMarks) {
  std::string file = HelpFile({{"#First", "one\n+\n+x\nab\tcd\n\tx\n@\nafter the end\n"},
                               {"other", "a note, no topic\n"},
                               {"^Second\n", "two\n@\n"}});
  HelpIndex index;
  ASSERT_TRUE(Read(file, index));
  ASSERT_EQ(index.topics.size(), 2u) << "only names beginning with # or ^ are topics";
  EXPECT_EQ(index.topics[0].name, "First");
  EXPECT_EQ(index.topics[1].name, "Second") << "a trailing line feed is dropped";
  EXPECT_EQ(Text(file, 0), (std::vector<std::string>{"one", " ", " x", "ab      cd", "        x"}));
  EXPECT_EQ(Text(file, 1), (std::vector<std::string>{"two"}));

  // A tab at column 3 goes on at column 9.
  EXPECT_EQ(Text(HelpFile({{"#T", "abc\tz\n"}}), 0)[0], "abc     z");
}

TEST_F(HelpTest, LyingCountsLongNamesAndLongLinesGiveASoundResult) {
  HelpIndex index;
  // A stored count of 0 or 1 is no topics at all.
  for (int stored : {0, 1}) {
    ASSERT_TRUE(Read(HelpFile({{"#One", "a\n"}}, stored), index));
    EXPECT_TRUE(index.topics.empty()) << stored;
  }
  // A count past the entries stops at the end entry and the file's end.
  ASSERT_TRUE(Read(HelpFile({{"#One", "a\n"}}, 100000), index));
  EXPECT_EQ(index.topics.size(), 1u);
  std::string noEnd = HelpFile({{"#One", "a\n"}}, 100000);
  noEnd.resize(noEnd.size() - 44);
  ASSERT_TRUE(Read(noEnd, index));
  EXPECT_EQ(index.topics.size(), 1u);
  // An index past the end holds nothing; a short header is no file.
  std::string far = HelpFile({{"#One", "a\n"}});
  far.replace(0, 4, Long(0x7FFFFFF0u));
  ASSERT_TRUE(Read(far, index));
  EXPECT_TRUE(index.topics.empty());
  EXPECT_FALSE(Read("abc", index));

  // A name that fills its 40 bytes ends there; a 200-character line is
  // shown as lines of 78 and the rest.
  std::string file = HelpFile({{"#" + std::string(45, 'n'), std::string(200, 'x') + "\n" + std::string(30, '\t') + "\n@\n"}});
  ASSERT_TRUE(Read(file, index));
  ASSERT_EQ(index.topics.size(), 1u);
  EXPECT_EQ(index.topics[0].name, std::string(39, 'n'));
  std::vector<std::string> lines = Text(file, 0);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], std::string(78, 'x'));
  EXPECT_EQ(lines[1], std::string(78, 'x'));
  EXPECT_EQ(lines[2], std::string(44, 'x'));
  EXPECT_EQ(lines[3].size(), size_t(kHelpShownMax)) << "thirty tabs are cut at the longest line shown";
}

TEST_F(HelpTest, ALookupIsAPrefixMatchBothWaysAndTheFirstInTheIndexWins) {
  HelpIndex index;
  ASSERT_TRUE(Read(HelpFile({{"#word processor", "a\n"},
                             {"# Standard Rules", "b\n"},
                             {"#Standard", "c\n"},
                             {"#Business", "d\n"}}),
                   index));
  struct {
    const char* name;
    int topic;
  } cases[] = {{"Word Processor.", 0}, {"word processor >", 0}, {"Word", 0},         {"Standard", 1},
               {"standard rules", 1},  {"  Standard Rules..", 1}, {"Business Rules", 3}, {"Spelling", -1}};
  for (const auto& c : cases) EXPECT_EQ(find_help_topic(index, c.name), c.topic) << c.name;
}

TEST_F(HelpTest, TheShippedHelpFileFindsEveryTopicByItsName) {
  std::filesystem::copy_file(std::filesystem::path(VLM_PROGRAM_DIR) / "snt.hlp", C("SNT/snt.hlp"));
  DosFILE* f = DosFopen("C:\\SNT\\snt.hlp", "rb");
  ASSERT_TRUE(f);
  HelpIndex index;
  ASSERT_TRUE(read_help_index(f, index));
  EXPECT_GT(index.topics.size(), 80u);
  for (size_t i = 0; i < index.topics.size(); ++i) {
    EXPECT_EQ(find_help_topic(index, index.topics[i].name), int(i)) << index.topics[i].name;
    std::vector<std::string> lines;
    EXPECT_TRUE(read_help_text(f, index.topics[i].offset, lines));
    EXPECT_FALSE(lines.empty()) << index.topics[i].name;
  }
  // The labels the dialogs ask about, each with its topic.
  for (const char* label : {"Business", "Standard", "Informal", "Proposal", "Grammatical", "Spelling",
                                   "Commonly Confused Words", "set default document path b"})
    EXPECT_GE(find_help_topic(index, label), 0) << label;
  for (const OptionRecord& o : kOptionTable)
    if (o.kind != 99) {
      EXPECT_GE(find_help_topic(index, o.label), 0) << o.label;
    }
  // Every class and dictionary name of the shipped rule dictionary finds
  // its own topic, or the one it shares with a shorter name it begins with.
  reset_rule_names();
  ASSERT_TRUE(load_rule_header("C:\\SNT\\snt.dic"));
  std::vector<std::string> names(RuleNames.classes.begin(), RuleNames.classes.end());
  names.insert(names.end(), RuleNames.dictionaries.begin(), RuleNames.dictionaries.end());
  for (const std::string& name : names) {
    ASSERT_FALSE(name.empty());
    int found = find_help_topic(index, name);
    ASSERT_GE(found, 0) << name;
    EXPECT_TRUE(name.starts_with(index.topics[size_t(found)].name)) << name << " finds " << index.topics[size_t(found)].name;
  }
  EXPECT_EQ(index.topics[size_t(find_help_topic(index, "Informal Words"))].name, "Informal");
  close_rule_file();
  reset_rule_names();
  DosFclose(f);
}

TEST_F(HelpTest, TheTopicListAndATopicsTextWithNextAndPrev) {
  Put(C("SNT/snt.hlp"), HelpFile({{"#Alpha", "first\n@\n"}, {"#Beta", "second\nline\n@\n"}, {"#Gamma", "third\n@\n"}}));
  ASSERT_TRUE(Start({}));
  Command(5376);
  HWND topics = Help.topicsDialog;
  ASSERT_TRUE(topics && IsWindow(topics));
  EXPECT_EQ(Title(topics), "Help Topics");
  EXPECT_EQ(ListLines(topics), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  // Help again brings the same list forward.
  Command(5376);
  EXPECT_EQ(Help.topicsDialog, topics);

  // The Help button opens the selected topic; Next, Prev, and a Next past
  // the last topic closes the text and keeps the program.
  std::vector<std::string> seen;
  WithText({[&](HWND d) { seen.push_back(Title(d) + ":" + ListLines(d)[0]); Press(d, 5); },
            [&](HWND d) {
              seen.push_back(Title(d) + ":" + ListLines(d)[0]);
              EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 5)));
              EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 6)));
              Press(d, 5);
            },
            [&](HWND d) {
              seen.push_back(Title(d) + ":" + ListLines(d)[0]);
              EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 5))) << "Gamma is the last";
              Press(d, 6);
            },
            [&](HWND d) {
              seen.push_back(Title(d));
              Press(d, 5);
              Press(d, 5);
            }});
  Press(topics, 1);
  tk_pump();
  EXPECT_EQ(seen, (std::vector<std::string>{"Alpha:first", "Beta:second", "Gamma:third", "Beta"}));
  EXPECT_EQ(Help.textDialog, 0) << "a Next past the last topic closes the text";
  EXPECT_TRUE(tk_running());
  EXPECT_TRUE(Shown("Can't show help text dialog."));

  // A topic asked for by name; one the file lacks says so.
  seen.clear();
  WithText({[&](HWND d) { seen.push_back(Title(d)); Press(d, 2); }});
  open_help("gamma.");
  open_help("Delta");
  EXPECT_EQ(seen, (std::vector<std::string>{"Gamma"}));
  EXPECT_TRUE(Shown("Sorry, help not available for Delta"));
}

TEST_F(HelpTest, AMissingHelpFileIsLookedForAndCancelGivesUp) {
  ASSERT_TRUE(Start({}));
  // The first failure asks where the file is; from the second on the
  // message says which file could not be opened.
  open_help();
  EXPECT_EQ(Help.topicsDialog, 0);
  EXPECT_FALSE(Shown("Can't open"));
  open_help("Alpha");
  EXPECT_TRUE(Shown("Can't open \"C:\\SNT\\snt.hlp\""));
  EXPECT_EQ(Help.textDialog, 0);
  EXPECT_TRUE(tk_running());

  // A file chosen in the locate dialog becomes the help file.
  Put(C("DOCS/MY.HLP"), HelpFile({{"#Alpha", "found\n@\n"}}));
  files = {"C:\\DOCS\\MY.HLP"};
  open_help();
  EXPECT_EQ(Help.path, "C:\\DOCS\\MY.HLP");
  ASSERT_TRUE(Help.topicsDialog);
  EXPECT_EQ(ListLines(Help.topicsDialog), (std::vector<std::string>{"Alpha"}));
}

}  // namespace
