// The document reader: what the checker sees of each format's codes, and
// every document written back byte for byte when nothing changed.
#include "checker_fixture.h"

namespace {

constexpr int kNative = 0, kRtf = 6, kPlain = 7;

class DocumentReader : public Checker {
 protected:
  // Reads bytes as a document of the record's format into the ring, then
  // finishes it into OUT.DOC; seen is what the checker was given.
  void ReadBack(int record, const std::string& bytes, void (*tweak)() = nullptr) {
    Put(Doc("IN.DOC"), bytes);
    ASSERT_TRUE(read_switches_and_paths(0, nullptr));
    ASSERT_TRUE(load_word_processor(record));
    if (tweak) tweak();
    set_ignore_block_class();
    Shell.inputName = "C:\\DOCS\\IN.DOC";
    Shell.outputName = "C:\\DOCS\\OUT.DOC";
    Shell.outputNamed = true;
    ASSERT_EQ(open_document(true), 0);
    seen.clear();
    for (int c; (c = next_checked_char()) >= 0;) seen += char(c);
    ASSERT_EQ(finish_document(), 0);
    EXPECT_EQ(Get(Doc("OUT.DOC")), bytes) << "written back byte for byte";
    EXPECT_EQ(Get(Doc("IN.DOC")), bytes);
  }
  std::string seen;
};

const std::string kHeader = "[doc]\r\nversion=4\n[edoc]";

}  // namespace

