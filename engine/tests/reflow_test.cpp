// Reflow of the layout view: change notices merged into one range, the
// echo of typed characters settled by the timer or the next command, and
// no step left to run once the document is closed.
#include "engine/reflow.h"

#include "engine/changes.h"
#include "engine/typing.h"
#include "pageflow_fixture.h"

namespace {

int g_posted = 0;
int g_cancelled = 0;
int g_recomposed = 0;
bool g_echo = true;

class ReflowTest : public ComposeTest {
 protected:
  void SetUp() override {
    ComposeTest::SetUp();
    saved = ViewHooks;
    BindLayoutReflow();
    g_posted = g_cancelled = g_recomposed = 0;
    g_echo = true;
    ReflowHooks = ReflowViewHooks{};
    ReflowHooks.postReflowStep = [] { ++g_posted; };
    ReflowHooks.cancelReflowStep = [] { ++g_cancelled; };
    ReflowHooks.pageRecomposed = [] { ++g_recomposed; };
    ReflowHooks.fastEcho = [](WORD, int, int) { return g_echo; };
    Layout({{1440, 10800}});
  }
  void TearDown() override {
    ViewHooks = saved;
    ReflowHooks = ReflowViewHooks{};
    ResetReflow();
    ResetTyping();
    ComposeTest::TearDown();
  }
  void Caret(int paragraph, WORD offset) {
    Selection.CaretParagraph = handles[size_t(paragraph)];
    Selection.CaretOffset = offset;
    Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = {Selection.CaretParagraph, offset};
  }
  static std::string Words(int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t += "word ";
    return t;
  }
  ViewChangeHooks saved{};
};

TEST_F(ReflowTest, ChangesOfOneEditMergeIntoOneRange) {
  Text({"first", "second", "third"});
  InsertText(handles[2], 1, reinterpret_cast<const BYTE*>("xx"), 2, kKindText, true, true, false);
  InsertText(handles[0], 2, reinterpret_cast<const BYTE*>("y"), 1, kKindText, true, true, false);
  const PendingChangeRecord& c = Reflow.PendingChange;
  ASSERT_TRUE(c.set);
  EXPECT_EQ(c.startParagraph, handles[0]);
  EXPECT_EQ(c.startOffset, 2);
  EXPECT_EQ(c.endParagraph, handles[2]);
  EXPECT_EQ(c.endOffset, 3);
  EXPECT_TRUE(c.flags & kChangeSeveralParagraphs);
  EndEdit(0);
  EXPECT_FALSE(Reflow.PendingChange.set);
  // Joining the stream's first paragraph away names the head.
  Selection.CaretParagraph = handles[0];
  DeleteRange(handles[0], 0, handles[1], 0);
  EXPECT_TRUE(Reflow.PendingChange.flags & kChangeAtStreamHead);
  EXPECT_EQ(Reflow.PendingChange.startParagraph, DocumentText.MainTextHead);
  EndEdit(0);
}

TEST_F(ReflowTest, AnEchoSettlesAfterTwoTicksOrBeforeACommand) {
  std::vector<std::string> text;
  for (int i = 0; i < 30; ++i) text.push_back(Words(40));
  Text(text);
  ASSERT_GE(FormatToPage(2, false, true), 0);
  Caret(12, 3);
  ASSERT_GE(ShowCaretPage(Shown.ShownPage), 0);
  WORD page = Shown.ShownPage;
  g_recomposed = 0;
  HandleTypedChar('a', 1);
  FlushTypingQueue();
  EXPECT_EQ(Reflow.EchoCount, 1u);
  EXPECT_TRUE(Reflow.ReflowFlags & kReflowEchoPending);
  EXPECT_EQ(g_recomposed, 0);
  ReflowTimerTick();
  EXPECT_EQ(g_recomposed, 0);
  ReflowTimerTick();
  EXPECT_EQ(g_recomposed, 1);
  EXPECT_FALSE(Reflow.ReflowFlags & kReflowEchoPending);
  EXPECT_EQ(Shown.ShownPage, page);
  // Before a command the echoed line is reformatted at once.
  HandleTypedChar('b', 1);
  FlushTypingQueue();
  FlushReflow();
  EXPECT_EQ(g_recomposed, 2);
  // An optional hyphen is never echoed as a glyph.
  Typing.CtrlDown = true;
  HandleTypedChar('-', 1);
  Typing.CtrlDown = false;
  FlushTypingQueue();
  EXPECT_EQ(Reflow.EchoCount, 2u);
  EXPECT_EQ(g_recomposed, 3);
}

TEST_F(ReflowTest, OneStepIsQueuedAndNoneRunsAfterTheClose) {
  Text({Words(30), Words(30)});
  ASSERT_GE(FormatToPage(1, false, true), 0);
  PostReflowStep();
  PostReflowStep();
  EXPECT_EQ(g_posted, 1);
  FlushReflow();
  EXPECT_EQ(Reflow.ReflowFlags, 0);
  EXPECT_EQ(g_cancelled, 1);
  PostReflowStep();
  handles.clear();
  CloseEngineDocument();
  EXPECT_EQ(g_cancelled, 2);
  EXPECT_EQ(Reflow.ReflowFlags, 0);
  EXPECT_FALSE(Reflow.PendingChange.set);
  // The step the view had queued arrives: nothing is left for it.
  g_recomposed = 0;
  ReflowStep();
  EXPECT_EQ(g_recomposed, 0);
  InitRecordPools();
}

}  // namespace
