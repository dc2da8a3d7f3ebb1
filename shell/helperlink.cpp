// The proofing helpers' connection: find the program's window, else start
// the program and find it again; register; hand it the dictionary
// directory as a global atom; post HM_DISCONNECT to let it go.
#include "shell/helperlink.h"

#include <cstring>
#include <string>

#include "engine/document.h"
#include "engine/linefmt.h"
#include "platform/atoms.h"
#include "platform/dospath.h"
#include "platform/profile.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "services/launcher.h"
#include "services/messages.h"
#include "services/swapstore.h"
#include "shell/hyphenate.h"
#include "vlmhyph/hyphenator.h"
#include "vlmspell/speller.h"
#include "vlmthes/thesaurus.h"

// Keeps the links to the speller, thesaurus and hyphenator, each held as a window handle in
// HelperLink. A connect call returns 1 when the helper is ready, or shows a message and returns 0;
// a handle may outlive its window, so it is tested with IsWindow before use. The hyphenator has a
// second piece of state, the HyphenateOverflowWord hook, which is set and cleared together with
// its handle. The speller and hyphenator are registered before they get the dictionary, the
// thesaurus after.
HelperLinkState HelperLink;

void ResetHelperLink() { HelperLink = HelperLinkState{}; }

namespace {

HWND FindOrStart(const char* className, const char* program) {
  if (HWND w = FindWindow(className, nullptr)) return w;
  if (StartHelperProgram("", program, 1) != 0) return 0;
  return FindWindow(className, nullptr);
}

// Every helper's message: its program's name as caption, the error icon.
void ReportHelper(WORD stringId, WORD helpContext, const char* argument = nullptr) {
  char text[kMessageBufferBytes];
  if (argument)
    FormatResString(stringId, text, argument);
  else
    LoadResString(stringId, text, sizeof text);
  AppMessageBox(App.FrameWindow, text, ProgramTitle(), kMbOk | kMbIconStop, helpContext);
}

// HM_OPEN_DICTIONARY with the directory in an atom; 0 when refused or no
// atom could be made.
LRESULT OpenDictionary(HWND helper, bool withBackslash, bool* alive) {
  char dir[kDosPathMax + 2];
  DictionaryDirectory(dir, withBackslash);
  // The atom has to live until the helper has answered. SendToHelper waits for that answer, so the
  // atom can be deleted right after it.
  ATOM atom = GlobalAddAtom(dir);
  if (!atom) return 0;
  LRESULT r = SendToHelper(helper, HM_OPEN_DICTIONARY, DictionaryLanguage(), LPARAM(atom), alive);
  GlobalDeleteAtom(atom);
  return r;
}

void PostDisconnect(HWND helper) {
  // A post to a null window would land in this thread's own queue, hence the test.
  if (helper && IsWindow(helper)) PostMessage(helper, HM_DISCONNECT, App.FrameWindow, 0);
}

}  // namespace

void RegisterHelperPrograms() {
  RegisterSpeller();
  RegisterHyphenator();
  RegisterThesaurus();
}

void CloseHelperPrograms() {
  DisconnectHyphenator();
  DisconnectThesaurus();
  CloseSpeller();
  CloseHyphenator();
  CloseThesaurus();
  HelperLink.Speller = 0;
}

