// Column arithmetic: gutters, relayout, column counts, stops that no longer
// fit, margins moved with equal and unequal gaps, and descriptions whose
// margins leave no room.
#include "engine/pagecolumns.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/document.h"
#include "engine/pools.h"
#include "platform/memory.h"

namespace {

using Bounds = std::vector<std::pair<int, int>>;

// One tab stop as a test writes it down. The position counts from the left bound of its column,
// not from the page edge, and the type word can carry leader bits beside the kind of stop.
struct Stop {
  WORD type;
  WORD position;
};

// A description of the given page width and side margins with the given
// columns; the stops go into the first column.
HLOCAL MakeDescription(WORD width, WORD left, WORD right, const Bounds& columns, const std::vector<Stop>& stops = {}) {
  // NewPageDescription sets up columns of its own. They are freed before the handle is
  // overwritten, and the given bounds then go in unchecked, so a test can start from unequal gaps
  // or even from empty columns.
  HLOCAL h = NewPageDescription(15840, width, left, right, 1440, 1440);
  PageDescription& d = *Rec<PageDescription>(h);
  FreeColumns(d.columns, d.columnCount);
  d.columns = NearAlloc(WORD(sizeof(ColumnEntry) * columns.size()));
  d.columnCount = WORD(columns.size());
  ColumnEntry* c = NearPtrAs<ColumnEntry>(d.columns);
  // The bounds are page coordinates in twips. Every other field starts at zero, so a column that
  // gets no stops below has neither a tab block nor a count.
  for (size_t i = 0; i < columns.size(); ++i) c[i] = ColumnEntry{0, WORD(columns[i].first), WORD(columns[i].second), 0, 0};
  if (!stops.empty()) {
    c[0].tabs = NearAlloc(WORD(sizeof(TabStop) * stops.size()));
    c[0].tabCount = WORD(stops.size());
    TabStop* t = NearPtrAs<TabStop>(c[0].tabs);
    for (size_t k = 0; k < stops.size(); ++k) t[k] = TabStop{stops[k].type, stops[k].position, 0};
  }
  return h;
}

Bounds BoundsOf(const PageDescription& d) {
  Bounds out;
  const ColumnEntry* c = NearPtrAs<ColumnEntry>(d.columns);
  for (WORD i = 0; i < d.columnCount; ++i) out.emplace_back(c[i].left, c[i].right);
  return out;
}

// A column without stops has a zero handle, which must not be turned into a pointer; it gives an
// empty list.
std::vector<WORD> StopPositions(const ColumnEntry& c) {
  std::vector<WORD> out;
  const TabStop* t = c.tabs ? NearPtrAs<TabStop>(c.tabs) : nullptr;
  for (WORD k = 0; t && k < c.tabCount; ++k) out.push_back(t[k].position);
  return out;
}

// Keeps the handle of each description a test makes, so that a loop over cases can make many and
// none has to be freed by hand.
class PageColumns : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT as well, so a test that returns early still gives its descriptions
  // back.
  void TearDown() override {
    for (HLOCAL h : made) FreePageDescription(h);
  }
  PageDescription& Make(WORD width, WORD left, WORD right, const Bounds& columns, const std::vector<Stop>& stops = {}) {
    made.push_back(MakeDescription(width, left, right, columns, stops));
    // The reference is to the record behind the handle, not to an element of the vector, so later
    // calls that grow the vector leave it valid.
    return *Rec<PageDescription>(made.back());
  }
  std::vector<HLOCAL> made;
};

