// New frames: the frame defaults read from their profile text and a frame
// made from a rectangle on a composed page.
#include "engine/framecreate.h"

#include "engine/document.h"
#include "engine/framelists.h"
#include "engine/pageframes.h"
#include "pageflow_fixture.h"

namespace {

class NewFrames : public ComposeTest {
 protected:
  void SetUp() override {
    ComposeTest::SetUp();
    ResetFrameDefaults();
    ResetFrameSelection();
    PageFrame.SelectedFrameCount = 0;
  }
  void TearDown() override {
    while (Document.PageFrames) {
      HLOCAL h = Document.PageFrames;
      UnlinkPageFrame(h);
      FreeFrame(h);
    }
    PageFrame.SelectedFrameCount = 0;
    ResetFrameDefaults();
    ComposeTest::TearDown();
  }
};

TEST_F(NewFrames, DefaultsHoldEachValueToItsRangeAndMaskTheFlags) {
  ASSERT_TRUE(ParseFrameDefaults(" 1 3 2 2 255 16777215 545785888 100 200 300 400"));
  EXPECT_EQ(FrameDefaults.borderStyle, 3);
  EXPECT_EQ(FrameDefaults.borderPosition, 2);
  EXPECT_EQ(FrameDefaults.unit, 2);
  // 0x20880820: picture, anchored, header and selected bits dropped.
  EXPECT_EQ(FrameDefaults.flags, 0x00000000u | (0x20880820u & kFrameDefaultFlags));
  EXPECT_EQ(FrameDefaults.topMargin, 300);
  ASSERT_TRUE(ParseFrameDefaults(" 1 13 6 5 0 0 65664 40000 -1 144 144"));
  EXPECT_EQ(FrameDefaults.borderStyle, 1) << "style beyond 12";
  EXPECT_EQ(FrameDefaults.borderPosition, 1);
  EXPECT_EQ(FrameDefaults.unit, 1);
  EXPECT_EQ(FrameDefaults.leftMargin, 144) << "beyond 31680";
  EXPECT_EQ(FrameDefaults.bottomMargin, 144);
  FrameDefaultsState before = FrameDefaults;
  EXPECT_FALSE(ParseFrameDefaults(" 1 2 3"));
  EXPECT_EQ(FrameDefaults.flags, before.flags);
}

TEST_F(NewFrames, AFrameFromReversedCornersIsNormalisedHeldToThePageAndSelected) {
  Layout({{1440, 10800}});
  std::vector<std::string> paragraphs(8, std::string(300, 'x'));
  for (auto& p : paragraphs)
    for (std::size_t i = 5; i < p.size(); i += 6) p[i] = ' ';
  Text(paragraphs);
  ASSERT_GE(FormatToPage(1, false, false), 0);
  auto before = ChainEdges(FlowRects.PageTfpList);
  // Right-to-left and bottom-to-top, y up, the right edge off the page.
  ASSERT_EQ(CreateFrameFromRect(20000, -5000, 3000, -2000), 1);
  HLOCAL frame = Document.PageFrames;
  ASSERT_NE(frame, 0);
  const FrameRecord& f = *Rec<FrameRecord>(frame);
  EXPECT_EQ(f.left, 3000);
  EXPECT_EQ(f.top, 2000);
  EXPECT_EQ(f.right, 12240) << "held to the page";
  EXPECT_EQ(f.bottom, 5000);
  EXPECT_EQ(f.page, 1);
  EXPECT_TRUE(f.flags & kFrameText);
  EXPECT_TRUE(f.flags & kFrameSelected);
  EXPECT_EQ(PageFrame.SelectedFrameCount, 1);
  const PageDescription& d = *Rec<PageDescription>(f.description);
  EXPECT_EQ(d.height, 5000) << "the frame's bottom";
  EXPECT_EQ(d.topMargin, 2000 + 144);
  EXPECT_EQ(NearPtrAs<ColumnEntry>(d.columns)[0].left, 3000 + 144);
  // The frame wraps: the page's text now flows around it.
  EXPECT_NE(ChainEdges(FlowRects.PageTfpList), before);
  // Margins wider than a thin frame are left out; it goes in front.
  ASSERT_EQ(CreateFrameFromRect(1000, -1000, 1200, -8000), 1);
  HLOCAL thin = Rec<FrameRecord>(frame)->next;
  ASSERT_NE(thin, 0);
  const PageDescription& t = *Rec<PageDescription>(Rec<FrameRecord>(thin)->description);
  EXPECT_EQ(t.leftMargin, 0);
  EXPECT_EQ(t.rightMargin, 0);
  EXPECT_EQ(t.topMargin, 1000 + 144) << "the height holds the margins";
  EXPECT_EQ(PageFrame.SelectedFrameCount, 2);
}

}  // namespace
