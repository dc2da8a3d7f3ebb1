// The profile on real files: reading keys and lists, integers, writes that
// keep every other line, failed writes, damaged lines, processes writing
// together, change notices and the international settings.
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dospath.h"

namespace fs = std::filesystem;

class Profile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vlm-profile-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "root");
    setenv("VELMORA_ROOT", (dir / "root").c_str(), 1);
    unsetenv("VELMORA_DRIVES");
    DosDrivesInit();
    winIni = dir / "root" / "WINDOWS" / "WIN.INI";
  }
  void TearDown() override { fs::remove_all(dir); }

  static void Put(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string Get(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::string Str(LPCSTR section, LPCSTR key, LPCSTR def, int size = 256) {
    std::vector<char> buf(static_cast<std::size_t>(size), 'X');
    int n = GetProfileString(section, key, def, buf.data(), size);
    EXPECT_EQ(buf[static_cast<std::size_t>(n)], '\0');
    return std::string(buf.data(), static_cast<std::size_t>(n));
  }
  // Files in the directory other than the ones named: leftovers of a write.
  std::vector<std::string> Leftovers(const fs::path& d, const std::vector<std::string>& known) {
    std::vector<std::string> extra;
    for (const auto& e : fs::directory_iterator(d)) {
      std::string name = e.path().filename().string();
      if (std::find(known.begin(), known.end(), name) == known.end()) extra.push_back(name);
    }
    return extra;
  }

  fs::path dir;
  fs::path winIni;
};

TEST_F(Profile, NullKeyListsKeyNamesAndIsCutToTheBuffer) {
  Put(winIni, "[devices]\nPS=pscript,LPT1:\nHP = hppcl,LPT2:\n; off=x\nPdf=\nps=dup\n[other]\nx=1\n");
  char buf[64];
  std::memset(buf, 'X', sizeof buf);
  int n = GetProfileString("DEVICES", nullptr, "ignored", buf, sizeof buf);
  EXPECT_EQ(n, 10);
  EXPECT_EQ(std::string(buf, 11), std::string("PS\0HP\0Pdf\0\0", 11));

  // Cut: size - 2 bytes of the list, then two zeros, result size - 2.
  std::memset(buf, 'X', sizeof buf);
  n = GetProfileString("devices", nullptr, "", buf, 6);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(std::string(buf, 6), std::string("PS\0H\0\0", 6));

  // The unlimited form, the section list, and a missing section.
  std::vector<std::string> names;
  ASSERT_TRUE(ProfileKeyNames("devices", nullptr, names));
  EXPECT_EQ(names, (std::vector<std::string>{"PS", "HP", "Pdf"}));
  EXPECT_FALSE(ProfileKeyNames("nowhere", nullptr, names));
  n = GetProfileString(nullptr, nullptr, "", buf, sizeof buf);
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n) + 1), std::string("devices\0other\0\0", 15));
  std::memset(buf, 'X', sizeof buf);
  EXPECT_EQ(GetProfileString("nowhere", nullptr, "dflt", buf, sizeof buf), 0);
  EXPECT_EQ(std::string(buf, 2), std::string("\0\0", 2));
}

TEST_F(Profile, MissingKeyIsToldFromEmptyValueAndDefault) {
  Put(winIni,
      "[Velmora]\n"
      "  DefOptions1 =   \n"
      "docpath= c:\\docs  ; not a comment\n"
      "quoted=\"  two  \"\n"
      "single='x'\n"
      "half=\"open\n"
      ";viewlevel=50\n"
      "\xC9t\xE9=accent\n"
      "MHS Path = c:\\mhs\n");
  EXPECT_TRUE(ProfileKeyExists("velmora", "defoptions1"));
  EXPECT_EQ(Str("Velmora", "DefOptions1", "2"), "");
  EXPECT_FALSE(ProfileKeyExists("Velmora", "viewlevel"));
  EXPECT_EQ(Str("Velmora", "viewlevel", "91"), "91");
  EXPECT_EQ(Str("Velmora", "viewlevel", nullptr), "");
  EXPECT_FALSE(ProfileKeyExists("Nowhere", "docpath"));

  EXPECT_EQ(Str("Velmora", "docpath", ""), "c:\\docs  ; not a comment");
  EXPECT_EQ(Str("Velmora", "quoted", ""), "  two  ");
  EXPECT_EQ(Str("Velmora", "single", ""), "x");
  EXPECT_EQ(Str("Velmora", "half", ""), "\"open");
  EXPECT_EQ(Str("Velmora", "\xE9T\xC9", ""), "accent");  // cp1252 letters fold too
  EXPECT_EQ(Str("Velmora", "mhs path", ""), "c:\\mhs");

  // A value that does not fit is cut; the result counts what was copied.
  EXPECT_EQ(Str("Velmora", "docpath", "", 5), "c:\\d");
  EXPECT_EQ(Str("Velmora", "docpath", "", 1), "");
}

