// The draft view in the real program on the headless screen: every sample
// document switched to draft shows rows that match its text at the
// window's width and at very narrow and very wide ones; keys typed and
// moved by there edit the document, and switching back and forth keeps
// the caret and the selection.
#include <gtest/gtest.h>

#include <filesystem>

#include "../../view/tests/draft_rows_check.h"
#include "engine/paragraphs.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "platform/display.h"
#include "program_fixture.h"
#include "shell/panes.h"
#include "view/draft.h"
#include "view/viewcmds.h"
#include "view/viewstate.h"

namespace {

class DraftProgram : public Program {
 protected:
  void ToDraft() {
    SendMessage(Frame.Window, WM_COMMAND, kCmdDraftMode, 0);
    Pump();
  }
  void ToLayout() {
    SendMessage(Frame.Window, WM_COMMAND, kCmdLayoutMode, 0);
    Pump();
  }
  void Type(const std::string& keys) {
    for (char c : keys) {
      if (c >= 'a' && c <= 'z') Tap(BYTE(c - 'a' + 'A'));
      else if (c == ' ') Tap(VK_SPACE);
      else if (c == '\b') Tap(VK_BACK);
      else if (c == '\r') Tap(VK_RETURN);
      Pump();
    }
  }
  void Key(BYTE vk) {
    Tap(vk);
    Pump();
  }
  static std::string Png(const std::string& name) {
    std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "png";
    std::filesystem::create_directories(dir);
    return (dir / (name + ".png")).string();
  }
};

TEST_F(DraftProgram, EverySampleShowsRowsThatMatchItsText) {
  for (const char* name : {"full.vlm", "links.vlm", "old3.vlm"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Start(Sample(name)));
    EXPECT_FALSE(Pump());
    ToDraft();
    ASSERT_TRUE(DraftViewShown());
    ASSERT_TRUE(Draft.Window);
    EXPECT_TRUE(IsWindowVisible(Draft.Window));
    EXPECT_FALSE(IsWindowVisible(View.LayoutWindow));
    ASSERT_TRUE(DraftTableReady());
    EXPECT_GE(FirstDraftTextSlot(), 0);
    SaveWindowPng(Frame.Window, Png(std::string("draft_sample_") + name).c_str());
    int shown = Draft.CharsPerRow;
    for (WORD options : {0, 0x08, 0x18, 0x20}) {
      WORD saved = ::Shown.DisplayOptions;
      ::Shown.DisplayOptions = WORD((saved & ~0x38) | options);
      Draft.FirstLineIndent = (options & 0x10) ? kDraftIndentColumns : 0;
      for (int width : {shown, 1, 2, 3, 6, 5000}) {
        Draft.CharsPerRow = width;
        EXPECT_GT(draftcheck::CheckStreamRows(std::string(name) + " width " + std::to_string(width)), 0);
      }
      Draft.CharsPerRow = shown;
      ::Shown.DisplayOptions = saved;
    }
    // The table the program laid out is the one a fresh layout gives.
    DraftLineRow* rows = DraftRows();
    std::vector<DraftLineRow> before(rows, rows + Draft.RowCount);
    LayoutDraftRows(rows[0].paragraph, rows[0].offset, false, 0, Draft.RowCount, false);
    for (int i = 0; i < Draft.RowCount; ++i) {
      EXPECT_EQ(before[i].paragraph, rows[i].paragraph) << i;
      EXPECT_EQ(before[i].offset, rows[i].offset) << i;
      EXPECT_EQ(before[i].length, rows[i].length) << i;
    }
    ToLayout();
    EXPECT_TRUE(LayoutViewShown());
    CloseFrameWindow();
    Pump();
    ShutDown();
    FreeOpenDocument();
    ResetFrame();
  }
}

TEST_F(DraftProgram, TypingAndMovingInDraftThenBackToLayout) {
  ASSERT_TRUE(Start(""));
  EXPECT_FALSE(Pump());
  SetFocus(Frame.Window);
  Type("first words");
  ToDraft();
  ASSERT_TRUE(DraftTableReady());
  // The caret came across: it stands after what was typed.
  EXPECT_EQ(Selection.CaretOffset, 11);
  Type(" and more\rsecond paragraph typed in draft");
  RecordHandle first = DocumentText.MainTextHead;
  RecordHandle second = NextParagraph(first);
  ASSERT_NE(second, kNoRecord);
  EXPECT_EQ(TextOf(first), "first words and more");
  EXPECT_EQ(TextOf(second), "second paragraph typed in draft");
  EXPECT_EQ(FindDraftLine(Selection.CaretParagraph, Selection.CaretOffset), Draft.CaretRow);
  // Moving: Home, Right twice, Up; then a typed letter lands there.
  Key(VK_HOME);
  EXPECT_EQ(Selection.CaretOffset, 0);
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  Key(VK_UP);
  EXPECT_EQ(Selection.CaretParagraph, first);
  EXPECT_EQ(Selection.CaretOffset, 2);
  Type("x");
  EXPECT_EQ(TextOf(first), "fixrst words and more");
  // Ctrl+Down to the paragraph's end, then to the next one's; Backspace
  // at its start joins the two.
  InputKey(VK_CONTROL, TRUE);
  Key(VK_DOWN);
  EXPECT_EQ(Selection.CaretParagraph, first);
  EXPECT_EQ(Selection.CaretOffset, ParagraphLength(first) - 1);
  Key(VK_DOWN);
  InputKey(VK_CONTROL, FALSE);
  Pump();
  Key(VK_HOME);
  EXPECT_EQ(Selection.CaretParagraph, second);
  Type("\b");
  EXPECT_EQ(NextParagraph(first), kNoRecord);
  EXPECT_EQ(TextOf(first), "fixrst words and moresecond paragraph typed in draft");
  // A selection made in draft is there in layout, and back again.
  InputKey(VK_SHIFT, TRUE);
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  InputKey(VK_SHIFT, FALSE);
  Pump();
  TextPosition start = Selection.SelectionStart, end = Selection.SelectionEnd;
  EXPECT_EQ(end.offset - start.offset, 3);
  SaveWindowPng(Frame.Window, Png("draft_program_typed").c_str());
  ToLayout();
  ASSERT_TRUE(LayoutViewShown());
  EXPECT_FALSE(IsWindowVisible(Draft.Window));
  EXPECT_EQ(Selection.SelectionStart.offset, start.offset);
  EXPECT_EQ(Selection.SelectionEnd.offset, end.offset);
  EXPECT_EQ(Selection.CaretParagraph, first);
  ToDraft();
  EXPECT_EQ(Selection.SelectionStart.offset, start.offset);
  EXPECT_EQ(Selection.SelectionEnd.offset, end.offset);
  EXPECT_GE(FindDraftLine(Selection.CaretParagraph, Selection.CaretOffset), 0);
  // Ctrl+M from the accelerator toggles back.
  SendMessage(Frame.Window, WM_COMMAND, kCmdDraftMode, MAKELONG(0, 1));
  Pump();
  EXPECT_TRUE(LayoutViewShown());
  DocumentText.DocumentModified = 0;
}

}  // namespace
