// The rule dictionary: the built snt.dic against its sources, damaged files,
// the first-word table and the matching of rule chains at a token.
#include <cstring>
#include <fstream>
#include <map>

#include "checker_fixture.h"
#include "grules.h"
#include "ruledict.h"

namespace {

// A small snt.dic written byte by byte: words with their class bytes
// (type table: class byte n has type kTypes[n]), records as
// "pattern\cd message\", the wild slot count and the known counts by length.
constexpr std::int16_t kTypes[] = {0, kNoun, kVerb | kNoun, kArticle, kAdjective, kPreposition, kPlural};

// The defaults describe a file the loader accepts, so a test copies one and spoils a single field
// to learn which failure that field alone gives.
struct RawDic {
  std::vector<std::pair<std::string, int>> words;  // sorted within a length
  std::vector<std::string> records;
  // Slots for first words of records that are not in the word list. With 0 here, a record starting
  // with "zebra" has nowhere to go and loading fails.
  int wild = 8;
  int known = 8;  // room for known first words of every length
  char version = 'A';

  std::string bytes() const {
    std::string b(dic::kHeaderSize, '\0');
    b[0] = version;
    b[1] = 'E';
    for (std::size_t i = 0; i < std::size(kTypes); ++i) {
      b[std::size_t(dic::kTypeTableAt) + 2 * i] = char(kTypes[i] & 0xFF);
      b[std::size_t(dic::kTypeTableAt) + 2 * i + 1] = char(std::uint16_t(kTypes[i]) >> 8);
    }
    std::size_t listAt = b.size();
    // The map puts the blocks in rising order of length and keeps the caller's order inside each
    // block, so words must already be sorted there for find_word.
    std::map<int, std::vector<std::pair<std::string, int>>> byLength;
    for (const auto& w : words) byLength[int(w.first.size())].push_back(w);
    for (const auto& [length, block] : byLength) {
      b += char(length);
      b += char(block.size() & 0xFF);
      b += char(block.size() >> 8);
      for (const auto& [word, cls] : block) {
        // Letters and the class byte are stored complemented, while the block's length and count
        // stay plain. The tests that patch a count can therefore write the number as it is.
        for (char c : word) b += char(~c);
        b += char(~cls);
      }
    }
    // A zero length ends the list and is counted in its size. Three three-letter words give 1 + 2
    // + 3 * 4 + 1 = 16 bytes.
    b += '\0';
    std::size_t size = b.size() - listAt, classAt = b.size();
    // The header's size and offsets are known only now, so they go into the space reserved at the
    // start. Each is 16 bits, low byte first.
    b[2] = char(size & 0xFF);
    b[3] = char(size >> 8);
    b[4] = char(listAt & 0xFF);
    b[5] = char(listAt >> 8);
    b[6] = char(classAt & 0xFF);
    b[7] = char(classAt >> 8);
    b.append(std::size_t(dic::kClassSectionSize), '\0');
    b[classAt + 2] = char(wild);
    // Each count is two bytes but only the low one is written; the high one stays zero from the
    // append, which is enough for the small numbers used here.
    for (int i = 0; i < dic::kLengthCounts; ++i) b[classAt + 4 + 2 * std::size_t(i)] = char(known);
    std::memcpy(&b[classAt + 4 + 60], "Core Rules", 10);
    std::memcpy(&b[classAt + 4 + 60 + 320 + 32 * 59], "Spelling", 8);
    for (const std::string& r : records) {
      for (char c : r) b += char(~c);
      // A complemented NUL, byte 0xFF, closes each record.
      b += char(~0);
    }
    // A second 0xFF straight after the last terminator reads as an empty record, which marks the
    // end of the records. Dropping this byte is how the tests make a file without an end.
    b += char(0xFF);
    return b;
  }
};

// Builds the plain text of one record, always in dictionary 1; bytes() complements it later. The
// overload below with five parameters is the report hook.
std::string Record(const std::string& pattern, int cls, const std::string& message) {
  return pattern + "\\" + dic::class_char(cls) + dic::dictionary_char(1) + message + "\\";
}

struct Report {
  int first, count, cls;
  std::string advice, replacements;
};
std::vector<Report> g_reports;
std::vector<int> g_notes;
// The answer the report hook gives the matcher: false ends the chain after the current rule. SetUp
// puts it back to true for each test.
bool g_reportGoesOn = true;

// The views are copied into strings, so a test can read the texts after the match has returned,
// whatever buffer they pointed into.
bool Record(int first, int count, int cls, std::string_view advice, std::string_view replacements) {
  g_reports.push_back({first, count, cls, std::string(advice), std::string(replacements)});
  return g_reportGoesOn;
}
void Note(int id, std::string_view) { g_notes.push_back(id); }

class Dictionary : public Checker {
 protected:
  void SetUp() override {
    Checker::SetUp();
    reset_rule_dictionary();
    // Clearing all hooks first keeps a classTest set by one test from answering in the next.
    RuleDictionary.hooks = {};
    RuleDictionary.hooks.report = Record;
    RuleDictionary.hooks.notify = Note;
    g_reports.clear();
    g_notes.clear();
    g_reportGoesOn = true;
    // Every rule class and dictionary is switched on, so a missing report comes from the rule
    // itself unless the test switches a class off.
    std::memset(Preferences.prefs.ruleClasses, 1, sizeof Preferences.prefs.ruleClasses);
    std::memset(Preferences.prefs.dictionaries, 1, sizeof Preferences.prefs.dictionaries);
  }
  void TearDown() override {
    reset_rule_dictionary();
    RuleDictionary.hooks = {};
    Checker::TearDown();
  }
  // Loads bytes as C:\SNT\T.DIC; 0, or the failure's message id.
  int Load(const std::string& bytes) {
    Put(C("SNT/T.DIC"), bytes);
    // The word list is read only when the header was accepted. Failures in the rule records come
    // back here too, but records that are merely skipped leave the result 0 and show up in
    // g_notes.
    return load_rule_header("C:\\SNT\\T.DIC") && load_word_list() ? 0 : RuleDictionary.failure;
  }
  // The sentence of these words, typed by the word list.
  static void SetSentence(std::initializer_list<const char*> words) {
    reset_sentence();
    for (const char* w : words) {
      Token& t = Sentence.tokens[std::size_t(Sentence.count++)];
      // A token holds the offset of its text, not a pointer. If used starts at 0, "big", "cat",
      // "." get the offsets 0, 4 and 8, each word taking its length plus a NUL.
      t.text = std::uint16_t(Sentence.used);
      std::strcpy(Sentence.text.data() + Sentence.used, w);
      Sentence.used += int(std::strlen(w)) + 1;
      t.entry = find_word(w);
      // A word missing from the list has a null entry and type 0, so it can match by its spelling
      // but not by a type; only text starting with a period becomes end punctuation.
      t.type = std::int16_t(t.entry ? entry_type(t.entry) : w[0] == '.' ? kEndPunct : 0);
    }
    // The end mark sits one past the last token and is not counted.
    Sentence.tokens[std::size_t(Sentence.count)].type = kEndOfTokens;
  }
  // Rules matched at every token, as the sentence driver runs them.
  static std::vector<bool> MatchAll() {
    std::vector<bool> goOn;
    // The second argument is the number of tokens left, so three tokens give (0, 3), (1, 2) and
    // (2, 1). A false answer is kept but does not stop the later tokens.
    for (int i = 0; i < Sentence.count; ++i) goOn.push_back(match_rules_at(i, Sentence.count - i));
    return goOn;
  }
};

std::vector<std::pair<std::string, int>> WordsOf(const std::string& path) {
  std::vector<std::pair<std::string, int>> words;
  std::ifstream in(path);
  // A file that cannot be opened gives an empty list, not an error. Lines without a number after
  // the word are passed over.
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string w;
    int type = 0;
    if (fields >> w >> type) words.emplace_back(w, type);
  }
  return words;
}

}  // namespace

