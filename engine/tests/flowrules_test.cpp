// Flow rules on pages composed on the printer: kept blocks, widows and
// orphans, column starts and their reflow, and the numbering counters of
// styles at the start of a composed page.
#include "engine/flowrules.h"

#include <cstring>

#include "engine/colbalance.h"

#include "pageflow_fixture.h"

namespace {

// One column of 65 Courier characters a line, 47 lines a page.
class FlowRules : public ComposeTest {
 protected:
  void SetUp() override {
    ComposeTest::SetUp();
    Layout({{1440, 10800}});
  }
  // A paragraph of exactly n lines.
  static std::string Lines(int n) {
    std::string t;
    for (int i = 0; i < 13 * n; ++i) t += "abcd ";
    t.pop_back();
    return t;
  }
  // A style like the default with these break bits.
  HLOCAL StyleWithBreaks(WORD breaks) {
    HLOCAL s = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(StyleRecord));
    *Rec<StyleRecord>(s) = Style();
    Rec<StyleRecord>(s)->next = 0;
    std::strcpy(Rec<StyleRecord>(s)->name, "Kept");
    Rec<StyleRecord>(s)->breaks = breaks;
    return AddStyle(s);
  }
  void SetStyle(int paragraph, HLOCAL s) {
    ParagraphRecord* p = LockParagraph(handles[std::size_t(paragraph)]);
    p->style = s;
    UnlockParagraph(handles[std::size_t(paragraph)], true);
  }
  // Lines on each page, and where each page after the first starts.
  struct Pages {
    std::vector<int> lines;
    std::vector<Placed> starts;
  };
  Pages Compose() {
    Pages out;
    auto pages = AllPages();
    for (std::size_t i = 0; i < pages.size(); ++i) {
      out.lines.push_back(int(pages[i].size()));
      if (i) out.starts.push_back(pages[i].empty() ? Placed{} : pages[i][0]);
    }
    return out;
  }
};

TEST_F(FlowRules, KeptBlocksGoWholeToTheNextPage) {
  // Keep together: a four-line paragraph that would break after its
  // second line goes to the next page whole.
  Text({Lines(45), Lines(4), Lines(3)});
  SetStyle(1, StyleWithBreaks(0));
  Pages p = Compose();
  EXPECT_EQ(p.lines, (std::vector<int>{45, 7}));
  EXPECT_EQ(p.starts[0], (Placed{0, 1, 0, 65, 1440}));
  EXPECT_TRUE(PageEntry(0)->flags & kPageFlowRuleEnd);
  EXPECT_FALSE(PageEntry(1)->flags & kPageFlowRuleEnd);
  // Keep with next: a two-line paragraph ending the page goes with the
  // paragraph after it; widow and orphan control is off.
  Text({Lines(45), Lines(2), Lines(3)});
  SetStyle(1, StyleWithBreaks(0x10));
  p = Compose();
  EXPECT_EQ(p.lines, (std::vector<int>{45, 5}));
  EXPECT_EQ(p.starts[0], (Placed{0, 1, 0, 65, 1440}));
  // A kept block longer than a page is not pushed on for ever: it breaks
  // where the pages end.
  Text({Lines(100)});
  SetStyle(0, StyleWithBreaks(0));
  p = Compose();
  EXPECT_EQ(p.lines, (std::vector<int>{47, 47, 6}));
}

TEST_F(FlowRules, WidowsAndOrphansMoveOnlyWithTheOption) {
  struct Case {
    int before, paragraph;
    WORD option;
    std::vector<int> lines;
    Placed start;
  };
  const Case cases[] = {
      // The last line alone at the top of the next page: the one before it goes too.
      {44, 4, kFlowWidowOrphan, {46, 2}, {0, 1, 130, 65, 1440}},
      {44, 4, 0, {47, 1}, {0, 1, 195, 64, 1440}},
      // The first line alone at the bottom of a page goes with the rest.
      {46, 3, kFlowWidowOrphan, {46, 3}, {0, 1, 0, 65, 1440}},
      {46, 3, 0, {47, 2}, {0, 1, 65, 65, 1440}},
      // A two-line paragraph whose second line would go over moves whole.
      {46, 2, kFlowWidowOrphan, {46, 2}, {0, 1, 0, 65, 1440}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << " + " << c.paragraph << " option " << c.option);
    Document.FlowOptions = c.option;
    Text({Lines(c.before), Lines(c.paragraph)});
    Pages p = Compose();
    EXPECT_EQ(p.lines, c.lines);
    ASSERT_EQ(p.starts.size(), 1u);
    EXPECT_EQ(p.starts[0], c.start);
  }
}

