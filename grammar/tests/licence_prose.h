// About 1.3 MB of real prose: the host's licence texts, their blank-line
// separated blocks as paragraphs with their lines joined by blanks, repeated
// to size; written as a native document and as plain text.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace licence_prose {

inline std::vector<std::string> Paragraphs(std::size_t bytes = 1300 * 1024) {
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
      if (total >= bytes) break;
    }
  }
  return out;
}

// The paragraphs as plain text (blank lines between) and as a native
// document ("<" and ">" doubled, CR LF line ends).
inline void Write(const std::vector<std::string>& paragraphs, const std::string& plain, const std::string& native) {
  std::ofstream n(native, std::ios::binary);
  std::ofstream p(plain, std::ios::binary);
  n << "[doc]\r\n[edoc]\r\n";
  for (const std::string& para : paragraphs) {
    std::string escaped;
    for (char c : para) {
      escaped += c;
      if (c == '<' || c == '>') escaped += c;
    }
    n << escaped << "\r\n\r\n";
    p << para << "\n\n";
  }
}

}  // namespace licence_prose
