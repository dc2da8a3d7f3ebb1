// The grammar checker's word typing and rule dictionary: loading the
// shipped snt.dic, then type_word over every word of its list and over
// 10,000 words it does not hold (typed by their prefixes and endings).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dospath.h"
#include "ruledict.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Words not in the list: real stems with prefixes and endings, and nonce words.
std::vector<std::string> UnknownWords(int count) {
  // The three lists are stepped like the digits of a counter, prefixes fastest. Number 100 takes
  // prefix 2, stem 4, ending 1 and letter 22, which gives "unbuildingw". The combinations repeat
  // after 10,920 numbers.
  static const char* stems[] = {"walk", "table", "quick", "happy", "build", "kick", "zorb", "blent", "frim", "stop"};
  static const char* prefixes[] = {"", "re", "un", "mis", "over", "a", "super"};
  static const char* endings[] = {"ed", "ing", "ly", "ness", "s", "es", "able", "ity", "ize", "y", "'s", "ic"};
  std::vector<std::string> words;
  for (int i = 0; static_cast<int>(words.size()) < count; ++i) {
    std::string w = std::string(prefixes[i % 7]) + stems[(i / 7) % 10] + endings[(i / 70) % 12] + char('a' + i % 26);
    // Needs the word list loaded already; a word found in it is skipped and doesn't count towards
    // the total.
    if (!find_word(w)) words.push_back(w);
  }
  return words;
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  setenv("VELMORA_DISPLAY", "headless", 1);
  fs::path dir = fs::temp_directory_path() / ("vlm-sntw-typeword-" + std::to_string(getpid()));
  fs::create_directories(dir / "root");
  fs::copy_file(fs::path(VLM_PROGRAM_DIR) / "snt.dic", dir / "root" / "snt.dic");
  setenv("VELMORA_ROOT", (dir / "root").c_str(), 1);
  DosDrivesInit();
  RuleDictionary.hooks.notify = [](int, std::string_view) {};
  const int loads = 20;
  auto t0 = Clock::now();
  // The load is repeated for a steadier mean, and the last one stays in RuleDictionary for
  // everything below.
  for (int i = 0; i < loads; ++i)
    if (!load_rule_header("C:\\snt.dic") || !load_word_list()) return 1;
  auto t1 = Clock::now();
  std::vector<std::string> known;
  // Words are stored in one block per length, each entry taking length + 1 bytes: entry 3 of the
  // four-letter words lies 15 bytes after blockAt[4].
  for (int length = 1; length < dic::kMaxWordLength; ++length)
    for (int i = 0; i < RuleDictionary.blockCount[std::size_t(length)]; ++i)
      known.emplace_back(entry_word(RuleDictionary.words.data() + RuleDictionary.blockAt[std::size_t(length)] + i * (length + 1)));
  std::vector<std::string> unknown = UnknownWords(10'000);
  const int rounds = 50;
  // Adding up the results and printing them keeps the timed calls from being optimised away.
  long sum = 0;
  auto time = [&](const std::vector<std::string>& words) {
    auto a = Clock::now();
    for (int r = 0; r < rounds; ++r)
      for (const std::string& w : words) {
        // Scan is shared state, so the case form and following character are set anew for each
        // word.
        Scan.caseForm = kLower;
        Scan.follow = ' ';
        const std::uint8_t* entry = nullptr;
        sum += type_word(w.c_str(), int(w.size()), entry);
      }
    // Turns milliseconds into nanoseconds a word: 100 ms for 50 rounds of 10,000 words is 1e8 /
    // 500,000, or 200 ns.
    return Ms(a, Clock::now()) * 1e6 / (double(rounds) * double(words.size()));
  };
  double knownNs = time(known), unknownNs = time(unknown);
  std::printf("sntw rule dictionary load and compile (%zu bytes, %zu rules): %.2f ms\n", RuleDictionary.bytes.size(),
              RuleDictionary.rules.size(), Ms(t0, t1) / loads);
  std::printf("sntw type_word, %zu listed words: %.0f ns a word\n", known.size(), knownNs);
  std::printf("sntw type_word, %zu unlisted words: %.0f ns a word (checksum %ld)\n", unknown.size(), unknownNs, sum);
  // Comes after the printing, which still reads the sizes from RuleDictionary, and before the
  // directory holding the file is removed.
  close_rule_file();
  fs::remove_all(dir);
  return 0;
}
