// Spell > Grammar in the real program on the headless screen: the checker
// found by SNTWTRB and its preference file by the profile; a checker that
// rewrites the file while the program waits hidden, its names checked as
// the checker reads them; the untitled document asked to be saved first;
// the real checker started on a document and the document back after it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "docfile/docfile.h"
#include "engine/documenttext.h"
#include "platform/dospath.h"
#include "platform/environ.h"
#include "platform/profile.h"
#include "program_fixture.h"
#include "services/swapstore.h"
#include "shell/argqueue.h"
#include "shell/filecmds.h"
#include "shell/frame.h"
#include "shell/grammarcmd.h"
#include "testsupport/scoped_env.h"
#include "view/commandids.h"

namespace {

namespace fs = std::filesystem;

class GrammarLaunch : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    fs::create_directories(dir / "root" / "DOCS");
    fs::create_directories(dir / "root" / "SNT");
    // A runtime directory of the test's own: a checker another test runs
    // at the same time is not seen as running here.
    fs::create_directories(dir / "run");
    runtime_.emplace("XDG_RUNTIME_DIR", (dir / "run").c_str());
  }
  void TearDown() override {
    unsetenv("SNTWTRB");
    DosEnvironmentReload();
    Program::TearDown();
    runtime_.reset();
  }
  std::optional<testsupport::ScopedEnv> runtime_;
  static void UseTrb(const char* value) {
    if (value)
      setenv("SNTWTRB", value, 1);
    else
      unsetenv("SNTWTRB");
    DosEnvironmentReload();
  }
  // A checker of the test's own in C:\SNT: it notes its arguments, takes
  // its time, and leaves the document's file as CHECKED.VLM holds it.
  void ScriptChecker() {
    fs::path script = dir / "root" / "SNT" / "sntw";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (dir / "args.txt").string()
                          << "'\nsleep 0.3\ncp '" << (dir / "root" / "DOCS" / "CHECKED.VLM").string()
                          << "' \"$2\"\n";
    fs::permissions(script, fs::perms::owner_all);
  }
  bool StartWithChecker(const char* trb = "C:\\SNT\\") {
    UseTrb(trb);
    if (!Start("")) return false;
    Pump();
    SetFocus(Frame.Window);
    return true;
  }
  std::vector<std::string> CheckerArgs() {
    std::ifstream in(dir / "args.txt");
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  static std::string MainText() { return TextOf(DocumentText.MainTextHead); }
};

