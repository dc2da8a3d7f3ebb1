// The global and local heaps: handles, locks and sizes, moving and
// discarding blocks under the memory budget, the data segment's ceiling and
// private local heaps.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/handles.h"

namespace {

// Tests the global heap, whose blocks count against a budget and may be discarded to make room,
// and the local heap, which is bounded by the data segment's ceiling or by the segment a private
// heap lies over. Budget and ceiling are shared by the whole process, so the fixture saves and
// restores them, and tests set them relative to what is already in use. AllBytesAre checks a
// half-open range, mostly to show that new bytes read zero.
bool AllBytesAre(const void* p, std::size_t from, std::size_t to, unsigned char v) {
  auto* b = static_cast<const unsigned char*>(p);
  for (std::size_t i = from; i < to; ++i)
    if (b[i] != v) return false;
  return true;
}

// Restores the budget and the ceiling that a test changed.
class Heaps : public ::testing::Test {
 protected:
  void SetUp() override {
    budget = GlobalBudget();
    // LocalSetCeiling returns the ceiling it replaces, so one call saves the old value and sets a
    // known one.
    ceiling = LocalSetCeiling(kDataSegmentCeiling);
  }
  void TearDown() override {
    GlobalSetBudget(budget);
    LocalSetCeiling(ceiling);
  }
  DWORD budget = 0;
  DWORD ceiling = 0;
};

TEST_F(Heaps, FreedAndWrongKindHandlesAreRefused) {
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, 32);
  HLOCAL l = LocalAlloc(LMEM_FIXED, 32);
  ASSERT_NE(g, 0);
  ASSERT_NE(l, 0);
  // Each heap refuses the other's handles.
  EXPECT_EQ(GlobalLock(l), nullptr);
  EXPECT_EQ(GlobalSize(l), 0u);
  // The free calls return 0 on success and the handle itself on failure, so getting l back means
  // it was refused and is still allocated.
  EXPECT_EQ(GlobalFree(l), l);
  EXPECT_EQ(LocalLock(g), nullptr);
  EXPECT_EQ(NearPtr(g), nullptr);
  EXPECT_EQ(LocalFree(g), g);
  EXPECT_EQ(LocalInit(l, 0, 100), FALSE);

  EXPECT_EQ(GlobalFree(g), 0);
  EXPECT_EQ(LocalFree(l), 0);
  for (HANDLE h : {g, l}) {
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalUnlock(h), FALSE);
    EXPECT_EQ(GlobalReAlloc(h, 64, GMEM_MOVEABLE), 0);
    EXPECT_EQ(GlobalFlags(h), 0);
    EXPECT_EQ(GlobalFree(h), h);
    EXPECT_EQ(LocalLock(h), nullptr);
    EXPECT_EQ(LocalSize(h), 0);
    EXPECT_EQ(LocalReAlloc(h, 64, LMEM_MOVEABLE), 0);
    EXPECT_EQ(LocalFree(h), h);
    EXPECT_EQ(NearPtr(h), nullptr);
  }
  EXPECT_EQ(NearPtr(0), nullptr);
  EXPECT_EQ(GlobalLock(0), nullptr);
}

TEST_F(Heaps, LockCountsAndExactSizes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 13);
  EXPECT_EQ(GlobalSize(h), 13u);  // exact, never rounded up
  void* p = GlobalLock(h);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(GlobalLock(h), p);
  // GMEM_LOCKCOUNT masks the lock count out of the flags; two locks give 2.
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2);
  // An address inside the block finds its handle. Offset 13 is one past the last byte of a 13-byte
  // block and finds none.
  EXPECT_EQ(GlobalHandle(static_cast<char*>(p) + 7), h);
  EXPECT_EQ(GlobalHandle(static_cast<char*>(p) + 13), 0);
  // GlobalUnlock tells whether the block is still locked: the count goes from 2 to 1 and gives
  // TRUE, then from 1 to 0 and gives FALSE.
  EXPECT_EQ(GlobalUnlock(h), TRUE);
  EXPECT_EQ(GlobalUnlock(h), FALSE);
  EXPECT_EQ(GlobalUnlock(h), FALSE);  // not locked: nothing to undo
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0);
  EXPECT_NE(GlobalWire(h), nullptr);
  // GlobalUnWire answers the other way round from GlobalUnlock: TRUE when the last lock goes,
  // FALSE when there was none to undo.
  EXPECT_EQ(GlobalUnWire(h), TRUE);
  EXPECT_EQ(GlobalUnWire(h), FALSE);
  ASSERT_EQ(GlobalReAlloc(h, 70, GMEM_MOVEABLE), h);
  EXPECT_EQ(GlobalSize(h), 70u);
  GlobalFree(h);
}

