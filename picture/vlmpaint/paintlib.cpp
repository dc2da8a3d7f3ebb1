// The bitmap library's entry points: activation from the data file's
// header, sizing in twips, painting, taking a clipboard bitmap into the
// stream, and termination.
#include <cstring>

#include "paintblock.h"

namespace {

// Holds the entry points that drive a picture's block through its life. PaintActivate sets the
// block up and, for a stream source, loads and checks the header; sizing, painting, duplicating
// and terminating then refuse a block that isn't active. PaintPaint copies origin and rotation
// into the block before drawing, since PaintPicture takes them from there. The block is locked
// only for the length of each call, so what must last between calls is kept in it, while the
// instance and host version are shared by all pictures.
HINSTANCE g_instance = 0;
WORD g_hostVersion = kHostVersion;

// The block's header changes only when the new one has passed the check, and the stream is closed
// on either outcome.
WORD ReadHeader(PaintBlock& b) {
  if (b.procs.open() == -1) return kPicCannotOpen;
  BitmapFileHeader h{};
  WORD result = kPicOk;
  WORD got = b.procs.read(&h, sizeof h);
  if (got != sizeof h) {
    result = kPicReadError;
  } else {
    // Seeking to the end yields the length, against which the size promised by the header is
    // checked.
    LONG length = b.procs.seek(0, 2);
    if (!HeaderIsSound(h, length)) result = kPicIncompatible;
  }
  b.procs.close();
  if (result == kPicOk) b.header = h;
  return result;
}

}  // namespace

HINSTANCE PaintInstance() { return g_instance; }
void PaintSetInstance(HINSTANCE instance) { g_instance = instance; }

WORD PaintInit(WORD hostVersion) {
  g_hostVersion = hostVersion;
  return kCapScaling | kCapRotation | kCapEditing;
}

WORD PaintActivate(HGLOBAL data, WORD source, const RazIoProcTable* procs) {
  bool wasEmpty = false, grew = false;
  if (!pic::PrepareBlock(data, sizeof(PaintBlock), &wasEmpty, &grew)) return kPicNoMemory;
  pic::LockedBlock<PaintBlock> b(data);
  if (!b) return kPicNoMemory;
  // A block that was empty becomes active at once, without a look at source or procs.
  if (wasEmpty) {
    b->active = 1;
    b->hostVersion = g_hostVersion;
    return kPicOk;
  }
  if (b->active) return kPicWrongState;
  // Zeroed without being freed: PaintTerminate releases both before it clears active.
  b->cached = 0;
  b->rotatedName = 0;
  b->rotation = 0;
  b->source = source;
  b->hostVersion = g_hostVersion;
  if (procs) b->procs = RazFileProcsOf(*procs);
  WORD result = kPicOk;
  if (source == kSourceStream) result = procs ? ReadHeader(*b) : WORD{kPicCannotOpen};
  else if (source != kSourceClipboard && source != kSourceRecord) result = kPicIncompatible;
  // Set only on success, so a failed activation can be tried again on the same block.
  if (result == kPicOk) b->active = 1;
  return result;
}

WORD PaintSize(HGLOBAL data, HDC, RECT* extent, DWORD* origin) {
  pic::LockedBlock<PaintBlock> b(data);
  if (!b) return kPicNoMemory;
  if (!b->active) return kPicWrongState;
  BitmapFileHeader& h = b->header;
  // A header without a stored size gets one from the screen's resolution, kept in the block for
  // later calls. At 96 dots an inch, 960 by 192 pixels become 14400 by -2880 twips.
  if (h.width && h.twipsWidth == 0 && h.twipsHeight == 0) {
    long long tw = static_cast<long long>(h.width) * 1440 / ScreenResolution(LOGPIXELSX);
    long long th = static_cast<long long>(h.height) * 1440 / ScreenResolution(LOGPIXELSY);
    h.twipsWidth = static_cast<std::int16_t>(tw > 32767 ? 32767 : tw);
    h.twipsHeight = static_cast<std::int16_t>(th > 32767 ? -32767 : -th);
  }
  int x = b->originX, y = b->originY;
  if (extent) *extent = RECT{x, y, x + h.twipsWidth, y + h.twipsHeight};
  if (origin) *origin = MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y));
  return kPicOk;
}

WORD PaintPaint(HGLOBAL data, HDC dcRef, HDC dcTarget, FrameInfo info) {
  pic::LockedBlock<PaintBlock> b(data);
  if (!b) return kPicNoMemory;
  if (!b->active) return kPicWrongState;
  // Must come before painting, so that a bitmap cached for another angle is not drawn.
  ApplyRotation(*b, info.rotation);
  b->originX = info.originX;
  b->originY = info.originY;
  if (b->header.width == 0) return kPicOk;  // a new, empty picture
  return PaintPicture(*b, dcRef, dcTarget, info, false);
}

// Only a picture taken from the clipboard and duplicated to a stream is written; other cases
// return kPicOk with nothing done. The stream is created here because StoreClipboardBitmap expects
// it ready for writing.
WORD PaintDuplicate(HGLOBAL data, WORD mode) {
  pic::LockedBlock<PaintBlock> b(data);
  if (!b) return kPicNoMemory;
  if (!b->active) return kPicWrongState;
  if (mode != kDuplicateToStream || b->source != kSourceClipboard) return kPicOk;
  if (b->procs.create() == -1) return kPicReadError;
  WORD result = StoreClipboardBitmap(*b);
  b->procs.close();
  return result;
}

// Frees the cached bitmap and the rotated file but leaves the header in the block. A second call
// returns kPicWrongState.
WORD PaintTerminate(HGLOBAL data) {
  pic::LockedBlock<PaintBlock> b(data);
  if (!b) return kPicNoMemory;
  if (!b->active) return kPicWrongState;
  DropCache(*b);
  DropRotatedCopy(*b);
  b->active = 0;
  return kPicOk;
}

WORD PaintExit() { return 0; }