TEST_F(FlowRules, ColumnStartsKeepWidowsAndOrphansToo) {
  Layout({{1440, 5940}, {6300, 10800}});  // 31 characters a line
  Document.FlowOptions = kFlowWidowOrphan;
  auto words = [](int lines) {
    std::string t;
    for (int i = 0; i < 6 * lines; ++i) t += "abcd ";
    t.pop_back();
    return t;
  };
  // An orphan at the foot of the first column goes to the second.
  Text({words(46), words(3)});
  ASSERT_GE(FormatToPage(1, false, false), 1);
  auto lines = PageLines();
  ASSERT_EQ(lines.size(), 49u);
  EXPECT_EQ(lines[46], (Placed{1, 1, 0, 30, 1440}));
  EXPECT_TRUE(TfpOf(TfpOf(FlowRects.PageTfpList)->next)->flags & kTfpOrphanMove);
  // A widow at the top of the second column brings the line before it.
  Text({words(44), words(4)});
  ASSERT_GE(FormatToPage(1, false, false), 1);
  lines = PageLines();
  ASSERT_EQ(lines.size(), 48u);
  EXPECT_EQ(lines[46], (Placed{1, 1, 60, 30, 1440}));
  EXPECT_TRUE(TfpOf(TfpOf(FlowRects.PageTfpList)->next)->flags & kTfpWidowMove);
}

// Edits in a paragraph that a column-start rule moved: the reflow gives
// the column back what the rule no longer needs, as composing afresh does.
TEST_F(FlowRules, ReflowUndoesColumnStartMovesTheTextNoLongerNeeds) {
  Layout({{1440, 5940}, {6300, 10800}});
  Document.FlowOptions = kFlowWidowOrphan;
  FlowRects.CurrentPageDescription = &Pagination.PageDescriptionInForce;
  auto words = [](int lines) {
    std::string t;
    for (int i = 0; i < 6 * lines; ++i) t += "abcd ";
    t.pop_back();
    return t;
  };
  struct Case {
    int before, moved;  // lines of the paragraphs
    int edited;         // the paragraph edited
    WORD from, to;      // the text deleted, or with to 0 a line inserted
    Placed first;       // where the moved paragraph then starts
  } cases[] = {
      // The orphan shortened to a one-line paragraph goes back up.
      {46, 3, 1, 30, 89, {0, 1, 0, 30, 1440 + 46 * 274}},
      // A widow move over a paragraph that now ends in the first column.
      {44, 4, 1, 30, 90, {0, 1, 0, 30, 1440 + 44 * 274}},
      // The paragraph grew a line.
      {44, 4, 1, 119, 0, {0, 1, 0, 30, 1440 + 44 * 274}},
      // An edit after the moved lines restarts among them: the move is
      // undone and made again.
      {44, 4, 2, 0, 0, {0, 1, 0, 30, 1440 + 44 * 274}},
      {46, 3, 2, 0, 0, {1, 1, 0, 30, 1440}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    Text({words(c.before), words(c.moved), words(2)});
    ASSERT_GE(FormatToPage(1, false, false), 1);
    ASSERT_TRUE(TfpOf(TfpOf(FlowRects.PageTfpList)->next)->flags & (kTfpOrphanMove | kTfpWidowMove));
    RecordHandle edited = handles[std::size_t(c.edited)];
    if (c.to > c.from) {
      DeleteText(edited, c.from, c.to, 0, false, false, false);
    } else {
      std::string more = words(1) + " ";
      ASSERT_TRUE(InsertText(edited, c.from, reinterpret_cast<const BYTE*>(more.data()), WORD(more.size()), 0, false,
                             false, false));
    }
    ASSERT_GE(ReflowFromPosition(edited, c.from, edited, 0), 1);
    auto reflowed = PageLines();
    EXPECT_EQ(reflowed[std::size_t(c.before)], c.first);
    FreeComposerState();
    ASSERT_GE(FormatToPage(1, false, false), 1);
    EXPECT_EQ(reflowed, PageLines());
  }
}

// An edit in the paragraph that opens a page a widow move decided may
// change where the page before ends: that page is recomposed for print.
TEST_F(FlowRules, EditAtAPageStartThatAFlowRuleDecidedMarksThePageBefore) {
  Document.FlowOptions = kFlowWidowOrphan;
  Text({Lines(93), Lines(2), Lines(10)});
  ASSERT_GE(FormatToPage(3, false, false), 1);
  ASSERT_TRUE(Pagination.CurrentPageStart.flags & kPageFlowRuleEnd);
  ASSERT_EQ(PageLines()[0], (Placed{0, 1, 0, 65, 1440}));
  MarkStaleIfEditAtPageStart(handles[2], kNoRecord);
  EXPECT_FALSE(PageEntry(1)->flags & kPagePrintStale);
  MarkStaleIfEditAtPageStart(handles[1], kNoRecord);
  EXPECT_TRUE(PageEntry(1)->flags & kPagePrintStale);
  // A page whose start no rule decided is left alone.
  PageEntry(1)->flags &= BYTE(~kPagePrintStale);
  Pagination.CurrentPageStart.flags &= BYTE(~kPageFlowRuleEnd);
  MarkStaleIfEditAtPageStart(handles[1], kNoRecord);
  EXPECT_FALSE(PageEntry(1)->flags & kPagePrintStale);
}

}  // namespace