TEST_F(DocumentReader, TheNativeFormatShowsTheTextOfItsEscapesCodesAndStyleNames) {
  struct Case {
    std::string body;
    std::string seen;
  } cases[] = {
      {"\r\n@Body Text@First", "\nFirst"},
      {"\r\na<<b and c>>d", "\na<b and c>d"},
      {"\r\n<\\e>t", "\n\xE5t"},
      {"\r\n10</`>km", "\n10 km"},                      // a hard space separates
      {"\r\n</Q>quoted</R>", "\n\x91quoted\x92"},       // curly quotes count
      {"\r\nend<**>Next", "\nend Next"},                // a line break separates
      {"\r\nco<*7>operate", "\ncooperate"},             // an optional hyphen joins
      {"\r\nfoot<:F a<<b and <*<> >after", "\nfootafter"},  // the footnote ends
      {"\r\n<[>x]", "\n[x]"},
      {"\r\nword @ here", "\nword @ here"},             // '@' inside a line is text
      {"\r\nline \r\nwrap", "\nline \nwrap"},           // a soft wrap
      {"\r\nwrapped \r\n@at@ a line start", "\nwrapped \n@at@ a line start"},  // not a paragraph's start
      {"\r\n\r\n@no close\r\nnext@ x", "\n\n@no close\nnext@ x"},  // only up to '@' on its line
      {"\r\n@@twice", "\n@twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    ReadBack(kNative, kHeader + c.body);
    EXPECT_EQ(seen, c.seen);
  }
}

TEST_F(DocumentReader, ADocumentWithoutTheNativeSectionsEndIsRefusedUntouched) {
  Put(Doc("IN.DOC"), "just text");
  ASSERT_TRUE(read_switches_and_paths(0, nullptr));
  ASSERT_TRUE(load_word_processor(kNative));
  Shell.inputName = "C:\\DOCS\\IN.DOC";
  EXPECT_EQ(open_document(true), -3);
  EXPECT_TRUE(Shown("Required VLM document formatting not found."));
  EXPECT_EQ(Get(Doc("IN.DOC")), "just text");
  EXPECT_FALSE(HostExists(Doc("IN.$$g")));
}

TEST_F(DocumentReader, RtfControlWordsDestinationsAndSymbols) {
  struct Case {
    std::string body;
    std::string seen;
  } cases[] = {
      {"{\\fonttbl{\\f0 Roman;}}Hello\\par World", "Hello\xB6World"},  // the paragraph mark of the record
      {"\\'d2quoted\\'d3 caf\\'e9", "\"quoted\" caf"},
      {"{\\info{\\title a\\}b}}X", "X"},             // an escaped brace does not close
      {"{\\pict\\bin3 }}}}Y", "Y"},                  // \binN data are not braces
      {"a\\tab b\\~c\\{d\\}", "a b c{d}"},
      {"{\\*\\unknown stuff}Z", "Z"},
      {"x\\b1 bold\\b0  y", "xbold y"},  // the blank after a word belongs to it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    ReadBack(kRtf, c.body);
    EXPECT_EQ(seen, c.seen);
  }
}

TEST_F(DocumentReader, PlainTextIgnoreBlocksTheEndOfTextAndCountedCodes) {
  ReadBack(kPlain, "Hello world.\r\nNext line\r\n");
  EXPECT_EQ(seen, "Hello world.\r\nNext line\r\n");

  // The ignore block is kept in the output; the checker sees one separator.
  ReadBack(kPlain, "keep |private notes| this", [] { Preferences.prefs.options[kOptIgnoreBlock] = '|'; });
  EXPECT_EQ(seen, "keep   this");

  // A class-12 byte ends the text; what follows is copied at the finish.
  ReadBack(kPlain, "abc\x03" "def", [] { Preferences.prefs.classes[3] = 12; });
  EXPECT_EQ(seen, "abc");

  // A byte of the ^Z class ends the text and is written back as itself.
  ReadBack(kPlain, "abc~def", [] {
    Preferences.prefs.classes['~'] = 26;
    Preferences.prefs.wp.ctrlZEnds = 1;
  });
  EXPECT_EQ(seen, "abc");

  // A count below 2 hides nothing more.
  ReadBack(kPlain, "ab\x05\x01" "cd", [] { Preferences.prefs.classes[5] = 30; });
  EXPECT_EQ(seen, "abcd");
  ReadBack(kPlain, "ab\x05\x04xyzcd", [] { Preferences.prefs.classes[5] = 30; });
  EXPECT_EQ(seen, "abzcd");
}

TEST_F(DocumentReader, AFormatThatNeedsAConverterIsRefusedUntouched) {
  Put(Doc("IN.DOC"), "converted text");
  ASSERT_TRUE(read_switches_and_paths(0, nullptr));
  ASSERT_TRUE(load_word_processor(5));  // format 320
  Shell.inputName = "C:\\DOCS\\IN.DOC";
  EXPECT_EQ(open_document(true), -2);
  EXPECT_TRUE(Shown("Problem with conversion program."));
  EXPECT_FALSE(HostExists(Doc("IN.$$g")));
  EXPECT_EQ(Get(Doc("IN.DOC")), "converted text");
}

namespace {

int g_wordFormat;
void AsWordFormat() {
  Preferences.prefs.wp.formatNumber[0] = std::uint8_t(g_wordFormat & 0xFF);
  Preferences.prefs.wp.formatNumber[1] = std::uint8_t(g_wordFormat >> 8);
}

std::string Word353(const std::string& text) {
  std::string h(128, '\0');
  h[0] = '\x31';
  h[1] = '\xBE';
  std::uint32_t end = 128 + std::uint32_t(text.size());
  for (int i = 0; i < 4; ++i) h[size_t(14 + i)] = char(end >> (8 * i));
  return h + text + "trailer bytes";
}

}  // namespace

TEST_F(DocumentReader, TheWordFamilyIsReadFromItsTextStartToItsEndWithoutWriting) {
  ASSERT_TRUE(read_switches_and_paths(0, nullptr));
  auto open = [&](int format, const std::string& bytes, bool write) {
    Put(Doc("IN.DOC"), bytes);
    EXPECT_TRUE(load_word_processor(7));
    g_wordFormat = format;
    AsWordFormat();
    Shell.inputName = "C:\\DOCS\\IN.DOC";
    Shell.outputNamed = false;
    return open_document(write);
  };
  ASSERT_EQ(open(353, Word353("Hello there."), false), 0);
  std::string text;
  for (int c; (c = next_checked_char()) >= 0;) text += char(c);
  EXPECT_EQ(text, "Hello there.");
  EXPECT_EQ(finish_document(), 0);
  EXPECT_EQ(open(350, Word353("x"), false), 0) << "350 takes the kind of 353 too";
  abandon_document();

  // Another kind than the one chosen, a fast-saved file, a text past the
  // end of the file: refused, the document as it was.
  EXPECT_EQ(open(351, Word353("x"), false), -3);
  EXPECT_TRUE(Shown("This file does not match the Microsoft Word Processor selected."));
  std::string fast(128, '\0');
  fast[0] = '\x9B';
  fast[1] = '\xA5';
  fast[10] = 4;
  EXPECT_EQ(open(351, fast, false), -3);
  EXPECT_TRUE(Shown("Cannot convert fast-saved Microsoft Word for Windows documents."));
  std::string cut = Word353("text").substr(0, 130);
  EXPECT_EQ(open(353, cut, false), -3);
  EXPECT_TRUE(Shown("File in improper format - can't find header block."));

  // Written back only through the converter, which is not there.
  boxes.clear();
  EXPECT_EQ(open(353, Word353("x"), true), -2);
  EXPECT_TRUE(Shown("Problem with conversion program."));
  EXPECT_FALSE(HostExists(Doc("IN.$$g")));
  EXPECT_EQ(Get(Doc("IN.DOC")), Word353("x"));
}
