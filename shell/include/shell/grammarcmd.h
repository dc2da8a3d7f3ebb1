// Spell > Grammar: the grammar checker run on the open document, which is
// saved and closed while the checker has its file and opened again as the
// checker left it.
#pragma once

#include <string>

#include "platform/types.h"

constexpr WORD kMsgCannotLoadChecker = 823;
constexpr WORD kMsgSavedBeforeCheck = 828;
constexpr WORD kMsgSaveNativeBeforeCheck = 829;
constexpr WORD kHelpCannotLoadChecker = 1272;
constexpr WORD kHelpSavedBeforeCheck = 1273;
constexpr WORD kHelpSaveNativeBeforeCheck = 1274;

struct GrammarCheckerState {
  // SNTWTRB with its backslash, "" when the checker is missing; the
  // directory of its preference file, with its backslash.
  std::string CheckerDirectory;
  std::string DictionaryDirectory;
  // Found at start-up: the Grammar command can be used this session.
  bool Available = false;
  // The checker has the document's file: the program's window is hidden
  // and its commands wait (the document is closed meanwhile).
  bool Waiting = false;
  // The last run could not start the checker (the document was opened
  // again at once).
  bool StartFailed = false;
};
extern GrammarCheckerState GrammarChecker;
void ResetGrammarChecker();

// Start-up's test: 1 when the checker is installed and not running now.
int FindGrammarChecker();
// The checker's instance (above 32) when it ran; 6 after a read-only
// document was saved under a new name instead; 32 or less otherwise.
HINSTANCE RunGrammarChecker(HINSTANCE instance);
LONG CmdGrammar(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
