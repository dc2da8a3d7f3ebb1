// A page layout under edit: copies opened and installed unchanged give the
// same records back, a missing header or footer frame is made, the page
// composition restarts from for each kind of change, and frames fitted to
// a smaller page only on the pages of the layout edited.
#include "engine/layoutedit.h"

#include <cstring>
#include <functional>
#include <vector>

#include "engine/document.h"
#include "engine/framerecords.h"
#include "engine/pagecolumns.h"
#include "engine/pageframes.h"
#include "engine/paginate.h"
#include "engine/pools.h"
#include "engine_fixture.h"

namespace {

// A zero handle gives nullptr here, while L and F pass the handle straight to Rec, so those two
// want a handle known to be set.
PageDescription* D(HLOCAL h) { return h ? Rec<PageDescription>(h) : nullptr; }
PageLayout* L(HLOCAL h) { return Rec<PageLayout>(h); }
FrameRecord* F(HLOCAL h) { return Rec<FrameRecord>(h); }

// Walks the layout's own frame list and returns the first frame sharing a bit with kind, or 0 when
// none does.
HLOCAL FrameOf(HLOCAL layout, DWORD kind) {
  for (HLOCAL f = L(layout)->frames; f; f = F(f)->next)
    if (F(f)->flags & kind) return f;
  return 0;
}

// Joins a frame's rectangle with the sizes and margins of its description, so that one comparison
// covers both records. Handles are left out: two different descriptions with equal numbers compare
// equal.
struct FrameGeometry {
  short left, top, right, bottom;
  WORD height, width, topMargin, bottomMargin, leftMargin, rightMargin;
  bool operator==(const FrameGeometry&) const = default;
};
// The values are copied out, so a result taken before an install still holds the old numbers
// afterwards. The frame must have a description, as d is read without a test.
FrameGeometry GeometryOf(HLOCAL frame) {
  const FrameRecord* f = F(frame);
  const PageDescription* d = D(f->description);
  return {f->left, f->top, f->right, f->bottom, d->height, d->width, d->topMargin, d->bottomMargin, d->leftMargin, d->rightMargin};
}

class LayoutEdit : public EngineTest {
 protected:
  // The base set-up comes first, as the default records are made in the engine it prepares. A
  // failed ASSERT here keeps the test body from running.
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(CreateDefaultRecords(true));
    layout = Document.LayoutList;
  }
  // Runs after a failed ASSERT too, so copies still open are released while the engine is up. The
  // page table is emptied because one of the tests fills it.
  void TearDown() override {
    FreeLayoutCopies(&copies);
    TruncatePageTable(0);
    EngineTest::TearDown();
  }
  // Usable only between opening and installing: the install sets copies.edited to 0, and L does
  // not test for that.
  PageDescription* EditedRight() { return D(L(copies.edited)->rightDescription); }
  HLOCAL layout = 0;
  LayoutCopies copies;
};

TEST_F(LayoutEdit, OpenedAndInstalledUnchangedTheLayoutIsAsItWas) {
  HLOCAL header = FrameOf(layout, kFrameHeader), footer = FrameOf(layout, kFrameFooter);
  FrameGeometry headerBefore = GeometryOf(header), footerBefore = GeometryOf(footer);
  // Copied by value, since the install writes to the record this handle names and a pointer would
  // show the new numbers.
  PageDescription pageBefore = *D(L(layout)->rightDescription);
  ASSERT_EQ(BeginLayoutEdit(layout, &copies), LayoutEditStatus::Ready);
  // The footer copy is measured from the bottom margin.
  EXPECT_EQ(D(copies.footerRight)->height, 1440);
  // The document's footer description counts its top margin from the top of the page, the copy
  // from the top of the footer area. That area starts at 15840 - 1440 = 14400, so a margin of
  // 14400 + n is n in the copy.
  EXPECT_EQ(D(copies.footerRight)->topMargin, WORD(footerBefore.topMargin - (15840 - 1440)));
  // The footer copy's numbers differ from the record's by the shift above, and that alone must not
  // count as a change.
  EXPECT_FALSE(LayoutEditChanged(copies));
  ASSERT_TRUE(InstallEditedLayout(&copies));
  EXPECT_EQ(GeometryOf(header), headerBefore);
  EXPECT_EQ(GeometryOf(footer), footerBefore);
  const PageDescription& after = *D(L(layout)->rightDescription);
  EXPECT_EQ(after.width, pageBefore.width);
  EXPECT_EQ(after.height, pageBefore.height);
  EXPECT_EQ(after.leftMargin, pageBefore.leftMargin);
  EXPECT_EQ(copies.edited, HLOCAL(0));
}

