// The unpacker as the installer runs it: pkunzip.exe started on archives
// made here with libzip, unpacking into a temporary directory.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

// These tests run the unpacker as a separate process and judge it by its exit status and the files
// it leaves. Each one builds its archives inside the fixture's temporary directory, starts the
// program with a switch list, an archive and a destination, then looks at names, contents,
// permissions or times on disk. The fixture makes that directory with an empty destination before
// each test and removes it afterwards, so no test depends on what another unpacked.
extern char** environ;

namespace {

struct Entry {
  std::string name;
  std::string data;
  unsigned unixMode = 0;  // 0: none recorded
};

// The ASSERT_ macros return from this function only; a failure is recorded and the calling test
// goes on.
void MakeArchive(const fs::path& path, const std::vector<Entry>& entries, time_t mtime = 0) {
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(za, nullptr);
  for (const Entry& e : entries) {
    // The final 0 leaves the bytes with the caller: libzip does not free them and reads them only
    // in zip_close, so the entries must live until then.
    zip_source_t* src = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
    zip_int64_t i = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_RAW);
    ASSERT_GE(i, 0) << e.name;
    // The Unix mode sits in the upper 16 bits of the external attributes, file type included:
    // 0100755 is 0x81ED and is stored as 0x81ED0000.
    if (e.unixMode) zip_file_set_external_attributes(za, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, e.unixMode << 16);
    if (mtime) zip_file_set_mtime(za, zip_uint64_t(i), mtime, 0);
  }
  ASSERT_EQ(zip_close(za), 0);
}

