// The context editor's movement keys over the laid-out lines, the
// clipboard window, and the check window of the real checker on its
// headless screen: the problem highlighted, the selection inverted, the
// advice dialog on the screen, a context too long for the editor.
#include <algorithm>
#include <string>
#include <vector>

#include "driver.h"
#include "platform/clipboard.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "platform/window.h"
#include "sentence_fixture.h"

namespace {

class EditorTest : public SentenceFixture {
 protected:
  void SetUp() override {
    SentenceFixture::SetUp();
    reset_display();
    reset_editor();
  }
  static void FillRing(const std::string& text) {
    reset_ring();
    for (unsigned char c : text) append_cell(0, c);
    Display.changed = true;
  }
  static int Key(int key, bool control = false) {
    context_key(key, control);
    return Editor.caret;
  }
};

// Up and Down keep the column where the line is long enough, else go to
// its end; Home and End take the line's ends; the view follows the caret,
// and a page key moves the view, never the caret.
TEST_F(EditorTest, MovementKeysFollowTheLinesAndTheViewFollowsTheCaret) {
  Open("x\n\n");
  // Cells: "alpha beta\n" 0-10, "go\n" 11-13, "gamma delta\n" 14-25.
  FillRing("alpha beta\ngo\ngamma delta\n");
  Display.width = 60;
  Display.fit = 1;
  layout_context_lines(false, 0);
  ASSERT_EQ(Display.lines.size(), 3u);
  Editor.caret = 6;
  struct Step {
    int key;
    bool control;
    int caret, top;
  } steps[] = {
      {kKeyDown, false, 13, 1},    // "go" is shorter: its end, before the line end
      {kKeyDown, false, 16, 2},    // column 2 kept
      {kKeyUp, false, 13, 1},
      {kKeyUp, false, 2, 0},
      {kKeyUp, false, 2, 0},       // nothing above the first line
      {kKeyEnd, false, 10, 0},     // before the pilcrow
      {kKeyHome, false, 0, 0},
      {kKeyEnd, true, 26, 2},      // the context's end, on the line after the last
      {kKeyUp, false, 14, 2},
      {kKeyPageUp, false, 14, 1},  // the view moves, the caret stays
      {kKeyPageUp, false, 14, 0},
      {kKeyRight, false, 15, 2},   // moving brings the caret's line back
      {kKeyHome, true, 0, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "key " << s.key << " to " << s.caret);
    EXPECT_EQ(Key(s.key, s.control), s.caret);
    EXPECT_EQ(Display.top, s.top);
  }
  // A line broken between words keeps the caret on it at its end.
  FillRing("one two three four");
  Display.width = 8;
  Display.fit = 5;
  layout_context_lines(false, 0);
  ASSERT_EQ(Display.lines.size(), 2u);  // "one two ", "three four"
  Editor.caret = 0;
  EXPECT_EQ(Key(kKeyEnd), 7) << "before the blank that ends the line";
  EXPECT_EQ(cell_place(7).line, 0);
  EXPECT_EQ(Key(kKeyDown), 15) << "column 7 kept";
  // Movement drops the selection.
  select_word_at(1);
  ASSERT_TRUE(Editor.selectionShown);
  Key(kKeyPageDown);
  EXPECT_FALSE(Editor.selectionShown);
}

TEST_F(EditorTest, TheClipboardWindowBreaksAtLineEndsAndTheFirstBlankPastTheWidth) {
  struct Case {
    const char* text;
    int width;
    std::vector<std::string> lines;
  } cases[] = {
      {"one two three\r\nfour", 5, {"one two", "three", "four"}},
      {"a\rb\nc\r\n\r\nd", 10, {"a", "b", "c", "", "d"}},
      {"abcdefghijkl mn", 5, {"abcdefghijkl", "mn"}},  // a word is never cut
  };
  for (const Case& c : cases) EXPECT_EQ(clipboard_lines(c.text, c.width), c.lines) << c.text;
}

}  // namespace

