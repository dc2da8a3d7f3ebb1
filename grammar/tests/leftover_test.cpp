// The output of a check that does not end: deleted on every way out, an
// exit from below the checker too (the display going away ends the process
// through exit), and one that a dead run left is replaced without a
// question the user could not make sense of.
#include <cstdlib>

#include "checker_fixture.h"

namespace {

const std::string kDoc = "the report is ready. It lies on the desk.\n\n";

TEST_F(Checker, AnExitInTheMiddleOfACheckDeletesTheUnfinishedOutput) {
  Put(Doc("REPORT.TXT"), kDoc);
  EXPECT_EXIT(
      {
        Start({"-I", Doc("REPORT.TXT"), "-P", PrfFor(7), "-G"});
        if (Shell.checkState != 0 || !HostExists(Doc("REPORT.$$g"))) std::_Exit(3);
        std::exit(1);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_FALSE(HostExists(Doc("REPORT.$$g")));
  EXPECT_EQ(Get(Doc("REPORT.TXT")), kDoc);
}

TEST_F(Checker, AnOutputADeadRunLeftIsReplacedWithoutAQuestion) {
  for (const std::string& left : {std::string(), std::string("the report is")}) {
    SCOPED_TRACE(left.size());
    Put(Doc("REPORT.TXT"), kDoc);
    Put(Doc("REPORT.$$g"), left);
    boxes.clear();
    ASSERT_TRUE(Start({"-I", Doc("REPORT.TXT"), "-P", PrfFor(7), "-G"}));
    EXPECT_FALSE(Shown("already exists"));
    EXPECT_EQ(Shell.checkState, 0) << "the check runs";
    answers = {'Y'};
    Command(258);
    EXPECT_EQ(Get(Doc("REPORT.gbk")), kDoc);
    EXPECT_FALSE(HostExists(Doc("REPORT.$$g")));
    tk_close();
    std::filesystem::remove(Doc("REPORT.gbk"));
  }
}

// An output the user named is theirs: it is asked about.
TEST_F(Checker, AnOutputTheUserNamedIsAskedAboutBeforeItIsReplaced) {
  Put(Doc("REPORT.TXT"), kDoc);
  Put(Doc("OUT.TXT"), "mine");
  answers = {'N'};
  ASSERT_TRUE(Start({"-I", Doc("REPORT.TXT"), "-O", Doc("OUT.TXT"), "-P", PrfFor(7), "-G"}));
  EXPECT_TRUE(Shown("Output file C:\\DOCS\\OUT.TXT already exists. Overwrite it?"));
  EXPECT_EQ(Get(Doc("OUT.TXT")), "mine");
  EXPECT_EQ(Shell.check, 0);
}

}  // namespace
