// The word-class tests that rule patterns name with "@#" and a letter:
// context assertions about the tokens before, matchers of noun phrases and
// of the rest of a statement, agreement tests through the subject finder,
// and the two tests that retype tokens. A token before the first or past
// the end marker is absent: a test that needs it fails.
#include <string_view>

#include "grules.h"
#include "ruledict.h"

namespace {

constexpr int kNounBits = kNoun | kPlural;
constexpr int kParticiples = kPastParticiple | kPresentParticiple;

bool In(int i) { return i >= 0 && i < Sentence.count; }
// Returns kEndOfTokens for the index just past the last token and 0 for one further out, so the
// tests below may look at i - 3 or i + 1 without checking the range. kFound is stripped from
// bit-set types so that comparisons such as T(i) == kNoun still hold. Negative types are codes,
// not bit sets, and pass unchanged.
int T(int i) {
  if (i == Sentence.count) return kEndOfTokens;
  if (!In(i)) return 0;
  int t = Sentence.tokens[std::size_t(i)].type;
  return t >= 0 ? t & ~kFound : t;
}
// The sign is tested first because the bits of a negative code would overlap almost any mask. A
// token typed both noun and verb passes Has(i, kNoun) but fails Only(i, kNoun).
bool Has(int i, int mask) { return T(i) > 0 && (T(i) & mask) != 0; }
bool Only(int i, int mask) { return T(i) > 0 && (T(i) & ~mask) == 0; }
std::string_view Text(int i) { return In(i) ? std::string_view(Sentence.text_of(i)) : std::string_view(); }
int Mark(int i) { return In(i) ? Sentence.tokens[std::size_t(i)].mark : 0; }
// Replaces the whole type, so readings the caller does not pass in are lost. An index outside the
// sentence is ignored.
void Set(int i, int type) {
  if (In(i)) Sentence.tokens[std::size_t(i)].type = std::int16_t(type);
}
bool IsArticleOrDeterminer(int i) { return T(i) == kArticle || is_determiner_word(i); }
bool IsPossessive(int i) {
  int t = T(i);
  return t == kPossessiveS || t == kPossessivePlural || t == kPossessivePronoun || t == kIndefinitePossessive;
}
bool IsModalKind(int i) { return T(i) == kModal || T(i) == kModal2; }
bool IsVerbForm(int i) { return Has(i, kVerb | kPast | kToBe); }
bool IsPunctuation(int i) { return In(i) && T(i) < -99 && T(i) != kNumber; }

// Tokens from i to the end of the sentence (the end marker not counted).
int Rest(int i) { return Sentence.count > i ? Sentence.count - i : 0; }

// A noun phrase at i: adverbs, adjectives, then nouns and adjectives; its
// length when it ends as `plural` asks, else -1.
int NounPhrase(int i, bool plural) {
  int j = i;
  while (In(j) && Only(j, kAdverb)) ++j;
  // Follows nouns and adjectives alike, so adjectives with no noun after them still form a phrase,
  // while adverbs alone leave it at -1 and fail.
  int last = -1;
  for (; In(j); ++j) {
    if (plural && is_word(j, kFwFew)) break;
    // A word that could also be a verb, pronoun, preposition or conjunction ends the phrase. What
    // was gathered before it is still judged below.
    if (Has(j, kNounBits | kAdjective) && !Has(j, kVerb | kPast | kPronoun | kPreposition | kConjunction)) {
      last = j;
      continue;
    }
    break;
  }
  if (last < 0) return -1;
  // The plural bit decides; a final "s" counts as plural only for a word without the singular noun
  // bit.
  bool endsPlural = Has(last, kPlural) || (Text(last).ends_with('s') && !Has(last, kNoun));
  if (plural != endsPlural) return -1;
  // A singular noun ending in "s" without the plural bit is refused here, and the check above
  // refuses it for a plural phrase, so neither kind accepts it.
  if (!plural && Text(last).ends_with('s')) return -1;
  // Skipped adverbs count towards the length: an adverb at 4, an adjective at 5 and a noun at 6
  // give 6 - 4 + 1 = 3.
  return last - i + 1;
}

// Narrows NounPhrase to a phrase that stands alone: no conjunction before it, and after it none
// but "and". Even "and" is refused when a noun or a quote follows, since the two parts could then
// form a compound.
int SingularPhrase(int i) {
  if (Has(i - 1, kConjunction)) return -1;
  int n = NounPhrase(i, false);
  if (n < 0) return -1;
  int after = i + n;
  if (Has(after, kConjunction) && !is_word(after, kFwAnd)) return -1;
  if (is_word(after, kFwAnd) && (Has(after + 1, kNounBits) || T(after + 1) == kQuote)) return -1;
  return n;
}

bool Question() { return is_question(); }

// Succeeds with 0, taking no token. Besides looking for a preposition at i or two back, it passes
// an existing mark across "and" or "or", which changes what later tests read through Mark.
int PrepositionalPhrase(int i) {
  int prev = i - 1, two = i - 2;
  bool prepOnly2 = Only(two, kPreposition) && !is_temporal_word(two);
  bool tokenPrep = Only(i, kPreposition) && !is_temporal_word(i) && !is_clause_separator(T(prev));
  if (prepOnly2 || tokenPrep) return 0;
  // With a marked noun at 4 and "or" at 5, the mark is copied to 5 and 6, so the second noun is
  // treated like the first.
  if ((is_word(prev, kFwAnd) || is_word(prev, kFwOr)) && Has(two, kNounBits) && Mark(two)) {
    Sentence.tokens[std::size_t(prev)].mark = std::uint8_t(Mark(two));
    if (In(i)) Sentence.tokens[std::size_t(i)].mark = std::uint8_t(Mark(two));
    return 0;
  }
  return -1;
}

}  // namespace

