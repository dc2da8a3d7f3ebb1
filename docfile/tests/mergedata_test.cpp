// Merge data sources on real files in the test's root: description files,
// COMMA, FIXED and DIF files and data documents, each as a table of files
// and the records they give, and the bad files that must not open or must
// not give more than they hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docfile/mergedata.h"
#include "docfile_fixture.h"
#include "engine/codes.h"
#include "platform/profile.h"
#include "services/swapstore.h"
#include "token_script.h"

namespace {

using Records = std::vector<std::vector<std::string>>;

using tokenscript::NativeDocument;

// The tests write small files into the test's root, open them with OpenDataSource, and step
// through them with NextRecord, which returns 0 as long as there is a record. Field values belong
// to the current record, so they are read between two NextRecord calls, and every opened source is
// closed before its files are written anew.
class MergeData : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    // The record buffer's size is remembered between calls, so it is reset before and after each
    // test; otherwise a test that changed GlossarySize would pass its size on.
    ResetRecordBufferSize();
  }
  void TearDown() override {
    ResetRecordBufferSize();
    DocTest::TearDown();
  }
  // Every record the source gives, every field's value.
  Records ReadAll(DataSource& source) {
    Records out;
    // The limit of 100 records ends the loop if a source never reports its end, so such a fault
    // shows as a failed comparison and not as a hang.
    while (NextRecord(source) == 0 && out.size() < 100) {
      std::vector<std::string> record;
      for (std::size_t i = 0; i < source.names.size(); ++i) {
        const char* text = nullptr;
        int length = 0;
        GetFieldValue(source, int(i), &text, &length);
        record.emplace_back(text, std::size_t(length));
      }
      out.push_back(record);
    }
    return out;
  }
  // An empty description means that the data file has to describe itself, as a data document does.
  // Both files keep the same names from call to call, so each call overwrites the files of the one
  // before.
  std::unique_ptr<DataSource> Open(const std::string& data, const std::string& description) {
    WriteHost("DATA.TXT", data);
    if (description.empty()) return OpenDataSource(Dos("DATA.TXT").c_str(), nullptr, 0);
    WriteHost("DESC.VLM", description);
    return OpenDataSource(Dos("DATA.TXT").c_str(), Dos("DESC.VLM").c_str(), 0);
  }
  std::string LastMessage() { return DefaultBox.LastMessage.text; }
};

// The names are those the source reports, which are in upper case even where the description has
// them in lower case.
struct PlainCase {
  const char* what;
  std::vector<std::string> description;  // kind, then the field lines
  std::string data;
  std::vector<std::string> names;
  Records records;
};

