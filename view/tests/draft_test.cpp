// The draft view on the headless screen: its rows against the text at
// every width, typing and moving through them, painting after scrolling
// against painting afresh, and windows, words, codes and documents that
// push the rows to their limits.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <string>
#include <vector>

#include "draft_fixture.h"
#include "draft_rows_check.h"
#include "engine/changes.h"
#include "engine/paragraphs.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/typing.h"
#include "engine_fixture.h"
#include "platform/display.h"
#include "platform/message.h"
#include "platform/queue.h"
#include "platform/timever.h"
#include "platform/user.h"
#include "platform/window.h"
#include "record_states.h"
#include "view/draft.h"
#include "view/viewstate.h"

namespace {

std::string PngPath(const std::string& name) { return DraftPngPath(name); }

// A 5-byte field code (letter, two bytes) and a merge-field bracket code.
std::string Field(char letter) { return std::string("\x03") + letter + std::string("\x01\x00\x00", 3); }
std::string Merge(const std::string& name) { return "\x1bM" + name + "\x1c"; }
std::string Toggle(char attribute, bool on) { return std::string("\x02") + char(on ? attribute : attribute | 0x80); }

class DraftTest : public DraftWindowTest {
 protected:
  void Key(BYTE vk, int repeat = 1) {
    HandleDraftKeyDown(vk, repeat, false);
    Pump();
  }
  void Type(const std::string& keys) {
    for (char c : keys) HandleTypedChar(BYTE(c), 1);
    FlushTypingQueue();
    Pump();
  }
  // The table equals one laid out afresh from its first row.
  void ExpectTableFresh(const std::string& what) {
    DraftLineRow* rows = DraftRows();
    std::vector<DraftLineRow> now(rows, rows + Draft.RowCount);
    LayoutDraftRows(rows[0].paragraph, rows[0].offset, (rows[0].flags & kRowSeparator) != 0, 0, Draft.RowCount,
                    false);
    for (int i = 0; i < Draft.RowCount; ++i) {
      SCOPED_TRACE(what + ": slot " + std::to_string(i));
      EXPECT_EQ(now[i].flags & kRowValid, rows[i].flags & kRowValid);
      if (!(rows[i].flags & kRowValid)) continue;
      EXPECT_EQ(now[i].paragraph, rows[i].paragraph);
      EXPECT_EQ(now[i].offset, rows[i].offset);
      EXPECT_EQ(now[i].length, rows[i].length);
      EXPECT_EQ(now[i].width, rows[i].width);
    }
    std::copy(now.begin(), now.end(), rows);
  }
  std::vector<std::string> Prose(int paragraphs, int words) {
    std::vector<std::string> out;
    const char* vocabulary[] = {"the", "quick", "brown", "fox", "jumps", "over", "a", "lazy", "dog,", "and", "then"};
    for (int p = 0; p < paragraphs; ++p) {
      std::string s = "P" + std::to_string(p);
      for (int w = 0; w < words; ++w) s += std::string(" ") + vocabulary[(p * 7 + w) % 11];
      out.push_back(s + ".");
    }
    return out;
  }
};

// Texts with every kind of byte the rows must wrap: words, a word longer
// than any row, tabs, line breaks, toggles at the cut, field and merge
// codes wider than narrow rows, an empty paragraph, a one-byte one.
std::vector<std::string> MixedText() {
  return {
      "Plain words of prose that wrap at word starts, then more words, and more.",
      "Averyveryveryveryveryveryverylongwordthatneverendsinanyrowatall and a short tail",
      "Tabs\tbetween\twords\tand a line\nbreak, " + Toggle('!', true) + "bold" + Toggle('!', false) +
          " text " + Toggle('"', true) + Toggle('#', true) + "two toggles" + Toggle('#', false) +
          Toggle('"', false) + " end",
      "A merge field " + Merge("CustomerAddressLineWithAVeryLongName") + " and a frame " + Field('A') +
          " and page " + Field('p') + " here.",
      "",
      "x",
      Merge("Alone") + Merge("Twice") + "\t\t\t" + Field('A') + Field('A'),
  };
}

TEST_F(DraftTest, RowsTileEveryParagraphAtEveryWidthAndOption) {
  Text(MixedText());
  Draft.BreakChar = ' ';
  for (WORD options : {0, 0x08, 0x10, 0x18, 0x28}) {
    SetDisplayOptions(WORD((kDefaultDisplayOptions & ~0x38) | options));
    for (int width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 40, 79, 200, 4000}) {
      Draft.CharsPerRow = width;
      Draft.FirstLineIndent = (options & 0x10) ? kDraftIndentColumns : 0;
      int rows = draftcheck::CheckStreamRows("options " + std::to_string(options) + " width " + std::to_string(width));
      ASSERT_GT(rows, 0);
      if (width == 4000) {
        EXPECT_EQ(rows, int(MixedText().size()));
      }
    }
  }
}

