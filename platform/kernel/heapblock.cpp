// What both heaps do to a block: lock counts, resizing within its capacity
// and finding the block an address points into.
#include <cstring>

#include "kernel/heap_internal.h"

void* LockBlock(HeapBlock& b) {
  if (!b.data) return nullptr;
  if (b.locks < 0xFF) ++b.locks;
  return b.data;
}

BOOL UnlockBlock(HeapBlock& b) {
  if (b.locks == 0) return FALSE;
  --b.locks;
  return b.locks != 0;
}

bool ResizeInPlace(HeapBlock& b, DWORD bytes) {
  if (!b.data || bytes > b.capacity) return false;
  if (bytes > b.size) std::memset(b.data + b.size, 0, bytes - b.size);
  b.size = bytes;
  return true;
}

void BlockAddresses::Add(const HeapBlock& b, HANDLE h) {
  if (b.data) byStart_[b.data] = h;
}

void BlockAddresses::Remove(const HeapBlock& b) {
  if (b.data) byStart_.erase(b.data);
}

HANDLE BlockAddresses::Find(const void* p) const {
  if (!p || byStart_.empty()) return 0;
  auto* q = static_cast<const std::byte*>(p);
  auto it = byStart_.upper_bound(q);
  if (it == byStart_.begin()) return 0;
  --it;
  auto* b = HandleObject<HeapBlock>(it->second, kind_);
  if (!b || q >= it->first + (b->size ? b->size : 1)) return 0;
  return it->second;
}
