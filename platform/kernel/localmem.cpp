// The local heap: blocks of the program's data segment up to its ceiling,
// and private local heaps made over global blocks.
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "kernel/heap_internal.h"
#include "platform/handles.h"
#include "platform/memory.h"

namespace {

// Holds only accounts, not memory: the blocks themselves come from calloc, and used is the sum of
// the charges for those that have data. Whatever allocates or frees a block's data must move used
// by the same amount, or the ceiling drifts.
struct LocalHeap {
  HGLOBAL segment = 0;  // 0: the program's own data segment
  DWORD ceiling = 0;
  DWORD used = 0;
};

// The heap pointer names the account that was charged at allocation, so a block can be resized or
// freed correctly while another heap is selected.
struct LocalBlock : HeapBlock {
  LocalHeap* heap = nullptr;
};

constexpr DWORD kArenaHeader = 4;

// Base 0 lets the value be decimal, octal or 0x hexadecimal. Trailing characters, zero, or a value
// above kSegmentBytes give the default ceiling instead.
DWORD CeilingFromEnvironment() {
  const char* text = std::getenv("VELMORA_LOCAL_CEILING");
  if (!text || !*text) return kDataSegmentCeiling;
  char* end = nullptr;
  unsigned long v = std::strtoul(text, &end, 0);
  if (*end != '\0' || v == 0 || v > kSegmentBytes) return kDataSegmentCeiling;
  return DWORD(v);
}

// The static is built on first use, so the environment is read once; later changes of the ceiling
// go through LocalSetCeiling.
LocalHeap& OwnHeap() {
  static LocalHeap heap{0, CeilingFromEnvironment(), 0};
  return heap;
}

// Private heaps by the segment they were made over.
std::map<HGLOBAL, std::unique_ptr<LocalHeap>> g_private;
// Null means the program's own heap. Otherwise it points into a record owned by g_private and must
// be cleared before that record is erased.
LocalHeap* g_current = nullptr;
BlockAddresses g_addresses(HandleKind::LocalMemory);

LocalHeap& Current() { return g_current ? *g_current : OwnHeap(); }

// Blocks are kept in the handle table as HeapBlock pointers.
LocalBlock* Block(HLOCAL h) { return static_cast<LocalBlock*>(HandleObject<HeapBlock>(h, HandleKind::LocalMemory)); }

// Rounds up to a multiple of 4, with 4 as the least: 0 gives 4, 5 gives 8. With the header added,
// a 10-byte request has capacity 12 and costs 16.
DWORD CapacityFor(DWORD n) { return n == 0 ? 4 : (n + 3) & ~DWORD(3); }
DWORD Cost(DWORD capacity) { return capacity + kArenaHeader; }

bool Fits(const LocalHeap& heap, DWORD cost) { return heap.used + cost <= heap.ceiling; }

std::byte* Take(LocalHeap& heap, DWORD capacity) {
  if (!Fits(heap, Cost(capacity))) return nullptr;
  auto* p = static_cast<std::byte*>(std::calloc(capacity, 1));
  if (p) heap.used += Cost(capacity);
  return p;
}

// Frees the bytes but keeps the record and its handle, which is how a block is discarded. The
// address is removed while data still holds it, and the refund is worked out before capacity is
// cleared.
void Release(LocalBlock* b) {
  if (!b->data) return;
  g_addresses.Remove(*b);
  std::free(b->data);
  b->data = nullptr;
  b->heap->used -= Cost(b->capacity);
  b->capacity = 0;
}

void FreeBlock(HLOCAL h, LocalBlock* b) {
  Release(b);
  HandleFree(h, HandleKind::LocalMemory);
  delete b;
}

}  // namespace

HLOCAL LocalAlloc(WORD flags, WORD bytes) {
  LocalHeap& heap = Current();
  auto* b = new LocalBlock;
  b->flags = flags & (LMEM_MOVEABLE | LMEM_DISCARDABLE);
  b->heap = &heap;
  // A moveable block of 0 bytes gets a handle but no data and costs nothing; LocalFlags reports it
  // as discarded. A fixed one of 0 bytes still gets 4 bytes of room.
  if (bytes > 0 || !(flags & LMEM_MOVEABLE)) {
    DWORD capacity = CapacityFor(bytes);
    b->data = Take(heap, capacity);
    if (!b->data) {
      delete b;
      return 0;
    }
    b->capacity = capacity;
    b->size = bytes;
  }
  HLOCAL h = HandleAlloc(HandleKind::LocalMemory, static_cast<HeapBlock*>(b));
  if (!h) {
    Release(b);
    delete b;
    return 0;
  }
  g_addresses.Add(*b, h);
  return h;
}

