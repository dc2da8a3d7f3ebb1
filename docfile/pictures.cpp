// Picture objects of frames on reading and writing, and side files.
#include "docfile/pictures.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <vector>

#include "docfile/docfile.h"
#include "docfile/fields.h"
#include "docfile/sidefiles.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "platform/dosfile.h"
#include "platform/memory.h"
#include "platform/strings.h"
#include "platform/tempfile.h"

namespace {

constexpr char kNumberTable[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// A picture data block is at most this many 16-bit words.
constexpr DWORD kMaxPictureWords = 0x80000;

std::set<std::string>& OwnTemporaries() {
  static std::set<std::string> files;
  return files;
}

int TableIndex(char c) {
  if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  const char* at = std::strchr(kNumberTable, c);
  return c && at ? int(at - kNumberTable) : -1;
}

std::string Upper(const char* s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return u;
}

// The name without its extension (the dot after the last separator).
std::string BaseOf(const std::string& name) {
  std::size_t sep = name.find_last_of("\\/:");
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) return name.substr(0, dot);
  return name;
}

}  // namespace

void GetFrameString(const FrameRecord& frame, int kind, char* out, int size) {
  out[0] = 0;
  if (frame.strings == kNoRecord || kind < 1 || kind > 4) return;
  static const int kPlace[] = {0, 0, 237, 158, 79};
  ParagraphRecord* p = LockParagraph(frame.strings);
  if (!p) return;
  if (BYTE* t = LockTextBlock(p)) {
    if (p->length >= kFrameStringBlock)
      lstrcpyn(out, reinterpret_cast<char*>(t) + kPlace[kind], size < kFrameStringBytes ? size : kFrameStringBytes);
    UnlockTextBlock(p);
  }
  UnlockParagraph(frame.strings, false);
}

BOOL SetFrameString(FrameRecord& frame, int kind, const char* value) {
  static const int kPlace[] = {0, 0, 237, 158, 79};
  if (kind < 1 || kind > 4) return FALSE;
  if (frame.strings == kNoRecord) {
    RecordHandle h = NewParagraph(kFrameStringBlock);
    if (h == kNoRecord) return FALSE;
    ParagraphRecord* p = LockParagraph(h);
    SetParagraphLength(p, kFrameStringBlock);
    if (BYTE* t = LockTextBlock(p)) {
      std::memset(t, 0, kFrameStringBlock);
      UnlockTextBlock(p);
    }
    p->next = kNoRecord;
    UnlockParagraph(h, true);
    frame.strings = h;
  }
  ParagraphRecord* p = LockParagraph(frame.strings);
  if (!p) return FALSE;
  BYTE* t = LockTextBlock(p);
  if (t) {
    int room = kind == kLibraryName ? 14 : kFrameStringBytes;
    lstrcpyn(reinterpret_cast<char*>(t) + kPlace[kind], value, room);
    UnlockTextBlock(p);
    // Changed since its swap copy: an unmodified block leaving memory is
    // dropped, and the old strings would come back.
    p->state |= kParaModified;
  }
  UnlockParagraph(frame.strings, true);
  return t != nullptr;
}

bool IsSideFileExtension(const char* e) {
  return std::strlen(e) == 4 && e[0] == '.' && (e[1] == 'G' || e[1] == 'g') && TableIndex(e[2]) >= 0 &&
         TableIndex(e[3]) >= 0;
}

bool IsSideFileOf(const char* name, const char* document) {
  if (!document || !document[0]) return false;
  std::string n = Upper(name), d = Upper(document);
  std::string base = BaseOf(d);
  return n.size() == base.size() + 4 && n.compare(0, base.size(), base) == 0 &&
         IsSideFileExtension(n.c_str() + base.size());
}

std::string SideFileName(const char* document, const char* extension) {
  return BaseOf(document) + Upper(extension);
}

