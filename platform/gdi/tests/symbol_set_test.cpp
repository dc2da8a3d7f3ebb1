// The symbol character set: the character each byte of a Symbol face
// stands for, every code from 0x20 to 0xFE; a code the set leaves
// undefined, and one a symbol face of one's own has no glyph for, draws
// the face's missing glyph.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "gdi/fontface.h"
#include "platform/dospath.h"
#include "platform/font.h"

namespace {

// The Symbol font encoding in Unicode; the bracket, brace and integral
// pieces are Unicode's bracket pieces. 0: a code the set leaves undefined
// (0x7F, 0x80 to 0x9F, 0xF0).
constexpr std::uint16_t kSymbolSet[0xFF - 0x20] = {
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B,  // 0x20
    0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212, 0x002E, 0x002F,  // 0x28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 0x30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 0x38
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393,  // 0x40
    0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,  // 0x48
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9,  // 0x50
    0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F,  // 0x58
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,  // 0x60
    0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF,  // 0x68
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9,  // 0x70
    0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0x0000,  // 0x78
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 0x80
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 0x88
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 0x90
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 0x98
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663,  // 0xA0
    0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,  // 0xA8
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,  // 0xB0
    0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5,  // 0xB8
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229,  // 0xC0
    0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,  // 0xC8
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5,  // 0xD0
    0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,  // 0xD8
    0x25CA, 0x27E8, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C,  // 0xE0
    0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA,  // 0xE8
    0x0000, 0x27E9, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F,  // 0xF0
    0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD,  // 0xF8
};

TEST(Fonts, TheSymbolFaceMapsEveryCodeOfItsSet) {
  HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  HFONT symbol = CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, SYMBOL_CHARSET, 0, 0, 0, 0, "Symbol");
  SelectObject(ic, symbol);
  const gdi::RealFont* sym = gdi::RealiseFont(gdi::DcGet(ic));
  for (int b = 0x20; b < 0xFF; ++b) {
    unsigned long want = kSymbolSet[b - 0x20];
    if (want == 0) {
      // No character, and the missing glyph, though the host face has
      // the ANSI letter of that code.
      EXPECT_EQ(gdi::UnicodeOf(sym, static_cast<BYTE>(b)), 0xFFFDu) << std::hex << "code 0x" << b;
      EXPECT_EQ(sym->glyphIndex[static_cast<size_t>(b)], 0u) << std::hex << "code 0x" << b;
    } else {
      EXPECT_EQ(gdi::UnicodeOf(sym, static_cast<BYTE>(b)), want) << std::hex << "code 0x" << b;
    }
  }
  SelectObject(ic, GetStockObject(SYSTEM_FONT));
  DeleteObject(symbol);
  DeleteDC(ic);
}

// A symbol face of one's own with glyphs at 'A' and at the right quote's
// character: code 0x92, which ANSI reads as that quote, has no glyph in
// the face's own codes and draws its missing glyph.
TEST(Fonts, ASymbolFaceOfOnesOwnTakesNoLetterOfAnotherSet) {
  char tmpl[] = "/tmp/vsXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl, dos;
  auto glyph = [](int code) {
    return "STARTCHAR c" + std::to_string(code) + "\nENCODING " + std::to_string(code) +
           "\nSWIDTH 600 0\nDWIDTH 6 0\nBBX 5 8 0 0\nBITMAP\nF8\n88\n88\n88\n88\n88\n88\nF8\nENDCHAR\n";
  };
  std::ofstream(dir + "/sym.bdf")
      << "STARTFONT 2.1\nFONT -vlm-VLMSym-Medium-R-Normal--10-100-75-75-C-60-ISO10646-1\nSIZE 10 75 75\n"
         "FONTBOUNDINGBOX 6 10 0 -2\nSTARTPROPERTIES 7\nFAMILY_NAME \"VLMSym\"\nPIXEL_SIZE 10\nFONT_ASCENT 8\n"
         "FONT_DESCENT 2\nCHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nWINDOWS_CHARSET 2\nENDPROPERTIES\n"
         "CHARS 2\n"
      << glyph(0x41) << glyph(0x2019) << "ENDFONT\n";
  ASSERT_EQ(HostToDos(dir + "/sym.bdf", dos), DOS_OK);
  ASSERT_EQ(AddFontResource(dos.c_str()), 1);
  HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  HFONT font = CreateFont(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, SYMBOL_CHARSET, 0, 0, 0, 0, "VLMSym");
  SelectObject(ic, font);
  const gdi::RealFont* f = gdi::RealiseFont(gdi::DcGet(ic));
  EXPECT_EQ(f->entry.name, "VLMSym");
  EXPECT_NE(f->glyphIndex[0x41], 0u);
  EXPECT_EQ(f->glyphIndex[0x92], 0u);
  SelectObject(ic, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
  DeleteDC(ic);
  EXPECT_TRUE(RemoveFontResource(dos.c_str()));
  std::filesystem::remove_all(dir);
}

}  // namespace
