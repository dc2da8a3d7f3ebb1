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

// Byte-for-byte conversion between ANSI and OEM. A character with no
// counterpart becomes the closest one without accent, else '_'.
char AnsiCharToOem(char c);
char OemCharToAnsi(char c);
void AnsiToOem(const char* src, char* dst);
void OemToAnsi(const char* src, char* dst);
void AnsiToOemBuff(const char* src, char* dst, int n);
void OemToAnsiBuff(const char* src, char* dst, int n);
