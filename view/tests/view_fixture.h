// A private Velmora root with its own WIN.INI per test process, and the
// formatting device closed after every test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dospath.h"
#include "platform/profile.h"
#include "shell/messages.h"
#include "view/formatdev.h"

// Builds a fresh directory tree for each test, points VELMORA_ROOT at it, and deletes it
// afterwards; a derived fixture that overrides SetUp must call this one before WinIni.
class ViewRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() / ("vlm-view-" + std::string(info->name()) + "-" + std::to_string(getpid()));
    // A killed run can leave its directory behind, and process ids recur.
    fs::remove_all(dir);
    fs::create_directories(dir / "root" / "WINDOWS");
    setenv("VELMORA_ROOT", (dir / "root").c_str(), 1);
    DosDrivesInit();
    ResetFormatDeviceHost();
    MessageCount = 0;
  }
  void TearDown() override {
    CloseFormatDevice();
    ResetFormatDeviceHost();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing.
    std::filesystem::remove_all(dir, ec);
  }
  void WinIni(const std::string& text) {
    // Each call replaces the whole file; the temporary stream closes at the semicolon.
    std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string()) << text;
  }
  std::filesystem::path dir;
};
