// The metafile library: loading a plain or placeable metafile from the
// stream, or a metafile picture from the clipboard, into a disk metafile
// of its own; sizing it by its mapping mode and playing it into a frame.
#include <algorithm>
#include <cstring>

#include "picshared.h"
#include "platform/clipboard.h"
#include "platform/dosfile.h"
#include "platform/metafile.h"
#include "wmfblock.h"

namespace {

// Gives each picture a metafile on disk of its own, so that it no longer depends on the stream or
// clipboard it came from. WmfActivate comes first: an empty block becomes active with default
// extents and no metafile, while a filled one goes through Load. Sizing, painting, duplicating and
// terminating refuse a block that is not active. The block holds all state between calls, and
// WmfTerminate releases the metafile and its file together.
constexpr DWORD kCopyPiece = 0x7FF0;
// Below this a copy would make no progress worth the name.
constexpr DWORD kMinCopyBuffer = 1024;
constexpr DWORD kReservedHandleWord = 0xFFEEDDCC;

// The default of 5760 by 4320 units at 1440 to the inch is a picture of 4 by 3 inches.
void InitBlock(WmfBlock& b) {
  b = WmfBlock{};
  b.extentX = kWmfDefaultExtentX;
  b.extentY = kWmfDefaultExtentY;
  b.unitsPerInchX = 1440;
  b.unitsPerInchY = 1440;
  b.mapMode = MM_ANISOTROPIC;
}

// Compares two little-endian words: metafile type 1 and a header length of 9 words.
bool IsPlainHeader(const BYTE* p) { return p[0] == 1 && p[1] == 0 && p[2] == 9 && p[3] == 0; }

std::int32_t ClampExtent(long long v) { return static_cast<std::int32_t>(std::clamp(v, 1LL, 32767LL)); }

// Copies the rest of the stream into the open temporary file.
WORD CopyStreamToFile(const RazFileProcs& procs, HFILE file) {
  DWORD wanted = kCopyPiece;
  DWORD free = GlobalCompact(0);
  if (free < 0x8000) wanted = free;
  pic::CopyBuffer buffer(wanted, kMinCopyBuffer);
  if (!buffer.data) return kPicNoMemory;
  WORD piece = static_cast<WORD>(std::min<DWORD>(buffer.size, kCopyPiece));
  for (;;) {
    WORD got = procs.read(buffer.data, piece);
    // A count above the request is taken as a failed read. A short count, zero included, ends the
    // stream, so a stream of an exact number of pieces takes one more read.
    if (got > piece) return kPicReadError;
    if (got && _lwrite(file, buffer.data, got) != got) return kPicWriteError;
    if (got < piece) return kPicOk;
  }
}

WORD LoadFromStream(WmfBlock& b, HFILE file) {
  if (b.procs.open() == -1) return kPicCannotOpen;
  // Room for the 22-byte placeable header and the first 4 bytes of the plain header behind it,
  // enough to recognise both forms with one read.
  BYTE head[26] = {};
  WORD got = b.procs.read(head, sizeof head);
  if (got > sizeof head) got = 0;
  LONG start = -1;
  if (got >= 4 && IsPlainHeader(head)) {
    start = 0;
  } else if (got >= 26 && IsPlainHeader(head + 22)) {
    PLACEABLEHEADER p;
    std::memcpy(&p, head, sizeof p);
    bool emptyBox = p.right <= p.left || p.bottom <= p.top;
    // The hmf field is read as a mapping mode only when the reserved field carries the marker; it
    // must then be a valid mode, or the file is refused.
    bool badMode = p.reserved == kReservedHandleWord && (p.hmf < MM_TEXT || p.hmf > MM_ANISOTROPIC);
    if (p.key == PLACEABLE_KEY && p.inch != 0 && !emptyBox && !badMode) {
      start = 22;
      b.extentX = p.right - p.left;
      b.extentY = p.bottom - p.top;
      b.unitsPerInchX = b.unitsPerInchY = p.inch;
      if (p.reserved == kReservedHandleWord) b.mapMode = p.hmf;
    }
  }
  WORD result = kPicIncompatible;
  if (start >= 0) {
    // Seeks back over the bytes already read. A placeable header is left out of the copy, because
    // GetMetaFile needs a file that starts with the plain header.
    result = b.procs.seek(start, 0) == start ? CopyStreamToFile(b.procs, file) : WORD{kPicReadError};
  }
  b.procs.close();
  return result;
}

WORD LoadFromClipboard(WmfBlock& b, HFILE file) {
  HGLOBAL pictHandle = GetClipboardData(CF_METAFILEPICT);
  if (!pictHandle) return kPicNoClipboardPicture;
  auto* pict = static_cast<METAFILEPICT*>(GlobalLock(pictHandle));
  if (!pict) return kPicCannotOpen;
  // The clipboard owns this block, so the fields are copied out and the handle is unlocked but not
  // freed.
  METAFILEPICT header = *pict;
  GlobalUnlock(pictHandle);
  if (header.mm < MM_TEXT || header.mm > MM_ANISOTROPIC) return kPicIncompatible;
  HGLOBAL bits = GetMetaFileBits(header.hMF);
  if (!bits) return kPicNoClipboardBits;
  auto* bytes = static_cast<const BYTE*>(GlobalLock(bits));
  if (!bytes) {
    GlobalFree(bits);
    return kPicClipboardLocked;
  }
  DWORD size = GlobalSize(bits);
  WORD result = kPicOk;
  for (DWORD done = 0; done < size && result == kPicOk;) {
    UINT piece = static_cast<UINT>(std::min<DWORD>(size - done, 0x8000));
    if (_lwrite(file, bytes + done, piece) != piece) result = kPicIncompatible;
    done += piece;
  }
  GlobalUnlock(bits);
  GlobalFree(bits);
  // Mode and extents are set only after all bytes are written, so a failed write leaves them as
  // they were.
  if (result != kPicOk) return result;
  b.mapMode = static_cast<WORD>(header.mm);
  b.extentX = kWmfDefaultExtentX;
  b.extentY = kWmfDefaultExtentY;
  // Modes up to MM_TWIPS have fixed units, and WmfTwipsSize converts the extents later. For the
  // scalable modes a positive size is in hundredths of a millimetre and becomes twips here: 2540
  // gives 1440. A negative one gives only proportions, and zero keeps the default size.
  if (header.mm <= MM_TWIPS) {
    b.extentX = header.xExt;
    b.extentY = header.yExt;
  } else if (header.xExt > 0) {
    b.extentX = ClampExtent(static_cast<long long>(header.xExt) * 144 / 254);
    b.extentY = ClampExtent(static_cast<long long>(header.yExt) * 144 / 254);
  } else if (header.xExt < 0) {
    long long ax = -static_cast<long long>(header.xExt);
    long long ay = header.yExt < 0 ? -static_cast<long long>(header.yExt) : header.yExt;
    // m: the magnitude of the more negative of the two.
    long long m = header.yExt < header.xExt ? ay : ax;
    // The default box is scaled by the proportions: -200 by -100 has m = 200 and gives 5760 by
    // 2160. m cannot be zero, as xExt is below zero here.
    b.extentX = ClampExtent(kWmfDefaultExtentX * ax / m);
    b.extentY = ClampExtent(kWmfDefaultExtentY * ay / m);
  }
  return kPicOk;
}

WORD Load(WmfBlock& b) {
  switch (pic::MakeTempFile("WMF", b.tempName, sizeof b.tempName - 1)) {
    case pic::kTempMade: break;
    case pic::kTempFailed: return kPicWriteError;
    case pic::kTempTooLong: return kPicNoTempFile;
  }
  HFILE file = _lcreat(b.tempName, 0);
  if (file == HFILE_ERROR) {
    pic::RemoveTempFile(b.tempName);
    return kPicWriteError;
  }
  // This result stands when the source is none of the kinds handled below.
  WORD result = kPicCannotOpen;
  if (b.source == kSourceStream) result = LoadFromStream(b, file);
  else if (b.source == kSourceClipboard || b.source == kSourceRecord) result = LoadFromClipboard(b, file);
  // The file must be closed before GetMetaFile opens it by name. Any failure from here back
  // removes it, so a temporary file outlives Load only together with a metafile.
  _lclose(file);
  if (result == kPicOk) {
    b.metafile = GetMetaFile(b.tempName);
    if (!b.metafile) result = kPicNoTempFile;
  }
  if (result != kPicOk) pic::RemoveTempFile(b.tempName);
  return result;
}

}  // namespace

