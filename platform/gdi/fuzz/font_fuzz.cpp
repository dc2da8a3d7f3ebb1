// Bitmap font files (BDF, PCF) from arbitrary bytes, added as a program
// adds its own fonts and then measured and drawn with, at the file's size,
// scaled, synthesised bold and turned, and measured on a printer.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "platform/font.h"
#include "platform/print.h"

namespace {

// The family the font code will know the file's first face by.
std::string FamilyOf(const std::uint8_t* data, size_t size) {
  static FT_Library library = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) std::abort();
    return l;
  }();
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, data, static_cast<FT_Long>(size), 0, &face) != 0) return {};
  std::string name = face->family_name ? face->family_name : "";
  FT_Done_Face(face);
  return name.substr(0, LF_FACESIZE - 1);
}

void DrawWith(HDC dc, const std::string& face, int height, int weight, int escapement) {
  HFONT font = CreateFont(height, 0, escapement, escapement, weight, 0, 1, 1, DEFAULT_CHARSET, 0, 0, 0, 0,
                          face.c_str());
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  char all[256];
  for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i);
  int widths[256];
  GetCharWidth(dc, 0, 255, widths);
  GetTextExtent(dc, all, 256);
  SetBkMode(dc, OPAQUE);
  TextOut(dc, 2, 2, all + 32, 96);
  TextOut(dc, 2, 20, all + 128, 128);
  TextOut(dc, 2, 30, all, 32);
  GetKerningPairs(dc, 0, nullptr);
  SelectObject(dc, old);
  DeleteObject(font);
}

// The seed this target makes: a small BDF font with the properties the
// font code reads. ./do makes a PCF font of it as well.
const char kSeed[] =
    "STARTFONT 2.1\nFONT -vlm-VLMFuzz-Medium-R-Normal--10-100-75-75-C-60-ISO8859-1\n"
    "SIZE 10 75 75\nFONTBOUNDINGBOX 6 10 0 -2\nSTARTPROPERTIES 9\nFAMILY_NAME \"VLMFuzz\"\n"
    "WEIGHT_NAME \"Medium\"\nPIXEL_SIZE 10\nFONT_ASCENT 8\nFONT_DESCENT 2\n"
    "CHARSET_REGISTRY \"ISO8859\"\nCHARSET_ENCODING \"1\"\nWINDOWS_CHARSET 38\nWINDOWS_PITCH_FAMILY 49\n"
    "ENDPROPERTIES\nCHARS 4\n"
    "STARTCHAR space\nENCODING 32\nSWIDTH 600 0\nDWIDTH 6 0\nBBX 1 1 0 0\nBITMAP\n00\nENDCHAR\n"
    "STARTCHAR A\nENCODING 65\nSWIDTH 600 0\nDWIDTH 6 0\nBBX 5 8 0 0\nBITMAP\n20\n50\n88\n88\nF8\n88\n88\n88\n"
    "ENDCHAR\n"
    "STARTCHAR B\nENCODING 66\nSWIDTH 600 0\nDWIDTH 6 0\nBBX 5 8 0 0\nBITMAP\nF0\n88\n88\nF0\n88\n88\n88\nF0\n"
    "ENDCHAR\n"
    "STARTCHAR g\nENCODING 103\nSWIDTH 600 0\nDWIDTH 6 0\nBBX 5 7 0 -2\nBITMAP\n78\n88\n88\n78\n08\n88\n70\n"
    "ENDCHAR\nENDFONT\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Dir();
  if (fuzz::SeedDirectory()) {
    fuzz::WriteSeed("seed.bdf", std::vector<std::uint8_t>(kSeed, kSeed + sizeof kSeed - 1));
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::string name = fuzz::WriteInput("IN.FNT", data, size);
  if (AddFontResource(name.c_str()) > 0) {
    std::string face = FamilyOf(data, size);
    fuzz::MemoryDc mem;
    DrawWith(mem.dc, face, 0, FW_NORMAL, 0);
    DrawWith(mem.dc, face, -31, FW_BOLD, 0);
    DrawWith(mem.dc, face, 12, FW_NORMAL, 900);
    // A printer measures an outline face by its design widths.
    HDC printer = CreateIC(kPostScriptDriver, "PostScript Printer", "FILE:", nullptr);
    if (printer) {
      DrawWith(printer, face, -50, FW_NORMAL, 0);
      DeleteDC(printer);
    }
    RemoveFontResource(name.c_str());
  }
  return 0;
}
