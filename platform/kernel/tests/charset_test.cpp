// UTF-8 decoded a byte at a time: whole characters, sequences cut and
// taken up again, the malformed forms refused, and the ANSI codes of what
// comes out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/charset.h"

namespace {

// The characters of bytes fed one by one; -1 for each malformed sequence,
// whose breaking byte is fed again when it was no part of it.
std::vector<long> Decode(const std::string& bytes) {
  std::vector<long> out;
  Utf8Decoder d;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bool inside = d.need > 0;
    char32_t c = 0;
    switch (FeedUtf8(d, static_cast<unsigned char>(bytes[i]), &c)) {
      case Utf8Step::Char: out.push_back(long(c)); break;
      case Utf8Step::More: break;
      case Utf8Step::Bad:
        out.push_back(-1);
        if (inside) --i;
        break;
    }
  }
  if (d.need > 0) out.push_back(-2);  // cut at the end
  return out;
}

TEST(Utf8Decoding, StrictFormsByteByByte) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<long> chars;
  };
  const Case cases[] = {
      {"ASCII", "A\t", {'A', '\t'}},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E", {0xE9, 0x20AC, 0x1D11E}},
      {"the highest character", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
      {"cut at the end", "a\xE2\x82", {'a', -2}},
      {"cut, then ASCII", "\xE2\x82" "b", {-1, 'b'}},
      {"a lone continuation", "\x80" "c", {-1, 'c'}},
      {"overlong slash", "\xC0\xAF", {-1, -1}},
      {"overlong of three bytes", "\xE0\x80\xAF", {-1, -1, -1}},
      {"a surrogate", "\xED\xA0\x80", {-1, -1, -1}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {-1, -1, -1, -1}},
      {"no lead F5", "\xF5\x80", {-1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.bytes), c.chars);
  }
}

TEST(Utf8Decoding, SingleByteCodesOfCharacters) {
  EXPECT_EQ(SingleByteOf(U'\u00E9', CharSet::Ansi), 0xE9);
  EXPECT_EQ(SingleByteOf(U'\u20AC', CharSet::Ansi), 0x80);
  EXPECT_EQ(SingleByteOf(U'\u2019', CharSet::Ansi), 0x92);
  EXPECT_EQ(SingleByteOf(U'\u00E9', CharSet::Oem), 0x82);
  EXPECT_EQ(SingleByteOf(U'\u03B1', CharSet::Ansi), -1);
  EXPECT_EQ(SingleByteOf(U'\U0001D11E', CharSet::Ansi), -1);
  // Whole strings: a name with a character the set lacks, or a malformed
  // one, is refused whole.
  std::string out;
  EXPECT_TRUE(Utf8ToSingleByte("caf\xC3\xA9", CharSet::Ansi, out));
  EXPECT_EQ(out, "caf\xE9");
  EXPECT_FALSE(Utf8ToSingleByte("a\xC0\xAF" "b", CharSet::Ansi, out));
  EXPECT_EQ(out, "");
}

}  // namespace
