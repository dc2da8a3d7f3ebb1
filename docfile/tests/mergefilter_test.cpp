// Merge data through a filter library that replays a script of tokens:
// the records and values each stream gives, bounded whatever counts or
// lengths the filter hands over, the application entries, which calls a
// names-only open makes, and the filters that fail; and the SQLite merge
// filter on databases made by the test.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "docfile/mergedata.h"
#include "docfile_fixture.h"
#include "platform/profile.h"
#include "services/swapstore.h"
#include "token_script.h"

namespace {

using namespace std::string_literals;
using Records = std::vector<std::vector<std::string>>;

using tokenscript::NativeDocument;
using tokenscript::Text;
using tokenscript::Token;
using tokenscript::Word;

// Each test gets a profile with four application entries, a log file and, through Open, a script
// for the filter to replay. What the tests share passes through the profile and the environment,
// both of which outlast a test object, so TearDown takes the entries and variables out again.
class MergeFilter : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    // application1 and application2 carry the same name and library and differ only in their type,
    // Y against X, so a search that stops at the first matching name gives itself away.
    WriteProfileString(kProgramSection, "application1", "Sales,Y,x,VLMTMRG.FLT");
    WriteProfileString(kProgramSection, "application2", "Sales,X,x,VLMTMRG.FLT");
    WriteProfileString(kProgramSection, "application3", "Gone,X,x,NOSUCH.FLT");
    WriteProfileString(kProgramSection, "application4", "Placed,X,x,C:\\VLMTMRG.FLT");
    setenv("VLMTMRG_LOG", Host("LOG").c_str(), 1);
  }
  void TearDown() override {
    // A null value deletes the key, so no entry is left behind for a later test.
    for (const char* key : {"application1", "application2", "application3", "application4"})
      WriteProfileString(kProgramSection, key, nullptr);
    for (const char* v : {"VLMTMRG_SCRIPT", "VLMTMRG_STATUS", "VLMTMRG_TAIL", "VLMTMRG_LOG"}) unsetenv(v);
    DocTest::TearDown();
  }
  // The script file and its variable have to be in place before OpenDataSource, because the filter
  // starts during that call. The description lists the application first and the field names after
  // it. The default "sales" differs in case from the entry "Sales", so each open with it also
  // relies on a match that ignores case.
  std::unique_ptr<DataSource> Open(const std::string& script, int mode = 0, const char* application = "sales") {
    WriteHost("SCRIPT", script);
    setenv("VLMTMRG_SCRIPT", Host("SCRIPT").c_str(), 1);
    WriteHost("DATA.DB", "x");
    WriteHost("DESC.VLM", NativeDocument({application, "NAME", "CITY"}));
    return OpenDataSource(Dos("DATA.DB").c_str(), Dos("DESC.VLM").c_str(), mode);
  }
  Records ReadAll(DataSource& source) {
    Records out;
    // The limit of 100 keeps a source that never ends from hanging the test. NextRecord runs
    // before the size is checked, so a source that reaches the limit has one further record read
    // and dropped.
    while (NextRecord(source) == 0 && out.size() < 100) {
      std::vector<std::string> record;
      // The count comes from the description's names, not from the data, so a record "Jones" under
      // NAME and CITY gives {"Jones", ""}.
      for (std::size_t i = 0; i < source.names.size(); ++i) {
        const char* text = nullptr;
        int length = 0;
        EXPECT_EQ(GetFieldValue(source, int(i), &text, &length), 1);
        // The length is passed on because a value may hold zero bytes: the overstrike code
        // \x03O+/\x00 would be cut at its zero if it were copied as a C string.
        record.emplace_back(text, std::size_t(length));
      }
      out.push_back(record);
    }
    return out;
  }
  std::string LastMessage() { return DefaultBox.LastMessage.text; }
};

