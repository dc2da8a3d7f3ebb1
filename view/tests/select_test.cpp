// The selection and the navigation keys of the layout view on the headless
// screen, driven by real mouse and key messages: after a drag (forward,
// back over the anchor), a Shift+click, a double-click, Ctrl+double-click
// and Shift+keys the window equals a fresh paint of the same selection;
// the keys move the caret to the caret stops the line records give, across
// lines and pages, at most ten a message, keeping the goal x.
#include <gtest/gtest.h>

#include <vector>

#include "engine/codes.h"
#include "engine/documenttext.h"
#include "engine/footarea.h"
#include "engine/linefmt.h"
#include "engine/linerec.h"
#include "engine/linerec_frames.h"
#include "engine/pageflow.h"
#include "engine/selection.h"
#include "engine/story.h"
#include "engine/streams.h"
#include "platform/display.h"
#include "platform/message.h"
#include "platform/queue.h"
#include "platform/timever.h"
#include "platform/user.h"
#include "record_states.h"
#include "view/caret.h"
#include "view/input.h"
#include "view/layoutwnd.h"
#include "view/navkeys.h"
#include "view/scroll.h"
#include "view/select.h"
#include "view_page_fixture.h"

namespace {

// The frame window's part: key-downs of the layout view to its filter.
LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A key-down the filter handles ends here with 0; one it declines goes on to the default
  // procedure like any other message.
  if (message == WM_KEYDOWN && HandleLayoutKeyDown(WORD(wParam), lParam, true)) return 0;
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Runs until the queue is empty. The input helpers call it after their event, so its effects,
// paints and timers among them, are done before a test looks at the selection.
void Pump() {
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

// A snapshot taken under the lock, so the caller has nothing to unlock. It doesn't follow later
// changes to the record, such as the selected flag.
LineRecord CopyOf(RecordHandle h) {
  const LineRecord* l = LockLine(h);
  LineRecord copy = *l;
  UnlockLine(h, false);
  return copy;
}

}  // namespace

// Plays a user at the layout view. Input is fed in as mouse and key events, which Pump delivers;
// the points to click are worked out from the line records of the page shown, so no test depends
// on fixed pixel positions. The clock stands still except where a test moves it, which decides
// what counts as a double-click and when the drag timer fires. A page has to be composed before
// Open.
class SelectTest : public ViewPageTest {
 protected:
  // The input hooks and the highlight are global and would carry over from the test before.
  void SetUp() override {
    ViewPageTest::SetUp();
    LayoutInput = LayoutInputHooks{};
    ResetHighlight();
  }
  void Open() {
    WNDCLASS wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "ViewSelectFrame";
    RegisterClass(&wc);
    RegisterLayoutWindowClass(0);
    frame = CreateWindow("ViewSelectFrame", "Select", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 760, 700, 0, 0, 0, nullptr);
    GetClientRect(frame, &client);
    CreateLayoutWindow(frame, 0, 0, client.right, client.bottom);
    layout = View.LayoutWindow;
    // The frame has the focus, so key-downs arrive at FrameProc, which passes them to the layout
    // view's filter.
    SetFocus(frame);
    InstallViewHooks();
    SetZoom(kZoomStandard);
    UpdateWindow(layout);
    CreateTextCaret(false);
    // Far from any click before, so that two clicks are no double-click
    // unless a test makes them one.
    tick = GetTickCount() + 10000;
    FixTickCountForTesting(tick);
    Pump();
  }
  // The window goes before the highlight, the selection and the composer's state are reset, and
  // the pump between them clears out messages still queued.
  void TearDown() override {
    ReleaseTickCountForTesting();
    LayoutInput = LayoutInputHooks{};
    PagePaintHooks = PagePaintHookState{};
    // All 256 keys up, so that a test that stopped with Shift or Ctrl held does not leave it down
    // for the next one. The temporary vector lives until the call returns.
    SetKeyboardState(std::vector<BYTE>(256, 0).data());
    DestroyTextCaret();
    if (frame) DestroyWindow(frame);
    Pump();
    ResetHighlight();
    ResetSelection();
    FreeComposerState();
    ViewPageTest::TearDown();
  }
  // Several paragraphs of prose over more than one page.
  void ComposeLongProse(int paragraphs = 6) {
    Layout({{1440, 10800}});
    std::vector<std::string> text;
    for (int p = 0; p < paragraphs; ++p) {
      std::string t = "Paragraph " + std::to_string(p) + ".";
      // 37 times " the lazy fox" and 8 times ", Quill.", which makes 557 bytes with the heading of
      // a one-digit paragraph.
      for (int w = 0; w < 45; ++w) t += w % 6 ? " the lazy fox" : ", Quill.";
      text.push_back(t);
    }
    Text(text);
    ASSERT_GE(FormatToPage(1, false, false), 0);
  }
  // The n-th line of the page's main text.
  RecordHandle PageLine(int n, HLOCAL* rect = nullptr) {
    // Counts from 0 and walks across the page's rectangles, r following the line's own. On a page
    // with fewer lines the result is kNoRecord. The line is looked up anew at each call, as
    // composing replaces the records.
    HLOCAL r = 0;
    RecordHandle h = FirstPlacedLine(&r);
    for (int i = 0; i < n && h != kNoRecord; ++i) h = NextLineAcrossFrames(h, &r);
    if (rect) *rect = r;
    return h;
  }
  // The client point of a caret stop: the rectangle's left edge plus the offset's x in the line,
  // at half the line's height. The offset counts from the paragraph's start, so callers add
  // LineStart. The result holds for the present origin and zoom and is stale after a scroll.
  POINT StopPoint(int lineIndex, WORD offset) {
    HLOCAL rect = 0;
    RecordHandle h = PageLine(lineIndex, &rect);
    const LineRecord* line = LockLine(h);
    POINT p = PageToClient(TfpOf(rect)->left + OffsetXInLine(line, offset), line->top + line->height / 2);
    UnlockLine(h, false);
    return p;
  }
  // Offset of the line's first character within its paragraph, not within the page.
  WORD LineStart(int lineIndex) { return CopyOf(PageLine(lineIndex)).start; }
  // Mouse input is in screen coordinates, while the points of this fixture are relative to the
  // layout window.
  void MouseTo(POINT p) {
    ClientToScreen(layout, &p);
    InputMouseMove(p.x, p.y);
    Pump();
  }
  void Button(bool down) {
    InputMouseButton(0, down);
    Pump();
  }
  // Five seconds on, so the next press can't pair with the last one. Without this call two presses
  // fall on the same tick and make a double-click.
  void Later() {
    tick += 5000;
    FixTickCountForTesting(tick);
  }
  // A single click in any case, since the clock is moved first.
  void Click(POINT p) {
    Later();
    MouseTo(p);
    Button(true);
    Button(false);
  }
  // A key pressed here stays down until it is released by a second call, which is how the tests
  // hold Shift and Ctrl over other input.
  void Key(BYTE vk, bool down = true) {
    InputKey(vk, down);
    Pump();
  }
  void Press(BYTE vk) {
    Key(vk, true);
    Key(vk, false);
  }
  // A key-down with a repeat count, as the frame window gets it.
  void KeyRepeat(BYTE vk, int repeat) {
    // The low word of lParam is the repeat count. The message goes straight to the frame and
    // leaves the key state alone, so a Shift held through Key still applies.
    SendMessage(frame, WM_KEYDOWN, vk, LPARAM(repeat));
    Pump();
  }
  // Pending messages and paints are finished first; otherwise the copy could show the window
  // before the last event.
  std::vector<DWORD> Pixels() {
    Pump();
    UpdateWindow(layout);
    HDC source = GetDC(frame);
    ScreenImage image(client.right, client.bottom);
    BitBlt(image.dc, 0, 0, client.right, client.bottom, source, 0, 0, SRCCOPY);
    ReleaseDC(frame, source);
    return image.Pixels();
  }
  // The window as the incremental inversion left it equals a fresh paint
  // of the same selection; and the selection shows at all.
  void ExpectFreshPaint(const std::string& what, bool selectionShows = true) {
    // Has to be read before the invalidation, while the window still shows what the step-by-step
    // inversion left.
    std::vector<DWORD> shown = Pixels();
    InvalidateRect(layout, nullptr, TRUE);
    std::vector<DWORD> fresh = Pixels();
    EXPECT_TRUE(shown == fresh) << what;
    if (!selectionShows) return;
    // The same window without the selection differs.
    TextPosition s = Selection.SelectionStart, e = Selection.SelectionEnd, m = Selection.SelectionMovingEnd;
    ClearSelectionHighlight(false);
    std::vector<DWORD> bare = Pixels();
    EXPECT_FALSE(bare == fresh) << what << ": the selection is inverted";
    // Puts back both ends and the moving end and flags the lines again, so a test can go on
    // extending the same selection after this check.
    SetSelection(s, e, m);
    MarkSelectedLines();
    InvalidateRect(layout, nullptr, TRUE);
    EXPECT_TRUE(Pixels() == fresh) << what << ": marked and painted again";
  }
  // The lines of the page flagged selected.
  struct PageLineCheck {
    WORD start;
  };
  std::vector<PageLineCheck> SelectedLines() {
    std::vector<PageLineCheck> out;
    HLOCAL r = 0;
    // Goes through the page's placed lines in order and reads the flag from each record, not from
    // the selection, so a flag left behind shows up.
    for (RecordHandle h = FirstPlacedLine(&r); h != kNoRecord; h = NextLineAcrossFrames(h, &r))
      if (CopyOf(h).flagsA & kLineSelected) out.push_back({CopyOf(h).start});
    return out;
  }
  HWND frame = 0, layout = 0;
  RECT client{};
  // The time the fixed clock stands at; it is moved on by hand.
  DWORD tick = 0;
};

TEST_F(SelectTest, ADragForwardAndBackOverTheAnchorEqualsAFreshPaint) {
  ComposeProse();
  Open();
  Later();
  MouseTo(StopPoint(2, WORD(LineStart(2) + 10)));
  Button(true);
  // The press puts the caret at the anchor, from which the drag extends.
  TextPosition anchor{Selection.CaretParagraph, Selection.CaretOffset};
  MouseTo(StopPoint(2, WORD(LineStart(2) + 25)));
  EXPECT_EQ(Selection.SelectionStart.offset, anchor.offset);
  EXPECT_EQ(Selection.SelectionEnd.offset, LineStart(2) + 25);
  MouseTo(StopPoint(5, WORD(LineStart(5) + 4)));
  EXPECT_EQ(Selection.SelectionEnd.offset, LineStart(5) + 4) << "across lines";
  Button(false);
  ExpectFreshPaint("forward over three lines");
  // A new drag from the anchor, then back over it: the ends swap.
  Later();
  MouseTo(StopPoint(4, WORD(LineStart(4) + 8)));
  Button(true);
  anchor = {Selection.CaretParagraph, Selection.CaretOffset};
  MouseTo(StopPoint(6, WORD(LineStart(6) + 12)));
  MouseTo(StopPoint(1, WORD(LineStart(1) + 3)));
  EXPECT_EQ(Selection.SelectionEnd.offset, anchor.offset) << "the anchor became the end";
  EXPECT_EQ(Selection.SelectionStart.offset, LineStart(1) + 3);
  // The moving end is now the start, as the mouse is before the anchor.
  EXPECT_EQ(Selection.SelectionMovingEnd.offset, Selection.SelectionStart.offset);
  MouseTo(StopPoint(4, WORD(LineStart(4) + 20)));
  MouseTo(StopPoint(4, WORD(LineStart(4) + 2)));
  Button(false);
  ExpectFreshPaint("forward, back over the anchor and back again");
  // Into the next paragraph, over its end mark.
  Later();
  MouseTo(StopPoint(3, WORD(LineStart(3) + 5)));
  Button(true);
  int lines = 0;
  for (RecordHandle h = PageLine(0); h != kNoRecord && !(CopyOf(h).flagsA & kLineLastOfParagraph);) {
    HLOCAL r = 0;
    h = NextLineAcrossFrames(h, &r);
    ++lines;
  }
  MouseTo(StopPoint(lines + 2, WORD(LineStart(lines + 2) + 6)));
  Button(false);
  EXPECT_NE(Selection.SelectionStart.paragraph, Selection.SelectionEnd.paragraph);
  ExpectFreshPaint("over a paragraph's end");
}

TEST_F(SelectTest, AShiftClickExtendsFromTheAnchorAndADoubleClickSelectsTheWord) {
  ComposeProse();
  Open();
  Click(StopPoint(1, WORD(LineStart(1) + 6)));
  TextPosition anchor{Selection.CaretParagraph, Selection.CaretOffset};
  // Held over both clicks below, so the second one extends from the same anchor and not from the
  // end of the first.
  Key(VK_SHIFT);
  Click(StopPoint(3, WORD(LineStart(3) + 9)));
  EXPECT_EQ(Selection.SelectionStart.offset, anchor.offset);
  EXPECT_EQ(Selection.SelectionEnd.offset, LineStart(3) + 9);
  ExpectFreshPaint("Shift+click after the anchor");
  Click(StopPoint(0, 4));
  Key(VK_SHIFT, false);
  EXPECT_EQ(Selection.SelectionStart.offset, 4) << "before the anchor: the ends swap";
  EXPECT_EQ(Selection.SelectionEnd.offset, anchor.offset);
  ExpectFreshPaint("Shift+click before the anchor");

  // A double-click in "lazy" of "the lazy fox": the word and its blank.
  WORD start = LineStart(2);
  RecordHandle p = CopyOf(PageLine(2)).paragraph;
  const ParagraphRecord* para = LockParagraph(p);
  const char* text = reinterpret_cast<const char*>(LockTextBlock(const_cast<ParagraphRecord*>(para)));
  // The stored length counts the paragraph's end mark, which is left out of the string. The copy
  // is made before the text block is unlocked.
  std::string s(text, para->length - 1);
  UnlockTextBlock(const_cast<ParagraphRecord*>(para));
  UnlockParagraph(p, false);
  std::size_t lazy = s.find("lazy", start + 2);
  ASSERT_NE(lazy, std::string::npos);
  // Between the "a" and the "z", so the press falls inside the word and not at its edge.
  POINT in = StopPoint(2, WORD(lazy + 2));
  Later();
  MouseTo(in);
  Button(true);
  Button(false);
  Button(true);  // the second press at once: a double-click
  Button(false);
  EXPECT_EQ(Selection.SelectionStart.offset, lazy);
  // Four letters and the blank after them.
  EXPECT_EQ(Selection.SelectionEnd.offset, lazy + 5) << "the trailing blank with it";
  ExpectFreshPaint("double-click on a word");

  // Ctrl+double-click: the paragraph with its end mark.
  Later();
  MouseTo(in);
  Key(VK_CONTROL);
  Button(true);
  Button(false);
  Button(true);
  Button(false);
  Key(VK_CONTROL, false);
  EXPECT_EQ(Selection.SelectionStart.offset, 0);
  EXPECT_EQ(Selection.SelectionEnd.offset, para->length) << "to the stored length: the mark too";
  ExpectFreshPaint("Ctrl+double-click");
}

TEST_F(SelectTest, ShiftKeysExtendAndTheWindowEqualsAFreshPaint) {
  ComposeProse();
  Open();
  Click(StopPoint(2, WORD(LineStart(2) + 3)));
  TextPosition anchor{Selection.CaretParagraph, Selection.CaretOffset};
  Key(VK_SHIFT);
  // Four is below the limit of ten moves a message, so all of them count.
  KeyRepeat(VK_RIGHT, 4);
  EXPECT_EQ(Selection.SelectionStart.offset, anchor.offset);
  EXPECT_EQ(Selection.SelectionEnd.offset, anchor.offset + 4);
  Press(VK_DOWN);
  Press(VK_DOWN);
  EXPECT_EQ(Selection.SelectionEnd.paragraph, anchor.paragraph);
  EXPECT_GT(Selection.SelectionEnd.offset, LineStart(4) - 1);
  ExpectFreshPaint("Shift+Right and Shift+Down");
  for (int i = 0; i < 4; ++i) Press(VK_UP);
  EXPECT_EQ(Selection.SelectionEnd.offset, anchor.offset) << "back over the anchor";
  EXPECT_LT(Selection.SelectionStart.offset, anchor.offset);
  ExpectFreshPaint("Shift+Up over the anchor");
  Key(VK_CONTROL);
  Press(VK_RIGHT);
  Press(VK_RIGHT);
  Key(VK_CONTROL, false);
  // Ctrl is up again but Shift is still held, so End extends to the end of the line; with Ctrl it
  // would go to the end of the text.
  Press(VK_END);
  ExpectFreshPaint("Shift+Ctrl+Right and Shift+End");
  Key(VK_SHIFT, false);
  // An unshifted key collapses the selection and takes the highlight off.
  std::vector<DWORD> selected = Pixels();
  Press(VK_LEFT);
  EXPECT_TRUE(SelectionIsEmpty());
  ExpectFreshPaint("collapsed", false);
  EXPECT_FALSE(Pixels() == selected);
}

TEST_F(SelectTest, ShiftRightAtAParagraphsEndSelectsItsMarkFirst) {
  Layout({{1440, 10800}});
  Text({"First words here.", "Second paragraph."});
  ASSERT_GE(FormatToPage(1, false, false), 0);
  Open();
  Click(StopPoint(0, 14));
  Press(VK_END);
  // "First words here." has 17 characters, so 17 is the position before the end mark and 18 the
  // one after it.
  EXPECT_EQ(Selection.CaretOffset, 17) << "the paragraph's last position";
  Key(VK_SHIFT);
  Press(VK_RIGHT);
  EXPECT_EQ(Selection.SelectionEnd.paragraph, handles[0]);
  EXPECT_EQ(Selection.SelectionEnd.offset, 18) << "the end mark";
  ExpectFreshPaint("the end mark selected");
  Press(VK_RIGHT);
  // The mark took a step of its own; the second one enters the next paragraph.
  EXPECT_EQ(Selection.SelectionEnd.paragraph, handles[1]);
  EXPECT_EQ(Selection.SelectionEnd.offset, 0);
  Key(VK_SHIFT, false);
  // Without Shift the end mark is no stop.
  Click(StopPoint(0, 14));
  Press(VK_END);
  Press(VK_RIGHT);
  EXPECT_EQ(Selection.CaretParagraph, handles[1]);
  EXPECT_EQ(Selection.CaretOffset, 0);
  Press(VK_LEFT);
  EXPECT_EQ(Selection.CaretParagraph, handles[0]);
  // Back before the mark: going left without Shift passes over position 18 as well.
  EXPECT_EQ(Selection.CaretOffset, 17);
}

TEST_F(SelectTest, KeysMoveTheCaretToTheLineRecordsStopsAcrossLinesAndPages) {
  ComposeLongProse(8);
  Open();
  Click(StopPoint(0, 0));
  // Right 25 times in one message: ten stops.
  KeyRepeat(VK_RIGHT, 25);
  EXPECT_EQ(Selection.CaretOffset, 10);
  // End, then Right: the next line's first caret stop.
  Press(VK_END);
  HLOCAL rect = 0;
  RecordHandle first = PageLine(0, &rect);
  int x;
  EXPECT_EQ(Selection.CaretOffset, LineEndPosition(first, rect, &x));
  Press(VK_RIGHT);
  RecordHandle second = PageLine(1, &rect);
  EXPECT_EQ(Caret.line, second);
  EXPECT_EQ(Selection.CaretOffset, LineStartPosition(second, rect, &x));
  Press(VK_LEFT);
  EXPECT_EQ(Caret.line, first) << "back onto the line before";
  // Down keeps the goal x: the stop nearest it on each line.
  Click(StopPoint(1, WORD(LineStart(1) + 30)));
  // Taken before the first move. The caret's own x may differ from line to line, as it lands on
  // the nearest stop.
  int goal = Caret.x;
  for (int n = 2; n < 6; ++n) {
    Press(VK_DOWN);
    HLOCAL r = 0;
    RecordHandle line = PageLine(n, &r);
    ASSERT_EQ(Caret.line, line) << n;
    LineRecord l = CopyOf(line);
    WORD expected = l.start;
    // The goal is an x on the page, while the line is searched by an x within its rectangle, hence
    // the subtraction.
    LineXToOffset(&l, goal - TfpOf(r)->left, &expected);
    EXPECT_EQ(Selection.CaretOffset, expected) << n;
    EXPECT_EQ(Caret.rememberedX, goal) << "vertical moves keep the goal x";
  }
  // Down from the page's last line: the next page's first line.
  HLOCAL lastRect = 0;
  RecordHandle last = LastPlacedLine(&lastRect);
  LineRecord lastLine = CopyOf(last);
  SetCaret(lastLine.paragraph, lastLine.start);
  RecomputeCaretPosition();
  // Down crosses to page 2 only from the page's last line, so the caret has to stand there first.
  ASSERT_EQ(Caret.line, last);
  Press(VK_DOWN);
  EXPECT_EQ(Shown.ShownPage, 2);
  HLOCAL r2 = 0;
  EXPECT_EQ(Caret.line, FirstPlacedLine(&r2));
  EXPECT_EQ(Caret.page, 2);
  // Up goes back to page 1's last line.
  Press(VK_UP);
  EXPECT_EQ(Shown.ShownPage, 1);
  EXPECT_EQ(Caret.line, LastPlacedLine(&r2));
  // Ctrl+End and Ctrl+Home: the text's last and first positions.
  Key(VK_CONTROL);
  Press(VK_END);
  EXPECT_EQ(Selection.CaretParagraph, handles.back());
  const ParagraphRecord* p = LockParagraph(handles.back());
  WORD length = p->length;
  UnlockParagraph(handles.back(), false);
  // The last position is before the end mark, which the length includes.
  EXPECT_EQ(Selection.CaretOffset, length - 1);
  WORD lastPage = Shown.ShownPage;
  // The text must end on a later page, or Ctrl+Home below would not have to change the page.
  EXPECT_GT(lastPage, 1);
  Press(VK_HOME);
  Key(VK_CONTROL, false);
  EXPECT_EQ(Shown.ShownPage, 1);
  EXPECT_EQ(Selection.CaretParagraph, handles[0]);
  EXPECT_EQ(Selection.CaretOffset, 0);
  // Up at the text's start and Left there: nothing moves.
  Press(VK_UP);
  Press(VK_LEFT);
  EXPECT_EQ(Shown.ShownPage, 1);
  EXPECT_EQ(Selection.CaretOffset, 0);
  // Ctrl+PgDn: the next page's first line.
  Key(VK_CONTROL);
  Press(VK_NEXT);
  Key(VK_CONTROL, false);
  EXPECT_EQ(Shown.ShownPage, 2);
  EXPECT_EQ(Caret.line, FirstPlacedLine(&r2));
}

TEST_F(SelectTest, AComposedPageBetweenTwoDragMovesKeepsTheHighlightRight) {
  ComposeProse();
  Open();
  Later();
  MouseTo(StopPoint(1, WORD(LineStart(1) + 5)));
  Button(true);
  MouseTo(StopPoint(3, WORD(LineStart(3) + 7)));
  // The page's lines are made anew (as a reflow step or a composition
  // would) while the button is held.
  ASSERT_GE(FormatToPage(1, false, true), 0);
  // The new lines are painted from their own state, so the highlight on screen must match what the
  // next move of the drag starts from.
  InvalidateRect(layout, nullptr, TRUE);
  Pump();
  MouseTo(StopPoint(5, WORD(LineStart(5) + 2)));
  MouseTo(StopPoint(2, WORD(LineStart(2) + 9)));
  Button(false);
  EXPECT_EQ(Selection.SelectionEnd.offset, LineStart(2) + 9);
  ExpectFreshPaint("a drag over a composition");
}

TEST_F(SelectTest, ShiftDownOntoTheNextPageShowsTheSelectionThere) {
  ComposeLongProse(8);
  Open();
  HLOCAL rect = 0;
  RecordHandle last = LastPlacedLine(&rect);
  // Copied first, as the offsets are needed after later steps have changed the page.
  LineRecord l = CopyOf(last);
  Click(StopPoint(0, 0));
  SetCaret(l.paragraph, WORD(l.start + 3));
  RecomputeCaretPosition();
  // No click is used here, so caret, caret position and selection are each set by hand; the
  // collapsed selection becomes the anchor for the Shift keys.
  CollapseSelectionAt({l.paragraph, WORD(l.start + 3)});
  Key(VK_SHIFT);
  Press(VK_UP);
  ExpectFreshPaint("Shift+Up on page 1");
  Press(VK_DOWN);
  Press(VK_DOWN);
  // The first Down returns to the anchor's line, the second reaches the first line of page 2 and
  // the third its second line.
  Press(VK_DOWN);
  Key(VK_SHIFT, false);
  EXPECT_EQ(Shown.ShownPage, 2);
  EXPECT_FALSE(SelectionIsEmpty());
  EXPECT_EQ(Selection.SelectionStart.offset, l.start + 3) << "the anchor on page 1";
  ExpectFreshPaint("the selection's page-2 part");
}

// Adds footnotes to the selection tests. A click in the footnote area switches the current text
// stream and the current rectangles to the footnote's, so the teardown goes back to the main text
// and the page's rectangles before the rest is taken down.
class SelectFootnotesTest : public SelectTest {
 protected:
  void TearDown() override {
    EditMainTextStream();
    UsePageRects();
    SelectTest::TearDown();
  }
  // Two short footnotes referenced on page 1.
  void ComposeFootnotes() {
    Layout({{1440, 10800}});
    Footnote("First footnote text.");
    Footnote("Second footnote text.");
    // Built from a list of characters, so the three zero bytes are kept; a string made from a
    // plain C literal would end at the first of them.
    const std::string reference = {char(kFieldCode), 'F', 0, 0, 0};
    Text({"Some words" + reference + " and more" + reference + " here."});
    ASSERT_GE(FormatToPage(1, false, true), 0);
  }
  // The first and last footnote line of a footnote in the area.
  RecordHandle FootnoteLine(WORD number, HLOCAL* rect) {
    // Searches the area's rectangles in order and gives the first line with the number. The
    // rectangle is set only when a line is found.
    for (HLOCAL r = FlowRects.FootnoteTfpList; r; r = TfpOf(r)->next)
      for (RecordHandle h = TfpOf(r)->firstLine; h != kNoRecord; h = CopyOf(h).next) {
        if (CopyOf(h).footnoteNumber == number) {
          *rect = r;
          return h;
        }
        // Stops at the rectangle's last line, which has been checked by then, and does not follow
        // the chain beyond it.
        if (h == TfpOf(r)->lastLine) break;
      }
    return kNoRecord;
  }
  // Like StopPoint, but for the first line found of a footnote. That line must exist and contain
  // the offset.
  POINT FootnotePoint(WORD number, WORD offset) {
    HLOCAL rect = 0;
    RecordHandle h = FootnoteLine(number, &rect);
    const LineRecord* line = LockLine(h);
    POINT p = PageToClient(TfpOf(rect)->left + OffsetXInLine(line, offset), line->top + line->height / 2);
    UnlockLine(h, false);
    return p;
  }
};

TEST_F(SelectFootnotesTest, RightAtAFootnotesEndGoesToTheNextOneButNotWithShiftAndADragStaysInItsFootnote) {
  ComposeFootnotes();
  Open();
  HLOCAL rect = 0;
  // Both footnotes have to be on page 1, or the points used below would not exist.
  ASSERT_NE(FootnoteLine(2, &rect), kNoRecord);
  // The foot of the page in the window.
  ScrollWithinPage(GetMaxVerticalOrigin());
  UpdateWindow(layout);
  Click(FootnotePoint(1, 3));
  // The click moved the editing from the main text to the footnotes.
  ASSERT_EQ(FlowRects.CurrentTfpList, FootnoteRectsAddress());
  RecordHandle first = *FootnoteStream(1), second = *FootnoteStream(2);
  EXPECT_EQ(Selection.CaretParagraph, first);
  Press(VK_END);
  Key(VK_SHIFT);
  Press(VK_RIGHT);
  // The first Right can take the end mark, as in the main text; the second would enter the next
  // footnote if Shift did not hold the selection back.
  Press(VK_RIGHT);
  Key(VK_SHIFT, false);
  EXPECT_EQ(Selection.SelectionEnd.paragraph, first) << "with Shift the selection stays in footnote 1";
  Press(VK_END);
  Press(VK_RIGHT);
  EXPECT_EQ(Selection.CaretParagraph, second) << "without Shift: footnote 2's start";
  // Crossing into the other footnote changes the stream as well as the paragraph.
  EXPECT_EQ(DocumentText.CurrentStream, FootnoteStream(2));
  EXPECT_EQ(Selection.CaretOffset, 0);
  Press(VK_LEFT);
  EXPECT_EQ(Selection.CaretParagraph, first) << "and back to footnote 1's end";
  // A drag from footnote 1 into footnote 2 stays in footnote 1.
  Later();
  MouseTo(FootnotePoint(1, 2));
  Button(true);
  MouseTo(FootnotePoint(2, 8));
  Button(false);
  EXPECT_EQ(Selection.SelectionStart.paragraph, first);
  EXPECT_EQ(Selection.SelectionEnd.paragraph, first);
  EXPECT_GT(Selection.SelectionEnd.offset, 2);
  ExpectFreshPaint("a drag kept in its footnote");
}

TEST_F(SelectTest, PageKeysMoveTheViewAndTheCaretAPageStepAndOntoTheNextPage) {
  ComposeLongProse(8);
  Open();
  Click(StopPoint(0, 2));
  int top = Caret.y;
  Press(VK_NEXT);
  // A page step is the window's height less 480 twips, two line steps of 240 that stay in sight.
  // Near the page's foot the largest origin cuts it short, hence the minimum below.
  int step = WindowHeightTwips() - 480;
  EXPECT_EQ(Shown.ShownPage, 1);
  EXPECT_EQ(View.OriginY, std::min(step, GetMaxVerticalOrigin()));
  ASSERT_NE(Caret.line, kNoRecord);
  // The caret lands on a line and not at an exact height, so it may be off by up to a line's
  // height.
  EXPECT_NEAR(Caret.y, top + View.OriginY, CopyOf(Caret.line).height) << "the caret a step down";
  // Stops as soon as page 2 shows, so the caret is checked right after the crossing; four presses
  // are the limit.
  for (int i = 0; i < 4 && Shown.ShownPage == 1; ++i) Press(VK_NEXT);
  EXPECT_EQ(Shown.ShownPage, 2);
  HLOCAL rect = 0;
  EXPECT_EQ(Caret.line, FirstPlacedLine(&rect)) << "the next page's top";
  Press(VK_PRIOR);
  EXPECT_EQ(Shown.ShownPage, 1);
  EXPECT_EQ(Caret.line, LastPlacedLine(&rect)) << "the previous page's bottom";
  // Ctrl+PgUp on page 1 does nothing; Ctrl+Home then PgUp at its top
  // neither.
  Key(VK_CONTROL);
  Press(VK_HOME);
  Press(VK_PRIOR);
  Key(VK_CONTROL, false);
  Press(VK_PRIOR);
  EXPECT_EQ(Shown.ShownPage, 1);
  EXPECT_EQ(Selection.CaretOffset, 0);
}

TEST_F(SelectTest, DeleteTakesTheSelectionAndCtrlDeleteTheRestOfTheWord) {
  Layout({{1440, 10800}});
  Text({"alpha beta gamma delta"});
  ASSERT_GE(FormatToPage(1, false, false), 0);
  Open();
  // Reads the paragraph afresh at each call, without its end mark, so it shows the text after the
  // latest deletion.
  auto text = [this] {
    const ParagraphRecord* p = LockParagraph(handles[0]);
    std::string s(reinterpret_cast<const char*>(LockTextBlock(const_cast<ParagraphRecord*>(p))), p->length - 1);
    UnlockTextBlock(const_cast<ParagraphRecord*>(p));
    UnlockParagraph(handles[0], false);
    return s;
  };
  Click(StopPoint(0, 6));
  Key(VK_SHIFT);
  // Offset 6 is before "beta", so "be" is selected and "ta" remains.
  KeyRepeat(VK_RIGHT, 2);
  Key(VK_SHIFT, false);
  Press(VK_DELETE);
  EXPECT_EQ(text(), "alpha ta gamma delta");
  EXPECT_TRUE(SelectionIsEmpty());
  // A line still flagged after the deletion is reported with its start; with none the loop does
  // nothing.
  for (const PageLineCheck& c : SelectedLines()) ADD_FAILURE() << "line still flagged selected: " << c.start;
  Key(VK_CONTROL);
  Press(VK_DELETE);
  Key(VK_CONTROL, false);
  // From before "ta" the deletion takes "ta " with its blank.
  EXPECT_EQ(text(), "alpha gamma delta") << "up to the next word's start";
}

TEST_F(SelectTest, ADragHeldBelowTheWindowScrollsAndExtendsUntilReleased) {
  ComposeLongProse(8);
  Open();
  Later();
  MouseTo(StopPoint(1, WORD(LineStart(1) + 4)));
  Button(true);
  // 30 pixels below the client area with the button held; from here on the mouse doesn't move.
  MouseTo(POINT{300, View.ClientHeight + 30});
  int origin = View.OriginY;
  TextPosition end = Selection.SelectionEnd;
  for (int i = 0; i < 6; ++i) {
    // One timer interval a round. The clock is fixed, so the timer fires by this step and not by
    // how fast the test runs.
    tick += kAutoScrollInterval;
    FixTickCountForTesting(tick);
    Pump();
  }
  EXPECT_GT(View.OriginY, origin) << "the view scrolled on by itself";
  // The offset alone would not do: an end that has moved into a later paragraph may have a smaller
  // one.
  EXPECT_TRUE(end.paragraph != Selection.SelectionEnd.paragraph || Selection.SelectionEnd.offset > end.offset)
      << "and the selection grew with it";
  Button(false);
  // Read again after the release, since the scrolling before it has moved the view.
  origin = View.OriginY;
  for (int i = 0; i < 3; ++i) {
    tick += kAutoScrollInterval;
    FixTickCountForTesting(tick);
    Pump();
  }
  EXPECT_EQ(View.OriginY, origin) << "the release stops it";
  ExpectFreshPaint("a drag scrolled below the window");
}
