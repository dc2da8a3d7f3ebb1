// The files of a check: the backup and output names, the output never
// taking the document's place, the summary never being the document, a
// read-only document checked without writing, a failed finish that leaves
// the document under its name, and session end.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "checker_fixture.h"

namespace {

// A text without problems: an interactive check of it runs to its end.
const std::string kNativeDoc = "[doc]\r\nversion=4\n[edoc]\r\nThe report is ready. It lies on the desk.\r\n\r\n";

// Only the permission and set-id bits are kept, so the result compares directly with an octal mode
// such as 0640. The struct starts zeroed, so a path that cannot be read gives 0.
mode_t ModeOf(const std::string& host) {
  struct stat st {};
  ::stat(host.c_str(), &st);
  return st.st_mode & 07777;
}

// Writes past the limit fail as on a full disk.
void LimitFileSize(rlim_t bytes) {
  // The default action of SIGXFSZ ends the process at the first write past the limit. Ignored, the
  // write returns an error instead, which the checker must then handle.
  signal(SIGXFSZ, SIG_IGN);
  // The hard limit drops with the soft one, and an ordinary process cannot raise it again, so this
  // belongs in a child process that is about to end.
  struct rlimit limit = {bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace

TEST_F(Checker, ACheckedDocumentIsSavedThroughTheMenusAndTheOldTextBecomesTheBackup) {
  Put(Doc("REPORT.DOC"), kNativeDoc);
  ::chmod(Doc("REPORT.DOC").c_str(), 0640);
  ASSERT_TRUE(Start({"-I", Doc("REPORT.DOC"), "-P", PrfFor(0), "-G"}));
  EXPECT_NE(Shell.check, 0);
  EXPECT_EQ(Shell.checkState, 1);
  EXPECT_TRUE(HostExists(Doc("REPORT.$$g"))) << "the output while checking";
  EXPECT_EQ(tk_menu_text(268), "Print Error");
  EXPECT_TRUE(tk_menu_enabled(258));
  EXPECT_FALSE(tk_menu_enabled(769)) << "no second check while the check window is open";

  answers = {'Y'};
  Menu('F', 'C');  // File, Close
  EXPECT_TRUE(Shown("Save changes to C:\\DOCS\\REPORT.DOC?"));
  EXPECT_EQ(Shell.check, 0);
  // The text had no problems and was not edited, so the new document and the backup hold the same
  // bytes.
  EXPECT_EQ(Get(Doc("REPORT.DOC")), kNativeDoc);
  EXPECT_EQ(Get(Doc("REPORT.gbk")), kNativeDoc);
  EXPECT_FALSE(HostExists(Doc("REPORT.$$g")));
  // Under the common umask of 022 a new file would get 0644, so 0640 here shows that the mode was
  // carried over to the saved file.
  EXPECT_EQ(ModeOf(Doc("REPORT.DOC")), 0640u) << "the checked document keeps its permissions";
  EXPECT_TRUE(tk_menu_enabled(1280)) << "statistics after a check that ran to its end";

  // A second check asks before the backup is overwritten; No changes nothing.
  answers = {'N'};
  Command(769);
  EXPECT_TRUE(Shown("You have already checked the specified document."));
  EXPECT_EQ(Shell.check, 0);
  EXPECT_FALSE(HostExists(Doc("REPORT.$$g")));
  Menu('F', 'X');
  EXPECT_FALSE(tk_running());
}

// The record picks the preferences for the format of the bytes beside it. Each text has something
// a rewrite could lose: native codes, RTF groups and escapes, or a 0x1A byte after the last line
// end.
TEST_F(Checker, EachSupportedFormatIsWrittenBackByteForByte) {
  struct Case {
    int record;
    const char* name;
    std::string bytes;
  } cases[] = {
      {0, "NATIVE.VLM", kNativeDoc + "a<<b @x@ <\\e> </`> <:F note>\r\n"},
      {6, "STORY.RTF", "{\\rtf1{\\fonttbl{\\f0 Roman;}}Hello\\par World \\'d2q\\'d3}"},
      {7, "NOTES.TXT", "Plain text, two lines.\r\nThe second one.\r\n\x1A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(Doc(c.name), c.bytes);
    ASSERT_TRUE(Start({"-I", Doc(c.name), "-P", PrfFor(c.record), "-G"}));
    ASSERT_NE(Shell.check, 0);
    answers = {'Y'};
    Command(269);  // Exit: save, then end
    EXPECT_FALSE(tk_running());
    // Each round starts the checker anew, so the last one is closed first.
    tk_close();
    EXPECT_EQ(Get(Doc(c.name)), c.bytes);
    std::string backup = c.name;
    // The name is cut at its first dot, so STORY.RTF gives STORY.gbk.
    backup = backup.substr(0, backup.find('.')) + ".gbk";
    EXPECT_EQ(Get(Doc(backup)), c.bytes);
  }
}

TEST_F(Checker, AReadOnlyDocumentIsCheckedWithoutWriting) {
  Put(Doc("LOCKED.DOC"), kNativeDoc);
  ::chmod(Doc("LOCKED.DOC").c_str(), 0444);
  ASSERT_TRUE(Start({"-I", Doc("LOCKED.DOC"), "-P", PrfFor(0), "-G"}));
  EXPECT_TRUE(Shown("C:\\DOCS\\LOCKED.DOC is a read-only file.  No changes will be saved."));
  EXPECT_FALSE(Shell.writingAllowed);
  EXPECT_FALSE(HostExists(Doc("LOCKED.$$g")));
  EXPECT_FALSE(tk_menu_enabled(769));
  EXPECT_FALSE(tk_menu_enabled(770));
  EXPECT_FALSE(tk_menu_enabled(260));
  Command(258);
  // No answer was prepared, as closing has nothing to save and must not ask.
  EXPECT_FALSE(Shown("Save changes"));
  EXPECT_FALSE(HostExists(Doc("LOCKED.gbk")));
  EXPECT_EQ(Get(Doc("LOCKED.DOC")), kNativeDoc);
}

TEST_F(Checker, TheOutputIsNeverTheDocumentUnderAnotherSpellingOrALink) {
  Put(Doc("REPORT.DOC"), kNativeDoc);
  // A hard link is a second name for the same file, with no target path to resolve, so comparing
  // names cannot reveal that writing to it would overwrite the document.
  std::filesystem::create_hard_link(Doc("REPORT.DOC"), Doc("LINKED.DOC"));
  for (std::string output : {Doc("report.doc"), Doc("../DOCS/REPORT.DOC"), Doc("LINKED.DOC")}) {
    SCOPED_TRACE(output);
    // Messages of the round before would otherwise satisfy the checks below.
    boxes.clear();
    ASSERT_TRUE(Start({"-I", Doc("REPORT.DOC"), "-O", output, "-P", PrfFor(0), "-G"}));
    EXPECT_TRUE(Shown("Output file same as input file. Data would be lost!"));
    EXPECT_TRUE(Shown("Change output filename with Save As..."));
    EXPECT_EQ(Shell.check, 0);
    tk_close();
    EXPECT_EQ(Get(Doc("REPORT.DOC")), kNativeDoc);
  }
  // The backup of a backup would be the document itself.
  Put(Doc("OLD.GBK"), kNativeDoc);
  // No output is named here. The backup of OLD.GBK would be OLD.gbk, the same name but for case.
  boxes.clear();
  ASSERT_TRUE(Start({"-I", Doc("OLD.GBK"), "-P", PrfFor(0), "-G"}));
  EXPECT_TRUE(Shown("Output file same as input file."));
  EXPECT_EQ(Get(Doc("OLD.GBK")), kNativeDoc);
}

TEST_F(Checker, TheSummaryFileIsNeverTheDocumentItself) {
  Put(Doc("NOTES.SUM"), kNativeDoc);
  std::string prf = PrfFor(0);
  std::string bytes = Get(prf);
  // The options lie one byte each from offset 278 of the preferences file. The summary is switched
  // on there before Start is given the file.
  bytes[278 + kOptStatisticsSummary] = 1;
  Put(prf, bytes);
  ASSERT_TRUE(Start({"-I", Doc("NOTES.SUM"), "-P", prf, "-G"}));
  // Only the summary is given up: the check still runs, and the save below still makes its backup.
  EXPECT_TRUE(Shown("Unable to create summary file. No summary will be written."));
  answers = {'Y'};
  Command(258);
  EXPECT_EQ(Get(Doc("NOTES.SUM")), kNativeDoc);
  EXPECT_EQ(Get(Doc("NOTES.gbk")), kNativeDoc);
}

TEST_F(Checker, AFailedRenameAtTheFinishPutsTheDocumentBackUnderItsName) {
  Put(Doc("REPORT.DOC"), kNativeDoc);
  // The block runs in a child process that must end by itself with code 0; returning from the
  // block would fail the test. Its memory is lost to the parent, so what it did is judged by the
  // files it leaves.
  EXPECT_EXIT(
      {
        Start({"-I", Doc("REPORT.DOC"), "-P", PrfFor(0), "-G"});
        // The checked output is gone before it can take the document's name.
        std::filesystem::remove(Doc("REPORT.$$g"));
        answers = {'Y'};
        Command(258);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(Get(Doc("REPORT.DOC")), kNativeDoc);
  // A backup left here would mean that the document's old text had stayed under the wrong name.
  EXPECT_FALSE(HostExists(Doc("REPORT.gbk")));
}

TEST_F(Checker, AFullDiskWhileWritingLeavesTheDocumentUntouched) {
  // At over 64 KB the text is well past the 16 KB limit set below, so its output cannot be written
  // whole. The document and the preferences are written before the limit applies.
  std::string big = kNativeDoc + std::string(64 * 1024, 'x') + "\r\n";
  Put(Doc("BIG.DOC"), big);
  std::string prf = PrfFor(0);
  EXPECT_EXIT(
      {
        LimitFileSize(16 * 1024);
        Start({"-I", Doc("BIG.DOC"), "-P", prf, "-G"});
        answers = {'Y'};
        Command(258);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(Get(Doc("BIG.DOC")), big);
  // Neither a cut-off output nor a backup may remain after the failed write.
  EXPECT_FALSE(HostExists(Doc("BIG.$$g")));
  EXPECT_FALSE(HostExists(Doc("BIG.gbk")));
}

TEST_F(Checker, SessionEndAsksAboutTheDocumentAndNoLeavesItUntouched) {
  Put(Doc("REPORT.DOC"), kNativeDoc);
  ASSERT_TRUE(Start({"-I", Doc("REPORT.DOC"), "-P", PrfFor(0), "-G"}));
  answers = {'N'};
  // The signal stands for the end of the session. The pump lets the checker deal with it before
  // the results are looked at.
  raise(SIGTERM);
  tk_pump();
  EXPECT_TRUE(Shown("Save changes to C:\\DOCS\\REPORT.DOC?"));
  EXPECT_FALSE(tk_running());
  EXPECT_FALSE(HostExists(Doc("REPORT.$$g")));
  EXPECT_FALSE(HostExists(Doc("REPORT.gbk")));
  EXPECT_EQ(Get(Doc("REPORT.DOC")), kNativeDoc);
}

TEST_F(Checker, CancelOnTheQuitQueryKeepsThePausedCheckAndItsWindow) {
  Put(Doc("REPORT.DOC"), kNativeDoc);
  ASSERT_TRUE(Start({"-I", Doc("REPORT.DOC"), "-P", PrfFor(0), "-G"}));
  // The text has no problems, so its check has already run to the end with state 1; the pause has
  // to be set by hand.
  Shell.checkState = 0;  // as a check paused at a problem
  answers = {VK_ESCAPE};
  // A false result refuses the end of the session. SendMessage returns it directly, so no pump is
  // needed.
  EXPECT_FALSE(SendMessage(tk_task_window(), WM_QUERYENDSESSION, 0, 0));
  EXPECT_TRUE(Shown("Save changes to"));
  EXPECT_NE(Shell.check, 0) << "the check window stays";
  EXPECT_TRUE(tk_running());
  EXPECT_TRUE(HostExists(Doc("REPORT.$$g")));

  // The preferences question's Cancel keeps it too.
  Preferences.changed = true;
  // The answers go in the order of the questions: No to saving the document, then Escape to saving
  // the preferences. Cancelling the second must still stop the quit.
  answers = {'N', VK_ESCAPE};
  EXPECT_FALSE(SendMessage(tk_task_window(), WM_QUERYENDSESSION, 0, 0));
  EXPECT_TRUE(Shown("Save changes in preference settings to"));
  EXPECT_TRUE(tk_running());
}

TEST_F(Checker, AnOutputThatCannotBeCreatedGivesAMessageAndLeavesTheDocument) {
  Put(Doc("REPORT.DOC"), kNativeDoc);
  // A directory that cannot be written; for root, who writes anywhere, a
  // directory where the output would go.
  bool root = geteuid() == 0;
  // Permission bits do not hold root back, but a directory under the output's name keeps even root
  // from opening a file there.
  if (root)
    std::filesystem::create_directory(Doc("REPORT.$$g"));
  else
    ::chmod(C("DOCS").c_str(), 0555);
  ASSERT_TRUE(Start({"-I", Doc("REPORT.DOC"), "-P", PrfFor(0), "-G"}));
  ::chmod(C("DOCS").c_str(), 0755);
  EXPECT_TRUE(Shown("Can't open output file. Disk may be write protected."));
  EXPECT_EQ(Shell.check, 0);
  // For root the blocking directory is still there; for others nothing was created.
  EXPECT_EQ(HostExists(Doc("REPORT.$$g")), root);
  EXPECT_FALSE(HostExists(Doc("REPORT.gbk")));
  EXPECT_EQ(Get(Doc("REPORT.DOC")), kNativeDoc);
}