// Two results worked through: the field "A,2" makes a fixed record take up to 2 + 7 = 9 bytes of a
// line, so "abcdefghijk" gives "ab" from its first nine bytes and a second record "jk" from the
// rest. In the DIF file that states 2 vectors, only the first two of the description's four names
// are used.
TEST_F(MergeData, PlainFilesGiveTheirRecords) {
  // A line of 1048576 x's in front of the comma: the first field is cut to 255 characters, the
  // second comes back empty, and the rest of the line must not turn up as further records.
  const std::string longLine = std::string(1 << 20, 'x') + ",tail";
  // Only the first two of the 10000 values have a field name; the others are passed over without
  // starting a new record.
  const std::string manyFields = [] {
    std::string s;
    for (int i = 0; i < 10000; ++i) s += "v" + std::to_string(i) + ",";
    return s;
  }();
  const PlainCase cases[] = {
      {"quoted comma", {"comma", "NAME", "AGE"}, "\"Smith, John\",42\r\n", {"NAME", "AGE"}, {{"Smith, John", "42"}}},
      {"short line skipped, missing fields empty",
       {"COMMA", "a", "b", "c"},
       "a\nx,y\n",
       {"A", "B", "C"},
       {{"x", "y", ""}}},
      {"blank paragraphs between names", {"Comma", "NAME", "", "", "CITY"}, "n,c\n", {"NAME", "CITY"}, {{"n", "c"}}},
      {"doubled quotes and blanks", {"COMMA", "A", "B"}, "  \"say \"\"hi\"\"\" , b  \n", {"A", "B"}, {{"say \"hi\"", "b"}}},
      {"unbalanced quote ends at the line's end",
       {"COMMA", "A", "B"},
       "\"open, never closed\nnext,2\n",
       {"A", "B"},
       {{"open, never closed", ""}, {"next", "2"}}},
      {"a megabyte line is one record", {"COMMA", "A", "B"}, longLine + "\nafter,2\n", {"A", "B"},
       {{std::string(255, 'x'), ""}, {"after", "2"}}},
      {"ten thousand values", {"COMMA", "A", "B"}, manyFields + "\n", {"A", "B"}, {{"v0", "v1"}}},
      {"control bytes become blanks", {"COMMA", "A"}, std::string(100, 'a') + "\n" + "b\x03" "c\x01" "d\n", {"A"},
       {{std::string(100, 'a')}, {"b c d"}}},
      {"OEM characters converted", {"COMMA", "A"}, "M\x81ller\n", {"A"}, {{"M\xFCller"}}},
      {"fixed widths", {"FIXED", "NAME,10", "ZIP,5"}, "abcdefgh\nJohn Smith12345\n", {"NAME", "ZIP"},
       {{"abcdefgh", ""}, {"John Smith", "12345"}}},
      {"fixed line longer than width + 7 goes on", {"FIXED", "A,2"}, "abcdefghijk\n", {"A"}, {{"ab"}, {"jk"}}},
      {"dif labels and values",
       {"DIF"},
       "TABLE\n0,1\n\"\"\nVECTORS\n0,3\n\"\"\nLABEL\n1,0\n\"Name\"\nLABEL\n2,0\n\"Age\"\nDATA\n0,0\n\"\"\n"
       "-1,0\nBOT\n1,0\n\"Smith\"\n0,42\nV\n-1,0\nBOT\n1,0\n\"\n0,0\nNA\n-1,0\nEOD\n",
       {"NAME", "AGE"},
       {{"Smith", "42"}, {"", "NA"}}},
      {"dif with names from the description",
       {"dif", "FIRST", "SECOND", "THIRD", "FOURTH"},
       "TABLE\n0,1\n\"\"\nVECTORS\n0,2\n\"\"\nDATA\n0,0\n\"\"\n-1,0\nBOT\n1,0\n\"a\"\n1,0\nb\n-1,0\nEOD\n",
       {"FIRST", "SECOND"},
       {{"a", "b"}}},
  };
  for (const PlainCase& c : cases) {
    auto source = Open(c.data, NativeDocument(c.description));
    // The message goes into the failure text because it tells why the source was refused. ASSERT
    // stops the test here, as the lines below use the source.
    ASSERT_TRUE(source) << c.what << ": " << LastMessage();
    EXPECT_EQ(source->names, c.names) << c.what;
    EXPECT_EQ(ReadAll(*source), c.records) << c.what;
    CloseDataSource(source);
  }
}

// The message is only a part of the expected text, searched for within the whole one.
struct RefusedCase {
  const char* what;
  std::vector<std::string> description;
  std::string data;
  const char* message;
};

