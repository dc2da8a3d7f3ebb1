// Drawings from arbitrary bytes, through VLMDRAW.DLL: one byte of
// painting choices (scale, whether the host matches fonts), then the file
// in the binary or the token text format. Activated into its private
// store, sized, painted and terminated.
#include <sstream>

#include "picture_fuzz.h"

namespace {

void WriteSeeds() {
  std::ostringstream t;
  t << "ORV_METAFILE_FORMAT VERSION_2\n48 56 01 01 00 00 00 00 5 0 0 0 0 0 22\n"
    << "RECT 00 48 0 0 1000 500 00 00 00 00 0 0 1000 500 1F 00 00 00 00 00 FF 00 00 00 FF 00 00 00 05"
    << " 00 00 00 00 00 00 00 00 00\n"
    << "LINE 00 31 0 0 0 0 00 00 00 00 10 20 900 700 0A 00 00 FF 00 00 00\n"
    << "POLYGON 00 54 0 0 500 500 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ff 00 00 00 08 00 00 00 00 00 00 00"
    << " 00 00 3 0 0 500 0 250 500\n"
    << "TEXT 00 78 0 0 800 300 00 00 00 00 0 0 800 300 Times_New_Roman 00 240 00 00 00 00 00 00 00 00 84 03 00 00"
    << " Hi_there\n"
    << "GROUP 00 18 0 0 0 0 00 00 00 00\n48 56 01 01 00 00 00 00 1 0 0 0 0 0 22\n"
    << "ARC 00 38 0 0 300 300 00 00 00 00 0 0 300 300 300 150 0 150 05 00 00 00 FF 00\n";
  std::string text = t.str();
  std::vector<std::uint8_t> seed = {3};
  seed.insert(seed.end(), text.begin(), text.end());
  picfuzz::WriteSeed("text.drw", seed);
  // The same kinds of records in the binary format.
  std::vector<std::uint8_t> b = {5, 'H', 'V', 1, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 22, 0};
  auto word = [&](int v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  b.push_back(6), b.push_back(0), word(48);
  for (int v : {0, 0, 900, 600, 0, 0}) word(v);
  for (int v : {0, 0, 900, 600}) word(v);
  b.push_back(20), b.push_back(0);
  for (int i = 0; i < 12; ++i) b.push_back(static_cast<std::uint8_t>(i * 40));
  b.push_back(9);
  b.insert(b.end(), 9, 0);
  b.push_back(4), b.push_back(0), word(25 + 12);
  for (int v : {0, 0, 500, 500, 0, 0}) word(v);
  b.push_back(15), b.push_back(0), b.push_back(0), b.insert(b.end(), {0, 0, 255, 0}), word(3);
  for (int v : {0, 0, 250, 500, 500, 0}) word(v);
  picfuzz::WriteSeed("binary.drw", b);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return picfuzz::Initialize(WriteSeeds); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static picfuzz::Library lib("VLMDRAW.DLL");
  if (size < 1) return 0;
  picfuzz::g_fontAnswer = (data[0] & 0x80) ? 1 : 0;
  picfuzz::Drive(lib, data + 1, size - 1, 1 + (data[0] & 7), 0, kScaleFit);
  return 0;
}
