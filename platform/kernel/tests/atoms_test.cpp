// Atoms: the local table's counts, names and integer atoms; the global
// table shared with another process, and a damaged table file or unsafe
// runtime directory refused.
#include "platform/atoms.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/environ.h"

namespace fs = std::filesystem;

namespace {

std::string NameOf(ATOM a, UINT (*get)(ATOM, LPSTR, int), int size = 256) {
  char buf[256] = {};
  UINT n = get(a, buf, size);
  EXPECT_EQ(n, std::strlen(buf));
  return buf;
}

TEST(LocalAtoms, CountsNamesWithoutCaseAndFreesAtZero) {
  ATOM a = AddAtom("Heading 1");
  ASSERT_GE(a, MAXINTATOM);
  EXPECT_EQ(AddAtom("HEADING 1"), a);
  EXPECT_EQ(AddAtom("heading 1"), a);
  EXPECT_EQ(FindAtom("Heading 1"), a);
  EXPECT_EQ(NameOf(a, GetAtomName), "Heading 1");  // the first spelling stays
  // Cp1252 letters fold too.
  ATOM e = AddAtom("\xC9t\xE9");
  EXPECT_EQ(FindAtom("\xE9T\xC9"), e);

  EXPECT_EQ(DeleteAtom(a), 0);
  EXPECT_EQ(DeleteAtom(a), 0);
  EXPECT_EQ(FindAtom("heading 1"), a);  // one count left
  EXPECT_EQ(DeleteAtom(a), 0);
  EXPECT_EQ(FindAtom("heading 1"), 0);
  EXPECT_EQ(GetAtomName(a, nullptr, 0), 0u);
  EXPECT_EQ(DeleteAtom(a), a);  // already gone
  EXPECT_EQ(DeleteAtom(0xFFF0), 0xFFF0);
}

TEST(LocalAtoms, NameReadsAreBoundedByTheBuffer) {
  ATOM a = AddAtom("A very long style name");
  // A style name read into a 14-byte buffer gives 13 characters.
  EXPECT_EQ(NameOf(a, GetAtomName, 14), "A very long s");
  EXPECT_EQ(NameOf(a, GetAtomName, 1), "");
  std::string max(kAtomNameMax, 'x');
  EXPECT_NE(AddAtom(max.c_str()), 0);
  EXPECT_EQ(AddAtom((max + "x").c_str()), 0);
  EXPECT_EQ(AddAtom(""), 0);
  EXPECT_EQ(AddAtom(nullptr), 0);
}

TEST(LocalAtoms, IntegerAtomsStandForThemselves) {
  struct Case {
    const char* name;
    ATOM atom;
  } cases[] = {{"#1", 1}, {"#123", 123}, {"#49151", 0xBFFF}, {"#49152", 0}, {"#0", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(AddAtom(c.name), c.atom) << c.name;
    EXPECT_EQ(FindAtom(c.name), c.atom) << c.name;
  }
  EXPECT_EQ(NameOf(123, GetAtomName), "#123");
  EXPECT_EQ(DeleteAtom(123), 0);
  // '#' without a number is an ordinary name.
  EXPECT_GE(AddAtom("#x1"), MAXINTATOM);
}

class GlobalAtoms : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vlm-atoms-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(GlobalAtoms, AreSharedWithAnotherProcess) {
  ATOM app = GlobalAddAtom("VELMORA");
  ASSERT_GE(app, MAXINTATOM);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The partner finds the name, adds its own and takes a second count.
    char buf[32] = {};
    bool ok = GlobalFindAtom("velmora") == app && GlobalGetAtomName(app, buf, sizeof buf) == 7 &&
              std::string(buf) == "VELMORA" && GlobalAddAtom("Velmora") == app && GlobalAddAtom("System") != 0;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ATOM topic = GlobalFindAtom("SYSTEM");
  ASSERT_NE(topic, 0);
  EXPECT_NE(topic, app);
  char buf[32] = {};
  GlobalGetAtomName(topic, buf, sizeof buf);
  EXPECT_STREQ(buf, "System");
  // Two counts now: the second delete frees it.
  EXPECT_EQ(GlobalDeleteAtom(app), 0);
  EXPECT_EQ(GlobalFindAtom("VELMORA"), app);
  EXPECT_EQ(GlobalDeleteAtom(app), 0);
  EXPECT_EQ(GlobalFindAtom("VELMORA"), 0);
  EXPECT_EQ(GlobalDeleteAtom(app), app);
  // Local and global tables are apart.
  EXPECT_EQ(FindAtom("System"), 0);
  struct stat st{};
  ASSERT_EQ(stat((dir / "velmora" / "atoms").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((dir / "velmora").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(GlobalAtoms, DamagedTableFileIsNotFollowed) {
  ATOM a = GlobalAddAtom("topic");
  ASSERT_NE(a, 0);
  fs::path file = dir / "velmora" / "atoms";
  {
    // A record with a length that runs past its name counts as free.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(8 + 2);
    f.put(char(255));
  }
  char buf[300];
  EXPECT_EQ(GlobalGetAtomName(a, buf, sizeof buf), 0u);
  EXPECT_EQ(GlobalFindAtom("topic"), 0);
  EXPECT_EQ(GlobalAddAtom("item"), a);  // the slot is reused
  {
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f << "garbage";
  }
  EXPECT_EQ(GlobalFindAtom("item"), 0);
  EXPECT_EQ(GlobalAddAtom("item"), MAXINTATOM);
}

TEST_F(GlobalAtoms, UnsafeRuntimeDirectoryIsRefused) {
  fs::create_directories(dir / "elsewhere");
  fs::create_directory_symlink(dir / "elsewhere", dir / "velmora");
  EXPECT_EQ(GlobalAddAtom("topic"), 0);
  std::string runtime;
  EXPECT_FALSE(VelmoraRuntimeDir(runtime));
  fs::remove(dir / "velmora");
  fs::create_directory(dir / "velmora");
  fs::permissions(dir / "velmora", fs::perms::owner_all | fs::perms::group_all);
  EXPECT_FALSE(VelmoraRuntimeDir(runtime));
  fs::permissions(dir / "velmora", fs::perms::owner_all);
  EXPECT_TRUE(VelmoraRuntimeDir(runtime));
  EXPECT_EQ(runtime, (dir / "velmora").string());
}

}  // namespace
