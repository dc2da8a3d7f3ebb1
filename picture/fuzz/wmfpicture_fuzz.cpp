// Metafiles from arbitrary bytes, through VLMWMF.DLL: one byte of
// painting choices (scale), then the data file, plain or placeable.
// Activated (copied into a disk metafile of its own), sized, painted and
// terminated.
#include "picture_fuzz.h"
#include "platform/font.h"
#include "platform/metafile.h"

namespace {

void WriteSeeds() {
  HDC dc = CreateMetaFile(nullptr);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExt(dc, 640, 480);
  Rectangle(dc, 10, 10, 300, 200);
  Ellipse(dc, 100, 100, 600, 400);
  POINT tri[] = {{0, 0}, {640, 0}, {320, 480}};
  Polygon(dc, tri, 3);
  TextOut(dc, 20, 20, "seed", 4);
  HMETAFILE mf = CloseMetaFile(dc);
  std::vector<std::uint8_t> plain(static_cast<std::size_t>(GdiGetMetaFileBits(mf, nullptr, 0)));
  GdiGetMetaFileBits(mf, plain.data(), static_cast<LONG>(plain.size()));
  DeleteMetaFile(mf);
  std::vector<std::uint8_t> seed = {4};
  seed.insert(seed.end(), plain.begin(), plain.end());
  picfuzz::WriteSeed("plain.wmf", seed);
  PLACEABLEHEADER p{PLACEABLE_KEY, 0, 0, 0, 640, 480, 96, 0, 0};
  p.checksum = GdiPlaceableChecksum(&p);
  std::vector<std::uint8_t> placed = {9};
  placed.insert(placed.end(), reinterpret_cast<std::uint8_t*>(&p), reinterpret_cast<std::uint8_t*>(&p) + sizeof p);
  placed.insert(placed.end(), plain.begin(), plain.end());
  picfuzz::WriteSeed("placeable.wmf", placed);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return picfuzz::Initialize(WriteSeeds); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static picfuzz::Library lib("VLMWMF.DLL");
  if (size < 1) return 0;
  picfuzz::Drive(lib, data + 1, size - 1, 1 + (data[0] & 7), 0, kScaleFit);
  return 0;
}
