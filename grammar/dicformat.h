// The byte layout of the rule dictionary snt.dic, shared by the data tool
// that writes it and the checker's loader that reads it: offsets, sizes,
// the complemented storage and the class and dictionary characters of a
// rule record. Numbers are stored low byte first.
#pragma once

#include <cstdint>

namespace dic {

constexpr char kVersion = 'A';
// Header fields.
constexpr int kVersionAt = 0;
constexpr int kEditionAt = 1;
constexpr int kWordListSizeAt = 2;   // 16 bits
constexpr int kWordListPosAt = 4;    // 16 bits
constexpr int kClassSectionAt = 6;   // 32 bits
constexpr int kHiddenBlockAt = 200;  // 48 bytes, complemented
constexpr int kHiddenBlockSize = 48;
constexpr int kTypeTableAt = 328;    // 128 16-bit word types
constexpr int kTypeCount = 128;
constexpr int kHeaderSize = kTypeTableAt + 2 * kTypeCount;  // 584

// Class section: an unused word, the wild slot count, 30 per-length counts
// of known first words, 10 dictionary names and 61 class names.
constexpr int kLengthCounts = 30;
constexpr int kNameSize = 32;
constexpr int kDictionaries = 10;
constexpr int kClasses = 61;
constexpr int kClassSectionSize = 4 + 2 * kLengthCounts + kNameSize * (kDictionaries + kClasses);

// Word list: blocks of a length byte, a 16-bit count and entries of the
// letters and a class byte. Words of kMaxWordLength letters or more are
// never looked up.
constexpr int kMaxWordLength = 19;
constexpr int kWordListSlack = 10;              // allocated beyond the size
constexpr int kWordListMax = 65535 - kWordListSlack;
constexpr long kFileLimit = 1L << 24;           // 24-bit message positions

// Rule records: pattern '\' class-char dictionary-char message '\' NUL,
// every byte complemented; a record starting with the raw byte 0xFF ends
// the rules.
constexpr std::uint8_t kEndOfRules = 0xFF;
constexpr int kMaxPatternWords = 15;
constexpr int kMaxFirstWord = 30;  // a first word must be shorter
constexpr int kMaxMessage = 254;
constexpr int kMaxRecord = kMaxPatternWords * kMaxFirstWord + kMaxMessage + 4;

constexpr std::uint8_t complement(std::uint8_t b) { return std::uint8_t(~b); }
constexpr char class_char(int ruleClass) { return char('0' + ruleClass); }
constexpr int class_of(char c) { return std::uint8_t(c) - '0'; }
constexpr char dictionary_char(int dictionary) { return char(0x30 + dictionary + 1); }
constexpr int dictionary_of(char c) { return (std::uint8_t(c) & 15) - 1; }

}  // namespace dic
