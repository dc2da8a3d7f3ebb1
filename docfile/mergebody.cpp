// The body of a native document read as plain text with inline codes,
// never loaded into the engine (description files and data documents),
// and the data document's records: a delimiter paragraph, a header
// record of field names, then one value per field and record.
#include <algorithm>
#include <cstring>

#include "docfile/mergedata.h"
#include "engine/codes.h"
#include "engine/records.h"
#include "platform/dospath.h"
#include "platform/strings.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/streams.h"

namespace {

constexpr WORD kHelpCannotFind = 1101;
constexpr WORD kHelpNotValid = 1136;
constexpr WORD kHelpRecordSize = 1142;
// A raw line is read whole up to this; the rest of a longer one is
// dropped (a paragraph never holds more).
constexpr std::size_t kMaxRawLine = 4 * std::size_t(kMaxParagraphLength);
// Decoded text of one paragraph, its CR included.
constexpr std::size_t kMaxDecoded = kMaxParagraphLength - 2;
constexpr std::size_t kMaxFaceName = 31;
constexpr BYTE kCR = 13;

void Tell(WORD id, const char* argument, WORD style, WORD help) {
  char text[kMessageBufferBytes];
  if (argument)
    FormatResString(id, text, argument);
  else
    LoadResString(id, text, sizeof text);
  AppMessageBox(App.FrameWindow, text, ProgramTitle(), style, help);
}

// Bytes no escape may give: the text end and the code bytes.
bool ForgesCode(BYTE b) {
  return b == 0 || b == kToggleCode || b == kFieldCode || b == kDataCode || b == kBracketOpen || b == kBracketClose;
}

// Nested text (a footnote, note or old header) opened on this line: "<:F",
// "<:N", "<:H" or "<:h" outside escapes. Its offset, or npos.
std::size_t NestedTextStart(const std::string& line) {
  for (std::size_t i = 0; i + 2 < line.size(); ++i) {
    if (line[i] != '<') continue;
    char k = line[i + 1];
    if (k == '<') {
      ++i;
      continue;
    }
    if (k == ':') {
      char letter = line[i + 2];
      if (letter == 'F' || letter == 'N' || letter == 'H' || letter == 'h') return i;
    }
  }
  return std::string::npos;
}

bool ReadRaw(BodyReader& r, std::string& line) {
  if (r.holding) {
    line = r.held;
    r.holding = false;
    return true;
  }
  if (r.ended) return false;
  bool cut = false;
  if (!ReadDataLine(r.stream, line, kMaxRawLine, &cut)) {
    r.ended = true;
    return false;
  }
  return true;
}

// The lines of nested text up to its closing line ">", nested ones with it.
void SkipNestedText(BodyReader& r) {
  int depth = 1;
  std::string line;
  while (depth > 0 && ReadRaw(r, line)) {
    if (line == ">") {
      --depth;
      continue;
    }
    if (NestedTextStart(line) != std::string::npos) ++depth;
  }
}

// The length of the code at at (at most what is left).
std::size_t CodeBytes(const std::string& t, std::size_t at) {
  BYTE c = BYTE(t[at]);
  std::size_t left = t.size() - at;
  std::size_t n = 1;
  if (c == kToggleCode) {
    n = 2;
  } else if (c == kFieldCode) {
    n = 5;
  } else if (c == kDataCode) {
    n = left >= 4 ? 4 + (BYTE(t[at + 2]) | (BYTE(t[at + 3]) << 8)) : left;
  } else if (c == kBracketOpen) {
    int depth = 0;
    std::size_t i = at;
    for (; i < t.size(); ++i) {
      if (BYTE(t[i]) == kBracketOpen) ++depth;
      else if (BYTE(t[i]) == kBracketClose && --depth == 0) break;
    }
    n = i - at + 1;
  }
  return std::min(n, left);
}

bool IsCodeByte(BYTE c) { return c == kToggleCode || c == kFieldCode || c == kDataCode || c == kBracketOpen; }

struct Unescaper {
  const std::string& in;
  std::size_t at = 0;
  std::string out;
  // Appends a whole code or character if the paragraph has room.
  void Put(const std::string& bytes) {
    if (out.size() + bytes.size() <= kMaxDecoded) out += bytes;
  }
  void Put(char c) { Put(std::string(1, c)); }
  // From after "<:" to the matching '>', nested '<' '>' counted.
  void SkipObject() {
    int depth = 1;
    while (at < in.size() && depth > 0) {
      if (in[at] == '<') ++depth;
      else if (in[at] == '>') --depth;
      ++at;
    }
  }
  // The contents of an object up to its '>', string escapes undone.
  std::string Contents() {
    std::string s;
    while (at < in.size() && in[at] != '>') {
      if (in[at] == '<' && at + 1 < in.size()) {
        char k = in[at + 1];
        if (k == '<') {
          s += '<';
          at += 2;
          continue;
        }
        if (k == '[' && at + 2 < in.size()) {
          s += '[';
          at += 3;
          continue;
        }
        if ((k == '*' || k == '/' || k == '\\') && at + 3 < in.size()) {
          BYTE x = BYTE(in[at + 2]);
          s += char(k == '*' ? BYTE(x - 0x20) : k == '/' ? BYTE(x + 0x40) : BYTE(x + 0x80));
          at += 4;
          continue;
        }
        SkipObject();
        continue;
      }
      s += in[at++];
    }
    if (at < in.size()) ++at;
    return s;
  }
  void Object() {
    if (at >= in.size()) return;
    char letter = in[at++];
    if (letter == 'S' && at < in.size() && (in[at] == '+' || in[at] == '-')) {
      bool plus = in[at] == '+';
      std::string rest = Contents();
      std::string code{char(kFieldCode), 'S', plus ? '+' : '-', ' ', ' '};
      if (plus) {
        short n = ParseDecimal(rest.c_str() + 1);
        code[3] = char(WORD(n) & 0xFF);
        code[4] = char(WORD(n) >> 8);
      }
      Put(code);
      return;
    }
    if (letter == 'f') {
      std::string face;
      for (char c : Contents())
        if (BYTE(c) >= 32 && face.size() < kMaxFaceName) face += c;
      Put(std::string{char(kBracketOpen), 'f'} + face + char(kBracketClose));
      return;
    }
    SkipObject();
  }
  void Run() {
    while (at < in.size()) {
      BYTE c = BYTE(in[at]);
      if (c == '>') {
        ++at;
        if (at < in.size() && in[at] == '>') {
          Put('>');
          ++at;
        }
        continue;
      }
      if (c != '<') {
        if (!ForgesCode(c)) Put(char(c));
        ++at;
        continue;
      }
      if (at + 1 >= in.size()) {
        ++at;
        continue;
      }
      char k = in[at + 1];
      if (k == '<') {
        Put('<');
        at += 2;
      } else if (k == ':') {
        at += 2;
        Object();
      } else if (k == '[') {
        Put('[');
        at = std::min(in.size(), at + 3);
      } else if ((k == '*' || k == '/' || k == '\\' || k == '+' || k == '-') && at + 3 < in.size()) {
        BYTE x = BYTE(in[at + 2]);
        at += 4;
        if (k == '*' || k == '/' || k == '\\') {
          BYTE v = k == '*' ? BYTE(x - 0x20) : k == '/' ? BYTE(x + 0x40) : BYTE(x + 0x80);
          if (!ForgesCode(v)) Put(char(v));
        } else {
          BYTE a = BYTE(x & 0x7F);
          bool layout = a == '@' || a == 'A' || a == 'B' || a == 'C' || a == 'P' || a == 'Q' || a == 'R';
          if (!layout && AttributeMaskBit(a))
            Put(std::string{char(kToggleCode), char(k == '-' ? (a | kToggleOff) : a)});
        }
      } else {
        // Any other escape: an object left out, up to its '>'.
        at += 2;
        SkipObject();
      }
    }
  }
};

}  // namespace

