// An article said twice is one problem, the doubled word: the article
// checks leave the first of the two to it.
#include "reports_fixture.h"

namespace {

using Doubled = Reports;

TEST_F(Doubled, AnArticleSaidTwiceIsReportedOnceAsADoubledWord) {
  for (const char* text : {"The dog runs. The cat sleeps in the the sun.\n\n",
                           "The dog runs. The cat sleeps in a a box.\n\n",
                           "The dog runs. The cat sleeps in an an igloo.\n\n"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Mark(text), std::vector<std::string>{"4 Delete doubled word or punct"});
  }
  // An article before another one still gets the article's advice.
  EXPECT_EQ(Mark("The dog runs. The cat sleeps in the a box.\n\n"),
            std::vector<std::string>{"4 A noun phrase should usually"});
}

}  // namespace
