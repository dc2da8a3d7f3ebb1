// The images of compressed DIBs (BI_JPEG, BI_PNG), decoded through libjpeg
// and libpng into a bitmap record of the header's size.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "gdi/dib.h"

namespace gdi {
namespace {

// libjpeg reports a fatal error by calling error_exit, which must not
// return: it jumps back to the decoder, which gives up.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf back;
};

[[noreturn]] void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->back, 1); }
void JpegQuiet(j_common_ptr, int) {}  // warnings (a damaged stream) are borne

// A progressive stream may hold any number of scans, each costing a pass
// over the image: more than any encoder writes is refused.
constexpr int kMaxJpegScans = 256;
void JpegProgress(j_common_ptr info) {
  if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxJpegScans)
    JpegFail(info);
}

// Nothing with a destructor lives between setjmp and the jumps to it.
bool DecodeJpeg(const BYTE* bytes, size_t n, Bitmap& bm, std::vector<BYTE>& row) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegFail;
  error.manager.emit_message = JpegQuiet;
  if (setjmp(error.back)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_progress_mgr progress{};
  progress.progress_monitor = JpegProgress;
  info.progress = &progress;
  jpeg_mem_src(&info, bytes, static_cast<unsigned long>(n));
  jpeg_read_header(&info, TRUE);
  if (info.image_width != static_cast<JDIMENSION>(bm.width) || info.image_height != static_cast<JDIMENSION>(bm.height)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  if (info.output_components != 3) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    int y = static_cast<int>(info.output_scanline);
    if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
    std::uint32_t* out = BitmapRow(bm, y);
    for (int x = 0; x < bm.width; ++x) {
      const BYTE* p = row.data() + 3 * static_cast<size_t>(x);
      out[x] = (static_cast<std::uint32_t>(p[0]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// A transparent PNG is laid on white paper.
bool DecodePng(const BYTE* bytes, size_t n, Bitmap& bm) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes, n)) return false;
  if (image.width != static_cast<png_uint_32>(bm.width) || image.height != static_cast<png_uint_32>(bm.height)) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_BGR;
  std::vector<BYTE> pixels(PNG_IMAGE_SIZE(image));
  png_color white{255, 255, 255};
  if (!png_image_finish_read(&image, &white, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  size_t stride = PNG_IMAGE_ROW_STRIDE(image);
  for (int y = 0; y < bm.height; ++y) {
    const BYTE* in = pixels.data() + static_cast<size_t>(y) * stride;
    std::uint32_t* out = BitmapRow(bm, y);
    for (int x = 0; x < bm.width; ++x) {
      const BYTE* p = in + 3 * static_cast<size_t>(x);
      out[x] = (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
    }
  }
  return true;
}

}  // namespace

bool DecodeDibImage(const DibLayout& l, const BYTE* bits, Bitmap& bm) {
  size_t n = static_cast<size_t>(l.imageBytes);
  if (l.compression == BI_PNG) return DecodePng(bits, n, bm);
  std::vector<BYTE> row(3 * static_cast<size_t>(bm.width));
  return DecodeJpeg(bits, n, bm, row);
}

}  // namespace gdi