bool EncodeSideFileNumber(int number, char out[3]) {
  if (number < 0 || number >= 36 * 36) return false;
  out[0] = kNumberTable[number / 36];
  out[1] = kNumberTable[number % 36];
  out[2] = 0;
  return true;
}

int DecodeSideFileNumber(const char* two) {
  int a = TableIndex(two[0]), b = TableIndex(two[1]);
  return a < 0 || b < 0 ? -1 : a * 36 + b;
}

namespace {

// A frame that goes takes this instance's temporary files with it: a
// converted picture's data file, a pasted EPS file.
void DeleteFrameTemporaryFiles(const FrameRecord& frame) {
  for (int kind : {kTempDataFile, kSourceFile}) {
    char name[kFrameStringBytes];
    GetFrameString(frame, kind, name, sizeof name);
    if (IsOwnTemporaryFile(name)) DeleteOwnTemporaryFile(name);
  }
}

}  // namespace

void InstallFrameFileHooks() { FreeFrameFilesHook = &DeleteFrameTemporaryFiles; }

void RegisterOwnTemporaryFile(const char* name) { OwnTemporaries().insert(Upper(name)); }

bool IsOwnTemporaryFile(const char* name) { return name[0] && OwnTemporaries().count(Upper(name)) > 0; }

bool DeleteOwnTemporaryFile(const char* name) {
  auto it = OwnTemporaries().find(Upper(name));
  if (it == OwnTemporaries().end()) return false;
  OwnTemporaries().erase(it);
  return DosDelete(name) == 0;
}

BOOL WriteHugeBlock(HFILE file, const BYTE* data, DWORD length) {
  for (DWORD at = 0; at < length;) {
    DWORD piece = at % 0x10000 == 0 ? 0x8000 : 0x10000 - at % 0x10000;
    if (piece > length - at) piece = length - at;
    if (_lwrite(file, data + at, UINT(piece)) != piece) return FALSE;
    at += piece;
  }
  return TRUE;
}

BOOL ReadHugeBlock(HFILE file, BYTE* data, DWORD length) {
  for (DWORD at = 0; at < length;) {
    DWORD piece = at % 0x10000 == 0 ? 0x8000 : 0x10000 - at % 0x10000;
    if (piece > length - at) piece = length - at;
    if (_lread(file, data + at, UINT(piece)) != piece) return FALSE;
    at += piece;
  }
  return TRUE;
}

namespace {

// The end of a picture block in the clipboard form: the source type again,
// the data length and the data bytes, written back into a new temporary
// file: an EPS file of its own (string kind 4), or the temporary data
// file (kind 1). An EPS picture naming the user's own file keeps the name
// and its bytes are passed over. False makes the frame unreadable.
bool ReadClipboardPictureData(Stream* stream, FrameRecord& f) {
  DWORD length;
  if (ReadFieldInto(stream, f.sourceType) <= 0 || ReadFieldLong(stream, &length) <= 0) return false;
  MemoryTransfer& m = *FieldIo.FieldMemory;
  if (length > m.size - m.position) return false;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(m.data + m.position);
  m.position += length;
  bool eps = f.flags & kFrameEps;
  if (eps && (f.flags & kFrameUserFile)) return true;
  char temp[kTempNameMax];
  if (!GetTempFileName(0, eps ? "EPS" : "RAZ", 0, temp)) return false;
  RegisterOwnTemporaryFile(temp);
  HFILE out = DosOpen(temp, OF_WRITE);
  bool ok = out != HFILE_ERROR && WriteHugeBlock(out, bytes, length);
  if (out != HFILE_ERROR && _lclose(out) == HFILE_ERROR) ok = false;
  if (!ok || !SetFrameString(f, eps ? kSourceFile : kTempDataFile, temp)) {
    DeleteOwnTemporaryFile(temp);
    return false;
  }
  return true;
}

// The bytes that travel with a picture in the clipboard form.
bool WriteClipboardPictureData(Stream* stream, const FrameRecord& f) {
  char file[kFrameStringBytes] = "";
  bool eps = f.flags & kFrameEps;
  if (eps) {
    if (!(f.flags & kFrameUserFile)) GetFrameString(f, kSourceFile, file, sizeof file);
  } else {
    GetFrameString(f, kTempDataFile, file, sizeof file);
    if (!file[0]) GetFrameString(f, kSourceFile, file, sizeof file);
  }
  std::vector<BYTE> bytes;
  if (file[0]) {
    HFILE in = DosOpen(file, OF_READ | DOS_OPEN_REGULAR);
    if (in == HFILE_ERROR) return false;
    LONG length = DosFileLength(in);
    bool ok = length >= 0;
    if (ok) bytes.resize(std::size_t(length));
    ok = ok && ReadHugeBlock(in, bytes.data(), DWORD(bytes.size()));
    _lclose(in);
    if (!ok) return false;
  }
  return WriteFieldString(stream, 2, f.sourceType) > 0 && WriteFieldLong(stream, 2, DWORD(bytes.size())) > 0 &&
         (bytes.empty() || WriteRaw(stream, bytes.data(), bytes.size()) == 0);
}

}  // namespace

