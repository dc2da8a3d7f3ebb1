// The script interpreter on small fixture disks, with a message file whose
// messages are their own numbers.
#include <gtest/gtest.h>

#include "installer_session.h"

namespace {

using namespace installer_test;

// Ends with a blank line, which closes the group, so a case can append its next keyword directly.
// The fourth line holds the four answer characters; other headers here write them as YyNn, without
// the blanks.
const std::string kHeader = "WINTITLE\n[Velmora]\nwin.ini\nY y N n\n\n";

// The angle brackets keep numbers apart in searches: looking for <m1> cannot hit <m11>. Each
// message follows a line with a lone semicolon, so a count of 2 gives the title line, then ";",
// "<m1>", ";", "<m2>". A smaller count makes a file that ends early.
std::string MarkerMessages(int count) {
  std::string text = "fixture messages\n";
  // Message 18 is the exception because the program uses it as the format of its copy progress
  // line. A marker there would leave no file names in the output for the missing-file case to
  // check.
  for (int n = 1; n <= count; ++n)
    text += ";\n" + (n == 18 ? std::string("copy %s to %s %d%n") : "<m" + std::to_string(n) + ">") + "\n";
  return text;
}

class ScriptFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps test processes running at the same time out of each other's disks.
    dir = fs::temp_directory_path() / ("vlm-setup-script-" + std::to_string(getpid()));
    // A run that was killed may have left its directory behind, and create_symlink fails when the
    // name already exists.
    fs::remove_all(dir);
    disk = dir / "disk";
    root = dir / "root";
    fs::create_directories(disk);
    fs::create_directories(root);
    for (const char* program : {"setup", "setup2"})
      fs::create_symlink(fs::path(VLM_PROGRAM_DIR) / program, disk / program);
    fs::create_symlink(fs::path(VLM_PROGRAM_DIR) / "pkunzip.exe", disk / "pkunzip.exe");
    // 36 is the highest message number that the tests look for.
    Spit(disk / "msg", MarkerMessages(36));
  }
  void TearDown() override { fs::remove_all(dir); }

  // Plays one whole installation with the answers in order and returns its exit code. The script
  // is stored under the program's own name, so setup gets setup.INS and setup2 gets setup2.INS.
  // The output is that of the latest run alone; several tests rely on this when they check that a
  // message is absent.
  int Run(const std::string& program, const std::string& script, const std::vector<std::string>& answers,
          std::vector<std::string> settings = {}) {
    Spit(disk / (program + ".INS"), script);
    settings.push_back("VELMORA_ROOT=" + root.string());
    settings.push_back("VELMORA_DRIVES=A=" + disk.string());
    return RunWithAnswers(disk / program, disk, settings, answers, output);
  }

  // A recording stand-in for the unpacker: one line of options a run.
  void RecordUnpacker() {
    // The name is a link to the built unpacker. It must go first, or a write that follows the link
    // would overwrite that program.
    fs::remove(disk / "pkunzip.exe");
    // Options are logged as they are and other arguments are cut to the part after their last
    // slash, each followed by a blank. A run with "-o -jR /x/prog.zip /y/velmora" therefore logs
    // "-o -jR prog.zip velmora " and a line end. The log is appended to, so a test must delete it
    // between runs.
    Spit(disk / "pkunzip.exe",
         "#!/bin/sh\nfor a; do case \"$a\" in -*) printf '%s ' \"$a\";; *) printf '%s ' \"${a##*/}\";; esac; done"
         " >> \"$UNPACK_LOG\"\necho >> \"$UNPACK_LOG\"\n");
    fs::permissions(disk / "pkunzip.exe", fs::perms::owner_all);
  }

  // The disk directory plays drive A, and root holds what the program sees as drive C, so
  // c:\velmora is root/velmora. Both lie below dir, which is why removing dir cleans up
  // everything.
  fs::path dir, disk, root;
  std::string output;
};

// Enter for the opening, the installation directory, the Windows directory.
const std::vector<std::string> kDefaults = {"", "", ""};

