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

namespace {

int TypeAt(int i) {
  if (i < 0 || i >= g_sentence.count) return kEndOfTokens;
  int t = g_sentence.tokens[std::size_t(i)].type;
  return t >= 0 ? t & ~kFound : t;
}
bool Within(int i) { return i >= 0 && i < g_sentence.count; }

// The opening token that matches a closing one walking back from `from`,
// -1 when there is none (the walk stops at the sentence's first token).
int OpeningBefore(int from, int open) {
  for (int j = from - 1; j >= 0; --j)
    if (TypeAt(j) == open) return j;
  return -1;
}

}  // namespace

Subject find_subject(int verb) {
  Subject s;
  for (int j = verb - 1; j >= 0; --j) {
    int t = TypeAt(j);
    if (t == kCloseBracket) {
      j = OpeningBefore(j, kOpenBracket);
      if (j < 0) return {};
      continue;
    }
    if (t == kComma) {
      // A quoted stretch that ends in a comma is passed whole.
      if (Within(j + 1) && TypeAt(j + 1) == kQuote) {
        j = OpeningBefore(j, kQuote);
        if (j < 0) return {};
        continue;
      }
      return {};
    }
    if (g_sentence.tokens[std::size_t(j)].mark || t == kPossessiveS || t == kPossessivePlural || t == kAdverb ||
        t == kSAdverb)
      continue;
    if (is_word(j, kFwWho) || is_word(j, kFwWhich) || is_word(j, kFwThat) || is_neutral_quantifier(j)) return {};
    if (t > 0 && (t & kToBe) && !(t & kPronoun)) {
      s = {j, 0};
      break;
    }
    if (is_plural_taking(j)) {
      s = {j, 2};
      break;
    }
    if (is_object_pronoun(j) && j > 0 && TypeAt(j - 1) > 0 && (TypeAt(j - 1) & (kNoun | kPlural))) continue;
    if (t > 0 && (t & kPlural) && !(t & kNoun)) {
      if (j > 0 && TypeAt(j - 1) == kQuote) return {};
      s = {j, 2};
      break;
    }
    if (t > 0 && (t & (kNoun | kPronoun))) {
      s = {j, 1};
      // "and" with a noun or pronoun before it makes the subject compound.
      int k = j - 1;
      while (k >= 0 && (TypeAt(k) == kArticle || TypeAt(k) == kAdjective || TypeAt(k) == kPossessivePronoun)) --k;
      if (is_word(k, kFwAnd) && k > 0 && TypeAt(k - 1) > 0 && (TypeAt(k - 1) & (kNoun | kPlural | kPronoun)))
        s.number = 3;
      break;
    }
    if (t == kArticle || t == kPossessivePronoun || t == kIndefinitePossessive || t == kNumber ||
        (t > 0 && (t & kAdjective) && !(t & (kVerb | kPast))))
      continue;
    return {};
  }
  if (s.position < 0) return {};
  int t = TypeAt(s.position);
  if (s.number != 0 && t > 0 && (t & (kVerb | kPast))) return {};
  return s;
}
