// The spelling program VLMSPELL.EXE as a stand-in task of the caller's
// process: a hidden window of class "VlmSpell" answering the helper
// messages from hunspell dictionaries. It stays up between sessions so
// that the dictionary is loaded once.
#pragma once

#include <string>

#include "platform/types.h"

struct SpellerStatus {
  HWND Window = 0;
  std::string AffixFile;        // host names of the dictionary loaded
  std::string UserDictionary;   // host name of the user dictionary
  long WordsChecked = 0;        // HM_CHECK_WORD answered from the dictionary
};
extern SpellerStatus Speller;

// Registers the stand-in with the program launcher.
bool RegisterSpeller();
// The window destroyed and the dictionary freed, as when the program ends.
void CloseSpeller();
// The system's hunspell directory (host name), where dictionaries not in
// the dictionary directory are looked for.
extern const char* SpellerSystemDirectory;
// The hunspell files of a language for a dictionary directory (a DOS
// name): the locale its lexicon file names, else the language's own, in
// the directory, else in the system's. False when either is missing.
bool FindSpellerDictionary(const char* directory, WORD language, std::string* affix, std::string* words);