TEST_F(Dictionary, TheBuiltFileHoldsEverySourceWordAndTheFunctionWords) {
  ASSERT_TRUE(load_rule_header("C:\\SNT\\snt.dic") && load_word_list()) << RuleDictionary.failure;
  EXPECT_TRUE(g_notes.empty());
  EXPECT_EQ(RuleDictionary.edition, 'E');
  EXPECT_LE(RuleDictionary.wordListSize, dic::kWordListMax);
  EXPECT_EQ(RuleDictionary.dictionaryNames[1], "Standard Rules");
  EXPECT_EQ(RuleDictionary.dictionaryNames[4], "Commonly Confused Words");
  for (const auto& c : RuleDictionary.classes) EXPECT_FALSE(c.name.empty());
  // For a word that stands in both files the later one, function-words.txt, decides the expected
  // type.
  std::map<std::string, int> source;
  for (const char* f : {"words.txt", "function-words.txt"})
    for (const auto& [w, t] : WordsOf(std::string(VLM_SOURCE_DIR) + "/resources/grammar/" + f)) source[w] = t;
  for (const auto& [w, t] : source) {
    ASSERT_NE(find_word(w), nullptr) << w;
    EXPECT_EQ(entry_type(find_word(w)), t) << w;
  }
  // The words the built-in checks and the parser know by identity.
  static_assert(kFunctionWords == 78);
  for (const char* w : kFunctionWordTexts) EXPECT_NE(find_word(w), nullptr) << w;
  struct Typed {
    const char* word;
    int type;
  } kinds[] = {{"a", kArticle}, {"the", kArticle}, {"could", kModal}, {"won't", kModal2}, {"their", kPossessivePronoun},
               {"myself", kReflexive}, {"was", kToBe}, {"being", kToBe | kPresentParticiple},
               {"i'll", kPronoun | kVerb}, {"they'd", kPronoun | kPast | kPastParticiple}, {"anyways", kSAdverb},
               {"always", kAdverb}, {"had", kPast | kPastParticiple}, {"to", kPreposition}};
  // The types are compared whole, so an extra flag fails as much as a missing one.
  for (Typed k : kinds) EXPECT_EQ(entry_type(find_word(k.word)), k.type) << k.word;
  // Rules load in chains under their first words: "could of" is found.
  SetSentence({"could", "of", "."});
  MatchAll();
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].cls, 37);
  EXPECT_EQ(g_reports[0].replacements, "could have");
  close_rule_file();
}

