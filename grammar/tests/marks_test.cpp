// What the check window and the files show after marking: the advice block
// of a native document reads "[#...#]" in the context as the reader would
// give it back, and a marking run leaves its summary file whole.
#include <string>

#include "checker_fixture.h"
#include "driver.h"
#include "stats.h"

namespace {

// Mark in the advice dialog on a native document: the block's opening
// bracket, written "<[>", is shown as the bracket it stands for; an
// accented letter in the advice (written "<\i>") as itself.
TEST_F(Checker, AMarkInTheContextShowsTheBracketItsEscapeStandsFor) {
  Put(Doc("NOTE.VLM"), "[doc]\r\n[edoc]\r\nThe dog runs. The cat sleeps in in the sun.\r\n\r\n");
  ASSERT_TRUE(Start({"-I", Doc("NOTE.VLM"), "-P", PrfFor(0), "-G"}));
  ASSERT_EQ(Shell.checkState, 0);
  ASSERT_EQ(Driver.problem.ruleClass, 20);
  Driver.problem.advice = "Caf\xE9 [sic]";
  PostMessage(Advice.dialog, WM_COMMAND, WPARAM(4), 0);  // Mark
  tk_pump();
  layout_context_lines(false, 0);
  std::string context;
  for (int n = 0; n < int(Display.lines.size()); ++n) context += context_line_text(n);
  EXPECT_NE(context.find("[#Caf\xE9 [sic]#]in in"), std::string::npos) << context;
  while (Advice.dialog && Shell.checkState == 0) {
    PostMessage(Advice.dialog, WM_COMMAND, WPARAM(1), 0);
    tk_pump();
  }
  ASSERT_EQ(finish_document(), 0);
  EXPECT_EQ(Get(Doc("NOTE.VLM")),
            "[doc]\r\n[edoc]\r\nThe dog runs. The cat sleeps <[>#Caf<\\i> <[>sic]#]in in the sun.\r\n\r\n");
}

// The summary file of a marking run is complete when the run ends, not
// only when the program does.
TEST_F(Checker, AMarkingRunClosesItsSummaryFile) {
  std::string text;
  for (int k = 0; k < 40; ++k) text += "the the dog runs.. He ran,, far\n\n";
  Put(Doc("MANY.TXT"), text);
  std::string prf = PrfFor(7);
  std::string bytes = Get(prf);
  bytes[278 + kOptErrorsToSummary] = 1;
  bytes[278 + kOptStatisticsSummary] = 1;
  Put(prf, bytes);
  ASSERT_TRUE(Start({"-I", Doc("MANY.TXT"), "-P", prf}));
  Command(770);
  ASSERT_EQ(Shell.checkState, 1);
  std::string summary = Get(Doc("MANY.sum"));
  EXPECT_GT(summary.size(), 512u);
  EXPECT_NE(summary.find("Summary for C:\\DOCS\\MANY.TXT"), std::string::npos);
  EXPECT_NE(summary.find("Syllables per word:"), std::string::npos) << "the statistics at its end";
  abandon_document();
}

}  // namespace
