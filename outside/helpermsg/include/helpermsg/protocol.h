// The message protocol of the proofing helpers: the word processor finds a
// helper's hidden window by its class, sends it these (all but the three
// posted ones) with the shared block's pointer in lParam, and reads the
// 32-bit reply.
#pragma once

#include "platform/types.h"

// The word of HM_HYPHENATE rides in a local atom (the helpers are tasks
// of the word processor's process); HM_OPEN_DICTIONARY's directory in a
// global one.
constexpr UINT HM_HYPHENATE = 0x46E;
constexpr UINT HM_CHECK_WORD = 0x46F;
constexpr UINT HM_FIND_ALTERNATIVES = 0x470;   // posted
constexpr UINT HM_OPEN_DICTIONARY = 0x471;
constexpr UINT HM_ALTERNATIVES_READY = 0x472;  // posted by the speller
constexpr UINT HM_GET_ITEM = 0x473;
constexpr UINT HM_SKIP_ALL = 0x474;
constexpr UINT HM_BEGIN_CHECK = 0x475;
constexpr UINT HM_DISCONNECT = 0x476;  // posted
constexpr UINT HM_REPLACE_ALL = 0x477;
constexpr UINT HM_LOOKUP_REPLACEMENT = 0x478;
constexpr UINT HM_REGISTER = 0x479;
constexpr UINT HM_ADD_WORD = 0x47A;
constexpr UINT HM_END_SESSION = 0x47B;
constexpr UINT HM_END_CHECK = 0x47C;
constexpr UINT HM_CANCEL_SEARCH = 0x47D;
constexpr UINT HM_ERROR_EXTENT = 0x47E;

constexpr char kSpellerClass[] = "VlmSpell";
constexpr char kSpellerProgram[] = "VLMSPELL.EXE";
constexpr char kThesaurusClass[] = "VlmThes";
constexpr char kThesaurusProgram[] = "VLMTHES.EXE";
constexpr char kHyphenatorClass[] = "VlmHyph";
constexpr char kHyphenatorProgram[] = "VLMHYPH.EXE";

// Shared blocks: a spelling word (63 characters and a NUL, two spare), the
// thesaurus's meanings and synonyms.
constexpr int kSpellBlockBytes = 66;
constexpr int kSpellWordMax = 63;
constexpr int kThesaurusBlockBytes = 4680;
constexpr int kThesaurusMeaningBytes = 180;

// HM_CHECK_WORD's error codes (the reply's low word; its high word is -1).
constexpr short kSpellRepeatedWord = -19;
constexpr short kSpellMisspelt = -500;

// The language codes by DictionaryLanguage (1..16) and the locale of the
// dictionaries each stands for.
struct HelperLanguage {
  char code[3];
  const char* locale;
};
constexpr HelperLanguage kHelperLanguages[16] = {
    {"AM", "en_US"}, {"BR", "en_GB"}, {"FR", "fr_FR"}, {"CA", "fr_CA"}, {"IT", "it_IT"}, {"SP", "es_ES"},
    {"GE", "de_DE"}, {"DU", "nl_NL"}, {"NO", "nb_NO"}, {"SW", "sv_SE"}, {"DA", "da_DK"}, {"PO", "pt_PT"},
    {"FI", "fi_FI"}, {"ME", "en_US"}, {"LE", "en_US"}, {"GR", "el_GR"}};
// The entry of a language number; the first for one out of range.
inline const HelperLanguage& HelperLanguageOf(WORD language) {
  return kHelperLanguages[language >= 1 && language <= 16 ? language - 1 : 0];
}
