// Merge data sources: the description file, the choice of reader, field
// lookup by name and the record buffer size.
#include "docfile/mergedata.h"

#include "docfile/filterimport.h"
#include <algorithm>
#include <cstring>

#include "engine/errors.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "services/messages.h"
#include "services/streams.h"
#include "services/swapstore.h"

// OpenDataSource resets this, and the openers change it just for a file that is not found or holds
// no body. Other failures leave it at kDataSourceOpened, so a null result is the sign of failure
// and this value only adds detail.
short DataSourceOpenStatus = kDataSourceOpened;

namespace {

constexpr WORD kHelpNoFieldNames = 1133;
constexpr WORD kHelpNotValidField = 1135;
constexpr WORD kHelpFixedWidths = 1139;

// 0 until read; the size for the rest of the run after.
DWORD KeptRecordBufferSize = 0;

void Tell(WORD id, const char* argument, WORD style, WORD help) {
  char text[kMessageBufferBytes];
  if (argument)
    FormatResString(id, text, argument);
  else
    LoadResString(id, text, sizeof text);
  AppMessageBox(App.FrameWindow, text, ProgramTitle(), style, help);
}

void UpperCase(std::string& s) {
  for (char& c : s) c = AnsiUpperChar(c);
}

// The paragraphs after the first: the field names, empty ones skipped;
// for FIXED each with its width after a comma. False after 547.
bool ReadDescriptionFieldNames(BodyReader& body, DataSource& source) {
  std::string paragraph;
  while (ReadBodyParagraph(body, paragraph)) {
    // Codes go first, so that a formatted comma, digit or name reads as plain text.
    std::string text = StripInlineCodes(paragraph);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    if (text.empty()) continue;
    // Names past the limit are dropped without a message, and the source still opens with those
    // already read.
    if (source.names.size() >= kMaxDataFields) break;
    if (source.kind == DataKind::Fixed) {
      std::size_t comma = text.find(',');
      long width = 0;
      bool digits = comma != std::string::npos && comma + 1 < text.size();
      // Without a comma the start index wraps to 0, but digits is then false and the loop does not
      // run. Blanks are skipped and the sum stops growing once past the limit, so a long digit run
      // cannot overflow. "City, 12" gives 1, then 12; "City, " gives 0 and is refused below.
      for (std::size_t i = comma + 1; digits && i < text.size(); ++i) {
        if (text[i] == ' ') continue;
        if (text[i] < '0' || text[i] > '9') digits = false;
        else if (width <= kMaxFixedFieldWidth) width = width * 10 + (text[i] - '0');
      }
      if (!digits || width < 1 || width > kMaxFixedFieldWidth) {
        Tell(kMsgFixedWidths, nullptr, kMbIconStop, kHelpFixedWidths);
        // One bad width refuses the whole description; both lists are emptied so that no half-read
        // layout stays behind.
        source.names.clear();
        source.widths.clear();
        return false;
      }
      // Pushed in step with the name below: widths[i] belongs to names[i].
      source.widths.push_back(WORD(width));
      text.resize(comma);
    }
    if (text.size() > kMaxFieldNameLength) text.resize(kMaxFieldNameLength);
    UpperCase(text);
    source.names.push_back(text);
  }
  return true;
}

bool ReadDescriptionFile(const char* description, DataSource& source) {
  std::unique_ptr<BodyReader> body = OpenBodyReader(description);
  // OpenBodyReader has already told the user of a missing file but is silent about one without a
  // body, so only that case is told here.
  if (!body) {
    // A description file without a body is no description either.
    if (DataSourceOpenStatus == kDataSourceNotDocument) Tell(kMsgNoFieldNames, nullptr, kMbIconStop, kHelpNoFieldNames);
    return false;
  }
  std::string first;
  ReadBodyParagraph(*body, first);
  std::string kind = StripInlineCodes(first);
  while (!kind.empty() && (kind.back() == '\r' || kind.back() == '\n' || kind.back() == ' ')) kind.pop_back();
  if (kind.size() >= kDescriptionKindBytes) kind.resize(kDescriptionKindBytes - 1);
  // Must be set before the names are read, since ReadDescriptionFieldNames parses widths only for
  // FIXED.
  source.kind = DataSourceKindOf(kind.c_str());
  source.filterName = kind;
  bool ok = ReadDescriptionFieldNames(*body, source);
  // Closed before ok is tested, so the stream is released on both paths.
  CloseBodyReader(*body);
  if (!ok) return false;
  // DIF may come without names because OpenDifSource can take them from the file's own labels.
  if (source.names.empty() && source.kind != DataKind::Dif) {
    Tell(kMsgNoFieldNames, nullptr, kMbIconStop, kHelpNoFieldNames);
    return false;
  }
  return true;
}

}  // namespace