WORD WmfInit(WORD) { return kCapScaling | kCapEditing | kCapDirectPrint; }

WORD WmfActivate(HGLOBAL data, WORD source, const RazIoProcTable* procs) {
  bool wasEmpty = false, grew = false;
  // The block is brought to its full size before it is locked. One that had to grow is reset to
  // the defaults, since its new bytes hold nothing usable.
  if (!pic::PrepareBlock(data, sizeof(WmfBlock), &wasEmpty, &grew)) return kPicNoMemory;
  pic::LockedBlock<WmfBlock> b(data);
  if (!b) return kPicNoMemory;
  if (grew) InitBlock(*b);
  if (wasEmpty) {
    b->active = 1;
    return kPicOk;
  }
  if (b->active) return kPicWrongState;
  if (!procs) return kPicCannotOpen;
  b->source = source;
  b->procs = RazFileProcsOf(*procs);
  WORD result = Load(*b);
  // A failed load leaves the block inactive, so activation can be tried again.
  if (result == kPicOk) b->active = 1;
  return result;
}

// Multiplies by 1440 and divides by the mode's units to the inch: 508 units of MM_LOMETRIC give
// 508 * 1440 / 254 = 2880 twips. MM_TEXT uses the resolution of the DC, or 96 without one. The
// 64-bit product cannot overflow, and the result is clamped with its sign kept.
void WmfTwipsSize(const WmfBlock& b, HDC dc, int* width, int* height) {
  auto scale = [&](long long units, int axisIndex, WORD perInch) -> int {
    long long num = 1440, den = 1;
    switch (b.mapMode) {
      case MM_TEXT: {
        int r = dc ? GetDeviceCaps(dc, axisIndex) : 0;
        den = r > 0 ? r : 96;
        break;
      }
      case MM_LOMETRIC: den = 254; break;
      case MM_HIMETRIC: den = 2540; break;
      case MM_LOENGLISH: den = 100; break;
      case MM_HIENGLISH: den = 1000; break;
      case MM_TWIPS: num = 1; break;
      default: den = perInch ? perInch : 1440; break;
    }
    return static_cast<int>(std::clamp(units * num / den, -32767LL, 32767LL));
  };
  *width = scale(b.extentX, LOGPIXELSX, b.unitsPerInchX);
  *height = scale(b.extentY, LOGPIXELSY, b.unitsPerInchY);
}

