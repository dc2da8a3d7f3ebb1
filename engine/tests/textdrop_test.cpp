// Dragging text: a run moved or copied keeps the attributes it had and
// leaves its neighbours theirs; whole paragraphs keep their styles; a move
// is undone in one step; a drop inside the selection or on a selection
// holding a document object changes nothing.
#include <string>
#include <utility>
#include <vector>

#include "engine/changes.h"
#include "engine/codes.h"
#include "engine/document.h"
#include "engine/textdrop.h"
#include "engine/undolevels.h"
#include "engine/undoreplay.h"
#include "engine_fixture.h"
#include "platform/strings.h"

namespace {

const std::string kBoldOn = "\x02!", kBoldOff = "\x02\xa1";

class TextDrop : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    EditSettings.UndoDepth = 4;
    Undo = UndoState{};
  }
  void TearDown() override {
    EditorTest::TearDown();
    EditSettings.UndoDepth = 0;
  }
  void Select(int p1, WORD o1, int p2, WORD o2) {
    std::vector<RecordHandle> chain = Chain();
    Selection.SelectionStart = {chain[std::size_t(p1)], o1};
    Selection.SelectionEnd = Selection.SelectionMovingEnd = {chain[std::size_t(p2)], o2};
    Selection.CaretParagraph = chain[std::size_t(p2)];
    Selection.CaretOffset = o2;
  }
  // The drop as the views make it: held, then pasted at the caret.
  bool Drop(int paragraph, WORD offset, bool copy) {
    RecordHandle chain = kNoRecord;
    if (!HoldSelectionForDrop(&chain, Chain()[std::size_t(paragraph)], offset, copy)) return false;
    Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = {Selection.CaretParagraph,
                                                                                         Selection.CaretOffset};
    bool pasted = PasteParagraphs(chain, true);
    Undo.UndoNewLevel = true;
    return pasted;
  }
  // Each paragraph's characters, a bold one in upper case.
  std::vector<std::string> Shown() {
    std::vector<std::string> out;
    for (RecordHandle h : Chain()) {
      std::string text = TextOf(h), shown;
      // The terminating 0 counts: a code may end the text.
      WORD length = WORD(text.size() + 1);
      const BYTE* t = reinterpret_cast<const BYTE*>(text.c_str());
      for (WORD a = 0; a + 1 < length; a = StepOverCode(t, a, length)) {
        if (t[a] < 32) continue;
        bool bold = (AttributeStateAt(0, a, 0, h) & AttributeMaskBit('!')) != 0;
        shown += bold ? char(t[a] - 'a' + 'A') : char(t[a]);
      }
      out.push_back(shown);
    }
    return out;
  }
  using Lines = std::vector<std::string>;
};

TEST_F(TextDrop, AMovedOrCopiedRunKeepsItsAttributesAndItsNeighboursKeepTheirs) {
  struct Case {
    const char* what;
    WORD from, to, drop;
    bool copy;
    Lines want;
  } cases[] = {
      // "ab" plain, "cd" bold, "ef" plain: bytes a b [on] c d [off] e f.
      {"a bold and a plain letter to the start", 5, 9, 0, false, {"DeabCf"}},
      {"a plain letter into the bold run", 0, 1, 5, false, {"bCaDef"}},
      {"the bold run copied to the end", 4, 6, 10, true, {"abCDefCD"}},
      {"a plain run copied into the bold run", 8, 10, 5, true, {"abCefDef"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build({"ab" + kBoldOn + "cd" + kBoldOff + "ef"});
    ASSERT_EQ(Shown(), Lines({"abCDef"}));
    Select(0, c.from, 0, c.to);
    ASSERT_TRUE(Drop(0, c.drop, c.copy));
    EXPECT_EQ(Shown(), c.want);
    EndEdit(0);
  }
}

TEST_F(TextDrop, WholeParagraphsKeepTheirStylesAndAMoveIsUndoneInOneStep) {
  Build({"first", "second", "third"});
  std::vector<RecordHandle> chain = Chain();
  // The second paragraph of another style: a copy of the first's under
  // its own name, in the style list.
  ParagraphRecord* p = LockParagraph(chain[1]);
  HLOCAL second = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(StyleRecord));
  ASSERT_NE(second, HLOCAL(0));
  *Rec<StyleRecord>(second) = *Rec<StyleRecord>(p->style);
  Rec<StyleRecord>(second)->next = 0;
  lstrcpyn(Rec<StyleRecord>(second)->name, "Second", sizeof Rec<StyleRecord>(second)->name);
  WORD other = WORD(AddStyle(second));
  p->style = other;
  UnlockParagraph(chain[1], true);
  // From the first paragraph's start to the third's: the two whole
  // paragraphs, dropped at the start of the text's end.
  Select(0, 0, 2, 0);
  ASSERT_TRUE(Drop(2, 5, false));
  EXPECT_EQ(Texts(), Lines({"thirdfirst", "second", ""}));
  ReplayUndo();
  EXPECT_EQ(Texts(), Lines({"first", "second", "third"}));
  // Dropped at a paragraph's start they stand before it, the second with
  // its own style.
  Select(0, 0, 2, 0);
  ASSERT_TRUE(Drop(2, 0, false));
  EXPECT_EQ(Texts(), Lines({"first", "second", "third"}));
  Select(1, 0, 2, 0);
  ASSERT_TRUE(Drop(0, 0, true));
  ASSERT_EQ(Texts(), Lines({"second", "first", "second", "third"}));
  p = LockParagraph(Chain()[0]);
  EXPECT_EQ(p->style, other);
  UnlockParagraph(Chain()[0], false);
  p = LockParagraph(Chain()[1]);
  EXPECT_NE(p->style, other);
  UnlockParagraph(Chain()[1], false);
}

TEST_F(TextDrop, ADropInsideTheSelectionOrOfADocumentObjectChangesNothing) {
  Build({"one two three"});
  Select(0, 0, 0, 7);
  EXPECT_FALSE(Drop(0, 4, false));
  EXPECT_FALSE(Drop(0, 4, true));
  EXPECT_EQ(Texts(), Lines({"one two three"}));
  // A footnote mark in the selection.
  Build({std::string("ab\x03" "F\x01\x00\x00", 7) + "cd"});
  std::vector<std::string> before = Texts();
  Select(0, 0, 0, 9);
  EXPECT_FALSE(Drop(0, 0, false));
  EXPECT_EQ(Texts(), before);
}

}  // namespace
