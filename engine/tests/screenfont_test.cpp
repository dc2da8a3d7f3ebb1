// Screen fonts: rounding, raster scaling and match penalties, the bounded
// view font scale, and tiny text greeked with the greeking face (a test
// face and the one the build installs).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "charfont_fixture.h"
#include "engine/screenfont.h"
#include "engine_fixture.h"
#include "platform/profile.h"

// The first three tests feed literal values to the arithmetic behind font choice and need no
// display. The matching tests open a display context in MM_TEXT, hand a LOGFONT to MatchScreenFont
// and read the outcome in two places: the request's lfHeight, which comes back as 0 when nothing
// suits, and the face the context reports once the font is selected. Two of them go on to the
// formatting device and look for the same substitution in Fonts.FormatFace. The screen font list
// outlives a single match, so it is freed wherever the fonts installed may have changed.
TEST(ScreenFontRules, RoundingAndSizeTests) {
  // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3, whichever operand carries the
  // sign, where plain integer division would give 2 and -2.
  EXPECT_EQ(MulDivRound(5, 1, 2), 3);
  EXPECT_EQ(MulDivRound(-5, 1, 2), -3);
  EXPECT_EQ(MulDivRound(5, -1, 2), -3);
  EXPECT_EQ(MulDivRound(4, 1, 3), 1);
  EXPECT_FALSE(SizeTooLarge(14, 14));
  // This call and the next both have a gap of 10 yet differ in their answer, so the rule cannot
  // rest on the difference alone.
  EXPECT_FALSE(SizeTooLarge(140, 150));  // 140/10 = 14
  EXPECT_TRUE(SizeTooLarge(130, 140));   // 130/10 = 13
}

TEST(ScreenFontRules, RasterFontsScaleByWholeFactors) {
  // Half the size doubles when the double does not overshoot.
  EXPECT_EQ(RasterScaleFactor(10, 20, 8, 150, 600, 150), 2);
  // A strike already taller than the size wanted keeps factor 1; it is not shrunk.
  EXPECT_EQ(RasterScaleFactor(10, 8, 8, 150, 600, 150), 1);
  // 3 x 10 overshoots 25 by too much; the 150/600 rule then weighs 2.
  EXPECT_EQ(RasterScaleFactor(10, 25, 8, 150, 600, 150), 2);
  // Reaching 100 from 2 would take a factor of 50; the result stops at 8, the third argument.
  EXPECT_EQ(RasterScaleFactor(2, 100, 8, 150, 600, 150), 8);
}

TEST(ScreenFontRules, PenaltiesOfEachDifference) {
  LOGFONT r{};
  r.lfHeight = -20;
  r.lfWeight = 400;
  r.lfPitchAndFamily = VARIABLE_PITCH | FF_ROMAN;
  std::strcpy(r.lfFaceName, "Tms Rmn");
  LOGFONT c = r;
  int hf, wf, em;
  WORD flags;
  EXPECT_EQ(FontMatchPenalty(r, c, 20, 0, &hf, &wf, &em, &flags), 0u);
  EXPECT_EQ(flags, 0);
  c.lfCharSet = 2;
  std::strcpy(c.lfFaceName, "Helv");
  c.lfPitchAndFamily = FIXED_PITCH | FF_SWISS;
  c.lfItalic = 1;
  DWORD score = FontMatchPenalty(r, c, 18, 0, &hf, &wf, &em, &flags);
  // In order: character set, pitch, face, family, then 2 for each of the 2 units between heights
  // 20 and 18, and 4 for italic, 84358 in all. The height and italic parts raise no flag.
  EXPECT_EQ(score, 65000u + 350 + 10000 + 9000 + 2 * 2 + 4);
  EXPECT_EQ(flags, kPenaltyCharSet | kPenaltyVariablePitch | kPenaltyFace | kPenaltyFamily);
  // A height of 0 is scored as 240.
  r.lfHeight = 0;
  c = r;
  // The candidate's height is the third argument, not its lfHeight, which is 0 here too: 240 - 230
  // = 10, at 2 a unit.
  EXPECT_EQ(FontMatchPenalty(r, c, 230, 0, &hf, &wf, &em, &flags), 20u);
}

