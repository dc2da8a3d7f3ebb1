// The spelling stand-in: hunspell behind the helper messages. Words come
// and go in the OEM set; the dictionary's own encoding (its SET line) is
// used towards hunspell. Each distinct word is asked of hunspell once a
// dictionary: a long document repeats its words.
#include "vlmspell/speller.h"

#include <hunspell/hunspell.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "helpermsg/helperfiles.h"
#include "helpermsg/helperwindow.h"
#include "helpermsg/protocol.h"
#include "platform/atoms.h"
#include "platform/charset.h"
#include "platform/dospath.h"
#include "platform/message.h"
#include "platform/profile.h"
#include "platform/program.h"
#include "platform/queue.h"
#include "platform/strings.h"
#include "platform/window.h"

SpellerStatus Speller;
const char* SpellerSystemDirectory = "/usr/share/hunspell";

namespace {

// Capacities of the session lists; a full list is answered non-zero.
constexpr std::size_t kListCapacity = 1000;
constexpr int kMaxAlternatives = 100;
// The user dictionary read at most this far; a line longer than a word is
// not a word.
constexpr long kUserDictionaryMax = 1 << 20;

struct SpellerState {
  HINSTANCE Task = 0;
  Hunhandle* Dictionary = nullptr;
  bool Utf8 = false;
  std::string Previous;  // the word checked before, since HM_BEGIN_CHECK
  std::unordered_set<std::string> SkipAll;
  std::unordered_map<std::string, std::string> ReplaceAll;
  std::unordered_map<std::string, bool> Known;  // hunspell's answers
  std::vector<std::string> Alternatives;
  std::string LastWord;  // the last word found in error
  std::size_t ErrorStart = 0;  // where it stands in the word sent
};
SpellerState State;

// The word in a block: at most its bytes, NUL or not.
std::string BlockWord(LPARAM lParam) {
  const char* block = reinterpret_cast<const char*>(lParam);
  if (!block) return {};
  return std::string(block, strnlen(block, kSpellWordMax));
}

void PutBlockWord(LPARAM lParam, const std::string& word) {
  char* block = reinterpret_cast<char*>(lParam);
  if (!block) return;
  std::size_t n = std::min<std::size_t>(word.size(), kSpellWordMax);
  std::memcpy(block, word.data(), n);
  block[n] = 0;
}

// OEM to the dictionary's encoding and back; false when a character has
// no spelling in the target.
std::string ToDictionary(const std::string& oem) {
  if (State.Utf8) return SingleByteToUtf8(oem, CharSet::Oem);
  std::string ansi(oem.size(), '\0');
  OemToAnsiBuff(oem.data(), ansi.data(), int(oem.size()));
  return ansi;
}

bool FromDictionary(const char* text, std::string& oem) {
  if (State.Utf8) return Utf8ToSingleByte(text, CharSet::Oem, oem);
  std::string ansi = text;
  oem.assign(ansi.size(), '\0');
  AnsiToOemBuff(ansi.data(), oem.data(), int(ansi.size()));
  return true;
}

std::string Folded(const std::string& oem) {
  std::string s = oem;
  for (char& c : s) c = char(AnsiLowerChar(BYTE(c)));
  return s;
}

void FreeDictionary() {
  if (State.Dictionary) Hunspell_destroy(State.Dictionary);
  State.Dictionary = nullptr;
  State.Known.clear();
  Speller.AffixFile.clear();
}

// The first word of a small text file (the locale a lexicon file names).
std::string FirstWordOf(const std::string& host) {
  std::ifstream in(host);
  std::string word;
  if (in) in >> std::setw(32) >> word;
  return word.size() < 32 ? word : std::string();
}

// The user dictionary's words, one a line (OEM), added to hunspell.
void LoadUserDictionary(const std::string& host) {
  std::ifstream in(host, std::ios::binary);
  std::string line;
  long read = 0;
  while (in && read < kUserDictionaryMax && std::getline(in, line)) {
    read += long(line.size()) + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (line.empty() || line.size() > std::size_t(kSpellWordMax)) continue;
    bool text = true;
    for (unsigned char c : line)
      if (c < 32) text = false;
    if (text) Hunspell_add(State.Dictionary, ToDictionary(line).c_str());
  }
}

}  // namespace

