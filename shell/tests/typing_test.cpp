// Typing in the real program on the headless screen: keys become text at
// the caret, Backspace and Enter edit it, and the page shown follows;
// typed keys show at once and the window after the reflow equals a fresh
// paint, in the main text and in a frame's text; Alt+Backspace undoes and
// redoes, in the story the typing went to.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/codes.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/pageframes.h"
#include "engine/paginate.h"
#include "engine/tfp.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/reflow.h"
#include "engine/streams.h"
#include "engine/typing.h"
#include "program_fixture.h"
#include "record_states.h"
#include "shell/editroute.h"
#include "shell/hooktables.h"
#include "view/input.h"
#include "view/mapping.h"
#include "view/viewstate.h"
#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/timever.h"
#include "platform/user.h"

namespace {

// Where the tests' pictures of the window go, for a person to look at.
std::string PngPath(const std::string& name) {
  std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "png";
  std::filesystem::create_directories(dir);
  return (dir / (name + ".png")).string();
}

class Typing : public Program {
 protected:
  void TearDown() override {
    ForceOvertypeMode(false);
    ReleaseTickCountForTesting();
    Program::TearDown();
  }
  // The frame window with the layout view as they stand on the screen.
  static std::vector<DWORD> Pixels() {
    UpdateWindow(View.LayoutWindow);
    RECT client{};
    GetClientRect(Frame.Window, &client);
    HDC source = GetDC(Frame.Window);
    HDC dc = CreateCompatibleDC(source);
    HBITMAP bitmap = CreateCompatibleBitmap(source, client.right, client.bottom);
    HGDIOBJ old = SelectObject(dc, bitmap);
    BitBlt(dc, 0, 0, client.right, client.bottom, source, 0, 0, SRCCOPY);
    std::vector<DWORD> out(std::size_t(client.right) * std::size_t(client.bottom));
    GetBitmapBits(bitmap, LONG(out.size() * 4), out.data());
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(Frame.Window, source);
    return out;
  }
  static std::vector<DWORD> FreshPixels() {
    InvalidateRect(View.LayoutWindow, nullptr, TRUE);
    return Pixels();
  }
};

TEST_F(Typing, KeysTypedInTheProgramBecomeTheDocumentsText) {
  ASSERT_TRUE(Start(""));
  EXPECT_FALSE(Pump());
  ASSERT_TRUE(View.LayoutWindow);
  SetFocus(Frame.Window);
  Type("hello wprld");
  Type("\b\b\b\borld");
  EXPECT_EQ(TextOf(DocumentText.MainTextHead).substr(0, 11), "hello world");
  EXPECT_TRUE(DocumentText.DocumentModified);
  // Enter ends the paragraph; the next one takes what follows.
  Type("\rnext");
  RecordHandle second = NextParagraph(DocumentText.MainTextHead);
  ASSERT_NE(second, kNoRecord);
  EXPECT_EQ(TextOf(DocumentText.MainTextHead).substr(0, 11), "hello world");
  EXPECT_EQ(TextOf(second).substr(0, 4), "next");
  // A command finds the typing applied: nothing is left queued.
  SendMessage(Frame.Window, WM_COMMAND, kCmdWorkingView, 0);
  EXPECT_FALSE(::Typing.TypingPending);
  MarkDocumentSaved();
}

TEST_F(Typing, AltBackspaceUndoesTheTypingAndAgainBringsItBack) {
  ASSERT_TRUE(Start(""));
  Pump();
  SetFocus(Frame.Window);
  Type("one two");
  ASSERT_EQ(TextOf(DocumentText.MainTextHead).substr(0, 7), "one two");
  // The menu's Undo is enabled and the accelerator runs it.
  EXPECT_TRUE(CommandEnabled(kCmdUndo));
  AltBackspace();
  EXPECT_EQ(TextOf(DocumentText.MainTextHead).find("one"), std::string::npos);
  AltBackspace();
  EXPECT_EQ(TextOf(DocumentText.MainTextHead).substr(0, 7), "one two");
  // Typing goes on after the text brought back.
  Type(" three");
  EXPECT_EQ(TextOf(DocumentText.MainTextHead).substr(0, 13), "one two three");
  MarkDocumentSaved();
}

TEST_F(Typing, TypedKeysShowAtOnceAndTheWindowAfterTheReflowEqualsAFreshPaint) {
  ASSERT_TRUE(Start(""));
  Pump();
  SetFocus(Frame.Window);
  for (int i = 0; i < 12; ++i) Type("the lazy fox jumps ");
  Type("over");
  FinishPendingEdits();
  Pump();
  const std::vector<DWORD> before = FreshPixels();
  const DWORD echoes = Reflow.EchoCount;
  Type("ing");
  // Echoed, not yet placed again: the line shows the keys already, as a
  // paint of the page shows it.
  EXPECT_EQ(Reflow.EchoCount, echoes + 3);
  EXPECT_TRUE(Reflow.ReflowFlags & kReflowEchoPending);
  const std::vector<DWORD> echoed = Pixels();
  EXPECT_FALSE(echoed == before);
  EXPECT_TRUE(echoed == FreshPixels());
  // Two ticks of the view's timer place the line again.
  for (int tick = 0; tick < 2; ++tick) SendMessage(View.LayoutWindow, WM_TIMER, kTypingPauseTimer, 0);
  Pump();
  EXPECT_FALSE(Reflow.ReflowFlags & (kReflowEchoPending | kReflowPending));
  const std::vector<DWORD> reflowed = Pixels();
  EXPECT_TRUE(reflowed == echoed);
  EXPECT_TRUE(reflowed == FreshPixels());
  EXPECT_NE(TextOf(DocumentText.MainTextHead).find("jumps overing"), std::string::npos);
  MarkDocumentSaved();
}

TEST_F(Typing, TextTypedInAFrameShowsAtOnceAndItsUndoEditsTheFrameAgain) {
  // New frames with a border, the text not wrapped around them.
  std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string(), std::ios::app)
      << "[Velmora]\nFrDefs=1 1 1 1 0 16777215 65536 144 144 144 144\n";
  ASSERT_TRUE(Start(""));
  Pump();
  SetFocus(Frame.Window);
  Type("main words");
  // Add a Frame, drawn with the mouse; a double-click enters its text.
  SendMessage(Frame.Window, WM_COMMAND, kCmdAddFrame, 0);
  Pump();
  MouseTo(3000, 3000);
  InputMouseButton(0, TRUE);
  MouseTo(5000, 4000);
  MouseTo(7000, 5000);
  InputMouseButton(0, FALSE);
  Pump();
  HLOCAL frame = Document.PageFrames;
  ASSERT_NE(frame, 0);
  Click(5000, 4000);
  Click(5000, 4000, 10);
  ASSERT_TRUE(Rec<FrameRecord>(frame)->flags & kFrameTextEdited);
  ASSERT_EQ(DocumentText.CurrentStream, &Rec<FrameRecord>(frame)->text);
  const std::vector<DWORD> empty = FreshPixels();
  const DWORD relayouts = ::Reflow.FrameRelayouts;
  // Enough words to wrap in the frame: each key shows at once, and the
  // window is what a paint of the page shows.
  Type("boxed words stand here and wrap onto the next line");
  EXPECT_GT(::Reflow.FrameRelayouts, relayouts);
  const std::vector<DWORD> typed = Pixels();
  EXPECT_FALSE(typed == empty);
  EXPECT_TRUE(typed == FreshPixels());
  EXPECT_TRUE(SaveWindowPng(Frame.Window, PngPath("typing_in_a_frame").c_str()));
  Type("\b\b\b\b");
  const std::vector<DWORD> erased = Pixels();
  EXPECT_FALSE(erased == typed);
  EXPECT_TRUE(erased == FreshPixels());
  auto frameText = [&] {
    RecordHandle h = Rec<FrameRecord>(frame)->text;
    return h == kNoRecord ? std::string() : TextOf(h);
  };
  EXPECT_NE(frameText().find("onto the next"), std::string::npos);

