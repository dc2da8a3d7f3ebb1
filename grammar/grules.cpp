// The function words the checks know by identity, the word groups and the
// type tests that the parser, the class tests and the built-in checks
// share.
#include "grules.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "ruledict.h"

const char* const kFunctionWordTexts[kFunctionWords] = {
    "a", "all", "an", "any", "and", "be", "before", "being", "best", "both", "can", "can't", "despite", "did",
    "didn't", "do", "don't", "does", "doesn't", "either", "few", "for", "had", "hadn't", "has", "hasn't", "have",
    "haven't", "her", "him", "how", "i", "if", "it's", "like", "many", "may", "me", "might", "more", "most", "much",
    "must", "neither", "next", "none", "nor", "not", "of", "or", "others", "own", "several", "since", "some",
    "suppose", "that", "the", "there", "these", "them", "they", "those", "to", "until", "us", "will", "was",
    "wasn't", "we", "when", "where", "which", "who", "why", "won't", "yours", "you"};

namespace {

std::array<const std::uint8_t*, kFunctionWords> g_entries{};

constexpr std::string_view kDeterminers[] = {
    "all",  "another", "any",  "both",  "each",  "either", "enough",   "every",     "few",     "many",
    "more", "most",    "much", "neither", "no",  "several", "some",    "that",      "these",   "this",
    "those", "what",   "whatever", "which", "whichever", "whomever", "whose"};

bool IsOneOf(int i, std::initializer_list<FunctionWord> words) {
  for (FunctionWord w : words)
    if (is_word(i, w)) return true;
  return false;
}

}  // namespace

void load_function_words() {
  for (int w = 0; w < kFunctionWords; ++w) g_entries[std::size_t(w)] = find_word(kFunctionWordTexts[w]);
}

bool is_word(int i, FunctionWord w) {
  if (i < 0 || i >= g_sentence.count) return false;
  const std::uint8_t* e = g_entries[std::size_t(w)];
  return e && g_sentence.tokens[std::size_t(i)].entry == e;
}

bool has_any_type(int type, int mask) { return mask < 0 || type < 0 ? type == mask : (type & mask) != 0; }

bool has_only_type(int type, int mask) { return type <= 0 ? type == mask : (type & ~mask & ~kFound) == 0; }

bool is_s_form(int i) {
  if (i < 0 || i >= g_sentence.count) return false;
  std::string_view w = g_sentence.text_of(i);
  if (w.size() >= 4 && w.ends_with("sn't")) return true;
  return w.size() >= 2 && w.back() == 's' && w[w.size() - 2] != 's';
}

bool is_determiner_word(int i) {
  if (i < 0 || i >= g_sentence.count) return false;
  return std::binary_search(std::begin(kDeterminers), std::end(kDeterminers), std::string_view(g_sentence.text_of(i)));
}

bool is_have_form(int i) { return IsOneOf(i, {kFwHave, kFwHas, kFwHasnt, kFwHavent, kFwHad, kFwHadnt}); }
bool is_modal_word(int i) { return IsOneOf(i, {kFwCan, kFwWill, kFwMay, kFwMight, kFwMust}); }
bool is_object_pronoun(int i) { return IsOneOf(i, {kFwHim, kFwHer, kFwUs, kFwMe, kFwThem}); }
bool is_neutral_quantifier(int i) { return IsOneOf(i, {kFwSome, kFwAny, kFwAll, kFwNone}); }
bool is_plural_taking(int i) {
  return IsOneOf(i, {kFwI, kFwBoth, kFwOthers, kFwMany, kFwMore, kFwMost, kFwSeveral, kFwThese, kFwThem, kFwThey,
                     kFwThose, kFwWe, kFwYours, kFwYou});
}

bool is_question() {
  int n = g_sentence.count;
  for (int i = std::max(0, n - 2); i < n; ++i)
    if (g_sentence.text_of(i)[0] == '?') return true;
  return false;
}
