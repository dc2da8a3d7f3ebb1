// Reflow of the layout view: change notices merged into one range, the
// lines placed again up to the caret at once and the rest one per step,
// stopping at the first unchanged line, the echo of typed characters
// settled by the timer or the next command, and no step left to run once
// the document is closed.
#include "engine/hooks.h"
#include "engine/reflow.h"

#include "engine/changes.h"
#include "engine/fontcodes.h"
#include "engine/shown.h"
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
    InstallEngineHooks();
    g_posted = g_cancelled = g_recomposed = 0;
    g_echo = true;
    ReflowHooks = ReflowViewHooks{};
    ReflowHooks.postReflowStep = [] { ++g_posted; };
    ReflowHooks.cancelReflowStep = [] { ++g_cancelled; };
    ReflowHooks.pageRecomposed = [] { ++g_recomposed; };
    ReflowHooks.linesReplaced = [] { ++g_recomposed; };
    ReflowHooks.fastEcho = [](WORD, int) { return g_echo; };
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
  HandleTypedChar(kOptionalHyphen, 1);
  FlushTypingQueue();
  EXPECT_EQ(Reflow.EchoCount, 2u);
  EXPECT_EQ(g_recomposed, 3);
}

TEST_F(ReflowTest, TypingPlacesTheLinesToTheCaretThenOnePerStepAndStopsAtTheFirstUnchangedLine) {
  Text({Words(10), Words(130), Words(10), Words(10), Words(10)});
  ASSERT_GE(FormatToPage(1, false, true), 0);
  int paragraphLines = 0;
  for (const Placed& l : PageLines()) paragraphLines += l.paragraph == 1;
  ASSERT_GE(paragraphLines, 8);
  // The caret in the paragraph's third line.
  WORD third = 0;
  for (const Placed& l : PageLines())
    if (l.paragraph == 1 && third == 0 && l.start > 0) third = WORD(l.start);
  for (const Placed& l : PageLines())
    if (l.paragraph == 1 && l.start > third) {
      third = WORD(l.start + 3);
      break;
    }
  Caret(1, third);
  LocateCaret();
  const DWORD composed = Reflow.Recompositions;
  g_echo = false;
  Reflow.LinesPlaced = 0;
  HandleTypedChar('x', 1);
  FlushTypingQueue();
  // The line before the caret's and the caret's line, then a step.
  EXPECT_EQ(Reflow.LinesPlaced, 2u);
  EXPECT_EQ(g_posted, 1);
  EXPECT_TRUE(Reflow.ReflowFlags & kReflowStepQueued);
  int steps = 0;
  while ((Reflow.ReflowFlags & kReflowStepQueued) && steps < 100) {
    ReflowStep();
    ++steps;
  }
  // The rest of the paragraph and the next paragraph's first line, which
  // stands as it stood: nothing after it is placed.
  EXPECT_EQ(Reflow.LinesPlaced, DWORD(paragraphLines - 1 + 1));
  EXPECT_EQ(steps, paragraphLines - 2);
  EXPECT_EQ(Reflow.ReflowFlags, 0);
  EXPECT_EQ(Reflow.Recompositions, composed);
  auto reflowed = PageLines();
  // A command with steps queued sees the page complete.
  HandleTypedChar('y', 1);
  FlushTypingQueue();
  EXPECT_TRUE(Reflow.ReflowFlags & kReflowStepQueued);
  FlushReflow();
  EXPECT_EQ(Reflow.ReflowFlags, 0);
  EXPECT_FALSE(Reflow.Lines.active);
  reflowed = PageLines();
  FreeComposerState();
  Shown.ShownPage = 0;
  ASSERT_GE(FormatToPage(1, false, true), 0);
  EXPECT_EQ(reflowed, PageLines());
}

TEST_F(ReflowTest, AnEditThatMovesThePagesEndComposesThePageAgain) {
  std::vector<std::string> text;
  for (int i = 0; i < 30; ++i) text.push_back(Words(40));
  Text(text);
  ASSERT_GE(FormatToPage(1, false, true), 0);
  // Enter adds a line: every line below moves down.
  Caret(3, 5);
  LocateCaret();
  const DWORD composed = Reflow.Recompositions;
  HandleTypedChar(13, 1);
  FlushTypingQueue();
  FlushReflow();
  EXPECT_EQ(Reflow.Recompositions, composed + 1);
  auto reflowed = PageLines();
  FreeComposerState();
  Shown.ShownPage = 0;
  ASSERT_GE(FormatToPage(1, false, true), 0);
  EXPECT_EQ(reflowed, PageLines());
}

// A font over a selection from the first page to the document's end,
// made while page 2 is shown: page 2 stays in view, composed again, the
// pages after it are left to be composed when reached, and every page
// then is the one a fresh composition gives.
TEST_F(ReflowTest, AFormatOverASelectionComposesToTheShownPageAndTheRestWhenReached) {
  std::vector<std::string> text;
  for (int i = 0; i < 30; ++i) text.push_back(Words(40));
  Text(text);
  // The edit's changes go to the layout view's reflow.
  struct LayoutShown {
    WORD was = Shown.ViewMode;
    LayoutShown() { Shown.ViewMode = WORD(Shown.ViewMode | kViewModeLayout); }
    ~LayoutShown() { Shown.ViewMode = was; }
  } layout;
  ASSERT_GE(FormatToPage(2, false, true), 0);
  ASSERT_EQ(Shown.ShownPage, 2);
  TextPosition from{handles[1], 3}, to{handles.back(), WORD(ParagraphLength(handles.back()) - 1)};
  Selection.SelectionStart = from;
  Selection.SelectionEnd = Selection.SelectionMovingEnd = to;
  Selection.CaretParagraph = to.paragraph;
  Selection.CaretOffset = to.offset;
  FontValues big;
  big.size = 360;
  SetFontChoice(big);
  const DWORD composed = Reflow.Recompositions;
  ASSERT_EQ(ApplyFontChange(1), 1);
  EXPECT_EQ(Reflow.Recompositions, composed + 1);
  EXPECT_EQ(Shown.ShownPage, 2) << "the page in view stays";
  WORD last = 0;
  EXPECT_FALSE(PageOfPosition(to.paragraph, to.offset, &last)) << "the selection's end is on a page not yet composed";
  const auto reached = AllPages();
  FreeComposerState();
  Shown.ShownPage = 0;
  const auto fresh = AllPages();
  ASSERT_GT(fresh.size(), 4u);
  EXPECT_EQ(reached, fresh);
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
