// Font realisation: the faces a device offers, how a LOGFONT finds one,
// and the realised font at a pixel size with its widths and glyphs.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "gdi/gdi_internal.h"
#include "platform/font.h"

namespace gdi {

constexpr int RASTER_FONTTYPE_BIT = 0x0001;
constexpr int DEVICE_FONTTYPE_BIT = 0x0002;
constexpr int TRUETYPE_FONTTYPE_BIT = 0x0004;

// How the bytes of a string find the font's glyphs.
enum class CodeMap : BYTE { Ansi, Symbol, Direct };

struct FaceEntry {
  std::string name;        // what GetTextFace and EnumFonts report
  std::string hostFamily;  // the fontconfig family (built-in faces)
  std::string file;        // a private font file ("" for built-in faces)
  int index = 0;           // face index in the file
  int pitchFamily = 0;
  int charset = ANSI_CHARSET;
  int fontType = TRUETYPE_FONTTYPE_BIT;
  CodeMap codes = CodeMap::Ansi;
  bool bitmap = false;
  int weight = FW_NORMAL;  // of a private file's own face
  bool italic = false;
  std::vector<int> strikes;  // pixel heights of a bitmap face
};

// The faces of a device in enumeration order: built-in ones, then the
// private files added with AddFontResource.
std::vector<FaceEntry> DeviceFaces(const Device& device);

struct Glyph {
  int left = 0;
  int top = 0;
  int width = 0;
  int rows = 0;
  int pitch = 0;
  std::vector<BYTE> bits;  // 1 bit a pixel, rows of pitch bytes
};

// A font realised at one pixel size on one kind of device; every number in
// device pixels.
struct RealFont {
  FaceEntry entry;
  LOGFONT request{};
  FT_Face face = nullptr;
  int ppem = 0;
  int scale = 1;  // a bitmap face blown up by a whole factor
  bool synthBold = false;
  // How far right a synthesised bold strikes the glyphs a second time,
  // in device pixels: one, or for a printer's outline face a 300-dpi
  // printer's pixel, so that bold looks the same at every printer's
  // resolution (a bitmap face keeps its strikes' pixel).
  int boldShift = 1;
  bool synthItalic = false;
  int height = 0;
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int avgWidth = 1;
  int maxWidth = 1;
  int weight = FW_NORMAL;
  int overhang = 0;
  int underlinePos = 1;       // below the baseline
  int underlineThickness = 1;
  int strikePos = 1;          // above the baseline
  std::array<FT_UInt, 256> glyphIndex{};
  std::array<int, 256> advance{};
  std::array<std::shared_ptr<const Glyph>, 256> glyphs;  // bytes of one glyph share it
  std::string path;    // the font file and face index, for the printer drivers
  int faceIndex = 0;
  int xppem = 0;
  // A printer's outline face: widths and kerning are the font's design
  // units scaled to device units, not the hinted pixel advances.
  bool designWidths = false;
  bool kernTable = false;
  bool kernPairsDone = false;
  std::vector<KERNINGPAIR> kernPairs;  // device units
  ~RealFont();
};

// The font selected in dc, realised for its device and mapping. Never
// null: a request that matches nothing falls back to a default face.
RealFont* RealiseFont(const Dc* dc);
RealFont* RealiseLogFont(const LOGFONT& lf, const Dc* dc);
const Glyph& GlyphOf(RealFont* f, BYTE c);
int KernBetween(RealFont* f, BYTE a, BYTE b);

// The character a byte stands for in a realised font.
unsigned long UnicodeOf(const RealFont* f, BYTE b);
// The characters of n bytes at once, into out.
void UnicodesOf(const RealFont* f, const BYTE* s, int n, unsigned long* out);
FT_Library FontLibrary();

// Private font files.
int AddPrivateFontFile(const std::string& hostPath);
bool RemovePrivateFontFile(const std::string& hostPath);

// The logical font of a font object; nullptr when h is none.
const LOGFONT* FontLogFont(HFONT h);

}  // namespace gdi