// Each row replays one script and compares all the records read with the expected ones. Where a
// record is cut, the limit of 2048 counts one byte beyond the text: 3000 letters come out as 2047
// and 953, and 2049 as 2047 and 2.
TEST_F(MergeFilter, EachStreamGivesItsRecordsWithCodesWhole) {
  // The off toggle is the on toggle with the high bit of its second byte set: '!' is 0x21, and
  // 0x21 | 0x80 is 0xA1.
  const std::string bold = "\x02!", boldOff = "\x02\xA1";
  const std::string longer(3000, 'a');
  struct Case {
    const char* what;
    std::string script;
    Records expected;
  } cases[] = {
      {"a tab ends a field, a paragraph end a record; missing fields are empty",
       Text("Smith\tBoston\x02Jones\x02"), {{"Smith", "Boston"}, {"Jones", ""}}},
      {"the last record needs no paragraph end; a record may span tokens",
       Text("Smi") + Text("th\tBos") + Text("ton"), {{"Smith", "Boston"}}},
      {"bold switched on and never off ends with its off toggle",
       Text("ab\x05" + Word(1) + "cd\tef\x02"), {{"ab" + bold + "cd" + boldOff, "ef"}}},
      {"date, page-number and overstrike codes whole",
       Text("\x06" "a\x07\t\x0C/x\x02"), {{"\x03" "Da  \x1BP10,0,\x1C", "\x03O+/\x00x"s}}},
      {"control bytes are blanks, an ESC cannot open a code",
       Text("a\x1B" "b\x1C" "c\x15" "d\x02"), {{"a b c d", ""}}},
      {"bytes a code steps over stay within its token",
       Text("ab\x0B" + Word(0xFFFF) + "lost") + Text("cd\x10\x01" + Word(60000) + "gone") + Text("\tef"),
       {{"abcd", "ef"}}},
      {"a record past 2048 bytes is cut there, the rest the next record",
       Text(longer.substr(0, 1500)) + Text(longer.substr(1500) + "\tb\x02z"),
       {{std::string(2047, 'a'), ""}, {std::string(953, 'a'), "b"}, {"z", ""}}},
      {"a full record keeps room for the toggles that close it",
       Text("\x05" + Word(0x1FFF) + std::string(3000, 'b')), {}},
      {"a token filling the block ends at its last byte", Token(1, std::string(2049, 'q')),
       {{std::string(2047, 'q'), ""}, {"q", ""}}},
      {"unknown kinds are asked again", Token(77, "zz") + Text("a\tb"), {{"a", "b"}}},
  };
  for (const Case& c : cases) {
    auto source = Open(c.script);
    ASSERT_TRUE(source) << c.what << ": " << LastMessage();
    Records got = ReadAll(*source);
    // An empty expected list does not mean that no records come. It marks the one row checked by
    // its properties, since how much text fits depends on the toggles that open and close the
    // field.
    if (c.expected.empty()) {
      // The first record is whole: its field ends with an off toggle
      // within the 2048 bytes.
      ASSERT_GE(got.size(), 2u) << c.what;
      const std::string& f = got[0][0];
      EXPECT_LE(f.size() + 1, 2048u) << c.what;
      // The lower bound shows that the record was really filled; without it a field cut far too
      // early would pass.
      EXPECT_GT(f.size() + 1, 2000u) << c.what;
      ASSERT_GE(f.size(), 2u);
      // A toggle is two bytes, so a whole one at the end has its \x02 second from last and its
      // high-bit byte last. A cut between the two would fail here or on the next check.
      EXPECT_EQ(f[f.size() - 2], '\x02') << c.what;
      EXPECT_TRUE(BYTE(f.back()) & 0x80) << c.what;
    } else {
      EXPECT_EQ(got, c.expected) << c.what;
    }
    CloseDataSource(source);
  }
  // Cutting a long record or skipping an unknown kind is normal reading and must not raise a
  // message.
  EXPECT_EQ(MessagesSince(), 0);
}

TEST_F(MergeFilter, OnlyATypeXEntryNamingABareLibraryIsUsed) {
  std::string library;
  // application1 names Sales too, but as type Y.
  ASSERT_TRUE(FindFilterApplication("SALES", library));
  EXPECT_EQ(library, "VLMTMRG.FLT");
  WriteProfileString(kProgramSection, "application2", nullptr);
  // Sales is now named only by application1, whose type Y does not count.
  EXPECT_FALSE(FindFilterApplication("Sales", library));
  EXPECT_FALSE(FindFilterApplication("Placed", library)) << "a library with a path is never loaded";
  // A value longer than is read, whose cut would name VLMTMRG.FLT.
  WriteProfileString(kProgramSection, "application5", ("Long,X," + std::string(236, 'u') + ",VLMTMRG.FLTX").c_str());
  // "Long,X," is 7 characters, the filler 236, the comma 1 and VLMTMRG.FLT 11, together 255, which
  // makes the final X the 256th. A change to the name or the filler has to keep that sum.
  EXPECT_FALSE(FindFilterApplication("Long", library)) << library;
  WriteProfileString(kProgramSection, "application5", nullptr);
  // The first missing number ends the entries.
  WriteProfileString(kProgramSection, "application6", "Later,X,x,VLMTMRG.FLT");
  EXPECT_FALSE(FindFilterApplication("Later", library));
  WriteProfileString(kProgramSection, "application6", nullptr);
}

