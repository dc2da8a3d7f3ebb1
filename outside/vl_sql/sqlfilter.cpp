// vl_sql.flt: the merge filter for SQLite databases. The database's first
// table (in the order the tables were made; views, virtual tables and
// SQLite's own left out) is read row by row in its stored order: each row
// one paragraph of the import sequence, its columns in order separated by
// tabs. Text is taken as UTF-8 into the ANSI set ('?' where it has no
// character), numbers as SQLite writes them, NULL and blobs as empty
// values. The database is opened read-only and treated as untrusted: its
// schema may call no function with side effects, and no value longer
// than kValueMax is read.
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/charset.h"
#include "platform/dosfile.h"
#include "platform/dospath.h"
#include "platform/memory.h"
#include "platform/module.h"
#include "platform/types.h"

namespace {

// Statuses of the open, as the import filters give them.
constexpr WORD kOk = 0;
constexpr WORD kNoMemory = 1;
constexpr WORD kNotThisType = 2;
constexpr WORD kCannotOpen = 3;
constexpr WORD kCannotRead = 4;
// Token kinds.
constexpr WORD kData = 1;
constexpr WORD kEndOfData = 3;
constexpr WORD kError = 4;
// Bytes of the import sequence.
constexpr BYTE kParagraphEnd = 2;
constexpr BYTE kTab = 9;
constexpr std::size_t kTokenBytes = 2000;
constexpr int kValueMax = 1 << 20;
constexpr char kHeader[] = "SQLite format 3";

struct SqlMerge {
  sqlite3* db = nullptr;
  sqlite3_stmt* rows = nullptr;
  HGLOBAL buffer = 0;
  std::vector<BYTE> pending;  // the row being handed over
  std::size_t at = 0;
  bool ended = false;
  bool failed = false;  // a row could not be read
};
SqlMerge Merge;

void Release() {
  if (Merge.rows) sqlite3_finalize(Merge.rows);
  if (Merge.db) sqlite3_close(Merge.db);
  Merge = SqlMerge{};
}

// kOk when the file begins as a database does.
WORD CheckDatabaseHeader(const char* fileName) {
  HFILE f = DosOpen(fileName, OF_READ | DOS_OPEN_REGULAR);
  if (f == HFILE_ERROR) return kCannotOpen;
  char head[sizeof kHeader] = {};
  UINT n = _lread(f, head, sizeof head);
  _lclose(f);
  if (n == kFileIoError) return kCannotRead;
  return n == sizeof head && std::memcmp(head, kHeader, sizeof head) == 0 ? kOk : kNotThisType;
}

// A name as an SQL identifier.
std::string Quoted(const char* name) {
  std::string q = "\"";
  for (const char* c = name; *c; ++c) q += *c == '"' ? std::string("\"\"") : std::string(1, *c);
  return q + "\"";
}

// One value into the sequence: control characters are blanks, so that a
// tab or line end in a value never splits it.
void AppendValue(std::vector<BYTE>& out, sqlite3_stmt* row, int column) {
  int type = sqlite3_column_type(row, column);
  if (type == SQLITE_NULL || type == SQLITE_BLOB) return;
  const unsigned char* text = sqlite3_column_text(row, column);
  int length = sqlite3_column_bytes(row, column);
  if (!text) return;
  Utf8Decoder d;
  char32_t code = 0;
  for (int i = 0; i < length; ++i) {
    Utf8Step step = FeedUtf8(d, text[i], &code);
    if (step == Utf8Step::More) continue;
    if (step != Utf8Step::Char) {
      out.push_back('?');
      continue;
    }
    if (code < 32 || code == 127) {
      out.push_back(' ');
      continue;
    }
    int b = SingleByteOf(code, CharSet::Ansi);
    out.push_back(b >= 32 ? BYTE(b) : BYTE('?'));
  }
}

WORD OpenMergeFilter(const char* fileName, WORD* /*mainWindow*/, HGLOBAL buffer) {
  Release();
  std::string host;
  if (DosToHost(fileName, host) != 0) return kCannotOpen;
  if (WORD header = CheckDatabaseHeader(fileName); header != kOk) return header;
  if (sqlite3_open_v2(host.c_str(), &Merge.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    Release();
    return kCannotOpen;
  }
  sqlite3_db_config(Merge.db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(Merge.db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(Merge.db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(Merge.db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  sqlite3_limit(Merge.db, SQLITE_LIMIT_LENGTH, kValueMax);
  sqlite3_stmt* first = nullptr;
  const char* find =
      "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
      "AND sql NOT LIKE 'CREATE VIRTUAL%' ORDER BY rowid LIMIT 1";
  if (sqlite3_prepare_v2(Merge.db, find, -1, &first, nullptr) != SQLITE_OK) {
    // Not a database after all (a damaged header page, say).
    Release();
    return kNotThisType;
  }
  int step = sqlite3_step(first);
  std::string select;
  if (step == SQLITE_ROW) select = "SELECT * FROM " + Quoted(reinterpret_cast<const char*>(sqlite3_column_text(first, 0)));
  sqlite3_finalize(first);
  if (step != SQLITE_ROW && step != SQLITE_DONE) {
    Release();
    return kCannotRead;
  }
  if (select.empty()) {
    // No table: no records.
    Merge.ended = true;
  } else if (int rc = sqlite3_prepare_v2(Merge.db, select.c_str(), -1, &Merge.rows, nullptr); rc != SQLITE_OK) {
    Release();
    return rc == SQLITE_NOMEM ? kNoMemory : kCannotRead;
  }
  Merge.buffer = buffer;
  return kOk;
}

// The next row into pending; false at the end (or an error).
bool NextRow() {
  Merge.pending.clear();
  Merge.at = 0;
  if (Merge.ended || !Merge.rows) return false;
  int rc = sqlite3_step(Merge.rows);
  if (rc != SQLITE_ROW) {
    Merge.ended = true;
    Merge.failed = rc != SQLITE_DONE;
    return false;
  }
  int columns = sqlite3_column_count(Merge.rows);
  for (int c = 0; c < columns; ++c) {
    if (c) Merge.pending.push_back(kTab);
    AppendValue(Merge.pending, Merge.rows, c);
  }
  Merge.pending.push_back(kParagraphEnd);
  return true;
}

WORD GetFilterToken() {
  if (!Merge.db) return kError;
  std::size_t n = 0;
  BYTE* data = static_cast<BYTE*>(GlobalLock(Merge.buffer));
  if (!data) return kError;
  while (n < kTokenBytes) {
    if (Merge.at >= Merge.pending.size() && !NextRow()) break;
    std::size_t take = Merge.pending.size() - Merge.at;
    if (take > kTokenBytes - n) take = kTokenBytes - n;
    std::memcpy(data + n, Merge.pending.data() + Merge.at, take);
    Merge.at += take;
    n += take;
  }
  data[n] = 0;
  GlobalUnlock(Merge.buffer);
  if (n) return kData;
  return Merge.failed ? kError : kEndOfData;
}

void CloseImportFilter() { Release(); }

const ModuleExport kExports[] = {
    VLM_EXPORT(0, "OPENIMPORTFILTER", OpenMergeFilter),
    VLM_EXPORT(0, "GetFilterToken", GetFilterToken),
    VLM_EXPORT(0, "CloseImportFilter", CloseImportFilter),
};

}  // namespace

VLM_MODULE_EXPORTS(kExports, nullptr);
