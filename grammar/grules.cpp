// The function words the checks know by identity, the word groups and the
// type tests that the parser, the class tests and the built-in checks
// share.
#include "grules.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "ruledict.h"

// Each text's place is its FunctionWord value: load_function_words stores the entry at that index
// and is_word reads it back. Insert or move a text only together with its enumerator. The list is
// never searched, so it need not be sorted.
const char* const kFunctionWordTexts[kFunctionWords] = {
    "a", "all", "an", "any", "and", "be", "before", "being", "best", "both", "can", "can't", "despite", "did",
    "didn't", "do", "don't", "does", "doesn't", "either", "few", "for", "had", "hadn't", "has", "hasn't", "have",
    "haven't", "her", "him", "how", "i", "if", "it's", "like", "many", "may", "me", "might", "more", "most", "much",
    "must", "neither", "next", "none", "nor", "not", "of", "or", "others", "own", "several", "since", "some",
    "suppose", "that", "the", "there", "these", "them", "they", "those", "to", "until", "us", "will", "was",
    "wasn't", "we", "when", "where", "which", "who", "why", "won't", "yours", "you"};

namespace {

// Each function word's word-list entry, found when the dictionary loads.
struct FunctionWordState {
  // Entries point into the loaded word list, so they have to be looked up again after another
  // dictionary is loaded. A word the dictionary lacks leaves a null here.
  std::array<const std::uint8_t*, kFunctionWords> entries{};
};
FunctionWordState FunctionWords;

// Keep this in strict byte order, because is_determiner_word uses a binary search. The articles
// "a", "an" and "the" are not in it; the checks test for kArticle separately.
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
  for (int w = 0; w < kFunctionWords; ++w) FunctionWords.entries[std::size_t(w)] = find_word(kFunctionWordTexts[w]);
}

// Identity is a comparison of entry pointers, not of spelling. Positions outside the sentence give
// false, so callers may ask about i - 1 or i + 1 freely. The null test keeps a token without an
// entry from matching a function word the dictionary lacks.
bool is_word(int i, FunctionWord w) {
  if (i < 0 || i >= Sentence.count) return false;
  const std::uint8_t* e = FunctionWords.entries[std::size_t(w)];
  return e && Sentence.tokens[std::size_t(i)].entry == e;
}

// Negative types are codes for one kind of token, not sets of bits, so they are compared whole.
// Masking them would give chance matches.
bool has_any_type(int type, int mask) { return mask < 0 || type < 0 ? type == mask : (type & mask) != 0; }

// The kFound flag is ignored: kNoun | kFound passes for the mask kNoun, while kNoun | kVerb fails.
// Zero and negative types must equal the mask.
bool has_only_type(int type, int mask) { return type <= 0 ? type == mask : (type & ~mask & ~kFound) == 0; }

// Judged by spelling alone: "runs", "has" and "doesn't" pass, "pass" fails on its double s, and a
// noun such as "dogs" passes too. Callers must know from the type that the word is a verb.
bool is_s_form(int i) {
  if (i < 0 || i >= Sentence.count) return false;
  std::string_view w = Sentence.text_of(i);
  if (w.size() >= 4 && w.ends_with("sn't")) return true;
  return w.size() >= 2 && w.back() == 's' && w[w.size() - 2] != 's';
}

bool is_determiner_word(int i) {
  if (i < 0 || i >= Sentence.count) return false;
  return std::binary_search(std::begin(kDeterminers), std::end(kDeterminers), std::string_view(Sentence.text_of(i)));
}

bool is_have_form(int i) { return IsOneOf(i, {kFwHave, kFwHas, kFwHasnt, kFwHavent, kFwHad, kFwHadnt}); }
// Goes by the word itself, whatever type the token has now; IsModal below goes by the type
// instead.
bool is_modal_word(int i) { return IsOneOf(i, {kFwCan, kFwWill, kFwMay, kFwMight, kFwMust}); }
bool is_object_pronoun(int i) { return IsOneOf(i, {kFwHim, kFwHer, kFwUs, kFwMe, kFwThem}); }
bool is_neutral_quantifier(int i) { return IsOneOf(i, {kFwSome, kFwAny, kFwAll, kFwNone}); }
bool is_plural_taking(int i) {
  return IsOneOf(i, {kFwI, kFwBoth, kFwOthers, kFwMany, kFwMore, kFwMost, kFwSeveral, kFwThese, kFwThem, kFwThey,
                     kFwThose, kFwWe, kFwYours, kFwYou});
}