TEST_F(EngineRoot, ViewFontScaleIsBounded) {
  for (auto [written, read] : {std::pair{"50", 50}, {"10", 25}, {"200", 100}}) {
    WriteProfileString("Velmora", "viewfontscale", written);
    // The scale is remembered once read, so without this the second and third rounds would still
    // see 50.
    ForgetViewFontScale();
    EXPECT_EQ(GetViewFontScale(), read) << written;
  }
  ForgetViewFontScale();
}

TEST_F(EngineRoot, TinyRequestsFallToTheGreekingFace) {
  // A program directory without the greeking face.
  SetProgramDirectory((dir / "temp").string());
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  SetMapMode(screen, MM_TEXT);
  LOGFONT request{};
  request.lfHeight = -5;
  request.lfWeight = 400;
  std::strcpy(request.lfFaceName, "Helv");
  HFONT f = MatchScreenFont(screen, &request);
  // A font handle comes back even when nothing suits, so only lfHeight tells the failure, and the
  // caller has a font to delete either way.
  ASSERT_NE(f, 0);
  // No greeking face among the display's fonts: nothing suitable, and the
  // caller works with the format metrics.
  EXPECT_EQ(request.lfHeight, 0);
  DeleteObject(f);

  LOGFONT normal{};
  normal.lfHeight = -16;
  normal.lfWeight = 700;
  std::strcpy(normal.lfFaceName, "Helv");
  f = MatchScreenFont(screen, &normal);
  EXPECT_EQ(normal.lfHeight, -16);
  HGDIOBJ old = SelectObject(screen, f);
  char face[40];
  GetTextFace(screen, sizeof face, face);
  EXPECT_STREQ(face, "Helv");
  TEXTMETRIC tm;
  GetTextMetrics(screen, &tm);
  EXPECT_EQ(tm.tmWeight, 700);
  // The old font goes back first, because GDI must not be asked to delete an object still selected
  // in a context.
  SelectObject(screen, old);
  DeleteObject(f);
  DeleteDC(screen);
  FreeScreenFontList();
}

namespace {

// A greeking face of the program's kind, in tests only: one strike of 4
// pixels whose glyphs are grey bars.
std::string GreekFont() {
  // The counts after STARTPROPERTIES and CHARS must match the entries that follow, 7 and 2 here.
  // Ascent 3 and descent 1 make up the 4 pixels.
  std::string bdf =
      "STARTFONT 2.1\nFONT -vlm-VLMGreek-Medium-R-Normal--4-40-75-75-C-20-ISO8859-1\n"
      "SIZE 4 75 75\nFONTBOUNDINGBOX 2 4 0 -1\nSTARTPROPERTIES 7\nFAMILY_NAME \"VLMGreek\"\n"
      "PIXEL_SIZE 4\nFONT_ASCENT 3\nFONT_DESCENT 1\nWINDOWS_CHARSET 38\nWINDOWS_PITCH_FAMILY 49\n"
      "WEIGHT_NAME \"Medium\"\nENDPROPERTIES\nCHARS 2\n"
      "STARTCHAR space\nENCODING 32\nSWIDTH 500 0\nDWIDTH 2 0\nBBX 1 1 0 0\nBITMAP\n00\nENDCHAR\n"
      "STARTCHAR bar\nENCODING 120\nSWIDTH 500 0\nDWIDTH 2 0\nBBX 2 2 0 0\nBITMAP\n80\n40\nENDCHAR\nENDFONT\n";
  return bdf;
}

bool ForScreen() { return true; }

}  // namespace

