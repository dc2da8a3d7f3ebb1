// A printer DC's job: the page being drawn as a list of operations, and
// the writers that turn pages into a file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gdi/fontface.h"
#include "gdi/gdi_internal.h"

namespace print {

using gdi::Rects;

struct TextRun {
  std::string path;  // font file and face
  int faceIndex = 0;
  int ppem = 0;
  int xppem = 0;
  bool synthBold = false;
  bool synthItalic = false;
  bool scalable = true;
  int x = 0;
  int baseline = 0;
  int escapement = 0;  // tenths of a degree, counter-clockwise
  std::vector<int> origins;
  std::vector<unsigned> glyphs;      // glyph index of each byte
  std::vector<unsigned long> chars;  // the character each byte stands for
  std::string bytes;
  std::uint32_t color = 0;
  Rects clip;
};

struct PageOp {
  enum Type { Fill, Image, Text, Raw } type = Fill;
  Rects rects;
  std::uint32_t color = 0;
  RECT box{};
  std::vector<std::uint32_t> px;
  std::vector<std::uint8_t> valid;
  TextRun text;
  std::string raw;
};

// Paper and printable area, in device pixels.
struct Paper {
  int dpi = 300;
  int width = 2550;
  int height = 3300;
  int offsetX = 0;
  int offsetY = 0;
};

class Writer {
 public:
  virtual ~Writer() = default;
  virtual bool Begin(int fd, const Paper& paper, const std::string& title, int copies) = 0;
  virtual bool Page(const std::vector<PageOp>& ops) = 0;
  virtual bool End() = 0;
};

std::unique_ptr<Writer> NewPostScriptWriter();
std::unique_ptr<Writer> NewPdfWriter();

// Writes all of data to fd; false on a short write.
bool WriteAll(int fd, const void* data, size_t size);

}  // namespace print
