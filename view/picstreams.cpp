// The picture host's files: the stream callbacks over the one current
// file, and the snapshot bitmaps of painted pictures with the snapshot
// files they are kept in and reloaded from.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "docfile/pictures.h"
#include "engine/document.h"
#include "engine/linestyles.h"
#include "platform/tempfile.h"
#include "platform/user.h"
#include "services/messages.h"
#include "view/framepaint.h"
#include "view/pichost.h"

namespace {

// Serves file callbacks over one handle and name kept in PictureHost, and keeps painted pictures
// as bitmaps in their frame records. SetCurrentStream names the file that the callbacks in
// PictureStreamProcs then open, read, write, seek and close. PaintPictureSnapshot paints a picture
// into a bitmap, stores it in the frame and, while snapshot files are allowed, has
// WriteSnapshotFile save the bits behind a header. LoadSnapshotFile rebuilds the bitmap from that
// file if SnapshotHeaderFits accepts it for the DC at hand. DropPictureSnapshot lets go of both
// bitmap and file.
FrameRecord& F(HLOCAL frame) { return *Rec<FrameRecord>(frame); }

void CloseKeptStream() {
  if (PictureHost.CurrentStreamHandle != HFILE_ERROR) _lclose(PictureHost.CurrentStreamHandle);
  PictureHost.CurrentStreamHandle = HFILE_ERROR;
}

// A second open or create closes the first; the callbacks never work on a
// handle they did not open.
int IsdOpen() {
  CloseKeptStream();
  if (!PictureHost.CurrentStreamName[0]) return -1;
  PictureHost.CurrentStreamHandle = DosOpen(PictureHost.CurrentStreamName, OF_READWRITE | DOS_OPEN_REGULAR);
  return PictureHost.CurrentStreamHandle;
}

int IsdCreate() {
  CloseKeptStream();
  if (!PictureHost.CurrentStreamName[0]) return -1;
  PictureHost.CurrentStreamHandle =
      DosOpen(PictureHost.CurrentStreamName,
              OF_READWRITE | DOS_OPEN_CREATE | DOS_OPEN_TRUNCATE | DOS_OPEN_PRIVATE | DOS_OPEN_REGULAR);
  return PictureHost.CurrentStreamHandle;
}

WORD IsdRead(void* buffer, WORD count) {
  if (PictureHost.CurrentStreamHandle == HFILE_ERROR) return WORD(kFileIoError);
  return WORD(_lread(PictureHost.CurrentStreamHandle, buffer, count));
}

WORD IsdWrite(const void* buffer, WORD count) {
  if (PictureHost.CurrentStreamHandle == HFILE_ERROR) return WORD(kFileIoError);
  return WORD(_lwrite(PictureHost.CurrentStreamHandle, buffer, count));
}

LONG IsdSeek(LONG offset, WORD origin) {
  if (PictureHost.CurrentStreamHandle == HFILE_ERROR || origin > 2) return -1;
  return _llseek(PictureHost.CurrentStreamHandle, offset, origin);
}

int IsdClose() {
  if (PictureHost.CurrentStreamHandle == HFILE_ERROR) return -1;
  HFILE h = PictureHost.CurrentStreamHandle;
  // The handle is cleared before the close, so even a failed close leaves no stale handle for the
  // next callback or CloseKeptStream to use.
  PictureHost.CurrentStreamHandle = HFILE_ERROR;
  return _lclose(h) == HFILE_ERROR ? -1 : 0;
}

LONG IsdMessage(WORD message, WORD wParam, LPARAM lParam) {
  return App.FrameWindow ? LONG(SendMessage(App.FrameWindow, message, wParam, lParam)) : 0;
}

// Deletes a snapshot file only when this instance made it; a side file or
// a name from a document is only forgotten.
void ForgetSnapshotFile(HLOCAL frame) {
  char name[kFrameStringBytes];
  GetFrameString(F(frame), kSnapshotFile, name, sizeof name);
  if (!name[0]) return;
  if (IsOwnTemporaryFile(name)) DeleteOwnTemporaryFile(name);
  SetFrameString(F(frame), kSnapshotFile, "");
}

// The device rectangle of a logical one.
RECT ToDevice(HDC hdc, const RECT& r) {
  // LPtoDP can swap the corners: where logical y runs upward, the larger y is the smaller device
  // y. Taking min and max keeps width and height positive for the callers' subtraction.
  POINT p[2] = {{r.left, r.top}, {r.right, r.bottom}};
  LPtoDP(hdc, p, 2);
  return RECT{std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x),
              std::max(p[0].y, p[1].y)};
}

