// How the spelling check reads the text: words between blanks with the
// inline codes stepped over, and the always-accept list beside the
// dictionaries.
#include "shell/spellcheck.h"

#include <cstring>
#include <fstream>

#include "engine/codes.h"

namespace {

bool IsCodeStart(BYTE c) { return c == kToggleCode || c == kFieldCode || c == kDataCode || c == kBracketOpen; }

// Bytes that end a word: the blanks, the breaks and the hard space.
bool EndsWord(BYTE c) { return c == ' ' || c == kTab || c == kLineBreak || c == 11 || c == 12 || c == 13 || c == kHardSpace; }

constexpr std::size_t kAcceptWordsMax = 50;
constexpr std::size_t kAcceptBytesMax = 200;

}  // namespace

WORD SkipToSpellWord(const BYTE* text, WORD length, WORD at) {
  while (at < length && text[at]) {
    BYTE c = text[at];
    if (IsCodeStart(c))
      at = StepOverCode(text, at, length);
    else if (c <= ' ' || c == kHardSpace)
      ++at;
    else
      return at;
  }
  return length;
}

WORD ReadSpellWord(const BYTE* text, WORD length, WORD at, SpellWord* word) {
  *word = SpellWord{};
  word->start = at;
  while (at < length && text[at]) {
    BYTE c = text[at];
    if (c == kFieldCode && at + 1 < length && (text[at + 1] == 'F' || text[at + 1] == 'p')) break;
    if (IsCodeStart(c)) {
      at = StepOverCode(text, at, length);
      continue;
    }
    if (EndsWord(c)) break;
    // Past 63 characters the rest of the word is passed over, not read as
    // a word of its own.
    if (c > ' ' && word->count < kSpellWordMax) {
      word->offsets[word->count] = at;
      word->text[word->count++] = char(c);
    }
    ++at;
  }
  word->text[word->count] = 0;
  word->end = at;
  return at;
}

void LoadAcceptList(const char* hostPath, AcceptList* list) {
  *list = AcceptList{};
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return;
  std::size_t bytes = 0;
  std::string word;
  bool tooLong = false;
  auto take = [&]() {
    bool fits = true;
    if (!word.empty() && !tooLong) {
      if (bytes + word.size() + 1 > kAcceptBytesMax) {
        fits = false;
      } else {
        bytes += word.size() + 1;
        list->longest = std::max(list->longest, word.size());
        list->words.push_back(word);
      }
    }
    word.clear();
    tooLong = false;
    return fits && list->words.size() < kAcceptWordsMax;
  };
  char c;
  while (in.get(c)) {
    if (BYTE(c) <= ' ') {
      if (!take()) return;
    } else if (word.size() < std::size_t(kSpellWordMax)) {
      word += c;
    } else {
      tooLong = true;
    }
  }
  take();
}

int FindAcceptedWord(const AcceptList& list, const char* word) {
  std::size_t n = std::strlen(word);
  if (n == 0 || n > list.longest) return -1;
  for (std::size_t i = 0; i < list.words.size(); ++i) {
    const std::string& entry = list.words[i];
    if (BYTE(entry[0]) > BYTE(word[0])) break;
    if (entry == word) return int(i);
  }
  return -1;
}
