// The part-of-speech parser: narrows the word types of a sentence by the
// neighbouring tokens and the function words, marks its prepositional,
// participial and infinitive phrases, and finds its subject and main verb.
// Every walk to a neighbour stays within the sentence and its end marker.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "grules.h"
#include "ruledict.h"

// Narrows the possible parts of speech of every word in the current Sentence, rewriting the token
// types in place, then picks a subject and a main verb. parse_sentence drives it: a first pass
// gives unknown words a reading and notes the first verb and clause boundary, the main pass runs
// ResolveToken and MarkPhrase on each token from left to right, and FinalPass chooses among the
// tokens left unmarked. A positive type is a set of readings, a negative one a single kind
// compared whole, and 0 an unknown word. Parse is shared by the passes, and its mainVerb is
// provisional until FinalPass sets it anew.
ParseState Parse;
void reset_parse() { Parse = ParseState{}; }

namespace {

constexpr int kVerbForms = kVerb | kPast | kPastParticiple | kPresentParticiple | kToBe;
constexpr int kNounBits = kNoun | kPlural;
constexpr int kParticiples = kPastParticiple | kPresentParticiple;

int Count() { return Sentence.count; }
bool In(int i) { return i >= 0 && i < Count(); }
// kFound is stripped from non-negative types alone, since clearing a bit in a negative kind would
// turn it into another value. The position just past the last token reads as kEndOfTokens, others
// outside as 0.
int T(int i) { return In(i) ? Sentence.tokens[std::size_t(i)].type & ~(Sentence.tokens[std::size_t(i)].type >= 0 ? kFound : 0) : i == Count() ? kEndOfTokens : 0; }
// Writes outside the sentence are ignored, so rules may set a neighbour without testing that it
// exists.
void Set(int i, int type) {
  if (In(i)) Sentence.tokens[std::size_t(i)].type = std::int16_t(type);
}
// True when at least one reading of the mask is possible; unknown words and negative kinds fail.
bool Has(int i, int mask) { int t = T(i); return t > 0 && (t & mask) != 0; }
// True when no reading outside the mask is possible; the word need not have all those in it.
bool Only(int i, int mask) { int t = T(i); return t > 0 && (t & ~mask) == 0; }
bool Lower(int i) { return In(i) && Sentence.tokens[std::size_t(i)].caseForm == kLower; }
std::string_view Text(int i) { return In(i) ? std::string_view(Sentence.text_of(i)) : std::string_view(); }
bool IsAdverbOnly(int i) { return T(i) == kAdverb || T(i) == kSAdverb; }
int Mark(int i) { return In(i) ? Sentence.tokens[std::size_t(i)].mark : 0; }
void SetMark(int i, int m) {
  if (In(i)) Sentence.tokens[std::size_t(i)].mark = std::uint8_t(m);
}

// The next token over adverbs, the previous one likewise.
int NextOverAdverbs(int i) {
  // May return the position after the last token, which the helpers above accept.
  int j = i + 1;
  while (In(j) && IsAdverbOnly(j)) ++j;
  return j;
}
int PreviousOverAdverbs(int i) {
  // May return -1 when nothing but adverbs precede.
  int j = i - 1;
  while (In(j) && IsAdverbOnly(j)) --j;
  return j;
}
bool IsModalKind(int i) { return T(i) == kModal || T(i) == kModal2; }
// An adjective reading counts on the noun side too, so an adjective-and-verb word passes.
bool IsNounOrVerb(int i) { return Has(i, kNounBits | kAdjective) && Has(i, kVerb); }
// Drops the other readings if a noun one exists, else returns the type unchanged: noun-and-verb
// becomes noun, a plain verb stays a verb. VerbReading mirrors this.
int NounReading(int i) { int t = T(i); return t > 0 && (t & kNounBits) ? t & (kNounBits | kAbbreviation) : t; }
int VerbReading(int i) { int t = T(i); return t > 0 && (t & kVerbForms) ? t & kVerbForms : t; }
// True for "works", false for "pass", whose double s is no ending.
bool EndsInSingleS(int i) {
  std::string_view w = Text(i);
  return w.size() >= 2 && w.back() == 's' && w[w.size() - 2] != 's';
}

struct Parser {
  int result = 1;
  int phrase = 0;       // the open phrase's number, 0 none
  // Starts above zero because a mark of 0 means the token is in no phrase.
  int nextPhrase = '0';
  // Whether the open phrase is still waiting for its verb.
  bool infinitive = false;
};

bool IsToPreposition(int i) { return is_word(i, kFwTo) && T(i) >= 0; }

int FirstWordType(int i) {
  int t = T(i);
  int n = i + 1;
  // A word that can open an object or complement after this one speaks for a verb, as in "Read the
  // manual". An -s form is held back from this first test, though not from the determiner-word
  // test below.
  bool nextDecides = is_determiner_kind(n) || Has(n, kPronoun) || Has(n, kPreposition) || T(n) == kAdjective;
  if ((nextDecides && !is_singular_verb(i)) ||
      (is_determiner_word(n) && !is_word(n, kFwWhich) && !is_word(n, kFwThat)))
    return t > 0 && (t & kVerbForms) ? t & kVerbForms : kVerb;
  return t > 0 && (t & kNounBits) ? t & kNounBits : t == 0 ? noun_type(i) : t;
}

// Settles the words around a determiner at i: the one before it becomes a verb if it can, and
// those after it are read as adjectives up to the head noun.
void ResolveAfterDeterminer(int i) {
  int before = i - 1;
  if (In(before) && Has(before, kVerb | kPast) && T(before) > 0) {
    int v = VerbReading(before);
    // Before a determiner a form like "opened" is the past tense, not the participle.
    if (v & kPast) v &= ~kPastParticiple;
    Set(before, v);
    if (IsToPreposition(before - 1) && (v & kVerb)) {
      Set(before - 1, kInfinitiveTo);
      Set(before, kVerb);
    }
  }
  // Stops at the head noun, or at the first token that cannot belong to the noun phrase, such as
  // punctuation, a preposition or a pronoun.
  for (int j = i + 1; In(j); ++j) {
    int t = T(j);
    if (t <= 0) break;
    if (t & (kConjunction | kPreposition) || (t & kPronoun)) break;
    if (t == kAdverb && In(j + 1) && Has(j + 1, kAdjective | kParticiples)) {
      continue;
    }
    if (t & kNounBits) {
      // A word that can be noun or adjective is a modifier when another noun or adjective follows,
      // and the walk goes on. If the follower could also be a verb, this word is taken as the head
      // instead.
      if (In(j + 1) && Has(j + 1, kNounBits | kAdjective) && (t & kAdjective) && !(T(j + 1) & kVerb)) {
        Set(j, kAdjective);
        continue;
      }
      Set(j, noun_type(j));
      // After a head, a noun-and-verb word before a determiner reads as a verb.
      int n = j + 1;
      if (IsNounOrVerb(n) && (is_modal_word(n) || is_determiner_kind(n + 1) ||
                              (is_determiner_word(n + 1) && !is_word(n + 1, kFwWhich) && !is_word(n + 1, kFwThat))))
        Set(n, VerbReading(n));
      break;
    }
    if (t & kPresentParticiple) {
      // After an adverb the participle is plainly an adjective; otherwise both readings stay,
      // since it may itself be the head.
      Set(j, j > 0 && T(j - 1) == kAdverb ? kAdjective : kNoun | kAdjective);
      continue;
    }
    if (t & kAdjective) {
      Set(j, kAdjective);
      continue;
    }
    break;
  }
}

// Whether i is the sentence's first word: only marks, numbers and
// brackets before it ("1.4. \"Covered Software\" means").
bool IsFirstWord(int i) {
  for (int j = 0; j < i; ++j)
    if (T(j) >= -99) return false;
  return true;
}

// Must see token i after ResolveToken has narrowed it. Marks hide a token from SubjectBefore,
// VerbBetween and FinalPass, so a noun inside a phrase is not mistaken for the subject.
void MarkPhrase(Parser& p, int i) {
  if (!In(i)) return;
  int t = T(i);
  bool prepositionOnly = t > 0 && (t & kPreposition) && !(t & kVerbForms);
  // "to" opens no prepositional phrase; when read purely as a preposition it falls through and
  // closes the open one.
  if (prepositionOnly && !is_word(i, kFwTo)) {
    p.phrase = p.nextPhrase++;
    SetMark(i, p.phrase);
    p.infinitive = false;
    return;
  }
  if (t == kInfinitiveTo || IsModalKind(i)) {
    p.phrase = p.nextPhrase++;
    p.infinitive = true;
    // A modal opens the phrase but stays unmarked itself. The verb right after it does get the
    // mark, and so is no candidate for main verb.
    if (t == kInfinitiveTo) SetMark(i, p.phrase);
    return;
  }
  if (p.phrase && p.infinitive && t > 0 && (t & (kVerb | kToBe))) {
    SetMark(i, p.phrase);
    p.phrase = 0;
    p.infinitive = false;
    return;
  }
  // A participle outside a phrase starts one of its own, as "marked" in "files marked by hand". As
  // the sentence's first word it starts none.
  if (!p.phrase && t > 0 && (t & kParticiples) && !(t & (kVerb | kToBe)) && !IsFirstWord(i)) {
    p.phrase = p.nextPhrase++;
    SetMark(i, p.phrase);
    return;
  }
  // A possible verb ends the phrase, because it may be the verb of the sentence.
  bool continues = t > 0 && (t & (kNounBits | kAdjective | kAdverb | kParticiples)) && !(t & kVerb);
  if (p.phrase && !p.infinitive && (continues || is_determiner_kind(i) || t == kNumber)) {
    SetMark(i, p.phrase);
    return;
  }
  p.phrase = 0;
  p.infinitive = false;
}

bool IsAdverbOnlyToken(int i) { return IsAdverbOnly(i); }

// Only words of a noun phrase between i and the verb.
bool NounPhraseBetween(int i, int verb) {
  for (int j = i + 1; j < verb; ++j)
    if (!(Has(j, kNounBits | kAdjective) || is_determiner_kind(j) || is_determiner_word(j) || IsAdverbOnly(j)))
      return false;
  return true;
}

// The nearest noun or pronoun before i outside a phrase: the subject so far.
int SubjectBefore(int i) {
  for (int j = i - 1; j >= 0; --j) {
    // In "the list of files", "files" carries the mark of "of", so the walk goes back to "list".
    if (Mark(j)) continue;
    if (Has(j, kNounBits | kPronoun) && !Has(j, kVerb | kPreposition)) return j;
  }
  return -1;
}

bool VerbBetween(int from, int to) {
  for (int j = from + 1; j < to; ++j)
    if (!Mark(j) && (Only(j, kVerbForms) || IsModalKind(j))) return true;
  return false;
}

// The rules run in order and the first that returns decides. Tokens before i are already narrowed,
// those after it mostly still have all their readings, and a rule may rewrite either neighbour as
// well as i.
void ResolveToken(Parser& p, int i) {
  (void)p;
  int t = T(i);
  int n = i + 1;
  if (t < 0) {
    if (t == kComma && Has(n, kConjunction)) Set(n, kConjunction);
    // After a number the word is counted, not acting: "3 works" loses the verb reading.
    if (t == kNumber && Has(n, kNounBits)) Set(n, T(n) & ~(kVerb | kPast));
    if (is_determiner_kind(i)) ResolveAfterDeterminer(i);
    if (IsModalKind(i)) {
      // The word before a modal is its subject, so it gives up its verb reading; the word after,
      // past adverbs, keeps the readings that can follow a modal.
      int before = i - 1;
      if (IsNounOrVerb(before)) Set(before, NounReading(before));
      else if (Has(before, kPronoun)) Set(before, kPronoun);
      int w = NextOverAdverbs(i);
      if (Has(w, kVerb | kAdverb | kToBe)) Set(w, T(w) & (kVerb | kAdverb | kPreposition | kToBe));
      else if (Has(w, kPreposition)) Set(w, kPreposition);
    }
    return;
  }
  if (t == (kPronoun | kVerb) || t == (kPronoun | kPast) || t == (kPronoun | kPast | kPastParticiple) ||
      t == (kPronoun | kToBe)) {
    // Pronoun contractions: the verb after one keeps its verb readings.
    int w = NextOverAdverbs(i);
    if (!is_word(i, kFwItsContraction) && Has(w, kVerb | kPastParticiple)) Set(w, T(w) & (kVerb | kPastParticiple));
    return;
  }
  if (is_modal_word(i)) {
    int w = NextOverAdverbs(i);
    // Behind a determiner a modal word is a noun and must not be turned into a modal.
    if (is_determiner_kind(i - 1)) {
      Set(i, NounReading(i));
      return;
    }
    bool verbAfter = (Has(w, kVerb | kToBe) && !is_singular_verb(w)) || Has(w, kAdjective | kAdverb | kPronoun | kPreposition);
    if (verbAfter || is_wh_adverb(i - 1)) {
      Set(i, Text(i).ends_with('\'') ? kModal2 : kModal);
      // An infinitive cannot begin with a modal, so the "to" goes back to being a preposition.
      if (IsToPreposition(i - 1)) Set(i - 1, kPreposition);
    }
    return;
  }
  switch (t) {
    case kNoun:
    case kPlural: {
      // Not for a noun that is an object (after a verb, or joined to a
      // plural noun: "prepare derivative works", "copies and derivative
      // works"), nor before a capitalised word ("Derivative Works").
      int before = i - 1;
      bool object = Has(before, kVerb | kPast) ||
                    ((is_word(before, kFwAnd) || is_word(before, kFwOr)) && T(before - 1) == kPlural);
      int w = NextOverAdverbs(i);
      int form = In(w) ? Sentence.tokens[std::size_t(w)].caseForm : 0;
      if (object || form == kCapitalised || form == kAllCaps) return;
      // Number agreement picks the verb: "program" with "works", or "programs" with "work". The
      // same ending on both words matches neither pair and is left for later rules.
      if ((t == kNoun && T(w) == (kPlural | kVerb)) || (t == kPlural && T(w) == (kNoun | kVerb))) Set(w, kVerb);
      if (t == kPlural && Lower(i) && T(n) == (kNoun | kVerb)) Set(n, kVerb);
      return;
    }
    case kVerb:
    case kPast:
      // A form of "have" leaves a following past participle no finite reading.
      if (is_have_form(i)) {
        int w = NextOverAdverbs(i);
        if (Has(w, kPastParticiple)) Set(w, T(w) & (kPastParticiple | kToBe));
      }
      return;
    case kPast | kPastParticiple:
      if (is_have_form(i)) {
        Set(i, kPast);
        int w = NextOverAdverbs(i);
        if (Has(w, kPastParticiple)) Set(w, kPastParticiple);
      } else if (is_have_form(PreviousOverAdverbs(i))) {
        Set(i, kPastParticiple);
      } else if (Has(i - 1, kNounBits | kPronoun)) {
        // The first such form after a noun or pronoun is taken as the past tense and noted as main
        // verb; a later one is then read as a participle. The note also steers the noun-and-verb
        // rules below.
        Set(i, Parse.mainVerb < 0 ? kPast : kPastParticiple);
        if (Parse.mainVerb < 0) Parse.mainVerb = i;
      }
      return;
    case kPresentParticiple:
    case kPresentParticiple | kNoun:
      // A plain participle gains a noun reading beside its own, while participle-and-noun shrinks
      // to noun, since NounReading changes just types that hold a noun bit.
      if ((is_determiner_word(i - 1) && Has(i - 1, kAdjective | kAdverb)) || is_word(n, kFwOf)) Set(i, NounReading(i) | kNoun);
      return;
    case kToBe:
    case kToBe | kNoun:
    case kToBe | kPlural:
    case kToBe | kPastParticiple:
    case kToBe | kPresentParticiple:
    case kToBe | kPronoun: {
      int w = NextOverAdverbs(i);
      // After a form of "be" the past tense is ruled out: "was opened" keeps the past participle
      // alone.
      if (Has(w, kParticiples)) Set(w, T(w) & (kParticiples | (T(w) & kPast ? kPast : 0)) & ~kPast);
      else if (Has(w, kNounBits | kAdjective) && Has(w, kVerb)) Set(w, T(w) & ~kVerbForms);
      // The word before "be" is its subject, hence a noun.
      if (IsNounOrVerb(i - 1)) Set(i - 1, NounReading(i - 1));
      if (T(w) == (kAdjective | kNoun) || T(w) == kAdjective) {
        int after = w + 1;
        // An adjective that may be a noun is settled as adjective before a noun or adjective, or
        // where no word with known readings follows. Before other words both readings stay open.
        bool neither = In(after) && !Has(after, kNounBits | kAdjective) && T(after) != kComma && T(after) > 0;
        if (!neither && !Has(after, kPronoun)) Set(w, kAdjective);
      }
      return;
    }
    case kAdjective:
      // An adjective takes the verb reading from the noun after it, as in "new works".
      if (Has(n, kNounBits) && !is_modal_word(n)) Set(n, T(n) & (kNounBits | kAdjective));
      if (is_determiner_word(i)) ResolveAfterDeterminer(i);
      return;
    default: break;
  }
  // Noun-and-verb readings.
  if (t > 0 && (t & kNounBits) && (t & kVerb) && !(t & ~(kNounBits | kVerbForms | kAdjective))) {
    // A clause's first word: the sentence's, or after ":" or ";".
    if (i == 0 || Text(i - 1) == ":" || Text(i - 1) == ";") {
      Set(i, FirstWordType(i));
      return;
    }
    // From here the evidence runs from the direct neighbours, through the first verb, to the
    // number of the subject. Moving a rule changes which one wins, and a word that none settles
    // ends as a noun.
    int before = PreviousOverAdverbs(i);
    // The word after a preposition other than "to" is its object ("an
    // archive of patches").
    if (is_wh_adverb(i - 1) || (Only(i - 1, kPreposition) && !is_word(i - 1, kFwTo))) {
      Set(i, NounReading(i));
      return;
    }
    // After "to" an -s form is the plural noun ("agree to terms").
    bool afterTo = T(before) == kInfinitiveTo || IsToPreposition(before);
    if (is_modal_word(before) || IsModalKind(before) || is_do_form(before) || (afterTo && !is_singular_verb(i))) {
      Set(i, VerbReading(i) & (kVerb | kToBe) ? VerbReading(i) & (kVerb | kToBe) : kVerb);
      if (IsToPreposition(before)) Set(before, kInfinitiveTo);
      return;
    }
    // Comes after the "to" and modal tests, so "have" counts only when none of them has claimed
    // the word.
    if (is_have_form(before) && (t & kPastParticiple)) {
      Set(i, kPastParticiple);
      return;
    }
    // A capitalised word inside the sentence is taken as part of a name, and a word after a plain
    // verb as its object.
    if (Only(i - 1, kVerb | kPresentParticiple) || !Lower(i)) {
      Set(i, NounReading(i));
      return;
    }
    if ((t & kVerb) && !(t & kPast) && T(i - 1) == kPlural &&
        (Has(n, kPlural | kPresentParticiple) || IsAdverbOnlyToken(n) || T(n) == kComma ||
         (Parse.mainVerb >= 0 && Has(n, kPreposition)))) {
      Set(i, VerbReading(i));
      return;
    }
    if (t == (kPlural | kVerb) && (is_singular_verb(i - 1) || T(i - 1) == kNumber)) {
      Set(i, NounReading(i));
      return;
    }
    // A determiner after the word opens an object, so the word is the verb: "use the". "which" and
    // "that" are left out because they may open a clause that describes a noun.
    if (is_determiner_kind(n) ||
        (is_determiner_word(n) && !is_word(n, kFwWhich) && !is_word(n, kFwThat) && Has(n + 1, kNounBits))) {
      Set(i, VerbReading(i));
      return;
    }
    // The next word is surely a verb, so this one is its subject.
    if ((Has(n, kVerbForms) && !Has(n, kNounBits)) || IsModalKind(n) || is_modal_word(n)) {
      Set(i, NounReading(i));
      return;
    }
    // If nothing but noun-phrase words lies between here and the first clause's verb, the word
    // belongs to that verb's subject.
    if (Parse.firstVerb > i && Parse.firstVerb <= Parse.boundary && NounPhraseBetween(i, Parse.firstVerb)) {
      Set(i, NounReading(i));
      return;
    }
    bool singularBefore = T(i - 1) == kNoun;
    if (!Has(i - 1, kAdjective) && singularBefore) {
      // After a singular noun, a word before "that" with no verb behind it reads as a reporting
      // verb: "the program reports that the file".
      if ((is_word(n, kFwWhich) || is_word(n, kFwThat)) && !Has(n + 1, kVerbForms)) {
        Set(i, T(i) & (kVerb | kPast));
        return;
      }
      // Two nouns in a row that are closed off like this form a compound noun.
      bool ending = T(n) == kComma || T(n) < -110 || is_word(n, kFwTo) ||
                    (Parse.mainVerb >= 0 && Has(n, kParticiples | kPreposition | kConjunction));
      if (ending) {
        Set(i, NounReading(i));
        return;
      }
    }
    // No main verb yet after the subject: its number decides.
    int subject = SubjectBefore(i);
    // Skipped when another verb already stands between, for then the subject has its verb.
    if (subject >= 0 && !VerbBetween(subject, i)) {
      bool compound = is_word(subject - 1, kFwAnd) && Has(subject - 2, kNounBits | kPronoun);
      // Two nouns or pronouns joined by "and" count as plural even when the nearer one is
      // singular.
      bool plural = T(subject) == kPlural || is_plural_taking(subject) || is_neutral_quantifier(subject) || compound;
      if (!plural) {
        // Singular "file" with "lists" gives a verb, plural "files" with "list" does too. "file"
        // with "list" does not agree and falls to the noun reading below.
        if (is_singular_verb(i)) {
          Set(i, kVerb);
          return;
        }
        if (t & kPast) {
          Set(i, kPast);
          return;
        }
      } else if (!is_singular_verb(i)) {
        Set(i, T(i) & (kVerb | kPast));
        return;
      } else if (Lower(subject)) {
        Set(i, NounReading(i));
        return;
      }
    }
    Set(i, NounReading(i));
    return;
  }
  // Preposition combinations.
  if (t > 0 && (t & kPreposition)) {
    if (t & kVerb) Set(i, t & ~kVerb);
    if (is_word(i, kFwTo)) {
      // Looks past adverbs so that a split infinitive is recognised, fixing them as adverbs on the
      // way.
      int w = i + 1;
      while (In(w) && Has(w, kAdverb) && !Has(w, kVerb)) Set(w++, kAdverb);
      if (is_word(w, kFwBe)) {
        Set(i, kInfinitiveTo);
      } else if ((Has(w, kVerb | kPast) && !Has(w, kNounBits)) ||
                 (IsNounOrVerb(w) && !is_modal_word(w) && !is_singular_verb(w))) {
        if (!is_determiner_kind(w) && T(w) != kAdjective) {
          Set(i, kInfinitiveTo);
          // Fixing the verb now means that its own turn no longer weighs it as a noun.
          Set(w, Has(w, kVerb) ? kVerb : kPast);
        }
      } else if (is_determiner_kind(w) || T(w) == kAdjective) {
        // The determiner or adjective shows that an object follows "to", so the word behind it is
        // a noun.
        if (IsNounOrVerb(w + 1)) Set(w + 1, NounReading(w + 1));
      }
      return;
    }
    // A noun phrase behind the word makes it a preposition; failing that, an adverb follows a
    // plain verb and a conjunction precedes a noun or pronoun.
    if (Has(n, kNounBits | kAdjective) || is_determiner_kind(n) || is_determiner_word(n) || T(n) == kNumber)
      Set(i, kPreposition);
    else if (Has(i, kAdverb) && Only(i - 1, kVerb))
      Set(i, kAdverb);
    else if (Has(i, kConjunction) && Has(n, kPronoun | kNounBits))
      Set(i, kConjunction);
    // The last word before the terminator is no preposition when it can be
    // something else ("write it down").
    if (n == Count() - 1 && T(n) < -99 && (T(i) & ~kPreposition)) Set(i, T(i) & ~kPreposition);
    return;
  }
  // Determiner, pronoun and conjunction words.
  if (t > 0 && (t & kConjunction) && (t & kPronoun)) {
    // Paired words are conjunctions when the partner occurs anywhere later in the sentence;
    // otherwise that reading is dropped and the pronoun rules below decide.
    if ((is_word(i, kFwBoth) && partner_follows(i, kFwAnd)) || (is_word(i, kFwEither) && partner_follows(i, kFwOr)) ||
        (is_word(i, kFwNeither) && partner_follows(i, kFwNor))) {
      Set(i, kConjunction);
      return;
    }
    Set(i, t & ~kConjunction);
    // Set has changed the token, so the copy must be read again.
    t = T(i);
  }
  if (t > 0 && (t & kPronoun)) {
    if (t == kPronoun) return;
    // Before a verb or modal the word stands alone as a pronoun; before a noun it modifies it.
    if ((Has(n, kVerbForms) && !Has(n, kNounBits)) || IsModalKind(n) || is_modal_word(n)) Set(i, kPronoun);
    else if (Has(n, kNounBits)) Set(i, kAdjective);
    // After a determiner pronoun a noun-and-verb word is the noun ("those
    // works"); after "which" or "that" following a noun it is the verb
    // ("developers that use"), and after a singular one an -s form is
    // ("which means", "this lists"); the quantifiers leave the number open.
    std::string_view w = Text(i);
    bool relative = (is_word(i, kFwWhich) || is_word(i, kFwThat)) && Has(i - 1, kNounBits);
    // The last three have no FunctionWord and are compared by their text.
    bool singular = is_word(i, kFwWhich) || is_word(i, kFwThat) || w == "this" || w == "each" || w == "another";
    if (IsNounOrVerb(n) && (relative || (singular && is_singular_verb(n)))) {
      Set(i, kPronoun);
      Set(n, VerbReading(n));
    } else if (is_determiner_word(i) && !is_neutral_quantifier(i) && IsNounOrVerb(n)) {
      Set(n, NounReading(n));
    }
    return;
  }
  // Adverb combinations.
  if (t > 0 && (t & kAdverb)) {
    // The first word gives up its adverb reading if it has another.
    if (i == 0 && (t & ~kAdverb)) {
      Set(i, t & ~kAdverb);
      return;
    }
    if (Has(n, kNounBits | kAdjective) && (t & kAdjective)) Set(i, kAdjective);
    else if (Only(i - 1, kVerb) || Has(n, kParticiples | kAdverb | kPreposition | kConjunction) ||
             !Has(n, kNounBits | kAdjective))
      Set(i, kAdverb);
  }
}

// Takes the first unmarked noun or pronoun as subject and the first unmarked verb after it as main
// verb. In "The list of files shows" these are "list" and "shows". Either position stays -1 if
// nothing fits.
void FinalPass() {
  Parse.subject = -1;
  Parse.mainVerb = -1;
  for (int i = 0; In(i); ++i) {
    if (Mark(i)) continue;
    int t = T(i);
    if (Parse.subject < 0) {
      // A pronoun contraction is subject and verb in one token, so both positions point at it.
      if (t == (kPronoun | kToBe) || t == (kPronoun | kVerb) || t == (kPronoun | kPast | kPastParticiple)) {
        Parse.subject = Parse.mainVerb = i;
        return;
      }
      if ((t > 0 && (t & (kNounBits | kPronoun))) && !is_word(i + 1, kFwBe) && !Has(i, kPreposition | kConjunction)) {
        if (t & kNounBits) Set(i, t & (kNounBits | kAbbreviation));
        Parse.subject = i;
      }
      continue;
    }
    if (t > 0 && (t & (kVerb | kPast | kToBe)) && !IsModalKind(i)) {
      Parse.mainVerb = i;
      if (t & kPast) {
        Set(i, kPast);
      } else if (t & kVerb) {
        int s = T(Parse.subject);
        bool singularSubject = s == kNoun;
        bool pluralSubject = s == kPlural || is_plural_taking(Parse.subject);
        // Other readings are dropped only when subject and verb agree in number; otherwise the
        // type stays as it was.
        if ((singularSubject && is_singular_verb(i)) || (pluralSubject && !is_singular_verb(i))) Set(i, t & (kVerb | kToBe));
      }
      return;
    }
  }
}

}  // namespace