TEST_F(Dictionary, DamagedFilesAreRefusedWithTheirMessage) {
  RawDic good{{{"cat", 1}, {"dog", 1}, {"the", 3}}, {Record("the cat", 20, "Advice.")}};
  // The undamaged file must load first; otherwise the failures below would prove nothing about the
  // damage.
  ASSERT_EQ(Load(good.bytes()), 0);
  struct Case {
    const char* what;
    std::string bytes;
    int failure;
  };
  std::string lyingCount = good.bytes();
  lyingCount[std::size_t(dic::kHeaderSize) + 1] = char(200);  // 200 three-letter words in a list of three
  RawDic classByte = good;
  classByte.words[1].second = 200;
  std::string noNul = good.bytes();
  noNul.resize(noNul.size() - 1);                 // no end record
  noNul.append(800, char(~'x'));                  // and a record with no NUL
  std::string noEnd = good.bytes();
  noEnd.resize(noEnd.size() - 1);
  // The word list takes 16 of these 40 bytes, so only 24 bytes of the class section remain.
  std::string shortClass = good.bytes().substr(0, std::size_t(dic::kHeaderSize) + 40);
  RawDic older = good;
  older.version = 'B';
  RawDic tooManyKnown = good;
  // "the" is in the word list, so the record needs a slot among the known first words of length
  // three, and there is none.
  tooManyKnown.known = 0;
  RawDic tooManyWild = good;
  tooManyWild.records = {Record("zebra", 20, "x")};
  tooManyWild.wild = 0;
  RawDic badClass = good;
  // Written by hand because Record takes its class character from class_char.
  badClass.records = {"the cat\\~1x\\"};
  Case cases[] = {
      {"a block count past the word list", lyingCount, 5802},
      {"a class byte past the type table", classByte.bytes(), 5802},
      {"a record without NUL", noNul, 6023},
      {"no end record", noEnd, 6023},
      {"a class section past the end", shortClass, 5802},
      {"an older version", older.bytes(), 6009},
      {"more known first words than room", tooManyKnown.bytes(), 6020},
      {"more wild first words than room", tooManyWild.bytes(), 6021},
      {"a class past 60", badClass.bytes(), 6023},
      {"a file too short for its header", std::string(100, 'A'), 5802},
  };
  for (const Case& c : cases) EXPECT_EQ(Load(c.bytes), c.failure) << c.what;
  // Called directly, since Load would create the file first.
  EXPECT_FALSE(load_rule_header("C:\\SNT\\NONE.DIC"));
  EXPECT_EQ(RuleDictionary.failure, 5801);
}

