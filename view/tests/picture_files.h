// Picture files written for the import filters' tests: PNG, JPEG and GIF
// through their libraries' encoders, BMP by hand, all from one pixel
// function; and a JPEG decoded as the filter's decoder decodes it.
#pragma once

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "platform/gdi.h"
#include "platform/types.h"

namespace picfiles {

using Pixel = std::function<COLORREF(int x, int y)>;

// Collects the pixels as packed RGB rows from the top and lets libpng's simplified interface write
// them, first to learn the size and then into a buffer of that size.
inline std::vector<BYTE> EncodePng(int w, int h, const Pixel& pixel) {
  std::vector<BYTE> rgb;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      COLORREF c = pixel(x, y);
      rgb.insert(rgb.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
    }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(w);
  image.height = png_uint_32(h);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // With no buffer given, this call only stores the bytes needed in size. The zero row stride
  // means tightly packed rows.
  png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
  std::vector<BYTE> out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr);
  out.resize(size);
  return out;
}

// JPEG is lossy, so the pixels read back differ from those of the pixel function; DecodeJpeg
// supplies the values to compare with.
inline std::vector<BYTE> EncodeJpeg(int w, int h, const Pixel& pixel) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  // The standard error handler ends the process on a fatal error, so no failure is returned from
  // here.
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // The library allocates the buffer itself and sets the pointer and size by the time compression
  // finishes. The copy is therefore taken after that, and the buffer is released with free.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(w);
  info.image_height = JDIMENSION(h);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set before; the quality is set
  // after, or the defaults would replace it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<BYTE> row(std::size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      COLORREF c = pixel(x, y);
      row[std::size_t(x) * 3] = GetRValue(c), row[std::size_t(x) * 3 + 1] = GetGValue(c);
      row[std::size_t(x) * 3 + 2] = GetBValue(c);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<BYTE> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// The pixels libjpeg gives for the file, row by row (0x00RRGGBB).
inline std::vector<std::uint32_t> DecodeJpeg(const std::vector<BYTE>& file, int* w, int* h) {
  jpeg_decompress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  // The decoder reads straight from the vector, which has to stay alive until decompression is
  // finished.
  jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&info, TRUE);
  // Reading the header chooses a default output colour space, so the choice of RGB has to stand
  // after it and before the start.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  *w = int(info.output_width), *h = int(info.output_height);
  std::vector<std::uint32_t> out;
  std::vector<BYTE> row(std::size_t(*w) * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    for (int x = 0; x < *w; ++x)
      out.push_back(std::uint32_t(row[3 * x]) << 16 | std::uint32_t(row[3 * x + 1]) << 8 | row[3 * x + 2]);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return out;
}

// One picture, the colours numbered in the order met (at most 256).
inline std::vector<BYTE> EncodeGif(int w, int h, const Pixel& pixel, bool interlace = false) {
  std::map<COLORREF, int> index;
  std::vector<COLORREF> colours;
  std::vector<GifPixelType> bits;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      COLORREF c = pixel(x, y);
      // The entry is added only if the colour is new; otherwise the iterator points to the old
      // one, so a repeated colour keeps its first number.
      auto [it, added] = index.emplace(c, int(colours.size()));
      if (added) colours.push_back(c);
      bits.push_back(GifPixelType(it->second));
    }
  // A GIF colour table has a power of two entries: five colours take a table of 8, and a single
  // colour takes 2.
  int size = 2;
  while (size < int(colours.size())) size *= 2;
  ColorMapObject* map = GifMakeMapObject(size, nullptr);
  for (std::size_t i = 0; i < colours.size(); ++i)
    map->Colors[i] = GifColorType{GetRValue(colours[i]), GetGValue(colours[i]), GetBValue(colours[i])};
  std::vector<BYTE> out;
  int error = 0;
  // giflib hands over the output in pieces with the vector as UserData; returning n reports the
  // piece as fully written.
  GifFileType* gif = EGifOpen(&out, [](GifFileType* g, const GifByteType* b, int n) {
    auto* o = static_cast<std::vector<BYTE>*>(g->UserData);
    o->insert(o->end(), b, b + n);
    return n;
  }, &error);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, w, h, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, w, h, interlace, nullptr);
  // Interlaced rows go out in four passes. With ten rows the order is 0, 8, then 4, then 2, 6,
  // then 1, 3, 5, 7, 9.
  static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < (interlace ? 4 : 1); ++pass)
    for (int y = interlace ? kStart[pass] : 0; y < h; y += interlace ? kStep[pass] : 1)
      EGifPutLine(gif, bits.data() + std::size_t(y) * w, w);
  // Closing writes the end of the file, so the result is complete only after this.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// Low byte first, as BMP stores its numbers: 0x1234 becomes 34 12.
