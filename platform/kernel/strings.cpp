// The ANSI string calls: case and character-class tables built at compile
// time, comparison, and lstrlen, lstrcpy, lstrcat and lstrcpyn.
#include "platform/strings.h"

#include <array>

namespace {

// Classifies, folds and compares single-byte text through 256-entry tables indexed by the unsigned
// character code. The tables are constants built by the compiler, so no call depends on an earlier
// one. The copy functions build on lstrlen, which takes null as an empty string.
constexpr BYTE kUpper = 0x01;
constexpr BYTE kLower = 0x02;
constexpr BYTE kDigit = 0x04;

constexpr std::array<BYTE, 256> MakeClasses() {
  std::array<BYTE, 256> t{};
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = kUpper;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = kLower;
  for (int c = '0'; c <= '9'; ++c) t[c] = kDigit;
  for (int c = 192; c <= 222; ++c) t[c] = kUpper;
  for (int c = 223; c <= 255; ++c) t[c] = kLower;
  // These two codes lie inside the letter ranges filled above, so they are cleared after the
  // loops.
  t[215] = 0;  // multiplication sign
  t[247] = 0;  // division sign
  return t;
}
constexpr std::array<BYTE, 256> kClasses = MakeClasses();

constexpr std::array<BYTE, 256> MakeCase(bool upper) {
  std::array<BYTE, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = BYTE(c);
  for (int c = 0; c < 256; ++c) {
    // Pairs lie 32 apart: 233 folds to 201. 247 is left out because 215 is no letter, and 223 and
    // 255 because they have no partner 32 below.
    bool paired = (c >= 'a' && c <= 'z') || (c >= 224 && c <= 254 && c != 247);
    if (upper && paired) t[c] = BYTE(c - 32);
    if (!upper && paired) t[c - 32] = BYTE(c);
  }
  return t;
}
constexpr std::array<BYTE, 256> kToUpper = MakeCase(true);
constexpr std::array<BYTE, 256> kToLower = MakeCase(false);

// Where char is signed, '\xE9' is -23; the cast makes it index 233.
BYTE Byte(char c) { return static_cast<BYTE>(c); }

}  // namespace

char AnsiUpperChar(char c) { return char(kToUpper[Byte(c)]); }
char AnsiLowerChar(char c) { return char(kToLower[Byte(c)]); }

LPSTR AnsiUpper(LPSTR s) {
  if (s)
    for (char* p = s; *p; ++p) *p = AnsiUpperChar(*p);
  return s;
}

LPSTR AnsiLower(LPSTR s) {
  if (s)
    for (char* p = s; *p; ++p) *p = AnsiLowerChar(*p);
  return s;
}

UINT AnsiUpperBuff(LPSTR s, UINT length) {
  // Runs by count, so zero bytes inside the buffer do not stop it.
  for (UINT i = 0; s && i < length; ++i) s[i] = AnsiUpperChar(s[i]);
  return length;
}

UINT AnsiLowerBuff(LPSTR s, UINT length) {
  for (UINT i = 0; s && i < length; ++i) s[i] = AnsiLowerChar(s[i]);
  return length;
}

LPSTR AnsiNext(LPCSTR s) { return const_cast<LPSTR>(s && *s ? s + 1 : s); }
LPSTR AnsiPrev(LPCSTR start, LPCSTR s) { return const_cast<LPSTR>(s > start ? s - 1 : start); }

BOOL IsCharAlpha(char c) { return (kClasses[Byte(c)] & (kUpper | kLower)) != 0; }
// Any class bit counts, so a new class added to the table would change this result.
BOOL IsCharAlphaNumeric(char c) { return kClasses[Byte(c)] != 0; }
BOOL IsCharUpper(char c) { return (kClasses[Byte(c)] & kUpper) != 0; }
BOOL IsCharLower(char c) { return (kClasses[Byte(c)] & kLower) != 0; }

namespace {

int Compare(LPCSTR a, LPCSTR b, const std::array<BYTE, 256>& fold) {
  if (!a) a = "";
  if (!b) b = "";
  for (;; ++a, ++b) {
    BYTE x = fold[Byte(*a)], y = fold[Byte(*b)];
    // Orders by folded code: '_' (95) comes after 'A' (65) in lstrcmp but before it in lstrcmpi,
    // where 'A' becomes 97.
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

constexpr std::array<BYTE, 256> MakeIdentity() {
  std::array<BYTE, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = BYTE(c);
  return t;
}
constexpr std::array<BYTE, 256> kIdentity = MakeIdentity();

}  // namespace

int lstrcmp(LPCSTR a, LPCSTR b) { return Compare(a, b, kIdentity); }
int lstrcmpi(LPCSTR a, LPCSTR b) { return Compare(a, b, kToLower); }

int lstrlen(LPCSTR s) {
  int n = 0;
  if (s)
    while (s[n]) ++n;
  return n;
}

LPSTR lstrcpy(LPSTR dst, LPCSTR src) {
  // Measured before any write, so lstrcat(s, s) ends properly: "ab" becomes "abab". dst needs n +
  // 1 bytes.
  int n = lstrlen(src);
  for (int i = 0; i < n; ++i) dst[i] = src[i];
  dst[n] = '\0';
  return dst;
}

LPSTR lstrcat(LPSTR dst, LPCSTR src) {
  lstrcpy(dst + lstrlen(dst), src);
  return dst;
}

LPSTR lstrcpyn(LPSTR dst, LPCSTR src, int size) {
  if (size <= 0) return dst;
  int i = 0;
  // size includes the terminator: "Hello" with size 4 gives "Hel".
  for (; src && i < size - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = '\0';
  return dst;
}
