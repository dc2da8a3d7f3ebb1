// Frame records: copies of picture frames, frames fitted to a smaller
// page, and a frame's columns and picture after a resize.
#include "engine/framerecords.h"

#include <array>
#include <cstring>
#include <vector>

#include "engine/document.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine_fixture.h"
#include "tfp_fixture.h"

namespace {

// These tests call the frame record functions on frames built by hand, without composing a page.
// Framed makes a frame with one text column and ThreeColumns swaps its description for one with
// three; the layout test at the end builds its own chains with NewLayout and ChainFrame. Frames in
// made are freed by TearDown, while chained frames belong to their layout and go with
// FreePageLayout, so no frame may be in both.
class FrameRecords : public EngineTest {
 protected:
  void TearDown() override {
    for (HLOCAL h : made) FreeFrame(h);
    FreePlacedFrames();
    EngineTest::TearDown();
  }
  // A frame with its own description: three columns 240 apart.
  HLOCAL Framed(short l, short t, short r, short b) {
    HLOCAL h = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(FrameRecord));
    FrameRecord& f = *Rec<FrameRecord>(h);
    f.left = l, f.top = t, f.right = r, f.bottom = b;
    // Zero-filling covers the fields not set here; the two paragraph handles get kNoRecord, the
    // value that says there is none.
    f.text = f.strings = kNoRecord;
    f.flags = kFrameText;
    // The description mixes two measures: its height is the frame's bottom and its top margin
    // counts from the top of the page, while the width and the other margins are the frame's own.
    f.description = NewPageDescription(WORD(b), WORD(r - l), 144, 144, WORD(t + 144), 144);
    // The frame's columns stand in page twips.
    ColumnEntry& c = NearPtrAs<ColumnEntry>(Rec<PageDescription>(f.description)->columns)[0];
    // For a frame from 1000 to 7000 the column runs from 1144 to 6856.
    c.left = WORD(l + 144);
    c.right = WORD(r - 144);
    made.push_back(h);
    return h;
  }
  // Replaces the frame's description with one of three equal columns. The frame must already have
  // a description, as the old one is freed here.
  static void ThreeColumns(HLOCAL frame) {
    PageDescription& d = *Rec<PageDescription>(Rec<FrameRecord>(frame)->description);
    FreePageDescription(Rec<FrameRecord>(frame)->description);
    const FrameRecord& f = *Rec<FrameRecord>(frame);
    HLOCAL nd = NewPageDescription(WORD(f.bottom), WORD(f.right - f.left), 144, 144, WORD(f.top + 144), 144);
    (void)d;
    HLOCAL columns = NearAlloc(3 * sizeof(ColumnEntry));
    ColumnEntry* c = NearPtrAs<ColumnEntry>(columns);
    // 288 is the two side margins, 480 the two gaps of 240. A frame 6000 wide gives (6000 - 768) /
    // 3 = 1744, so from a left edge of 1000 the columns are 1144 to 2888, 3128 to 4872 and 5112 to
    // 6856.
    int width = (f.right - f.left - 288 - 480) / 3;
    for (int i = 0; i < 3; ++i) {
      c[i] = ColumnEntry{};
      c[i].left = WORD(f.left + 144 + i * (width + 240));
      c[i].right = WORD(c[i].left + width);
    }
    PageDescription& e = *Rec<PageDescription>(nd);
    // The new description came with a column array of its own, which has to be freed before its
    // handle is overwritten. The count must change with the array, since ColumnsOf loops up to it.
    LocalFree(e.columns);
    e.columns = columns;
    e.columnCount = 3;
    Rec<FrameRecord>(frame)->description = nd;
  }
  // Returns the edges by value, so a result taken before a resize can be compared with one taken
  // after it.
  static std::vector<std::array<int, 2>> ColumnsOf(HLOCAL frame) {
    const PageDescription& d = *Rec<PageDescription>(Rec<FrameRecord>(frame)->description);
    std::vector<std::array<int, 2>> out;
    for (WORD i = 0; i < d.columnCount; ++i)
      out.push_back({NearPtrAs<ColumnEntry>(d.columns)[i].left, NearPtrAs<ColumnEntry>(d.columns)[i].right});
    return out;
  }
  std::vector<HLOCAL> made;
};