TEST_F(Dictionary, RulesThatCannotBeUsedAreSkippedWithAMessage) {
  std::string sixteen = "the";
  // One "the" and fifteen "cat" make sixteen words.
  for (int i = 0; i < 15; ++i) sixteen += " cat";
  RawDic d{{{"cat", 1}, {"the", 3}},
           {Record(std::string(30, 'q'), 20, "long"), Record("@=N cat", 20, "pos"), Record(sixteen, 20, "sixteen"),
            Record("the cat", 20, "short"), Record("the @?x", 20, "unknown test"), Record("the @=Q", 20, "unknown type"),
            Record("the @#ab", 20, "mixed")}};
  ASSERT_EQ(Load(d.bytes()), 0);
  // The messages come in the order of the records; the fourth, "the cat", gives none.
  EXPECT_EQ(g_notes, (std::vector<int>{6018, 6019, 6011, 6012, 6013, 6014}));
  // Six of the seven records drew a message and yet four rules remain, so a message does not
  // always mean that the record left the list.
  EXPECT_EQ(RuleDictionary.rules.size(), 4u);
  // The sixteen-word phrase is not cut to fifteen: only "the cat" reports.
  SetSentence({"the", "cat", "cat", "cat", "cat", "cat", "cat", "cat", "cat", "cat", "cat", "cat", "cat", "cat", "cat", "cat"});
  MatchAll();
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].advice, "short");
}

TEST_F(Dictionary, WordsAndWildcards) {
  std::string nineteen(19, 'w'), eighteen(18, 'w');
  RawDic d{{{"cat", 1}, {"dog", 1}, {"the", 3}, {eighteen, 1}, {nineteen, 1}}, {}};
  ASSERT_EQ(Load(d.bytes()), 0);
  EXPECT_NE(find_word("dog"), nullptr);
  EXPECT_EQ(entry_word(find_word("dog")), "dog");
  EXPECT_EQ(find_word("cow"), nullptr);
  EXPECT_NE(find_word(eighteen), nullptr);
  // The word is in the file, but eighteen letters is the longest that find_word finds.
  EXPECT_EQ(find_word(nineteen), nullptr);
  EXPECT_EQ(find_word(""), nullptr);
  struct W {
    const char *word, *pattern;
    bool match;
  } cases[] = {{"reading", "re*ing", true}, {"reing", "re*ing", true}, {"ring", "re*ing", false},
               {"reader", "re*ing", false}, {"re", "re*", true},        {"rebuild", "re*", true},
               {"red", "red", true},         {"reds", "red", false},    {"rein", "re*ing", false}};
  // The star may stand for nothing, so "reing" matches "re*ing" as 2 + 3 letters. "rein" has the
  // right start but does not end in "ing".
  for (W c : cases) EXPECT_EQ(wildcard_compare(c.word, c.pattern), c.match) << c.word << " " << c.pattern;
}

TEST_F(Dictionary, WildFirstWordsAreFoundWhateverTheirOrder) {
  // Wildcards have no order a binary search could rely on: each token
  // finds the first wild word that matches it.
  RawDic d{{{"the", 3}},
           {Record("ra*", 20, "ra"), Record("re*", 20, "re"), Record("re*ing", 20, "reing"), Record("rex", 20, "rex"),
            Record("rz*", 20, "rz")}};
  ASSERT_EQ(Load(d.bytes()), 0);
  struct C {
    const char *word, *advice;
  } cases[] = {{"rat", "ra"}, {"reading", "re"}, {"rex", "re"}, {"rzzz", "rz"}, {"rbc", nullptr}};
  // "reading" fits both "re*" and "re*ing", and "rex" fits "re*" and "rex"; the record that comes
  // first in the file wins.
  for (C c : cases) {
    g_reports.clear();
    SetSentence({c.word});
    MatchAll();
    if (!c.advice) {
      EXPECT_TRUE(g_reports.empty()) << c.word;
      continue;
    }
    ASSERT_EQ(g_reports.size(), 1u) << c.word;
    EXPECT_EQ(g_reports[0].advice, c.advice) << c.word;
  }
}

