// Character-set conversion at the platform's edges: Windows ANSI (code page
// 1252) is the system's own set, OEM (code page 850) the set of DOS names
// and DOS data, UTF-8 the host's.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"

enum class CharSet { Ansi, Oem };

// Host UTF-8 to a single-byte set. Returns false (and leaves out empty)
// when a character has no code in the set: a name that cannot be written
// is refused, never changed.
bool Utf8ToSingleByte(std::string_view utf8, CharSet set, std::string& out);
// Single-byte set to host UTF-8; always succeeds.
std::string SingleByteToUtf8(std::string_view bytes, CharSet set);

// Strict UTF-8 decoding, one byte at a time, for text read in blocks: a
// sequence cut by a block's end goes on with the next block's bytes. No
// overlong forms, no surrogates, nothing above U+10FFFF.
struct Utf8Decoder {
  char32_t code = 0;
  int need = 0;  // continuation bytes still to come
  unsigned char low = 0x80, high = 0xBF;  // the range of the next one
};
enum class Utf8Step { Char, More, Bad };
// Char: *out is the character the byte completed. More: the sequence goes
// on. Bad: the sequence is malformed and the decoder starts afresh; when
// it was inside a sequence (need above 0 before the call), the byte was no
// part of it and may start the next.
Utf8Step FeedUtf8(Utf8Decoder& decoder, unsigned char byte, char32_t* out);
// The code of a character in a single-byte set; -1 when the set has none.
int SingleByteOf(char32_t code, CharSet set);

// Byte-for-byte conversion between ANSI and OEM. A character with no
// counterpart becomes the closest one without accent, else '_'.
char AnsiCharToOem(char c);
char OemCharToAnsi(char c);
void AnsiToOem(const char* src, char* dst);
void OemToAnsi(const char* src, char* dst);
void AnsiToOemBuff(const char* src, char* dst, int n);
void OemToAnsiBuff(const char* src, char* dst, int n);
