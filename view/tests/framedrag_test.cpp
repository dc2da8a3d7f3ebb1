// Frames picked, moved and resized with the mouse on the layout view:
// the frame under the point, a click that changes nothing, moves held to
// the page, the handles' edges, and the outlines drawn by inversion.
#include "view/framedrag.h"

#include "engine/framelists.h"
#include "engine/changes.h"
#include "engine/codes.h"
#include "engine/streams.h"
#include "engine/undolevels.h"
#include "engine/undoreplay.h"
#include "view/framepaint.h"
#include "view_page_fixture.h"
#include "record_states.h"

namespace {

class FrameDragTest : public ViewPageTest {
 protected:
  void SetUp() override {
    ViewPageTest::SetUp();
    ResetFrameDrag();
    ResetFrameSelection();
    ForceSelectedFrameCount(0);
    Layout({{1440, 10800}});
    Text({"Short."});
    ASSERT_GE(FormatToPage(1, false, false), 0);
    Zoom(image.dc, kZoomStandard);
  }
  void TearDown() override {
    while (Document.PageFrames) {
      HLOCAL h = Document.PageFrames;
      UnlinkPageFrame(h);
      FreeFrame(h);
    }
    ForceSelectedFrameCount(0);
    ResetFrameDrag();
    ViewPageTest::TearDown();
  }
  POINT At(int x, int y) { return PageToClient(x, y); }
  // Press at a, moves to b, release at b, the time after the press.
  int Drag(HLOCAL frame, POINT a, POINT b, DWORD after = 1000) {
    EXPECT_EQ(PickFrameAtPoint(image.dc, a, false), 1);
    EXPECT_EQ(FrameDrag.PickedFrame, frame);
    BeginFrameDrag(image.dc, a, 5000, false);
    TrackFrameDrag(image.dc, b, 5000 + after);
    return EndFrameDrag(image.dc, b, 5000 + after);
  }
  std::array<int, 4> Rect(HLOCAL h) {
    const FrameRecord& f = *Rec<FrameRecord>(h);
    return {f.left, f.top, f.right, f.bottom};
  }
  ScreenImage image{kClientWidth, kClientHeight};
};

TEST_F(FrameDragTest, PicksTheTopmostFrameUnderThePointAndCyclesBehindIt) {
  HLOCAL back = PlaceFrame(1, 3000, 3000, 6000, 6000, 0);
  HLOCAL front = PlaceFrame(1, 4500, 4500, 7500, 7500, 0);
  EXPECT_EQ(PickFrameAtPoint(image.dc, At(5000, 5000), false), 1);
  EXPECT_EQ(FrameDrag.PickedFrame, front);
  EXPECT_EQ(PickFrameAtPoint(image.dc, At(3500, 3500), false), 1);
  EXPECT_EQ(FrameDrag.PickedFrame, back);
  EXPECT_EQ(PickFrameAtPoint(image.dc, At(9000, 9000), false), 0);
  // With Ctrl over the selected front frame: the one behind it.
  SelectFrame(front);
  EXPECT_EQ(PickFrameAtPoint(image.dc, At(5000, 5000), true), 1);
  EXPECT_EQ(FrameDrag.PickedFrame, back);
  // A selected frame's handle just outside it still picks it.
  EXPECT_EQ(PickFrameAtPoint(image.dc, At(7500 + 45, 7500 + 45), false), 1);
  EXPECT_EQ(FrameDrag.PickedFrame, front);
}

TEST_F(FrameDragTest, AQuickShortPressIsAClickAndChangesNothing) {
  HLOCAL frame = PlaceFrame(1, 3000, 3000, 6000, 6000, 0);
  std::vector<DWORD> before = image.Pixels();
  POINT a = At(4000, 4000), b = At(4000 + 150, 4000);
  EXPECT_EQ(Drag(frame, a, b, 100), 0);
  EXPECT_EQ(Rect(frame), (std::array<int, 4>{3000, 3000, 6000, 6000}));
  EXPECT_TRUE(Rec<FrameRecord>(frame)->flags & kFrameSelected);
  EXPECT_FALSE(Rec<FrameRecord>(frame)->flags & kFrameDragged);
  // Handles were inverted on selection; outlines drawn and erased.
  DrawFrameHandles(image.dc, frame, true);
  EXPECT_EQ(image.Pixels(), before) << "every outline erased";
}

TEST_F(FrameDragTest, MovesAreHeldToThePageAndHandlesMoveTheirEdges) {
  HLOCAL frame = PlaceFrame(1, 3000, 3000, 6000, 6000, 0);
  EXPECT_EQ(Drag(frame, At(4000, 4000), At(5500, 4750)), 1);
  EXPECT_EQ(Rect(frame), (std::array<int, 4>{4500, 3750, 7500, 6750}));
  // Far beyond the left edge: the frame stops at 0.
  EXPECT_EQ(Drag(frame, At(5000, 5000), At(-3000, 5000)), 1);
  EXPECT_EQ(Rect(frame)[0], 0);
  EXPECT_EQ(Rect(frame)[2], 3000);
  // The bottom-right handle below the page: the bottom at the page's end.
  SelectFrame(frame);
  EXPECT_EQ(Drag(frame, At(3000, 6750), At(4500, 20000)), 1);
  EXPECT_EQ(Rect(frame), (std::array<int, 4>{0, 3750, 4500, 15840}));
  // An anchored frame is not resized at its top.
  Rec<FrameRecord>(frame)->flags |= kFrameFloating;
  FrameDrag.PickedFrame = frame;
  BeginFrameDrag(image.dc, At(2250, 3750), 5000, false);
  ASSERT_EQ(FrameDrag.DragHitCode, 4);
  TrackFrameDrag(image.dc, At(2250, 1000), 6000);
  EndFrameDrag(image.dc, At(2250, 1000), 6000);
  Rec<FrameRecord>(frame)->flags &= ~kFrameFloating;
  EXPECT_EQ(Rect(frame)[1], 3750);
}

TEST_F(FrameDragTest, AnAnchoredFrameMovedSidewaysStaysThereAndUndoTakesItBack) {
  HLOCAL frame = PlaceFrame(1, 3000, 3000, 5000, 4000, kFrameFloating);
  UnlinkPageFrame(frame);
  LinkFrame(frame, 1);
  Rec<FrameRecord>(frame)->floatingWidth = 2000;
  // Anchored in the text's one paragraph.
  std::string code = "\x03" "A";
  code += '\0';
  code.append(reinterpret_cast<const char*>(&frame), sizeof frame);
  Text({"Short." + code});
  UpdateSpecialCodeFlag(DocumentText.MainTextHead);
  auto compose = [] {
    TruncatePageTable(0);
    FormatToPage(kComposeToEnd, false, false);
    ASSERT_GE(FormatToPage(1, false, false), 1);
  };
  compose();
  ASSERT_TRUE(IsFrameAnchoredOnPage(frame));
  std::array<int, 4> placed = Rect(frame);
  SetUndoDepth(4);
  ForgetUndo();
  int y = (placed[1] + placed[3]) / 2;
  EXPECT_EQ(Drag(frame, At(placed[0] + 500, y), At(placed[0] + 1500, y)), 1);
  std::array<int, 4> moved = Rect(frame);
  EXPECT_NEAR(moved[0] - placed[0], 1000, 30);
  EXPECT_EQ(moved[1], placed[1]) << "only sideways";
  // The page composed again places it at its anchor where it was put.
  compose();
  EXPECT_EQ(Rect(frame), moved);
  // Undone: back at its old place, and so when composed again.
  ReplayUndo();
  compose();
  EXPECT_EQ(Rect(frame), placed);
  DiscardUndo(true);
  SetUndoDepth(0);
  UnlinkFloatingFrame(frame);
  FreeFrame(frame);
}

}  // namespace

namespace {

TEST_F(FrameDragTest, AFreedFrameIsNoLongerThePickedOne) {
  InstallViewHooks();
  HLOCAL frame = PlaceFrame(1, 3000, 3000, 6000, 6000, 0);
  ASSERT_EQ(PickFrameAtPoint(image.dc, At(4000, 4000), false), 1);
  UnlinkPageFrame(frame);
  FreeFrame(frame);
  EXPECT_EQ(FrameDrag.PickedFrame, 0);
  FreeFramePictureHook = nullptr;
  FrameHost = FrameHostHooks{};
}

}  // namespace
