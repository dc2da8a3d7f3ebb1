// Buffered DOS streams over file handles: text-mode line ends, unget,
// seeking, and write errors reported at the write or at the close.
#include "platform/dosstream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "platform/dospath.h"
#include "platform/tempfile.h"
#include "print/hostqueue.h"

struct DosFILE {
  HFILE file = HFILE_ERROR;
  bool canRead = false;
  bool canWrite = false;
  bool text = true;
  bool eof = false;
  bool error = false;
  enum class State { Idle, Reading, Writing } state = State::Idle;
  std::array<unsigned char, kDosStreamBuffer> buf{};
  std::size_t pos = 0;  // next byte to hand out (reading)
  std::size_t len = 0;  // bytes in buf: read ahead, or waiting to be written
  LONG bufStart = 0;    // file position of buf[0] while reading
  int pushedBack = -1;
  std::string spoolFile;  // the DOS device PRN: the job file handed to the queue at close
};

namespace {

std::vector<DosFILE*> g_streams;

bool Flush(DosFILE* s) {
  if (s->state != DosFILE::State::Writing) return true;
  std::size_t n = s->len;
  s->len = 0;
  s->state = DosFILE::State::Idle;
  if (n == 0) return true;
  UINT put = _lwrite(s->file, s->buf.data(), UINT(n));
  if (put != n) {
    s->error = true;
    return false;
  }
  return true;
}

// Leaves reading: the host position goes back to the first byte not yet
// handed out, so that a write lands where the reader stands.
bool StopReading(DosFILE* s) {
  if (s->state != DosFILE::State::Reading) return true;
  LONG at = s->bufStart + LONG(s->pos) - (s->pushedBack >= 0 ? 1 : 0);
  s->state = DosFILE::State::Idle;
  s->pos = s->len = 0;
  s->pushedBack = -1;
  if (_llseek(s->file, at, 0) < 0) {
    s->error = true;
    return false;
  }
  return true;
}

// Refills an exhausted read buffer; false at the end or on an error (the
// flags are only set when asked, so that a look-ahead leaves them alone).
bool Fill(DosFILE* s, bool setFlags) {
  if (s->state == DosFILE::State::Writing && !Flush(s)) return false;
  if (s->state != DosFILE::State::Reading) {
    LONG at = _llseek(s->file, 0, 1);
    if (at < 0) {
      s->error = true;
      return false;
    }
    s->bufStart = at;
    s->pos = s->len = 0;
    s->state = DosFILE::State::Reading;
  }
  s->bufStart += LONG(s->len);
  s->pos = s->len = 0;
  UINT got = _lread(s->file, s->buf.data(), UINT(s->buf.size()));
  if (got == kFileIoError) {
    s->error = true;
    return false;
  }
  s->len = got;
  if (got == 0 && setFlags) s->eof = true;
  return got > 0;
}

int RawByte(DosFILE* s) {
  if (s->state != DosFILE::State::Reading || s->pos == s->len) {
    if (!Fill(s, true)) return DOS_EOF;
  }
  return s->buf[s->pos++];
}

bool PutRaw(DosFILE* s, unsigned char c) {
  if (s->state != DosFILE::State::Writing) {
    if (!StopReading(s)) return false;
    s->state = DosFILE::State::Writing;
    s->len = 0;
  }
  s->buf[s->len++] = c;
  if (s->len == s->buf.size()) return Flush(s);
  return true;
}

bool Live(DosFILE* s) { return s && std::find(g_streams.begin(), g_streams.end(), s) != g_streams.end(); }

int GetByte(DosFILE* s) {
  if (!s->canRead) {
    s->error = true;
    return DOS_EOF;
  }
  if (s->pushedBack >= 0 && s->state == DosFILE::State::Reading) {
    int c = s->pushedBack;
    s->pushedBack = -1;
    return c;
  }
  int c = RawByte(s);
  if (c == '\r' && s->text) {
    // CR LF is one line feed; look at the next byte without taking it.
    // At the end nothing follows: the next read reports the end as usual.
    if (s->pos == s->len && !Fill(s, false)) return c;
    if (s->buf[s->pos] == '\n') {
      ++s->pos;
      return '\n';
    }
  }
  return c;
}

int PutByte(DosFILE* s, int c) {
  if (!s->canWrite) {
    s->error = true;
    return DOS_EOF;
  }
  auto byte = static_cast<unsigned char>(c);
  if (byte == '\n' && s->text && !PutRaw(s, '\r')) return DOS_EOF;
  if (!PutRaw(s, byte)) return DOS_EOF;
  return byte;
}

}  // namespace