TEST_F(PageColumns, GutterIsTheFirstGapAndTellsWhetherEveryGapEqualsIt) {
  struct Case {
    Bounds columns;
    int gutter;
    bool uniform;
    int layoutGutter;
  };
  // A single column has no gap and reports the default of 240 as uniform. In the last case the
  // gaps are 4360 - 4000 = 360 and 7600 - 7000 = 600: the first one is still returned, but the
  // layout gutter falls back to 240.
  const Case cases[] = {
      {{{1440, 10800}}, 240, true, 240},
      {{{1440, 5000}, {5360, 10800}}, 360, true, 360},
      {{{1440, 4000}, {4360, 7000}, {7360, 10800}}, 360, true, 360},
      {{{1440, 4000}, {4360, 7000}, {7600, 10800}}, 360, false, 240},
  };
  for (const Case& c : cases) {
    PageDescription& d = Make(12240, 1440, 1440, c.columns);
    // Starts as the opposite of the expected answer, so the check fails if the flag is never
    // written.
    bool uniform = !c.uniform;
    EXPECT_EQ(UniformGutter(&d, &uniform), c.gutter);
    EXPECT_EQ(uniform, c.uniform);
    EXPECT_EQ(LayoutGutter(&d), c.layoutGutter);
  }
}

TEST_F(PageColumns, ColumnCountLaysOutColumnsOfEqualWidthWithTheLayoutGutter) {
  struct Case {
    const char* what;
    WORD width, left, right;
    Bounds before;
    WORD count;
    Bounds after;
  };
  // With the gutter kept, three columns share 9360 - 2 * 360 = 8640 twips, 2880 each, so the first
  // ends at 1440 + 2880 = 4320 and the next starts at 4680. In the rounding case 9359 - 240 = 9119
  // halves to 4559; the odd twip stays unused and the last column ends at 10798 instead of 10799.
  const Case cases[] = {
      // Letter with 1-inch margins: (9360 - 240) / 2.
      {"letter, 1-in margins", 12240, 1440, 1440, {{1440, 10800}}, 2, {{1440, 6000}, {6240, 10800}}},
      // 10080 twips of room: (10080 - 240) / 2 = 4920.
      {"letter, 0.75-in margins", 12240, 1080, 1080, {{1080, 11160}}, 2, {{1080, 6000}, {6240, 11160}}},
      {"gutter kept", 12240, 1440, 1440, {{1440, 5940}, {6300, 10800}}, 3, {{1440, 4320}, {4680, 7560}, {7920, 10800}}},
      {"unequal gaps give 240",
       12240,
       1440,
       1440,
       {{1440, 4000}, {4360, 7000}, {7600, 10800}},
       2,
       {{1440, 6000}, {6240, 10800}}},
      {"back to one", 12240, 1440, 1440, {{1440, 6000}, {6240, 10800}}, 1, {{1440, 10800}}},
      {"width rounds down", 12240, 1440, 1441, {{1440, 10799}}, 2, {{1440, 5999}, {6239, 10798}}},
  };
  for (const Case& c : cases) {
    PageDescription& d = Make(c.width, c.left, c.right, c.before);
    EXPECT_EQ(SetColumnCount(&d, c.count), ColumnStatus::Done) << c.what;
    EXPECT_EQ(d.columnCount, c.count) << c.what;
    EXPECT_EQ(BoundsOf(d), c.after) << c.what;
  }
}

// The first column shrinks to 1440..6000, 4560 twips wide. A stop at 4559 stays and one at 4560,
// on the bound itself, goes. Only the position counts here: the right stop is kept although its
// marker would not fit by the stricter rule of DropTabsOutsideColumn. The added column starts
// without stops.
TEST_F(PageColumns, ColumnCountKeepsTheStopsThatStillStandInsideTheirColumn) {
  PageDescription& d =
      Make(12240, 1440, 1440, {{1440, 10800}}, {{kTabTypeLeft, 720}, {kTabTypeRight, 4559}, {kTabTypeLeft, 4560}});
  ASSERT_EQ(SetColumnCount(&d, 2), ColumnStatus::Done);
  // Fetched only after the call, since a changed column count can put the columns into another
  // block.
  const ColumnEntry* c = NearPtrAs<ColumnEntry>(d.columns);
  EXPECT_EQ(StopPositions(c[0]), (std::vector<WORD>{720, 4559}));
  EXPECT_EQ(c[1].tabCount, 0);
  EXPECT_EQ(c[1].tabs, HLOCAL(0));
}