int ReadPictureBlock(Stream* stream, FrameRecord& f, const char* sheetPath, bool* pending) {
  char tag[16];
  if (ReadFieldLine(stream, tag, sizeof tag) < 0) return 0;
  bool second = std::strcmp(tag, "[raz2]") == 0;
  if (!second && std::strcmp(tag, "[raz]") != 0) return 0;
  char data[80], snapshot[80];
  if (!ReadFieldInto(stream, data) || !ReadFieldInto(stream, f.sourceType)) return 0;
  if (second && !ReadFieldInto(stream, f.libraryType)) return 0;
  if (!ReadFieldInto(stream, snapshot)) return 0;
  WORD scaling;
  bool ok = ReadFieldWord(stream, &scaling) > 0 && ReadFieldByte(stream, &f.scalingUnit) > 0 &&
            ReadFieldShort(stream, &f.pictureLeft) > 0 && ReadFieldShort(stream, &f.pictureTop) > 0 &&
            ReadFieldShort(stream, &f.pictureRight) > 0 && ReadFieldShort(stream, &f.pictureBottom) > 0 &&
            ReadFieldWord(stream, &f.percentage) > 0 && ReadFieldWord(stream, &f.rotation) > 0;
  f.scaling = scaling;
  if (ok && second)
    ok = ReadFieldShort(stream, &f.originX) > 0 && ReadFieldShort(stream, &f.originY) > 0;
  DWORD words = 0;
  if (!ok || ReadFieldLong(stream, &words) <= 0 || words > kMaxPictureWords) return 0;
  f.pictureData = 0;
  if (words) {
    HGLOBAL block = GlobalAlloc(0x0002, words * 2);
    if (!block) return 0;
    f.pictureData = block;
    auto* w = static_cast<WORD*>(GlobalLock(block));
    for (DWORD i = 0; i < words; ++i)
      if (ReadFieldWord(stream, &w[i]) <= 0) {
        GlobalUnlock(block);
        return 0;
      }
    GlobalUnlock(block);
  }
  *pending = false;
  if (!second) {
    char field[16];
    if (ReadFieldLine(stream, field, sizeof field) < 0) {
      f.pictureState |= kPictureOriginFromLibrary;
    } else if (FieldLineIsTag()) {
      f.libraryType[0] = 0;
      f.originX = f.originY = 0;
      f.pictureState |= kPictureOriginFromLibrary;
      *pending = true;
    } else {
      UnescapeInto(field, f.libraryType, sizeof f.libraryType);
      if (ReadFieldShort(stream, &f.originX) <= 0 || ReadFieldShort(stream, &f.originY) <= 0) return 0;
      // The clipboard form writes an empty type rather than none.
      if (!f.libraryType[0]) f.pictureState |= kPictureOriginFromLibrary;
    }
  }
  // The data file: a side-file extension names the document's own file;
  // any other name is the user's file and is never deleted or copied.
  const char* owner = sheetPath ? sheetPath : DocumentFile.DocumentName;
  std::string source = IsSideFileExtension(data) ? SideFileName(owner, data) : std::string(data);
  if (!SetFrameString(f, kSourceFile, source.c_str())) return 0;
  if (IsSideFileExtension(data)) MarkSideFileNumber(DecodeSideFileNumber(data + 2));
  // From a file, an EPS file that is no side file is the user's own; the
  // clipboard form brings its bytes, or its flag says the name is the user's.
  if (!FieldIo.FieldMemory && (f.flags & kFrameEps) && !IsSideFileOf(source.c_str(), owner)) f.flags |= kFrameUserFile;
  if (FieldIo.FieldMemory && !ReadClipboardPictureData(stream, f)) return 0;
  // A snapshot is only ever a side file of the document; EPS pictures
  // have none.
  if (IsSideFileExtension(snapshot) && !(f.flags & kFrameEps)) {
    MarkSideFileNumber(DecodeSideFileNumber(snapshot + 2));
    std::string snap = SideFileName(owner, snapshot);
    // A snapshot older than a data file of the user's is stale: it is
    // dropped (its side file goes at the next save) and made again when
    // the picture is painted.
    DosFileStatus ofData, ofSnapshot;
    bool stale = !IsSideFileExtension(data) && DosStat(source, &ofData) == 0 &&
                 DosStat(snap, &ofSnapshot) == 0 && ofSnapshot.modifyTime < ofData.modifyTime;
    if (!stale) SetFrameString(f, kSnapshotFile, snap.c_str());
  }
  return 1;
}

