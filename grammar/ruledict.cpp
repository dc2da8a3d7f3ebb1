// The rule dictionary snt.dic: loading its header, word list and rules
// (every count and size from the file held against the file), compiling
// patterns into chains of elements under their first words, and matching
// those chains at a token of the sentence.
#include "ruledict.h"

#include <algorithm>
#include <cstring>

// Loads a rule file into one shared state and then tests the tokens of Sentence against it.
// load_rule_header must run first: it resets the state, reads the whole file into memory and takes
// over the sizes and offsets that load_word_list uses to build the word list, the first-word table
// and the rule chains. Compiled rules point straight into the word list, so that buffer must not
// move once it is filled. During a check, match_rules_at finds the chain for a token,
// match_rule_chain walks its elements and fire_rule counts or reports a match through the hooks.
// Message texts are read from the file when a rule fires, so the file has to stay open for as long
// as advice is wanted.
RuleDictionaryState RuleDictionary;

// Replacing the state also clears the ignored phrases and the category counts and frees the word
// list, so entry pointers obtained from find_word before this call must not be used afterwards.
void reset_rule_dictionary() {
  RuleHooks keep = RuleDictionary.hooks;
  if (RuleDictionary.file) DosFclose(RuleDictionary.file);
  RuleDictionary = RuleDictionaryState{};
  RuleDictionary.hooks = keep;
}

namespace {

constexpr int kSkipAll = 24;  // "@0": any number of tokens up to this

// Without a notify hook the message goes straight to the screen, so a caller that must stay silent
// has to install one.
void Notify(int id, std::string_view detail = {}) {
  if (RuleDictionary.hooks.notify)
    RuleDictionary.hooks.notify(id, detail);
  else
    show_message(load_message(id), detail);
}

// Records the id and shows nothing; it returns false so that a loader can leave with "return
// Fail(id)".
bool Fail(int id) {
  RuleDictionary.failure = id;
  return false;
}

// Low byte first: 34 12 (hex) gives 0x1234. There is no range check here, so callers must have
// made sure that at + 1 lies inside the buffer.
unsigned Word16(const std::vector<std::uint8_t>& b, std::size_t at) { return unsigned(b[at] | b[at + 1] << 8); }

std::uint32_t Long32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(Word16(b, at)) | std::uint32_t(Word16(b, at + 2)) << 16;
}