TEST_F(MergeData, BadFilesAreRefusedWithTheirMessage) {
  std::vector<std::string> wide = {"FIXED"};
  // Each width is the largest allowed for one field, so it is the sum, 40 * 2047 = 81880, that
  // gets the description refused.
  for (int i = 0; i < 40; ++i) wide.push_back("F" + std::to_string(i) + ",2047");
  // A first line other than COMMA, FIXED or DIF is taken as the name of a merge filter, which is
  // why "Sales" appears in its message. The data with a NUL inside needs its length of 6 given, or
  // it would end after "ab".
  const RefusedCase cases[] = {
      {"fixed name without a width", {"FIXED", "NAME"}, "x\n", "field lengths of from 1 to 2047"},
      {"fixed width 0", {"FIXED", "NAME,0"}, "x\n", "field lengths of from 1 to 2047"},
      {"fixed width 3000", {"FIXED", "NAME,3000"}, "x\n", "field lengths of from 1 to 2047"},
      {"fixed record wider than a record may be", wide, "x\n", "field lengths of from 1 to 2047"},
      {"no field names", {"COMMA"}, "x\n", "No field names in the description file."},
      {"NUL in the first 80 bytes", {"COMMA", "A"}, std::string("ab\0cd\n", 6), "Data file is not in valid format."},
      {"not DIF", {"DIF"}, "VECTORS\n0,1\n\"\"\n", "This file is not in DIF format."},
      {"DIF without names", {"DIF"}, "TABLE\n0,1\n\"\"\nVECTORS\n0,2\n\"\"\nDATA\n0,0\n\"\"\n",
       "No field names in DIF file or the description file."},
      {"DIF that never reaches DATA", {"DIF"}, "TABLE\n0,1\n\"\"\nVECTORS\n0,2\n", "This file is not in DIF format."},
      {"a merge filter", {"Sales", "A"}, "x\n", "No merge filter is available for Sales."},
  };
  for (const RefusedCase& c : cases) {
    // Cleared for each case, so that a message left by the case before cannot satisfy the search.
    DefaultBox.LastMessage = {};
    auto source = Open(c.data, NativeDocument(c.description));
    EXPECT_FALSE(source) << c.what;
    EXPECT_NE(LastMessage().find(c.message), std::string::npos) << c.what << ": " << LastMessage();
  }
}

TEST_F(MergeData, MissingFilesAndPlainTextTellTheirStatus) {
  // No description: the data file must be a native document; plain text
  // is refused without a word, for the dialog to ask for a description.
  WriteHost("PLAIN.TXT", "just text\n");
  EXPECT_FALSE(OpenDataSource(Dos("PLAIN.TXT").c_str(), nullptr, 1));
  EXPECT_EQ(DataSourceOpenStatus, kDataSourceNotDocument);
  EXPECT_EQ(MessagesSince(), 0);

  // The data file exists here and the description does not. The status is the same as for a
  // missing data file, so only the message, "Cannot find" here and "Cannot open" there, tells the
  // two apart.
  EXPECT_FALSE(OpenDataSource(Dos("PLAIN.TXT").c_str(), Dos("NONE").c_str(), 1));
  EXPECT_EQ(DataSourceOpenStatus, kDataSourceNotFound);
  EXPECT_NE(LastMessage().find("Cannot find"), std::string::npos) << LastMessage();

  // The description's name is tried with ".VLM" too.
  WriteHost("DESC.VLM", NativeDocument({"COMMA", "A"}));
  WriteHost("DATA.TXT", "1,2\n");
  auto source = OpenDataSource(Dos("DATA.TXT").c_str(), Dos("DESC").c_str(), 0);
  ASSERT_TRUE(source);
  CloseDataSource(source);

  // DESC.VLM was written above and is good, so the failure can only come from the data file.
  EXPECT_FALSE(OpenDataSource(Dos("GONE.TXT").c_str(), Dos("DESC.VLM").c_str(), 0));
  EXPECT_EQ(DataSourceOpenStatus, kDataSourceNotFound);
  EXPECT_NE(LastMessage().find("Cannot open"), std::string::npos) << LastMessage();
}

TEST_F(MergeData, FieldsAreFoundByNameWithoutRegardToCase) {
  auto source = Open("Smith,Boston\n", NativeDocument({"COMMA", "Name", "City"}));
  ASSERT_TRUE(source);
  ASSERT_EQ(NextRecord(*source), 0);
  // The name has to be in a writable array, because the lookup changes it to upper case in place;
  // a string literal could not be passed.
  char name[] = "city";
  const char* text = nullptr;
  int length = 0;
  EXPECT_EQ(GetFieldValueByName(*source, name, &text, &length), 1);
  EXPECT_EQ(std::string(text, std::size_t(length)), "Boston");
  EXPECT_STREQ(name, "CITY") << "upper-cased in place";
  char unknown[] = "ZIP";
  // An unknown name returns 0, sets the length to 0, and tells the user which name was wrong.
  EXPECT_EQ(GetFieldValueByName(*source, unknown, &text, &length), 0);
  EXPECT_EQ(length, 0);
  EXPECT_NE(LastMessage().find("ZIP is not a valid field name."), std::string::npos) << LastMessage();
  // Room for three characters and the terminating NUL: "NAME" is cut to "NAM", and the result 3 is
  // the length copied. Index 2 is past the two fields and gives 0.
  char out[4];
  EXPECT_EQ(GetFieldName(*source, 0, out, sizeof out), 3);
  EXPECT_STREQ(out, "NAM");
  EXPECT_EQ(GetFieldName(*source, 2, out, sizeof out), 0);
  CloseDataSource(source);
}

