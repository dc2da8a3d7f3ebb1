// The rule dictionary in memory: the word list by length, the phrase rules
// compiled into chains under their first words, the class and dictionary
// names, the count categories and the phrases the user ignores.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dicformat.h"
#include "sntw.h"
#include "tokens.h"

// Element kinds (low six bits of a compiled element's kind byte).
enum RuleElementKind : std::uint8_t {
  kElemEntry = 0,
  kElemLiteral = 1,
  kElemFollowing = 2,   // "@>": the next element tests this token
  kElemClassTest = '3',
  kElemAction = '4',
  kElemLookBackDistance = '5',
  kElemShare = '8',
  kElemEqual = '9',
  kElemShareNone = ':',
  kElemWithin = ';',
  kElemWithinVerbForms = '<',
  kElemSkip = 40,       // 40 to 49: skip up to 0 (24) .. 9 tokens
};
constexpr std::uint8_t kElemLookBack = 0x80;
constexpr std::uint8_t kElemNegated = 0x40;

struct RuleElement {
  std::uint8_t kind = 0;
  std::intptr_t value = 0;  // entry, offset of the literal text, mask or letter
};

struct RuleRecord {
  int count = 0;  // pattern words; negative when any element does more than match a word
  std::uint8_t ruleClass = 0;
  std::uint8_t dictionary = 0;
  std::uint32_t message = 0;  // file position of the message text
  int firstElement = 0, elements = 0;
  int next = -1;  // the next rule on the same first word
};

struct FirstWordEntry {
  const std::uint8_t* entry = nullptr;  // known first words
  int text = -1;                        // wild ones: offset in the text pool
  int chain = -1;
};

struct RuleClassEntry {
  std::uint8_t kind = 0;  // 'c' hides it from the Rule Classes dialog
  std::string name;
};

// What the checking engine gives the matcher: the report of a problem
// (true: matching goes on), the class tests, and the parser's re-run after
// a rule forced types. The data tool, the tests and the fuzz target put
// their own in.
struct RuleHooks {
  bool (*report)(int first, int count, int ruleClass, std::string_view advice, std::string_view replacements) = nullptr;
  int (*classTest)(int token, char letter) = nullptr;
  void (*reparse)() = nullptr;
  // A message about one rule or the file; the start-up shows it.
  void (*notify)(int id, std::string_view detail) = nullptr;
};

struct RuleDictionaryState {
  DosFILE* file = nullptr;
  std::vector<std::uint8_t> bytes;  // the whole file
  char edition = 0;
  std::uint16_t wordListSize = 0, wordListPos = 0;
  std::uint32_t classSection = 0;
  std::array<std::uint8_t, dic::kHiddenBlockSize> hiddenBlock{};
  std::array<std::int16_t, dic::kTypeCount> types{};
  std::uint16_t wildSlots = 0;
  std::array<std::uint16_t, dic::kLengthCounts> lengthCounts{};
  std::array<std::string, dic::kDictionaries> dictionaryNames;
  std::array<RuleClassEntry, dic::kClasses> classes;
  // The word list: entries of L letters (lower case) and a class byte.
  std::vector<std::uint8_t> words;
  std::array<int, dic::kMaxWordLength + 1> blockAt{}, blockCount{};
  // The first-word table: known first words by length, then the wild part.
  std::vector<FirstWordEntry> firstWords;
  std::array<int, dic::kLengthCounts + 1> knownStart{}, knownUsed{};
  int wildStart = 0, wildUsed = 0;
  std::array<int, 26> letterFirst{}, letterLast{};
  std::vector<RuleRecord> rules;
  std::vector<RuleElement> elements;
  std::string textPool;
  std::array<long, 10> categories{};  // matches of the count classes 0 to 9
  std::vector<std::vector<std::string>> ignored;  // newest first
  int failure = 0;  // the message id of a failed load
  bool showAdvice = true;  // false in runs that show no advice
  RuleHooks hooks;
};
extern RuleDictionaryState RuleDictionary;
// Closes the file and starts afresh; the hooks stay.
void reset_rule_dictionary();

bool load_rule_header(const std::string& path);
bool load_word_list();
void close_rule_file();
// The entry of a word of that length (letters in lower case), or null.
const std::uint8_t* find_word(const char* text, int length);
const std::uint8_t* find_word(std::string_view word);
int entry_length(const std::uint8_t* entry);
std::string_view entry_word(const std::uint8_t* entry);
// The word type a token's entry gives (0 without one).
int word_list_type(const Token& token);
int entry_type(const std::uint8_t* entry);
bool match_rules_at(int token, int tokensLeft);
bool match_rule_chain(int chain, int token, int tokensLeft);
bool wildcard_compare(std::string_view word, std::string_view pattern);
bool phrase_ignored(int first, int count);
bool learn_ignored_phrase(int first, int count);
// Compiles one record's pattern into a rule (false: skipped).
bool compile_rule(std::string_view pattern, RuleRecord& rule);
// The type mask of the type letters of an element ("Ns", "a"), false for an unknown letter.
bool type_letters(std::string_view letters, int& mask);