// Each script breaks one rule, and the answers are the same throughout, so the script or the files
// on the disk decide how a run ends.
TEST_F(ScriptFixture, FailuresEndTheRunWithTheirMessage) {
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> expected;  // in this order in the output
    // Cases that leave this out expect failure; the documents archive is the one that sets it to
    // 0.
    int exitCode = 1;
  } cases[] = {
      {"first command is not the header", "COPY\nreadme.txt\n\n" + kHeader, {"<m8>", "<m2>"}},
      {"unknown keyword", kHeader + "SUBOPTION\nx\n", {"<m3>", "<m2>"}},
      {"header without answer characters", "WINTITLE\n[Velmora]\nwin.ini\n\nCOPY\n", {"<m3>", "<m2>"}},
      {"too few answer characters", "WINTITLE\n[Velmora]\nwin.ini\nY N n\n", {"<m3>", "<m2>"}},
      {"section line too long", "WINTITLE\n[" + std::string(62, 'V') + "]\nwin.ini\nYyNn\n", {"<m3>"}},
      {"title group without a section", kHeader + "WINTITLE\nVelmora\nwin.ini\nYyNn\n", {"<m3>"}},
      {"entry without a section", kHeader + "WINENTRY\nVelmora docpath=x\n", {"<m33>", "<m3>"}},
      {"disk change without its file", kHeader + "CHANGEDISK\nInsert disk 2\n\n", {"<m3>"}},
      {"script line too long", kHeader + "COPY\n" + std::string(400, 'x') + "\n", {"<m3>"}},
      {"keyword too long", kHeader + std::string(25, 'K') + "\n", {"<m3>"}},
      {"archive that fails to unpack", kHeader + "COPY\nbroken.zip\n", {"<m10>", "<m2>"}},
      {"missing file", kHeader + "COPY\nnothere.txt\n", {"copy nothere.txt to c:\\velmora %d%n", "<m10>"}},
      {"documents archive failure is ignored", kHeader + "COPY\nbrokendocs.zip\n", {"<m17>"}, 0},
      {"directory that cannot be made", kHeader + "MKDIR\n<INSTDIR>\\no\\such <DOCS>\n", {"<m9>", "<m2>"}},
      {"split file that cannot be joined", kHeader + "APPEND\nbig.dat big.002\n", {"<m21>", "<m2>"}},
  };
  Spit(disk / "broken.zip", "PK\x03\x04 not an archive");
  // Same bytes as broken.zip, yet this run must succeed. The two differ in name and nothing else,
  // so the name decides whether an unpacking failure is forgiven.
  Spit(disk / "brokendocs.zip", "PK\x03\x04 not an archive");
  for (const Case& c : cases) {
    // A directory or ini file left by the previous case could change the questions asked or hide a
    // failure.
    fs::remove_all(root);
    fs::create_directories(root);
    EXPECT_EQ(Run("setup", c.script, kDefaults), c.exitCode) << c.name << "\n" << output;
    std::size_t at = 0;
    for (const auto& text : c.expected) {
      // The search starts where the previous text was found, so a <m2> printed before <m8> does
      // not satisfy the pair. Once a text is missing, the position is npos and the later ones fail
      // as well.
      at = output.find(text, at);
      EXPECT_NE(at, std::string::npos) << c.name << ": " << text << "\n" << output;
    }
    if (c.exitCode) {
      // Message 17 closes a successful setup run, so a failed one must not print it.
      EXPECT_EQ(output.find("<m17>"), std::string::npos) << c.name;
    }
  }
}

