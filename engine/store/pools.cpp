// Record pools: pages of records in the local heap, the least recently used
// ones written to the swap store when a page is needed.
#include "engine/pools.h"

#include <cstring>

#include "engine/errors.h"
#include "services/swapstore.h"
#include "platform/memory.h"

StoreState Store{};

namespace {

PoolPage* PageOf(HLOCAL h) { return NearPtrAs<PoolPage>(h); }
BYTE* RecordsOf(const PoolPage& page) { return NearPtrAs<BYTE>(page.records); }
WORD ImageBytes(const RecordPool& pool) { return WORD(pool.recordsPerPage * pool.recordSize); }
WORD* Locations(const RecordPool& pool) { return NearPtrAs<WORD>(pool.locationTable); }

WORD ReadLink(const RecordPool& pool, const BYTE* record) {
  WORD v;
  std::memcpy(&v, record + pool.freeLinkOffset, sizeof v);
  return v;
}

void WriteLink(const RecordPool& pool, BYTE* record, WORD link) {
  std::memcpy(record + pool.freeLinkOffset, &link, sizeof link);
}

// A free paragraph record reads magic 0 and flag word 0xFFFF; a free line
// record magic 0 and flags 0.
void MarkFree(WORD poolId, BYTE* record) {
  const RecordPool& pool = Store.RecordPools[poolId];
  std::memset(record, 0, pool.recordSize);
  if (poolId == kParagraphPool) {
    auto* para = reinterpret_cast<ParagraphRecord*>(record);
    para->state = para->flags = 0xFF;
  }
}

void ChainFreeRecords(WORD poolId, PoolPage& page) {
  const RecordPool& pool = Store.RecordPools[poolId];
  BYTE* records = RecordsOf(page);
  for (int i = 0; i < pool.recordsPerPage; ++i) {
    BYTE* r = records + i * pool.recordSize;
    MarkFree(poolId, r);
    bool last = i + 1 == pool.recordsPerPage;
    WriteLink(pool, r, last ? kNoRecord : RecordHandle((page.pageNumber << 7) | (i + 1)));
  }
}

HLOCAL FindPage(const RecordPool& pool, WORD number, HLOCAL* before) {
  HLOCAL prev = 0;
  for (HLOCAL h = pool.residentPages; h;) {
    const PoolPage* page = PageOf(h);
    if (page->pageNumber == number) {
      if (before) *before = prev;
      return h;
    }
    prev = h;
    h = page->next;
  }
  return 0;
}

void Unlink(RecordPool& pool, HLOCAL h) {
  for (HLOCAL* link = &pool.residentPages; *link; link = &PageOf(*link)->next)
    if (*link == h) {
      *link = PageOf(h)->next;
      return;
    }
}

void MoveToFront(RecordPool& pool, HLOCAL h) {
  if (pool.residentPages == h) return;
  Unlink(pool, h);
  PageOf(h)->next = pool.residentPages;
  pool.residentPages = h;
}

void FreePageBuffer(RecordPool& pool, HLOCAL h) {
  Unlink(pool, h);
  LocalFree(PageOf(h)->records);
  LocalFree(h);
  --pool.residentCount;
}

// Writes a page image to its blocks, giving the page its location the
// first time.
bool WritePoolPage(RecordPool& pool, PoolPage& page) {
  WORD bytes = ImageBytes(pool);
  WORD& location = Locations(pool)[page.pageNumber];
  WORD err = 0;
  if (location == kSwapNoLocation) {
    WORD loc = NewSwapLocation(bytes);
    if (loc == kSwapNoLocation) return false;
    location = loc;
  }
  if (SwapWrite(location, bytes, RecordsOf(page), &err) != bytes) {
    if (err) ReportTempFileError(err);
    return false;
  }
  page.dirty = 0;
  return true;
}

bool ReadPoolPage(RecordPool& pool, PoolPage& page, WORD number) {
  WORD location = Locations(pool)[number];
  if (location == kSwapNoLocation) return false;
  WORD err = 0;
  WORD bytes = ImageBytes(pool);
  WORD got = SwapRead(location, bytes, RecordsOf(page), &err);
  if (err) ReportTempFileError(err);
  return got == bytes;
}

// The least recently used page nobody holds, written out when dirty. A
// page the store would not take stays as it is, holding what it holds:
// then an older clean page will do (no second write is tried), and
// unwritten tells the caller that the store failed.
HLOCAL TakeOldestPoolPage(RecordPool& pool, bool* unwritten = nullptr) {
  HLOCAL unlocked[kPoolPageLimit];
  int n = 0;
  for (HLOCAL h = pool.residentPages; h && n < int(kPoolPageLimit); h = PageOf(h)->next)
    if (PageOf(h)->lockCount <= 0) unlocked[n++] = h;
  bool failed = false;
  for (int i = n - 1; i >= 0; --i) {
    PoolPage& page = *PageOf(unlocked[i]);
    if (!page.dirty || page.pageNumber == kNoPageNumber) return unlocked[i];
    if (failed) continue;
    if (WritePoolPage(pool, page)) return unlocked[i];
    failed = true;
  }
  if (unwritten) *unwritten = failed;
  return 0;
}

HLOCAL NewPoolPageBuffer(WORD poolId, WORD number) {
  RecordPool& pool = Store.RecordPools[poolId];
  HLOCAL header = NearAlloc(sizeof(PoolPage));
  HLOCAL records = header ? NearAlloc(ImageBytes(pool)) : 0;
  if (!records) {
    if (header) LocalFree(header);
    return 0;
  }
  PoolPage& page = *PageOf(header);
  page = PoolPage{number, 0, records, pool.residentPages, 0};
  ChainFreeRecords(poolId, page);
  pool.residentPages = header;
  ++pool.residentCount;
  return header;
}

bool GrowLocationTable(RecordPool& pool) {
  WORD entries = WORD(pool.pageCount + 16);
  WORD bytes = WORD(entries * sizeof(WORD));
  HLOCAL table = pool.locationTable ? NearRealloc(pool.locationTable, bytes) : NearAlloc(bytes);
  if (!table) {
    ReportOutOfMemory(bytes);
    return false;
  }
  pool.locationTable = table;
  pool.locationCapacity = entries;
  return true;
}

bool AddPoolPage(WORD poolId) {
  RecordPool& pool = Store.RecordPools[poolId];
  // Handles hold nine bits of page number.
  if (pool.pageCount >= pool.pageLimit) return false;
  if (pool.pageCount % 16 == 0 && !GrowLocationTable(pool)) return false;
  WORD number = pool.pageCount;
  HLOCAL h = 0;
  if (pool.residentCount < pool.mostResident) h = NewPoolPageBuffer(poolId, number);
  if (!h) {
    bool unwritten = false;
    h = TakeOldestPoolPage(pool, &unwritten);
    // The pages the store would not take stay in memory: one more joins
    // them rather than the records going without a page.
    if (!h && unwritten) h = NewPoolPageBuffer(poolId, number);
    if (!h) return false;
    PoolPage& page = *PageOf(h);
    page.pageNumber = number;
    page.lockCount = 0;
    ChainFreeRecords(poolId, page);
    MoveToFront(pool, h);
  }
  // Dirty from the start, so that the page has an image before it can
  // ever be read back.
  PageOf(h)->dirty = 1;
  Locations(pool)[number] = kSwapNoLocation;
  pool.freeHead = RecordHandle(number << 7);
  ++pool.pageCount;
  return true;
}

void ResetPool(RecordPool& pool) {
  while (pool.residentPages) FreePageBuffer(pool, pool.residentPages);
  if (pool.locationTable) LocalFree(pool.locationTable);
  pool.locationTable = 0;
  pool.locationCapacity = 0;
  pool.freeHead = kNoRecord;
  pool.pageCount = 0;
  pool.residentCount = 0;
}

// A buffer holding the pool's page number, read from the swap file: a new
// buffer while the pool may keep more pages resident (with grow), else the
// oldest unlocked one, else a new one when every old one still waits to
// be written. Null when none can be had or the page cannot be read; the
// buffer then holds neither its old page nor the new one.
HLOCAL ReadPageIntoBuffer(RecordPool& pool, WORD poolId, WORD number, bool grow) {
  HLOCAL hp = 0;
  bool fresh = false;
  if (grow && pool.residentCount < pool.mostResident) {
    hp = NewPoolPageBuffer(poolId, kNoPageNumber);
    fresh = hp != 0;
  }
  if (!hp) {
    bool unwritten = false;
    hp = TakeOldestPoolPage(pool, &unwritten);
    if (!hp && unwritten) {
      hp = NewPoolPageBuffer(poolId, kNoPageNumber);
      fresh = hp != 0;
    }
  }
  if (!hp) return 0;
  PoolPage& page = *PageOf(hp);
  if (!ReadPoolPage(pool, page, number)) {
    if (fresh) {
      FreePageBuffer(pool, hp);
    } else {
      page.pageNumber = kNoPageNumber;
      page.dirty = 0;
    }
    return 0;
  }
  page.pageNumber = number;
  page.dirty = 0;
  return hp;
}

}  // namespace

