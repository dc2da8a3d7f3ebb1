// A private Velmora root and temporary directory per test process, with
// the real swap store bound from the program directory.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/swapstore.h"
#include "platform/dospath.h"
#include "platform/module.h"

class EngineRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("vlm-engine-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "root" / "WINDOWS");
    std::filesystem::create_directories(dir / "temp");
    setenv("VELMORA_ROOT", (dir / "root").c_str(), 1);
    setenv("TEMP", (dir / "temp").c_str(), 1);
    DosDrivesInit();
    SetProgramDirectory(VLM_PROGRAM_DIR);
  }
  void TearDown() override {
    FreeHookLibrary();
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
};