// Known words without a noun reading keep their type. Unknown "widgets" becomes plural, "Widgets"
// singular or plural since it may be a name, and "glass" singular.
int noun_type(int i) {
  int t = T(i);
  if (t < 0) return t;
  if (t & kNounBits) return t & kNounBits;
  if (t) return t;
  std::string_view w = Text(i);
  if (w.size() >= 2 && EndsInSingleS(i)) return Lower(i) ? kPlural : kNoun | kPlural;
  return kNoun;
}

// An unknown word counts as a verb, while a known word that cannot be one gives 0.
int verb_type(int i) {
  int t = T(i);
  if (t == 0) return kVerb;
  return t > 0 ? t & kVerbForms : t;
}

bool is_finite_verb(int i) {
  if (!Has(i, kVerb | kPast | kToBe)) return false;
  int before = PreviousOverAdverbs(i);
  // With two or more adverbs in between, the word before them is not consulted and the verb counts
  // as finite. With one, "to quickly run" is still seen as an infinitive.
  if (before < i - 2) return true;
  return !(is_word(before, kFwTo) || T(before) == kInfinitiveTo || IsModalKind(before) || is_modal_word(before));
}

bool is_clause_boundary(int i) {
  int t = T(i);
  return t == kComma || t == kEndPunct || T(i) == kConjunction || is_word(i, kFwWhich) || is_word(i, kFwThat) ||
         is_word(i, kFwIf);
}

