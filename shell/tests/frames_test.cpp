// Frames in the real program as a person works with them: Add a Frame and
// its rubber band drawn with the mouse, the new frame selected with its
// eight handles, moved and resized by the mouse, a click that changes
// nothing, and a click in the text that lets it go; a document's picture
// opened in place by a double-click, closed by a click in the text, and
// saved under another name with its picture beside it.
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/framelists.h"
#include "engine/pageframes.h"
#include "engine/paginate.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "docfile/pictures.h"
#include "platform/display.h"
#include "platform/module.h"
#include "platform/gdi.h"
#include "platform/timever.h"
#include "platform/user.h"
#include "frames_fixture.h"
#include "program_fixture.h"
#include "record_states.h"
#include "shell/argqueue.h"
#include "shell/cmdstate.h"
#include "view/tabruler.h"
#include "shell/editroute.h"
#include "shell/filedlg.h"
#include "shell/panes.h"
#include "view/picmenu.h"
#include "view/pichost.h"
#include "view/framedrag.h"
#include "view/mapping.h"
#include "view/viewstate.h"

namespace {

std::string PngPath(const std::string& name) {
  std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "png";
  std::filesystem::create_directories(dir);
  return (dir / (name + ".png")).string();
}

TEST_F(ProgramFrames, AFrameIsDrawnWithTheMouseThenMovedResizedAndLetGo) {
  StartWithText();
  ASSERT_EQ(Document.PageFrames, 0);
  // Add a Frame: the pointer draws the frame's rectangle on the page.
  SendMessage(Frame.Window, WM_COMMAND, kCmdAddFrame, 0);
  Pump();
  ASSERT_TRUE(::Shown.ViewMode & kViewModeFramePlacement);
  DragOnPage(4000, 4000, 7000, 6000);
  ASSERT_NE(Document.PageFrames, 0) << "no frame made";
  HLOCAL frame = Document.PageFrames;
  EXPECT_EQ(Rec<FrameRecord>(frame)->next, 0);
  EXPECT_FALSE(::Shown.ViewMode & kViewModeFramePlacement);
  EXPECT_TRUE(Rec<FrameRecord>(frame)->flags & kFrameSelected);
  EXPECT_EQ(PageFrame.SelectedFrameCount, 1);
  EXPECT_TRUE(DocumentText.DocumentModified);
  // The rectangle is the band's, to within a pixel of the view.
  std::array<int, 4> drawn = Rect(frame);
  int pixel = 1440 / std::max(1, int(GetDeviceCaps(GetViewDC(), LOGPIXELSX))) * 2 + 20;
  EXPECT_NEAR(drawn[0], 4000, pixel);
  EXPECT_NEAR(drawn[1], 4000, pixel);
  EXPECT_NEAR(drawn[2], 7000, pixel);
  EXPECT_NEAR(drawn[3], 6000, pixel);
  Pump();
  UpdateWindow(view);
  EXPECT_EQ(DarkHandles(frame), 8) << "the eight handles of the selected frame";
  EXPECT_FALSE(View.CaretShown) << "the handles stand for the caret";
  EXPECT_TRUE(SaveWindowPng(Frame.Window, PngPath("frames_added").c_str()));

  // A quick short press inside it is a click: nothing moves.
  MouseTo(5500, 5000);
  Button(true);
  MouseTo(5500 + 100, 5000, 50);
  Button(false);
  EXPECT_EQ(Rect(frame), drawn);
  EXPECT_EQ(PageFrame.SelectedFrameCount, 1);

  // Dragged from inside: the frame moves by the pointer's way.
  DragOnPage(5500, 5000, 5500 + 1440, 5000 + 720);
  std::array<int, 4> moved = Rect(frame);
  EXPECT_NEAR(moved[0] - drawn[0], 1440, pixel);
  EXPECT_NEAR(moved[1] - drawn[1], 720, pixel);
  EXPECT_EQ(moved[2] - moved[0], drawn[2] - drawn[0]) << "a move keeps the size";
  EXPECT_EQ(moved[3] - moved[1], drawn[3] - drawn[1]);
  Pump();
  UpdateWindow(view);
  EXPECT_EQ(DarkHandles(frame), 8);
  // The place it left is paper again.
  EXPECT_EQ(PixelAt(drawn[0], drawn[1], -2, -2), RGB(255, 255, 255));

  // Its bottom-right handle makes it larger; the top-left corner stays.
  DragOnPage(moved[2], moved[3], moved[2] + 1000, moved[3] + 500);
  std::array<int, 4> resized = Rect(frame);
  EXPECT_EQ(resized[0], moved[0]);
  EXPECT_EQ(resized[1], moved[1]);
  EXPECT_NEAR(resized[2], moved[2] + 1000, pixel);
  EXPECT_NEAR(resized[3], moved[3] + 500, pixel);
  // The frame's own text area follows its new right edge.
  const PageDescription* d = Rec<PageDescription>(Rec<FrameRecord>(frame)->description);
  EXPECT_EQ(d->height, resized[3]);
  Pump();
  UpdateWindow(view);
  EXPECT_EQ(DarkHandles(frame), 8);
  EXPECT_TRUE(SaveWindowPng(Frame.Window, PngPath("frames_resized").c_str()));

  // A click in the text lets the frame go: no handles.
  Click(1800, 1800);
  Pump();
  UpdateWindow(view);
  EXPECT_FALSE(Rec<FrameRecord>(frame)->flags & kFrameSelected);
  EXPECT_EQ(PageFrame.SelectedFrameCount, 0);
  EXPECT_EQ(DarkHandles(frame), 0);
  EXPECT_TRUE(View.CaretShown);
}

TEST_F(ProgramFrames, TextTypedIntoAFrameMovesWithIt) {
  // New frames with a border, the text not wrapped around them.
  StartWithText("[Velmora]\nFrDefs=1 1 1 1 0 16777215 65536 144 144 144 144\n");
  SendMessage(Frame.Window, WM_COMMAND, kCmdAddFrame, 0);
  Pump();
  DragOnPage(3000, 3000, 7000, 5000);
  HLOCAL frame = Document.PageFrames;
  ASSERT_NE(frame, 0);
  ASSERT_FALSE(Rec<FrameRecord>(frame)->flags & kFrameWrapAround);
  // A double-click inside: its text is edited, the caret in it.
  Click(5000, 4000);
  Click(5000, 4000, 10);
  EXPECT_EQ(DefaultBox.MessageCount, 0) << DefaultBox.LastMessage.text;
  ASSERT_TRUE(Rec<FrameRecord>(frame)->flags & kFrameTextEdited);
  EXPECT_EQ(DocumentText.CurrentStream, &Rec<FrameRecord>(frame)->text);
  InputText("Boxed words");
  Pump();
  ASSERT_NE(Rec<FrameRecord>(frame)->text, kNoRecord);
  auto inkIn = [&](int l, int t, int r, int b) {
    int ink = 0;
    for (int y = t; y < b; y += 40)
      for (int x = l; x < r; x += 40)
        if (PixelAt(x, y) == RGB(0, 0, 0)) ++ink;
    return ink;
  };
  auto [l, t, r, b] = Rect(frame);
  // A click in the main text lets it go; pressed again it is a frame to
  // drag: down by an inch, its words go with it.
  Click(1800, 1800);
  EXPECT_EQ(DocumentText.CurrentStream, MainTextStreamAddress());
  MouseTo(5000, 4000);
  Button(true);
  MouseTo(5000, 4000 + 720);
  MouseTo(5000, 4000 + 1440);
  Button(false);
  Pump();
  UpdateWindow(view);
  auto [l2, t2, r2, b2] = Rect(frame);
  ASSERT_NEAR(t2 - t, 1440, 60);
  EXPECT_GT(inkIn(l2 + 200, t2 + 150, r2 - 200, b2 - 150), 10) << "the words stand in the frame";
  EXPECT_EQ(inkIn(l + 200, t + 150, r - 200, t2 - 200), 0) << "nothing is left where it stood";
  EXPECT_TRUE(SaveWindowPng(Frame.Window, PngPath("frames_text_moved").c_str()));
}

TEST_F(ProgramFrames, TheDeleteKeyDeletesTheSelectedFrameAndNotTheText) {
  StartWithText();
  SendMessage(Frame.Window, WM_COMMAND, kCmdAddFrame, 0);
  Pump();
  DragOnPage(3000, 3000, 6000, 5000);
  HLOCAL frame = Document.PageFrames;
  ASSERT_NE(frame, 0);
  auto [l, t, r, b] = Rect(frame);
  SetFocus(Frame.Window);
  Tap(VK_DELETE);
  Pump();
  UpdateWindow(view);
  EXPECT_EQ(Document.PageFrames, 0);
  EXPECT_EQ(PageFrame.SelectedFrameCount, 0);
  EXPECT_EQ(TextOf(DocumentText.MainTextHead), "Frames stand beside this text.");
  // Its border and handles are gone from the screen.
  EXPECT_EQ(PixelAt(l, (t + b) / 2), RGB(255, 255, 255));
  EXPECT_EQ(PixelAt(r, t, 2, -2), RGB(255, 255, 255));
  // With no frame selected Delete is the text's again.
  Click(1440, 1440);
  Tap(VK_HOME);
  Tap(VK_DELETE);
  Pump();
  EXPECT_EQ(TextOf(DocumentText.MainTextHead), "rames stand beside this text.");
}

TEST_F(ProgramFrames, AltBackspaceTakesBackDeletingResizingMovingAndAddingAFrameInTurn) {
  // Four levels of undo.
  StartWithText("[Velmora]\nDefOptions1=16\n");
  ASSERT_EQ(EditSettings.UndoDepth, 4);
  auto undo = [&] {
    AltBackspace();
    UpdateWindow(view);
  };
  auto description = [](HLOCAL h) {
    const PageDescription* d = Rec<PageDescription>(Rec<FrameRecord>(h)->description);
    return std::array<int, 2>{d->width, d->height};
  };
  SendMessage(Frame.Window, WM_COMMAND, kCmdAddFrame, 0);
  Pump();
  DragOnPage(3000, 3000, 6000, 5000);
  HLOCAL frame = Document.PageFrames;
  ASSERT_NE(frame, 0);
  std::array<int, 4> added = Rect(frame);
  DragOnPage(4500, 4000, 4500 + 1440, 4000 + 720);
  std::array<int, 4> moved = Rect(frame);
  ASSERT_NE(moved, added);
  DragOnPage(moved[2], moved[3], moved[2] + 1000, moved[3] + 500);
  std::array<int, 4> resized = Rect(frame);
  ASSERT_NE(resized, moved);
  SetFocus(Frame.Window);
  Tap(VK_DELETE);
  Pump();
  ASSERT_EQ(Document.PageFrames, 0);

  // The deleted frame is back where it was, painted, and not selected.
  undo();
  ASSERT_EQ(Document.PageFrames, frame);
  EXPECT_EQ(Rect(frame), resized);
  EXPECT_EQ(PageFrame.SelectedFrameCount, 0);
  EXPECT_TRUE(border(resized));

  EXPECT_EQ(DarkHandles(frame), 0);
  // Then its size, its place, each with its text area.
  undo();
  EXPECT_EQ(Rect(frame), moved);
  EXPECT_EQ(description(frame), (std::array<int, 2>{moved[2] - moved[0], moved[3]}));
  undo();
  EXPECT_EQ(Rect(frame), added);
  EXPECT_EQ(description(frame), (std::array<int, 2>{added[2] - added[0], added[3]}));
  EXPECT_TRUE(border(added));
  EXPECT_FALSE(border(moved)) << "the place it left is paper again";
  // Then the frame itself: none is left, on the page or on the screen.
  undo();
  EXPECT_EQ(Document.PageFrames, 0);
  EXPECT_EQ(PageFrame.SelectedFrameCount, 0);
  EXPECT_FALSE(border(added));
  EXPECT_EQ(TextOf(DocumentText.MainTextHead), "Frames stand beside this text.");
  // Once more: every step is done again, the frame added, moved, resized
  // and deleted.
  undo();
  EXPECT_EQ(Document.PageFrames, 0);
  EXPECT_FALSE(border(resized));
  EXPECT_EQ(DefaultBox.MessageCount, 0) << DefaultBox.LastMessage.text;
}

// The draft view shows no frames: entering it lets go of the undo levels
// from the last one that changed a frame on, so Undo cannot take back a
// frame the view does not show; back in the layout view nothing comes back.
TEST_F(ProgramFrames, EnteringTheDraftViewLetsGoOfTheUndoOfFrames) {
  StartWithText("[Velmora]\nDefOptions1=16\n");
  SendMessage(Frame.Window, WM_COMMAND, kCmdAddFrame, 0);
  Pump();
  DragOnPage(3000, 3000, 6000, 5000);
  ASSERT_NE(Document.PageFrames, 0);
  ASSERT_TRUE(CommandEnabled(kCmdUndo));
  Command(kCmdDraftMode);
  ASSERT_TRUE(DraftViewShown());
  EXPECT_FALSE(CommandEnabled(kCmdUndo));
  Command(kCmdLayoutMode);
  EXPECT_FALSE(CommandEnabled(kCmdUndo));
  EXPECT_NE(Document.PageFrames, 0);
}

TEST_F(ProgramFrames, WithoutAMouseSpaceAndTheArrowsDrawAFrameAndMoveIt) {
  // No mouse for this test only, whatever way it ends.
  struct NoMouse {
    NoMouse() { setenv("VELMORA_MOUSE", "0", 1); }
    ~NoMouse() { unsetenv("VELMORA_MOUSE"); }
  } noMouse;
  StartWithText();
  SetFocus(Frame.Window);
  auto pointer = [&] {
    POINT p{0, 0};
    GetCursorPos(&p);
    ScreenToClient(view, &p);
    return p;
  };
  // Each key a while after the last, so that no press is a click by its
  // time alone.
  auto key = [&](BYTE vk, int times) {
    for (int i = 0; i < times; ++i) {
      pointerTick += 500;
      FixTickCountForTesting(pointerTick);
      InputKey(VK_CONTROL, TRUE);
      Tap(vk);
      InputKey(VK_CONTROL, FALSE);
      Pump();
    }
  };
  auto space = [&](bool down) {
    pointerTick += 500;
    FixTickCountForTesting(pointerTick);
    InputKey(VK_SPACE, down);
    Pump();
  };
  // Add a Frame: the pointer stands in the middle of the view.
  SendMessage(Frame.Window, WM_COMMAND, kCmdAddFrame, 0);
  Pump();
  RECT client{};
  GetClientRect(view, &client);
  POINT start = pointer();
  EXPECT_EQ(start.x, client.right / 2);
  EXPECT_EQ(start.y, client.bottom / 2);
  // Space held and Ctrl with the arrows: 60 pixels across, 40 down.
  space(true);
  key(VK_RIGHT, 6);
  key(VK_DOWN, 4);
  EXPECT_EQ(pointer().x, start.x + 60);
  EXPECT_EQ(pointer().y, start.y + 40);
  space(false);
  HLOCAL frame = Document.PageFrames;
  ASSERT_NE(frame, 0) << "no frame drawn";
  POINT a = ClientToPage(start.x, start.y), b = ClientToPage(start.x + 60, start.y + 40);
  std::array<int, 4> drawn = Rect(frame);
  EXPECT_NEAR(drawn[0], a.x, 30);
  EXPECT_NEAR(drawn[1], a.y, 30);
  EXPECT_NEAR(drawn[2], b.x, 30);
  EXPECT_NEAR(drawn[3], b.y, 30);
  EXPECT_TRUE(Rec<FrameRecord>(frame)->flags & kFrameSelected);
  EXPECT_EQ(TextOf(DocumentText.MainTextHead), "Frames stand beside this text.") << "Space typed nothing";

  // Into the frame, and Space held again: the arrows move it.
  key(VK_LEFT, 3);
  key(VK_UP, 2);
  space(true);
  key(VK_RIGHT, 5);
  space(false);
  std::array<int, 4> moved = Rect(frame);
  int across = ClientToPage(start.x + 50, start.y).x - a.x;
  EXPECT_NEAR(moved[0] - drawn[0], across, 30);
  EXPECT_EQ(moved[1], drawn[1]);
  EXPECT_EQ(moved[2] - moved[0], drawn[2] - drawn[0]) << "a move keeps the size";
  EXPECT_TRUE(Rec<FrameRecord>(frame)->flags & kFrameSelected);
  // The keys still work the frame: typing leaves the text alone, Delete
  // takes the frame.
  Tap(BYTE('X'));
  Pump();
  EXPECT_EQ(TextOf(DocumentText.MainTextHead), "Frames stand beside this text.");
  Tap(VK_DELETE);
  Pump();
  EXPECT_EQ(Document.PageFrames, 0);
  // Enter goes into a selected frame: what is typed then is its text.
  HLOCAL boxed = AddFrameAt(3000, 3000, 7000, 5000);
  ASSERT_NE(boxed, 0);
  Tap(VK_RETURN);
  Pump();
  EXPECT_TRUE(Rec<FrameRecord>(boxed)->flags & kFrameTextEdited);
  ASSERT_EQ(DocumentText.CurrentStream, &Rec<FrameRecord>(boxed)->text);
  Tap(BYTE('H'));
  Tap(BYTE('I'));
  Pump();
  EXPECT_EQ(TextOf(Rec<FrameRecord>(boxed)->text).substr(0, 2), "hi");
  EXPECT_EQ(TextOf(DocumentText.MainTextHead), "Frames stand beside this text.");
  EXPECT_EQ(DefaultBox.MessageCount, 0) << DefaultBox.LastMessage.text;
}

TEST_F(ProgramFrames, AFrameDraggedBelowTheWindowScrollsTheViewAndGoesWithIt) {
  StartWithText();
  SendMessage(Frame.Window, WM_COMMAND, kCmdAddFrame, 0);
  Pump();
  DragOnPage(3000, 3000, 6000, 5000);
  HLOCAL frame = Document.PageFrames;
  ASSERT_NE(frame, 0);
  std::array<int, 4> before = Rect(frame);
  RECT client{};
  GetClientRect(view, &client);
  ASSERT_GT(PageToClient(0, 15840).y, client.bottom) << "the page is taller than the window";
  const int origin = View.PaintedOriginY;
  const int windowBottom = ClientToPage(0, client.bottom).y;
  MouseTo(4500, 4000);
  Button(true);
  MouseTo(4500, 4500);
  // Below the window's bottom edge: the view scrolls down.
  POINT below = PageToClient(4500, 4500);
  below.y = client.bottom + 10;
  ClientToScreen(view, &below);
  pointerTick += 500;
  FixTickCountForTesting(pointerTick);
  InputMouseMove(below.x, below.y);
  Pump();
  EXPECT_GT(View.PaintedOriginY, origin);
  Button(false);
  std::array<int, 4> after = Rect(frame);
  EXPECT_GT(after[1] - before[1], windowBottom - 4000) << "the frame went on with the view";
  EXPECT_EQ(after[3] - after[1], before[3] - before[1]);
  EXPECT_EQ(DefaultBox.MessageCount, 0) << DefaultBox.LastMessage.text;
}

TEST_F(ProgramFrames, FramesFromCoordinatesAreRestackedGroupedAndDraggedTogether) {
  StartWithText();
  HLOCAL a = AddFrameAt(2000, 3000, 4000, 5000);
  ASSERT_NE(a, 0);
  EXPECT_EQ(Rect(a), (std::array<int, 4>{2000, 3000, 4000, 5000}));
  // Reversed corners are the same rectangle.
  HLOCAL b = AddFrameAt(7000, 6000, 4500, 4000);
  ASSERT_NE(b, 0);
  EXPECT_EQ(Rect(b), (std::array<int, 4>{4500, 4000, 7000, 6000}));
  ASSERT_EQ(PageFrameOrder(), (std::vector<HLOCAL>{a, b})) << "the newest in front";
  // A click in the text lets them go; a click on a alone selects it.
  Click(1800, 1800);
  ASSERT_EQ(PageFrame.SelectedFrameCount, 0);
  Click(2500, 3500);
  ASSERT_EQ(FindSelectedFrame(nullptr), a);
  ASSERT_EQ(PageFrame.SelectedFrameCount, 1);
  // Bring to Front, Send to Back.
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdBringToFront, 0), 1);
  EXPECT_EQ(PageFrameOrder(), (std::vector<HLOCAL>{b, a}));
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdSendToBack, 0), 1);
  EXPECT_EQ(PageFrameOrder(), (std::vector<HLOCAL>{a, b}));
  // Shift+click adds b; Group Frames makes the two one group.
  MouseTo(6500, 5500);
  InputKey(VK_SHIFT, TRUE);
  Button(true);
  Button(false);
  InputKey(VK_SHIFT, FALSE);
  Pump();
  ASSERT_EQ(PageFrame.SelectedFrameCount, 2);
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdGroupFrames, 0), 1);
  EXPECT_TRUE(Rec<FrameRecord>(a)->flags & kFrameGroupFirst);
  EXPECT_TRUE(Rec<FrameRecord>(b)->flags & kFrameGroupLast);
  // Let go, then a's corner dragged: the group goes as a whole.
  Click(1800, 1800);
  std::array<int, 4> ra = Rect(a), rb = Rect(b);
  DragOnPage(2500, 3500, 2500 + 1440, 3500 + 1440);
  int dx = Rect(a)[0] - ra[0], dy = Rect(a)[1] - ra[1];
  EXPECT_NEAR(dx, 1440, 60);
  EXPECT_NEAR(dy, 1440, 60);
  EXPECT_EQ(Rect(b), (std::array<int, 4>{rb[0] + dx, rb[1] + dy, rb[2] + dx, rb[3] + dy}));
  Pump();
  UpdateWindow(view);
  EXPECT_TRUE(border(Rect(b)));
  // One Undo takes both back.
  AltBackspace();
  EXPECT_EQ(Rect(a), ra);
  EXPECT_EQ(Rect(b), rb);
  UpdateWindow(view);
  EXPECT_TRUE(border(rb));
  EXPECT_EQ(DefaultBox.MessageCount, 0) << DefaultBox.LastMessage.text;
}