// A name fills a fixed field. Reading stops at a NUL or after kNameSize - 1 characters, so a field
// without a NUL cannot run into the next one. These bytes are stored plain, not complemented like
// the rule records.
std::string Name(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::string name;
  for (int i = 0; i < dic::kNameSize - 1 && b[at + std::size_t(i)]; ++i) name += char(b[at + std::size_t(i)]);
  return name;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The type of a type letter, 0 when it is none.
int LetterType(char c) {
  switch (c) {
    case 'N': return kNoun;
    case 's': return kPlural;
    case '.': return kAbbreviation;
    case 'V': return kVerb;
    case 'T': return kPast;
    case 'R': return kPastParticiple;
    case 'G': return kPresentParticiple;
    case 'B': return kToBe;
    case 'A': return kAdjective;
    case 'd': return kAdverb;
    case 'p': return kPronoun;
    case 'P': return kPreposition;
    case 'c': return kConjunction;
    case 'I': return kInfinitiveTo;
    case 'a': return kArticle;
    case 'm': return kModal;
    case '`': return kPossessivePronoun;
    case '#': return kNumber;
    case ',': return kComma;
    case '!': return kEndPunct;
    case '(': return kOpenBracket;
    case ')': return kCloseBracket;
    case '"': return kQuote;
    case '2': return kMark;
    case '3': return kEllipsis3;
    case '4': return kEllipsis4;
    // type_letters takes 0 as "unknown letter", so a letter can't stand for a type whose value is
    // 0.
    default: return 0;
  }
}

// The type letters "@$" accepts. compile_pos_element reports others, such as the punctuation
// letters, and flags the element so that match_rule_chain passes over it.
constexpr std::string_view kForceLetters = "ABGINPRTVacdmps";

int TokenType(int i) { return Sentence.tokens[std::size_t(i)].type; }

// Tells a verb form such as "runs" from a word such as "pass", whose double s is no ending.
bool EndsInSingleS(std::string_view w) { return w.size() >= 2 && w.back() == 's' && w[w.size() - 2] != 's'; }

// True when the type has no bit outside the mask. kFound is disregarded, and a type of 0 passes
// for any mask; negative types are kinds of their own and not bit sets, so they fail.
bool Within(int type, int mask) { return type >= 0 && (type & ~mask & ~kFound) == 0; }

// The type tests of "@|", "@=", "@~", "@^" and "@_"; a negative mask asks
// for that very kind.
bool TypeTest(int kind, int type, int mask, std::string_view word) {
  if (mask < 0) return kind == kElemShareNone ? type != mask : type == mask;
  switch (kind) {
    case kElemShare: return type >= 0 && (type & mask) != 0;
    case kElemEqual: return type == mask;
    // A negative type holds no mask bits to share, so it counts as sharing none.
    case kElemShareNone: return type < 0 || (type & mask) == 0;
    case kElemWithin: return Within(type, mask);
    case kElemWithinVerbForms:
      if (Within(type, mask)) return true;
      if (!(mask & kVerb) || type < 0) return false;
      // Beyond the plain mask test, a mask with kVerb also takes to-be forms not starting with b
      // ("is", "are", but not "be" or "been").
      if ((type & kToBe) && (word.empty() || word[0] != 'b')) return true;
      // Likewise a verb ending in a single s, even when its type has bits outside the mask,
      // provided it can't be a plural.
      return (type & kVerb) && !(type & kPlural) && EndsInSingleS(word);
    default: return false;
  }
}

// Tokens the element consumes at token i (-1: no match). Look-back
// elements test the token `distance` before and consume none.
int test_pos_element(const RuleElement& e, int i, int distance, bool& lookedBack) {
  // Elements the compiler could not read carry this flag as well, so their rule fails here instead
  // of matching more than its pattern says.
  if (e.kind & kElemNegated) return -1;
  bool back = (e.kind & kElemLookBack) != 0;
  // With the first word at token 5 the position starts at 6, so the default distance of 2 looks at
  // token 4, the one before the first word.
  int at = back ? i - distance : i;
  if (at < 0 || at >= Sentence.count) return -1;
  const Token& t = Sentence.tokens[std::size_t(at)];
  std::string_view word = Sentence.text_of(at);
  bool ok = false;
  int kind = e.kind & 0x3F;
  switch (kind) {
    // Comparing addresses is enough, since the token and the rule both point into the same word
    // list.
    case kElemEntry: ok = t.entry && t.entry == reinterpret_cast<const std::uint8_t*>(e.value); break;
    case kElemLiteral: ok = wildcard_compare(word, RuleDictionary.textPool.c_str() + e.value); break;
    case kElemClassTest: {
      if (!RuleDictionary.hooks.classTest) return -1;
      // The hook answers with the number of tokens it used, which may be more than one, or a
      // negative number for no match.
      int used = RuleDictionary.hooks.classTest(at, char(e.value));
      return used < 0 ? -1 : back ? 0 : used;
    }
    default: ok = TypeTest(kind, t.type, int(e.value), word); break;
  }
  if (!ok) return -1;
  if (back) {
    lookedBack = true;
    return 0;
  }
  return 1;
}

// Reads from the open file, undoing the complement byte by byte, until a backslash, a NUL, the end
// of the file or kMaxMessage characters. When the file is closed or the seek fails, the problem is
// still reported, with message 6006 as its text.
std::string ReadMessage(std::uint32_t position) {
  if (!RuleDictionary.file || DosFseek(RuleDictionary.file, LONG(position), 0) != 0) {
    Notify(6005);
    return load_message(6006);
  }
  std::string text;
  for (int c; text.size() < std::size_t(dic::kMaxMessage) && (c = DosFgetc(RuleDictionary.file)) != DOS_EOF;) {
    char ch = char(dic::complement(std::uint8_t(c)));
    if (ch == '\\' || ch == '\0') break;
    text += ch;
  }
  return text;
}

// The result tells the matcher whether to go on: false ends the matching at this token, for the
// rest of the chain and for the wildcard words too.
bool fire_rule(int first, const RuleRecord& rule, int extra, bool lookedBack, int lengthOverride) {
  int cls = rule.ruleClass;
  // Classes 0 to 9 are tallied and never reported. Class 0 also stops the matching at this token,
  // which lets such a rule shield a phrase from the rules after it.
  if (cls < 10) {
    ++RuleDictionary.categories[std::size_t(cls)];
    return cls != 0;
  }
  // A rule switched off by its class or its dictionary behaves as if it had not matched, so later
  // rules still get their turn.
  if (!Preferences.prefs.ruleClasses[cls] || !Preferences.prefs.dictionaries[rule.dictionary]) return true;
  std::string text = RuleDictionary.showAdvice ? ReadMessage(rule.message) : load_message(6004);
  // The sign of the count marks a complex pattern; its size is the number of pattern words.
  int count = std::abs(rule.count);
  // extra holds one for the skip element and one for each token passed over. "a @3 b" on "a x y b"
  // has 3 pattern words and extra 1 + 2 = 3, so the length is 3 + 3 - 2 = 4 tokens. With nothing
  // skipped it is 3 + 1 - 2 = 2.
  if (extra > 0) count += extra - 2;
  // The report then starts at the token before the first word. For "x @+2 @<=N" with x at token 5,
  // the 3 pattern words become first 4 and count 2: the earlier token and x.
  if (lookedBack) {
    --first;
    --count;
  }
  if (lengthOverride) count = lengthOverride;
  first = std::max(first, 0);
  // Keeps the span inside the sentence: of 10 tokens, first 8 and count 5 give 2. The inner max
  // keeps the upper bound from falling below 1, as std::clamp requires.
  count = std::clamp(count, 1, std::max(1, Sentence.count - first));
  // These views point into the local text, so the report hook must copy what it wants to keep past
  // the call.
  std::string_view all = text, advice = all, replacements;
  if (std::size_t bar = all.find('|'); bar != std::string_view::npos) {
    advice = all.substr(0, bar);
    replacements = all.substr(bar + 1);
  }
  if (!RuleDictionary.hooks.report) return false;
  return RuleDictionary.hooks.report(first, count, cls, advice, replacements);
}

// Overwrites the whole type of the tokens from first up to, not including, end, and then has the
// parser run again, because its result rests on the old types.
void ForceTypes(int first, int end, char letter) {
  int type = LetterType(letter);
  for (int i = first; i < end && i < Sentence.count; ++i) Sentence.tokens[std::size_t(i)].type = std::int16_t(type);
  if (RuleDictionary.hooks.reparse) RuleDictionary.hooks.reparse();
}

// One "@" element and, for "@>", the element it leads; false when the
// element is unknown (it is kept as one that never matches).
void compile_pos_element(std::string_view word, std::string_view pattern, bool& complex) {
  std::uint8_t flags = 0;
  std::size_t i = 1;
  // "!" and "<" may come in either order before the element's own letter.
  for (; i < word.size() && (word[i] == '!' || word[i] == '<'); ++i) flags |= word[i] == '!' ? kElemNegated : kElemLookBack;
  if (flags & kElemLookBack) complex = true;
  RuleElement e;
  char c = i < word.size() ? word[i] : '\0';
  std::string_view rest = i + 1 < word.size() ? word.substr(i + 1) : std::string_view{};
  // For elements with a one-character argument. A longer argument is reported, but its first
  // character still counts; a bad one sets kElemNegated, which the matcher reads by kind: a
  // flagged action is passed over, while a flagged look-back distance still applies its value.
  auto single = [&](std::uint8_t kind, std::intptr_t value, bool ok) {
    if (!ok) Notify(6013, pattern);
    if (rest.size() > 1) Notify(6014, pattern);
    e.kind = std::uint8_t(kind | flags | (ok ? 0 : kElemNegated));
    e.value = value;
    complex = true;
  };
  if (c >= '0' && c <= '9') {
    // The digit is folded into the kind: "@3" becomes 40 + 3 = 43.
    e.kind = std::uint8_t((kElemSkip + (c - '0')) | flags);
    complex = true;
  } else if (c == '#') {
    single(kElemClassTest, rest.empty() ? 0 : rest[0], !rest.empty());
  } else if (c == '$') {
    bool digit = !rest.empty() && rest[0] >= '0' && rest[0] <= '9';
    bool letter = !rest.empty() && kForceLetters.find(rest[0]) != std::string_view::npos;
    single(kElemAction, rest.empty() ? 0 : rest[0], digit || letter);
  } else if (c == '+') {
    bool digit = !rest.empty() && rest[0] >= '0' && rest[0] <= '9';
    // Without a digit the value is 2, the same distance the matcher starts with.
    single(kElemLookBackDistance, digit ? rest[0] - '0' : 2, digit);
  } else if (c == '=' || c == '|' || c == '~' || c == '^' || c == '_') {
    int mask = 0;
    bool ok = type_letters(rest, mask);
    if (!ok) Notify(6013, pattern);
    constexpr std::string_view tests = "=|~^_";
    // Runs parallel to the letters in tests, so both must keep the same order. These tests use up
    // one token like a plain word, so they leave complex alone unless they look back.
    constexpr std::uint8_t kinds[] = {kElemEqual, kElemShare, kElemShareNone, kElemWithin, kElemWithinVerbForms};
    e.kind = std::uint8_t(kinds[tests.find(c)] | flags | (ok ? 0 : kElemNegated));
    e.value = mask;
  } else if (c == '>') {
    e.kind = std::uint8_t(kElemFollowing | flags);
    complex = true;
    // The marker goes in first and the element it leads directly after it; match_rule_chain steps
    // from one to the other by position.
    RuleDictionary.elements.push_back(e);
    if (rest.empty()) {
      Notify(6011, pattern);
      // Gives the marker something to lead, so the rule fails instead of the marker taking the
      // next pattern word as its own.
      RuleDictionary.elements.push_back({kElemNegated, 0});
      return;
    }
    if (rest[0] == '@') {
      compile_pos_element(rest, pattern, complex);
      return;
    }
    e = {};
    if (const std::uint8_t* entry = rest.find('*') == std::string_view::npos ? find_word(rest) : nullptr) {
      e.kind = kElemEntry;
      e.value = reinterpret_cast<std::intptr_t>(entry);
    } else {
      e.kind = kElemLiteral;
      e.value = std::intptr_t(RuleDictionary.textPool.size());
      RuleDictionary.textPool.append(rest).push_back('\0');
    }
  } else {
    Notify(6012, pattern);
    // Dropping the element would let the rule fire on a looser phrase than its pattern; a flagged
    // one keeps it from matching.
    e.kind = std::uint8_t(kElemEqual | kElemNegated);
  }
  RuleDictionary.elements.push_back(e);
}

// Reads the record at `at` into `text` (complemented back); false when it
// has no NUL within the longest record the checker writes.
bool read_rule_record(std::size_t& at, std::string& text) {
  text.clear();
  const std::vector<std::uint8_t>& b = RuleDictionary.bytes;
  for (;;) {
    // On success the position stands just behind the NUL, at the next record, which is what the
    // load loop relies on.
    if (at >= b.size() || text.size() > std::size_t(dic::kMaxRecord)) return false;
    char c = char(dic::complement(b[at++]));
    if (c == '\0') return true;
    text += c;
  }
}

// Binary search among the known first words of the entry's length, giving an index into firstWords
// or -1. It works only if the file lists these words in ascending byte order within a length,
// since load_word_list adds them in file order.
int FindKnown(const std::uint8_t* entry) {
  int length = entry_length(entry);
  if (length < 1 || length > dic::kLengthCounts) return -1;
  int lo = RuleDictionary.knownStart[std::size_t(length)], hi = lo + RuleDictionary.knownUsed[std::size_t(length)] - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = std::memcmp(RuleDictionary.firstWords[std::size_t(mid)].entry, entry, std::size_t(length));
    if (c == 0) return mid;
    if (c < 0) lo = mid + 1;
    else hi = mid - 1;
  }
  return -1;
}

}  // namespace

