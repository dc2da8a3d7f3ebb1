// Temporary files: TEMP honoured, unique private empty files, prefixes and
// unique numbers, the user's own directory without TEMP, and a bad TEMP.
#include "platform/tempfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "dosdrives_fixture.h"
#include "platform/dosfile.h"

// Asks for temporary names as DOS paths and checks on the host what was really made. The tests
// steer the directory through TEMP or TMPDIR, then turn the returned name back into a host path to
// look at its mode and contents. Both variables belong to the whole process, so their settings
// must be in place before the call that reads them. The last test forms names from a template
// instead and uses neither variable.
class TempFile : public DosDrives {
 protected:
  static std::string HostOf(const char* dos) {
    std::string host;
    EXPECT_EQ(DosToHost(dos, host), DOS_OK);
    return host;
  }
  // Keeps the setuid, setgid and sticky bits along with the permissions, so a comparison with 0700
  // fails if one of them is set.
  static mode_t ModeOf(const std::string& host) {
    struct stat st;
    EXPECT_EQ(stat(host.c_str(), &st), 0);
    return st.st_mode & 07777;
  }
};

TEST_F(TempFile, HonoursTempAndCreatesUniquePrivateEmptyFiles) {
  std::filesystem::create_directories(C("TMP"));
  setenv("TEMP", "C:\\TMP", 1);
  char a[kTempNameMax], b[kTempNameMax];
  UINT na = GetTempFileName(0, "VLM", 0, a);
  // A drive letter passed without TF_FORCEDRIVE does not override TEMP: both names must lie in
  // C:\TMP.
  UINT nb = GetTempFileName(GetTempDrive(0), "VLM", 0, b);
  ASSERT_NE(na, 0u);
  ASSERT_NE(nb, 0u);
  EXPECT_NE(na, nb);
  EXPECT_STRNE(a, b);
  char expected[kTempNameMax];
  std::snprintf(expected, sizeof expected, "C:\\TMP\\~VLM%04X.TMP", na);
  EXPECT_STREQ(a, expected);
  for (const char* name : {a, b}) {
    std::string host = HostOf(name);
    EXPECT_EQ(host.rfind(C("TMP/"), 0), 0u) << host;
    EXPECT_EQ(ModeOf(host), 0600);
    EXPECT_EQ(Get(host), "");
  }
  EXPECT_EQ(GetTempDrive(0), 'C');

  // A name of the series that exists already is passed over, never reused.
  char c[kTempNameMax];
  // The number fills four hex digits, so it wraps at 16 bits. With nb at 0x1234 the planted file
  // takes 1235 and the next call must return 0x1236.
  std::snprintf(c, sizeof c, "C:\\TMP\\~VLM%04X.TMP", (nb + 1) & 0xFFFF);
  Put(HostOf(c), "someone else's");
  UINT nc = GetTempFileName(0, "VLM", 0, c);
  EXPECT_EQ(nc, (nb + 2) & 0xFFFF);
  // The call has overwritten c with its own result, so the planted name is built again.
  std::snprintf(expected, sizeof expected, "C:\\TMP\\~VLM%04X.TMP", (nb + 1) & 0xFFFF);
  EXPECT_EQ(Get(HostOf(expected)), "someone else's");
}