TEST_F(Heaps, SizeZeroHandleIsNeverFilledUntilReallocated) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 0);
  ASSERT_NE(h, 0);
  EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_TRUE(GlobalFlags(h) & GMEM_DISCARDED);
  EXPECT_TRUE(GlobalFlags(h) & GMEM_DDESHARE);
  EXPECT_EQ(GlobalLock(h), nullptr);
  ASSERT_EQ(GlobalReAlloc(h, 100, GMEM_MOVEABLE), h);
  EXPECT_FALSE(GlobalFlags(h) & GMEM_DISCARDED);
  void* p = GlobalLock(h);
  ASSERT_NE(p, nullptr);
  // The memory reads zero although neither call asked for GMEM_ZEROINIT.
  EXPECT_TRUE(AllBytesAre(p, 0, 100, 0));
  GlobalUnlock(h);
  GlobalFree(h);
}

TEST_F(Heaps, GrowthIsZeroFilledAndShrinkingKeepsTheHead) {
  for (WORD flags : {WORD(GMEM_MOVEABLE | GMEM_ZEROINIT), WORD(GMEM_FIXED)}) {
    HGLOBAL h = GlobalAlloc(flags, 40);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AllBytesAre(p, 0, 40, 0));
    std::memset(p, 0xAA, 40);
    GlobalUnlock(h);
    // Shrink, then grow in place and past the block's room: bytes that come
    // back or are new read zero, the kept head stays.
    ASSERT_EQ(GlobalReAlloc(h, 10, GMEM_MOVEABLE), h);
    EXPECT_EQ(GlobalSize(h), 10u);
    ASSERT_EQ(GlobalReAlloc(h, 30, GMEM_MOVEABLE), h);
    ASSERT_EQ(GlobalReAlloc(h, 5000, GMEM_MOVEABLE), h);
    p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AllBytesAre(p, 0, 10, 0xAA));
    // Bytes 10 to 39 held 0xAA before the shrink, so zeroing only what lies beyond the first 40
    // bytes would not be enough.
    EXPECT_TRUE(AllBytesAre(p, 10, 5000, 0));
    GlobalUnlock(h);
    GlobalFree(h);
  }
}

TEST_F(Heaps, LockedOrFixedBlockStaysPutUnlessTheCallerLetsItMove) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
  auto* p = static_cast<char*>(GlobalLock(h));
  std::strcpy(p, "kept");
  // Without GMEM_MOVEABLE the locked block may not move, so growth from 16 to 4096 fails and the
  // old size and contents stay.
  EXPECT_EQ(GlobalReAlloc(h, 4096, 0), 0);
  EXPECT_EQ(GlobalSize(h), 16u);
  EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MOVEABLE), 0);  // no discarding while locked
  EXPECT_STREQ(p, "kept");
  ASSERT_EQ(GlobalReAlloc(h, 4096, GMEM_MOVEABLE), h);
  // The block may have moved, so the old pointer is no longer to be used. The earlier lock
  // survives the move, and this one brings the count to 2.
  p = static_cast<char*>(GlobalLock(h));
  EXPECT_STREQ(p, "kept");
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2);
  GlobalFree(h);
  HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 16);
  void* f = GlobalLock(fixed);
  GlobalUnlock(fixed);  // a fixed block's pointer stays good unlocked
  EXPECT_EQ(GlobalReAlloc(fixed, 4096, 0), 0);
  // Shrinking needs no move, so it succeeds even with flags 0, and the address checked next is
  // unchanged.
  EXPECT_EQ(GlobalReAlloc(fixed, 12, 0), fixed);
  EXPECT_EQ(GlobalLock(fixed), f);
  GlobalFree(fixed);
}

TEST_F(Heaps, DiscardableBlockCanFailToLock) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 200);
  // With GMEM_MODIFY only the flags change and the size argument is ignored: the block keeps its
  // 200 bytes instead of being discarded.
  ASSERT_EQ(GlobalReAlloc(h, 0, GMEM_MODIFY | GMEM_DISCARDABLE), h);
  EXPECT_TRUE(GlobalFlags(h) & GMEM_DISCARDABLE);
  EXPECT_EQ(GlobalSize(h), 200u);
  ASSERT_EQ(GlobalDiscard(h), h);
  EXPECT_TRUE(GlobalFlags(h) & GMEM_DISCARDED);
  EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_EQ(GlobalLock(h), nullptr);
  // Rebuilt by reallocation.
  ASSERT_EQ(GlobalReAlloc(h, 200, GMEM_MOVEABLE), h);
  EXPECT_NE(GlobalLock(h), nullptr);
  GlobalUnlock(h);
  // GMEM_MODIFY without the flag makes it stay.
  GlobalReAlloc(h, 0, GMEM_MODIFY);
  EXPECT_FALSE(GlobalFlags(h) & GMEM_DISCARDABLE);
  GlobalFree(h);
  HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 10);
  EXPECT_EQ(GlobalDiscard(fixed), 0);
  // A fixed block cannot be made discardable; the call returns 0 and leaves its flags and memory
  // alone.
  EXPECT_EQ(GlobalReAlloc(fixed, 0, GMEM_MODIFY | GMEM_DISCARDABLE), 0);
  EXPECT_FALSE(GlobalFlags(fixed) & GMEM_DISCARDABLE);
  EXPECT_NE(GlobalLock(fixed), nullptr);
  GlobalFree(fixed);
}

