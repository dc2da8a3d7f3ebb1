// Conversion between the ANSI, OEM and UTF-8 sets through the code-page
// tables, with a reverse table built once for each set.
#include "platform/charset.h"

#include <array>

#include "kernel/charset_tables.h"

namespace {

// Converts text between the two single-byte sets and UTF-8, with Unicode codes as the middle step.
// A byte goes to its code through its set's forward table, then to a byte of the other set through
// a Reverse table, or out as UTF-8. UTF-8 input goes through FeedUtf8 byte by byte, with the state
// held in the caller's decoder. Conversion from UTF-8 fails as a whole, while conversion between
// the two sets puts in a near character or '_'.
const std::array<char16_t, 256>& TableOf(CharSet set) {
  return set == CharSet::Ansi ? charset_tables::kAnsiToUnicode : charset_tables::kOemToUnicode;
}

// Reverse lookup built once: Unicode (BMP) to byte, -1 where the set has none.
struct Reverse {
  std::array<short, 0x10000> code{};
  explicit Reverse(const std::array<char16_t, 256>& t) {
    code.fill(-1);
    // Counting down lets the lowest byte win where two bytes share one code.
    for (int b = 255; b >= 0; --b) code[t[b]] = short(b);
  }
};

const Reverse& ReverseOf(CharSet set) {
  static const Reverse ansi(charset_tables::kAnsiToUnicode);
  static const Reverse oem(charset_tables::kOemToUnicode);
  return set == CharSet::Ansi ? ansi : oem;
}

// Decodes one UTF-8 sequence; -1 on a malformed or cut one.
long DecodeUtf8(std::string_view s, std::size_t& i) {
  // i moves past the bytes read, the offending one included. Input that ends inside a sequence
  // leaves the loop and gives -1 as well.
  Utf8Decoder d;
  char32_t c = 0;
  while (i < s.size()) {
    Utf8Step step = FeedUtf8(d, static_cast<unsigned char>(s[i++]), &c);
    if (step == Utf8Step::Bad) return -1;
    if (step == Utf8Step::Char) return long(c);
  }
  return -1;
}

void EncodeUtf8(char16_t cp, std::string& out) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else {
    // U+20AC becomes 0xE2 0x82 0xAC: the top 4 bits, then 6 and 6.
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// Accents dropped, for characters of one set that the other lacks.
char16_t BaseLetter(char16_t u) {
  struct Pair { char16_t u; char b; };
  static constexpr Pair pairs[] = {
      {0x00C0, 'A'}, {0x00C1, 'A'}, {0x00C2, 'A'}, {0x00C3, 'A'}, {0x00C4, 'A'}, {0x00C5, 'A'},
      {0x00C7, 'C'}, {0x00C8, 'E'}, {0x00C9, 'E'}, {0x00CA, 'E'}, {0x00CB, 'E'}, {0x00CC, 'I'},
      {0x00CD, 'I'}, {0x00CE, 'I'}, {0x00CF, 'I'}, {0x00D1, 'N'}, {0x00D2, 'O'}, {0x00D3, 'O'},
      {0x00D4, 'O'}, {0x00D5, 'O'}, {0x00D6, 'O'}, {0x00D9, 'U'}, {0x00DA, 'U'}, {0x00DB, 'U'},
      {0x00DC, 'U'}, {0x00DD, 'Y'}, {0x00E0, 'a'}, {0x00E1, 'a'}, {0x00E2, 'a'}, {0x00E3, 'a'},
      {0x00E4, 'a'}, {0x00E5, 'a'}, {0x00E7, 'c'}, {0x00E8, 'e'}, {0x00E9, 'e'}, {0x00EA, 'e'},
      {0x00EB, 'e'}, {0x00EC, 'i'}, {0x00ED, 'i'}, {0x00EE, 'i'}, {0x00EF, 'i'}, {0x00F1, 'n'},
      {0x00F2, 'o'}, {0x00F3, 'o'}, {0x00F4, 'o'}, {0x00F5, 'o'}, {0x00F6, 'o'}, {0x00F9, 'u'},
      {0x00FA, 'u'}, {0x00FB, 'u'}, {0x00FC, 'u'}, {0x00FD, 'y'}, {0x00FF, 'y'}, {0x0160, 'S'},
      {0x0161, 's'}, {0x017D, 'Z'}, {0x017E, 'z'}, {0x0178, 'Y'}, {0x2018, '\''}, {0x2019, '\''},
      {0x201C, '"'}, {0x201D, '"'}, {0x2013, '-'}, {0x2014, '-'}, {0x2022, '*'}, {0x2026, '.'},
      {0x00A0, ' '},
  };
  for (const Pair& p : pairs)
    if (p.u == u) return char16_t(static_cast<unsigned char>(p.b));
  return u'_';
}

char ConvertChar(char c, CharSet from, CharSet to) {
  char16_t u = TableOf(from)[static_cast<unsigned char>(c)];
  short b = ReverseOf(to).code[u];
  if (b >= 0) return char(b);
  // Second try for a code the target set lacks: U+2014 falls back to '-', a code outside the pairs
  // to '_'.
  b = ReverseOf(to).code[BaseLetter(u)];
  return b >= 0 ? char(b) : '_';
}

}  // namespace

// need counts the continuation bytes still due; low and high bound the next one. *out is written
// only when Char is returned. For 0xE2 0x82 0xAC the code grows from 0x2 to 0x82 to 0x20AC.
Utf8Step FeedUtf8(Utf8Decoder& d, unsigned char b, char32_t* out) {
  if (d.need > 0) {
    if (b < d.low || b > d.high) {
      d = Utf8Decoder{};
      return Utf8Step::Bad;
    }
    d.code = (d.code << 6) | (b & 0x3F);
    d.low = 0x80;
    d.high = 0xBF;
    if (--d.need > 0) return Utf8Step::More;
    *out = d.code;
    d = Utf8Decoder{};
    return Utf8Step::Char;
  }
  if (b < 0x80) {
    *out = b;
    return Utf8Step::Char;
  }
  // The second byte's range rules out overlong forms, surrogates and
  // codes past U+10FFFF.
  if (b >= 0xC2 && b <= 0xDF) {
    d.need = 1;
    d.code = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    d.need = 2;
    d.code = b & 0x0F;
    // 0xE0 0xA0 0x80 is U+0800, the least code that needs three bytes; 0xED 0x9F 0xBF is U+D7FF,
    // the last before the surrogates.
    if (b == 0xE0) d.low = 0xA0;
    if (b == 0xED) d.high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    d.need = 3;
    d.code = b & 0x07;
    if (b == 0xF0) d.low = 0x90;
    if (b == 0xF4) d.high = 0x8F;
  } else {
    // Reached by a stray continuation byte, by 0xC0 and 0xC1, which could only spell codes below
    // 0x80, and by 0xF5 and up.
    return Utf8Step::Bad;
  }
  return Utf8Step::More;
}

int SingleByteOf(char32_t code, CharSet set) {
  if (code > 0xFFFF) return -1;
  return ReverseOf(set).code[code];
}

// All or nothing: one bad sequence or unmapped code empties out. out is cleared before utf8 is
// read, so the view must not point into it.
bool Utf8ToSingleByte(std::string_view utf8, CharSet set, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < utf8.size();) {
    long cp = DecodeUtf8(utf8, i);
    int b = cp < 0 ? -1 : SingleByteOf(char32_t(cp), set);
    if (b < 0) {
      out.clear();
      return false;
    }
    out += char(b);
  }
  return true;
}

std::string SingleByteToUtf8(std::string_view bytes, CharSet set) {
  std::string out;
  out.reserve(bytes.size());
  const auto& t = TableOf(set);
  for (char c : bytes) EncodeUtf8(t[static_cast<unsigned char>(c)], out);
  return out;
}

char AnsiCharToOem(char c) { return ConvertChar(c, CharSet::Ansi, CharSet::Oem); }
char OemCharToAnsi(char c) { return ConvertChar(c, CharSet::Oem, CharSet::Ansi); }

void AnsiToOem(const char* src, char* dst) {
  // The test follows the write, so the terminator goes through the table too; dst needs as many
  // bytes as src with its terminator.
  do *dst++ = AnsiCharToOem(*src); while (*src++);
}
void OemToAnsi(const char* src, char* dst) {
  do *dst++ = OemCharToAnsi(*src); while (*src++);
}
void AnsiToOemBuff(const char* src, char* dst, int n) {
  for (int i = 0; i < n; ++i) dst[i] = AnsiCharToOem(src[i]);
}
void OemToAnsiBuff(const char* src, char* dst, int n) {
  for (int i = 0; i < n; ++i) dst[i] = OemCharToAnsi(src[i]);
}