// A frame anchored in the text stands at its anchor's line and goes with
// its text: Enter typed before the anchor moves it down by the new lines,
// and undone it comes back.
TEST_F(ProgramFrames, AnAnchoredFrameStandsAtItsAnchorAndFollowsTheText) {
  StartWithPicture();
  HLOCAL frame = Document.AnchoredFrames;
  ASSERT_TRUE(frame);
  ASSERT_EQ(::Shown.ShownPage, 1);
  // The shown page's lines as its composition leaves them.
  auto composed = [] { return FormatToPage(::Shown.ShownPage, false, true) >= 0; };
  auto anchorTop = [&] {
    RecordHandle l = FindAnchorLine(frame, nullptr);
    if (l == kNoRecord) return -1;
    int top = LockLine(l)->top;
    UnlockLine(l, false);
    return top;
  };
  ASSERT_TRUE(composed());
  ASSERT_TRUE(IsFrameAnchoredOnPage(frame));
  int top = Rec<FrameRecord>(frame)->top, line = anchorTop();
  EXPECT_EQ(top, line);
  SetFocus(Frame.Window);
  auto press = [&](BYTE vk) {
    InputKey(vk, TRUE);
    Pump();
    InputKey(vk, FALSE);
    Pump();
  };
  // The page that holds the anchor, composed.
  auto anchorPage = [&] {
    for (WORD page = 1; page <= 3; ++page)
      if (FormatToPage(page, false, true) >= 0 && IsFrameAnchoredOnPage(frame)) return int(page);
    return 0;
  };
  // The text after the anchor goes on in the line after the anchor's.
  auto textFollows = [&] {
    RecordHandle l = FindAnchorLine(frame, nullptr);
    const LineRecord* a = LockLine(l);
    RecordHandle next = a->next, para = a->paragraph;
    WORD end = WORD(a->start + a->length);
    UnlockLine(l, false);
    if (next == kNoRecord) return false;
    const LineRecord* n = LockLine(next);
    bool follows = n->paragraph == para && n->start == end;
    UnlockLine(next, false);
    return follows;
  };
  // New lines push the anchor's line down: to the foot of the first
  // page, where a footnote below then cuts the text, and onto the next.
  struct Case {
    int lines, page;
  } cases[] = {{3, 1}, {28, 1}, {40, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    InputKey(VK_CONTROL, TRUE);
    press(VK_HOME);
    InputKey(VK_CONTROL, FALSE);
    for (int i = 0; i < c.lines; ++i) press(VK_RETURN);
    FinishPendingEdits();
    ASSERT_EQ(anchorPage(), c.page);
    const FrameRecord* f = Rec<FrameRecord>(frame);
    EXPECT_GT(anchorTop(), c.page == 1 ? line : -1);
    EXPECT_EQ(f->top, anchorTop());
    EXPECT_LE(f->bottom, TfpOf(FlowRects.PageTfpList)->bottom);
    EXPECT_TRUE(textFollows());
    // Undone, or deleted where the lines are more than undo keeps.
    if (c.lines <= 3) {
      for (int i = 0; i < c.lines; ++i) SendMessage(Frame.Window, WM_COMMAND, kCmdUndo, 0);
      Pump();
    } else {
      InputKey(VK_CONTROL, TRUE);
      press(VK_HOME);
      InputKey(VK_CONTROL, FALSE);
      for (int i = 0; i < c.lines; ++i) press(VK_DELETE);
    }
    FinishPendingEdits();
    ASSERT_EQ(anchorPage(), 1);
    EXPECT_EQ(anchorTop(), line);
    EXPECT_EQ(Rec<FrameRecord>(frame)->top, top);
  }
  MarkDocumentSaved();
}

// While frames are placed or selected typed keys do nothing to the text:
// Escape ends the placement, Enter goes into the one frame selected.
TEST_F(ProgramFrames, KeysTypeNothingWhileFramesArePlacedOrSelected) {
  StartWithText();
  const std::string text = "Frames stand beside this text.";
  SendMessage(Frame.Window, WM_COMMAND, 409, 0);
  Pump();
  SetFocus(Frame.Window);
  Type("x\b");
  EXPECT_TRUE(::Shown.ViewMode & kViewModeFramePlacement);
  Tap(VK_ESCAPE);
  Pump();
  EXPECT_FALSE(::Shown.ViewMode & kViewModeFramePlacement);
  SendMessage(Frame.Window, WM_COMMAND, 409, 0);
  Pump();
  DragOnPage(3000, 3000, 6000, 5000);
  HLOCAL frame = Document.PageFrames;
  ASSERT_NE(frame, 0);
  ASSERT_EQ(PageFrame.SelectedFrameCount & kSelectedCountMask, 1);
  SetFocus(Frame.Window);
  Type("x\b");
  FinishPendingEdits();
  EXPECT_EQ(TextOf(DocumentText.MainTextHead), text);
  EXPECT_EQ(Document.PageFrames, frame);
  Tap(VK_RETURN);
  Pump();
  EXPECT_NE(DocumentText.CurrentStream, MainTextStreamAddress()) << "Enter goes into the frame";
  Type("in");
  FinishPendingEdits();
  EXPECT_EQ(TextOf(DocumentText.MainTextHead), text);
  EXPECT_EQ(TextOf(Rec<FrameRecord>(frame)->text).substr(0, 2), "in");
  MarkDocumentSaved();
}

TEST_F(ProgramFrames, APressOffThePageEndsFramePlacementWithoutAFrame) {
  StartWithText();
  SendMessage(Frame.Window, WM_COMMAND, kCmdAddFrame, 0);
  Pump();
  ASSERT_TRUE(::Shown.ViewMode & kViewModeFramePlacement);
  // Left of the paper, in the workspace.
  DragOnPage(-600, 3000, 2000, 5000);
  EXPECT_EQ(Document.PageFrames, 0);
  EXPECT_FALSE(::Shown.ViewMode & kViewModeFramePlacement);
  // A press and release at one point makes no frame either.
  SendMessage(Frame.Window, WM_COMMAND, kCmdAddFrame, 0);
  Pump();
  Click(3000, 3000);
  EXPECT_EQ(Document.PageFrames, 0);
  EXPECT_FALSE(::Shown.ViewMode & kViewModeFramePlacement);
  UpdateWindow(view);
  EXPECT_EQ(PixelAt(3000, 3000), RGB(255, 255, 255)) << "no trace of the band";
}

TEST_F(ProgramFrames, APictureIsOpenedInPlaceByADoubleClickAndSavedWithTheDocument) {
  StartWithPicture();
  HLOCAL picture = PictureFrame();
  ASSERT_NE(picture, 0);
  // The picture's page shown, as Go To shows a page: the text ends before
  // it, so that the page keys stop short of it.
  ShowFramePage(picture);
  ASSERT_EQ(::Shown.ShownPage, Rec<FrameRecord>(picture)->page);
  EXPECT_EQ(DefaultBox.MessageCount, 0) << DefaultBox.LastMessage.text;
  auto [l, t, r, b] = Rect(picture);
  int mx = (l + r) / 2, my = (t + b) / 2;
  // A double-click: the first click selects it, the second opens it.
  Click(mx, my);
  Click(mx, my, 10);
  EXPECT_TRUE(::Shown.ViewMode & kViewModePictureEdit);
  EXPECT_TRUE(Rec<FrameRecord>(picture)->pictureState & kPictureOpen);
  EXPECT_TRUE(Rec<FrameRecord>(picture)->flags & kFrameTextEdited);
  EXPECT_EQ(Rect(picture), (std::array<int, 4>{l, t, r, b})) << "opening moves nothing";
  UpdateWindow(view);
  EXPECT_TRUE(SaveWindowPng(Frame.Window, PngPath("frames_picture_open").c_str()));
  // File, Save while it is open: closed for the write (its library brings
  // its data up to date), open again after it.
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdSave, 0), 1);
  EXPECT_TRUE(::Shown.ViewMode & kViewModePictureEdit);
  EXPECT_TRUE(Rec<FrameRecord>(picture)->pictureState & kPictureOpen);
  EXPECT_EQ(DefaultBox.MessageCount, 0) << DefaultBox.LastMessage.text;
  // Its data, copied from the side file when it was first shown, is the
  // document's own: a side file of the save's own number; the number it
  // no longer uses is released and its file deleted.
  char saved[kFrameStringBytes];
  GetFrameString(*Rec<FrameRecord>(picture), kSourceFile, saved, sizeof saved);
  EXPECT_STREQ(saved, "C:\\DOCS\\full.G00");
  EXPECT_TRUE(std::filesystem::exists(dir / "root" / "DOCS" / "full.G00"));
  EXPECT_FALSE(std::filesystem::exists(dir / "root" / "DOCS" / "full.G01"));

  // A click in the text below closes it and lets the frame go.
  Click(mx, b + 1440);
  EXPECT_FALSE(::Shown.ViewMode & kViewModePictureEdit);
  EXPECT_FALSE(Rec<FrameRecord>(picture)->pictureState & kPictureOpen);
  EXPECT_FALSE(Rec<FrameRecord>(picture)->flags & kFrameSelected);
  EXPECT_FALSE(Shown("Save changes")) << "an unchanged picture asks nothing";
  EXPECT_EQ(DefaultBox.MessageCount, 0) << DefaultBox.LastMessage.text;

  // File, Save As: the picture goes into a side file of the new name; the
  // old document's side file stays.
  namespace fs = std::filesystem;
  fs::path docs = dir / "root" / "DOCS";
  dialogSteps.push_back([](HWND dialog) {
    SetDlgItemText(dialog, kIdSaveName, "C:\\DOCS\\COPY.VLM");
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdSaveAs, 0), 1);
  EXPECT_STREQ(DocumentFile.DocumentName, "C:\\DOCS\\COPY.VLM");
  EXPECT_TRUE(fs::exists(docs / "full.G00"));
  ASSERT_TRUE(fs::exists(docs / "COPY.G00"));
  EXPECT_EQ(fs::file_size(docs / "COPY.G00"), fs::file_size(docs / "full.G00"));
  EXPECT_FALSE(fs::exists(docs / "COPY.G01")) << "snapshots stay temporary unless kept as side files";

  // Opened again: the picture from its new side file, painted by its
  // library without a message.
  dialogSteps.push_back([](HWND dialog) {
    SetDlgItemText(dialog, kIdOpenName, "C:\\DOCS\\COPY.VLM");
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdOpen, 0), 1);
  Pump();
  HLOCAL again = PictureFrame();
  ASSERT_NE(again, 0);
  char source[kFrameStringBytes];
  GetFrameString(*Rec<FrameRecord>(again), kSourceFile, source, sizeof source);
  EXPECT_STREQ(source, "C:\\DOCS\\COPY.G00");
  UpdateWindow(view);
  EXPECT_EQ(DefaultBox.MessageCount, 0) << DefaultBox.LastMessage.text;
  EXPECT_FALSE(PictureFailed(again));
  EXPECT_TRUE(SaveWindowPng(Frame.Window, PngPath("frames_picture_reopened").c_str()));
}

