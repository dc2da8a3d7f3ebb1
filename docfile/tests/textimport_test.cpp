// Plain-text import: real files read through the background load, by
// lines and by joined lines, with style names, and the files that are no
// text, too long a line, a tag cut by the end and chunk-sized files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "docfile/textimport.h"
#include "docfile_fixture.h"
#include "platform/atoms.h"

namespace {

// Runs the plain-text import on files written by the tests and compares the paragraphs it leaves
// in the document. The helpers keep a fixed order: close the old document, create default records,
// empty the main text chain, begin the import, start the background load and run it to its end.
// Only then is the chain read. Their result is false both when the import does not start and when
// the load fails, so tests of refused files also look at the message.
class TextImportTest : public DocTest {
 protected:
  // Imports bytes from a file in the root; false when the import did not
  // start.
  bool Import(const std::string& bytes, WORD options) {
    WriteHost("IN.TXT", bytes);
    return ImportFile("IN.TXT", options);
  }
  bool ImportFile(const std::string& file, WORD options) {
    CloseDocument();
    // A new document's records, as the import of an opened file has them.
    CreateDefaultRecords(true);
    DocumentText.MainTextHead = kNoRecord;
    if (!BeginTextImport(Dos(file).c_str(), options)) return false;
    StartBackgroundLoad();
    return LoadWholeBody();
  }
  std::string StyleNameOf(RecordHandle h) {
    ParagraphRecord* p = LockParagraph(h);
    // Both fields are copied while the paragraph is locked, as the pointer is not used after the
    // unlock.
    WORD style = p->style;
    BYTE flags = p->flags;
    UnlockParagraph(h, false);
    // The style word has two meanings: with this flag it is an atom holding the style's name,
    // otherwise the handle of a style record.
    if (flags & kParaStyleAtom) {
      char name[32] = "";
      GetAtomName(ATOM(style), name, sizeof name);
      return std::string("atom:") + name;
    }
    return HLOCAL(style) == DefaultStyle() ? "default" : "other";
  }
};

constexpr WORD kLines = kTextPcSet;
constexpr WORD kJoined = kTextPcSet | kTextParagraphMode;

struct ImportCase {
  const char* name;
  WORD options;
  std::string bytes;
  std::vector<std::string> paragraphs;
};

TEST_F(TextImportTest, LinesAndJoinedLinesBecomeTheParagraphsTheOptionsSay) {
  // In line mode a CR ends the paragraph and an LF alone is dropped, so "A\nB" gives "AB"; a form
  // feed before the line end cancels that end. In joined mode a line end becomes one space, unless
  // a space is already there, and a blank line or an indentation starts a new paragraph. A hyphen
  // at the line end goes before a letter ("example") and stays before a digit ("1990-1995"). Seven
  // bits turns \xC1 into \x41, which is 'A'.
  const ImportCase cases[] = {
      {"line mode CR LF", kLines, "A\r\nB\r\n", {"A", "B"}},
      {"line mode LF alone joins", kLines, "A\nB", {"AB"}},
      {"form feed keeps lines together", kLines, "A\f\r\nB\r\n", {"AB"}},
      {"lone CR ends a line", kLines, "A\rB", {"A", "B"}},
      {"NUL bytes dropped", kLines, std::string("A\0B\r\n", 5), {"AB"}},
      {"blank line ends a paragraph", kJoined, "one\r\ntwo\r\n\r\nthree", {"one two", "three"}},
      {"hyphen taken back", kJoined, "exam-\r\nple", {"example"}},
      {"hyphen kept before a digit", kJoined, "1990-\r\n1995", {"1990-1995"}},
      {"trailing space joins once", kJoined, "end \r\nnext", {"end next"}},
      {"LF line ends", kJoined, "one\ntwo\n\nthree\n", {"one two", "three"}},
      {"indented first line", kJoined, "     First\r\nsecond\r\n", {"\tFirst second"}},
      {"two indentations", kJoined, "    four\r\n        eight\r\n", {"\tfour", "\teight"}},
      {"tab at a line start", kJoined, "one\r\n\ttab\r\n", {"one", "\ttab"}},
      {"OEM bytes to ANSI", kLines, "ab\x82t\xE9\r\n", {"ab\xE9t\xDA"}},
      {"ANSI bytes kept", kLines | kTextAnsiSet, "ab\xE9t\xE9\r\n", {"ab\xE9t\xE9"}},
      {"seven bits", kLines | kText7Bit, "ab\xC1\r\n", {"abA"}},
  };
  for (const ImportCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Import(c.bytes, c.options));
    EXPECT_EQ(Texts(), c.paragraphs);
    EXPECT_FALSE(TextImportRunning());
    EXPECT_EQ(DefaultBox.MessageCount, 0);
  }
}

