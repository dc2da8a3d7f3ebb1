// Hard page breaks: a break ends its page and brings in its layout, and
// one inserted at a paragraph start and removed again.
#include "engine/pagebreak.h"

#include "engine/codes.h"
#include "pageflow_fixture.h"

namespace {

class PageBreaks : public ComposeTest {
 protected:
  void TearDown() override {
    FreeComposerState();
    if (Document.LayoutList) {
      HLOCAL second = Rec<PageLayout>(Document.LayoutList)->next;
      Rec<PageLayout>(Document.LayoutList)->next = 0;
      if (second) {
        FreePageDescription(Rec<PageLayout>(second)->rightDescription);
        LocalFree(second);
      }
    }
    ComposeTest::TearDown();
  }
  // A second layout of two columns after the first.
  HLOCAL TwoColumnLayout() {
    HLOCAL l = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(PageLayout));
    Rec<PageLayout>(l)->options = kLayoutOneDescription;
    Rec<PageLayout>(l)->rightDescription = MakeDescription({{1440, 5940}, {6300, 10800}});
    Rec<PageLayout>(Document.LayoutList)->next = l;
    return l;
  }
  static std::string Words(int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t += "abcd ";
    t.pop_back();
    return t;
  }
};

TEST_F(PageBreaks, BreakEndsThePageAndBringsInItsLayout) {
  Layout({{1440, 10800}});
  HLOCAL two = TwoColumnLayout();
  std::string code = {char(kFieldCode), char(kPageBreakLetter), 0, char(two & 0xFF), char(two >> 8)};
  Text({Words(20) + code + Words(20), Words(12)});
  auto pages = AllPages();
  ASSERT_EQ(pages.size(), 2u);
  // Page 1: the text up to the break.
  ASSERT_EQ(pages[0].size(), 2u);
  EXPECT_EQ(pages[0][0], (Placed{0, 0, 0, 65, 1440}));
  EXPECT_EQ(pages[0][1].start, 65);
  EXPECT_EQ(pages[0][1].top, 1440 + 274);
  EXPECT_TRUE(PageEntry(0)->flags2 & kPageEndsAtBreak);
  EXPECT_EQ(PageEntry(0)->layout, two);
  // Page 2 in the two-column layout: 30 characters a line.
  ASSERT_GE(pages[1].size(), 2u);
  EXPECT_EQ(pages[1][0], (Placed{0, 0, 104, 30, 1440}));
  EXPECT_EQ(FlowRects.CurrentPageLayout, two);
  EXPECT_FALSE(CanRemovePageBreak());
  ASSERT_EQ(FormatToPage(1, false, false), 1);
  EXPECT_TRUE(CanRemovePageBreak());
}

TEST_F(PageBreaks, InsertAtAParagraphStartEndsThePreviousParagraphAndRemoveTakesItOut) {
  Layout({{1440, 10800}});
  Text({Words(3), Words(3)});
  Selection.CaretParagraph = handles[1];
  Selection.CaretOffset = 0;
  ASSERT_EQ(InsertPageBreakCode(0, 0), 1);
  EXPECT_EQ(ParagraphLength(handles[0]), 15 + 5);
  EXPECT_EQ(Selection.CaretParagraph, handles[1]);
  EXPECT_TRUE(ReadPageBreakCode(handles[0], 14, nullptr, nullptr));
  auto pages = AllPages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1], (std::vector<Placed>{{0, 1, 0, 14, 1440}}));
  // At the end of the last paragraph a new one in its style takes the caret.
  Selection.CaretParagraph = handles[1];
  Selection.CaretOffset = 14;
  ASSERT_EQ(InsertPageBreakCode(0, 0), 1);
  EXPECT_NE(Selection.CaretParagraph, handles[1]);
  EXPECT_EQ(NextParagraph(handles[1]), Selection.CaretParagraph);
  handles.push_back(Selection.CaretParagraph);
  EXPECT_EQ(RemovePageBreakCode(handles[0], 13), -2);
  EXPECT_EQ(RemovePageBreakCode(handles[0], 14), 1);
  EXPECT_EQ(ParagraphLength(handles[0]), 15);
}

}  // namespace
