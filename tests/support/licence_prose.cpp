// The host's licence texts as paragraphs of prose.
#include "testsupport/licence_prose.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace testsupport {

// Reads the regular files of one directory in sorted order, so the same host gives the same text
// each time, and starts again from the first file while bytes is not reached. With bytes 0 or no
// files the result is empty.
std::vector<std::string> LicenceParagraphs(std::size_t bytes) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator("/usr/share/common-licenses"))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> out;
  std::size_t total = 0;
  while (total < bytes && !files.empty()) {
    for (const fs::path& p : files) {
      std::ifstream in(p);
      std::string line, para;
      auto flush = [&] {
        if (!para.empty()) {
          total += para.size() + 1;
          out.push_back(para);
        }
        para.clear();
      };
      while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        std::size_t first = line.find_first_not_of(" \t\f");
        if (first == std::string::npos) {
          flush();
          continue;
        }
        if (!para.empty()) para += ' ';
        para += line.substr(first);
      }
      flush();
      // Tested only between files, so the result can run past bytes by up to a whole file.
      if (total >= bytes) break;
    }
  }
  return out;
}

}  // namespace testsupport
