// The hyphenation stand-in: libhyphen behind HM_HYPHENATE. Words come in
// the ANSI set and go to the patterns in the encoding their file names on
// its first line; the answer is the rightmost standard break within the
// room. Non-standard breaks (a changed spelling at the break) are not
// offered.
#include "vlmhyph/hyphenator.h"

#include <hyphen.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "helpermsg/helperfiles.h"
#include "helpermsg/helperwindow.h"
#include "helpermsg/protocol.h"
#include "platform/atoms.h"
#include "platform/charset.h"
#include "platform/dospath.h"
#include "platform/program.h"
#include "platform/strings.h"
#include "platform/window.h"

HyphenatorStatus Hyphenator;
const char* HyphenatorSystemDirectory = "/usr/share/hyphen";

namespace {

constexpr int kWordMax = 32;
constexpr std::size_t kKnownWordsMax = 50000;

struct HyphenatorState {
  HINSTANCE Task = 0;
  HyphenDict* Patterns = nullptr;
  // Each word's standard breaks (characters before each, rising), found
  // once for the patterns loaded: the formatter asks every overflowing
  // word, again with less room when a piece did not fit, and a document
  // repeats its words. Emptied when it grows past kKnownWordsMax.
  std::unordered_map<std::string, std::vector<int>> Known;
};
HyphenatorState State;

void FreePatterns() {
  if (State.Patterns) hnj_hyphen_free(State.Patterns);
  State.Patterns = nullptr;
  State.Known.clear();
  Hyphenator.Dictionary.clear();
}

LRESULT OpenDictionary(WORD language, ATOM directoryAtom) {
  char dir[256] = "";
  if (!directoryAtom || !GlobalGetAtomName(directoryAtom, dir, sizeof dir)) return 0;
  std::string locale;
  if (!HelperLocale(dir, language, &locale)) return 0;
  std::string file;
  if (DosToHost(DosJoin(dir, "HYPH_" + locale + ".DIC"), file) != DOS_OK || !HostFileUsable(file)) {
    file = std::string(HyphenatorSystemDirectory) + "/hyph_" + locale + ".dic";
    if (!HostFileUsable(file)) return 0;
  }
  if (State.Patterns && Hyphenator.Dictionary == file) return 1;
  FreePatterns();
  State.Patterns = hnj_hyphen_load(file.c_str());
  if (!State.Patterns) return 0;
  Hyphenator.Dictionary = file;
  return 1;
}

LRESULT HyphenatorProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case HM_REGISTER: return 1;
    case HM_OPEN_DICTIONARY: return OpenDictionary(wParam, ATOM(LPARAM_LONG(lParam)));
    case HM_HYPHENATE: {
      char word[kWordMax + 2] = "";
      // The word comes in a local atom of the caller, whose task this is.
      if (!GetAtomName(ATOM(wParam), word, sizeof word)) return 0;
      return HyphenateWord(word, int(short(LOWORD(LPARAM_LONG(lParam)))));
    }
    case HM_DISCONNECT: DestroyWindow(hwnd); return 0;
    case WM_DESTROY: {
      HINSTANCE task = State.Task;
      FreePatterns();
      State = HyphenatorState{};
      Hyphenator = HyphenatorStatus{};
      StandInExit(task, 0);
      return 0;
    }
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

BOOL HyphenatorEntry(HINSTANCE task, LPCSTR, int) {
  return StartHelperWindow(&Hyphenator.Window, &State.Task, task, kHyphenatorClass, HyphenatorProc, "Hyphenation");
}

}  // namespace

namespace {

// The standard breaks libhyphen allows in a lower-cased word.
void FindBreaks(const std::string& lower, std::vector<int>* breaks) {
  breaks->clear();
  std::string word = State.Patterns->utf8 ? SingleByteToUtf8(lower, CharSet::Ansi) : lower;
  // The character each byte of the word belongs to.
  std::vector<int> charOf(word.size(), 0);
  int chars = 0;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (!State.Patterns->utf8 || (BYTE(word[i]) & 0xC0) != 0x80) ++chars;
    charOf[i] = chars;
  }
  std::vector<char> hyphens(word.size() + 5, 0);
  char** rep = nullptr;
  int* pos = nullptr;
  int* cut = nullptr;
  if (hnj_hyphen_hyphenate2(State.Patterns, word.c_str(), int(word.size()), hyphens.data(), nullptr, &rep, &pos, &cut) ==
      0) {
    for (std::size_t i = 0; i + 1 < word.size(); ++i) {
      if (!(hyphens[i] & 1) || (rep && rep[i])) continue;
      // A break lies after a whole character.
      if (State.Patterns->utf8 && (BYTE(word[i + 1]) & 0xC0) == 0x80) continue;
      int before = charOf[i];
      if (before > 0 && before < chars) breaks->push_back(before);
    }
  }
  if (rep) {
    for (std::size_t i = 0; i < word.size(); ++i) std::free(rep[i]);
    std::free(rep);
  }
  std::free(pos);
  std::free(cut);
}

}  // namespace

WORD HyphenateWord(const std::string& ansiWord, int room) {
  if (!State.Patterns || ansiWord.empty() || ansiWord.size() > std::size_t(kWordMax) || room <= 0) return 0;
  std::string lower = ansiWord;
  for (char& c : lower) c = char(AnsiLowerChar(BYTE(c)));
  auto at = State.Known.find(lower);
  if (at == State.Known.end()) {
    if (State.Known.size() >= kKnownWordsMax) State.Known.clear();
    at = State.Known.emplace(lower, std::vector<int>()).first;
    FindBreaks(lower, &at->second);
  }
  WORD best = 0;
  for (int before : at->second)
    if (before <= room) best = WORD(before);
  return best;
}

bool RegisterHyphenator() { return RegisterStandInProgram(kHyphenatorProgram, HyphenatorEntry); }

void CloseHyphenator() {
  HINSTANCE task = State.Task;
  CloseHelperWindow(Hyphenator.Window, task, kHyphenatorClass);
  Hyphenator = HyphenatorStatus{};
}
