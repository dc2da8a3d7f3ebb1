// A sentence as the checking engine sees it: the token records, their
// word types and kinds, and the tokeniser that fills them from the text
// ring.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// WordType bits (non-negative types).
enum WordTypeBit : int {
  kNoun = 0x0001,
  kPlural = 0x0002,
  kAbbreviation = 0x0004,
  kVerb = 0x0008,
  kPast = 0x0010,
  kPastParticiple = 0x0020,
  kPresentParticiple = 0x0040,
  kToBe = 0x0080,
  kAdjective = 0x0100,
  kAdverb = 0x0200,
  kPronoun = 0x0400,
  kPreposition = 0x0800,
  kConjunction = 0x1000,
  kFound = 0x4000,
};
// Special kinds from the word list and kinds the tokeniser makes.
enum WordKind : int {
  kSAdverb = -18,
  kCommaAbbreviation = -17,
  kArticle = -16,
  kInfinitiveTo = -13,
  kModal2 = -12,
  kModal = -11,
  kPossessiveS = -8,
  kPossessivePlural = -7,
  kIndefinitePossessive = -3,
  kPossessivePronoun = -2,
  kReflexive = -1,
  kMark = -100,
  kOpenBracket = -102,
  kCloseBracket = -103,
  kQuote = -104,
  kIgnored = -105,
  kNumber = -109,
  kComma = -110,
  kParagraphEnd = -111,
  kEndPunct = -112,
  kEndBeforeQuote = -113,
  kQuoteAfterEnd = -114,
  kEndTwoBlanks = -115,
  kEllipsis4 = -116,
  kEllipsis3 = -117,
  kDots = -118,
  kTwoPeriods = -119,
  kEndRun = -120,
  kEndOfTokens = -121,
  kDash = -151,
  kSentenceBreak = -152,
  kCodeDelimiter = -153,
  kColonInQuote = -155,
};
enum CaseForm : std::uint8_t { kAllCaps = 1, kLower = 2, kMixed = 3, kCapitalised = 4, kHyphenCaps = 5 };

struct Token {
  std::uint16_t text = 0;                // offset of its text in the sentence buffer
  const std::uint8_t* entry = nullptr;   // its word-list entry
  std::int64_t cell = 0;                 // its first character's cell, counted from the document's start
  std::int16_t type = 0;
  std::int16_t follow = 0;               // the character after it
  std::uint8_t flags = 0;                // nonzero: no report on it
  std::uint16_t length = 0;              // wide: a run of letters can fill the buffer
  std::uint16_t syllables = 0;
  std::uint8_t caseForm = 0;
  std::uint8_t mark = 0;                 // the parser's phrase mark
};

constexpr int kMaxTokens = 75;
constexpr int kSentenceText = 512;

struct SentenceArray {
  std::array<Token, kMaxTokens + 1> tokens{};
  std::array<char, kSentenceText + 2> text{};
  int used = 0;   // bytes of the text buffer taken
  int count = 0;  // tokens stored
  const char* text_of(int i) const { return text.data() + tokens[std::size_t(i)].text; }
};
extern SentenceArray Sentence;
void reset_sentence();

// Raw token types of scan_raw_token.
enum RawTokenType : int { kRawWord = 1, kRawNumber, kRawFileName, kRawLiteral, kRawAbbreviation, kRawEgIe, kRawMark };

// The raw token being read and what the scanner remembers between tokens.
struct ScanState {
  int lastClass = 2;  // the class of the previous character (start of a line)
  int lineEnds = 0;   // line ends in a row
  // The raw token.
  int rawType = 0;
  int start = 0;      // its text in the sentence buffer
  int length = 0, syllables = 0, capitals = 0, digits = 0, hyphens = 0, capsAfterHyphen = 0;
  int caseForm = 0;
  int follow = 0;     // the character after it
  std::int64_t cell = 0;  // its first character's cell, counted from the document's start
  int markClass = 0;  // a single mark's class
  int markChar = 0;
  int lastInside = 0; // a literal's character before its closing mark
  char original[4] = {};  // its first characters as written
  bool full = false;      // the sentence buffer filled while it was read
};
extern ScanState Scan;

void reset_scan_state();
// 1 token read, 0 end of text, -1 a token read that filled the sentence
// buffer (its text is cut at the buffer's end).
int scan_raw_token();
int scan_punctuation();
// Tokens of the next sentence (negative when the array or the buffer
// filled), 0 at the end of the text.
int tokenize_sentence();
// A sentence of a paragraph end alone, with empty text: what the end of
// the text stands for when the driver checks the last paragraph's balance.
int paragraph_end_sentence();
// The type of a word of the raw token just read, and its entry.
int type_word(const char* word, int length, const std::uint8_t*& entry);
int guess_from_prefix(const char* word, int length);
int guess_from_ending(const char* word, int length);
int s_form_type(int stemType);
bool add_token(int kind, const std::uint8_t* entry);
