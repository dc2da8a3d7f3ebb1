// Frame Layout's change to a frame on composed pages: how far each change
// reaches, the frame moved between the page frames and the layout's
// frames with its page kept right, the copy's description back in page
// twips, undo of the whole change, and the "FrDefs" text of a frame read
// back as the defaults of the next new frame.
#include "engine/frameplace.h"

#include <string>

#include "engine/codes.h"
#include "engine/linestyles.h"
#include "engine/pagebreak.h"
#include "engine/document.h"
#include "engine/framecreate.h"
#include "engine/framelists.h"
#include "engine/framerecords.h"
#include "engine/pageframes.h"
#include "engine/undolevels.h"
#include "engine/undoreplay.h"
#include "pageflow_fixture.h"

namespace {

// Most tests compose a document whose second layout starts at page 2, take an editable copy of a
// frame with NewFrameLayoutCopy, alter it, hand both to ApplyFrameLayout, then look at the frame
// lists, the text or the page table. One ReplayUndo takes the change back and a second one puts it
// in again. Frames, layouts and undo levels live in global state, and some tests run TearDown and
// SetUp between their cases, so both must be fit to run more than once.
class FrameLayoutChange : public ComposeTest {
 protected:
  void SetUp() override {
    ComposeTest::SetUp();
    ResetFrameDefaults();
    ResetFrameSelection();
    PageFrame.SelectedFrameCount = 0;
    // The undo tests need levels to be kept; TearDown puts the depth back to 0.
    EditSettings.UndoDepth = 4;
    Undo = UndoState{};
  }
  void TearDown() override {
    // The undo levels go first because they can own frames taken out of the lists. The selection
    // is cleared while the frames it marks still exist.
    DiscardUndo(true);
    EditSettings.UndoDepth = 0;
    ClearFrameSelection();
    auto freeList = [](HLOCAL* list) {
      while (*list) {
        // The head moves on before the free, since the link to the next frame is inside the record
        // being freed.
        HLOCAL h = *list;
        *list = Rec<FrameRecord>(h)->next;
        FreeFrame(h);
      }
    };
    freeList(&Document.PageFrames);
    // Repeating frames hang on their layout and not on the page list, so each layout's chain is
    // emptied too.
    for (HLOCAL l = Document.LayoutList; l; l = Rec<PageLayout>(l)->next) freeList(&Rec<PageLayout>(l)->frames);
    FreeComposerState();
    if (Document.LayoutList) {
      HLOCAL second = Rec<PageLayout>(Document.LayoutList)->next;
      // The second layout came from RunFromPageTwo, which gave it a right description only. It is
      // cut off the list before it is freed, so the base tear-down finds no link to it.
      Rec<PageLayout>(Document.LayoutList)->next = 0;
      if (second) {
        FreePageDescription(Rec<PageLayout>(second)->rightDescription);
        LocalFree(second);
      }
    }
    PageFrame.SelectedFrameCount = 0;
    ResetFrameDefaults();
    ComposeTest::TearDown();
  }
  // Joins n words of four letters with single spaces: Words(20) is 20 * 5 - 1 = 99 characters. n
  // must be at least 1, as pop_back on an empty string is undefined.
  static std::string Words(int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t += "abcd ";
    t.pop_back();
    return t;
  }
  // Page 1 in the first layout, then a break into a second layout of the
  // same page that runs from page 2 to the end; page 3 shown.
  HLOCAL RunFromPageTwo() {
    Layout({{1440, 10800}});
    // Zero-filled memory leaves the frame chain, the next link and the left description null; only
    // the right description is made, to go with kLayoutOneDescription.
    HLOCAL two = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(PageLayout));
    Rec<PageLayout>(two)->options = kLayoutOneDescription;
    Rec<PageLayout>(two)->rightDescription = MakeDescription({{1440, 10800}});
    Rec<PageLayout>(Document.LayoutList)->next = two;
    // The break code carries the handle of the layout it starts, low byte first: a handle 0x1234
    // is stored as 0x34, 0x12. It ends the first paragraph, so page 1 holds those 99 characters
    // and no more text.
    std::string code = {char(kFieldCode), char(kPageBreakLetter), 0, char(two & 0xFF), char(two >> 8)};
    std::vector<std::string> text{Words(20) + code};
    for (int i = 0; i < 160; ++i) text.push_back(Words(30));
    Text(text);
    // Composed to page 5 first: the table reaches past the shown page.
    EXPECT_EQ(FormatToPage(5, false, false), 1);
    // Going back to page 3 leaves the table at 5 entries. That surplus lets a test tell a table
    // that was cut from one that was kept.
    EXPECT_EQ(FormatToPage(3, false, false), 1);
    EXPECT_EQ(Shown.ShownPage, 3);
    EXPECT_EQ(Pagination.PageTableCount, 5);
    EXPECT_EQ(FlowRects.CurrentPageLayout, two);
    EXPECT_EQ(LayoutRunStart(two, 3), 2);
    return two;
  }
  // A new frame on the shown page, selected, from the defaults.
  HLOCAL FrameOnShownPage(short l, short t, short r, short b) {
    // The frame is in no list until LinkFrame puts it among the page frames, where TearDown finds
    // and frees it.
    HLOCAL frame = InitNewFrame(Shown.ShownPage, l, t, r, b);
    LinkFrame(frame, 1);
    SelectFrame(frame);
    return frame;
  }
  static WORD PageFrameCount() {
    WORD n = 0;
    for (HLOCAL h = Document.PageFrames; h; h = Rec<FrameRecord>(h)->next) ++n;
    return n;
  }
  // Works for the page frames and for a layout's frames alike, as both run through next; a null
  // head gives false.
  static bool InChain(HLOCAL head, HLOCAL frame) {
    for (HLOCAL h = head; h; h = Rec<FrameRecord>(h)->next)
      if (h == frame) return true;
    return false;
  }
};

