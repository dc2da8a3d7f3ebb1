// Which host libraries a screen brings into the process: the headless
// screen never maps SDL, the SDL screen's module is found beside the
// platform library, and without the module the headless screen is used.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "display/screen_module.h"
#include "mapped.h"
#include "platform/display.h"
#include "testsupport/fresh_process.h"
#include "user/clipboard_host.h"

namespace {

namespace fs = std::filesystem;

struct ScreenCase {
  const char* what;
  testsupport::EnvList env;
  bool emptyModuleDirectory;  // the loader pointed at a directory without the module
  bool moduleMapped;
};

// No SDL video driver answers here, so an SDL that is loaded opens no screen.
const ScreenCase kCases[] = {
    {"headless chosen while a display is named",
     {{"VELMORA_DISPLAY", "headless"}, {"DISPLAY", ":99"}}, false, false},
    {"no display named", {{"VELMORA_DISPLAY", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, false, false},
    {"SDL chosen where it opens nothing",
     {{"VELMORA_DISPLAY", "sdl"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", "none"}}, false, true},
    {"SDL chosen while its module is missing",
     {{"VELMORA_DISPLAY", "sdl"}, {"DISPLAY", ":99"}, {"SDL_VIDEODRIVER", "none"}}, true, false},
};

// In the fresh process: the bits of what differed from the case.
int RunCase(const ScreenCase& c) {
  if (c.emptyModuleDirectory) SetScreenModuleDirectory(std::getenv("VLM_EMPTY_DIR"));
  int failed = 0;
  if (CurrentScreen() != ScreenKind::Headless) failed |= 1;
  // The host's clipboard is the SDL screen's: here there is none.
  HostClipboardPut("copied\r\n");
  std::string pasted;
  if (HostClipboardTake(pasted)) failed |= 2;
  std::string sdl = MappedFile("libSDL2"), module = MappedFile("libvlmsdl.so");
  if (!sdl.empty() != c.moduleMapped) failed |= 4;
  if (!module.empty() != c.moduleMapped) failed |= 8;
  if (!module.empty() && fs::path(module).parent_path() != fs::canonical(VLM_PROGRAM_DIR)) failed |= 16;
  return failed;
}

}  // namespace

TEST(ScreenModule, TheSdlScreenIsMappedOnlyWhenChosenAndFromBesideThePlatform) {
  if (testsupport::InFreshProcess()) _exit(RunCase(kCases[std::atoi(std::getenv("VLM_SCREEN_CASE"))]));
  char empty[] = "/tmp/vlmnomoduleXXXXXX";
  ASSERT_NE(mkdtemp(empty), nullptr);
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    testsupport::EnvList env = kCases[i].env;
    env.push_back({"VLM_SCREEN_CASE", std::to_string(i)});
    env.push_back({"VLM_EMPTY_DIR", empty});
    // 1: not headless, 2: a host clipboard, 4: SDL, 8: the module, 16: the module from elsewhere.
    EXPECT_EQ(testsupport::RunTestInFreshProcess(env), 0) << kCases[i].what;
  }
  rmdir(empty);
}
