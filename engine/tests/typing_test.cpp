// The typing queue: when keys are applied, what Backspace, Enter, Delete
// and overtyping do to the text around codes, and what they stop at. What
// the keys mean (Ctrl, Escape, frames, overtyped Enter) is the frame
// window's: shell/tests/typed_keys_test.cpp.
#include "engine/typing.h"

#include <string>

#include "engine/changes.h"
#include "engine/codes.h"
#include "engine/reflow.h"
#include "engine/undolevels.h"
#include "engine/undoreplay.h"
#include "engine_fixture.h"

namespace {

int g_insertions = 0;
int g_flushesPosted = 0;

class TypingTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    EditSettings.UndoDepth = 4;
    Undo = UndoState{};
    g_insertions = g_flushesPosted = 0;
    // The engine's tests have no frame window and no view: stand-ins
    // count the flushes the frame window is asked for and the runs the
    // view is handed.
    TypingHooks = TypingViewHooks{};
    TypingHooks.postTypingFlush = [] { ++g_flushesPosted; };
    TypingHooks.applyDraftTyping = [](WORD, int) { ++g_insertions; };
  }
  void TearDown() override {
    TypingHooks = TypingViewHooks{};
    Typing = TypingState{};
    ResetShown();
    EditorTest::TearDown();
    EditSettings.UndoDepth = 0;
  }
  void Caret(int paragraph, WORD offset) {
    Selection.CaretParagraph = Chain()[paragraph];
    Selection.CaretOffset = offset;
    Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = {Selection.CaretParagraph, offset};
  }
};

TEST_F(TypingTest, LettersWaitForTheFlushOrTheTenthBlanksGoAtOnce) {
  Build({""});
  Caret(0, 0);
  // The draft view is handed every run applied: once for a run.
  Shown.ViewMode = kViewModeDraft;
  for (char c : std::string("abcdefghi")) HandleTypedChar(BYTE(c), 1);
  EXPECT_EQ(Texts(), std::vector<std::string>{""});
  EXPECT_EQ(g_flushesPosted, 9);
  HandleTypedChar('j', 1);
  EXPECT_EQ(Texts(), std::vector<std::string>{"abcdefghij"});
  EXPECT_EQ(g_insertions, 1);
  // Three letters, then a blank: the letters first, the blank on its own.
  for (char c : std::string("xyz ")) HandleTypedChar(BYTE(c), 1);
  EXPECT_EQ(Texts(), std::vector<std::string>{"abcdefghijxyz "});
  EXPECT_EQ(g_insertions, 3);
  EXPECT_FALSE(Typing.TypingPending);
}

TEST_F(TypingTest, RepeatsAreCappedAndControlCharactersAreNoText) {
  Build({""});
  Caret(0, 0);
  HandleTypedChar('a', 12);
  FlushTypingQueue();
  EXPECT_EQ(Texts(), std::vector<std::string>{"aaaaa"});
  HandleTypedChar(kOptionalHyphen, 1);
  HandleTypedChar(kHardSpace, 1);
  FlushTypingQueue();
  EXPECT_EQ(Texts(), std::vector<std::string>{"aaaaa\x17\xa0"});
  // Other control characters do nothing.
  for (WORD c : {1, 27, 31}) HandleTypedChar(c, 1);
  FlushTypingQueue();
  EXPECT_EQ(Texts(), std::vector<std::string>{"aaaaa\x17\xa0"});
}

TEST_F(TypingTest, BackspaceSkipsFootnoteReferencesAndAJoinEndsTheRun) {
  std::string footnote = {char(kFieldCode), 'F', 0, 0, 0};
  Build({"ab" + footnote + "cd", "ef"});
  Caret(0, 7);
  HandleTypedChar(8, 1);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"a" + footnote + "cd", "ef"}));
  Caret(1, 0);
  HandleTypedChar(8, 3);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"a" + footnote + "cdef"}));
}

TEST_F(TypingTest, EnterAtAParagraphsEndCarriesTheAttributesInForce) {
  std::string on = "\x02!", off = "\x02\xa1";
  Build({on + "bold" + off});
  Caret(0, 6);
  HandleTypedChar(13, 1);
  auto texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], on + "bold" + off);
  EXPECT_EQ(texts[1].substr(0, 2), on);
  EXPECT_EQ(Selection.CaretParagraph, Chain()[1]);
}

