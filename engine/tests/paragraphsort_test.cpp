// The paragraph sort: a table of ranges and settings, keys past 64 KB of
// key text, paragraphs holding footnotes, and the question about rulers.
#include "engine/paragraphsort.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/streams.h"
#include "engine/undolevels.h"
#include "engine_fixture.h"

namespace {

// Runs SortParagraphRange on chains built from strings, then reads the chain back to check order,
// links, the modified mark, undo and footnotes. Ask is the callback handed to the sort; it counts
// its calls and returns Answer, and both are static because it is passed as a plain function.
// SetUp therefore resets them for each test. Fresh replaces the whole document, so one table case
// cannot affect the next.
class ParagraphSort : public EditorTest {
 protected:
  static inline int Asked = 0;
  static inline bool Answer = true;
  static bool Ask() {
    ++Asked;
    return Answer;
  }
  // A fresh document whose main text is these paragraphs.
  void Fresh(const std::vector<std::string>& texts) {
    CloseEngineDocument();
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(CreateDefaultRecords(true));
    // The stream must point at the new document's main text before Build adds the paragraphs.
    DocumentText.CurrentStream = &DocumentText.MainTextHead;
    Build(texts);
  }
  int SortAll(const SortSettings& s = SortSettings{}) {
    std::vector<RecordHandle> chain = Chain();
    return SortParagraphRange(chain.front(), chain.back(), s, Ask);
  }
  void SetUp() override {
    EditorTest::SetUp();
    Asked = 0;
    Answer = true;
  }
  void TearDown() override {
    EditorTest::TearDown();
    // Depth is a global setting that the undo test raises to 4.
    EditSettings.UndoDepth = 0;
  }
};

TEST_F(ParagraphSort, SortsByTheFirstWordInByteOrder) {
  struct Case {
    const char* why;
    std::vector<std::string> before;
    SortSettings settings;
    // A case may accept several orders: "apple pie" and "apple" have the same first word, so
    // either may come first.
    std::vector<std::vector<std::string>> after;  // any of these
  };
  SortSettings down;
  down.options = WORD(kSortDictionaryOptions | kSortDescending);
  SortSettings second;
  // Field 2 is the only key and the other two are switched off, so "y\t1" goes before "x\t2".
  second.keyField[0] = 2;
  second.keyField[1] = second.keyField[2] = 0;
  SortSettings pairs;
  // Paragraphs move in pairs: b,1 and a,2 are two records, and the one led by "a" goes first with
  // its "2".
  pairs.perRecord = 2;
  const Case cases[] = {
      {"capitals first", {"zebra", "apple", "Mango"}, {}, {{"Mango", "apple", "zebra"}}},
      {"an empty line before every word", {"b", "", "a"}, {}, {{"", "a", "b"}}},
      {"the first word only", {"apple pie", "apple", "ant"},
       {}, {{"ant", "apple pie", "apple"}, {"ant", "apple", "apple pie"}}},
      {"codes are stepped over", {"\x02!zz\x02\xA1", "\x02\"yy"}, {}, {{"\x02\"yy", "\x02!zz\x02\xA1"}}},
      {"descending", {"b", "c", "a"}, down, {{"c", "b", "a"}}},
      {"the second field", {"x\t2", "y\t1", "z\t3"}, second, {{"y\t1", "x\t2", "z\t3"}}},
      {"records of two paragraphs", {"b", "1", "a", "2"}, pairs, {{"a", "2", "b", "1"}}},
  };
  for (const Case& c : cases) {
    Fresh(c.before);
    EXPECT_EQ(SortAll(c.settings), kSortDone) << c.why;
    std::vector<std::string> got = Texts();
    EXPECT_TRUE(std::find(c.after.begin(), c.after.end(), got) != c.after.end()) << c.why << ": " << got.front();
    // The caret ends on the first paragraph of the sorted range, here the new head of the text.
    EXPECT_EQ(Selection.CaretParagraph, DocumentText.MainTextHead) << c.why;
    EXPECT_EQ(Asked, 0) << c.why;
  }
}

TEST_F(ParagraphSort, ARangeOfOneParagraphIsLeftAloneAndUnmodified) {
  Build({"only"});
  // Cleared after Build so that the later check sees only what the sort does.
  DocumentText.DocumentModified = 0;
  EXPECT_EQ(SortAll(), kSortDone);
  EXPECT_EQ(Texts(), std::vector<std::string>{"only"});
  EXPECT_EQ(DocumentText.DocumentModified, 0);
}

TEST_F(ParagraphSort, OnlyTheRangeMovesAndTheChainAroundItStaysLinked) {
  Build({"top", "c", "a", "b", "bottom"});
  std::vector<RecordHandle> chain = Chain();
  EXPECT_EQ(SortParagraphRange(chain[1], chain[3], SortSettings{}, Ask), kSortDone);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"top", "a", "b", "c", "bottom"}));
  // chain[2] held "a", which now leads the range. Handles keep their texts; the sort changes only
  // the links.
  EXPECT_EQ(Selection.CaretParagraph, chain[2]);
}