// The pixels of the layout view's client area.
std::vector<COLORREF> ViewPixels(HWND view) {
  RECT client;
  GetClientRect(view, &client);
  HDC dc = GetDC(view);
  SaveDC(dc);
  SetMapMode(dc, MM_TEXT);
  SetViewportOrg(dc, 0, 0);
  SetWindowOrg(dc, 0, 0);
  std::vector<COLORREF> out;
  for (int y = 0; y < client.bottom; y += 2)
    for (int x = 0; x < client.right; x += 2) out.push_back(GetPixel(dc, x, y));
  RestoreDC(dc, -1);
  ReleaseDC(view, dc);
  return out;
}

TEST_F(ProgramFrames, SnapshotsKeptAsSideFilesGoWithTheDocumentAndShowItsPictureAgain) {
  StartWithPicture("[Velmora]\nVISDSnapshotSave=Y\n");
  HLOCAL picture = PictureFrame();
  ASSERT_NE(picture, 0);
  ShowFramePage(picture);
  char snapshot[kFrameStringBytes];
  GetFrameString(*Rec<FrameRecord>(picture), kSnapshotFile, snapshot, sizeof snapshot);
  ASSERT_TRUE(snapshot[0]) << "painting made a snapshot";
  ASSERT_TRUE(IsOwnTemporaryFile(snapshot));
  std::vector<COLORREF> shown = ViewPixels(view);

  namespace fs = std::filesystem;
  fs::path docs = dir / "root" / "DOCS";
  dialogSteps.push_back([](HWND dialog) {
    SetDlgItemText(dialog, kIdSaveName, "C:\\DOCS\\COPY.VLM");
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdSaveAs, 0), 1);
  EXPECT_TRUE(fs::exists(docs / "COPY.G00")) << "the picture's data";
  ASSERT_TRUE(fs::exists(docs / "COPY.G01")) << "its snapshot";
  GetFrameString(*Rec<FrameRecord>(picture), kSnapshotFile, snapshot, sizeof snapshot);
  EXPECT_STREQ(snapshot, "C:\\DOCS\\COPY.G01");
  EXPECT_GT(fs::file_size(docs / "COPY.G01"), sizeof(SnapshotHeader));

  // Opened again: the same page from the snapshot side file.
  dialogSteps.push_back([](HWND dialog) {
    SetDlgItemText(dialog, kIdOpenName, "C:\\DOCS\\COPY.VLM");
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdOpen, 0), 1);
  Pump();
  HLOCAL again = PictureFrame();
  ASSERT_NE(again, 0);
  GetFrameString(*Rec<FrameRecord>(again), kSnapshotFile, snapshot, sizeof snapshot);
  EXPECT_STREQ(snapshot, "C:\\DOCS\\COPY.G01");
  ShowCaretPage(Rec<FrameRecord>(again)->page);
  InvalidateRect(view, nullptr, TRUE);
  Pump();
  UpdateWindow(view);
  EXPECT_EQ(DefaultBox.MessageCount, 0) << DefaultBox.LastMessage.text;
  std::vector<COLORREF> reopened = ViewPixels(view);
  ASSERT_EQ(reopened.size(), shown.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) differing += shown[i] != reopened[i];
  // The caret may stand elsewhere; the picture is the same.
  EXPECT_LT(differing, 40u);
  // A save under the same name keeps both side files.
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdSave, 0), 1);
  EXPECT_TRUE(fs::exists(docs / "COPY.G00"));
  EXPECT_TRUE(fs::exists(docs / "COPY.G01"));
}