TEST_F(DraftTest, RowRulesAtTheirEdges) {
  // A paragraph that fills a row exactly: its end needs one more column,
  // so the last word moves on; a single word leaves the end alone.
  Text({"abcd efgh", "abcdefgh", "ab\tcd"});
  Draft.CharsPerRow = 9;
  SetDisplayOptions(WORD(Shown.DisplayOptions | kDraftTabsAndReturns));
  RecordHandle first = DocumentText.MainTextHead, second = NextParagraph(first), third = NextParagraph(second);
  DraftLineRow row{};
  LayoutDraftRow(&row, first, 0, nullptr);
  EXPECT_EQ(row.length, 5);
  EXPECT_EQ(row.width, 5);
  Draft.CharsPerRow = 8;
  LayoutDraftRow(&row, second, 0, nullptr);
  EXPECT_EQ(row.length, 8);
  EXPECT_EQ(row.width, 8);
  LayoutDraftRow(&row, second, 8, nullptr);
  EXPECT_EQ(row.length, 1);
  EXPECT_EQ(row.width, 1);
  // A tab at column W - 3 with Tabs & Returns: the row ends before it.
  Draft.CharsPerRow = 5;
  LayoutDraftRow(&row, third, 0, nullptr);
  EXPECT_EQ(row.length, 2);
  EXPECT_EQ(row.width, 2);
  // First Line Indentation on a 3-column row leaves the row its columns.
  Draft.CharsPerRow = 3;
  Draft.FirstLineIndent = kDraftIndentColumns;
  LayoutDraftRow(&row, first, 0, nullptr);
  EXPECT_GE(row.length, 1);
  EXPECT_EQ(DraftRowLimit(0), 3);
}

TEST_F(DraftTest, WindowWithoutRoomHasNoTableAndKeysDoNothing) {
  Text(Prose(3, 20));
  for (auto [w, h] : {std::pair{0, 0}, {0, 300}, {300, 0}, {20, 300}, {300, 3}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    Open(w, h);
    EXPECT_FALSE(ready);
    EXPECT_FALSE(DraftTableReady());
    for (BYTE vk : {VK_DOWN, VK_RIGHT, VK_END, VK_NEXT, VK_DELETE}) Key(vk);
    DraftVerticalScroll(SB_THUMBPOSITION, 100);
    DraftVerticalScroll(SB_BOTTOM, 0);
    SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(5, 5));
    SendMessage(window, WM_LBUTTONUP, 0, MAKELONG(5, 5));
    DestroyWindow(frame);
    frame = 0;
    Pump();
  }
}

