// Paragraph text blocks over the real swap store: growth in steps, the
// budget of resident text, paging out and back, and failed or short swap
// reads and writes that keep the text.
#include <cstring>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine_fixture.h"

// Drives paragraph text blocks through creation, resizing, eviction to the swap store and reading
// back, and compares what returns with a generated pattern. The tests watch the global Residency
// state: each starts with a resident count of zero, and TearDown puts the saved budget back
// because several tests overwrite it. Tests that replace a SwapStore function put the real one
// back before they check the text for the last time.
class Paragraphs : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    savedBudget = Residency.BlockBudget;
    Residency.ResidentCount = 0;
  }
  void TearDown() override {
    Residency.BlockBudget = savedBudget;
    Residency.ResidentCount = 0;
    EngineTest::TearDown();
  }
  // Letter k is (i + k) % 26, so Text(2, 3) is "cde". Neighbouring numbers give different texts,
  // which shows up a block read back for the wrong paragraph.
  static std::string Text(int i, size_t n) {
    std::string s(n, ' ');
    for (size_t k = 0; k < n; ++k) s[k] = char('a' + (i + k) % 26);
    return s;
  }
  LONG savedBudget = 0;
};

TEST_F(Paragraphs, BlocksGrowInSteps) {
  struct Case {
    // Sizes round up to multiples of 128, and 0 still gets one block. 0xFF80 is 511 * 128, the
    // largest such multiple a WORD can hold.
    WORD size, block;
  } cases[] = {{0, 128}, {1, 128}, {128, 128}, {129, 256}, {0xFF80, 0xFF80}};
  for (auto c : cases) {
    RecordHandle h = NewParagraph(c.size);
    ParagraphRecord r = Snapshot(h);
    EXPECT_EQ(GlobalSize(r.text), c.block) << c.size;
    // A new paragraph's length is the whole block, not the size asked for: a request for 1 gives a
    // length of 128.
    EXPECT_EQ(r.length, c.block);
    EXPECT_EQ(r.state, kParaResident | kParaModified);
    EXPECT_EQ(r.flags, kParaChanged);
    EXPECT_EQ(r.swapLocation, kSwapNoLocation);
    FreeParagraph(h);
  }
  RecordHandle h = NewParagraph(100);
  ParagraphRecord* p = LockParagraph(h);
  // Taken after creation, so the differences below come from SetParagraphLength alone. Lengths 100
  // and 128 fit the block already held; 129 needs one more step and costs exactly 128, with no
  // second kBlockOverhead.
  LONG before = Residency.BlockBudget;
  SetParagraphLength(p, 100);
  SetParagraphLength(p, 128);
  EXPECT_EQ(Residency.BlockBudget, before);
  SetParagraphLength(p, 129);
  EXPECT_EQ(Residency.BlockBudget, before - 128);
  EXPECT_EQ(GlobalSize(p->text), 256u);
  UnlockParagraph(h, true);
}

TEST_F(Paragraphs, ResidentTextStaysWithinBudgetAndPagesBack) {
  std::vector<RecordHandle> paras;
  // The remainder is taken before the addition, so lengths run from 50 to at most 949; paragraph
  // 70 gets 50 + 910 % 900 = 60 letters.
  for (int i = 0; i < 300; ++i) paras.push_back(MakeParagraph(Text(i, 50 + i * 13 % 900)));
  EXPECT_GE(Residency.BlockBudget, 0);
  EXPECT_LE(Residency.ResidentCount, kMaxResidentBlocks);
  for (int i = 299; i >= 0; i -= 7) EXPECT_EQ(TextOf(paras[i]), Text(i, 50 + i * 13 % 900)) << i;
  // Checked again because reading a text back takes budget too, so other blocks must make way for
  // it.
  EXPECT_GE(Residency.BlockBudget, 0);
  EXPECT_EQ(DefaultBox.MessageCount, 0);
  EXPECT_EQ(RecordedReports.Count, 0);
  // Empty paragraphs never occupy the swap store.
  RecordHandle empty = MakeParagraph("");
  EvictTextBlock(empty);
  EXPECT_EQ(Snapshot(empty).swapLocation, kSwapNoLocation);
  EXPECT_EQ(TextOf(empty), "");
}

