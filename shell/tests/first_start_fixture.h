// The program as a newcomer meets it: a root holding the shipped default
// template, the real program run as a command, and its frame's title.
#pragma once

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/window.h"
#include "printer_fixture.h"
#include "program_fixture.h"
#include "testsupport/private_root.h"

namespace firststart {

namespace fs = std::filesystem;

inline std::string Slurp(const fs::path& p) { return testsupport::ReadHostFile(p.string()); }

inline std::string Title() {
  char text[128] = "";
  GetWindowText(Frame.Window, text, sizeof text);
  return text;
}

// A shell command's output (standard error with it) and exit status.
inline std::string Shell(const std::string& command, int& status) {
  int wait = 0;
  std::string out = RunProgram({"sh", "-c", command + " 2>&1"}, wait);
  status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  return out;
}

inline std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// The one default style template the system ships.
inline fs::path ShippedTemplate() { return fs::path(VLM_SOURCE_DIR) / "setup" / "disk" / "DEFAULT.STY"; }

}  // namespace firststart

// The program's root holds the shipped default template in its styles
// directory, as an installation leaves it.
class Newcomer : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    std::filesystem::create_directories(dir / "root" / "STY");
    std::filesystem::create_directories(dir / "root" / "DOCS");
    std::filesystem::copy_file(firststart::ShippedTemplate(), dir / "root" / "STY" / "default.sty");
    std::ofstream(dir / "root" / "WINDOWS" / "WIN.INI", std::ios::app) << "[Velmora]\nstypath=C:\\STY\n";
  }
};
