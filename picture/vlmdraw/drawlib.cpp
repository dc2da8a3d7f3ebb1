// The drawing library's entry points: the private store made at
// activation and freed at terminate, sizing with its margins, painting,
// and the stack of object blocks that calls made while another waits for
// the host's answer find their own block on.
#include <algorithm>
#include <cstring>

#include "drawmodel.h"
#include "picshared.h"
#include "platform/memory.h"

namespace {

// Each entry point that takes a data handle wraps it in a Call, which locks the block and makes it
// current until the function returns. Activation builds a store and fills it with an empty or a
// read drawing; size and paint work on that store until terminate frees it. The active flag guards
// the order: a second activation, or another of these calls before activation, gets
// kPicWrongState. Paint also leaves its origin in the block for size to report.
constexpr int kStackDepth = 16;

struct CallStack {
  DrawBlock* entries[kStackDepth];
  int depth = 0;
  DrawBlock* current = nullptr;
};
CallStack g_calls;

// The block of one call, locked and made current for its length; refused
// when the stack is full.
class Call {
 public:
  explicit Call(HGLOBAL data) : lock_(data) {
    if (!lock_ || g_calls.depth == kStackDepth) return;
    // Saves the caller's block, null for the outermost call, so the destructor can put it back
    // when a nested call ends.
    g_calls.entries[g_calls.depth++] = g_calls.current;
    g_calls.current = &*lock_;
    entered_ = true;
  }
  ~Call() {
    // Runs before lock_ is destroyed, so current never points at this call's block after its lock
    // is gone.
    if (entered_) g_calls.current = g_calls.entries[--g_calls.depth];
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;
  bool ok() const { return entered_; }
  DrawBlock* operator->() const { return g_calls.current; }

 private:
  pic::LockedBlock<DrawBlock> lock_;
  bool entered_ = false;
};

void InitBlock(DrawBlock& b) {
  b = DrawBlock{};
  b.version = 256;
  b.colour = 0xFFFFFF;
  b.setting = 20;
}

}  // namespace

WORD DrawInit(WORD hostVersion) {
  return hostVersion > 256 ? 0 : kCapReserved | kCapScaling | kCapDirectPrint;
}

WORD DrawActivate(HGLOBAL data, WORD, const RazIoProcTable* procs) {
  bool wasEmpty = false, grew = false;
  if (!pic::PrepareBlock(data, sizeof(DrawBlock), &wasEmpty, &grew)) return kPicNoMemory;
  Call b(data);
  if (!b.ok()) return kPicNoMemory;
  if (grew) InitBlock(*b.operator->());
  // Checked before StoreCreate, since a second activation would overwrite the handle of the live
  // store.
  if (b->active) return kPicWrongState;
  if (procs) b->procs = *procs;
  b->store = StoreCreate();
  if (!b->store) return kPicNoMemory;
  WORD result = kPicOk;
  if (wasEmpty) {
    b->newDrawing = 1;
    b->topList = ListCreate(b->store);
    if (!b->topList) result = kPicNoStore;
  } else {
    b->newDrawing = 0;
    result = procs ? ReadDrawing(RazFileProcsOf(*procs), b->store, &b->topList) : WORD{kPicCannotOpen};
  }
  if (result != kPicOk) {
    // Freeing the store takes the drawing with it, and active is still 0, so the handle can be
    // activated again.
    StoreFree(b->store);
    b->store = 0;
    b->topList = 0;
    return result;
  }
  b->cleared = 0;
  b->active = 1;
  return kPicOk;
}

WORD DrawSize(HGLOBAL data, HDC, RECT* extent, DWORD* origin) {
  Call b(data);
  if (!b.ok()) return kPicNoMemory;
  if (!b->active) return kPicWrongState;
  auto* top = reinterpret_cast<const DrawListHeader*>(RecordOf(b->topList));
  // Negative bounds count as 0 before the margin: right 1000 and bottom 500 give an extent of 1144
  // by 644, the bottom returned as -644.
  int right = top ? std::max<int>(top->right, 0) + 144 : 144;
  int bottom = top ? std::max<int>(top->bottom, 0) + 144 : 144;
  if (extent) *extent = RECT{0, 0, right, -bottom};
  if (origin)
    *origin = MAKELONG(static_cast<WORD>(b->originX), static_cast<WORD>(static_cast<std::int16_t>(-b->originYDown)));
  return kPicOk;
}

WORD DrawPaint(HGLOBAL data, HDC dcRef, HDC dcTarget, FrameInfo info) {
  Call b(data);
  if (!b.ok()) return kPicNoMemory;
  if (!b->active) return kPicWrongState;
  b->frameLeft = info.interiorLeft;
  // The block keeps y downward while the frame has it upward: an interiorTop of -150 is stored as
  // 150.
  b->frameTopDown = static_cast<std::int16_t>(-info.interiorTop);
  b->frameRight = info.interiorRight;
  b->frameBottomDown = static_cast<std::int16_t>(-info.interiorBottom);
  b->originX = info.originX;
  b->originYDown = static_cast<std::int16_t>(-info.originY);
  int saved = SaveDC(dcTarget);
  IntersectClipRect(dcTarget, info.interiorLeft, info.interiorTop, info.interiorRight, info.interiorBottom);
  PaintDrawing(*b.operator->(), dcRef, dcTarget, info);
  RestoreDC(dcTarget, saved);
  return kPicOk;
}

WORD DrawDuplicate(HGLOBAL data, WORD) {
  Call b(data);
  if (!b.ok()) return kPicNoMemory;
  return b->active ? kPicOk : kPicWrongState;
}

WORD DrawTerminate(HGLOBAL data) {
  Call b(data);
  if (!b.ok()) return kPicNoMemory;
  if (!b->active) return kPicWrongState;
  b->active = 0;
  StoreFree(b->store);
  b->store = 0;
  b->topList = 0;
  return kPicOk;
}

WORD DrawExit() { return 0; }