  // A click in the main text lets the frame go; Undo edits its text again.
  Click(1800, 1800);
  ASSERT_EQ(DocumentText.CurrentStream, MainTextStreamAddress());
  AltBackspace();
  EXPECT_EQ(DocumentText.CurrentStream, &Rec<FrameRecord>(frame)->text);
  EXPECT_EQ(FlowRects.CurrentTfpList, &Rec<FrameRecord>(frame)->textAreas);
  EXPECT_TRUE(Rec<FrameRecord>(frame)->flags & kFrameTextEdited);
  EXPECT_EQ(frameText().find("boxed"), std::string::npos);
  EXPECT_EQ(TextOf(DocumentText.MainTextHead).substr(0, 10), "main words");
  EXPECT_TRUE(Pixels() == FreshPixels());
  // Typing goes on in the frame.
  Type("again");
  EXPECT_EQ(frameText().substr(0, 5), "again");
  EXPECT_EQ(TextOf(DocumentText.MainTextHead).substr(0, 10), "main words");
  EXPECT_TRUE(Pixels() == FreshPixels());
  MarkDocumentSaved();
}

TEST_F(Typing, MainTextTypingUndoneFromInsideAFrameIsUndoneInTheMainText) {
  ASSERT_TRUE(Start(""));
  Pump();
  SetFocus(Frame.Window);
  SendMessage(Frame.Window, WM_COMMAND, kCmdAddFrame, 0);
  Pump();
  MouseTo(3000, 3000);
  InputMouseButton(0, TRUE);
  MouseTo(7000, 5000);
  InputMouseButton(0, FALSE);
  Pump();
  HLOCAL frame = Document.PageFrames;
  ASSERT_NE(frame, 0);
  Click(5000, 4000);
  Click(5000, 4000, 10);
  Type("boxed");
  Click(1800, 1800);
  // Two paragraphs typed in the main text, then the frame entered again.
  Type("first\rsecond");
  ASSERT_NE(NextParagraph(DocumentText.MainTextHead), kNoRecord)
      << TextOf(DocumentText.MainTextHead) << "|" << TextOf(Rec<FrameRecord>(frame)->text) << "|"
      << (DocumentText.CurrentStream == MainTextStreamAddress());
  Click(5000, 4000);
  Click(5000, 4000, 10);
  ASSERT_EQ(DocumentText.CurrentStream, &Rec<FrameRecord>(frame)->text);
  AltBackspace();
  EXPECT_EQ(DocumentText.CurrentStream, MainTextStreamAddress());
  EXPECT_FALSE(Rec<FrameRecord>(frame)->flags & kFrameTextEdited);
  EXPECT_EQ(TextOf(DocumentText.MainTextHead).find("first"), std::string::npos);
  EXPECT_EQ(NextParagraph(DocumentText.MainTextHead), kNoRecord);
  EXPECT_EQ(TextOf(Rec<FrameRecord>(frame)->text).substr(0, 5), "boxed");
  EXPECT_TRUE(Pixels() == FreshPixels());
  MarkDocumentSaved();
}