TEST_F(PageColumns, ColumnCountWithoutRoomChangesNothing) {
  struct Case {
    WORD width, left, right, count;
  };
  // Eight columns need 7 gutters and a twip each; a count outside 1..8.
  const Case cases[] = {{1000, 400, 400, 8}, {1687, 0, 0, 8}, {12240, 1440, 1440, 0}, {12240, 1440, 1440, 9}};
  for (const Case& c : cases) {
    PageDescription& d = Make(c.width, c.left, c.right, {{c.left, WORD(c.width - c.right)}});
    // Comparing the handle as well as the count shows that a refused count did not even replace
    // the column block.
    HLOCAL before = d.columns;
    EXPECT_EQ(SetColumnCount(&d, c.count), ColumnStatus::NoRoom) << c.width << " " << c.count;
    EXPECT_EQ(d.columns, before);
    EXPECT_EQ(d.columnCount, 1);
  }
  // The smallest width that holds eight columns: 7 * 240 + 8 = 1688. Each column is one twip wide,
  // so the last starts at 7 * 241 = 1687.
  PageDescription& fits = Make(1688, 0, 0, {{0, 1688}});
  EXPECT_EQ(SetColumnCount(&fits, 8), ColumnStatus::Done);
  EXPECT_EQ(BoundsOf(fits).back(), std::make_pair(1687, 1688));
}

TEST_F(PageColumns, StopsWhoseMarkerPassesTheRightBoundAreDropped) {
  // A ruler pixel of 15 twips: a right stop's marker is 105 twips wide, a
  // centre stop's reaches 52 past it. The column is 9360 twips wide.
  struct Case {
    const char* what;
    Stop stop;
    bool kept;
  };
  // A stop is kept while its position plus the marker's reach is below the column width: 9254 +
  // 105 = 9359 stays, 9255 + 105 = 9360 goes, and for a centre stop 9307 + 52 = 9359 stays. Leader
  // bits must not hide the kind of stop. The sums need more than 16 bits: 1440 + 65535 would wrap
  // to 1439 and look as if it were inside the column.
  const Case cases[] = {
      {"right, 7 pixels from the end", {kTabTypeRight, 9255}, false},
      {"right, one twip more room", {kTabTypeRight, 9254}, true},
      {"right with a leader", {WORD(kTabTypeRight | kTabLeaderDots), 9255}, false},
      {"centre at the edge", {kTabTypeCenter, 9308}, false},
      {"centre inside", {kTabTypeCenter, 9307}, true},
      {"left just inside", {kTabTypeLeft, 9359}, true},
      {"left on the bound", {kTabTypeLeft, 9360}, false},
      {"decimal just inside", {kTabTypeDecimal, 9359}, true},
      // Left + position passes 16 bits: still far outside.
      {"position near the 16-bit limit", {kTabTypeLeft, 65535}, false},
      {"right near the 16-bit limit", {kTabTypeRight, 64200}, false},
  };
  for (const Case& c : cases) {
    // The stop at 100 fits in every case, so the list never becomes empty here and a survivor must
    // come through with its position intact.
    PageDescription& d = Make(12240, 1440, 1440, {{1440, 10800}}, {{kTabTypeLeft, 100}, c.stop});
    ColumnEntry* column = NearPtrAs<ColumnEntry>(d.columns);
    // True means that the work succeeded, not that a stop was dropped: the cases that keep both
    // stops expect it too.
    ASSERT_TRUE(DropTabsOutsideColumn(column, 15)) << c.what;
    std::vector<WORD> expected{100};
    if (c.kept) expected.push_back(c.stop.position);
    EXPECT_EQ(StopPositions(*column), expected) << c.what;
  }
  // When the only stop goes, the block goes with it: the count and the handle must both be zero.
  PageDescription& none = Make(12240, 1440, 1440, {{1440, 10800}}, {{kTabTypeLeft, 9400}});
  ColumnEntry* column = NearPtrAs<ColumnEntry>(none.columns);
  ASSERT_TRUE(DropTabsOutsideColumn(column, 15));
  EXPECT_EQ(column->tabCount, 0);
  EXPECT_EQ(column->tabs, HLOCAL(0));
}