TEST_F(MergeFilter, ANamesOnlyOpenNeitherOpensNorClosesTheFilter) {
  auto names = Open(Text("a\tb"), 1);
  ASSERT_TRUE(names);
  EXPECT_EQ(names->names, (std::vector<std::string>{"NAME", "CITY"}));
  CloseDataSource(names);
  // This check must come before the full open below, which puts lines into the same log.
  EXPECT_EQ(ReadHost("LOG"), "");

  auto source = Open(Text("a\tb"), 0);
  ASSERT_TRUE(source);
  EXPECT_EQ(ReadAll(*source), (Records{{"a", "b"}}));
  CloseDataSource(source);
  // The whole log is compared, so a second open, a missing close or another data path would fail.
  EXPECT_EQ(ReadHost("LOG"), "open\n" + Dos("DATA.DB") + "\nclose\n");
}

TEST_F(MergeFilter, AFilterThatFailsIsToldAndGivesNoMoreRecords) {
  // A row with 0 records expects the open to fail; the others expect the open to succeed and the
  // error to surface while reading. The tail kinds 99 and 1 repeat without end, so the reader has
  // to give up by itself, whereas a single unknown kind, as in the stream test, is merely passed
  // over.
  struct Case {
    const char* what;
    const char* application;
    const char* status;  // of the open
    const char* tail;    // the kind after the script
    std::string script;
    std::size_t records;
    const char* message;  // null: the source does not open
    const char* crash = nullptr;  // the entry that crashes the filter
    const char* crashAfter = "0";
  } cases[] = {
      {"no application entry", "Nobody", nullptr, nullptr, "", 0, "No merge filter is available for Nobody."},
      {"the library is missing", "Gone", nullptr, nullptr, "", 0, "Cannot load Gone."},
      {"the open fails", "Sales", "3", nullptr, "", 0, nullptr},
      {"an error after the first record", "Sales", nullptr, "4", Text("a\tb\x02"), 1,
       "The merge filter for Sales reported an error"},
      {"kinds no merge filter gives, for ever", "Sales", nullptr, "99", Text("a\tb\x02"), 1,
       "The merge filter for Sales reported an error"},
      {"empty data tokens for ever", "Sales", nullptr, "1", Text("a\tb\x02"), 1,
       "The merge filter for Sales reported an error"},
      // The filter runs in a process of its own: its crash ends only that.
      {"a crash in the open", "Sales", nullptr, nullptr, Text("a\tb\x02"), 0,
       "The merge filter for Sales stopped with a fault", "open"},
      {"a crash after the first record", "Sales", nullptr, nullptr, Text("a\tb\x02") + Text("c\td\x02"), 1,
       "The merge filter for Sales stopped with a fault", "next", "1"},
  };
  for (const Case& c : cases) {
    // Clearing the text keeps a message from the row before from satisfying this row's search.
    DefaultBox.LastMessage = {};
    // The call is made for its effect: it starts the count afresh, so that the later call counts
    // this row's messages alone.
    MessagesSince();
    if (c.status) setenv("VLMTMRG_STATUS", c.status, 1);
    if (c.tail) setenv("VLMTMRG_TAIL", c.tail, 1);
    if (c.crash) setenv("VLMTMRG_CRASH", c.crash, 1);
    setenv("VLMTMRG_CRASH_AFTER", c.crashAfter, 1);
    WriteHost("LOG", "");
    auto source = Open(c.script, 0, c.application);
    unsetenv("VLMTMRG_STATUS");
    if (c.records == 0) {
      EXPECT_FALSE(source) << c.what;
      EXPECT_EQ(MessagesSince(), 1) << c.what;
      if (c.message) {
        EXPECT_NE(LastMessage().find(c.message), std::string::npos) << c.what << ": " << LastMessage();
      }
      continue;
    }
    ASSERT_TRUE(source) << c.what;
    // ReadAll goes on until NextRecord fails, so by the time it returns the filter's error has
    // been met and its message shown.
    EXPECT_EQ(ReadAll(*source).size(), c.records) << c.what;
    EXPECT_NE(LastMessage().find(c.message), std::string::npos) << c.what << ": " << LastMessage();
    EXPECT_EQ(MessagesSince(), 1) << c.what << ": told once";
    // Reading on gives nothing and tells nothing again.
    EXPECT_NE(NextRecord(*source), 0);
    EXPECT_EQ(MessagesSince(), 0) << c.what;
    CloseDataSource(source);
    unsetenv("VLMTMRG_TAIL");
    unsetenv("VLMTMRG_CRASH");
  }
  unsetenv("VLMTMRG_CRASH_AFTER");
}

// A database made with SQLite from the statements given.
void MakeDatabase(const std::string& path, const char* sql) {
  // A test may build several databases under one path. Without the removal, sqlite3_open would
  // reuse the old file and its tables would still be there.
  std::remove(path.c_str());
  sqlite3* db = nullptr;
  // A failed ASSERT returns from this helper only; the calling test carries on.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  // sqlite3_exec allocates the error text, which has to go back through sqlite3_free; on success
  // the pointer is null and the call does nothing.
  sqlite3_free(error);
  sqlite3_close(db);
}

