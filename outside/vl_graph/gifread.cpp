// vl_gif.flt: the first picture of a GIF file through giflib, on the
// logical screen's size; what the picture leaves uncovered, and its
// transparent colour, stay white. Sizes are checked before anything of
// their size is allocated (giflib's slurp would not).
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "graphfilter.h"

namespace {

struct Source {
  const std::vector<BYTE>* file;
  std::size_t at;
};

int ReadBytes(GifFileType* gif, GifByteType* out, int count) {
  auto* s = static_cast<Source*>(gif->UserData);
  std::size_t n = std::min<std::size_t>(std::size_t(count), s->file->size() - s->at);
  std::memcpy(out, s->file->data() + s->at, n);
  s->at += n;
  return int(n);
}

// The transparent colour index of a graphics control block, -1 for none.
int TransparentIndex(GifByteType* block) {
  if (!block || block[0] < 4) return -1;
  return (block[1] & 0x01) ? block[4] : -1;
}

WORD ReadFirstPicture(GifFileType* gif, DecodedPicture& picture) {
  if (WORD code = AllocatePicture(picture, gif->SWidth, gif->SHeight)) return code;
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return kGraphReadError;
    if (type == TERMINATE_RECORD_TYPE) return kGraphReadError;  // no picture at all
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return kGraphReadError;
      if (code == GRAPHICS_EXT_FUNC_CODE) transparent = TransparentIndex(block);
      while (block)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return kGraphReadError;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return kGraphReadError;
    const GifImageDesc& d = gif->Image;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map || d.Width <= 0 || d.Height <= 0 || d.Width > kGraphMaxSide || d.Height > kGraphMaxSide)
      return kGraphReadError;
    std::vector<GifPixelType> line(std::size_t(d.Width));
    // Interlaced rows come in four passes: every 8th from 0, every 8th
    // from 4, every 4th from 2, every 2nd from 1.
    static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    int passes = d.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      int start = d.Interlace ? kStart[pass] : 0, step = d.Interlace ? kStep[pass] : 1;
      for (int row = start; row < d.Height; row += step) {
        if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) return kGraphReadError;
        int y = d.Top + row;
        if (y < 0 || y >= picture.height) continue;
        BYTE* out = picture.Row(y);
        for (int i = 0; i < d.Width; ++i) {
          int x = d.Left + i, index = line[std::size_t(i)];
          if (x < 0 || x >= picture.width || index == transparent || index >= map->ColorCount) continue;
          const GifColorType& c = map->Colors[index];
          out[3 * x] = c.Blue;
          out[3 * x + 1] = c.Green;
          out[3 * x + 2] = c.Red;
        }
      }
    }
    return kGraphOk;
  }
}

}  // namespace

WORD DecodeGraphicsFile(const std::vector<BYTE>& file, DecodedPicture& picture) {
  if (file.size() < 6 || std::memcmp(file.data(), "GIF", 3) != 0) return kGraphWrongType;
  Source source{&file, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&source, ReadBytes, &error);
  if (!gif) return kGraphReadError;
  WORD code = ReadFirstPicture(gif, picture);
  DGifCloseFile(gif, &error);
  if (code != kGraphOk) picture = {};
  return code;
}
