// The program's buffered files. One Stream per open file handle, found by
// the handle; the first two open streams use the two records kept in the
// data segment, further ones a record from the local heap. The buffering
// itself is the kernel's (platform/dosstream.h).
#pragma once

#include <cstddef>

#include "platform/dosstream.h"
#include "platform/types.h"

constexpr BYTE kStreamRead = 1;
constexpr BYTE kStreamWrite = 2;

struct Stream {
  DosFILE* file;  // the kernel's buffered file
  BYTE flags;     // kStreamRead, kStreamWrite, both for the '+' modes
  BYTE handle;    // the DOS file handle
  // Which record this is: 0 and 1 the fixed records, 2 from the heap.
  BYTE slot;
  HLOCAL block;  // the heap block of a slot-2 record
};

// Modes "r", "r+", "w", "w+", "a", "a+", then 'b' for binary (text
// otherwise). "a" and "a+" need an existing file. Null when the mode is
// not one of these, the file cannot be opened, or no record can be had
// (the file is closed again). fileName is in the OEM set.
Stream* OpenStream(const char* fileName, const char* mode);
// The same for a name in the ANSI set.
Stream* OpenStreamAnsi(const char* fileName, const char* mode);
// Flushes what a writing stream holds, closes the file, frees the record;
// 0, or -1 when the final write failed (a full disk is never success).
int CloseStream(Stream* stream);
// The open stream of a file handle, null when none.
Stream* StreamOfHandle(int handle);

std::size_t StreamRead(void* buffer, std::size_t size, std::size_t count, Stream* stream);
std::size_t StreamWrite(const void* buffer, std::size_t size, std::size_t count, Stream* stream);
int StreamGetc(Stream* stream);
int StreamPutc(int c, Stream* stream);
char* StreamGets(char* buffer, int n, Stream* stream);
int StreamPuts(const char* text, Stream* stream);
LONG StreamTell(Stream* stream);
int StreamSeek(Stream* stream, LONG offset, int origin);
int StreamFlush(Stream* stream);
int StreamEof(Stream* stream);
int StreamError(Stream* stream);
