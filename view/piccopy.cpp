// Copies of picture objects (for the clipboard and for pasting): the
// picture let go by its library, its data in a file, and the copy given
// files of its own, so that freeing either frame leaves the other whole;
// and a picture from the clipboard made the picture of an empty frame.
#include "view/piccopy.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "docfile/pictures.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/framerecords.h"
#include "engine/pageframes.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "engine/undolevels.h"
#include "platform/clipboard.h"
#include "platform/memory.h"
#include "platform/tempfile.h"
#include "services/paths.h"
#include "view/framepaint.h"
#include "view/pichost.h"

namespace {

FrameRecord& F(HLOCAL frame) { return *Rec<FrameRecord>(frame); }

std::string FrameStringOf(HLOCAL frame, int kind) {
  char buffer[kFrameStringBytes];
  GetFrameString(F(frame), kind, buffer, sizeof buffer);
  return buffer;
}

// The file's bytes in a new temporary file of this instance, named in the
// copy's string of that kind; false when the file could not be made.
bool CopyIntoNewFile(HLOCAL copy, int kind, const std::string& from, const char* prefix) {
  char temp[kTempNameMax];
  if (!GetTempFileName(0, prefix, 0, temp)) return false;
  RegisterOwnTemporaryFile(temp);
  int error = 0;
  if ((!from.empty() && !DuplicateFile(from.c_str(), temp, &error)) || !SetFrameString(F(copy), kind, temp)) {
    DeleteOwnTemporaryFile(temp);
    return false;
  }
  return true;
}

}  // namespace

BOOL PreparePictureCopy(HLOCAL frame) {
  if (F(frame).pictureState & kPictureOpen) return FALSE;
  if (F(frame).pictureState & kPictureActive) ReleasePicture(frame);
  if (FrameStringOf(frame, kTempDataFile).empty() && !EnsurePictureData(frame)) return FALSE;
  return TRUE;
}

BOOL CopyPictureData(HLOCAL source, HLOCAL copy) {
  // Until it has its own, the copy names none of the source's files: a
  // failed copy is freed with the files it names.
  std::string data = FrameStringOf(source, kTempDataFile), from = FrameStringOf(source, kSourceFile);
  const bool ownSource = IsOwnTemporaryFile(from.c_str());
  if (!SetFrameString(F(copy), kTempDataFile, "") || !SetFrameString(F(copy), kSnapshotFile, "")) return FALSE;
  if (ownSource && !SetFrameString(F(copy), kSourceFile, "")) return FALSE;
  F(copy).pictureState = 0;
  F(copy).snapshot = 0;
  if (HGLOBAL block = F(source).pictureData) {
    DWORD size = GlobalSize(block);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!h) return FALSE;
    F(copy).pictureData = h;
    if (size) {
      const void* held = GlobalLock(block);
      void* to = GlobalLock(h);
      if (held && to) std::memcpy(to, held, size);
      if (to) GlobalUnlock(h);
      if (held) GlobalUnlock(block);
      if (!held || !to) return FALSE;
    }
  }
  if (!CopyIntoNewFile(copy, kTempDataFile, data, "RAZ")) return FALSE;
  // A source file this instance made (a pasted EPS file) would be deleted
  // with whichever frame goes first: the copy gets its own. The user's
  // file is only named.
  const bool eps = F(source).flags & kFrameEps;
  if (ownSource || (eps && !(F(source).flags & kFrameUserFile) && !from.empty()))
    return CopyIntoNewFile(copy, kSourceFile, from, eps ? "EPS" : "RAZ");
  return TRUE;
}

namespace {

// The first picture type whose library takes one of the clipboard's
// formats, in the clipboard's order.
bool FindClipboardPictureType(ObjectRegistryRecord* found) {
  if (!PictureRegistry.built) BuildObjectRegistry();
  for (UINT format = EnumClipboardFormats(0); format; format = EnumClipboardFormats(format))
    for (const ObjectRegistryRecord& r : PictureRegistry.records) {
      if (r.kind != 'I' || !r.library[0] || !format) continue;
      if (std::find(std::begin(r.formats), std::end(r.formats), WORD(format)) == std::end(r.formats)) continue;
      *found = r;
      return true;
    }
  return false;
}

}  // namespace

int PastePictureIntoFrame(HLOCAL frame) {
  ObjectRegistryRecord type{};
  if (!FindClipboardPictureType(&type)) return 0;
  // Undo gives the empty text frame back.
  HLOCAL kept = CopyFrameForUndo(frame);
  if (F(frame).text != kNoRecord) DestroyParagraphChain(F(frame).text, true);
  F(frame).text = kNoRecord;
  if (!(F(frame).flags & kFramePicture)) ResetPictureFields(frame);
  ForgetPictureFailure(frame);
  bool ok = SetFrameString(F(frame), kLibraryName, type.library) && SetFrameString(F(frame), kSourceFile, "") &&
            CopyIntoNewFile(frame, kTempDataFile, "", "RAZ");
  if (ok) {
    FrameRecord& f = F(frame);
    // The picture lives in the document: its type is its library's.
    std::snprintf(f.libraryType, sizeof f.libraryType, "%s", type.type);
    std::snprintf(f.sourceType, sizeof f.sourceType, "%s", type.type);
    f.flags = (f.flags | kFramePicture) & ~kFrameText;
    f.scaling = kScaleFit | kScaleKeepProportions;
    f.originX = f.originY = 0;
    f.pictureState = kPictureOriginFromLibrary;
    if (f.textAreas) FreeFlowRects(&f.textAreas);
    if (F(frame).pictureData) GlobalFree(F(frame).pictureData);
    F(frame).pictureData = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 0);
    ok = F(frame).pictureData && ActivatePicture(frame, kSourceClipboard) &&
         CallLibDuplicate(frame, kDuplicateToStream);
  }
  // From now on the picture is read from its data file.
  ReleasePicture(frame);
  if (!ok) {
    ReleaseFrameContents(frame);
    FormatTextFrame(frame);
    if (kept) FreeFrame(kept);
    return 0;
  }
  if (kept) RecordFrameReplaced(kept, frame);
  MarkDocumentModified();
  InvalidateFrameArea(frame);
  return 1;
}

void InstallPictureCopyHooks() {
  PictureCopy.prepare = &PreparePictureCopy;
  PictureCopy.copyData = &CopyPictureData;
}
