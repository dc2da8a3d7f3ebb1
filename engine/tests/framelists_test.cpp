// Frame lists and selection: the selected count through every change, the
// stacking commands, grouping, and deleting selected frames.
#include "engine/framelists.h"

#include <string>
#include <vector>

#include "engine/document.h"
#include "engine/pageframes.h"
#include "engine/undolevels.h"
#include "engine/undoreplay.h"
#include "pageflow_fixture.h"

namespace {

class FrameLists : public ComposeTest {
 protected:
  void SetUp() override {
    ComposeTest::SetUp();
    ResetFrameSelection();
    PageFrame.SelectedFrameCount = 0;
  }
  void TearDown() override {
    while (Document.PageFrames) {
      HLOCAL h = Document.PageFrames;
      UnlinkPageFrame(h);
      FreeFrame(h);
    }
    if (Document.LayoutList) {
      HLOCAL* chain = &Rec<PageLayout>(Document.LayoutList)->frames;
      while (*chain) *chain = FreeFrame(*chain);
    }
    FlowRects.CurrentPageLayout = 0;
    PageFrame.SelectedFrameCount = 0;
    ComposeTest::TearDown();
  }
  // Frames a, b, c... on page 1 (back to front), one frame on page 2.
  std::vector<HLOCAL> Frames(int n) {
    std::vector<HLOCAL> out;
    for (int i = 0; i < n; ++i) out.push_back(PlaceFrame(1, short(1000 + i * 100), 1000, 3000, 3000, 0));
    return out;
  }
  std::string Order(const std::vector<HLOCAL>& named) {
    std::string s;
    for (HLOCAL h = Document.PageFrames; h; h = Rec<FrameRecord>(h)->next)
      for (std::size_t i = 0; i < named.size(); ++i)
        if (named[i] == h) s += char('a' + i);
    return s;
  }
  // m member, f first, l last, - none.
  std::string Groups(const std::vector<HLOCAL>& named) {
    std::string s;
    for (HLOCAL h = Document.PageFrames; h; h = Rec<FrameRecord>(h)->next) {
      DWORD f = Rec<FrameRecord>(h)->flags;
      s += f & kFrameGroupFirst ? 'f' : f & kFrameGroupLast ? 'l' : f & kFrameGroupMember ? 'm' : '-';
    }
    (void)named;
    return s;
  }
  static void Group(const std::vector<HLOCAL>& run) {
    for (HLOCAL h : run) Rec<FrameRecord>(h)->flags |= kFrameGroupMember;
    Rec<FrameRecord>(run.front())->flags |= kFrameGroupFirst;
    Rec<FrameRecord>(run.back())->flags |= kFrameGroupLast;
  }
};

TEST_F(FrameLists, TheSelectedCountFollowsRealChangesOnly) {
  std::vector<HLOCAL> f = Frames(2);
  SelectFrame(f[0]);
  SelectFrame(f[0]);
  EXPECT_EQ(PageFrame.SelectedFrameCount, 1);
  SelectFrame(f[1]);
  EXPECT_EQ(PageFrame.SelectedFrameCount, 2);
  DeselectFrame(f[0]);
  DeselectFrame(f[0]);
  EXPECT_EQ(PageFrame.SelectedFrameCount, 1);
  DeselectFrame(f[1]);
  DeselectFrame(f[1]);
  EXPECT_EQ(PageFrame.SelectedFrameCount, 0) << "never below 0, never into bit 15";
  // A header frame is selected alone and marks bit 15.
  Layout({{1440, 10800}});
  HLOCAL header = PlaceFrame(0, 1440, 500, 10800, 1000, kFrameHeader | kFrameText);
  UnlinkPageFrame(header);
  Rec<PageLayout>(Document.LayoutList)->frames = header;
  SelectFrame(header);
  EXPECT_EQ(PageFrame.SelectedFrameCount, kHeaderFooterSelected | 1);
  WORD page = 0;
  HLOCAL layout = 0;
  EXPECT_EQ(CountSelectedFrames(&page, &layout), 0);
  EXPECT_EQ(DeselectHeaderFooterFrame(), 1);
  EXPECT_EQ(PageFrame.SelectedFrameCount, 0);
  SelectFrame(f[0]);
  SelectFrame(f[1]);
  ClearFrameSelection();
  EXPECT_EQ(PageFrame.SelectedFrameCount, 0);
  EXPECT_FALSE(Rec<FrameRecord>(f[0])->flags & kFrameSelected);
  SelectFrame(f[0]);
  EXPECT_EQ(PageFrame.SelectedFrameCount, 1);
}

TEST_F(FrameLists, BringToFrontAndSendToBackTestOnlyTheEndTheyMoveTo) {
  struct Case {
    int pick;
    bool front;
    int result;
    const char* order;
  };
  const Case cases[] = {
      {2, true, 0, "abc"}, {0, false, 0, "abc"}, {0, true, 1, "bca"}, {2, false, 1, "cab"},
      {1, true, 1, "acb"}, {1, false, 1, "bac"}, {3, true, 0, "abcd"}, {3, false, 0, "abcd"},
  };
  for (const Case& c : cases) {
    std::vector<HLOCAL> f = Frames(3);
    if (c.pick == 3) {
      // The only frame of page 2.
      f.push_back(PlaceFrame(2, 1000, 1000, 2000, 2000, 0));
    }
    SelectFrame(f[c.pick]);
    EXPECT_EQ(c.front ? CmdBringToFront() : CmdSendToBack(), c.result) << c.pick << c.front;
    EXPECT_EQ(Order(f), c.order) << c.pick << c.front;
    ClearFrameSelection();
    TearDown();
    SetUp();
  }
}

TEST_F(FrameLists, GroupingUngroupsOneGroupAndRepairsTheGroupsFramesLeave) {
  std::vector<HLOCAL> f = Frames(5);
  Group({f[0], f[1], f[2]});
  // Exactly one group selected: ungrouped, nothing moves.
  for (int i = 0; i < 3; ++i) SelectFrame(f[i]);
  EXPECT_EQ(CmdGroupFrames(), 1);
  EXPECT_EQ(Groups(f), "-----");
  EXPECT_EQ(Order(f), "abcde");
  ClearFrameSelection();
  // b out of the group a b c, with e: a new group at e's place.
  Group({f[0], f[1], f[2]});
  SelectFrame(f[1]);
  SelectFrame(f[4]);
  EXPECT_EQ(CmdGroupFrames(), 1);
  EXPECT_EQ(Order(f), "acdbe");
  EXPECT_EQ(Groups(f), "fl-fl");
  ClearFrameSelection();
  // c out of a c: the group of one left is no group.
  SelectFrame(f[2]);
  SelectFrame(f[3]);
  EXPECT_EQ(CmdGroupFrames(), 1);
  EXPECT_EQ(Order(f), "acdbe");
  EXPECT_EQ(Groups(f), "-flfl") << "c joins d; a alone; b e untouched";
  EXPECT_TRUE(AreFramesGrouped(f[2], f[3], Document.PageFrames));
  EXPECT_FALSE(AreFramesGrouped(f[3], f[1], Document.PageFrames));
}

TEST_F(FrameLists, DeletingSelectedFramesFreesThemAndKeepsTheListsWhole) {
  std::vector<HLOCAL> f = Frames(4);
  Group({f[1], f[2], f[3]});
  Layout({{1440, 10800}});
  FlowRects.CurrentPageLayout = Document.LayoutList;
  HLOCAL repeating = PlaceFrame(0, 1440, 500, 10800, 1000, kFrameRepeating);
  UnlinkPageFrame(repeating);
  LinkLayoutFrame(repeating, 1);
  SelectFrame(f[0]);
  SelectFrame(f[2]);
  SelectFrame(repeating);
  EXPECT_EQ(DeleteSelectedFrames(), 1);
  EXPECT_EQ(PageFrame.SelectedFrameCount, 0);
  EXPECT_EQ(Order(f), "bd");
  EXPECT_EQ(Groups(f), "fl");
  EXPECT_EQ(Rec<PageLayout>(Document.LayoutList)->frames, 0);
  EXPECT_EQ(DocumentText.DocumentModified, 1);
  // Nothing selected: nothing to delete.
  EXPECT_EQ(DeleteSelectedFrames(), 0);
}

}  // namespace