// The message file is needed before the installation starts, so these failures must leave the
// target untouched. Their texts are plain sentences instead of markers because they cannot come
// from the file that failed.
TEST_F(ScriptFixture, MessageFileFailuresEndTheRunAtOnce) {
  struct Case {
    const char* name;
    std::string messages;  // empty: no message file
    std::string expected;
  } cases[] = {
      {"missing", "", "Unable to open the message file.\nInstallation not completed!\n"},
      {"fewer than 18 messages", MarkerMessages(17), "Installation not completed!\n"},
      {"no progress format after message 18", MarkerMessages(17) + ";\n", "Installation not completed!\n"},
      {"ends before a message it needs", MarkerMessages(18),
       "Unable to find error message\nInstallation not completed!\n"},
  };
  for (const Case& c : cases) {
    fs::remove(disk / "msg");
    // The previous case's file was removed just above, so skipping the write leaves the disk
    // without one.
    if (!c.messages.empty()) Spit(disk / "msg", c.messages);
    EXPECT_EQ(Run("setup", kHeader, kDefaults), 1) << c.name;
    EXPECT_NE(output.find(c.expected), std::string::npos) << c.name << "\n" << output;
    // The bare closing line also occurs in the longer texts, so finding it does not tell the
    // failures apart. The cases that expect it alone must also show no "Unable" sentence.
    if (c.expected.find("Unable") == std::string::npos) {
      EXPECT_EQ(output.find("Unable"), std::string::npos) << c.name;
    }
    EXPECT_FALSE(fs::exists(root / "velmora")) << c.name;  // nothing was done
  }
}

TEST_F(ScriptFixture, InstallationDirectoryAnswers) {
  // A plain file in the place of a directory, for the c:\afile answer below.
  Spit(root / "afile", "x");
  // "velmora" has no drive and is asked for again. c:\velmora\sub is well formed, but its parent
  // does not exist, and the program makes just the last level, so the run ends.
  EXPECT_EQ(Run("setup", kHeader, {"", "velmora", "c:\\velmora\\sub", ""}), 1);
  EXPECT_NE(output.find("<m11>velmora\n\n<m12><m11>"), std::string::npos) << output;  // asked again
  EXPECT_NE(output.find("<m9>"), std::string::npos) << output;                        // one level only
  EXPECT_EQ(Run("setup", kHeader, {"", "c:\\afile"}), 1);
  EXPECT_NE(output.find("c:\\afile<m5>"), std::string::npos) << output;
  EXPECT_EQ(Run("setup", kHeader, {"", "c:"}), 1);
  EXPECT_NE(output.find("<m12><m11>"), std::string::npos) << output;  // a drive alone is no path
  // With its backslash the drive is a full path and is accepted as the installation directory,
  // unlike the bare "c:" before it.
  EXPECT_EQ(Run("setup", kHeader, {"", "c:\\", ""}), 0) << output;
  EXPECT_TRUE(fs::exists(root / "WINDOWS" / "WIN.INI"));
  EXPECT_NE(output.find("c:\\windows <m22>"), std::string::npos) << output;
}

// Uses an ini file other than win.ini, so the program has to search for the directory that holds
// it. The number of answers shows whether it had to ask: two when the file lies in the
// installation directory, three when a directory was found and is offered.
TEST_F(ScriptFixture, TheWindowsDirectoryIsLookedFor) {
  const std::string header = "WINTITLE\n[Velmora]\nvlm.ini\nYyNn\n\n";
  struct Case {
    const char* name;
    const char* iniAt;  // where vlm.ini is, below the root; empty: nowhere
    // In the third case Enter alone is refused with message 12, because there is no directory to
    // offer. The next answer names one that does not exist, which ends the run.
    std::vector<std::string> answers;
    int exitCode;
    std::vector<std::string> expected;  // in this order
  } cases[] = {
      {"in the installation directory, without asking", "velmora", {"", ""}, 0, {"<m11>\n\n<m14>", "<m17>"}},
      {"a win????? directory of drive C", "win31", {"", "", ""}, 0, {"C:\\win31 <m22>", "<m17>"}},
      {"none: asked for", "", {"", "", "", "c:\\nowhere"}, 1, {"<m4>", "<m12>", "c:\\nowhere<m5>", "<m2>"}},
      {"none: a directory without it", "", {"", "", "c:\\windows\\"}, 1, {"<m4>", "<m6>", "<m2>"}},
  };
  for (const Case& c : cases) {
    fs::remove_all(root);
    fs::create_directories(root);
    // Tests the first character: an empty string means the file is nowhere.
    if (*c.iniAt) Spit(root / c.iniAt / "vlm.ini", "");
    EXPECT_EQ(Run("setup", header, c.answers), c.exitCode) << c.name << "\n" << output;
    std::size_t at = 0;
    for (const auto& text : c.expected) {
      at = output.find(text, at);
      EXPECT_NE(at, std::string::npos) << c.name << ": " << text << "\n" << output;
    }
    if (*c.iniAt) {
      // The file started out empty, so these bytes are exactly what the title group adds: a blank
      // line, then the section, with DOS line ends.
      EXPECT_EQ(Slurp(root / c.iniAt / "vlm.ini"), "\r\n[Velmora]\r\n") << c.name;
    }
  }
}