void InitRecordPools() {
  // Started again in the same process, the pages and scratch lines of the
  // earlier start go back first instead of staying in the local heap.
  ResetPool(Store.RecordPools[kParagraphPool]);
  ResetPool(Store.RecordPools[kLinePool]);
  Store.RecordPools[kParagraphPool] = RecordPool{0, 0, kNoRecord, kPoolPageLimit, 0, 8, 4, 0, 128,
                                           sizeof(ParagraphRecord),
                                           offsetof(ParagraphRecord, next), 0};
  Store.RecordPools[kLinePool] = RecordPool{0, 0, kNoRecord, kPoolPageLimit, 0, 8, 3, 0, 20,
                                      sizeof(LineRecord), offsetof(LineRecord, next), 0};
  ResetRecordPools();
}

void ResetRecordPools() {
  ResetPool(Store.RecordPools[kParagraphPool]);
  ResetPool(Store.RecordPools[kLinePool]);
  for (RecordHandle& scratch : Store.ScratchLines) {
    void* record = nullptr;
    scratch = AllocPoolRecord(kLinePool, &record);
    if (scratch == kNoRecord) continue;
    auto* line = static_cast<LineRecord*>(record);
    *line = LineRecord{};
    line->magic = kLineMagic;
    line->paragraph = line->next = line->previous = line->rulerParagraph = kNoRecord;
    UnlockLine(scratch, true);
  }
}

