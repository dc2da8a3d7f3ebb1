// DOS paths: resolving against a base, splitting, extensions and short
// names; on a private root, changing directory, file status, and copying a
// file without ever harming its source.
#include <cstring>
#include <filesystem>
#include <string>

#include "services/paths.h"
#include "shell_fixture.h"

namespace {

// Feeds DOS path names to the path services and compares the resulting text, return values and
// error codes. The string cases go through three wrappers that copy each literal into a local
// buffer, because the services write into memory the caller owns. The disk cases run on the
// ShellRoot fixture, where C: shows the host directory "root" and D: shows "disk", so a file made
// through the host side can be checked through its DOS name and the other way round.
std::string Resolved(const char* name, const char* base) {
  char buf[80];
  std::strcpy(buf, name);
  EXPECT_TRUE(ResolvePath(buf, base)) << name;
  return buf;
}

// Part 1 selects the file name and part 2 the directory; another selector, tried below with 3,
// must give an empty string.
std::string Split(const char* path, int part) {
  char buf[80];
  SplitPath(buf, path, part);
  return buf;
}

std::string WithExtension(const char* name, const char* ext) {
  char buf[80];
  std::strcpy(buf, name);
  EXPECT_TRUE(SetExtension(buf, ext));
  return buf;
}

}  // namespace

// Climbing stops at the root: three ".." from C:\DOCS still give C:\A.VLM. A leading backslash
// keeps only the drive of the base, a name with its own drive stays as given, and a last component
// is cut to 12 characters.
TEST(Paths, ResolveAgainstABaseDirectory) {
  struct Case {
    const char* name;
    const char* base;
    const char* result;
  } cases[] = {
      {"A.VLM", "C:\\DOCS", "C:\\DOCS\\A.VLM"},
      {"A.VLM", "C:\\", "C:\\A.VLM"},
      {"..\\A.VLM", "C:\\DOCS\\OLD", "C:\\DOCS\\A.VLM"},
      {"..\\..\\..\\A.VLM", "C:\\DOCS", "C:\\A.VLM"},
      {"\\X\\A.VLM", "D:\\DOCS", "D:\\X\\A.VLM"},
      {"E:A.VLM", "C:\\DOCS", "E:A.VLM"},
      {"SUB\\DEEP\\A.VLM", "C:\\DOCS", "C:\\DOCS\\SUB\\DEEP\\A.VLM"},
      {"SUB\\..\\A.VLM", "C:\\DOCS\\", "C:\\DOCS\\A.VLM"},
      {"ABCDEFGHIJKLMNOP", "C:\\DOCS", "C:\\DOCS\\ABCDEFGHIJKL"},
  };
  for (const Case& c : cases) EXPECT_EQ(Resolved(c.name, c.base), c.result) << c.name << " in " << c.base;
}

TEST(Paths, ResolveRefusesAResultPastTheNameBuffer) {
  // The base has 3 + 60 = 63 characters; a backslash and the 23 of the name would make 87. The
  // refusal must leave the name as it was.
  std::string base = "C:\\" + std::string(60, 'D');
  char buf[80] = "SUB\\DEEPER\\LONGNAME.VLM";
  EXPECT_FALSE(ResolvePath(buf, base.c_str()));
  EXPECT_STREQ(buf, "SUB\\DEEPER\\LONGNAME.VLM");
}

TEST(Paths, SplitGivesFileAndDirectory) {
  EXPECT_EQ(Split("C:\\DOC\\A.VLM", 1), "A.VLM");
  EXPECT_EQ(Split("C:\\DOC\\A.VLM", 2), "C:\\DOC");
  // The backslash of a root belongs to the directory, since "C:" alone means the current directory
  // of the drive.
  EXPECT_EQ(Split("C:\\A.VLM", 2), "C:\\");
  EXPECT_EQ(Split("C:A.VLM", 2), "C:");
  EXPECT_EQ(Split("C:A.VLM", 1), "A.VLM");
  EXPECT_EQ(Split("A.VLM", 2), "");
  EXPECT_EQ(Split("\\A.VLM", 1), "A.VLM");
  EXPECT_EQ(Split("C:\\DOC\\README.", 1), "README");
  EXPECT_EQ(Split("C:\\DOC\\ABCDEFGHIJKLMNOP", 1), "ABCDEFGHIJKL");
  EXPECT_EQ(Split("C:\\DOC\\A.VLM", 3), "");
  char buf[80];
  // The return value is the length of the part written, 5 for "A.VLM".
  EXPECT_EQ(SplitPath(buf, "C:\\DOC\\A.VLM", 1), 5);
}

