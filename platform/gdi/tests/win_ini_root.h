// A Velmora root of a test's own holding the WIN.INI it is given, made the
// current root for as long as the object lives.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/dospath.h"
#include "testsupport/scoped_env.h"

class WinIniRoot {
 public:
  explicit WinIniRoot(const std::string& winIni) {
    char tmpl[] = "/tmp/vlm-iniXXXXXX";
    if (!mkdtemp(tmpl)) {
      ADD_FAILURE() << "no temporary directory";
      return;
    }
    path = tmpl;
    std::filesystem::create_directories(path + "/WINDOWS");
    std::ofstream(path + "/WINDOWS/WIN.INI") << winIni;
    root_.emplace("VELMORA_ROOT", path.c_str());
    DosDrivesInit();
  }
  ~WinIniRoot() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
    root_.reset();
  }
  WinIniRoot(const WinIniRoot&) = delete;
  WinIniRoot& operator=(const WinIniRoot&) = delete;

  std::string path;

 private:
  std::optional<testsupport::ScopedEnv> root_;
};
