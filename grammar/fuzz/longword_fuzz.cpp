// Word typing with runs of text far longer than the sentence buffer: the
// tokeniser cuts them at its end, types each word from the part the
// buffer holds, and goes on with the text after them; then the sentence
// driver marks the same text in the text ring. Every token's text must lie
// within the buffer, the ending and prefix guesses must stay within the
// word they are given (each gets its own copy of exactly that size), and
// every report within its sentence.
//
// Input: a byte of settings (as the sentence target's), two bytes of a
// run length (low byte first: 513 plus the value modulo 32768), then the
// text, in which "*" and the byte after it stand for that byte repeated
// the run length (the first four such pairs; later ones stay as they are).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "driver.h"
#include "engine_fuzz.h"

namespace {

constexpr int kRuns = 4;

void WriteSeeds() {
  std::string dir = std::getenv("VLM_FUZZ_SEEDS");
  std::filesystem::create_directories(dir);
  // Settings, the run length (513 + 19487 = 20,000), the text.
  const char* texts[] = {
      "The dog ran. *a is here. The end.\n",
      "It said un*aing and re*sed, then *e.\n\nA *Qly word. *zies *y's",
      "Numbers *7 and dots *. and dashes *- ; quotes *\" *' (*( *) well-*k.",
      "\"*b\" said she; ph.*d. U.S.*A. readme.*t e.g. *i.e. *i.\n\nLast",
  };
  int n = 0;
  for (const char* t : texts) {
    std::string bytes = std::string(1, char(n * 9)) + "\x1F\x4C" + t;
    std::ofstream(dir + "/seed" + std::to_string(n++), std::ios::binary) << bytes;
  }
}

// A copy of exactly the word's bytes: a read past them shows.
int Guesses(const char* text, int length) {
  auto word = std::make_unique<char[]>(std::size_t(length > 0 ? length : 1));
  std::memcpy(word.get(), text, std::size_t(length));
  return guess_from_ending(word.get(), length) | guess_from_prefix(word.get(), length);
}

void CheckTokens(int count) {
  int n = count < 0 ? -count : count;
  if (n > kMaxTokens || Sentence.tokens[std::size_t(n)].type != kEndOfTokens) std::abort();
  for (int i = 0; i < n; ++i) {
    const Token& t = Sentence.tokens[std::size_t(i)];
    if (t.text > kSentenceText + 1) std::abort();
    std::size_t held = strnlen(Sentence.text_of(i), Sentence.text.size() - t.text);
    if (t.text + held > std::size_t(kSentenceText)) std::abort();
    if (held > 0) Guesses(Sentence.text_of(i), int(held));
  }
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
  if (size < 3) return 0;
  engine_fuzz::TakeSettings(data[0]);
  std::size_t run = 513 + (std::size_t(data[1]) | std::size_t(data[2]) << 8) % 32768;
  std::string text;
  int runs = 0;
  for (std::size_t k = 3; k < size; ++k) {
    if (data[k] == '*' && k + 1 < size && runs < kRuns) {
      text.append(run, char(data[++k]));
      ++runs;
    } else {
      text += char(data[k]);
    }
  }
  engine_fuzz::RequireChecksWithinSentences();
  if (!engine_fuzz::OpenText(text.data(), text.size())) return 0;
  for (int n, guard = 0; (n = tokenize_sentence()) != 0; ++guard) {
    if (guard > int(text.size()) + 2) std::abort();  // every sentence takes text
    CheckTokens(n);
  }
  abandon_document();
  engine_fuzz::MarkInRing(text.data(), text.size());
  return 0;
}
