// A private Velmora root (C:) and a second drive (D:) per test process,
// with the program directory at C:\APPS.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/dospath.h"
#include "platform/module.h"

// Gives each test a fresh directory tree on the host standing for drives C: and D:, and takes it
// down afterwards. A derived fixture that overrides SetUp or TearDown has to call these, since dir
// and the drive settings are made here.
class ShellRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps apart runs of the same test in parallel processes.
    dir = fs::temp_directory_path() / ("vlm-shell-" + std::string(info->name()) + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "root" / "APPS");
    fs::create_directories(dir / "root" / "WINDOWS");
    fs::create_directories(dir / "disk");
    // Both variables are set before DosDrivesInit is called, so the drives are set up with them in
    // place.
    setenv("VELMORA_ROOT", (dir / "root").c_str(), 1);
    setenv("VELMORA_DRIVES", ("D=" + (dir / "disk").string()).c_str(), 1);
    DosDrivesInit();
    SetProgramDirectory((dir / "root" / "APPS").string());
  }
  void TearDown() override {
    unsetenv("VELMORA_DRIVES");
    SetProgramDirectory(VLM_PROGRAM_DIR);
    // With an error code, a failed removal is ignored instead of throwing.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string C(const std::string& rel) const { return (dir / "root" / rel).string(); }
  static void Put(const std::string& host, const std::string& bytes) {
    std::ofstream(host, std::ios::binary) << bytes;
  }
  // A file that cannot be opened gives an empty string, just as an empty file does.
  static std::string Get(const std::string& host) {
    std::ifstream in(host, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path dir;
};