TEST_F(MergeData, TheRecordBufferFollowsGlossarySize) {
  struct Case {
    const char* value;
    DWORD size;
  };
  // The value counts kilobytes: 1 gives 1024 and 32 gives 32768. A value of 40 would be 40960 and
  // is held to 32000, while zero, a negative number or no entry at all gives 2048.
  const Case cases[] = {{"40", 32000}, {"32", 32768}, {"1", 1024}, {"0", 2048}, {"-3", 2048}, {nullptr, 2048}};
  for (const Case& c : cases) {
    WriteProfileString(kProgramSection, "GlossarySize", c.value);
    // The new value takes effect only after the reset, because the size in use is remembered.
    ResetRecordBufferSize();
    EXPECT_EQ(RecordBufferSize(), c.size) << (c.value ? c.value : "absent");
  }
  // The null value removes the entry, so later tests find the default again; TearDown resets the
  // size but does not touch the profile.
  WriteProfileString(kProgramSection, "GlossarySize", nullptr);
}

// The first paragraph of the body holds the delimiters, the second starts the field names, and the
// records follow. One delimiter separates fields and makes each paragraph a record; a second one
// ends the records, which may then run over several paragraphs.
struct DocumentCase {
  const char* what;
  std::vector<std::string> body;
  std::vector<std::string> names;
  Records records;
};

TEST_F(MergeData, DataDocumentsGiveTheirRecords) {
  const std::string bold = std::string{char(kToggleCode), '!'} + "Bold" + std::string{char(kToggleCode), char('!' | kToggleOff)};
  // A paragraph break inside a record stays in the value as \r, as in "Main St.\rBoston". Doubled
  // angle brackets stand for single ones, so x<<y>>z is read as x<y>z. The spacing object S+240 is
  // kept as a code with 240 in its low byte and 0 in its high byte.
  const DocumentCase cases[] = {
      {"one record a paragraph", {"~", "NAME~CITY", "Smith~Boston", "", "Jones~Paris"}, {"NAME", "CITY"},
       {{"Smith", "Boston"}, {"Jones", "Paris"}}},
      {"records over paragraphs", {"~|", "NAME~CITY|", "Smith~Main St.", "Boston|", "Jones~Paris|"}, {"NAME", "CITY"},
       {{"Smith", "Main St.\rBoston"}, {"Jones", "Paris"}}},
      {"fewer values than fields", {"~", "A~B~C", "1"}, {"A", "B", "C"}, {{"1", "", ""}}},
      {"style prefixes, escapes and attributes", {"@Body@~", "@Body@A~B", "<+!>Bold<-!>~x<<y>>z"}, {"A", "B"},
       {{bold, "x<y>z"}}},
      {"forged code bytes give nothing", {"~", "A~B", "<*$>v<*\">~<*;>w"}, {"A", "B"}, {{"v", "w"}}},
      {"a footnote in a value is left out", {"~", "A~B", "Sm<:F\r\n@Footnote@note\r\n\r\n>\r\nith~x"}, {"A", "B"},
       {{"Smith", "x"}}},
      {"other objects are left out", {"~", "A~B", "a<:Pxx<*^>yy>b~<:S+240>c"}, {"A", "B"},
       {{"ab", std::string{char(kFieldCode), 'S', '+', char(240), 0} + "c"}}},
  };
  for (const DocumentCase& c : cases) {
    WriteHost("DATA.VLM", NativeDocument(c.body));
    auto source = OpenDataSource(Dos("DATA.VLM").c_str(), nullptr, 0);
    ASSERT_TRUE(source) << c.what << ": " << LastMessage();
    EXPECT_EQ(source->names, c.names) << c.what;
    Records got;
    while (NextRecord(*source) == 0 && got.size() < 10) {
      std::vector<std::string> record;
      for (std::size_t i = 0; i < source->names.size(); ++i) {
        const char* text = nullptr;
        int length = 0;
        // GetFieldValue returns the number of lines in the value, and this loop builds the value
        // from those lines, not from the text and length that ReadAll uses. That way GetFieldLine
        // is tested as well.
        int lines = GetFieldValue(*source, int(i), &text, &length);
        std::string value;
        for (int n = 0; n < lines; ++n) {
          const char* line = nullptr;
          int size = GetFieldLine(*source, n, &line);
          // The break goes in front of every line but the first, so a value of one line has none.
          if (n) value += '\r';
          value.append(line, std::size_t(size));
        }
        record.push_back(value);
      }
      got.push_back(record);
    }
    EXPECT_EQ(got, c.records) << c.what;
    CloseDataSource(source);
  }
}