inline void Put16(std::vector<BYTE>& b, unsigned v) { b.insert(b.end(), {BYTE(v), BYTE(v >> 8)}); }
inline void Put32(std::vector<BYTE>& b, std::uint32_t v) { Put16(b, v & 0xFFFF), Put16(b, v >> 16); }

// 24 bits bottom-up, or 8 bits with a table of the colours met.
inline std::vector<BYTE> EncodeBmp(int w, int h, const Pixel& pixel, int bpp = 24) {
  // The colour table stands before the pixels in the file, so the colours are numbered in a pass
  // of their own. The pixel function is called again later and must give the same answers; one
  // byte per pixel allows 256 colours.
  std::vector<COLORREF> table;
  std::map<COLORREF, int> index;
  if (bpp == 8)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (index.emplace(pixel(x, y), int(table.size())).second) table.push_back(pixel(x, y));
  // Rows are padded to four bytes: 5 pixels at 24 bits take 15 bytes and a stride of 16.
  int stride = (w * bpp + 31) / 32 * 4;
  std::uint32_t tableBytes = bpp == 8 ? 4 * 256 : 0;
  // 54 without a table, 1078 with one; the table is written at its full 256 entries, the unused
  // ones black.
  std::uint32_t bitsAt = 14 + 40 + tableBytes;
  std::vector<BYTE> b{'B', 'M'};
  Put32(b, bitsAt + std::uint32_t(stride) * h), Put32(b, 0), Put32(b, bitsAt);
  Put32(b, 40), Put32(b, std::uint32_t(w)), Put32(b, std::uint32_t(h)), Put16(b, 1), Put16(b, unsigned(bpp));
  Put32(b, 0), Put32(b, 0), Put32(b, 2835), Put32(b, 2835), Put32(b, bpp == 8 ? 256 : 0), Put32(b, 0);
  for (std::uint32_t i = 0; i < tableBytes / 4; ++i) {
    COLORREF c = i < table.size() ? table[i] : 0;
    b.insert(b.end(), {GetBValue(c), GetGValue(c), GetRValue(c), 0});
  }
  // The height in the header is positive, which means that the bottom row comes first.
  for (int y = h - 1; y >= 0; --y) {
    std::vector<BYTE> row(std::size_t(stride), 0);
    for (int x = 0; x < w; ++x) {
      COLORREF c = pixel(x, y);
      if (bpp == 8) row[std::size_t(x)] = BYTE(index[c]);
      else row[std::size_t(x) * 3] = GetBValue(c), row[std::size_t(x) * 3 + 1] = GetGValue(c), row[std::size_t(x) * 3 + 2] = GetRValue(c);
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

// A PNG's header made to claim another size (its checksum made good).
inline std::vector<BYTE> PngClaiming(std::vector<BYTE> png, std::uint32_t w, std::uint32_t h) {
  // PNG numbers have the high byte first, the reverse of Put32.
  auto put = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + i] = BYTE(v >> (24 - 8 * i));
  };
  // The width follows the 8 signature bytes and the chunk's length and type, 4 bytes each, hence
  // 16.
  put(16, w), put(20, h);
  // The checksum covers the type and 13 data bytes, 17 from offset 12, so it is computed after
  // both sizes are in place.
  put(29, std::uint32_t(crc32(0, png.data() + 12, 17)));
  return png;
}

// A JPEG whose frame header claims more rows than its data holds.
inline std::vector<BYTE> JpegClaimingRows(std::vector<BYTE> jpeg, unsigned rows) {
  // Looks for the first baseline or progressive frame header. The row count stands 5 bytes from
  // the marker, after the length and the precision, high byte first: 300 becomes 01 2C. Without
  // such a marker the data comes back unchanged.
  for (std::size_t i = 2; i + 8 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = BYTE(rows >> 8), jpeg[i + 6] = BYTE(rows);
      break;
    }
  return jpeg;
}

}  // namespace picfiles
