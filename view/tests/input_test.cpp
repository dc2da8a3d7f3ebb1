// The layout window's input through the headless screen's mouse and the
// key filter the frame window calls: clicks with Shift, Ctrl and the
// right button, a drag below the window that auto-scrolls only while the
// button is held and the capture kept, frame placement's release, the
// keys left to WM_CHAR and those handled, and the typing pause.
#include <gtest/gtest.h>

#include <vector>

#include "engine/linerec.h"
#include "engine/linerec_frames.h"
#include "engine/selection.h"
#include "engine/streams.h"
#include "platform/display.h"
#include "platform/message.h"
#include "platform/program.h"
#include "platform/queue.h"
#include "platform/resource.h"
#include "platform/timever.h"
#include "platform/user.h"
#include "record_states.h"
#include "services/messages.h"
#include "view/caret.h"
#include "view/input.h"
#include "view/layoutwnd.h"
#include "view/modes.h"
#include "view_page_fixture.h"

namespace {

// What the hooks and the parent window heard.
struct Heard {
  // Each hook call appends one point in the layout window's client pixels, so a vector's size
  // counts the calls and its entries can be compared with StopPoint.
  std::vector<POINT> extended, dragged, moved;
  int sentences = 0, flushes = 0, navigated = 0, styles = 0, lastStyle = 0, reflows = 0;
  std::vector<short> arguments;
  // Message and wParam pairs in order of arrival; ParentProc keeps just WM_COMMAND and WM_CHAR.
  std::vector<std::pair<UINT, WPARAM>> parent;
  bool moveCopied = false;
  TextPosition moveFrom{kNoRecord, 0};
};
// At namespace scope because ParentProc is a plain window procedure with no test object to reach.
// SetUp assigns a new Heard, so nothing carries over between tests.
Heard heard;

// Records the two messages the tests ask about, then still gives each one its default handling.
LRESULT ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND || message == WM_CHAR) heard.parent.push_back({message, wParam});
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Empties the thread's queue and returns; PeekMessage doesn't wait, unlike GetMessage. Window 0
// takes messages for every window of the thread, and PM_REMOVE is needed for the loop to end.
void Pump() {
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

}  // namespace

