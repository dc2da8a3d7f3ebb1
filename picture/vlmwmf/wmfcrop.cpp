// In-place crop editing of a metafile picture: its crop image, the
// placeholder shown without one, and copying it to the clipboard as a
// metafile picture.
#include "wmfcrop.h"

#include <algorithm>

#include "cropsession.h"
#include "picshared.h"
#include "platform/clipboard.h"
#include "platform/dosfile.h"
#include "platform/metafile.h"
#include "wmfblock.h"

namespace {

// Connects the shared crop session to a metafile block. WmfOpen marks the block open and starts
// the session, WmfMessage passes it each message, and WmfClose resets it; the session calls back
// through kOps with a Ctx built anew for each call. One session serves the whole module. Without a
// crop image the picture shows as a hatched rectangle, and releasing the button plays the metafile
// straight into the view.
constexpr int kStrCopyFailed = 4, kStrNoImage = 6, kStrCannotDraw = 7, kStrNoMemory = 9;
constexpr DWORD kCopyPiece = 65520;

HINSTANCE g_instance = 0;
pic::CropSession g_session;

struct Ctx {
  WmfBlock* b;
  std::int16_t originY;  // upward while the session handles a message
};

// The session moves the picture through these pointers. X goes straight into the block, while Y
// lands in Ctx and reaches the block when WmfMessage copies it back.
std::int16_t* OriginX(void* c) { return &static_cast<Ctx*>(c)->b->originX; }
std::int16_t* OriginY(void* c) { return &static_cast<Ctx*>(c)->originY; }

bool MakeImage(void* c, HDC viewDc, const FrameInfo& info, pic::CropImage& image) {
  WmfBlock& b = *static_cast<Ctx*>(c)->b;
  if (!pic::MakeImageSurface(viewDc, info, image) || !WmfPlay(b, viewDc, image.dc, info, false)) {
    pic::CropError(g_instance, g_session.mainWindow, kStrNoImage);
    return false;
  }
  return true;
}

void Placeholder(HDC dc, const FrameInfo& info) {
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 0));
  // Without a hatch brush only the outline is drawn. The old brush must be selected again before
  // the hatch is deleted, since a brush in use by a DC must not be.
  HGDIOBJ oldBrush = SelectObject(dc, hatch ? hatch : GetStockObject(NULL_BRUSH));
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(255, 255, 255));
  Rectangle(dc, info.pictureLeft + info.originX, info.pictureTop + info.originY, info.pictureRight + info.originX,
            info.pictureBottom + info.originY);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  if (hatch) DeleteObject(hatch);
}

bool BlitImage(HDC dc, const FrameInfo& info, const pic::CropImage& image) {
  POINT at{info.pictureLeft + info.originX, info.pictureTop + info.originY};
  // The corner is converted while the view's mapping still holds; after the switch to MM_TEXT the
  // image is copied pixel for pixel.
  LPtoDP(dc, &at, 1);
  int saved = SaveDC(dc);
  SetMapMode(dc, MM_TEXT);
  SetWindowOrg(dc, 0, 0);
  SetViewportOrg(dc, 0, 0);
  bool ok = BitBlt(dc, at.x, at.y, image.key.right, image.key.bottom, image.dc, 0, 0, SRCCOPY);
  RestoreDC(dc, saved);
  return ok;
}

void Redraw(void*, HDC dc, const FrameInfo& info, pic::CropSession& s) {
  pic::FillUncovered(dc, info, info.originX, info.originY, RGB(255, 255, 255));
  if (s.image.made && !BlitImage(dc, info, s.image)) {
    // Deleting the image makes the test below draw the placeholder at once, and later redraws do
    // not try the failed image again.
    pic::CropDeleteImage(s);
    pic::CropError(g_instance, g_session.mainWindow, kStrNoImage);
  }
  if (!s.image.made) Placeholder(dc, info);
}

