// Strings in the Windows ANSI set (code page 1252): case, character
// classes, comparison, copying and wsprintf. Conversion to and from OEM is
// in platform/charset.h.
//
// Letters are A-Z, a-z and 192-255 except 215 and 247; upper case are A-Z
// and 192-222, lower case the rest. Case changes pair 192-222 with 224-254;
// 223 and 255 have no upper case in the set and stay as they are.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <type_traits>

#include "platform/types.h"

char AnsiUpperChar(char c);
char AnsiLowerChar(char c);
// Change a zero-terminated string in place; return it.
LPSTR AnsiUpper(LPSTR s);
LPSTR AnsiLower(LPSTR s);
// Change length bytes in place (zeros included); return length.
UINT AnsiUpperBuff(LPSTR s, UINT length);
UINT AnsiLowerBuff(LPSTR s, UINT length);
// One character on, or back; single bytes, never past the terminating zero
// nor before start.
LPSTR AnsiNext(LPCSTR s);
LPSTR AnsiPrev(LPCSTR start, LPCSTR s);

BOOL IsCharAlpha(char c);
BOOL IsCharAlphaNumeric(char c);
BOOL IsCharUpper(char c);
BOOL IsCharLower(char c);

// Byte order of the ANSI codes (-1, 0, 1); lstrcmpi compares the lower-case
// forms. A null pointer compares as an empty string.
int lstrcmp(LPCSTR a, LPCSTR b);
int lstrcmpi(LPCSTR a, LPCSTR b);
int lstrlen(LPCSTR s);
LPSTR lstrcpy(LPSTR dst, LPCSTR src);
LPSTR lstrcat(LPSTR dst, LPCSTR src);
// Copies at most size - 1 characters and a zero.
LPSTR lstrcpyn(LPSTR dst, LPCSTR src, int size);

// ---- wsprintf -------------------------------------------------------------
// Directives: %[-][0][#][width][.precision][l|h]type with type d i u x X c s
// and %%. Without l, d/i/u/x take the low 16 bits of the argument, signed
// for d/i, as a 16-bit int was; with l, 32 bits. An argument of the wrong
// kind (a number for %s, a string for %d) and a missing argument give
// nothing; a null string gives "(null)". The output holds at most 1024
// bytes with its zero, and never more than the buffer: the result is cut,
// never overflowed. Returns the characters written, without the zero.
constexpr std::size_t kWsprintfMax = 1024;

struct WsprintfArg {
  const char* text = nullptr;
  long long value = 0;
  bool isText = false;

  WsprintfArg() = default;
  WsprintfArg(const char* s) : text(s), isText(true) {}
  WsprintfArg(char* s) : text(s), isText(true) {}
  WsprintfArg(const std::string& s) : text(s.c_str()), isText(true) {}
  WsprintfArg(char c) : value(static_cast<unsigned char>(c)) {}
  template <class T>
    requires(std::is_integral_v<T> || std::is_enum_v<T>)
  WsprintfArg(T v) : value(static_cast<long long>(v)) {}
};

int wvsprintf(std::span<char> out, LPCSTR format, std::span<const WsprintfArg> args);

template <class... Args>
int wsprintf(std::span<char> out, LPCSTR format, const Args&... args) {
  const WsprintfArg list[] = {WsprintfArg(args)..., WsprintfArg()};
  return wvsprintf(out, format, std::span<const WsprintfArg>(list, sizeof...(Args)));
}

template <std::size_t N, class... Args>
int wsprintf(char (&out)[N], LPCSTR format, const Args&... args) {
  return wsprintf(std::span<char>(out, N), format, args...);
}