// Drives a real layout window inside a recording parent. Every hook is replaced by a stub that
// notes its call, so the tests see what the input code decided without running the commands behind
// it.
class InputTest : public ViewPageTest {
 protected:
  void SetUp() override {
    ViewPageTest::SetUp();
    heard = Heard{};
    LayoutInput = LayoutInputHooks{};
    LayoutInput.extendSelectionTo = [](POINT p) { heard.extended.push_back(p); };
    LayoutInput.dragSelectTo = [](POINT p) { heard.dragged.push_back(p); };
    // Selects offsets 0 to 5 of the caret's paragraph, so that a real, non-empty selection exists
    // when the press returns and the caret can be seen to hide.
    LayoutInput.selectSentence = [] {
      ++heard.sentences;
      SetSelection({Selection.CaretParagraph, 0}, {Selection.CaretParagraph, 5}, {Selection.CaretParagraph, 5});
    };
    LayoutInput.flushReflow = [] { ++heard.flushes; };
    // Reads SelectionStart at the moment of the call, which shows whether the press had already
    // disturbed the selection to be moved.
    LayoutInput.moveSelectionTo = [](POINT p, bool copy) {
      heard.moved.push_back(p);
      heard.moveCopied = copy;
      heard.moveFrom = Selection.SelectionStart;
      return true;
    };
    LayoutInput.navigateKey = [](WORD, LPARAM, bool) { ++heard.navigated; };
    LayoutInput.applyStyleKey = [](int key) {
      ++heard.styles;
      heard.lastStyle = key;
    };
    LayoutInput.reflowTypedLine = [] { ++heard.reflows; };
    LayoutInput.pushArgument = [](short v) { heard.arguments.push_back(v); };
    // The prose is composed before the window is made, since StopPoint later reads its first line
    // from FlowRects.
    ComposeProse();
    WNDCLASS wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = "ViewInputParent";
    RegisterClass(&wc);
    RegisterLayoutWindowClass(0);
    parent = CreateWindow("ViewInputParent", "Input", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 700, 600, 0, 0, 0, nullptr);
    RECT client;
    GetClientRect(parent, &client);
    CreateLayoutWindow(parent, 0, 0, client.right, client.bottom);
    layout = View.LayoutWindow;
    SetZoom(kZoomStandard);
    UpdateWindow(layout);
    CreateTextCaret(false);
    Pump();
  }
  void TearDown() override {
    // The real clock comes back before the last Pump, in case a test stopped with the tick count
    // fixed.
    ReleaseTickCountForTesting();
    LayoutInput = LayoutInputHooks{};
    ForceViewMode(kViewModeLayout);
    View.KeyboardFrameSelection = false;
    // Clears all 256 keys: the key filter test ends with the left button marked as held, which
    // would leak into the next test.
    SetKeyboardState(std::vector<BYTE>(256, 0).data());
    // The caret goes while its window still exists; the last Pump then handles what the
    // destruction left in the queue.
    DestroyTextCaret();
    if (parent) DestroyWindow(parent);
    Pump();
    ViewPageTest::TearDown();
  }
  // The client point of a caret stop of the first line.
  POINT StopPoint(WORD offset) {
    // Takes the first line of the first flow rectangle. The height is halved so that the point
    // falls well inside the line, where a pixel of rounding can't reach a neighbouring one.
    HLOCAL rect = FlowRects.PageTfpList;
    const LineRecord* line = LockLine(TfpOf(rect)->firstLine);
    POINT p = PageToClient(TfpOf(rect)->left + OffsetXInLine(line, offset), line->top + line->height / 2);
    // False because the line was only read; the typing pause test passes true after changing
    // flagsD.
    UnlockLine(TfpOf(rect)->firstLine, false);
    return p;
  }
  // Mouse input is given in screen coordinates, so the client point is converted first. Like
  // Button and Key it pumps, so the input is handled before the caller checks anything.
  void MouseTo(POINT client) {
    ClientToScreen(layout, &client);
    InputMouseMove(client.x, client.y);
    Pump();
  }
  void Button(int button, bool down) {
    InputMouseButton(button, down);
    Pump();
  }
  void Key(BYTE vk, bool down) {
    InputKey(vk, down);
    Pump();
  }
  // Button 0 is the left and 1 the right. The move comes first because the button input carries no
  // position of its own.
  void Click(POINT client, int button = 0) {
    MouseTo(client);
    Button(button, true);
    Button(button, false);
  }
  HWND parent = 0, layout = 0;
};

TEST_F(InputTest, AClickPlacesTheCaretShiftExtendsCtrlSelectsTheSentence) {
  Click(StopPoint(7));
  EXPECT_EQ(Selection.CaretParagraph, handles[0]);
  EXPECT_EQ(Selection.CaretOffset, 7);
  EXPECT_EQ(Selection.SelectionStart.offset, 7) << "the selection collapsed onto the caret";
  EXPECT_EQ(Selection.SelectionEnd.offset, 7);
  EXPECT_FALSE(View.ButtonDown);
  EXPECT_EQ(GetCapture(), HWND(0)) << "the release gave the mouse back";
  EXPECT_TRUE(View.CaretShown);
  EXPECT_GE(heard.flushes, 1) << "pending layout work first";

  Key(VK_SHIFT, true);
  // The extend hook only records, so a caret still at 7 afterwards shows that the Shift click
  // didn't place it at 20.
  Click(StopPoint(20));
  Key(VK_SHIFT, false);
  ASSERT_EQ(heard.extended.size(), 1u);
  EXPECT_EQ(heard.extended[0].x, StopPoint(20).x);
  EXPECT_EQ(Selection.CaretOffset, 7) << "Shift extends; the caret stays";

  Key(VK_CONTROL, true);
  MouseTo(StopPoint(12));
  // Pressed without a release, unlike Click, so that the state can be read while the button is
  // still physically down.
  Button(0, true);
  EXPECT_EQ(heard.sentences, 1);
  EXPECT_FALSE(View.ButtonDown) << "moving the mouse does not extend the sentence";
  EXPECT_FALSE(View.CaretShown) << "the sentence is selected";
  // The button is held here but View.ButtonDown is false, so this move must not reach
  // dragSelectTo.
  MouseTo(StopPoint(30));
  EXPECT_TRUE(heard.dragged.empty());
  Button(0, false);
  Key(VK_CONTROL, false);
}