TEST_F(PageColumns, MarginChangeReflowsEqualGapsAndKeepsUnequalOnes) {
  struct Case {
    const char* what;
    Bounds before;
    WORD left, right;
    Bounds after;
  };
  // Equal gaps: the room is 12240 - 1800 - 1440 = 9000, less two gutters of 360 leaves 8280, so
  // each column gets 2760 and the first is 1800..4560. With unequal gaps only the outer bound next
  // to the changed margin moves, as in 12240 - 2000 = 10240, and the gaps stay as they were.
  const Case cases[] = {
      {"equal gaps reflow",
       {{1440, 4320}, {4680, 7560}, {7920, 10800}},
       1800,
       1440,
       {{1800, 4560}, {4920, 7680}, {8040, 10800}}},
      {"unequal gaps: only the first column moves",
       {{1440, 4000}, {4360, 7000}, {7600, 10800}},
       1800,
       1440,
       {{1800, 4000}, {4360, 7000}, {7600, 10800}}},
      {"unequal gaps: only the last column moves",
       {{1440, 4000}, {4360, 7000}, {7600, 10800}},
       1440,
       2000,
       {{1440, 4000}, {4360, 7000}, {7600, 10240}}},
      {"one column", {{1440, 10800}}, 720, 720, {{720, 11520}}},
  };
  for (const Case& c : cases) {
    PageDescription& d = Make(12240, 1440, 1440, c.before);
    EXPECT_EQ(ApplySideMargins(&d, c.left, c.right, 15), ColumnStatus::Done) << c.what;
    EXPECT_EQ(BoundsOf(d), c.after) << c.what;
    EXPECT_EQ(d.leftMargin, c.left);
    EXPECT_EQ(d.rightMargin, c.right);
  }
}

TEST_F(PageColumns, MarginChangeDropsTheRightStopThatNoLongerFits) {
  // One column 1440..10800 with a right stop 300 twips before its end: a
  // right margin 200 twips wider leaves its marker no room.
  PageDescription& d = Make(12240, 1440, 1440, {{1440, 10800}}, {{kTabTypeLeft, 720}, {kTabTypeRight, 9060}});
  // The column is now 12240 - 1440 - 1640 = 9160 twips wide, and 9060 + 105 = 9165 passes that. At
  // the old width of 9360 the same stop fitted.
  ASSERT_EQ(ApplySideMargins(&d, 1440, 1640, 15), ColumnStatus::Done);
  EXPECT_EQ(StopPositions(*NearPtrAs<ColumnEntry>(d.columns)), std::vector<WORD>{720});
  // Unequal gaps: the moved last column drops its stop, the others keep theirs.
  PageDescription& e = Make(12240, 1440, 1440, {{1440, 4000}, {4360, 7000}, {7600, 10800}});
  // This pointer is used again after the margins change, which relies on the unequal-gap path
  // editing the columns in place.
  ColumnEntry* c = NearPtrAs<ColumnEntry>(e.columns);
  c[2].tabs = NearAlloc(sizeof(TabStop));
  c[2].tabCount = 1;
  *NearPtrAs<TabStop>(c[2].tabs) = TabStop{kTabTypeRight, 3000, 0};
  // The last column shrinks from 3200 to 3000 twips, so a right stop at 3000 stands on its bound.
  ASSERT_EQ(ApplySideMargins(&e, 1440, 1640, 15), ColumnStatus::Done);
  EXPECT_EQ(c[2].tabCount, 0);
  // Unequal gaps where the moved bound would pass the column's other one.
  PageDescription& f = Make(12240, 1440, 1440, {{1440, 4000}, {4360, 7000}, {7600, 10800}});
  // A left margin of 4000 meets the first column's right bound at 4000. A width of zero already
  // counts as no room, and neither the margin nor the bounds may have been written by then.
  EXPECT_EQ(ApplySideMargins(&f, 4000, 1440, 15), ColumnStatus::NoRoom);
  EXPECT_EQ(f.leftMargin, 1440);
  EXPECT_EQ(BoundsOf(f).front(), std::make_pair(1440, 4000));
}

