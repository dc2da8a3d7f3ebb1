// A large document for the benchmarks: the header of a new document and
// paragraphs of running text with some codes.
#pragma once

#include <cstddef>
#include <fstream>
#include <string>

// A document of about bytes bytes: the header of a new document and
// paragraphs of running text with some codes.
inline void WriteBigDocument(const std::string& host, std::size_t bytes) {
  std::ofstream out(host, std::ios::binary);
  out << "[ver]\r\n\t4\r\n[sty]\r\n\t\r\n[lay]\r\n\tStandard\r\n\t513\r\n\t[rght]\r\n";
  for (const char* v : {"15840", "12240", "1", "1440", "1440", "1", "1440", "1440", "0", "1", "0",
                        "1", "1", "1", "1", "1440", "10800", "0"})
    out << "\t\t" << v << "\r\n";
  out << "[elay]\r\n[edoc]\r\n";
  std::size_t written = 0;
  for (int n = 0; written < bytes; ++n) {
    std::string p = "Paragraph " + std::to_string(n) + " <+!>holds<-!> some text of a page, ";
    for (int k = 0; k < 6; ++k) p += "with words that wrap at the usual width of a line, ";
    std::string lines;
    for (std::size_t i = 0; i < p.size(); i += 70) lines += p.substr(i, 70) + "\r\n";
    lines += "\r\n";
    out << lines;
    written += lines.size();
  }
}
