// Spell > Thesaurus: the word at the caret looked up in the thesaurus
// program and shown in the modeless Thesaurus dialog, from which a
// synonym replaces the word, other words are looked up and earlier
// lookups recalled.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

// The dialog's controls.
constexpr int kIdThesReplaceWith = 4000;
constexpr int kIdThesLookedUp = 4001;
constexpr int kIdThesMeaning = 4002;
constexpr int kIdThesSynonyms = 4003;
constexpr int kIdThesReplace = 4004;
constexpr int kIdThesLookup = 4009;
constexpr int kIdThesPrevious = 4010;
constexpr int kIdThesVariations = 25350;
constexpr WORD kDlgThesaurus = 1093;

constexpr WORD kStrNotInThesaurus = 351;
constexpr WORD kStrChooseAWord = 551;
constexpr WORD kHelpNotInThesaurus = 1137;
constexpr WORD kHelpChooseAWord = 1141;

// Words of the dialog: 49 characters and the NUL.
constexpr int kThesaurusWordBytes = 50;

struct ThesaurusLookupState {
  HWND Dialog = 0;
  HGLOBAL Block = 0;
  char* Buffer = nullptr;  // the wired 4680-byte block
  char DocumentWord[kThesaurusWordBytes] = "";
  char PreviousWord[kThesaurusWordBytes] = "";
  char LookedUp[kThesaurusWordBytes] = "";
  char Current[kThesaurusWordBytes] = "";
  std::vector<std::string> Meanings;  // their texts, at most 16
  int ShownMeaning = 1;
  std::vector<std::string> History;   // for Previous
  bool LostActivation = false;
};
extern ThesaurusLookupState ThesaurusLookup;
void ResetThesaurusLookup();

// The word at the caret (or the selection's start) into out, at most
// limit characters, made the selection; the caret stays where it was.
// Letters only: "don't" gives "dont".
int WordAtCaret(char* out, int limit);
LONG CmdThesaurus(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
BOOL THESDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