TEST_F(FontTest, TinyTextIsGreekedWithTheGreekingFace) {
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // AddFontResource reads it.
  std::ofstream((dir / "root" / "VLMGREEK.BDF").string()) << GreekFont();
  ASSERT_EQ(AddFontResource("C:\\VLMGREEK.BDF"), 1);
  FreeScreenFontList();
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  SetMapMode(screen, MM_TEXT);
  LOGFONT request{};
  request.lfHeight = -5;
  request.lfWeight = 700;
  std::strcpy(request.lfFaceName, "Helv");
  HFONT f = MatchScreenFont(screen, &request);
  EXPECT_NE(request.lfHeight, 0);
  HGDIOBJ old = SelectObject(screen, f);
  char face[40];
  GetTextFace(screen, sizeof face, face);
  EXPECT_STREQ(face, "VLMGreek");
  SelectObject(screen, old);
  DeleteObject(f);
  DeleteDC(screen);

  // Formatting for the screen, text under 6 device pixels is realised in
  // the greeking face on the formatting device too.
  FormatHost.formatForScreen = ForScreen;
  CloseFormatDevice();
  OpenFormatDevice(0);
  Style().size = 40;  // 2 points
  ResetFontState();
  RunState r = Run(0);
  SelectFormatFont(&r, kNoRecord, nullptr, style);
  EXPECT_STREQ(Fonts.FormatFace, "VLMGreek");
  // At 20 units to the point this is 12 points, so the same run must leave the greeking face once
  // the font state is reset.
  Style().size = 240;
  ResetFontState();
  SelectFormatFont(&r, kNoRecord, nullptr, style);
  EXPECT_STRNE(Fonts.FormatFace, "VLMGreek");
  CloseFormatDevice();
  RemoveFontResource("C:\\VLMGREEK.BDF");
  FreeScreenFontList();
}

TEST_F(FontTest, ThePrintersFacesShowInTheirOwnFaceOnTheScreenNotGreeked) {
  FreeScreenFontList();
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  SetMapMode(screen, MM_TEXT);
  for (const char* name : {"Times", "Helvetica", "Courier", "Tms Rmn"}) {
    for (int height : {-13, -16, -32}) {
      LOGFONT request{};
      request.lfHeight = std::int16_t(height);
      request.lfWeight = 400;
      // Courier is asked for with variable pitch as well: a wrong face costs 10000 and a wrong
      // pitch 350, so the name must win.
      request.lfPitchAndFamily = VARIABLE_PITCH;
      std::strcpy(request.lfFaceName, name);
      HFONT f = MatchScreenFont(screen, &request);
      EXPECT_NE(request.lfHeight, 0) << name << height;
      HGDIOBJ old = SelectObject(screen, f);
      char face[40];
      GetTextFace(screen, sizeof face, face);
      EXPECT_STREQ(face, name) << height;
      SelectObject(screen, old);
      DeleteObject(f);
    }
  }
  DeleteDC(screen);
  FreeScreenFontList();
}

TEST_F(FontTest, TheGreekingFaceTheBuildInstallsGreeksTinyText) {
  // Checked first, so that a missing file is reported by name and not as a wrong face further
  // down.
  for (const char* file : kGreekFaceFiles)
    ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(VLM_PROGRAM_DIR) / file)) << file;
  FreeScreenFontList();
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  SetMapMode(screen, MM_TEXT);
  for (int height : {-1, -2, -3, -4, -5}) {
    LOGFONT request{};
    request.lfHeight = std::int16_t(height);
    request.lfWeight = 400;
    std::strcpy(request.lfFaceName, "Tms Rmn");
    HFONT f = MatchScreenFont(screen, &request);
    EXPECT_NE(request.lfHeight, 0) << height;
    HGDIOBJ old = SelectObject(screen, f);
    char face[40];
    GetTextFace(screen, sizeof face, face);
    EXPECT_STREQ(face, "VLMGreek") << height;
    // Its characters are inked bars, its blanks are not.
    TEXTMETRIC tm;
    GetTextMetrics(screen, &tm);
    EXPECT_EQ(tm.tmCharSet, kGreekCharSet);
    EXPECT_GT(LOWORD(GetTextExtent(screen, "abc", 3)), 0);
    SelectObject(screen, old);
    DeleteObject(f);
  }
  DeleteDC(screen);

  FormatHost.formatForScreen = ForScreen;
  CloseFormatDevice();
  OpenFormatDevice(0);
  Style().size = 40;
  ResetFontState();
  RunState r = Run(0);
  SelectFormatFont(&r, kNoRecord, nullptr, style);
  EXPECT_STREQ(Fonts.FormatFace, "VLMGreek");
  CloseFormatDevice();
  FreeScreenFontList();
}
