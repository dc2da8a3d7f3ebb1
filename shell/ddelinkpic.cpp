// Picture links: a server's metafile or bitmap written into a data file of
// this instance ("RAZ", as every picture's working copy) and made the
// picture of the link's frame.
#include "shell/ddelinkpic.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "docfile/pictures.h"
#include "engine/document.h"
#include "engine/framerecords.h"
#include "engine/pageframes.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "engine/undolevels.h"
#include "picture/piclib.h"
#include "platform/bitmap.h"
#include "platform/dosfile.h"
#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/metafile.h"
#include "platform/strings.h"
#include "platform/tempfile.h"
#include "platform/timever.h"
#include "services/messages.h"
#include "shell/frame.h"
#include "view/framepaint.h"
#include "view/picfilter.h"
#include "view/pichost.h"
#include "view/mapping.h"
#include "view/viewstate.h"

namespace {

constexpr long kDefaultSide = 4320;  // three inches
// Twenty-two inches in twips. It stays below 32767, so a clamped side and its negative both fit
// the short fields and header words they are later stored in.
constexpr long kLargestSide = 31680;

FrameRecord& F(HLOCAL frame) { return *Rec<FrameRecord>(frame); }

// The lower bound matters for tiny pictures: an extent of 1 hundredth of a millimetre gives 1 *
// 144 / 254 = 0, which becomes 1 here, so no side is ever zero.
long Clamp(long v) { return std::clamp<long>(v, 1, kLargestSide); }

// With a unique number of 0, GetTempFileName creates the empty file itself, which is why the
// writers open it with truncation. From then on the caller must either hand the name on or delete
// the file.
bool NewRazFile(std::string* name) {
  char temp[kTempNameMax];
  if (!GetTempFileName(0, "RAZ", 0, temp)) return false;
  RegisterOwnTemporaryFile(temp);
  *name = temp;
  return true;
}

// Low byte first, whatever the alignment of the place written to.
void PutWord(BYTE* at, WORD v) {
  at[0] = BYTE(v & 0xFF);
  at[1] = BYTE(v >> 8);
}

// The fallback of 96 also keeps the callers' division from meeting a zero.
int ScreenPixelsPerInch(int index) {
  HDC screen = CreateCompatibleDC(0);
  int r = screen ? GetDeviceCaps(screen, index) : 0;
  if (screen) DeleteDC(screen);
  return r > 0 ? r : 96;
}

void TellNoMemory() { ShowResMessage(Frame.Window, kMsgNoMemoryForGraphic, kMbIconExclamation, 1001); }

// The bitmap's rows as the data file keeps them: one plane of one bit a
// pixel as it is, everything else as 24 bits a pixel.
bool BitmapRows(HBITMAP bitmap, const BITMAP& about, BYTE* bitsPerPixel, WORD* bytesPerRow, std::vector<BYTE>* rows) {
  const int w = about.bmWidth, h = about.bmHeight;
  if (about.bmPlanes == 1 && about.bmBitsPixel == 1) {
    *bitsPerPixel = 1;
    *bytesPerRow = WORD((w + 15) / 16 * 2);
    // The bitmap's own row length may differ from the one kept, so rows are copied one by one,
    // each cut to the shorter length; the zero fill covers whatever is not copied.
    std::vector<BYTE> raw(size_t(about.bmWidthBytes) * size_t(h));
    if (raw.empty() || GetBitmapBits(bitmap, LONG(raw.size()), raw.data()) <= 0) return false;
    rows->assign(size_t(*bytesPerRow) * size_t(h), 0);
    for (int y = 0; y < h; ++y)
      std::memcpy(rows->data() + size_t(y) * *bytesPerRow, raw.data() + size_t(y) * about.bmWidthBytes,
                  std::min<size_t>(size_t(about.bmWidthBytes), *bytesPerRow));
    return true;
  }
  *bitsPerPixel = 24;
  *bytesPerRow = WORD((w * 24 + 15) / 16 * 2);
  // GetDIBits pads rows to four bytes, the data file to two. Three pixels are 9 bytes of colour:
  // 12 in the raw buffer, 10 in the file. Hence two strides and a copy of only w * 3 bytes a row.
  const size_t stride = size_t((w * 24 + 31) / 32 * 4);
  std::vector<BYTE> raw(stride * size_t(h));
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  // A negative height asks for the top row first, the same order GetBitmapBits gives in the
  // one-bit case.
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  HDC screen = CreateCompatibleDC(0);
  int got = screen ? GetDIBits(screen, bitmap, 0, UINT(h), raw.data(), &info, DIB_RGB_COLORS) : 0;
  if (screen) DeleteDC(screen);
  if (got <= 0) return false;
  rows->assign(size_t(*bytesPerRow) * size_t(h), 0);
  for (int y = 0; y < h; ++y)
    std::memcpy(rows->data() + size_t(y) * *bytesPerRow, raw.data() + size_t(y) * stride, size_t(w) * 3);
  return true;
}

}  // namespace