bool is_singular_verb(int i) {
  std::string_view w = Text(i);
  // "was" also ends in s but is not counted as a singular form here.
  if (Has(i, kToBe)) return w.size() > 1 && w.back() == 's' && w != "was";
  if (!Has(i, kVerb)) return false;
  return EndsInSingleS(i) || (w.size() >= 4 && w.ends_with("sn't"));
}

bool is_do_form(int i) {
  return is_word(i, kFwDo) || is_word(i, kFwDoes) || is_word(i, kFwDoesnt) || is_word(i, kFwDont) ||
         is_word(i, kFwDid) || is_word(i, kFwDidnt);
}

bool is_wh_adverb(int i) { return is_word(i, kFwHow) || is_word(i, kFwWhen) || is_word(i, kFwWhere) || is_word(i, kFwWhy); }

bool is_determiner_kind(int i) {
  int t = T(i);
  return In(i) && (t == kArticle || t == kPossessiveS || t == kPossessivePlural || t == kPossessivePronoun);
}

bool is_noun_verb_ambiguous(int i) {
  int t = T(i);
  return t > 0 && (t & (kNounBits | kAdjective)) && (t & kVerb) && !(t & 0xFE04);
}

bool is_verb_like(int i) {
  int t = T(i);
  return t > 0 && ((t & ~0xF8) == 0 || t == 129 || t == 1032 || t == 1040);
}

