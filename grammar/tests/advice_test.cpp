// Interactive checking headless: the advice dialog shows each problem, and
// each choice (replace, mark, ignore the class, skip) is found in the
// written document.
#include <string>
#include <vector>

#include "checker_fixture.h"
#include "driver.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "stats.h"

namespace {

class AdviceTest : public Checker {
 protected:
  void Click(int id) {
    ASSERT_NE(Advice.dialog, 0);
    PostMessage(Advice.dialog, WM_COMMAND, WPARAM(id), 0);
    tk_pump();
  }
  void Choose(int item) {
    ASSERT_NE(Advice.dialog, 0);
    SendDlgItemMessage(Advice.dialog, 19, LB_SETCURSEL, WPARAM(item), 0);
    Click(19);
  }
  using Checker::Shown;
  std::string Shown(int id) { return tk_control_text(Advice.dialog, id); }
};

TEST_F(AdviceTest, EachChoiceIsAppliedInTheWrittenDocument) {
  Put(Doc("NOTE.TXT"), "the dog runs. The cat sleeps in in the sun.. He ran,, far, and the cat ran,, too.\n\n");
  ASSERT_TRUE(Start({"-I", Doc("NOTE.TXT"), "-P", PrfFor(7), "-G"}));
  ASSERT_NE(Advice.dialog, 0);
  EXPECT_EQ(Shell.checkState, 0);
  EXPECT_EQ(Shown(16), "Rule Class: Capitalization");
  EXPECT_EQ(Shown(9), "the");
  EXPECT_EQ(Shown(8), "Use capital letter for first word of sentence.");
  // The check window shows the text around the problem.
  layout_context_lines(false, 0);
  ASSERT_FALSE(Display.lines.empty());
  EXPECT_EQ(context_line_text(0).substr(0, 13), "the dog runs.");
  // Replace needs a replacement chosen.
  Click(3);
  EXPECT_EQ(Driver.problem.ruleClass, 19);
  Choose(0);
  Click(7);  // Replace/Next
  EXPECT_EQ(Shown(9), "in in");
  Choose(0);
  Click(7);
  EXPECT_EQ(Driver.problem.ruleClass, 21);
  Click(4);  // Mark
  EXPECT_EQ(Shown(16), "Rule Class: Doubled Words and Punctuation");
  Click(18);  // Ignore Class: the second ",," is not shown
  while (Advice.dialog && Shell.checkState == 0) {
    EXPECT_NE(Driver.problem.ruleClass, 20);
    Click(1);  // Next Problem: skipped
  }
  EXPECT_EQ(Shell.checkState, 1);
  EXPECT_EQ(Advice.dialog, 0) << "the dialog is left at the end";
  EXPECT_EQ(Preferences.prefs.ruleClasses[20], 1) << "the class is off for the run only";
  ASSERT_EQ(finish_document(), 0);
  EXPECT_EQ(Get(Doc("NOTE.TXT")),
            "The dog runs. The cat sleeps in the sun[#Doubled `.` at end of sentence.#].. He ran,, far, and the cat "
            "ran,, too.\n\n");
}

}  // namespace

namespace {

// The ring cell where a text starts in the context.
int CellOf(const std::string& text) {
  std::string all;
  for (int k = 0; k < Ring.count; ++k) all += char(Ring.cells[std::size_t(ring_index(k))].ch);
  size_t at = all.find(text);
  return at == std::string::npos ? -1 : int(at);
}

// Typing and pasting in the check window of a native document: escapes
// for what the format reads as codes, no paragraph ends, pasted control
// bytes as blanks, and the edits in the written document.
TEST_F(AdviceTest, EditsInTheContextAreWrittenInTheFormatsEscapes) {
  Put(Doc("NOTE.VLM"), "[doc]\r\n[edoc]\r\nthe dog runs. The cat sleeps.\r\n\r\n");
  ASSERT_TRUE(Start({"-I", Doc("NOTE.VLM"), "-P", PrfFor(0), "-G"}));
  ASSERT_EQ(Shell.checkState, 0);
  int runs = CellOf("runs");
  ASSERT_GT(runs, 0);
  Editor.caret = runs;
  EXPECT_TRUE(context_key('<', false));
  refresh_menus();
  EXPECT_EQ(tk_menu_text(513), "Undo Typing");
  EXPECT_FALSE(tk_menu_enabled(513)) << "no undo exists";
  EXPECT_FALSE(context_key(kKeyEnter, false));
  EXPECT_TRUE(Shown("Unable to insert carriage returns into"));
  EXPECT_FALSE(context_key(kKeyTab, false));
  EXPECT_TRUE(paste_text("a\r\nb"));
  EXPECT_TRUE(Shown("Carriage returns were not inserted."));
  EXPECT_TRUE(paste_text(std::string("x\x01y\0z", 5)));
  EXPECT_FALSE(paste_text(std::string(513, 'q')));
  EXPECT_TRUE(Shown("More than 512 bytes of data on clipboard."));
  // Overtype at the end of the context changes nothing.
  Shell.overtype = true;
  Editor.caret = Ring.count - Ring.pushedCount;
  EXPECT_FALSE(context_key('z', false));
  Shell.overtype = false;
  // Copy a word through the clipboard and paste it elsewhere.
  select_word_at(CellOf("dog") + 1);
  refresh_menus();
  EXPECT_TRUE(tk_menu_enabled(516));
  EXPECT_EQ(selection_text(), "dog");
  size_t shown = boxes.size();
  Command(516);
  EXPECT_TRUE(tk_menu_enabled(517)) << "a copy enables Paste";
  Editor.selectionShown = false;
  Editor.caret = CellOf("runs");
  Command(517);
  EXPECT_EQ(boxes.size(), shown) << boxes.back();
  while (Advice.dialog && Shell.checkState == 0) Click(1);
  ASSERT_EQ(Shell.checkState, 1);
  ASSERT_EQ(finish_document(), 0);
  EXPECT_EQ(Get(Doc("NOTE.VLM")), "[doc]\r\n[edoc]\r\nthe dog <<a bx ydogruns. The cat sleeps.\r\n\r\n");
}

}  // namespace