// Sizes come out in twips. The extents mean different things by mapping mode and sign, so each
// case is settled in turn; every result lies between 1 and the largest side.
void LinkMetafileSize(short mapMode, short xExt, short yExt, long* width, long* height) {
  if (mapMode != MM_ANISOTROPIC && mapMode != MM_ISOTROPIC) {
    *width = Clamp(xExt < 0 ? -long(xExt) : xExt);
    *height = Clamp(yExt < 0 ? -long(yExt) : yExt);
    return;
  }
  // Without both extents there is neither a size nor a proportion to go by, so the picture becomes
  // a default square. This also keeps the divisions below from dividing by zero.
  if (xExt == 0 || yExt == 0) {
    *width = *height = kDefaultSide;
    return;
  }
  // Positive extents are hundredths of a millimetre: 2540 make an inch, and 2540 * 144 / 254 =
  // 1440 twips. The widening to long comes before the product, which would not fit a short.
  if (xExt > 0 && yExt > 0) {
    *width = Clamp(long(xExt) * 144 / 254);
    *height = Clamp(long(yExt) * 144 / 254);
    return;
  }
  // Only the proportions are given.
  long x = xExt < 0 ? -long(xExt) : xExt, y = yExt < 0 ? -long(yExt) : yExt;
  // The longer side gets three inches and the other follows: extents of -200 and -100 give 4320 by
  // 2160.
  if (x >= y) {
    *width = kDefaultSide;
    *height = Clamp(kDefaultSide * y / x);
  } else {
    *height = kDefaultSide;
    *width = Clamp(kDefaultSide * x / y);
  }
}

// The metafile stays the caller's; only a copy goes to disk. The file name is set in out only on
// success, and a file that could not be completed is deleted here.
bool WriteLinkMetafile(HGLOBAL metafilePict, LinkPicture* out) {
  if (GlobalSize(metafilePict) < sizeof(METAFILEPICT)) return false;
  auto* p = static_cast<const METAFILEPICT*>(GlobalLock(metafilePict));
  if (!p) return false;
  METAFILEPICT mp = *p;
  GlobalUnlock(metafilePict);
  if (!mp.hMF) return false;
  LinkMetafileSize(mp.mm, mp.xExt, mp.yExt, &out->width, &out->height);
  std::string name;
  if (!NewRazFile(&name)) return false;
  HFILE file = DosOpen(name, OF_WRITE | DOS_OPEN_TRUNCATE | DOS_OPEN_NOFOLLOW);
  // The box is the picture's size in twips: the metafile's own window
  // settings place its drawing in it.
  bool ok = file != HFILE_ERROR && WritePlaceableMetafile(file, mp.hMF, 0, 0, short(out->width), short(out->height),
                                                          1440, MM_ANISOTROPIC);
  // A failed close counts as a failed write, and the file is closed before any deletion.
  if (file != HFILE_ERROR && _lclose(file) == HFILE_ERROR) ok = false;
  if (!ok) {
    DeleteOwnTemporaryFile(name.c_str());
    return false;
  }
  out->file = name;
  std::memcpy(out->type, ".wmf", 5);
  return true;
}

// Unlike the metafile writer, this one shows a message on every failure. The bitmap itself is left
// for the caller to delete.
bool WriteLinkBitmap(HBITMAP bitmap, LinkPicture* out) {
  BITMAP about{};
  if (!bitmap || GetObject(bitmap, sizeof about, &about) == 0 || about.bmWidth <= 0 || about.bmHeight <= 0) {
    TellNoMemory();
    return false;
  }
  // The server's sizes, multiplied where nothing can overflow.
  std::uint64_t bits = std::uint64_t(about.bmWidth) * std::uint64_t(about.bmHeight) *
                       std::uint64_t(std::max<int>(1, about.bmPlanes)) * std::uint64_t(std::max<int>(1, about.bmBitsPixel));
  // Anything but a one-bit bitmap grows to 24 bits a pixel, so the expanded size is checked as
  // well as the server's, before any buffer is allocated.
  std::uint64_t kept = std::uint64_t(about.bmWidth) * std::uint64_t(about.bmHeight) * 24;
  if (bits / 8 > kLinkBitmapLimit || kept / 8 > kLinkBitmapLimit) {
    TellNoMemory();
    return false;
  }
  BYTE bitsPerPixel = 0;
  WORD bytesPerRow = 0;
  std::vector<BYTE> rows;
  std::string name;
  if (!BitmapRows(bitmap, about, &bitsPerPixel, &bytesPerRow, &rows) || !NewRazFile(&name)) {
    TellNoMemory();
    return false;
  }
  // Pixels to twips by the screen's resolution: 192 pixels at 96 an inch give 2880.
  out->width = Clamp(1440L * about.bmWidth / ScreenPixelsPerInch(LOGPIXELSX));
  out->height = Clamp(1440L * about.bmHeight / ScreenPixelsPerInch(LOGPIXELSY));
  BYTE header[16] = {'H', 'V'};
  PutWord(header + 2, WORD(about.bmWidth));
  PutWord(header + 4, WORD(about.bmHeight));
  PutWord(header + 6, bytesPerRow);
  header[8] = 1;
  header[9] = bitsPerPixel;
  PutWord(header + 10, WORD(short(out->width)));
  // The height is stored negative, matching the negative bottom edge PutLinkPicture gives a new
  // picture frame.
  PutWord(header + 12, WORD(short(-out->height)));
  PutWord(header + 14, WORD(GetVersion() & 0xFFFF));
  HFILE file = DosOpen(name, OF_WRITE | DOS_OPEN_TRUNCATE | DOS_OPEN_NOFOLLOW);
  bool ok = file != HFILE_ERROR && _lwrite(file, header, sizeof header) == sizeof header &&
            WriteHugeBlock(file, rows.data(), DWORD(rows.size()));
  if (file != HFILE_ERROR && _lclose(file) == HFILE_ERROR) ok = false;
  if (!ok) {
    DeleteOwnTemporaryFile(name.c_str());
    TellNoMemory();
    return false;
  }
  out->file = name;
  std::memcpy(out->type, ".hvp", 5);
  return true;
}

