// In-place crop editing of a bitmap picture.
#include "paintcrop.h"

#include "paintblock.h"

WORD PaintOpen(HGLOBAL data, HWND, HWND, FrameInfo info) {
  pic::LockedBlock<PaintBlock> b(data);
  if (!b) return kPicNoMemory;
  if (!b->active || b->open) return kPicWrongState;
  b->open = 1;
  ApplyRotation(*b, info.rotation);
  return kPicOk;
}

DWORD PaintMessage(HGLOBAL data, PictureMessageBlock, FrameInfo) {
  pic::LockedBlock<PaintBlock> b(data);
  if (!b) return kPicNoMemory;
  return 0;
}

WORD PaintClose(HGLOBAL data, HWND, HWND, FrameInfo) {
  pic::LockedBlock<PaintBlock> b(data);
  if (!b) return kPicNoMemory;
  if (!b->open) return kPicWrongState;
  b->open = 0;
  return kPicOk;
}