std::string StripInlineCodes(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    BYTE c = BYTE(text[i]);
    if (IsCodeByte(c)) {
      i += CodeBytes(text, i);
      continue;
    }
    if (c != kBracketClose) out += char(c);
    ++i;
  }
  return out;
}

std::string DecodeBodyText(const std::string& raw) {
  std::size_t start = 0;
  // The style prefix @name@; "@@" stands for one '@'.
  if (!raw.empty() && raw[0] == '@') {
    if (raw.size() >= 2 && raw[1] == '@') {
      start = 1;
    } else {
      std::size_t close = raw.find('@', 1);
      start = close == std::string::npos ? raw.size() : close + 1;
    }
  }
  std::string rest = raw.substr(start);
  Unescaper u{rest, 0, {}};
  u.Run();
  return u.out;
}

std::unique_ptr<BodyReader> OpenBodyReader(const char* name) {
  Stream* stream = OpenStreamAnsi(name, "r");
  if (!stream) {
    char withExtension[kDosPathMax + 1];
    lstrcpyn(withExtension, name, sizeof withExtension);
    if (SetExtension(withExtension, ".VLM")) stream = OpenStreamAnsi(withExtension, "r");
  }
  if (!stream) {
    Tell(kMsgCannotFindFile, name, kMbIconExclamation, kHelpCannotFind);
    DataSourceOpenStatus = kDataSourceNotFound;
    return nullptr;
  }
  std::string line;
  bool cut = false;
  bool body = false;
  while (ReadDataLine(stream, line, 512, &cut))
    if (line.rfind("[edoc]", 0) == 0) {
      body = true;
      break;
    }
  if (!body) {
    CloseStream(stream);
    DataSourceOpenStatus = kDataSourceNotDocument;
    return nullptr;
  }
  auto reader = std::make_unique<BodyReader>();
  reader->stream = stream;
  return reader;
}

