// Record pools: fixed-size records in pages of the local heap, the pages
// beyond a few resident ones paged out to the swap store.
#pragma once

#include <cstddef>

#include "engine/records.h"

struct RecordPool {
  HLOCAL locationTable;  // WORD per page number: first swap block, 0xFFFF none
  HLOCAL residentPages;  // PoolPage list, most recently used first
  RecordHandle freeHead;
  WORD pageLimit;
  WORD pageCount;
  BYTE mostResident;
  BYTE fewestResident;
  BYTE residentCount;
  BYTE recordsPerPage;
  WORD recordSize;
  WORD freeLinkOffset;  // the record's 16-bit field that chains free records
  WORD locationCapacity;
};

struct PoolPage {
  WORD pageNumber;
  BYTE dirty;
  HLOCAL records;
  HLOCAL next;
  short lockCount;
};

constexpr WORD kPoolPageLimit = 512;
// A page whose read failed belongs to no page number.
constexpr WORD kNoPageNumber = 0xFFFF;

// The two pools (paragraphs, lines) and the page composer's scratch
// lines, remade at every reset.
struct StoreState {
  RecordPool RecordPools[2] = {};
  RecordHandle ScratchLines[4] = {kNoRecord, kNoRecord, kNoRecord, kNoRecord};
};
extern StoreState Store;

// Fills both descriptors and resets the pools (start-up); pages an earlier
// start left are given back.
void InitRecordPools();
// Gives every page back and starts both pools afresh (document close,
// after the swap store was cleared).
void ResetRecordPools();

void* LockItem(RecordHandle h, WORD pool);
PoolPage* UnlockItem(RecordHandle h, WORD poolAndFlag);
RecordHandle AllocPoolRecord(WORD pool, void** record);
void ReleasePoolRecord(RecordHandle h, WORD pool, void* record);
RecordHandle AllocParagraphRecord();
void FreeParagraphRecord(RecordHandle h);
BOOL IsLiveParagraph(RecordHandle h);
// A live paragraph on h's own page whose next is h, when that page is
// resident; -1 otherwise (consecutive paragraphs usually share a page).
RecordHandle PredecessorOnPage(RecordHandle h);
// Marks the page of a locked record dirty, for changes made through a
// pointer whose holder may unlock it as unchanged.
void MarkRecordChanged(const void* record, WORD pool);
RecordHandle HandleOfParagraphRecord(const void* record);
// Drops the least recently used unlocked page of the pool while more than
// its fewest pages are resident; 1 when one went.
BOOL DropPoolPage(WORD pool);

inline ParagraphRecord* LockParagraph(RecordHandle h) {
  return static_cast<ParagraphRecord*>(LockItem(h, kParagraphPool));
}
inline void UnlockParagraph(RecordHandle h, bool changed) {
  UnlockItem(h, kParagraphPool | (changed ? kRecordChanged : 0));
}
inline LineRecord* LockLine(RecordHandle h) {
  return static_cast<LineRecord*>(LockItem(h, kLinePool));
}
inline void UnlockLine(RecordHandle h, bool changed) {
  UnlockItem(h, kLinePool | (changed ? kRecordChanged : 0));
}

// The local-heap allocators of the whole program: a fixed block, or the
// block grown or moved; both give pool pages back before they give up.
HLOCAL NearAlloc(WORD bytes);
HLOCAL NearRealloc(HLOCAL block, WORD bytes);
