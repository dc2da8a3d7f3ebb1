// The thesaurus program VLMTHES.EXE as a stand-in task of the caller's
// process: a hidden window of class "VlmThes" answering the helper
// messages from MyThes thesaurus files.
#pragma once

#include "platform/types.h"

struct ThesaurusStatus {
  HWND Window = 0;
};
extern ThesaurusStatus Thesaurus;

// Where thesaurus files not in the dictionary directory are looked for.
extern const char* ThesaurusSystemDirectory;

bool RegisterThesaurus();
void CloseThesaurus();
