// wsprintf: the formats the system uses, 16- and 32-bit directives, wrong
// or missing arguments, and output bounded by the buffer.
#include "platform/strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Runs wsprintf through a helper that formats into a full-size buffer, checks that the returned
// count is the length of the text, and hands the text back for comparison. The tests go from
// everyday formats to the width of the integer directives and to mismatched arguments. The last
// one calls wsprintf directly, because there the size of the buffer is what matters.
template <class... Args>
std::string Format(const char* format, const Args&... args) {
  char buf[kWsprintfMax];
  int n = wsprintf(buf, format, args...);
  EXPECT_EQ(n, int(std::strlen(buf)));
  return buf;
}

TEST(Wsprintf, TheSystemsFormats) {
  const DWORD seconds = 3000000000u;
  EXPECT_EQ(Format("Pg %3d  ", 7), "Pg   7  ");
  EXPECT_EQ(Format("F%-2d", 5), "F5 ");
  EXPECT_EQ(Format("%s %-3d", "Size", 12), "Size 12 ");
  EXPECT_EQ(Format("%s  ", "x"), "x  ");
  EXPECT_EQ(Format("%luK Available Memory", DWORD(15360)), "15360K Available Memory");
  EXPECT_EQ(Format("%lu", seconds), "3000000000");
  EXPECT_EQ(Format("%ld", LONG(-100000)), "-100000");
  EXPECT_EQ(Format("%s%d", "raz", 3), "raz3");
  EXPECT_EQ(Format("%u,%u,%u", 128, 64, 255), "128,64,255");
  EXPECT_EQ(Format("%d%s%d%s%d", 1, "/", 2, "/", 93), "1/2/93");
  EXPECT_EQ(Format("%s%s%02d", "A", "B", 7), "AB07");
  EXPECT_EQ(Format("/l /@%d\\%d\\%d\\%d ", 1, 2, 3, 4), "/l /@1\\2\\3\\4 ");
  EXPECT_EQ(Format("vlmfilter%02d", 3), "vlmfilter03");
  EXPECT_EQ(Format("application%d", 12), "application12");
  EXPECT_EQ(Format("%c%c%c%d,%d,%s%c", 'a', 'b', 'c', 1, -2, "s", 'z'), "abc1,-2,sz");
  EXPECT_EQ(Format("%2d%s%02d %s", 9, ":", 5, "PM"), " 9:05 PM");
  EXPECT_EQ(Format("%s %s", "two", "words"), "two words");
  EXPECT_EQ(Format("Tfp %04x magic bad", 0x1A2), "Tfp 01a2 magic bad");
  EXPECT_EQ(Format("%-13s|", "Body Text"), "Body Text    |");
  EXPECT_EQ(Format("100%%"), "100%");
}

TEST(Wsprintf, SixteenAndThirtyTwoBitDirectives) {
  // Each value is passed as a long long whatever its directive, so the cut to 16 or 32 bits comes
  // from the directive alone: 40000 - 65536 = -25536, and 70000 - 65536 = 4464.
  struct Case {
    const char* format;
    long long value;
    const char* want;
  } cases[] = {
      {"%d", 40000, "-25536"},      // a 16-bit int
      {"%u", -1, "65535"},
      {"%x", -1, "ffff"},
      {"%X", 0xBEEF, "BEEF"},
      {"%d", 70000, "4464"},        // only the low word counts
      {"%ld", 70000, "70000"},
      {"%ld", 0xFFFFFFFFll, "-1"},
      {"%lu", -1, "4294967295"},
      {"%lx", 0x12345678, "12345678"},
      {"%hd", -5, "-5"},
      {"%05d", -42, "-0042"},
      {"%-5d|", -42, "-42  |"},
      {"%#x", 255, "0xff"},
      {"%.3d", 7, "007"},
      {"%i", -32768, "-32768"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.format, c.value), c.want) << c.format;
}

TEST(Wsprintf, WrongOrMissingArgumentsGiveNothing) {
  EXPECT_EQ(Format("[%s]", 5), "[]");
  EXPECT_EQ(Format("[%d]", "text"), "[]");
  // A directive without an argument prints nothing, while the literal text around it stays.
  EXPECT_EQ(Format("[%d][%s]", 1), "[1][]");
  EXPECT_EQ(Format("[%s]", static_cast<const char*>(nullptr)), "[(null)]");
  EXPECT_EQ(Format("[%.2s]", "abc"), "[ab]");
  EXPECT_EQ(Format("[%5c]", 'q'), "[    q]");
  EXPECT_EQ(Format("trailing %"), "trailing ");
  std::string s = "std";
  EXPECT_EQ(Format("%s", s), "std");
}

TEST(Wsprintf, OutputIsBoundedAndNeverOverflows) {
  char small[8];
  std::memset(small, 'x', sizeof small);
  // Eight bytes leave room for seven characters and the zero; the result counts what was stored,
  // not what was asked for.
  EXPECT_EQ(wsprintf(small, "%s", "abcdefghijk"), 7);
  EXPECT_STREQ(small, "abcdefg");
  char guard[20];
  std::memset(guard, 'x', sizeof guard);
  // The span admits to 5 of the 20 bytes: the digit, three of its 29 blanks and the zero fit, and
  // guard[5] must keep its fill.
  EXPECT_EQ(wsprintf(std::span<char>(guard, 5), "%-30d", 1), 4);
  EXPECT_STREQ(guard, "1   ");
  EXPECT_EQ(guard[5], 'x');
  // Never more than the system's limit of 1024 bytes, however large the buffer.
  static char big[4096];
  std::string longText(3000, 'y');
  EXPECT_EQ(wsprintf(big, "%s", longText.c_str()), int(kWsprintfMax - 1));
  EXPECT_EQ(wsprintf(big, "%2000d", 1), int(kWsprintfMax - 1));
  // An empty span has no place even for the zero, so nothing is written.
  EXPECT_EQ(wsprintf(std::span<char>(), "abc"), 0);
}

}  // namespace
