// The program's streams: records found by handle, two of them fixed.
#include "services/streams.h"

#include <array>
#include <cstring>
#include <string>

#include "platform/charset.h"
#include "platform/memory.h"

namespace {

// Each fixed record remembers the handle of the stream that holds it, or
// -1 when free.
struct FixedRecord {
  // Tested against -1 to find a free record; OpenStream sets it and CloseStream resets it, after
  // which the same record serves another file.
  int owner = -1;
  Stream stream{};
};
// Fixed says which of the two static records are taken; ByHandle leads from a handle to its
// record. Fixed records are entered in ByHandle too, so one lookup serves both kinds.
struct StreamTableState {
  std::array<FixedRecord, 2> Fixed;
  // Heap records, by handle, for the lookup of a handle's stream.
  std::array<Stream*, 256> ByHandle{};
};
StreamTableState StreamTable{};

constexpr std::size_t kOemNameBuffer = 120;

}  // namespace

Stream* OpenStream(const char* fileName, const char* mode) {
  if (!fileName || !mode) return nullptr;
  char kind = mode[0];
  if (kind != 'r' && kind != 'w' && kind != 'a') return nullptr;
  bool plus = mode[1] == '+';
  std::size_t len = std::strlen(mode);
  // The kind check has ruled out an empty mode, so len is at least 1. '+' is looked for in second
  // place and 'b' in last, as in "r+b".
  bool binary = mode[len - 1] == 'b';
  // The kernel's "a" creates a missing file; this program's must not.
  if (kind == 'a' && !DosIsFile(fileName)) {
    DosSetLastError(DOS_FILE_NOT_FOUND);
    return nullptr;
  }
  // The kernel's mode is rebuilt from the parsed pieces: "r" becomes "rtf", "r+b" becomes "r+bf"
  // and "a" becomes "at".
  std::string hostMode(1, kind);
  if (plus) hostMode += '+';
  hostMode += binary ? 'b' : 't';
  // What is read is a document or a style sheet: only ever a regular file.
  if (kind == 'r') hostMode += 'f';
  DosFILE* file = DosFopen(fileName, hostMode.c_str());
  if (!file) return nullptr;
  HFILE handle = DosFileno(file);

  Stream* stream = nullptr;
  BYTE slot = 2;
  HLOCAL block = 0;
  for (BYTE i = 0; i < StreamTable.Fixed.size(); ++i)
    if (StreamTable.Fixed[i].owner == -1) {
      StreamTable.Fixed[i].owner = handle;
      stream = &StreamTable.Fixed[i].stream;
      slot = i;
      break;
    }
  // Both fixed records are taken. The heap record stays locked while the stream is open, because
  // callers hold its address; CloseStream unlocks it.
  if (!stream) {
    block = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, WORD(sizeof(Stream)));
    stream = block ? static_cast<Stream*>(LocalLock(block)) : nullptr;
    if (!stream) {
      if (block) LocalFree(block);
      DosFclose(file);
      // Set after the close, so that closing the file cannot replace the reason the caller is to
      // see.
      DosSetLastError(DOS_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  BYTE flags = kind == 'r' ? kStreamRead : kStreamWrite;
  if (plus) flags = kStreamRead | kStreamWrite;
  *stream = Stream{file, flags, BYTE(handle), slot, block};
  // The handle is stored and indexed as a byte, which matches the table's 256 entries.
  StreamTable.ByHandle[BYTE(handle)] = stream;
  return stream;
}

Stream* OpenStreamAnsi(const char* fileName, const char* mode) {
  if (!fileName) return nullptr;
  // The buffer takes 119 characters and a terminator; a longer name is refused rather than cut,
  // since a cut name could mean another file.
  if (std::strlen(fileName) >= kOemNameBuffer) {
    DosSetLastError(DOS_BAD_NAME);
    return nullptr;
  }
  char oem[kOemNameBuffer];
  AnsiToOem(fileName, oem);
  return OpenStream(oem, mode);
}

// The record is released even when the kernel's close fails, so the stream must not be used or
// closed again after -1 either. A null stream, or a fixed record already closed, also gives -1.
int CloseStream(Stream* stream) {
  if (!stream || !stream->file) return -1;
  int rc = DosFclose(stream->file);
  StreamTable.ByHandle[stream->handle] = nullptr;
  stream->file = nullptr;
  stream->flags = 0;
  if (stream->slot < StreamTable.Fixed.size()) {
    StreamTable.Fixed[stream->slot].owner = -1;
  } else {
    // The handle is copied out first because the record lies inside the block being unlocked and
    // freed.
    HLOCAL block = stream->block;
    LocalUnlock(block);
    LocalFree(block);
  }
  return rc == 0 ? 0 : -1;
}

// Gives null for a handle out of range as well as for one with no open stream, so any int may be
// asked.
Stream* StreamOfHandle(int handle) {
  if (handle < 0 || handle >= int(StreamTable.ByHandle.size())) return nullptr;
  return StreamTable.ByHandle[std::size_t(handle)];
}

// This and the calls below go straight to the kernel's file without a check, so stream must come
// from OpenStream and still be open.
std::size_t StreamRead(void* buffer, std::size_t size, std::size_t count, Stream* stream) {
  return DosFread(buffer, size, count, stream->file);
}
std::size_t StreamWrite(const void* buffer, std::size_t size, std::size_t count, Stream* stream) {
  return DosFwrite(buffer, size, count, stream->file);
}
int StreamGetc(Stream* stream) { return DosFgetc(stream->file); }
int StreamPutc(int c, Stream* stream) { return DosFputc(c, stream->file); }
char* StreamGets(char* buffer, int n, Stream* stream) { return DosFgets(buffer, n, stream->file); }
int StreamPuts(const char* text, Stream* stream) { return DosFputs(text, stream->file); }
LONG StreamTell(Stream* stream) { return DosFtell(stream->file); }
int StreamSeek(Stream* stream, LONG offset, int origin) { return DosFseek(stream->file, offset, origin); }
int StreamFlush(Stream* stream) { return DosFflush(stream->file); }
int StreamEof(Stream* stream) { return DosFeof(stream->file); }
int StreamError(Stream* stream) { return DosFerror(stream->file); }