TEST_F(FrameRecords, FramesBeyondASmallerPageComeBackOntoIt) {
  struct Case {
    WORD size;
    short expected;
  };
  // 7280 and 280 are the page size less 720. For 600 that would be -120, and the expected 300 is
  // half the page instead.
  for (Case c : {Case{8000, 7280}, Case{1000, 280}, Case{600, 300}}) {
    HLOCAL h = Framed(9000, 9000, 11000, 10000);
    FitFrameToPage(c.size, c.size, h);
    const FrameRecord& f = *Rec<FrameRecord>(h);
    EXPECT_EQ(f.left, c.expected);
    // Only the place changes: the frame stays 2000 wide and 1000 high, even where it is larger
    // than the page.
    EXPECT_EQ(f.right, c.expected + 2000);
    EXPECT_EQ(f.top, c.expected);
    EXPECT_EQ(f.bottom, c.expected + 1000);
    const PageDescription& d = *Rec<PageDescription>(f.description);
    // The text area goes with the frame: top margin and bottom.
    EXPECT_EQ(d.topMargin, c.expected + 144);
    EXPECT_EQ(d.height, c.expected + 1000);
    EXPECT_EQ(NearPtrAs<ColumnEntry>(d.columns)[0].left, c.expected + 144);
  }
  // A frame on the page is left where it is.
  HLOCAL inside = Framed(1000, 1000, 2000, 2000);
  FitFrameToPage(8000, 8000, inside);
  EXPECT_EQ(Rec<FrameRecord>(inside)->left, 1000);
  EXPECT_EQ(Rec<FrameRecord>(inside)->top, 1000);
}

TEST_F(FrameRecords, ColumnsShrinkEvenlyUntilTheyWouldInvertAndThenCollapse) {
  HLOCAL h = Framed(1000, 1000, 7000, 4000);
  ThreeColumns(h);
  auto before = ColumnsOf(h);
  int width = before[0][1] - before[0][0];
  // The change is a total shared by the columns: -300 takes 100 from each, 1744 to 1644, and the
  // second and third also shift left so that the gaps stay.
  ResizeColumns(h, -300);
  auto after = ColumnsOf(h);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(after[i][1] - after[i][0], width - 100) << i;
  EXPECT_EQ(after[1][0] - after[0][1], 240) << "gaps kept";
  // Narrower than its margins and gaps: all on the left edge, marked.
  FrameRecord& f = *Rec<FrameRecord>(h);
  // The frame is now 768 wide, exactly margins plus gaps, so nothing is left for text. Taking 1744
  // from columns of 1644 would put each right edge 100 to the left of its left edge.
  f.right = 1000 + 288 + 480;
  ResizeColumns(h, -int(3 * width));
  for (auto c : ColumnsOf(h)) EXPECT_EQ(c, (std::array<int, 2>{1000, 1000}));
  EXPECT_TRUE(Rec<FrameRecord>(h)->flags & kFrameTooNarrow);
  // Grown back: laid out anew and the mark cleared.
  Rec<FrameRecord>(h)->right = 7000;
  // A change of 0 still lays the columns out from the frame's width, because the collapsed edges
  // hold no widths to adjust. They fill the frame again from 1144 to 6856.
  ResizeColumns(h, 0);
  EXPECT_FALSE(Rec<FrameRecord>(h)->flags & kFrameTooNarrow);
  EXPECT_EQ(ColumnsOf(h)[0][0], 1144);
  EXPECT_EQ(ColumnsOf(h)[2][1], 7000 - 144);
}

TEST_F(FrameRecords, DragOutlineMovesTheDescriptionWithTheFrame) {
  HLOCAL h = Framed(1000, 1000, 4000, 3000);
  // The outline is the frame moved 500 right and 1000 down at its old size of 3000 by 2000.
  ApplyDragRect(h, 9, 1500, 2000, 4500, 4000);
  const FrameRecord& f = *Rec<FrameRecord>(h);
  // dragLeft holds the left edge from before the move, 1000, not the new 1500.
  EXPECT_EQ(f.dragLeft, 1000);
  const PageDescription& d = *Rec<PageDescription>(f.description);
  EXPECT_EQ(d.height, 4000) << "the frame's bottom";
  EXPECT_EQ(d.topMargin, 2000 + 144);
  EXPECT_EQ(d.bottomMargin, 144) << "the inner margin stays";
  EXPECT_EQ(NearPtrAs<ColumnEntry>(d.columns)[0].left, 1500 + 144);
}

