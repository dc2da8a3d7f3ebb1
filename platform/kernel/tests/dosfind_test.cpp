// Directory searches: DOS wildcards, names that cannot be given in DOS
// form, the found record, failures and searches never closed.
#include "platform/dosfind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "dosdrives_fixture.h"

class DosFind : public DosDrives {
 protected:
  void SetUp() override {
    DosDrives::SetUp();
    for (const char* name : {"TARGET.G01", "target.g1A", "TARGET.VLM", "TARGETX.G02", "OTHER.G01", "normal.sty", "ro.sty",
                             ".hid.sty", "winfile", "VEUSAA51.LEX", "VE01AA51.lex", "VE01AA52.lex", "verylongname1.txt",
                             "caf\xC3\xA9.txt", "\xE2\x82\xAC.txt"})
      Put(C(name), "12345");
    chmod(C("ro.sty").c_str(), 0444);
    std::filesystem::create_directories(C("WINDOWS"));
    std::filesystem::create_directories(C("win31"));
    std::filesystem::create_directories(C("winword.dir"));
    Put(C("WINDOWS/WIN.INI"), "");
  }
  // Every name a search gives, in order.
  static std::vector<std::string> Names(const std::string& pattern, WORD attributes, int* first = nullptr) {
    std::vector<std::string> out;
    DosFindData fd;
    int rc = DosFindFirst(pattern, attributes, &fd);
    if (first) *first = rc;
    while (rc == DOS_OK) {
      out.push_back(fd.name);
      rc = DosFindNext(&fd);
    }
    EXPECT_EQ(rc, DOS_NO_MORE_FILES);
    return out;
  }
};

using NameList = std::vector<std::string>;

TEST_F(DosFind, WildcardsFollowDosNamesWithoutRegardToCase) {
  struct Case {
    const char* pattern;
    WORD attributes;
    NameList expected;
  } cases[] = {
      {"C:\\TARGET.G*", DOS_ATTR_NORMAL, {"TARGET.G01", "target.g1A"}},
      {"C:\\target.g??", DOS_ATTR_NORMAL, {"TARGET.G01", "target.g1A"}},
      {"C:\\*.STY", DOS_ATTR_NORMAL, {"normal.sty", "ro.sty"}},
      {"C:\\*.STY", DOS_ATTR_READONLY | DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM, {".hid.sty", "normal.sty", "ro.sty"}},
      {"C:\\win?????", DOS_ATTR_DIRECTORY, {"win31", "WINDOWS", "winfile"}},
      {"C:\\win?????", DOS_ATTR_NORMAL, {"winfile"}},
      {"C:\\VE??AA51.lex", DOS_ATTR_NORMAL, {"VE01AA51.lex", "VEUSAA51.LEX"}},
      {"C:\\NORMAL.STY", DOS_ATTR_NORMAL, {"normal.sty"}},
      {"C:\\*", DOS_ATTR_NORMAL, {"winfile"}},  // no dot: names without an extension
      {"C:\\T*X.G0?", DOS_ATTR_NORMAL, {"TARGET.G01", "TARGETX.G02"}},  // what follows '*' is ignored
      {"C:\\*.*", DOS_ATTR_VOLUME, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(Names(c.pattern, c.attributes), c.expected);
  }
}

TEST_F(DosFind, NamesThatCannotBeSpelledOrDoNotFitAreSkippedNotCut) {
  NameList all = Names("C:\\*.*", DOS_ATTR_NORMAL);
  EXPECT_NE(std::find(all.begin(), all.end(), std::string("caf\x82.txt")), all.end());  // OEM spelling
  for (const std::string& n : all) {
    EXPECT_LE(n.size(), 12u) << n;
    EXPECT_EQ(n.find("verylong"), std::string::npos);
  }
  EXPECT_EQ(all.size(), 12u);  // 15 files less the hidden one, the long one and the one without OEM spelling
}

TEST_F(DosFind, RecordCarriesAttributesSizeAndDotEntries) {
  DosFindData fd;
  ASSERT_EQ(DosFindFirst("C:\\ro.sty", DOS_ATTR_NORMAL, &fd), DOS_OK);
  EXPECT_EQ(fd.attrib, DOS_ATTR_READONLY | DOS_ATTR_ARCHIVE);
  EXPECT_EQ(fd.size, 5u);
  EXPECT_NE(fd.wr_date, 0);
  ASSERT_EQ(DosFindFirst("C:\\WINDOWS", DOS_ATTR_DIRECTORY, &fd), DOS_OK);
  EXPECT_EQ(fd.attrib, DOS_ATTR_DIRECTORY);

  // A directory below the root lists "." and ".." first; the root does not.
  EXPECT_EQ(Names("C:\\WINDOWS\\*.*", DOS_ATTR_DIRECTORY), (NameList{".", "..", "WIN.INI"}));
  ASSERT_EQ(DosChangeDirectory("C:\\WINDOWS"), DOS_OK);
  EXPECT_EQ(Names("*.INI", DOS_ATTR_NORMAL), (NameList{"WIN.INI"}));
  NameList root = Names("C:\\*.*", DOS_ATTR_DIRECTORY);
  EXPECT_EQ(std::find(root.begin(), root.end(), std::string("..")), root.end());
}

TEST_F(DosFind, FailuresAreStatusCodes) {
  int first = 0;
  EXPECT_TRUE(Names("C:\\*.XYZ", DOS_ATTR_NORMAL, &first).empty());
  EXPECT_EQ(first, DOS_NO_MORE_FILES);
  DosFindData fd;
  EXPECT_EQ(DosFindFirst("C:\\NOWHERE\\*.*", DOS_ATTR_NORMAL, &fd), DOS_PATH_NOT_FOUND);
  EXPECT_EQ(DosFindFirst("Q:\\*.*", DOS_ATTR_NORMAL, &fd), DOS_INVALID_DRIVE);
  EXPECT_EQ(DosFindFirst("C:\\" + std::string(90, 'D') + "\\*.*", DOS_ATTR_NORMAL, &fd), DOS_BAD_NAME);
  DosFindData blank{};
  EXPECT_EQ(DosFindNext(&blank), DOS_INVALID_HANDLE);

  // A file that vanishes between first and next is simply not there any more
  // on the next search; the one in progress keeps its list.
  ASSERT_EQ(DosFindFirst("C:\\TARGET.G*", DOS_ATTR_NORMAL, &fd), DOS_OK);
  std::filesystem::remove(C("target.g1A"));
  EXPECT_EQ(DosFindNext(&fd), DOS_OK);
  EXPECT_EQ(DosFindNext(&fd), DOS_NO_MORE_FILES);
  EXPECT_EQ(DosFindNext(&fd), DOS_NO_MORE_FILES);
}

TEST_F(DosFind, AbandonedSearchesAreTakenBack) {
  std::vector<DosFindData> open(100);
  for (auto& fd : open) ASSERT_EQ(DosFindFirst("C:\\*.STY", DOS_ATTR_NORMAL, &fd), DOS_OK);
  // The newest searches still run; the oldest were taken back and end.
  EXPECT_EQ(DosFindNext(&open.back()), DOS_OK);
  EXPECT_STREQ(open.back().name, "ro.sty");
  EXPECT_EQ(DosFindNext(&open.front()), DOS_NO_MORE_FILES);
  DosFindClose(&open[98]);
  EXPECT_EQ(DosFindNext(&open[98]), DOS_NO_MORE_FILES);
}
