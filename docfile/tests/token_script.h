// What the filter tests write for the scripted filters to replay: tokens
// of {16-bit kind, 16-bit n, n bytes}, little-endian words, and a native
// document whose body holds given paragraphs (a merge description or a
// data document).
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace tokenscript {

inline std::string Word(WORD w) { return std::string(1, char(w & 0xFF)) + char(w >> 8); }

// One token of the script.
inline std::string Token(WORD kind, const std::string& data) { return Word(kind) + Word(WORD(data.size())) + data; }

// A token of kind 1 (text, or a merge filter's data): the sequence ended
// by its 0.
inline std::string Text(const std::string& sequence) { return Token(1, sequence + std::string(1, '\0')); }

// Raw body text, each paragraph ended by an empty line.
inline std::string NativeDocument(const std::vector<std::string>& paragraphs) {
  std::string s = "[vlm]\r\n\t4\r\n[edoc]\r\n";
  for (const std::string& p : paragraphs) s += p + "\r\n\r\n";
  return s;
}

}  // namespace tokenscript
