// What the global and the local heap share: the block record, its lock
// count, in-place resizing and the lookup of a block by an address inside
// it. A private local heap also lives and dies with the global block it
// was made over.
#pragma once

#include <cstddef>
#include <map>

#include "platform/handles.h"
#include "platform/types.h"

struct HeapBlock {
  std::byte* data = nullptr;  // nullptr: discarded, or moveable of size 0
  DWORD size = 0;             // exact size asked for
  DWORD capacity = 0;         // what data holds
  WORD flags = 0;
  WORD locks = 0;
};

// NULL when the block has no memory; the count stops at 255.
void* LockBlock(HeapBlock& b);
// TRUE while the block is still locked afterwards.
BOOL UnlockBlock(HeapBlock& b);
// Changes the size within the block's room, zero-filling what grows;
// false when bytes do not fit there.
bool ResizeInPlace(HeapBlock& b, DWORD bytes);

// The handle of each block's memory by its start address.
class BlockAddresses {
 public:
  explicit BlockAddresses(HandleKind kind) : kind_(kind) {}
  void Add(const HeapBlock& b, HANDLE h);
  void Remove(const HeapBlock& b);
  // The block whose memory holds p, 0 when none.
  HANDLE Find(const void* p) const;

 private:
  HandleKind kind_;
  std::map<const std::byte*, HANDLE> byStart_;
};

// Frees the private heap over segment and every block in it, if any.
void LocalHeapDropSegment(HGLOBAL segment);