// Undo records name paragraphs and offsets in the old order: they go.
TEST_F(ParagraphSort, UndoIsDiscardedAfterARelinking) {
  EditSettings.UndoDepth = 4;
  Undo = UndoState{};
  Build({"b", "a"});
  BeginUndoOperation();
  ASSERT_TRUE(InsertText(Chain()[0], 1, reinterpret_cast<const BYTE*>("e"), 1, kKindText, false, false, true));
  // Makes sure there is an undo record to discard, otherwise the final loop would prove nothing.
  ASSERT_NE(Undo.UndoLevels[Undo.UndoCurrentLevel], kNoRecord);
  EXPECT_EQ(SortAll(), kSortDone);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"a", "be"}));
  for (RecordHandle level : Undo.UndoLevels) EXPECT_EQ(level, kNoRecord);
}

TEST_F(ParagraphSort, TwentyThousandWordsSortPastSixtyFourKilobytesOfKeys) {
  // The fixed seed gives the same words on each run. Their keys come to 20000 * 10 = 200000
  // characters, over three times 64 KB.
  std::mt19937 random(72);
  std::vector<std::string> words;
  for (int i = 0; i < 20000; ++i) {
    std::string w;
    for (int k = 0; k < 10; ++k) w += char('a' + random() % 26);
    words.push_back(w);
  }
  Build(words);
  EXPECT_EQ(SortAll(), kSortDone);
  std::sort(words.begin(), words.end());
  EXPECT_TRUE(Texts() == words);
}

TEST_F(ParagraphSort, RulersOrPageBreaksAskOnceAndNoChangesNothing) {
  // The lengths are given explicitly because these codes contain zero bytes, at which a plain C
  // string would end.
  const std::string ruler = std::string("\x04R\x02\x00xx", 6);
  const std::string pageBreak = std::string("\x03p\x00\x00\x00", 5);
  Answer = false;
  Fresh({"c", ruler + "b", pageBreak + "a"});
  std::vector<std::string> before = Texts();
  DocumentText.DocumentModified = 0;
  EXPECT_EQ(SortAll(), kSortStopped);
  // Two paragraphs hold such codes, but the question comes once for the whole sort.
  EXPECT_EQ(Asked, 1);
  EXPECT_EQ(Texts(), before);
  EXPECT_EQ(DocumentText.DocumentModified, 0);
  Answer = true;
  Asked = 0;
  EXPECT_EQ(SortAll(), kSortDone);
  EXPECT_EQ(Asked, 1);
  // The keys are the letters behind the codes, and each code travels with its paragraph.
  EXPECT_EQ(Texts(), (std::vector<std::string>{pageBreak + "a", ruler + "b", "c"}));
}

TEST_F(ParagraphSort, TheFootnoteListFollowsItsCodesNewOrder) {
  AppendFootnote(MakeParagraph("note of zebra"));
  AppendFootnote(MakeParagraph("note of apple"));
  HLOCAL first = Document.FootnoteList, second = Rec<FootnoteEntry>(first)->next;
  auto code = [](HLOCAL f) {
    // The handle is stored low byte first, so 0x1234 becomes 34 12. The literal is split because F
    // is a hex digit and would otherwise be read as part of the escape.
    return std::string("\x03" "F", 2) + char(WORD(f) & 0xFF) + char(WORD(f) >> 8) + '\1';
  };
  Build({"zebra" + code(first), "mango", "apple" + code(second)});
  EXPECT_EQ(SortAll(), kSortDone);
  // "apple" now comes before "zebra", so its note becomes the head of the list and the old head
  // becomes the end, with next 0.
  EXPECT_EQ(Document.FootnoteList, second);
  EXPECT_EQ(Rec<FootnoteEntry>(second)->next, first);
  EXPECT_EQ(Rec<FootnoteEntry>(first)->next, HLOCAL(0));
  EXPECT_EQ(TextOf(*FootnoteStream(1)), "note of apple");
}

}  // namespace
