// The line and field level of the native format.
#include "docfile/fields.h"

#include <cstring>

#include "docfile/docfile.h"
#include "services/streams.h"

// Native-format lines are read and written here, a line holding leading tabs and a value. Reads
// pass through ReadRawLine and writes through WriteRaw; while FieldIo.FieldMemory is set, both
// work on memory instead of the stream. The field readers leave the last line raw in
// FieldIo.FieldLineBuffer, where FieldLineIsTag and FirstFieldOfLine look at it again, so those
// two belong before the next read. UnescapeInto undoes the escapes AppendEscaped makes.
FieldIoState FieldIo{};

void ResetFieldIo() { FieldIo = FieldIoState{}; }

namespace {

std::size_t StreamWriteBytes(Stream* stream, const void* bytes, std::size_t n) {
  // A null stream counts as nothing written, which WriteRaw turns into an error.
  if (!stream) return 0;
  return StreamWrite(bytes, 1, n, stream);
}

bool IsFieldEnd(char c) { return c == '\t' || c == '\r' || c == '\n' || c == 0; }

}  // namespace

// A replacement must return the number of bytes written; WriteRaw takes a differing count as
// failure.
WriteRawProc WriteRawHook = &StreamWriteBytes;

int WriteRaw(Stream* stream, const void* bytes, std::size_t n) {
  if (FieldIo.FieldMemory) {
    // A transfer without an output string drops the bytes and still reports success.
    if (FieldIo.FieldMemory->out) FieldIo.FieldMemory->out->append(static_cast<const char*>(bytes), n);
    return 0;
  }
  if (n == 0) return 0;
  std::size_t written = WriteRawHook(stream, bytes, n);
  if (written == n) return 0;
  // An earlier error code is kept, so the first cause is the one reported.
  if (!FieldIo.LastFileError) FieldIo.LastFileError = 28;
  return -1;
}

// Returns the bytes taken, line end included, or 0 when the memory is used up. With size 10, eight
// characters before a CR LF come back alone and the pair comes with the next call; size must be at
// least 3 for a pair to fit.
int ReadMemoryLine(char* out, int size) {
  MemoryTransfer& m = *FieldIo.FieldMemory;
  int n = 0;
  while (n < size - 1 && m.position < m.size) {
    char c = m.data[m.position];
    // A CR LF pair stays whole.
    if (c == '\r' && n == size - 2 && m.position + 1 < m.size && m.data[m.position + 1] == '\n')
      break;
    out[n++] = c;
    ++m.position;
    if (c == '\n') break;
  }
  out[n] = 0;
  return n;
}

int ReadRawLine(Stream* stream, char* out, int size) {
  if (FieldIo.FieldMemory) return ReadMemoryLine(out, size);
  if (!stream || !StreamGets(out, size, stream)) {
    out[0] = 0;
    return 0;
  }
  return int(std::strlen(out));
}

// End of input gives -1, while a blank line gives 1 and an empty field. A field longer than
// capacity - 1 is cut.
int ReadFieldLine(Stream* stream, char* out, int capacity) {
  int n = ReadRawLine(stream, FieldIo.FieldLineBuffer, sizeof FieldIo.FieldLineBuffer);
  if (n == 0) {
    if (capacity > 0) out[0] = 0;
    return -1;
  }
  const char* s = FieldIo.FieldLineBuffer;
  while (*s == '\t' || *s == '\r' || *s == '\n') ++s;
  int i = 0;
  while (!IsFieldEnd(s[i]) && i < capacity - 1) {
    out[i] = s[i];
    ++i;
  }
  if (capacity > 0) out[i] = 0;
  return 1;
}

void UnescapeInto(std::string_view s, char* out, int capacity) {
  int n = 0;
  for (std::size_t i = 0; i < s.size() && n < capacity - 1;) {
    BYTE c = BYTE(s[i]);
    if (c != '<') {
      out[n++] = char(c);
      ++i;
      continue;
    }
    if (i + 1 < s.size() && s[i + 1] == '<') {
      out[n++] = '<';
      i += 2;
      continue;
    }
    // Each escape spends four bytes; one cut short gives nothing.
    if (i + 2 >= s.size()) break;
    BYTE kind = BYTE(s[i + 1]), x = BYTE(s[i + 2]);
    // "<*^>" gives 0x5E - 0x20 = 0x3E, "</`>" gives 0x60 + 0x40 = 0xA0, and "<\A>" gives 0x41 +
    // 0x80 = 0xC1.
    BYTE v = kind == '*' ? BYTE(x - 0x20) : kind == '/' ? BYTE(x + 0x40) : BYTE(x + 0x80);
    // A zero would end the string early, so it is left out.
    if (v != 0) out[n++] = char(v);
    i += 4;
  }
  out[n] = 0;
}

int ReadFieldString(Stream* stream, char* out, int capacity, bool plain) {
  char raw[kFieldLineMax + 1];
  if (ReadFieldLine(stream, raw, sizeof raw) < 0) {
    out[0] = 0;
    return 0;
  }
  // Version-3 headers hold their strings without escapes.
  if (plain || Loader.FileVersion == 3) {
    std::size_t n = std::strlen(raw);
    if (n > std::size_t(capacity - 1)) n = std::size_t(capacity - 1);
    std::memcpy(out, raw, n);
    out[n] = 0;
    return 1;
  }
  UnescapeInto(raw, out, capacity);
  return 1;
}

