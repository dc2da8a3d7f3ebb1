// Flow rectangles of a page: columns of unequal widths, every way a frame
// can cut a column, which frames cut, the footnote ceiling, and the check
// of a freed rectangle.
#include "engine/tfp.h"

#include <vector>

#include "engine/streams.h"
#include "engine_fixture.h"
#include "tfp_fixture.h"

namespace {

class FlowRectChains : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    DocumentText.CurrentStream = &DocumentText.MainTextHead;
    FlowRects.CurrentPageLayout = 0;
  }
  void TearDown() override {
    FreeFlowRects(&list);
    FreeFlowRects(&area);
    FreePlacedFrames();
    for (HLOCAL d : descriptions) FreePageDescription(d);
    EngineTest::TearDown();
  }
  std::vector<Edges> Build(HLOCAL description, WORD page = 1) {
    FreeFlowRects(&list);
    FreeFlowRects(&area);
    descriptions.push_back(description);
    EXPECT_EQ(BuildFlowRects(&list, &area, page, description, 0, false, false, &ceiling), 0);
    return ChainEdges(list);
  }
  HLOCAL list = 0, area = 0;
  WORD ceiling = 0;
  std::vector<HLOCAL> descriptions;
};

TEST_F(FlowRectChains, ColumnsOfUnequalWidthsAndEmptyPages) {
  EXPECT_EQ(Build(MakeDescription({{1440, 4000}, {4300, 10800}})),
            (std::vector<Edges>{{1440, 1440, 4000, 14400, 1}, {4300, 1440, 10800, 14400, 2}}));
  EXPECT_EQ(ceiling, 1440);
  EXPECT_EQ(FlowRects.DescriptionTextBottom, 14400);
  // The footnote area: empty, at the foot of the text area, across all columns.
  ASSERT_TRUE(area);
  EXPECT_EQ(ChainEdges(area), (std::vector<Edges>{{1440, 14400, 10800, 14400, 1}}));
  // A column with no width is left out, its neighbours keep their numbers.
  EXPECT_EQ(Build(MakeDescription({{1440, 1440}, {4300, 10800}})), (std::vector<Edges>{{4300, 1440, 10800, 14400, 2}}));
  EXPECT_TRUE(Build(MakeDescription({{1440, 10800}}, 8000, 7840)).empty());
  EXPECT_TRUE(Build(MakeDescription({{5000, 1440}, {9000, 9000}})).empty());
}

// One 1440..10800 x 1440..14400 column against a frame at each place that
// gives one of the overlap cases: the pieces, in flow order.
TEST_F(FlowRectChains, EveryOverlapCaseGivesItsPiecesInFlowOrder) {
  struct Case {
    int code;
    short l, t, r, b;
    std::vector<Edges> pieces;
  };
  const int L = 1440, T = 1440, R = 10800, B = 14400;
  const std::vector<Case> cases = {
      {1, 0, 8000, 12240, 15840, {{L, T, R, 8000, 1}}},
      {2, 0, 0, 12240, 5000, {{L, 5000, R, B, 1}}},
      {3, 0, 5000, 12240, 8000, {{L, T, R, 5000, 1}, {L, 8000, R, B, 1}}},
      {4, 6000, 0, 12240, 15840, {{L, T, 6000, B, 1}}},
      {5, 6000, 5000, 12240, 15840, {{L, T, R, 5000, 1}, {L, 5000, 6000, B, 1}}},
      {6, 6000, 0, 12240, 5000, {{L, T, 6000, 5000, 1}, {L, 5000, R, B, 1}}},
      {7, 6000, 5000, 12240, 8000, {{L, T, R, 5000, 1}, {L, 5000, 6000, 8000, 1}, {L, 8000, R, B, 1}}},
      {8, 0, 0, 6000, 15840, {{6000, T, R, B, 1}}},
      {9, 0, 5000, 6000, 15840, {{L, T, R, 5000, 1}, {6000, 5000, R, B, 1}}},
      {10, 0, 0, 6000, 5000, {{6000, T, R, 5000, 1}, {L, 5000, R, B, 1}}},
      {11, 0, 5000, 6000, 8000, {{L, T, R, 5000, 1}, {6000, 5000, R, 8000, 1}, {L, 8000, R, B, 1}}},
      {12, 5000, 0, 7000, 15840, {{L, T, 5000, B, 1}, {7000, T, R, B, 1}}},
      {13, 5000, 5000, 7000, 15840, {{L, T, R, 5000, 1}, {L, 5000, 5000, B, 1}, {7000, 5000, R, B, 1}}},
      {14, 5000, 0, 7000, 5000, {{L, T, 5000, 5000, 1}, {7000, T, R, 5000, 1}, {L, 5000, R, B, 1}}},
      {15,
       5000,
       5000,
       7000,
       8000,
       {{L, T, R, 5000, 1}, {L, 5000, 5000, 8000, 1}, {7000, 5000, R, 8000, 1}, {L, 8000, R, B, 1}}},
  };
  for (const Case& c : cases) {
    HLOCAL f = PlaceFrame(1, c.l, c.t, c.r, c.b);
    EXPECT_EQ(FrameOverlapCode(L, T, R, B, *Rec<FrameRecord>(f)), c.code);
    EXPECT_EQ(Build(MakeDescription({{1440, 10800}})), c.pieces) << "case " << c.code;
    for (HLOCAL h = list; h; h = TfpOf(h)->next) {
      EXPECT_EQ(TfpOf(h)->initialBottom, TfpOf(h)->bottom);
      EXPECT_EQ(TfpOf(h)->initialTop, TfpOf(h)->top);
    }
    FreePlacedFrames();
  }
}

