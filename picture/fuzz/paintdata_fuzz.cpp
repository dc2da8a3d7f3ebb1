// Bitmap data files from arbitrary bytes, through VLMPAINT.DLL: one byte
// of painting choices (rotation, scale, invert and merge), then the file.
// Activated, sized, painted twice (the second from what it kept) and
// terminated.
#include "picture_fuzz.h"

namespace {

std::vector<std::uint8_t> DataFile(int w, int h, int planes, int bpp, int seed) {
  int bpr = (w * bpp + 15) / 16 * 2;
  std::vector<std::uint8_t> f = {'H', 'V', static_cast<std::uint8_t>(w), 0, static_cast<std::uint8_t>(h), 0,
                                 static_cast<std::uint8_t>(bpr), 0, static_cast<std::uint8_t>(planes),
                                 static_cast<std::uint8_t>(bpp), 0, 0, 0, 0, 3, 10};
  for (int i = 0; i < bpr * h * planes; ++i) f.push_back(static_cast<std::uint8_t>(i * seed + i / 7));
  return f;
}

void WriteSeeds() {
  const struct {
    int w, h, planes, bpp;
    std::uint8_t choice;
  } kSeeds[] = {{13, 7, 1, 1, 0x00}, {13, 7, 4, 1, 0x11}, {12, 5, 3, 1, 0x22}, {9, 9, 1, 4, 0x03},
                {17, 6, 1, 8, 0x45}, {7, 8, 1, 24, 0x96}, {30, 4, 1, 8, 0xE7}};
  int n = 0;
  for (const auto& s : kSeeds) {
    auto f = DataFile(s.w, s.h, s.planes, s.bpp, 3 + n);
    f.insert(f.begin(), s.choice);
    picfuzz::WriteSeed("seed" + std::to_string(n++) + ".raz", f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return picfuzz::Initialize(WriteSeeds); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static picfuzz::Library lib("VLMPAINT.DLL");
  if (size < 1) return 0;
  static constexpr WORD kAngles[] = {0, 90, 180, 270, 30, 45, 359, 720};
  std::uint8_t choice = data[0];
  WORD flags = static_cast<WORD>(kScaleFit | ((choice & 0x40) ? kScaleInvert : 0) | ((choice & 0x80) ? kScaleMerge : 0));
  picfuzz::Drive(lib, data + 1, size - 1, 1 + ((choice >> 3) & 7), kAngles[choice & 7], flags);
  return 0;
}