TEST_F(Typing, KeysTypedWhileTheBodyStillLoadsBecomeText) {
  ASSERT_TRUE(Start(Sample("full.vlm")));
  ASSERT_TRUE(Residency.BodyLoading) << "the body goes on loading between messages";
  SetFocus(Frame.Window);
  // The keys wait behind the loader's next paragraph, which lets them
  // through itself.
  Type("zq");
  EXPECT_NE(TextOf(DocumentText.MainTextHead).find("zq"), std::string::npos);
  MarkDocumentSaved();
}

// Started, the program has filled every slot of every hook table; a slot
// left empty is named.
TEST_F(Typing, EveryHookSlotIsFilledOnceTheProgramHasStarted) {
  ASSERT_TRUE(Start(""));
  Pump();
  EXPECT_EQ(EmptyHookSlots(), std::vector<std::string>{});
  auto showCaret = TypingHooks.showCaret;
  TypingHooks.showCaret = nullptr;
  EXPECT_EQ(EmptyHookSlots(), std::vector<std::string>{"TypingHooks.showCaret"});
  TypingHooks.showCaret = showCaret;
}

// In overtype mode Enter goes to the start of the next line where a
// paragraph follows, the text as it was; in the last paragraph it splits.
TEST_F(Typing, EnterInOvertypeModeMovesToTheNextLineOrSplitsTheLastParagraph) {
  ASSERT_TRUE(Start(""));
  Pump();
  SetFocus(Frame.Window);
  Type("abc\rdef");
  RecordHandle first = DocumentText.MainTextHead, second = NextParagraph(first);
  ASSERT_NE(second, kNoRecord);
  CtrlKey(VK_HOME);
  Tap(VK_RIGHT);
  Pump();
  ASSERT_EQ(Selection.CaretParagraph, first);
  ASSERT_EQ(Selection.CaretOffset, 1);
  Tap(VK_INSERT);
  Pump();
  ASSERT_TRUE(::Typing.OvertypeMode);
  Tap(VK_RETURN);
  Pump();
  EXPECT_EQ(Selection.CaretParagraph, second);
  EXPECT_EQ(Selection.CaretOffset, 0);
  EXPECT_EQ(TextOf(first), "abc");
  EXPECT_EQ(TextOf(second), "def");
  // The keys after it type over the next line's start.
  Type("x");
  EXPECT_EQ(TextOf(second), "xef");
  Tap(VK_RETURN);
  Pump();
  ASSERT_NE(NextParagraph(second), kNoRecord);
  EXPECT_EQ(TextOf(second), "x");
  EXPECT_EQ(TextOf(NextParagraph(second)), "ef");
  MarkDocumentSaved();
}

