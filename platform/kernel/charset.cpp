// Conversion between the ANSI, OEM and UTF-8 sets through the code-page
// tables, with a reverse table built once for each set.
#include "platform/charset.h"

#include <array>

#include "kernel/charset_tables.h"

namespace {

const std::array<char16_t, 256>& TableOf(CharSet set) {
  return set == CharSet::Ansi ? charset_tables::kAnsiToUnicode : charset_tables::kOemToUnicode;
}

// Reverse lookup built once: Unicode (BMP) to byte, -1 where the set has none.
struct Reverse {
  std::array<short, 0x10000> code{};
  explicit Reverse(const std::array<char16_t, 256>& t) {
    code.fill(-1);
    for (int b = 255; b >= 0; --b) code[t[b]] = short(b);
  }
};

const Reverse& ReverseOf(CharSet set) {
  static const Reverse ansi(charset_tables::kAnsiToUnicode);
  static const Reverse oem(charset_tables::kOemToUnicode);
  return set == CharSet::Ansi ? ansi : oem;
}

// Decodes one UTF-8 sequence; -1 on a malformed one.
long DecodeUtf8(std::string_view s, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80) return b;
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
  if (extra < 0 || b >= 0xF8) return -1;
  long cp = b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size()) return -1;
    auto c = static_cast<unsigned char>(s[i++]);
    if ((c & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (c & 0x3F);
  }
  return cp;
}

void EncodeUtf8(char16_t cp, std::string& out) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else {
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
  b = ReverseOf(to).code[BaseLetter(u)];
  return b >= 0 ? char(b) : '_';
}

}  // namespace

bool Utf8ToSingleByte(std::string_view utf8, CharSet set, std::string& out) {
  out.clear();
  const Reverse& rev = ReverseOf(set);
  for (std::size_t i = 0; i < utf8.size();) {
    long cp = DecodeUtf8(utf8, i);
    if (cp < 0 || cp > 0xFFFF || rev.code[cp] < 0) {
      out.clear();
      return false;
    }
    out += char(rev.code[cp]);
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
