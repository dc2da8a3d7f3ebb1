// vl_jpeg.flt: JPEG files through libjpeg. Every scan line is decoded
// here to know the file sound (at an eighth of the size: the data are all
// read, the rows cost little); the metafile's DIB then holds the file
// itself as its image, which libjpeg decodes again, whole, where the
// picture is shown, so that a photograph is not carried about as tens of
// megabytes of pixels. A file that ends before its picture does (a
// header claiming more than the data holds) is refused, not padded out
// with grey.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "graphfilter.h"
#include "platform/bitmap.h"

namespace {

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf back;
  bool truncated;
};

[[noreturn]] void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->back, 1); }

// The data end before the picture does: at the file's end, or at a
// marker where rows were still due.
void JpegMessage(j_common_ptr info, int level) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  int code = error->manager.msg_code;
  if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) error->truncated = true;
}

// Each scan of a progressive file is a pass over the picture: more than
// any encoder writes is refused.
constexpr int kMaxScans = 256;
void JpegProgress(j_common_ptr info) {
  if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans)
    JpegFail(info);
}

// Nothing with a destructor lives between the setjmp and the jumps to it:
// the picture is the caller's.
WORD Decode(const std::vector<BYTE>& file, DecodedPicture& picture, jpeg_decompress_struct& info, JpegError& error,
            std::vector<BYTE>& row) {
  if (setjmp(error.back)) return kGraphReadError;
  jpeg_create_decompress(&info);
  jpeg_progress_mgr progress{};
  progress.progress_monitor = JpegProgress;
  info.progress = &progress;
  jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&info, TRUE);
  if (WORD code = CheckPictureSize(long(info.image_width), long(info.image_height))) return code;
  picture.width = int(info.image_width);
  picture.height = int(info.image_height);
  info.out_color_space = JCS_RGB;
  info.scale_num = 1;
  info.scale_denom = 8;
  jpeg_start_decompress(&info);
  if (info.output_components != 3) return kGraphReadError;
  row.resize(std::size_t(info.output_width) * 3);
  while (info.output_scanline < info.output_height && !error.truncated) {
    JSAMPROW rows[1] = {row.data()};
    if (jpeg_read_scanlines(&info, rows, 1) != 1) return kGraphReadError;
  }
  if (error.truncated) return kGraphReadError;
  jpeg_finish_decompress(&info);
  return error.truncated ? kGraphReadError : kGraphOk;
}

}  // namespace

WORD DecodeGraphicsFile(const std::vector<BYTE>& file, DecodedPicture& picture) {
  if (file.size() < 3 || file[0] != 0xFF || file[1] != 0xD8 || file[2] != 0xFF) return kGraphWrongType;
  jpeg_decompress_struct info;
  std::memset(&info, 0, sizeof info);
  JpegError error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegFail;
  error.manager.emit_message = JpegMessage;
  std::vector<BYTE> row;
  WORD code = Decode(file, picture, info, error, row);
  jpeg_destroy_decompress(&info);
  if (code != kGraphOk) return code;
  picture.compression = BI_JPEG;
  return kGraphOk;
}
