// The record pools over the real swap store: handles, pages going out and
// back, full and locked pools, reuse of freed records, damaged records and
// shortages of local memory.
#include <cstring>
#include <vector>

#include "engine/errors.h"
#include "engine_fixture.h"
#include "platform/strings.h"

using Pools = EngineTest;

namespace {

// Writes a recognisable value into a paragraph record's style field.
void Stamp(RecordHandle h, WORD value) {
  ParagraphRecord* p = LockParagraph(h);
  ASSERT_NE(p, nullptr) << h;
  p->style = value;
  // Passing true marks the record as changed, so the stamp survives its page leaving memory;
  // StampOf passes false because it only reads.
  UnlockParagraph(h, true);
}

WORD StampOf(RecordHandle h) {
  ParagraphRecord* p = LockParagraph(h);
  // The stamps used in these tests stay below 0xDEAD, so a failed lock shows up as a wrong value
  // instead of a null access.
  if (!p) return 0xDEAD;
  WORD v = p->style;
  UnlockParagraph(h, false);
  return v;
}

}  // namespace

TEST_F(Pools, HandlesNumberPagesAndSlots) {
  // kNoRecord is accepted quietly by both calls; the one message counted at the end belongs to the
  // refused slot.
  EXPECT_EQ(LockItem(kNoRecord, kParagraphPool), nullptr);
  EXPECT_EQ(UnlockItem(kNoRecord, kParagraphPool), nullptr);
  // After a reset the scratch lines hold line slots 0..3 and the first
  // paragraph is handle 0.
  EXPECT_EQ(Store.ScratchLines[0], 0);
  EXPECT_EQ(Store.ScratchLines[3], 3);
  std::vector<RecordHandle> paras;
  for (int i = 0; i < 129; ++i) paras.push_back(AllocParagraphRecord());
  EXPECT_EQ(paras[0], 0);
  EXPECT_EQ(paras[128], 0x0080);
  std::vector<RecordHandle> lines;
  void* record;
  for (int i = 0; i < 40; ++i) {
    lines.push_back(AllocPoolRecord(kLinePool, &record));
    // A new line record has no magic yet, and unlocking it without one is reported as a bad line.
    static_cast<LineRecord*>(record)->magic = kLineMagic;
    UnlockLine(lines.back(), true);
  }
  // Handles number pages in steps of 0x80, whatever a page holds. Line pages hold 20 records and
  // the scratch lines take the first four, so lines[15] is slot 19, lines[16] starts page 1 at
  // 0x0080, and lines[36] starts page 2 at 0x0100.
  EXPECT_EQ(lines[15], 19);
  EXPECT_EQ(lines[16], 0x0080);
  EXPECT_EQ(lines[36], 0x0100);
  // A slot past the page's records is refused.
  EXPECT_EQ(LockItem(0x0014, kLinePool), nullptr);
  EXPECT_EQ(MessagesSince(), 1);
}

TEST_F(Pools, PagesGoToTheSwapStoreAndComeBack) {
  std::vector<RecordHandle> paras;
  // Twenty pages are made but at most eight stay in memory, so most must go through the swap
  // store.
  for (int i = 0; i < 20 * 128; ++i) {
    paras.push_back(AllocParagraphRecord());
    ASSERT_NE(paras.back(), kNoRecord);
    Stamp(paras.back(), WORD(i * 7 + 1));
  }
  EXPECT_LE(Store.RecordPools[kParagraphPool].residentCount, 8);
  WORD* locations = NearPtrAs<WORD>(Store.RecordPools[kParagraphPool].locationTable);
  WORD firstLocation = locations[0];
  EXPECT_NE(firstLocation, kSwapNoLocation);
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < int(paras.size()); i += 37) {
      EXPECT_EQ(StampOf(paras[i]), WORD(i * 7 + 1)) << i;
      // Writing the same value again marks the page as changed, so it has to be written out a
      // second time. The stride of 37 is smaller than a page, so each page is visited.
      Stamp(paras[i], WORD(i * 7 + 1));
    }
  // A page keeps its blocks for the life of the document.
  EXPECT_EQ(NearPtrAs<WORD>(Store.RecordPools[kParagraphPool].locationTable)[0], firstLocation);
  EXPECT_EQ(MessagesSince(), 0);
}