namespace {

TEST_F(FrameLists, GoToFrameCyclesFrontToBackThenTheRepeatingFramesAndTakesWholeGroups) {
  Layout({{1440, 10800}});
  FlowRects.CurrentPageLayout = Document.LayoutList;
  Shown.ShownPage = 1;
  std::vector<HLOCAL> f = Frames(2);  // a behind, b in front
  HLOCAL repeating = PlaceFrame(0, 1440, 500, 10800, 1000, kFrameRepeating);
  UnlinkPageFrame(repeating);
  LinkLayoutFrame(repeating, 1);
  std::vector<HLOCAL> seen;
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(SelectNextFrame(), 1);
    EXPECT_EQ(PageFrame.SelectedFrameCount, 1);
    seen.push_back(FindSelectedFrame(nullptr));
  }
  EXPECT_EQ(seen, (std::vector<HLOCAL>{f[1], f[0], repeating, f[1]}));
  ClearFrameSelection();
  // Reaching the last of a three-frame group selects it back to its first.
  std::vector<HLOCAL> g = {f[0], f[1], PlaceFrame(1, 5000, 5000, 6000, 6000, 0)};
  Group(g);
  ASSERT_EQ(SelectNextFrame(), 1);
  EXPECT_EQ(PageFrame.SelectedFrameCount, 3);
  for (HLOCAL h : g) EXPECT_TRUE(Rec<FrameRecord>(h)->flags & kFrameSelected);
  Shown.ShownPage = 0;
}

}  // namespace