// Text without digits gives 0, and larger values wrap at 32 bits. "-1" becomes 0xFFFFFFFF, which
// ReadFieldWord narrows to 65535.
DWORD ParseFieldNumber(const char* s) {
  while (*s == ' ' || *s == '\t') ++s;
  bool negative = false;
  if (*s == '-') {
    negative = true;
    ++s;
  } else if (*s == '+') {
    ++s;
  }
  DWORD v = 0;
  while (*s >= '0' && *s <= '9') v = v * 10 + DWORD(*s++ - '0');
  return negative ? DWORD(0) - v : v;
}

namespace {

int ReadNumber(Stream* stream, DWORD* out) {
  int n = ReadRawLine(stream, FieldIo.FieldLineBuffer, sizeof FieldIo.FieldLineBuffer);
  if (n == 0) {
    *out = 0;
    return 0;
  }
  *out = ParseFieldNumber(FieldIo.FieldLineBuffer);
  return 1;
}

}  // namespace

// Keeps the low byte: 300 is read as 44. At the end of input the value is 0 and so is the result,
// which tells it from a stored 0.
int ReadFieldByte(Stream* stream, BYTE* out) {
  DWORD v;
  int r = ReadNumber(stream, &v);
  *out = BYTE(v);
  return r;
}

int ReadFieldWord(Stream* stream, WORD* out) {
  DWORD v;
  int r = ReadNumber(stream, &v);
  *out = WORD(v);
  return r;
}

// The low word is taken as signed, so "65535" and "-1" both give -1.
int ReadFieldShort(Stream* stream, short* out) {
  DWORD v;
  int r = ReadNumber(stream, &v);
  *out = short(WORD(v));
  return r;
}

int ReadFieldLong(Stream* stream, DWORD* out) { return ReadNumber(stream, out); }

// Tests the raw line, so a string whose leading '[' was escaped by WriteFieldString is not taken
// for a tag.
bool FieldLineIsTag() {
  const char* s = FieldIo.FieldLineBuffer;
  while (*s == '\t') ++s;
  return *s == '[';
}

void FirstFieldOfLine(char* out, int size) {
  const char* s = FieldIo.FieldLineBuffer;
  while (*s == '\t' || *s == '\r' || *s == '\n') ++s;
  int n = 0;
  while (s[n] && s[n] != '\t' && s[n] != '\r' && s[n] != '\n' && n < size - 1) {
    out[n] = s[n];
    ++n;
  }
  out[n] = 0;
}

// 0x0D becomes "<*->", 0xA0 becomes "</`>" and 0xE9 becomes "<\i>"; '<' is doubled because it
// opens the escapes.
void AppendEscaped(std::string& out, BYTE b) {
  char e[4] = {'<', 0, 0, '>'};
  if (b == '<') {
    out += "<<";
    return;
  }
  if (b >= 0x01 && b <= 0x1F && b != '\t') {
    e[1] = '*';
    e[2] = char(b + 0x20);
  } else if (b >= 0x80 && b <= 0xBF) {
    e[1] = '/';
    e[2] = char(b - 0x40);
  } else if (b >= 0xC0) {
    e[1] = '\\';
    e[2] = char(b - 0x80);
  } else {
    out += char(b);
    return;
  }
  out.append(e, 4);
}

namespace {

int WriteLine(Stream* stream, int indent, std::string_view value) {
  std::string line(std::size_t(indent), '\t');
  line += value;
  line += "\r\n";
  return WriteRaw(stream, line.data(), line.size()) < 0 ? -1 : 1;
}

}  // namespace

int WriteFieldLine(Stream* stream, int indent, std::string_view value) {
  return WriteLine(stream, indent, value);
}

int WriteFieldString(Stream* stream, int indent, std::string_view value) {
  // The line end and the tabs count against the line's 255 bytes.
  const std::size_t room = std::size_t(kFieldLineMax - indent - 2);
  std::string escaped;
  for (char c : value) {
    std::size_t before = escaped.size();
    // A value must not look like a tag line: a leading '[' is escaped
    // ("<*{>" reads as '[').
    if (c == '[' && before == 0)
      escaped += "<*{>";
    else
      AppendEscaped(escaped, BYTE(c));
    if (escaped.size() > room) {
      // The character that does not fit is taken off whole, so no escape is cut in two. At indent
      // 2 there is room for 251 bytes.
      escaped.resize(before);
      break;
    }
  }
  return WriteLine(stream, indent, escaped);
}

int WriteFieldWord(Stream* stream, int indent, WORD value) {
  return WriteLine(stream, indent, std::to_string(unsigned(value)));
}

int WriteFieldLong(Stream* stream, int indent, DWORD value) {
  return WriteLine(stream, indent, std::to_string((unsigned long)value));
}

// The tag is written without escaping, so its leading '[' stays visible to FieldLineIsTag.
int WriteFieldTag(Stream* stream, int indent, const char* tag) {
  return WriteLine(stream, indent, tag);
}
