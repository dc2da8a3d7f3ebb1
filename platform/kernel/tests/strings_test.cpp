// The ANSI string calls: character classes, case pairs, stepping,
// comparison and copying.
#include "platform/strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks the ANSI character calls against a predicate written out by hand, then case mapping and
// the string calls against literal bytes. The predicate takes codes as ints from 0 to 255, so 0xE9
// arrives as 233 and not as a negative char. The class test runs it over the whole byte range; the
// other tests need no shared state.
bool InLetterClass(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 192 && c != 215 && c != 247);
}

TEST(AnsiClasses, LettersAreAsciiAndTheUpperHalfExceptTimesAndDivide) {
  for (int c = 0; c < 256; ++c) {
    char ch = char(c);
    SCOPED_TRACE(c);
    EXPECT_EQ(bool(IsCharAlpha(ch)), InLetterClass(c));
    EXPECT_EQ(bool(IsCharAlphaNumeric(ch)), InLetterClass(c) || (c >= '0' && c <= '9'));
    if (InLetterClass(c)) {
      // A letter must be upper or lower, never both or neither, even 0xFF, which has no partner in
      // the set.
      EXPECT_NE(bool(IsCharUpper(ch)), bool(IsCharLower(ch)));
    }
    else EXPECT_FALSE(IsCharUpper(ch) || IsCharLower(ch));
  }
  EXPECT_TRUE(IsCharUpper('\xDE'));  // capital thorn
  EXPECT_TRUE(IsCharLower('\xDF'));  // sharp s
  EXPECT_FALSE(IsCharAlpha('\xA0'));  // hard space
  EXPECT_FALSE(IsCharAlpha('\xB6'));  // pilcrow
}

TEST(AnsiCase, PairsAccentedLettersAndLeavesTheRest) {
  struct Case {
    int lower, upper;
  } pairs[] = {{'a', 'A'}, {'z', 'Z'}, {0xE0, 0xC0}, {0xE9, 0xC9}, {0xF6, 0xD6}, {0xFE, 0xDE}};
  // Partners lie 0x20 apart, 0xE9 and 0xC9 for one. The same step would turn 0xF7 into 0xD7, hence
  // the signs in the lists below.
  for (const Case& p : pairs) {
    EXPECT_EQ(AnsiUpperChar(char(p.lower)), char(p.upper)) << p.lower;
    EXPECT_EQ(AnsiLowerChar(char(p.upper)), char(p.lower)) << p.upper;
  }
  // No counterpart in the set: unchanged, and the two signs never become letters.
  for (int c : {0xDF, 0xFF, 0xD7, 0xF7, int('1'), int('['), int('{'), 0x9A, 0xB5})
    EXPECT_EQ(AnsiUpperChar(char(c)), char(c)) << c;
  for (int c : {0xD7, 0xF7, int('@'), 0x8A})
    EXPECT_EQ(AnsiLowerChar(char(c)), char(c)) << c;

  char text[] = "Caf\xE9 \xC0 la cr\xE8me, \xD7 2";
  EXPECT_EQ(AnsiUpper(text), text);
  EXPECT_STREQ(text, "CAF\xC9 \xC0 LA CR\xC8ME, \xD7 2");
  EXPECT_STREQ(AnsiLower(text), "caf\xE9 \xE0 la cr\xE8me, \xD7 2");
  // The buffer forms go through zeros.
  char buf[] = {'a', '\0', '\xE9', 'b'};
  EXPECT_EQ(AnsiUpperBuff(buf, 4), 4);
  // The explicit length compares past the zero, and the split literal keeps B from being read as
  // another digit of the hex escape.
  EXPECT_EQ(std::string(buf, 4), std::string("A\0\xC9" "B", 4));
  EXPECT_EQ(AnsiLowerBuff(buf, 3), 3);
  EXPECT_EQ(std::string(buf, 4), std::string("a\0\xE9" "B", 4));
}

TEST(AnsiStrings, StepsCompareAndCopy) {
  const char* s = "ab";
  EXPECT_EQ(AnsiNext(s), s + 1);
  EXPECT_EQ(AnsiNext(s + 2), s + 2);  // not past the zero
  EXPECT_EQ(AnsiPrev(s, s + 2), s + 1);
  EXPECT_EQ(AnsiPrev(s, s), s);

  EXPECT_EQ(lstrcmp("abc", "abc"), 0);
  EXPECT_LT(lstrcmp("abc", "abd"), 0);
  EXPECT_LT(lstrcmp("ab", "abc"), 0);
  // Unsigned, 0xE9 is 233 and sorts after z at 122; as a signed char it would be -23 and sort
  // before it.
  EXPECT_GT(lstrcmp("\xE9", "z"), 0);  // codes compared unsigned
  EXPECT_NE(lstrcmp("Abc", "abc"), 0);
  EXPECT_EQ(lstrcmpi("Body TEXT", "body text"), 0);
  EXPECT_EQ(lstrcmpi("\xC9T\xC9", "\xE9t\xE9"), 0);
  EXPECT_LT(lstrcmpi("APPLE", "banana"), 0);
  EXPECT_EQ(lstrcmpi(nullptr, ""), 0);
  EXPECT_EQ(lstrlen(nullptr), 0);

  char buf[16];
  EXPECT_EQ(lstrcpy(buf, "Velm"), buf);
  EXPECT_EQ(lstrcat(buf, "ora"), buf);
  EXPECT_STREQ(buf, "Velmora");
  EXPECT_EQ(lstrlen(buf), 7);
  // The fill shows what lstrcpyn leaves alone: a count of 5 covers four letters and the zero at
  // index 4, with no padding after it.
  std::memset(buf, 'x', sizeof buf);
  lstrcpyn(buf, "Velmora", 5);
  EXPECT_STREQ(buf, "Velm");
  EXPECT_EQ(buf[5], 'x');
}

}  // namespace