#include "engine/anchoring.h"
#include "engine/changes.h"
#include "engine/codes.h"

namespace {

// An anchored frame linked at the head of the anchored frames, its code
// put into the main text's first paragraph at offset at.
HLOCAL AnchoredFrame(WORD at) {
  HLOCAL h = PlaceFrame(1, 2000, 2000, 4000, 4000, kFrameFloating);
  UnlinkPageFrame(h);
  LinkFrame(h, 1);
  BYTE code[5] = {kFieldCode, 'A', 0, BYTE(h & 0xFF), BYTE(h >> 8)};
  InsertText(DocumentText.MainTextHead, at, code, 5, kKindFrameAnchor, false, false, false);
  UpdateSpecialCodeFlag(DocumentText.MainTextHead);
  return h;
}

TEST_F(FrameLists, DeletingAnAnchoredFrameTakesItsCodeAndKeepsEveryCaretOnItsCharacter) {
  Text({"abcdefgh", "second"});
  RecordHandle first = DocumentText.MainTextHead;
  HLOCAL frame = AnchoredFrame(2);
  ASSERT_EQ(TextOf(first).size(), 13u);
  // The caret and a selection after the code; the frame's selection keeps
  // the caret the text had (at "g").
  Selection.CaretParagraph = first;
  Selection.CaretOffset = 11;
  Selection.SelectionStart = {first, 8};
  Selection.SelectionEnd = Selection.SelectionMovingEnd = {first, 12};
  SelectFrame(frame);
  ASSERT_EQ(FrameSelection.SavedCaret.offset, 11);
  RecordHandle p = kNoRecord;
  WORD at = 0;
  ASSERT_TRUE(FindAnchorCode(frame, &p, &at));
  EXPECT_EQ(p, first);
  EXPECT_EQ(at, 2);
  EXPECT_EQ(DeleteSelectedFrames(), 1);
  EXPECT_EQ(Document.AnchoredFrames, 0);
  EXPECT_EQ(PageFrame.SelectedFrameCount, 0);
  EXPECT_EQ(TextOf(first), "abcdefgh");
  // The caret the frame selection kept comes back on "g", not five bytes
  // beyond it.
  EXPECT_EQ(Selection.CaretParagraph, first);
  EXPECT_EQ(Selection.CaretOffset, 6);
}

TEST_F(FrameLists, DeletedFramesOfEveryListComeBackWithUndoAndGoAgainWithRedo) {
  EditSettings.UndoDepth = 4;
  Undo = UndoState{};
  Text({"abcdefgh", "second"});
  RecordHandle first = DocumentText.MainTextHead;
  HLOCAL anchored = AnchoredFrame(2);
  std::vector<HLOCAL> f = Frames(3);
  Layout({{1440, 10800}});
  FlowRects.CurrentPageLayout = Document.LayoutList;
  HLOCAL repeating = PlaceFrame(0, 1440, 500, 10800, 1000, kFrameRepeating);
  UnlinkPageFrame(repeating);
  LinkLayoutFrame(repeating, 1);
  for (HLOCAL h : {anchored, f[1], repeating}) SelectFrame(h);
  ASSERT_EQ(DeleteSelectedFrames(), 1);
  EXPECT_EQ(Order(f), "ac");
  EXPECT_EQ(Document.AnchoredFrames, 0);
  EXPECT_EQ(Rec<PageLayout>(Document.LayoutList)->frames, 0);
  EXPECT_EQ(TextOf(first), "abcdefgh");
  // Kept by the undo level, not freed: each comes back to its own list
  // and place, the anchor code with it.
  ReplayUndo();
  EXPECT_EQ(Order(f), "abc");
  EXPECT_EQ(Document.AnchoredFrames, anchored);
  EXPECT_EQ(Rec<PageLayout>(Document.LayoutList)->frames, repeating);
  RecordHandle p = kNoRecord;
  WORD at = 0;
  ASSERT_TRUE(FindAnchorCode(anchored, &p, &at));
  EXPECT_EQ(p, first);
  EXPECT_EQ(at, 2);
  EXPECT_EQ(PageFrame.SelectedFrameCount, 0);
  // Again: deleted again, the code too; the level owns them and frees
  // them with itself.
  ReplayUndo();
  EXPECT_EQ(Order(f), "ac");
  EXPECT_EQ(Document.AnchoredFrames, 0);
  EXPECT_EQ(Rec<PageLayout>(Document.LayoutList)->frames, 0);
  EXPECT_EQ(TextOf(first), "abcdefgh");
  DiscardUndo(true);
  EditSettings.UndoDepth = 0;
}

TEST_F(FrameLists, AnAnchoredFrameWhoseCodeIsLostStillLeavesItsList) {
  Text({"plain"});
  HLOCAL frame = PlaceFrame(1, 2000, 2000, 4000, 4000, kFrameFloating);
  UnlinkPageFrame(frame);
  LinkFrame(frame, 1);
  ASSERT_EQ(Document.AnchoredFrames, frame);
  RecordHandle p = kNoRecord;
  WORD at = 0;
  EXPECT_FALSE(FindAnchorCode(frame, &p, &at));
  EXPECT_EQ(DetachAnchoredFrame(frame, false), 1);
  EXPECT_EQ(Document.AnchoredFrames, 0) << "no frame left on a list nothing shows";
  EXPECT_EQ(TextOf(DocumentText.MainTextHead), "plain");
  FreeFrame(frame);
  // A code naming another frame is not this frame's anchor.
  HLOCAL other = AnchoredFrame(0);
  HLOCAL stranger = PlaceFrame(1, 0, 0, 10, 10, kFrameFloating);
  UnlinkPageFrame(stranger);
  EXPECT_FALSE(FindAnchorCode(stranger, &p, &at));
  EXPECT_EQ(DetachAnchoredFrame(stranger, false), 0);
  EXPECT_EQ(Document.AnchoredFrames, other);
  FreeFrame(stranger);
  EXPECT_EQ(DetachAnchoredFrame(other, false), 1);
  EXPECT_EQ(TextOf(DocumentText.MainTextHead), "plain");
  FreeFrame(other);
}

}  // namespace

