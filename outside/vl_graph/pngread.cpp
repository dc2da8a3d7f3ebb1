// vl_png.flt: PNG files through libpng's simplified reader, straight into
// the DIB's bottom-up rows; a transparent picture is laid on white.
#include <png.h>

#include <cstring>

#include "graphfilter.h"

WORD DecodeGraphicsFile(const std::vector<BYTE>& file, DecodedPicture& picture) {
  if (file.size() < 8 || png_sig_cmp(file.data(), 0, 8) != 0) return kGraphWrongType;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return kGraphReadError;
  if (WORD code = AllocatePicture(picture, long(image.width), long(image.height))) {
    png_image_free(&image);
    return code;
  }
  image.format = PNG_FORMAT_BGR;
  png_color white{255, 255, 255};
  // A negative stride: the bottom row first, as the DIB has it.
  if (!png_image_finish_read(&image, &white, picture.bits.data(), -png_int_32(picture.Stride()), nullptr)) {
    png_image_free(&image);
    return kGraphReadError;
  }
  return kGraphOk;
}
