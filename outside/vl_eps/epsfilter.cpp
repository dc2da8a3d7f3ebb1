// The EPS filter's entries: 11 converts (the bounding box and the
// PostScript section into the caller's 16-byte block, the preview into
// the caller's temporary file), 12 closes. The file is untrusted: every
// section the binary header names is checked against the file's size
// before anything is read from it.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "epsread.h"
#include "platform/dosfile.h"
#include "platform/module.h"

namespace {

// What convert fills: the box in points, the PostScript section.
struct EpsBlock {
  std::int16_t x0, y0, x1, y1;
  std::uint32_t offset, length;
} __attribute__((packed));
static_assert(sizeof(EpsBlock) == 16);

// How much of the PostScript section's start and end is searched for the
// bounding box comment (the header comments, or the trailer's for
// "(atend)").
constexpr std::uint32_t kCommentBytes = 64 * 1024;
constexpr UINT kCopyPiece = 0x8000;
constexpr unsigned char kPlaceableKey[4] = {0xD7, 0xCD, 0xC6, 0x9A};
constexpr std::uint32_t kPlaceableBytes = 22;

bool ReadAt(HFILE file, std::uint32_t offset, void* buffer, std::uint32_t count) {
  if (_llseek(file, LONG(offset), 0) != LONG(offset)) return false;
  auto* out = static_cast<char*>(buffer);
  while (count > 0) {
    UINT piece = UINT(std::min<std::uint32_t>(count, kCopyPiece));
    UINT got = _lread(file, out, piece);
    if (got != piece) return false;
    out += piece;
    count -= piece;
  }
  return true;
}

std::uint16_t FindBox(HFILE file, const EpsSection& ps, EpsBox* box) {
  std::uint32_t n = std::min(ps.length, kCommentBytes);
  std::string text(n, '\0');
  if (!ReadAt(file, ps.offset, text.data(), n)) return kEpsReadError;
  if (FindBoundingBox(text, box)) return kEpsConverted;
  if (ps.length > n) {
    std::uint32_t tail = std::min(ps.length - n, kCommentBytes);
    text.assign(tail, '\0');
    if (!ReadAt(file, ps.offset + ps.length - tail, text.data(), tail)) return kEpsReadError;
    if (FindBoundingBox(text, box)) return kEpsConverted;
  }
  return kEpsWrongType;
}

// The section into the target file; a metafile loses a placeable header,
// as the caller takes a plain metafile and writes its own.
std::uint16_t CopySection(HFILE file, EpsSection s, const char* target, bool metafile) {
  if (metafile && s.length > kPlaceableBytes) {
    unsigned char key[4];
    if (!ReadAt(file, s.offset, key, 4)) return kEpsReadError;
    if (std::memcmp(key, kPlaceableKey, 4) == 0) {
      s.offset += kPlaceableBytes;
      s.length -= kPlaceableBytes;
    }
  }
  HFILE out = DosOpen(target, OF_WRITE | DOS_OPEN_TRUNCATE | DOS_OPEN_NOFOLLOW | DOS_OPEN_REGULAR);
  if (out == HFILE_ERROR) return kEpsWriteError;
  std::vector<char> buffer(kCopyPiece);
  std::uint16_t status = kEpsConverted;
  if (_llseek(file, LONG(s.offset), 0) != LONG(s.offset)) status = kEpsReadError;
  for (std::uint32_t left = s.length; status == kEpsConverted && left > 0;) {
    UINT piece = UINT(std::min<std::uint32_t>(left, kCopyPiece));
    UINT got = _lread(file, buffer.data(), piece);
    if (got != piece) {
      status = kEpsReadError;
    } else if (_lwrite(out, buffer.data(), piece) != piece) {
      status = kEpsWriteError;
    }
    left -= piece;
  }
  if (_lclose(out) == HFILE_ERROR && status == kEpsConverted) status = kEpsWriteError;
  return status;
}

WORD Convert(LPCSTR source, LPCSTR target, HWND* /*mainWindow*/, EpsBlock* block) {
  if (!source || !target || !block) return kEpsCannotImport;
  // Only a regular file: a FIFO or a device would never end.
  HFILE file = DosOpen(source, OF_READ | DOS_OPEN_REGULAR);
  if (file == HFILE_ERROR) {
    int error = DosGetLastError();
    return error == 2 || error == 3 ? kEpsNoFile : kEpsCannotImport;
  }
  LONG size = DosFileLength(file);
  unsigned char head[30] = {};
  std::size_t headBytes = size > 0 ? std::min<std::size_t>(std::size_t(size), sizeof head) : 0;
  EpsLayout layout;
  EpsBox box;
  std::uint16_t status = size < 0 ? kEpsReadError : kEpsConverted;
  if (status == kEpsConverted && !ReadAt(file, 0, head, std::uint32_t(headBytes))) status = kEpsReadError;
  if (status == kEpsConverted) status = ReadEpsLayout(head, headBytes, std::uint64_t(size), &layout);
  if (status == kEpsConverted) status = FindBox(file, layout.postscript, &box);
  if (status == kEpsConverted && !BoxUsable(box)) status = kEpsWrongType;
  if (status == kEpsConverted) {
    if (layout.tiff.length) {
      status = CopySection(file, layout.tiff, target, false);
      if (status == kEpsConverted) status = kEpsTiffPreview;
    } else if (layout.metafile.length) {
      status = CopySection(file, layout.metafile, target, true);
      if (status == kEpsConverted) status = kEpsMetafilePreview;
    }
  }
  _lclose(file);
  if (status == kEpsConverted || status == kEpsTiffPreview || status == kEpsMetafilePreview)
    *block = EpsBlock{std::int16_t(box.x0), std::int16_t(box.y0),     std::int16_t(box.x1),
                      std::int16_t(box.y1), layout.postscript.offset, layout.postscript.length};
  return status;
}

// Nothing stays open between the calls.
void Close() {}

const ModuleExport kExports[] = {
    VLM_EXPORT(11, nullptr, Convert),
    VLM_EXPORT(12, nullptr, Close),
};

}  // namespace

VLM_MODULE_EXPORTS(kExports, nullptr);