TEST_F(FlowRectChains, WhichFramesCut) {
  HLOCAL d = MakeDescription({{1440, 6000}, {6300, 10800}});
  // A frame exactly covering the first column removes it.
  PlaceFrame(1, 1440, 1440, 6000, 14400);
  // Frames of other pages, frames text does not wrap around, headers.
  PlaceFrame(2, 6300, 1440, 10800, 14400);
  PlaceFrame(1, 6300, 1440, 10800, 3000, 0);
  PlaceFrame(1, 6300, 1440, 10800, 3000, kFrameWrapAround | kFrameHeader);
  EXPECT_EQ(Build(d), (std::vector<Edges>{{6300, 1440, 10800, 14400, 2}}));
  EXPECT_EQ(ceiling, 14400);  // the covering frame holds the footnotes below it
  FreePlacedFrames();
  // No text beside: a narrow frame of full height takes the column; a
  // shorter one leaves the room above and below, none beside.
  PlaceFrame(1, 2000, 0, 3000, 15840, kFrameNoTextBeside);
  PlaceFrame(1, 7000, 5000, 8000, 8000, kFrameNoTextBeside);
  EXPECT_EQ(Build(MakeDescription({{1440, 6000}, {6300, 10800}})),
            (std::vector<Edges>{{6300, 1440, 10800, 5000, 2}, {6300, 8000, 10800, 14400, 2}}));
}

TEST_F(FlowRectChains, FrameAtTheTopLowersTheFootnoteCeilingAndPiecesAreFoundBelow) {
  PlaceFrame(1, 1000, 1000, 5000, 3000);
  PlaceFrame(1, 5000, 6000, 7000, 8000);
  std::vector<Edges> e = Build(MakeDescription({{1440, 10800}}));
  // Both frames cut the text area from above its foot.
  EXPECT_EQ(ceiling, 8000);
  // The first frame leaves the right of the column beside it; the second
  // cuts the piece below into four.
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[0], (Edges{5000, 1440, 10800, 3000, 1}));
  EXPECT_EQ(e[1], (Edges{1440, 3000, 10800, 6000, 1}));
  HLOCAL above = TfpOf(list)->next;
  HLOCAL left = FindFlowRectBelow(above, above);
  ASSERT_TRUE(left);
  EXPECT_EQ(TfpOf(left)->right, 5000);
  HLOCAL right = FindFlowRectBelow(above, left);
  ASSERT_TRUE(right);
  EXPECT_EQ(TfpOf(right)->left, 7000);
  EXPECT_EQ(FindFlowRectBelow(above, right), HLOCAL(0));
  // Text frames and headers have no footnote area.
  RecordHandle frameText = kNoRecord;
  DocumentText.CurrentStream = &frameText;
  HLOCAL frameList = 0, frameArea = 1;
  ASSERT_EQ(BuildFlowRects(&frameList, &frameArea, 1, descriptions.back(), 0, true, false, nullptr), 0);
  EXPECT_EQ(frameArea, HLOCAL(0));
  EXPECT_EQ(ChainEdges(frameList).size(), 1u);
  FreeFlowRects(&frameList);
  DocumentText.CurrentStream = &DocumentText.MainTextHead;
}

TEST_F(FlowRectChains, FreedRectangleFailsItsCheck) {
  Build(MakeDescription({{1440, 10800}}));
  HLOCAL h = list;
  TfpOf(h)->magic = 0;
  EXPECT_EXIT(CheckedTfp(h), ::testing::ExitedWithCode(1), "");
  TfpOf(h)->magic = kTfpMagic;
}

}  // namespace
