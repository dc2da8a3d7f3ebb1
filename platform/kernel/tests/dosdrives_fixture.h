// A private pair of drives for the file-service tests: C: and D: on fresh
// directories of this process (tests run in parallel processes).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/dospath.h"

class DosDrives : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() / ("vlm-" + std::string(info->name()) + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "root");
    fs::create_directories(dir / "disk");
    setenv("VELMORA_ROOT", (dir / "root").c_str(), 1);
    setenv("VELMORA_DRIVES", ("D=" + (dir / "disk").string()).c_str(), 1);
    unsetenv("TEMP");
    setenv("TZ", "UTC", 1);
    tzset();
    DosDrivesInit();
  }
  void TearDown() override {
    unsetenv("VELMORA_DRIVES");
    unsetenv("TEMP");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // A host path below C:'s directory.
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
};