bool is_clause_separator(int type) { return (type > 0 && (type & kConjunction)) || (type < -99 && type != kNumber); }

// Scans forward until a token settles the question. Adverbs, "and", "or" and possessive endings
// are passed over, a noun, pronoun, adjective or number says yes, and running out of tokens says
// no.
bool starts_noun_phrase_here(int i) {
  for (int j = i; In(j); ++j) {
    int t = T(j);
    if (t == kNumber) return true;
    if (t < 0) {
      // These codes open a phrase only as its first token; met later in the scan they end it with
      // false.
      if (j == i && (t == kReflexive || t == kPossessivePronoun || t == kIndefinitePossessive || t == kArticle)) return true;
      if (t == kPossessiveS || t == kPossessivePlural) continue;
      return false;
    }
    if (is_word(j, kFwAnd) || is_word(j, kFwOr)) continue;
    if (t & (kNounBits | kPronoun)) return true;
    if (t & (kAdjective | kAdverb)) {
      if (t & kAdjective) return true;
      continue;
    }
    return false;
  }
  return false;
}

// Starts after i and steps over modals and pure adverbs, so for i at "they" in "they will probably
// go" it reaches "go".
bool verb_follows(int i) {
  for (int j = i + 1; In(j); ++j) {
    if (IsVerbForm(j)) return true;
    if (IsModalKind(j) || Only(j, kAdverb) || T(j) == kSAdverb) continue;
    return false;
  }
  return false;
}

bool is_temporal_word(int i) {
  return is_word(i, kFwUntil) || is_word(i, kFwSince) || is_word(i, kFwNext) || is_word(i, kFwBefore) ||
         is_word(i, kFwLike);
}

bool is_bad_after_possessive(int i) {
  int t = T(i);
  if (t > 0 && (t & kPronoun)) return true;
  if (t == kArticle || t == kReflexive || t == kPossessivePronoun || t == kIndefinitePossessive) return true;
  if (is_determiner_word(i) && starts_noun_phrase_here(i + 1)) return true;
  // An adjective or adverb with no noun reading is bad when no noun phrase continues after it;
  // "own" is exempt.
  if (t > 0 && (t & (kAdjective | kAdverb)) && !(t & kNounBits) && !starts_noun_phrase_here(i + 1) &&
      !is_word(i, kFwOwn))
    return true;
  return false;
}

