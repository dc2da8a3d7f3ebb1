// About 1.3 MB of real prose: the host's licence texts, their blank-line
// separated blocks as paragraphs with their lines joined by blanks, repeated
// to size; written as a native document and as plain text.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport/licence_prose.h"

namespace licence_prose {

inline std::vector<std::string> Paragraphs(std::size_t bytes = 1300 * 1024) {
  return testsupport::LicenceParagraphs(bytes);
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