namespace {

// The directory part of a DOS name, with its backslash.
std::string DirectoryOf(const std::string& name) {
  std::size_t sep = name.find_last_of("\\/:");
  return sep == std::string::npos ? std::string() : name.substr(0, sep + 1);
}

// The extension of a name (from its last dot after the last separator).
std::string ExtensionOf(const std::string& name) {
  std::size_t sep = name.find_last_of("\\/:");
  std::size_t dot = name.rfind('.');
  return dot != std::string::npos && (sep == std::string::npos || dot > sep) ? name.substr(dot) : std::string();
}

// Opens a regular file for reading unless its name is a symbolic link.
HFILE OpenNoLink(const std::string& name) {
  return DosOpen(name, OF_READ | DOS_OPEN_REGULAR | DOS_OPEN_NOFOLLOW);
}

// A new file "~<prefix><4 hex digits>.TMP" in directory, created
// exclusively with mode 0600 (an existing name or link is never opened).
HFILE CreateTemporaryIn(const std::string& directory, const char* prefix, std::string* name) {
  static unsigned next = 0;
  if (!next) next = unsigned(std::time(nullptr)) & 0xFFFF;
  for (int tries = 0; tries < 256; ++tries) {
    char file[16];
    std::snprintf(file, sizeof file, "~%.3s%04X.TMP", prefix, (next++ & 0xFFFF));
    *name = directory + file;
    HFILE h = DosOpen(*name, OF_WRITE | DOS_OPEN_CREATE | DOS_OPEN_EXCLUSIVE | DOS_OPEN_PRIVATE);
    if (h != HFILE_ERROR) {
      RegisterOwnTemporaryFile(name->c_str());
      return h;
    }
    if (DosGetLastError() != DOS_FILE_EXISTS) break;
  }
  name->clear();
  return HFILE_ERROR;
}

void PutWord(BYTE* at, WORD v) {
  at[0] = BYTE(v & 0xFF);
  at[1] = BYTE(v >> 8);
}

// What the older forms share once their values are read. source is the
// source file, data the data file; a bitmap gives its values, a metafile
// its fixed type.
int FinishOldPicture(FrameRecord& f, const char* sheetPath, WORD scaling, short left, short top, short width,
                     short height, const char* source, const char* dataFile, const char* fixedType,
                     const OldBitmapValues* bitmap) {
  f.flags &= ~DWORD(0x01) & ~(DWORD(0x0004) << 16) & ~kFrameText;
  f.flags |= kFramePicture;
  if (scaling & 0x0400) f.flags |= kFrameEps;
  if (f.text != kNoRecord) FreeParagraphChain(f.text);
  f.text = kNoRecord;
  f.scaling = WORD(scaling & 0x601F);
  f.pictureLeft = left;
  f.pictureTop = short(-top);
  f.pictureRight = short(width + left);
  f.pictureBottom = short(-(top + height));
  f.originX = left;
  f.originY = short(-top);
  f.pictureState = 0;
  f.libraryType[0] = 0;
  const char* owner = sheetPath && DocumentFile.TemplateContents ? sheetPath : DocumentFile.DocumentName;
  // A data file without a drive lies beside the document (beside the
  // style sheet while no document is being opened).
  std::string data = dataFile;
  if (!data.empty() && (data.size() < 2 || data[1] != ':') && data[0] != '\\')
    data = DirectoryOf(DocumentFile.DocumentName[0] ? DocumentFile.DocumentName : sheetPath ? sheetPath : "") + data;
  std::string extension = ExtensionOf(source);
  bool fromSideFile = IsSideFileExtension(extension.c_str());
  std::string name;
  if (fromSideFile) {
    MarkSideFileNumber(DecodeSideFileNumber(extension.c_str() + 2));
    name = SideFileName(owner, extension.c_str());
    lstrcpyn(f.sourceType, fixedType ? fixedType : ".hvp", sizeof f.sourceType);
  } else {
    name = data;
    if (fixedType) {
      lstrcpyn(f.sourceType, fixedType, sizeof f.sourceType);
    } else if (!(f.flags & kFrameEps)) {
      // The type is the data file's extension; a directory after the
      // last dot makes the frame unreadable.
      std::size_t dot = name.rfind('.'), sep = name.find_last_of("\\/:");
      if (dot == std::string::npos || (sep != std::string::npos && sep > dot)) return 0;
      lstrcpyn(f.sourceType, name.c_str() + dot, sizeof f.sourceType);
    }
  }
  if (!SetFrameString(f, kSourceFile, name.c_str())) return 0;
  // A file named by the document is the user's own: never deleted.
  if ((f.flags & kFrameEps) && !IsSideFileOf(name.c_str(), owner)) f.flags |= kFrameUserFile;
  // Without a document (or sheet) name there is no directory of its own.
  if (fromSideFile && bitmap && !(f.flags & kFrameEps) && owner && owner[0])
    WriteBitmapDataFile(f, *bitmap, DirectoryOf(owner));
  return 1;
}

// An optional last line: the next tag leaves it pending.
bool OptionalWord(Stream* stream, WORD* out, WORD otherwise, bool* pending) {
  *out = otherwise;
  if (ReadFieldWord(stream, out) <= 0) return false;
  if (FieldLineIsTag()) {
    *out = otherwise;
    *pending = true;
    return false;
  }
  return true;
}

}  // namespace

