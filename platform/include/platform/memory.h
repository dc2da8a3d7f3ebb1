// The global and local heaps. Blocks are named by 16-bit handles of the
// per-process handle table; a freed or wrong-kind handle is refused (0,
// NULL or FALSE as each call documents), never followed.
#pragma once

#include <cstring>

#include "platform/types.h"

// Allocation flags (GlobalAlloc, GlobalReAlloc).
constexpr WORD GMEM_FIXED = 0x0000;
constexpr WORD GMEM_MOVEABLE = 0x0002;
constexpr WORD GMEM_NOCOMPACT = 0x0010;
constexpr WORD GMEM_NODISCARD = 0x0020;
constexpr WORD GMEM_ZEROINIT = 0x0040;
constexpr WORD GMEM_MODIFY = 0x0080;
constexpr WORD GMEM_DISCARDABLE = 0x0100;
constexpr WORD GMEM_NOT_BANKED = 0x1000;
constexpr WORD GMEM_SHARE = 0x2000;
constexpr WORD GMEM_DDESHARE = 0x2000;
constexpr WORD GMEM_NOTIFY = 0x4000;
constexpr WORD GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr WORD GPTR = GMEM_FIXED | GMEM_ZEROINIT;
// GlobalFlags results: the lock count in the low byte, then these.
constexpr WORD GMEM_LOCKCOUNT = 0x00FF;
constexpr WORD GMEM_DISCARDED = 0x4000;

// ---- Global heap ------------------------------------------------------
// Every block's memory is zero-filled when it is made and where it grows,
// whatever the flags. Sizes are exact: GlobalSize gives the size last asked
// for. A moveable block of size 0 has no memory ("never filled"): its
// GlobalSize is 0, its flags say GMEM_DISCARDED and GlobalLock fails.
HGLOBAL GlobalAlloc(WORD flags, DWORD bytes);
// Grows or shrinks the block; the handle stays the same (returned on
// success, 0 on failure, when the block is left as it was). A locked or a
// fixed block stays where it is: it fails unless the change fits in place
// or flags hold GMEM_MOVEABLE. Size 0 on a moveable block discards it
// (refused while locked). GMEM_MODIFY changes only GMEM_DISCARDABLE and
// GMEM_MOVEABLE; a fixed block cannot become discardable (0).
HGLOBAL GlobalReAlloc(HGLOBAL h, DWORD bytes, WORD flags);
// Discards an unlocked moveable block: its memory goes, the handle stays.
HGLOBAL GlobalDiscard(HGLOBAL h);
// NULL for a discarded or size-0 block and for a bad handle.
void* GlobalLock(HGLOBAL h);
// TRUE while the block is still locked afterwards.
BOOL GlobalUnlock(HGLOBAL h);
// 0 on success, h when it is not a live global block. A private local heap
// made over the block (LocalInit) goes with it.
HGLOBAL GlobalFree(HGLOBAL h);
DWORD GlobalSize(HGLOBAL h);
WORD GlobalFlags(HGLOBAL h);
// The block that holds p (anywhere inside it), 0 when none.
HGLOBAL GlobalHandle(const void* p);
// Discards unlocked discardable blocks, least recently used first, until
// minFree bytes are free (0xFFFFFFFF: all of them); returns the largest
// free block, i.e. what the budget has left.
DWORD GlobalCompact(DWORD minFree);
// Free global memory in bytes (flags, such as GMEM_NOT_BANKED, change
// nothing: there is one kind of memory).
DWORD GetFreeSpace(WORD flags);
// A wired block is a locked block.
void* GlobalWire(HGLOBAL h);
BOOL GlobalUnWire(HGLOBAL h);
// Moves a block to the young or old end of the discard order.
HGLOBAL GlobalLRUNewest(HGLOBAL h);
HGLOBAL GlobalLRUOldest(HGLOBAL h);

// Residency hints of a segmented machine: nothing to do on this one.
inline HANDLE LockData(int) { return 1; }
inline HANDLE UnlockData(int) { return 1; }
inline HANDLE GetCodeHandle(const void*) { return 1; }

// Huge pointers are plain pointers here; pieces that stay inside 64 KB
// segments are the callers' business, the copy itself is a loop.
inline void hmemcpy(void* dst, const void* src, long bytes) {
  if (bytes > 0) std::memmove(dst, src, std::size_t(bytes));
}

