// Merge data sources: the records a merge fills its fields from, read
// from a data document (a native document laid out as records) or, as a
// description file says, from a DIF, FIXED or COMMA file. Every file is
// untrusted: lines and fields are bounded, a bad file gets its message and
// the source does not open.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "docfile/filterprocess.h"
#include "platform/types.h"

struct Stream;

// Kinds, as the description file's first paragraph names them.
enum class DataKind : WORD { DataDocument = 0, Dif = 1, Fixed = 2, Comma = 3, Filter = 5 };

// The open status a failed open leaves: -81 a file was not found (told),
// -80 the data file is no native document (not told: the caller asks for
// a description file).
constexpr short kDataSourceOpened = 0;
constexpr short kDataSourceNotDocument = -80;
constexpr short kDataSourceNotFound = -81;
extern short DataSourceOpenStatus;

// Limits on what a file may ask for.
constexpr WORD kMaxDataFields = 1000;
constexpr int kMaxFixedFieldWidth = 2047;
constexpr DWORD kMaxFixedRecordWidth = 32000;
constexpr int kMaxCommaLine = 255;
constexpr int kDifValueArea = 510;
constexpr int kMaxFieldNameLength = 79;
// The kind paragraph of a description file (and a filter's name).
constexpr int kDescriptionKindBytes = 120;

// Strings.
constexpr WORD kMsgCannotFindFile = 230;
constexpr WORD kMsgDifNotDif = 537;
constexpr WORD kMsgDifNoNames = 538;
constexpr WORD kMsgNoFieldNames = 539;
constexpr WORD kMsgNotValidField = 541;
constexpr WORD kMsgDataNotValid = 542;
constexpr WORD kStrKindDif = 543;
constexpr WORD kStrKindFixed = 544;
constexpr WORD kStrKindComma = 545;
constexpr WORD kMsgCannotOpenData = 546;
constexpr WORD kMsgFixedWidths = 547;
constexpr WORD kMsgRecordSizeExceeded = 562;
constexpr WORD kStrGlossarySize = 563;
constexpr WORD kMsgCommaLineTooLong = 568;
constexpr WORD kMsgMergeFilterMissing = 569;
constexpr WORD kMsgMergeFilterFailed = 573;
// The filter crashed: the records after it were not read.
constexpr WORD kMsgMergeFilterCrashed = 574;
constexpr WORD kMsgCannotLoadLibrary = 368;

// ---- The body-text reader: a native document's body as plain text with
// inline codes, one paragraph at a time, never loaded into the engine.

struct BodyReader {
  Stream* stream = nullptr;
  // A raw line read ahead (the one after a paragraph's last line).
  std::string held;
  bool holding = false;
  bool ended = false;
};

// Opens name (or name with ".VLM") and goes to its body. Null: 230 told
// and status -81 when neither exists; -80, nothing told, without a body.
std::unique_ptr<BodyReader> OpenBodyReader(const char* name);
void CloseBodyReader(BodyReader& reader);
// The next paragraph decoded into out, ended by CR (13); false at the end.
// Codes are whole and well formed; a forged code byte gives nothing.
bool ReadBodyParagraph(BodyReader& reader, std::string& out);
// One paragraph of body text (its raw lines joined) decoded.
std::string DecodeBodyText(const std::string& raw);
// Removes every inline code, each by its own length.
std::string StripInlineCodes(const std::string& text);

// ---- Readers of the kinds.

struct FixedReader {
  Stream* stream = nullptr;
  std::vector<DWORD> starts;  // field count + 1 cumulative columns
  DWORD width = 0;
  std::string line;
};

struct CommaReader {
  Stream* stream = nullptr;
  WORD count = 0;
  std::vector<std::string> fields;
  bool toldLongLine = false;
};

struct DifReader {
  Stream* stream = nullptr;
  WORD count = 0;
  std::vector<std::string> values;  // of the current record
  LONG recordStart = 0;
  std::string refetched;
};

struct DataDocumentReader {
  std::unique_ptr<BodyReader> body;
  char fieldDelimiter = 0;
  char recordDelimiter = 13;
  DWORD bufferSize = 0;
  std::vector<std::string> fields;  // of the current record
  // A field of the current record that did not fit the buffer.
  std::vector<bool> overflow;
  bool loaded = false;
  // The field last read, for its lines.
  std::string lastField;
};

// A merge filter library's data: each paragraph of its token stream is
// a record, tabs end the fields. The exchange block is 2049 bytes with
// its last byte 0 after every token, so a token filling it still ends.
constexpr int kFilterBlockBytes = 2049;
constexpr int kFilterRecordBytes = 2048;

