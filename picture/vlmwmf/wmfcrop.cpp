// In-place crop editing of a metafile picture.
#include "wmfcrop.h"

#include "picshared.h"
#include "wmfblock.h"

namespace {
HINSTANCE g_instance = 0;
}

void WmfCropSetInstance(HINSTANCE instance) { g_instance = instance; }

WORD WmfOpen(HGLOBAL data, HWND, HWND, FrameInfo) {
  pic::LockedBlock<WmfBlock> b(data);
  if (!b) return kPicNoMemory;
  if (!b->active || b->open) return kPicWrongState;
  b->open = 1;
  return kPicOk;
}

DWORD WmfMessage(HGLOBAL data, PictureMessageBlock, FrameInfo) {
  pic::LockedBlock<WmfBlock> b(data);
  if (!b) return kPicNoMemory;
  return 0;
}

WORD WmfClose(HGLOBAL data, HWND, HWND, FrameInfo) {
  pic::LockedBlock<WmfBlock> b(data);
  if (!b) return kPicNoMemory;
  if (!b->open) return kPicWrongState;
  b->open = 0;
  return kPicOk;
}