TEST(Paths, ExtensionsAreReplacedOrAppendedAndHvrIsKept) {
  EXPECT_EQ(WithExtension("REPORT.HVR", ".VLM"), "REPORT.HVR");
  EXPECT_EQ(WithExtension("report.hvr", ".VLM"), "report.hvr");
  // HVR survives only a request for .VLM; other extensions replace it.
  EXPECT_EQ(WithExtension("REPORT.HVR", ".TXT"), "REPORT.TXT");
  EXPECT_EQ(WithExtension("REPORT.TXT", ".VLM"), "REPORT.VLM");
  // A dot in a directory name starts no extension, so .VLM is appended.
  EXPECT_EQ(WithExtension("C:\\A.B\\REPORT", ".VLM"), "C:\\A.B\\REPORT.VLM");
  EXPECT_EQ(WithExtension("REPORT", ".VLM"), "REPORT.VLM");
}

TEST(Paths, ShortFileNames) {
  EXPECT_EQ(IsShortFileName("C:\\DOCS\\ABCDEFGH"), 1);
  EXPECT_EQ(IsShortFileName("C:\\DOCS\\ABCDEFGH.VLM"), 1);
  // Nine characters before the extension are one too many; eight still pass.
  EXPECT_EQ(IsShortFileName("C:\\DOCS\\ABCDEFGHI"), 0);
  EXPECT_EQ(IsShortFileName("ABCDEFGHIJ.VLM"), 0);
}

TEST_F(ShellRoot, ChangeDirectorySelectsDriveAndDirectory) {
  std::filesystem::create_directories(dir / "disk" / "WORK");
  ASSERT_EQ(ChangeDirectory("d:\\WORK"), DOS_OK);
  // Drives count from A = 0, so D is 3 and C is 2.
  EXPECT_EQ(DosGetCurrentDrive(), 3);
  std::string cwd;
  ASSERT_EQ(DosGetCurrentDirectory(0, cwd), DOS_OK);
  EXPECT_EQ(cwd, "D:\\WORK");
  EXPECT_EQ(ChangeDirectory(""), DOS_OK);
  EXPECT_NE(ChangeDirectory("D:\\MISSING"), DOS_OK);
  ASSERT_EQ(ChangeDirectory("C:\\"), DOS_OK);
  EXPECT_EQ(DosGetCurrentDrive(), 2);
}

TEST_F(ShellRoot, StatReportsFilesAndDirectories) {
  std::filesystem::create_directories(dir / "root" / "DOCS");
  Put(C("DOCS/A.VLM"), "12345");
  DosFileStatus st;
  char name[kStatNameBuffer];

  std::strcpy(name, "c:\\docs\\a.vlm");
  ASSERT_EQ(StatFileAnsi(name, &st), 0);
  // The name is rewritten in place to its full capital form, hence a buffer of kStatNameBuffer.
  EXPECT_STREQ(name, "C:\\DOCS\\A.VLM");
  EXPECT_TRUE(st.mode & DOS_STAT_REGULAR);
  EXPECT_EQ(st.size, 5u);
  EXPECT_GT(st.modifyTime, 0u);

  for (const char* d : {"C:\\", "C:\\DOCS", "C:\\DOCS\\"}) {
    std::strcpy(name, d);
    ASSERT_EQ(StatFileAnsi(name, &st), 0) << d;
    EXPECT_TRUE(st.mode & DOS_STAT_DIRECTORY) << d;
  }

  ASSERT_EQ(ChangeDirectory("C:\\DOCS"), DOS_OK);
  std::strcpy(name, "a.vlm");
  ASSERT_EQ(StatFileAnsi(name, &st), 0);
  EXPECT_STREQ(name, "C:\\DOCS\\A.VLM");

  // "A." must not match A.VLM, and a failed call must leave the mode at zero.
  for (const char* missing : {"C:\\DOCS\\B.VLM", "C:\\NODIR\\", "C:\\DOCS\\A."}) {
    std::strcpy(name, missing);
    EXPECT_EQ(StatFileAnsi(name, &st), -1) << missing;
    EXPECT_EQ(st.mode, 0) << missing;
  }
}

TEST_F(ShellRoot, DuplicateCopiesAndNeverDestroysItsSource) {
  // 100000 bytes exceed 65535, so a copy limited to a 16-bit length would come out short.
  std::string body(100000, 'x');
  Put(C("A.VLM"), body);
  int error = -1;
  EXPECT_EQ(DuplicateFile("C:\\A.VLM", "C:\\B.VLM", &error), 1);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(Get(C("B.VLM")), body);

  // The same file under another spelling: refused, the source intact.
  EXPECT_EQ(DuplicateFile("C:\\A.VLM", "c:\\apps\\..\\a.vlm", &error), 0);
  EXPECT_EQ(error, 5);
  EXPECT_EQ(Get(C("A.VLM")), body);

  // A missing source has to fail before the target is emptied: B.VLM still holds the earlier copy.
  EXPECT_EQ(DuplicateFile("C:\\NONE.VLM", "C:\\B.VLM", &error), 0);
  EXPECT_EQ(error, 2);
  EXPECT_EQ(Get(C("B.VLM")), body);
  EXPECT_EQ(DuplicateFile("C:\\A.VLM", "C:\\NODIR\\B.VLM", &error), 0);
  EXPECT_EQ(error, 13);
}