// "Ns" gives kNoun | kPlural. A letter with a negative type can't be combined: it replaces what
// was gathered so far and ends the scan. An empty string is refused.
bool type_letters(std::string_view letters, int& mask) {
  mask = 0;
  if (letters.empty()) return false;
  for (char c : letters) {
    int t = LetterType(c);
    if (t == 0) return false;
    if (t < 0) {
      mask = t;
      return true;
    }
    mask |= t;
  }
  return true;
}

bool load_rule_header(const std::string& path) {
  reset_rule_dictionary();
  RuleDictionary.file = DosFopen(path, "rb");
  if (!RuleDictionary.file) return Fail(5801);
  LONG size = DosFsize(RuleDictionary.file);
  // Checked before anything is read from the buffer, because Word16 and Long32 do no checks of
  // their own.
  if (size < dic::kHeaderSize || size >= dic::kFileLimit) return Fail(5802);
  std::vector<std::uint8_t>& b = RuleDictionary.bytes;
  b.resize(std::size_t(size));
  if (DosFseek(RuleDictionary.file, 0, 0) != 0 || DosFread(b.data(), 1, b.size(), RuleDictionary.file) != b.size())
    return Fail(5802);
  if (b[dic::kVersionAt] != std::uint8_t(dic::kVersion)) {
    Notify(6007);
    return Fail(6009);
  }
  RuleDictionary.edition = char(b[dic::kEditionAt]);
  Preferences.edition = RuleDictionary.edition;
  RuleDictionary.wordListSize = std::uint16_t(Word16(b, dic::kWordListSizeAt));
  RuleDictionary.wordListPos = std::uint16_t(Word16(b, dic::kWordListPosAt));
  RuleDictionary.classSection = Long32(b, dic::kClassSectionAt);
  for (int i = 0; i < dic::kHiddenBlockSize; ++i)
    RuleDictionary.hiddenBlock[std::size_t(i)] = dic::complement(b[std::size_t(dic::kHiddenBlockAt + i)]);
  for (int i = 0; i < dic::kTypeCount; ++i)
    RuleDictionary.types[std::size_t(i)] = std::int16_t(Word16(b, std::size_t(dic::kTypeTableAt + 2 * i)));
  std::size_t at = RuleDictionary.classSection;
  // The first test keeps the unsigned subtraction from wrapping when the offset from the file lies
  // beyond its end.
  if (at > b.size() || b.size() - at < std::size_t(dic::kClassSectionSize)) return Fail(5802);
  RuleDictionary.wildSlots = std::uint16_t(Word16(b, at + 2));
  at += 4;
  for (int i = 0; i < dic::kLengthCounts; ++i, at += 2) RuleDictionary.lengthCounts[std::size_t(i)] = std::uint16_t(Word16(b, at));
  for (auto& name : RuleDictionary.dictionaryNames) {
    name = Name(b, at);
    at += dic::kNameSize;
  }
  for (auto& c : RuleDictionary.classes) {
    c.name = Name(b, at);
    at += dic::kNameSize;
  }
  // Changes no more than the entry's kind; nothing in the matching looks at it, so the rules of
  // these classes still load and match.
  if (RuleDictionary.edition == 'A')
    for (int hidden : {23, 33, 38}) RuleDictionary.classes[std::size_t(hidden)].kind = 'c';
  // The dialogs and the statistics pages show these names.
  for (std::size_t i = 0; i < RuleNames.classes.size(); ++i) RuleNames.classes[i] = RuleDictionary.classes[i].name;
  // Runs over the target array, which therefore must not be longer than the dictionary's own.
  for (std::size_t i = 0; i < RuleNames.dictionaries.size(); ++i)
    RuleNames.dictionaries[i] = RuleDictionary.dictionaryNames[i];
  return true;
}

