// The benchmarks' document: about 1.3 MB of real prose, the licence texts
// of the host concatenated.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bench_prose {

constexpr std::size_t kDocumentBytes = 1300 * 1024;

// Paragraphs are the blank-line separated blocks of the texts, their
// lines joined by blanks, as prose reads.
inline std::vector<std::string> LoadParagraphs() {
  namespace fs = std::filesystem;
  std::string all;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator("/usr/share/common-licenses"))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> paragraphs;
  std::size_t total = 0;
  while (total < kDocumentBytes && !files.empty()) {
    for (const fs::path& p : files) {
      std::ifstream in(p);
      std::string line, para;
      auto flush = [&] {
        if (!para.empty()) {
          total += para.size() + 1;
          paragraphs.push_back(para);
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
      if (total >= kDocumentBytes) break;
    }
  }
  return paragraphs;
}

}  // namespace bench_prose