TEST_F(TypingTest, OvertypingADateReplacesTheWholeCodeAndUndoBringsItBack) {
  std::string date = {char(kFieldCode), 'D', 0, 0, 0};
  Build({"x" + date + "y"});
  Caret(0, 1);
  Typing.OvertypeMode = true;
  HandleTypedChar('Q', 1);
  EXPECT_EQ(Texts(), std::vector<std::string>{"xQy"});
  EXPECT_EQ(Typing.OvertypeReplaced, 5);
  ReplayUndo();
  EXPECT_EQ(Texts(), std::vector<std::string>{"x" + date + "y"});
}

// A page break goes only once the user confirmed it: a Delete that stops
// before one puts the caret back, and the stop says why.
TEST_F(TypingTest, DeleteThatCannotBackspacePutsTheCaretBack) {
  std::string pageBreak = {char(kFieldCode), 'p', 0, 0, 0};
  Build({"a" + pageBreak + "c"});
  Caret(0, 1);
  EXPECT_EQ(DeleteForward(1), 0);
  EXPECT_EQ(Selection.CaretOffset, 1);
  EXPECT_EQ(TakeTypingStop(), kTypingPageBreak);
  EXPECT_EQ(TakeTypingStop(), kTypingNoStop);
  ConfirmPageBreakDeletion();
  EXPECT_EQ(DeleteForward(1), 1);
  EXPECT_EQ(Texts(), std::vector<std::string>{"ac"});
  Caret(0, 2);
  EXPECT_EQ(DeleteForward(1), 0);
  EXPECT_EQ(TakeTypingStop(), kTypingNoStop);
}

TEST_F(TypingTest, BackspacesStopBeforeAPageBreakAndGoOnOnceItIsConfirmed) {
  std::string pageBreak = {char(kFieldCode), 'p', 0, 0, 0};
  Build({"ab" + pageBreak + "cd"});
  Caret(0, 9);
  HandleTypedChar(8, 4);
  EXPECT_EQ(Texts(), std::vector<std::string>{"ab" + pageBreak});
  EXPECT_EQ(TakeTypingStop(), kTypingPageBreak);
  EXPECT_EQ(Typing.BackspacesLeft, 2);
  ConfirmPageBreakDeletion();
  HandleTypedChar(8, Typing.BackspacesLeft);
  EXPECT_EQ(Texts(), std::vector<std::string>{"a"});
  EXPECT_EQ(TakeTypingStop(), kTypingNoStop);
}

TEST_F(TypingTest, CtrlBackspaceDeletesTheWordBefore) {
  Build({"one two three"});
  Caret(0, 13);
  DeleteWordBackwards();
  EXPECT_EQ(Texts(), std::vector<std::string>{"one two "});
}

// The keys are dropped and the stop says why; the frame window tells it.
TEST_F(TypingTest, AParagraphAtItsLimitTakesNoMoreKeys) {
  Build({std::string(kMaxParagraphLength - 3, 'a')});
  Caret(0, 5);
  MessagesSince();
  for (char c : std::string("bcdef")) HandleTypedChar(BYTE(c), 1);
  FlushTypingQueue();
  EXPECT_EQ(TakeTypingStop(), kTypingParagraphFull);
  EXPECT_EQ(MessagesSince(), 0);
  EXPECT_EQ(ParagraphLength(Chain()[0]), kMaxParagraphLength - 2);
}

}  // namespace

namespace {

// Enter splits in overtype mode as well: that it moves down to the next
// line instead where a paragraph follows is the frame window's.
TEST_F(TypingTest, EnterInOvertypeModeSplitsTheParagraph) {
  Build({"abc", "def"});
  Caret(1, 1);
  Typing.OvertypeMode = true;
  HandleTypedChar(13, 1);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"abc", "d", "ef"}));
}

}  // namespace

namespace {

TEST_F(TypingTest, OvertypingTakesTheAttributesInForceAtTheCaret) {
  Build({"a\x02!bc\x02\xa1"});
  Caret(0, 1);
  Typing.OvertypeMode = true;
  HandleTypedChar('X', 1);
  EXPECT_EQ(Texts(), std::vector<std::string>{"aX\x02!c\x02\xa1"});
  ReplayUndo();
  EXPECT_EQ(Texts(), std::vector<std::string>{"a\x02!bc\x02\xa1"});
}

}  // namespace