class SqlMergeFilter : public MergeFilter {
 protected:
  void SetUp() override {
    MergeFilter::SetUp();
    // The number has to follow on from the four entries of the base fixture, since the search ends
    // at the first missing one.
    WriteProfileString(kProgramSection, "application5", "SQLite,X,.DB,vl_sql.flt");
  }
  void TearDown() override {
    WriteProfileString(kProgramSection, "application5", nullptr);
    MergeFilter::TearDown();
  }
  // The database has to exist at PEOPLE.DB beforehand; only the description is written here. Its
  // first entry, "sqlite", finds the SQLite application entry and the rest name the fields in
  // column order.
  std::unique_ptr<DataSource> OpenDatabase(const std::vector<std::string>& names = {"NAME", "CITY", "AGE"}) {
    std::vector<std::string> description = {"sqlite"};
    description.insert(description.end(), names.begin(), names.end());
    WriteHost("DESC.VLM", NativeDocument(description));
    return OpenDataSource(Dos("PEOPLE.DB").c_str(), Dos("DESC.VLM").c_str(), 0);
  }
};

TEST_F(SqlMergeFilter, TheFirstTablesRowsAreTheRecords) {
  MakeDatabase(Host("PEOPLE.DB"),
               "CREATE TABLE people(name TEXT, city TEXT, age INTEGER);"
               "CREATE TABLE later(x);"
               "CREATE VIEW v AS SELECT 1;"
               "INSERT INTO people VALUES('Smith', 'Boston', 42);"
               "INSERT INTO people VALUES('M\xC3\xBCller', 'K\xC3\xB6ln', 3.5);"
               "INSERT INTO people VALUES('Tab' || char(9) || 'bed', 'two' || char(10) || 'lines', NULL);"
               "INSERT INTO people VALUES(x'0102', '\xE2\x82\xAC \xE4\xB8\xAD', -7);"
               "INSERT INTO later VALUES('not read');");
  auto source = OpenDatabase();
  ASSERT_TRUE(source) << LastMessage();
  // Text arrives as UTF-8 and leaves in one byte per character: \xC3\xBC becomes \xFC, the euro
  // sign \x80, and a character with no such byte a question mark. Tabs and line feeds inside a
  // value turn into blanks, and both NULL and the blob x'0102' read as empty. The second table and
  // the view add no records.
  EXPECT_EQ(ReadAll(*source), (Records{{"Smith", "Boston", "42"},
                                       {"M\xFCller", "K\xF6ln", "3.5"},
                                       {"Tab bed", "two lines", ""},
                                       {"", "\x80 ?", "-7"}}));
  CloseDataSource(source);

  // A table with fewer columns than names: the rest are empty; none at
  // all: no records.
  MakeDatabase(Host("PEOPLE.DB"), "CREATE TABLE t(a); INSERT INTO t VALUES('only');");
  source = OpenDatabase();
  ASSERT_TRUE(source);
  EXPECT_EQ(ReadAll(*source), (Records{{"only", "", ""}}));
  CloseDataSource(source);
  MakeDatabase(Host("PEOPLE.DB"), "PRAGMA user_version = 1;");
  source = OpenDatabase();
  ASSERT_TRUE(source);
  EXPECT_TRUE(ReadAll(*source).empty());
  CloseDataSource(source);
  EXPECT_EQ(MessagesSince(), 0);
}

// The second row has the correct 16-byte signature, its closing zero kept by the explicit length,
// followed by bytes that make no valid header. Looking at the signature alone would therefore let
// it through.
TEST_F(SqlMergeFilter, AFileThatIsNoDatabaseIsRefusedWithItsMessage) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"plain text", "Smith,Boston\n", "File is not the correct type for the import filter."},
      {"a database header and nothing else", std::string("SQLite format 3\0", 16) + std::string(100, '\xFF'),
       "File is not the correct type for the import filter."},
  };
  for (const Case& c : cases) {
    DefaultBox.LastMessage = {};
    WriteHost("PEOPLE.DB", c.bytes);
    auto source = OpenDatabase();
    EXPECT_FALSE(source) << c.what;
    EXPECT_NE(LastMessage().find(c.message), std::string::npos) << c.what << ": " << LastMessage();
  }
  DefaultBox.LastMessage = {};
  // DESC.VLM is still there from the loop, so the missing data file is the only reason for this
  // open to fail, and it has a message of its own.
  EXPECT_FALSE(OpenDataSource(Dos("NONE.DB").c_str(), Dos("DESC.VLM").c_str(), 0));
  EXPECT_NE(LastMessage().find("Cannot open file"), std::string::npos) << LastMessage();
}

}  // namespace