TEST_F(InputTest, TheRightButtonMovesTheSelectionOnlyWithCtrlAndASelection) {
  Click(StopPoint(4));
  // A selection from 4 to 9 gives the right button something to move; the first click goes without
  // Ctrl and must leave its end at 9.
  SetSelection({handles[0], 4}, {handles[0], 9}, {handles[0], 9});
  Click(StopPoint(22), 1);
  EXPECT_TRUE(heard.moved.empty()) << "without Ctrl the right button does nothing";
  EXPECT_EQ(Selection.SelectionEnd.offset, 9);
  Key(VK_CONTROL, true);
  Click(StopPoint(25), 1);
  ASSERT_EQ(heard.moved.size(), 1u);
  EXPECT_FALSE(heard.moveCopied);
  EXPECT_EQ(heard.moveFrom.offset, 4) << "the move starts from the selection before the press";
  Key(VK_SHIFT, true);
  // Sets 4 to 9 again so that the copy has a selection whatever the first move left behind. Ctrl
  // is still down from before, so Shift makes the pair.
  SetSelection({handles[0], 4}, {handles[0], 9}, Selection.SelectionMovingEnd);
  Click(StopPoint(35), 1);
  EXPECT_TRUE(heard.moveCopied) << "Shift+Ctrl copies";
  Key(VK_SHIFT, false);
  // Start and end now coincide. Ctrl is still held, so the count staying at 2, one move and one
  // copy, is due to the empty selection alone.
  CollapseSelectionOnStart();
  Click(StopPoint(40), 1);
  EXPECT_EQ(heard.moved.size(), 2u) << "no selection: nothing to move";
  Key(VK_CONTROL, false);
}

TEST_F(InputTest, ADragBelowTheWindowGoesOnPacedUntilTheCaptureIsLost) {
  // Far from any click before, so that the press is no double-click.
  DWORD t = GetTickCount() + 5000;
  // With the tick count fixed, timers come due only when the test advances t, which makes the
  // number of replays exact.
  FixTickCountForTesting(t);
  MouseTo(StopPoint(3));
  Button(0, true);
  ASSERT_TRUE(View.ButtonDown);
  ASSERT_EQ(GetCapture(), layout);
  // 40 pixels below the client area: the layout window still gets this move because the press
  // captured the mouse.
  MouseTo(POINT{200, View.ClientHeight + 40});
  ASSERT_EQ(heard.dragged.size(), 1u);
  EXPECT_GT(heard.dragged[0].y, View.ClientHeight);
  // Each pace of the timer replays the move once, no more.
  for (int i = 1; i <= 5; ++i) {
    // One interval makes the timer due once. The first move gave one drag, so after pace i there
    // are 1 + i, and 6 when the loop ends.
    t += kAutoScrollInterval;
    FixTickCountForTesting(t);
    Pump();
    EXPECT_EQ(heard.dragged.size(), std::size_t(1 + i)) << i;
  }
  EXPECT_EQ(heard.dragged.back().y, heard.dragged[0].y) << "the same point again";
  // A message box (or any window) takes the capture: the replay stops.
  HWND other = CreateWindow("STATIC", "Other", WS_OVERLAPPED | WS_VISIBLE, 100, 100, 50, 50, 0, 0, 0, nullptr);
  // Taking the capture while the button is still down separates the two conditions: a held button
  // alone must not keep the scroll going. From 6 drags, at most 7 are allowed.
  SetCapture(other);
  std::size_t count = heard.dragged.size();
  for (int i = 0; i < 5; ++i) {
    t += kAutoScrollInterval;
    FixTickCountForTesting(t);
    Pump();
  }
  EXPECT_LE(heard.dragged.size(), count + 1) << "at most the replay already posted";
  EXPECT_FALSE(View.AutoScrollTimer);
  // Gives up the other window's capture and lets the button go, so that the second drag starts
  // from a clean state.
  ReleaseCapture();
  Button(0, false);
  DestroyWindow(other);
  // Back inside and released there: the drag ends where it is.
  MouseTo(StopPoint(3));
  Button(0, true);
  MouseTo(POINT{200, View.ClientHeight + 40});
  Button(0, false);
  // Counted after the release, so three further intervals must add nothing.
  count = heard.dragged.size();
  for (int i = 0; i < 3; ++i) {
    t += kAutoScrollInterval;
    FixTickCountForTesting(t);
    Pump();
  }
  EXPECT_EQ(heard.dragged.size(), count) << "nothing after the release";
  EXPECT_FALSE(View.AutoScrollTimer);
}