bool load_word_list() {
  const std::vector<std::uint8_t>& b = RuleDictionary.bytes;
  if (b.size() < std::size_t(dic::kHeaderSize)) return Fail(5802);
  std::size_t at = RuleDictionary.wordListPos;
  if (at > b.size()) return Fail(6016);
  // Blocks stay within the declared size and the file.
  std::size_t end = std::min(b.size(), at + RuleDictionary.wordListSize);
  // Sized once for the whole declared list: entry pointers into this buffer are kept in rules and
  // in the first-word table, and growing it later would leave them dangling.
  RuleDictionary.words.assign(std::size_t(RuleDictionary.wordListSize) + dic::kWordListSlack, 0);
  RuleDictionary.blockAt.fill(0);
  RuleDictionary.blockCount.fill(0);
  std::size_t out = 0;
  // A block is a length byte, a two-byte count and the entries, each with one class byte behind
  // its letters. Length 3 and count 2 take 2 * 4 = 8 bytes after the three header bytes. A length
  // of 0 ends the list.
  while (at < end) {
    int length = b[at];
    if (length < 1) break;
    // A second block of the same length is refused, because blockAt and blockCount hold one block
    // per length.
    if (length > dic::kMaxWordLength || end - at < 3 || RuleDictionary.blockCount[std::size_t(length)]) return Fail(5802);
    std::size_t count = Word16(b, at + 1);
    at += 3;
    std::size_t bytes = count * std::size_t(length + 1);
    if (bytes > end - at) return Fail(5802);
    RuleDictionary.blockAt[std::size_t(length)] = int(out);
    RuleDictionary.blockCount[std::size_t(length)] = int(count);
    for (std::size_t k = 0; k < bytes; ++k) {
      std::uint8_t c = dic::complement(b[at + k]);
      bool classByte = (k + 1) % std::size_t(length + 1) == 0;
      // entry_type uses this byte as an index into types without a check, so the range is enforced
      // here.
      if (classByte && c >= dic::kTypeCount) return Fail(5802);
      RuleDictionary.words[out++] = classByte ? c : std::uint8_t(Lower(char(c)));
    }
    at += bytes;
  }

  // The first-word table: no part needs more room than the file has records.
  std::size_t records = b.size() / 5 + 1;
  int slots = 0;
  // Lays the lengths out one after another: counts of 4 and 10 for lengths 1 and 2 give starts 0,
  // 4 and 14. The cap by records keeps a huge declared count from reserving memory the file could
  // never fill; a record takes at least 5 bytes.
  for (int length = 1; length <= dic::kLengthCounts; ++length) {
    RuleDictionary.knownStart[std::size_t(length)] = slots;
    slots += int(std::min<std::size_t>(RuleDictionary.lengthCounts[std::size_t(length - 1)], records));
  }
  RuleDictionary.wildStart = slots;
  int wildRoom = int(std::min<std::size_t>(RuleDictionary.wildSlots, records));
  RuleDictionary.firstWords.assign(std::size_t(slots + wildRoom), {});

  at = std::size_t(RuleDictionary.classSection) + dic::kClassSectionSize;
  std::string record, previous;
  int tail = -1;  // the last rule of the previous first word's chain
  for (;;) {
    // The rules must end with the end byte; running out of file first means it was cut short.
    if (at >= b.size()) return Fail(6023);
    if (b[at] == dic::kEndOfRules) break;
    std::size_t start = at;
    if (!read_rule_record(at, record)) return Fail(6023);
    std::size_t slash = record.find('\\');
    // Behind the backslash there must be a class and a dictionary character. In "foo bar\XYtext"
    // the backslash is at 7, X and Y at 8 and 9, and the message starts at 10.
    if (slash == std::string::npos || record.size() < slash + 3) return Fail(6023);
    int cls = dic::class_of(record[slash + 1]), dictionary = dic::dictionary_of(record[slash + 2]);
    if (cls < 0 || cls >= dic::kClasses || dictionary < 0 || dictionary >= dic::kDictionaries) return Fail(6023);
    std::string_view pattern = std::string_view(record).substr(0, slash);
    std::string_view first = pattern.substr(0, std::min(pattern.find(' '), pattern.size()));
    // An unusable pattern costs just its own rule: it is reported and the load goes on, unlike a
    // damaged record, which fails the whole load.
    if (first.size() >= std::size_t(dic::kMaxFirstWord)) {
      Notify(6018, pattern);
      continue;
    }
    // Chains are found by a real first word, so a pattern that opens with an element has no place
    // to be filed.
    if (first.empty() || first[0] == '@') {
      Notify(6019, pattern);
      continue;
    }
    RuleRecord rule;
    rule.ruleClass = std::uint8_t(cls);
    rule.dictionary = std::uint8_t(dictionary);
    // Complementing keeps the length, so a position in the record maps directly to the file: a
    // record at 1000 with its backslash at 7 has its message at 1010.
    rule.message = std::uint32_t(start + slash + 3);
    if (!compile_rule(pattern, rule)) continue;
    int index = int(RuleDictionary.rules.size());
    RuleDictionary.rules.push_back(rule);
    // Rules sharing a first word join one chain when they follow each other in the file; a rule
    // skipped in between does not break it. Chain order is file order, and so the order in which
    // rules are tried.
    if (tail >= 0 && first == previous) {
      RuleDictionary.rules[std::size_t(tail)].next = index;
      tail = index;
      continue;
    }
    const std::uint8_t* entry = first.find('*') == std::string_view::npos ? find_word(first) : nullptr;
    FirstWordEntry* slot;
    if (entry) {
      std::size_t length = first.size();
      // The room of a length ends where the next length starts, or at the wild part for the last
      // length.
      int room = (length < std::size_t(dic::kLengthCounts) ? RuleDictionary.knownStart[length + 1] : RuleDictionary.wildStart) -
                 RuleDictionary.knownStart[length];
      if (RuleDictionary.knownUsed[length] >= room) return Fail(6020);
      slot = &RuleDictionary.firstWords[std::size_t(RuleDictionary.knownStart[length] + RuleDictionary.knownUsed[length]++)];
      slot->entry = entry;
    } else {
      if (RuleDictionary.wildUsed >= wildRoom) return Fail(6021);
      slot = &RuleDictionary.firstWords[std::size_t(RuleDictionary.wildStart + RuleDictionary.wildUsed++)];
      slot->text = int(RuleDictionary.textPool.size());
      RuleDictionary.textPool.append(first).push_back('\0');
    }
    slot->chain = index;
    previous = std::string(first);
    tail = index;
  }
  // The wild part by first letter.
  RuleDictionary.letterFirst.fill(-1);
  RuleDictionary.letterLast.fill(-1);
  for (int i = 0; i < RuleDictionary.wildUsed; ++i) {
    char c = RuleDictionary.textPool[std::size_t(RuleDictionary.firstWords[std::size_t(RuleDictionary.wildStart + i)].text)];
    // Patterns that don't begin with a letter stay out of the index, so match_rules_at does not
    // reach them.
    if (c < 'a' || c > 'z') continue;
    std::size_t l = std::size_t(c - 'a');
    // With wildStart 14 and the words "be*", "bo*" and "ca*", b gets 14 to 15 and c gets 16 to 16.
    // Words of another letter inside a range do no harm, as the matcher compares the whole pattern
    // anyway.
    if (RuleDictionary.letterFirst[l] < 0) RuleDictionary.letterFirst[l] = RuleDictionary.wildStart + i;
    RuleDictionary.letterLast[l] = RuleDictionary.wildStart + i;
  }
  return true;
}

