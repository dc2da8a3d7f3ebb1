// The end of the text closes its last paragraph's balance of brackets and
// quotation marks however many line ends close the file (none, one, or
// the two of a paragraph end).
#include "reports_fixture.h"

namespace {

using TextEnd = Reports;

TEST_F(TextEnd, TheLastParagraphsBalanceIsCheckedWhateverEndsTheFile) {
  struct Case {
    const char* text;
    const char* report;
  } cases[] = {
      {"The dog runs (far. The cat sleeps.", "-2 Unbalanced `()'s` detected."},
      {"The dog runs [far. The cat sleeps.", "-2 Unbalanced `[]'s` detected."},
      {"The dog runs \"far. The cat sleeps.", "-2 Unbalanced quotes detected."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> closed = Mark(std::string(c.text) + "\n\n");
    EXPECT_EQ(closed, std::vector<std::string>{c.report});
    for (const char* end : {"", "\n", "\r\n", "\n\n\n"}) {
      SCOPED_TRACE(testing::PrintToString(end));
      EXPECT_EQ(Mark(c.text + std::string(end)), closed);
      EXPECT_EQ(DocumentTotals.paragraphs, 1u);
    }
    // A paragraph after it: found at its end, before the next one.
    EXPECT_EQ(Mark(std::string(c.text) + "\n\nThe dog runs. The cat sleeps.\n"), closed);
  }
}

// Interactive: the run stops at the imbalance the text's end finds, and
// resumed, ends without finding it again.
TEST_F(TextEnd, AnInteractiveRunStopsAtTheEndsImbalanceOnce) {
  Begin("The dog runs (far. The cat sleeps.\n");
  EXPECT_EQ(run_check(kCheckInteractive), 0);
  EXPECT_TRUE(Driver.pending);
  EXPECT_EQ(run_check(kCheckInteractive), 1);
  EXPECT_EQ(Seen(), std::vector<std::string>{"-2 Unbalanced `()'s` detected."});
}

}  // namespace
