// What the program's screen shows, read back from the headless screen as a
// host screen presents it: a selection dragged over two lines, held
// Shift+Right and Shift+End in the caret's off blink show their highlight;
// the rubber band of Add a Frame and the outline of a dragged frame follow
// the pointer; scrolling under the styles box leaves the box whole and the
// text as a fresh paint shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/linefmt.h"
#include "engine/linerec.h"
#include "engine/linerec_frames.h"
#include "engine/pageflow.h"
#include "engine/selection.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "frames_fixture.h"
#include "platform/user.h"
#include "testsupport/window_pixels.h"
#include "view/select.h"

namespace {


using testsupport::ClientPixels;
using testsupport::ShownClientPixels;

class ShownScreen : public ProgramFrames {
 protected:
  void SetUp() override {
    ProgramFrames::SetUp();
    HeadlessKeepShownImages(TRUE);
  }
  void TearDown() override {
    SetCaretBlinking(FALSE);
    ProgramFrames::TearDown();
    HeadlessKeepShownImages(FALSE);
  }
  // A new document with paragraphs typed on the keyboard.
  void StartWithLines(int lines) {
    ASSERT_TRUE(Start(""));
    Pump();
    TypeLines(lines);
    view = PaneWindow(kChildLayoutView);
    ASSERT_TRUE(view);
    pointerTick = GetTickCount() + 10000;
  }
  // A page point (twips, y down) at an offset of the n-th line of the page.
  POINT LinePoint(int n, WORD offsetInLine) {
    HLOCAL rect = 0;
    RecordHandle h = FirstPlacedLine(&rect);
    for (int i = 0; i < n && h != kNoRecord; ++i) h = NextLineAcrossFrames(h, &rect);
    const LineRecord* l = LockLine(h);
    POINT p{TfpOf(rect)->left + OffsetXInLine(l, WORD(l->start + offsetInLine)), l->top + l->height / 2};
    UnlockLine(h, false);
    return p;
  }
  void TypeLines(int lines) {
    for (int i = 0; i < lines; ++i) {
      InputText("the quick brown fox jumps over the lazy dog again\n");
      Pump();
    }
  }
  std::vector<std::uint32_t> Shown() {
    Pump();
    return ShownClientPixels(view);
  }
  // The layout view painted afresh from its lines and their flags.
  std::vector<std::uint32_t> Fresh() {
    InvalidateRect(view, nullptr, TRUE);
    UpdateWindow(view);
    Pump();
    return ClientPixels(view);
  }
  // The screen shows the selection as a fresh paint does, and shows one.
  void ExpectHighlightShown(const std::string& what) {
    ASSERT_FALSE(SelectionIsEmpty()) << what;
    std::vector<std::uint32_t> shown = Shown();
    std::vector<std::uint32_t> fresh = Fresh();
    EXPECT_TRUE(shown == fresh) << what << ": the screen shows what a fresh paint shows";
    TextPosition s = Selection.SelectionStart, e = Selection.SelectionEnd, m = Selection.SelectionMovingEnd;
    ClearSelectionHighlight(false);
    EXPECT_FALSE(Fresh() == fresh) << what << ": the selection is inverted";
    SetSelection(s, e, m);
    MarkSelectedLines();
    Fresh();
  }
  void Later(DWORD ms) {
    pointerTick += ms;
    FixTickCountForTesting(pointerTick);
    Pump();
  }
};

}  // namespace

TEST_F(ShownScreen, ADragOverTwoLinesShowsItsWholeSelection) {
  StartWithLines(4);
  POINT a = LinePoint(0, 4), b = LinePoint(1, 10), c = LinePoint(1, 30);
  MouseTo(a.x, a.y);
  Button(true);
  MouseTo((a.x + b.x) / 2, b.y);
  MouseTo(b.x, b.y);
  MouseTo(c.x, c.y);
  Button(false);
  EXPECT_NE(Selection.SelectionStart.paragraph, Selection.SelectionEnd.paragraph) << "over two lines";
  ExpectHighlightShown("a drag over two lines");
}

TEST_F(ShownScreen, HeldShiftRightAndShiftEndInTheCaretsOffBlinkShowTheirHighlight) {
  StartWithLines(3);
  SetCaretBlinking(TRUE);
  POINT a = LinePoint(1, 5);
  Click(a.x, a.y);
  TextPosition anchor{Selection.CaretParagraph, Selection.CaretOffset};
  // Held: the key's repeats come without a release between them.
  InputKey(VK_SHIFT, TRUE);
  for (int i = 0; i < 6; ++i) {
    InputKey(VK_RIGHT, TRUE);
    Pump();
  }
  InputKey(VK_RIGHT, FALSE);
  InputKey(VK_SHIFT, FALSE);
  EXPECT_EQ(Selection.SelectionEnd.offset, anchor.offset + 6);
  ExpectHighlightShown("held Shift+Right");

  // The caret placed again (no double-click), then its blink's off half
  // before Shift+End.
  Click(a.x, a.y, 3000);
  ASSERT_TRUE(SelectionIsEmpty());
  Later(GetCaretBlinkTime() + 10);
  InputKey(VK_SHIFT, TRUE);
  Tap(VK_END);
  Pump();
  InputKey(VK_SHIFT, FALSE);
  ExpectHighlightShown("Shift+End while the caret blinked off");
}

