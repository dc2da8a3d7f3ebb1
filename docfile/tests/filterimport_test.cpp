// Text import through a filter that replays a script of tokens: the codes
// each token makes, whole and bounded by the exchange block whatever
// counts the filter gives, the statuses of open, and a filter that never
// ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "docfile/filterimport.h"
#include "docfile/textexport.h"
#include "docfile_fixture.h"
#include "engine/codes.h"
#include "engine/footnotes.h"
#include "engine/undolevels.h"
#include "engine/undoreplay.h"
#include "token_script.h"

namespace {

using namespace std::string_literals;

using tokenscript::Text;
using tokenscript::Token;
using tokenscript::Word;

// Each test steers the filter VLMTTOK.FLT through VLMTTOK_ environment variables, runs ImportText,
// and compares what the document holds afterwards with what the tokens should have made. A test
// must call Build before Import, because the imported text goes in at the document's caret.
class FilterImportTest : public DocTest {
 protected:
  // The environment and EditSettings outlive a test, so a status, a crash order or an undo depth
  // left set here would reach the next test's import.
  void TearDown() override {
    unsetenv("VLMTTOK_SCRIPT");
    unsetenv("VLMTTOK_STATUS");
    unsetenv("VLMTTOK_TAIL");
    unsetenv("VLMTTOK_WANTS");
    unsetenv("VLMTTOK_CRASH");
    unsetenv("VLMTTOK_CRASH_AFTER");
    EditSettings.UndoDepth = 0;
    DocTest::TearDown();
  }
  // The tokens go to a host file whose path the filter gets from VLMTTOK_SCRIPT; the input name
  // C:\IN.TOK is passed along but no such file is written here. The tests take a result of 1 as
  // success, and zero or a negative number as an import that did not happen.
  int Import(const std::string& script) {
    WriteHost("SCRIPT", script);
    // The final 1 lets setenv replace an older value, so one test can call Import several times
    // with different scripts.
    setenv("VLMTTOK_SCRIPT", Host("SCRIPT").c_str(), 1);
    WORD options = 0;
    return ImportText(1, "C:\\IN.TOK", "VLMTTOK.FLT", &options);
  }
};

// Some results worked through: a spacing of 240 is 0xF0 and is stored low byte first, as F0 00.
// The face name loses its control byte, and its 5 letters and 26 of the 40 z's make 31. In the
// batch the count says 5 but three pairs follow; the first turns bold on, and the second, of kind
// 3, ends the import, so neither the third pair nor the text after the token arrives.
TEST_F(FilterImportTest, EachTokenMakesWholeCodesInTheImportedParagraphs) {
  // An off code carries the letter of its on code with the high bit set: '!' is 0x21 and turns off
  // as 0xA1. In the cases below '$' pairs with 0xA4 and '#' with 0xA3 in the same way.
  const std::string bold = "\x02!", boldOff = "\x02\xA1";
  struct Case {
    const char* what;
    std::string script;
    // Literals are split after a hex escape wherever a hex digit follows, because the escape would
    // swallow it: \x02 followed by def would be read as one number. The case with zero bytes
    // inside needs the s suffix, or the string would end at its first NUL.
    std::vector<std::string> expected;
  } cases[] = {
      {"paragraphs, no empty last one", Text("abc\x02" "def\x02"), {"abc", "def"}},
      {"attributes reopened in the next paragraph and closed at the end",
       Text("ab\x05" + Word(1) + "cd\x02" "ef"), {"ab" + bold + "cd" + boldOff, bold + "ef" + boldOff}},
      {"underline on clears word underline", Text("\x05" + Word(0x0008) + "a\x05" + Word(0x000C) + "b"),
       {"\x02$a\x02#\x02\xA4" "b\x02\xA3"}},
      {"spacing and overstrike closed at the end", Text("a\x04" + Word(240) + "b\x0C/c"),
       {"a\x03S+\xF0\x00" "b\x03O+/\x00" "c\x03S-\x00\x00\x03O-/\x00"s}},
      {"page-number field of no bytes has style 1", Text("x\x10\x01" + Word(0)), {"x\x1BP1\x1C"}},
      {"page-number field's text cut to 25 and its style checked",
       Text("\x10\x01" + Word(30) + "x" + std::string(29, 'n')), {"\x1BP1" + std::string(25, 'n') + "\x1C"}},
      {"a face name without control bytes, cut to 31",
       Token(20, "Ar\x1Bial" + std::string(40, 'z') + std::string(1, '\0')),
       {"\x1B" "fArial" + std::string(26, 'z') + "\x1C"}},
      {"a ruler of 600 stops read only to the block's end", Token(2, Word(600) + std::string(100, 'r')) + Text("after"),
       {"after"}},
      {"a batch ends at its kind 3 whatever its count",
       Text("abc") + Token(8, Word(5) + Word(5) + Word(1) + Word(3) + Word(0) + Word(5) + Word(2)) + Text("lost"),
       {"abc" + bold + boldOff}},
      {"a token filling the block is ended at its last byte", Token(1, std::string(2049, 'a')),
       {std::string(2048, 'a')}},
  };
  for (const Case& c : cases) {
    // A fresh empty document for each case keeps the text of the case before out of the
    // comparison.
    Build({""});
    EXPECT_EQ(Import(c.script), 1) << c.what;
    EXPECT_EQ(Texts(), c.expected) << c.what;
  }
}

// The text before the face name is 8 * 2000 + 250 = 16250 bytes, and the name's code is 8 bytes
// long: two to open it, five letters and one to close it. The break has to fall in front of the
// whole code, so the second paragraph holds those 8 bytes and the remaining 3750.
TEST_F(FilterImportTest, AParagraphSplitNeverCutsACode) {
  Build({""});
  std::string script;
  // The text comes in pieces of at most 2000 bytes because a single text token keeps no more than
  // 2048, as the block-filling case above shows.
  for (int i = 0; i < 8; ++i) script += Text(std::string(2000, 'a'));
  script += Text(std::string(250, 'a'));
  script += Token(20, std::string("Arial") + '\0');
  script += Text(std::string(2000, 'a')) + Text(std::string(1750, 'a'));
  ASSERT_EQ(Import(script), 1);
  std::vector<std::string> texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], std::string(16250, 'a'));
  EXPECT_EQ(texts[1], "\x1B" "fArial\x1C" + std::string(3750, 'a'));
}