// What a typed key means is the frame window's: Ctrl+hyphen and Ctrl+Space
// type an optional hyphen and a hard space, Ctrl+Backspace deletes the
// word before, other control characters and keys while the left button is
// down type nothing.
TEST_F(Typing, ControlKeysAndKeysWhileTheButtonIsDownTypeWhatTheyMean) {
  ASSERT_TRUE(Start(""));
  Pump();
  SetFocus(Frame.Window);
  Type("one two");
  InputKey(VK_CONTROL, TRUE);
  Pump();
  SendMessage(Frame.Window, WM_CHAR, '-', 1);
  Tap(VK_SPACE);
  InputKey(VK_CONTROL, FALSE);
  Pump();
  FinishPendingEdits();
  EXPECT_EQ(TextOf(DocumentText.MainTextHead), "one two\x17\xa0");
  for (WPARAM c : {1, 27, 31}) SendMessage(Frame.Window, WM_CHAR, c, 1);
  Pump();
  FinishPendingEdits();
  EXPECT_EQ(TextOf(DocumentText.MainTextHead), "one two\x17\xa0");
  Type(" three");
  CtrlKey(VK_BACK);
  Pump();
  EXPECT_EQ(TextOf(DocumentText.MainTextHead), "one two\x17\xa0 ");
  // A key while the button is held down over the page types nothing.
  MouseTo(1440, 1440);
  Button(true);
  SendMessage(Frame.Window, WM_CHAR, 'b', 1);
  Button(false);
  Pump();
  FinishPendingEdits();
  EXPECT_EQ(TextOf(DocumentText.MainTextHead).find('b'), std::string::npos);
  MarkDocumentSaved();
}

// Typing hides the pointer over the frame window; moving the mouse or the
// focus going elsewhere shows it again, and a press while it is hidden
// still reaches the page.
TEST_F(Typing, TypingHidesThePointerUntilTheMouseMovesOrTheFocusGoes) {
  ASSERT_TRUE(Start(""));
  Pump();
  SetFocus(Frame.Window);
  MouseTo(3000, 3000);
  Type("ab");
  EXPECT_TRUE(Frame.PointerHiddenForTyping);
  EXPECT_EQ(GetCapture(), Frame.Window);
  MouseTo(3100, 3000);
  EXPECT_FALSE(Frame.PointerHiddenForTyping);
  EXPECT_NE(GetCapture(), Frame.Window);
  Type("c");
  ASSERT_TRUE(Frame.PointerHiddenForTyping);
  Click(1440, 1440);
  EXPECT_FALSE(Frame.PointerHiddenForTyping);
  EXPECT_EQ(Selection.CaretOffset, 0) << "the press placed the caret";
  Type("x");
  EXPECT_TRUE(Frame.PointerHiddenForTyping);
  SetFocus(0);
  Pump();
  EXPECT_FALSE(Frame.PointerHiddenForTyping);
  EXPECT_NE(GetCapture(), Frame.Window);
  EXPECT_EQ(TextOf(DocumentText.MainTextHead), "xabc");
  MarkDocumentSaved();
}