TEST_F(InputTest, FramePlacementReleasedWhereItWasPressedMakesNoFrameAndADragAsksForOne) {
  SetDisplayMode(kViewModeFramePlacement);
  ASSERT_TRUE(Shown.ViewMode & kViewModeFramePlacement);
  LayoutInput.beginRubberBand = [](POINT) { return true; };
  // Hands back the same band whatever the point, so the empty argument list after the plain click
  // shows that a press and release at one point is told apart without help from the band.
  LayoutInput.endRubberBand = [](POINT, RECT* band) {
    *band = RECT{1440, -2880, 4320, -5760};
    return true;
  };
  Click(StopPoint(5));
  EXPECT_FALSE(Shown.ViewMode & kViewModeFramePlacement) << "no frame: placement is left";
  EXPECT_TRUE(heard.arguments.empty());
  SetDisplayMode(kViewModeFramePlacement);
  MouseTo(StopPoint(5));
  Button(0, true);
  // Moves from stop 5 to stop 30 with the button held, which turns the same gesture into a drag.
  MouseTo(StopPoint(30));
  HCURSOR placing = LoadCursor(ProgramInstance(), MAKEINTRESOURCE(kCursorFramePlacement));
  ASSERT_NE(placing, HCURSOR(0)) << "the program's own cursor";
  EXPECT_EQ(GetCursor(), placing);
  Button(0, false);
  // The band's sides are pushed as left, top, right, bottom, and whoever takes them off must rely
  // on that order.
  ASSERT_EQ(heard.arguments, (std::vector<short>{1440, -2880, 4320, -5760}));
  ASSERT_FALSE(heard.parent.empty());
  // Only the last message is compared, so earlier ones to the parent don't matter.
  EXPECT_EQ(heard.parent.back(), (std::pair<UINT, WPARAM>{WM_COMMAND, kCmdCreateFrame}));
}