TEST_F(ScriptFixture, CopyDestinationsAppendAndUnpackerOptions) {
  RecordUnpacker();
  // Each file contains its own name, so a destination's content also proves which source was
  // copied there.
  for (const char* name : {"one.txt", "two.txt", "three.txt", "four.txt"}) Spit(disk / name, name);
  Spit(disk / "big.dat", "first half,");
  Spit(disk / "big.002", "second half");
  // The directory that the MV setting points to; it has to exist before the copy to <MHSDIR>.
  fs::create_directories(root / "mv");
  // One script covers the destination forms: a floppy, plain text, a name in angle brackets with
  // and without a path behind it, and none at all. APPEND comes after COPY because it joins the
  // parts in the installation directory. Prog.Zip is written in mixed case and reaches the
  // unpacker in lower case.
  const std::string script = kHeader +
                             "MKDIR\n<INSTDIR>\\docs <DOCS>\n\n"
                             "COPY\nONE.TXT A:\\\ntwo.txt plain\nthree.txt <MHSDIR>\\sub\nfour.txt <INSTDIR>\\docs\n"
                             "big.dat\nbig.002\nProg.Zip\nsampledocs.zip <DOCS>\n\n"
                             "APPEND\nbig.dat big.002\n\n"
                             "WINENTRY\n[Velmora] docpath=<INSTDIR>\\docs\n\n"
                             "EGAFONTS\nanything\n\nOPTIONS\nFINISHFILE\n";
  const std::string log = "UNPACK_LOG=" + (dir / "unpack.log").string();
  struct Case {
    const char* program;
    std::vector<std::string> answers;
    // The first archive is unpacked with -o and the documents archive without it. With setup2 a
    // "y" turns -jR into -JR; "x" is not an answer character, so the question is put again and the
    // "N" counts.
    const char* options;
  } cases[] = {
      {"setup", kDefaults, "-o -jR prog.zip velmora \n-jR sampledocs.zip docs \n"},
      {"setup2", {"", "", "y"}, "-o -JR prog.zip velmora \n-JR sampledocs.zip docs \n"},
      {"setup2", {"", "", "x", "N"}, "-o -jR prog.zip velmora \n-jR sampledocs.zip docs \n"},
  };
  for (const Case& c : cases) {
    fs::remove_all(root / "velmora");
    // The recorder appends, so an old log would add the previous case's lines to this one.
    fs::remove(dir / "unpack.log");
    fs::remove(root / "mv" / "three.txt");
    // The setup case changes this file, so each case starts from the same bytes and the comparison
    // below shows whether its own run wrote to it.
    Spit(root / "WINDOWS" / "WIN.INI", "[Velmora]\r\n");
    std::string before = Slurp(root / "WINDOWS" / "WIN.INI");
    ASSERT_EQ(Run(c.program, script, c.answers, {log, "MV=c:\\mv"}), 0) << c.program << "\n" << output;
    EXPECT_EQ(Slurp(dir / "unpack.log"), c.options) << c.program;
    fs::path inst = root / "velmora";
    EXPECT_FALSE(fs::exists(inst / "one.txt"));  // floppy destinations are left out
    EXPECT_FALSE(fs::exists(inst / "ONE.TXT"));
    EXPECT_EQ(Slurp(inst / "two.txt"), "two.txt");             // plain text stands for the installation directory
    EXPECT_EQ(Slurp(root / "mv" / "three.txt"), "three.txt");  // MV alone, the rest dropped
    EXPECT_EQ(Slurp(inst / "docs" / "four.txt"), "four.txt");
    // The second part follows the first without a separator, and it is deleted once joined.
    EXPECT_EQ(Slurp(inst / "big.dat"), "first half,second half");
    EXPECT_FALSE(fs::exists(inst / "big.002"));
    bool second = std::string(c.program) == "setup2";
    // Both programs run the same script, but setup2 must leave WIN.INI byte for byte as it was,
    // while setup adds the docpath entry.
    EXPECT_EQ(Slurp(root / "WINDOWS" / "WIN.INI") == before, second) << c.program;
    EXPECT_NE(output.find(second ? "<m26>" : "<m23>"), std::string::npos);
    EXPECT_NE(output.find(second ? "<m36>" : "<m17>"), std::string::npos);
    // Message 14 goes with a changed WIN.INI, so it must appear for setup and be absent for
    // setup2.
    EXPECT_EQ(output.find("<m14>") == std::string::npos, second);
  }
}