namespace {

// "PRN" (the printer device of DOS, in any case, with or without its
// colon) written as a stream goes to the host's default queue: the bytes
// gather in a private temporary file that closing hands to the spooler.
bool IsPrinterDevice(const std::string& name) {
  std::string n = name;
  if (!n.empty() && n.back() == ':') n.pop_back();
  return n.size() == 3 && (n[0] | 0x20) == 'p' && (n[1] | 0x20) == 'r' && (n[2] | 0x20) == 'n';
}

DosFILE* OpenPrinterStream(const char* mode) {
  if (mode[0] != 'w' && mode[0] != 'a') return DosSetLastError(DOS_ACCESS_DENIED), nullptr;
  if (print::FindSpooler().empty()) return DosSetLastError(DOS_PATH_NOT_FOUND), nullptr;
  char temp[kTempNameMax];
  if (!GetTempFileName(0, "PRN", 0, temp)) return nullptr;
  std::string fileMode = std::string("w") + (std::strchr(mode, 'b') ? "b" : "");
  DosFILE* s = DosFopen(temp, fileMode.c_str());
  if (!s) {
    DosDelete(temp);
    return nullptr;
  }
  s->spoolFile = temp;
  return s;
}

// Hands the job file to the queue and deletes it; false when the queue
// did not take it.
bool SpoolPrinterStream(const std::string& dosName) {
  std::string host;
  bool ok = DosToHost(dosName, host) == DOS_OK;
  std::string spooler = print::FindSpooler();
  ok = ok && !spooler.empty() && print::SpoolFile(spooler, "", "PRN", host);
  DosDelete(dosName);
  return ok;
}

}  // namespace