TEST_F(FrameRecords, RescalingTakesTheFactorNearerAHundredAndSurvivesEmptySides) {
  HLOCAL h = Framed(1000, 1000, 4000, 3000);
  auto rect = [&](short l, short t, short r, short b) {
    FrameRecord& f = *Rec<FrameRecord>(h);
    f.pictureLeft = l, f.pictureTop = t, f.pictureRight = r, f.pictureBottom = b;
  };
  auto now = [&] {
    const FrameRecord& f = *Rec<FrameRecord>(h);
    return std::array<int, 4>{f.pictureLeft, f.pictureTop, f.pictureRight, f.pictureBottom};
  };
  // The picture's bottom is negative, so scaling has to keep the sign as well as the proportions.
  rect(0, 0, 3000, -2000);
  // Width x 2, height x 1.5: 150 is nearer 100.
  RescalePictureToFrame(h, RECT{0, 0, 3000, 2000}, RECT{0, 0, 6000, 3000});
  // 3000 * 1.5 = 4500 and -2000 * 1.5 = -3000: the width takes the smaller factor too, although
  // the frame's width doubled.
  EXPECT_EQ(now(), (std::array<int, 4>{0, 0, 4500, -3000}));
  EXPECT_EQ(Rec<FrameRecord>(h)->scaling, 8);
  // An old side of no size gives no factor; both: nothing happens.
  rect(0, 0, 3000, -2000);
  // An old width of 0 cannot be divided by, so the height alone decides: 3000 / 2000 gives the
  // same 1.5 as before.
  RescalePictureToFrame(h, RECT{0, 0, 0, 2000}, RECT{0, 0, 500, 3000});
  EXPECT_EQ(now(), (std::array<int, 4>{0, 0, 4500, -3000}));
  rect(0, 0, 3000, -2000);
  RescalePictureToFrame(h, RECT{0, 0, 0, 0}, RECT{0, 0, 500, 3000});
  EXPECT_EQ(now(), (std::array<int, 4>{0, 0, 3000, -2000}));
  // 20000 twips at 300 %: held at the limit, no wrap.
  rect(0, 0, 20000, -20000);
  // 20000 * 3 = 60000 does not fit a short and would wrap to -5536. Both sides stop at 31680
  // instead, each with its own sign.
  RescalePictureToFrame(h, RECT{0, 0, 1000, 1000}, RECT{0, 0, 3000, 3000});
  EXPECT_EQ(now(), (std::array<int, 4>{0, 0, 31680, -31680}));
}

TEST_F(FrameRecords, APictureCopyKeepsItsSourceButNoneOfTheSourcesOwnFiles) {
  HLOCAL h = Framed(1000, 1000, 4000, 3000);
  FrameRecord& f = *Rec<FrameRecord>(h);
  f.flags = kFramePictureObject;
  f.pictureState = 1;
  f.pictureData = GlobalAlloc(GMEM_MOVEABLE, 16);
  // Four names start 79 bytes apart, at 0, 79, 158 and 237. The copied lengths leave out the
  // terminators, which the zero-filled block supplies.
  std::vector<BYTE> block(317, 0);
  std::memcpy(block.data(), "C:\\TEMP\\~RAZ0001.TMP", 20);
  std::memcpy(block.data() + 79, "C:\\PICS\\A.BMP", 13);
  std::memcpy(block.data() + 158, "C:\\TEMP\\~RAZ0002.TMP", 20);
  std::memcpy(block.data() + 237, "VLMPAINT.DLL", 12);
  RecordHandle strings = NewParagraph(317);
  ParagraphRecord* p = LockParagraph(strings);
  SetParagraphLength(p, 317);
  std::memcpy(LockTextBlock(p), block.data(), 317);
  UnlockTextBlock(p);
  UnlockParagraph(strings, true);
  Rec<FrameRecord>(h)->strings = strings;
  HLOCAL copy = CopyFrame(h, true);
  ASSERT_NE(copy, 0);
  // The copy is a record of its own, so TearDown has to free it as well as the source.
  made.push_back(copy);
  const FrameRecord& c = *Rec<FrameRecord>(copy);
  EXPECT_EQ(c.pictureData, 0);
  EXPECT_EQ(c.snapshot, 0);
  EXPECT_EQ(c.pictureState, 0);
  EXPECT_EQ(c.text, kNoRecord) << "no one else's paragraph";
  EXPECT_NE(c.description, Rec<FrameRecord>(h)->description);
  ASSERT_NE(c.strings, kNoRecord);
  ParagraphRecord* q = LockParagraph(c.strings);
  const char* text = reinterpret_cast<const char*>(LockTextBlock(q));
  // The names at 0 and 158 are emptied in the copy, since both frames would otherwise name the
  // same files as theirs; those at 79 and 237 are kept.
  EXPECT_STREQ(text, "");
  EXPECT_STREQ(text + 79, "C:\\PICS\\A.BMP");
  EXPECT_STREQ(text + 158, "");
  EXPECT_STREQ(text + 237, "VLMPAINT.DLL");
  UnlockTextBlock(q);
  UnlockParagraph(c.strings, false);
  // Emptied, the source is an empty text frame.
  ReleaseFrameContents(h);
  // The record itself is still there, and in made for TearDown. Masking both bits checks in one
  // step that the picture bit is off and the text bit on.
  EXPECT_EQ(Rec<FrameRecord>(h)->flags & (kFramePictureObject | kFrameText), kFrameText);
  EXPECT_EQ(Rec<FrameRecord>(h)->pictureData, 0);
  EXPECT_EQ(Rec<FrameRecord>(h)->strings, kNoRecord);
}

}  // namespace