void CloseBodyReader(BodyReader& reader) {
  if (reader.stream) CloseStream(reader.stream);
  reader.stream = nullptr;
}

bool ReadBodyParagraph(BodyReader& r, std::string& out) {
  out.clear();
  std::string line, raw;
  if (!ReadRaw(r, line)) return false;
  // The end of the text.
  if (line == ">") {
    r.ended = true;
    return false;
  }
  while (true) {
    if (line.empty()) break;  // an empty line ends the paragraph
    std::size_t nested = NestedTextStart(line);
    if (nested != std::string::npos) {
      // A footnote or note in the text is left out, its lines with it.
      line.resize(nested);
      if (raw.size() < kMaxRawLine) raw += line;
      SkipNestedText(r);
    } else if (raw.size() < kMaxRawLine) {
      raw += line;
    }
    if (!ReadRaw(r, line)) break;
  }
  out = DecodeBodyText(raw);
  out += char(kCR);
  return true;
}

// ---- Data documents

namespace {

// The next paragraph with its codes; a paragraph of nothing but its CR is
// part of no record. False at the end.
bool NextPiece(DataDocumentReader& d, std::string& piece) {
  while (ReadBodyParagraph(*d.body, piece))
    if (!(piece.size() == 1 && BYTE(piece[0]) == kCR)) return true;
  return false;
}

void FailRecordSize() { Tell(kMsgRecordSizeExceeded, nullptr, kMbIconStop, kHelpRecordSize); }

}  // namespace