// Tests the rule class at token i, the next one to match. -1 means failure; any other result is
// the number of tokens taken, so 0 is a successful assertion about the context. An unknown letter
// fails. Some letters write types or marks, so a call is not always free of side effects.
int class_test(int i, char letter) {
  int prev = i - 1, two = i - 2, three = i - 3;
  bool falseProblems = Preferences.prefs.options[kOptMoreFalse] != 0;
  switch (letter) {
    case '%': return prev == 0 || (In(two) && is_clause_separator(T(two))) ? 0 : -1;
    case '.': return T(i) == kEndPunct || T(i) == kEndBeforeQuote || T(i) == kEndTwoBlanks ? 1 : -1;
    case '/': return prev == 0 ? 0 : -1;
    // At the end of the sentence Rest gives 0, which still counts as a match.
    case '?': return Question() ? -1 : Rest(i);
    case 'A': {
      if (Question() || !In(prev)) return -1;
      Subject s = find_subject(prev);
      if (s.number != 1 || Text(s.position) == "there") return -1;
      // Lets forms such as "was" stand after "if" or "suppose" directly before the subject.
      if (Text(prev).starts_with('w') && (is_word(s.position - 1, kFwIf) || is_word(s.position - 1, kFwSuppose)))
        return -1;
      return 0;
    }
    case 'C': return In(prev) && Sentence.tokens[std::size_t(prev)].caseForm == kAllCaps ? 0 : -1;
    case 'F':
      if (!In(two) || IsArticleOrDeterminer(two)) return -1;
      return T(i) == kNoun || is_object_pronoun(i) || IsVerbForm(two) ? 0 : -1;
    case 'N': return SingularPhrase(i);
    case 'O': return is_word(i, kFwOf) ? -1 : 0;
    case 'P': return PrepositionalPhrase(i);
    case 'T': {
      if (Has(i, kAdjective | kAdverb) || is_clause_separator(T(i))) return -1;
      // Without a token two places back there is no context to object to, so the test passes.
      if (i < 2) return 0;
      if (!Has(i, kParticiples)) {
        int t2 = T(two);
        bool noWordBits = t2 > 0 && !(t2 & (kNounBits | kPronoun | kAdjective));
        if (IsPunctuation(two) || IsVerbForm(two) || noWordBits || !verb_follows(i)) return 0;
        if (t2 < 0 && t2 != kPossessivePronoun && t2 != kIndefinitePossessive && !IsPunctuation(two)) return 0;
        // Reached when a verb follows and the token two back is a noun, pronoun, adjective or
        // possessive pronoun with no verb reading.
        return -1;
      }
      return !Has(two, kVerb | kToBe | kAdverb) || Has(i + 1, kNounBits | kPronoun | kAdjective) ? 0 : -1;
    }
    case 'U': {
      if (!Has(i, kAdjective | kAdverb)) return -1;
      int n = i + 1;
      // Must precede the general check: after a form of "to be", an adjective with no noun next
      // passes whatever else follows.
      if (Has(prev, kToBe) && !Has(n, kNounBits)) return 0;
      bool follows = starts_noun_phrase_here(n) || IsVerbForm(n) || is_wh_adverb(n) || Has(n, kConjunction);
      return follows ? -1 : 0;
    }
    case 'W':
      if (Question() || Mark(prev) || Mark(two)) return -1;
      return IsVerbForm(i) && !is_modal_word(i) ? 0 : -1;
    case 'Y': return i == 2 || Has(three, kNounBits | kPronoun | kAdjective) ? 0 : -1;
    case 'a': {
      for (int j = 0; j < prev; ++j)
        if (is_word(j, kFwI) || Text(j).starts_with("i'")) return -1;
      // In a question the subject may come after the verb, so the tokens from i on are searched as
      // well.
      if (Question())
        for (int j = i; In(j); ++j)
          if (is_word(j, kFwI) || Text(j).starts_with("i'")) return -1;
      return 0;
    }
    case 'b': {
      if (Question() || !In(prev)) return -1;
      Subject s = find_subject(prev);
      if (s.number != 2) return -1;
      // "I" can come back from find_subject with number 2, so "was" and "wasn't" are excused for
      // it here.
      if (is_word(s.position, kFwI) && (is_word(prev, kFwWas) || is_word(prev, kFwWasnt))) return -1;
      return 0;
    }
    case 'c':
      if (!In(two) || Mark(i) != Mark(two) || is_word(prev, kFwWhich) || is_word(prev, kFwThat)) return -1;
      return starts_noun_phrase_here(i) ? 1 : -1;
    case 'f':
      if (is_word(i, kFwTo) || T(i) == kInfinitiveTo || T(i) == (kPronoun | kVerb)) return 0;
      if (IsVerbForm(i) && is_determiner_word(two)) return 0;
      if (falseProblems && (IsModalKind(i) || IsVerbForm(i))) return 0;
      if (T(two) == kArticle || is_word(two, kFwTo) || IsModalKind(two)) return 0;
      if (Has(two, kPreposition) && (is_word(two, kFwTo) || !(Has(three, kVerb | kNounBits)))) return 0;
      return -1;
    case 'h': return is_bad_after_possessive(i) ? 1 : -1;
    case 'i':
      if (Only(i, kAdverb) && is_word(prev, kFwYours)) return -1;
      if (Has(i, kNounBits | kAdjective)) return 1;
      return is_bad_after_possessive(i) ? 1 : -1;
    case 'l': {
      if (is_clause_separator(T(i))) return -1;
      for (FunctionWord w : {kFwBefore, kFwDespite, kFwFor, kFwSince, kFwUntil, kFwTo})
        if (is_word(i, w)) return -1;
      return 0;
    }
    case 'n': {
      if (Only(prev, kAdverb)) return -1;
      if (T(two) == kArticle || is_determiner_word(two) || IsPossessive(two)) return -1;
      return SingularPhrase(i);
    }
    case 'o':
      if (In(two) && ((Text(two) == "us" && Sentence.tokens[std::size_t(two)].caseForm == kAllCaps) || Mark(two)))
        return -1;
      if (T(prev) == kPast) return 0;
      return !Question() && !IsVerbForm(three) ? 0 : -1;
    case 'p':
      // The end of the sentence is reported as one token taken, although no word stands there.
      if (i >= Sentence.count || T(i) == kEndOfTokens) return 1;
      if (Has(i, kPresentParticiple | kAdverb)) {
        if (Has(two, kVerb | kPreposition)) return -1;
        if (falseProblems && Has(i, kAdverb) && Has(i + 1, kNounBits)) return -1;
        return 1;
      }
      return is_bad_after_possessive(i) ? 1 : -1;
    case 'q':
      if (Question()) return -1;
      if (!((IsVerbForm(i) && T(i) != (kPronoun | kVerb)) || IsModalKind(i))) return -1;
      if (Has(i, kParticiples) && is_word(prev, kFwWhen)) return -1;
      return Rest(i);
    // Works by its side effect and fails in every case, so its rule never matches. The new types
    // stay in the sentence for later tests: a token typed noun and adverb keeps only adverb, and
    // the one before it becomes an adverb.
    case 'r':
      if (Has(i, kPreposition | kAdverb)) {
        Set(i, T(i) & (kPreposition | kAdverb));
        Set(prev, kAdverb);
      }
      return -1;
    case 's': return NounPhrase(i, true);
    case 't':
      if (Has(i, kNounBits | kAdjective) || T(i) == kPossessivePronoun || T(i) == kIndefinitePossessive) return 1;
      if (is_word(i, kFwA) || is_word(i, kFwAn)) return !Question() || !IsVerbForm(two) ? 1 : -1;
      if (falseProblems && Has(i, kPresentParticiple) && Has(i + 1, kPronoun | kConjunction | kAdjective | kAdverb))
        return 1;
      return -1;
    case 'u':
      if (Has(prev, kParticiples) && !Has(prev, kVerb)) return -1;
      if (is_word(two, kFwTo) || (Has(two, kPronoun) && !is_object_pronoun(two))) return -1;
      if (Has(i, kVerb | kToBe)) return 1;
      if (Has(two, kAdjective) || T(two) == kArticle || IsPossessive(two) || is_determiner_word(two) ||
          Has(two, kPreposition))
        return 1;
      return -1;
    case 'v': {
      // Comes before the call to 'u', which refuses this same participle case and so could not
      // tell it apart.
      if (Has(prev, kParticiples) && !Has(prev, kVerb)) return 1;
      // Whatever 'u' accepts is refused here, so the two classes cannot both match at one place; a
      // change to 'u' also changes this test.
      if (class_test(i, 'u') >= 0) return -1;
      if (T(i) == kArticle || is_determiner_word(i)) return 1;
      bool sForm = is_s_form(prev);
      if (is_word(two, kFwTo) && !sForm) return 1;
      if (T(two) == kNoun && sForm) return 1;
      if (T(two) == kPlural && !sForm) return 1;
      return -1;
    }
    case 'w':
      if (Has(i, kNounBits | kPronoun) && Has(two, kNounBits | kPronoun) && IsVerbForm(i + 1)) return 1;
      return PrepositionalPhrase(i);
    case 'z': {
      // Done before the checks below, so the previous token stays a pronoun even when the test
      // then fails.
      if (!(Has(prev, kAdjective) && Has(i, kNounBits))) Set(prev, kPronoun);
      int t2 = T(two);
      if (Has(two, kPreposition) || t2 == kOpenBracket || t2 == kComma) return -1;
      if (In(two) && Has(two, kNounBits) && Text(two).ends_with(',')) return -1;
      return 0;
    }
    default: return -1;
  }
}
