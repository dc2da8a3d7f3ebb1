// Loads arbitrary bytes as the rule dictionary snt.dic: a damaged file must
// be refused with its message or load into tables that every lookup and
// every rule match can walk. A file that loads is then used: each word of
// its list is looked up again, and each run of its words is matched
// against its rules, advice read from the file.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dospath.h"
#include "ruledict.h"

namespace {

std::string g_dir, g_file;

void Setup() {
  setenv("VELMORA_DISPLAY", "headless", 1);
  char tmpl[] = "/tmp/vrdXXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  g_dir = tmpl;
  static std::string removed = g_dir;
  std::atexit([] { std::filesystem::remove_all(removed); });
  DosDrivesInit();
  if (HostToDos(g_dir + "/SNT.DIC", g_file) != DOS_OK) std::abort();
  RuleDictionary.hooks.notify = [](int, std::string_view) {};
  RuleDictionary.hooks.report = [](int first, int count, int, std::string_view, std::string_view) {
    if (first < 0 || count < 1 || first + count > Sentence.count) std::abort();
    return true;
  };
  RuleDictionary.hooks.classTest = [](int token, char letter) { return (token + letter) % 3 - 1; };
}

void Put(std::string& b, std::size_t at, unsigned v) {
  b[at] = char(v);
  b[at + 1] = char(v >> 8);
}

// A small dictionary: five words and rules of every element kind.
std::string SeedDictionary() {
  std::string b(dic::kHeaderSize, '\0');
  b[0] = dic::kVersion;
  b[1] = 'E';
  const int types[] = {0, kNoun, kVerb | kNoun, kArticle, kPlural};
  for (int i = 0; i < 5; ++i) Put(b, std::size_t(dic::kTypeTableAt + 2 * i), unsigned(std::uint16_t(types[i])));
  std::size_t listAt = b.size();
  const char* words[] = {"cat", "dog", "run", "the"};
  const int classes[] = {1, 1, 2, 3};
  b += char(3);
  b += char(4);
  b += char(0);
  for (int i = 0; i < 4; ++i) {
    for (const char* c = words[i]; *c; ++c) b += char(~*c);
    b += char(~classes[i]);
  }
  b += char(5);
  b += char(1);
  b += char(0);
  for (const char* c = "cats"; *c; ++c) b += char(~*c);
  b += char(~4);
  b += '\0';
  std::size_t classAt = b.size();
  Put(b, 2, unsigned(classAt - listAt));
  Put(b, 4, unsigned(listAt));
  Put(b, 6, unsigned(classAt));
  b.append(std::size_t(dic::kClassSectionSize), '\0');
  Put(b, classAt + 2, 4);
  Put(b, classAt + 4 + 2 * 2, 3);
  const char* records[] = {"cat @2 dog\\:1skip|a\tb\\", "cat run\\;1two\\", "re*ing @<=a\\<1back\\",
                           "run @$N\\=1forced\\",       "the @|s @#h\\>2class\\", "the @>dog @$1\\?3one\\",
                           "the cat @0 @_V\\51count\\", "zz* @!=N @+3\\01stop\\"};
  for (const char* r : records) {
    for (const char* c = r; *c; ++c) b += char(~*c);
    b += char(~0);
  }
  b += char(0xFF);
  return b;
}

void WriteSeeds() {
  std::string dir = std::getenv("VLM_FUZZ_SEEDS");
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/small.dic", std::ios::binary) << SeedDictionary();
}

}  // namespace

// Message texts come from the string table, which measures nothing; the
// platform's font configuration may still live until exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (std::getenv("VLM_FUZZ_SEEDS")) {
    WriteSeeds();
    std::exit(0);
  }
  Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::ofstream(g_dir + "/SNT.DIC", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  std::memset(Preferences.prefs.ruleClasses, 1, sizeof Preferences.prefs.ruleClasses);
  std::memset(Preferences.prefs.dictionaries, 1, sizeof Preferences.prefs.dictionaries);
  if (!load_rule_header(g_file) || !load_word_list()) {
    if (!RuleDictionary.failure) std::abort();
    close_rule_file();
    return 0;
  }
  // Every entry of the list is found again; runs of entries as sentences.
  reset_sentence();
  for (int length = 1; length < dic::kMaxWordLength; ++length) {
    const std::uint8_t* block = RuleDictionary.words.data() + RuleDictionary.blockAt[std::size_t(length)];
    for (int i = 0; i < RuleDictionary.blockCount[std::size_t(length)] && i < 200; ++i) {
      const std::uint8_t* e = block + std::size_t(i) * std::size_t(length + 1);
      const std::uint8_t* found = find_word(reinterpret_cast<const char*>(e), length);
      if (!found || std::memcmp(found, e, std::size_t(length)) != 0) continue;  // an unsorted list misses some
      if (Sentence.count >= 12 || Sentence.used + length + 1 > kSentenceText) continue;
      Token& t = Sentence.tokens[std::size_t(Sentence.count++)];
      t = Token{};
      t.text = std::uint16_t(Sentence.used);
      std::memcpy(Sentence.text.data() + Sentence.used, e, std::size_t(length));
      Sentence.used += length + 1;
      Sentence.text[std::size_t(Sentence.used - 1)] = '\0';
      t.entry = found;
      t.type = std::int16_t(entry_type(found));
    }
  }
  Sentence.tokens[std::size_t(Sentence.count)].type = kEndOfTokens;
  for (bool advice : {true, false}) {
    RuleDictionary.showAdvice = advice;
    for (int i = 0; i < Sentence.count; ++i) match_rules_at(i, Sentence.count - i);
  }
  close_rule_file();
  return 0;
}
