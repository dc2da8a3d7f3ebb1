// Arbitrary plain text through the checking engine with the shipped rule
// dictionary: the tokeniser, the parser, the rules at every token, every
// class test at every position (the end marker too), the subject finder
// and the built-in checks; then the sentence driver over the same text,
// marking it in the text ring. Every report must lie within its sentence.
//
// Input: a byte of settings (bit 0 quoted literals, 1 file names, 2 no
// paragraph checking, 3 capitalised proper nouns, 4 more "false"
// problems), then the text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "driver.h"
#include "engine_fuzz.h"

namespace {

void WriteSeeds() {
  std::string dir = std::getenv("VLM_FUZZ_SEEDS");
  std::filesystem::create_directories(dir);
  const char* texts[] = {
      "\x1F" "The dogs run. He ate a apple, and an hour passed... U.S.A. e.g. Ph.D. readme.txt\n\nTo boldly go!!",
      "\x13" "\"Stop.\" They goes home; John and Mary goes. Could of been (maybe) . . . . it's fine",
      "\x00" "Neither he nor she came? I want to. The can is empty -- well-known McDonald's O'Neil",
  };
  int n = 0;
  for (const char* t : texts) {
    std::string bytes(1, t[0]);
    bytes += t + 1;
    std::ofstream(dir + "/seed" + std::to_string(n++), std::ios::binary) << bytes;
  }
}

void CheckSentence(int count) {
  int n = count < 0 ? -count : count;
  if (n > kMaxTokens || Sentence.tokens[std::size_t(n)].type != kEndOfTokens) std::abort();
  parse_sentence();
  static const char kLetters[] = "%./?ACFNOPTUWYabcfhilnopqrstuvwzX";
  for (int a = 0; a <= n; ++a) {
    for (const char* l = kLetters; *l; ++l) {
      int used = class_test(a, *l);
      if (used > n - a + 1) std::abort();
    }
    if (a < n) {
      find_subject(a);
      match_rules_at(a, n - a);
    }
  }
  parse_sentence();
  for (int a = 0; a < n; ++a) run_grammar_checks(a, n - a);
}

}  // namespace

// Message texts come from the string table; the platform's font
// configuration may live until exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (std::getenv("VLM_FUZZ_SEEDS")) {
    WriteSeeds();
    std::exit(0);
  }
  engine_fuzz::SetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  engine_fuzz::TakeSettings(data[0]);
  engine_fuzz::RequireChecksWithinSentences();
  const char* text = reinterpret_cast<const char*>(data + 1);
  if (!engine_fuzz::OpenText(text, size - 1)) return 0;
  for (int n, guard = 0; (n = tokenize_sentence()) != 0; ++guard) {
    if (guard > int(size) + 2) std::abort();  // every sentence takes text
    CheckSentence(n);
  }
  abandon_document();
  engine_fuzz::MarkInRing(text, size - 1);
  return 0;
}