void WriteSnapshotFile(HLOCAL frame, HDC mem, HBITMAP bitmap) {
  BITMAP bm{};
  GetObject(bitmap, sizeof bm, &bm);
  DWORD extent = GetWindowExt(mem);
  SnapshotHeader h{};
  h.magic = kSnapshotMagic;
  h.width = WORD(bm.bmWidth);
  h.height = WORD(bm.bmHeight);
  h.bytesPerLine = WORD(bm.bmWidthBytes);
  h.bitsPerPixel = bm.bmBitsPixel;
  h.planes = bm.bmPlanes;
  h.pixelsPerInchX = WORD(GetDeviceCaps(mem, LOGPIXELSX));
  h.pixelsPerInchY = WORD(GetDeviceCaps(mem, LOGPIXELSY));
  h.windowExtentX = short(LOWORD(extent));
  h.windowExtentY = short(HIWORD(extent));
  std::vector<BYTE> bits(std::size_t(h.bytesPerLine) * h.height * h.planes);
  bool ok = GetBitmapBits(bitmap, LONG(bits.size()), bits.data()) == LONG(bits.size());
  char temp[kTempNameMax];
  if (!ok || !GetTempFileName(0, "RAZ", 0, temp)) return;
  // GetTempFileName with a unique number of 0 has already created the file, so it is registered
  // before the open. From here on ForgetSnapshotFile recognises it as this instance's own and
  // deletes it.
  RegisterOwnTemporaryFile(temp);
  HFILE out = DosOpen(temp, OF_WRITE | DOS_OPEN_TRUNCATE);
  ok = out != HFILE_ERROR && _lwrite(out, &h, sizeof h) == sizeof h &&
       WriteHugeBlock(out, bits.data(), DWORD(bits.size()));
  // A failed close counts as a failed write, so a file that may be incomplete is not recorded in
  // the frame.
  if (out != HFILE_ERROR && _lclose(out) == HFILE_ERROR) ok = false;
  if (ok && SetFrameString(F(frame), kSnapshotFile, temp)) return;
  DeleteOwnTemporaryFile(temp);
  // Out of disk: no snapshot files for the rest of the run, told once.
  DropAllSnapshots();
  // PaintPictureSnapshot tests this mode before it writes, so later snapshots stay in memory only
  // and the message does not come again.
  PictureHost.SnapshotMode = kSnapshotNoFiles;
  ShowResMessage(App.FrameWindow, 694, kMbIconExclamation, 1187);
}

}  // namespace

// The initializers are positional, so their order must follow the fields of RazIoProcTable.
const RazIoProcTable PictureStreamProcs = {IsdOpen, IsdCreate, IsdRead, IsdWrite, IsdSeek, IsdClose, IsdMessage};

void SetCurrentStream(const char* name) {
  // A library may keep its file open from one call to the next; another
  // file closes it.
  if (std::strncmp(name, PictureHost.CurrentStreamName, kDosPathMax) == 0 && name[0]) return;
  CloseKeptStream();
  // The name is cut to kDosPathMax characters and the terminator goes after them, so the buffer
  // needs one byte more than that.
  std::size_t n = std::min<std::size_t>(std::strlen(name), kDosPathMax);
  std::memcpy(PictureHost.CurrentStreamName, name, n);
  PictureHost.CurrentStreamName[n] = 0;
}

