// The preference file at its offsets, as the data tool writes it and the
// checker reads and rewrites it; the checker's directory; the
// word-processor records; the writing styles.
#include <algorithm>
#include <cstring>

#include "checker_fixture.h"
#include "platform/dospath.h"

namespace {

// The cast keeps bytes above 127 from turning negative when they are compared with an int.
std::uint8_t At(const std::string& b, size_t offset) { return std::uint8_t(b[offset]); }
// Cuts a fixed-size field at its first zero. A field filled to its last byte has none, find then
// gives npos, and the whole field is returned.
std::string Field(const std::string& b, size_t offset, size_t size) {
  std::string f = b.substr(offset, size);
  return f.substr(0, f.find('\0'));
}

}  // namespace

// The raw bytes are compared before the checker loads the file, so an offset that is wrong in
// writer and reader alike cannot pass unnoticed.
TEST_F(Checker, TheShippedPreferenceFileHoldsEachFieldAtItsOffset) {
  std::string b = Get(C("SNT/SNT.PRF"));
  ASSERT_EQ(b.size(), 947u);
  EXPECT_EQ(b.substr(0, 26), std::string("Syntelle preferences 1.0\r\n"));
  EXPECT_EQ(At(b, 40), 0x1A);
  EXPECT_EQ(At(b, 41), 'A');
  EXPECT_EQ(Field(b, 42, 32), "Syntelle standard preferences");
  EXPECT_EQ(At(b, 186), 6);
  // The block at 187: a byte, two lists of pairs each ended by a 0 pair, to 277.
  size_t at = 188;
  for (int list = 0; list < 2; ++list) {
    while (At(b, at) != 0) at += 2;
    at += 2;
  }
  // The walk ends one past the block, which takes 91 bytes from 187 to 277; the options start
  // right here.
  EXPECT_EQ(at, 278u);
  const std::uint8_t options[22] = {1, 0, 0, 1, 1, 0, 0, 1, 30, 35, 0, 1, 0, 14, 0, 1, 0, 0, 0, 1, 0, 0};
  // The 22 options fill 278 to 299, so the next field is at 300.
  for (size_t i = 0; i < 22; ++i) EXPECT_EQ(At(b, 278 + i), options[i]) << "option " << i;
  EXPECT_EQ(At(b, 300), 1);   // profile output to screen
  EXPECT_EQ(At(b, 303), 24);  // lines on screen
  for (size_t i = 324; i < 395; ++i) EXPECT_EQ(At(b, i), 1) << i;  // classes and dictionaries on
  EXPECT_EQ(At(b, 395), 0);   // the built-in comparison standards
  EXPECT_EQ(Field(b, 595, 35), "Velmora");
  EXPECT_EQ(At(b, 595 + 35), 1);
  // The format number is stored low byte first.
  EXPECT_EQ(At(b, 595 + 94) | At(b, 595 + 95) << 8, 45);
  // The table is indexed by character code: '<' is 60, so its class is at 751. Its 256 entries end
  // with the file at 947.
  EXPECT_EQ(At(b, 691 + '<'), 23);
  EXPECT_EQ(At(b, 691 + ' '), 9);

  // The checker reads the same values.
  ASSERT_TRUE(Start({}));
  const PreferenceFile& p = Preferences.prefs;
  EXPECT_EQ(Preferences.prfName, "C:\\SNT\\snt.prf");
  EXPECT_STREQ(p.idMessage, "Syntelle standard preferences");
  EXPECT_EQ(p.wp.format(), 45);
  EXPECT_EQ(p.options[kOptMarkingChar], '#');
  // The file's char is made unsigned first, because a negative one would never equal the loaded
  // byte.
  EXPECT_TRUE(std::equal(p.classes.begin(), p.classes.end(), b.begin() + 691,
                         [](std::uint8_t x, char y) { return x == std::uint8_t(y); }));
  EXPECT_STREQ(writing_style_name(), "General");
}

TEST_F(Checker, WritingChangesOnlyTheFieldsTheCheckerOwns) {
  // A file of a counting pattern, with its version letter.
  std::string b(947, 0);
  // The values wrap at 256: byte 36 is 255 and byte 37 is 6. Neighboring bytes differ, so a field
  // written in the wrong place shows.
  for (size_t i = 0; i < b.size(); ++i) b[i] = char(i * 7 + 3);
  // The pattern would leave 34 here (41 * 7 + 3 = 290, less 256), and the file would be refused
  // for its version.
  b[41] = 'A';
  Put(C("SNT/COUNT.PRF"), b);
  ASSERT_TRUE(Start({"-P", C("SNT/COUNT.PRF")}));
  std::snprintf(Preferences.prefs.idMessage, 32, "%s", "mine");
  Preferences.prefs.options[kOptLongSentence] = 44;
  Preferences.changed = true;
  ASSERT_TRUE(write_preference_file());
  EXPECT_FALSE(Preferences.changed);
  std::string after = Get(C("SNT/COUNT.PRF"));
  ASSERT_EQ(after.size(), 947u);
  // These ranges must come through a write as they were: 0 to 41, 187 to 277, and 395 to the end.
  EXPECT_EQ(after.substr(0, 42), b.substr(0, 42));
  EXPECT_EQ(after.substr(187, 91), b.substr(187, 91));
  EXPECT_EQ(after.substr(395, 200), b.substr(395, 200));
  EXPECT_EQ(after.substr(595), b.substr(595));
  EXPECT_EQ(Field(after, 42, 32), "mine");
  // These 32 bytes are written as zeros whatever the file held; the pattern had 201 in the first
  // of them.
  EXPECT_EQ(after.substr(138, 32), std::string(32, '\0'));
  EXPECT_EQ(At(after, 278 + kOptLongSentence), 44);

  // A file that cannot be written keeps the changes for another try.
  ::chmod(C("SNT/COUNT.PRF").c_str(), 0444);
  Preferences.changed = true;
  // The changed flag is cleared only by a write that succeeds.
  EXPECT_FALSE(write_preference_file());
  EXPECT_TRUE(Preferences.changed);
}