TEST_F(DraftTest, NarrowWindowPaintsCodesCutToTheRow) {
  Text(MixedText());
  SetDisplayOptions(WORD(Shown.DisplayOptions | kDraftTabsAndReturns | kDraftFirstLineIndent));
  // Five columns: every merge field is wider than its row.
  Open(9 * 8 + 4, 400);
  ASSERT_TRUE(ready);
  ASSERT_GE(Draft.CharsPerRow, 1);
  draftcheck::CheckStreamRows("narrow window");
  // Walked through from top to bottom and back: every row painted.
  for (int i = 0; i < 40; ++i) Key(VK_DOWN);
  for (int i = 0; i < 40; ++i) Key(VK_UP);
  EXPECT_TRUE(PaintedAsFresh());
}

TEST_F(DraftTest, PaintingAfterScrollingEqualsPaintingAfresh) {
  Text(Prose(60, 30));
  Open(500, 300);
  ASSERT_TRUE(ready);
  // A selection over several rows, so that the highlight scrolls too.
  Key(VK_DOWN, 2);
  InputKey(VK_SHIFT, TRUE);
  Pump();
  Key(VK_DOWN, 3);
  Key(VK_RIGHT, 4);
  InputKey(VK_SHIFT, FALSE);
  Pump();
  struct Step {
    const char* name;
    void (*run)();
  };
  const Step steps[] = {
      {"line down", [] { DraftVerticalScroll(SB_LINEDOWN, 0); }},
      {"three rows down", [] { ScrollDraftRows(3); }},
      {"line up", [] { DraftVerticalScroll(SB_LINEUP, 0); }},
      {"page down", [] { DraftVerticalScroll(SB_PAGEDOWN, 0); }},
      {"page up", [] { DraftVerticalScroll(SB_PAGEUP, 0); }},
      {"thumb", [] { DraftVerticalScroll(SB_THUMBPOSITION, 700); }},
      {"bottom", [] { DraftVerticalScroll(SB_BOTTOM, 0); }},
      {"two rows up", [] { ScrollDraftRows(-2); }},
      {"top", [] { DraftVerticalScroll(SB_TOP, 0); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.run();
    Pump();
    std::vector<uint32_t> scrolled = Pixels();
    ExpectTableFresh(step.name);
    EXPECT_TRUE(scrolled == FreshPixels());
  }
  SaveWindowPng(frame, PngPath("draft_scrolled").c_str());
}

TEST_F(DraftTest, TypingKeepsTheTableAsAFreshLayoutWouldHaveIt) {
  Text(Prose(12, 12));
  SetDisplayOptions(WORD(Shown.DisplayOptions | kDraftSpaceBetweenParagraphs));
  // Eight columns: a flush of 50 characters wraps over many rows.
  Open(12 * 8 + 4, 400);
  ASSERT_TRUE(ready);
  Key(VK_DOWN, 3);
  Key(VK_RIGHT, 2);
  ForceTypingQueueEnd(0);
  for (int i = 0; i < 10; ++i) HandleTypedChar(BYTE('a' + i), 5);
  FlushTypingQueue();
  Pump();
  std::vector<uint32_t> typed = Pixels();
  ExpectTableFresh("fifty characters");
  EXPECT_TRUE(typed == FreshPixels());
  for (const char* keys : {"word ", "\b\b\b", "\r", "\rnew paragraph\r", "\b\b", "\t x\n y", "\b\b\b\b\b\b\b"}) {
    SCOPED_TRACE(keys);
    Type(keys);
    ASSERT_NE(FindDraftLine(Selection.CaretParagraph, Selection.CaretOffset), -1);
    std::vector<uint32_t> now = Pixels();
    ExpectTableFresh(keys);
    EXPECT_TRUE(now == FreshPixels());
  }
  SaveWindowPng(frame, PngPath("draft_typed_narrow").c_str());
}

TEST_F(DraftTest, TypingAtTheBottomScrollsTheCaretIntoView) {
  Text(Prose(30, 8));
  Open(400, 200);
  ASSERT_TRUE(ready);
  Key(VK_DOWN, Draft.RowCount - 1);
  for (int i = 0; i < 5; ++i) Type("more words typed here\r");
  int row = FindDraftLine(Selection.CaretParagraph, Selection.CaretOffset);
  EXPECT_GE(row, 0);
  EXPECT_TRUE(PaintedAsFresh());
}

TEST_F(DraftTest, MovementKeys) {
  Text(Prose(40, 25));
  Open(420, 300);
  ASSERT_TRUE(ready);
  // A repeat count of 25 moves 10 rows.
  int before = Draft.CaretRow;
  Key(VK_DOWN, 25);
  EXPECT_EQ(Draft.CaretRow, before + 10);
  // Through a short row and back to the column.
  Key(VK_END);
  int x = Draft.CaretX;
  Key(VK_HOME);
  EXPECT_LT(Draft.CaretX, x);
  Key(VK_RIGHT, 9);
  int column = Draft.CaretX;
  for (int i = 0; i < 6; ++i) Key(VK_DOWN);
  for (int i = 0; i < 6; ++i) Key(VK_UP);
  EXPECT_EQ(Draft.CaretX, column);
  // Ctrl+End: the stream's last offset, its row the third from the bottom.
  InputKey(VK_CONTROL, TRUE);
  Pump();
  Key(VK_END);
  RecordHandle last = DocumentText.MainTextHead;
  while (NextParagraph(last) != kNoRecord) last = NextParagraph(last);
  EXPECT_EQ(Selection.CaretParagraph, last);
  EXPECT_EQ(Selection.CaretOffset, ParagraphLength(last) - 1);
  EXPECT_EQ(Draft.CaretRow, Draft.RowCount - 3);
  Key(VK_HOME);
  EXPECT_EQ(Selection.CaretParagraph, DocumentText.MainTextHead);
  EXPECT_EQ(Draft.Position, 0);
  InputKey(VK_CONTROL, FALSE);
  Pump();
  // Right over the whole stream and Left back: every caret stop once.
  int steps = 0;
  for (; steps < 100000; ++steps) {
    TextPosition was{Selection.CaretParagraph, Selection.CaretOffset};
    Key(VK_RIGHT);
    ASSERT_NE(FindDraftLine(Selection.CaretParagraph, Selection.CaretOffset), -1);
    if (was.paragraph == Selection.CaretParagraph && was.offset == Selection.CaretOffset) break;
  }
  EXPECT_EQ(Selection.CaretParagraph, last);
  for (int back = 0; back < steps; ++back) Key(VK_LEFT);
  EXPECT_EQ(Selection.CaretParagraph, DocumentText.MainTextHead);
  EXPECT_EQ(Selection.CaretOffset, 0);
  EXPECT_TRUE(PaintedAsFresh());
}

TEST_F(DraftTest, SelectionByKeysAndMouse) {
  Text(Prose(20, 20));
  Open(420, 300);
  ASSERT_TRUE(ready);
  Key(VK_DOWN, 3);
  TextPosition anchor{Selection.CaretParagraph, Selection.CaretOffset};
  InputKey(VK_SHIFT, TRUE);
  Pump();
  Key(VK_RIGHT, 5);
  Key(VK_DOWN, 2);
  InputKey(VK_SHIFT, FALSE);
  Pump();
  EXPECT_EQ(Selection.SelectionStart.paragraph, anchor.paragraph);
  EXPECT_EQ(Selection.SelectionStart.offset, anchor.offset);
  EXPECT_EQ(Selection.SelectionMovingEnd.offset, Selection.SelectionEnd.offset);
  EXPECT_TRUE(PaintedAsFresh());
  // Back over the anchor: the ends swap.
  InputKey(VK_SHIFT, TRUE);
  Pump();
  Key(VK_UP, 3);
  InputKey(VK_SHIFT, FALSE);
  Pump();
  EXPECT_EQ(Selection.SelectionEnd.paragraph, anchor.paragraph);
  EXPECT_EQ(Selection.SelectionEnd.offset, anchor.offset);
  EXPECT_EQ(Selection.SelectionMovingEnd.offset, Selection.SelectionStart.offset);
  EXPECT_TRUE(PaintedAsFresh());
  // A key without Shift clears it.
  Key(VK_RIGHT);
  EXPECT_EQ(Selection.SelectionStart.offset, Selection.SelectionEnd.offset);
  // Typing over a selection of several rows: the highlight goes.
  InputKey(VK_SHIFT, TRUE);
  Pump();
  Key(VK_DOWN, 8);
  InputKey(VK_SHIFT, FALSE);
  Pump();
  ASSERT_NE(Selection.SelectionStart.paragraph, Selection.SelectionEnd.paragraph);
  Type("z");
  EXPECT_EQ(Selection.SelectionStart.offset, Selection.SelectionEnd.offset);
  EXPECT_TRUE(PaintedAsFresh());
  // Ctrl+double click: the whole paragraph with its end.
  DraftLineRow* rows = DraftRows();
  int y = rows[1].y + 2;
  SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(40, y));
  SendMessage(window, WM_LBUTTONUP, 0, MAKELONG(40, y));
  SendMessage(window, WM_LBUTTONDBLCLK, MK_LBUTTON | MK_CONTROL, MAKELONG(40, y));
  SendMessage(window, WM_LBUTTONUP, 0, MAKELONG(40, y));
  EXPECT_EQ(Selection.SelectionStart.offset, 0);
  EXPECT_EQ(Selection.SelectionEnd.offset, ParagraphLength(Selection.SelectionEnd.paragraph));
  EXPECT_TRUE(PaintedAsFresh());
  // A drag held below the window scrolls until the stream's end shows.
  SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(30, y));
  RecordHandle start = Selection.CaretParagraph;
  PostMessage(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELONG(30, Draft.ClientHeight + 30));
  for (int i = 0; i < 2000 && !DraftShowsStreamEnd(); ++i) {
    MSG m;
    if (!PeekMessage(&m, 0, 0, 0, PM_REMOVE)) break;
    DispatchMessage(&m);
  }
  EXPECT_TRUE(DraftShowsStreamEnd());
  SendMessage(window, WM_LBUTTONUP, 0, MAKELONG(30, Draft.ClientHeight + 30));
  Pump();
  EXPECT_EQ(Selection.SelectionStart.paragraph, start);
  EXPECT_NE(Selection.SelectionEnd.paragraph, start);
  EXPECT_TRUE(PaintedAsFresh());
  SaveWindowPng(frame, PngPath("draft_selection").c_str());
}

