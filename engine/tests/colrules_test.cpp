// Column rules: pieces down the gaps between columns, cut around frames,
// stopped at the footnote area and at balanced column ends, as thick as
// their line style. A failing test leaves a picture of the page.
#include "engine/colrules.h"

#include "colrules_png.h"
#include "pageflow_fixture.h"

namespace {

class ColumnRules : public ComposeTest {
 protected:
  void SetUp() override {
    ComposeTest::SetUp();
    Layout({{1440, 4320}, {4600, 7480}, {7760, 10800}});
    description = Rec<PageLayout>(Document.LayoutList)->rightDescription;
    Rec<PageDescription>(description)->columnFlags = kColumnRule;
  }
  std::vector<RuleSegment> Pieces() {
    std::vector<RuleSegment> p;
    EXPECT_TRUE(ColumnRulePieces(description, 0, false, false, &p));
    return p;
  }
  // The picture of the page beside the test's temporary files.
  void Keep(PageImage& image) {
    if (::testing::Test::HasFailure()) image.Save((dir / "page.png").string());
  }
  HLOCAL description = 0;
};

TEST_F(ColumnRules, RulesRunDownTheGapsAroundFramesAndStopAtTheFootnoteArea) {
  Text({std::string(4000, 'x')});
  // A frame over the middle of the first gap, one over the whole second.
  PlaceFrame(1, 4000, 5000, 5000, 8000);
  PlaceFrame(1, 7300, 0, 8000, 15840);
  ASSERT_GE(FormatToPage(1, false, false), 1);
  // A rule of the first line style is ten twips thick.
  EXPECT_EQ(Pieces(), (std::vector<RuleSegment>{{4455, 1440, 4465, 5000}, {4455, 8000, 4465, 14400}}));
  RuleBounds b{false, -1, -1, 0, 0};
  GetColumnRulesBounds(description, 0, &b);
  EXPECT_TRUE(b.found);
  EXPECT_EQ(b.top, 1440);
  EXPECT_EQ(b.bottom, 14400);
  // Invalidating covers each gap whole.
  std::vector<RuleSegment> gaps;
  ColumnRulePieces(description, 0, true, false, &gaps);
  EXPECT_EQ(gaps.front(), (RuleSegment{4321, 1440, 4599, 5000}));
  // Drawn: dark above and below the frame, not beside it.
  PageImage image(12240, 15840);
  image.Page(description);
  EXPECT_TRUE(image.Dark(4460, 3000));
  EXPECT_TRUE(image.Dark(4460, 10000));
  EXPECT_FALSE(image.Dark(4460, 6500));
  EXPECT_FALSE(image.Dark(7620, 6500));
  Keep(image);
  // One column: no rule.
  Rec<PageDescription>(description)->columnCount = 1;
  EXPECT_TRUE(Pieces().empty());
}

TEST_F(ColumnRules, BalancedColumnsEndTheirRules) {
  Rec<PageDescription>(description)->columnFlags = kColumnRule | kColumnsBalanced;
  Text({std::string(19 * 3 * 5, 'x')});
  ASSERT_EQ(FormatToPage(1, false, false), 2);
  auto p = Pieces();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_LT(p[0].bottom, 14400);
  EXPECT_EQ(p[0].bottom, TfpOf(FlowRects.PageTfpList)->bottom);
}

// A rule is as thick as its line style and centred in its gap.
TEST_F(ColumnRules, RulesTakeTheThicknessOfTheirLineStyle) {
  struct Case {
    BYTE style;
    int width;
  };
  for (Case c : {Case{0, -1}, Case{1, 10}, Case{4, 80}, Case{7, 240}, Case{8, 60}, Case{10, 120}, Case{12, 100},
                 Case{13, 12}, Case{200, 199}})
    EXPECT_EQ(LineStyleWidth(c.style), c.width) << int(c.style);
  Text({std::string(4000, 'x')});
  Rec<PageDescription>(description)->columnRuleStyle = 7;
  ASSERT_GE(FormatToPage(1, false, false), 1);
  auto p = Pieces();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0], (RuleSegment{4340, 1440, 4580, 14400}));
  PageImage image(12240, 15840);
  image.Page(description);
  EXPECT_TRUE(image.Dark(4360, 3000));
  EXPECT_TRUE(image.Dark(4560, 3000));
  EXPECT_FALSE(image.Dark(4300, 3000));
  Keep(image);
}

// A compound style down the gap of a two-column page: its strokes side by
// side with their gap between, as the border lines draw them.
TEST_F(ColumnRules, CompoundStylesShowTheirStrokesAndGaps) {
  Layout({{1440, 5760}, {6480, 10800}});
  description = Rec<PageLayout>(Document.LayoutList)->rightDescription;
  PageDescription* d = Rec<PageDescription>(description);
  d->columnFlags = kColumnRule;
  d->columnRuleStyle = 9;  // 40, gap 20, 40
  Text({std::string(4000, 'x')});
  ASSERT_GE(FormatToPage(1, false, false), 1);
  auto p = Pieces();
  ASSERT_EQ(p.size(), 1u);
  PageImage image(12240, 15840);
  image.Page(description);
  // Across the rule at one pixel per 20 twips: dark, light, dark.
  std::vector<int> runs;
  bool inked = false;
  for (int x = p[0].left - 60; x < p[0].right + 60; x += PageImage::kTwipsPerPixel) {
    bool dark = image.Dark(x, 3000);
    if (dark && !inked) runs.push_back(0);
    if (dark) ++runs.back();
    inked = dark;
  }
  EXPECT_EQ(runs, (std::vector<int>{2, 2}));
  PageImage single(12240, 15840);
  DrawVerticalBorder(single.dc, p[0].left, -p[0].top, -p[0].bottom, 9, 0, false, false, true, false, false);
  for (int x = p[0].left - 60; x < p[0].right + 60; x += PageImage::kTwipsPerPixel)
    EXPECT_EQ(image.Dark(x, 3000), single.Dark(x, 3000)) << x;
  Keep(image);
}

}  // namespace
