// The drawing's private store and its object lists: records in a local
// heap of the drawing's own segment, linked by their local handles.
#include <algorithm>
#include <cstring>

#include "drawmodel.h"
#include "platform/memory.h"

namespace {
// Keeps a drawing's records in a local heap inside one global segment. StoreAlloc gives zeroed,
// moveable blocks there, ListCreate and ListAppend chain them by handle while adding up sizes and
// bounds, and ListFree takes a list apart. MinimumRecordSize and CountsFit tell whether a record
// is large enough for its kind. Freeing the segment ends its records too, so StoreFree needs no
// ListFree before it.
constexpr DWORD kStoreBytes = 2064;
constexpr WORD kHeapEnd = 2048;

// The first object replaces the bounds, because a new list's zeros would pull them to 0,0. Values
// past 16 bits stop at the limit: 32760 plus a pen of 20 gives 32767.
void Widen(DrawListHeader& h, bool first, int left, int top, int right, int bottom) {
  auto clamp16 = [](int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); };
  if (first) {
    h.left = clamp16(left), h.top = clamp16(top), h.right = clamp16(right), h.bottom = clamp16(bottom);
    return;
  }
  h.left = clamp16(std::min<int>(h.left, left));
  h.top = clamp16(std::min<int>(h.top, top));
  h.right = clamp16(std::max<int>(h.right, right));
  h.bottom = clamp16(std::max<int>(h.bottom, bottom));
}
}  // namespace

// ReadObject refuses a record smaller than this, so a kind's fixed fields lie inside the record.
WORD MinimumRecordSize(BYTE kind) {
  switch (kind) {
    case kKindLine:
    case kKindPerpLine: return 31;
    case kKindPolyline: return 25;
    case kKindPolygon: return 42;
    case kKindRect:
    case kKindSquare:
    case kKindOval:
    case kKindCircle: return 48;
    case kKindRndRect:
    case kKindRndSquare: return 52;
    case kKindArc: return 38;
    case kKindText: return 72;
    case kKindGroup: return 18;
    case kKindChart: return 42;
    case kKindMetafile:
    case kKindMetafileImage: return 24;
    default: return 17;
  }
}

BYTE PenWidthOf(const BYTE* r) {
  switch (r[0]) {
    case kKindLine:
    case kKindPerpLine: return r[field::kLinePenWidth];
    case kKindPolyline: return r[field::kPolyPenWidth];
    case kKindPolygon: return r[field::kGonWidth];
    case kKindRect:
    case kKindSquare:
    case kKindRndRect:
    case kKindRndSquare:
    case kKindOval:
    case kKindCircle: return r[field::kBoxWidth];
    case kKindArc: return r[field::kArcPenWidth];
    default: return 0;
  }
}

// Computed in 64 bits, since the product of two words and 5 can pass 32. A chart of 2 by 3 with 1
// title needs 30 + 80 + 100 = 210 bytes from kChartData on.
bool CountsFit(const BYTE* r) {
  const std::uint64_t size = Get<WORD>(r, 2);
  switch (r[0]) {
    case kKindPolyline: return field::kPolyPoints + 4ull * Get<WORD>(r, field::kPolyCount) <= size;
    case kKindPolygon: return field::kGonPoints + 4ull * Get<WORD>(r, field::kGonCount) <= size;
    case kKindChart: {
      std::uint64_t first = Get<WORD>(r, field::kChartFirst), second = Get<WORD>(r, field::kChartSecond);
      std::uint64_t titles = Get<WORD>(r, field::kChartTitles);
      return field::kChartData + first * second * 5 + titles * 80 + (first + second) * 20 <= size;
    }
    default: return true;
  }
}

HGLOBAL StoreCreate() {
  HGLOBAL seg = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kStoreBytes);
  if (!seg) return 0;
  if (!LocalInit(seg, 0, kHeapEnd)) {
    GlobalFree(seg);
    return 0;
  }
  return seg;
}

void StoreFree(HGLOBAL store) {
  if (store) GlobalFree(store);
}

HLOCAL StoreAlloc(HGLOBAL store, WORD bytes) {
  LocalHeapScope scope(store);
  if (!scope.ok()) return 0;
  return LocalAlloc(LHND, bytes);
}

void StoreRelease(HGLOBAL store, HLOCAL h) {
  LocalHeapScope scope(store);
  if (h) LocalFree(h);
}

HLOCAL ListCreate(HGLOBAL store) {
  HLOCAL h = StoreAlloc(store, sizeof(DrawListHeader));
  if (!h) return 0;
  auto* l = reinterpret_cast<DrawListHeader*>(RecordOf(h));
  l->magic[0] = 'H';
  l->magic[1] = 'V';
  l->version = kDrawVersion;
  l->totalSize = sizeof(DrawListHeader);
  return h;
}

// The object must be complete, a group's nested list included, because its size and bounds are
// added here once and later changes are not followed.
void ListAppend(HLOCAL list, HLOCAL object) {
  auto* l = reinterpret_cast<DrawListHeader*>(RecordOf(list));
  BYTE* r = RecordOf(object);
  auto* head = reinterpret_cast<DrawObjectHead*>(r);
  head->prev = l->last;
  head->next = 0;
  const bool first = l->count == 0;
  if (l->last) reinterpret_cast<DrawObjectHead*>(RecordOf(l->last))->next = object;
  l->last = object;
  if (!l->first) l->first = object;
  ++l->count;
  l->totalSize = static_cast<WORD>(l->totalSize + head->size);
  int pen = PenWidthOf(r);
  // The pen widens the right and bottom sides: 300 with a pen of 20 gives 320.
  Widen(*l, first, head->left, head->top, head->right + pen, head->bottom + pen);
  if (head->kind == kKindGroup) {
    auto* nested = reinterpret_cast<DrawListHeader*>(RecordOf(Get<WORD>(r, field::kGroupList)));
    if (nested) {
      l->totalSize = static_cast<WORD>(l->totalSize + nested->totalSize);
      // An empty nested list is left out, as its zero bounds would stretch the parent's to 0,0.
      if (nested->count) Widen(*l, false, nested->left, nested->top, nested->right, nested->bottom);
    }
  }
  head->flags |= kFlagLinked;
}

void ListFree(HGLOBAL store, HLOCAL list, int depth) {
  auto* l = reinterpret_cast<DrawListHeader*>(RecordOf(list));
  if (!l) return;
  HLOCAL h = l->last;
  while (h) {
    BYTE* r = RecordOf(h);
    if (!r) break;
    // The link is read before the release, after which the record is gone.
    HLOCAL prev = reinterpret_cast<DrawObjectHead*>(r)->prev;
    if (r[0] == kKindGroup && depth < kMaxGroupDepth) ListFree(store, Get<WORD>(r, field::kGroupList), depth + 1);
    StoreRelease(store, h);
    h = prev;
  }
  StoreRelease(store, list);
}