TEST_F(DraftTest, DeleteKeyAndTheEndOfEditRefresh) {
  Text(Prose(10, 15));
  Open(420, 300);
  ASSERT_TRUE(ready);
  Key(VK_DOWN, 1);
  std::string before = TextOf(Selection.CaretParagraph);
  WORD at = Selection.CaretOffset;
  Key(VK_DELETE);
  EXPECT_EQ(TextOf(Selection.CaretParagraph), before.substr(0, at) + before.substr(at + 1));
  ExpectTableFresh("delete");
  EXPECT_TRUE(PaintedAsFresh());
  // Ctrl+Delete takes a word.
  InputKey(VK_CONTROL, TRUE);
  Pump();
  Key(VK_DELETE);
  InputKey(VK_CONTROL, FALSE);
  Pump();
  EXPECT_LT(TextOf(Selection.CaretParagraph).size(), before.size() - 2);
  ExpectTableFresh("ctrl delete");
  EXPECT_TRUE(PaintedAsFresh());
}

TEST_F(DraftTest, ThumbWhileLoadingAndPastTheEnd) {
  Text(Prose(5, 5));
  Open(420, 300);
  ASSERT_TRUE(ready);
  // The range known before was 0: position 0, no division.
  ForceDocumentLength(0);
  DraftVerticalScroll(SB_THUMBPOSITION, 30000);
  EXPECT_EQ(Draft.Position, 0);
  // A position past the stream's end: the last caret stop's row.
  Draft.Scale = 1000;
  DraftVerticalScroll(SB_THUMBPOSITION, 32767);
  EXPECT_GE(FirstDraftTextSlot(), 0);
  EXPECT_TRUE(DraftShowsStreamEnd());
}

