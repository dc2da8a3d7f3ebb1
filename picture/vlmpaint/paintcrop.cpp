// In-place crop editing of a bitmap picture: its crop image painted whole,
// the redraw during a drag, and copying the stored picture to the
// clipboard as a bitmap.
#include "paintcrop.h"

#include "cropsession.h"
#include "paintblock.h"
#include "platform/clipboard.h"

namespace {

// Lets a shared crop session edit a bitmap picture through the functions listed in kOps, each of
// which gets the PaintBlock as an untyped pointer. PaintOpen must come first, PaintMessage then
// passes events on, and PaintClose resets the session. MakeImage paints the picture once,
// uncropped, into a memory surface, and Redraw copies that surface during a drag or paints from
// the block when there is none. Copy goes the separate way of reading the stored picture into a
// new bitmap.
constexpr int kStrCopyFailed = 4, kStrNoClipboard = 7;

// One session serves the whole module, while the open flag is kept in each picture's block.
pic::CropSession g_session;

PaintBlock& Of(void* c) { return *static_cast<PaintBlock*>(c); }
std::int16_t* OriginX(void* c) { return &Of(c).originX; }
std::int16_t* OriginY(void* c) { return &Of(c).originY; }

bool PaintImage(PaintBlock& b, HDC viewDc, const FrameInfo& info, pic::CropImage& image) {
  if (!pic::MakeImageSurface(viewDc, info, image)) return false;
  // The picture's corner at the image's corner.
  DWORD vp = GetViewportOrg(viewDc);
  // Subtracting the key's corner moves view position key.left to column 0 of the image. The casts
  // keep a negative origin negative: 0xFFF6 is -10, not 65526.
  SetViewportOrg(image.dc, static_cast<std::int16_t>(LOWORD(vp)) - image.key.left,
                 static_cast<std::int16_t>(HIWORD(vp)) - image.key.top);
  // The frame is widened to the whole picture, so that the parts now cropped away are in the image
  // as well.
  FrameInfo whole = info;
  whole.interiorLeft = info.pictureLeft;
  whole.interiorTop = info.pictureTop;
  whole.interiorRight = info.pictureRight;
  whole.interiorBottom = info.pictureBottom;
  // PaintPicture adds the block's origin to the picture's place. It is zero during this call, so
  // that the image doesn't depend on how far the picture has been moved, and is put back whether
  // or not painting worked.
  std::int16_t ox = b.originX, oy = b.originY;
  b.originX = b.originY = 0;
  WORD painted = PaintPicture(b, image.dc, image.dc, whole, true);
  b.originX = ox;
  b.originY = oy;
  return painted == kPicOk;
}

bool MakeImage(void* c, HDC viewDc, const FrameInfo& info, pic::CropImage& image) {
  PaintBlock& b = Of(c);
  if (b.header.width == 0) return false;
  if (PaintImage(b, viewDc, info, image)) return true;
  // Once more with the cached bitmap's memory given back.
  pic::CropSession scratch;
  // CropDeleteImage takes a session, so the half-made image is handed over in a temporary one;
  // image is then blanked so that the second try starts without the old handles.
  scratch.image = image;
  pic::CropDeleteImage(scratch);
  image = pic::CropImage{};
  DropCache(b);
  return PaintImage(b, viewDc, info, image);
}

void Redraw(void* c, HDC dc, const FrameInfo& info, pic::CropSession& s) {
  PaintBlock& b = Of(c);
  pic::FillUncovered(dc, info, info.originX, info.originY, info.background);
  if (s.image.made) {
    // The position must be turned into device pixels while the caller's mapping is still set,
    // because the lines below switch the DC to plain pixels for the copy.
    POINT at{info.pictureLeft + info.originX, info.pictureTop + info.originY};
    LPtoDP(dc, &at, 1);
    int saved = SaveDC(dc);
    SetMapMode(dc, MM_TEXT);
    SetWindowOrg(dc, 0, 0);
    SetViewportOrg(dc, 0, 0);
    BitBlt(dc, at.x, at.y, s.image.key.right, s.image.key.bottom, s.image.dc, 0, 0,
           (info.scaling & kScaleInvert) ? NOTSRCCOPY : SRCCOPY);
    RestoreDC(dc, saved);
  } else if (b.header.width) {
    PaintPicture(b, dc, dc, info, false);
  }
}

bool Copy(void* c, HWND mainWindow, const FrameInfo&) {
  PaintBlock& b = Of(c);
  if (!OpenClipboard(mainWindow)) {
    pic::CropError(PaintInstance(), mainWindow, kStrNoClipboard);
    return false;
  }
  // This default also covers a refusal by SetClipboardData, since StoredPictureBitmap changes it
  // only when it fails itself.
  int message = kStrCopyFailed;
  HBITMAP bm = StoredPictureBitmap(b, &message);
  bool done = false;
  if (bm) {
    // Emptied only once a bitmap exists, so a failed read leaves the old clipboard contents in
    // place.
    EmptyClipboard();
    // After success the system owns the bitmap and it must not be deleted here; after failure it
    // is still ours to delete.
    done = SetClipboardData(CF_BITMAP, bm) != 0;
    if (!done) DeleteObject(bm);
  }
  CloseClipboard();
  if (!done) pic::CropError(PaintInstance(), mainWindow, message);
  return done;
}

void Rotate(void* c, const FrameInfo& info) { ApplyRotation(Of(c), info.rotation); }

const pic::CropOps kOps = {MakeImage, Redraw, Copy, nullptr, Rotate, OriginX, OriginY, true, 0};

}  // namespace

WORD PaintOpen(HGLOBAL data, HWND mainWindow, HWND viewWindow, FrameInfo info) {
  pic::LockedBlock<PaintBlock> b(data);
  if (!b) return kPicNoMemory;
  if (!b->active || b->open) return kPicWrongState;
  b->open = 1;
  pic::CropOpen(PaintInstance(), g_session, kOps, &*b, mainWindow, viewWindow, info);
  return kPicOk;
}

// A message for a picture that isn't active or open is dropped with 0; only a failed lock returns
// an error code.
DWORD PaintMessage(HGLOBAL data, PictureMessageBlock message, FrameInfo info) {
  pic::LockedBlock<PaintBlock> b(data);
  if (!b) return kPicNoMemory;
  if (!b->active || !b->open) return 0;
  pic::CropMessage(PaintInstance(), g_session, kOps, &*b, message, info);
  return 0;
}

// Tests only the open flag, so closing still works after PaintTerminate has cleared active.
WORD PaintClose(HGLOBAL data, HWND, HWND, FrameInfo) {
  pic::LockedBlock<PaintBlock> b(data);
  if (!b) return kPicNoMemory;
  if (!b->open) return kPicWrongState;
  b->open = 0;
  pic::CropReset(g_session);
  return kPicOk;
}