// The global memory budget in bytes: VELMORA_GLOBAL_MEMORY (bytes, or with
// a K or M suffix), default 16 MB. Tests set it to reach "out of memory".
// Returns the previous budget. A budget below what is in use only makes the
// next allocations fail.
DWORD GlobalSetBudget(DWORD bytes);
DWORD GlobalBudget();
// Bytes of the budget in use (each block costs its size rounded up to 16).
DWORD GlobalUsed();

// ---- Local heaps ------------------------------------------------------
constexpr WORD LMEM_FIXED = 0x0000;
constexpr WORD LMEM_MOVEABLE = 0x0002;
constexpr WORD LMEM_NOCOMPACT = 0x0010;
constexpr WORD LMEM_NODISCARD = 0x0020;
constexpr WORD LMEM_ZEROINIT = 0x0040;
constexpr WORD LMEM_MODIFY = 0x0080;
constexpr WORD LMEM_DISCARDABLE = 0x0F00;
constexpr WORD LMEM_LOCKCOUNT = 0x00FF;
constexpr WORD LMEM_DISCARDED = 0x4000;
constexpr WORD LHND = LMEM_MOVEABLE | LMEM_ZEROINIT;
constexpr WORD LPTR = LMEM_FIXED | LMEM_ZEROINIT;

// The program's own data segment: its heap may use this many bytes
// (VELMORA_LOCAL_CEILING, default 0xFC00).
constexpr DWORD kDataSegmentCeiling = 0xFC00;
// A private heap grows with its segment up to one segment.
constexpr DWORD kSegmentBytes = 0x10000;

// A local block is named by a 16-bit handle (kind LocalMemory): it is what
// records and paragraph text store where the system keeps a near pointer.
// 0 is "none". Blocks are zero-filled like global ones; sizes are exact.
// Fixed and moveable blocks never move except in LocalReAlloc, under the
// same rule as GlobalReAlloc.
HLOCAL LocalAlloc(WORD flags, WORD bytes);
HLOCAL LocalReAlloc(HLOCAL h, WORD bytes, WORD flags);
// 0 on success, h when it is not a live local block.
HLOCAL LocalFree(HLOCAL h);
void* LocalLock(HLOCAL h);
BOOL LocalUnlock(HLOCAL h);
WORD LocalSize(HLOCAL h);
WORD LocalFlags(HLOCAL h);
HLOCAL LocalHandle(const void* p);
// Largest block the current heap can still give.
WORD LocalCompact(WORD minFree);

// The memory behind a local handle, without counting a lock: the stored
// "near pointer" made real. nullptr for 0 and for anything that is not a
// live local block.
void* NearPtr(HLOCAL h);
template <class T>
T* NearPtrAs(HLOCAL h) {
  return static_cast<T*>(NearPtr(h));
}

// Can the program's data segment still grow by bytes and stay below its
// ceiling? (Out of memory for the heap, or out of memory altogether.)
BOOL DataSegmentCanGrow(DWORD bytes);
// Sets the ceiling of the program's own heap; returns the previous one.
DWORD LocalSetCeiling(DWORD bytes);
// Bytes of the current heap in use: each block costs its size rounded up
// to 4 and 4 bytes of arena header, like a real segment.
DWORD LocalUsed();

// Makes a private local heap over a global block, which it outgrows up to
// one segment. segment 0 names the program's own data segment, which
// always has its heap (TRUE). FALSE for a bad handle or an empty range.
BOOL LocalInit(HGLOBAL segment, WORD start, WORD end);
// Makes the heap of segment current for LocalAlloc, LocalCompact and
// LocalUsed (0: the program's own), as switching the data segment did.
// FALSE, and nothing changes, when the segment has no heap. Blocks of any
// heap can be locked, sized and freed whatever heap is current.
BOOL LocalSelectHeap(HGLOBAL segment, HGLOBAL* previous);

// Switches to a private heap for a scope.
class LocalHeapScope {
 public:
  explicit LocalHeapScope(HGLOBAL segment) { ok_ = LocalSelectHeap(segment, &previous_); }
  ~LocalHeapScope() {
    if (ok_) LocalSelectHeap(previous_, nullptr);
  }
  LocalHeapScope(const LocalHeapScope&) = delete;
  LocalHeapScope& operator=(const LocalHeapScope&) = delete;
  bool ok() const { return ok_; }

 private:
  HGLOBAL previous_ = 0;
  BOOL ok_ = FALSE;
};
