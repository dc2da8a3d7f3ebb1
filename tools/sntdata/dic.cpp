// sntdata --dic: compiles the rule dictionary snt.dic from its text
// sources (the type table, the generated and the hand-written word lists,
// the dictionary and class names, the phrase rules) and reads it back
// with the checker's own loader: every source word must be found with its
// type and every rule must load.
#include "dic.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "dicformat.h"
#include "platform/dospath.h"
#include "ruledict.h"

namespace {

// Compiles text sources into one binary rule dictionary and checks it by loading it again.
// compile_rule_dictionary fills a Sources from five text files, Build lays it out in memory
// (header, word list, class section, rules), the bytes are written, and ReadBack loads the file
// and compares it with the same Sources. The type table must be read before the word lists, which
// are checked against it. Errors travel as a false result: Fail prints the reason where it is
// found and the callers stop.
struct SourceRule {
  std::string pattern, first, message;
  int ruleClass = 0, dictionary = 0;
  std::string where;
};

struct Sources {
  std::map<int, int> typeIndex;  // type -> class byte
  std::vector<std::int16_t> types = std::vector<std::int16_t>(dic::kTypeCount, 0);
  std::map<std::string, int> words;  // word -> type
  char edition = 'E';
  std::vector<std::string> dictionaries = std::vector<std::string>(dic::kDictionaries);
  std::vector<std::string> classes = std::vector<std::string>(dic::kClasses);
  std::vector<SourceRule> rules;
};

bool Fail(const std::string& text) {
  std::fprintf(stderr, "sntdata: %s\n", text.c_str());
  return false;
}

std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The lines of a source without comments and blank lines, with their places.
bool Lines(const std::string& path, std::vector<std::pair<std::string, std::string>>& out) {
  std::ifstream in(path);
  if (!in) return Fail("cannot read " + path);
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    ++n;
    line = Trim(line);
    // The line number counts comments and blank lines, so the place matches what an editor shows.
    // A '#' starts a comment only as the first character after trimming.
    if (!line.empty() && line[0] != '#') out.emplace_back(line, path + ":" + std::to_string(n));
  }
  return true;
}

bool ReadTypes(const std::string& path, Sources& s) {
  std::vector<std::pair<std::string, std::string>> lines;
  if (!Lines(path, lines)) return false;
  std::vector<bool> used(dic::kTypeCount, false);
  for (auto& [line, where] : lines) {
    std::istringstream in(line);
    int index = -1, type = 0;
    // The range is tested before used is indexed. Class bytes and types must each be unique, since
    // typeIndex maps a type back to one byte.
    if (!(in >> index >> type) || index < 0 || index >= dic::kTypeCount || used[std::size_t(index)] ||
        s.typeIndex.count(type))
      return Fail(where + ": a class byte 0 to 127 and a type, each once");
    used[std::size_t(index)] = true;
    s.types[std::size_t(index)] = std::int16_t(type);
    s.typeIndex[type] = index;
  }
  return true;
}

bool ValidWord(const std::string& w) {
  // The limit is the one Build uses for its loop over lengths; a longer word would fall into no
  // block and be lost.
  if (w.empty() || w.size() >= std::size_t(dic::kMaxWordLength)) return false;
  for (char c : w)
    if (!((c >= 'a' && c <= 'z') || c == '\'' || c == '-')) return false;
  return true;
}

bool ReadWords(const std::string& path, Sources& s) {
  std::vector<std::pair<std::string, std::string>> lines;
  if (!Lines(path, lines)) return false;
  for (auto& [line, where] : lines) {
    std::istringstream in(line);
    std::string word;
    int type = 0;
    if (!(in >> word >> type) || !ValidWord(word)) return Fail(where + ": a word of 1 to 18 letters and its type");
    if (!s.typeIndex.count(type)) return Fail(where + ": type " + std::to_string(type) + " is not in the type table");
    // A repeated word takes the type read last. function-words.txt is read after words.txt, so its
    // entry wins.
    s.words[word] = type;
  }
  return true;
}

// "edition = E", "dictionary N = "name"", "class N = "name"".
bool ReadNames(const std::string& path, Sources& s) {
  std::vector<std::pair<std::string, std::string>> lines;
  if (!Lines(path, lines)) return false;
  for (auto& [line, where] : lines) {
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) return Fail(where + ": no '='");
    std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (key == "edition" && value.size() == 1) {
      s.edition = value[0];
      continue;
    }
    std::istringstream in(key);
    std::string kind;
    int n = -1;
    in >> kind >> n;
    std::vector<std::string>* names = kind == "dictionary" ? &s.dictionaries : kind == "class" ? &s.classes : nullptr;
    // A name has to stay shorter than kNameSize so that at least one zero byte follows it in its
    // slot.
    if (!names || n < 0 || n >= int(names->size()) || value.empty() || value.size() >= std::size_t(dic::kNameSize))
      return Fail(where + ": a dictionary 0-9 or class 0-60 and a name of 1 to 31 characters");
    (*names)[std::size_t(n)] = value;
  }
  // Each class must have a name; a dictionary may go without, and its slot is then all zeros.
  for (int i = 0; i < dic::kClasses; ++i)
    if (s.classes[std::size_t(i)].empty()) return Fail(path + ": class " + std::to_string(i) + " has no name");
  return true;
}