TEST_F(ScriptFixture, WinIniEntriesReplaceTheirKeyInTheirSectionOnly) {
  // The key stands in three sections' worth of traps: before the right section, twice inside it,
  // and after it. The section name differs from the script's in case.
  Spit(root / "WINDOWS" / "WIN.INI",
       "[Other]\r\nDocPath=keep\r\n[velmora]\r\nviewlevel=91\r\nDOCPATH=old\r\ndocpath=second\r\n[Next]\r\ndocpath="
       "keep\r\n");
  const std::string script =
      kHeader + "WINENTRY\n  [Velmora]   DocPath=<INSTDIR>\\Docs\n[Missing] a=b\n[Velmora] viewlevel=91\n";
  ASSERT_EQ(Run("setup", script, kDefaults), 0) << output;
  // The first docpath of the section takes the script's spelling and value, and the second stays.
  // Neither the section [Missing] nor its entry is added, and viewlevel already has its value.
  EXPECT_EQ(Slurp(root / "WINDOWS" / "WIN.INI"),
            "[Other]\r\nDocPath=keep\r\n[velmora]\r\nviewlevel=91\r\nDocPath=c:\\velmora\\Docs\r\n"
            "docpath=second\r\n[Next]\r\ndocpath=keep\r\n");
  EXPECT_NE(output.find("<m14>"), std::string::npos);
  // The same entries again change nothing.
  ASSERT_EQ(Run("setup", script, kDefaults), 0) << output;
  EXPECT_EQ(output.find("<m14>"), std::string::npos) << output;
}

