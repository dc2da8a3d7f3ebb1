// The preference dialogs and the file choices, headless: each dialog
// driven by a script of steps, each file dialog and input box by the
// fixture's scripted answers.
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "checker_fixture.h"
#include "platform/controls.h"

namespace {

using Step = std::function<void(HWND)>;

// Looks through the top-level windows for a visible one that holds a control with id 0xFFFF. Tick
// uses the answer to hold its script back while a message box is in front of the dialog.
bool BoxVisible() {
  struct Find {
    static BOOL Box(HWND h, LPARAM lParam) {
      if (IsWindowVisible(h) && GetDlgItem(h, 0xFFFF)) {
        *reinterpret_cast<bool*>(lParam) = true;
        // FALSE ends the enumeration at the first match, TRUE goes on to the next window.
        return FALSE;
      }
      return TRUE;
    }
  };
  bool found = false;
  EnumWindows(Find::Box, reinterpret_cast<LPARAM>(&found));
  return found;
}

// The click is posted, not sent, so the step returns before the dialog acts on it. A step may
// therefore end with a click on OK or Cancel without the dialog closing underneath it.
void Click(HWND d, int id) { PostMessage(d, WM_COMMAND, WPARAM(id), 0); }
// A posted WM_COMMAND only tells the dialog about a click and does not flip the box, so the check
// mark is changed first and the command follows.
void Toggle(HWND d, int id) {
  CheckDlgButton(d, id, IsDlgButtonChecked(d, id) ? 0 : BST_CHECKED);
  Click(d, id);
}
// Clears the buttons from first to last except id, then posts the command so that the dialog sees
// the new choice.
void Radio(HWND d, int first, int last, int id) {
  CheckRadioButton(d, first, last, id);
  Click(d, id);
}
// Text beyond 127 characters is cut. The zeroed buffer gives an empty string when nothing is
// written to it.
std::string TextOf(HWND d, int id) {
  char text[128] = {};
  GetDlgItemText(d, id, text, sizeof text);
  return text;
}

// Drives a dialog from a timer while the command that opened it is still running. The steps wait
// in a queue, each tick takes at most one, and the message boxes a step causes are read back with
// Since or Said.
class PreferenceDialogs : public Checker {
 protected:
  // Runs the command while the steps, one a tick, work the dialog that
  // has the control (never while a message box is up).
  void Dialog(int command, int control, std::deque<Step> script) {
    // The control and the script are static because Tick is a plain callback that gets no object.
    control_ = control;
    steps_ = std::move(script);
    // The timer has to be set before the command is given, since the steps can only be used up
    // while that call is in progress.
    UINT timer = SetTimer(0, 0, 5, Tick);
    Command(command);
    KillTimer(0, timer);
    // Steps left over mean that the dialog closed before the script was through, or never showed.
    EXPECT_TRUE(steps_.empty()) << steps_.size() << " steps left";
    steps_.clear();
  }
  // The boxes since the last look, one a line.
  std::string Since() {
    // seen_ is the index of the first box not yet reported. It moves to the end here, so a second
    // call with no new box returns an empty string.
    std::string all;
    for (size_t i = seen_; i < boxes.size(); ++i) all += boxes[i] + "\n";
    seen_ = boxes.size();
    return all;
  }
  // Uses up the new boxes through Since, so two questions about the same box need one call of
  // Since and two searches.
  bool Said(const std::string& text) { return Since().find(text) != std::string::npos; }

