// Frames in the real program where selection, groups and undo meet: the
// caret given back when a Shift+click lets the last frame go, a header
// being edited let go by Add a Frame, and a deleted group member put back
// by Undo into the group it was in.
#include <array>
#include <ostream>
#include <vector>

#include "engine/document.h"
#include "engine/framelists.h"
#include "engine/pageframes.h"
#include "engine/paginate.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "frames_fixture.h"
#include "record_states.h"
#include "shell/gotocmd.h"
#include "view/viewstate.h"

namespace {

constexpr DWORD kGroupBits = kFrameGroupMember | kFrameGroupFirst | kFrameGroupLast;

class FrameFaults : public ProgramFrames {
 protected:
  // Go To, Next Frame, as the dialog hands it on at OK.
  LONG GoToNextFrame() {
    PushArgInt(std::int16_t(kGoToNextItem));
    PushArgInt(std::int16_t(::Shown.ShownPage));
    PushArgInt(std::int16_t(kGoToFrame + 1));
    LONG r = RunCommandHandler(Startup.Instance, Frame.Window, kCmdGoTo, 0, 1);
    Pump();
    return r;
  }
  static DWORD GroupBits(HLOCAL h) { return Rec<FrameRecord>(h)->flags & kGroupBits; }
  static TextPosition CaretNow() { return {Selection.CaretParagraph, Selection.CaretOffset}; }
};

TEST_F(FrameFaults, AShiftClickThatLetsTheLastFrameGoGivesTheMainTextItsCaretBack) {
  StartWithText();
  Tap(VK_HOME);
  Pump();
  const TextPosition start = CaretNow();
  ASSERT_EQ(start.offset, 0);
  HLOCAL frame = AddFrameAt(3000, 3000, 7000, 5000);
  ASSERT_NE(frame, 0);
  ASSERT_EQ(PageFrame.SelectedFrameCount, 1);
  EXPECT_FALSE(View.CaretShown) << "the handles stand for the caret";
  // Shift+click on the one selected frame lets it go: the caret is the
  // main text's again, where it was, and shows.
  ShiftClick(5000, 4000);
  ASSERT_EQ(PageFrame.SelectedFrameCount, 0);
  EXPECT_EQ(FrameSelection.SavedCaret.paragraph, kNoRecord) << "given back, not kept";
  EXPECT_EQ(DocumentText.CurrentStream, MainTextStreamAddress());
  EXPECT_EQ(CaretNow().paragraph, start.paragraph);
  EXPECT_EQ(CaretNow().offset, start.offset);
  EXPECT_TRUE(View.CaretShown);
  EXPECT_FALSE(View.KeyboardFrameSelection);
  // The caret moves on; the frame selected again and deleted gives back
  // the caret of this time, not the one of before.
  Tap(VK_END);
  Pump();
  const TextPosition end = CaretNow();
  ASSERT_GT(end.offset, start.offset);
  Click(6500, 4600);
  ASSERT_TRUE(Rec<FrameRecord>(frame)->flags & kFrameSelected);
  Tap(VK_DELETE);
  Pump();
  EXPECT_EQ(Document.PageFrames, 0);
  EXPECT_EQ(CaretNow().paragraph, end.paragraph);
  EXPECT_EQ(CaretNow().offset, end.offset);
  // A frame still selected when the document is closed: the next
  // document keeps neither its caret nor the keys' work on frames.
  ASSERT_NE(AddFrameAt(3000, 3000, 7000, 5000), 0);
  ASSERT_NE(FrameSelection.SavedCaret.paragraph, kNoRecord);
  ASSERT_TRUE(View.KeyboardFrameSelection);
  PushArgString("");
  PushArgInt(0);
  DefaultBox.MessageAnswer = kIdNo;
  ASSERT_EQ(RunCommandHandler(Startup.Instance, Frame.Window, kCmdNew, 0, 1), 1);
  Pump();
  ASSERT_EQ(Document.PageFrames, 0);
  EXPECT_EQ(FrameSelection.SavedCaret.paragraph, kNoRecord);
  EXPECT_FALSE(View.KeyboardFrameSelection);
  EXPECT_EQ(DefaultBox.MessageCount, 0) << DefaultBox.LastMessage.text;
}

TEST_F(FrameFaults, AddAFrameWhileAHeaderIsEditedLetsTheHeaderGo) {
  StartWithText();
  HLOCAL header = 0;
  for (HLOCAL h = Rec<PageLayout>(FlowRects.CurrentPageLayout)->frames; h; h = Rec<FrameRecord>(h)->next)
    if (Rec<FrameRecord>(h)->flags & kFrameHeader) header = h;
  ASSERT_NE(header, 0);
  // The header given a line of text, and the page laid out again.
  RecordHandle line = MakeParagraph("Running head");
  LockParagraph(line)->style = DefaultStyle();
  UnlockParagraph(line, true);
  Rec<FrameRecord>(header)->text = line;
  MarkPageStale(1);
  FormatToPage(1, false, true);
  InvalidateRect(view, nullptr, TRUE);
  Pump();
  const TextPosition main = CaretNow();
  // A click in the top margin edits the header.
  Click(3000, 700);
  ASSERT_EQ(PageFrame.SelectedFrameCount, kHeaderFooterSelected);
  ASSERT_EQ(DocumentText.CurrentStream, &Rec<FrameRecord>(header)->text);
  // Add a Frame: the header is let go and the main text has its caret.
  ASSERT_EQ(Command(kCmdAddFrame), 1);
  ASSERT_TRUE(::Shown.ViewMode & kViewModeFramePlacement);
  EXPECT_FALSE(Rec<FrameRecord>(header)->flags & (kFrameSelected | kFrameTextEdited));
  EXPECT_EQ(PageFrame.SelectedFrameCount, 0);
  EXPECT_EQ(DocumentText.CurrentStream, MainTextStreamAddress());
  EXPECT_EQ(CaretNow().paragraph, main.paragraph);
  EXPECT_EQ(CaretNow().offset, main.offset);
  // The frame drawn is the one selection.
  DragOnPage(6000, 4000, 9000, 6000);
  HLOCAL frame = FindSelectedFrame(nullptr);
  ASSERT_NE(frame, 0);
  EXPECT_NEAR(Rect(frame)[0], 6000, 30);
  EXPECT_EQ(PageFrame.SelectedFrameCount, 1);
  EXPECT_FALSE(Rec<FrameRecord>(header)->flags & kFrameSelected);
  EXPECT_EQ(DefaultBox.MessageCount, 0) << DefaultBox.LastMessage.text;
}

// Frames a, b (, c) made one group and, in front of them, a frame of its
// own; some of the group deleted and the deletion undone.
struct GroupCase {
  const char* what;
  int members;
  // Deleted by a click on the group (all of it), else by Go To Frame
  // steps: from the front frame on, each selects the next frame behind
  // it and the group back to its first frame.
  int goToSteps;
  int deleted;  // the first frames of the group
  bool groupAfter;
};

void PrintTo(const GroupCase& c, std::ostream* out) { *out << c.what; }

class FrameGroupUndo : public FrameFaults, public testing::WithParamInterface<GroupCase> {};

TEST_P(FrameGroupUndo, PutsADeletedFrameBackIntoTheGroupItWasIn) {
  const GroupCase& c = GetParam();
  StartWithText();
  std::vector<HLOCAL> group;
  for (int i = 0; i < c.members; ++i) group.push_back(AddFrameAt(1500 + 2200 * i, 3000, 3300 + 2200 * i, 4500));
  HLOCAL alone = AddFrameAt(2000, 6000, 5000, 8000);
  ASSERT_NE(alone, 0);
  Click(1800, 1800);
  for (HLOCAL h : group) ShiftClick((Rect(h)[0] + Rect(h)[2]) / 2, 3800);
  ASSERT_EQ(PageFrame.SelectedFrameCount, c.members);
  ASSERT_EQ(Command(kCmdGroupFrames), 1);
  std::vector<DWORD> bits;
  for (HLOCAL h : group) bits.push_back(GroupBits(h));
  ASSERT_EQ(bits.front(), kFrameGroupMember | kFrameGroupFirst);
  ASSERT_EQ(bits.back(), kFrameGroupMember | kFrameGroupLast);
  Click(1800, 1800);
  if (c.goToSteps == 0) {
    Click(2400, 3800);
  } else {
    ASSERT_EQ(GoToNextFrame(), 1);
    for (int i = 1; i < c.goToSteps; ++i) ASSERT_EQ(Command(kCmdGoToNext), 1);
  }
  for (int i = 0; i < c.members; ++i)
    ASSERT_EQ(bool(Rec<FrameRecord>(group[i])->flags & kFrameSelected), i < c.deleted) << i;
  Tap(VK_DELETE);
  Pump();
  ASSERT_EQ(PageFrameOrder().size(), std::size_t(c.members - c.deleted + 1));
  AltBackspace();
  std::vector<HLOCAL> back = group;
  back.push_back(alone);
  ASSERT_EQ(PageFrameOrder(), back) << "each in its place";
  for (int i = 0; i < c.members; ++i) EXPECT_EQ(GroupBits(group[i]), c.groupAfter ? bits[i] : 0u) << i;
  EXPECT_EQ(GroupBits(alone), 0u);
  // A press on the first frame's top-left corner: a group moves as a
  // whole; a frame of no group is resized by it.
  Click(1800, 1800);
  Click(2400, 3800);
  std::array<int, 4> first = Rect(group[0]), second = Rect(group[1]);
  DragOnPage(first[0], first[1], first[0] + 720, first[1] + 360);
  EXPECT_NEAR(Rect(group[0])[2] - first[2], c.groupAfter ? 720 : 0, 60) << "its right edge";
  EXPECT_EQ(Rect(group[1]) != second, c.groupAfter) << "the second frame";
  EXPECT_EQ(DefaultBox.MessageCount, 0) << DefaultBox.LastMessage.text;
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameGroupUndo,
                         testing::Values(GroupCase{"a group of two deleted", 2, 0, 2, true},
                                         GroupCase{"a group of three deleted", 3, 0, 3, true},
                                         GroupCase{"the first of three deleted", 3, 4, 1, true},
                                         GroupCase{"the first of two deleted: no group is left", 2, 3, 1, false}));

}  // namespace