namespace {

class Numbering : public FlowRules {
 protected:
  HLOCAL Numbered(const char* name, BYTE level, BYTE reset) {
    HLOCAL s = StyleWithBreaks(0x04);
    lstrcpyn(Rec<StyleRecord>(s)->name, name, 14);
    lstrcpyn(Rec<StyleRecord>(s)->notationText, "#.", 31);
    Rec<StyleRecord>(s)->numberingLevel = level;
    Rec<StyleRecord>(s)->numberingReset = reset;
    return s;
  }
};

TEST_F(Numbering, LesserLevelRestartsAndGreaterDoesNot) {
  HLOCAL two = Numbered("Two", 2, kRestartAfterLesserLevel);
  HLOCAL one = Numbered("One", 1, 0);
  HLOCAL three = Numbered("Three", 3, 0);
  HLOCAL other = Numbered("Other", 2, kRestartAfterOtherStyle);
  ASSERT_TRUE(ResetNumberingCounters());
  for (HLOCAL t : {two, two, three, two}) CountNumberedParagraph(t);
  EXPECT_EQ(Rec<StyleRecord>(two)->counter, 3);
  CountNumberedParagraph(one);
  CountNumberedParagraph(two);
  EXPECT_EQ(Rec<StyleRecord>(two)->counter, 1);
  EXPECT_EQ(Rec<StyleRecord>(one)->counter, 1);
  // Styles of one level count together; another level interrupts.
  EXPECT_EQ(Rec<StyleRecord>(other)->counter, 1);
  CountNumberedParagraph(style);
  CountNumberedParagraph(other);
  EXPECT_EQ(Rec<StyleRecord>(other)->counter, 1);
}

TEST_F(Numbering, CountersStandAtTheStartOfTheComposedPage) {
  HLOCAL item = Numbered("Item", 1, 0);
  // The tab after the notation goes to the stop at 720, where a first
  // line holds 12 words: ten numbered paragraphs of five lines, nine end
  // on page 1, the tenth starts there and goes on.
  ColumnTabs(1, {{1, 720, 0}});
  std::string five = Lines(5);
  five.erase(five.rfind(' '));
  std::vector<std::string> text(12, five);
  Text(text);
  for (int i = 0; i < 12; ++i) SetStyle(i, item);
  ASSERT_EQ(FormatToPage(1, false, false), 1);
  EXPECT_EQ(Rec<StyleRecord>(item)->counter, 0);
  ASSERT_EQ(FormatToPage(2, false, false), 2);
  EXPECT_EQ(PageLines()[0], (Placed{0, 9, 125, 65, 1440}));
  EXPECT_EQ(Rec<StyleRecord>(item)->counter, 10);
  ASSERT_EQ(FormatToPage(1, false, false), 1);
  EXPECT_EQ(Rec<StyleRecord>(item)->counter, 0);
}

}  // namespace