void DropLinkPicture(const LinkPicture& picture) {
  if (!picture.file.empty()) DeleteOwnTemporaryFile(picture.file.c_str());
}

// Makes the written file the frame's working copy. On success the frame owns the file; on failure
// it has already been deleted here. The steps differ by whether the frame held text or a picture,
// so that is noted before the flags change.
bool PutLinkPicture(HLOCAL frame, const LinkPicture& picture) {
  bool wasOpen = (F(frame).flags & kFramePicture) && (F(frame).pictureState & kPictureOpen);
  if (wasOpen) EndPictureEdit(frame, Frame.Window, View.LayoutWindow, GetViewDC());
  char oldData[kFrameStringBytes] = "";
  bool wasText = !(F(frame).flags & kFramePicture);
  // Undo gives a text frame back as it was, as for any picture put into
  // one; its text's undo levels then still find their paragraphs.
  HLOCAL copy = 0;
  if (!wasText) {
    ReleasePicture(frame);
    DropPictureSnapshot(frame);
    // The old name must be read now, since setting the new one below overwrites it.
    GetFrameString(F(frame), kTempDataFile, oldData, sizeof oldData);
  } else {
    // The copy has to be taken before the paragraphs are destroyed, or undo would have nothing to
    // bring back.
    copy = CopyFrameForUndo(frame);
    // A text frame becomes a picture of the picture's own size.
    if (F(frame).text != kNoRecord) DestroyParagraphChain(F(frame).text, true);
    F(frame).text = kNoRecord;
    ResetPictureFields(frame);
    FrameRecord& f = F(frame);
    if (f.textAreas) FreeFlowRects(&f.textAreas);
    f.scaling = kScaleOriginal;
    f.percentage = 100;
    f.rotation = 0;
    f.pictureLeft = 0;
    f.pictureTop = 0;
    f.pictureRight = short(picture.width);
    f.pictureBottom = short(-picture.height);
    f.flags = (f.flags | kFramePicture) & ~kFrameText;
  }
  FrameRecord& f = F(frame);
  std::snprintf(f.sourceType, sizeof f.sourceType, "%s", picture.type);
  f.libraryType[0] = 0;
  f.originX = f.originY = 0;
  f.pictureState = kPictureOriginFromLibrary;
  bool named = SetFrameString(f, kTempDataFile, picture.file.c_str()) && SetFrameString(F(frame), kSourceFile, "") &&
               SetFrameString(F(frame), kSnapshotFile, "") && SetFrameString(F(frame), kLibraryName, "");
  // An empty block stands in for the picture data, so nothing of the previous picture stays in
  // memory.
  HGLOBAL fresh = GlobalAlloc(GMEM_MOVEABLE, 0);
  if (F(frame).pictureData) GlobalFree(F(frame).pictureData);
  F(frame).pictureData = fresh;
  ForgetPictureFailure(frame);
  // The library is looked up only once the names and the block are in place, as it works from the
  // frame alone.
  bool ok = named && fresh && ResolvePictureLibrary(frame);
  // The old working copy is this picture's no more.
  if (oldData[0] && lstrcmpi(oldData, picture.file.c_str()) != 0) DeleteOwnTemporaryFile(oldData);
  if (!ok) {
    ReleasePicture(frame);
    DeleteOwnTemporaryFile(picture.file.c_str());
    SetFrameString(F(frame), kTempDataFile, "");
    // A frame that held no picture is an empty text frame again; its link
    // stays for the next format to be tried.
    if (wasText) {
      ResetPictureFields(frame);
      F(frame).flags = (F(frame).flags & ~kFramePicture) | kFrameText;
      FormatTextFrame(frame);
      // No undo step will take the copy over, so it is freed here.
      if (copy) FreeFrame(copy);
    }
  } else if (copy) {
    // Only a text frame turned into a picture gets an undo step; a linked picture replaced by a
    // newer value does not.
    BeginUndoOperation();
    RecordFrameReplaced(copy, frame);
  }
  // Needed after failure too, since the frame's former content is gone either way.
  InvalidateFrameArea(frame);
  return ok;
}