bool WriteBitmapDataFile(FrameRecord& f, const OldBitmapValues& v, const std::string& directory) {
  lstrcpyn(f.sourceType, ".hvp", sizeof f.sourceType);
  char old[kFrameStringBytes];
  GetFrameString(f, kSourceFile, old, sizeof old);
  HFILE in = OpenNoLink(old);
  if (in == HFILE_ERROR) return false;
  std::string temp;
  HFILE out = CreateTemporaryIn(directory, "RAZ", &temp);
  if (out == HFILE_ERROR) {
    _lclose(in);
    return false;
  }
  // The header; bytes per row in the 16-bit arithmetic of the format.
  BYTE header[kBitmapHeaderBytes] = {'H', 'V'};
  short product = short(v.width * v.bitsPerPixel);
  short row = short(short(short(product + 15) / 16) * 2);
  PutWord(header + 2, v.width);
  PutWord(header + 4, v.height);
  PutWord(header + 6, WORD(row));
  header[8] = BYTE(v.planes);
  header[9] = BYTE(v.bitsPerPixel);
  PutWord(header + 10, v.twipsWidth);
  PutWord(header + 12, WORD(-short(v.twipsHeight)));
  PutWord(header + 14, 0x1102);
  bool ok = _lwrite(out, header, sizeof header) == sizeof header;
  // The bits through one buffer of bounded size, no more than the file
  // held when it was opened.
  std::vector<BYTE> buffer(kBitmapCopyBytes);
  LONG length = DosFileLength(in);
  DWORD left = length < 0 ? 0 : DWORD(length);
  ok = ok && length >= 0;
  while (ok && left > 0) {
    UINT got = _lread(in, buffer.data(), UINT(left < buffer.size() ? left : buffer.size()));
    if (got == kFileIoError) ok = false;
    if (!ok || got == 0) break;
    ok = _lwrite(out, buffer.data(), got) == got;
    left -= got;
  }
  _lclose(in);
  if (_lclose(out) == HFILE_ERROR) ok = false;
  if (!ok) {
    DeleteOwnTemporaryFile(temp.c_str());
    return false;
  }
  // The picture now lives in the new file; the old one stays as it is.
  SetFrameString(f, kTempDataFile, temp.c_str());
  SetFrameString(f, kLibraryName, "");
  SetFrameString(f, kSourceFile, "");
  f.flags |= kFramePicture;
  f.flags &= ~kFrameText;
  return true;
}

