// The grammar checks written as code and what they share with the parser
// and the class tests: the function words known by identity, the word
// groups, and the type tests.
#pragma once

#include <cstdint>
#include <string_view>

#include "tokens.h"

// The function words, in the order of their texts.
enum FunctionWord : int {
  kFwA, kFwAll, kFwAn, kFwAny, kFwAnd, kFwBe, kFwBefore, kFwBeing, kFwBest, kFwBoth, kFwCan, kFwCant, kFwDespite,
  kFwDid, kFwDidnt, kFwDo, kFwDont, kFwDoes, kFwDoesnt, kFwEither, kFwFew, kFwFor, kFwHad, kFwHadnt, kFwHas,
  kFwHasnt, kFwHave, kFwHavent, kFwHer, kFwHim, kFwHow, kFwI, kFwIf, kFwItsContraction, kFwLike, kFwMany, kFwMay,
  kFwMe, kFwMight, kFwMore, kFwMost, kFwMuch, kFwMust, kFwNeither, kFwNext, kFwNone, kFwNor, kFwNot, kFwOf, kFwOr,
  kFwOthers, kFwOwn, kFwSeveral, kFwSince, kFwSome, kFwSuppose, kFwThat, kFwThe, kFwThere, kFwThese, kFwThem,
  kFwThey, kFwThose, kFwTo, kFwUntil, kFwUs, kFwWill, kFwWas, kFwWasnt, kFwWe, kFwWhen, kFwWhere, kFwWhich, kFwWho,
  kFwWhy, kFwWont, kFwYours, kFwYou,
  kFunctionWords
};
extern const char* const kFunctionWordTexts[kFunctionWords];

// Looks every function word up in the loaded word list; a word missing
// from it never matches.
void load_function_words();
// Whether token i is that function word (false outside the sentence).
bool is_word(int i, FunctionWord w);

bool has_any_type(int type, int mask);
bool has_only_type(int type, int mask);
bool is_s_form(int i);
bool is_determiner_word(int i);
bool is_have_form(int i);
bool is_modal_word(int i);
bool is_object_pronoun(int i);
bool is_neutral_quantifier(int i);
bool is_plural_taking(int i);
bool is_question();

// ---- The parser (parse.cpp) --------------------------------------------------
// Narrows the word types of Sentence, marks its phrases and finds its
// subject and main verb; 0 when an unknown word stood where a verb could be.
int parse_sentence();
int noun_type(int i);
int verb_type(int i);
bool is_finite_verb(int i);
bool is_clause_boundary(int i);
bool is_singular_verb(int i);
bool is_do_form(int i);
bool is_wh_adverb(int i);
bool is_determiner_kind(int i);
bool is_noun_verb_ambiguous(int i);
bool is_verb_like(int i);
bool partner_follows(int i, FunctionWord w);

struct ParseState {
  int subject = -1, mainVerb = -1;
  int firstVerb = -1, boundary = -1;
};
extern ParseState Parse;
void reset_parse();

// ---- The subject of a verb (grules.cpp) --------------------------------------
// number: 0 a to-be form, 1 singular, 2 plural, 3 compound.
struct Subject {
  int position = -1;
  int number = -1;
};
Subject find_subject(int verb);

// ---- Word-class tests (classtest.cpp) ----------------------------------------
// -1 when the test of the letter fails at token i, else the tokens it consumes.
int class_test(int i, char letter);
bool is_clause_separator(int type);
bool starts_noun_phrase_here(int i);
bool verb_follows(int i);
bool is_temporal_word(int i);
bool is_bad_after_possessive(int i);

// ---- Built-in grammar checks (grules.cpp) -------------------------------------
// The report of a problem found by a check (true: checking goes on); the
// sentence driver gives it. noPhraseTest: the ignored phrases are not
// looked at.
struct CheckState {
  bool (*report)(int first, int count, int ruleClass, std::string_view advice, std::string_view replacement,
                 bool noPhraseTest) = nullptr;
  int passives = 0;       // in the sentence
  long prepositions = 0;  // in the document
};
extern CheckState Checks;
void reset_checks();

int noun_phrase_head(int position);
// 1 a vowel sound, 0 a consonant sound, -1 no noun phrase.
int vowel_sound(int position);
bool check_verb(int a);
bool check_passive(int a);
bool check_preposition(int a);
bool check_adverb(int a);
bool check_adjective(int a);
bool check_article(int a, int left);
bool check_infinitive(int a, int left);
bool check_possessive(int a);
bool check_plural_noun(int a);
bool check_pronoun(int a);
bool check_modal_use(int a);
// The checks of token a by its narrowed type (left: tokens from a to the
// sentence's end); false when a report stopped checking.
bool run_grammar_checks(int a, int left);