// Reads the profile once, in kilobytes: 8 gives 8192 bytes, while a missing entry, zero or a
// negative number gives 2048. No branch stores 0, so 0 can stand for "not read yet".
DWORD RecordBufferSize() {
  if (KeptRecordBufferSize) return KeptRecordBufferSize;
  char key[32];
  LoadResString(kStrGlossarySize, key, sizeof key);
  int kb = GetProfileInt(kProgramSection, key, 2);
  if (kb <= 0) KeptRecordBufferSize = 2048;
  else if (kb <= 32) KeptRecordBufferSize = DWORD(kb) * 1024;
  else KeptRecordBufferSize = 32000;
  return KeptRecordBufferSize;
}

// The next call reads the profile again. A data document already open keeps the size it copied on
// opening.
void ResetRecordBufferSize() { KeptRecordBufferSize = 0; }

// The built-in kinds are matched by their resource strings, ignoring case; any other text is taken
// as the name of a filter.
DataKind DataSourceKindOf(const char* text) {
  struct KindName {
    WORD id;
    DataKind kind;
  };
  constexpr KindName kKinds[] = {
      {kStrKindDif, DataKind::Dif}, {kStrKindFixed, DataKind::Fixed}, {kStrKindComma, DataKind::Comma}};
  for (const KindName& k : kKinds) {
    char name[16];
    LoadResString(k.id, name, sizeof name);
    if (lstrcmpi(name, text) == 0) return k.kind;
  }
  return DataKind::Filter;
}

std::unique_ptr<DataSource> OpenDataSource(const char* dataFile, const char* description, int mode) {
  (void)mode;
  DataSourceOpenStatus = kDataSourceOpened;
  auto source = std::make_unique<DataSource>();
  if (description && description[0]) {
    if (!ReadDescriptionFile(description, *source)) return nullptr;
    switch (source->kind) {
      case DataKind::Dif:
        // Names from the description are cut to the file's vector count; an empty list is filled
        // from its labels.
        source->dif = OpenDifSource(dataFile, source->names);
        if (!source->dif) return nullptr;
        break;
      case DataKind::Fixed:
        source->fixed = OpenFixedSource(dataFile, source->widths);
        if (!source->fixed) return nullptr;
        break;
      case DataKind::Comma:
        // The name count fixes the record's shape: values missing from a line come out empty and
        // surplus ones are ignored.
        source->comma = OpenCommaSource(dataFile, WORD(source->names.size()));
        if (!source->comma) return nullptr;
        break;
      default: {
        WORD status = 0;
        source->filter = OpenFilterDataSource(source->filterName.c_str(), dataFile, mode, &status);
        if (!source->filter) {
          // The filter's own status, told with its application's name.
          if (status != 0) ReportFilterStatus(status, dataFile);
          return nullptr;
        }
        break;
      }
    }
    return source;
  }
  // With no description, the data file must be a document whose own header record supplies the
  // names.
  source->kind = DataKind::DataDocument;
  source->document = OpenDataDocument(dataFile, source->names);
  if (!source->document) return nullptr;
  return source;
}

// The readers hold raw streams, so they are closed before the source is freed. The caller's
// pointer ends up null, which makes a second call harmless.
void CloseDataSource(std::unique_ptr<DataSource>& source) {
  if (!source) return;
  if (source->fixed) CloseFixedSource(*source->fixed);
  if (source->comma) CloseCommaSource(*source->comma);
  if (source->dif) CloseDifSource(*source->dif);
  if (source->document) CloseDataDocument(*source->document);
  if (source->filter) CloseFilterDataSource(*source->filter);
  source.reset();
}