TEST_F(ShownScreen, TheRubberBandAndADraggedFramesOutlineFollowThePointer) {
  StartWithText();
  SendMessage(Frame.Window, WM_COMMAND, kCmdAddFrame, 0);
  Pump();
  MouseTo(3000, 3000);
  Button(true);
  for (POINT p : {POINT{4000, 3600}, POINT{5200, 4300}, POINT{6000, 5000}}) {
    std::vector<std::uint32_t> before = ClientPixels(view);
    MouseTo(p.x, p.y);
    EXPECT_NE(ClientPixels(view), before) << "the band moved to " << p.x << "," << p.y;
    EXPECT_TRUE(Shown() == ClientPixels(view)) << "the band shows at " << p.x << "," << p.y;
  }
  Button(false);
  ASSERT_NE(Document.PageFrames, 0);
  HLOCAL frame = Document.PageFrames;
  std::array<int, 4> drawn = Rect(frame);

  // Pressed inside and dragged: the dotted outline goes with the pointer.
  MouseTo(4500, 4000);
  Button(true);
  for (POINT p : {POINT{5000, 4300}, POINT{6000, 4800}, POINT{7000, 6000}}) {
    std::vector<std::uint32_t> before = ClientPixels(view);
    MouseTo(p.x, p.y);
    EXPECT_NE(ClientPixels(view), before) << "the outline moved to " << p.x << "," << p.y;
    EXPECT_TRUE(Shown() == ClientPixels(view)) << "the outline shows at " << p.x << "," << p.y;
  }
  Button(false);
  EXPECT_NE(Rect(frame), drawn) << "the frame moved";
  EXPECT_TRUE(Shown() == ClientPixels(view));
}

TEST_F(ShownScreen, ScrollingUnderTheStylesBoxLeavesItWholeAndTheTextAsAFreshPaint) {
  StartWithLines(60);
  HWND box = PaneWindow(kChildStylesBox);
  ASSERT_TRUE(box && IsWindowVisible(box));
  RECT b, v;
  GetWindowRect(box, &b);
  GetWindowRect(view, &v);
  RECT overlap;
  ASSERT_TRUE(IntersectRect(&overlap, &b, &v)) << "the box stands over the text";
  CtrlKey(VK_HOME);
  Pump();
  HWND list = PaneWindow(kChildStylesList);
  std::vector<std::uint32_t> boxBefore = ClientPixels(box), listBefore = ClientPixels(list);
  struct Step {
    const char* what;
    void (*go)();
  };
  for (Step s : {Step{"PgDn", [] { Tap(VK_NEXT); }}, Step{"PgDn", [] { Tap(VK_NEXT); }},
                 Step{"PgUp", [] { Tap(VK_PRIOR); }}, Step{"the wheel down", [] { InputMouseWheel(-2); }},
                 Step{"the wheel up", [] { InputMouseWheel(1); }}}) {
    std::vector<std::uint32_t> before = ClientPixels(view);
    s.go();
    Pump();
    EXPECT_NE(ClientPixels(view), before) << s.what << " scrolled";
    EXPECT_EQ(ClientPixels(box), boxBefore) << s.what << ": the box is whole";
    EXPECT_EQ(ClientPixels(list), listBefore) << s.what << ": its list is whole";
    std::vector<std::uint32_t> shown = Shown();
    std::vector<std::uint32_t> f = Fresh();
    EXPECT_TRUE(shown == f) << s.what << ": the text as a fresh paint";
  }
}

TEST_F(ShownScreen, ANewDocumentAfterASelectionShowsOnlyItsOwnHighlight) {
  StartWithLines(4);
  POINT a = LinePoint(0, 4), b = LinePoint(1, 30);
  MouseTo(a.x, a.y);
  Button(true);
  MouseTo(b.x, b.y);
  Button(false);
  ASSERT_FALSE(SelectionIsEmpty());
  // File > New while the selection shows, its changes not kept.
  PushArgString("");
  PushArgInt(0);
  DefaultBox.MessageAnswer = kIdNo;
  ASSERT_EQ(RunCommandHandler(Startup.Instance, Frame.Window, kCmdNew, 0, 1), 1);
  Pump();
  TypeLines(3);
  POINT c = LinePoint(1, 5);
  Click(c.x, c.y, 3000);
  InputKey(VK_SHIFT, TRUE);
  Tap(VK_RIGHT);
  Pump();
  InputKey(VK_SHIFT, FALSE);
  ExpectHighlightShown("Shift+Right in the new document");
}