TEST_F(LayoutEdit, TheDescriptionHandlesStayWhatTheComposerHolds) {
  // Both handles are noted before the edit: the install has to write the new values into the
  // records already there, not put the copies in their place.
  HLOCAL right = L(layout)->rightDescription;
  HLOCAL footerDescription = F(FrameOf(layout, kFrameFooter))->description;
  ASSERT_EQ(BeginLayoutEdit(layout, &copies), LayoutEditStatus::Ready);
  EditedRight()->leftMargin = 1800;
  D(copies.footerRight)->topMargin = 200;
  ASSERT_TRUE(LayoutEditChanged(copies));
  ASSERT_TRUE(InstallEditedLayout(&copies));
  EXPECT_EQ(L(layout)->rightDescription, right);
  EXPECT_EQ(D(right)->leftMargin, 1800);
  EXPECT_EQ(F(FrameOf(layout, kFrameFooter))->description, footerDescription);
  // The copy's 200 is shifted back to the page: 14400 + 200 = 14600, and the height is the whole
  // page's again.
  EXPECT_EQ(D(footerDescription)->topMargin, 15840 - 1440 + 200);
  EXPECT_EQ(D(footerDescription)->height, 15840);
}

TEST_F(LayoutEdit, ALayoutWithoutItsFooterGetsOneWhenTheEditIsInstalled) {
  HLOCAL footer = FrameOf(layout, kFrameFooter);
  // Taken out of the list before it is freed, otherwise FrameOf would walk into a freed record.
  ASSERT_TRUE(UnlinkListEntry<FrameRecord>(&L(layout)->frames, footer));
  FreeFrame(footer);
  ASSERT_EQ(BeginLayoutEdit(layout, &copies), LayoutEditStatus::Ready);
  // The flag says that the copy has no frame behind it in the document. The copy itself can be
  // edited like one that has.
  EXPECT_TRUE(copies.madeFooterRight);
  EXPECT_FALSE(copies.madeHeaderRight);
  // Nothing changed: nothing is made.
  EXPECT_FALSE(LayoutEditChanged(copies));
  // The bottom margin and the footer's height are set to the same value, so the new frame should
  // fill the bottom 2160 of the page, from 13680 to 15840.
  EditedRight()->bottomMargin = 2160;
  D(copies.footerRight)->height = 2160;
  ASSERT_TRUE(LayoutEditChanged(copies));
  ASSERT_TRUE(InstallEditedLayout(&copies));
  HLOCAL made = FrameOf(layout, kFrameFooter);
  ASSERT_TRUE(made);
  EXPECT_EQ(F(made)->top, 15840 - 2160);
  EXPECT_EQ(F(made)->bottom, 15840);
  EXPECT_TRUE(F(made)->flags & kFrameRightOnly);
  EXPECT_EQ(D(F(made)->description)->height, 15840);
}