WORD WmfSize(HGLOBAL data, HDC dc, RECT* extent, DWORD* origin) {
  pic::LockedBlock<WmfBlock> b(data);
  if (!b) return kPicNoMemory;
  if (!b->active) return kPicWrongState;
  int w = 0, h = 0;
  WmfTwipsSize(*b, dc, &w, &h);
  int x = b->originX, y = -b->originYDown;
  // Y points up here, so the bottom is the smaller value: with originYDown 300 and a height of
  // 1440 the top is -300 and the bottom -1740.
  if (extent) *extent = RECT{x, y, x + w, y - h};
  if (origin) *origin = MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y));
  return kPicOk;
}

bool WmfPlay(const WmfBlock& b, HDC dcRef, HDC dcTarget, const FrameInfo& info, bool withOrigin) {
  if (!b.metafile) return false;
  SetBkMode(dcTarget, OPAQUE);
  POINT pts[3] = {{info.pictureLeft, info.pictureTop}, {info.pictureRight, info.pictureBottom}, {0, 0}};
  POINT origin[2] = {{0, 0}, {b.originX, -b.originYDown}};
  LPtoDP(dcRef, pts, 3);
  LPtoDP(dcRef, origin, 2);
  // Device positions relative to the reference's viewport origin, since
  // they are added to the target's own below.
  int left = pts[0].x - pts[2].x, top = pts[0].y - pts[2].y;
  int width = pts[1].x - pts[0].x;
  int height = pts[1].y - pts[0].y;
  // In these modes y grows upward, so the negative height makes -extentY land on the bottom edge.
  if (b.mapMode >= MM_LOMETRIC && b.mapMode <= MM_TWIPS) height = -height;
  int dx = origin[1].x - origin[0].x, dy = origin[1].y - origin[0].y;
  // The extents take effect only in a scalable mode, so the mode is set first. The target's
  // mapping stays changed afterwards; WmfPaint and ButtonUp therefore save and restore the DC
  // around the call.
  SetMapMode(dcTarget, MM_ANISOTROPIC);
  SetWindowOrg(dcTarget, 0, 0);
  SetWindowExt(dcTarget, b.extentX, b.extentY);
  SetViewportExt(dcTarget, width, height);
  // The crop image keeps the target's viewport origin: the picture's
  // corner is the image's.
  if (withOrigin) OffsetViewportOrg(dcTarget, left + dx, top + dy);
  return PlayMetaFile(dcTarget, b.metafile) != FALSE;
}