int ConvertOldBitmapFrame(Stream* stream, FrameRecord& f, const char* sheetPath, bool* pending) {
  char tag[16];
  if (ReadFieldLine(stream, tag, sizeof tag) < 0 || std::strcmp(tag, "[btmap]") != 0) return 0;
  WORD unused, width, height, planes, bits, scaling, twipsWidth, twipsHeight;
  DWORD length;
  short left, top, pictureWidth, pictureHeight;
  char source[80], data[80];
  bool ok = ReadFieldWord(stream, &unused) > 0 && ReadFieldWord(stream, &width) > 0 &&
            ReadFieldWord(stream, &height) > 0 && ReadFieldLong(stream, &length) > 0 &&
            ReadFieldWord(stream, &planes) > 0 && ReadFieldWord(stream, &bits) > 0 &&
            ReadFieldShort(stream, &left) > 0 && ReadFieldShort(stream, &top) > 0 &&
            ReadFieldShort(stream, &pictureWidth) > 0 && ReadFieldShort(stream, &pictureHeight) > 0 &&
            ReadFieldWord(stream, &twipsWidth) > 0 && ReadFieldWord(stream, &twipsHeight) > 0 &&
            ReadFieldWord(stream, &scaling) > 0 && ReadFieldByte(stream, &f.scalingUnit) > 0 &&
            ReadFieldInto(stream, source) > 0 && ReadFieldInto(stream, data) > 0;
  if (!ok) return 0;
  f.percentage = 100;
  f.rotation = 0;
  *pending = false;
  if (Loader.FileVersion >= 4) {
    BYTE a, b, c;
    if (ReadFieldWord(stream, &unused) <= 0 || ReadFieldByte(stream, &a) <= 0 || ReadFieldByte(stream, &b) <= 0 ||
        ReadFieldByte(stream, &c) <= 0)
      return 0;
    if (OptionalWord(stream, &f.percentage, 100, pending) && ReadFieldWord(stream, &f.rotation) <= 0) return 0;
  }
  OldBitmapValues bitmap{width, height, planes, bits, twipsWidth, twipsHeight};
  return FinishOldPicture(f, sheetPath, scaling, left, top, pictureWidth, pictureHeight, source, data, nullptr,
                          &bitmap);
}

