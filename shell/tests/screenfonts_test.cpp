// The program's screen font files: the letter of each size class, and the
// files found where the program's libraries are, never in the current
// directory.
#include <filesystem>
#include <fstream>
#include <string>

#include "engine_fixture.h"
#include "platform/dospath.h"
#include "shell/screenfonts.h"

namespace {

// Builds a BDF font with the single glyph A (code 65) as text; the family name goes into both the
// FONT line and FAMILY_NAME, so the two agree.
std::string Bdf(const std::string& family) {
  return "STARTFONT 2.1\nFONT -vlm-" + family + "-Medium-R-Normal--10-100-75-75-C-60-ISO8859-1\n"
         "SIZE 10 75 75\nFONTBOUNDINGBOX 6 10 0 -2\nSTARTPROPERTIES 3\nFAMILY_NAME \"" + family + "\"\n"
         "FONT_ASCENT 8\nFONT_DESCENT 2\nENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\n"
         "SWIDTH 600 0\nDWIDTH 6 0\nBBX 5 8 0 0\nENDCHAR\nENDFONT\n";
}

class ScreenFontFiles : public EngineRoot {};

}  // namespace

TEST(ScreenFonts, EachSizeClassHasItsLetter) {
  struct Case {
    int sizeClass;
    char letter;
  } cases[] = {{15, 'A'}, {22, 'B'}, {30, 'E'}, {23, 'I'}};
  for (Case c : cases) EXPECT_EQ(ScreenFontLetter(c.sizeClass), c.letter) << c.sizeClass;
}

TEST_F(ScreenFontFiles, ComeFromTheSystemDirectoriesNotTheCurrentOne) {
  auto system = dir / "root" / "WINDOWS" / "SYSTEM", docs = dir / "root" / "DOCS";
  std::filesystem::create_directories(system);
  std::filesystem::create_directories(docs);
  // Only the class 22 file is put here; class 15 has a file in DOCS alone.
  std::ofstream((system / "VLMSYMB.FON").string()) << Bdf("VLMSymB");
  // Files planted beside the documents, of every class.
  for (const char* name : {"VLMSYMA.FON", "VLMSYMB.FON", "VLMPREV.FON"}) std::ofstream((docs / name).string()) << Bdf("VLMPlanted");
  // Kept so that the last line can undo the change to DOCS.
  std::string current;
  ASSERT_EQ(DosGetCurrentDirectory(0, current), 0);
  ASSERT_EQ(DosChangeDirectory("C:\\DOCS"), 0);
  EXPECT_EQ(LoadScreenFonts(1, 22), 1) << "C:\\WINDOWS\\SYSTEM holds the symbol font of class 22";
  // Class 15 has letter A, and VLMSYMA.FON lies only in the current directory, so a count of 0
  // shows that directory was not searched.
  EXPECT_EQ(LoadScreenFonts(1, 15), 0) << "the current directory's file is not read";
  LoadScreenFonts(0, 22);
  LoadScreenFonts(0, 15);
  DosChangeDirectory(current);
}
