// Typing in the real program on the headless screen: keys become text at
// the caret, Backspace and Enter edit it, and the page shown follows;
// typed keys show at once and the window after the reflow equals a fresh
// paint; Alt+Backspace undoes and redoes.
#include <gtest/gtest.h>

#include "engine/paragraphs.h"
#include "engine/reflow.h"
#include "engine/streams.h"
#include "engine/typing.h"
#include "program_fixture.h"
#include "shell/editroute.h"
#include "view/input.h"
#include "view/viewstate.h"
#include "platform/gdi.h"
#include "platform/user.h"

namespace {

class Typing : public Program {
 protected:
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
  void AltBackspace() {
    InputKey(VK_MENU, TRUE);
    Tap(VK_BACK);
    InputKey(VK_MENU, FALSE);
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
  DocumentText.DocumentModified = 0;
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
  DocumentText.DocumentModified = 0;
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
  DocumentText.DocumentModified = 0;
}

}  // namespace
