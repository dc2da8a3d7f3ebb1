// What a test process has mapped: the host libraries a screen brought in.
#pragma once

#include <fstream>
#include <string>

// The path of the first file mapped into this process whose name begins
// with prefix; "" when none is.
inline std::string MappedFile(const std::string& prefix) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::size_t path = line.find('/');
    if (path == std::string::npos) continue;
    std::size_t name = line.rfind('/') + 1;
    if (line.compare(name, prefix.size(), prefix) == 0) return line.substr(path);
  }
  return "";
}
