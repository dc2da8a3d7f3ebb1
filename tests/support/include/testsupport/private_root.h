// A private Velmora root for one process, shared by tests, fuzz targets and
// benchmarks: <host temp>/vlm-<name>-<pid> holding root/ (drive C:, with
// WINDOWS) and temp/ (TEMP). VELMORA_ROOT and TEMP point there while it
// lives and are put back after; the folder goes with it.
#pragma once

#include <filesystem>
#include <string>

#include "testsupport/scoped_env.h"

namespace testsupport {

class PrivateRoot {
 public:
  // winIni, when not empty, is written as WINDOWS\WIN.INI.
  explicit PrivateRoot(const std::string& name, const std::string& winIni = "");
  ~PrivateRoot();
  PrivateRoot(const PrivateRoot&) = delete;
  PrivateRoot& operator=(const PrivateRoot&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path root() const { return dir_ / "root"; }
  std::filesystem::path temp() const { return dir_ / "temp"; }
  // A host path below C:'s directory.
  std::string C(const std::string& relative) const { return (root() / relative).string(); }

 private:
  std::filesystem::path dir_;
  ScopedEnv rootVariable_;
  ScopedEnv tempVariable_;
};

std::string ReadHostFile(const std::string& path);
void WriteHostFile(const std::string& path, const std::string& bytes);

}  // namespace testsupport