WORD WmfPaint(HGLOBAL data, HDC dcRef, HDC dcTarget, FrameInfo info) {
  pic::LockedBlock<WmfBlock> b(data);
  if (!b) return kPicNoMemory;
  if (!b->active) return kPicWrongState;
  // The origin is recorded even for an empty picture, so that WmfSize reports the place last
  // painted.
  b->originX = info.originX;
  b->originYDown = static_cast<std::int16_t>(-info.originY);
  if (!b->metafile) return kPicOk;  // a new, empty picture
  int saved = SaveDC(dcTarget);
  IntersectClipRect(dcTarget, info.interiorLeft, info.interiorTop, info.interiorRight, info.interiorBottom);
  bool played = WmfPlay(*b, dcRef, dcTarget, info, true);
  RestoreDC(dcTarget, saved);
  return played ? kPicOk : kPicReadError;
}

WORD WmfDuplicate(HGLOBAL data, WORD mode) {
  pic::LockedBlock<WmfBlock> b(data);
  if (!b) return kPicNoMemory;
  if (!b->active) return kPicWrongState;
  // Only a picture from the clipboard has to be written out; for other sources or modes there is
  // nothing to do and the call succeeds.
  if (mode != kDuplicateToStream || b->source != kSourceClipboard || !b->tempName[0]) return kPicOk;
  HFILE file = _lopen(b->tempName, OF_READWRITE);
  if (file == HFILE_ERROR) return kPicReadError;
  WORD result = kPicReadError;
  if (b->procs.create() != -1) {
    pic::CopyBuffer buffer(kCopyPiece, kMinCopyBuffer);
    result = buffer.data ? kPicOk : kPicReadError;
    while (result == kPicOk) {
      UINT got = _lread(file, buffer.data, static_cast<UINT>(buffer.size));
      if (got == kFileIoError) result = kPicReadError;
      else if (got && b->procs.write(buffer.data, static_cast<WORD>(got)) != got) result = kPicReadError;
      else if (got < buffer.size) break;
    }
    // The stream is closed after a failed copy too, and a failing close turns a good copy into an
    // error without replacing an earlier one.
    if (b->procs.close() == -1 && result == kPicOk) result = kPicReadError;
  }
  _lclose(file);
  return result;
}

WORD WmfTerminate(HGLOBAL data) {
  pic::LockedBlock<WmfBlock> b(data);
  if (!b) return kPicNoMemory;
  if (!b->active) return kPicWrongState;
  // The metafile handle refers to the temporary file, so it is released before the file is
  // removed.
  if (b->metafile) DeleteMetaFile(b->metafile);
  b->metafile = 0;
  pic::RemoveTempFile(b->tempName);
  b->active = 0;
  return kPicOk;
}

WORD WmfExit() { return 0; }
