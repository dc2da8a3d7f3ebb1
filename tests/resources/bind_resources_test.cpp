// vlm_bind_resources in a small project of its own, built with the real
// CMake and Ninja: a script error fails the build with its file and line,
// and a change to the script, a header it includes or a file it embeds
// compiles the resources again.
#include <gtest/gtest.h>

#include <string>

#include "program_runner.h"

namespace {

// Writes a complete CMake project into a scratch directory, all but prog.rc, which the test
// supplies. Build keeps the output of the latest build in log_, and Recompiled searches that text,
// so it speaks of the last Build call.
class BindResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    // rescomp is declared as an imported program and vlmplatform as a target with nothing but an
    // include path, so the small project builds neither of them.
    dir_.Write("src/CMakeLists.txt",
               std::string("cmake_minimum_required(VERSION 3.25)\n"
                           "project(bind LANGUAGES CXX)\n"
                           "set(CMAKE_CXX_STANDARD 20)\n"
                           "add_executable(rescomp IMPORTED)\n"
                           "set_target_properties(rescomp PROPERTIES IMPORTED_LOCATION \"") +
                   VLM_RESCOMP +
                   "\")\n"
                   "add_library(vlmplatform INTERFACE)\n"
                   "target_include_directories(vlmplatform INTERFACE \"" VLM_SOURCE_DIR "/platform/include\")\n"
                   "include(\"" VLM_SOURCE_DIR "/cmake/resources.cmake\")\n"
                   "add_library(prog OBJECT main.cpp)\n"
                   "vlm_bind_resources(prog res/prog.rc KEY PROG.EXE)\n");
    dir_.Write("src/main.cpp", "int ProgEntry() { return 0; }\n");
    dir_.Write("src/res/ids.h", "#define IDS_HELLO 5\n");
    dir_.Write("src/res/table.txt", "one");
  }

  int Configure() {
    return RunProgram({VLM_CMAKE, "-S", dir_.Path("src"), "-B", dir_.Path("build"), "-G", "Ninja",
                       "-DCMAKE_MAKE_PROGRAM=" VLM_NINJA},
                      dir_.Path("log.txt"), true);
  }
  // The log file is truncated on each run, so text from an earlier build cannot satisfy a later
  // check.
  int Build() {
    int status = RunProgram({VLM_CMAKE, "--build", dir_.Path("build")}, dir_.Path("log.txt"), true);
    log_ = dir_.Read("log.txt");
    return status;
  }
  bool Recompiled() const { return log_.find("Compiling resources") != std::string::npos; }

  ScratchDir dir_;
  std::string log_;
};

TEST_F(BindResourcesTest, ScriptErrorFailsTheBuildAndChangesRecompile) {
  dir_.Write("src/res/prog.rc",
             "#include \"ids.h\"\nSTRINGTABLE { IDS_HELLO, \"hello\" }\n1 DIALG 0, 0, 1, 1\n");
  // Configuring succeeds even though the script is bad: its error belongs to the build. The
  // project is configured just this once, so the later edits must be noticed by the build itself.
  ASSERT_EQ(Configure(), 0) << dir_.Read("log.txt");
  EXPECT_NE(Build(), 0);
  EXPECT_NE(log_.find(dir_.Path("src/res/prog.rc") + ":3: unknown keyword DIALG"), std::string::npos) << log_;

  dir_.Write("src/res/prog.rc",
             "#include \"ids.h\"\nSTRINGTABLE { IDS_HELLO, \"hello\" }\nTAB PIT \"table.txt\"\n");
  ASSERT_EQ(Build(), 0) << log_;
  EXPECT_TRUE(Recompiled());
  // Nothing changed since the last build. Without this check, a rule that ran every time would
  // pass the recompile checks below as well.
  ASSERT_EQ(Build(), 0) << log_;
  EXPECT_FALSE(Recompiled());

  dir_.Write("src/res/ids.h", "#define IDS_HELLO 6\n");
  ASSERT_EQ(Build(), 0) << log_;
  EXPECT_TRUE(Recompiled());

  dir_.Write("src/res/table.txt", "two");
  ASSERT_EQ(Build(), 0) << log_;
  EXPECT_TRUE(Recompiled());

  // The script is untouched, so this error shows up only if the header's change runs the compiler
  // again, and it names the header's second line.
  dir_.Write("src/res/ids.h", "#define IDS_HELLO 6\n#define IDS_HELLO 7\n");
  EXPECT_NE(Build(), 0);
  EXPECT_NE(log_.find(dir_.Path("src/res/ids.h") + ":2: IDS_HELLO redefined"), std::string::npos) << log_;
}

}  // namespace