TEST_F(Heaps, BudgetPressureDiscardsLeastRecentlyUsedUnlockedBlocks) {
  // Blocks are charged in multiples of 16: a and b cost 1008 each and the pinned one 912, together
  // 2928 of 3000. The 72 bytes left cannot hold c, so one block has to go.
  GlobalSetBudget(GlobalUsed() + 3000);
  HGLOBAL a = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 1000);
  HGLOBAL b = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 1000);
  HGLOBAL pinned = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 900);
  ASSERT_NE(GlobalLock(pinned), nullptr);
  GlobalLock(a);  // a is now the most recently used
  GlobalUnlock(a);
  HGLOBAL c = GlobalAlloc(GMEM_MOVEABLE, 1000);
  ASSERT_NE(c, 0);
  EXPECT_TRUE(GlobalFlags(b) & GMEM_DISCARDED);
  EXPECT_FALSE(GlobalFlags(a) & GMEM_DISCARDED);
  EXPECT_FALSE(GlobalFlags(pinned) & GMEM_DISCARDED);

  // Compacting as far as possible drops a too, never the locked block.
  DWORD before = GetFreeSpace(0);
  DWORD largest = GlobalCompact(0xFFFFFFFF);
  // Dropping a gives back its charge of 1008, not the 1000 bytes asked for.
  EXPECT_EQ(largest, before + 1008);
  EXPECT_EQ(GetFreeSpace(GMEM_NOT_BANKED), largest);
  EXPECT_TRUE(GlobalFlags(a) & GMEM_DISCARDED);
  EXPECT_FALSE(GlobalFlags(pinned) & GMEM_DISCARDED);
  for (HGLOBAL h : {a, b, pinned, c}) GlobalFree(h);
}

TEST_F(Heaps, GrowingDiscardableBlockUnderPressureKeepsItsContents) {
  GlobalSetBudget(GlobalUsed() + 2048);
  HGLOBAL other = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 512);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 1024);
  std::strcpy(static_cast<char*>(GlobalLock(h)), "font cache");
  GlobalUnlock(h);
  // Making h the oldest sets the trap: growing it from 1024 to 1600 needs 576 more bytes and only
  // 512 are free, so something must be discarded, and it must not be the block being grown.
  GlobalLRUOldest(h);  // first in line to go
  ASSERT_EQ(GlobalReAlloc(h, 1600, GMEM_MOVEABLE), h);
  EXPECT_TRUE(GlobalFlags(other) & GMEM_DISCARDED);
  auto* p = static_cast<char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "font cache");
  EXPECT_TRUE(AllBytesAre(p, 1024, 1600, 0));
  GlobalUnlock(h);
  GlobalFree(h);
  GlobalFree(other);
}

TEST_F(Heaps, OutOfBudgetFailsAndLeavesTheBlockAsItWas) {
  GlobalSetBudget(GlobalUsed() + 1024);
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 2000), 0);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 500);
  ASSERT_NE(h, 0);
  // The 500 bytes are charged as 512.
  EXPECT_EQ(GlobalCompact(0), 1024u - 512u);
  std::strcpy(static_cast<char*>(GlobalLock(h)), "body");
  GlobalUnlock(h);
  EXPECT_EQ(GlobalReAlloc(h, 1100, GMEM_MOVEABLE), 0);
  EXPECT_EQ(GlobalSize(h), 500u);
  EXPECT_STREQ(static_cast<char*>(GlobalLock(h)), "body");
  GlobalUnlock(h);
  // 1020 is charged as 1024. Of that 512 is already held, so the other 512 fits exactly and
  // nothing remains.
  ASSERT_EQ(GlobalReAlloc(h, 1020, GMEM_MOVEABLE), h);  // only the growth counts
  EXPECT_EQ(GlobalCompact(0), 0u);
  EXPECT_STREQ(static_cast<char*>(GlobalLock(h)), "body");
  GlobalUnlock(h);
  GlobalFree(h);
  EXPECT_EQ(GlobalCompact(0), 1024u);
}