TEST_F(TextImportTest, StyleNamesAtLineStartsPickTheStyle) {
  std::string body = std::string("@") + DefaultNames.DefaultStyleName + "@Body\r\n";
  // Both tag forms appear, <name> and @name@. The third line has no closing '>', so all of it
  // stays text.
  ASSERT_TRUE(Import("<Heading>Title\r\n" + body + "<Not a tag line at all\r\nplain\r\n<abc",
                     kLines | kTextStyleNames));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Title", "Body", "<Not a tag line at all", "plain", "<abc"}));
  std::vector<RecordHandle> chain = Chain();
  ASSERT_EQ(chain.size(), 5u);
  EXPECT_EQ(StyleNameOf(chain[0]), "atom:Heading");
  EXPECT_EQ(StyleNameOf(chain[1]), "default");
  EXPECT_EQ(StyleNameOf(chain[2]), "default");
  // A tag cut by the end of the file keeps its text, and the load ends well.
  EXPECT_EQ(StyleNameOf(chain[4]), "default");
  EXPECT_FALSE(Loader.LoadFailed);
}

TEST_F(TextImportTest, ALineLongerThanAParagraphGoesOnInTheNextWithNothingLost) {
  std::string line(70000, 'x');
  // Every 97th character is set from its position, so a piece lost, repeated or moved at a split
  // shows in the comparison; a line of equal letters would show only a wrong length.
  for (std::size_t i = 0; i < line.size(); i += 97) line[i] = char('a' + i % 26);
  ASSERT_TRUE(Import(line, kLines));
  std::vector<std::string> texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].size(), std::size_t(kMaxParagraphLength - 1));
  EXPECT_EQ(texts[0] + texts[1], line);
  ASSERT_TRUE(Import(std::string(70000, 'y'), kJoined));
  texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  // In joined mode just the total is checked, so the place of the split is left open.
  EXPECT_EQ(texts[0].size() + texts[1].size(), 70000u);
}

TEST_F(TextImportTest, FilesOfWholeChunksEndAfterTheirLastParagraph) {
  for (WORD options : {kLines, kJoined}) {
    std::string bytes;
    while (bytes.size() < 4096 - 2) bytes += bytes.size() % 40 == 38 ? '\r' : 'a';
    bytes.resize(4094);
    // 4094 bytes and the CR LF make 4096, so the file ends exactly at a chunk's edge, with the
    // last paragraph already closed.
    bytes += "\r\n";
    ASSERT_EQ(bytes.size(), 4096u);
    ASSERT_TRUE(Import(bytes, options));
    std::vector<std::string> texts = Texts();
    ASSERT_FALSE(texts.empty());
    // An empty last paragraph would mean that the end of the file had started one more.
    EXPECT_FALSE(texts.back().empty());
    EXPECT_FALSE(TextImportRunning());
  }
}

TEST_F(TextImportTest, TheTextTestCountsPrintableBytesOfTheFirstChunk) {
  // The limit lies between 1637 and 1638 printable bytes of 2048; 2048 * 4 / 5 in whole numbers is
  // 1638. The \x90 bytes fill the rest and do not count as printable.
  std::string accepted(1638, 'a'), refused(1637, 'a');
  accepted.resize(2048, '\x90');
  refused.resize(2048, '\x90');
  EXPECT_TRUE(Import(accepted, kLines));
  EXPECT_EQ(DefaultBox.MessageCount, 0);
  // Given a name first, so that the check below shows the refusal clearing it.
  std::strcpy(DocumentFile.DocumentName, "C:\\DOCS\\IN.TXT");
  EXPECT_FALSE(Import(refused, kLines));
  EXPECT_EQ(DefaultBox.LastMessage.helpContext, 1018);
  EXPECT_STREQ(DocumentFile.DocumentName, "");
  DefaultBox.MessageCount = 0;
  // An empty file starts nothing, and says nothing.
  EXPECT_FALSE(Import("", kLines));
  EXPECT_EQ(DefaultBox.MessageCount, 0);
}

TEST_F(TextImportTest, OnlyRegularFilesAreOpened) {
  // Opening a pipe for reading normally waits for a writer, and there is none here, so an import
  // that opened it that way would hang.
  ASSERT_EQ(mkfifo(Host("PIPE.TXT").c_str(), 0600), 0);
  std::strcpy(DocumentFile.DocumentName, Dos("PIPE.TXT").c_str());
  EXPECT_FALSE(BeginTextImport(Dos("PIPE.TXT").c_str(), kLines));
  // The document does not take the name of what it could not read.
  EXPECT_STREQ(DocumentFile.DocumentName, "");
  EXPECT_EQ(DefaultBox.LastMessage.helpContext, 1138);
  EXPECT_NE(std::string(DefaultBox.LastMessage.text).find("PIPE.TXT"), std::string::npos);
  EXPECT_FALSE(ImportFile("MISSING.TXT", kLines));
  EXPECT_FALSE(TextImportRunning());
}

TEST_F(TextImportTest, ClosingWhileTheImportRunsEndsIt) {
  std::string bytes;
  // About 20,000 bytes, several chunks, so that the import is still running when the document is
  // closed.
  for (int i = 0; i < 2000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  WriteHost("BIG.TXT", bytes);
  CloseDocument();
  DocumentText.MainTextHead = kNoRecord;
  ASSERT_TRUE(BeginTextImport(Dos("BIG.TXT").c_str(), kLines));
  StartBackgroundLoad();
  EXPECT_TRUE(TextImportRunning());
  CloseDocument();
  EXPECT_FALSE(TextImportRunning());
  EXPECT_FALSE(Residency.BodyLoading);
}

}  // namespace
