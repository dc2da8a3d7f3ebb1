// The handle table: a fixed array of slots, each with its object and kind,
// handed out round the table so that a freed value is not reused at once.
#include "platform/handles.h"

#include <array>

namespace {

struct Slot {
  void* obj = nullptr;
  HandleKind kind = HandleKind::None;
};

constexpr std::size_t kSlots = std::size_t(kLastHandle) + 1;
std::array<Slot, kSlots> g_slots;
HANDLE g_next = kFirstHandle;
int g_live = 0;

bool InRange(HANDLE h) { return h >= kFirstHandle && h <= kLastHandle; }

}  // namespace

HANDLE HandleAlloc(HandleKind kind, void* obj) {
  if (kind == HandleKind::None || g_live >= int(kLastHandle - kFirstHandle + 1)) return 0;
  HANDLE h = g_next;
  for (;;) {
    if (g_slots[h].kind == HandleKind::None) break;
    h = (h == kLastHandle) ? kFirstHandle : HANDLE(h + 1);
  }
  g_slots[h] = {obj, kind};
  ++g_live;
  g_next = (h == kLastHandle) ? kFirstHandle : HANDLE(h + 1);
  return h;
}

void* HandleGet(HANDLE h, HandleKind kind) {
  if (!InRange(h) || g_slots[h].kind != kind) return nullptr;
  return g_slots[h].obj;
}

HandleKind HandleKindOf(HANDLE h) { return InRange(h) ? g_slots[h].kind : HandleKind::None; }

bool HandleFree(HANDLE h, HandleKind kind) {
  if (!InRange(h) || kind == HandleKind::None || g_slots[h].kind != kind) return false;
  g_slots[h] = {};
  --g_live;
  return true;
}

bool HandleSet(HANDLE h, HandleKind kind, void* obj) {
  if (!InRange(h) || g_slots[h].kind != kind) return false;
  g_slots[h].obj = obj;
  return true;
}

int HandleCount(HandleKind kind) {
  if (kind == HandleKind::None) return g_live;
  int n = 0;
  for (HANDLE h = kFirstHandle;; ++h) {
    if (g_slots[h].kind == kind) ++n;
    if (h == kLastHandle) break;
  }
  return n;
}
