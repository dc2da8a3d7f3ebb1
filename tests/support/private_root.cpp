// The private root of a test process, and host file helpers.
#include "testsupport/private_root.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

namespace testsupport {

namespace {

// The host's temporary directory, read before any TEMP names a private one.
const std::filesystem::path& HostTemp() {
  // Worked out on the first call and kept, so a second root made while the first one holds TEMP is
  // not placed inside it.
  static const std::filesystem::path base = std::filesystem::temp_directory_path();
  return base;
}

std::filesystem::path MakeDir(const std::string& name) {
  std::filesystem::path dir = HostTemp() / ("vlm-" + name + "-" + std::to_string(getpid()));
  // Clears what an earlier process with the same name and pid may have left.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "root" / "WINDOWS");
  std::filesystem::create_directories(dir / "temp");
  return dir;
}

}  // namespace

// dir_ has to stay the first member: both variables are set from it.
PrivateRoot::PrivateRoot(const std::string& name, const std::string& winIni)
    : dir_(MakeDir(name)),
      rootVariable_("VELMORA_ROOT", (dir_ / "root").c_str()),
      tempVariable_("TEMP", (dir_ / "temp").c_str()) {
  if (!winIni.empty()) WriteHostFile((dir_ / "root" / "WINDOWS" / "WIN.INI").string(), winIni);
}

PrivateRoot::~PrivateRoot() {
  // With an error code a failed removal does not throw out of the destructor; the variables are
  // put back after this body.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace testsupport