// Paragraphs that arrive while the rows are laid out.
int loadsLeft = 0;
RecordHandle loadTail = kNoRecord;
BOOL LoadOne() {
  if (loadsLeft <= 0) return FALSE;
  --loadsLeft;
  RecordHandle h = MakeParagraph("Loaded paragraph with a few words " + std::to_string(loadsLeft));
  ParagraphRecord* t = LockParagraph(loadTail);
  t->next = h;
  UnlockParagraph(loadTail, true);
  loadTail = h;
  return TRUE;
}

TEST_F(DraftTest, DocumentStillLoading) {
  Text({"The first paragraph"});
  loadTail = DocumentText.MainTextHead;
  loadsLeft = 100;
  LoadNextParagraph = &LoadOne;
  ForceBodyLoading(true);
  Open(420, 300);
  ASSERT_TRUE(ready);
  // The rows pulled in what they needed, and no more than a screen's worth.
  EXPECT_EQ(LastDraftTextSlot(), Draft.RowCount - 1);
  EXPECT_GT(loadsLeft, 50);
  Key(VK_NEXT);
  Key(VK_NEXT);
  EXPECT_TRUE(PaintedAsFresh());
  ForceBodyLoading(false);
  LoadNextParagraph = nullptr;
}

TEST_F(DraftTest, ColoursOfAttributesAndTheMonochromeScreen) {
  // Defaults: bold (bit 2) magenta, several attributes cyan.
  EXPECT_EQ(GetDraftAttributeColor(0x0004), RGB(255, 0, 255));
  EXPECT_EQ(GetDraftAttributeColor(0x0001), RGB(0, 0, 255));
  EXPECT_EQ(GetDraftAttributeColor(0x000C), RGB(0, 255, 255));
  // An entry out of range takes its default.
  Draft.Colours[2] = 9;
  EXPECT_EQ(GetDraftAttributeColor(0x0004), RGB(255, 0, 255));
  Draft.Colours[2] = 4;
  EXPECT_EQ(GetDraftAttributeColor(0x0004), RGB(0, 255, 0));
  Text({"plain " + Toggle('!', true) + "bold" + Toggle('!', false) + " plain"});
  Open(420, 100);
  ASSERT_TRUE(ready);
  std::vector<uint32_t> colour = FreshPixels();
  EXPECT_NE(std::find(colour.begin(), colour.end(), 0x00FF00u), colour.end());
  // On a one-bit screen the bold run is drawn twice instead.
  Draft.ForceMonochrome = true;
  std::vector<uint32_t> mono = FreshPixels();
  EXPECT_EQ(std::find(mono.begin(), mono.end(), 0x00FF00u), mono.end());
  EXPECT_NE(mono, colour);
}

TEST_F(DraftTest, ARowOfMoreRunsThanItsTableHolds) {
  // Every character in a state of its own: 300 runs in one row.
  std::string text;
  for (int i = 0; i < 150; ++i) text += Toggle('!', true) + "b" + Toggle('!', false) + "p";
  Text({text});
  Open(2600, 60);
  ASSERT_TRUE(ready);
  ASSERT_GT(DraftRows()[0].width, 2 * kDraftMaxRuns);
  for (bool mono : {false, true}) {
    Draft.ForceMonochrome = mono;
    std::vector<uint32_t> pixels = FreshPixels();
    EXPECT_EQ(pixels, FreshPixels());
  }
}

}  // namespace
