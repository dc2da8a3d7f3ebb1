// Merge data from plain files other programs write: DIF, FIXED (fields by
// column widths) and COMMA (comma-separated values). Characters above 126
// are taken as OEM (the PC set) and converted; UTF-8 data is a filter's.
#include <algorithm>
#include <cstring>

#include "docfile/mergedata.h"
#include "platform/charset.h"
#include "platform/strings.h"
#include "services/messages.h"
#include "services/streams.h"

namespace {

constexpr WORD kHelpCannotOpen = 1138;
constexpr WORD kHelpNotValid = 1136;
constexpr WORD kHelpNotDif = 1131;
constexpr WORD kHelpDifNoNames = 1132;
constexpr WORD kHelpFixedWidths = 1139;
constexpr WORD kHelpLongLine = 1138;
// Bytes CheckTextFile looks at.
constexpr int kCheckedBytes = 80;

void Tell(WORD id, const char* argument, WORD style, WORD help) {
  char text[kMessageBufferBytes];
  if (argument)
    FormatResString(id, text, argument);
  else
    LoadResString(id, text, sizeof text);
  AppMessageBox(App.FrameWindow, text, ProgramTitle(), style, help);
}

void OemToAnsiAbove126(std::string& s) {
  for (char& c : s)
    if (BYTE(c) > 126) c = OemCharToAnsi(c);
}

void TrimTrailingBlanks(std::string& s, std::size_t keep = 0) {
  while (s.size() > keep && s.back() == ' ') s.pop_back();
}

// The first 80 bytes hold no byte 0-7, 11 or 14-31; the stream is put
// back at its start either way.
bool CheckTextFile(Stream* stream) {
  char head[kCheckedBytes];
  std::size_t n = StreamRead(head, 1, sizeof head, stream);
  StreamSeek(stream, 0, 0);
  for (std::size_t i = 0; i < n; ++i) {
    BYTE b = BYTE(head[i]);
    if (b <= 7 || b == 11 || (b >= 14 && b <= 31)) return false;
  }
  return true;
}

// Opens a FIXED or COMMA file: 546 (status -81) when it cannot be opened,
// 542 when it is not text.
Stream* OpenPlainData(const char* file) {
  Stream* stream = OpenStreamAnsi(file, "r");
  if (!stream) {
    Tell(kMsgCannotOpenData, file, kMbIconExclamation, kHelpCannotOpen);
    DataSourceOpenStatus = kDataSourceNotFound;
    return nullptr;
  }
  if (!CheckTextFile(stream)) {
    CloseStream(stream);
    Tell(kMsgDataNotValid, nullptr, kMbIconExclamation, kHelpNotValid);
    return nullptr;
  }
  return stream;
}

// ---- DIF

// One header or data item: its keyword, number line and string line.
struct DifItem {
  std::string keyword, numbers, text;
};

bool ReadDifLine(Stream* stream, std::string& line) {
  bool cut = false;
  if (!ReadDataLine(stream, line, kDifValueArea, &cut)) return false;
  return true;
}

bool ReadDifItem(Stream* stream, DifItem& item) {
  return ReadDifLine(stream, item.keyword) && ReadDifLine(stream, item.numbers) && ReadDifLine(stream, item.text);
}

std::string Trimmed(const std::string& s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  std::size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

// The quoted text of a string line: an opening quote skipped and a
// closing one dropped, only when they are there.
std::string Unquoted(const std::string& line) {
  std::string s = line;
  if (!s.empty() && s.front() == '"') {
    s.erase(0, 1);
    if (!s.empty() && s.back() == '"') s.pop_back();
  }
  return s;
}

long SecondNumber(const std::string& numbers) {
  std::size_t comma = numbers.find(',');
  if (comma == std::string::npos) return 0;
  long v = 0;
  for (std::size_t i = comma + 1; i < numbers.size(); ++i) {
    char c = numbers[i];
    if (c == ' ') continue;
    if (c < '0' || c > '9') break;
    if (v < 100000) v = v * 10 + (c - '0');
  }
  return v;
}

// One value of a record; false when the record (or the file) ends.
bool ReadDifValue(Stream* stream, std::string& value) {
  std::string type, second;
  if (!ReadDifLine(stream, type) || !ReadDifLine(stream, second)) return false;
  if (!type.empty() && type[0] == '0') {
    // A number: the text after the comma, unless the second line names
    // another value than 'V'.
    std::size_t comma = type.find(',');
    std::string number;
    if (comma != std::string::npos) {
      std::size_t at = type.find_first_not_of(' ', comma + 1);
      if (at != std::string::npos) number = type.substr(at, type.find(' ', at) - at);
    }
    if (!second.empty() && second[0] == 'V') {
      value = number;
    } else {
      std::string word = Trimmed(second);
      value = word.substr(0, word.find(' '));
    }
    return true;
  }
  if (!type.empty() && type[0] == '1') {
    value = Unquoted(second);
    OemToAnsiAbove126(value);
    std::size_t lead = value.find_first_not_of(' ');
    value.erase(0, lead == std::string::npos ? value.size() : lead);
    TrimTrailingBlanks(value, 2);
    return true;
  }
  return false;
}

}  // namespace

bool ReadDataLine(Stream* stream, std::string& out, std::size_t max, bool* cut) {
  out.clear();
  *cut = false;
  char chunk[512];
  bool any = false;
  while (StreamGets(chunk, sizeof chunk, stream)) {
    any = true;
    std::size_t n = std::strlen(chunk);
    bool whole = n > 0 && chunk[n - 1] == '\n';
    if (whole) --n;
    std::size_t room = out.size() < max ? max - out.size() : 0;
    if (n > room) *cut = true;
    out.append(chunk, std::min(n, room));
    if (whole) break;
  }
  if (!any) return false;
  if (!out.empty() && out.back() == '\r') out.pop_back();
  return true;
}

// ---- FIXED

std::unique_ptr<FixedReader> OpenFixedSource(const char* file, const std::vector<WORD>& widths) {
  DWORD width = 0;
  for (WORD w : widths) width += w;
  if (widths.empty() || width > kMaxFixedRecordWidth) {
    Tell(kMsgFixedWidths, nullptr, kMbIconStop, kHelpFixedWidths);
    return nullptr;
  }
  Stream* stream = OpenPlainData(file);
  if (!stream) return nullptr;
  auto reader = std::make_unique<FixedReader>();
  reader->stream = stream;
  reader->width = width;
  reader->starts.push_back(0);
  for (WORD w : widths) reader->starts.push_back(reader->starts.back() + w);
  return reader;
}

int ReadFixedRecord(FixedReader& reader) {
  // A line longer than the record width + 7 goes on as the next record.
  const std::size_t max = reader.width + 7;
  std::string& line = reader.line;
  line.clear();
  while (line.size() < max) {
    int c = StreamGetc(reader.stream);
    if (c < 0) {
      if (line.empty()) return -1;
      break;
    }
    if (c == '\n') break;
    line += char(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  OemToAnsiAbove126(line);
  if (line.size() < reader.width) line.resize(reader.width, ' ');
  return 0;
}

int GetFixedField(FixedReader& reader, int index, const char** text, int* length) {
  *text = "";
  *length = 0;
  if (index < 0 || std::size_t(index) + 1 >= reader.starts.size()) return 0;
  DWORD from = reader.starts[std::size_t(index)], to = reader.starts[std::size_t(index) + 1];
  if (reader.line.size() < to) return 1;
  while (to > from && reader.line[to - 1] == ' ') --to;
  *text = reader.line.data() + from;
  *length = int(to - from);
  return 1;
}

void CloseFixedSource(FixedReader& reader) {
  if (reader.stream) CloseStream(reader.stream);
  reader.stream = nullptr;
}

// ---- COMMA

std::unique_ptr<CommaReader> OpenCommaSource(const char* file, WORD count) {
  Stream* stream = OpenPlainData(file);
  if (!stream) return nullptr;
  auto reader = std::make_unique<CommaReader>();
  reader->stream = stream;
  reader->count = count;
  return reader;
}

std::vector<std::string> SplitCommaRecord(const std::string& line, WORD count) {
  std::vector<std::string> fields(count);
  std::size_t at = 0;
  for (WORD f = 0; f < count; ++f) {
    while (at < line.size() && line[at] == ' ') ++at;
    if (at >= line.size()) break;  // fields past the line's end are empty
    std::string& value = fields[f];
    bool quoted = line[at] == '"';
    if (quoted) ++at;
    while (at < line.size()) {
      char c = line[at];
      if (quoted && c == '"') {
        if (at + 1 < line.size() && line[at + 1] == '"') {
          value += '"';
          at += 2;
          continue;
        }
        // The closing quote: what follows up to the comma is kept.
        quoted = false;
        ++at;
        continue;
      }
      if (!quoted && c == ',') break;
      value += c;
      ++at;
    }
    // An open quote ends at the line's end.
    if (at < line.size()) ++at;  // the comma
    OemToAnsiAbove126(value);
    TrimTrailingBlanks(value);
  }
  return fields;
}

int ReadCommaRecord(CommaReader& reader) {
  std::string line;
  while (true) {
    bool cut = false;
    if (!ReadDataLine(reader.stream, line, kMaxCommaLine, &cut)) return -1;
    if (cut && !reader.toldLongLine) {
      // The rest of a long line is no record of its own: left out, told
      // once a run.
      reader.toldLongLine = true;
      char number[8];
      wsprintf(number, "%d", kMaxCommaLine);
      Tell(kMsgCommaLineTooLong, number, kMbIconExclamation, kHelpLongLine);
    }
    if (line.size() >= 2) break;
  }
  reader.fields = SplitCommaRecord(line, reader.count);
  return 0;
}

int GetCommaField(CommaReader& reader, int index, const char** text, int* length) {
  *text = "";
  *length = 0;
  if (index < 0 || std::size_t(index) >= reader.fields.size()) return 0;
  *text = reader.fields[std::size_t(index)].c_str();
  *length = int(reader.fields[std::size_t(index)].size());
  return 1;
}

void CloseCommaSource(CommaReader& reader) {
  if (reader.stream) CloseStream(reader.stream);
  reader.stream = nullptr;
}

// ---- DIF

std::unique_ptr<DifReader> OpenDifSource(const char* file, std::vector<std::string>& names) {
  Stream* stream = OpenStreamAnsi(file, "r");
  if (!stream) {
    Tell(kMsgCannotOpenData, file, kMbIconExclamation, kHelpCannotOpen);
    DataSourceOpenStatus = kDataSourceNotFound;
    return nullptr;
  }
  auto reader = std::make_unique<DifReader>();
  reader->stream = stream;
  DifItem item;
  bool first = true, data = false;
  long vectors = 0;
  std::vector<std::string> labels;
  std::size_t labelBytes = 0;
  while (ReadDifItem(stream, item)) {
    std::string keyword = Trimmed(item.keyword);
    if (first) {
      if (keyword != "TABLE") break;
      first = false;
      continue;
    }
    if (keyword == "VECTORS") {
      vectors = SecondNumber(item.numbers);
    } else if (keyword == "LABEL") {
      std::string label = Trimmed(Unquoted(item.text));
      OemToAnsiAbove126(label);
      if (label.size() > kMaxFieldNameLength) label.resize(kMaxFieldNameLength);
      if (labelBytes + label.size() + 1 < kDifValueArea) {
        labelBytes += label.size() + 1;
        for (char& c : label) c = AnsiUpperChar(c);
        labels.push_back(label);
      }
    } else if (keyword == "DATA") {
      data = true;
      break;
    }
  }
  if (!data || vectors <= 0) {
    CloseStream(stream);
    Tell(kMsgDifNotDif, nullptr, kMbIconStop, kHelpNotDif);
    return nullptr;
  }
  std::size_t count = std::min<std::size_t>(std::size_t(vectors), kMaxDataFields);
  if (!names.empty()) {
    names.resize(std::min(names.size(), count));
  } else if (labels.empty()) {
    CloseStream(stream);
    Tell(kMsgDifNoNames, nullptr, kMbIconStop, kHelpDifNoNames);
    return nullptr;
  } else {
    labels.resize(std::min(labels.size(), count));
    names = labels;
  }
  reader->count = WORD(names.size());
  return reader;
}

int ReadDifRecord(DifReader& reader) {
  std::string line, next;
  // -1,0 then BOT begins a record; -1,0 then EOD ends the data.
  while (ReadDifLine(reader.stream, line)) {
    if (Trimmed(line) != "-1,0") continue;
    if (!ReadDifLine(reader.stream, next)) return -1;
    std::string word = Trimmed(next);
    if (word == "EOD") return -1;
    if (word != "BOT") continue;
    reader.recordStart = StreamTell(reader.stream);
    reader.values.clear();
    std::size_t used = 0;
    std::string value;
    for (WORD i = 0; i < reader.count; ++i) {
      LONG before = StreamTell(reader.stream);
      if (!ReadDifValue(reader.stream, value)) {
        StreamSeek(reader.stream, before, 0);
        break;
      }
      // What does not fit the area is read again when asked for.
      if (used + value.size() + 1 > kDifValueArea) break;
      used += value.size() + 1;
      reader.values.push_back(value);
    }
    return 0;
  }
  return -1;
}

int GetDifField(DifReader& reader, int index, const char** text, int* length) {
  *text = "";
  *length = 0;
  if (index < 0 || index >= reader.count) return 0;
  if (std::size_t(index) < reader.values.size()) {
    *text = reader.values[std::size_t(index)].c_str();
    *length = int(reader.values[std::size_t(index)].size());
    return 1;
  }
  // A late value: read again from the record's start, the stream put
  // back where the next record is looked for.
  LONG here = StreamTell(reader.stream);
  StreamSeek(reader.stream, reader.recordStart, 0);
  reader.refetched.clear();
  std::string value;
  bool found = true;
  for (int i = 0; i <= index; ++i) {
    if (!ReadDifValue(reader.stream, value)) {
      found = false;
      break;
    }
  }
  StreamSeek(reader.stream, here, 0);
  if (found) {
    if (value.size() >= kDifValueArea) value.resize(kDifValueArea - 1);
    reader.refetched = value;
  }
  *text = reader.refetched.c_str();
  *length = int(reader.refetched.size());
  return 1;
}

void CloseDifSource(DifReader& reader) {
  if (reader.stream) CloseStream(reader.stream);
  reader.stream = nullptr;
}
