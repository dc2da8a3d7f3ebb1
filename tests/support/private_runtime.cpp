// Every test process works in a runtime directory of its own, made when the
// process starts and removed when it ends: the clipboard, the program
// instances and the DDE sockets that live there are never shared with the
// tests that run beside it (ctest runs several at once, and so may another
// run on the same machine). A process the test starts (a second program,
// the test binary in a fresh process) inherits the directory. Compiled
// into every test binary.
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr const char* kMarker = "VLM_TEST_RUNTIME";

struct PrivateRuntime {
  std::string made;
  pid_t owner = 0;
  PrivateRuntime() {
    if (std::getenv(kMarker)) return;  // inherited from the test that started us
    char dir[] = "/tmp/vlm-run-XXXXXX";
    if (!mkdtemp(dir)) return;
    made = dir;
    owner = getpid();
    setenv("XDG_RUNTIME_DIR", dir, 1);
    setenv(kMarker, dir, 1);
  }
  ~PrivateRuntime() {
    // A forked child that ends through exit() leaves the directory to us.
    if (made.empty() || getpid() != owner) return;
    std::error_code ignored;
    std::filesystem::remove_all(made, ignored);
  }
};

PrivateRuntime privateRuntime;

}  // namespace