TEST_F(ProgramFrames, ThePictureTypeMenuOpensTheSelectedPictureOfItsType) {
  StartWithPicture("[Velmora]\nraz1=&Metafile,VLMWMF.DLL\n");
  HMENU menu = GetMenu(Frame.Window);
  char text[64] = "";
  EXPECT_EQ(GetMenuString(menu, kCmdPicturePlaceholder, text, sizeof text, MF_BYCOMMAND), 0)
      << "the placeholder is gone";
  ASSERT_GT(GetMenuString(menu, kCmdPictureType1, text, sizeof text, MF_BYCOMMAND), 0);
  EXPECT_STREQ(text, "&Metafile");
  HLOCAL picture = PictureFrame();
  ASSERT_NE(picture, 0);
  ShowCaretPage(Rec<FrameRecord>(picture)->page);
  InvalidateRect(view, nullptr, TRUE);
  Pump();
  // Nothing selected: the entry does nothing.
  EXPECT_FALSE(CommandEnabled(kCmdPictureType1));
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdPictureType1, 0), 0);
  EXPECT_FALSE(::Shown.ViewMode & kViewModePictureEdit);
  // The picture clicked, then the entry: it is opened in place.
  auto [l, t, r, b] = Rect(picture);
  Click((l + r) / 2, (t + b) / 2);
  ASSERT_TRUE(Rec<FrameRecord>(picture)->flags & kFrameSelected);
  EXPECT_TRUE(CommandEnabled(kCmdPictureType1));
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdPictureType1, 0), 1);
  EXPECT_TRUE(::Shown.ViewMode & kViewModePictureEdit);
  EXPECT_TRUE(Rec<FrameRecord>(picture)->pictureState & kPictureOpen);
  EXPECT_FALSE(CommandEnabled(kCmdPictureType1)) << "an open picture is not opened again";
  EXPECT_EQ(DefaultBox.MessageCount, 0) << DefaultBox.LastMessage.text;
  // The library asks for its picture to go (a cut while editing): the
  // frame is an empty frame again, its document's side file untouched.
  PostMessage(Frame.Window, AM_REMOVE_PICTURE, 0, 0);
  Pump();
  EXPECT_FALSE(Rec<FrameRecord>(picture)->flags & kFramePicture);
  EXPECT_FALSE(::Shown.ViewMode & kViewModePictureEdit);
  EXPECT_TRUE(std::filesystem::exists(dir / "root" / "DOCS" / "full.G01"));
}