HLOCAL LocalReAlloc(HLOCAL h, WORD bytes, WORD flags) {
  LocalBlock* b = Block(h);
  if (!b) return 0;
  // Changes flags only, and bytes is ignored: moveable can be set but not taken away, while
  // discardable is replaced by what the caller passes.
  if (flags & LMEM_MODIFY) {
    if (flags & LMEM_MOVEABLE) b->flags |= LMEM_MOVEABLE;
    b->flags = (b->flags & ~LMEM_DISCARDABLE) | (flags & LMEM_DISCARDABLE);
    return h;
  }
  if (bytes == 0 && (b->flags & LMEM_MOVEABLE)) {
    if (b->locks) return 0;
    Release(b);
    b->size = 0;
    return h;
  }
  if (ResizeInPlace(*b, bytes)) return h;
  // Growth past the block's room means a new place. A fixed block moves only
  // when the caller allows it, a locked one likewise: their pointers are held.
  bool pinned = b->locks || !(b->flags & LMEM_MOVEABLE);
  if (b->data && pinned && !(flags & LMEM_MOVEABLE)) return 0;
  DWORD capacity = CapacityFor(bytes);
  LocalHeap& heap = *b->heap;
  DWORD oldCost = b->data ? Cost(b->capacity) : 0;
  // The old block's charge is left out because it is about to be released. With used at 100,
  // growing a block from 16 to 40 bytes needs 100 - 20 + 44 = 124 under the ceiling.
  if (heap.used - oldCost + Cost(capacity) > heap.ceiling) return 0;
  auto* fresh = static_cast<std::byte*>(std::calloc(capacity, 1));
  if (!fresh) return 0;
  // The copy must come before Release, which frees the old bytes. Every failure return lies above,
  // so a refused resize leaves the block as it was.
  if (b->data) std::memcpy(fresh, b->data, b->size);
  Release(b);
  b->data = fresh;
  b->capacity = capacity;
  b->size = bytes;
  heap.used += Cost(capacity);
  g_addresses.Add(*b, h);
  return h;
}

HLOCAL LocalFree(HLOCAL h) {
  LocalBlock* b = Block(h);
  if (!b) return h;
  FreeBlock(h, b);
  return 0;
}

void* LocalLock(HLOCAL h) {
  LocalBlock* b = Block(h);
  return b ? LockBlock(*b) : nullptr;
}

BOOL LocalUnlock(HLOCAL h) {
  LocalBlock* b = Block(h);
  return b ? UnlockBlock(*b) : FALSE;
}

WORD LocalSize(HLOCAL h) {
  LocalBlock* b = Block(h);
  return b ? WORD(b->size) : 0;
}

WORD LocalFlags(HLOCAL h) {
  LocalBlock* b = Block(h);
  if (!b) return 0;
  WORD f = WORD(b->locks & LMEM_LOCKCOUNT) | (b->flags & LMEM_DISCARDABLE);
  if (!b->data) f |= LMEM_DISCARDED;
  return f;
}

HLOCAL LocalHandle(const void* p) { return g_addresses.Find(p); }

// Moves nothing; it reports the largest block the account has room for, less one header. With a
// ceiling of 100 and 60 used the answer is 36. The comparison comes first because the unsigned
// subtraction would otherwise wrap.
WORD LocalCompact(WORD) {
  const LocalHeap& heap = Current();
  DWORD room = heap.used + kArenaHeader >= heap.ceiling ? 0 : heap.ceiling - heap.used - kArenaHeader;
  return WORD(room > 0xFFFF ? 0xFFFF : room);
}

void* NearPtr(HLOCAL h) {
  LocalBlock* b = Block(h);
  return b ? b->data : nullptr;
}

BOOL DataSegmentCanGrow(DWORD bytes) {
  const LocalHeap& heap = OwnHeap();
  return heap.used + bytes < heap.ceiling;
}

// A ceiling below what is already used is accepted: existing blocks stay, and new ones fail until
// enough is freed.
DWORD LocalSetCeiling(DWORD bytes) {
  LocalHeap& heap = OwnHeap();
  DWORD old = heap.ceiling;
  heap.ceiling = bytes > kSegmentBytes ? kSegmentBytes : bytes;
  return old;
}

DWORD LocalUsed() { return Current().used; }

BOOL LocalInit(HGLOBAL segment, WORD start, WORD end) {
  if (segment == 0) return TRUE;
  if (HandleKindOf(segment) != HandleKind::GlobalMemory || end <= start) return FALSE;
  // A second call for the same segment keeps the existing heap and its blocks. The new heap is not
  // selected here; that takes LocalSelectHeap.
  if (g_private.count(segment)) return TRUE;
  auto heap = std::make_unique<LocalHeap>();
  heap->segment = segment;
  heap->ceiling = kSegmentBytes;
  g_private[segment] = std::move(heap);
  return TRUE;
}

BOOL LocalSelectHeap(HGLOBAL segment, HGLOBAL* previous) {
  LocalHeap* next = nullptr;
  if (segment != 0) {
    auto it = g_private.find(segment);
    if (it == g_private.end()) return FALSE;
    next = it->second.get();
  }
  // Read before the switch, and 0 for the program's own heap, so passing the value back restores
  // the earlier choice. On failure previous is not written.
  if (previous) *previous = Current().segment;
  g_current = next;
  return TRUE;
}

void LocalHeapDropSegment(HGLOBAL segment) {
  auto it = g_private.find(segment);
  if (it == g_private.end()) return;
  LocalHeap* heap = it->second.get();
  // A heap keeps no list of its blocks, so the whole handle range is searched. They must go before
  // the heap record is erased, since Release writes to the heap's account.
  for (HANDLE h = kFirstHandle;; ++h) {
    if (LocalBlock* b = Block(h); b && b->heap == heap) FreeBlock(h, b);
    if (h == kLastHandle) break;
  }
  if (g_current == heap) g_current = nullptr;
  g_private.erase(it);
}
