// The facing-pages pair arithmetic: the right-hand page of a pair, and the
// pair after and before it within the last page the text reaches.
#include <gtest/gtest.h>

#include "view/facing.h"

TEST(FacingPages, PartnerPagesStepByPairsWithinTheLimit) {
  // The pair of a page: its own number when odd, else the next.
  for (auto [page, partner] : {std::pair<WORD, WORD>{0, 1}, {1, 1}, {2, 3}, {3, 3}, {6, 7}})
    EXPECT_EQ(FacingPartnerOf(page), partner) << page;
  struct Step {
    WORD partner, limit, next, previous;
  };
  for (const Step& s : {Step{1, kFacingNoLimit, 3, 1},
                        Step{3, kFacingNoLimit, 5, 1},
                        // The text ends on page 6: 7 is the last pair's right page.
                        Step{7, 6, 7, 5},
                        Step{5, 6, 7, 3},
                        // It ends on page 7: the same.
                        Step{7, 7, 7, 5},
                        Step{5, 7, 7, 3},
                        // A one-page document.
                        Step{1, 1, 1, 1}}) {
    EXPECT_EQ(FacingNextPartner(s.partner, s.limit), s.next) << s.partner << " limit " << s.limit;
    EXPECT_EQ(FacingPreviousPartner(s.partner), s.previous) << s.partner;
  }
}
