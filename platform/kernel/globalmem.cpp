// The global heap: moveable, discardable and fixed blocks held to a memory
// budget, with the least recently used unlocked discardable blocks thrown
// away to make room.
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/heap_internal.h"
#include "platform/handles.h"
#include "platform/memory.h"

namespace {

// The budget is charged each block's capacity.
struct GlobalBlock : HeapBlock {
  unsigned long lastUse = 0;  // discard order: smallest goes first
};

constexpr DWORD kDefaultBudget = 16u * 1024 * 1024;
constexpr WORD kKeptFlags = GMEM_MOVEABLE | GMEM_DISCARDABLE | GMEM_DDESHARE | GMEM_NOT_BANKED;

DWORD g_budget = 0;
bool g_budgetRead = false;
DWORD g_used = 0;
unsigned long g_clock = 1;
BlockAddresses g_addresses(HandleKind::GlobalMemory);

DWORD ParseBytes(const char* text, DWORD fallback) {
  if (!text || !*text) return fallback;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text, &end, 10);
  if (end == text) return fallback;
  if (*end == 'K' || *end == 'k') v *= 1024, ++end;
  else if (*end == 'M' || *end == 'm') v *= 1024 * 1024, ++end;
  if (*end != '\0' || v > 0xFFFFFFFFull) return fallback;
  return DWORD(v);
}

DWORD& Budget() {
  if (!g_budgetRead) {
    g_budget = ParseBytes(std::getenv("VELMORA_GLOBAL_MEMORY"), kDefaultBudget);
    g_budgetRead = true;
  }
  return g_budget;
}

DWORD Free() { return g_used >= Budget() ? 0 : Budget() - g_used; }

// Budget cost of a block of n bytes; 0 when it does not fit 32 bits.
DWORD CapacityFor(DWORD n) {
  if (n > 0xFFFFFFF0u) return 0;
  return n == 0 ? 16 : (n + 15) & ~DWORD(15);
}

// Blocks are kept in the handle table as HeapBlock pointers.
GlobalBlock* Block(HGLOBAL h) {
  return static_cast<GlobalBlock*>(HandleObject<HeapBlock>(h, HandleKind::GlobalMemory));
}

void ReleaseMemory(GlobalBlock* b) {
  if (!b->data) return;
  g_addresses.Remove(*b);
  std::free(b->data);
  b->data = nullptr;
  g_used -= b->capacity;
  b->capacity = 0;
}

void DiscardBlock(GlobalBlock* b) {
  ReleaseMemory(b);
  b->size = 0;
}

bool Discardable(const GlobalBlock* b) {
  return b->data && b->locks == 0 && (b->flags & GMEM_DISCARDABLE) && (b->flags & GMEM_MOVEABLE);
}

// Discards the least recently used discardable blocks until need bytes are
// free; false when that is not enough.
bool MakeRoom(DWORD need) {
  while (Free() < need) {
    GlobalBlock* oldest = nullptr;
    for (HANDLE h = kFirstHandle;; ++h) {
      if (GlobalBlock* b = Block(h); b && Discardable(b) && (!oldest || b->lastUse < oldest->lastUse)) oldest = b;
      if (h == kLastHandle) break;
    }
    if (!oldest) return false;
    DiscardBlock(oldest);
  }
  return true;
}

// New zero-filled memory of capacity bytes, charged to the budget.
std::byte* TakeMemory(DWORD capacity) {
  if (!MakeRoom(capacity)) return nullptr;
  auto* p = static_cast<std::byte*>(std::calloc(capacity, 1));
  if (p) g_used += capacity;
  return p;
}

}  // namespace

DWORD GlobalSetBudget(DWORD bytes) {
  DWORD old = Budget();
  g_budget = bytes;
  return old;
}

DWORD GlobalBudget() { return Budget(); }
DWORD GlobalUsed() { return g_used; }

HGLOBAL GlobalAlloc(WORD flags, DWORD bytes) {
  auto* b = new GlobalBlock;
  b->flags = flags & kKeptFlags;
  b->lastUse = g_clock++;
  if (bytes > 0 || !(flags & GMEM_MOVEABLE)) {
    DWORD capacity = CapacityFor(bytes);
    b->data = capacity ? TakeMemory(capacity) : nullptr;
    if (!b->data) {
      delete b;
      return 0;
    }
    b->capacity = capacity;
    b->size = bytes;
  }
  HGLOBAL h = HandleAlloc(HandleKind::GlobalMemory, static_cast<HeapBlock*>(b));
  if (!h) {
    ReleaseMemory(b);
    delete b;
    return 0;
  }
  g_addresses.Add(*b, h);
  return h;
}