std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, by)) parts.push_back(Trim(part));
  return parts;
}

// Fields between " | " (a bar inside a pattern element stays).
std::vector<std::string> Fields(const std::string& line) {
  // Splitting at the bar together with its blanks leaves "a|b" whole: "3 1 | a|b c | advice" gives
  // "3 1", "a|b c" and "advice".
  std::vector<std::string> f;
  std::size_t at = 0;
  for (std::size_t bar; (bar = line.find(" | ", at)) != std::string::npos; at = bar + 3) f.push_back(Trim(line.substr(at, bar - at)));
  f.push_back(Trim(line.substr(at)));
  return f;
}

// "class dictionary | pattern | advice | replacement; replacement".
bool ReadRules(const std::string& path, Sources& s) {
  std::vector<std::pair<std::string, std::string>> lines;
  if (!Lines(path, lines)) return false;
  for (auto& [line, where] : lines) {
    std::vector<std::string> f = Fields(line);
    SourceRule r;
    r.where = where;
    std::istringstream head(f.empty() ? "" : f[0]);
    if (f.size() < 3 || f.size() > 4 || !(head >> r.ruleClass >> r.dictionary) || r.ruleClass < 0 ||
        r.ruleClass >= dic::kClasses || r.dictionary < 0 || r.dictionary >= dic::kDictionaries)
      return Fail(where + ": class dictionary | pattern | advice [| replacements]");
    r.pattern = f[1];
    std::vector<std::string> words = Split(r.pattern, ' ');
    // Runs of blanks give empty parts, which are removed before the count; the first word then has
    // at least one character, so first[0] exists.
    words.erase(std::remove(words.begin(), words.end(), ""), words.end());
    if (words.empty() || words.size() > std::size_t(dic::kMaxPatternWords)) return Fail(where + ": 1 to 15 pattern words");
    r.first = words[0];
    if (r.first.size() >= std::size_t(dic::kMaxFirstWord) || r.first[0] == '@' || r.first[0] == '*' ||
        std::count(r.first.begin(), r.first.end(), '*') > 1)
      return Fail(where + ": the first word is a literal word under 30 characters with at most one '*'");
    r.message = f[2];
    // Replacements are joined by tabs behind one bar: the advice "Too long" with "use; apply"
    // becomes "Too long|use\tapply".
    if (f.size() == 4 && !f[3].empty()) {
      std::string list;
      for (const std::string& repl : Split(f[3], ';')) list += (list.empty() ? "" : "\t") + repl;
      r.message += "|" + list;
    }
    // Tested on the joined text, since that is what is stored. Build closes the message with a
    // backslash, so one inside it would end the message early.
    if (r.message.size() > std::size_t(dic::kMaxMessage) || r.message.find('\\') != std::string::npos)
      return Fail(where + ": advice of at most 254 characters without a backslash");
    s.rules.push_back(r);
  }
  // Sorted by first word; rules of one first word keep their order.
  std::stable_sort(s.rules.begin(), s.rules.end(), [](const SourceRule& a, const SourceRule& b) { return a.first < b.first; });
  return true;
}

// Overwrites two bytes, low byte first; the vector must already reach past at + 1. 0x1234 is
// stored as 34 12.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, unsigned v) {
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}