void ButtonUp(void* c, HDC dc, const FrameInfo& info, pic::CropSession& s) {
  if (s.image.made) return;
  WmfBlock& b = *static_cast<Ctx*>(c)->b;
  int saved = SaveDC(dc);
  IntersectClipRect(dc, info.interiorLeft, info.interiorTop, info.interiorRight, info.interiorBottom);
  RECT interior{info.interiorLeft, info.interiorTop, info.interiorRight, info.interiorBottom};
  FillRect(dc, &interior, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // Plays from a copy because the block's own Y is stale until WmfMessage writes it back; X is
  // already current. The copy shares the metafile handle and must not delete it.
  WmfBlock shown = b;
  shown.originYDown = static_cast<std::int16_t>(-info.originY);
  bool played = WmfPlay(shown, dc, dc, info, true);
  RestoreDC(dc, saved);
  if (!played) pic::CropError(g_instance, g_session.mainWindow, kStrCannotDraw);
}

// The metafile's bytes in a moveable block, or 0 with the message to show.
HGLOBAL ReadTempFile(const WmfBlock& b, int* message) {
  HFILE file = _lopen(b.tempName, OF_READ);
  if (file == HFILE_ERROR) {
    *message = kStrCopyFailed;
    return 0;
  }
  LONG length = DosFileLength(file);
  HGLOBAL block = length > 0 ? GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(length)) : 0;
  BYTE* bytes = block ? static_cast<BYTE*>(GlobalLock(block)) : nullptr;
  if (!bytes) {
    if (block) GlobalFree(block);
    _lclose(file);
    *message = length > 0 ? kStrNoMemory : kStrCopyFailed;
    return 0;
  }
  bool whole = true;
  // A file of 150000 bytes is read as 65520, 65520 and 18960; a short read ends the loop and the
  // block is freed.
  for (LONG done = 0; done < length && whole;) {
    UINT piece = static_cast<UINT>(std::min<LONG>(length - done, kCopyPiece));
    whole = _lread(file, bytes + done, piece) == piece;
    done += static_cast<LONG>(piece);
  }
  GlobalUnlock(block);
  _lclose(file);
  if (!whole) {
    GlobalFree(block);
    *message = kStrCopyFailed;
    return 0;
  }
  return block;
}

bool Copy(void* c, HWND mainWindow, const FrameInfo& info) {
  const WmfBlock& b = *static_cast<Ctx*>(c)->b;
  if (!OpenClipboard(mainWindow)) return false;
  int message = 0;
  HGLOBAL bits = ReadTempFile(b, &message);
  // On success the metafile takes over the block of bits, so it is freed here only when the call
  // fails.
  HMETAFILE mf = bits ? SetMetaFileBits(bits) : 0;
  if (bits && !mf) {
    GlobalFree(bits);
    message = kStrCopyFailed;
  }
  HGLOBAL pict = mf ? GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(METAFILEPICT)) : 0;
  if (mf && !pict) message = kStrCopyFailed;
  bool done = false;
  if (pict) {
    auto extent = [](int twips) {
      // Twips to hundredths of a millimetre: 1440 twips, one inch, give 2540. The absolute value
      // allows for either direction of y, and the clamp keeps the result in a positive 16-bit
      // field.
      long long v = std::llabs(static_cast<long long>(twips)) * 254 / 144;
      return static_cast<std::int16_t>(std::clamp(v, 1LL, 32767LL));
    };
    auto* p = static_cast<METAFILEPICT*>(GlobalLock(pict));
    *p = METAFILEPICT{static_cast<std::int16_t>(b.mapMode), extent(info.pictureRight - info.pictureLeft),
                      extent(info.pictureTop - info.pictureBottom), mf};
    GlobalUnlock(pict);
    // The old contents go only once the new picture is complete, so an earlier failure leaves the
    // clipboard as it was. After SetClipboardData succeeds the clipboard owns both handles;
    // otherwise they are released below.
    EmptyClipboard();
    done = SetClipboardData(CF_METAFILEPICT, pict) != 0;
    if (!done) message = kStrCopyFailed;
  }
  if (!done) {
    if (pict) GlobalFree(pict);
    if (mf) DeleteMetaFile(mf);
  }
  CloseClipboard();
  if (!done) pic::CropError(g_instance, mainWindow, message);
  return done;
}

const pic::CropOps kOps = {MakeImage, Redraw, Copy, ButtonUp, nullptr, OriginX, OriginY, false, 0};

}  // namespace

void WmfCropSetInstance(HINSTANCE instance) { g_instance = instance; }

WORD WmfOpen(HGLOBAL data, HWND mainWindow, HWND viewWindow, FrameInfo info) {
  pic::LockedBlock<WmfBlock> b(data);
  if (!b) return kPicNoMemory;
  if (!b->active || b->open) return kPicWrongState;
  b->open = 1;
  Ctx ctx{&*b, static_cast<std::int16_t>(-b->originYDown)};
  pic::CropOpen(g_instance, g_session, kOps, &ctx, mainWindow, viewWindow, info);
  return kPicOk;
}

DWORD WmfMessage(HGLOBAL data, PictureMessageBlock message, FrameInfo info) {
  pic::LockedBlock<WmfBlock> b(data);
  if (!b) return kPicNoMemory;
  if (!b->active || !b->open) return 0;
  Ctx ctx{&*b, static_cast<std::int16_t>(-b->originYDown)};
  pic::CropMessage(g_instance, g_session, kOps, &ctx, message, info);
  // The block counts Y downward and the session upward: 300 goes in as -300, and a session value
  // of -200 comes back as 200.
  b->originYDown = static_cast<std::int16_t>(-ctx.originY);
  return 0;
}

WORD WmfClose(HGLOBAL data, HWND, HWND, FrameInfo) {
  pic::LockedBlock<WmfBlock> b(data);
  if (!b) return kPicNoMemory;
  if (!b->open) return kPicWrongState;
  b->open = 0;
  pic::CropReset(g_session);
  return kPicOk;
}