bool is_question() {
  int n = Sentence.count;
  // The last two tokens are looked at because a closing quote or bracket may follow the question
  // mark. The max keeps a one-token sentence from starting at -1.
  for (int i = std::max(0, n - 2); i < n; ++i)
    if (Sentence.text_of(i)[0] == '?') return true;
  return false;
}

namespace {

// Drops kFound so that callers can compare with == against a single type. Negative codes are
// returned untouched, since clearing a bit would turn them into other codes. A position outside
// the sentence reads as kEndOfTokens.
int TypeAt(int i) {
  if (i < 0 || i >= Sentence.count) return kEndOfTokens;
  int t = Sentence.tokens[std::size_t(i)].type;
  return t >= 0 ? t & ~kFound : t;
}
bool Within(int i) { return i >= 0 && i < Sentence.count; }

// The opening token that matches a closing one walking back from `from`,
// -1 when there is none (the walk stops at the sentence's first token).
int OpeningBefore(int from, int open) {
  for (int j = from - 1; j >= 0; --j)
    if (TypeAt(j) == open) return j;
  return -1;
}

// Does no range check of its own, so i must be a token of the sentence.
bool IsQuantity(int i) {
  static constexpr std::string_view kQuantities[] = {"bunch", "couple", "fraction", "half",     "lot",     "lots",
                                                     "majority", "minority", "more", "most",   "number",  "part",
                                                     "percent", "plenty", "portion", "remainder", "rest", "variety"};
  std::string_view w = Sentence.text_of(i);
  for (std::string_view q : kQuantities)
    if (w == q) return true;
  return false;
}

}  // namespace