TEST_F(FilterImportTest, ImportedTextIsOneUndoStepInTheMiddleOfAParagraph) {
  EditSettings.UndoDepth = 4;
  // Undo steps left by earlier work are dropped, so the single ReplayUndo below can only take back
  // this import.
  Undo = UndoState{};
  Build({"headtail"});
  Selection.CaretOffset = 4;
  // All three selection ends sit at the caret, so nothing is selected and the import inserts
  // without replacing. Offset 4 lies between "head" and "tail": the first imported paragraph joins
  // the text before it and the last one joins the text after it.
  Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = {DocumentText.MainTextHead, 4};
  ASSERT_EQ(Import(Text("one\x02two")), 1);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"headone", "twotail"}));
  ReplayUndo();
  EXPECT_EQ(Texts(), std::vector<std::string>{"headtail"});
  EditSettings.UndoDepth = 0;
}

// The script is empty, so the status that open returns and the tail token alone decide each
// result. Whatever the failure, the paragraph "kept" must come through unchanged.
TEST_F(FilterImportTest, OpenStatusesAndAFilterThatNeverEndsLeaveTheDocumentAsItWas) {
  struct Case {
    const char* status;
    const char* tail;
    int result;
    WORD help;  // 0: no message
  } cases[] = {
      {"9", "3", 0, 0},
      {"5", "3", -2, 0},
      {"2", "3", -2, 1018},
      {"4", "3", -9, 1016},
      // Tokens that add nothing, for ever.
      {"0", "99", -2, 1051},
      // An error after open keeps what was read (nothing here).
      {"0", "4", -2, 1051},
  };
  for (const Case& c : cases) {
    Build({"kept"});
    // The message box keeps its last message between cases; without this reset a case that expects
    // help context 0 would see the one before it.
    DefaultBox.LastMessage = {};
    setenv("VLMTTOK_STATUS", c.status, 1);
    setenv("VLMTTOK_TAIL", c.tail, 1);
    EXPECT_EQ(Import(""), c.result) << c.status << "/" << c.tail;
    EXPECT_EQ(DefaultBox.LastMessage.helpContext, c.help) << c.status << "/" << c.tail;
    EXPECT_EQ(Texts(), std::vector<std::string>{"kept"}) << c.status << "/" << c.tail;
  }
}

