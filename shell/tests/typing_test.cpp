// Typing in the real program on the headless screen: keys become text at
// the caret, Backspace and Enter edit it, and the page shown follows.
#include <gtest/gtest.h>

#include "engine/paragraphs.h"
#include "engine/streams.h"
#include "engine/typing.h"
#include "program_fixture.h"
#include "shell/editroute.h"
#include "view/viewstate.h"

namespace {

class Typing : public Program {
 protected:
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

}  // namespace