TEST_F(Paragraphs, ListFullOfPinnedBlocksLeavesNewOneOutside) {
  std::vector<RecordHandle> paras;
  // With this much budget only the length of the resident list can limit what stays in memory.
  Residency.BlockBudget = 0x7FFFFFF;
  for (int i = 0; i < kMaxResidentBlocks; ++i) {
    paras.push_back(MakeParagraph("x"));
    ParagraphRecord* p = LockParagraph(paras.back());
    p->state |= kParaPinned;
    UnlockParagraph(paras.back(), true);
  }
  // No listed block may leave, so this text is in memory without an entry in the list, and it must
  // still be readable.
  RecordHandle extra = MakeParagraph("outside");
  EXPECT_EQ(Residency.ResidentCount, kMaxResidentBlocks);
  EXPECT_EQ(TextOf(extra), "outside");
  LONG before = Residency.BlockBudget;
  EXPECT_EQ(FreeParagraph(extra), extra);
  // "outside" and its terminator fit one 128-byte block. Freeing it credits the block and its
  // overhead even though it was never listed, and must not lower the count of listed blocks.
  EXPECT_EQ(Residency.BlockBudget, before + 128 + kBlockOverhead);
  EXPECT_EQ(Residency.ResidentCount, kMaxResidentBlocks);
}

TEST_F(Paragraphs, EmptiedParagraphGivesBackItsSwapCopy) {
  RecordHandle h = MakeParagraph("some text");
  ASSERT_TRUE(EvictTextBlock(h));
  WORD loc = Snapshot(h).swapLocation;
  ASSERT_NE(loc, kSwapNoLocation);
  ParagraphRecord* p = LockParagraph(h);
  // Length 1 is the terminator alone, which is what makes a paragraph empty.
  SetParagraphLength(p, 1);
  BYTE* t = LockTextBlock(p);
  t[0] = 0;
  UnlockTextBlock(p);
  UnlockParagraph(h, true);
  EXPECT_TRUE(EvictTextBlock(h));
  EXPECT_EQ(Snapshot(h).swapLocation, kSwapNoLocation);
  WORD err;
  // Getting the same location again shows that it went back to the store and was not merely
  // dropped from the record.
  EXPECT_EQ(SwapAllocLocation(1, &err), loc);
}

namespace {
TmpReadProc g_realRead = nullptr;
WORD ShortRead(WORD id, WORD first, WORD bytes, void* buffer, WORD* error) {
  // The real read fills the buffer, but the count returned is cut to 200. The caller has to go by
  // the count, because the bytes after it look right.
  WORD got = g_realRead(id, first, bytes, buffer, error);
  return got > 200 ? 200 : got;
}
}  // namespace

TEST_F(Paragraphs, ShortReadFillsWithQuestionMarks) {
  RecordHandle h = MakeParagraph(Text(0, 299));
  ASSERT_TRUE(EvictTextBlock(h));
  g_realRead = SwapStore.read;
  SwapStore.read = ShortRead;
  // The text is read from the store during this call, so the short read must still be installed
  // here.
  std::string text = TextOf(h);
  SwapStore.read = g_realRead;
  // The block is 300 bytes with its terminator: 200 count as read, the next 99 become question
  // marks and the last stays the terminator.
  EXPECT_EQ(text, Text(0, 200) + std::string(99, '?'));
  EXPECT_EQ(RecordedReports.Count, 1);
  EXPECT_EQ(RecordedReports.LastReport, EngineReport::kTempReadError);
  EXPECT_TRUE(Snapshot(h).flags & kParaDamaged);
}

TEST_F(Paragraphs, BudgetBelowZeroEvictsBeforeEveryAllocation) {
  RecordHandle a = MakeParagraph("first");
  Residency.BlockBudget = -10;
  // The budget is already overdrawn, so making this paragraph pushes the first one out, yet the
  // new text still gets its block.
  RecordHandle b = MakeParagraph("second");
  EXPECT_FALSE(Snapshot(a).state & kParaResident);
  EXPECT_TRUE(Snapshot(b).state & kParaResident);
  EXPECT_EQ(TextOf(a), "first");
}

// A failed swap write keeps the text in memory: nothing is lost, the
// failure is told once, and the allocation that wanted room goes on.
TEST_F(Paragraphs, FailedSwapWriteKeepsTheText) {
  std::vector<RecordHandle> paras;
  // Each text needs 301 bytes and so a 384-byte block. At most five fit in 2000, so later
  // allocations must try to evict.
  Residency.BlockBudget = 2000;
  {
    FailingSwapWrites failing;
    for (int i = 0; i < 40; ++i) paras.push_back(MakeParagraph(Text(i, 300)));
    EXPECT_GT(RecordedReports.Count, 0);
    EXPECT_EQ(RecordedReports.LastReport, EngineReport::kTempFileError);
    EXPECT_EQ(RecordedReports.LastDetail.first, kSwapDiskFull);
    for (int i = 0; i < 40; ++i) {
      ParagraphRecord r = Snapshot(paras[i]);
      EXPECT_TRUE(r.state & kParaResident);
      EXPECT_TRUE(r.state & kParaModified);
      EXPECT_FALSE(r.flags & kParaDamaged);
      EXPECT_EQ(r.length, 301);
    }
    EXPECT_FALSE(EvictTextBlock(paras[0]));
  }
  for (int i = 0; i < 40; ++i) EXPECT_EQ(TextOf(paras[i]), Text(i, 300)) << i;
  // Once the store works again the texts go out as usual.
  EXPECT_TRUE(EvictTextBlock(paras[0]));
  EXPECT_EQ(TextOf(paras[0]), Text(0, 300));
}

