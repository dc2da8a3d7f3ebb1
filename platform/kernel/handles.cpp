// The handle table: a fixed array of slots, each with its object and kind,
// handed out round the table so that a freed value is not reused at once.
#include "platform/handles.h"

std::array<HandleSlot, std::size_t(kLastHandle) + 1> g_handleSlots;

namespace {

HANDLE g_next = kFirstHandle;
int g_live = 0;

}  // namespace

HANDLE HandleAlloc(HandleKind kind, void* obj) {
  if (kind == HandleKind::None || g_live >= int(kLastHandle - kFirstHandle + 1)) return 0;
  HANDLE h = g_next;
  for (;;) {
    if (g_handleSlots[h].kind == HandleKind::None) break;
    h = (h == kLastHandle) ? kFirstHandle : HANDLE(h + 1);
  }
  g_handleSlots[h] = {obj, kind};
  ++g_live;
  g_next = (h == kLastHandle) ? kFirstHandle : HANDLE(h + 1);
  return h;
}

HandleKind HandleKindOf(HANDLE h) { return HandleInRange(h) ? g_handleSlots[h].kind : HandleKind::None; }

bool HandleFree(HANDLE h, HandleKind kind) {
  if (!HandleInRange(h) || kind == HandleKind::None || g_handleSlots[h].kind != kind) return false;
  g_handleSlots[h] = {};
  --g_live;
  return true;
}

bool HandleSet(HANDLE h, HandleKind kind, void* obj) {
  if (!HandleInRange(h) || g_handleSlots[h].kind != kind) return false;
  g_handleSlots[h].obj = obj;
  return true;
}

int HandleCount(HandleKind kind) {
  if (kind == HandleKind::None) return g_live;
  int n = 0;
  for (HANDLE h = kFirstHandle;; ++h) {
    if (g_handleSlots[h].kind == kind) ++n;
    if (h == kLastHandle) break;
  }
  return n;
}