// Writes at most kDosPathMax characters and the terminator to out; a longer result becomes an
// empty string. A setting without drive or share is taken from the program's directory: with the
// program on C:, "\DICT" keeps only "C:" of it and gives "C:\DICT".
void DictionaryDirectory(char* out, bool withBackslash) {
  char kept[kDosPathMax + 1] = "";
  GetProfileString(kProgramSection, "dictionary", ".", kept, sizeof kept);
  std::string dir = kept;
  bool qualified = dir.size() >= 2 && (dir[1] == ':' || (dir[0] == '\\' && dir[1] == '\\'));
  if (!qualified) {
    char program[kDosPathMax + 1] = "";
    GetProgramDirectory(program);
    std::string base = program;
    if (dir == "." || dir.empty()) dir.clear();
    else if (dir.rfind(".\\", 0) == 0) dir.erase(0, 2);
    if (!dir.empty() && dir[0] == '\\' && base.size() >= 2) base = base.substr(0, 2);
    dir = base + dir;
  }
  while (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
  // The loop above stops at three characters, so a root such as "C:\" keeps its backslash even
  // when none is asked for.
  if (withBackslash && !dir.empty() && dir.back() != '\\') dir += '\\';
  if (dir.size() > std::size_t(kDosPathMax)) dir.clear();
  std::memcpy(out, dir.c_str(), dir.size() + 1);
}

WORD DictionaryLanguage() {
  WORD language = Document.DocumentLanguage;
  return language >= 1 && language <= 16 ? language : 1;
}

// The window is tested again after the send because the helper may end while handling the message;
// its answer then counts as 0. Through alive a caller can tell a refusal from a helper that has
// gone.
LRESULT SendToHelper(HWND helper, UINT message, WPARAM wParam, LPARAM lParam, bool* alive) {
  LRESULT r = IsWindow(helper) ? SendMessage(helper, message, wParam, lParam) : 0;
  bool up = IsWindow(helper);
  if (alive) *alive = up;
  return up ? r : 0;
}

void ReportHelperLost(WORD stringId, WORD helpContext) { ReportHelper(stringId, helpContext); }

int ConnectSpeller() {
  HWND w = FindOrStart(kSpellerClass, kSpellerProgram);
  HelperLink.Speller = w;
  if (!w || !SendToHelper(w, HM_REGISTER, App.FrameWindow, 0)) {
    ReportHelper(kStrCannotLoadSpeller, kHelpCannotLoadSpeller);
    return 0;
  }
  if (!OpenDictionary(w, false, nullptr)) {
    ReportHelper(kStrNoSpellingDictionary, kHelpNoSpellingDictionary);
    PostDisconnect(w);
    return 0;
  }
  return 1;
}

void DisconnectSpeller() { PostDisconnect(HelperLink.Speller); }

int ConnectThesaurus() {
  if (HelperLink.Thesaurus && IsWindow(HelperLink.Thesaurus)) return 1;
  HelperLink.Thesaurus = 0;
  // Looked up separately from FindOrStart to learn whether the program was already running: only
  // one started here is given the dictionary directory.
  HWND w = FindWindow(kThesaurusClass, nullptr);
  bool started = false;
  if (!w) {
    w = FindOrStart(kThesaurusClass, kThesaurusProgram);
    started = w != 0;
  }
  if (!w) {
    ReportHelper(kStrCannotLoadThesaurus, kHelpCannotLoadThesaurus);
    return 0;
  }
  if (started && !OpenDictionary(w, true, nullptr)) {
    ReportHelper(kStrNoThesaurus, kHelpNoThesaurus);
    PostDisconnect(w);
    return 0;
  }
  if (!SendToHelper(w, HM_REGISTER, App.FrameWindow, 0)) {
    ReportHelper(kStrCannotLoadThesaurus, kHelpCannotLoadThesaurus);
    return 0;
  }
  HelperLink.Thesaurus = w;
  return 1;
}

void DisconnectThesaurus() {
  PostDisconnect(HelperLink.Thesaurus);
  HelperLink.Thesaurus = 0;
}

int ConnectHyphenator() {
  // After one failed connection no further attempt is made, so the same message does not come back
  // each time hyphenation is wanted.
  if (HelperLink.HyphenatorGivenUp) return 0;
  if (HelperLink.Hyphenator && IsWindow(HelperLink.Hyphenator)) return 1;
  HelperLink.Hyphenator = 0;
  HWND w = FindOrStart(kHyphenatorClass, kHyphenatorProgram);
  if (!w || !SendToHelper(w, HM_REGISTER, App.FrameWindow, 0)) {
    ReportHelper(kStrCannotLoadHyphenator, kHelpCannotLoadHyphenator, kHyphenatorProgram);
    HelperLink.HyphenatorGivenUp = true;
    return 0;
  }
  if (!OpenDictionary(w, false, nullptr)) {
    ReportHelper(kStrNoHyphenationDictionary, kHelpNoHyphenationDictionary);
    PostDisconnect(w);
    HelperLink.HyphenatorGivenUp = true;
    return 0;
  }
  // Stored only once registration and dictionary have both succeeded, so HyphenatorConnected stays
  // false until then.
  HelperLink.Hyphenator = w;
  // The formatter asks only a connected program: it never connects itself.
  HyphenateOverflowWord = &HyphenateOverflow;
  return 1;
}

// With no hyphenator connected there is nothing to reload, which counts as success. A refusal
// drops the link but leaves HyphenatorGivenUp alone, so a later connect may try again.
int ReloadHyphenatorDictionary() {
  if (!HyphenatorConnected()) return 1;
  if (!OpenDictionary(HelperLink.Hyphenator, false, nullptr)) {
    ReportHelper(kStrNoHyphenationDictionary, kHelpNoHyphenationDictionary);
    PostDisconnect(HelperLink.Hyphenator);
    HelperLink.Hyphenator = 0;
    HyphenateOverflowWord = nullptr;
    return 0;
  }
  return 1;
}

void DisconnectHyphenator() {
  PostDisconnect(HelperLink.Hyphenator);
  HelperLink.Hyphenator = 0;
  HyphenateOverflowWord = nullptr;
}

// Starts the hyphenator only if some style in the document hyphenates; the first such style ends
// the walk, whether or not the connection succeeds.
void ConnectHyphenatorForDocument() {
  if (HelperLink.HyphenatorGivenUp || HyphenatorConnected()) return;
  for (HLOCAL h = Document.StyleList; h;) {
    const StyleRecord* s = Rec<StyleRecord>(h);
    if (!s) return;
    if (s->paragraphFlags & kStyleHyphenate) {
      ConnectHyphenator();
      return;
    }
    h = s->next;
  }
}

bool HyphenatorConnected() { return HelperLink.Hyphenator && IsWindow(HelperLink.Hyphenator); }
