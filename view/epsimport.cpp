// Import Graphics' dispatch and the EPS import: the filter's convert and
// close, the 97-byte description in the frame's text head, the stored
// copy or the user's file, the preview (TIFF through the picture host's
// filters, a metafile made placeable, or a box with both diagonals).
#include "view/epsimport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "docfile/docfile.h"
#include "docfile/filterimport.h"
#include "docfile/pictures.h"
#include "engine/document.h"
#include "engine/framelists.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/records.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "platform/dosfile.h"
#include "platform/dospath.h"
#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/metafile.h"
#include "platform/module.h"
#include "platform/tempfile.h"
#include "services/launcher.h"
#include "services/messages.h"
#include "services/paths.h"
#include "view/epsprint.h"
#include "view/framepaint.h"
#include "view/pichost.h"

namespace {

constexpr WORD kMsgTempWriteError = 120;
constexpr WORD kHelpTempWrite = 1022;
constexpr WORD kHelpNoPreview = 1160;
constexpr WORD kHelpFilterMissing = 1105;
constexpr WORD kMsgCannotLoad = 368;
constexpr WORD kEpsPreviewMetafile = 1;
constexpr WORD kEpsPreviewTiff = 2;
// The filter status of a file that is not sound EPS.
constexpr WORD kStatusWrongType = 2;
constexpr WORD kStatusCannotImport = 7;
constexpr long kMaxTwips = 32767;

struct EpsImportState {
  HINSTANCE filter = 0;
  // Frames whose re-import is under way: the painter may paint again
  // inside it (a message box, the picture host) and must not re-enter.
  std::vector<HLOCAL> reimporting;
};
EpsImportState EpsImport;

FrameRecord& F(HLOCAL frame) { return *Rec<FrameRecord>(frame); }

std::string ResString(WORD id) {
  char text[64] = "";
  LoadResString(id, text, sizeof text);
  return text;
}

bool NewEpsTempFile(char name[kTempNameMax]) {
  if (!GetTempFileName(0, "EPS", 0, name)) return false;
  RegisterOwnTemporaryFile(name);
  return true;
}

// The placeholder preview: a box with both diagonals over the picture.
bool DrawPlaceholder(const char* file, int width, int height) {
  HDC dc = CreateMetaFile(file);
  if (!dc) return false;
  SelectObject(dc, GetStockObject(BLACK_PEN));
  Rectangle(dc, 0, 0, width, height);
  MoveTo(dc, 0, 0);
  LineTo(dc, width, height);
  MoveTo(dc, width, 0);
  LineTo(dc, 0, height);
  HMETAFILE metafile = CloseMetaFile(dc);
  if (!metafile) return false;
  DeleteMetaFile(metafile);
  return true;
}

// The bitmap data file's twips size (offset 10: width, then the negated
// height), written only into a file that is one.
void WriteBitmapTwips(HLOCAL frame, int width, int height) {
  char data[kFrameStringBytes];
  GetFrameString(F(frame), kTempDataFile, data, sizeof data);
  if (!data[0]) return;
  HFILE file = DosOpen(data, OF_READWRITE | DOS_OPEN_REGULAR | DOS_OPEN_NOFOLLOW);
  if (file == HFILE_ERROR) return;
  char magic[2] = {};
  if (_lread(file, magic, 2) == 2 && magic[0] == 'H' && magic[1] == 'V' && _llseek(file, 10, 0) == 10) {
    std::int16_t twips[2] = {std::int16_t(width), std::int16_t(-height)};
    _lwrite(file, twips, sizeof twips);
  }
  _lclose(file);
}

// A new paragraph holding the description, not yet in any frame.
RecordHandle NewDescription(const EpsPictureRecord& eps) {
  RecordHandle h = NewParagraph(sizeof eps);
  if (h == kNoRecord) return kNoRecord;
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return kNoRecord;
  SetParagraphLength(p, sizeof eps);
  BYTE* t = LockTextBlock(p);
  if (t) {
    std::memcpy(t, &eps, sizeof eps);
    UnlockTextBlock(p);
  }
  p->next = kNoRecord;
  p->state |= kParaModified;
  UnlockParagraph(h, true);
  if (!t) {
    DestroyParagraphChain(h, true);
    return kNoRecord;
  }
  return h;
}

void Report(WORD id, WORD style, WORD help, const char* name) {
  char text[kMessageBufferBytes];
  FormatResString(id, text, name);
  AppMessageBox(App.FrameWindow, text, ProgramTitle(), style, help);
}

}  // namespace