TEST_F(LayoutEdit, OrientationSwapMovesHeaderAndFooterWidthsWithThePage) {
  ASSERT_EQ(BeginLayoutEdit(layout, &copies), LayoutEditStatus::Ready);
  PageDescription* page = EditedRight();
  page->width = 15840;
  page->height = 12240;
  // Header and footer copies carry a width and columns of their own, so changing the page copy
  // does not reach them. The columns are worked out again after the width they depend on.
  for (HLOCAL h : {copies.headerRight, copies.footerRight}) {
    D(h)->width = page->width;
    ASSERT_EQ(RecomputeColumns(D(h), LayoutGutter(D(h)), 15), ColumnStatus::Done);
  }
  L(copies.edited)->options |= 0x01;
  ASSERT_TRUE(InstallEditedLayout(&copies));
  HLOCAL footer = FrameOf(layout, kFrameFooter);
  EXPECT_EQ(F(FrameOf(layout, kFrameHeader))->right, 15840);
  EXPECT_EQ(F(footer)->right, 15840);
  // The footer keeps its height of 1440 and follows the bottom edge of the lower page: 12240 -
  // 1440 = 10800.
  EXPECT_EQ(F(footer)->top, 12240 - 1440);
  EXPECT_EQ(F(footer)->bottom, 12240);
}

// A stop added to the first column of a description.
void AddStop(PageDescription* d, WORD position) {
  ColumnEntry& c = NearPtrAs<ColumnEntry>(d->columns)[0];
  // The new block has room for exactly one more stop. The old count serves as the copy length and
  // then as the index of the new stop, so it is raised last.
  HLOCAL tabs = NearAlloc(WORD(sizeof(TabStop) * (c.tabCount + 1)));
  // A column without stops has no block, so there is nothing to copy or free.
  if (c.tabs) {
    std::memcpy(NearPtrAs<TabStop>(tabs), NearPtrAs<TabStop>(c.tabs), sizeof(TabStop) * c.tabCount);
    LocalFree(c.tabs);
  }
  // Appended at the end, not sorted in by position.
  NearPtrAs<TabStop>(tabs)[c.tabCount] = TabStop{kTabTypeLeft, position, 0};
  c.tabs = tabs;
  ++c.tabCount;
}

