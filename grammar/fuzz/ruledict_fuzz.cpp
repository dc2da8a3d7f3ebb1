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
  g_dict.hooks.notify = [](int, std::string_view) {};
  g_dict.hooks.report = [](int first, int count, int, std::string_view, std::string_view) {
    if (first < 0 || count < 1 || first + count > g_sentence.count) std::abort();
    return true;
  };
  g_dict.hooks.classTest = [](int token, char letter) { return (token + letter) % 3 - 1; };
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
  std::memset(g_prefs.prefs.ruleClasses, 1, sizeof g_prefs.prefs.ruleClasses);
  std::memset(g_prefs.prefs.dictionaries, 1, sizeof g_prefs.prefs.dictionaries);
  if (!load_rule_header(g_file) || !load_word_list()) {
    if (!g_dict.failure) std::abort();
    close_rule_file();
    return 0;
  }
  // Every entry of the list is found again; runs of entries as sentences.
  g_sentence.reset();
  for (int length = 1; length < dic::kMaxWordLength; ++length) {
    const std::uint8_t* block = g_dict.words.data() + g_dict.blockAt[std::size_t(length)];
    for (int i = 0; i < g_dict.blockCount[std::size_t(length)] && i < 200; ++i) {
      const std::uint8_t* e = block + std::size_t(i) * std::size_t(length + 1);
      const std::uint8_t* found = find_word(reinterpret_cast<const char*>(e), length);
      if (!found || std::memcmp(found, e, std::size_t(length)) != 0) continue;  // an unsorted list misses some
      if (g_sentence.count >= 12 || g_sentence.used + length + 1 > kSentenceText) continue;
      Token& t = g_sentence.tokens[std::size_t(g_sentence.count++)];
      t = Token{};
      t.text = std::uint16_t(g_sentence.used);
      std::memcpy(g_sentence.text.data() + g_sentence.used, e, std::size_t(length));
      g_sentence.used += length + 1;
      g_sentence.text[std::size_t(g_sentence.used - 1)] = '\0';
      t.entry = found;
      t.type = std::int16_t(entry_type(found));
    }
  }
  g_sentence.tokens[std::size_t(g_sentence.count)].type = kEndOfTokens;
  for (bool advice : {true, false}) {
    g_dict.showAdvice = advice;
    for (int i = 0; i < g_sentence.count; ++i) match_rules_at(i, g_sentence.count - i);
  }
  close_rule_file();
  return 0;
}
