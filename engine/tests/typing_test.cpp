// The typing queue: when keys are applied, what Backspace, Enter, Delete
// and overtyping do to the text around codes, and keys that are refused.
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
bool g_buttonDown = false;

class TypingTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    EditSettings.UndoDepth = 4;
    Undo = UndoState{};
    g_insertions = g_flushesPosted = 0;
    g_buttonDown = false;
    TypingHooks = TypingViewHooks{};
    // The width is measured once for every insertion.
    TypingHooks.textWidth = [](const BYTE*, WORD n) {
      ++g_insertions;
      return int(n) * 10;
    };
    TypingHooks.postTypingFlush = [] { ++g_flushesPosted; };
    TypingHooks.leftButtonDown = [] { return g_buttonDown; };
  }
  void TearDown() override {
    TypingHooks = TypingViewHooks{};
    Typing = TypingState{};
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

TEST_F(TypingTest, RepeatsAreCappedAndControlKeysTranslated) {
  Build({""});
  Caret(0, 0);
  HandleTypedChar('a', 12);
  FlushTypingQueue();
  EXPECT_EQ(Texts(), std::vector<std::string>{"aaaaa"});
  Typing.CtrlDown = true;
  HandleTypedChar('-', 1);
  HandleTypedChar(' ', 1);
  Typing.CtrlDown = false;
  FlushTypingQueue();
  EXPECT_EQ(Texts(), std::vector<std::string>{"aaaaa\x17\xa0"});
  // Other control characters and keys while the button is down do nothing.
  HandleTypedChar(1, 1);
  g_buttonDown = true;
  HandleTypedChar('b', 1);
  g_buttonDown = false;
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

TEST_F(TypingTest, DeleteThatCannotBackspacePutsTheCaretBack) {
  Build({"abc"});
  Caret(0, 1);
  g_buttonDown = true;
  EXPECT_EQ(DeleteForward(1), 0);
  EXPECT_EQ(Selection.CaretOffset, 1);
  g_buttonDown = false;
  EXPECT_EQ(DeleteForward(1), 1);
  EXPECT_EQ(Texts(), std::vector<std::string>{"ac"});
  Caret(0, 2);
  EXPECT_EQ(DeleteForward(1), 0);
}

TEST_F(TypingTest, CtrlBackspaceDeletesTheWordBefore) {
  Build({"one two three"});
  Caret(0, 13);
  Typing.CtrlDown = true;
  HandleTypedChar(127, 1);
  Typing.CtrlDown = false;
  EXPECT_EQ(Texts(), std::vector<std::string>{"one two "});
}

TEST_F(TypingTest, AParagraphAtItsLimitTakesNoMoreKeys) {
  Build({std::string(kMaxParagraphLength - 3, 'a')});
  Caret(0, 5);
  MessagesSince();
  for (char c : std::string("bcdef")) HandleTypedChar(BYTE(c), 1);
  FlushTypingQueue();
  EXPECT_EQ(MessagesSince(), 1);
  EXPECT_EQ(ParagraphLength(Chain()[0]), kMaxParagraphLength - 2);
}

}  // namespace

namespace {

std::vector<WORD> g_keysSent;
bool g_frameSelected = false;

TEST_F(TypingTest, EnterInOvertypeModeMovesDownExceptInTheLastParagraph) {
  Build({"abc", "def"});
  TypingHooks.sendNavigationKey = [](WORD vk) {
    g_keysSent.push_back(vk);
    return true;
  };
  g_keysSent.clear();
  Caret(0, 1);
  Typing.OvertypeMode = true;
  HandleTypedChar(13, 1);
  EXPECT_EQ(g_keysSent, (std::vector<WORD>{0x28, 0x24}));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"abc", "def"}));
  Caret(1, 1);
  HandleTypedChar(13, 1);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"abc", "d", "ef"}));
}

TEST_F(TypingTest, KeysWhileAFrameIsSelectedAreIgnored) {
  Build({"abc"});
  Caret(0, 3);
  g_frameSelected = true;
  TypingHooks.frameSelected = [] { return g_frameSelected; };
  HandleTypedChar('x', 1);
  HandleTypedChar(8, 1);
  FlushTypingQueue();
  EXPECT_EQ(Texts(), std::vector<std::string>{"abc"});
  g_frameSelected = false;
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