TEST_F(InputTest, TheKeyFilterLeavesTypingKeysToWmCharAndRoutesTheRest) {
  // Builds a whole keyboard state from the listed keys. The high bit, 0x80, is what Windows uses
  // for a key that is down; unlisted keys are up.
  auto state = [](std::initializer_list<BYTE> down) {
    std::vector<BYTE> keys(256, 0);
    for (BYTE k : down) keys[k] = 0x80;
    SetKeyboardState(keys.data());
  };
  struct Case {
    BYTE key;
    std::initializer_list<BYTE> down;
    bool handled;
    int navigated;
  };
  // Ctrl with 190 is a command, but Ctrl and Alt together are left to WM_CHAR: Windows reports
  // AltGr that way, and AltGr types characters on many keyboards.
  const Case cases[] = {
      {'A', {}, false, 0},           {'6', {}, false, 0},          {VK_RETURN, {}, false, 0},
      {VK_BACK, {}, false, 0},       {VK_NEXT, {}, true, 1},       {VK_DELETE, {}, true, 1},
      {VK_LEFT, {VK_CONTROL}, true, 1}, {190, {}, false, 0},       {190, {VK_CONTROL}, true, 1},
      {190, {VK_CONTROL, VK_MENU}, false, 0}, {188, {VK_CONTROL}, true, 1}, {189, {}, false, 0},
  };
  for (const Case& c : cases) {
    state(c.down);
    // Reset for each case, so the count belongs to this key alone.
    heard.navigated = 0;
    EXPECT_EQ(HandleLayoutKeyDown(c.key, 0, false), c.handled) << int(c.key);
    EXPECT_EQ(heard.navigated, c.navigated) << int(c.key);
  }
  // Ctrl with 6 or minus types an optional hyphen through the frame window.
  for (BYTE key : {BYTE('6'), BYTE(189)}) {
    state({VK_CONTROL});
    heard.parent.clear();
    EXPECT_TRUE(HandleLayoutKeyDown(key, 0, false));
    // The character is looked for at the parent only after the queue has been emptied; 45 is the
    // code of the minus sign.
    Pump();
    ASSERT_EQ(heard.parent.size(), 1u) << int(key);
    EXPECT_EQ(heard.parent[0], (std::pair<UINT, WPARAM>{WM_CHAR, 45}));
  }
  state({});
  EXPECT_TRUE(HandleLayoutKeyDown(VK_F1 + 4, 0, false));
  EXPECT_EQ(heard.lastStyle, 5) << "F5: the style keyed 5";
  View.KeyboardFrameSelection = true;
  // Still reported as handled, yet the style count stays at 1: the key is swallowed, not passed on
  // to typing.
  EXPECT_TRUE(HandleLayoutKeyDown(VK_F1 + 4, 0, false));
  EXPECT_EQ(heard.styles, 1) << "not with a frame selected from the keyboard";
  View.KeyboardFrameSelection = false;
  // While the text fits on no page every key says so and moves nothing.
  ForceTextWontFit(true);
  // A starting count, because only the difference matters: two keys must give two messages.
  int shown = DefaultBox.MessageCount;
  heard.navigated = 0;
  HandleLayoutKeyDown(VK_NEXT, 0, false);
  HandleLayoutKeyDown(VK_DOWN, 0, false);
  EXPECT_EQ(DefaultBox.MessageCount, shown + 2);
  EXPECT_STREQ(DefaultBox.LastMessage.text, "Cannot place your text on any succeeding page with the present settings.");
  EXPECT_EQ(heard.navigated, 0);
  ForceTextWontFit(false);
  // The mouse's left button held: nothing, when asked to look.
  state({VK_LBUTTON});
  // The same key and state give opposite answers here and in the next call; only the last
  // argument, which asks for the button to be looked at, differs.
  EXPECT_FALSE(HandleLayoutKeyDown(VK_NEXT, 0, true));
  EXPECT_TRUE(HandleLayoutKeyDown(VK_NEXT, 0, false));
}

TEST_F(InputTest, TheTypingPauseReformatsTheEchoedLineAfterTwoTicks) {
  Click(StopPoint(2));
  ASSERT_NE(Caret.line, kNoRecord);
  LineRecord* line = LockLine(Caret.line);
  // Marks the caret's line as echoed but not yet reformatted, without typing anything.
  line->flagsD |= kLineEchoPending;
  UnlockLine(Caret.line, true);
  View.TypingPause = 2;
  // The timer message is sent directly, so the ticks don't depend on the clock. With TypingPause
  // at 2 the first passes quietly and the second reflows.
  SendMessage(layout, WM_TIMER, kTypingPauseTimer, 0);
  EXPECT_EQ(heard.reflows, 0);
  SendMessage(layout, WM_TIMER, kTypingPauseTimer, 0);
  EXPECT_EQ(heard.reflows, 1);
  SendMessage(layout, WM_TIMER, kTypingPauseTimer, 0);
  EXPECT_EQ(heard.reflows, 1) << "the countdown ended";
  line = LockLine(Caret.line);
  // The stub reflow leaves the line alone, so the mark set above is taken off by hand.
  line->flagsD &= BYTE(~kLineEchoPending);
  UnlockLine(Caret.line, true);
}