void close_rule_file() {
  if (RuleDictionary.file) DosFclose(RuleDictionary.file);
  // Cleared so that reset_rule_dictionary does not close the file a second time. Loaded rules go
  // on matching, but their advice becomes message 6006.
  RuleDictionary.file = nullptr;
}

bool compile_rule(std::string_view pattern, RuleRecord& rule) {
  std::vector<std::string_view> words;
  for (std::size_t at = 0; at < pattern.size();) {
    std::size_t blank = std::min(pattern.find(' ', at), pattern.size());
    if (blank > at) words.push_back(pattern.substr(at, blank - at));
    at = blank + 1;
  }
  if (words.empty()) return false;
  // A phrase cut short would fire on a shorter phrase than it names.
  if (words.size() > std::size_t(dic::kMaxPatternWords)) {
    Notify(6011, pattern);
    return false;
  }
  rule.firstElement = int(RuleDictionary.elements.size());
  bool complex = false;
  // Starts at the second word: the first is matched through the first-word table and has no
  // element.
  for (std::size_t w = 1; w < words.size(); ++w) {
    std::string_view word = words[w];
    if (word[0] == '@') {
      compile_pos_element(word, pattern, complex);
      continue;
    }
    RuleElement e;
    const std::uint8_t* entry = word.find('*') == std::string_view::npos ? find_word(word) : nullptr;
    if (entry) {
      e.kind = kElemEntry;
      e.value = reinterpret_cast<std::intptr_t>(entry);
    } else {
      e.kind = kElemLiteral;
      e.value = std::intptr_t(RuleDictionary.textPool.size());
      RuleDictionary.textPool.append(word).push_back('\0');
    }
    RuleDictionary.elements.push_back(e);
  }
  // Can be more than the words after the first, since "@>" makes two elements of one word.
  rule.elements = int(RuleDictionary.elements.size()) - rule.firstElement;
  // "as far as" gives 3, "as @3 as" gives -3. The sign lets match_rule_chain leave out its length
  // test for patterns whose span is not fixed.
  rule.count = complex ? -int(words.size()) : int(words.size());
  return true;
}