namespace {

class CheckWindow : public Checker {
 protected:
  void Click(int id) {
    ASSERT_NE(Advice.dialog, 0);
    PostMessage(Advice.dialog, WM_COMMAND, WPARAM(id), 0);
    tk_pump();
  }
  // Whether the check window shows the cell of a line inverted: the top
  // row of the line's cell is above every glyph, so it is the background
  // or its inversion.
  static bool Inverted(int line, int column) {
    tk_update_now(Shell.check);
    HDC dc = GetDC(Shell.check);
    std::string text = context_line_text(line);
    int x = Grid.columnWidth + tk_text_width(Shell.check, text.c_str(), column) + Grid.columnWidth / 2;  // beside the caret
    COLORREF c = GetPixel(dc, x, (line - Display.top) * Grid.rowHeight);
    ReleaseDC(Shell.check, dc);
    return c == RGB(0, 0, 0);
  }
  static void Redraw() {
    tk_invalidate(Shell.check);
    tk_pump();
  }
};

// The problem is highlighted where the check window shows it; a selection
// takes the highlight's place; Show Clipboard opens the window on the
// clipboard's text and closes it again.
TEST_F(CheckWindow, TheProblemIsHighlightedAndTheSelectionInverted) {
  Put(Doc("NOTE.TXT"), "the dog runs. The cat sleeps.\n\n");
  ASSERT_TRUE(Start({"-I", Doc("NOTE.TXT"), "-P", PrfFor(7), "-G"}));
  ASSERT_EQ(Shell.checkState, 0);
  ASSERT_NE(Shell.check, 0);
  Redraw();
  EXPECT_EQ(Editor.caret, 0) << "the caret at the problem";
  EXPECT_TRUE(Inverted(0, 0));
  EXPECT_TRUE(Inverted(0, 2));
  EXPECT_FALSE(Inverted(0, 4)) << "only the problem";
  // A selection over "dog" (a double click) is shown in its place.
  int cw = Grid.columnWidth;
  PostMessage(Shell.check, WM_LBUTTONDBLCLK, 0, MAKELONG(cw + 5 * cw, 2));
  tk_pump();
  EXPECT_EQ(selection_text(), "dog");
  Redraw();
  EXPECT_FALSE(Inverted(0, 0));
  EXPECT_TRUE(Inverted(0, 4));
  EXPECT_TRUE(Inverted(0, 6));
  EXPECT_FALSE(Inverted(0, 7));
  // The clipboard window shows the copy.
  Command(516);
  Command(519);
  ASSERT_NE(Shell.clipboard, 0);
  EXPECT_EQ(Editor.clipboardText, "dog");
  EXPECT_EQ(tk_menu_text(519), "Hide Clipboard");
  Command(519);
  EXPECT_EQ(Shell.clipboard, 0);
  EXPECT_EQ(tk_menu_text(519), "Show Clipboard");
  ASSERT_TRUE(OpenClipboard(0));
  EmptyClipboard();
  CloseClipboard();
  Command(519);
  EXPECT_EQ(Shell.clipboard, 0);
  EXPECT_TRUE(Shown("No data in text format"));
  // Keys through the window: Down and Up, the status strip's typing mode.
  PostMessage(Shell.check, WM_KEYDOWN, VK_END, 0);
  tk_pump();
  EXPECT_EQ(cell_place(Editor.caret).line, 0);
  EXPECT_FALSE(Editor.selectionShown);
  while (Advice.dialog && Shell.checkState == 0) Click(1);
  abandon_document();
}

// The advice dialog stands at the check window's right below the
// problem's line, wholly on a screen 1024 pixels wide.
TEST_F(CheckWindow, TheAdviceDialogIsWhollyOnTheScreenBelowTheProblem) {
  Put(Doc("NOTE.TXT"), "The cat sleeps. the dog runs.\n\n");
  ASSERT_TRUE(Start({"-I", Doc("NOTE.TXT"), "-P", PrfFor(7), "-G"}));
  ASSERT_NE(Advice.dialog, 0);
  ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  RECT d, check;
  GetWindowRect(Advice.dialog, &d);
  GetWindowRect(Shell.check, &check);
  EXPECT_GE(d.left, 0);
  EXPECT_LE(d.right, 1024);
  EXPECT_GE(d.top, 0);
  EXPECT_LE(d.bottom, GetSystemMetrics(SM_CYSCREEN));
  POINT line = {0, (cell_place(Advice.contextFrom).line - Display.top + 1) * Grid.rowHeight};
  ClientToScreen(Shell.check, &line);
  EXPECT_GE(d.top, line.y) << "below the problem's line";
  // At the check window's right, unless that would put it off the left.
  EXPECT_EQ(d.right, std::max<int>(check.right, d.right - d.left));
  while (Advice.dialog && Shell.checkState == 0) Click(1);
  abandon_document();
}

// A problem past the 150 lines the editor holds is not shown in the
// check window: a message says so, nothing is highlighted, and the check
// goes on.
TEST_F(CheckWindow, AProblemPastTheLinesTheEditorHoldsIsNotDisplayed) {
  std::string text;
  for (int k = 0; k < 160; ++k) text += "ab\n";
  Put(Doc("LONG.TXT"), text + "and the the end.\n\n");
  ASSERT_TRUE(Start({"-I", Doc("LONG.TXT"), "-P", PrfFor(7), "-G"}));
  ASSERT_EQ(Shell.checkState, 0);
  while (Advice.dialog && Shell.checkState == 0 && !Shown("Too many lines")) Click(1);
  EXPECT_TRUE(Shown("Sorry - Too many lines for the editor.  Error will not be displayed."));
  EXPECT_TRUE(Display.tooMany);
  EXPECT_FALSE(Advice.highlight);
  // The scroll bar moves the view by pages and lines and drops a selection.
  ASSERT_GT(Display.fit, 2);
  int top = Display.top;
  select_word_at(0);
  PostMessage(Shell.check, WM_VSCROLL, SB_PAGEDOWN, 0);
  tk_pump();
  EXPECT_EQ(Display.top, top + Display.fit - 1);
  EXPECT_FALSE(Editor.selectionShown);
  PostMessage(Shell.check, WM_VSCROLL, SB_LINEUP, 0);
  tk_pump();
  EXPECT_EQ(Display.top, top + Display.fit - 2);
  while (Advice.dialog && Shell.checkState == 0) Click(1);
  EXPECT_EQ(Shell.checkState, 1);
  abandon_document();
}

}  // namespace
