// EPS files for the tests, made in the test: a PostScript section with
// its bounding box, a TIFF preview written through libtiff, and the
// binary header that puts them together (or lies about them).
#pragma once

#include <tiffio.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace epsfiles {

// A page of PostScript that fills its box with one colour.
inline std::string PostScript(const std::string& box, const std::string& colour = "1 0 0") {
  return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: " + box + "\n%%EndComments\n" + colour +
         " setrgbcolor\nclippath fill\n%%EOF\n";
}

// A w x h RGB TIFF of the pixel function (0x00RRGGBB), written by libtiff.
inline std::vector<unsigned char> Tiff(int w, int h, const std::function<std::uint32_t(int, int)>& pixel) {
  std::string path =
      (std::filesystem::temp_directory_path() / ("vlm-eps-" + std::to_string(::getpid()) + ".tif")).string();
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) return {};
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, std::uint32_t(w));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, std::uint32_t(h));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, std::uint32_t(h));
  std::vector<unsigned char> row(std::size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint32_t c = pixel(x, y);
      row[std::size_t(x) * 3] = (unsigned char)(c >> 16);
      row[std::size_t(x) * 3 + 1] = (unsigned char)(c >> 8);
      row[std::size_t(x) * 3 + 2] = (unsigned char)c;
    }
    TIFFWriteScanline(t, row.data(), std::uint32_t(y), 0);
  }
  TIFFClose(t);
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::remove(path);
  return bytes;
}

struct Section {
  std::uint32_t offset = 0, length = 0;
};
// The binary header's three sections, as they are or as a header lies.
struct EpsLayout {
  Section ps, wmf, tiff;
};

inline void PutDword(std::vector<unsigned char>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = (unsigned char)(v >> (8 * i));
}

// The binary form: header, PostScript, metafile, TIFF; *layout gets the
// true sections, and the header holds what edit makes of them.
inline std::vector<unsigned char> BinaryEps(const std::string& ps, const std::vector<unsigned char>& wmf,
                                            const std::vector<unsigned char>& tiff, EpsLayout* layout = nullptr,
                                            const std::function<void(EpsLayout&)>& edit = nullptr) {
  std::vector<unsigned char> out(30, 0);
  out[0] = 0xC5, out[1] = 0xD0, out[2] = 0xD3, out[3] = 0xC6;
  EpsLayout l;
  l.ps = {30, std::uint32_t(ps.size())};
  out.insert(out.end(), ps.begin(), ps.end());
  if (!wmf.empty()) l.wmf = {std::uint32_t(out.size()), std::uint32_t(wmf.size())};
  out.insert(out.end(), wmf.begin(), wmf.end());
  if (!tiff.empty()) l.tiff = {std::uint32_t(out.size()), std::uint32_t(tiff.size())};
  out.insert(out.end(), tiff.begin(), tiff.end());
  if (layout) *layout = l;
  if (edit) edit(l);
  PutDword(out, 4, l.ps.offset);
  PutDword(out, 8, l.ps.length);
  PutDword(out, 12, l.wmf.offset);
  PutDword(out, 16, l.wmf.length);
  PutDword(out, 20, l.tiff.offset);
  PutDword(out, 24, l.tiff.length);
  out[28] = out[29] = 0xFF;
  return out;
}

// Left half red, right half blue.
inline std::uint32_t RedBlue(int x, int /*y*/, int w) { return x < w / 2 ? 0xFF0000 : 0x0000FF; }

}  // namespace epsfiles
