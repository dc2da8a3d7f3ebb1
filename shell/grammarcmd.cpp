// Spell > Grammar: the checker found at start-up, the document saved and
// closed, the checker started maximised on its file while the program's
// window is hidden, and the file opened again once the checker has ended.
#include "shell/grammarcmd.h"

#include <array>
#include <cstring>
#include <vector>

#include "docfile/docfile.h"
#include "docfile/save.h"
#include "engine/documenttext.h"
#include "platform/cmdline.h"
#include "platform/dospath.h"
#include "platform/environ.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/program.h"
#include "platform/queue.h"
#include "platform/strings.h"
#include "platform/window.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/swapstore.h"
#include "shell/document.h"
#include "shell/frame.h"
#include "shell/startup.h"
#include "view/commandids.h"

GrammarCheckerState GrammarChecker;

void ResetGrammarChecker() { GrammarChecker = GrammarCheckerState{}; }

namespace {

constexpr char kCheckerModule[] = "SNTW.EXE";
// The longest DOS name the checker and its start take.
constexpr size_t kNameMax = 79;
// How often the wait looks whether the checker has ended: often enough
// that a short check does not wait a tick for nothing (a look is a few
// directory reads; the program sleeps between them).
constexpr UINT kWaitTimerMs = 20;

bool CheckerRunning() { return GetModuleHandle(kCheckerModule) != 0; }

std::string ProfileValue(const char* key) {
  char value[kNameMax + 1] = "";
  GetProfileString(kProgramSection, key, "", value, sizeof value);
  return value;
}

// A directory with its backslash.
std::string WithBackslash(std::string dir) {
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  return dir;
}

bool DocumentNamed() { return DocumentFile.DocumentName[0] != 0; }
bool DocumentChanged() { return DocumentText.DocumentModified != 0; }

// OK or Cancel on a message naming the document; true for OK.
bool Confirm(WORD id, WORD help) {
  char name[kDosPathMax + 1] = "";
  if (DocumentNamed())
    SplitPath(name, DocumentFile.DocumentName, 1);
  else
    LoadResString(kStrUntitled, name, sizeof name);
  char text[256];
  FormatResString(id, text, name);
  return AppMessageBox(Frame.Window, text, ProgramTitle(), MB_OKCANCEL | MB_ICONINFORMATION, help) != IDCANCEL;
}

void Send(WORD command) { SendMessage(Frame.Window, WM_COMMAND, command, 0); }

// The document saved as its native file, by the rules of its state: 1
// saved, 0 not (cancelled, failed, or left changed), 6 a read-only
// document saved under a new name instead of a check.
int SaveForCheck() {
  if (!DocumentChanged() || DocumentLife.OpenedAsText || !DocumentNamed()) {
    if (DocumentLife.OpenedAsText || !DocumentNamed()) {
      if (!Confirm(kMsgSaveNativeBeforeCheck, kHelpSaveNativeBeforeCheck)) return 0;
      Send(kCmdSaveAs);
    } else {
      Send(kCmdSave);
    }
    return DocumentNamed() ? 1 : 0;
  }
  if (!Confirm(kMsgSavedBeforeCheck, kHelpSavedBeforeCheck)) return 0;
  if (DocumentFile.DocumentFlags & kDocumentProtected) {
    std::string before = DocumentFile.DocumentName;
    Send(kCmdSaveAs);
    return before != DocumentFile.DocumentName && !DocumentChanged() ? 6 : 0;
  }
  Send(kCmdSave);
  return DocumentChanged() ? 0 : 1;
}

// The window shown and the document's file opened again: shown first, so
// that what the open tells has the program's window under it.
void OpenAgain(const std::string& name, HWND active) {
  ShowWindow(Frame.Window, SW_SHOW);
  if (active && IsWindow(active)) SetActiveWindow(active);
  lstrcpyn(DocumentLife.FileNameBuffer, name.c_str(), sizeof DocumentLife.FileNameBuffer);
  OpenDocument(false, false, false, nullptr);
}

// The checker's arguments, each name as its host path: the checker takes
// a name that is no switch as the host's and gives its own DOS name back,
// the same one. False when a name passes the lengths the checker takes.
bool CheckerArguments(const std::string& document, std::vector<std::string>* args) {
  const std::string preferences = GrammarChecker.DictionaryDirectory + "SNT.PRF";
  if (document.size() > kNameMax || preferences.size() > kNameMax) return false;
  // "-I name -P name -G", as the checker's command tail will read.
  if (3 + document.size() + 4 + preferences.size() + 3 > size_t(kCommandTailMax)) return false;
  std::string hostDocument, hostPreferences;
  if (DosToHost(document, hostDocument) != 0 || DosToHost(preferences, hostPreferences) != 0) return false;
  *args = {"-I", hostDocument, "-P", hostPreferences, "-G"};
  return true;
}

// Messages of every window of the program until the checker has ended; a
// timer wakes the wait to look. A quit met meanwhile ends the wait and is
// posted again for the main loop.
void WaitForChecker(HINSTANCE checker) {
  GrammarChecker.Waiting = true;
  // A window-less timer needs a callback to be set at all; its message is
  // what wakes GetMessage to look again.
  UINT timer = SetTimer(0, 0, kWaitTimerMs, [](HWND, UINT, UINT, DWORD) {});
  bool quit = false;
  WPARAM quitCode = 0;
  MSG message;
  while (GetModuleUsage(checker) > 0) {
    if (!GetMessage(&message, 0, 0, 0)) {
      quit = true;
      quitCode = message.wParam;
      break;
    }
    DispatchAppMessage(&message);
  }
  if (timer) KillTimer(0, timer);
  GrammarChecker.Waiting = false;
  if (quit) PostQuitMessage(int(quitCode));
}

}  // namespace

