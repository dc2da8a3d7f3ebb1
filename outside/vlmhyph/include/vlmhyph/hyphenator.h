// The hyphenation program VLMHYPH.EXE as a stand-in task of the caller's
// process: a hidden window of class "VlmHyph" answering HM_HYPHENATE from
// libhyphen's pattern dictionaries.
#pragma once

#include <string>

#include "platform/types.h"

struct HyphenatorStatus {
  HWND Window = 0;
  std::string Dictionary;  // host name of the patterns loaded
};
extern HyphenatorStatus Hyphenator;

// Where pattern files not in the dictionary directory are looked for.
extern const char* HyphenatorSystemDirectory;

bool RegisterHyphenator();
void CloseHyphenator();
// The reply to HM_HYPHENATE for a word (ANSI) and the most characters
// that may stand before the break, from the dictionary loaded; 0 none.
WORD HyphenateWord(const std::string& ansiWord, int room);
