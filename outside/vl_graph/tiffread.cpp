// The TIFF filter, vl_tiff.flt: a TIFF file (an EPS file's preview among
// others) decoded by libtiff from memory and written as the bitmap
// library's data file ("HV", 24 bits, top row first), whose type ".HVP"
// it reports. Its entry is the one of ordinal 11: the word processor then
// writes the picture's size in twips into the header when it knows it.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "graphfilter.h"
#include "platform/dosfile.h"
#include "platform/module.h"

namespace {

constexpr WORD kWriteError = 6;

// The file's bytes as libtiff reads them: from memory, never a file of
// its own.
struct MemoryTiff {
  const std::vector<BYTE>* bytes;
  toff_t at = 0;
};

tsize_t Read(thandle_t h, tdata_t buffer, tsize_t n) {
  auto* m = static_cast<MemoryTiff*>(h);
  if (n < 0 || m->at >= m->bytes->size()) return 0;
  tsize_t got = tsize_t(std::min<toff_t>(toff_t(n), m->bytes->size() - m->at));
  std::memcpy(buffer, m->bytes->data() + m->at, std::size_t(got));
  m->at += toff_t(got);
  return got;
}
tsize_t Write(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t Seek(thandle_t h, toff_t offset, int whence) {
  auto* m = static_cast<MemoryTiff*>(h);
  toff_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->bytes->size() : 0;
  m->at = base + offset;
  return m->at;
}
int Close(thandle_t) { return 0; }
toff_t Size(thandle_t h) { return static_cast<MemoryTiff*>(h)->bytes->size(); }
int Map(thandle_t, tdata_t*, toff_t*) { return 0; }
void Unmap(thandle_t, tdata_t, toff_t) {}

// libtiff's messages would go to the standard error; the codes tell.
void Quiet(const char*, const char*, va_list) {}

void PutWord(std::vector<BYTE>& out, unsigned v) {
  out.push_back(BYTE(v));
  out.push_back(BYTE(v >> 8));
}

// The bitmap data file: the header (twips not known), then the rows.
std::vector<BYTE> BitmapFileOf(int width, int height, const std::vector<uint32_t>& rgba) {
  std::size_t row = (std::size_t(width) * 24 + 15) / 16 * 2;
  std::vector<BYTE> out;
  out.reserve(16 + row * std::size_t(height));
  out.push_back('H');
  out.push_back('V');
  PutWord(out, unsigned(width));
  PutWord(out, unsigned(height));
  PutWord(out, unsigned(row));
  out.push_back(1);
  out.push_back(24);
  PutWord(out, 0);
  PutWord(out, 0);
  PutWord(out, 0x0A03);
  for (int y = 0; y < height; ++y) {
    std::size_t start = out.size();
    for (int x = 0; x < width; ++x) {
      uint32_t p = rgba[std::size_t(y) * std::size_t(width) + std::size_t(x)];
      // Transparent parts show white, as the page under them.
      unsigned a = TIFFGetA(p);
      auto over = [a](unsigned c) { return BYTE((c * a + 255 * (255 - a)) / 255); };
      out.push_back(over(TIFFGetB(p)));
      out.push_back(over(TIFFGetG(p)));
      out.push_back(over(TIFFGetR(p)));
    }
    out.resize(start + row, 0);
  }
  return out;
}

WORD DecodeQuietly(const std::vector<BYTE>& bytes, int* width, int* height, std::vector<uint32_t>& rgba);

WORD Decode(const std::vector<BYTE>& bytes, int* width, int* height, std::vector<uint32_t>& rgba) {
  if (bytes.size() < 8 || !((bytes[0] == 'I' && bytes[1] == 'I') || (bytes[0] == 'M' && bytes[1] == 'M')))
    return kGraphWrongType;
  // Quiet only for this decoding: libtiff outlives this library in a
  // process that uses it too, and must not keep a handler unloaded with it.
  TIFFErrorHandler error = TIFFSetErrorHandler(Quiet);
  TIFFErrorHandler warning = TIFFSetWarningHandler(Quiet);
  WORD code = DecodeQuietly(bytes, width, height, rgba);
  TIFFSetErrorHandler(error);
  TIFFSetWarningHandler(warning);
  return code;
}

WORD DecodeQuietly(const std::vector<BYTE>& bytes, int* width, int* height, std::vector<uint32_t>& rgba) {
  MemoryTiff memory{&bytes};
  TIFF* tiff = TIFFClientOpen("preview", "rm", &memory, Read, Write, Seek, Close, Size, Map, Unmap);
  if (!tiff) return kGraphReadError;
  uint32_t w = 0, h = 0;
  WORD code = kGraphOk;
  if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h))
    code = kGraphReadError;
  // The size is refused from the header, before its pixels are allocated.
  if (code == kGraphOk &&
      (w < 1 || h < 1 || w > kGraphMaxSide || h > kGraphMaxSide || std::uint64_t(w) * h > kGraphMaxPixels))
    code = kGraphCannotImport;
  if (code == kGraphOk) {
    rgba.assign(std::size_t(w) * h, 0);
    if (!TIFFReadRGBAImageOriented(tiff, w, h, rgba.data(), ORIENTATION_TOPLEFT, 0)) code = kGraphReadError;
  }
  TIFFClose(tiff);
  *width = int(w);
  *height = int(h);
  return code;
}

WORD Convert(LPCSTR source, LPCSTR target, HWND*, HDC*, short, short, short, short, char* type) {
  if (!source || !target || !type) return kGraphCannotImport;
  std::vector<BYTE> bytes;
  if (WORD code = ReadWholeFile(source, bytes)) return code;
  int width = 0, height = 0;
  std::vector<uint32_t> rgba;
  if (WORD code = Decode(bytes, &width, &height, rgba)) return code;
  bytes = BitmapFileOf(width, height, rgba);
  rgba = {};
  HFILE out = DosOpen(target, OF_WRITE | DOS_OPEN_TRUNCATE | DOS_OPEN_NOFOLLOW | DOS_OPEN_REGULAR);
  if (out == HFILE_ERROR) return kWriteError;
  bool ok = true;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    UINT piece = UINT(std::min<std::size_t>(bytes.size() - done, 0x8000));
    ok = _lwrite(out, bytes.data() + done, piece) == piece;
    done += piece;
  }
  if (_lclose(out) == HFILE_ERROR) ok = false;
  if (!ok) return kWriteError;
  std::memcpy(type, ".HVP", 5);
  return kGraphOk;
}

const ModuleExport kExports[] = {
    VLM_EXPORT(11, nullptr, Convert),
};

}  // namespace

VLM_MODULE_EXPORTS(kExports, nullptr);