// Entries don't store their length, so it is worked out from the block the address falls into; 0
// means null or an address outside the blocks.
int entry_length(const std::uint8_t* entry) {
  const std::uint8_t* base = RuleDictionary.words.data();
  if (!entry || entry < base) return 0;
  int offset = int(entry - base);
  for (int length = 1; length <= dic::kMaxWordLength; ++length) {
    int at = RuleDictionary.blockAt[std::size_t(length)], n = RuleDictionary.blockCount[std::size_t(length)];
    if (n && offset >= at && offset < at + n * (length + 1)) return length;
  }
  return 0;
}

std::string_view entry_word(const std::uint8_t* entry) {
  return {reinterpret_cast<const char*>(entry), std::size_t(entry_length(entry))};
}

// Binary search in the block of that length, so the file must hold each block in ascending order.
// The text needs no NUL, but must be in lower case like the stored letters.
const std::uint8_t* find_word(const char* text, int length) {
  if (length < 1 || length >= dic::kMaxWordLength) return nullptr;
  int n = RuleDictionary.blockCount[std::size_t(length)];
  const std::uint8_t* block = RuleDictionary.words.data() + RuleDictionary.blockAt[std::size_t(length)];
  int lo = 0, hi = n - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    const std::uint8_t* e = block + std::size_t(mid) * std::size_t(length + 1);
    int c = std::memcmp(e, text, std::size_t(length));
    if (c == 0) return e;
    if (c < 0) lo = mid + 1;
    else hi = mid - 1;
  }
  return nullptr;
}