TEST_F(ProgramFrames, ARemovalAskedWhenNoPictureIsOpenRemovesNothing) {
  StartWithPicture();
  HLOCAL picture = PictureFrame();
  ASSERT_NE(picture, 0);
  ShowCaretPage(Rec<FrameRecord>(picture)->page);
  Pump();
  auto [l, t, r, b] = Rect(picture);
  Click((l + r) / 2, (t + b) / 2);
  ASSERT_TRUE(Rec<FrameRecord>(picture)->flags & kFrameSelected);
  PostMessage(Frame.Window, AM_REMOVE_PICTURE, 0, 0);
  Pump();
  EXPECT_TRUE(Rec<FrameRecord>(picture)->flags & kFramePicture) << "a selected picture not being edited stays";
}


// The Frame popup's rules over the frames of the shown page: Frame Layout
// for none or one frame there, Bring to Front and Send to Back for one of
// two, Group Frames for two (checked once they are a group), nothing for
// a header's selection, another page's frame or in draft mode; Graphics
// Scaling for a picture its library scales.
TEST_F(ProgramFrames, TheFramePopupFollowsTheFramesOfTheShownPage) {
  StartWithText();
  for (std::array<int, 4> r : {std::array<int, 4>{4000, 4000, 6000, 5500}, std::array<int, 4>{6500, 6500, 8500, 8000}}) {
    SendMessage(Frame.Window, WM_COMMAND, kCmdAddFrame, 0);
    Pump();
    DragOnPage(r[0], r[1], r[2], r[3]);
  }
  ASSERT_NE(Document.PageFrames, 0);
  HLOCAL a = Document.PageFrames, b = Rec<FrameRecord>(a)->next;
  ASSERT_NE(b, 0);
  auto select = [](std::initializer_list<HLOCAL> frames) {
    for (HLOCAL h = Document.PageFrames; h; h = Rec<FrameRecord>(h)->next) Rec<FrameRecord>(h)->flags &= ~kFrameSelected;
    for (HLOCAL h : frames) Rec<FrameRecord>(h)->flags |= kFrameSelected;
    ForceSelectedFrameCount(WORD(frames.size()));
  };
  WORD page = ::Shown.ShownPage;
  struct Case {
    const char* state;
    std::function<void()> set, undo;
    std::array<bool, 5> usable;  // Frame Layout, Graphics Scaling, Bring to Front, Send to Back, Group Frames
  };
  const std::vector<Case> cases = {
      {"none selected", [&] { select({}); }, [] {}, {true, false, false, false, false}},
      {"one of two", [&] { select({b}); }, [] {}, {true, false, true, true, false}},
      {"both", [&] { select({a, b}); }, [] {}, {false, false, false, false, true}},
      {"its text edited", [&] { select({b}); Rec<FrameRecord>(b)->flags |= kFrameTextEdited; },
       [&] { Rec<FrameRecord>(b)->flags &= ~kFrameTextEdited; }, {true, false, false, false, false}},
      {"alone on its page", [&] { select({b}); Rec<FrameRecord>(a)->page = WORD(page + 1); },
       [&] { Rec<FrameRecord>(a)->page = page; }, {true, false, false, false, false}},
      {"on another page", [&] { select({b}); ForceShownPage(WORD(page + 1)); },
       [&] { ForceShownPage(page); }, {false, false, false, false, false}},
      {"both, one on another page", [&] { select({a, b}); Rec<FrameRecord>(a)->page = WORD(page + 1); },
       [&] { Rec<FrameRecord>(a)->page = page; }, {false, false, false, false, false}},
      {"a header selected", [&] { select({}); ForceSelectedFrameCount(kHeaderFooterSelected); }, [] {},
       {false, false, false, false, false}},
      {"draft mode", [&] { select({b}); ForceViewMode(kViewModeDraft); },
       [] { ForceViewMode(kViewModeLayout); }, {false, false, false, false, false}},
      {"a ruler edit open", [&] { select({a, b}); RulerState.EditActive = true; },
       [] { RulerState.EditActive = false; }, {false, false, false, false, false}},
  };
  const WORD ids[] = {kCmdFrameLayout, kCmdGraphicsScaling, kCmdBringToFront, kCmdSendToBack, kCmdGroupFrames};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    c.set();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(CommandStateAllows(ids[i]), c.usable[i]) << ids[i];
    c.undo();
  }
  // Group Frames checks the item once the two are one group, and the menu
  // greys and checks as the rules say.
  HMENU bar = GetMenu(Frame.Window);
  auto state = [&] {
    SendMessage(Frame.Window, WM_INITMENUPOPUP, WPARAM(GetSubMenu(bar, 5)), MAKELPARAM(5, 0));
    return GetMenuState(bar, kCmdGroupFrames, MF_BYCOMMAND);
  };
  select({a, b});
  EXPECT_EQ(state() & (MF_GRAYED | MF_CHECKED), 0u);
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdGroupFrames, 0), 1);
  select({a, b});
  EXPECT_TRUE(GetGroupFramesState().checked);
  EXPECT_EQ(state() & (MF_GRAYED | MF_CHECKED), UINT(MF_CHECKED));
  select({b});
  EXPECT_EQ(state() & (MF_GRAYED | MF_CHECKED), UINT(MF_GRAYED));
  select({});
}