// Searches up to the sentence's end, across commas and clauses.
bool partner_follows(int i, FunctionWord w) {
  for (int j = i + 1; In(j); ++j)
    if (is_word(j, w)) return true;
  return false;
}

int parse_sentence() {
  Parser p;
  reset_parse();
  int n = Count();
  // Marks left from an earlier parse would hide tokens from the subject search.
  for (int i = 0; i < n; ++i) SetMark(i, 0);
  // First pass: readings of unknown words, the first verb, the boundary.
  for (int i = 0; i < n; ++i) {
    int t = T(i);
    if (t != 0) {
      // Judged on types not yet narrowed, so the main pass checks this verb again. Unknown words
      // get their reading below without being considered here.
      if (Parse.firstVerb < 0 && is_finite_verb(i)) Parse.firstVerb = i;
      if (Parse.boundary < 0 && is_clause_boundary(i)) Parse.boundary = i;
      continue;
    }
    std::string_view w = Text(i);
    if (w.empty()) continue;
    if (w.size() == 1) {
      Set(i, noun_type(i));
    } else if (i == 0) {
      Set(i, FirstWordType(i));
    } else if (IsToPreposition(i - 1) && Only(i - 1, kPreposition)) {
      // Left as noun and verb so that the "to" rules can decide; a capitalised word is taken as a
      // name.
      Set(i, !Lower(i) ? kNoun : EndsInSingleS(i) ? kPlural | kVerb : kNoun | kVerb);
    } else {
      bool afterAdjectiveNoun = T(i - 1) == kAdjective && Has(i + 1, kNounBits);
      bool wordFollows = In(i + 1) && (T(i + 1) >= kNumber || is_verb_like(i + 1));
      if (!afterAdjectiveNoun && wordFollows) {
        // The guess makes the result 0, but parsing goes on. An unknown first word, or one after
        // "to", does not lower it.
        p.result = 0;
        Set(i, w.find('-') != std::string_view::npos ? kNoun : kNoun | kVerb);
      } else {
        Set(i, noun_type(i));
      }
    }
  }
  // Without a boundary the whole sentence counts as the first clause.
  if (Parse.boundary < 0) Parse.boundary = n - 1;
  // Main pass.
  for (int i = 0; i < n; ++i) {
    // A following number reads as noun and adjective, a following
    // pronoun contraction as a pronoun, while this token is resolved.
    int next = i + 1;
    int kept = T(next);
    bool standIn = In(next) && (kept == kNumber || kept == (kPronoun | kVerb) || kept == (kPronoun | kToBe));
    if (standIn) Set(next, kept == kNumber ? kNoun | kAdjective : kPronoun);
    ResolveToken(p, i);
    if (standIn) Set(next, kept);
    // Once narrowing has taken its finite reading the first verb is forgotten, and no later one
    // replaces it.
    if (Parse.firstVerb >= 0 && Parse.firstVerb < i && !is_finite_verb(Parse.firstVerb)) Parse.firstVerb = -1;
    MarkPhrase(p, i);
  }
  // After the type rules.
  for (int i = 0; i + 1 < n; ++i) {
    // The object of a verb loses its verb reading, as "files" in "opens files".
    if (Has(i, kVerb | kPast) && !Has(i, kNounBits) && is_singular_verb(i + 1) && Has(i + 1, kNounBits | kAdjective))
      Set(i + 1, T(i + 1) & ~kVerb);
    if (T(i) == (kNoun | kAdjective) && Has(i + 1, kNounBits | kAdjective) && !Has(i + 1, kVerb) &&
        !EndsInSingleS(i) && !Has(i - 1, kVerbForms) && T(i - 1) != kPossessivePronoun)
      Set(i, kAdjective);
  }
  // Must come last: it relies on the finished marks and types, and replaces the provisional
  // mainVerb.
  FinalPass();
  return p.result;
}