TEST_F(Checker, AShortFileLoadsWithItsStringsEndedAndItsLengthsInRange) {
  // The cut falls five bytes into the word-processor part at 595, so the rest of that part and the
  // whole class table are missing.
  std::string b = Get(C("SNT/SNT.PRF")).substr(0, 600);
  std::fill(b.begin() + 42, b.begin() + 138, '\xFF');  // strings without their ends
  b[278 + kOptLongSentence] = char(255);
  Put(C("SNT/SHORT.PRF"), b);
  ASSERT_TRUE(Start({"-P", C("SNT/SHORT.PRF")}));
  const PreferenceFile& p = Preferences.prefs;
  // 31 means that the last of the 32 bytes became the ending zero and the others were kept.
  EXPECT_EQ(strnlen(p.idMessage, 32), 31u);
  EXPECT_EQ(strnlen(p.spellingDir, 32), 31u);
  EXPECT_STREQ(p.documentPath, "C:\\SNT\\") << "a path that cannot be made current is replaced";
  EXPECT_LT(strnlen(p.wp.name, 35), 35u);
  EXPECT_LT(strnlen(p.wp.extension, 4), 4u);
  // The 255 put into the file is brought down to the upper limit of the length.
  EXPECT_EQ(p.options[kOptLongSentence], 99);
  EXPECT_GE(p.options[kOptShortSentence], 1);
}

TEST_F(Checker, AFileOfAnotherVersionOrNoneEndsTheStartWithItsMessages) {
  std::string b = Get(C("SNT/SNT.PRF"));
  b[41] = 'B';
  Put(C("SNT/OLD.PRF"), b);
  EXPECT_FALSE(Start({"-P", C("SNT/OLD.PRF")}));
  EXPECT_TRUE(Shown("FATAL ERROR: Preferences file created by older version of grammar checker."));
  tk_close();
  // Without this, the messages of the first start could satisfy the checks on the second.
  boxes.clear();
  EXPECT_FALSE(Start({"-P", C("SNT/NONE.PRF")}));
  EXPECT_TRUE(Shown("Unable to find preferences file: C:\\SNT\\NONE.prf"));
  EXPECT_TRUE(Shown("Can't find preferences file."));
}

TEST_F(Checker, ThePreferenceFileAndTheCheckersDirectory) {
  Put(C("SNT/MINE.PRF"), Get(C("SNT/SNT.PRF")));
  // A separator already at the end of the directory is not doubled, and a slash is kept as a
  // slash.
  struct Case {
    const char* sntwtrb;
    const char* dictionary;
  } cases[] = {{"C:\\SNT", "C:\\SNT\\snt.dic"}, {"C:\\SNT\\", "C:\\SNT\\snt.dic"}, {"C:\\SNT/", "C:\\SNT/snt.dic"}};
  for (const Case& c : cases) {
    setenv("SNTWTRB", c.sntwtrb, 1);
    // The reload has to stand between setenv and the reading of the paths, so that the names are
    // built from the new value.
    DosEnvironmentReload();
    reset_preferences();
    ASSERT_TRUE(read_switches_and_paths(0, nullptr));
    EXPECT_EQ(Preferences.dictionaryName, c.dictionary);
    EXPECT_EQ(Preferences.dataName.substr(Preferences.dataName.size() - 7), "snt.Wps");
  }
  // A directory that would make the checker's names too long is refused.
  setenv("SNTWTRB", ("C:\\" + std::string(73, 'D')).c_str(), 1);
  DosEnvironmentReload();
  reset_preferences();
  // The directory has 3 + 73 = 76 characters. A separator and "snt.dic" add eight, which makes 84
  // and passes the limit of 79.
  EXPECT_FALSE(read_switches_and_paths(0, nullptr));
  EXPECT_TRUE(Shown("longer than 79 characters"));
  // The last part loads a file from this directory, so the refused one must not stay in force.
  setenv("SNTWTRB", "C:\\SNT", 1);
  DosEnvironmentReload();

  // -P names any extension: the .prf of that name is loaded.
  reset_preferences();
  std::string args[] = {"-P", "C:\\SNT\\MINE.TXT"};
  ASSERT_TRUE(read_switches_and_paths(2, args));
  ASSERT_TRUE(load_preferences());
  EXPECT_EQ(Preferences.prfName, "C:\\SNT\\MINE.prf");
}