std::unique_ptr<DataDocumentReader> OpenDataDocument(const char* file, std::vector<std::string>& names) {
  auto d = std::make_unique<DataDocumentReader>();
  d->body = OpenBodyReader(file);
  if (!d->body) return nullptr;
  d->bufferSize = RecordBufferSize();
  auto invalid = [&]() -> std::unique_ptr<DataDocumentReader> {
    Tell(kMsgDataNotValid, nullptr, kMbIconStop, kHelpNotValid);
    CloseBodyReader(*d->body);
    return nullptr;
  };
  // The delimiters: one or two characters and the CR.
  std::string first;
  if (!ReadBodyParagraph(*d->body, first)) return invalid();
  std::string delimiters = StripInlineCodes(first);
  if (delimiters.size() == 3) {
    d->fieldDelimiter = delimiters[0];
    d->recordDelimiter = delimiters[1];
  } else if (delimiters.size() == 2) {
    d->fieldDelimiter = delimiters[0];
    d->recordDelimiter = char(kCR);
  } else {
    return invalid();
  }
  // A field delimiter that is also the record's (or a CR) splits nothing.
  if (d->fieldDelimiter == d->recordDelimiter || BYTE(d->fieldDelimiter) == kCR) return invalid();
  // The header record: names up to the record delimiter, within the buffer.
  std::string header, piece;
  std::size_t end = std::string::npos;
  while (end == std::string::npos) {
    if (!ReadBodyParagraph(*d->body, piece)) return invalid();
    header += StripInlineCodes(piece);
    end = header.find(d->recordDelimiter);
    if (end == std::string::npos && header.size() >= d->bufferSize) {
      FailRecordSize();
      CloseBodyReader(*d->body);
      return nullptr;
    }
  }
  header.resize(end);
  names.clear();
  std::size_t at = 0;
  while (true) {
    std::size_t next = header.find(d->fieldDelimiter, at);
    std::string name = header.substr(at, next == std::string::npos ? std::string::npos : next - at);
    std::size_t lead = name.find_first_not_of('\t');
    name.erase(0, lead == std::string::npos ? name.size() : lead);
    while (!name.empty() && BYTE(name.back()) == kCR) name.pop_back();
    if (name.empty() || names.size() >= kMaxDataFields) return invalid();
    if (name.size() > kMaxFieldNameLength) name.resize(kMaxFieldNameLength);
    for (char& c : name) c = AnsiUpperChar(c);
    names.push_back(name);
    if (next == std::string::npos) break;
    at = next + 1;
  }
  d->fields.assign(names.size(), std::string());
  d->overflow.assign(names.size(), false);
  return d;
}

int ReadDocumentRecord(DataDocumentReader& d) {
  for (std::string& f : d.fields) f.clear();
  std::fill(d.overflow.begin(), d.overflow.end(), false);
  d.loaded = false;
  std::string piece;
  std::size_t field = 0;
  bool any = false;
  while (NextPiece(d, piece)) {
    any = true;
    bool ended = false;
    for (std::size_t i = 0; i < piece.size() && !ended;) {
      BYTE c = BYTE(piece[i]);
      std::size_t n = IsCodeByte(c) ? CodeBytes(piece, i) : 1;
      if (n == 1 && char(c) == d.recordDelimiter) {
        // What follows on the line belongs to no record.
        ended = true;
        break;
      }
      if (n == 1 && char(c) == d.fieldDelimiter) {
        ++field;
        i += n;
        continue;
      }
      if (field < d.fields.size()) {
        std::string& value = d.fields[field];
        if (value.size() + n <= d.bufferSize)
          value.append(piece, i, n);
        else
          d.overflow[field] = true;
      }
      i += n;
    }
    if (ended) break;
  }
  if (!any) return -1;
  d.loaded = true;
  return 0;
}

int GetDocumentField(DataDocumentReader& d, int index, const char** text, int* length) {
  *text = "";
  *length = 0;
  if (!d.loaded || index < 0 || std::size_t(index) >= d.fields.size()) return 0;
  if (d.overflow[std::size_t(index)]) {
    // One field larger than the record buffer.
    FailRecordSize();
    d.lastField.clear();
    return 1;
  }
  d.lastField = d.fields[std::size_t(index)];
  std::size_t cr = d.lastField.find(char(kCR));
  *text = d.lastField.c_str();
  *length = int(cr == std::string::npos ? d.lastField.size() : cr);
  return 1 + int(std::count(d.lastField.begin(), d.lastField.end(), char(kCR)));
}

int GetDocumentFieldLine(DataDocumentReader& d, int n, const char** text) {
  *text = "";
  std::size_t start = 0;
  for (int i = 0; i < n; ++i) {
    std::size_t cr = d.lastField.find(char(kCR), start);
    if (cr == std::string::npos) return 0;
    start = cr + 1;
  }
  std::size_t cr = d.lastField.find(char(kCR), start);
  *text = d.lastField.c_str() + start;
  return int((cr == std::string::npos ? d.lastField.size() : cr) - start);
}

void CloseDataDocument(DataDocumentReader& d) {
  if (d.body) CloseBodyReader(*d.body);
}
