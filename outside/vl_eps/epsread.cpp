// The EPS file's layout and bounding box, on bytes already read.
#include "epsread.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Finds the parts of an EPS file and the size of its picture from bytes the caller has read, with
// no file access of its own. The layout comes first, as it tells where the PostScript text lies;
// the box is then searched for in that text and tested for a usable size.
constexpr unsigned char kBinaryMagic[4] = {0xC5, 0xD0, 0xD3, 0xC6};
constexpr std::size_t kBinaryHeaderBytes = 30;

// Little-endian whatever the host's order: 1E 00 00 00 gives 30.
std::uint32_t Dword(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// A section lies after the header and inside the file; an absent one has
// offset and length 0.
bool SectionSound(const EpsSection& s, std::uint64_t fileSize, bool required) {
  if (s.offset == 0 && s.length == 0) return !required;
  // The sum is made in 64 bits, since offset 0xFFFFFFF0 with length 0x20 would wrap to 0x10 in 32
  // and pass.
  return s.length > 0 && s.offset >= kBinaryHeaderBytes && std::uint64_t(s.offset) + s.length <= fileSize;
}

}  // namespace

std::uint16_t ReadEpsLayout(const unsigned char* head, std::size_t headBytes, std::uint64_t fileSize,
                            EpsLayout* layout) {
  *layout = EpsLayout{};
  if (headBytes >= 4 && std::memcmp(head, kBinaryMagic, 4) == 0) {
    if (headBytes < kBinaryHeaderBytes || fileSize < kBinaryHeaderBytes) return kEpsWrongType;
    layout->postscript = {Dword(head + 4), Dword(head + 8)};
    layout->metafile = {Dword(head + 12), Dword(head + 16)};
    layout->tiff = {Dword(head + 20), Dword(head + 24)};
    if (!SectionSound(layout->postscript, fileSize, true) || !SectionSound(layout->metafile, fileSize, false) ||
        !SectionSound(layout->tiff, fileSize, false)) {
      *layout = EpsLayout{};
      return kEpsWrongType;
    }
    return kEpsConverted;
  }
  // Plain PostScript is one section from offset 0; the size limit keeps its length within 32 bits.
  if (headBytes >= 4 && std::memcmp(head, "%!PS", 4) == 0 && fileSize <= 0xFFFFFFFFu) {
    layout->postscript = {0, std::uint32_t(fileSize)};
    return kEpsConverted;
  }
  return kEpsWrongType;
}

bool FindBoundingBox(const std::string& text, EpsBox* box) {
  static constexpr char kKey[] = "%%BoundingBox:";
  for (std::size_t at = text.find(kKey); at != std::string::npos; at = text.find(kKey, at + 1)) {
    // Only at the start of a line.
    if (at > 0 && text[at - 1] != '\n' && text[at - 1] != '\r') continue;
    std::size_t end = text.find_first_of("\r\n", at);
    // sizeof counts the closing 0, so the key is 14 characters; "%%BoundingBox: 0 0 10 20" leaves
    // the 10 after it.
    std::string line =
        text.substr(at + sizeof kKey - 1, end == std::string::npos ? std::string::npos : end - at - sizeof kKey + 1);
    double v[4];
    const char* p = line.c_str();
    int n = 0;
    for (; n < 4; ++n) {
      char* stop = nullptr;
      v[n] = std::strtod(p, &stop);
      // strtod also takes "inf" and "nan"; these and huge values stop here, so the conversions to
      // long below stay in range.
      if (stop == p || !std::isfinite(v[n]) || std::fabs(v[n]) > 1e9) break;
      p = stop;
    }
    if (n < 4) continue;
    // Rounding goes outwards: 10.2 10.8 99.1 200 becomes 10 10 100 200.
    box->x0 = long(std::floor(v[0]));
    box->y0 = long(std::floor(v[1]));
    box->x1 = long(std::ceil(v[2]));
    box->y1 = long(std::ceil(v[3]));
    return true;
  }
  return false;
}

bool BoxUsable(const EpsBox& b) {
  auto fits = [](long v) { return v >= -32768 && v <= 32767; };
  if (!fits(b.x0) || !fits(b.y0) || !fits(b.x1) || !fits(b.y1)) return false;
  if (b.x1 <= b.x0 || b.y1 <= b.y0) return false;
  // A point is 20 twips, so 1638 points (32760) pass and 1639 (32780) do not.
  return (b.x1 - b.x0) * 20 <= kEpsMaxTwips && (b.y1 - b.y0) * 20 <= kEpsMaxTwips;
}
