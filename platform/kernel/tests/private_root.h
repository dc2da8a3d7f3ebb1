// A private Velmora root (C:) on a fresh directory of this process (tests of
// one binary run in parallel processes), and host file helpers for it.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>

#include "testsupport/scoped_env.h"

class PrivateRoot : public ::testing::Test {
 protected:
  // <tmp>/vlm-<prefix><test>-<pid>/root holding the given folders becomes the
  // root; with a disk, <dir>/disk becomes drive D:. The drives are read
  // again by DosDrivesInit, which the fixture calls once it is set up.
  void MakeRoot(const std::string& prefix, std::initializer_list<const char*> folders, bool disk) {
    namespace fs = std::filesystem;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() / ("vlm-" + prefix + std::string(info->name()) + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "root");
    for (const char* f : folders) fs::create_directories(dir / "root" / f);
    root_.emplace("VELMORA_ROOT", (dir / "root").c_str());
    if (disk) {
      fs::create_directories(dir / "disk");
      drives_.emplace("VELMORA_DRIVES", ("D=" + (dir / "disk").string()).c_str());
    }
    disk_ = disk;
  }
  void TearDown() override {
    drives_.reset();
    root_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // A host path below C:'s directory, and below D:'s.
  std::string C(const std::string& rel) const { return (dir / "root" / rel).string(); }
  std::string D(const std::string& rel) const { return (dir / "disk" / rel).string(); }
  static void Put(const std::string& host, const std::string& bytes) {
    std::ofstream(host, std::ios::binary) << bytes;
  }
  static std::string Get(const std::string& host) {
    std::ifstream in(host, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static bool HostExists(const std::string& host) {
    struct stat st;
    return ::stat(host.c_str(), &st) == 0;
  }
  std::filesystem::path dir;

 private:
  bool disk_ = false;
  std::optional<testsupport::ScopedEnv> root_, drives_;
};
