// DOS names against host directories: case, relative names, unmapped
// drives, host paths named back; and the ANSI, OEM and UTF-8 round trip.
#include "platform/dospath.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/charset.h"

namespace fs = std::filesystem;

// Checks the translation between DOS names and host paths, then the conversions between ANSI, OEM
// and UTF-8. The fixture builds a host tree for this process and sets the two mapping variables
// before DosDrivesInit, so that the drives point into that tree. The tests compare results with
// paths built from the shared `dir`, and the character set test needs no fixture.
class DosPath : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vlm-dospath-" + std::to_string(getpid()));
    // The process id can come round again, so a tree left by an earlier run is cleared first.
    fs::remove_all(dir);
    fs::create_directories(dir / "root" / "Windows");
    std::ofstream(dir / "root" / "Windows" / "Win.Ini") << "[windows]\n";
    setenv("VELMORA_ROOT", (dir / "root").c_str(), 1);
    setenv("VELMORA_DRIVES", ("D=" + (dir / "disk1").string()).c_str(), 1);
    DosDrivesInit();
  }
  void TearDown() override {
    unsetenv("VELMORA_DRIVES");
    fs::remove_all(dir);
  }
  fs::path dir;
};

TEST_F(DosPath, ExistingNamesAreFoundWithoutRegardToCaseAndKeepHostSpelling) {
  std::string host;
  ASSERT_EQ(DosToHost("C:\\WINDOWS\\WIN.INI", host), DOS_OK);
  EXPECT_EQ(host, (dir / "root" / "Windows" / "Win.Ini").string());
  ASSERT_EQ(DosToHost("c:/windows/NEW.TXT", host), DOS_OK);
  // NEW.TXT does not exist, so its own spelling is kept, while the directory above it takes the
  // host spelling "Windows".
  EXPECT_EQ(host, (dir / "root" / "Windows" / "NEW.TXT").string());
}

TEST_F(DosPath, RelativeNamesDotsAndTheDriveRoot) {
  ASSERT_EQ(DosChangeDirectory("C:\\WINDOWS"), DOS_OK);
  std::string full;
  ASSERT_EQ(DosFullPath("win.ini", full), DOS_OK);
  EXPECT_EQ(full, "C:\\WINDOWS\\win.ini");
  // From C:\WINDOWS the first ".." reaches the root and the other two change nothing.
  ASSERT_EQ(DosFullPath("..\\..\\..\\x", full), DOS_OK);
  EXPECT_EQ(full, "C:\\x");  // ".." never leaves the drive
  std::string cur;
  ASSERT_EQ(DosGetCurrentDirectory(0, cur), DOS_OK);
  EXPECT_EQ(cur, "C:\\WINDOWS");
  EXPECT_EQ(DosChangeDirectory("C:\\NOWHERE"), DOS_PATH_NOT_FOUND);
}

TEST_F(DosPath, UnmappedDrivesAndOverlongNamesAreRefused) {
  std::string out;
  EXPECT_EQ(DosToHost("Q:\\X", out), DOS_INVALID_DRIVE);
  // Drives count from 0 for A: here, so 16 is Q:, which has no mapping.
  EXPECT_EQ(DosSetCurrentDrive(16), DOS_INVALID_DRIVE);
  // 3 + 77 makes 80 characters, one too many; 3 + 76 makes 79, which leaves room for a terminating
  // zero in 80 bytes.
  std::string longName = "C:\\" + std::string(77, 'A');
  EXPECT_EQ(DosFullPath(longName, out), DOS_BAD_NAME);
  EXPECT_EQ(DosFullPath("C:\\" + std::string(76, 'A'), out), DOS_OK);
}

TEST_F(DosPath, HostPathsTakeTheShortestMapping) {
  std::string dos;
  ASSERT_EQ(HostToDos((dir / "root" / "Windows" / "Win.Ini").string(), dos), DOS_OK);
  EXPECT_EQ(dos, "C:\\Windows\\Win.Ini");
  ASSERT_EQ(HostToDos((dir / "disk1" / "a.txt").string(), dos), DOS_OK);
  EXPECT_EQ(dos, "D:\\a.txt");
  // Outside the trees of C: and D: only Z: can name the file, and its name then carries the whole
  // host path.
  ASSERT_EQ(HostToDos("/etc/passwd", dos), DOS_OK);
  EXPECT_EQ(dos, "Z:\\etc\\passwd");
  // A name the OEM set cannot spell, and one too long for the buffers.
  EXPECT_EQ(HostToDos((dir / "root" / "\xE2\x82\xAC").string(), dos), DOS_BAD_NAME);
  EXPECT_EQ(HostToDos((dir / "root" / std::string(90, 'x')).string(), dos), DOS_BAD_NAME);
}

TEST(Charset, AnsiOemRoundTripOfLettersAndUtf8) {
  const char ansi[] = "Caf\xE9 \xC4rger \xFC";
  char oem[sizeof ansi], back[sizeof ansi];
  AnsiToOem(ansi, oem);
  EXPECT_EQ(static_cast<unsigned char>(oem[3]), 0x82);  // é in code page 850
  OemToAnsi(oem, back);
  EXPECT_STREQ(back, ansi);
  EXPECT_EQ(SingleByteToUtf8("\xE9", CharSet::Ansi), "\xC3\xA9");
  std::string bytes;
  // The euro sign has a byte in the ANSI set but none in code page 850, so the same text converts
  // once and fails once.
  ASSERT_TRUE(Utf8ToSingleByte("\xE2\x82\xAC", CharSet::Ansi, bytes));
  EXPECT_EQ(bytes, "\x80");
  EXPECT_FALSE(Utf8ToSingleByte("\xE2\x82\xAC", CharSet::Oem, bytes));
  // Every ANSI byte survives the trip through UTF-8.
  for (int b = 1; b < 256; ++b) {
    std::string one(1, char(b));
    ASSERT_TRUE(Utf8ToSingleByte(SingleByteToUtf8(one, CharSet::Ansi), CharSet::Ansi, bytes));
    EXPECT_EQ(bytes, one) << b;
  }
}
