// Text export through the real vl_ascii.flt: the bytes written for each
// set of text options, the text read back by the import, and the old
// file kept whole whenever the new one cannot be written completely.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "docfile/filterprocess.h"
#include "docfile/textexport.h"
#include "docfile/textimport.h"
#include "docfile_fixture.h"
#include "docfile/save.h"
#include "engine/pagebreak.h"

#include <csignal>

namespace {

// Exports documents through real filters and compares the result code, the bytes on disk and the
// messages shown. The fixture shortens the call for the text filter, counts temporary files left
// behind and can mount a tiny file system to run out of space on. The failure tests steer the
// export through process-wide hooks, counters and environment variables, so what they set has to
// be put back before the next test. Across them one rule is checked: the old file stays as it was
// unless the new one is complete.
class TextExportTest : public DocTest {
 protected:
  void TearDown() override {
    // Unmounted before the base class tears down, so that it meets a plain directory. MNT_DETACH
    // takes the mount away even while a file on it is still open.
    if (mounted) umount2(Host("SMALL").c_str(), MNT_DETACH);
    DocTest::TearDown();
  }
  // The results the tests count on are 1 for a written file, 0 when the user refuses, -2 for a
  // filter that faults and -8 for one that cannot be loaded.
  int Export(const std::string& file, WORD options) {
    return ExportDocument(0, Dos(file).c_str(), "vl_ascii.flt", options);
  }
  // Looks at one directory without going deeper; an empty sub means the root itself.
  int TemporaryFiles(const std::string& sub = "") {
    int n = 0;
    for (auto& e : std::filesystem::directory_iterator(dir / "root" / sub)) {
      std::string name = e.path().filename().string();
      n += name.rfind("hvrsav", 0) == 0 || name.rfind("HVRSAV", 0) == 0;
    }
    return n;
  }
  // A directory of the root on a file system of its own, 64 KB large;
  // false where nothing can be mounted.
  bool SmallDisk() {
    std::filesystem::create_directories(Host("SMALL"));
    mounted = mount("tmpfs", Host("SMALL").c_str(), "tmpfs", 0, "size=64k") == 0;
    return mounted;
  }
  bool mounted = false;
};

TEST_F(TextExportTest, TheTextOptionsChooseLinesCharacterSetAndStyleNames) {
  // A paragraph that a page break ends.
  std::string page = std::string("two") + char(kFieldCode) + char(kPageBreakLetter) + "\x01\x01\x01";
  // The PC set turns \xE9 into \x82, paragraph mode adds an empty line after each paragraph, and
  // style names open each one. The page break ends the line of "two" first, so its form feed
  // stands before the next paragraph and before that paragraph's style name.
  struct Case {
    WORD options;
    std::string expected;
  } cases[] = {
      {kTextAnsiSet, "caf\xE9\tone\r\ntwo\r\n\fthree\xA0x\r\n"},
      {kTextPcSet, "caf\x82\tone\r\ntwo\r\n\fthree x\r\n"},
      {kTextPcSet | kTextParagraphMode, "caf\x82\tone\r\n\r\ntwo\r\n\r\n\fthree x\r\n\r\n"},
      {kTextAnsiSet | kTextStyleNames, "<Body Text>caf\xE9\tone\r\n<Body Text>two\r\n\f<Body Text>three x\r\n"},
  };
  Build({"caf\xE9\tone", page, "three\xA0x"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    // Without this the second case would find the first one's file and ask whether to replace it.
    std::filesystem::remove(Host("OUT.TXT"));
    ASSERT_EQ(Export("OUT.TXT", c.options), 1);
    std::string expected = c.expected;
    // A hard space becomes a plain one.
    for (char& ch : expected)
      if (ch == '\xA0') ch = ' ';
    EXPECT_EQ(ReadHost("OUT.TXT"), expected);
    EXPECT_EQ(TemporaryFiles(), 0);
  }
}

TEST_F(TextExportTest, WhatIsExportedImportsBackWithTheSameOptions) {
  // The empty paragraph must come back as one, and the 3000 characters must return as a single
  // paragraph.
  std::vector<std::string> texts = {"First line", "", "\xC9t\xE9 caf\xE9", std::string(3000, 'w')};
  for (WORD options : {WORD(kTextPcSet), WORD(kTextAnsiSet), WORD(kTextPcSet | kTextStyleNames)}) {
    SCOPED_TRACE(options);
    Build(texts);
    std::filesystem::remove(Host("BACK.TXT"));
    ASSERT_EQ(Export("BACK.TXT", options), 1);
    CloseDocument();
    CreateDefaultRecords(true);
    DocumentText.MainTextHead = kNoRecord;
    ASSERT_TRUE(BeginTextImport(Dos("BACK.TXT").c_str(), options));
    StartBackgroundLoad();
    ASSERT_TRUE(LoadWholeBody());
    EXPECT_EQ(Texts(), texts);
    FreeParagraphChain(DocumentText.MainTextHead);
  }
}

TEST_F(TextExportTest, AnExistingFileIsReplacedOnlyWhenTheUserAgrees) {
  WriteHost("OLD.TXT", "old");
  Build({"new"});
  DefaultBox.MessageAnswer = kIdNo;
  EXPECT_EQ(Export("OLD.TXT", kTextPcSet), 0);
  EXPECT_EQ(ReadHost("OLD.TXT"), "old");
  EXPECT_EQ(DefaultBox.LastMessage.helpContext, 1042);
  // The Save of the document's own file asks nothing.
  std::strcpy(DocumentFile.DocumentName, Dos("OLD.TXT").c_str());
  // The question answered above has been counted, so the count starts again for the save.
  DefaultBox.MessageCount = 0;
  EXPECT_EQ(Export("OLD.TXT", kTextPcSet | kTextOptionsSave), 1);
  EXPECT_EQ(DefaultBox.MessageCount, 0);
  EXPECT_EQ(ReadHost("OLD.TXT"), "new\r\n");
  DefaultBox.MessageAnswer = kIdYes;
  // The file is still the document's own, but without kTextOptionsSave the question is asked.
  EXPECT_EQ(Export("OLD.TXT", kTextPcSet), 1);
  EXPECT_EQ(DefaultBox.MessageCount, 1);
}

TEST_F(TextExportTest, AFullDiskKeepsTheOldFileAndLeavesNoTemporaryFile) {
  if (!SmallDisk()) GTEST_SKIP() << "no file system can be mounted here";
  WriteHost("SMALL/DOC.TXT", "the old text\r\n");
  std::vector<std::string> texts;
  // 100 paragraphs of 1000 characters make over 100,000 bytes, more than the 65,536 the disk
  // holds.
  for (int i = 0; i < 100; ++i) texts.push_back(std::string(1000, char('a' + i % 26)));
  Build(texts);
  EXPECT_LT(Export("SMALL/DOC.TXT", kTextPcSet | kTextOptionsSave), 1);
  EXPECT_EQ(ReadHost("SMALL/DOC.TXT"), "the old text\r\n");
  EXPECT_EQ(TemporaryFiles("SMALL"), 0);
  EXPECT_GT(DefaultBox.MessageCount, 0);
}

int g_puts = 0;
int g_killAt = -1;

// The kill comes before the put is passed on, so with g_killAt at 3 two puts have gone through.
// SIGKILL cannot be caught, so no cleanup runs in the killed process. At -1 the count never
// matches.
WORD KillingPut(FilterModule& filter, WORD kind, WORD count) {
  if (++g_puts == g_killAt) raise(SIGKILL);
  return FilterWriterPut(filter, kind, count);
}

int KillingRename(const char*, const char*) {
  raise(SIGKILL);
  return -1;
}

TEST_F(TextExportTest, AKilledExportLeavesTheOldFileOrTheWholeNewOne) {
  std::vector<std::string> texts;
  for (int i = 0; i < 400; ++i) texts.push_back(std::string(100, char('a' + i % 26)));
  Build(texts);
  // This first run, with g_killAt still -1, counts the puts of a whole export; that number bounds
  // the loop below, and its file is the model for the last check.
  g_puts = 0;
  ExportPutHook = &KillingPut;
  ASSERT_EQ(Export("FULL.TXT", kTextPcSet), 1);
  const int puts = g_puts;
  std::string fresh = ReadHost("FULL.TXT");
  ASSERT_GT(puts, 10);
  const std::string old = "old\r\n";
  std::strcpy(DocumentFile.DocumentName, Dos("KILL.TXT").c_str());
  // Killed at every put, and just before the rename.
  for (int at = 1; at <= puts + 1; ++at) {
    WriteHost("KILL.TXT", old);
    // The child works on its own copy of the document, the counters and the hooks, so what it sets
    // does not reach the parent or the next round.
    pid_t child = fork();
    if (child == 0) {
      g_puts = 0;
      g_killAt = at;
      // In the last round, at puts + 1, no put matches, so the kill has to come from the rename.
      if (at > puts) RenameHook = &KillingRename;
      Export("KILL.TXT", kTextPcSet | kTextOptionsSave);
      // Reached only when nothing killed the child; the normal exit then fails the WIFSIGNALED
      // check. _exit keeps the child from running the test program's own exit handlers.
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << at;
    EXPECT_EQ(ReadHost("KILL.TXT"), old) << at;
    // A killed export cannot remove its temporary file, so the test does it here.
    for (auto& e : std::filesystem::directory_iterator(dir / "root"))
      if (e.path().filename().string().rfind("hvrsav", 0) == 0) std::filesystem::remove(e.path());
  }
  // Not killed, it replaces the file whole.
  g_killAt = -1;
  EXPECT_EQ(Export("KILL.TXT", kTextPcSet | kTextOptionsSave), 1);
  EXPECT_EQ(ReadHost("KILL.TXT"), fresh);
  ExportPutHook = &FilterWriterPut;
}

TEST_F(TextExportTest, AFilterThatCrashesLeavesTheOldFileAndIsToldOf) {
  std::vector<std::string> texts;
  for (int i = 0; i < 40; ++i) texts.push_back(std::string(100, char('a' + i % 26)));
  Build(texts);
  std::strcpy(DocumentFile.DocumentName, Dos("OLD.TOK").c_str());
  struct Case {
    const char* entry;
    const char* after;
  } cases[] = {{"open", "0"}, {"put", "0"}, {"put", "1"}, {"close", "0"}};
  for (const Case& c : cases) {
    WriteHost("OLD.TOK", "old");
    // Cleared so that the message of an earlier case cannot satisfy the check.
    DefaultBox.LastMessage = {};
    setenv("VLMTTOK_CRASH", c.entry, 1);
    setenv("VLMTTOK_CRASH_AFTER", c.after, 1);
    EXPECT_EQ(ExportDocument(1, Dos("OLD.TOK").c_str(), "VLMTTOK.FLT", kTextOptionsSave), -2) << c.entry;
    EXPECT_NE(std::string(DefaultBox.LastMessage.text).find("The filter VLMTTOK.FLT stopped with a fault"),
              std::string::npos)
        << c.entry << " " << c.after << ": " << DefaultBox.LastMessage.text;
    EXPECT_EQ(ReadHost("OLD.TOK"), "old") << c.entry << " " << c.after;
    EXPECT_EQ(TemporaryFiles(), 0) << c.entry << " " << c.after;
  }
  // Both are removed so that the next export, of the same document to the same file, runs to its
  // end.
  unsetenv("VLMTTOK_CRASH");
  unsetenv("VLMTTOK_CRASH_AFTER");
  EXPECT_EQ(ExportDocument(1, Dos("OLD.TOK").c_str(), "VLMTTOK.FLT", kTextOptionsSave), 1);
  // The text alone is 40 times 100 characters, so a complete file must be larger than 4000 bytes.
  EXPECT_GT(ReadHost("OLD.TOK").size(), 4000u);
}

TEST_F(TextExportTest, AFilterThatCannotBeLoadedIsReported) {
  Build({"x"});
  EXPECT_EQ(ExportDocument(0, Dos("X.TXT").c_str(), "nofilter.flt", kTextPcSet), -8);
  EXPECT_EQ(DefaultBox.LastMessage.helpContext, 1105);
  EXPECT_FALSE(std::filesystem::exists(Host("X.TXT")));
}

}  // namespace