// The paragraph modes of the main text, in order.
std::vector<int> Modes(const std::vector<RecordHandle>& chain) {
  std::vector<int> out;
  for (RecordHandle h : chain) {
    ParagraphRecord* p = LockParagraph(h);
    out.push_back(p ? (p->state & kParaAlignMask) >> kParaAlignShift : -1);
    if (p) UnlockParagraph(h, false);
  }
  return out;
}

// The second paragraph leaves its attribute open, so its text comes back three bytes longer than
// it went out... the off code \x02\xA2 is added at its end. Only the third paragraph has a mode
// other than 0, which shows that a mode neither gets lost nor spreads to its neighbours.
TEST_F(FilterImportTest, AttributesAndModesGoOutThroughAFilterAndComeBackTheSame) {
  const std::vector<std::string> original = {"ab\x02!cd\x02\xA1" "ef", "\x02\"bold italic, never closed", "plain"};
  Build(original);
  std::vector<RecordHandle> chain = Chain();
  if (ParagraphRecord* p = LockParagraph(chain[2])) {
    // Only the alignment bits are cleared and set to 2; the other state bits stay. The lock is
    // then released with true because the record was changed, where the readers in this file pass
    // false.
    p->state = BYTE((p->state & ~kParaAlignMask) | (2 << kParaAlignShift));
    UnlockParagraph(chain[2], true);
  }
  setenv("VLMTTOK_WANTS", "3", 1);
  ASSERT_EQ(ExportDocument(1, Dos("REC.TOK").c_str(), "VLMTTOK.FLT", 0), 1);
  // The variable is meant for the export alone and is taken away before the same filter is used to
  // import.
  unsetenv("VLMTTOK_WANTS");
  // The document is emptied first, so the texts and modes checked below can only have come from
  // the exported file. ImportText is called directly because the input is that file and not a
  // script.
  Build({""});
  WORD options = 0;
  ASSERT_EQ(ImportText(1, Dos("REC.TOK").c_str(), "VLMTTOK.FLT", &options), 1);
  // An attribute left on at a paragraph's end is closed there.
  EXPECT_EQ(Texts(), (std::vector<std::string>{original[0], "\x02\"bold italic, never closed\x02\xA2", "plain"}));
  EXPECT_EQ(Modes(Chain()), (std::vector<int>{0, 0, 2}));
}

// A chain's paragraph texts in order.
std::vector<std::string> ChainTexts(RecordHandle head) {
  std::vector<std::string> out;
  for (RecordHandle h = head; h != kNoRecord;) {
    out.push_back(TextOf(h));
    ParagraphRecord* p = LockParagraph(h);
    // The next handle is copied while the record is still locked, since p must not be used after
    // the unlock. A head of kNoRecord gives an empty list.
    RecordHandle next = p->next;
    UnlockParagraph(h, false);
    h = next;
  }
  return out;
}

// A footnote code naming the entry.
std::string FootnoteCode(HLOCAL entry) {
  // The entry's handle is stored low byte first after a zero byte: 0x1234 would give 34 12.
  // TextsWithMarks puts it together again from the bytes at offsets 3 and 4, so the two must
  // change together.
  return std::string{char(kFieldCode), 'F', 0, char(WORD(entry) & 0xFF), char(WORD(entry) >> 8)};
}

// Each footnote's text in list order, its paragraphs joined by '|'.
std::vector<std::string> FootnoteTexts() {
  std::vector<std::string> out;
  // Footnote numbers start at 1, and the null stream past the last one ends the loop.
  for (WORD n = 1; RecordHandle* head = FootnoteStream(n); ++n) {
    std::string text;
    for (const std::string& t : ChainTexts(*head)) text += (text.empty() ? "" : "|") + t;
    out.push_back(text);
  }
  return out;
}

