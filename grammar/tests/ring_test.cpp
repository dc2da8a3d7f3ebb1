// The text ring: marks and advice written in the format's escapes, the
// revision protocol's bytes, insertion into a full ring, the percentage.
#include "checker_fixture.h"

namespace {

class RingTest : public Checker {
 protected:
  // Opens bytes as a document of the record into OUT.DOC and reads it all.
  void Open(int record, const std::string& bytes, void (*tweak)() = nullptr) {
    Put(Doc("IN.DOC"), bytes);
    ASSERT_TRUE(read_switches_and_paths(0, nullptr));
    ASSERT_TRUE(load_preferences());
    ASSERT_TRUE(load_word_processor(record));
    if (tweak) tweak();
    Shell.inputName = "C:\\DOCS\\IN.DOC";
    Shell.outputName = "C:\\DOCS\\OUT.DOC";
    Shell.outputNamed = true;
    ASSERT_EQ(open_document(true), 0);
  }
  // Reads up to and including the first character c; its ring position.
  int ReadTo(char c) {
    for (int ch; (ch = next_checked_char()) >= 0;)
      if (ch == c) return Ring.count - 1;
    return -1;
  }
  std::string Finish() {
    read_through_document();
    EXPECT_EQ(finish_document(), 0);
    return Get(Doc("OUT.DOC"));
  }
};

const std::string kHeader = "[doc]\r\n[edoc]";

}  // namespace

TEST_F(RingTest, AdviceIsWrittenInTheEscapesOfTheFormat) {
  Open(0, kHeader + "\r\nThe man go home.");
  int at = ReadTo('g');
  ASSERT_GE(at, 0);
  mark_problem(at, "Use <noun> [verb] caf\xE9");
  EXPECT_EQ(Finish(), kHeader + "\r\nThe man <[>#Use <<noun>> <[>verb] caf<\\i>#]go home.");

  Open(6, "{\\rtf1 Hello wrold}");
  at = ReadTo('w');
  mark_problem(at, "a {b} \\c \xE9");
  EXPECT_EQ(Finish(), "{\\rtf1 Hello [#*a \\{b\\} \\\\c \\'e9#]wrold}");

  // Without advice only the marking character goes in.
  Open(7, "one two");
  Preferences.prefs.options[kOptIncludeAdvice] = 0;
  at = ReadTo('t');
  mark_problem(at, "ignored");
  EXPECT_EQ(Finish(), "one #two");
}

TEST_F(RingTest, AMarkOnACodeMovesToThePrintableCharacterBeforeIt) {
  // The last cell read is the code's closing byte, hidden: a mark there
  // would break the code.
  Open(0, kHeader + "\r\nword<:F note>");
  Preferences.prefs.options[kOptIncludeAdvice] = 0;
  EXPECT_EQ(next_checked_char(), '\n');
  EXPECT_EQ(ReadTo('\xFF'), -1);
  mark_problem(-1, "");
  EXPECT_EQ(Finish(), kHeader + "\r\nwor#d<:F note>");

  // A control byte of plain text: the printable character before it.
  Open(7, "a \x01" "b");
  Preferences.prefs.options[kOptIncludeAdvice] = 0;
  EXPECT_EQ(ReadTo('b'), 3);
  mark_problem(2, "");
  EXPECT_EQ(Finish(), "a# \x01" "b");
}

TEST_F(RingTest, TheRevisionProtocolFramesDeletedAndInsertedRuns) {
  Open(7, "cat sat \xFE!");
  Preferences.prefs.wp.revisionProtocol = 1;
  ReadTo('!');
  // "cat" deleted, one letter typed after "sat ".
  for (int k = 0; k < 3; ++k) Ring.cells[size_t(ring_index(k))].flags = kDeleted;
  insert_cell('x', 8, false);
  std::string out = Finish();
  EXPECT_EQ(out, std::string("\xFE\xFD\xFE sat \xFE\x01\xFEx\xFE\x00\xFE!", 16));
}

TEST_F(RingTest, AFullRingWritesOutOnlyCellsBeforeTheInsertion) {
  std::string text(3000, 'a');
  text[1600] = 'b';
  Open(7, text);
  while (Ring.count < kRingSize) ASSERT_GE(next_checked_char(), 0);
  // At the start of the ring nothing can go out: the mark is dropped.
  EXPECT_FALSE(insert_cell('#', 0, false));
  EXPECT_EQ(Ring.count, kRingSize);
  // Further in, the cells before it go out and the order holds.
  EXPECT_TRUE(insert_cell('#', 100, false));
  std::string expected = text;
  expected.insert(100, "#");
  EXPECT_EQ(Finish(), expected);
}

TEST_F(RingTest, TheReadingPercentageHoldsForLargeAndEmptyDocuments) {
  Ring.inputSize = 10'000'000'000;
  Ring.inputPosition = 5'000'000'000;
  EXPECT_EQ(percent_read(), 50);
  Ring.inputSize = 0;
  Ring.inputPosition = 7;
  EXPECT_EQ(percent_read(), 100);
  Ring.inputPosition = 0;
  EXPECT_EQ(percent_read(), 0);
}

TEST_F(RingTest, RemovingAdviceGivesBackTheTextAsItWasBeforeTheMarks) {
  struct Case {
    int record;
    std::string original, advice;
    char before;
  } cases[] = {
      {0, kHeader + "\r\nThe man go home.\r\n", "Use <noun> [verb]", 'g'},
      {6, "{\\rtf1 Hello wrold}", "a {b}", 'w'},
      {7, "one two three", "advice", 't'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.original);
    Open(c.record, c.original);
    mark_problem(ReadTo(c.before), c.advice);
    std::string marked = Finish();
    ASSERT_NE(marked, c.original);
    Open(c.record, marked);
    remove_advice();
    EXPECT_EQ(Finish(), c.original);
  }
  // What starts like a block and does not end as one stays, however long.
  std::string text = "a [# b # ] c [#" + std::string(3000, 'x') + "#] d";
  Open(7, text);
  remove_advice();
  EXPECT_EQ(Finish(), text);
}