void* LockItem(RecordHandle h, WORD poolId) {
  if (h == kNoRecord) return nullptr;
  RecordPool& pool = Store.RecordPools[poolId];
  WORD number = h >> 7;
  WORD slot = h & 0x7F;
  if (slot >= pool.recordsPerPage) {
    ReportInternalError(nullptr);
    return nullptr;
  }
  HLOCAL hp = FindPage(pool, number, nullptr);
  if (hp) {
    MoveToFront(pool, hp);
  } else {
    if (number >= pool.pageCount) {
      ReportInternalError(nullptr);
      return nullptr;
    }
    hp = ReadPageIntoBuffer(pool, poolId, number, true);
    if (!hp) return nullptr;
    PageOf(hp)->lockCount = 0;
    MoveToFront(pool, hp);
  }
  PoolPage& page = *PageOf(hp);
  ++page.lockCount;
  return RecordsOf(page) + slot * pool.recordSize;
}

PoolPage* UnlockItem(RecordHandle h, WORD poolAndFlag) {
  if (h == kNoRecord) return nullptr;
  WORD poolId = poolAndFlag & 0x7FFF;
  RecordPool& pool = Store.RecordPools[poolId];
  HLOCAL hp = FindPage(pool, h >> 7, nullptr);
  if (!hp || (h & 0x7F) >= pool.recordsPerPage) return nullptr;
  PoolPage& page = *PageOf(hp);
  --page.lockCount;
  if (poolAndFlag & kRecordChanged) page.dirty = 1;
  const BYTE* record = RecordsOf(page) + (h & 0x7F) * pool.recordSize;
  WORD magic;
  std::memcpy(&magic, record, sizeof magic);
  if (poolId == kParagraphPool && magic != kParagraphMagic) ReportInternalError(record);
  if (poolId == kLinePool && magic != kLineMagic) ReportBadLine(h, record);
  return &page;
}

RecordHandle AllocPoolRecord(WORD poolId, void** record) {
  RecordPool& pool = Store.RecordPools[poolId];
  *record = nullptr;
  if (pool.freeHead == kNoRecord) AddPoolPage(poolId);
  if (pool.freeHead == kNoRecord) return kNoRecord;
  RecordHandle h = pool.freeHead;
  auto* r = static_cast<BYTE*>(LockItem(h, poolId));
  if (!r) return kNoRecord;
  pool.freeHead = ReadLink(pool, r);
  *record = r;
  return h;
}

void ReleasePoolRecord(RecordHandle h, WORD poolId, void* record) {
  RecordPool& pool = Store.RecordPools[poolId];
  WriteLink(pool, static_cast<BYTE*>(record), pool.freeHead);
  pool.freeHead = h;
  if (HLOCAL hp = FindPage(pool, h >> 7, nullptr)) {
    --PageOf(hp)->lockCount;
    PageOf(hp)->dirty = 1;
  }
}

