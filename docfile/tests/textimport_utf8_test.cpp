// Plain-text import of UTF-8 files: where the bytes that tell UTF-8 stand
// (the first chunk, a later one, across a chunk's edge, beyond the look
// ahead), files that only look like it, a byte-order mark, and the one
// message for what the ANSI set lacks.
#include <gtest/gtest.h>

#include "docfile/textimport.h"
#include "docfile_fixture.h"

namespace {

class Utf8Import : public DocTest {
 protected:
  std::vector<std::string> Import(const std::string& bytes, WORD options) {
    WriteHost("IN.TXT", bytes);
    CloseDocument();
    CreateDefaultRecords(true);
    DocumentText.MainTextHead = kNoRecord;
    MessageCount = 0;
    if (!BeginTextImport(Dos("IN.TXT").c_str(), options)) return {"(not started)"};
    StartBackgroundLoad();
    EXPECT_TRUE(LoadWholeBody());
    return Texts();
  }
};

constexpr const char* kE = "\xC3\xA9";  // e acute in UTF-8
const std::string kAscii(3000, 'a');    // more than a chunk of plain text
const std::string kFar(9000, 'b');      // more than a chunk and the look ahead

struct Case {
  const char* name;
  std::string bytes;
  std::vector<std::string> paragraphs;
  bool told;  // the message on characters read as '?'
};

TEST_F(Utf8Import, UTF8IsToldWhereverItsFirstSequenceStands) {
  const std::string cp850e(1, ConvertImportChar(0xC3, kTextPcSet)), cp850c(1, ConvertImportChar(0xA9, kTextPcSet));
  const Case cases[] = {
      {"in the first chunk", std::string("caf") + kE + "\r\n", {"caf\xE9"}, false},
      {"cut by the first chunk's end", std::string(2047, 'a') + kE + "\r\n", {std::string(2047, 'a') + "\xE9"}, false},
      {"in a later chunk", kAscii + "\r\ncaf" + kE + "\r\n", {kAscii, "caf\xE9"}, false},
      {"cut by a later chunk's end", std::string(4095, 'a') + kE, {std::string(4095, 'a') + "\xE9"}, false},
      {"a mark and nothing else", "\xEF\xBB\xBFplain\r\n", {"plain"}, false},
      {"a character of four bytes", "clef \xF0\x9D\x84\x9E\r\n", {"clef ?"}, true},
      {"broken beyond the look ahead", std::string(kE) + kFar + "\xC3(\r\n", {"\xE9" + kFar + "?("}, true},
      {"cut by the file's end", std::string("abc") + "\xC3", {"abc" + cp850e}, false},
      {"a PC byte within the look ahead", std::string(kE) + kAscii + "\x82\r\n",
       {cp850e + cp850c + kAscii + "\xE9"}, false},
      {"an overlong form", "overlong \xC0\xAF\r\n", {"overlong " + std::string(1, ConvertImportChar(0xC0, kTextPcSet)) +
                                                 std::string(1, ConvertImportChar(0xAF, kTextPcSet))},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Import(c.bytes, kTextPcSet), c.paragraphs);
    EXPECT_EQ(MessageCount, c.told ? 1 : 0);
    if (c.told) {
      EXPECT_EQ(LastMessage.helpContext, 1018);
    }
    EXPECT_FALSE(TextImportRunning());
  }
}

TEST_F(Utf8Import, StyleNamesAndJoinedLinesReadUTF8Too) {
  EXPECT_EQ(Import(std::string("<Caf") + kE + ">Men" + kE + "\r\n", kTextPcSet | kTextStyleNames),
            (std::vector<std::string>{"Men\xE9"}));
  EXPECT_EQ(Import(std::string("caf") + kE + "\r\nna\xC3\xAFve\r\n\r\nnext\r\n", kTextPcSet | kTextParagraphMode),
            (std::vector<std::string>{"caf\xE9 na\xEFve", "next"}));
  EXPECT_EQ(MessageCount, 0);
}

}  // namespace
