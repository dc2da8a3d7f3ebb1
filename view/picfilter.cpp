// Graphics import filters: a frame's source converted through the filter
// the registry names for its type, into a new temporary file of this
// instance, and the placeable-metafile writer. Nothing of the frame is
// touched here: the caller puts the new file in place once it stands.
#include "view/picfilter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "docfile/pictures.h"
#include "engine/document.h"
#include "platform/memory.h"
#include "platform/metafile.h"
#include "platform/module.h"
#include "platform/tempfile.h"
#include "services/launcher.h"
#include "services/messages.h"
#include "view/framepaint.h"
#include "view/mapping.h"
#include "view/pichost.h"

namespace {

constexpr WORD kStrGetFilterInfo = 686;
constexpr WORD kStrGetFilterPref = 687;
constexpr WORD kStrImportGr = 688;
constexpr short kFilterInfoVersion = 2;

// A filter's code as the user sees it; 0 and unknown codes say nothing.
void TellFilterCode(HLOCAL frame, WORD code, const std::string& source) {
  struct Message {
    WORD code, id, style, help;
    bool withPath;
  };
  static constexpr Message kMessages[] = {
      {1, 739, kMbIconStop, 1005, false},        {2, 110, kMbIconInformation, 1018, false},
      {3, 678, kMbIconExclamation, 1168, true},  {4, 91, kMbIconExclamation, 1002, false},
      {6, 677, kMbIconStop, 1022, false},        {7, 565, kMbIconInformation, 1144, true},
  };
  for (const Message& m : kMessages) {
    if (m.code != code) continue;
    if (!NotePictureFailure(frame)) return;
    if (m.withPath) {
      char text[kMessageBufferBytes];
      FormatResString(m.id, text, source.c_str());
      AppMessageBox(App.FrameWindow, text, ProgramTitle(), m.style, m.help);
    } else {
      ShowResMessage(App.FrameWindow, m.id, m.style, m.help);
    }
  }
}

std::string EntryName(WORD id) {
  char name[32] = "";
  LoadResString(id, name, sizeof name);
  return name;
}

// A new, empty temporary file of this instance: made exclusively, so that
// nobody else's file of that name is ever handed to the filter.
bool NewDataFile(std::string* name) {
  char temp[kTempNameMax];
  if (!GetTempFileName(0, "RAZ", 0, temp)) return false;
  RegisterOwnTemporaryFile(temp);
  *name = temp;
  return true;
}

// Step of filters with "GetFilterInfo": the returned metafile written
// with its placeable header. 1, or 0 after the message (none when the
// filter declined at GetFilterInfo).
int ImportThroughEntries(HLOCAL frame, HINSTANCE filter, GetFilterInfoProc info, const std::string& source,
                         const char* sourceType, std::string* written) {
  HGLOBAL preferences = 0;
  auto pref = GetProcAs<GetFilterPrefProc>(filter, EntryName(kStrGetFilterPref).c_str());
  auto import = GetProcAs<ImportGrProc>(filter, EntryName(kStrImportGr).c_str());
  if (!info(kFilterInfoVersion, nullptr, &preferences, nullptr) || !pref || !import) {
    if (preferences) GlobalFree(preferences);
    return 0;
  }
  pref(App.AppInstance, App.FrameWindow, preferences, 1);
  GraphicsFileDescription file{};
  std::snprintf(file.type, sizeof file.type, "%s", sourceType[0] == '.' ? sourceType + 1 : sourceType);
  std::snprintf(file.path, sizeof file.path, "%s", source.c_str());
  GraphicsPictureDescription picture{};
  WORD code = import(GetViewDC(), &file, &picture, preferences);
  // The preferences and the metafile are ours to release, whatever came.
  if (preferences) GlobalFree(preferences);
  auto release = [&] {
    if (picture.metafile) DeleteMetaFile(picture.metafile);
  };
  if (code != 0) {
    release();
    TellFilterCode(frame, code, source);
    return 0;
  }
  // No units per inch would divide by zero when the picture is sized.
  if (!picture.metafile || picture.unitsPerInch == 0) {
    release();
    TellFilterCode(frame, 4, source);
    return 0;
  }
  std::string name;
  if (!NewDataFile(&name)) {
    release();
    TellFilterCode(frame, 6, source);
    return 0;
  }
  HFILE out = DosOpen(name, OF_WRITE | DOS_OPEN_TRUNCATE | DOS_OPEN_NOFOLLOW);
  short left = std::min(picture.left, picture.right), right = std::max(picture.left, picture.right);
  short top = std::min(picture.top, picture.bottom), bottom = std::max(picture.top, picture.bottom);
  // An empty side gets one unit: the metafile library takes no empty box.
  if (right == left) right = short(left + 1);
  if (bottom == top) bottom = short(top + 1);
  bool ok = out != HFILE_ERROR &&
            WritePlaceableMetafile(out, picture.metafile, left, top, right, bottom, picture.unitsPerInch, MM_ANISOTROPIC);
  if (out != HFILE_ERROR && _lclose(out) == HFILE_ERROR) ok = false;
  release();
  if (!ok) {
    DeleteOwnTemporaryFile(name.c_str());
    TellFilterCode(frame, 6, source);
    return 0;
  }
  *written = name;
  return 1;
}

// Step of filters with only their ordinal-11 entry: the filter writes the
// file and names its type.
int ImportThroughOrdinal(HLOCAL frame, FilterConvertProc convert, const std::string& source, std::string* written,
                         char type[5]) {
  std::string name;
  if (!NewDataFile(&name)) {
    TellFilterCode(frame, 6, source);
    return 0;
  }
  HDC dc = GetViewDC();
  HWND main = App.FrameWindow;
  RECT area{};
  if (dc) GetFrameInteriorRect(dc, frame, &area, 2);
  char reported[5] = {};
  WORD code = convert(source.c_str(), name.c_str(), &main, &dc, short(area.left), short(area.top), short(area.right),
                      short(area.bottom), reported);
  // The filter may leave the type unterminated.
  reported[4] = 0;
  if (code != 0 || !FilterTypeSound(reported)) {
    DeleteOwnTemporaryFile(name.c_str());
    if (code != 0)
      TellFilterCode(frame, code, source);
    else if (NotePictureFailure(frame))
      ShowResMessage(App.FrameWindow, 681, kMbIconExclamation, 1171);
    return 0;
  }
  std::memcpy(type, reported, 5);
  *written = name;
  return 1;
}

}  // namespace