HGLOBAL GlobalReAlloc(HGLOBAL h, DWORD bytes, WORD flags) {
  GlobalBlock* b = Block(h);
  if (!b) return 0;
  if (flags & GMEM_MODIFY) {
    if (flags & GMEM_MOVEABLE) b->flags |= GMEM_MOVEABLE;
    // Only a moveable block can be discarded.
    if (!(b->flags & GMEM_MOVEABLE)) return (flags & GMEM_DISCARDABLE) ? 0 : h;
    b->flags = (b->flags & ~GMEM_DISCARDABLE) | (flags & GMEM_DISCARDABLE);
    return h;
  }
  if (bytes == 0 && (b->flags & GMEM_MOVEABLE)) {
    if (b->locks) return 0;
    DiscardBlock(b);
    return h;
  }
  if (ResizeInPlace(*b, bytes)) return h;
  DWORD capacity = CapacityFor(bytes);
  if (!capacity) return 0;
  // A locked block's pointer is held, and so is a fixed block's: they move
  // only when the caller allows it.
  bool pinned = b->locks || !(b->flags & GMEM_MOVEABLE);
  if (b->data && pinned && !(flags & GMEM_MOVEABLE)) return 0;
  // Only the growth is charged. The block itself is held while room is
  // made, so that it is not the one discarded; a failure leaves it as it was.
  DWORD extra = b->data ? capacity - b->capacity : capacity;
  ++b->locks;
  bool room = MakeRoom(extra);
  --b->locks;
  if (!room) return 0;
  auto* fresh = static_cast<std::byte*>(std::realloc(b->data, capacity));
  if (!fresh) return 0;
  g_addresses.Remove(*b);
  std::memset(fresh + b->size, 0, capacity - b->size);
  b->data = fresh;
  b->capacity = capacity;
  b->size = bytes;
  g_used += extra;
  g_addresses.Add(*b, h);
  return h;
}

HGLOBAL GlobalDiscard(HGLOBAL h) {
  GlobalBlock* b = Block(h);
  if (!b || !(b->flags & GMEM_MOVEABLE)) return 0;
  return GlobalReAlloc(h, 0, GMEM_MOVEABLE);
}

void* GlobalLock(HGLOBAL h) {
  GlobalBlock* b = Block(h);
  if (!b || !b->data) return nullptr;
  b->lastUse = g_clock++;
  return LockBlock(*b);
}

BOOL GlobalUnlock(HGLOBAL h) {
  GlobalBlock* b = Block(h);
  return b ? UnlockBlock(*b) : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL h) {
  GlobalBlock* b = Block(h);
  if (!b) return h;
  LocalHeapDropSegment(h);
  ReleaseMemory(b);
  HandleFree(h, HandleKind::GlobalMemory);
  delete b;
  return 0;
}

DWORD GlobalSize(HGLOBAL h) {
  GlobalBlock* b = Block(h);
  return b ? b->size : 0;
}

WORD GlobalFlags(HGLOBAL h) {
  GlobalBlock* b = Block(h);
  if (!b) return 0;
  WORD f = WORD(b->locks & GMEM_LOCKCOUNT) | (b->flags & (GMEM_DISCARDABLE | GMEM_DDESHARE));
  if (!b->data) f |= GMEM_DISCARDED;
  return f;
}

HGLOBAL GlobalHandle(const void* p) { return g_addresses.Find(p); }

DWORD GlobalCompact(DWORD minFree) {
  MakeRoom(minFree);
  return Free();
}

DWORD GetFreeSpace(WORD) { return Free(); }

void* GlobalWire(HGLOBAL h) { return GlobalLock(h); }
BOOL GlobalUnWire(HGLOBAL h) {
  GlobalBlock* b = Block(h);
  if (!b || b->locks == 0) return FALSE;
  GlobalUnlock(h);
  return TRUE;
}

HGLOBAL GlobalLRUNewest(HGLOBAL h) {
  GlobalBlock* b = Block(h);
  if (!b) return 0;
  b->lastUse = g_clock++;
  return h;
}

HGLOBAL GlobalLRUOldest(HGLOBAL h) {
  GlobalBlock* b = Block(h);
  if (!b) return 0;
  b->lastUse = 0;
  return h;
}