TEST_F(TempFile, HostPathInTempAndPrefixesOfTheSystem) {
  std::filesystem::create_directories(D("scratch"));
  setenv("TEMP", D("scratch").c_str(), 1);
  struct Case {
    const char* prefix;
    const char* start;
  } cases[] = {{"RAZ", "D:\\scratch\\~RAZ"}, {"EPS", "D:\\scratch\\~EPS"}, {"mail", "D:\\scratch\\~mai"},
               {"ROT", "D:\\scratch\\~ROT"}, {"TR", "D:\\scratch\\~TR"},   {"WMF", "D:\\scratch\\~WMF"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    char name[kTempNameMax];
    ASSERT_NE(GetTempFileName(0, c.prefix, 0, name), 0u);
    EXPECT_EQ(std::string(name).rfind(c.start, 0), 0u) << name;
    // After the prefix come four hex digits and ".TMP", 8 characters. "mail" is cut to three
    // letters and "TR" is not padded, giving 14 + 8 = 22.
    EXPECT_EQ(std::strlen(name), std::strlen(c.start) + 8);
    EXPECT_TRUE(DosIsFile(name));
  }
  EXPECT_EQ(GetTempDrive(0), 'D');
}

TEST_F(TempFile, NonZeroUniqueOnlyFormsTheName) {
  std::filesystem::create_directories(C("TMP"));
  // The trailing backslash must not be doubled in the name.
  setenv("TEMP", "C:\\TMP\\", 1);
  char name[kTempNameMax];
  EXPECT_EQ(GetTempFileName(0, "RAZ", 0x1A2B, name), 0x1A2Bu);
  EXPECT_STREQ(name, "C:\\TMP\\~RAZ1A2B.TMP");
  EXPECT_FALSE(DosExists(name));

  // The forced drive takes that drive's current directory instead of TEMP.
  std::filesystem::create_directories(D("WORK"));
  ASSERT_EQ(DosChangeDirectory("D:\\WORK"), DOS_OK);
  // TEMP still points to C:, so a name on D: shows that it was passed over. The 7 is padded to
  // 0007.
  EXPECT_EQ(GetTempFileName(TF_FORCEDRIVE | 'D', "EPS", 7, name), 7u);
  EXPECT_STREQ(name, "D:\\WORK\\~EPS0007.TMP");
}

TEST_F(TempFile, WithoutTempAPrivateDirectoryOfTheUser) {
  std::filesystem::create_directories(D("hosttmp"));
  setenv("TMPDIR", D("hosttmp").c_str(), 1);
  char name[kTempNameMax];
  UINT n = GetTempFileName(0, "VLM", 0, name);
  // Cleared before the first ASSERT, which would leave the test at once and let TMPDIR reach later
  // ones.
  unsetenv("TMPDIR");
  ASSERT_NE(n, 0u);
  std::string userDir = D("hosttmp/vlmtemp-" + std::to_string(geteuid()));
  EXPECT_EQ(ModeOf(userDir), 0700);
  EXPECT_EQ(HostOf(name).rfind(userDir + "/~VLM", 0), 0u) << name;
  EXPECT_EQ(ModeOf(HostOf(name)), 0600);

  // A directory of that name that others may write is not trusted.
  chmod(userDir.c_str(), 0777);
  setenv("TMPDIR", D("hosttmp").c_str(), 1);
  EXPECT_EQ(GetTempFileName(0, "VLM", 0, name), 0u);
  unsetenv("TMPDIR");
  EXPECT_STREQ(name, "");
}

TEST_F(TempFile, BadTempIsAStatusNeverACutName) {
  char name[kTempNameMax];
  // Filled so that an empty name afterwards proves the failing call wrote the zero itself.
  std::memset(name, 'x', sizeof name);
  setenv("TEMP", "C:\\NOWHERE", 1);
  EXPECT_EQ(GetTempFileName(0, "VLM", 0, name), 0u);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(DosGetLastError(), DOS_PATH_NOT_FOUND);
  setenv("TEMP", "Q:\\TMP", 1);
  EXPECT_EQ(GetTempFileName(0, "VLM", 0, name), 0u);
  EXPECT_EQ(GetTempDrive(0), 'C');  // falls back to the current drive for the drive only

  // 70 characters of directory leave no room for the 12 of the name.
  std::string deep = "C:\\" + std::string(66, 'T');
  // The directory really exists, so the failure comes from the length and not from a missing path:
  // 3 for the root, 66 letters and the joining backslash make 70.
  std::filesystem::create_directories(C(std::string(66, 'T')));
  setenv("TEMP", deep.c_str(), 1);
  EXPECT_EQ(GetTempFileName(0, "VLM", 0, name), 0u);
  EXPECT_EQ(DosGetLastError(), DOS_BAD_NAME);
  EXPECT_STREQ(name, "");

  std::filesystem::create_directories(C("TMP"));
  // A good TEMP again, which leaves the prefix as the one cause of failure.
  setenv("TEMP", "C:\\TMP", 1);
  EXPECT_EQ(GetTempFileName(0, "A\\B", 0, name), 0u);  // a prefix that would leave the directory
}

TEST_F(TempFile, UniqueNameFromATemplate) {
  std::filesystem::create_directories(C("DOCS"));
  char a[] = "C:\\DOCS\\snXXXXXX";
  ASSERT_EQ(DosMktemp(a), a);
  std::string name = a;
  ASSERT_EQ(name.size(), 16u);
  EXPECT_EQ(name.rfind("C:\\DOCS\\sn", 0), 0u);
  // The six X's are replaced in place, from offset 10 to the end at 16.
  EXPECT_EQ(name.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz", 10), std::string::npos);
  EXPECT_FALSE(DosExists(a));  // formed, not made
  // The first name has no file behind it, so a check for existing files alone could not keep the
  // second one different.
  char b[] = "C:\\DOCS\\snXXXXXX";
  ASSERT_NE(DosMktemp(b), nullptr);
  EXPECT_STRNE(a, b);

  // Two of these have five X's where six are needed; the Q: one has six and fails on its drive.
  for (const char* bad : {"C:\\DOCS\\snXXXXX", "Q:\\DSXXXXXX", "XXXXX"}) {
    std::string copy = bad;
    EXPECT_EQ(DosMktemp(copy.data()), nullptr) << bad;
  }
}