int ConvertOldMetafileFrame(Stream* stream, FrameRecord& f, const char* sheetPath, bool* pending) {
  char tag[16];
  if (ReadFieldLine(stream, tag, sizeof tag) < 0 || std::strcmp(tag, "[mf]") != 0) return 0;
  WORD unused, scaling;
  DWORD unusedLong;
  short width, height, left, top;
  char source[80], data[80];
  bool ok = ReadFieldWord(stream, &unused) > 0 && ReadFieldWord(stream, &unused) > 0 &&
            ReadFieldWord(stream, &unused) > 0 && ReadFieldLong(stream, &unusedLong) > 0 &&
            ReadFieldWord(stream, &scaling) > 0 && ReadFieldByte(stream, &f.scalingUnit) > 0 &&
            ReadFieldShort(stream, &width) > 0 && ReadFieldShort(stream, &height) > 0 &&
            ReadFieldShort(stream, &left) > 0 && ReadFieldShort(stream, &top) > 0 &&
            ReadFieldInto(stream, source) > 0 && ReadFieldInto(stream, data) > 0;
  if (!ok) return 0;
  *pending = false;
  f.rotation = 0;
  OptionalWord(stream, &f.percentage, 100, pending);
  return FinishOldPicture(f, sheetPath, scaling, left, top, width, height, source, data, ".wmf", nullptr);
}

int WritePictureBlock(Stream* stream, const FrameRecord& f, const char* target) {
  char source[80], snapshot[80];
  GetFrameString(f, kSourceFile, source, sizeof source);
  GetFrameString(f, kSnapshotFile, snapshot, sizeof snapshot);
  // Side files are named by their extension alone.
  std::string data = IsSideFileOf(source, target) || IsSideFileOf(source, DocumentFile.DocumentName)
                         ? std::string(source + std::strlen(source) - 4)
                         : std::string(source);
  std::string snap = IsSideFileOf(snapshot, target) || IsSideFileOf(snapshot, DocumentFile.DocumentName)
                         ? std::string(snapshot + std::strlen(snapshot) - 4)
                         : std::string();
  bool ok = WriteFieldTag(stream, 1, "[raz]") > 0 && WriteFieldString(stream, 2, data) > 0 &&
            WriteFieldString(stream, 2, f.sourceType) > 0 && WriteFieldString(stream, 2, snap) > 0;
  const WORD numbers[] = {f.scaling, f.scalingUnit, WORD(f.pictureLeft), WORD(f.pictureTop),
                          WORD(f.pictureRight), WORD(f.pictureBottom), f.percentage, f.rotation};
  for (WORD v : numbers) ok = ok && WriteFieldWord(stream, 2, v) > 0;
  DWORD words = f.pictureData ? GlobalSize(f.pictureData) / 2 : 0;
  ok = ok && WriteFieldLong(stream, 2, words) > 0;
  if (ok && words) {
    auto* w = static_cast<const WORD*>(GlobalLock(f.pictureData));
    for (DWORD i = 0; i < words && ok; ++i) ok = WriteFieldWord(stream, 2, w[i]) > 0;
    GlobalUnlock(f.pictureData);
  }
  // The clipboard form always has the library type, so that the data
  // after it is not taken for it.
  if (ok && (f.libraryType[0] || FieldIo.FieldMemory))
    ok = WriteFieldString(stream, 2, f.libraryType) > 0 && WriteFieldWord(stream, 2, WORD(f.originX)) > 0 &&
         WriteFieldWord(stream, 2, WORD(f.originY)) > 0;
  if (ok && FieldIo.FieldMemory) ok = WriteClipboardPictureData(stream, f);
  return ok ? 1 : 0;
}