TEST_F(GrammarLaunch, TheCheckerIsFoundBySntwtrbAndItsPreferencesByTheProfile) {
  std::ofstream(dir / "root" / "SNT" / "sntw") << "#!/bin/sh\n";
  fs::permissions(dir / "root" / "SNT" / "sntw", fs::perms::owner_all);
  struct Case {
    const char* trb;
    const char* userDictionary;
    const char* dictionary;
    int found;
    const char* checker;
    const char* preferences;
  };
  const Case cases[] = {
      {nullptr, "", "", 0, "", ""},
      {"C:\\NONE\\", "", "", 0, "", ""},
      // Without its backslash, as the checker itself takes it.
      {"C:\\SNT", "", "", 1, "C:\\SNT\\", "C:\\SNT\\"},
      {"C:\\SNT\\", "c:\\mine", "c:\\velmora\\dict", 1, "C:\\SNT\\", "C:\\MINE\\"},
      {"C:\\SNT\\", "x", "c:\\velmora\\dict\\", 1, "C:\\SNT\\", "C:\\VELMORA\\DICT\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trb ? c.trb : "(unset)");
    UseTrb(c.trb);
    WriteProfileString(kProgramSection, "userdictionary", c.userDictionary);
    WriteProfileString(kProgramSection, "dictionary", c.dictionary);
    ResetGrammarChecker();
    EXPECT_EQ(FindGrammarChecker(), c.found);
    EXPECT_EQ(GrammarChecker.CheckerDirectory, c.checker);
    if (c.found) {
      EXPECT_EQ(GrammarChecker.DictionaryDirectory, c.preferences);
    }
  }
  // The command is grey for a session that started without a checker.
  UseTrb(nullptr);
  ASSERT_TRUE(Start(""));
  EXPECT_FALSE(CommandEnabled(kCmdGrammar));
}

TEST_F(GrammarLaunch, TheCheckerHasTheFileWhileTheProgramWaitsAndTheFileComesBackAsItLeftIt) {
  ScriptChecker();
  ASSERT_TRUE(StartWithChecker());
  ASSERT_TRUE(CommandEnabled(kCmdGrammar));
  Type("original text");
  SaveAs("C:\\DOCS\\REPORT.VLM");
  // The checked file: the same document with other words of that length.
  std::string saved = testsupport::ReadHostFile((dir / "root" / "DOCS" / "REPORT.VLM").string());
  size_t at = saved.find("original text");
  ASSERT_NE(at, std::string::npos);
  std::string checked = saved;
  checked.replace(at, 13, "checked texts");
  std::ofstream(dir / "root" / "DOCS" / "CHECKED.VLM", std::ios::binary) << checked;
  boxes.clear();
  // A command that arrives while the checker has the file is refused.
  PostMessage(Frame.Window, WM_COMMAND, kCmdBold, 0);
  int dispatched = Frame.CommandsDispatched;
  EXPECT_EQ(Command(kCmdGrammar), 1);
  EXPECT_EQ(Frame.CommandsDispatched, dispatched + 2) << "Grammar and its Save, nothing else";
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_TRUE(IsWindowVisible(Frame.Window));
  EXPECT_STREQ(DocumentFile.DocumentName, "C:\\DOCS\\REPORT.VLM");
  EXPECT_EQ(MainText().substr(0, 13), "checked texts");
  EXPECT_FALSE(GrammarChecker.Waiting);
  // Each name reaches the checker as the host path it turns back into the
  // same DOS name.
  std::vector<std::string> args = CheckerArgs();
  ASSERT_EQ(args.size(), 5u);
  EXPECT_EQ(args[0], "-I");
  EXPECT_EQ(args[2], "-P");
  EXPECT_EQ(args[4], "-G");
  std::string document, preferences;
  ASSERT_EQ(HostToDos(args[1], document), 0);
  ASSERT_EQ(HostToDos(args[3], preferences), 0);
  EXPECT_EQ(document, "C:\\DOCS\\REPORT.VLM");
  EXPECT_EQ(preferences, "C:\\SNT\\SNT.PRF");
}

TEST_F(GrammarLaunch, AChangedDocumentIsSavedAfterTheQuestionAndCancelLeavesItOpen) {
  ScriptChecker();
  ASSERT_TRUE(StartWithChecker());
  Type("original text");
  SaveAs("C:\\DOCS\\REPORT.VLM");
  Type(" more");
  boxes.clear();
  DefaultBox.MessageAnswer = IDCANCEL;
  EXPECT_EQ(Command(kCmdGrammar), -2);
  EXPECT_TRUE(Shown("REPORT.VLM has changed and will be saved before running the grammar checker."));
  EXPECT_FALSE(Shown("Cannot load the grammar checker program.")) << "a cancel is not a failed start";
  EXPECT_TRUE(DocumentText.DocumentModified) << "nothing saved";
  EXPECT_FALSE(fs::exists(dir / "args.txt")) << "no check";
}

TEST_F(GrammarLaunch, AnUntitledDocumentIsToldToBeSavedFirstAndCancellingTheSaveAsEndsIt) {
  ScriptChecker();
  ASSERT_TRUE(StartWithChecker());
  Type("original text");
  boxes.clear();
  // No step for the Save As dialog: it is cancelled.
  EXPECT_EQ(Command(kCmdGrammar), -2);
  EXPECT_TRUE(Shown("(Untitled) must be saved in Velmorix format before you run the grammar checker."));
  EXPECT_FALSE(Shown("Cannot load the grammar checker program."));
  EXPECT_EQ(MainText().substr(0, 13), "original text");
  EXPECT_FALSE(fs::exists(dir / "args.txt"));
}

TEST_F(GrammarLaunch, ACheckerThatCannotStartIsToldAndTheDocumentOpenedAgain) {
  // Found at start-up, gone by the time it is started.
  ScriptChecker();
  ASSERT_TRUE(StartWithChecker());
  Type("original text");
  SaveAs("C:\\DOCS\\REPORT.VLM");
  fs::remove(dir / "root" / "SNT" / "sntw");
  boxes.clear();
  EXPECT_EQ(Command(kCmdGrammar), -2);
  EXPECT_TRUE(Shown("Cannot load the grammar checker program."));
  EXPECT_STREQ(DocumentFile.DocumentName, "C:\\DOCS\\REPORT.VLM");
  EXPECT_EQ(MainText().substr(0, 13), "original text");
  EXPECT_TRUE(IsWindowVisible(Frame.Window));
}

TEST_F(GrammarLaunch, TheRealCheckerIsStartedOnTheDocumentAndTheDocumentComesBack) {
  // The checker as the installer puts it: its program and data together.
  for (const char* f : {"sntw", "SNT.PRF", "snt.Wps", "snt.dic", "snt.hlp"})
    fs::create_symlink(fs::path(VLM_PROGRAM_DIR) / f, dir / "root" / "SNT" / f);
  ASSERT_TRUE(StartWithChecker());
  ASSERT_TRUE(CommandEnabled(kCmdGrammar));
  Type("the the cat sat");
  SaveAs("C:\\DOCS\\REPORT.VLM");
  boxes.clear();
  // On the headless screen the checker has no display to check on: it
  // takes its command line and data, changes nothing and ends.
  EXPECT_EQ(Command(kCmdGrammar), 1);
  EXPECT_FALSE(Shown("Cannot load the grammar checker program."));
  EXPECT_STREQ(DocumentFile.DocumentName, "C:\\DOCS\\REPORT.VLM");
  EXPECT_EQ(MainText().substr(0, 15), "the the cat sat");
  EXPECT_TRUE(IsWindowVisible(Frame.Window));
}

}  // namespace