HDC CreateMatchingDC(HDC hdc) {
  HDC mem = CreateCompatibleDC(hdc);
  if (!mem) return 0;
  // The mapping mode comes first because extents are ignored in the fixed modes, and the window
  // extent precedes the viewport extent as MM_ISOTROPIC requires. The viewport origin is not
  // copied; the caller sets it. The caller also deletes the DC.
  SetMapMode(mem, GetMapMode(hdc));
  DWORD we = GetWindowExt(hdc), ve = GetViewportExt(hdc), wo = GetWindowOrg(hdc);
  SetWindowExt(mem, short(LOWORD(we)), short(HIWORD(we)));
  SetViewportExt(mem, short(LOWORD(ve)), short(HIWORD(ve)));
  SetWindowOrg(mem, short(LOWORD(wo)), short(HIWORD(wo)));
  SetBkColor(mem, GetBkColor(hdc));
  SetBkMode(mem, GetBkMode(hdc));
  return mem;
}

bool SnapshotHeaderFits(const SnapshotHeader& h, HDC hdc, std::uint64_t fileLength) {
  if (h.magic != kSnapshotMagic) return false;
  if (h.pixelsPerInchX != GetDeviceCaps(hdc, LOGPIXELSX) || h.pixelsPerInchY != GetDeviceCaps(hdc, LOGPIXELSY))
    return false;
  // The extents carry the scale, so a snapshot painted under another window extent is refused
  // rather than stretched.
  DWORD extent = GetWindowExt(hdc);
  if (h.windowExtentX != short(LOWORD(extent)) || h.windowExtentY != short(HIWORD(extent))) return false;
  if (h.width == 0 || h.height == 0 || h.width > 32767 || h.height > 32767) return false;
  if (h.width > GetDeviceCaps(hdc, HORZRES) || h.height > GetDeviceCaps(hdc, VERTRES)) return false;
  if (h.planes != GetDeviceCaps(hdc, PLANES) || h.bitsPerPixel != GetDeviceCaps(hdc, BITSPIXEL)) return false;
  // Rows are padded to whole 16-bit words: 17 pixels at 1 bit give (17 + 15) / 16 * 2 = 4 bytes.
  // The 64-bit arithmetic keeps the sizes below from wrapping.
  std::uint64_t row = (std::uint64_t(h.width) * h.bitsPerPixel + 15) / 16 * 2;
  if (h.bytesPerLine != row) return false;
  std::uint64_t bits = row * h.height * h.planes;
  // The length must match exactly, not just suffice. LoadSnapshotFile relies on this when it sizes
  // its buffer as the file length less the header, and the upper limit bounds that allocation.
  return bits <= kSnapshotMaxBits && fileLength == sizeof(SnapshotHeader) + bits;
}

// Returns 1 with the bitmap stored in the frame, else 0. The frame should hold no bitmap on entry,
// because the field is overwritten without deleting the old one.
int LoadSnapshotFile(HLOCAL frame, HDC hdc) {
  char name[kFrameStringBytes];
  GetFrameString(F(frame), kSnapshotFile, name, sizeof name);
  if (!name[0]) return 0;
  HFILE in = DosOpen(name, OF_READ | DOS_OPEN_REGULAR);
  SnapshotHeader h{};
  bool fits = false;
  std::vector<BYTE> bits;
  if (in != HFILE_ERROR) {
    LONG length = DosFileLength(in);
    fits = length >= 0 && _lread(in, &h, sizeof h) == sizeof h && SnapshotHeaderFits(h, hdc, std::uint64_t(length));
    if (fits) {
      bits.resize(std::size_t(length) - sizeof h);
      fits = ReadHugeBlock(in, bits.data(), DWORD(bits.size()));
    }
    _lclose(in);
  }
  if (!fits) {
    ForgetSnapshotFile(frame);
    return 0;
  }
  HBITMAP bitmap = CreateDiscardableBitmap(hdc, h.width, h.height);
  // The file is kept here, since it passed its checks and a later call can try again; a file that
  // does not fit is forgotten.
  if (!bitmap) return 0;
  BITMAP bm{};
  GetObject(bitmap, sizeof bm, &bm);
  // The bits are copied raw, so the new bitmap must have the very layout the header describes.
  if (bm.bmBitsPixel != h.bitsPerPixel || bm.bmPlanes != h.planes || bm.bmWidthBytes != h.bytesPerLine) {
    DeleteObject(bitmap);
    ForgetSnapshotFile(frame);
    return 0;
  }
  SetBitmapBits(bitmap, DWORD(bits.size()), bits.data());
  F(frame).snapshot = bitmap;
  return 1;
}