TEST_F(ProgramFrames, GraphicsScalingIsForAPictureItsLibraryScales) {
  StartWithPicture();
  HLOCAL picture = PictureFrame();
  ASSERT_NE(picture, 0);
  ShowCaretPage(Rec<FrameRecord>(picture)->page);
  Pump();
  EXPECT_FALSE(CommandEnabled(kCmdGraphicsScaling)) << "nothing selected";
  auto [l, t, r, b] = Rect(picture);
  Click((l + r) / 2, (t + b) / 2);
  ASSERT_TRUE(Rec<FrameRecord>(picture)->flags & kFrameSelected);
  EXPECT_TRUE(HasPictureCapability(picture, 0));
  EXPECT_TRUE(CommandStateAllows(kCmdGraphicsScaling));
  EXPECT_TRUE(CommandStateAllows(kCmdFrameLayout));
}


TEST_F(ProgramFrames, APictureThatNamesNoLibraryGetsOneForItsTypesEntry) {
  StartWithPicture("[Velmora]\nraz1=&Metafile,VLMWMF.DLL\n");
  HLOCAL picture = PictureFrame();
  ASSERT_NE(picture, 0);
  ShowCaretPage(Rec<FrameRecord>(picture)->page);
  Pump();
  auto [l, t, r, b] = Rect(picture);
  Click((l + r) / 2, (t + b) / 2);
  ASSERT_TRUE(Rec<FrameRecord>(picture)->flags & kFrameSelected);
  ASSERT_TRUE(SetFrameString(*Rec<FrameRecord>(picture), kLibraryName, ""));
  EXPECT_TRUE(CommandEnabled(kCmdPictureType1));
  char name[kFrameStringBytes];
  GetFrameString(*Rec<FrameRecord>(picture), kLibraryName, name, sizeof name);
  EXPECT_STRCASEEQ(name, "VLMWMF.DLL");
  EXPECT_EQ(DefaultBox.MessageCount, 0) << DefaultBox.LastMessage.text;
}

}  // namespace