TEST_F(RingTest, RemoveAdviceFromTheMenuRewritesTheDocumentWithItsBackup) {
  Put(Doc("MARKED.TXT"), "Text [#advice#]here.");
  ASSERT_TRUE(Start({"-I", Doc("MARKED.TXT"), "-P", PrfFor(7)}));
  Menu('C', 'R');
  EXPECT_EQ(Get(Doc("MARKED.TXT")), "Text here.");
  EXPECT_EQ(Get(Doc("MARKED.gbk")), "Text [#advice#]here.");
  EXPECT_FALSE(Shell.documentSelected);
  EXPECT_EQ(Shell.checkState, -1);
}

TEST_F(RingTest, TheContextStartsAtCellZeroWithoutLeadingCodesAndParksTheLastWord) {
  Open(7, "\x01\x02one two x");
  read_through_document();
  EXPECT_TRUE(prepare_context(16)) << "the leading codes went out";
  EXPECT_EQ(Ring.start, 0);
  auto text = [] {
    std::string t;
    for (int k = 0; k < Ring.count; ++k) t += char(Ring.cells[size_t(k)].ch);
    return t;
  };
  EXPECT_EQ(text(), "one two ");
  EXPECT_EQ(Ring.parking, kRingSize - 1);
  give_back_parked();
  EXPECT_EQ(text(), "one two x");
  EXPECT_EQ(Finish(), "\x01\x02one two x");
}

TEST_F(RingTest, AnErrorReportGivesTheContextTheClassAndTheAdviceWithinSeventyColumns) {
  Open(7, "one two three four five six seven eight \x01nine ten");
  Preferences.prefs.options[kOptErrorsToSummary] = 1;
  ASSERT_TRUE(open_summary_outputs());
  for (int i = 0; i < 3; ++i) ReadTo('n');  // the first "n" of "nine"
  std::string advice;
  for (int i = 0; i < 20; ++i) advice += "word" + std::to_string(i) + " ";
  write_error_report({}, "Commonly Confused Words", advice);
  std::vector<std::string> tokens = {"The", "man", "go", "home"};
  write_error_report(tokens, "Subject and verb", "Use goes.");
  close_summary_outputs();
  std::string sum = Get(Doc("OUT.sum"));
  std::string bar(68, '=');
  std::string expected = bar + "\r\n\r\nCheck:    four five six seven eight n\r\n\r\n" +
                         "Rule Class: Commonly Confused Words\r\n\r\n" +
                         "Advice:   word0 word1 word2 word3 word4 word5 word6 word7 word8 word9\r\n" +
                         "          word10 word11 word12 word13 word14 word15 word16 word17\r\n" +
                         "          word18 word19\r\n\r\n" + bar +
                         "\r\n\r\nCheck:    The man go home\r\n\r\nRule Class: Subject and verb\r\n\r\n" +
                         "Advice:   Use goes.\r\n\r\n";
  EXPECT_EQ(sum, expected);
  for (size_t at = 0, end; (end = sum.find("\r\n", at)) != std::string::npos; at = end + 2)
    EXPECT_LT(end - at, 70u) << sum.substr(at, end - at);
  EXPECT_EQ(Finish(), "one two three four five six seven eight \x01nine ten");
}

namespace {

int g_format;
// The plain-text record as a format whose text a ^Z ends.
void EndedByCtrlZ() {
  Preferences.prefs.wp.formatNumber[0] = std::uint8_t(g_format);
  Preferences.prefs.wp.ctrlZEnds = 1;
  Preferences.prefs.classes[26] = 26;
}
void WithHeaderCode() {
  Preferences.prefs.wp.formatNumber[0] = std::uint8_t(g_format);
  Preferences.prefs.classes[0x1D] = 36;
}

}  // namespace

TEST_F(RingTest, TheTailOfFormatsEndedByCtrlZIsPaddedAndTheLengthFieldRewritten) {
  g_format = 35;  // the ^Z and the rest as they are
  Open(7, "text\x1A\x1A\x1Arest", EndedByCtrlZ);
  EXPECT_EQ(Finish(), "text\x1A\x1A\x1Arest");

  g_format = 19;
  Open(7, "text\x1A\x1A\x1Arest", EndedByCtrlZ);
  EXPECT_EQ(Finish(), "text" + std::string(124, '\x1A') + "rest");

  g_format = 33;
  Open(7, "text\x1A\x1Aline\n\x1A\x1Arest", EndedByCtrlZ);
  EXPECT_EQ(Finish(), "text\x1A\x1Aline\n" + std::string(128 - 11, '\x1A') + "rest");

  // The header code of format 29 records where the file's length stands;
  // its flag byte makes ^Z end the text.
  g_format = 29;
  std::string header = std::string("\x1D\x14\x00\x00\x55", 5) + "ABCDEFGHIJK" + "LLLL" + "xyz";
  Open(7, header + "body\x1A\x1Atail", WithHeaderCode);
  std::string expected = header + "body" + std::string(128 - 27, '\x1A') + "\x1A" + "tail";
  expected.replace(16, 4, std::string("\x80\x00\x00\x00", 4));
  EXPECT_EQ(Finish(), expected);
}