namespace {
WORD NoLocation(WORD, WORD, WORD* error) {
  *error = 1;
  return kSwapNoLocation;
}
}  // namespace

TEST_F(Paragraphs, NoSwapLocationKeepsTheText) {
  RecordHandle h = MakeParagraph(Text(3, 500));
  auto saved = SwapStore.allocLocation;
  SwapStore.allocLocation = NoLocation;
  EXPECT_FALSE(EvictTextBlock(h));
  SwapStore.allocLocation = saved;
  // Running out of locations is reported as a full document, unlike a failed write, which is
  // reported as a temporary file error.
  EXPECT_EQ(RecordedReports.LastReport, EngineReport::kDocumentFull);
  EXPECT_TRUE(Snapshot(h).state & kParaResident);
  EXPECT_EQ(TextOf(h), Text(3, 500));
}

TEST_F(Paragraphs, ShortFlushLeavesTextUntouched) {
  RecordHandle a = MakeParagraph(Text(1, 400));
  RecordHandle b = MakeParagraph(Text(2, 400));
  {
    FailingSwapWrites failing;
    FlushTextBlocks();
  }
  // Two modified texts are waiting, but one flush gives one report.
  EXPECT_EQ(RecordedReports.Count, 1);
  EXPECT_EQ(RecordedReports.LastReport, EngineReport::kTempFileError);
  for (RecordHandle h : {a, b}) {
    ParagraphRecord r = Snapshot(h);
    EXPECT_EQ(r.length, 401);
    EXPECT_TRUE(r.state & kParaModified);
    EXPECT_FALSE(r.flags & kParaDamaged);
  }
  EXPECT_EQ(TextOf(a), Text(1, 400));
  FlushTextBlocks();
  // Flushing writes the text and clears the modified bit but keeps the block in memory, unlike
  // eviction.
  EXPECT_FALSE(Snapshot(a).state & kParaModified);
  EXPECT_TRUE(Snapshot(a).state & kParaResident);
}

// A passing shortage of memory fails the lock; the text comes back whole
// once memory is there again.
TEST_F(Paragraphs, NoMemoryToReadBackFailsTheLock) {
  RecordHandle h = MakeParagraph(Text(4, 1000));
  ASSERT_TRUE(EvictTextBlock(h));
  ParagraphRecord before = Snapshot(h);
  // Setting the limit to what is already in use makes further global allocations fail, so there is
  // no block to read the text into.
  DWORD old = GlobalSetBudget(GlobalUsed());
  EXPECT_EQ(TextOf(h), "<locked out>");
  GlobalSetBudget(old);
  ParagraphRecord after = Snapshot(h);
  EXPECT_EQ(after.length, before.length);
  // The record must keep its swap location after the failed lock, since that is the only way back
  // to the text.
  EXPECT_EQ(after.swapLocation, before.swapLocation);
  EXPECT_FALSE(after.flags & kParaDamaged);
  EXPECT_EQ(TextOf(h), Text(4, 1000));
}

TEST_F(Paragraphs, ChainIsFreedWithItsSwapSpace) {
  RecordHandle first = kNoRecord, last = kNoRecord;
  for (int i = 0; i < 5; ++i) {
    RecordHandle h = MakeParagraph(Text(i, 200));
    // Evicting each paragraph gives it swap space, so freeing the chain has something to return.
    EvictTextBlock(h);
    if (last != kNoRecord) {
      ParagraphRecord* p = LockParagraph(last);
      p->next = h;
      UnlockParagraph(last, true);
    } else {
      first = h;
    }
    last = h;
  }
  FreeParagraphChain(first);
  EXPECT_FALSE(IsLiveParagraph(first));
  EXPECT_FALSE(IsLiveParagraph(last));
  WORD err;
  EXPECT_EQ(SwapAllocLocation(10, &err), 0);
}

// Text of a document still loading is the first to leave memory.
TEST_F(Paragraphs, LoadingTextGoesToTheOldestEnd) {
  RecordHandle typed = MakeParagraph("typed");
  Residency.BodyLoading = true;
  RecordHandle loaded = MakeParagraph("loaded");
  Residency.BodyLoading = false;
  ASSERT_EQ(Residency.ResidentCount, 2);
  // The loaded paragraph was made later but sits at index 0, the end that leaves first; the typed
  // one stays behind it.
  EXPECT_EQ(Residency.ResidentBlockList[0], loaded);
  EXPECT_EQ(Residency.ResidentBlockList[1], typed);
}