// The main text with each footnote code shown as [n], n its list number.
std::vector<std::string> TextsWithMarks() {
  std::vector<std::string> out;
  for (const std::string& t : MainTextTexts()) {
    std::string shown;
    for (std::size_t i = 0; i < t.size(); ++i) {
      // The handles in the codes differ from run to run, so the number is shown instead. The size
      // test makes sure that all five bytes of the code are there before the handle is read.
      if (t[i] == char(kFieldCode) && i + 4 < t.size() && t[i + 1] == 'F') {
        // The BYTE casts matter: a plain char of 0x80 or more may be negative, and its sign bits
        // would spoil the handle.
        HLOCAL entry = HLOCAL(BYTE(t[i + 3]) | BYTE(t[i + 4]) << 8);
        shown += "[" + std::to_string(GetFootnoteNumber(entry)) + "]";
        // Four bytes are skipped here and the fifth by the loop's own step.
        i += 4;
        continue;
      }
      shown += t[i];
    }
    out.push_back(shown);
  }
  return out;
}

TEST_F(FilterImportTest, ImportedFootnotesTakeTheirPlaceInTextOrderAndUndoTakesThemOut) {
  EditSettings.UndoDepth = 4;
  Undo = UndoState{};
  // The user's footnotes: one before the caret, two after it.
  AppendFootnote(MakeParagraph("user before"));
  // The entries are made before the text, because Build needs their handles for the codes. With
  // one footnote appended the list's head is that entry, and the later two are reached through
  // next.
  HLOCAL before = Document.FootnoteList;
  AppendFootnote(MakeParagraph("user after 1"));
  AppendFootnote(MakeParagraph("user after 2"));
  HLOCAL after1 = Rec<FootnoteEntry>(before)->next;
  HLOCAL after2 = Rec<FootnoteEntry>(after1)->next;
  Build({"a" + FootnoteCode(before) + "b", "here", "c" + FootnoteCode(after1) + "d" + FootnoteCode(after2)});
  RecordHandle here = Chain()[1];
  Selection.CaretParagraph = here;
  Selection.CaretOffset = 4;
  Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = {here, 4};
  // Two marks; the footnote text names the file's footnotes by their own
  // numbers, coming back to the first after the second.
  std::string script = Text(" one\x11" + Word(1) + " two\x11" + Word(1) + " end") +
                       Token(17, "\x11" + Word(1) + "first\x02" "second paragraph" + std::string(1, '\0')) +
                       Token(17, "\x11" + Word(2) + "other" + std::string(1, '\0')) +
                       Token(17, "\x11" + Word(1) + " again" + std::string(1, '\0'));
  ASSERT_EQ(Import(script), 1);
  // One user footnote stands before the caret, so the file's footnotes 1 and 2 become 2 and 3, and
  // the user's later two move from 2 and 3 to 4 and 5. Their codes stay the same, as they hold
  // handles and not numbers.
  EXPECT_EQ(TextsWithMarks(), (std::vector<std::string>{"a[1]b", "here one[2] two[3] end", "c[4]d[5]"}));
  EXPECT_EQ(FootnoteTexts(), (std::vector<std::string>{"user before", "first|second paragraph again", "other",
                                                       "user after 1", "user after 2"}));
  // One replay has to remove both the text and the two list entries, or the later footnotes would
  // keep the numbers 4 and 5.
  ReplayUndo();
  EXPECT_EQ(TextsWithMarks(), (std::vector<std::string>{"a[1]b", "here", "c[2]d[3]"}));
  EXPECT_EQ(FootnoteTexts(), (std::vector<std::string>{"user before", "user after 1", "user after 2"}));
  EditSettings.UndoDepth = 0;
}

