// The installers' DOS services on drives mapped to a temporary directory:
// wildcards, copy and append, rename and mkdir, unique files, text lines,
// starting programs, drives and free space.
#include "platform/dosio.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/dospath.h"

namespace fs = std::filesystem;

namespace {

// Runs the dosio calls against real files and checks the outcome twice: through DOS paths, and
// directly on the host file system. The fixture builds an empty tree for each test, points the
// environment at it and only then sets up the drives, so drive C is the tree's c directory. Slurp
// reads a host file back as raw bytes, which keeps the checks independent of the text handling
// under test. The environment and the host's current directory belong to the whole process, so
// tests that move the latter put it back.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The process id in the directory name keeps test programs that run at the same time apart. Tests
// in one process share the path, so SetUp first removes whatever an aborted run may have left
// there.
class DosIo : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vlm-dosio-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "c");
    setenv("VELMORA_ROOT", (dir / "c").c_str(), 1);
    // A drive list inherited from the caller's shell must not add to or replace the mapping. Both
    // variables have to be in place before DosDrivesInit.
    unsetenv("VELMORA_DRIVES");
    DosDrivesInit();
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST(DosNames, WildcardsMatchInTheEightThreeForm) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"win?????", "WINDOWS", true},      {"win?????", "win", true},          {"win?????", "Win30", true},
      {"win?????", "winword.exe", false}, {"win?????", "windows.000", false}, {"win?????", "wi", false},
      {"*.ini", "WIN.INI", true},         {"*.ini", "win.in", false},         {"*.*", "readme", true},
      {"*", "readme.txt", false},         {"a?c.t?t", "abc.txt", true},       {"win?????", "windowsxp", false},
  };
  for (const auto& c : cases) EXPECT_EQ(dosio::NameMatches(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

// The plain file winfile fits the pattern and must be left out because of its kind; velmora is a
// directory and must be left out because of its name.
TEST_F(DosIo, FindListsMatchingDirectoriesOnly) {
  fs::create_directories(dir / "c" / "Windows");
  fs::create_directories(dir / "c" / "win31");
  fs::create_directories(dir / "c" / "velmora");
  std::ofstream(dir / "c" / "winfile");
  std::vector<std::string> names;
  ASSERT_EQ(dosio::FindNames("C:\\", "win?????", dosio::FindKind::Directories, names), DOS_OK);
  // A directory is listed in no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Windows", "win31"}));
  EXPECT_EQ(dosio::FindNames("C:\\", "zz*", dosio::FindKind::Any, names), DOS_NO_MORE_FILES);
}

TEST_F(DosIo, CopyInPiecesKeepsBytesAndPermissionsAppendJoins) {
  std::string data;
  // This makes 36,881 bytes, three times 12,288 plus 17, so the length is no multiple of 0x3000.
  // Steps of 7 run through all 256 byte values before repeating, so line ends and the 0x1A byte
  // are in the data too.
  for (int i = 0; i < 3 * 0x3000 + 17; ++i) data += char(i * 7);
  std::ofstream(dir / "c" / "prog", std::ios::binary) << data;
  fs::permissions(dir / "c" / "prog", fs::perms(0750));
  ASSERT_EQ(dosio::CopyFile("C:\\PROG", "C:\\copy"), DOS_OK);
  EXPECT_EQ(Slurp(dir / "c" / "copy"), data);
  EXPECT_NE(fs::status(dir / "c" / "copy").permissions() & fs::perms::owner_exec, fs::perms::none);
  // The first argument is the file that grows: copy already holds data and afterwards holds it
  // twice.
  ASSERT_EQ(dosio::AppendFile("C:\\copy", "C:\\prog"), DOS_OK);
  EXPECT_EQ(Slurp(dir / "c" / "copy"), data + data);
  EXPECT_NE(dosio::CopyFile("C:\\missing", "C:\\x"), DOS_OK);
  EXPECT_NE(dosio::CopyFile("C:\\prog", "C:\\nodir\\x"), DOS_OK);
  // The copy from the missing source must not leave an empty target behind.
  EXPECT_FALSE(fs::exists(dir / "c" / "x"));
  // Onto itself, under another spelling: refused, and the file is whole.
  EXPECT_NE(dosio::CopyFile("C:\\prog", "C:\\PROG"), DOS_OK);
  // The lower-case drive letter and the "." step name the same file, so comparing the two path
  // strings would not be enough.
  EXPECT_NE(dosio::AppendFile("C:\\prog", "c:\\.\\prog"), DOS_OK);
  EXPECT_EQ(Slurp(dir / "c" / "prog"), data);
}

TEST_F(DosIo, RenameNeverReplacesAndMkdirMakesOneLevel) {
  std::ofstream(dir / "c" / "a") << "a";
  std::ofstream(dir / "c" / "b") << "b";
  EXPECT_NE(dosio::RenameFile("C:\\a", "C:\\b"), DOS_OK);
  EXPECT_EQ(Slurp(dir / "c" / "b"), "b");
  // The new name is stored as given but found again as C.OLD, since lookups ignore case.
  EXPECT_EQ(dosio::RenameFile("C:\\a", "C:\\c.old"), DOS_OK);
  EXPECT_TRUE(dosio::IsFile("C:\\C.OLD"));
  EXPECT_EQ(dosio::MakeDirectory("C:\\one"), DOS_OK);
  EXPECT_TRUE(dosio::IsDirectory("C:\\ONE"));
  EXPECT_NE(dosio::MakeDirectory("C:\\two\\three"), DOS_OK);
  EXPECT_NE(dosio::MakeDirectory("C:\\one"), DOS_OK);
  EXPECT_EQ(dosio::DeleteFile("C:\\b"), DOS_OK);
  EXPECT_FALSE(dosio::Exists("C:\\b"));
  // A directory is not a file to DeleteFile, even when it is empty.
  EXPECT_NE(dosio::DeleteFile("C:\\one"), DOS_OK);
}

TEST_F(DosIo, UniqueFilesAreNewPrivateAndNamedFromTheTemplate) {
  dosio::File a, b;
  std::string na, nb;
  ASSERT_EQ(dosio::CreateUniqueFile("C:\\", a, na), DOS_OK);
  ASSERT_EQ(dosio::CreateUniqueFile("C:\\", b, nb), DOS_OK);
  EXPECT_NE(na, nb);
  EXPECT_EQ(na.substr(0, 5), "C:\\DS");
  // Three characters for the drive and root, then eight for the name: DS and six more.
  EXPECT_EQ(na.size(), 11u);
  std::string host;
  ASSERT_EQ(DosToHost(na, host), DOS_OK);
  struct stat st;
  ASSERT_EQ(stat(host.c_str(), &st), 0);
  // The mask drops the file type bits; what remains must let the owner alone read and write.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A piece holds at most 383 characters, and the flag tells whether the line ended with it. The 400
// x's arrive as 383 without an end and 17 with one, while exactly 383 y's arrive as one finished
// line with no empty piece after it. The 0x1A byte ends the text, so "last" has no line end and
// the rest is not seen.
TEST_F(DosIo, TextLinesEndWithCrLfAndLongOnesComeInPieces) {
  std::string longLine(400, 'x');
  std::ofstream(dir / "c" / "t.txt", std::ios::binary) << "one\r\ntwo\n"
                                                       << longLine << "\r\n"
                                                       << std::string(383, 'y') << "\r\nlast\x1aignored";
  dosio::File f;
  ASSERT_EQ(dosio::OpenFile("C:\\T.TXT", dosio::OpenMode::ReadText, f), DOS_OK);
  std::vector<std::pair<std::string, bool>> got;
  std::string line;
  bool end;
  while (dosio::ReadTextLine(f.get(), line, end)) got.emplace_back(line, end);
  EXPECT_FALSE(dosio::ReadFailed(f.get()));
  std::vector<std::pair<std::string, bool>> want = {{"one", true},
                                                    {"two", true},
                                                    {std::string(383, 'x'), false},
                                                    {std::string(17, 'x'), true},
                                                    {std::string(383, 'y'), true},
                                                    {"last", false}};
  EXPECT_EQ(got, want);

  dosio::File w;
  ASSERT_EQ(dosio::OpenFile("C:\\w.txt", dosio::OpenMode::WriteText, w), DOS_OK);
  EXPECT_TRUE(dosio::WriteText(w.get(), "a\nb\n"));
  // The file is closed first so that buffered text has reached the disk when Slurp reads it.
  w.reset();
  EXPECT_EQ(Slurp(dir / "c" / "w.txt"), "a\r\nb\r\n");
}

TEST_F(DosIo, SpawnWaitsAndGivesTheExitCode) {
  // No exit status can be -5, so a code that was never filled in cannot pass.
  int code = -5;
  ASSERT_EQ(dosio::SpawnWait("Z:\\bin\\sh", {"-c", "exit 3"}, code), DOS_OK);
  EXPECT_EQ(code, 3);
  // After the command text, sh takes the next argument as $0. Splitting at the space or the
  // semicolon would change it and make the test command fail.
  ASSERT_EQ(dosio::SpawnWait("Z:\\bin\\sh", {"-c", "test \"$0\" = 'a b;c'", "a b;c"}, code), DOS_OK);
  EXPECT_EQ(code, 0);  // an argument reaches the program as one word, untouched
  EXPECT_NE(dosio::SpawnWait("C:\\nothing.exe", {}, code), DOS_OK);
}

TEST_F(DosIo, DrivesSelectOnlyWhenMappedAndFreeSpaceIsCounted) {
  // SelectDrive and DosGetCurrentDrive count from 0, so C is 2 and Q is 16. GetDiskFree counts
  // from 1, so the same drives are 3 and 17.
  EXPECT_TRUE(dosio::SelectDrive(2));
  EXPECT_FALSE(dosio::SelectDrive(16));  // Q: is not mapped
  EXPECT_EQ(DosGetCurrentDrive(), 2);
  dosio::DiskSpace space;
  ASSERT_EQ(dosio::GetDiskFree(3, space), DOS_OK);
  EXPECT_GT(space.FreeBytes(), 0u);
  EXPECT_EQ(space.bytesPerSector, 512u);
  EXPECT_NE(dosio::GetDiskFree(17, space), DOS_OK);
}

TEST_F(DosIo, TheProgramStartsInTheHostDirectory) {
  fs::create_directories(dir / "c" / "Disk1");
  fs::path old = fs::current_path();
  fs::current_path(dir / "c" / "Disk1");
  EXPECT_TRUE(dosio::StartInHostDirectory());
  // The old directory is restored before the ASSERT below, which would leave the test at once,
  // with the process still inside a tree that TearDown deletes.
  fs::current_path(old);
  std::string cur;
  ASSERT_EQ(DosGetCurrentDirectory(0, cur), DOS_OK);
  EXPECT_EQ(cur, "C:\\Disk1");
  std::string self;
  EXPECT_EQ(dosio::ProgramPath(nullptr, self), DOS_OK);  // found through Z:
  // Where the test program lies differs between machines, so only the drive letter's colon is
  // checked.
  EXPECT_EQ(self[1], ':');
}

TEST_F(DosIo, ADiskReachedThroughALinkStaysOnItsDrive) {
  fs::create_directories(dir / "disks" / "disk1");
  std::ofstream(dir / "disks" / "disk1" / "setup") << "x";
  // The link's target is relative and is resolved from the link's own directory, disks.
  fs::create_directory_symlink("disk1", dir / "disks" / "drive-a");
  ASSERT_TRUE(DosMapDrive('A', (dir / "disks" / "drive-a").string()));
  std::string self;
  ASSERT_EQ(dosio::ProgramPath((dir / "disks" / "drive-a" / "setup").c_str(), self), DOS_OK);
  EXPECT_EQ(self, "A:\\setup");
  fs::path old = fs::current_path();
  const char* oldPwd = std::getenv("PWD");
  // The value is copied because the setenv below may invalidate the pointer from getenv.
  std::string saved = oldPwd ? oldPwd : "";
  fs::current_path(dir / "disks" / "drive-a");
  // The system reports the current directory with links resolved, as disk1, which does not lie
  // under the path mapped to A. PWD carries the spelling through drive-a.
  setenv("PWD", (dir / "disks" / "drive-a").c_str(), 1);
  EXPECT_TRUE(dosio::StartInHostDirectory());
  ASSERT_EQ(dosio::ProgramPath("./setup", self), DOS_OK);
  fs::current_path(old);
  setenv("PWD", saved.c_str(), 1);
  EXPECT_EQ(self, "A:\\setup");
  std::string cur;
  ASSERT_EQ(DosGetCurrentDirectory(0, cur), DOS_OK);
  EXPECT_EQ(cur, "A:\\");
}

}  // namespace