TEST_F(Pools, AllLockedPagesLeaveNoRoomAndFailedWritesKeepThePage) {
  std::vector<RecordHandle> paras;
  for (int i = 0; i < 9 * 128; ++i) paras.push_back(AllocParagraphRecord());
  std::vector<ParagraphRecord*> held;
  for (int page = 0; page < 8; ++page) held.push_back(LockParagraph(paras[page * 128]));
  // Eight pages are in memory and each has a locked record, so none can make way for the ninth.
  EXPECT_EQ(LockParagraph(paras[8 * 128]), nullptr);
  // One page free again, but its write fails: the page keeps its records,
  // the error is shown, and the lock has a page of its own beside it.
  UnlockParagraph(paras[0], true);
  {
    FailingSwapWrites failing;
    EXPECT_NE(LockParagraph(paras[8 * 128]), nullptr);
    EXPECT_EQ(RecordedReports.LastReport, EngineReport::kTempFileError);
    EXPECT_EQ(RecordedReports.LastDetail.first, kSwapDiskFull);
    EXPECT_EQ(Store.RecordPools[kParagraphPool].residentCount, 9);
    UnlockParagraph(paras[8 * 128], false);
  }
  ParagraphRecord* ninth = LockParagraph(paras[8 * 128]);
  EXPECT_NE(ninth, nullptr);
  UnlockParagraph(paras[8 * 128], false);
  for (int page = 1; page < 8; ++page) UnlockParagraph(paras[page * 128], false);
  EXPECT_EQ(StampOf(paras[0]), 0);
}

TEST_F(Pools, FullPoolYieldsNoRecord) {
  void* record;
  int made = 0;
  RecordHandle h;
  while ((h = AllocPoolRecord(kLinePool, &record)) != kNoRecord) {
    static_cast<LineRecord*>(record)->magic = kLineMagic;
    // Each record is unlocked at once; otherwise locked pages would fill memory and end the loop
    // before the pool is full.
    UnlockLine(h, true);
    ++made;
  }
  // The four scratch lines use up slots too: 512 * 20 = 10240, of which 10236 are left to hand
  // out.
  EXPECT_EQ(made + 4, 512 * 20);
  EXPECT_EQ(Store.RecordPools[kLinePool].pageCount, 512);
}

TEST_F(Pools, FreedRecordsAreReusedLastFirstAndAreNotLive) {
  RecordHandle a = AllocParagraphRecord(), b = AllocParagraphRecord();
  EXPECT_TRUE(IsLiveParagraph(a));
  // 0x0005 is a slot on an existing page that was never handed out, while 0x0080 lies on a page
  // that does not exist yet.
  EXPECT_FALSE(IsLiveParagraph(0x0005));
  EXPECT_FALSE(IsLiveParagraph(0x0080));
  FreeParagraphRecord(a);
  FreeParagraphRecord(b);
  EXPECT_FALSE(IsLiveParagraph(a));
  // b was freed last and so comes back first.
  EXPECT_EQ(AllocParagraphRecord(), b);
  EXPECT_EQ(AllocParagraphRecord(), a);
  ParagraphRecord* p = LockParagraph(a);
  EXPECT_EQ(HandleOfParagraphRecord(p), a);
  UnlockParagraph(a, false);
  // The address of a local variable lies in no record page, so it has no handle.
  EXPECT_EQ(HandleOfParagraphRecord(&a), kNoRecord);
}

TEST_F(Pools, LivenessOfPagedOutRecords) {
  std::vector<RecordHandle> paras;
  for (int i = 0; i < 12 * 128; ++i) paras.push_back(AllocParagraphRecord());
  FreeParagraphRecord(paras[1]);
  for (int i = 11 * 128; i < 12 * 128; ++i) Stamp(paras[i], 1);
  EXPECT_TRUE(IsLiveParagraph(paras[0]));
  // Only slot 1 counts as freed; its neighbours on the same page stay live.
  EXPECT_FALSE(IsLiveParagraph(paras[1]));
  EXPECT_TRUE(IsLiveParagraph(paras[2]));
}

