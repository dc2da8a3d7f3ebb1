// The tokeniser: characters of the text ring to the tokens of one
// sentence, each word typed by the word list or by its prefix and ending.
#include "tokens.h"

#include "ruledict.h"

SentenceArray g_sentence;