TEST_F(FilterImportTest, FootnoteTextWithoutAMarkStartsOneAtTheEndAndOutsideTheMainTextIsDropped) {
  Build({"text"});
  Selection.CaretOffset = 4;
  Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = {DocumentText.MainTextHead, 4};
  // The explicit length 5 keeps the NUL that ends the token's text; built from the bare literal,
  // the string would stop before it.
  ASSERT_EQ(Import(Text(" more") + Token(17, std::string("note\0", 5))), 1);
  EXPECT_EQ(TextsWithMarks(), std::vector<std::string>{"text more[1]"});
  EXPECT_EQ(FootnoteTexts(), std::vector<std::string>{"note"});
  // In a footnote's own text, marks and footnote text have nowhere to go.
  RecordHandle* stream = FootnoteStream(1);
  ASSERT_NE(stream, nullptr);
  // The current stream, the caret and the selection must all name the footnote's text before the
  // import. Of the three tokens only the "!" then finds a place, at offset 4 behind "note".
  DocumentText.CurrentStream = stream;
  Selection.CaretParagraph = *stream;
  Selection.CaretOffset = 4;
  Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = {*stream, 4};
  ASSERT_EQ(Import(Text("!\x11" + Word(1)) + Token(17, std::string("lost\0", 5)) +
                   Token(9, std::string("header lost\0", 12))),
            1);
  // CurrentStream is global, so it is pointed back at the main text before the document is used
  // further.
  DocumentText.CurrentStream = &DocumentText.MainTextHead;
  EXPECT_EQ(FootnoteTexts(), std::vector<std::string>{"note!"});
  EXPECT_EQ(TextsWithMarks(), std::vector<std::string>{"text more[1]"});
}

// A text frame of the first layout with the flag, holding one paragraph.
HLOCAL AddLayoutFrame(DWORD flag, const std::string& text) {
  HLOCAL h = NearAlloc(sizeof(FrameRecord));
  FrameRecord& f = *Rec<FrameRecord>(h);
  f = FrameRecord{};
  f.flags = kFrameText | flag;
  f.left = 1440;
  f.top = 200;
  f.right = 10800;
  f.bottom = 1200;
  f.unit = 1;
  f.strings = kNoRecord;
  f.text = MakeParagraph(text);
  // The width 9360 is the frame's own, 10800 - 1440. After this call the frame is looked up again
  // through its handle, and the reference f is no longer used.
  HLOCAL d = NewPageDescription(1000, 9360, 0, 0, 0, 0);
  Rec<FrameRecord>(h)->description = d;
  PageLayout& layout = *Rec<PageLayout>(Document.LayoutList);
  Rec<FrameRecord>(h)->next = layout.frames;
  Rec<PageLayout>(Document.LayoutList)->frames = h;
  return h;
}

TEST_F(FilterImportTest, HeaderTextGoesAfterTheHeaderFramesTextAndAFooterWithNoFrameIsDropped) {
  Build({""});
  ASSERT_NE(Document.LayoutList, 0);
  HLOCAL header = AddLayoutFrame(kFrameHeader, "existing");
  // Bold is turned on once in the header token, yet each of its two paragraphs opens and closes it
  // for itself. The "existing" paragraph stays in front of them.
  ASSERT_EQ(Import(Token(9, "\x05" + Word(1) + "Head\x02line two" + std::string(1, '\0')) +
                   Token(13, std::string("foot\0", 5)) + Text("body")),
            1);
  EXPECT_EQ(ChainTexts(Rec<FrameRecord>(header)->text),
            (std::vector<std::string>{"existing", "\x02!Head\x02\xA1", "\x02!line two\x02\xA1"}));
  EXPECT_EQ(Texts(), std::vector<std::string>{"body"});
  // A header token that ends its only paragraph at once adds nothing.
  ASSERT_EQ(Import(Token(9, std::string("\x02\0", 2)) + Text("more")), 1);
  // The count is still the 3 from the first import: one existing paragraph and two imported ones.
  EXPECT_EQ(ChainTexts(Rec<FrameRecord>(header)->text).size(), 3u);
}

// The first column's stops of a page description, as {type, position}.
std::vector<std::pair<int, int>> ColumnStops(HLOCAL d) {
  std::vector<std::pair<int, int>> out;
  const PageDescription* desc = Rec<PageDescription>(d);
  const ColumnEntry* c = NearPtrAs<ColumnEntry>(desc->columns);
  // A column without stops has 0 in tabs, which gives a null pointer here and so an empty list.
  const TabStop* t = c[0].tabs ? NearPtrAs<TabStop>(c[0].tabs) : nullptr;
  for (WORD i = 0; t && i < c[0].tabCount; ++i) out.push_back({t[i].type, t[i].position});
  return out;
}