TEST_F(Pools, DamagedRecordIsReportedAtEveryUnlock) {
  RecordHandle h = AllocParagraphRecord();
  // The second round shows that the check runs at each unlock and does not go quiet after its
  // first report.
  for (int i = 0; i < 2; ++i) {
    ParagraphRecord* p = LockParagraph(h);
    p->magic = 0x1111;
    UnlockParagraph(h, true);
  }
  EXPECT_EQ(MessagesSince(), 2);
  EXPECT_EQ(RecordedReports.LastReport, EngineReport::kInternalError);
  void* record;
  RecordHandle line = AllocPoolRecord(kLinePool, &record);
  UnlockLine(line, true);
  EXPECT_EQ(RecordedReports.LastReport, EngineReport::kBadLine);
  EXPECT_EQ(RecordedReports.LastDetail.first, line);
  // The detail pair holds the line's handle and the low 16 bits of the record's address; an
  // address ending in 5A30 gives 0x5A30.
  EXPECT_EQ(RecordedReports.LastDetail.second, WORD(reinterpret_cast<std::uintptr_t>(record) & 0xFFFF));
}

TEST_F(Pools, LocalHeapShortageDropsLinePagesFirst) {
  EXPECT_EQ(NearAlloc(0), 0);
  std::vector<RecordHandle> paras;
  void* record;
  for (int i = 0; i < 8 * 128; ++i) paras.push_back(AllocParagraphRecord());
  for (int i = 0; i < 8 * 20; ++i) {
    RecordHandle h = AllocPoolRecord(kLinePool, &record);
    static_cast<LineRecord*>(record)->magic = kLineMagic;
    UnlockLine(h, true);
  }
  ASSERT_EQ(Store.RecordPools[kParagraphPool].residentCount, 8);
  ASSERT_EQ(Store.RecordPools[kLinePool].residentCount, 8);
  // Only 64 bytes are left, so a 512-byte request succeeds only once a record page has been given
  // up.
  DWORD old = LocalSetCeiling(LocalUsed() + 64);
  std::vector<HLOCAL> blocks;
  while (HLOCAL b = NearAlloc(512)) {
    blocks.push_back(b);
    // As long as the line pool can spare pages, paragraph pages must not be touched.
    if (Store.RecordPools[kLinePool].residentCount > 3) {
      EXPECT_EQ(Store.RecordPools[kParagraphPool].residentCount, 8);
    }
  }
  // When allocation finally fails, three line pages and four paragraph pages remain: the pools do
  // not give up everything.
  EXPECT_EQ(Store.RecordPools[kLinePool].residentCount, 3);
  EXPECT_EQ(Store.RecordPools[kParagraphPool].residentCount, 4);
  for (HLOCAL b : blocks) LocalFree(b);
  LocalSetCeiling(old);
  // Steps of 100 touch each page of 128, so the pages that were dropped are read back as well.
  for (int i = 0; i < int(paras.size()); i += 100) EXPECT_EQ(StampOf(paras[i]), 0);
}

TEST_F(Pools, OutOfMemoryNamesTheMemoryThatRanShort) {
  ReportOutOfMemory(15);
  EXPECT_EQ(RecordedReports.LastReport, EngineReport::kOutOfMemory);
  // The same call reports a full document instead of a memory shortage when it is given this
  // special size.
  ReportOutOfMemory(kNoSwapLocationBytes);
  EXPECT_EQ(RecordedReports.LastReport, EngineReport::kDocumentFull);
  ReportTempFileError(kSwapWriteError);
  EXPECT_EQ(RecordedReports.LastReport, EngineReport::kTempFileError);
  EXPECT_EQ(RecordedReports.LastDetail.first, kSwapWriteError);
  EXPECT_EQ(ReportsSince(), 3);
  // The help context is current only while the box is up.
  EXPECT_EQ(App.CurrentHelpContext, 0);
  EXPECT_EQ(App.ModalLevel, 0);
}

TEST_F(Pools, BadTextFrameRecordEndsTheProgram) {
  int record = 0;
  // The call runs in a child process, so the exit it causes does not end the test program.
  EXPECT_EXIT(ReportBadTfp(&record), ::testing::ExitedWithCode(1), "");
}

// Starting the pools again (as each program start in one process does)
// gives back the pages and scratch lines of the earlier start.
TEST_F(Pools, StartingAgainKeepsNothingOfTheEarlierStart) {
  for (int i = 0; i < 3; ++i) ASSERT_NE(NewParagraph(10), kNoRecord);
  DWORD once = 0;
  for (int start = 0; start < 3; ++start) {
    InitRecordPools();
    // The baseline is taken after the first restart, once the pages of the paragraphs above are
    // gone. Any later growth means a restart left something allocated.
    if (start == 0) once = LocalUsed();
    EXPECT_EQ(LocalUsed(), once) << start;
  }
}
