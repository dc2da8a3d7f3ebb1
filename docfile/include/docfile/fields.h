// Field readers and writers of the native document format: lines of at
// most 255 bytes, escaped strings, numbers. They work on a file Stream or,
// while FieldIo.FieldMemory is set, on a memory transfer block.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/types.h"

struct Stream;

// A memory transfer block: reading takes lines from data, writing appends
// to out.
struct MemoryTransfer {
  const char* data = nullptr;
  std::size_t size = 0;
  std::size_t position = 0;
  std::string* out = nullptr;
};

// Longest line of the format, indentation and line end included.
constexpr int kFieldLineMax = 255;

// Where fields go and what reading and writing them leave.
struct FieldIoState {
  // A memory block in place of the stream, while one is set.
  MemoryTransfer* FieldMemory = nullptr;
  // The last line read, whole (ReadFieldLine keeps it here).
  char FieldLineBuffer[kFieldLineMax + 1] = "";
  // Set by a failed write: 28 for a full disk, another number otherwise.
  int LastFileError = 0;
  // While a memory block of pasted text is read: its footnotes and notes
  // become records of their own, in no list, for the paste to enter
  // (otherwise a memory block's are dropped).
  bool KeepPastedNotes = false;
};
extern FieldIoState FieldIo;
void ResetFieldIo();

// Where every write goes: the stream, or the memory block. Tests replace
// it to inject failures; it returns the bytes written.
using WriteRawProc = std::size_t (*)(Stream* stream, const void* bytes, std::size_t n);
extern WriteRawProc WriteRawHook;
// 0, or -1 when fewer bytes than given were written.
int WriteRaw(Stream* stream, const void* bytes, std::size_t n);

// One raw line of at most size - 1 bytes (up to and including LF) into
// out; its length, 0 at the end.
int ReadRawLine(Stream* stream, char* out, int size);
int ReadMemoryLine(char* out, int size);

// The first field of one line into out (capacity bytes, cut to it);
// 1, or -1 at the end of the input.
int ReadFieldLine(Stream* stream, char* out, int capacity);
// The same with the escapes undone, unless plain. 1, or 0 at the end.
int ReadFieldString(Stream* stream, char* out, int capacity, bool plain = false);
int ReadFieldByte(Stream* stream, BYTE* out);
int ReadFieldWord(Stream* stream, WORD* out);
int ReadFieldShort(Stream* stream, short* out);
int ReadFieldLong(Stream* stream, DWORD* out);
// A number as the format reads it: leading blanks and tabs skipped,
// decimal digits, wrapping like the 16- and 32-bit fields.
DWORD ParseFieldNumber(const char* s);
// True when the last line read starts (after its tabs) with '['.
bool FieldLineIsTag();
// The first field of the last line read.
void FirstFieldOfLine(char* out, int size);

// Escapes of string values; the body text adds "<[>" and ">>".
void AppendEscaped(std::string& out, BYTE b);
// Undoes the escapes of s into out (capacity bytes with the terminator).
void UnescapeInto(std::string_view s, char* out, int capacity);

// Writers: indent tabs, the value, CR LF. 1, or -1 after a short write.
int WriteFieldLine(Stream* stream, int indent, std::string_view value);
// Escaped, cut to the longest whole-escape prefix that keeps the line
// (indentation and CR LF included) within 255 bytes.
int WriteFieldString(Stream* stream, int indent, std::string_view value);
int WriteFieldWord(Stream* stream, int indent, WORD value);
int WriteFieldLong(Stream* stream, int indent, DWORD value);
int WriteFieldTag(Stream* stream, int indent, const char* tag);

// Reads a field string into a fixed array, cut to its capacity.
template <std::size_t N>
int ReadFieldInto(Stream* stream, char (&out)[N], bool plain = false) {
  return ReadFieldString(stream, out, int(N), plain);
}