TEST_F(FilterImportTest, ARulerGoesIntoAnEmptyFirstColumnOrBecomesTheParagraphsOwnBoundedToWhatAColumnHolds) {
  Build({""});
  HLOCAL layout = Document.LayoutList;
  ASSERT_NE(layout, 0);
  // The right page's description is used when the layout has one, otherwise the left page's.
  HLOCAL d = Rec<PageLayout>(layout)->rightDescription ? Rec<PageLayout>(layout)->rightDescription
                                                       : Rec<PageLayout>(layout)->leftDescription;
  ASSERT_NE(d, 0);
  ASSERT_TRUE(ColumnStops(d).empty());
  const ColumnEntry* c = NearPtrAs<ColumnEntry>(Rec<PageDescription>(d)->columns);
  int width = c[0].right - c[0].left;
  // 600 stops claimed, the block holds 511 of them: at most 255 are kept,
  // and only those inside the column.
  std::string many = Word(600);
  // The count word and 511 stops of two words each take 2 + 511 * 4 = 2046 bytes, which fit the
  // 2048-byte block. Stops lie 10 apart from 10 on, so the 255th and last one kept is at 10 + 254
  // * 10 = 2550. The token gives position before type, while ColumnStops lists type first.
  for (int i = 0; i < 511; ++i) many += Word(WORD(10 + i * 10)) + Word(1);
  ASSERT_EQ(Import(Token(2, many) + Text("first")), 1);
  std::vector<std::pair<int, int>> stops = ColumnStops(d);
  ASSERT_EQ(stops.size(), 255u);
  EXPECT_EQ(stops.front(), (std::pair<int, int>{1, 10}));
  EXPECT_EQ(stops.back(), (std::pair<int, int>{1, 2550}));
  // Now that the column has stops, the next ruler is the paragraph's own;
  // a stop past the column's width is left out.
  Build({""});
  // The ruler token comes after the break that ends "a", so it belongs to "b" alone and "c" gets
  // none.
  ASSERT_EQ(Import(Text("a\x02") + Token(2, Word(2) + Word(720) + Word(2) + Word(WORD(width + 10)) + Word(1)) +
                   Text("b\x02" "c")),
            1);
  // Eight bytes follow the word 8. The last two words are the surviving stop, type 2 at position
  // 720, which is 0x02D0 and so is stored as D0 02.
  std::string ruler = {char(kDataCode), 'R', 8, 0, 1, 0, 1, 0, 2, 0, char(0xD0), 2};
  EXPECT_EQ(Texts(), (std::vector<std::string>{"a", ruler + "b", "c"}));
}

TEST_F(FilterImportTest, AFilterThatCrashesIsToldOfAndTheDocumentStaysAsItWas) {
  // Each of the first three tokens ends a paragraph, so the case that crashes after 3 has whole
  // paragraphs already read, and these must not reach the document either.
  const std::string script = Text("one\x02") + Text("two\x02") + Text("three\x02") + Text("four");
  struct Case {
    const char* entry;
    const char* after;
  } cases[] = {{"open", "0"}, {"next", "0"}, {"next", "3"}};
  for (const Case& c : cases) {
    Build({"kept"});
    DefaultBox.LastMessage = {};
    setenv("VLMTTOK_CRASH", c.entry, 1);
    setenv("VLMTTOK_CRASH_AFTER", c.after, 1);
    EXPECT_EQ(Import(script), -2) << c.entry << " " << c.after;
    EXPECT_NE(std::string(DefaultBox.LastMessage.text).find("The filter VLMTTOK.FLT stopped with a fault"),
              std::string::npos)
        << c.entry << " " << c.after << ": " << DefaultBox.LastMessage.text;
    // What was read before the crash is not half pasted.
    EXPECT_EQ(Texts(), std::vector<std::string>{"kept"}) << c.entry << " " << c.after;
  }
  // The same filter, not crashing now, imports again.
  unsetenv("VLMTTOK_CRASH");
  Build({""});
  ASSERT_EQ(Import(script), 1);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"one", "two", "three", "four"}));
}

TEST_F(FilterImportTest, AMissingFilterIsReported) {
  Build({"kept"});
  WORD options = 0;
  // The filter's name is the fault here, so ImportText is called directly; Import would name the
  // one that exists.
  EXPECT_EQ(ImportText(1, "C:\\IN.TXT", "nofilter.flt", &options), -8);
  EXPECT_EQ(DefaultBox.LastMessage.helpContext, 1105);
  EXPECT_EQ(Texts(), std::vector<std::string>{"kept"});
}

}  // namespace
