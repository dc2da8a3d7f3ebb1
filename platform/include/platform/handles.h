// The per-process handle table. Every handle the platform gives out is a
// 16-bit value naming a slot of this table together with the kind of object
// it holds, so that a stale or wrong-kind handle is refused instead of
// followed.
#pragma once

#include <array>
#include <cstddef>

#include "platform/types.h"

enum class HandleKind : BYTE {
  None = 0,
  GlobalMemory,
  LocalMemory,
  Module,
  Instance,
  Resource,
  Window,
  DeviceContext,
  Pen,
  Brush,
  Font,
  Bitmap,
  Region,
  Palette,
  MetaFile,
  MetaFileDC,
  Menu,
  Accelerators,
  Icon,
  Cursor,
  Task,
  Hook,
  Other,
};

// The first value given out: values below it are the error results that
// callers of LoadLibrary and WinExec test for.
constexpr HANDLE kFirstHandle = 0x0020;
// 0xFFFF is never given out: the system uses -1 for "none".
constexpr HANDLE kLastHandle = 0xFFFE;

// Takes a free slot for obj; 0 when the table is full. Slots are given out
// round-robin so that a freed value is not reused at once.
HANDLE HandleAlloc(HandleKind kind, void* obj);
// The table's slots, read by the lookup below (every lock of a memory
// block goes through it); only the functions above change them.
struct HandleSlot {
  void* obj = nullptr;
  HandleKind kind = HandleKind::None;
};
extern std::array<HandleSlot, std::size_t(kLastHandle) + 1> g_handleSlots;

// Whether h names a slot of the table at all.
inline bool HandleInRange(HANDLE h) { return h >= kFirstHandle && h <= kLastHandle; }

// The object behind h when it is live and of the given kind, else nullptr.
inline void* HandleGet(HANDLE h, HandleKind kind) {
  if (!HandleInRange(h)) return nullptr;
  const HandleSlot& s = g_handleSlots[h];
  return s.kind == kind ? s.obj : nullptr;
}
// The kind of a live handle, None otherwise.
HandleKind HandleKindOf(HANDLE h);
// Frees the slot when it is live and of the given kind; false otherwise.
bool HandleFree(HANDLE h, HandleKind kind);
// Replaces the object behind a live handle (a block that moved).
bool HandleSet(HANDLE h, HandleKind kind, void* obj);
// Number of live handles of one kind (None: all kinds).
int HandleCount(HandleKind kind);

template <class T>
T* HandleObject(HANDLE h, HandleKind kind) {
  return static_cast<T*>(HandleGet(h, kind));
}