TEST_F(Checker, WordProcessorRecordsLoadByNumberAndARecordBeyondTheListIsRefused) {
  ASSERT_TRUE(read_switches_and_paths(0, nullptr));
  EXPECT_EQ(count_word_processor_records(Preferences.dataName), 8);
  ASSERT_TRUE(load_word_processor(6));
  EXPECT_STREQ(Preferences.prefs.wp.name, "Rich Text Format");
  EXPECT_EQ(Preferences.prefs.wp.format(), 170);
  EXPECT_EQ(Preferences.prefs.classes['{'], 38);
  // Records count from 0, so eight of them are numbers 0 to 7 and 8 is the first one refused.
  EXPECT_FALSE(load_word_processor(8));
  EXPECT_TRUE(Shown("Unable to find Word Processor data. Please exit Syntelle and try again."));
  EXPECT_STREQ(Preferences.prefs.wp.name, "Rich Text Format") << "nothing read";
  // A cut file holds only its whole records.
  std::string wps = Get(C("SNT/snt.Wps"));
  // A record has 352 bytes. The 804 bytes kept hold numbers 0 and 1 and 100 bytes of number 2,
  // which is neither counted nor loaded.
  Put(C("SNT/snt.Wps"), wps.substr(0, 352 * 2 + 100));
  EXPECT_EQ(count_word_processor_records(Preferences.dataName), 2);
  EXPECT_FALSE(load_word_processor(2));
  std::filesystem::remove(C("SNT/snt.Wps"));
  EXPECT_FALSE(load_word_processor(0));
  EXPECT_TRUE(Shown("Unable to find file with Word Processor data: C:\\SNT\\snt.Wps"));

  // The word-processor part of the preference file is rewritten in place.
  Put(C("SNT/snt.Wps"), wps);
  Preferences.prfName = "C:\\SNT\\SNT.PRF";
  ASSERT_TRUE(load_word_processor(7));
  ASSERT_TRUE(write_word_processor_data());
  std::string b = Get(C("SNT/SNT.PRF"));
  // Record 7 starts at 2464 in the list. Written at 595, its 352 bytes end exactly at 947, so the
  // file keeps its size.
  EXPECT_EQ(b.substr(595), wps.substr(7 * 352, 352));

  // A file that cannot be written says so and reports the failure.
  ::chmod(C("SNT/SNT.PRF").c_str(), 0444);
  ASSERT_TRUE(load_word_processor(0));
  EXPECT_FALSE(write_word_processor_data());
  EXPECT_TRUE(Shown("Unable to open preferences file. C:\\SNT\\SNT.PRF"));
  // b already holds record 7, so equality shows that nothing of record 0, loaded since, reached
  // the file.
  EXPECT_EQ(Get(C("SNT/SNT.PRF")), b);
}

TEST_F(Checker, WritingStylesTurnOffTheirClassesAndKeepTheSpellingClass) {
  // Lists the classes from 10 to 60 that are off, in rising order, so that a whole style can be
  // compared at once.
  auto off = [] {
    std::vector<int> classes;
    for (int i = 10; i <= 60; ++i)
      if (!Preferences.prefs.ruleClasses[i]) classes.push_back(i);
    return classes;
  };
  // Class 59 is switched off by hand here. Its place in the first list comes from this line and
  // not from the style; further down it is switched on and stays out of the lists.
  Preferences.prefs.ruleClasses[59] = 0;
  apply_writing_style(4);
  EXPECT_EQ(off(), (std::vector<int>{18, 24, 25, 26, 27, 31, 32, 36, 38, 40, 43, 44, 54, 58, 59}));
  EXPECT_EQ(Preferences.prefs.dictionaries[3], 0);
  EXPECT_EQ(Preferences.prefs.options[kOptDosNames], 0);
  EXPECT_EQ(Preferences.prefs.options[kOptLongSentence], 30);
  EXPECT_STREQ(writing_style_name(), "Fiction");
  EXPECT_TRUE(Preferences.styleChanged);

  Preferences.edition = 'A';
  Preferences.prefs.ruleClasses[59] = 1;
  apply_writing_style(2);
  // The classes style 4 turned off are on again, so a style sets the classes anew and does not add
  // to the style before it.
  EXPECT_EQ(off(), (std::vector<int>{32}));
  EXPECT_EQ(Preferences.prefs.options[kOptLongSentence], 33);
  EXPECT_EQ(Preferences.prefs.options[kOptShortSentence], 12);
  apply_writing_style(3);
  EXPECT_EQ(off(), (std::vector<int>{26, 32}));
  EXPECT_EQ(Preferences.prefs.options[kOptLongSentence], 35);
}