DosFILE* DosFopen(const std::string& name, const char* mode) {
  if (!mode) return DosSetLastError(DOS_INVALID_FUNCTION), nullptr;
  if (IsPrinterDevice(name)) return OpenPrinterStream(mode);
  int flags;
  bool read = false, write = false;
  switch (mode[0]) {
    case 'r':
      flags = OF_READ;
      read = true;
      break;
    case 'w':
      flags = OF_WRITE | DOS_OPEN_CREATE | DOS_OPEN_TRUNCATE;
      write = true;
      break;
    case 'a':
      flags = OF_WRITE | DOS_OPEN_CREATE | DOS_OPEN_APPEND;
      write = true;
      break;
    default:
      DosSetLastError(DOS_INVALID_FUNCTION);
      return nullptr;
  }
  bool text = true;
  for (const char* m = mode + 1; *m; ++m) {
    switch (*m) {
      case '+':
        flags = (flags & ~3) | OF_READWRITE;
        read = write = true;
        break;
      case 'b':
        text = false;
        break;
      case 't':
        text = true;
        break;
      case 'x':
        if (mode[0] != 'w') return DosSetLastError(DOS_INVALID_FUNCTION), nullptr;
        flags |= DOS_OPEN_EXCLUSIVE;
        break;
      case 'f':
        // A regular file only: a FIFO or a device never holds the open.
        flags |= DOS_OPEN_REGULAR;
        break;
      default:
        DosSetLastError(DOS_INVALID_FUNCTION);
        return nullptr;
    }
  }
  HFILE h = DosOpen(name, flags);
  if (h == HFILE_ERROR) return nullptr;
  auto* s = new (std::nothrow) DosFILE;
  if (!s) {
    _lclose(h);
    DosSetLastError(DOS_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  s->file = h;
  s->canRead = read;
  s->canWrite = write;
  s->text = text;
  g_streams.push_back(s);
  return s;
}

int DosFclose(DosFILE* stream) {
  if (!Live(stream)) return DosSetLastError(DOS_INVALID_HANDLE), DOS_EOF;
  bool ok = Flush(stream);
  int flushError = DosGetLastError();
  bool closed = _lclose(stream->file) != HFILE_ERROR;
  if (!ok) DosSetLastError(flushError);
  g_streams.erase(std::find(g_streams.begin(), g_streams.end(), stream));
  std::string spool = std::move(stream->spoolFile);
  delete stream;
  if (!spool.empty()) {
    if (!ok || !closed) DosDelete(spool);
    else if (!SpoolPrinterStream(spool)) return DosSetLastError(DOS_WRITE_FAULT), DOS_EOF;
  }
  return ok && closed ? 0 : DOS_EOF;
}

int DosFlushAll() {
  int result = 0;
  for (DosFILE* s : g_streams)
    if (!Flush(s)) result = DOS_EOF;
  return result;
}

int DosFgetc(DosFILE* s) { return Live(s) ? GetByte(s) : DOS_EOF; }

int DosUngetc(int c, DosFILE* s) {
  if (!Live(s) || c == DOS_EOF || s->pushedBack >= 0) return DOS_EOF;
  if (s->state != DosFILE::State::Reading) {
    if (s->state == DosFILE::State::Writing && !Flush(s)) return DOS_EOF;
    LONG at = _llseek(s->file, 0, 1);
    if (at < 0) return DOS_EOF;
    s->state = DosFILE::State::Reading;
    s->bufStart = at;
    s->pos = s->len = 0;
  }
  s->pushedBack = c & 0xFF;
  s->eof = false;
  return s->pushedBack;
}

std::size_t DosFread(void* buffer, std::size_t size, std::size_t count, DosFILE* s) {
  if (!Live(s) || !buffer || size == 0 || count == 0) return 0;
  if (count > SIZE_MAX / size) return 0;
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t want = size * count, got = 0;
  while (got < want) {
    if (s->text || s->pushedBack >= 0) {
      int c = GetByte(s);
      if (c == DOS_EOF) break;
      out[got++] = static_cast<unsigned char>(c);
      continue;
    }
    if (!s->canRead) {
      s->error = true;
      break;
    }
    if (s->state != DosFILE::State::Reading || s->pos == s->len) {
      if (!Fill(s, true)) break;
    }
    std::size_t n = std::min(want - got, s->len - s->pos);
    std::memcpy(out + got, s->buf.data() + s->pos, n);
    s->pos += n;
    got += n;
  }
  return got / size;
}

int DosFputc(int c, DosFILE* s) { return Live(s) ? PutByte(s, c) : DOS_EOF; }

std::size_t DosFwrite(const void* buffer, std::size_t size, std::size_t count, DosFILE* s) {
  if (!Live(s) || !buffer || size == 0 || count == 0) return 0;
  if (count > SIZE_MAX / size) return 0;
  const auto* in = static_cast<const unsigned char*>(buffer);
  std::size_t want = size * count, done = 0;
  while (done < want) {
    if (s->text || !s->canWrite || s->state != DosFILE::State::Writing || s->len == s->buf.size()) {
      if (PutByte(s, in[done]) == DOS_EOF) return done / size;
      ++done;
      continue;
    }
    std::size_t n = std::min(want - done, s->buf.size() - s->len);
    std::memcpy(s->buf.data() + s->len, in + done, n);
    s->len += n;
    done += n;
    // A failed flush loses the buffer: count only what came before it.
    if (s->len == s->buf.size() && !Flush(s)) return (done - n) / size;
  }
  return count;
}

char* DosFgets(char* buffer, int n, DosFILE* s) {
  if (!Live(s) || !buffer || n <= 0) return nullptr;
  int i = 0;
  while (i < n - 1) {
    // The bytes up to a CR or LF come straight from the buffer; those
    // two take the byte-by-byte path, which knows CR LF.
    if (s->canRead && s->state == DosFILE::State::Reading && s->pushedBack < 0 && s->pos < s->len) {
      const unsigned char* from = s->buf.data() + s->pos;
      const std::size_t room = std::min(std::size_t(n - 1 - i), s->len - s->pos);
      std::size_t k = 0;
      while (k < room && from[k] != '\n' && from[k] != '\r') ++k;
      std::memcpy(buffer + i, from, k);
      i += int(k);
      s->pos += k;
      if (k == room) continue;
    }
    int c = GetByte(s);
    if (c == DOS_EOF) break;
    buffer[i++] = char(c);
    if (c == '\n') break;
  }
  buffer[i] = 0;
  if (i == 0 || s->error) return nullptr;
  return buffer;
}

int DosFputs(const char* text, DosFILE* s) {
  if (!text) return DOS_EOF;
  std::size_t n = std::strlen(text);
  return DosFwrite(text, 1, n, s) == n ? 0 : DOS_EOF;
}

LONG DosFtell(DosFILE* s) {
  if (!Live(s)) return -1;
  if (s->state == DosFILE::State::Reading) return s->bufStart + LONG(s->pos) - (s->pushedBack >= 0 ? 1 : 0);
  if (!Flush(s)) return -1;
  return _llseek(s->file, 0, 1);
}

int DosFseek(DosFILE* s, LONG offset, int origin) {
  if (!Live(s) || origin < 0 || origin > 2) return -1;
  if (origin == 1) {
    LONG here = DosFtell(s);
    if (here < 0) return -1;
    offset += here;
    origin = 0;
  }
  if (!Flush(s)) return -1;
  s->state = DosFILE::State::Idle;
  s->pos = s->len = 0;
  s->pushedBack = -1;
  if (_llseek(s->file, offset, origin) < 0) return -1;
  s->eof = false;
  return 0;
}

void DosRewind(DosFILE* s) {
  if (DosFseek(s, 0, 0) == 0) s->error = false;
}

int DosFflush(DosFILE* s) {
  if (!Live(s)) return DOS_EOF;
  return Flush(s) ? 0 : DOS_EOF;
}

LONG DosFsize(DosFILE* s) {
  if (!Live(s)) return -1;
  if (s->state == DosFILE::State::Writing && !Flush(s)) return -1;
  return DosFileLength(s->file);
}

int DosFeof(DosFILE* s) { return Live(s) && s->eof ? 1 : 0; }
int DosFerror(DosFILE* s) { return Live(s) && s->error ? 1 : 0; }

void DosClearerr(DosFILE* s) {
  if (!Live(s)) return;
  s->eof = false;
  s->error = false;
}

HFILE DosFileno(DosFILE* s) { return Live(s) ? s->file : HFILE_ERROR; }

int DosErrno() {
  switch (DosGetLastError()) {
    case DOS_OK:
      return 0;
    case DOS_FILE_NOT_FOUND:
    case DOS_PATH_NOT_FOUND:
    case DOS_INVALID_DRIVE:
    case DOS_BAD_NAME:
      return 2;
    case DOS_INVALID_HANDLE:
      return 9;
    case DOS_FILE_EXISTS:
      return 17;
    case DOS_INVALID_FUNCTION:
      return 22;
    case DOS_TOO_MANY_FILES:
      return 24;
    case DOS_DISK_FULL:
      return 28;
    default:
      return 13;
  }
}