// Each case edits one setting of the copy and checks the reported kind together with the page
// table, which starts at 5 entries. A change to the frame's text or to the shown page leaves 5, a
// change to the layout's run leaves 3.
TEST_F(FrameLayoutChange, EachChangeReachesAsFarAsItMust) {
  struct Case {
    const char* what;
    void (*edit)(FrameRecord& copy);
    int kind;
    bool tableKept;  // the page table as long as before
  } cases[] = {
      {"only the border colour", [](FrameRecord& c) { c.lineColor = 0x0000FF; }, kRelayFrameText, true},
      {"wrap around to above and below only",
       [](FrameRecord& c) { c.flags = (c.flags & ~kFrameWrapAround) | kFrameNoTextBeside; }, kRelayShownPage, true},
      {"placed made repeating", [](FrameRecord& c) { c.flags |= kFrameRepeating; }, kRelayLayoutRun, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunFromPageTwo();
    const WORD pages = Pagination.PageTableCount;
    HLOCAL frame = FrameOnShownPage(3000, 4000, 7000, 7000);
    HLOCAL copy = NewFrameLayoutCopy(frame);
    ASSERT_NE(copy, 0);
    c.edit(*Rec<FrameRecord>(copy));
    int kind = 0;
    // The applied copy is not freed here; in these tests only the copy that is never applied goes
    // to FreeFrameLayoutCopy.
    EXPECT_EQ(ApplyFrameLayout(frame, copy, &kind), 1);
    EXPECT_EQ(kind, c.kind);
    if (c.tableKept) {
      EXPECT_EQ(Pagination.PageTableCount, pages);
    } else {
      // Cut to page 1, before the run, and composed again up to page 3.
      EXPECT_EQ(Pagination.PageTableCount, 3);
      // The current layout is the second one, whose run covers page 3. The frame must have changed
      // lists: it is in this chain and no longer among the page frames.
      EXPECT_TRUE(InChain(Rec<PageLayout>(FlowRects.CurrentPageLayout)->frames, frame));
      EXPECT_FALSE(InChain(Document.PageFrames, frame));
    }
    // The next case composes the document again, so the frames, layouts and undo levels of this
    // one have to be gone first.
    TearDown();
    SetUp();
  }
}

TEST_F(FrameLayoutChange, ARepeatingFrameMadePlacedStandsOnTheShownPageInPageOrder) {
  HLOCAL two = RunFromPageTwo();
  // Frames of pages 2 and 4 around the shown page's place in the list.
  HLOCAL before = InitNewFrame(2, 100, 100, 900, 900);
  HLOCAL after = InitNewFrame(4, 100, 100, 900, 900);
  LinkFrame(before, 1);
  LinkFrame(after, 1);
  // The record says page 1 while page 3 is shown. Were that number kept, the frame would sort
  // ahead of the page 2 frame and the order below would be frame, before, after.
  HLOCAL frame = InitNewFrame(1, 3000, 4000, 7000, 7000);
  Rec<FrameRecord>(frame)->flags |= kFrameRepeating;
  LinkLayoutFrame(frame, 1);
  SelectFrame(frame);
  HLOCAL copy = NewFrameLayoutCopy(frame);
  ASSERT_NE(copy, 0);
  Rec<FrameRecord>(copy)->flags &= ~kFrameRepeating;
  int kind = 0;
  EXPECT_EQ(ApplyFrameLayout(frame, copy, &kind), 1);
  EXPECT_EQ(kind, kRelayLayoutRun);
  EXPECT_FALSE(InChain(Rec<PageLayout>(two)->frames, frame));
  // Its page is the shown one, not the copy's old page 1: the list stays
  // in page order and page 3 shows it.
  EXPECT_EQ(Rec<FrameRecord>(frame)->page, 3);
  std::vector<HLOCAL> order;
  for (HLOCAL h = Document.PageFrames; h; h = Rec<FrameRecord>(h)->next) order.push_back(h);
  EXPECT_EQ(order, (std::vector<HLOCAL>{before, frame, after}));
  EXPECT_FALSE(Rec<FrameRecord>(frame)->flags & kFrameRepeating);
}

TEST_F(FrameLayoutChange, ATextFrameCoveredByAFrameInFrontHasNoRoomAndTheChangeStays) {
  RunFromPageTwo();
  HLOCAL frame = FrameOnShownPage(3000, 4000, 7000, 7000);
  // In front of it, wrapped around, a frame larger on every side.
  HLOCAL front = InitNewFrame(Shown.ShownPage, 2000, 3000, 8000, 8000);
  LinkFrame(front, 1);
  HLOCAL copy = NewFrameLayoutCopy(frame);
  ASSERT_NE(copy, 0);
  // Both bits are flipped in one step, so kFrameNoTextBeside, clear in the new frame, becomes set;
  // the last check looks for it.
  Rec<FrameRecord>(copy)->flags ^= kFrameNoTextBeside | kFrameWrapAround;
  int kind = 0;
  // -2 reports the lack of room but is no rollback: the kind is still filled in and the frame
  // keeps its new flags.
  EXPECT_EQ(ApplyFrameLayout(frame, copy, &kind), -2);
  EXPECT_EQ(kind, kRelayShownPage);
  EXPECT_TRUE(Rec<FrameRecord>(frame)->flags & kFrameNoTextBeside) << "the change stays";
}

TEST_F(FrameLayoutChange, TheCopyEditsFrameTwipsAndComesBackInPageTwips) {
  RunFromPageTwo();
  HLOCAL frame = FrameOnShownPage(3000, 4000, 7000, 7000);
  const PageDescription& d = *Rec<PageDescription>(Rec<FrameRecord>(frame)->description);
  // The column and the top margin are kept by value, because the frame's description is looked up
  // afresh after the apply and need not be the same block.
  const ColumnEntry page = NearPtrAs<ColumnEntry>(d.columns)[0];
  const WORD pageTop = d.topMargin;
  HLOCAL copy = NewFrameLayoutCopy(frame);
  ASSERT_NE(copy, 0);
  const PageDescription& e = *Rec<PageDescription>(Rec<FrameRecord>(copy)->description);
  // Both column edges lose the frame's left, 3000, and the top margin loses its top, 4000. A
  // column edge at 3100 on the page would read 100 in the copy.
  EXPECT_EQ(NearPtrAs<ColumnEntry>(e.columns)[0].left, page.left - 3000);
  EXPECT_EQ(NearPtrAs<ColumnEntry>(e.columns)[0].right, page.right - 3000);
  EXPECT_EQ(e.topMargin, pageTop - 4000);
  EXPECT_EQ(ApplyFrameLayout(frame, copy, nullptr), 1);
  const PageDescription& after = *Rec<PageDescription>(Rec<FrameRecord>(frame)->description);
  EXPECT_EQ(NearPtrAs<ColumnEntry>(after.columns)[0].left, page.left);
  EXPECT_EQ(NearPtrAs<ColumnEntry>(after.columns)[0].right, page.right);
  EXPECT_EQ(after.topMargin, pageTop);
}

// One change stays among the page frames and the other moves the frame to the layout, since undo
// has to find the right list as well as restore the fields.
TEST_F(FrameLayoutChange, UndoGivesTheFrameBackInItsListAndAgainTheChange) {
  struct Case {
    const char* what;
    DWORD set;
    bool moves;
  } cases[] = {
      {"a new border colour", 0, false},
      {"made repeating", kFrameRepeating, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HLOCAL two = RunFromPageTwo();
    HLOCAL frame = FrameOnShownPage(3000, 4000, 7000, 7000);
    const DWORD flags = Rec<FrameRecord>(frame)->flags;
    HLOCAL copy = NewFrameLayoutCopy(frame);
    ASSERT_NE(copy, 0);
    Rec<FrameRecord>(copy)->lineColor = 0xFF0000;
    Rec<FrameRecord>(copy)->flags |= c.set;
    ASSERT_EQ(ApplyFrameLayout(frame, copy, nullptr), 1);
    EXPECT_EQ(InChain(Rec<PageLayout>(two)->frames, frame), c.moves);
    ReplayUndo();
    // The frame as it was stands where it stood.
    ASSERT_EQ(PageFrameCount(), 1);
    // The frame is taken from the list and not through the old handle, so the checks hold whether
    // or not undo brings back the same record.
    const FrameRecord& back = *Rec<FrameRecord>(Document.PageFrames);
    EXPECT_EQ(back.lineColor, 0u);
    // Transient bits are left out on both sides. kFrameFromStyleSheet is dropped from the expected
    // value only, so a restored frame still carrying it outside the transient bits would fail.
    EXPECT_EQ(back.flags & ~kFrameTransient, flags & ~kFrameTransient & ~kFrameFromStyleSheet);
    EXPECT_EQ(back.page, 3);
    EXPECT_EQ(Rec<PageLayout>(two)->frames, 0);
    // Undo again: the change is back.
    ReplayUndo();
    // The changed frame is back at the head of the list its case put it in: the layout's for the
    // repeating one, the page list for the colour.
    HLOCAL changed = c.moves ? Rec<PageLayout>(two)->frames : Document.PageFrames;
    ASSERT_NE(changed, 0);
    EXPECT_EQ(Rec<FrameRecord>(changed)->lineColor, 0xFF0000u);
    TearDown();
    SetUp();
  }
}

TEST_F(FrameLayoutChange, AFrameAnchoredInTheTextIsUndoneWithItsAnchor) {
  RunFromPageTwo();
  // Kept from before the change, since anchoring inserts a code into a paragraph and undo has to
  // take out exactly that.
  const std::vector<std::string> text = MainTextTexts();
  HLOCAL frame = FrameOnShownPage(3000, 4000, 7000, 7000);
  HLOCAL copy = NewFrameLayoutCopy(frame);
  ASSERT_NE(copy, 0);
  Rec<FrameRecord>(copy)->flags = (Rec<FrameRecord>(copy)->flags & ~kFrameWrapAround) | kFrameFloating | kFrameNoTextBeside;
  ASSERT_GE(ApplyFrameLayout(frame, copy, nullptr), 1);
  ASSERT_EQ(Document.AnchoredFrames, frame);
  EXPECT_EQ(Document.PageFrames, 0);
  EXPECT_NE(MainTextTexts(), text) << "the anchor code is in the text";
  ReplayUndo();
  EXPECT_EQ(Document.AnchoredFrames, 0);
  ASSERT_NE(Document.PageFrames, 0);
  EXPECT_FALSE(Rec<FrameRecord>(Document.PageFrames)->flags & kFrameFloating);
  EXPECT_EQ(MainTextTexts(), text) << "the anchor code went with the undo";
  ReplayUndo();
  EXPECT_NE(Document.AnchoredFrames, 0) << "anchored again";
  EXPECT_EQ(Document.PageFrames, 0);
  EXPECT_NE(MainTextTexts(), text);
  // Placed again: the anchor goes without undo, and no level that could
  // bring back a frame without its anchor is kept.
  HLOCAL anchored = Document.AnchoredFrames;
  SelectFrame(anchored);
  HLOCAL back = NewFrameLayoutCopy(anchored);
  ASSERT_NE(back, 0);
  Rec<FrameRecord>(back)->flags &= ~kFrameFloating;
  ASSERT_GE(ApplyFrameLayout(anchored, back, nullptr), 1);
  EXPECT_EQ(Document.AnchoredFrames, 0);
  EXPECT_EQ(Document.PageFrames, anchored);
  EXPECT_EQ(MainTextTexts(), text);
  // This replay must change nothing: the same frame stays on the page list and none is anchored.
  ReplayUndo();
  EXPECT_EQ(Document.PageFrames, anchored);
  EXPECT_EQ(Document.AnchoredFrames, 0);
}

TEST_F(FrameLayoutChange, MakeDefaultsTextGivesTheNextNewFrameTheFramesSettings) {
  RunFromPageTwo();
  HLOCAL frame = FrameOnShownPage(3000, 4000, 7000, 7000);
  HLOCAL copy = NewFrameLayoutCopy(frame);
  FrameRecord& c = *Rec<FrameRecord>(copy);
  c.borderSides = kBorderLeft | kBorderTop;
  c.borderStyle = 9;
  c.borderPosition = 4;
  c.lineColor = 0x00FF00;
  c.backgroundColor = 0x7F7F7F;
  // Bits no default may carry (repeating, selected) stay out.
  c.flags = kFrameText | kFrameOpaque | kFrameNoTextBeside | 0x00010000 | kFrameRepeating | kFrameSelected;
  PageDescription& d = *Rec<PageDescription>(c.description);
  d.marginUnit = 2;
  // Four different margins, so that a swapped pair shows in the text and in the frame made from
  // it.
  d.leftMargin = 300, d.rightMargin = 400, d.topMargin = 500, d.bottomMargin = 600;
  char text[kFrameDefaultsTextMax];
  FormatFrameDefaults(copy, text);
  // In order: border sides, style, position, margin unit, line colour, background, flags, then the
  // left, bottom, top and right margins. The numbers are decimal: 65280 is 0x00FF00, 8355711 is
  // 0x7F7F7F, and 196672 is 0x00030040, which holds the 0x00010000 set above.
  EXPECT_STREQ(text, " 10 9 4 2 65280 8355711 196672 300 600 500 400");
  ASSERT_TRUE(ParseFrameDefaults(text));
  // The copy can go before the new frame is made, because the defaults were read from the text.
  FreeFrameLayoutCopy(copy);
  HLOCAL made = InitNewFrame(3, 1000, 1000, 5000, 5000);
  const FrameRecord& m = *Rec<FrameRecord>(made);
  EXPECT_EQ(m.borderSides, kBorderLeft | kBorderTop);
  EXPECT_EQ(m.borderStyle, 9);
  EXPECT_EQ(m.borderPosition, 4);
  EXPECT_EQ(m.lineColor, 0x00FF00u);
  EXPECT_EQ(m.backgroundColor, 0x7F7F7Fu);
  EXPECT_EQ(m.flags, kFrameText | kFrameOpaque | kFrameNoTextBeside | 0x00010000);
  const PageDescription& md = *Rec<PageDescription>(m.description);
  EXPECT_EQ(md.leftMargin, 300);
  EXPECT_EQ(md.rightMargin, 400);
  EXPECT_EQ(md.bottomMargin, 600);
  EXPECT_EQ(md.topMargin, 1000 + 500) << "the top margin from the frame's top";
  EXPECT_EQ(md.marginUnit, 2);
  // This frame was never linked, so TearDown would not find it.
  FreeFrame(made);
}

}  // namespace
