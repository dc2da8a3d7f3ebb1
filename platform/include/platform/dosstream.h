// Buffered streams on DOS names: the C-library level that the programs'
// own stream code stands on. Named Dos* so that nothing clashes with the
// host's C library.
#pragma once

#include <cstddef>
#include <string>

#include "platform/dosfile.h"
#include "platform/types.h"

struct DosFILE;

constexpr int DOS_EOF = -1;
constexpr std::size_t kDosStreamBuffer = 512;

// Modes: "r" read, existing file; "r+" read and write, existing file;
// "w" write, created or emptied; "w+" the same, read and write; "a"
// write, every write at the end, created when missing (as the C library
// does: the word processor's own streams, which refuse a missing file,
// test for it first); "a+" the same, read and write. Any of 'b' (binary), 't'
// (text, the default) and, with 'w', 'x' (create, fail if the file
// exists) and 'f' (a regular file only: a FIFO, a device or a socket is
// refused with 5 and never waited for) may follow. Text streams read CR LF as LF and write LF as CR LF;
// a lone CR and Ctrl-Z are data like any other byte. Null on failure, with
// the cause in DosGetLastError / DosErrno.
DosFILE* DosFopen(const std::string& name, const char* mode);
// Flushes and closes: 0, or DOS_EOF when the last write or the close
// failed (DosErrno() == 28 for a full disk). The stream is gone either way.
int DosFclose(DosFILE* stream);
// Flushes every open stream (before a fatal report); 0, or DOS_EOF when
// one failed.
int DosFlushAll();

std::size_t DosFread(void* buffer, std::size_t size, std::size_t count, DosFILE* stream);
// Fewer items than count: the error flag is set (a full disk: DosErrno 28).
std::size_t DosFwrite(const void* buffer, std::size_t size, std::size_t count, DosFILE* stream);
// A byte 0..255, or DOS_EOF at the end or on an error.
int DosFgetc(DosFILE* stream);
// One byte of push-back; DOS_EOF when it cannot be taken.
int DosUngetc(int c, DosFILE* stream);
int DosFputc(int c, DosFILE* stream);
// Reads up to n-1 bytes, up to and including the line feed; null at the
// end with nothing read, or on an error.
char* DosFgets(char* buffer, int n, DosFILE* stream);
// A non-negative value, or DOS_EOF.
int DosFputs(const char* text, DosFILE* stream);

// Position in the file's own bytes (a CR LF counts two in text mode), so
// that a position from DosFtell brings a later DosFseek back to it.
LONG DosFtell(DosFILE* stream);
// origin 0, 1, 2 as for _llseek; 0, or -1. Clears the end flag.
int DosFseek(DosFILE* stream, LONG offset, int origin);
void DosRewind(DosFILE* stream);
int DosFflush(DosFILE* stream);
// The file's length, pending output included; -1 on failure.
LONG DosFsize(DosFILE* stream);

int DosFeof(DosFILE* stream);
int DosFerror(DosFILE* stream);
void DosClearerr(DosFILE* stream);
// The DOS file handle under the stream.
HFILE DosFileno(DosFILE* stream);

// The last file error as the DOS C library numbers it: 2 file or path not
// found, 9 bad handle, 13 access denied or cannot create, 17 exists,
// 22 invalid request, 24 too many open files, 28 disk full; 0 none.
int DosErrno();