int FindGrammarChecker() {
  if (CheckerRunning()) return 0;
  std::string dictionary = ProfileValue("userdictionary");
  if (dictionary.size() < 2) dictionary = ProfileValue("dictionary");
  GrammarChecker.CheckerDirectory.clear();
  // A directory set without its backslash is the checker's all the same:
  // the checker adds it too.
  LPCSTR trb = DosGetEnv("SNTWTRB");
  std::string dir = WithBackslash(trb ? trb : "");
  if (dir.empty() || dir.size() + std::strlen(kCheckerModule) > kNameMax ||
      !ProgramFileExists((dir + kCheckerModule).c_str()))
    return 0;
  GrammarChecker.CheckerDirectory = dir;
  if (dictionary.empty()) {
    GrammarChecker.DictionaryDirectory = dir;
  } else {
    std::vector<char> upper(dictionary.begin(), dictionary.end());
    upper.push_back('\0');
    AnsiUpper(upper.data());
    GrammarChecker.DictionaryDirectory = WithBackslash(upper.data());
  }
  return 1;
}

HINSTANCE RunGrammarChecker(HINSTANCE) {
  GrammarChecker.StartFailed = false;
  if (CheckerRunning() || GrammarChecker.CheckerDirectory.empty()) return 0;
  int saved = SaveForCheck();
  if (saved != 1) return HINSTANCE(saved);
  if (DocumentLife.OpenedAsText || !DocumentNamed()) return 0;
  const std::string document = DocumentFile.DocumentName;
  std::vector<std::string> args;
  if (!CheckerArguments(document, &args)) {
    GrammarChecker.StartFailed = true;
    return 0;
  }
  if (CloseDocument(true) != 1) return 0;
  HWND active = GetActiveWindow();
  HINSTANCE checker = WinExecHostArgs(GrammarChecker.CheckerDirectory + kCheckerModule, args, SW_SHOWMAXIMIZED);
  if (ModuleLoadFailed(checker)) {
    GrammarChecker.StartFailed = true;
    OpenAgain(document, active);
    return 0;
  }
  ShowWindow(Frame.Window, SW_HIDE);
  WaitForChecker(checker);
  OpenAgain(document, active);
  return checker;
}

LONG CmdGrammar(HINSTANCE instance, HWND, WORD, LPARAM, LONG) {
  HINSTANCE result = RunGrammarChecker(instance);
  if (!ModuleLoadFailed(result)) return 1;
  // Told only when the checker could not be started: a cancelled prompt or
  // save has told the user already.
  if (GrammarChecker.StartFailed) ShowResMessage(Frame.Window, kMsgCannotLoadChecker, MB_ICONHAND, kHelpCannotLoadChecker);
  return -2;
}
