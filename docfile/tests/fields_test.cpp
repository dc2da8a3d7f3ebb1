// The field writers and readers over a memory file: escaped strings,
// numbers and their field widths, tag lines, and paragraphs written as
// plain text.
#include <string>

#include "docfile_fixture.h"

namespace {

// Writes with the field writers into memory and reads back from it.
struct MemoryFile {
  std::string bytes;
  MemoryTransfer transfer;
  MemoryFile() {
    transfer.out = &bytes;
    FieldIo.FieldMemory = &transfer;
  }
  void Rewind() {
    transfer.data = bytes.data();
    transfer.size = bytes.size();
    transfer.position = 0;
    transfer.out = nullptr;
  }
  ~MemoryFile() { FieldIo.FieldMemory = nullptr; }
};

}  // namespace

TEST(Fields, EscapedStringsSurviveAndLongOnesAreCutAtWholeEscapes) {
  MemoryFile m;
  std::string special = "a<b\x01\x1f\x80\xbf\xc0\xff z";
  std::string longer(300, '\xc0');  // four bytes each once escaped
  ASSERT_EQ(WriteFieldString(nullptr, 2, special), 1);
  ASSERT_EQ(WriteFieldString(nullptr, 1, longer), 1);
  ASSERT_EQ(WriteFieldWord(nullptr, 1, 7), 1);
  m.Rewind();
  char out[256];
  ASSERT_EQ(ReadFieldString(nullptr, out, sizeof out), 1);
  EXPECT_EQ(std::string(out), special);
  // The line with its tab and CR LF stays within 255 bytes: the next value
  // does not shift.
  std::size_t first = m.bytes.find("\r\n") + 2;
  std::size_t second = m.bytes.find("\r\n", first) + 2;
  EXPECT_LE(second - first, 255u);
  ASSERT_EQ(ReadFieldString(nullptr, out, sizeof out), 1);
  EXPECT_EQ(std::string(out), std::string((255 - 1 - 2) / 4, '\xc0'));
  WORD w = 0;
  ASSERT_EQ(ReadFieldWord(nullptr, &w), 1);
  EXPECT_EQ(w, 7);
}

TEST(Fields, NumbersWrapLikeTheirFieldsAndTabsOnlyReadEmpty) {
  MemoryFile m;
  m.bytes = "\t\t\r\n\t65535\r\n \t4294967295\r\n";
  m.Rewind();
  char s[8] = "x";
  ASSERT_EQ(ReadFieldString(nullptr, s, sizeof s), 1);
  EXPECT_STREQ(s, "");
  short v;
  ASSERT_EQ(ReadFieldShort(nullptr, &v), 1);
  EXPECT_EQ(v, -1);
  DWORD l;
  ASSERT_EQ(ReadFieldLong(nullptr, &l), 1);
  EXPECT_EQ(l, 0xFFFFFFFFu);
  EXPECT_EQ(ReadFieldString(nullptr, s, sizeof s), 0);
}

TEST(Fields, StringsAreCutToTheirFieldsCapacity) {
  MemoryFile m;
  m.bytes = "\tAVeryLongStyleNameIndeed\r\n";
  m.Rewind();
  char name[14];
  ASSERT_EQ(ReadFieldInto(nullptr, name), 1);
  EXPECT_STREQ(name, "AVeryLongStyl");
}

TEST(Fields, AValueStartingWithABracketDoesNotReadAsATag) {
  MemoryFile m;
  ASSERT_EQ(WriteFieldString(nullptr, 1, "[edoc]"), 1);
  m.Rewind();
  char out[16];
  ASSERT_EQ(ReadFieldString(nullptr, out, sizeof out), 1);
  EXPECT_FALSE(FieldLineIsTag());
  EXPECT_STREQ(out, "[edoc]");
}

class PlainText : public DocTest {};

TEST_F(PlainText, CodesBecomeTheirTextAndTogglesGo) {
  std::string bold = {char(2), '!'};
  std::string brk = {char(3), 'p', 0, 0, 0};
  Build({"a" + bold + "b\x0a" + "c" + brk + "d\td"});
  std::string out;
  MemoryTransfer t;
  t.out = &out;
  FieldIo.FieldMemory = &t;
  EXPECT_TRUE(WriteParagraphText(DocumentText.MainTextHead, true));
  FieldIo.FieldMemory = nullptr;
  EXPECT_EQ(out, "abc\fd\td\r\n");
}