TEST_F(ScriptFixture, AutoexecPathLines) {
  struct Case {
    const char* name;
    std::string before;
    std::vector<std::string> answers;  // after the defaults
    // An empty string means two things are checked: the file is unchanged and no AUTOEXEC.OLD was
    // made.
    std::string after;                 // empty: left as it was, no copy
  } cases[] = {
      {"yes puts the directory first",
       "Path=C:\\DOS\r\nrem\r\n",
       {"Y"},
       "Path=c:\\velmora;C:\\DOS\r\nset sntwtrb=c:\\velmora\\\r\nrem\r\n"},
      {"blanks and an equals sign",
       "\tPATH = C:\\DOS\r\n",
       {"y"},
       "\tPATH = c:\\velmora;C:\\DOS\r\nset sntwtrb=c:\\velmora\\\r\n"},
      {"neither path nor checker lines",
       "  SET PATH = C:\\DOS\r\n",
       {},
       "set path=c:\\velmora\r\nset sntwtrb=c:\\velmora\\\r\n\r\n  SET PATH = C:\\DOS\r\n"},
      {"no leaves the line", "PATH C:\\DOS\r\n", {"n"}, ""},
      {"last line without its end", "rem\r\nPATH C:\\DOS", {"y"},
       "rem\r\nPATH c:\\velmora;C:\\DOS\r\nset sntwtrb=c:\\velmora\\\r\n"},
      {"already there with a checker line: no question",
       "PATH C:\\VELMORA;C:\\DOS\r\nSET SNTWTRB=C:\\VELMORA\\\r\n",
       {},
       ""},
      {"path that appends to itself", "PATH %PATH%;C:\\X\r\n", {}, ""},
  };
  for (const Case& c : cases) {
    // A saved copy from the previous case would make the check for no copy fail.
    fs::remove(root / "AUTOEXEC.OLD");
    Spit(root / "AUTOEXEC.BAT", c.before);
    std::vector<std::string> answers = kDefaults;
    answers.insert(answers.end(), c.answers.begin(), c.answers.end());
    ASSERT_EQ(Run("setup", kHeader, answers), 0) << c.name << "\n" << output;
    // Message 20 is the question about the path line, so it must appear exactly in the cases that
    // supply an answer. Without a path line the two new lines go to the top unasked.
    EXPECT_EQ(output.find("<m20>") != std::string::npos, !c.answers.empty()) << c.name;
    if (c.after.empty()) {
      EXPECT_EQ(Slurp(root / "AUTOEXEC.BAT"), c.before) << c.name;
      EXPECT_FALSE(fs::exists(root / "AUTOEXEC.OLD")) << c.name;
      EXPECT_EQ(output.find("<m15>"), std::string::npos) << c.name;
    } else {
      EXPECT_EQ(Slurp(root / "AUTOEXEC.BAT"), c.after) << c.name;
      // The saved copy must hold the file as it was before the change.
      EXPECT_EQ(Slurp(root / "AUTOEXEC.OLD"), c.before) << c.name;
      EXPECT_NE(output.find("<m15>"), std::string::npos) << c.name;
    }
  }
}

TEST_F(ScriptFixture, AStylesDirectoryOfAnEarlierInstallationIsKeptOrReplaced) {
  // The directory that the old stypath entry names has to exist, as it would after an earlier
  // installation.
  fs::create_directories(root / "oldsty");
  Spit(disk / "a.sty", "style");
  const std::string script = kHeader +
                             "MKDIR\n<INSTDIR>\\styles <STYLES>\n\n"
                             "COPY\na.sty <STYLES>\n\n"
                             "WINENTRY\n[Velmora] stypath=<INSTDIR>\\styles\n";
  struct Case {
    const char* name;
    // "elsewhere" is no full path, so message 28 is put again and C:\NewSty is taken. Its entry is
    // then written in lower case.
    std::vector<std::string> answers;  // to messages 27 and 28
    fs::path styles;                   // where the style lands; empty: nowhere
    std::string entry;
  } cases[] = {
      {"kept", {"N"}, {}, "stypath=c:\\oldsty"},
      {"replaced", {"y", "elsewhere", "C:\\NewSty"}, root / "NewSty", "stypath=c:\\newsty"},
      {"yes, then Enter alone keeps it too", {"y", ""}, root / "oldsty", "stypath=c:\\oldsty"},
  };
  for (const Case& c : cases) {
    fs::remove_all(root / "velmora");
    // The replaced case rewrites stypath, so the old entry is put back for each case.
    Spit(root / "WINDOWS" / "WIN.INI", "[Velmora]\r\nstypath=c:\\oldsty\r\n");
    std::vector<std::string> answers = kDefaults;
    answers.insert(answers.end(), c.answers.begin(), c.answers.end());
    ASSERT_EQ(Run("setup", script, answers), 0) << c.name << "\n" << output;
    EXPECT_NE(output.find("<m27>"), std::string::npos) << c.name;
    if (c.styles.empty()) {
      EXPECT_TRUE(fs::is_empty(root / "oldsty")) << c.name;  // copies into it are left out
    } else {
      EXPECT_EQ(Slurp(c.styles / "a.sty"), "style") << c.name;
    }
    // Keeps the emptiness check independent of the order of the cases. Removing a file that is not
    // there is no error.
    fs::remove(root / "oldsty" / "a.sty");
    // The line end is part of the search, so a longer path that merely starts with the expected
    // one does not pass.
    EXPECT_NE(Slurp(root / "WINDOWS" / "WIN.INI").find(c.entry + "\r\n"), std::string::npos)
        << c.name << "\n"
        << Slurp(root / "WINDOWS" / "WIN.INI");
  }
  // The output is the last case's, which answered "y" and so must have been asked for the
  // directory.
  EXPECT_NE(output.find("<m28>"), std::string::npos);
}