struct FilterReader {
  FilterModule filter;
  HGLOBAL buffer = 0;
  bool namesOnly = false;  // the filter was neither opened nor is closed
  bool requested = false;  // the first token was asked for
  bool ended = false;
  bool failed = false;     // the filter reported an error or gave garbage
  bool stoppedShort = false;  // and that was told: its data ended early
  std::string application;
  // The token being read: its bytes up to its 0, and the read position.
  std::vector<BYTE> token;
  std::size_t at = 0;
  WORD attributes = 0;
  std::vector<std::string> fields;  // of the current record
};

struct DataSource {
  DataKind kind = DataKind::DataDocument;
  std::vector<std::string> names;  // upper case
  std::vector<WORD> widths;        // FIXED
  std::string filterName;
  std::unique_ptr<FixedReader> fixed;
  std::unique_ptr<CommaReader> comma;
  std::unique_ptr<DifReader> dif;
  std::unique_ptr<DataDocumentReader> document;
  std::unique_ptr<FilterReader> filter;
  // The value handed out last (cleaned of control bytes).
  std::string value;
};

// Program-section "GlossarySize", read once for the run.
DWORD RecordBufferSize();
void ResetRecordBufferSize();

// mode 1: names only; mode 0: for reading records. description may be
// null or empty for none.
std::unique_ptr<DataSource> OpenDataSource(const char* dataFile, const char* description, int mode);
void CloseDataSource(std::unique_ptr<DataSource>& source);
// 0 when a record was read, nonzero at the end or on an error.
int NextRecord(DataSource& source);
// The value of field index: its line count (0 for no such field, or no
// record); text points into the source until the next call.
int GetFieldValue(DataSource& source, int index, const char** text, int* length);
int GetFieldValueByName(DataSource& source, char* name, const char** text, int* length);
// Whether the source's data ended early because its reader failed (a
// merge filter's error, told): a run that reached its end read less than
// the data holds.
bool DataSourceStoppedShort(const DataSource& source);
// Line n (from 0) of the field last read (data documents), its length.
int GetFieldLine(DataSource& source, int n, const char** text);
// The index of name (upper-cased in place); -1 after 541.
int FindField(DataSource& source, char* name);
int GetFieldName(const DataSource& source, int index, char* buffer, int max);

// The kind a description's first paragraph names (case ignored); Filter
// for any other text.
DataKind DataSourceKindOf(const char* text);

// Readers, opened by OpenDataSource and tested alone.
std::unique_ptr<FixedReader> OpenFixedSource(const char* file, const std::vector<WORD>& widths);
int ReadFixedRecord(FixedReader& reader);
int GetFixedField(FixedReader& reader, int index, const char** text, int* length);
void CloseFixedSource(FixedReader& reader);

std::unique_ptr<CommaReader> OpenCommaSource(const char* file, WORD count);
int ReadCommaRecord(CommaReader& reader);
int GetCommaField(CommaReader& reader, int index, const char** text, int* length);
void CloseCommaSource(CommaReader& reader);
// One line split into count fields (quotes, doubled quotes, blanks).
std::vector<std::string> SplitCommaRecord(const std::string& line, WORD count);

// names: those of a description file (empty: the file's labels become the
// source's names).
std::unique_ptr<DifReader> OpenDifSource(const char* file, std::vector<std::string>& names);
int ReadDifRecord(DifReader& reader);
int GetDifField(DifReader& reader, int index, const char** text, int* length);
void CloseDifSource(DifReader& reader);

// The library of the "application%d" entry naming application with type
// X (a bare file name); false when none does.
bool FindFilterApplication(const char* application, std::string& library);
// mode 1: the library is loaded, its entries checked, but not opened.
// Null after a message: 569 no such application, 368 the library did
// not load or lacks an entry; otherwise *status is the open's status,
// for ReportFilterStatus.
std::unique_ptr<FilterReader> OpenFilterDataSource(const char* application, const char* dataFile, int mode,
                                                   WORD* status);
int ReadFilterRecord(FilterReader& reader);
int GetFilterField(FilterReader& reader, int index, const char** text, int* length);
void CloseFilterDataSource(FilterReader& reader);

std::unique_ptr<DataDocumentReader> OpenDataDocument(const char* file, std::vector<std::string>& names);
int ReadDocumentRecord(DataDocumentReader& reader);
int GetDocumentField(DataDocumentReader& reader, int index, const char** text, int* length);
int GetDocumentFieldLine(DataDocumentReader& reader, int n, const char** text);
void CloseDataDocument(DataDocumentReader& reader);

// Reads one raw line (its LF and a CR before it removed) keeping at most
// max bytes; the rest of a longer line is read and dropped (*cut set).
// False at the end of the file.
bool ReadDataLine(Stream* stream, std::string& out, std::size_t max, bool* cut);