void UnloadEpsFilter() {
  if (EpsImport.filter) FreeLibrary(EpsImport.filter);
  EpsImport.filter = 0;
}

bool AddPlaceableHeaderToFile(const char* file, int width, int height, int left, int top) {
  char fresh[kTempNameMax];
  if (!NewEpsTempFile(fresh)) return false;
  HFILE out = DosOpen(fresh, OF_WRITE | DOS_OPEN_TRUNCATE | DOS_OPEN_NOFOLLOW);
  HFILE in = out == HFILE_ERROR ? HFILE_ERROR : DosOpen(file, OF_READ | DOS_OPEN_REGULAR);
  bool ok = in != HFILE_ERROR;
  if (ok) {
    PLACEABLEHEADER header{};
    header.key = PLACEABLE_KEY;
    header.left = std::int16_t(left);
    header.top = std::int16_t(top);
    header.right = std::int16_t(width);
    header.bottom = std::int16_t(height);
    header.inch = 1440;
    header.checksum = GdiPlaceableChecksum(&header);
    ok = _lwrite(out, &header, sizeof header) == sizeof header;
    // Every read's bytes are written, the last short one too, until a
    // read gives nothing.
    std::vector<char> buffer(0x7FFF);
    for (bool first = true; ok; first = false) {
      UINT got = _lread(in, buffer.data(), UINT(buffer.size()));
      if (got == kFileIoError) ok = false;
      if (!ok || got == 0) break;
      // A metafile recorded on disk says so in its first word; in a data
      // file it is read as one in memory, the form the library takes.
      if (first && got >= 4 && buffer[0] == 2 && buffer[1] == 0 && buffer[2] == 9 && buffer[3] == 0) buffer[0] = 1;
      ok = _lwrite(out, buffer.data(), got) == got;
    }
  }
  if (in != HFILE_ERROR) _lclose(in);
  if (out != HFILE_ERROR && _lclose(out) == HFILE_ERROR) ok = false;
  // The new file takes the old one's name in one step.
  std::string from, to;
  if (ok) ok = DosToHost(fresh, from) == 0 && DosToHost(file, to) == 0 && std::rename(from.c_str(), to.c_str()) == 0;
  if (!ok) DeleteOwnTemporaryFile(fresh);
  return ok;
}