TEST_F(Profile, IntegersAreSignedDecimalsAfterBlanks) {
  struct Case {
    const char* line;
    int expected;
  } cases[] = {
      {"v=42", 42},         {"v=   -17", -17},   {"v=\t+8", 8},     {"v=12abc", 12},
      {"v=-0", 0},          {"v=abc", -1},       {"v=", -1},        {"v=- 3", -1},
      {"v=\"256\"", 256},   {"v=0x10", 0},       {"v=99999999999", 2147483647},
      {"v=-99999999999", -2147483647 - 1},
  };
  for (const Case& c : cases) {
    Put(winIni, std::string("[Velmora]\n") + c.line + "\n");
    EXPECT_EQ(GetProfileInt("Velmora", "v", -1), c.expected) << c.line;
  }
  EXPECT_EQ(GetProfileInt("Velmora", "MaxTmpBuffers", -1), -1);
}

TEST_F(Profile, WritesAreImmediateAndKeepEveryOtherLine) {
  const std::string original =
      "; WIN.INI of a test\r\n"
      "[windows]\r\n"
      "device=PS,pscript,LPT1:\r\n"
      "\r\n"
      "garbage without equals \x01\x7F\xFF\r\n"
      "[Velmora]\r\n"
      "viewlevel = 91\r\n"
      ";commented=out\r\n"
      "\r\n"
      "[old]\r\n"
      "a=1\r\n"
      "[tail]\r\n"
      "z=9";  // no line ending at the end
  Put(winIni, original);
  fs::permissions(winIni, fs::perms(0640));
  ASSERT_TRUE(WriteProfileString("velmora", "VIEWLEVEL", "120"));
  ASSERT_TRUE(WriteProfileString("Velmora", "Display", "2062"));
  ASSERT_TRUE(WriteProfileString("windows", "device", nullptr));
  ASSERT_TRUE(WriteProfileString("OLD", nullptr, nullptr));
  ASSERT_TRUE(WriteProfileString("tail", "y", "8"));
  // Inode numbers come back after a few renames: compare with the file
  // just before the last write only.
  struct stat before;
  ASSERT_EQ(stat(winIni.c_str(), &before), 0);
  ASSERT_TRUE(WriteProfileString("New", "k", "v"));
  EXPECT_EQ(Get(winIni),
            "; WIN.INI of a test\r\n"
            "[windows]\r\n"
            "\r\n"
            "garbage without equals \x01\x7F\xFF\r\n"
            "[Velmora]\r\n"
            "viewlevel=120\r\n"
            "Display=2062\r\n"
            ";commented=out\r\n"
            "\r\n"
            "[tail]\r\n"
            "z=9\r\n"
            "y=8\r\n"
            "\r\n"
            "[New]\r\n"
            "k=v\r\n");
  EXPECT_EQ(Str("Velmora", "viewlevel", ""), "120");

  // Each write replaced the file by rename: a new file with the old mode,
  // and no temporary file left behind.
  struct stat after;
  ASSERT_EQ(stat(winIni.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(Leftovers(winIni.parent_path(), {"WIN.INI"}), std::vector<std::string>{});

  // Deleting what is not there writes nothing.
  ASSERT_EQ(stat(winIni.c_str(), &before), 0);
  EXPECT_TRUE(WriteProfileString("Velmora", "nothing", nullptr));
  EXPECT_TRUE(WriteProfileString("nothing", nullptr, nullptr));
  ASSERT_EQ(stat(winIni.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);

  // A WIN.INI that links elsewhere stays a link; the file it names changes.
  fs::path real = dir / "elsewhere.ini";
  fs::rename(winIni, real);
  fs::create_symlink(real, winIni);
  ASSERT_TRUE(WriteProfileString("Velmora", "viewlevel", "200"));
  EXPECT_TRUE(fs::is_symlink(winIni));
  EXPECT_NE(Get(real).find("viewlevel=200\r\n"), std::string::npos);
}

TEST_F(Profile, FailedWriteLeavesTheFileAsItWas) {
  const std::string original = "[Velmora]\nkeep=1\n";
  Put(winIni, original);
  // A child whose files may not grow past 64 bytes: the temporary file
  // runs short, and the write must say so and change nothing.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = {64, 64};
    setrlimit(RLIMIT_FSIZE, &lim);
    BOOL ok = WriteProfileString("Velmora", "long", std::string(200, 'x').c_str());
    _exit(ok ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a short write was reported as success";
  EXPECT_EQ(Get(winIni), original);
  EXPECT_EQ(Leftovers(winIni.parent_path(), {"WIN.INI"}), std::vector<std::string>{});

  // A WIN.INI that cannot be read is never rewritten as empty.
  fs::remove(winIni);
  fs::create_directories(winIni / "inside");
  EXPECT_EQ(Str("Velmora", "keep", "none"), "none");
  EXPECT_FALSE(WriteProfileString("Velmora", "keep", "2"));
  EXPECT_TRUE(fs::is_directory(winIni / "inside"));

  // Text that would not stay on its line is refused.
  fs::remove_all(winIni);
  EXPECT_FALSE(WriteProfileString("Velmora", "k", "a\nevil=1"));
  EXPECT_FALSE(WriteProfileString("Velmora", "k=j", "1"));
  EXPECT_FALSE(WriteProfileString("Vel]mora", "k", "1"));
  EXPECT_FALSE(WriteProfileString("Velmora", "", "1"));
  EXPECT_FALSE(fs::exists(winIni));
}

TEST_F(Profile, BadLinesAreReadAsFarAsTheyGoAndRewrittenUnchanged) {
  const std::string huge(100000, 'h');
  const std::string original =
      "stray=before any section\n"
      "[broken\n"
      "[Velmora]\n"
      "=no key\n"
      "long=" + huge + "\n" +
      huge + "\n"
      "dup=first\n"
      "dup=second\n" +
      std::string("bin\0ary=\x80\x9F\n", 11) +
      "[VELMORA]\n"
      "dup=third\n"
      "only2=here\n";
  Put(winIni, original);
  EXPECT_EQ(Str("Velmora", "dup", ""), "first");
  EXPECT_FALSE(ProfileKeyExists("Velmora", "only2"));  // the first section of a name wins
  EXPECT_FALSE(ProfileKeyExists("Velmora", "stray"));
  EXPECT_EQ(Str("Velmora", "long", "", 256), huge.substr(0, 255));
  std::vector<std::string> names;
  ASSERT_TRUE(ProfileKeyNames("Velmora", nullptr, names));
  EXPECT_EQ(names, (std::vector<std::string>{"long", "dup", std::string("bin\0ary", 7)}));

  ASSERT_TRUE(WriteProfileString("Velmora", "added", "1"));
  std::string expected = original;
  std::string before = "dup=second\n" + std::string("bin\0ary=\x80\x9F\n", 11);
  expected.insert(expected.find(before) + before.size(), "added=1\n");
  EXPECT_TRUE(Get(winIni) == expected);  // too long to print

  // Deleting a key removes every line of it in the section read; deleting
  // a section removes every section of that name.
  ASSERT_TRUE(WriteProfileString("Velmora", "dup", nullptr));
  EXPECT_EQ(Str("Velmora", "dup", "gone"), "gone");
  ASSERT_TRUE(WriteProfileString("velmora", nullptr, nullptr));
  EXPECT_EQ(Get(winIni), "stray=before any section\n[broken\n");
}

TEST_F(Profile, MissingWinIniReadsEmptyAndIsCreatedOnFirstWrite) {
  fs::remove_all(dir / "root");
  EXPECT_EQ(Str("windows", "device", "none"), "none");
  EXPECT_EQ(GetProfileInt("Velmora", "SpoolCnt", 10), 10);
  ASSERT_TRUE(WriteProfileString("windows", "device", "PDF,vlmpdf,FILE:"));
  EXPECT_EQ(Get(winIni), "[windows]\ndevice=PDF,vlmpdf,FILE:\n");
  struct stat st;
  ASSERT_EQ(stat(winIni.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  // A private file named without a path lives beside WIN.INI; one named
  // with a path is qualified as DOS names are.
  ASSERT_TRUE(WritePrivateProfileString("s", "k", "1", "vlmtest.ini"));
  EXPECT_EQ(Get(winIni.parent_path() / "vlmtest.ini"), "[s]\nk=1\n");
  fs::create_directories(dir / "root" / "Data");
  ASSERT_TRUE(WritePrivateProfileString("s", "k", "2", "C:\\DATA\\MINE.INI"));
  EXPECT_EQ(GetPrivateProfileInt("S", "K", 0, "c:\\data\\mine.ini"), 2);
  EXPECT_TRUE(PrivateProfileKeyExists("s", "k", "C:\\DATA\\MINE.INI"));
  EXPECT_FALSE(WritePrivateProfileString("s", "k", "3", "C:\\NODIR\\X.INI"));
  EXPECT_FALSE(WritePrivateProfileString("s", "k", "3", "Q:\\X.INI"));
}

TEST_F(Profile, TwoProcessesWritingTogetherLoseNoKey) {
  Put(winIni, "[shared]\nbefore=1\n");
  // An old file that this process has read: it must notice the others' writes.
  fs::last_write_time(winIni, fs::file_time_type::clock::now() - std::chrono::hours(1));
  EXPECT_EQ(GetProfileInt("shared", "before", 0), 1);
  EXPECT_EQ(GetProfileInt("shared", "before", 0), 1);
  constexpr int kKeys = 40;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      bool ok = true;
      for (int i = 0; i < kKeys; ++i) {
        std::string key = "p" + std::to_string(c) + "k" + std::to_string(i);
        ok = WriteProfileString("shared", key.c_str(), std::to_string(i).c_str()) && ok;
      }
      _exit(ok ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<std::string> names;
  ASSERT_TRUE(ProfileKeyNames("shared", nullptr, names));
  EXPECT_EQ(names.size(), 1u + 2 * kKeys);
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < kKeys; ++i) {
      std::string key = "p" + std::to_string(c) + "k" + std::to_string(i);
      EXPECT_EQ(GetProfileInt("shared", key.c_str(), -1), i) << key;
    }
  }

  // An old file put in its place (a backup restored) is seen too, though
  // its time is older than this process's last read.
  fs::path old = winIni.parent_path() / "WIN.OLD";
  Put(old, "[shared]\nbefore=2\n");
  fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(2));
  fs::rename(old, winIni);
  EXPECT_EQ(GetProfileInt("shared", "before", 0), 2);
}

namespace {
std::vector<std::string> g_seen;
void RecordChange(LPCSTR file, LPCSTR section) {
  char value[16];
  GetProfileString("intl", "sDate", "", value, sizeof value);  // reading from here must not block
  g_seen.push_back(std::string(file ? file : "WIN.INI") + "/" + section + "/" + value);
}
}  // namespace

TEST_F(Profile, WritesAreAnnouncedAfterTheyLand) {
  g_seen.clear();
  ASSERT_TRUE(RegisterProfileChange(RecordChange));
  EXPECT_FALSE(RegisterProfileChange(RecordChange));
  ASSERT_TRUE(WriteProfileString("intl", "sDate", "."));
  ASSERT_TRUE(WritePrivateProfileString("Other", "k", "v", "vlmtest.ini"));
  EXPECT_FALSE(WriteProfileString("intl", "bad\nkey", "x"));
  ASSERT_TRUE(UnregisterProfileChange(RecordChange));
  ASSERT_TRUE(WriteProfileString("intl", "sDate", "-"));
  EXPECT_EQ(g_seen, (std::vector<std::string>{"WIN.INI/intl/.", "vlmtest.ini/Other/."}));
  EXPECT_FALSE(UnregisterProfileChange(RecordChange));
}

TEST_F(Profile, IntlSettingsHaveTheWindowsDefaults) {
  IntlSettings intl;
  GetIntlSettings(intl);
  EXPECT_EQ(intl.iDate, 0);
  EXPECT_EQ(intl.iTime, 0);
  EXPECT_EQ(intl.iLzero, 0);
  EXPECT_STREQ(intl.sDate, "/");
  EXPECT_STREQ(intl.sTime, ":");
  EXPECT_STREQ(intl.s1159, "AM");
  EXPECT_STREQ(intl.s2359, "PM");
  EXPECT_STREQ(intl.sDecimal, ".");
  EXPECT_STREQ(intl.sThousand, ",");
  EXPECT_STREQ(intl.sCurrency, "$");
  EXPECT_EQ(intl.iCurrency, 0);

  Put(winIni, "[intl]\niDate=1\niLzero=1\nsDate=.\ns1159=vorm.\nsDecimal=,\nsThousand=\n"
              "sCurrency=DM\xA4x\niCurrency=3\n");
  GetIntlSettings(intl);
  EXPECT_EQ(intl.iDate, 1);
  EXPECT_EQ(intl.iLzero, 1);
  EXPECT_STREQ(intl.sDate, ".");
  EXPECT_STREQ(intl.s1159, "vorm");  // cut to the system's fields
  EXPECT_STREQ(intl.sDecimal, ",");
  EXPECT_STREQ(intl.sThousand, "");   // present and empty is not the default
  EXPECT_STREQ(intl.sCurrency, "DM\xA4");
  EXPECT_EQ(intl.iCurrency, 3);
  EXPECT_STREQ(intl.sTime, ":");
}
