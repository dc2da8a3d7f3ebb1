// Edit > Page Break in the real program on the headless screen: a break
// typed at a paragraph's start ends the paragraph before it and takes the
// caret's paragraph to the next page; Remove takes out the break that ends
// the shown page in the layout view, the one beside the caret or the first
// one shown in the draft view; each is one undo step, the saved text the
// same as before after undo.
#include <gtest/gtest.h>

#include <string>

#include "engine/documenttext.h"
#include "engine/paragraphs.h"
#include "engine/streams.h"
#include "program_fixture.h"
#include "testsupport/private_root.h"
#include "view/draft.h"
#include "view/viewcmds.h"

namespace {

const std::string kBreak("\x03p\0\0\0", 5);

class PageBreakProgram : public Program {
 protected:
  static std::string Paragraph(int n) {
    RecordHandle h = DocumentText.MainTextHead;
    for (int i = 0; i < n && h != kNoRecord; ++i) h = NextParagraph(h);
    return h == kNoRecord ? "<none>" : TextOf(h);
  }
  std::string Saved(const std::string& name) {
    SaveAs("C:\\" + name);
    return testsupport::ReadHostFile((dir / "root" / name).string());
  }
  // A saved file's text, from its end of the document sections on: the
  // page table before it keeps the pages an edit left to compose again.
  static std::string Text(const std::string& file) {
    std::size_t at = file.find("[edoc]");
    return at == std::string::npos ? file : file.substr(at);
  }
  void Key(BYTE vk) {
    Tap(vk);
    Pump();
  }
  void CtrlHome() {
    InputKey(VK_CONTROL, TRUE);
    Tap(VK_HOME);
    InputKey(VK_CONTROL, FALSE);
    Pump();
  }
};

TEST_F(PageBreakProgram, ABreakAtAParagraphStartEndsTheOneBeforeAndIsRemovedOnItsPage) {
  ASSERT_TRUE(Start(""));
  Type("first\rsecond");
  const std::string before = Saved("BEFORE.VLM");
  Key(VK_HOME);
  ASSERT_TRUE(CommandEnabled(kCmdInsertPageBreak));
  ASSERT_EQ(Command(kCmdInsertPageBreak), 1);
  EXPECT_EQ(Paragraph(0), "first" + kBreak);
  EXPECT_EQ(Paragraph(1), "second");
  EXPECT_EQ(Selection.CaretParagraph, NextParagraph(DocumentText.MainTextHead));
  // The caret's page does not end with a break: nothing to remove there.
  EXPECT_FALSE(CommandEnabled(kCmdRemovePageBreak));
  const std::string broken = Saved("BROKEN.VLM");
  EXPECT_NE(broken, before);

  // Undo takes the break out as one step, Redo puts it back.
  AltBackspace();
  EXPECT_EQ(Paragraph(0), "first");
  EXPECT_EQ(Text(Saved("UNDONE.VLM")), Text(before));
  AltBackspace();
  EXPECT_EQ(Paragraph(0), "first" + kBreak);

  // On the first page, which the break ends, Remove takes it out.
  CtrlHome();
  ASSERT_TRUE(CommandEnabled(kCmdRemovePageBreak));
  ASSERT_EQ(Command(kCmdRemovePageBreak), 1);
  EXPECT_EQ(Paragraph(0), "first");
  EXPECT_EQ(Text(Saved("REMOVED.VLM")), Text(before));
  EXPECT_FALSE(CommandEnabled(kCmdRemovePageBreak));
  AltBackspace();
  EXPECT_EQ(Paragraph(0), "first" + kBreak);
}

TEST_F(PageBreakProgram, ASelectionIsReplacedByTheBreak) {
  ASSERT_TRUE(Start(""));
  Type("one two");
  // Shift+Home selects back to the line's start from the end.
  InputKey(VK_SHIFT, TRUE);
  for (int i = 0; i < 3; ++i) Tap(VK_LEFT);
  InputKey(VK_SHIFT, FALSE);
  Pump();
  ASSERT_EQ(Command(kCmdInsertPageBreak), 1);
  EXPECT_EQ(Paragraph(0), "one " + kBreak);
  // The caret has gone on to a new paragraph after the break.
  EXPECT_EQ(Paragraph(1), "");
  EXPECT_EQ(Selection.CaretParagraph, NextParagraph(DocumentText.MainTextHead));
}

TEST_F(PageBreakProgram, TheDraftViewRemovesTheBreakBesideTheCaretOrElseTheFirstShown) {
  ASSERT_TRUE(Start(""));
  Type("alpha\rbeta\rgamma\rdelta");
  Key(VK_UP);
  Key(VK_HOME);
  ASSERT_EQ(Command(kCmdInsertPageBreak), 1);  // ends "beta"
  Key(VK_DOWN);
  Key(VK_HOME);
  ASSERT_EQ(Command(kCmdInsertPageBreak), 1);  // ends "gamma"
  ASSERT_EQ(Paragraph(1), "beta" + kBreak);
  ASSERT_EQ(Paragraph(2), "gamma" + kBreak);
  Command(kCmdDraftMode);
  ASSERT_TRUE(DraftViewShown());

  // The caret at the end of "gamma", after its break: that one goes.
  Key(VK_UP);
  Key(VK_END);
  ASSERT_EQ(Selection.CaretParagraph, NextParagraph(NextParagraph(DocumentText.MainTextHead)));
  ASSERT_TRUE(CommandEnabled(kCmdRemovePageBreak));
  ASSERT_EQ(Command(kCmdRemovePageBreak), 1);
  EXPECT_EQ(Paragraph(1), "beta" + kBreak);
  EXPECT_EQ(Paragraph(2), "gamma");

  // No break beside the caret now: the one the screen shows goes.
  ASSERT_TRUE(CommandEnabled(kCmdRemovePageBreak));
  ASSERT_EQ(Command(kCmdRemovePageBreak), 1);
  EXPECT_EQ(Paragraph(1), "beta");
  EXPECT_FALSE(CommandEnabled(kCmdRemovePageBreak));
}

}  // namespace
