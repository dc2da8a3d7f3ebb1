// The fonts of a PDF file: each face a run uses, the glyphs used of it as
// one-byte codes of an embedded font, and the fonts written once the
// document ends (TrueType faces as subset CID fonts, anything else as
// Type 3 fonts of FreeType's outlines).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "print/pdffile.h"

struct FT_LibraryRec_;

namespace print {

struct PdfFace;
struct PdfSize;

// A glyph as the page content shows it: one byte of a font.
struct PdfGlyph {
  int font = 0;       // the resource /F<font>
  unsigned code = 0;  // the byte that shows it
  // The advance the embedded font gives it, in thousandths of the size,
  // exactly as the font's widths hold it.
  double width = 0;
  int pixels = -1;  // that advance in whole device pixels; -1 when it is not
  // Ink box in ems, x right and y up from the origin; empty when
  // left > right.
  float box[4] = {1, 0, 0, 0};
};

class PdfFonts {
 public:
  PdfFonts();
  ~PdfFonts();
  PdfFonts(const PdfFonts&) = delete;
  PdfFonts& operator=(const PdfFonts&) = delete;
  // The face of a font file, read the first time; null when it can't be
  // read at all (its runs are not drawn).
  PdfFace* Face(const std::string& path, int index);
  // A TrueType face at a horizontal size for a run whose bytes show
  // those glyphs: a font of its own whose codes are the run's bytes
  // and whose widths are the advances the printer lays the glyphs out by
  // (whole device pixels, boldShift more for synthesised bold, 0 for
  // none), so that text set by them needs no adjustments. Null for other
  // faces.
  PdfSize* Size(PdfFace* face, int xppem, int boldShift, const std::string& bytes, const std::vector<unsigned>& glyphs);
  // Glyph gid of face, shown by byte in size (where the face has sizes),
  // standing for character ch; false when the face has no such glyph.
  bool Glyph(PdfFace* face, PdfSize* size, unsigned gid, unsigned char byte, unsigned long ch, PdfGlyph& out);
  // Writes every font used and the resource dictionary naming them as
  // object fontsObject.
  void Write(PdfFile& file, int fontsObject);

 private:
  FT_LibraryRec_* library_ = nullptr;
  std::vector<std::unique_ptr<PdfFace>> faces_;
  int resources_ = 0;
};

// A TrueType font file (or a face of a collection) cut down to the
// glyphs keep names, each at its own glyph id, the composite glyphs'
// parts kept with them; empty when the file is not a TrueType font this
// can read.
std::string SubsetTrueType(const std::vector<unsigned char>& file, int index, std::vector<unsigned> keep);

}  // namespace print
