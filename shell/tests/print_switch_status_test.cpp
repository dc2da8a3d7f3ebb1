// The print switch of the real program when nothing could be printed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "first_start_fixture.h"

using namespace firststart;

// The print switch that printed nothing ends with a failure status and
// says why on the standard error, the program's own messages before it.
TEST_F(Program, ThePrintSwitchThatPrintedNothingFailsAndSaysWhy) {
  fs::create_directories(dir / "root" / "DOCS" / "DIR.VLM");
  std::ofstream(dir / "root" / "DOCS" / "BAD.VLM") << "no document\r\n";
  struct Case {
    const char* name;
    const char* told;
  };
  const Case cases[] = {{"NOTHERE", "NOTHERE.VLM does not exist."},
                        {"DIR.VLM", "Cannot reopen the document file."},
                        {"BAD.VLM", "Not a Velmorix document."}};
  std::string program = Quoted(fs::path(VLM_PROGRAM_DIR) / "velmora");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int status = -1;
    std::string out = Shell("VELMORA_DISPLAY=headless VELMORA_ROOT=" + Quoted(dir / "root") + " timeout 120 " + program +
                                " /p " + Quoted(dir / "root" / "DOCS" / c.name),
                            status);
    EXPECT_EQ(status, 1) << out;
    std::size_t told = out.find(c.told), ended = out.find("was not printed.");
    EXPECT_NE(told, std::string::npos) << out;
    EXPECT_NE(ended, std::string::npos) << out;
    EXPECT_LT(told, ended) << out;
  }
}