// Walks left from the verb and gives up with an empty Subject (negative position) whenever the
// structure is doubtful, so that callers stay silent. The number is 1 for singular, 2 for plural,
// 3 for a compound with "and", and 0 for a form of "to be", which check_verb does not test for
// agreement. Tokens with mark set are passed over as parts of a phrase, so the marks must be in
// place before the call.
Subject find_subject(int verb) {
  Subject s;
  // An infinitive has no subject of its own ("permission to use").
  int before = verb - 1;
  while (before >= 0 && (TypeAt(before) == kAdverb || TypeAt(before) == kSAdverb)) --before;
  // Adverbs were stepped over first, so "to boldly go" is seen as an infinitive just as "to go"
  // is.
  if (before >= 0 && TypeAt(before) == kInfinitiveTo) return {};
  for (int j = verb - 1; j >= 0; --j) {
    int t = TypeAt(j);
    if (t == kCloseBracket) {
      // Setting j to the opening bracket lets the loop's own --j move on to the word before it. An
      // unmatched bracket ends the search.
      j = OpeningBefore(j, kOpenBracket);
      if (j < 0) return {};
      continue;
    }
    if (t == kComma) {
      // A quoted stretch that ends in a comma is passed whole.
      if (Within(j + 1) && TypeAt(j + 1) == kQuote) {
        // The closing quote stands at j + 1, after the comma, so a search that starts left of the
        // comma finds the opening quote and not the closing one.
        j = OpeningBefore(j, kQuote);
        if (j < 0) return {};
        continue;
      }
      return {};
    }
    // The relative words open a clause of their own, inside a phrase too
    // ("beyond what the individual works permit", "in which one party is").
    std::string_view w = Sentence.text_of(j);
    if (is_word(j, kFwWho) || is_word(j, kFwWhich) || w == "whom" || w == "whose" || w == "what" ||
        w == "whatever" || w == "whoever" || w == "whichever")
      return {};
    if (Sentence.tokens[std::size_t(j)].mark) {
      // A phrase opened by a word that can be a conjunction ("as", "since",
      // "until") may be a clause with a subject of its own.
      int listed = word_list_type(Sentence.tokens[std::size_t(j)]);
      // The listed type is asked for because the token's current type can have been narrowed to
      // one reading, as check_preposition does, which would hide the conjunction.
      if (listed > 0 && (listed & kPreposition) && (listed & kConjunction)) return {};
      continue;
    }
    if (t == kPossessiveS || t == kPossessivePlural || t == kAdverb || t == kSAdverb) continue;
    if (is_word(j, kFwWho) || is_word(j, kFwWhich) || is_word(j, kFwThat) || is_neutral_quantifier(j)) return {};
    if (t > 0 && (t & kToBe) && !(t & kPronoun)) {
      s = {j, 0};
      break;
    }
    // A quantity takes its number from the phrase after it ("a number of
    // files are", "most of the work is").
    if (is_word(j + 1, kFwOf) && IsQuantity(j)) return {};
    // Has to come before the general noun and pronoun case below, which would give "they" or "I"
    // the number 1.
    if (is_plural_taking(j)) {
      s = {j, 2};
      break;
    }
    if (is_object_pronoun(j) && j > 0 && TypeAt(j - 1) > 0 && (TypeAt(j - 1) & (kNoun | kPlural))) continue;
    // The object of a verb inside a phrase ("to compute square roots") is
    // passed with the phrase.
    if (t > 0 && (t & (kNoun | kPlural | kPronoun))) {
      int k = j - 1;
      // Walks back over the object's articles and modifiers. A word that can also be a verb stops
      // the walk even if it can be a noun, since a verb is what is being looked for.
      while (k >= 0 && (TypeAt(k) == kArticle || TypeAt(k) == kPossessivePronoun ||
                        (TypeAt(k) > 0 && (TypeAt(k) & (kAdjective | kNoun | kPlural)) &&
                         !(TypeAt(k) & (kVerb | kPast | kPastParticiple | kPresentParticiple | kToBe)))))
        --k;
      if (k >= 0 && Sentence.tokens[std::size_t(k)].mark && TypeAt(k) > 0 && (TypeAt(k) & (kVerb | kPast))) {
        j = k;
        continue;
      }
      // Likewise the object in a relative clause ("developers that use
      // the GPL protect"): the walk goes on before its relative word.
      bool relative = is_word(k - 1, kFwThat) || is_word(k - 1, kFwWho) || is_word(k - 1, kFwWhich);
      if (k >= 1 && relative && TypeAt(k) > 0 && (TypeAt(k) & (kVerb | kPast))) {
        // In "developers that use the GPL protect", with j at "GPL" (4), k stops at "use" (2) and
        // j becomes 1, "that". The loop's --j then reaches "developers" (0), which gives the
        // plural subject.
        j = k - 1;
        continue;
      }
    }
    if (t > 0 && (t & kPlural) && !(t & kNoun)) {
      // A plural straight after a quote mark may be a title or a word cited as a word, so its
      // number is left undecided.
      if (j > 0 && TypeAt(j - 1) == kQuote) return {};
      s = {j, 2};
      break;
    }
    if (t > 0 && (t & (kNoun | kPronoun))) {
      s = {j, 1};
      // "and" with a noun or pronoun before it makes the subject compound
      // ("a royalty and payment arrangement").
      int k = j - 1;
      // Compares whole types, unlike the walk above: a word with any further reading stops it, so
      // a doubtful word cannot make the subject compound.
      while (k >= 0 && (TypeAt(k) == kArticle || TypeAt(k) == kAdjective || TypeAt(k) == kPossessivePronoun ||
                        TypeAt(k) == kNoun || TypeAt(k) == (kNoun | kAdjective)))
        --k;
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
  // A subject that could itself be a verb is too uncertain to report on. Number 0 is exempt
  // because a form of "to be" was chosen on purpose.
  if (s.number != 0 && t > 0 && (t & (kVerb | kPast))) return {};
  return s;
}

// ---- The built-in checks ---------------------------------------------------------

CheckState Checks;
// Replaces the whole state, the report hook as well as the counters, so a hook must be set after
// this call.
void reset_checks() { Checks = CheckState{}; }

namespace {

constexpr int kVerbForms = kVerb | kPast | kPastParticiple | kPresentParticiple | kToBe;
constexpr int kNounBits = kNoun | kPlural;
constexpr int kParticiples = kPastParticiple | kPresentParticiple;

int Ty(int i) { return TypeAt(i); }
// HasBits asks whether the word can be one of the kinds in the mask, OnlyBits whether it can be
// nothing else. Both are false for type 0, for negative codes and outside the sentence.
bool HasBits(int i, int mask) { return Within(i) && Ty(i) > 0 && (Ty(i) & mask) != 0; }
bool OnlyBits(int i, int mask) { return Within(i) && Ty(i) > 0 && (Ty(i) & ~mask) == 0; }
std::string_view Word(int i) { return Within(i) ? std::string_view(Sentence.text_of(i)) : std::string_view(); }
bool IsLower(int i) { return Within(i) && Sentence.tokens[std::size_t(i)].caseForm == kLower; }
bool IsModal(int i) { return Ty(i) == kModal || Ty(i) == kModal2; }
bool AdverbOnly(int i) { return Ty(i) == kAdverb || Ty(i) == kSAdverb; }
// May return Sentence.count, as Before may return -1. The helpers above accept such positions, but
// indexing the tokens with one needs a range check.
int After(int i) {
  int j = i + 1;
  while (Within(j) && AdverbOnly(j)) ++j;
  return j;
}
int Before(int i) {
  int j = i - 1;
  while (Within(j) && AdverbOnly(j)) --j;
  return j;
}
// The word the range ends at, held within the sentence.
int Span(int first, int last) { return std::max(1, std::min(last, Sentence.count - 1) - first + 1); }

// Returns the hook's answer, which the checks hand on to their caller; without a hook the answer
// is true. Checks may pass a last token beyond the end: with 5 tokens, first 4 and last 5, Span
// clips last to 4 and reports a length of 1.
bool Report(int id, int first, int last, int cls, std::string_view a = {}, std::string_view b = {},
            std::string_view replacement = {}, bool noPhraseTest = false) {
  if (first < 0) first = 0;
  std::string text = fill_template(load_message(id), a, b);
  if (!Checks.report) return true;
  return Checks.report(first, Span(first, last), cls, text, replacement, noPhraseTest);
}

// The first token of the noun phrase that ends at i.
int PhraseStart(int i) {
  // Words that can be a verb are not taken into the phrase. With nothing to take the result is i
  // itself, so a caller that subtracts 1 may get -1.
  int j = i;
  while (j > 0) {
    int t = Ty(j - 1);
    bool part = t == kArticle || t == kPossessivePronoun || t == kPossessiveS || t == kPossessivePlural ||
                is_determiner_word(j - 1) || (t > 0 && (t & (kAdjective | kNounBits)) && !(t & kVerbForms));
    if (!part) break;
    --j;
  }
  return j;
}

bool StartsWith(std::string_view w, std::string_view p) { return w.size() >= p.size() && w.substr(0, p.size()) == p; }
bool Vowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }

}  // namespace

// Returns -1 when no noun phrase starts here. Any other result is the position that settled the
// question, which may be an adjective before the noun, so callers should rely on its sign only.
int noun_phrase_head(int position) {
  for (int j = position; Within(j); ++j) {
    int t = Ty(j);
    std::string_view w = Word(j);
    if (t == kNumber) return j;
    if (t == kOpenBracket || t == kEllipsis3 || t == kEllipsis4 || t == kIgnored || t == kQuote ||
        StartsWith(w, "$") || StartsWith(w, "<"))
      continue;
    bool word = t >= 0 || t == kPossessiveS || t == kPossessivePlural;
    // Tested before the noun bits, so a word that can be a preposition or conjunction ends the
    // search even if it can be a noun too.
    if (!word || (t > 0 && (t & (kPreposition | kConjunction)))) return -1;
    if (t > 0 && (t & kNounBits)) return j;
    if (t > 0 && (t & (kVerb | kToBe))) return t & kVerb && HasBits(j + 1, kPreposition) ? j : -1;
    if (t > 0 && (t & (kAdjective | kAdverb))) {
      // A pure adjective after "the" stands for a noun by itself, as in "the poor".
      if (is_word(j - 1, kFwThe) && t == kAdjective) return j;
      // Each recursive call starts one token further on, so the recursion ends at the sentence's
      // end at the latest.
      if (noun_phrase_head(j + 1) >= 0) return j;
      return -1;
    }
    if (t > 0 && (t & kPronoun)) return is_object_pronoun(j) ? -1 : j;
    return -1;
  }
  return -1;
}

// Gives 1 for a vowel sound, 0 for a consonant sound and -1 when no noun phrase follows or the
// first character is not a letter from a to z. check_article reports -1 as a different problem
// from a wrong "a" or "an".
int vowel_sound(int position) {
  if (noun_phrase_head(position) < 0) return -1;
  int j = position;
  while (Within(j) && (Ty(j) == kOpenBracket || Ty(j) == kQuote)) ++j;
  std::string_view w = Word(j);
  // Goes by the number as spoken: "8", "80" and "8,000" take "an", as do "11", "11,000" and "18",
  // but "110" starts with "one" and gives 0.
  if (Ty(j) == kNumber) return (StartsWith(w, "8") || w == "11" || StartsWith(w, "11,") || w == "18") ? 1 : 0;
  if (!w.empty() && (w[0] == '"' || w[0] == '\'')) w.remove_prefix(1);
  if (w.empty()) return -1;
  char c = w[0];
  if (c < 'a' || c > 'z') return -1;
  bool caps = Sentence.tokens[std::size_t(j)].caseForm == kAllCaps;
  // These are read letter by letter, so the letter's name decides: "FBI" gives 1 ("eff") and "USA"
  // gives 0 ("you"). "NATO" has a vowel second, so it is treated as a word and falls to the
  // consonant case.
  if (w.size() == 1 || w[1] == '"' || w[1] == '\'' || (caps && !Vowel(w[1]))) {
    return std::string_view("aefhilmnorsx").find(c) != std::string_view::npos ? 1 : 0;
  }
  char second = w[1], third = w.size() > 2 ? w[2] : '\0';
  switch (c) {
    case 'h': {
      for (std::string_view silent : {"heir", "honest", "honor", "hour"})
        if (StartsWith(w, silent)) return 1;
      return Preferences.edition == 'A' && StartsWith(w, "honour") ? 1 : 0;
    }
    case 'a':
    case 'i': return 1;
    // "euro" and "ewe" begin with a y sound.
    case 'e': return second == 'u' || second == 'w' ? 0 : 1;
    // "one" and "one-way" begin with a w sound; the fourth letter keeps "onerous" and "oneiric"
    // with the vowels.
    case 'o': return StartsWith(w, "one") && !(w.size() > 3 && (w[3] == 'i' || w[3] == 'r')) ? 0 : 1;
    case 'u':
      // The exceptions run from longer to shorter beginnings. "unanimous" and "unit" must be
      // settled before the general "un" rule, which gives 1 for "uncle"; "unimportant",
      // "uninvited" and "unidentified" are put back with the vowels.
      if (StartsWith(w, "unani")) return 0;
      if (StartsWith(w, "uni")) return StartsWith(w, "unim") || StartsWith(w, "unin") || StartsWith(w, "unid") ? 1 : 0;
      if (second == 'n') return 1;
      if (second == 'k') return 0;
      // One consonant and then a vowel makes the long u of "use" (0); two consonants make the
      // short one of "usher" or "utter" (1).
      if (std::string_view("bdrstv").find(second) != std::string_view::npos) return Vowel(third) ? 0 : 1;
      if (second == 'l') return Vowel(third) && third != 'u' ? 0 : third == 'y' ? 0 : 1;
      return Vowel(second) ? 0 : 1;
    default: return 0;  // a consonant, or y
  }
}

// Looks at most two tokens ahead, so one word may stand between, as in "was quickly taken". The
// passive is counted before the report, whatever the hook answers.
bool check_passive(int a) {
  if (IsModal(Before(a))) return true;
  for (int j = a + 1; j <= a + 2 && Within(j); ++j) {
    if (!HasBits(j, kPastParticiple)) continue;
    ++Checks.passives;
    return Report(6104, a, j, 32, Word(a), Word(j));
  }
  return true;
}

bool check_verb(int a) {
  // In a question the subject may follow the verb, so the leftward search would mislead.
  if (is_question() || Ty(a) == (kPronoun | kVerb)) return true;
  int t = Ty(a);
  if (t > 0 && (t & kToBe)) {
    if (is_word(a, kFwBe)) {
      Subject s = find_subject(a);
      if (s.position >= 0) {
        int before = PhraseStart(s.position) - 1;
        if (!IsModal(before) && !is_word(before, kFwThat)) return Report(6126, s.position, a, 58, Word(s.position));
      }
      return true;
    }
    return check_passive(a);
  }
  // Two finite verbs side by side, as in "went ran". The word before must be purely a verb or a
  // past form, so words with a second reading raise nothing.
  if (OnlyBits(a, kVerb | kPast | kPastParticiple) && a > 0) {
    int before = Before(a);
    if (IsModal(before) || IsModal(a - 1)) return true;
    int p = Ty(a - 1);
    if ((p == kVerb || p == kPast) && (t == kPast || (t == kVerb && is_s_form(a))))
      return Report(6124, a - 1, a, 58, Word(a - 1), Word(a));
  }
  Subject s = find_subject(a);
  if (s.position < 0) return true;
  int before = PhraseStart(s.position) - 1;
  // In "make the dog run" the noun is the object of "make" and "run" is rightly bare. Without this
  // exit "dog" would count as a singular subject and bring message 6101.
  if (s.position == a - 1 &&
      (is_word(before, kFwTo) || IsModal(before) ||
       (!is_s_form(a) && (HasBits(before, kVerb) || is_word(before, kFwOr)))))
    return true;
  // Only a word that is purely a present verb is tested for agreement; past forms and words with
  // several readings pass.
  if (t != kVerb) return true;
  if (s.number == 1 && !is_s_form(a) && !is_modal_word(a)) return Report(6101, s.position, a, 46, Word(s.position), Word(a));
  if ((s.number == 2 || s.number == 3) && is_s_form(a)) {
    if (s.number == 2 && !IsLower(s.position) && !is_word(s.position, kFwI)) return true;
    return Report(s.number == 2 ? 6102 : 6103, s.position, a, 46, Word(s.position), Word(a));
  }
  return true;
}

bool check_preposition(int a) {
  ++Checks.prepositions;
  int end = Sentence.count - 1;
  bool last = a == end - 1 && Ty(end) < -99;
  // A verb before the final preposition, as in "look at", makes it part of the verb and is not
  // reported. At a == 0 there is no word before it for the report to start from.
  if (!last || a == 0 || HasBits(a - 1, kVerbForms)) return true;
  // Settles the token's type as a plain preposition before the hook runs, so the hook and later
  // checks see that reading.
  Sentence.tokens[std::size_t(a)].type = kPreposition;
  return Report(6105, a - 1, end, 53);
}

bool check_adverb(int a) {
  if (a == 0 || !Within(a + 1) || Ty(a + 1) < -99 || is_wh_adverb(a)) return true;
  // "that" and "which" are left out because they can open a clause, where an adverb may follow
  // freely.
  bool determiner = Ty(a - 1) == kArticle || (is_determiner_word(a - 1) && !is_word(a - 1, kFwThat) && !is_word(a - 1, kFwWhich));
  if (determiner && OnlyBits(a + 1, kNounBits)) return Report(6125, a, a + 1, 39, Word(a), Word(a + 1));
  return true;
}

bool check_adjective(int a) {
  if (a == 0 || !IsLower(a) || is_determiner_word(a)) return true;
  int n = a + 1;
  bool verbAfter = HasBits(n, kVerb | kPast | kToBe) || IsModal(n);
  if (verbAfter && !HasBits(a - 1, kVerbForms | kAdjective | kAdverb)) return Report(6106, a, n, 39, Word(a), Word(n));
  return true;
}

// left counts the tokens from a to the sentence's end, a included, so 1 means that nothing follows
// the article. The tests run from the grossest problem to the finest and stop at the first report.
bool check_article(int a, int left) {
  if (left <= 1 || !Within(a + 1) || Ty(a + 1) < -110) return Report(6107, a, a, 49, Word(a), {}, {}, true);
  int n = a + 1;
  // The article said twice is the doubled word's problem, reported once.
  if (Word(n) == Word(a)) return true;
  int nt = Ty(n);
  bool wrong = nt == kInfinitiveTo || is_word(n, kFwTo) || nt == kReflexive || nt == kPossessivePronoun ||
               nt == kIndefinitePossessive || HasBits(n, kPronoun | kPreposition) ||
               (is_determiner_word(n) && !is_word(n, kFwFew) && !is_word(n, kFwMuch) && !is_word(n, kFwAll));
  // "a few", "a much" and "an all" were let through above; "the" and a following "others" are let
  // through here.
  if (wrong && !is_word(a, kFwThe) && !is_word(n, kFwOthers)) return Report(6108, a, n, 49, Word(n), Word(a));
  if (is_word(a, kFwA)) {
    int sound = vowel_sound(n);
    // The replacement text goes to the hook with the report, which covers the article alone.
    if (sound == 1) return Report(6109, a, a, 49, {}, {}, "an");
    if (sound < 0 && Ty(n) != kCloseBracket) return Report(6110, a, n, 49);
  } else if (is_word(a, kFwAn)) {
    int sound = vowel_sound(n);
    if (sound == 0) return Report(6111, a, a, 49, {}, {}, "a");
    if (sound < 0) return Report(6112, a, n, 49);
  } else if (is_word(a, kFwThe) && noun_phrase_head(n) < 0) {
    return Report(6113, a, n, 49);
  }
  return true;
}

bool check_infinitive(int a, int left) {
  int n = a + 1;
  if (left <= 1 || !Within(n) || Ty(n) < -110) return Report(6114, a, n, 41);
  if (AdverbOnly(n)) {
    int w = n;
    while (Within(w) && (AdverbOnly(w) || OnlyBits(w, kConjunction))) ++w;
    // w is the first word after the adverbs and conjunctions, "go" in "to quickly and quietly go".
    // If they run to the sentence's end, Word gives an empty text and the report is clipped to the
    // last token.
    return Report(6115, a, w, 40, Word(w));
  }
  if (!HasBits(n, kVerb) && !is_word(n, kFwBe)) {
    // "to" before an -ing form is taken as a preposition, as in "look forward to running".
    if (HasBits(n, kPresentParticiple)) return true;
    return Report(6116, a, n, 41, Word(n));
  }
  if (is_s_form(n) && Word(n).size() >= 4) return Report(6116, a, n, 41, Word(n));
  return true;
}

bool check_possessive(int a) {
  int n = a + 1;
  // All three messages depend on this class test giving exactly 1. An article after the possessive
  // is then reported only if its preference is on.
  if (!Within(n) || class_test(n, 'h') != 1) return true;
  if (Ty(n) == kArticle) return Preferences.prefs.dictionaries[3] ? Report(6117, a, n, 25) : true;
  if (Ty(n) < -99) return Report(6119, a, n, 48, Word(n), Word(a));
  return Report(6118, a, n, 48, Word(n), Word(a));
}

// Looks for a possessive written without its apostrophe, as in "the dogs tail". A plural that does
// not end in s, such as "children", is passed.
bool check_plural_noun(int a) {
  int n = a + 1;
  if (!OnlyBits(n, kNounBits | kAdjective) || Word(n).starts_with('"')) return true;
  // An adjective after the plural counts only if a noun follows it, as in "the dogs long tail".
  if (Within(n + 1) && Ty(n) == kAdjective && (is_determiner_word(n + 1) || !HasBits(n + 1, kNounBits))) return true;
  if (Word(n).starts_with(',') || is_word(n, kFwAnd) || !Word(a).ends_with('s')) return true;
  bool lower = IsLower(a) && IsLower(n) && a > 0 && (Ty(a - 1) == kArticle || is_determiner_word(a - 1));
  bool capitalAfterLower = IsLower(a) && Within(n) && Sentence.tokens[std::size_t(n)].caseForm == kCapitalised;
  if (lower || capitalAfterLower) return Report(6120, a, n, 48, Word(a));
  return true;
}

bool check_pronoun(int a) {
  if (is_word(a, kFwWhich) || is_word(a, kFwThat)) return true;
  int t = Ty(a), n = a + 1;
  if (t == kPronoun) {
    if (is_object_pronoun(a) || is_question()) return true;
    if (!OnlyBits(n, kNounBits | kAdjective)) return true;
    // After an earlier verb the pronoun may be its object, as in "gave you books", so only a
    // pronoun with no verb before it is reported.
    for (int j = 0; j < a; ++j)
      if (HasBits(j, kVerb | kPast | kToBe)) return true;
    return Report(6121, a, n, 52, Word(n), Word(a));
  }
  if (t <= 0 || !(t & kPronoun) || (t & ~0x063A)) return true;
  int length = class_test(n, 'N');
  // The second class test is a fallback for a negative result only; a 0 from the first goes
  // straight to the exit below. A positive result counts tokens from n, so the phrase ends at n +
  // length - 1.
  if (length < 0) length = class_test(n, 's');
  if (length <= 0) return true;
  if ((t & kVerb) && (t == (kPronoun | kVerb) || !HasBits(n, kNounBits))) return true;
  if (HasBits(a - 1, kVerb | kPast | kToBe)) return true;
  if (OnlyBits(a - 1, kPreposition))
    return Preferences.prefs.options[kOptMoreFalse] ? Report(6123, a - 1, n + length - 1, 52) : true;
  return Report(6122, a, n + length - 1, 48);
}

bool check_modal_use(int a) {
  if (is_question()) return true;
  int w = After(a);
  if (HasBits(w, kVerbForms)) {
    // "be" and "have" after a modal are judged by the next verb: "may be went" gives 6204 and "may
    // have go" gives 6205. "may be happy" passes, as no verb form follows.
    if (is_word(w, kFwBe) || is_word(w, kFwHave)) {
      int x = After(w);
      if (!HasBits(x, kVerbForms)) return true;
      if (is_word(w, kFwBe) && !HasBits(x, kParticiples)) return Report(6204, a, x, 46, Word(a), Word(x));
      if (is_word(w, kFwHave) && !HasBits(x, kPastParticiple)) return Report(6205, a, x, 46, Word(a), Word(x));
      return true;
    }
    int own = Ty(a);
    if (own > 0 && (own & ~0x0430) == 0) {
      if (HasBits(w, kVerb | kPastParticiple) && !is_singular_verb(w)) return true;
      return Report(6202, a, w, 46, Word(a), Word(w));
    }
    if (is_word(a, kFwBest) && !OnlyBits(w, kVerb | kPast)) return true;
    if (HasBits(w, kVerb) || is_word(w, kFwBe)) {
      bool sForm = is_s_form(w) && Word(w).size() >= 4;
      return sForm ? Report(6203, a, w, 46, Word(a), Word(w)) : true;
    }
    return Report(6203, a, w, 46, Word(a), Word(w));
  }
  // Catches "could of" written for "could have".
  if (is_word(w, kFwOf)) return Report(6201, a, w, 37, Word(a));
  return true;
}

// At most one check runs for a token. Whole types are matched first, then the bit tests in a fixed
// order, so a word that can be both noun and verb goes to check_verb. A false result can come only
// from the report hook.
bool run_grammar_checks(int a, int left) {
  int t = Ty(a);
  if (t == kModal || t == kModal2 || t == (kPronoun | kVerb) || t == (kPronoun | kPast | kPastParticiple))
    return check_modal_use(a);
  switch (t) {
    case kArticle: return check_article(a, left);
    case kInfinitiveTo: return check_infinitive(a, left);
    case kPossessiveS:
    case kPossessivePlural: return check_possessive(a);
    case kAdverb: return check_adverb(a);
    case kAdjective: return check_adjective(a);
    case kPlural: return check_plural_noun(a);
    default: break;
  }
  if (t > 0 && (t & kVerbForms)) return check_verb(a);
  if (t > 0 && (t & kPreposition)) return check_preposition(a);
  if (t > 0 && (t & kPronoun)) return check_pronoun(a);
  return true;
}