// Gives the exit status, 0 to 255, or -1 when the program could not be started or did not exit
// normally.
int Unzip(std::vector<std::string> args) {
  std::string program = VLM_PROGRAM_DIR "/pkunzip.exe";
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so the program's name has to be inserted before
  // this loop.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Unpacker : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's
    // directories.
    dir = fs::temp_directory_path() / ("vlm-pkunzip-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "dest");
  }
  void TearDown() override { fs::remove_all(dir); }
  std::vector<fs::path> Listing(const fs::path& d) {
    std::vector<fs::path> names;
    for (auto& e : fs::directory_iterator(d)) names.push_back(e.path().filename());
    // Directory iteration has no fixed order; sorting lets a listing be compared with a literal
    // one.
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir;
};

TEST_F(Unpacker, ExtractsEveryMemberWithoutItsDirectories) {
  // The members cover a top-level file, a directory entry, a nested executable and a name with a
  // backslash as its separator.
  MakeArchive(dir / "a.zip",
              {{"top.txt", "top"}, {"sub/", "", 040755}, {"sub/deep/prog", "#!", 0100755}, {"dos\\style.sty", "sty"}});
  EXPECT_EQ(Unzip({"-o", "-jR", (dir / "a.zip").string(), (dir / "dest").string()}), 0);
  EXPECT_EQ(Listing(dir / "dest"), (std::vector<fs::path>{"prog", "style.sty", "top.txt"}));
  EXPECT_EQ(Slurp(dir / "dest" / "prog"), "#!");
  EXPECT_NE(fs::status(dir / "dest" / "prog").permissions() & fs::perms::owner_exec, fs::perms::none);

  // Emptied so that the second listing shows only what the run without R wrote.
  fs::remove_all(dir / "dest");
  fs::create_directory(dir / "dest");
  EXPECT_EQ(Unzip({"-o", "-j", (dir / "a.zip").string(), (dir / "dest").string()}), 0);
  EXPECT_EQ(Listing(dir / "dest"), (std::vector<fs::path>{"top.txt"}));  // without R: the top level only
}

TEST_F(Unpacker, ReplacesExistingFilesOnlyWithOverwrite) {
  MakeArchive(dir / "a.zip", {{"doc.txt", "new"}, {"link", "new link"}});
  std::ofstream(dir / "dest" / "doc.txt") << "mine";
  std::ofstream(dir / "outside") << "outside";
  fs::create_symlink(dir / "outside", dir / "dest" / "link");
  // Keeping an existing file still counts as success: the status is 0 although doc.txt is not
  // replaced.
  EXPECT_EQ(Unzip({"-jR", (dir / "a.zip").string(), (dir / "dest").string()}), 0);
  EXPECT_EQ(Slurp(dir / "dest" / "doc.txt"), "mine");
  EXPECT_EQ(Unzip({"-o", "-jR", (dir / "a.zip").string(), (dir / "dest").string()}), 0);
  EXPECT_EQ(Slurp(dir / "dest" / "doc.txt"), "new");
  EXPECT_FALSE(fs::is_symlink(dir / "dest" / "link"));  // the link is replaced, never followed
  EXPECT_EQ(Slurp(dir / "outside"), "outside");
}

TEST_F(Unpacker, RefusesArchivesWhoseMembersWouldLeaveTheDestination) {
  // The destination lies two levels down, so a member that climbed out would land where the checks
  // below look: "a/../../up.txt" would become deep/up.txt.
  fs::create_directories(dir / "deep" / "dest");
  // A harmless member comes first in each archive. A program that unpacked until it met the bad
  // one would leave ok.txt behind and fail the emptiness check.
  const std::vector<Entry> crafted[] = {
      {{"ok.txt", "x"}, {(dir / "abs.txt").string(), "x"}},
      {{"ok.txt", "x"}, {"../up.txt", "x"}},
      {{"ok.txt", "x"}, {"a/../../up.txt", "x"}},
      {{"ok.txt", "x"}, {"..\\up.txt", "x"}},
      {{"ok.txt", "x"}, {"C:\\up.txt", "x"}},
      {{"ok.txt", "x"}, {"\\up.txt", "x"}},
      {{"ok.txt", "x"}, {"ln", "/etc/passwd", 0120777}},
  };
  for (const auto& entries : crafted) {
    MakeArchive(dir / "bad.zip", entries);
    EXPECT_NE(Unzip({"-o", "-jR", (dir / "bad.zip").string(), (dir / "deep" / "dest").string()}), 0) << entries[1].name;
    EXPECT_TRUE(fs::is_empty(dir / "deep" / "dest")) << entries[1].name;  // refused whole
    EXPECT_FALSE(fs::exists(dir / "abs.txt"));
    EXPECT_FALSE(fs::exists(dir / "deep" / "up.txt"));
    EXPECT_FALSE(fs::exists(dir / "up.txt"));
  }
}

TEST_F(Unpacker, FailsOnBadInput) {
  std::ofstream(dir / "not.zip") << "PK but not really";
  MakeArchive(dir / "a.zip", {{"a", "a"}});
  EXPECT_NE(Unzip({"-o", "-jR", (dir / "not.zip").string(), (dir / "dest").string()}), 0);
  EXPECT_NE(Unzip({"-o", "-jR", (dir / "missing.zip").string(), (dir / "dest").string()}), 0);
  EXPECT_NE(Unzip({"-o", "-jR", (dir / "a.zip").string(), (dir / "nodir").string()}), 0);
  EXPECT_NE(Unzip({"-x", (dir / "a.zip").string(), (dir / "dest").string()}), 0);
  EXPECT_NE(Unzip({}), 0);
  // One check serves all five runs, since each failure must leave the destination empty.
  EXPECT_TRUE(fs::is_empty(dir / "dest"));
}

TEST_F(Unpacker, SmallJKeepsArchiveTimesCapitalJStampsNow) {
  const time_t y2000 = 946728000;
  MakeArchive(dir / "a.zip", {{"f", "f"}}, y2000);
  struct stat st;
  ASSERT_EQ(Unzip({"-o", "-jR", (dir / "a.zip").string(), (dir / "dest").string()}), 0);
  ASSERT_EQ(stat((dir / "dest" / "f").c_str(), &st), 0);
  EXPECT_NEAR(double(st.st_mtime), double(y2000), 2.0);  // DOS times have two-second steps
  // Needs -o, as f is still there from the first run with its old time; that old time would fail
  // the check below.
  ASSERT_EQ(Unzip({"-o", "-JR", (dir / "a.zip").string(), (dir / "dest").string()}), 0);
  ASSERT_EQ(stat((dir / "dest" / "f").c_str(), &st), 0);
  EXPECT_GT(st.st_mtime, time(nullptr) - 600);
}

}  // namespace