RecordHandle AllocParagraphRecord() {
  void* record = nullptr;
  RecordHandle h = AllocPoolRecord(kParagraphPool, &record);
  if (h == kNoRecord) return kNoRecord;
  // The pool's last handle is what the readers answer for a failure: a
  // paragraph there would be taken for one. The pool is full before it.
  if (h == kLastPoolHandle) {
    ReleasePoolRecord(h, kParagraphPool, record);
    return kNoRecord;
  }
  auto* para = static_cast<ParagraphRecord*>(record);
  para->state = para->flags = 0;
  para->magic = kParagraphMagic;
  HLOCAL hp = FindPage(Store.RecordPools[kParagraphPool], h >> 7, nullptr);
  --PageOf(hp)->lockCount;
  PageOf(hp)->dirty = 1;
  return h;
}

void FreeParagraphRecord(RecordHandle h) {
  auto* para = LockParagraph(h);
  if (!para) return;
  para->state = para->flags = 0xFF;
  para->magic = 0;
  ReleasePoolRecord(h, kParagraphPool, para);
}

BOOL IsLiveParagraph(RecordHandle h) {
  if (h == kNoRecord) return FALSE;
  RecordPool& pool = Store.RecordPools[kParagraphPool];
  WORD number = h >> 7;
  if (number >= pool.pageCount) return FALSE;
  HLOCAL hp = FindPage(pool, number, nullptr);
  if (!hp) hp = ReadPageIntoBuffer(pool, kParagraphPool, number, false);
  if (!hp) return FALSE;
  const auto* para =
      reinterpret_cast<const ParagraphRecord*>(RecordsOf(*PageOf(hp)) + (h & 0x7F) * pool.recordSize);
  return (para->state != 0xFF || para->flags != 0xFF) ? TRUE : FALSE;
}

RecordHandle HandleOfParagraphRecord(const void* record) {
  const RecordPool& pool = Store.RecordPools[kParagraphPool];
  auto* p = static_cast<const BYTE*>(record);
  for (HLOCAL h = pool.residentPages; h; h = PageOf(h)->next) {
    const PoolPage& page = *PageOf(h);
    const BYTE* base = RecordsOf(page);
    if (page.pageNumber == kNoPageNumber || p < base || p >= base + ImageBytes(pool)) continue;
    return RecordHandle((page.pageNumber << 7) | ((p - base) / pool.recordSize));
  }
  return kNoRecord;
}

RecordHandle PredecessorOnPage(RecordHandle h) {
  if (h == kNoRecord) return kNoRecord;
  const RecordPool& pool = Store.RecordPools[kParagraphPool];
  HLOCAL hp = FindPage(pool, h >> 7, nullptr);
  if (!hp) return kNoRecord;
  const auto* records = reinterpret_cast<const ParagraphRecord*>(RecordsOf(*PageOf(hp)));
  for (int i = 0; i < pool.recordsPerPage; ++i)
    if (records[i].magic == kParagraphMagic && records[i].next == h)
      return RecordHandle((h & 0xFF80) | i);
  return kNoRecord;
}

void MarkRecordChanged(const void* record, WORD poolId) {
  const RecordPool& pool = Store.RecordPools[poolId];
  auto* p = static_cast<const BYTE*>(record);
  for (HLOCAL h = pool.residentPages; h; h = PageOf(h)->next) {
    const BYTE* base = RecordsOf(*PageOf(h));
    if (p >= base && p < base + ImageBytes(pool)) {
      PageOf(h)->dirty = 1;
      return;
    }
  }
}

BOOL DropPoolPage(WORD poolId) {
  RecordPool& pool = Store.RecordPools[poolId];
  if (pool.residentCount <= pool.fewestResident) return FALSE;
  HLOCAL h = TakeOldestPoolPage(pool);
  if (!h) return FALSE;
  FreePageBuffer(pool, h);
  return TRUE;
}

HLOCAL NearAlloc(WORD bytes) {
  if (bytes == 0) return 0;
  while (true) {
    if (HLOCAL h = LocalAlloc(LMEM_FIXED, bytes)) return h;
    if (!DropPoolPage(kLinePool) && !DropPoolPage(kParagraphPool)) return 0;
  }
}

HLOCAL NearRealloc(HLOCAL block, WORD bytes) {
  while (true) {
    if (HLOCAL h = LocalReAlloc(block, bytes, LMEM_MOVEABLE)) return h;
    if (!DropPoolPage(kLinePool) && !DropPoolPage(kParagraphPool)) return 0;
  }
}