TEST_F(LayoutEdit, CompositionRestartsFromTheFirstPageTheChangeAffects) {
  // Static so that the captureless lambda given as firstTabbedPage can read it.
  static WORD tabbedPage = 0;
  // Filled by position: the edit, then the context up to tabbed, then the expected plan. A restart
  // of 0 means that no page is composed again; the shown page is then repaired, except in draft
  // without tabs.
  struct Case {
    const char* what;
    std::function<void(LayoutCopies&)> edit;
    WORD runStart, shownPage;
    bool draft;
    WORD flags;
    WORD tabbed;
    WORD restart;
    bool repair, border, rules, rulers, fit;
  };
  auto right = [](LayoutCopies& c) { return D(L(c.edited)->rightDescription); };
  // With both set, the document's record gets two columns as well, so the count is no difference
  // and only the later flag is. The layout member is read when the case runs, after it has been
  // renewed.
  auto twoColumns = [&](LayoutCopies& c, bool both) {
    ASSERT_EQ(SetColumnCount(right(c), 2), ColumnStatus::Done);
    if (both) {
      ASSERT_EQ(SetColumnCount(D(L(layout)->rightDescription), 2), ColumnStatus::Done);
    }
  };
  // For a new stop the restart is the later of the run's start and the first page with tabs: start
  // 2 and tabs from 1 give 2. Tabs from page 5 with page 3 shown need only a repair, but in draft
  // the restart is 5.
  const Case cases[] = {
      {"a margin", [&](LayoutCopies& c) { right(c)->leftMargin = 1800; }, 1, 3, false, 0, 0, 1, false, false, false, false, false},
      {"the width, from the run's start",
       [&](LayoutCopies& c) { right(c)->width = 11905; },
       2, 4, false, 0, 0, 2, false, false, false, false, true},
      {"the column count", [&](LayoutCopies& c) { twoColumns(c, false); }, 1, 3, false, 0, 0, 1, false, false, false, false, false},
      {"a stop, tabs from a later page", [&](LayoutCopies& c) { AddStop(right(c), 720); }, 1, 3, false, 0, 5, 0, true, false, false, true, false},
      {"a stop, tabs on the shown page", [&](LayoutCopies& c) { AddStop(right(c), 720); }, 1, 3, false, 0, 2, 2, false, false, false, false, false},
      {"a stop, tabs from page 1", [&](LayoutCopies& c) { AddStop(right(c), 720); }, 2, 3, false, 0, 1, 2, false, false, false, false, false},
      {"a stop in draft", [&](LayoutCopies& c) { AddStop(right(c), 720); }, 1, 3, true, 0, 5, 5, false, false, false, false, false},
      {"a stop, no tabs, draft", [&](LayoutCopies& c) { AddStop(right(c), 720); }, 1, 3, true, 0, 0, 0, false, false, false, false, false},
      {"the border only",
       [&](LayoutCopies& c) { right(c)->columnFlags |= kPageBorder; },
       1, 3, false, 0, 0, 0, true, true, false, false, false},
      {"the line between only",
       [&](LayoutCopies& c) { right(c)->columnFlags |= kColumnLineBetween; },
       1, 3, false, 0, 0, 0, true, false, true, false, false},
      {"balance switched, composed pages",
       [&](LayoutCopies& c) {
         twoColumns(c, true);
         right(c)->columnFlags |= kColumnBalance;
       },
       1, 3, false, kPaginationComposed, 0, 3, false, false, false, false, false},
      {"balance switched, nothing composed",
       [&](LayoutCopies& c) {
         // The same edit as in the case before, but without kPaginationComposed: the restart drops
         // from the shown page, 3, to 0 and a repair takes its place.
         twoColumns(c, true);
         right(c)->columnFlags |= kColumnBalance;
       },
       1, 3, false, 0, 0, 0, true, false, false, false, false},
      {"the margin unit", [&](LayoutCopies& c) { right(c)->marginUnit = 2; }, 1, 3, false, 0, 0, 0, true, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The layout as a new document has it, again for each case.
    FreeLayoutCopies(&copies);
    // The copies are freed above while their document still exists. Closing it ends the old
    // records, so the layout handle has to be fetched again after the defaults are made.
    CloseEngineDocument();
    InitRecordPools();
    ASSERT_TRUE(CreateDefaultRecords(true));
    layout = Document.LayoutList;
    ASSERT_EQ(BeginLayoutEdit(layout, &copies), LayoutEditStatus::Ready);
    c.edit(copies);
    ASSERT_TRUE(LayoutEditChanged(copies));
    // Set before the plan is made, because planning may ask for it through the callback.
    tabbedPage = c.tabbed;
    LayoutApplyContext context;
    context.runStart = c.runStart;
    context.shownPage = c.shownPage;
    context.draft = c.draft;
    context.paginationFlags = c.flags;
    context.firstTabbedPage = [] { return tabbedPage; };
    LayoutApplyPlan plan = PlanLayoutApply(copies, context);
    EXPECT_EQ(plan.restartPage, c.restart);
    EXPECT_EQ(plan.repairShown, c.repair);
    EXPECT_EQ(plan.borderChanged, c.border);
    EXPECT_EQ(plan.rulesChanged, c.rules);
    EXPECT_EQ(plan.refreshRulers, c.rulers);
    EXPECT_EQ(plan.fitFrames, c.fit);
  }
}

TEST_F(LayoutEdit, HeaderBeginningOnTheSecondPageRelaysItOnTheRunsFirstPage) {
  ASSERT_EQ(BeginLayoutEdit(layout, &copies), LayoutEditStatus::Ready);
  L(copies.edited)->options |= kLayoutHeaderOnSecondPage;
  // The option changes where the header begins, so the header is laid out again only when the
  // run's first page is shown. Page 2 gets the repair alone.
  for (WORD shown : {WORD(1), WORD(2)}) {
    LayoutApplyContext context;
    context.runStart = 1;
    context.shownPage = shown;
    LayoutApplyPlan plan = PlanLayoutApply(copies, context);
    EXPECT_TRUE(plan.repairShown);
    EXPECT_EQ(plan.relayHeader, shown == 1 ? FrameOf(layout, kFrameHeader) : HLOCAL(0)) << shown;
    EXPECT_EQ(plan.relayFooter, HLOCAL(0));
  }
  // The footer's geometry changed: laid out again on any page.
  D(copies.footerRight)->topMargin = 100;
  // The header option is still set on the copy, so this plan sees both changes; only the footer's
  // part is checked.
  LayoutApplyContext context;
  context.shownPage = 2;
  EXPECT_EQ(PlanLayoutApply(copies, context).relayFooter, FrameOf(layout, kFrameFooter));
}

TEST_F(LayoutEdit, ASmallerPageMovesOnlyTheFramesOnItsOwnPages) {
  // A second layout used by pages 3 and 4.
  HLOCAL other = NearAlloc(sizeof(PageLayout));
  ASSERT_TRUE(CopyPageLayout(other, layout, false));
  std::strcpy(L(other)->name, "Other");
  // Linked into the document's list, the second layout goes with the document and is not freed
  // here.
  L(layout)->next = other;
  ASSERT_TRUE(SetPageTableCount(4));
  const HLOCAL pageLayouts[4] = {layout, other, other, layout};  // pages 2..5
  // Entry i stands for page i + 2, so entries 1 and 2 give pages 3 and 4 to the other layout.
  for (WORD i = 0; i < 4; ++i) PageEntry(i)->layout = pageLayouts[i];
  std::vector<HLOCAL> frames;
  // Pages 2 and 5 use the edited layout and lie on either side of the other's pages, so fitting
  // must look up each page's layout and not stop at the first foreign one.
  for (WORD page : {WORD(2), WORD(3), WORD(5)}) {
    HLOCAL f = NearAlloc(sizeof(FrameRecord));
    FrameRecord& r = *F(f);
    r.page = page;
    r.flags = kFrameText;
    r.left = 10000, r.top = 1440, r.right = 11500, r.bottom = 3000;
    r.text = r.strings = kNoRecord;
    r.description = NewPageDescription(3000, 1500, 144, 144, 1584, 144);
    // Each frame goes to the front, so the document holds them as 5, 3, 2 while the vector keeps
    // the order of the pages.
    r.next = Document.PageFrames;
    Document.PageFrames = f;
    frames.push_back(f);
  }
  ASSERT_EQ(BeginLayoutEdit(layout, &copies), LayoutEditStatus::Ready);
  // At 8391 wide the page ends before the frames' left edge at 10000, so a frame on it has to
  // move.
  EditedRight()->width = 8391;
  EditedRight()->height = 11905;
  // Works from the copies while they are still open; nothing has been installed yet.
  FitLayoutPagesFrames(copies);
  EXPECT_LT(F(frames[0])->left, 8391) << "page 2";
  EXPECT_EQ(F(frames[1])->left, 10000) << "page 3 is the other layout's";
  EXPECT_LT(F(frames[2])->left, 8391) << "page 5";
}

TEST_F(LayoutEdit, StandardLayoutIsKnownByItsName) {
  EXPECT_TRUE(IsStandardLayout(layout));
  HLOCAL other = NearAlloc(sizeof(PageLayout));
  ASSERT_TRUE(CopyPageLayout(other, layout, false));
  std::strcpy(L(other)->name, "Other");
  EXPECT_FALSE(IsStandardLayout(other));
  // This copy was never linked into the document's list, so the test frees it itself.
  FreePageLayout(other);
}

}  // namespace
