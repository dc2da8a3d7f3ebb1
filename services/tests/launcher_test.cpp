// Starting programs: the program directory, helpers started with their
// command tail (stand-ins the test registers), and program files and
// libraries found in the program directory first.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dospath.h"
#include "platform/program.h"
#include "services/launcher.h"
#include "shell_fixture.h"

namespace {

std::vector<std::string> g_tails;

BOOL HelperEntry(HINSTANCE h, LPCSTR tail, int) {
  g_tails.push_back(tail);
  StandInExit(h, 0);
  return TRUE;
}

}  // namespace

TEST_F(ShellRoot, ProgramDirectoryEndsInABackslash) {
  char buf[80];
  GetProgramDirectory(buf);
  EXPECT_STREQ(buf, "C:\\APPS\\");
}

TEST_F(ShellRoot, HelpersStartWithTheirTail) {
  g_tails.clear();
  ASSERT_TRUE(RegisterStandInProgram("VLMTEST.EXE", HelperEntry));
  EXPECT_EQ(StartHelperProgram("/l /@1\\2\\3\\4 C:\\A.VLM", "VLMTEST.EXE", 1), 0);
  EXPECT_EQ(StartHelperProgram("", "VLMTEST.EXE", 0), 0);
  ASSERT_EQ(g_tails.size(), 2u);
  EXPECT_EQ(g_tails[0], "/l /@1\\2\\3\\4 C:\\A.VLM");
  EXPECT_EQ(g_tails[1], "");

  EXPECT_EQ(StartHelperProgram("", "NOSUCH.EXE", 1), DOS_FILE_NOT_FOUND);
  // A tail the command line cannot hold is refused, not cut.
  EXPECT_EQ(StartHelperProgram(std::string(79, 'x').c_str(), "VLMTEST.EXE", 1), DOS_BAD_NAME);
  EXPECT_EQ(g_tails.size(), 2u);
}

TEST_F(ShellRoot, ExecTakesTheTailFromTheParameterBlock) {
  g_tails.clear();
  ASSERT_TRUE(RegisterStandInProgram("VLMTEST.EXE", HelperEntry));
  const BYTE tail[] = {3, 'a', 'b', 'c', 13};
  const WORD show[2] = {2, 1};
  ExecParameterBlock block{0, tail, show, nullptr};
  EXPECT_EQ(ExecProgram("VLMTEST.EXE", &block), 0);
  ASSERT_EQ(g_tails.size(), 1u);
  EXPECT_EQ(g_tails[0], "abc");
}

TEST_F(ShellRoot, ProgramFilesAreFoundInTheProgramDirectoryFirst) {
  Put(C("APPS/VLMFM.EXE"), "");
  Put(C("WINDOWS/CONTROL.EXE"), "");
  char full[80] = "";
  EXPECT_EQ(FindProgramFile("VLMFM.EXE", full), 1);
  EXPECT_STREQ(full, "C:\\APPS\\VLMFM.EXE");
  EXPECT_EQ(FindProgramFile("CONTROL.EXE", nullptr), 1);
  EXPECT_EQ(FindProgramFile("NOSUCH.EXE", full), 0);
}

// A program file in the current directory alone is not found: the
// launcher never starts one from there. A registered stand-in is.
TEST_F(ShellRoot, AProgramOnlyInTheCurrentDirectoryIsNotFoundAndAStandInIs) {
  std::filesystem::create_directories(C("DOCS"));
  Put(C("DOCS/VLMTHES.EXE"), "");
  ASSERT_EQ(DosChangeDirectory("C:\\DOCS"), DOS_OK);
  EXPECT_EQ(FindProgramFile("VLMTHES.EXE", nullptr), 0);
  ASSERT_TRUE(RegisterStandInProgram("VLMSTAND.EXE", HelperEntry));
  EXPECT_EQ(FindProgramFile("VLMSTAND.EXE", nullptr), 1);
  ASSERT_EQ(DosChangeDirectory("C:\\"), DOS_OK);
}

TEST_F(ShellRoot, LibrariesLoadFromTheProgramDirectory) {
  SetProgramDirectory(VLM_PROGRAM_DIR);
  HINSTANCE h = LoadLibraryFromProgramDir("VLMHOOKA.DLL");
  ASSERT_FALSE(ModuleLoadFailed(h));
  FreeLibrary(h);
  EXPECT_TRUE(ModuleLoadFailed(LoadLibraryFromProgramDir("NOSUCH.DLL")));
}