int WritePlaceableMetafile(HFILE file, HMETAFILE metafile, short left, short top, short right, short bottom,
                           WORD unitsPerInch, WORD mapMode) {
  if (unitsPerInch == 0) return 0;
  LONG size = GdiGetMetaFileBits(metafile, nullptr, 0);
  if (size <= 0) return 0;
  std::vector<BYTE> bits(static_cast<std::size_t>(size));
  if (GdiGetMetaFileBits(metafile, bits.data(), size) != size) return 0;
  PLACEABLEHEADER header{};
  header.key = PLACEABLE_KEY;
  // The metafile library takes offset 4 as the mapping mode only when the
  // reserved word says so.
  bool named = mapMode >= 1 && mapMode <= 6;
  header.hmf = named ? mapMode : 0;
  header.left = left, header.top = top, header.right = right, header.bottom = bottom;
  header.inch = unitsPerInch;
  header.reserved = named ? 0xFFEEDDCCu : 0;
  header.checksum = GdiPlaceableChecksum(&header);
  if (_lwrite(file, &header, sizeof header) != sizeof header) return 0;
  return WriteHugeBlock(file, bits.data(), DWORD(size)) ? 1 : 0;
}

bool FilterTypeSound(const char type[5]) {
  if (type[0] != '.') return false;
  int n = 0;
  while (n < 3 && type[1 + n] && std::isalnum(static_cast<unsigned char>(type[1 + n]))) ++n;
  return n >= 1 && type[1 + n] == 0;
}

int ConvertThroughFilter(HLOCAL frame, const ObjectRegistryRecord& filter, std::string* written, char type[5]) {
  const FrameRecord& f = *Rec<FrameRecord>(frame);
  char source[kFrameStringBytes];
  GetFrameString(f, kSourceFile, source, sizeof source);
  char sourceType[sizeof f.sourceType + 1] = {};
  std::memcpy(sourceType, f.sourceType, sizeof f.sourceType);
  HINSTANCE lib = LoadLibraryFromProgramDir(filter.library);
  if (ModuleLoadFailed(lib)) {
    if (NotePictureFailure(frame)) {
      char text[kMessageBufferBytes];
      FormatResString(368, text, filter.library);
      AppMessageBox(App.FrameWindow, text, ProgramTitle(), kMbIconExclamation, 1105);
    }
    return 0;
  }
  int ok = 0;
  if (auto info = GetProcAs<GetFilterInfoProc>(lib, EntryName(kStrGetFilterInfo).c_str())) {
    ok = ImportThroughEntries(frame, lib, info, source, sourceType, written);
    if (ok) std::memcpy(type, ".wmf", 5);
  } else if (auto convert = ProcAs<FilterConvertProc>(GetProcAddress(lib, kFilterConvertOrdinal))) {
    ok = ImportThroughOrdinal(frame, convert, source, written, type);
  }
  FreeLibrary(lib);
  return ok;
}