int NextRecord(DataSource& source) {
  switch (source.kind) {
    case DataKind::DataDocument: return source.document ? ReadDocumentRecord(*source.document) : -1;
    case DataKind::Dif: return source.dif ? ReadDifRecord(*source.dif) : -1;
    case DataKind::Fixed: return source.fixed ? ReadFixedRecord(*source.fixed) : -1;
    case DataKind::Comma: return source.comma ? ReadCommaRecord(*source.comma) : -1;
    case DataKind::Filter: return source.filter ? ReadFilterRecord(*source.filter) : -1;
    default: return -1;
  }
}

// Returns the number of lines, or 0 for no such field. For DIF, FIXED and COMMA the text is a copy
// in source.value, overwritten by the next such call; the copy also gives a FIXED field, which is
// a slice of the record line, its own end.
int GetFieldValue(DataSource& source, int index, const char** text, int* length) {
  *text = "";
  *length = 0;
  if (index < 0 || std::size_t(index) >= source.names.size()) return 0;
  const char* raw = "";
  int n = 0;
  int lines = 0;
  switch (source.kind) {
    // The length covers the first line only: "a", CR, "b" gives length 1 and returns 2, and
    // GetFieldLine fetches the rest.
    case DataKind::DataDocument:
      // Values of data documents are decoded body text: codes whole.
      lines = source.document ? GetDocumentField(*source.document, index, text, length) : 0;
      return lines;
    case DataKind::Filter:
      // A filter's values are built here from its tokens: codes whole,
      // its control bytes already blanks.
      return source.filter ? GetFilterField(*source.filter, index, text, length) : 0;
    case DataKind::Dif: lines = source.dif ? GetDifField(*source.dif, index, &raw, &n) : 0; break;
    case DataKind::Fixed: lines = source.fixed ? GetFixedField(*source.fixed, index, &raw, &n) : 0; break;
    case DataKind::Comma: lines = source.comma ? GetCommaField(*source.comma, index, &raw, &n) : 0; break;
    default: return 0;
  }
  // Control bytes of a plain data file would become malformed codes in the
  // text: blanks (a tab stays a tab).
  source.value.assign(raw, std::size_t(n));
  for (char& c : source.value)
    if (BYTE(c) < 32 && c != '\t') c = ' ';
  *text = source.value.c_str();
  *length = int(source.value.size());
  return lines;
}

bool DataSourceStoppedShort(const DataSource& source) { return source.filter && source.filter->stoppedShort; }

// Uppercases the caller's buffer in place, so it must be writable. The first of duplicate names
// wins, and an unknown name brings up a message, so this is no silent test for a field.
int FindField(DataSource& source, char* name) {
  for (char* p = name; *p; ++p) *p = AnsiUpperChar(*p);
  for (std::size_t i = 0; i < source.names.size(); ++i)
    if (lstrcmpi(source.names[i].c_str(), name) == 0) return int(i);
  Tell(kMsgNotValidField, name, kMbIconExclamation, kHelpNotValidField);
  return -1;
}

int GetFieldValueByName(DataSource& source, char* name, const char** text, int* length) {
  *text = "";
  *length = 0;
  int index = FindField(source, name);
  if (index < 0) return 0;
  return GetFieldValue(source, index, text, length);
}

// Works on the value last fetched by GetFieldValue, with n counted from 0. An empty line also
// returns 0, so loop by the line count, not by this result.
int GetFieldLine(DataSource& source, int n, const char** text) {
  *text = "";
  if (source.kind != DataKind::DataDocument || !source.document) return 0;
  return GetDocumentFieldLine(*source.document, n, text);
}

// Copies at most max - 1 characters and the end byte. A bad index leaves an empty string; a max of
// 0 or less leaves the buffer untouched.
int GetFieldName(const DataSource& source, int index, char* buffer, int max) {
  if (max <= 0) return 0;
  buffer[0] = 0;
  if (index < 0 || std::size_t(index) >= source.names.size()) return 0;
  lstrcpyn(buffer, source.names[std::size_t(index)].c_str(), max);
  return int(std::strlen(buffer));
}