TEST_F(Heaps, DataSegmentCeilingBoundsTheLocalHeap) {
  LocalSetCeiling(LocalUsed() + 1000);
  EXPECT_TRUE(DataSegmentCanGrow(900));
  // Asking for exactly the 1000 bytes that are left is refused.
  EXPECT_FALSE(DataSegmentCanGrow(1000));
  std::vector<HLOCAL> blocks;
  while (HLOCAL h = LocalAlloc(LMEM_FIXED, 96)) blocks.push_back(h);
  EXPECT_EQ(blocks.size(), 10u);  // 96 bytes and a 4-byte header each
  EXPECT_FALSE(DataSegmentCanGrow(1));
  EXPECT_EQ(LocalCompact(0), 0);
  LocalFree(blocks.back());
  blocks.pop_back();
  EXPECT_TRUE(DataSegmentCanGrow(99));
  // The freed block gave back 100 bytes; 4 of them go to the next header, so the largest possible
  // block is 96.
  EXPECT_EQ(LocalCompact(0), 96);
  EXPECT_NE(LocalAlloc(LMEM_MOVEABLE, 96), 0);
  EXPECT_EQ(LocalAlloc(LMEM_MOVEABLE, 1), 0);
}

TEST_F(Heaps, LocalHandlesAreStableNearPointers) {
  HLOCAL note = LocalAlloc(LPTR, 10);
  ASSERT_NE(note, 0);
  EXPECT_NE(note, 0xFFFF);
  EXPECT_EQ(LocalSize(note), 10);
  auto* p = NearPtrAs<char>(note);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(AllBytesAre(p, 0, 10, 0));
  std::strcpy(p, "footnote");
  EXPECT_EQ(LocalLock(note), p);
  EXPECT_EQ(LocalHandle(p + 3), note);
  LocalUnlock(note);
  // A fixed block does not move by itself; allowed to, it keeps its name.
  EXPECT_EQ(LocalReAlloc(note, 4000, 0), 0);
  // The handle stays the same while the memory may move, so p is stale from here on and the
  // pointer is fetched again through NearPtrAs.
  ASSERT_EQ(LocalReAlloc(note, 4000, LMEM_MOVEABLE), note);
  EXPECT_STREQ(NearPtrAs<char>(note), "footnote");
  EXPECT_TRUE(AllBytesAre(NearPtr(note), 10, 4000, 0));
  // A moveable table grows by one pointer at a time without losing entries.
  HLOCAL table = LocalAlloc(LHND, 4);
  for (WORD n = 1; n <= 40; ++n) {
    ASSERT_EQ(LocalReAlloc(table, WORD(4 + 2 * n), LMEM_MOVEABLE), table);
    // At step n the table has 4 + 2n bytes, that is n + 2 words, so n + 1 is the last valid index:
    // 6 bytes and index 2 at first, 84 bytes and index 41 at the end.
    NearPtrAs<WORD>(table)[n + 1] = n;
  }
  EXPECT_EQ(NearPtrAs<WORD>(table)[2], 1);
  EXPECT_EQ(NearPtrAs<WORD>(table)[41], 40);
  LocalFree(table);
  LocalFree(note);
}

TEST_F(Heaps, PrivateHeapOverASegmentGoesWithIt) {
  HGLOBAL segment = GlobalAlloc(GHND, 2064);
  ASSERT_EQ(LocalInit(segment, 0, 2048), TRUE);
  DWORD ownUsed = LocalUsed();
  std::vector<HLOCAL> records;
  {
    LocalHeapScope scope(segment);
    ASSERT_TRUE(scope.ok());
    for (int i = 0; i < 4; ++i) records.push_back(LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, 100));
    // LocalUsed counts the current heap alone: four records of 100 bytes with a 4-byte header each
    // make 416.
    EXPECT_EQ(LocalUsed(), 4u * 104u);
    // It grows with its segment up to one segment, no further.
    HLOCAL big = LocalAlloc(LMEM_MOVEABLE, 60000);
    EXPECT_NE(big, 0);
    // 416 and 60004 bytes are in use; another 8004 would make 68424, more than the 65536 of one
    // segment.
    EXPECT_EQ(LocalAlloc(LMEM_MOVEABLE, 8000), 0);
    LocalFree(big);
  }
  EXPECT_EQ(LocalUsed(), ownUsed);
  // The own heap is current again, the records can still be used.
  auto* r = static_cast<char*>(LocalLock(records[0]));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r[99], 0);
  LocalUnlock(records[0]);
  // Freeing the segment takes the private heap with it, so the record handles below are stale
  // without having been freed one by one.
  EXPECT_EQ(GlobalFree(segment), 0);
  for (HLOCAL h : records) {
    EXPECT_EQ(LocalLock(h), nullptr);
    EXPECT_EQ(LocalFree(h), h);
  }
  HGLOBAL previous = 0;
  EXPECT_EQ(LocalSelectHeap(segment, &previous), FALSE);
  EXPECT_EQ(LocalInit(0, 0, 0), TRUE);
}

}  // namespace