TEST_F(Dictionary, ChainsCountStopSkipLookBackAndForceTypes) {
  RawDic d{{{"big", 4}, {"cat", 1}, {"dog", 1}, {"in", 5}, {"run", 2}, {"the", 3}, {"cats", 6}},
           {Record("big cat", 5, "counted"), Record("big dog", 0, "stop"), Record("cat @2 dog", 20, "skip|a\tb"),
            Record("cat run", 21, "second"), Record("cat run", 22, "third"), Record("in @<=a", 23, "back"),
            Record("run @$N", 24, "forced"), Record("the @|s", 25, "plural"), Record("the @#q", 26, "class test"),
            Record("the dog @$1", 27, "one")}};
  ASSERT_EQ(Load(d.bytes()), 0);
  // Rules are numbered from 0 in file order, so this is "cat @2 dog".
  EXPECT_LT(RuleDictionary.rules[2].count, 0);  // a skip makes the count negative
  struct Case {
    std::initializer_list<const char*> sentence;
    std::vector<int> classes;  // reported, in order
  } cases[] = {
      {{"big", "cat", "."}, {}},
      {{"cat", "big", "big", "dog", "."}, {20}},
      {{"cat", "big", "big", "big", "dog", "."}, {}},
      {{"cat", "run", "."}, {21, 22}},
      {{"the", "in", "."}, {23}},
      {{"the", "cats", "."}, {25}},
      {{"the", "dog", "."}, {27}},
  };
  for (const Case& c : cases) {
    g_reports.clear();
    SetSentence(c.sentence);
    MatchAll();
    std::vector<int> got;
    for (const Report& r : g_reports) got.push_back(r.cls);
    EXPECT_EQ(got, c.classes) << *c.sentence.begin() << " " << *(c.sentence.begin() + 1);
  }
  // The count class lets the token's checks run; the stop class ends them.
  SetSentence({"big", "cat", "."});
  EXPECT_TRUE(match_rules_at(0, 3));
  SetSentence({"big", "dog", "."});
  EXPECT_FALSE(match_rules_at(0, 3));
  // Counts add up over sentences: "big cat" matched once in the cases and once just above.
  EXPECT_EQ(RuleDictionary.categories[5], 2);
  EXPECT_EQ(RuleDictionary.categories[0], 3);  // "big dog" stood twice in the cases
  // The skipped tokens are in the range; the advice and replacements split.
  g_reports.clear();
  SetSentence({"cat", "big", "big", "dog", "."});
  MatchAll();
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].first, 0);
  // "cat", two skipped words and "dog"; the period lies outside.
  EXPECT_EQ(g_reports[0].count, 4);
  EXPECT_EQ(g_reports[0].advice, "skip");
  EXPECT_EQ(g_reports[0].replacements, "a\tb");
  // A report that stops matching ends the chain at the first rule.
  g_reportGoesOn = false;
  g_reports.clear();
  SetSentence({"cat", "run", "."});
  // The rule of class 21 reports and gets false back, so class 22 is not tried.
  EXPECT_FALSE(match_rules_at(0, 3));
  EXPECT_EQ(g_reports.size(), 1u);
  g_reportGoesOn = true;
  // A class switched off, or its dictionary, reports nothing.
  Preferences.prefs.ruleClasses[21] = Preferences.prefs.ruleClasses[22] = 0;
  g_reports.clear();
  EXPECT_TRUE(match_rules_at(0, 3));
  EXPECT_TRUE(g_reports.empty());
  // Forcing types: "run" becomes a noun, nothing is reported.
  SetSentence({"run", "cat"});
  EXPECT_TRUE(match_rules_at(0, 2));
  // The word list gave "run" both verb and noun; the rule leaves only noun.
  EXPECT_EQ(Sentence.tokens[0].type, kNoun);
  // The class test comes through its hook and consumes what it answers.
  RuleDictionary.hooks.classTest = [](int token, char letter) { return letter == 'q' && token == 1 ? 1 : -1; };
  g_reports.clear();
  SetSentence({"the", "cat", "."});
  MatchAll();
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].cls, 26);
  // Without advice the text is "None.".
  RuleDictionary.showAdvice = false;
  g_reports.clear();
  MatchAll();
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].advice, "None.");
}

TEST_F(Dictionary, IgnoredPhrases) {
  RawDic d{{{"cat", 1}, {"the", 3}}, {}};
  ASSERT_EQ(Load(d.bytes()), 0);
  SetSentence({"the", "cat", "sat"});
  EXPECT_FALSE(phrase_ignored(0, 2));
  EXPECT_TRUE(learn_ignored_phrase(0, 2));
  EXPECT_TRUE(phrase_ignored(0, 2));
  // A learned phrase counts only as a whole: its first word alone, another start, or a range
  // running past the three tokens is not ignored.
  EXPECT_FALSE(phrase_ignored(0, 1));
  EXPECT_FALSE(phrase_ignored(1, 2));
  EXPECT_FALSE(phrase_ignored(2, 5));
  EXPECT_FALSE(learn_ignored_phrase(-1, 2));
  // Only the refused negative start leaves a message; learning and looking up are silent.
  EXPECT_EQ(g_notes, std::vector<int>{6001});
}
