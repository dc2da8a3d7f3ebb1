// The thesaurus stand-in: MyThes behind HM_CHECK_WORD and HM_GET_ITEM.
// Words come in the ANSI set and go to the files in the encoding the
// data file names on its first line. A meaning's text is its part of
// speech and first synonyms; a meaning's synonyms follow one another in
// the block, each ended by a NUL.
#include "vlmthes/thesaurus.h"

// The library's header needs FILE declared before it.
#include <cstdio>
#include <mythes.hxx>

#include <cstring>
#include <memory>
#include <string>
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

// Answers helper messages with meanings and synonyms read through MyThes, keeping one lookup
// result between messages. OpenDictionary picks and opens a file pair, CheckWord looks a word up
// and stores its meanings in State, and GetSynonyms reads from that stored list, so the messages
// have to come in that order. The caller's block carries the word in and the answer out.
// Destroying the window resets State and Thesaurus, which also frees the open files.
ThesaurusStatus Thesaurus;
const char* ThesaurusSystemDirectory = "/usr/share/mythes";

namespace {

// LookUp stops at this many meanings so that CheckWord's slot offsets stay inside the caller's
// block.
constexpr int kMeaningsMax = kThesaurusBlockBytes / kThesaurusMeaningBytes;

struct Meaning {
  std::string text;                   // ANSI
  std::vector<std::string> synonyms;  // ANSI
};

struct ThesaurusState {
  HINSTANCE Task = 0;
  std::unique_ptr<MyThes> Files;
  bool Utf8 = false;
  std::string Loaded;
  std::vector<Meaning> Meanings;
};
ThesaurusState State;

LRESULT OpenDictionary(WORD language, ATOM directoryAtom) {
  char dir[256] = "";
  if (!directoryAtom || !GlobalGetAtomName(directoryAtom, dir, sizeof dir)) return 0;
  std::string locale;
  if (!HelperLocale(dir, language, &locale)) return 0;
  std::string idx, dat;
  std::string base = "TH_" + locale + "_V2";
  // The files are taken as a pair: if either is unusable in the caller's directory, both come from
  // the system directory, so an index is not combined with data from elsewhere.
  if (DosToHost(DosJoin(dir, base + ".IDX"), idx) != DOS_OK || DosToHost(DosJoin(dir, base + ".DAT"), dat) != DOS_OK ||
      !HostFileUsable(idx) || !HostFileUsable(dat)) {
    idx = std::string(ThesaurusSystemDirectory) + "/th_" + locale + "_v2.idx";
    dat = std::string(ThesaurusSystemDirectory) + "/th_" + locale + "_v2.dat";
    if (!HostFileUsable(idx) || !HostFileUsable(dat)) return 0;
  }
  if (State.Files && State.Loaded == idx) return 1;
  State.Files = std::make_unique<MyThes>(idx.c_str(), dat.c_str());
  const char* encoding = State.Files->get_th_encoding();
  State.Utf8 = encoding && (std::strcmp(encoding, "UTF-8") == 0 || std::strcmp(encoding, "utf-8") == 0);
  State.Loaded = idx;
  return 1;
}

// Text that cannot be converted comes back empty; LookUp drops such a synonym but keeps such a
// meaning.
std::string FromFiles(const char* text) {
  std::string ansi;
  if (!State.Utf8) return text;
  return Utf8ToSingleByte(text, CharSet::Ansi, ansi) ? ansi : std::string();
}

// The meanings of the word, as MyThes gives them; the lower-case form is
// tried when the word itself is not there.
int LookUp(const std::string& ansi) {
  State.Meanings.clear();
  if (!State.Files || ansi.empty()) return 0;
  std::string lower = ansi;
  for (char& c : lower) c = char(AnsiLowerChar(BYTE(c)));
  for (const std::string& form : {ansi, lower}) {
    std::string word = State.Utf8 ? SingleByteToUtf8(form, CharSet::Ansi) : form;
    mentry* entries = nullptr;
    int n = State.Files->Lookup(word.c_str(), int(word.size()), &entries);
    for (int i = 0; i < n && int(State.Meanings.size()) < kMeaningsMax; ++i) {
      Meaning m;
      m.text = FromFiles(entries[i].defn ? entries[i].defn : "");
      for (int k = 0; k < entries[i].count; ++k) {
        std::string s = FromFiles(entries[i].psyns[k]);
        if (!s.empty()) m.synonyms.push_back(s);
      }
      State.Meanings.push_back(m);
    }
    if (entries) State.Files->CleanUpAfterLookup(&entries, n);
    // Ends at the first form that gives a result, or when the word was already in lower case and a
    // second lookup would be the same.
    if (!State.Meanings.empty() || form == lower) break;
  }
  return int(State.Meanings.size());
}

LRESULT CheckWord(char* block) {
  if (!block) return 0;
  // The word is copied out before the memset because the same block receives the answer; the
  // bounded length covers a block without a NUL.
  std::string word(block, strnlen(block, kThesaurusBlockBytes - 1));
  int n = LookUp(word);
  std::memset(block, 0, kThesaurusBlockBytes);
  for (int i = 0; i < n; ++i) {
    const std::string& text = State.Meanings[i].text;
    // Copying at most kThesaurusMeaningBytes - 1 bytes leaves a zero from the memset as the
    // terminator.
    std::memcpy(block + i * kThesaurusMeaningBytes, text.data(),
                std::min<std::size_t>(text.size(), kThesaurusMeaningBytes - 1));
  }
  return n;
}

// The meaning number counts from 1 and refers to the last CheckWord. Synonyms that would not fit
// whole are left out. For "big" and "large" the strings start at 0 and 4, the closing NUL goes to
// offset 10 and the result is 2.
LRESULT GetSynonyms(WPARAM meaning, char* block) {
  if (!block || meaning < 1 || meaning > State.Meanings.size()) return 0;
  std::size_t at = 0;
  int put = 0;
  for (const std::string& s : State.Meanings[meaning - 1].synonyms) {
    if (at + s.size() + 1 > std::size_t(kThesaurusBlockBytes)) break;
    std::memcpy(block + at, s.c_str(), s.size() + 1);
    at += s.size() + 1;
    ++put;
  }
  if (at < std::size_t(kThesaurusBlockBytes)) block[at] = 0;
  return put;
}

LRESULT ThesaurusProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case HM_REGISTER: return 1;
    case HM_OPEN_DICTIONARY: return OpenDictionary(wParam, ATOM(LPARAM_LONG(lParam)));
    case HM_CHECK_WORD: return CheckWord(reinterpret_cast<char*>(lParam));
    case HM_GET_ITEM: return GetSynonyms(wParam, reinterpret_cast<char*>(lParam));
    case HM_DISCONNECT: DestroyWindow(hwnd); return 0;
    case WM_DESTROY: {
      // Kept in a local because the next line clears State.Task, which StandInExit still needs.
      HINSTANCE task = State.Task;
      State = ThesaurusState{};
      Thesaurus = ThesaurusStatus{};
      StandInExit(task, 0);
      return 0;
    }
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

BOOL ThesaurusEntry(HINSTANCE task, LPCSTR, int) {
  return StartHelperWindow(&Thesaurus.Window, &State.Task, task, kThesaurusClass, ThesaurusProc, "Thesaurus");
}

}  // namespace

bool RegisterThesaurus() { return RegisterStandInProgram(kThesaurusProgram, ThesaurusEntry); }

void CloseThesaurus() {
  HINSTANCE task = State.Task;
  CloseHelperWindow(Thesaurus.Window, task, kThesaurusClass);
  Thesaurus = ThesaurusStatus{};
}