int ImportEpsFile(HLOCAL frame, const char* file, bool store, bool reimport) {
  if (!frame) return 0;
  std::string library = ResString(kStrEpsFilter);
  EpsImport.filter = LoadLibraryFromProgramDir(library.c_str());
  EpsConvertProc convert = nullptr;
  EpsCloseProc close = nullptr;
  if (!ModuleLoadFailed(EpsImport.filter)) {
    convert = ProcAs<EpsConvertProc>(GetProcAddress(EpsImport.filter, kEpsConvertOrdinal));
    close = ProcAs<EpsCloseProc>(GetProcAddress(EpsImport.filter, kEpsCloseOrdinal));
  } else {
    EpsImport.filter = 0;
  }
  if (!convert || !close) {
    UnloadEpsFilter();
    Report(kMsgCannotLoad, kMbIconExclamation, kHelpFilterMissing, library.c_str());
    return -8;
  }
  char preview[kTempNameMax];
  if (!NewEpsTempFile(preview)) {
    UnloadEpsFilter();
    return ReportFilterStatus(6, file);
  }
  HWND main = App.FrameWindow;
  EpsPictureRecord eps{};
  WORD status = convert(file, preview, &main, &eps);
  close();
  UnloadEpsFilter();
  long width = (long(eps.urx) - eps.llx) * 20, height = (long(eps.ury) - eps.lly) * 20;
  bool converted = status == kEpsNoPreview || status == kEpsTiffPreview || status == kEpsMetafilePreview;
  // The box sizes the picture, its header and the placeholder: nothing
  // empty, inverted or beyond 16-bit twips is taken from a filter.
  if (converted && (width <= 0 || height <= 0 || width > kMaxTwips || height > kMaxTwips)) {
    converted = false;
    status = kStatusWrongType;
  }
  // The file printing reads is named in 79 bytes: a longer name would be
  // cut into another file's.
  std::string path = file;
  if (converted && path.size() >= sizeof eps.fileName) {
    converted = false;
    status = kStatusCannotImport;
  }
  if (!converted) {
    DeleteOwnTemporaryFile(preview);
    return ReportFilterStatus(status, file);
  }
  RecordHandle description = NewDescription(eps);
  if (description == kNoRecord) {
    DeleteOwnTemporaryFile(preview);
    return -6;
  }
  char copy[kTempNameMax] = "";
  if (store) {
    int error = 0;
    if (!NewEpsTempFile(copy) || !DuplicateFile(file, copy, &error)) {
      if (copy[0]) DeleteOwnTemporaryFile(copy);
      DeleteOwnTemporaryFile(preview);
      DestroyParagraphChain(description, true);
      ShowResMessage(App.FrameWindow, kMsgTempWriteError, kMbIconStop, kHelpTempWrite);
      return -10;
    }
    path = copy;
  }
  const char* type = ".wmf";
  if (status == kEpsNoPreview) {
    if (!reimport && !PictureHost.Printing)
      ShowResMessage(App.FrameWindow, kMsgEpsNoPreview, kMbIconInformation, kHelpNoPreview);
    DrawPlaceholder(preview, int(width), int(height));
    eps.previewKind = kEpsPreviewPlaceholder;
  } else if (status == kEpsMetafilePreview) {
    eps.previewKind = kEpsPreviewMetafile;
  } else {
    eps.previewKind = kEpsPreviewTiff;
    type = ".tif";
  }
  std::memset(eps.fileName, 0, sizeof eps.fileName);
  std::memcpy(eps.fileName, path.data(), path.size());
  // A preview that does not go in still leaves the description: the
  // picture prints.
  if (status == kEpsTiffPreview) {
    if (InsertPictureFile(frame, preview, type, true) == 1) WriteBitmapTwips(frame, int(width), int(height));
  } else if (AddPlaceableHeaderToFile(preview, int(width), int(height), 0, 0)) {
    InsertPictureFile(frame, preview, type, true);
  }
  DeleteOwnTemporaryFile(preview);
  FrameRecord& f = F(frame);
  // A preview that did not go in left the text frame as it was: its text
  // and flow rectangles go now, the description takes their place.
  if (f.text != kNoRecord) DestroyParagraphChain(f.text, true);
  FreeFlowRects(&f.textAreas);
  if (ParagraphRecord* p = LockParagraph(description)) {
    if (BYTE* t = LockTextBlock(p)) {
      std::memcpy(t, &eps, sizeof eps);
      UnlockTextBlock(p);
    }
    UnlockParagraph(description, true);
  }
  f.text = description;
  f.flags = (f.flags | kFrameEps | kFramePicture) & ~kFrameText;
  if (store)
    f.flags &= ~kFrameUserFile;
  else
    f.flags |= kFrameUserFile;
  // The frame stands for the EPS file: it is what a save names or copies
  // into a side file, and the type keeps edited previews from ever being
  // written back over it.
  SetFrameString(f, kSourceFile, path.c_str());
  std::snprintf(f.sourceType, sizeof f.sourceType, "%s", ".EPS");
  return 1;
}

