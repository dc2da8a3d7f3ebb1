// The entries every graphics import filter exports: GetFilterInfo,
// GetFilterPref and ImportGr. ImportGr reads the whole file, has the
// filter's format decode it, and returns a memory metafile holding the
// picture as one stretched-DIB record, at the screen's pixels per inch
// so that at 100 % every decoded pixel is one pixel of the screen.
#include <algorithm>
#include <cstring>
#include <vector>

#include "graphfilter.h"
#include "platform/bitmap.h"
#include "platform/dosfile.h"
#include "platform/memory.h"
#include "platform/module.h"

namespace {

// The preference block: nothing to prefer yet, but the exchange hands one
// over and the caller frees it.
constexpr DWORD kPreferenceBytes = 16;
// The metafile's twips size must fit 16 bits: units per inch grow for
// pictures of more than this many twips at the screen's resolution.
constexpr long kMaxTwips = 31680;

void PutWord(std::vector<BYTE>& out, unsigned v) {
  out.push_back(BYTE(v));
  out.push_back(BYTE(v >> 8));
}
void PutDword(std::vector<BYTE>& out, DWORD v) {
  PutWord(out, v & 0xFFFF);
  PutWord(out, v >> 16);
}

// The metafile's bytes: header, META_STRETCHDIB of the whole picture onto
// (0, 0, width, height), the end record.
std::vector<BYTE> MetafileOf(const DecodedPicture& picture) {
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = picture.width;
  info.biHeight = picture.height;
  info.biPlanes = 1;
  info.biBitCount = picture.compression == BI_RGB ? 24 : 0;
  info.biCompression = picture.compression;
  info.biSizeImage = DWORD(picture.bits.size());
  std::size_t dibBytes = sizeof info + picture.bits.size();
  std::size_t recordWords = 3 + 11 + (dibBytes + 1) / 2;
  std::size_t totalWords = 9 + recordWords + 3;
  std::vector<BYTE> out;
  out.reserve(totalWords * 2);
  PutWord(out, 1);  // in memory
  PutWord(out, 9);
  PutWord(out, 0x0300);
  PutDword(out, DWORD(totalWords));
  PutWord(out, 0);
  PutDword(out, DWORD(recordWords));
  PutWord(out, 0);
  PutDword(out, DWORD(recordWords));
  PutWord(out, 0x0F43);
  PutDword(out, 0x00CC0020);  // SRCCOPY
  PutWord(out, DIB_RGB_COLORS);
  for (int v : {picture.height, picture.width, 0, 0, picture.height, picture.width, 0, 0}) PutWord(out, unsigned(v));
  const BYTE* head = reinterpret_cast<const BYTE*>(&info);
  out.insert(out.end(), head, head + sizeof info);
  out.insert(out.end(), picture.bits.begin(), picture.bits.end());
  if (dibBytes % 2) out.push_back(0);
  PutDword(out, 3);
  PutWord(out, 0);
  return out;
}

WORD GetFilterInfo(short /*version*/, LPCSTR /*profile*/, HGLOBAL* preferences, LPCSTR /*types*/) {
  if (!preferences) return 0;
  *preferences = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kPreferenceBytes);
  return *preferences ? 1 : 0;
}

void GetFilterPref(HINSTANCE, HWND, HGLOBAL, WORD) {}

WORD ImportGr(HDC hdc, GraphicsFileDescription* file, GraphicsPictureDescription* picture, HGLOBAL) {
  if (!file || !picture) return kGraphCannotImport;
  *picture = GraphicsPictureDescription{};
  char path[sizeof file->path + 1] = {};
  std::memcpy(path, file->path, sizeof file->path);
  std::vector<BYTE> bytes;
  if (WORD code = ReadWholeFile(path, bytes)) return code;
  DecodedPicture decoded;
  if (WORD code = DecodeGraphicsFile(bytes, decoded)) return code;
  if (decoded.compression != BI_RGB) decoded.bits = std::move(bytes);
  bytes = {};
  int width = decoded.width, height = decoded.height;
  std::vector<BYTE> metafile = MetafileOf(decoded);
  decoded = {};
  HMETAFILE handle = GdiSetMetaFileBits(metafile.data(), LONG(metafile.size()));
  if (!handle) return kGraphNoMemory;
  long perInch = hdc ? GetDeviceCaps(hdc, LOGPIXELSX) : 0;
  if (perInch <= 0) perInch = 96;
  // A picture too large for 16-bit twips at the screen's resolution keeps
  // its proportions at a finer one.
  long side = std::max(width, height);
  if (side * 1440 / perInch > kMaxTwips) perInch = (side * 1440 + kMaxTwips - 1) / kMaxTwips;
  picture->metafile = handle;
  picture->left = picture->top = 0;
  picture->right = std::int16_t(width);
  picture->bottom = std::int16_t(height);
  picture->unitsPerInch = WORD(perInch);
  return kGraphOk;
}

}  // namespace

WORD CheckPictureSize(long width, long height) {
  if (width < 1 || height < 1 || width > kGraphMaxSide || height > kGraphMaxSide ||
      std::uint64_t(width) * std::uint64_t(height) > kGraphMaxPixels)
    return kGraphCannotImport;
  return kGraphOk;
}

WORD AllocatePicture(DecodedPicture& picture, long width, long height) {
  if (WORD code = CheckPictureSize(width, height)) return code;
  picture.width = int(width);
  picture.height = int(height);
  picture.bits.assign(picture.Stride() * std::size_t(height), 0xFF);
  return kGraphOk;
}

namespace {

const ModuleExport kExports[] = {
    VLM_EXPORT(0, "GetFilterInfo", GetFilterInfo),
    VLM_EXPORT(0, "GetFilterPref", GetFilterPref),
    VLM_EXPORT(0, "ImportGr", ImportGr),
};

}  // namespace

VLM_MODULE_EXPORTS(kExports, nullptr);