TEST_F(ScriptFixture, AfterADiskChangeTheScriptReadsOnFromTheNewDisk) {
  const std::string script = kHeader + "COPY\none.txt\n\nCHANGEDISK\nInsert disk two\ntwo.id\n\nCOPY\ntwo.txt\n";
  Spit(disk / "setup.INS", script);
  Spit(disk / "one.txt", "one");
  fs::path disk2 = dir / "disk2";
  Spit(disk2 / "two.id", "");
  Spit(disk2 / "two.txt", "two");
  fs::copy_file(disk / "msg", disk2 / "msg");
  // Drive A is a link, so pointing it at another directory swaps the disk under the running
  // program. The relative target is resolved from dir, where the link lies.
  fs::create_directory_symlink("disk", dir / "drive");

  // Run gives all answers up front; here the disk must be changed between two of them.
  Session s;
  ASSERT_TRUE(s.Start(dir / "drive" / "setup", dir / "drive",
                      {"VELMORA_ROOT=" + root.string(), "VELMORA_DRIVES=A=" + (dir / "drive").string()}));
  for (int i = 0; i < 3; ++i) s.Send("");
  // The swap has to wait for this prompt, or the program could still be copying one.txt from the
  // first disk.
  ASSERT_TRUE(s.WaitFor("\n\nInsert disk two")) << s.Output();
  fs::remove(dir / "drive");
  fs::create_directory_symlink("disk2", dir / "drive");
  s.Send("");
  ASSERT_TRUE(s.WaitFor("<m25>")) << s.Output();  // the new disk has no script yet
  // The same script, so the place reached on the first disk is also valid here. Starting again
  // from the top would fail, because the second disk has no one.txt.
  Spit(disk2 / "setup.INS", script);
  s.Send("");
  EXPECT_EQ(s.Finish(), 0) << s.Output();
  EXPECT_EQ(Slurp(root / "velmora" / "one.txt"), "one");
  EXPECT_EQ(Slurp(root / "velmora" / "two.txt"), "two");
}

TEST_F(ScriptFixture, OrvModeInstallsIntoTheStartingDirectory) {
  fs::path target = root / "target";
  fs::create_directories(target);
  Spit(target / "orv.com", "");
  // A real copy and not a link, because the run is expected to delete the program from the
  // directory it started in.
  fs::copy_file(fs::path(VLM_PROGRAM_DIR) / "setup", target / "setup");
  fs::permissions(target / "setup", fs::perms::owner_all);
  fs::rename(disk / "msg", target / "MSG");  // the second place of the message file
  Spit(disk / "setup.INS", kHeader + "COPY\nnote.txt\n");
  Spit(disk / "note.txt", "note");
  // Two answers instead of three: the starting directory is the target, so the installation
  // directory is not asked for.
  ASSERT_EQ(RunWithAnswers(target / "setup", target,
                           {"VELMORA_ROOT=" + root.string(), "VELMORA_DRIVES=A=" + disk.string()}, {"", ""}, output),
            0)
      << output;
  EXPECT_EQ(output.find("<m11>"), std::string::npos);  // not asked
  EXPECT_EQ(Slurp(target / "note.txt"), "note");
  EXPECT_FALSE(fs::exists(target / "setup"));  // the program's own copy on the hard disk
  EXPECT_FALSE(fs::exists(target / "MSG"));
  EXPECT_FALSE(fs::exists(target / "pkunzip.exe"));
  EXPECT_TRUE(fs::exists(target / "orv.com"));
}

}  // namespace