TEST_F(PageColumns, RelayoutNarrowsMarginsWiderThanThePageUntilTheColumnsFit) {
  struct Case {
    const char* what;
    WORD width, left, right;
    WORD count;
    int gutter;
    WORD newLeft, newRight;
  };
  // The shortfall is split between the margins. For A5, 4320 + 4320 + 1 - 8391 = 250, so each
  // gives 125 and one twip is left for the column. Two columns have 100 twips and need 242, so
  // each margin gives 71. With no right margin, the left one gives all of 2100 + 1 - 2000 = 101.
  const Case cases[] = {
      // An A5 header copy with 3-inch side margins, 249 twips wider than
      // the page.
      {"A5, 3-in side margins", 8391, 4320, 4320, 1, 240, 4195, 4195},
      // Two columns with a 240 gutter need 242 twips.
      {"two columns", 2000, 1000, 900, 2, 240, 929, 829},
      {"margins fit", 12240, 1440, 1440, 2, 240, 1440, 1440},
      // A margin with nothing to give: the other gives it all.
      {"no right margin", 2000, 2100, 0, 1, 240, 1999, 0},
  };
  for (const Case& c : cases) {
    Bounds columns;
    // Empty bounds are enough: the gutter is passed in and the new bounds follow from the margins,
    // so only the number of columns matters.
    for (WORD i = 0; i < c.count; ++i) columns.emplace_back(0, 0);
    PageDescription& d = Make(c.width, c.left, c.right, columns);
    ASSERT_EQ(RecomputeColumns(&d, c.gutter, 15), ColumnStatus::Done) << c.what;
    EXPECT_EQ(d.leftMargin, c.newLeft) << c.what;
    EXPECT_EQ(d.rightMargin, c.newRight) << c.what;
    Bounds b = BoundsOf(d);
    EXPECT_EQ(b.front().first, c.newLeft) << c.what;
    // At most, not equal: dividing the room among the columns may leave a few twips over.
    EXPECT_LE(b.back().second, c.width - c.newRight) << c.what;
    for (auto [l, r] : b) EXPECT_GE(r - l, 1) << c.what;
  }
  // A page too narrow for the gutters alone.
  PageDescription& d = Make(200, 50, 50, {{50, 60}, {90, 150}});
  // Even with both margins at zero, 200 twips cannot hold a gutter of 240, so the margins must not
  // be narrowed on the way to the refusal.
  EXPECT_EQ(RecomputeColumns(&d, 240, 15), ColumnStatus::NoRoom);
  EXPECT_EQ(BoundsOf(d), (Bounds{{50, 60}, {90, 150}}));
  EXPECT_EQ(d.leftMargin, 50);
}

TEST_F(PageColumns, OutOfMemoryLeavesTheDescriptionAsItWas) {
  // The stop at 9400 lies outside the 9360 twip column, so DropTabsOutsideColumn has something to
  // remove and cannot succeed by leaving the list alone.
  PageDescription& d = Make(12240, 1440, 1440, {{1440, 10800}}, {{kTabTypeLeft, 720}, {kTabTypeLeft, 9400}});
  HLOCAL columns = d.columns;
  DWORD old = LocalSetCeiling(LocalUsed());
  // Pool pages given back could make room: a ceiling at what is in use
  // leaves none for a new block.
  EXPECT_EQ(SetColumnCount(&d, 2), ColumnStatus::NoMemory);
  EXPECT_EQ(RecomputeColumns(&d, 240, 15), ColumnStatus::NoMemory);
  EXPECT_FALSE(DropTabsOutsideColumn(NearPtrAs<ColumnEntry>(d.columns), 15));
  // The ceiling goes back before anything else is checked. The calls under it use EXPECT, because
  // a failing ASSERT would return and leave the low ceiling to the tests that follow.
  LocalSetCeiling(old);
  EXPECT_EQ(d.columns, columns);
  EXPECT_EQ(d.columnCount, 1);
  EXPECT_EQ(BoundsOf(d), (Bounds{{1440, 10800}}));
  EXPECT_EQ(StopPositions(*NearPtrAs<ColumnEntry>(d.columns)), (std::vector<WORD>{720, 9400}));
}

}  // namespace