void DropPictureSnapshot(HLOCAL frame) {
  FrameRecord& f = F(frame);
  if (f.snapshot) DeleteObject(f.snapshot);
  f.snapshot = 0;
  f.pictureState &= WORD(~kPicturePrinterSnapshot);
  ForgetSnapshotFile(frame);
}

void DropAllSnapshots() {
  ForEachFrame([](HLOCAL h) {
    if (F(h).flags & kFramePicture) DropPictureSnapshot(h);
  });
}

int PaintPictureSnapshot(HLOCAL frame, HDC hdc, bool blit) {
  // The old snapshot goes first, so every failure below leaves the frame with neither bitmap nor
  // file.
  DropPictureSnapshot(frame);
  RECT area;
  GetFrameInteriorRect(hdc, frame, &area, 2);
  RECT device = ToDevice(hdc, area);
  int w = device.right - device.left, h = device.bottom - device.top;
  if (w <= 0 || h <= 0 || w > GetDeviceCaps(hdc, HORZRES) || h > GetDeviceCaps(hdc, VERTRES)) return 0;
  HDC mem = CreateMatchingDC(hdc);
  if (!mem) return 0;
  // The area's top-left corner at the bitmap's (0, 0).
  DWORD vo = GetViewportOrg(hdc);
  // With a viewport origin of 50 and device.left at 120, the new origin is -70: a point that fell
  // on device x 120 now falls on 0.
  SetViewportOrg(mem, short(LOWORD(vo)) - device.left, short(HIWORD(vo)) - device.top);
  HBITMAP bitmap = CreateDiscardableBitmap(hdc, w, h);
  HGDIOBJ old = bitmap ? SelectObject(mem, bitmap) : 0;
  if (!old) {
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(mem);
    return 0;
  }
  // The background as the frame shows it: a grey cell as its shade.
  FillDeviceColorOrShade(mem, RECT{0, 0, w, h}, COLORREF(F(frame).backgroundColor));
  // The memory DC measures as well as draws: a library that places its
  // picture by the reference's device units must find the bitmap's.
  if (!PaintPicture(frame, mem, mem, false)) {
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    return 0;
  }
  F(frame).snapshot = bitmap;
  if (PictureHost.Printing) F(frame).pictureState |= kPicturePrinterSnapshot;
  int result = 1;
  if (blit && !BlitDevice(hdc, device.left, device.top, w, h, mem, SnapshotRop(frame))) {
    // The bitmap must be out of the DC before DropPictureSnapshot deletes it, as GDI does not
    // delete a selected bitmap.
    SelectObject(mem, old);
    DeleteDC(mem);
    DropPictureSnapshot(frame);
    return 0;
  }
  SelectObject(mem, old);
  DeleteDC(mem);
  // The memory DC is gone by now; hdc gives the header the same densities and window extent, which
  // were copied from it.
  if (PictureHost.SnapshotMode != kSnapshotNoFiles) WriteSnapshotFile(frame, hdc, bitmap);
  return result;
}