// RefusedCase is used again here with its description as the paragraphs of the data document
// itself; its data stays empty and is not read.
TEST_F(MergeData, BadDataDocumentsAreRefused) {
  WriteProfileString(kProgramSection, "GlossarySize", "1");
  ResetRecordBufferSize();
  // With GlossarySize at 1 the buffer holds 1024 bytes, so one such paragraph of 3000 already
  // exceeds it, and the header ends in neither of the two.
  const std::string longHeader = std::string(3000, 'N');
  const RefusedCase cases[] = {
      {"empty name in the header", {"~", "A~~B"}, "", "Data file is not in valid format."},
      {"field delimiter that is the record's", {"~~", "A~B"}, "", "Data file is not in valid format."},
      {"three delimiters", {"~|#", "A~B"}, "", "Data file is not in valid format."},
      {"header never ended", {"~|", "A~B"}, "", "Data file is not in valid format."},
      {"header longer than the buffer", {"~|", longHeader, longHeader}, "", "Glossary record size exceeded"},
  };
  for (const RefusedCase& c : cases) {
    DefaultBox.LastMessage = {};
    WriteHost("DATA.VLM", NativeDocument(c.description));
    EXPECT_FALSE(OpenDataSource(Dos("DATA.VLM").c_str(), nullptr, 0)) << c.what;
    EXPECT_NE(LastMessage().find(c.message), std::string::npos) << c.what << ": " << LastMessage();
  }
  WriteProfileString(kProgramSection, "GlossarySize", nullptr);
}

TEST_F(MergeData, AFieldLargerThanTheBufferIsToldAndEmpty) {
  WriteProfileString(kProgramSection, "GlossarySize", "1");
  ResetRecordBufferSize();
  // The record is 2.5 KB in a 1 KB buffer: each field still comes whole
  // but the one that does not fit alone.
  std::string a(900, 'a'), b(900, 'b'), c(1500, 'c');
  WriteHost("DATA.VLM", NativeDocument({"~", "A~B~C", a + "~" + b + "~" + c}));
  auto source = OpenDataSource(Dos("DATA.VLM").c_str(), nullptr, 0);
  ASSERT_TRUE(source);
  ASSERT_EQ(NextRecord(*source), 0);
  const char* text = nullptr;
  int length = 0;
  GetFieldValue(*source, 0, &text, &length);
  EXPECT_EQ(std::string(text, std::size_t(length)), a);
  GetFieldValue(*source, 1, &text, &length);
  EXPECT_EQ(std::string(text, std::size_t(length)), b);
  // No message may have come so far: opening the source, moving to the record and reading the two
  // fields that fit must all be silent. Only asking for the third field reports the size.
  EXPECT_EQ(MessagesSince(), 0);
  GetFieldValue(*source, 2, &text, &length);
  EXPECT_EQ(length, 0);
  EXPECT_NE(LastMessage().find("Glossary record size exceeded"), std::string::npos) << LastMessage();
  CloseDataSource(source);
  WriteProfileString(kProgramSection, "GlossarySize", nullptr);
}

}  // namespace