#include "engine/linerec.h"
#include "engine/paginate.h"
#include "engine/tfp.h"

namespace {

TEST_F(FrameLists, AFrameAnchorsToTheParagraphAboveItAndLeavesItAgain) {
  Layout({{1440, 10800}});
  Text({"first", "second", "third"});
  ASSERT_GE(FormatToPage(1, false, false), 0);
  std::vector<int> tops;
  std::vector<RecordHandle> paragraphs;
  HLOCAL rect = FlowRects.PageTfpList;
  ASSERT_NE(rect, 0);
  for (RecordHandle l = TfpOf(rect)->firstLine; l != kNoRecord;) {
    const LineRecord* line = LockLine(l);
    tops.push_back(line->top);
    paragraphs.push_back(line->paragraph);
    RecordHandle next = line->next;
    UnlockLine(l, false);
    if (l == TfpOf(rect)->lastLine) break;
    l = next;
  }
  ASSERT_GE(tops.size(), 3u);
  // Its top below the second line's: anchored at the end of "second".
  HLOCAL frame = PlaceFrame(1, 3000, short(tops[1] + 10), 5000, short(tops[1] + 1000), 0);
  EXPECT_EQ(ChangeFrameAnchoring(frame, true, false), 2);
  EXPECT_EQ(Document.AnchoredFrames, frame);
  EXPECT_EQ(Document.PageFrames, 0);
  EXPECT_TRUE(Rec<FrameRecord>(frame)->flags & kFrameFloating);
  RecordHandle p = kNoRecord;
  WORD at = 0;
  ASSERT_TRUE(FindAnchorCode(frame, &p, &at));
  EXPECT_EQ(p, paragraphs[1]);
  EXPECT_EQ(at, 6);
  EXPECT_EQ(Rec<FrameRecord>(frame)->floatingOffset, 3000 - TfpOf(rect)->left);
  EXPECT_EQ(Rec<FrameRecord>(frame)->floatingWidth, 2000);
  EXPECT_EQ(GetFloatingFramePage(frame), 1);
  // Anchoring again changes nothing.
  EXPECT_EQ(ChangeFrameAnchoring(frame, true, false), 0);
  // Off: back on its page, in front, the code gone from the text.
  EXPECT_EQ(ChangeFrameAnchoring(frame, false, false), 2);
  EXPECT_EQ(Document.AnchoredFrames, 0);
  EXPECT_EQ(Document.PageFrames, frame);
  EXPECT_EQ(Rec<FrameRecord>(frame)->page, 1);
  EXPECT_FALSE(Rec<FrameRecord>(frame)->flags & kFrameFloating);
  EXPECT_EQ(TextOf(paragraphs[1]), "second");
  // Above every line of the page: the page's first paragraph takes it.
  Rec<FrameRecord>(frame)->top = 0;
  Rec<FrameRecord>(frame)->bottom = 500;
  EXPECT_EQ(ChangeFrameAnchoring(frame, true, false), 2);
  ASSERT_TRUE(FindAnchorCode(frame, &p, &at));
  EXPECT_EQ(p, paragraphs[0]);
  EXPECT_EQ(at, 5);
  EXPECT_EQ(ChangeFrameAnchoring(frame, false, false), 2);
}

}  // namespace

