// Spell > Spelling's options dialog and the Change Language dialog it runs:
// where the check starts, whether associated text is checked, the
// directory of the lexicon files and the languages of new documents and of
// this one.
#pragma once

#include "platform/types.h"
#include "platform/window.h"

// Bits of the proofing word the options dialog sets; they last for the run.
constexpr WORD kProofFromStart = 0x2000;
constexpr WORD kProofNoAssociatedText = 0x4000;
struct SpellOptionsState {
  WORD Proofing = 0;
};
extern SpellOptionsState SpellOptions;
void ResetSpellOptions();

constexpr int kIdProofFromStart = 25550;
constexpr int kIdProofAssociated = 25551;
constexpr int kIdLanguageOptions = 25575;
constexpr int kIdEditDictionary = 25576;
constexpr int kIdLanguagePath = 10824;
constexpr int kIdDocumentLanguage = 10825;
constexpr int kIdDefaultLanguage = 10826;
// The note naming the languages whose lexicon is there but whose spelling
// dictionary is not installed.
constexpr int kIdMissingLanguages = 10827;
constexpr WORD kDlgChangeLanguage = 1045;
constexpr WORD kLanguageCount = 16;

// The languages whose lexicon ("VE" + code + "AA51.lex") is in the
// directory, as numbers 1..16 in the order found; none for a bad path.
int FindLexiconLanguages(const char* directory, WORD* out, int capacity);

BOOL SPELLOPTSPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CHGLANGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// 453: the check (475) or the user dictionary (454) posted as the dialog
// ended.
LONG CmdSpelling(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