 private:
  // A tick that finds a message box, a help window or no matching dialog takes nothing from the
  // queue, and the step waits for a later tick.
  static void Tick(HWND, UINT, UINT, DWORD) {
    if (steps_.empty() || BoxVisible() || Help.textDialog) return;
    struct Find {
      static BOOL Dialog(HWND h, LPARAM lParam) {
        // The dialog is known by being visible and having the control, so a script must name an id
        // that the other open windows lack.
        if (!IsWindowVisible(h) || !GetDlgItem(h, control_)) return TRUE;
        *reinterpret_cast<HWND*>(lParam) = h;
        return FALSE;
      }
    };
    HWND d = 0;
    EnumWindows(Find::Dialog, reinterpret_cast<LPARAM>(&d));
    if (!d) return;
    // The step is copied and taken off the queue before it runs. A tick arriving during the step
    // would then find the next one and not repeat this one.
    Step step = steps_.front();
    steps_.pop_front();
    step(d);
  }
  static inline int control_ = 0;
  static inline std::deque<Step> steps_;
  size_t seen_ = 0;
};

// A single run of the dialog goes through six refusals. Each refused OK leaves it open, and the
// note step after it stores the boxes that OK raised.
TEST_F(PreferenceDialogs, OptionsRefuseUnreasonableCharactersAndLengths) {
  ASSERT_TRUE(Start({"-P", PrfFor(0)}));
  // Style and marking character start at values other than 0, so that the zeros expected at the
  // end show a change.
  Preferences.prefs.options[kOptWritingStyle] = 1;
  Preferences.prefs.options[kOptMarkingChar] = '#';
  std::vector<std::string> said;
  // The inner lambda runs later, from the timer, so it copies the id and the pointer. The text
  // must outlive the dialog, as a literal does.
  auto set = [](int id, const char* text) { return [=](HWND d) { SetDlgItemText(d, id, text); }; };
  auto ok = [](HWND d) { Click(d, IDOK); };
  // what is a parameter and gone when the step runs, so it is copied, while said is shared by
  // reference with the test.
  auto note = [&](const char* what) { return [&, what](HWND) { said.push_back(std::string(what) + ": " + Since()); }; };
  // The fields are refused in turn: "a" is alphanumeric, "||" is two characters, 100 and 0 lie
  // outside 1 to 99, "3x" is not a number, and the short length is empty. With "|", 25 and 9 the
  // last OK goes through.
  Dialog(1025, 14,
         {[](HWND d) { EXPECT_EQ(TextOf(d, 4), "Capitalized words proper nouns"); EXPECT_EQ(TextOf(d, 16), "30"); },
          set(14, "a"), ok, note("a"),
          set(14, "||"), ok, note("||"),
          set(14, "|"), set(15, ""), set(16, "100"), ok, note("100"),
          set(16, "0"), ok, note("0"),
          set(16, "3x"), ok, note("3x"),
          set(16, "25"), set(17, ""), ok, note("short"),
          set(17, "9"), [](HWND d) { Toggle(d, 24); }, ok});
  // Asserted, because said[0] to said[5] are indexed below.
  ASSERT_EQ(said.size(), 6u);
  EXPECT_NE(said[0].find("not a reasonable character to use as an ignore block character.   Please re-enter"),
            std::string::npos) << said[0];
  EXPECT_NE(said[1].find("Please select only one non-alphanumeric character."), std::string::npos) << said[1];
  EXPECT_NE(said[2].find("Setting marking character to none."), std::string::npos) << said[2];
  // One OK raised both boxes of the third note, the one for the emptied marking character and the
  // one for the length 100.
  EXPECT_NE(said[2].find("Invalid entry for long sentence length.   Please enter a value between 1 and 99."),
            std::string::npos) << said[2];
  EXPECT_NE(said[3].find("Invalid entry for long sentence length."), std::string::npos) << said[3];
  EXPECT_NE(said[4].find("Invalid entry for long sentence length."), std::string::npos) << said[4];
  EXPECT_NE(said[5].find("Invalid entry for short sentence length."), std::string::npos) << said[5];
  const std::uint8_t* o = Preferences.prefs.options;
  EXPECT_EQ(o[kOptIgnoreBlock], '|');
  EXPECT_EQ(o[kOptMarkingChar], 0);
  EXPECT_EQ(o[kOptLongSentence], 25);
  EXPECT_EQ(o[kOptShortSentence], 9);
  EXPECT_EQ(o[kOptDosNames], 0) << "box 24 is option 15";
  EXPECT_EQ(o[kOptWritingStyle], 0) << "a changed length makes the style Custom";
  EXPECT_TRUE(Preferences.changed);

  // With no marking character set before, an empty field says nothing.
  Since();
  Dialog(1025, 14, {ok});
  EXPECT_FALSE(Said("Setting marking character to none."));
}

TEST_F(PreferenceDialogs, RuleClassesOfEditionANeverShowTheirThreeClasses) {
  ASSERT_TRUE(Start({"-P", PrfFor(0)}));
  Preferences.edition = 'A';
  Preferences.prefs.options[kOptWritingStyle] = 1;
  // The names are the rule dictionary's; one without a name shows its number.
  RuleNames.classes[20] = "Doubled Words";
  RuleNames.classes[21].clear();
  std::vector<std::string> shown;
  Dialog(1027, 104,
         {[&](HWND d) {
            EXPECT_EQ(TextOf(d, 104), "Grammatical Rule Class");
            Radio(d, 100, 102, 101);
          },
          [&](HWND d) {
            EXPECT_EQ(TextOf(d, 104), "Mechanical Rule Class");
            // Of the seventeen box ids only the visible ones are recorded, so the list proves both
            // which classes are offered and in what order.
            for (int box = 105; box <= 121; ++box)
              if (IsWindowVisible(GetDlgItem(d, box))) shown.push_back(TextOf(d, box));
            Toggle(d, 107);  // the third shown: class 20
          },
          [](HWND d) { Click(d, IDOK); }});
  EXPECT_EQ(shown, (std::vector<std::string>{"Quotes and Brackets", "Capitalization", "Doubled Words", "Class 21",
                                             "Punctuation Spacing", "Commas", "Hyphenation", "Number Style", "Numbers"}));
  // No step touches a box of these three, yet they are expected to be off after OK.
  for (int c : {23, 33, 38}) EXPECT_EQ(Preferences.prefs.ruleClasses[c], 0) << c;
  EXPECT_EQ(Preferences.prefs.ruleClasses[20], 0);
  // Switching a class by hand takes the preferences out of the named style 1, as a changed length
  // does in the options dialog.
  EXPECT_EQ(Preferences.prefs.options[kOptWritingStyle], 0);
  // RuleNames is global, and the names changed for classes 20 and 21 should not reach other tests.
  reset_rule_names();
}

TEST_F(PreferenceDialogs, StylesColorsAndHelpOnTheNextItem) {
  // The help file has to be in place because the last part of this test opens help on a topic.
  std::filesystem::copy_file(std::filesystem::path(VLM_PROGRAM_DIR) / "snt.hlp", C("SNT/snt.hlp"));
  ASSERT_TRUE(Start({"-P", PrfFor(0)}));
  // Proposal shows only with edition E; OK applies the style chosen.
  for (char edition : {char(0), 'E'}) {
    Preferences.edition = edition;
    bool proposal = false;
    // Button 10 also serves to find the dialog, which works in both passes because a hidden
    // control still exists; only its visibility depends on the edition.
    Dialog(1026, 10, {[&](HWND d) {
                        proposal = IsWindowVisible(GetDlgItem(d, 10));
                        Radio(d, 4, 10, 7);
                        Click(d, IDOK);
                      }});
    EXPECT_EQ(proposal, edition == 'E');
    // Button 7 is the fourth of the group that starts at 4, and styles count from 0: 7 - 4 = 3.
    EXPECT_EQ(Preferences.prefs.options[kOptWritingStyle], 3);
  }
  Preferences.edition = 'A';
  std::string title;
  Dialog(1030, 888, {[&](HWND d) {
                       title = TextOf(d, 888);
                       Radio(d, 5, 7, 7);
                       Click(d, IDOK);
                     }});
  EXPECT_EQ(title, "Screen Colours");
  // Unlike the style, the color scheme is kept as the id of the button itself, 7, and not as its
  // distance from 5.
  EXPECT_EQ(Preferences.prefs.colorScheme, 7);

  // "?" then a box: help on the box's topic, OK and Cancel back again.
  std::string topic;
  // Tick stands still while a help window is open, so a second timer has to close it or the script
  // would never go on.
  UINT closer = SetTimer(0, 0, 5, [](HWND, UINT, UINT, DWORD) {
    if (Help.textDialog) PostMessage(Help.textDialog, WM_COMMAND, IDCANCEL, 0);
  });
  bool greyed = false, back = false;
  // Button 23 turns on the help mode, in which the click on 25 asks for help. The third step runs
  // only once the closer has shut the help window.
  Dialog(1025, 14, {[](HWND d) { Click(d, 23); },
                    [&](HWND d) {
                      greyed = !IsWindowEnabled(GetDlgItem(d, IDOK)) && IsWindowVisible(GetDlgItem(d, 999));
                      Click(d, 25);
                    },
                    [&](HWND d) {
                      topic = Help.topic;
                      back = IsWindowEnabled(GetDlgItem(d, IDOK)) && !IsWindowVisible(GetDlgItem(d, 999));
                      Click(d, IDCANCEL);
                    }});
  KillTimer(0, closer);
  EXPECT_TRUE(greyed);
  EXPECT_TRUE(back);
  EXPECT_EQ(topic, "Generate statistics summary file");
}

TEST_F(PreferenceDialogs, TheDocumentPathIsCheckedAndDropsTheSelectedDocument) {
  Put(Doc("R.VLM"), "x");
  ASSERT_TRUE(Start({"-I", Doc("R.VLM"), "-P", PrfFor(0)}));
  // Without a selected document here, the check at the end that it was dropped would prove
  // nothing.
  ASSERT_TRUE(Shell.documentSelected);
  // Sets the path and presses OK in one step, which works because the posted click is handled
  // after the field is filled.
  auto path = [](const char* text) {
    return [=](HWND d) {
      SetDlgItemText(d, 8, text);
      Click(d, IDOK);
    };
  };
  std::vector<bool> said;
  // Said uses up the boxes of its own attempt, so a later note cannot match an earlier message.
  auto note = [&](const char* text) { return [&, text](HWND) { said.push_back(Said(text)); }; };
  Dialog(1029, 8,
         {path("DOCS"), note("Invalid path. You MUST include drive name! DOCS"),
          path("C:\\A_VERY_LONG_DIRECTORY_NAME_HERE"), note("Directory path too long."),
          path("C:\\NOWHERE"), note("Can't change directory to \"C:\\NOWHERE\\\"."),
          [](HWND d) {
            // The extension keeps three characters, so "TXTX" is stored as "TXT".
            SetDlgItemText(d, 7, "TXTX");
            SetDlgItemText(d, 8, "C:\\DOCS");
            Click(d, IDOK);
          }});
  EXPECT_EQ(said, (std::vector<bool>{true, true, true}));
  // The path is stored with a closing backslash that was not typed.
  EXPECT_STREQ(Preferences.prefs.documentPath, "C:\\DOCS\\");
  EXPECT_STREQ(Preferences.prefs.wp.extension, "TXT");
  EXPECT_FALSE(Shell.documentSelected);
  // The extension lies 62 bytes into the part that starts at 595, so bytes 657 to 659 of the file
  // are compared.
  EXPECT_EQ(std::string(Get(C("SNT/FORMAT.PRF")).substr(595 + 62, 3)), "TXT") << "the word-processor part is written";
}

// OK is refused with a message and the dialog stays open, so the same script can go on to ask for
// help and then cancel. The extension typed at the start must not survive the Cancel.
TEST_F(PreferenceDialogs, AWordProcessorNotSupportedKeepsTheDialogAndCancelPutsItBack) {
  std::filesystem::copy_file(std::filesystem::path(VLM_PROGRAM_DIR) / "snt.hlp", C("SNT/snt.hlp"));
  ASSERT_TRUE(Start({"-P", PrfFor(1)}));
  ASSERT_FALSE(Preferences.prefs.wp.supported);
  std::string name = Preferences.prefs.wp.name, help;
  UINT closer = SetTimer(0, 0, 5, [](HWND, UINT, UINT, DWORD) {
    if (Help.textDialog) PostMessage(Help.textDialog, WM_COMMAND, IDCANCEL, 0);
  });
  Dialog(1029, 8,
         {[](HWND d) {
            SetDlgItemText(d, 7, "ZZZ");
            Click(d, IDOK);
          },
          [](HWND d) { Click(d, 6); },
          [&](HWND d) {
            help = Help.topic;
            Click(d, IDCANCEL);
          }});
  KillTimer(0, closer);
  EXPECT_TRUE(Shown(name + " is not supported in this release."));
  EXPECT_EQ(help, "set default document path") << "the request names the sub-topic: set default document path b";
  EXPECT_EQ(std::string(Preferences.prefs.wp.name), name);
  EXPECT_NE(std::string(Preferences.prefs.wp.extension), "ZZZ");
}

TEST_F(PreferenceDialogs, ChoosingTheDocumentAndTheOutput) {
  Put(Doc("R.VLM"), "text");
  Put(Doc("LOCKED.VLM"), "text");
  chmod(Doc("LOCKED.VLM").c_str(), 0444);
  ASSERT_TRUE(Start({"-P", PrfFor(0)}));
  // 8.3 names: a long one and one with a blank are refused.
  struct {
    const char* name;
    bool ok;
    const char* kept;
  } names[] = {{"C:\\DOCS\\REPORT.VLM", true, "C:\\DOCS\\REPORT.VLM"},
               {"C:\\DOCS\\LONGERNAME.VLM", false, "C:\\DOCS\\LONGERNAME.VLM"},
               {"C:\\DOCS\\A B.VLM", false, ""}};
  for (const auto& n : names) {
    std::string name = n.name;
    // The check may change its argument, so it gets a copy. LONGERNAME has ten letters where eight
    // fit and comes back unchanged, while the name with a blank comes back empty.
    EXPECT_EQ(check_dos_name(name), n.ok) << n.name;
    EXPECT_EQ(name, n.kept) << n.name;
  }
  EXPECT_TRUE(Shown("has too many characters for a DOS file name"));
  EXPECT_TRUE(Shown("has an invalid character for a DOS file name"));

  // A missing file asks again; a read-only one is checked without writing.
  files = {"C:\\DOCS\\GONE.VLM", "C:\\DOCS\\LOCKED.VLM"};
  // One command uses both answers: GONE.VLM is not found, so it asks again and gets LOCKED.VLM.
  Command(257);
  EXPECT_TRUE(Shown("Could not find C:\\DOCS\\GONE.VLM"));
  EXPECT_TRUE(Shown("LOCKED.VLM is a read-only file."));
  EXPECT_EQ(Shell.inputName, "C:\\DOCS\\LOCKED.VLM");
  EXPECT_FALSE(Shell.writingAllowed);
  for (int id : {769, 770, 771, 260}) EXPECT_FALSE(tk_menu_enabled(id)) << id;

  files = {"C:\\DOCS\\R.VLM"};
  Command(257);
  // Choosing a writable document lifts the ban that LOCKED.VLM left behind.
  EXPECT_TRUE(Shell.writingAllowed);
  EXPECT_EQ(Shell.displayMode, 6);
  // The document by another spelling as the output is backup mode; the
  // document is not touched.
  std::filesystem::create_symlink("R.VLM", Doc("LINK.VLM"));
  // The first spelling differs by ".." and by letter case, the second is a symbolic link.
  // Comparing the names as text would miss both.
  for (const char* same : {"C:\\DOCS\\..\\DOCS\\r.vlm", "C:\\DOCS\\LINK.VLM"}) {
    // An output is set before each pass, so that its removal can be seen.
    Shell.outputName = "C:\\DOCS\\X.VLM";
    Shell.outputNamed = true;
    files = {same};
    Command(260);
    EXPECT_FALSE(Shell.outputNamed) << same;
    EXPECT_TRUE(Shell.outputName.empty()) << same;
  }
  files = {"C:\\DOCS\\OUT.VLM"};
  Command(260);
  EXPECT_TRUE(Shell.outputNamed);
  EXPECT_EQ(Shell.outputName, "C:\\DOCS\\OUT.VLM");
  EXPECT_EQ(Get(Doc("R.VLM")), "text");
}

TEST_F(PreferenceDialogs, LoadingAndSavingPreferenceFiles) {
  ASSERT_TRUE(Start({"-P", PrfFor(0)}));
  std::string good = Get(C("SNT/FORMAT.PRF"));
  // The contents are good, so only the extension can be the reason for the refusal.
  Put(Doc("MY.TXT"), good);
  std::string old = good;
  // Byte 41 is the version letter, and 'A' is the one the checker accepts.
  old[41] = 'B';
  Put(Doc("OLD.PRF"), old);
  std::string mine = good;
  // The length 5 keeps the ending zero, at which a plain literal would stop.
  mine.replace(42, 5, std::string("Mine\0", 5));
  Put(Doc("MINE.PRF"), mine);

  // Not a .PRF: asked again. An older version keeps the session going
  // with its own preferences.
  Preferences.prefs.options[kOptLongSentence] = 21;
  files = {"C:\\DOCS\\MY.TXT", "C:\\DOCS\\OLD.PRF"};
  Command(262);
  EXPECT_TRUE(Shown("Syntelle requires that preferences files have .PRF extensions"));
  EXPECT_TRUE(Shown("Preferences file created by older version"));
  EXPECT_TRUE(tk_running());
  EXPECT_EQ(Preferences.prfName, "C:\\SNT\\FORMAT.prf");
  // The 21 was set in memory only, so finding it again shows that the refused load did not replace
  // the preferences in use.
  EXPECT_EQ(Preferences.prefs.options[kOptLongSentence], 21);

  files = {"C:\\DOCS\\MINE.PRF"};
  Command(262);
  EXPECT_EQ(Preferences.prfName, "C:\\DOCS\\MINE.PRF");
  EXPECT_STREQ(Preferences.prefs.idMessage, "Mine");
  EXPECT_FALSE(Preferences.changed);

  // Saving under the current file by another name of it writes in place.
  std::filesystem::create_symlink("MINE.PRF", Doc("ALIAS.PRF"));
  // The alias leads to the current file itself. Opening it as the target of a copy would empty the
  // source, which the size check below would show.
  files = {"C:\\DOCS\\ALIAS.PRF"};
  inputs = {"Mine again"};
  Command(263);
  std::string saved = Get(Doc("MINE.PRF"));
  ASSERT_EQ(saved.size(), 947u) << "never copied onto itself";
  EXPECT_EQ(Preferences.prfName, "C:\\DOCS\\MINE.PRF");
  // Ten characters and the ending zero make the eleven bytes from offset 42.
  EXPECT_EQ(saved.substr(42, 11), std::string("Mine again\0", 11));

  // A new name takes a copy that becomes the current file.
  files = {"C:\\DOCS\\COPY.PRF"};
  inputs = {"The copy"};
  Command(263);
  EXPECT_EQ(Preferences.prfName, "C:\\DOCS\\COPY.PRF");
  EXPECT_EQ(Get(Doc("COPY.PRF")).substr(42, 9), std::string("The copy\0", 9));
  // The new message went into the copy only, and the file used before keeps its own.
  EXPECT_EQ(Get(Doc("MINE.PRF")), saved);

  // The current file gone: a message, and the session goes on with it.
  std::filesystem::remove(Doc("COPY.PRF"));
  // A save under a new name needs the current file as its source. With that gone, THIRD.PRF must
  // not become the current name.
  files = {"C:\\DOCS\\THIRD.PRF"};
  Command(263);
  EXPECT_TRUE(Shown("Can't find input preferences file."));
  EXPECT_TRUE(tk_running());
  EXPECT_EQ(Preferences.prfName, "C:\\DOCS\\COPY.PRF");
}

}  // namespace