namespace {

TEST_F(FrameLists, AParagraphThatCannotTakeTheCodeLeavesTheFrameWhereItWas) {
  Text({std::string(0xFF7E, 'x')});
  HLOCAL frame = PlaceFrame(1, 3000, 3000, 5000, 5000, 0);
  EXPECT_EQ(ChangeFrameAnchoring(frame, true, false), 0);
  EXPECT_EQ(Document.PageFrames, frame);
  EXPECT_EQ(Document.AnchoredFrames, 0);
  EXPECT_FALSE(Rec<FrameRecord>(frame)->flags & kFrameFloating);
  RecordHandle p = kNoRecord;
  WORD at = 0;
  EXPECT_FALSE(FindAnchorCode(frame, &p, &at));
}

}  // namespace

namespace {

TEST_F(FrameLists, TextDeletedWithASelectedAnchoredFrameTakesItOutOfTheSelection) {
  Text({"abcdefgh"});
  HLOCAL frame = AnchoredFrame(3);
  SelectFrame(frame);
  ASSERT_EQ(PageFrame.SelectedFrameCount, 1);
  RecordedReports.Answer = true;
  ASSERT_TRUE(DeleteRange(DocumentText.MainTextHead, 1, DocumentText.MainTextHead, 10));
  EXPECT_EQ(Document.AnchoredFrames, 0);
  EXPECT_EQ(PageFrame.SelectedFrameCount, 0) << "no count of a frame that is gone";
  EXPECT_EQ(FindSelectedFrame(nullptr), 0);
  EXPECT_EQ(TextOf(DocumentText.MainTextHead), "afgh");
}

}  // namespace