// A key that moves the caret hides the pointer as typing does, in the
// layout view and in the draft view; the mouse moving shows it again.
TEST_F(Typing, MovementKeysHideThePointerInBothViews) {
  ASSERT_TRUE(Start(""));
  Pump();
  SetFocus(Frame.Window);
  Type("ab");
  MouseTo(3000, 3000);
  ASSERT_FALSE(Frame.PointerHiddenForTyping);
  Tap(VK_LEFT);
  Pump();
  EXPECT_TRUE(Frame.PointerHiddenForTyping);
  EXPECT_EQ(Selection.CaretOffset, 1);
  MouseTo(3100, 3000);
  ASSERT_FALSE(Frame.PointerHiddenForTyping);
  SendMessage(Frame.Window, WM_COMMAND, kCmdDraftMode, 0);
  Pump();
  SetFocus(Frame.Window);
  Tap(VK_RIGHT);
  Pump();
  EXPECT_TRUE(Frame.PointerHiddenForTyping);
  MarkDocumentSaved();
}

// What typing stops at is the frame window's to tell: a Backspace that
// meets a page break asks, No keeps it and Yes deletes it; a paragraph at
// its limit takes no more keys, and each key refused says so.
TEST_F(Typing, APageBreakInTheWayOfBackspaceIsAskedAboutAndAFullParagraphIsTold) {
  ASSERT_TRUE(Start(""));
  Pump();
  SetFocus(Frame.Window);
  Type("ab");
  FinishPendingEdits();
  RecordHandle p = DocumentText.MainTextHead;
  const std::string pageBreak = {char(kFieldCode), 'p', 0, 0, 0};
  const std::string more = pageBreak + "cd";
  ASSERT_TRUE(InsertText(p, 2, reinterpret_cast<const BYTE*>(more.data()), WORD(more.size()), 0, false, false, false));
  CountDocumentBytes(DocumentText.MainTextHead);
  ASSERT_GE(ShowCaretPage(1), 0);
  Pump();
  CtrlKey(VK_END);
  Pump();
  ASSERT_EQ(Selection.CaretOffset, 9);
  boxes.clear();
  DefaultBox.MessageAnswer = kIdNo;
  Type("\b\b\b");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(Shown("page break")) << boxes.front();
  EXPECT_EQ(TextOf(p), "ab" + pageBreak);
  DefaultBox.MessageAnswer = kIdYes;
  Type("\b");
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_EQ(TextOf(p), "ab");
  // The paragraph filled to its limit but two bytes.
  const std::string fill(kMaxParagraphLength - 5, 'a');
  ASSERT_TRUE(InsertText(p, 2, reinterpret_cast<const BYTE*>(fill.data()), WORD(fill.size()), 0, false, false, false));
  CountDocumentBytes(DocumentText.MainTextHead);
  ASSERT_GE(ShowCaretPage(1), 0);
  Pump();
  CtrlKey(VK_HOME);
  Pump();
  boxes.clear();
  DefaultBox.MessageAnswer = kIdOk;
  Type("bcdef");
  FinishPendingEdits();
  // Two keys fit, three are refused.
  EXPECT_EQ(ParagraphLength(p), kMaxParagraphLength);
  EXPECT_EQ(boxes.size(), 3u);
  EXPECT_TRUE(Shown("Maximum paragraph size")) << (boxes.empty() ? "" : boxes.front());
  EXPECT_EQ(TextOf(p).substr(0, 4), "bcab");
  MarkDocumentSaved();
}

}  // namespace