bool EpsSectionMatchesFile(const char* file, const EpsPictureRecord& eps) {
  HFILE in = DosOpen(file, OF_READ | DOS_OPEN_REGULAR);
  if (in == HFILE_ERROR) return false;
  LONG size = DosFileLength(in);
  unsigned char head[30] = {};
  UINT got = size > 0 ? _lread(in, head, sizeof head) : 0;
  _lclose(in);
  if (size <= 0 || got == kFileIoError) return false;
  auto dword = [&](int at) {
    return std::uint32_t(head[at]) | std::uint32_t(head[at + 1]) << 8 | std::uint32_t(head[at + 2]) << 16 |
           std::uint32_t(head[at + 3]) << 24;
  };
  std::uint64_t end = std::uint64_t(eps.sectionOffset) + eps.sectionLength;
  if (end > std::uint64_t(size) || eps.sectionLength == 0) return false;
  if (got >= 30 && head[0] == 0xC5 && head[1] == 0xD0 && head[2] == 0xD3 && head[3] == 0xC6)
    return dword(4) == eps.sectionOffset && dword(8) == eps.sectionLength;
  return got >= 4 && std::memcmp(head, "%!PS", 4) == 0 && eps.sectionOffset == 0;
}

int ImportGraphicsFile(const char* file, const char* extension, char typeLetter, bool store) {
  HLOCAL frame = FindSelectedFrame(nullptr);
  if ((typeLetter & ~0x20) != 'E') return InsertPictureFile(frame, file, extension, store);
  if (!frame) return 0;
  int result = ImportEpsFile(frame, file, store, false);
  const FrameRecord& f = F(frame);
  InvalidateFrameRect(f.left, f.top, f.right, f.bottom, true);
  return result;
}

int ReimportEpsPicture(HLOCAL frame) {
  if (!frame || !(F(frame).flags & kFrameEps) || F(frame).text != kNoRecord) return 0;
  auto& busy = EpsImport.reimporting;
  if (std::find(busy.begin(), busy.end(), frame) != busy.end()) return 0;
  char source[kFrameStringBytes];
  GetFrameString(F(frame), kSourceFile, source, sizeof source);
  if (!source[0]) return 0;
  // A re-import that failed is told once and not tried at every paint.
  const auto& failed = PictureHost.FailedFrames;
  if (std::find(failed.begin(), failed.end(), frame) != failed.end()) return 0;
  busy.push_back(frame);
  // What is shown stays where it is.
  const FrameRecord kept = F(frame);
  int result = ImportEpsFile(frame, source, false, true);
  FrameRecord& f = F(frame);
  f.pictureLeft = kept.pictureLeft;
  f.pictureTop = kept.pictureTop;
  f.pictureRight = kept.pictureRight;
  f.pictureBottom = kept.pictureBottom;
  f.originX = kept.originX;
  f.originY = kept.originY;
  f.scaling = kept.scaling;
  f.percentage = kept.percentage;
  f.rotation = kept.rotation;
  // Sized as before: the library is not asked for a size again.
  f.pictureState =
      WORD((f.pictureState & ~kPictureOriginFromLibrary) | (kept.pictureState & kPictureOriginFromLibrary));
  // A document's own side file is never the user's; another file keeps
  // what it was.
  if (IsSideFileOf(source, DocumentFile.DocumentName))
    f.flags &= ~kFrameUserFile;
  else
    f.flags = (f.flags & ~kFrameUserFile) | (kept.flags & kFrameUserFile);
  busy.erase(std::find(busy.begin(), busy.end(), frame));
  if (result != 1) NotePictureFailure(frame);
  return result == 1 ? 1 : 0;
}