bool Build(const Sources& s, std::vector<std::uint8_t>& b) {
  b.assign(std::size_t(dic::kHeaderSize), 0);
  b[dic::kVersionAt] = std::uint8_t(dic::kVersion);
  b[dic::kEditionAt] = std::uint8_t(s.edition);
  for (int i = 0; i < dic::kHiddenBlockSize; ++i) b[std::size_t(dic::kHiddenBlockAt + i)] = dic::complement(0);
  for (int i = 0; i < dic::kTypeCount; ++i) Put16(b, std::size_t(dic::kTypeTableAt + 2 * i), std::uint16_t(s.types[std::size_t(i)]));

  // The word list, by length, each block sorted (the map's order).
  std::size_t listAt = b.size();
  // Each length that occurs gives one block: the length, a 16-bit count, then the words, each with
  // its class byte behind it. Two words of three letters take 3 + 2 * 4 = 11 bytes. Lengths
  // without words are left out.
  for (int length = 1; length < dic::kMaxWordLength; ++length) {
    std::vector<const std::pair<const std::string, int>*> block;
    for (const auto& w : s.words)
      if (int(w.first.size()) == length) block.push_back(&w);
    if (block.empty()) continue;
    b.push_back(std::uint8_t(length));
    b.push_back(std::uint8_t(block.size()));
    b.push_back(std::uint8_t(block.size() >> 8));
    for (const auto* w : block) {
      for (char c : w->first) b.push_back(dic::complement(std::uint8_t(c)));
      // The lookup cannot throw: ReadWords accepted only types that are in typeIndex.
      b.push_back(dic::complement(std::uint8_t(s.typeIndex.at(w->second))));
    }
  }
  b.push_back(0);
  std::size_t listSize = b.size() - listAt;
  // Position and size are both stored in 16 bits, so the list must also end within 64K. The test
  // comes before Put16, which would cut off higher bits without a word.
  if (listSize > std::size_t(dic::kWordListMax) || listAt + listSize > 65535)
    return Fail("the word list takes " + std::to_string(listSize) + " bytes, more than its 16-bit size allows");
  Put16(b, dic::kWordListSizeAt, unsigned(listSize));
  Put16(b, dic::kWordListPosAt, unsigned(listAt));

  // The class section.
  std::size_t classAt = b.size();
  std::vector<int> lengthCounts(dic::kLengthCounts, 0);
  int wild = 0;
  std::string previous;
  for (const SourceRule& r : s.rules) {
    // The rules are sorted by first word, so comparing with the previous one is enough to count
    // each first word once.
    if (r.first == previous) continue;
    previous = r.first;
    // A first word counts under its length only when it is literal and in the word list; one with
    // a '*' or an unlisted one counts as wild.
    if (r.first.find('*') == std::string::npos && s.words.count(r.first))
      ++lengthCounts[r.first.size() - 1];
    else
      ++wild;
  }
  b.resize(classAt + std::size_t(dic::kClassSectionSize), 0);
  // The section's first two bytes stay 0; the wild count, the counts by length and the names
  // follow.
  Put16(b, classAt + 2, unsigned(wild));
  for (int i = 0; i < dic::kLengthCounts; ++i) Put16(b, classAt + 4 + 2 * std::size_t(i), unsigned(lengthCounts[std::size_t(i)]));
  std::size_t at = classAt + 4 + 2 * dic::kLengthCounts;
  for (const auto* names : {&s.dictionaries, &s.classes})
    for (const std::string& n : *names) {
      std::copy(n.begin(), n.end(), b.begin() + std::ptrdiff_t(at));
      at += dic::kNameSize;
    }
  b[dic::kClassSectionAt] = std::uint8_t(classAt);
  b[dic::kClassSectionAt + 1] = std::uint8_t(classAt >> 8);
  b[dic::kClassSectionAt + 2] = std::uint8_t(classAt >> 16);
  b[dic::kClassSectionAt + 3] = std::uint8_t(classAt >> 24);

  for (const SourceRule& r : s.rules) {
    std::string record = r.pattern + '\\' + dic::class_char(r.ruleClass) + dic::dictionary_char(r.dictionary) + r.message + '\\';
    for (char c : record) b.push_back(dic::complement(std::uint8_t(c)));
    b.push_back(dic::complement(0));
  }
  b.push_back(dic::kEndOfRules);
  if (long(b.size()) >= dic::kFileLimit) return Fail("the rule dictionary would pass 16 MB");
  return true;
}

// What the checker's loader says while it reads the file back.
struct LoaderNoteState {
  std::vector<std::string> texts;
};
// Note has no parameter for a destination, so what it receives is kept in this global until
// ReadBack looks at it.
LoaderNoteState LoaderNotes;

void Note(int id, std::string_view detail) { LoaderNotes.texts.push_back(std::to_string(id) + " " + std::string(detail)); }

bool ReadBack(const Sources& s, const std::string& out) {
  std::string dos;
  if (HostToDos(out, dos) != DOS_OK) return Fail("cannot name " + out);
  RuleDictionary.hooks = {};
  RuleDictionary.hooks.notify = Note;
  bool loaded = load_rule_header(dos) && load_word_list();
  // Fail is used here just to print; its result is dropped. A note still fails the run through the
  // test of texts below.
  for (const std::string& n : LoaderNotes.texts) Fail(out + ": the checker says " + n);
  if (!loaded) return Fail(out + ": the checker refuses it (" + std::to_string(RuleDictionary.failure) + ")");
  for (const auto& [word, type] : s.words)
    if (!find_word(word) || entry_type(find_word(word)) != type) return Fail(out + ": \"" + word + "\" reads back otherwise");
  if (RuleDictionary.rules.size() != s.rules.size() || !LoaderNotes.texts.empty()) return Fail(out + ": not every rule loads");
  close_rule_file();
  return true;
}

}  // namespace

bool compile_rule_dictionary(const std::string& sourceDir, const std::string& out) {
  Sources s;
  std::string dir = sourceDir + "/";
  if (!ReadTypes(dir + "types.txt", s) || !ReadWords(dir + "words.txt", s) || !ReadWords(dir + "function-words.txt", s) ||
      !ReadNames(dir + "names.txt", s) || !ReadRules(dir + "rules.txt", s))
    return false;
  std::vector<std::uint8_t> bytes;
  if (!Build(s, bytes)) return false;
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Closed before the state is tested, so that an error in flushing is seen, and before ReadBack
  // opens the same file.
  file.close();
  if (!file) return Fail("cannot write " + out);
  return ReadBack(s, out);
}