namespace {

// The side margins differ, 1440 in the left description and 1800 in the right, so a copy that
// mixed up the two would be noticed.
HLOCAL NewLayout(const char* name) {
  HLOCAL h = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(PageLayout));
  PageLayout& l = *Rec<PageLayout>(h);
  l.leftDescription = NewPageDescription(15840, 12240, 1440, 1440, 1440, 1440);
  l.rightDescription = NewPageDescription(15840, 12240, 1800, 1800, 1440, 1440);
  // Copies at most one byte less than the field holds; the last byte stays zero from the
  // allocation, so a long name is cut but still terminated.
  std::strncpy(l.name, name, sizeof l.name - 1);
  return h;
}

// Appends a text frame to the layout's chain; a null text leaves the frame without a paragraph.
HLOCAL ChainFrame(HLOCAL layout, DWORD flags, const char* text) {
  HLOCAL h = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(FrameRecord));
  FrameRecord& f = *Rec<FrameRecord>(h);
  f.flags = flags | kFrameText;
  f.strings = kNoRecord;
  f.text = text ? MakeParagraph(text) : kNoRecord;
  f.description = NewPageDescription(1000, 9000, 0, 0, 500, 0);
  // tail points at the link to fill, first the layout's own and then each frame's next, so an
  // empty chain needs no special case and the frames stand in the order they were added.
  HLOCAL* tail = &Rec<PageLayout>(layout)->frames;
  while (*tail) tail = &Rec<FrameRecord>(*tail)->next;
  *tail = h;
  return h;
}

TEST_F(FrameRecords, ALayoutCopyOwnsEveryRecordItHoldsAndSharesNoneWithItsSource) {
  HLOCAL source = NewLayout("Letter");
  HLOCAL header = ChainFrame(source, kFrameHeader, "Head");
  ChainFrame(source, kFrameRepeating, "Logo");
  HLOCAL footer = ChainFrame(source, kFrameFooter, "Foot");
  HLOCAL target = NewLayout("Other");
  // Serves only as a value for next. Its 4 bytes are no layout, so the link must be set to null
  // before FreePageLayout gets the target.
  HLOCAL marker = LocalAlloc(LMEM_FIXED, 4);
  Rec<PageLayout>(target)->next = marker;
  // This frame has to vanish with the copy: "Old" would turn up among the texts below if the
  // target's former chain survived.
  ChainFrame(target, kFrameHeader, "Old");

  ASSERT_EQ(CopyPageLayout(target, source, true), 1);
  const PageLayout& t = *Rec<PageLayout>(target);
  const PageLayout& s = *Rec<PageLayout>(source);
  EXPECT_STREQ(t.name, "Letter");
  EXPECT_EQ(t.next, marker) << "its own place in the layout list";
  EXPECT_NE(t.leftDescription, s.leftDescription);
  EXPECT_NE(t.rightDescription, s.rightDescription);
  EXPECT_EQ(Rec<PageDescription>(t.rightDescription)->leftMargin, 1800);
  // The header and the footer, in order, each with its own text; the
  // repeating frame stays the source's.
  std::vector<std::string> texts;
  for (HLOCAL h = t.frames; h; h = Rec<FrameRecord>(h)->next) {
    EXPECT_NE(h, header);
    EXPECT_NE(h, footer);
    EXPECT_NE(Rec<FrameRecord>(h)->text, Rec<FrameRecord>(header)->text);
    texts.push_back(TextOf(Rec<FrameRecord>(h)->text));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Head", "Foot"}));

  // Without the frames: no chain at all, none shared.
  ASSERT_EQ(CopyPageLayout(target, source, false), 1);
  // The frames copied by the first call are gone as well, so a copy without frames empties the
  // chain and does not merely leave it alone.
  EXPECT_EQ(Rec<PageLayout>(target)->frames, 0);
  EXPECT_EQ(Rec<PageLayout>(target)->next, marker);
  // Freeing the copy leaves the source whole (ASan sees any sharing).
  Rec<PageLayout>(target)->next = 0;
  FreePageLayout(target);
  EXPECT_EQ(TextOf(Rec<FrameRecord>(header)->text), "Head");
  FreePageLayout(source);
  LocalFree(marker);
}

}  // namespace