const std::uint8_t* find_word(std::string_view word) { return find_word(word.data(), int(word.size())); }

int entry_type(const std::uint8_t* entry) {
  int length = entry_length(entry);
  // The class byte right behind the letters selects the type.
  return length ? RuleDictionary.types[entry[length]] : 0;
}

int word_list_type(const Token& token) { return entry_type(token.entry); }

bool wildcard_compare(std::string_view word, std::string_view pattern) {
  std::size_t i = 0;
  while (i < word.size() && i < pattern.size() && word[i] == pattern[i]) ++i;
  if (i == word.size() && i == pattern.size()) return true;
  // Both sides are equal up to i, so the pattern must have its "*" exactly there. "walking"
  // against "walk*ing" stops at 4 and leaves "ing" to compare with the ending; "*" may stand for
  // nothing.
  if (i >= pattern.size() || pattern[i] != '*') return false;
  std::string_view ending = pattern.substr(i + 1);
  // The size test keeps the ending from reusing letters already matched: "ing" does not match
  // "ing*ing".
  return ending.empty() || (word.size() - i >= ending.size() && word.ends_with(ending));
}

bool match_rules_at(int token, int tokensLeft) {
  if (token < 0 || token >= Sentence.count) return true;
  const Token& t = Sentence.tokens[std::size_t(token)];
  if (t.entry) {
    // Rules on the exact word come first; when one of them stops the matching, the wildcard words
    // are not tried.
    int slot = FindKnown(t.entry);
    if (slot >= 0 && !match_rule_chain(RuleDictionary.firstWords[std::size_t(slot)].chain, token, tokensLeft)) return false;
  }
  std::string_view text = Sentence.text_of(token);
  if (text.empty() || text[0] < 'a' || text[0] > 'z') return true;
  std::size_t l = std::size_t(text[0] - 'a');
  // Wildcard words have no order among themselves: the first that matches.
  for (int i = RuleDictionary.letterFirst[l]; i >= 0 && i <= RuleDictionary.letterLast[l]; ++i) {
    const FirstWordEntry& w = RuleDictionary.firstWords[std::size_t(i)];
    if (wildcard_compare(text, RuleDictionary.textPool.c_str() + w.text)) return match_rule_chain(w.chain, token, tokensLeft);
  }
  return true;
}

