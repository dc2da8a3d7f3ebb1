// Typing in the real program on the headless screen: keys become text at
// the caret, Backspace and Enter edit it, and the page shown follows;
// typed keys show at once and the window after the reflow equals a fresh
// paint, in the main text and in a frame's text; Alt+Backspace undoes and
// redoes, in the story the typing went to.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/pageframes.h"
#include "engine/tfp.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/reflow.h"
#include "engine/streams.h"
#include "engine/typing.h"
#include "program_fixture.h"
#include "record_states.h"
#include "shell/editroute.h"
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
  SendMessage(Frame.Window, WM_COMMAND, 202, 0);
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
  SendMessage(Frame.Window, WM_COMMAND, 409, 0);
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
  SendMessage(Frame.Window, WM_COMMAND, 409, 0);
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

}  // namespace