// <dir>\VE<code>AA51.LEX names the locale (else the language's own); its
// .aff and .dic are looked for in the directory, then in the system's.
bool FindSpellerDictionary(const char* dir, WORD language, std::string* aff, std::string* dic) {
  const HelperLanguage& lang = HelperLanguageOf(language);
  std::string host;
  std::string locale;
  if (DosToHost(DosJoin(dir, std::string("VE") + lang.code + "AA51.LEX"), host) == DOS_OK && HostFileUsable(host))
    locale = FirstWordOf(host);
  if (locale.empty()) locale = lang.locale;
  for (char c : locale)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
  if (DosToHost(DosJoin(dir, locale + ".AFF"), *aff) != DOS_OK || DosToHost(DosJoin(dir, locale + ".DIC"), *dic) != DOS_OK ||
      !HostFileUsable(*aff) || !HostFileUsable(*dic)) {
    *aff = std::string(SpellerSystemDirectory) + "/" + locale + ".aff";
    *dic = std::string(SpellerSystemDirectory) + "/" + locale + ".dic";
    if (!HostFileUsable(*aff) || !HostFileUsable(*dic)) return false;
  }
  return true;
}

namespace {

LRESULT OpenDictionary(WORD language, ATOM directoryAtom) {
  char dir[256] = "";
  if (!directoryAtom || !GlobalGetAtomName(directoryAtom, dir, sizeof dir)) return 0;
  const HelperLanguage& lang = HelperLanguageOf(language);
  std::string aff, dic;
  if (!FindSpellerDictionary(dir, language, &aff, &dic)) return 0;
  // The user dictionary: in "userdictionary" when set, else beside.
  char userDir[256] = "";
  GetProfileString("Velmora", "userdictionary", dir, userDir, sizeof userDir);
  std::string user;
  if (DosToHost(DosJoin(userDir[0] ? userDir : dir, std::string("VE") + lang.code + "AB51.LEX"), user) != DOS_OK)
    user.clear();
  if (State.Dictionary && Speller.AffixFile == aff && Speller.UserDictionary == user) return 1;
  FreeDictionary();
  State.Dictionary = Hunspell_create(aff.c_str(), dic.c_str());
  if (!State.Dictionary) return 0;
  const char* encoding = Hunspell_get_dic_encoding(State.Dictionary);
  State.Utf8 = encoding && (std::strcmp(encoding, "UTF-8") == 0 || std::strcmp(encoding, "utf-8") == 0);
  Speller.AffixFile = aff;
  Speller.UserDictionary = user;
  if (!user.empty() && HostFileUsable(user)) LoadUserDictionary(user);
  return 1;
}

bool SpelledRight(const std::string& oem) {
  auto at = State.Known.find(oem);
  if (at != State.Known.end()) return at->second;
  ++Speller.WordsChecked;
  bool right = Hunspell_spell(State.Dictionary, ToDictionary(oem).c_str()) != 0;
  State.Known.emplace(oem, right);
  return right;
}

// The word without the punctuation around it (the quotes, brackets and
// stops the text walk leaves on it): what is spelled and reported.
void TakeCore(const std::string& oem, std::size_t* start, std::size_t* length) {
  std::string ansi(oem.size(), '\0');
  OemToAnsiBuff(oem.data(), ansi.data(), int(oem.size()));
  std::size_t a = 0, b = ansi.size();
  while (a < b && !IsCharAlphaNumeric(ansi[a])) ++a;
  while (b > a && !IsCharAlphaNumeric(ansi[b - 1])) --b;
  *start = a;
  *length = b - a;
}

LRESULT CheckWord(LPARAM lParam) {
  std::string whole = BlockWord(lParam);
  if (whole.empty() || !State.Dictionary) return 0;
  std::size_t start = 0, length = 0;
  TakeCore(whole, &start, &length);
  // Punctuation alone is no word.
  if (length == 0) return 0;
  std::string word = whole.substr(start, length);
  State.ErrorStart = start;
  std::string folded = Folded(word);
  bool repeated = folded == State.Previous;
  State.Previous = folded;
  if (repeated) {
    State.LastWord = word;
    return LRESULT(MAKELONG(WORD(kSpellRepeatedWord), 0xFFFF));
  }
  if (State.SkipAll.count(word) || SpelledRight(word)) return 0;
  State.LastWord = word;
  return LRESULT(MAKELONG(WORD(kSpellMisspelt), 0xFFFF));
}

void FindAlternatives(HWND dialog) {
  State.Alternatives.clear();
  if (State.Dictionary && !State.LastWord.empty()) {
    char** list = nullptr;
    int n = Hunspell_suggest(State.Dictionary, &list, ToDictionary(State.LastWord).c_str());
    for (int i = 0; i < n && int(State.Alternatives.size()) < kMaxAlternatives; ++i) {
      std::string oem;
      if (FromDictionary(list[i], oem) && !oem.empty() && oem.size() <= std::size_t(kSpellWordMax))
        State.Alternatives.push_back(oem);
    }
    if (list) Hunspell_free_list(State.Dictionary, &list, n);
  }
  if (dialog && IsWindow(dialog)) PostMessage(dialog, HM_ALTERNATIVES_READY, WPARAM(State.Alternatives.size()), 0);
}

void AddWord(LPARAM lParam) {
  std::string word = BlockWord(lParam);
  if (word.empty() || !State.Dictionary) return;
  Hunspell_add(State.Dictionary, ToDictionary(word).c_str());
  State.Known[word] = true;
  if (Speller.UserDictionary.empty()) return;
  std::ofstream out(Speller.UserDictionary, std::ios::binary | std::ios::app);
  out << word << "\r\n";
}

LRESULT SpellerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case HM_REGISTER: return 1;
    case HM_OPEN_DICTIONARY: return OpenDictionary(wParam, ATOM(LPARAM_LONG(lParam)));
    case HM_BEGIN_CHECK: State.Previous.clear(); return 0;
    case HM_CHECK_WORD: return CheckWord(lParam);
    case HM_ERROR_EXTENT: return LRESULT(MAKELONG(WORD(State.LastWord.size()), WORD(State.ErrorStart)));
    case HM_FIND_ALTERNATIVES: FindAlternatives(HWND(wParam)); return 0;
    case HM_CANCEL_SEARCH: return 0;
    case HM_GET_ITEM:
      if (wParam >= State.Alternatives.size()) return 0;
      PutBlockWord(lParam, State.Alternatives[wParam]);
      return 1;
    case HM_SKIP_ALL:
      if (State.SkipAll.size() >= kListCapacity) return 1;
      State.SkipAll.insert(BlockWord(lParam));
      return 0;
    case HM_REPLACE_ALL: {
      char word[kSpellWordMax + 1] = "";
      if (State.ReplaceAll.size() >= kListCapacity) return 1;
      if (!GlobalGetAtomName(ATOM(wParam), word, sizeof word)) return 0;
      State.ReplaceAll[word] = BlockWord(lParam);
      return 0;
    }
    case HM_LOOKUP_REPLACEMENT: {
      auto at = State.ReplaceAll.find(BlockWord(lParam));
      if (at == State.ReplaceAll.end()) return 0;
      PutBlockWord(lParam, at->second);
      return 1;
    }
    case HM_ADD_WORD: AddWord(lParam); return 0;
    case HM_END_CHECK: return 0;
    case HM_END_SESSION:
      State.SkipAll.clear();
      State.ReplaceAll.clear();
      State.Alternatives.clear();
      State.Previous.clear();
      return 0;
    // The program stays up between sessions, its dictionary loaded.
    case HM_DISCONNECT: return 0;
    case WM_DESTROY: {
      HINSTANCE task = State.Task;
      FreeDictionary();
      State = SpellerState{};
      Speller = SpellerStatus{};
      StandInExit(task, 0);
      return 0;
    }
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

BOOL SpellerEntry(HINSTANCE task, LPCSTR, int) {
  return StartHelperWindow(&Speller.Window, &State.Task, task, kSpellerClass, SpellerProc, "Spelling");
}

}  // namespace

bool RegisterSpeller() { return RegisterStandInProgram(kSpellerProgram, SpellerEntry); }

void CloseSpeller() {
  HINSTANCE task = State.Task;
  CloseHelperWindow(Speller.Window, task, kSpellerClass);
  Speller = SpellerStatus{};
}