bool match_rule_chain(int chain, int token, int tokensLeft) {
  int end = std::min(token + tokensLeft, Sentence.count);
  for (int r = chain; r >= 0; r = RuleDictionary.rules[std::size_t(r)].next) {
    const RuleRecord& rule = RuleDictionary.rules[std::size_t(r)];
    // A plain pattern needs one token per word, so one longer than what is left can't match.
    // Complex patterns have a negative count and always pass.
    if (rule.count > tokensLeft) continue;
    int distance = 2, lengthOverride = 0, budget = 0, extra = 0;
    int pos = token + 1;
    bool lookedBack = false, matched = true;
    // A rule whose first word is the sentence's last token (a sentence cut
    // at the token array's end) has had none of its elements tested.
    if (rule.elements > 0 && pos >= end) continue;
    for (int k = 0; k < rule.elements && matched && pos < end; ++k) {
      const RuleElement* e = &RuleDictionary.elements[std::size_t(rule.firstElement + k)];
      int kind = e->kind & 0x3F;
      if (kind >= kElemSkip && kind <= kElemSkip + 9) {
        // A new skip element replaces what is left of the previous budget instead of adding to it.
        budget = kind == kElemSkip ? kSkipAll : kind - kElemSkip;
        ++extra;
        continue;
      }
      if (kind == kElemAction) {
        if (e->kind & kElemNegated) continue;
        char c = char(e->value);
        if (c >= '0' && c <= '9') {
          lengthOverride = c - '0';
          continue;
        }
        ForceTypes(token, pos, c);
        // A forcing rule reports nothing itself; the rules after it in the chain are tested
        // against the new types.
        matched = false;
        break;
      }
      if (kind == kElemLookBackDistance) {
        distance = int(e->value);
        continue;
      }
      if (kind == kElemFollowing) {
        if (k + 1 >= rule.elements) {
          matched = false;
          break;
        }
        // Steps over the marker, so the led element is tested here and not a second time by the
        // outer loop.
        e = &RuleDictionary.elements[std::size_t(rule.firstElement + ++k)];
      }
      for (;;) {
        int used = test_pos_element(*e, pos, distance, lookedBack);
        if (used >= 0) {
          // A look-back element uses 0 tokens, so the next element is tested at the same position.
          pos += used;
          break;
        }
        // Tries the same element one token further while the budget lasts. Tokens with a type
        // below kNumber can't be skipped, and a token must remain for the element to be tested on.
        if (budget > 0 && TokenType(pos) >= kNumber && pos + 1 < end) {
          ++pos;
          ++extra;
          --budget;
          continue;
        }
        matched = false;
        break;
      }
    }
    if (matched && !fire_rule(token, rule, extra, lookedBack, lengthOverride)) return false;
  }
  return true;
}

// Compares token texts exactly, and a phrase of another length never matches, so ignoring a long
// phrase does not silence a shorter one inside it.
bool phrase_ignored(int first, int count) {
  if (first < 0 || count < 1 || first + count > Sentence.count) return false;
  for (const auto& phrase : RuleDictionary.ignored) {
    if (int(phrase.size()) != count) continue;
    bool same = true;
    for (int k = 0; k < count && same; ++k) same = phrase[std::size_t(k)] == Sentence.text_of(first + k);
    if (same) return true;
  }
  return false;
}

bool learn_ignored_phrase(int first, int count) {
  if (first < 0) {
    Notify(6001);
    return false;
  }
  std::vector<std::string> phrase;
  // A phrase reaching past the sentence is stored cut at its end and is later matched by that
  // shorter length.
  for (int k = 0; k < count && first + k < Sentence.count; ++k) phrase.emplace_back(Sentence.text_of(first + k));
  RuleDictionary.ignored.insert(RuleDictionary.ignored.begin(), std::move(phrase));
  return true;
}
