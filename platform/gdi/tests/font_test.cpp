// Fonts and text: how logical fonts are realised, a private bitmap font of
// the program's own kind, character extra, justification and kerning, and
// text drawn translated, turned and clipped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gdi_test_util.h"
#include "platform/dospath.h"
#include "platform/font.h"
#include "platform/module.h"
#include "win_ini_root.h"

namespace {

// Every font argument left out here is passed as zero: width, escapement, orientation, italic,
// underline and strike-out. Tests that need one of them call CreateFont themselves. The caller
// owns the handle and deletes it once no device context has it selected.
HFONT Font(const char* face, int height, int weight = FW_NORMAL, BYTE charset = ANSI_CHARSET,
           BYTE pitchFamily = 0) {
  return CreateFont(height, 0, 0, 0, weight, 0, 0, 0, charset, 0, 0, 0, pitchFamily, face);
}

// Reads back the face the device context really uses, which may differ from the one asked for. The
// zeroed buffer keeps the result a valid string whatever the call writes short of its end.
std::string Face(HDC dc) {
  char buf[40] = {};
  GetTextFace(dc, sizeof buf, buf);
  return buf;
}

// GetTextExtent packs the width in the low word and the height in the high one. The width is in
// logical units, so it grows with the mapping mode: one pixel counts 1 in MM_TEXT and 15 in
// MM_TWIPS here.
int Width(HDC dc, const char* s) { return LOWORD(GetTextExtent(dc, s, static_cast<int>(std::strlen(s)))); }

// A small bitmap font of the program's own kind: charset 38, no bold face.
class PrivateFont : public ::testing::Test {
 protected:
  // Only writes the font file and works out its DOS name. The font is not added here, because the
  // test itself checks what AddFontResource returns the first and the second time.
  void SetUp() override {
    char tmpl[] = "/tmp/vfXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::string path = dir_ + "/vlmtest.bdf";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The tests' numbers come from this text: ascent 8 and descent 2 make a height of 10, each
    // glyph advances 6, and A's top row, hex 20, inks only the third pixel from the left.
    std::fputs(
        "STARTFONT 2.1\nFONT -vlm-VLMTest-Medium-R-Normal--10-100-75-75-C-60-ISO8859-1\n"
        "SIZE 10 75 75\nFONTBOUNDINGBOX 6 10 0 -2\nSTARTPROPERTIES 8\nFAMILY_NAME \"VLMTest\"\n"
        "WEIGHT_NAME \"Medium\"\nPIXEL_SIZE 10\nFONT_ASCENT 8\nFONT_DESCENT 2\n"
        "CHARSET_REGISTRY \"ISO8859\"\nCHARSET_ENCODING \"1\"\nWINDOWS_CHARSET 38\nENDPROPERTIES\nCHARS 3\n"
        "STARTCHAR space\nENCODING 32\nSWIDTH 600 0\nDWIDTH 6 0\nBBX 1 1 0 0\nBITMAP\n00\nENDCHAR\n"
        "STARTCHAR A\nENCODING 65\nSWIDTH 600 0\nDWIDTH 6 0\nBBX 5 8 0 0\nBITMAP\n20\n50\n88\n88\nF8\n88\n88\n88\n"
        "ENDCHAR\n"
        "STARTCHAR B\nENCODING 66\nSWIDTH 600 0\nDWIDTH 6 0\nBBX 5 8 0 0\nBITMAP\nF0\n88\n88\nF0\n88\n88\n88\nF0\n"
        "ENDCHAR\nENDFONT\n",
        f);
    // Closing flushes the text to disk, so the whole font is there when it is loaded.
    std::fclose(f);
    ASSERT_EQ(HostToDos(path, dosName_), DOS_OK);
  }
  void TearDown() override {
    // Runs after the test body even when an ASSERT left it early, so a font still added is taken
    // out before its file is deleted. When the body has already removed it, the result of this
    // second call is simply ignored.
    RemoveFontResource(dosName_.c_str());
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
  std::string dosName_;
};

TEST(Fonts, NegativeHeightIsTheCharacterHeightInLogicalUnits) {
  HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  HFONT f = Font("Tms Rmn", -16);
  SelectObject(ic, f);
  TEXTMETRIC px{};
  GetTextMetrics(ic, &px);
  // A negative height leaves the internal leading out: the cell is 16 plus the leading. The device
  // context is still in MM_TEXT, where a logical unit is a pixel.
  EXPECT_EQ(px.tmHeight - px.tmInternalLeading, 16);
  EXPECT_EQ(px.tmHeight, px.tmAscent + px.tmDescent);
  EXPECT_GT(px.tmInternalLeading, 0);
  EXPECT_EQ(px.tmPitchAndFamily & 0x01, 0x01);  // variable pitch: the bit is set
  // The high four bits hold the family and the low bits the pitch, so each part is masked out
  // before it is compared.
  EXPECT_EQ(px.tmPitchAndFamily & 0xF0, FF_ROMAN);
  EXPECT_EQ(px.tmOverhang, 0);
  EXPECT_EQ(Face(ic), "Tms Rmn");

  // 12 points in twips on the same device: the same font, in twips.
  SetMapMode(ic, MM_TWIPS);
  // There are 1440 twips to the inch, so at 96 pixels to the inch a pixel is 15 twips, and 240
  // twips are the 16 pixels asked for above.
  HFONT t = Font("Tms Rmn", -240);
  SelectObject(ic, t);
  TEXTMETRIC tw{};
  GetTextMetrics(ic, &tw);
  EXPECT_EQ(tw.tmHeight - tw.tmInternalLeading, 240);
  EXPECT_EQ(tw.tmAscent, px.tmAscent * 15);
  EXPECT_EQ(tw.tmAveCharWidth, px.tmAveCharWidth * 15);
  // The context ic now measures in twips, so the lambda measures the first font in a fresh
  // context, which starts in MM_TEXT, and the pixel width is then multiplied by 15. That context
  // is deleted before f is.
  EXPECT_EQ(LOWORD(GetTextExtent(ic, "Hello", 5)), 15 * [&] {
    HDC pic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    SelectObject(pic, f);
    int w = Width(pic, "Hello");
    DeleteDC(pic);
    return w;
  }());

  // A positive height is the cell height.
  SetMapMode(ic, MM_TEXT);
  HFONT cell = Font("Helv", 20);
  SelectObject(ic, cell);
  TEXTMETRIC c{};
  GetTextMetrics(ic, &c);
  // One pixel either way is allowed, so a cell of 19 to 21 passes.
  EXPECT_LE(std::abs(c.tmHeight - 20), 1);

  HFONT mono = Font("Courier", -13);
  SelectObject(ic, mono);
  GetTextMetrics(ic, &c);
  EXPECT_EQ(c.tmPitchAndFamily & 0x01, 0);  // fixed pitch: clear
  // With a fixed pitch the average and the widest character are equal, and the narrowest and
  // widest letters give the same extent.
  EXPECT_EQ(c.tmAveCharWidth, c.tmMaxCharWidth);
  EXPECT_EQ(Width(ic, "iiii"), Width(ic, "WWWW"));
  // A font must not be deleted while a device context has it selected. Selecting the stock font
  // lets go of mono, so all four deletions can succeed.
  SelectObject(ic, GetStockObject(SYSTEM_FONT));
  for (HFONT h : {f, t, cell, mono}) EXPECT_TRUE(DeleteObject(h));
  DeleteDC(ic);
}

TEST(Fonts, RealisedFaceTellsTheTruth) {
  HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  // The first rows are settled by name: some names come back as asked, "arial" comes back in the
  // device's own spelling, and others turn into a related face. The last four give an unknown or
  // empty name, so the family, the pitch or the charset decides.
  struct Case {
    const char* asked;
    BYTE charset, pitchFamily;
    const char* realised;
  } cases[] = {
      {"Times", ANSI_CHARSET, 0, "Times"},
      {"Times Roman", ANSI_CHARSET, 0, "Tms Rmn"},
      {"Helvetica", ANSI_CHARSET, 0, "Helvetica"},
      {"Swiss", ANSI_CHARSET, 0, "Helv"},
      {"arial", ANSI_CHARSET, 0, "Arial"},
      {"Courier New", ANSI_CHARSET, 0, "Courier New"},
      {"No Such Face", ANSI_CHARSET, VARIABLE_PITCH | FF_ROMAN, "Tms Rmn"},
      {"No Such Face", ANSI_CHARSET, FIXED_PITCH, "Courier"},
      {"", ANSI_CHARSET, FF_SWISS, "Helv"},
      {"", SYMBOL_CHARSET, 0, "Symbol"},
  };
  for (auto& c : cases) {
    HFONT f = Font(c.asked, -20, FW_NORMAL, c.charset, c.pitchFamily);
    // Putting the old font back frees f for deletion and leaves the context with its default font,
    // which the check for "System" after the loop relies on.
    HGDIOBJ old = SelectObject(ic, f);
    EXPECT_EQ(Face(ic), c.realised) << c.asked;
    SelectObject(ic, old);
    DeleteObject(f);
  }
  EXPECT_EQ(Face(ic), "System");
  char small[4];
  // A buffer of 4 takes three characters and the terminator. The count returned leaves the
  // terminator out.
  EXPECT_EQ(GetTextFace(ic, sizeof small, small), 3);
  EXPECT_STREQ(small, "Sys");
  DeleteDC(ic);
}

TEST(Fonts, StockObjectsAreFontsThatStay) {
  HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  SelectObject(ic, GetStockObject(ANSI_FIXED_FONT));
  TEXTMETRIC tm{};
  GetTextMetrics(ic, &tm);
  EXPECT_EQ(tm.tmPitchAndFamily & 0x01, 0);
  // Deleting a stock object reports success but does nothing, so the GetObject below must still
  // fill the whole LOGFONT and return its size.
  EXPECT_TRUE(DeleteObject(GetStockObject(SYSTEM_FONT)));
  LOGFONT lf{};
  EXPECT_EQ(GetObject(GetStockObject(SYSTEM_FONT), sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_STREQ(lf.lfFaceName, "System");
  DeleteDC(ic);
}

TEST(Text, ExtTextOutAddsTheCharacterExtraToEachAdvance) {
  HFONT f = Font("Helv", -14);
  const char* s = "AbcW";
  TestSurface a(120, 30), b(120, 30), c(120, 30);
  for (TestSurface* t : {&a, &b, &c}) SelectObject(t->dc, f);
  int dx[] = {10, 12, 9, 11};
  // Each advance in dx grows by the extra of 3: 10, 12, 9 and 11 become 13, 15, 12 and 14, the
  // values given outright to the second surface. Equal pixels show that the extra is applied on
  // top of explicit advances too.
  SetTextCharacterExtra(a.dc, 3);
  ExtTextOut(a.dc, 5, 5, 0, nullptr, s, 4, dx);
  int dx3[] = {13, 15, 12, 14};
  ExtTextOut(b.dc, 5, 5, 0, nullptr, s, 4, dx3);
  EXPECT_EQ(a.Block(0, 0, 120, 30), b.Block(0, 0, 120, 30));

  // TextOut with an extra equals the natural widths plus the extra.
  int w[4];
  // First and last character are the same, so each call fills one width. The widths are taken
  // before the extra is set, so they are the natural ones. The cast to BYTE keeps a char above 127
  // from turning negative.
  for (int i = 0; i < 4; ++i) GetCharWidth(c.dc, static_cast<BYTE>(s[i]), static_cast<BYTE>(s[i]), &w[i]);
  SetTextCharacterExtra(c.dc, 3);
  TextOut(c.dc, 5, 5, s, 4);
  TestSurface d(120, 30);
  SelectObject(d.dc, f);
  int natural[4] = {w[0] + 3, w[1] + 3, w[2] + 3, w[3] + 3};
  ExtTextOut(d.dc, 5, 5, 0, nullptr, s, 4, natural);
  EXPECT_EQ(c.Block(0, 0, 120, 30), d.Block(0, 0, 120, 30));
  // Four characters with 3 extra each add 12, the one after the last character included.
  EXPECT_EQ(Width(c.dc, s), w[0] + w[1] + w[2] + w[3] + 12);  // the extent includes the extra
  for (TestSurface* t : {&a, &b, &c, &d}) SelectObject(t->dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

TEST(Text, JustificationCarriesItsErrorAcrossCallsUntilReset) {
  HFONT f = Font("Tms Rmn", -16);
  // None of these divides evenly over three breaks: 10 leaves 1 over, -7 narrows the line, and 2
  // is less than one pixel a break. The remainder has to be shared out, and the total must still
  // come out exact.
  for (int extra : {10, -7, 2}) {
    TestSurface one(300, 30), split(300, 30);
    for (TestSurface* t : {&one, &split}) {
      SelectObject(t->dc, f);
      // With TA_UPDATECP, TextOut ignores its own coordinates, starts at the current position and
      // moves it past the text. This lets the pieces drawn on the second surface follow on from
      // each other.
      SetTextAlign(t->dc, TA_UPDATECP);
      MoveTo(t->dc, 4, 4);
    }
    int natural = Width(one.dc, "ab cd ef gh");
    SetTextJustification(one.dc, extra, 3);
    EXPECT_EQ(Width(one.dc, "ab cd ef gh"), natural + extra);
    EXPECT_EQ(Width(one.dc, "ab cd ef gh"), natural + extra);  // measuring does not use it up
    TextOut(one.dc, 0, 0, "ab cd ef gh", 11);
    // The current position started at x = 4, so it must end at 4 plus the justified width, which
    // shows that drawing spreads the same extra as measuring reports.
    EXPECT_EQ(static_cast<int>(LOWORD(GetCurrentPosition(one.dc))), 4 + natural + extra);

    // Set once for all four calls. The pieces " cd", " ef" and " gh" hold one break each, so the
    // remainder has to be kept in the device context between them for the pixels to match the
    // single call. Setting the justification again between pieces would start the error afresh.
    SetTextJustification(split.dc, extra, 3);
    TextOut(split.dc, 0, 0, "ab", 2);
    TextOut(split.dc, 0, 0, " cd", 3);
    TextOut(split.dc, 0, 0, " ef", 3);
    TextOut(split.dc, 0, 0, " gh", 3);
    EXPECT_EQ(one.Block(0, 0, 300, 30), split.Block(0, 0, 300, 30)) << extra;

    // Reset: no extra any more.
    SetTextJustification(one.dc, 0, 0);
    EXPECT_EQ(Width(one.dc, "ab cd ef gh"), natural);
    for (TestSurface* t : {&one, &split}) SelectObject(t->dc, GetStockObject(SYSTEM_FONT));
  }
  DeleteObject(f);
}

TEST_F(PrivateFont, FacesByNameAndCharsetAndTheOverhangOfASynthesisedBold) {
  ASSERT_EQ(AddFontResource(dosName_.c_str()), 1);
  EXPECT_EQ(AddFontResource(dosName_.c_str()), 0);  // already there
  HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  // As the program asks for its own faces: all zero but charset, pitch
  // and family and the face.
  LOGFONT lf{};
  lf.lfCharSet = 38;
  lf.lfPitchAndFamily = 2;
  std::strcpy(lf.lfFaceName, "VLMTest");
  // The height is zero, so the font comes at its own size: ascent 8 and descent 2, with "AB" twice
  // 6, or 12 wide.
  HFONT plain = CreateFontIndirect(&lf);
  SelectObject(ic, plain);
  EXPECT_EQ(Face(ic), "VLMTest");
  TEXTMETRIC tm{};
  GetTextMetrics(ic, &tm);
  EXPECT_EQ(tm.tmCharSet, 38);
  EXPECT_EQ(tm.tmAscent, 8);
  EXPECT_EQ(tm.tmDescent, 2);
  EXPECT_EQ(tm.tmOverhang, 0);
  EXPECT_EQ(Width(ic, "AB"), 12);

  lf.lfWeight = FW_BOLD;
  HFONT bold = CreateFontIndirect(&lf);
  SelectObject(ic, bold);
  GetTextMetrics(ic, &tm);
  // The font file has no bold face, so the weight is made up by widening the plain glyphs by one
  // pixel, which the metrics report as the overhang.
  EXPECT_EQ(tm.tmOverhang, 1);
  int a = 0, b = 0;
  GetCharWidth(ic, 'A', 'A', &a);
  GetCharWidth(ic, 'B', 'B', &b);
  // The overhang counts once for the string, not once for each character; each advance has already
  // grown on its own, A's from 6 to 7.
  EXPECT_EQ(Width(ic, "AB"), a + b + tm.tmOverhang);  // the extent includes the overhang
  EXPECT_EQ(a, 7);

  // Asked for at twice its size or more, a bitmap face is scaled by a
  // whole factor.
  LOGFONT big = lf;
  big.lfWeight = FW_NORMAL;
  // The strike is 10 high, so the largest whole factor that fits in 31 is 3. That gives a height
  // of 30, an ascent of 24 and an "AB" of 2 x 6 x 3 = 36; the odd pixel stays unused.
  big.lfHeight = 31;
  HFONT tripled = CreateFontIndirect(&big);
  SelectObject(ic, tripled);
  TEXTMETRIC tm3{};
  GetTextMetrics(ic, &tm3);
  EXPECT_EQ(tm3.tmAscent, 24);
  EXPECT_EQ(tm3.tmHeight, 30);
  EXPECT_EQ(Width(ic, "AB"), 36);
  // Takes tripled out of the context so that it can be deleted, and leaves the bold font selected.
  SelectObject(ic, bold);
  DeleteObject(tripled);

  // Drawn twice, a pixel apart.
  TestSurface s(30, 14);
  SelectObject(s.dc, bold);
  SetBkMode(s.dc, TRANSPARENT);
  TextOut(s.dc, 0, 0, "A", 1);
  // A's top row inks pixel 2, and the second drawing inks pixel 3 beside it. Pixel 1 stays white,
  // so the glyph grew to the right only. The ascent equals the glyph's 8 rows, so this row lies at
  // y = 0.
  EXPECT_EQ(s.At(2, 0), 0u);
  EXPECT_EQ(s.At(3, 0), 0u);
  EXPECT_EQ(s.At(1, 0), 0xFFFFFFu);
  SelectObject(s.dc, GetStockObject(SYSTEM_FONT));

  // Enumerated as a raster face; removed, the name falls back.
  bool seen = false;
  // A lambda without captures can serve as the plain callback, so the address of seen travels
  // through the LPARAM. The flag is assigned on each call, so the last font reported decides.
  // Returning 1 keeps the enumeration going.
  EnumFonts(ic, "VLMTest", [](const LOGFONT* f, const TEXTMETRIC* m, int type, LPARAM data) {
    *reinterpret_cast<bool*>(data) = type == RASTER_FONTTYPE && m->tmCharSet == 38 && f->lfCharSet == 38;
    return 1;
  }, reinterpret_cast<LPARAM>(&seen));
  EXPECT_TRUE(seen);
  // No context should be using the font when its resource goes. The handle plain outlives the
  // resource, since it only describes what is wanted, and selecting it again must now settle on
  // another face.
  SelectObject(ic, GetStockObject(SYSTEM_FONT));
  EXPECT_TRUE(RemoveFontResource(dosName_.c_str()));
  SelectObject(ic, plain);
  EXPECT_NE(Face(ic), "VLMTest");
  SelectObject(ic, GetStockObject(SYSTEM_FONT));
  DeleteObject(plain);
  DeleteObject(bold);
  DeleteDC(ic);
}

// A BDF glyph may give its box and no BITMAP lines: it draws nothing and
// keeps its advance.
TEST(PrivateFonts, AGlyphWithoutItsBitmapDrawsNothing) {
  char tmpl[] = "/tmp/vfXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl, path = dir + "/bare.bdf", dos;
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // font is added.
  std::ofstream(path) << "STARTFONT 2.1\nFONT -vlm-VLMBare-Medium-R-Normal--10-100-75-75-C-60-ISO8859-1\n"
                         "SIZE 10 75 75\nFONTBOUNDINGBOX 6 10 0 -2\nSTARTPROPERTIES 3\nFAMILY_NAME \"VLMBare\"\n"
                         "FONT_ASCENT 8\nFONT_DESCENT 2\nENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\n"
                         "SWIDTH 600 0\nDWIDTH 6 0\nBBX 5 8 0 0\nENDCHAR\nENDFONT\n";
  ASSERT_EQ(HostToDos(path, dos), DOS_OK);
  ASSERT_EQ(AddFontResource(dos.c_str()), 1);
  HFONT font = Font("VLMBare", 10);
  {
    // The inner scope ends the surface before the font is deleted.
    TestSurface s(20, 12);
    SelectObject(s.dc, font);
    ASSERT_EQ(Face(s.dc), "VLMBare");
    EXPECT_TRUE(TextOut(s.dc, 0, 0, "AA", 2));
    // Both characters still advance 6 each, even though neither draws anything.
    EXPECT_EQ(Width(s.dc, "AA"), 12);
    // All 20 x 12 = 240 pixels must still be white.
    EXPECT_EQ(s.Block(0, 0, 20, 12), std::vector<std::uint32_t>(240, 0xFFFFFFu));
    SelectObject(s.dc, GetStockObject(SYSTEM_FONT));
  }
  DeleteObject(font);
  EXPECT_TRUE(RemoveFontResource(dos.c_str()));
  std::filesystem::remove_all(dir);
}

// A bare font file name is found in the program directory, never in the
// current directory where a document's neighbour could plant one.
TEST(PrivateFonts, ABareNameIsLookedForInTheProgramDirectoryNotTheCurrentOne) {
  char tmpl[] = "/tmp/vfXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl, dos;
  std::filesystem::create_directories(dir + "/docs");
  std::filesystem::create_directories(dir + "/prog");
  std::string bdf = "STARTFONT 2.1\nFONT -vlm-VLMPlanted-Medium-R-Normal--10-100-75-75-C-60-ISO8859-1\n"
                    "SIZE 10 75 75\nFONTBOUNDINGBOX 6 10 0 -2\nSTARTPROPERTIES 3\nFAMILY_NAME \"VLMPlanted\"\n"
                    "FONT_ASCENT 8\nFONT_DESCENT 2\nENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\n"
                    "SWIDTH 600 0\nDWIDTH 6 0\nBBX 5 8 0 0\nENDCHAR\nENDFONT\n";
  std::ofstream(dir + "/docs/PLANTED.BDF") << bdf;
  ASSERT_EQ(HostToDos(dir + "/docs", dos), DOS_OK);
  std::string current;
  // The current directory and the program directory belong to the whole process. Both are saved
  // before they are changed and put back at the end, because later tests run with whatever is left
  // here.
  ASSERT_EQ(DosGetCurrentDirectory(0, current), 0);
  ASSERT_EQ(DosChangeDirectory(dos), 0);
  std::string program = ProgramDirectory();
  SetProgramDirectory(dir + "/prog");
  // At this point the file exists only in docs, which is the current directory, so a result of 1
  // could come only from searching there.
  EXPECT_EQ(AddFontResource("PLANTED.BDF"), 0) << "the current directory is not searched";
  // The copy has a lower-case name while the request stays in capitals, so the lookup has to match
  // without regard to case on a host file system that may tell the two apart.
  std::filesystem::copy_file(dir + "/docs/PLANTED.BDF", dir + "/prog/planted.bdf");
  EXPECT_EQ(AddFontResource("PLANTED.BDF"), 1) << "the program directory is, without regard to case";
  // Removed by the same bare name while the program directory still points at the copy.
  EXPECT_TRUE(RemoveFontResource("PLANTED.BDF"));
  SetProgramDirectory(program);
  DosChangeDirectory(current);
  std::filesystem::remove_all(dir);
}

// A BDF font file of one's own, added for the test's length.
class AddedBdf {
 public:
  // Fatal gtest assertions cannot be used in a constructor, so a failure at any step just leaves
  // added_ false. The test has to check added() before it relies on the font.
  explicit AddedBdf(const std::string& text) {
    char tmpl[] = "/tmp/vfXXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir_ = tmpl;
    std::string path = dir_ + "/font.bdf";
    std::ofstream(path) << text;
    if (HostToDos(path, dos_) == DOS_OK) added_ = AddFontResource(dos_.c_str()) == 1;
  }
  // Undoes only the steps that succeeded, the font before its file. Declare the object ahead of
  // the fonts and surfaces that use it, so that it is destroyed after them.
  ~AddedBdf() {
    if (added_) RemoveFontResource(dos_.c_str());
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  bool added() const { return added_; }

 private:
  // An empty dir_ means that no directory was made, so there is nothing to delete.
  std::string dir_, dos_;
  bool added_ = false;
};

// A BDF font of one strike: ascent 8, descent 2, the glyphs given whole.
std::string Bdf(const std::string& family, int bitsPerPixel, const std::string& glyphs, int count) {
  // The fourth number on the SIZE line is the depth in bits a pixel. The count must equal the
  // number of glyphs in the text, as nothing here checks it. The bounding box is the same whatever
  // the glyphs measure.
  return "STARTFONT 2.1\nFONT -vlm-" + family + "-Medium-R-Normal--10-100-75-75-C-60-ISO8859-1\nSIZE 10 75 75 " +
         std::to_string(bitsPerPixel) + "\nFONTBOUNDINGBOX 9 10 0 -2\nSTARTPROPERTIES 3\nFAMILY_NAME \"" + family +
         "\"\nFONT_ASCENT 8\nFONT_DESCENT 2\nENDPROPERTIES\nCHARS " + std::to_string(count) + "\n" + glyphs +
         "ENDFONT\n";
}

// Each string in bitmap is one row of hex digits, padded to whole bytes. The advance is always 10,
// whatever the width. The parameter below says how far the box reaches under the baseline and is
// written as a negative offset: 4000 rows with 3992 below leave 8 above the baseline.
std::string BdfGlyph(int code, int width, int rows, const std::vector<std::string>& bitmap, int below = 0) {
  std::string out = "STARTCHAR c" + std::to_string(code) + "\nENCODING " + std::to_string(code) +
                    "\nSWIDTH 600 0\nDWIDTH 10 0\nBBX " + std::to_string(width) + " " + std::to_string(rows) +
                    " 0 " + std::to_string(-below) + "\nBITMAP\n";
  for (const std::string& row : bitmap) out += row + "\n";
  return out + "ENDCHAR\n";
}

// Glyphs of 2, 4 and 8 bits a pixel: rows of (width x bits + 7) / 8 bytes,
// the leftmost pixel in the high bits; a pixel is ink from half its scale.
TEST(PrivateFonts, GrayBitmapGlyphsInkThePixelsTheirLevelsSay) {
  // A width of 9 leaves the last byte of a row partly filled at the lower depths: 18 bits take 3
  // bytes and 36 bits take 5, while 8 bits a pixel take exactly 9 bytes. This tests the padding as
  // well as the pixels.
  constexpr int kWidth = 9, kRows = 4;
  for (int bpp : {2, 4, 8}) {
    int levels = 1 << bpp;
    // A fixed pattern that varies along both axes, so shifted or swapped pixels would show. The
    // drawing check calls the same lambda to know what to expect.
    auto level = [&](int x, int y) { return (x * 5 + y * 3 + x * y) % levels; };
    std::vector<std::string> bitmap;
    for (int y = 0; y < kRows; ++y) {
      std::vector<int> bytes((kWidth * bpp + 7) / 8, 0);
      for (int x = 0; x < kWidth; ++x) {
        int bit = x * bpp;
        // Places the level so that the leftmost pixel gets the high bits. At 4 bits a pixel, x = 0
        // shifts by 4 into the high half and x = 1 by 0 into the low half; at 2 bits, x = 3 starts
        // at bit 6 and shifts by 0.
        bytes[static_cast<size_t>(bit / 8)] |= level(x, y) << (8 - bpp - bit % 8);
      }
      std::string hex;
      for (int b : bytes) {
        // Two hex digits and the terminator; a byte never needs more.
        char two[3];
        std::snprintf(two, sizeof two, "%02X", b);
        hex += two;
      }
      bitmap.push_back(hex);
    }
    // Each depth has a family name of its own, so the face check cannot be met by a font from
    // another round.
    std::string family = "VLMGray" + std::to_string(bpp);
    AddedBdf file(Bdf(family, bpp, BdfGlyph('A', kWidth, kRows, bitmap), 1));
    ASSERT_TRUE(file.added()) << bpp;
    HFONT font = Font(family.c_str(), 10);
    {
      TestSurface s(12, 10);
      SelectObject(s.dc, font);
      ASSERT_EQ(Face(s.dc), family);
      SetBkMode(s.dc, TRANSPARENT);
      EXPECT_TRUE(TextOut(s.dc, 0, 0, "A", 1));
      // The glyph stands on the baseline, 8 pixels down.
      for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 12; ++x) {
          // The 4 rows stand on a baseline 8 down, so they fill y = 4 to 7, and y - 4 is the row
          // in the glyph. At 2 bits a pixel the levels run from 0 to 3, so 2 and 3 are ink while 0
          // and 1 leave the paper white.
          bool ink = x < kWidth && y >= 8 - kRows && y < 8 && level(x, y - (8 - kRows)) >= levels / 2;
          EXPECT_EQ(s.At(x, y), ink ? 0u : 0xFFFFFFu) << bpp << " bits, pixel " << x << "," << y;
        }
      }
      SelectObject(s.dc, GetStockObject(SYSTEM_FONT));
    }
    DeleteObject(font);
  }
}

// Glyphs whose box is beyond any real font's (4000 pixels tall or wide in
// a 10-pixel strike, inked where a capital is) are refused when the font is
// realised: they draw nothing and keep their advance, at the strike's size
// and scaled. A glyph of a big but real size still draws all that is seen.
TEST(PrivateFonts, GlyphsOfInsaneBoxesAreRefusedAndBigOnesDrawWhereSeen) {
  // Each hex digit covers four pixels: F8 is five inked pixels, 1000 digits make a row of 4000,
  // and 38 digits make 152 bits, which is 150 pixels padded to whole bytes.
  std::vector<std::string> cap(8, "F8"), tall(4000, "F8"), wide(8, std::string(1000, 'F'));
  std::vector<std::string> big(150, std::string(38, 'F'));  // 150 pixels each way
  // A's box goes 3992 rows below the baseline, so its top is level with B's and its ink would fall
  // on the surface if it were drawn. D is as tall as a capital but 4000 wide. Both would therefore
  // show up at once in the blank check below.
  AddedBdf file(Bdf("VLMHuge", 1,
                    BdfGlyph('A', 5, 4000, tall, 4000 - 8) + BdfGlyph('B', 5, 8, cap) + BdfGlyph('C', 150, 150, big) +
                        BdfGlyph('D', 4000, 8, wide),
                    4));
  ASSERT_TRUE(file.added());
  for (int height : {10, 30}) {
    HFONT font = Font("VLMHuge", height);
    TestSurface s(40, 30);
    SelectObject(s.dc, font);
    ASSERT_EQ(Face(s.dc), "VLMHuge");
    int k = height / 10;
    // Each advance is 10 in the strike, so two come to 20 at height 10 and 60 at height 30.
    EXPECT_EQ(Width(s.dc, "AD"), 20 * k);
    EXPECT_TRUE(TextOut(s.dc, 0, 0, "AD", 2));
    EXPECT_EQ(s.Block(0, 0, 40, 30), std::vector<std::uint32_t>(1200, 0xFFFFFFu)) << height;
    // A draws nothing but still moves B along by 10 x k. B's first column must lie exactly there,
    // with white just before it.
    EXPECT_TRUE(TextOut(s.dc, 0, 0, "AB", 2));
    EXPECT_EQ(s.At(10 * k, 0), 0u) << height;  // B's top left, as high as its strike
    EXPECT_EQ(s.At(10 * k - 1, 0), 0xFFFFFFu) << height;
    // C's box reaches from the baseline to far above and right of the surface.
    TextOut(s.dc, -5, 0, "C", 1);
    // From x = -5, C's 150 columns reach past the right edge at 40 even unscaled, and its rows
    // rise far above the top. Everything down to the baseline, 8 x k rows, must therefore be ink;
    // the rows below are not checked.
    EXPECT_EQ(s.Block(0, 0, 40, 8 * k), std::vector<std::uint32_t>(static_cast<size_t>(40 * 8 * k), 0u)) << height;
    SelectObject(s.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
  }
}

// A box of no width (BBX 0 5) draws nothing, scaled or not, and keeps its
// advance.
TEST(PrivateFonts, AGlyphOfNoWidthDrawsNothingAtAnyScale) {
  // The rows still hold a byte each, so there is bitmap data to read although no pixel of it
  // belongs to the glyph.
  AddedBdf file(Bdf("VLMThin", 1, BdfGlyph('A', 0, 5, {"00", "00", "00", "00", "00"}), 1));
  ASSERT_TRUE(file.added());
  for (int height : {10, 30}) {
    HFONT font = Font("VLMThin", height);
    {
      TestSurface s(40, 30);
      SelectObject(s.dc, font);
      ASSERT_EQ(Face(s.dc), "VLMThin");
      EXPECT_TRUE(TextOut(s.dc, 0, 0, "AA", 2));
      // Two advances of 10 make 20, or 60 when scaled by 3. The latter runs past the 40-pixel
      // surface, which does not matter for measuring.
      EXPECT_EQ(Width(s.dc, "AA"), 20 * (height / 10));
      EXPECT_EQ(s.Block(0, 0, 40, 30), std::vector<std::uint32_t>(1200, 0xFFFFFFu)) << height;
      SelectObject(s.dc, GetStockObject(SYSTEM_FONT));
    }
    DeleteObject(font);
  }
}

// Carries the results of an enumeration through the LPARAM of both callbacks. The test must set dc
// first, because the outer callback uses it for the nested call. The default of stopAfter is high
// enough to let an ordinary list of faces run to its end.
struct EnumLog {
  HDC dc;
  std::vector<std::string> faces;
  std::vector<int> types;
  int innerCalls = 0;
  int stopAfter = 1000;
};

// Called for the single face that Outer has just recorded, so the name must equal the last entry
// in the log. The LOGFONT height is the full cell height, as in the metrics.
int Inner(const LOGFONT* lf, const TEXTMETRIC* tm, int, LPARAM data) {
  auto* log = reinterpret_cast<EnumLog*>(data);
  EXPECT_STREQ(lf->lfFaceName, log->faces.back().c_str());
  EXPECT_EQ(lf->lfHeight, tm->tmHeight);
  ++log->innerCalls;
  return 1;
}

int Outer(const LOGFONT* lf, const TEXTMETRIC*, int type, LPARAM data) {
  auto* log = reinterpret_cast<EnumLog*>(data);
  // Must come before the nested EnumFonts, because Inner compares against the last face in the
  // log.
  log->faces.push_back(lf->lfFaceName);
  log->types.push_back(type);
  EnumFonts(log->dc, lf->lfFaceName, Inner, data);  // nested
  // Returning 0 ends the enumeration, and EnumFonts hands that value back. With stopAfter at 3,
  // the third face gives 3 < 3, which is false, so the list ends there with three entries.
  return static_cast<int>(log->faces.size()) < log->stopAfter ? 1 : 0;
}

TEST(Fonts, EnumerationIsNestedAndStops) {
  HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  EnumLog log;
  log.dc = ic;
  EXPECT_EQ(EnumFonts(ic, nullptr, Outer, reinterpret_cast<LPARAM>(&log)), 1);
  std::vector<std::string> expected{"System", "Fixedsys", "Tms Rmn", "Helv", "Courier",
                                    "Times New Roman", "Arial", "Courier New", "Symbol"};
  // Other faces may follow the nine built-in ones, so only the first nine are compared, in order.
  // Checking the size first keeps the range below inside the vector.
  ASSERT_GE(log.faces.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(log.faces.begin(), log.faces.begin() + 9), expected);
  EXPECT_EQ(log.innerCalls, static_cast<int>(log.faces.size()));
  // This covers every face listed, not just the nine. A raster font left behind by another test
  // would fail here, which is one reason why the private fonts have to be removed.
  for (int t : log.types) EXPECT_EQ(t, TRUETYPE_FONTTYPE);

  EnumLog stop;
  stop.dc = ic;
  stop.stopAfter = 3;
  EXPECT_EQ(EnumFonts(ic, nullptr, Outer, reinterpret_cast<LPARAM>(&stop)), 0);
  EXPECT_EQ(stop.faces.size(), 3u);
  // A name that matches nothing never reaches the callback, so the log keeps its three faces and
  // the result is 0.
  EXPECT_EQ(EnumFonts(ic, "No Such Face", Outer, reinterpret_cast<LPARAM>(&stop)), 0);
  EXPECT_EQ(stop.faces.size(), 3u);
  DeleteDC(ic);
}

TEST(Text, PairKerningFromTheFontAndTheEscapeReturnsThePreviousState) {
  HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  HFONT f = Font("Helv", -40);
  SelectObject(ic, f);
  // QUERYESCSUPPORT takes the number of another escape as its input and answers whether the device
  // supports it.
  WORD query = ENABLEPAIRKERNING;
  EXPECT_EQ(Escape(ic, QUERYESCSUPPORT, sizeof query, &query, nullptr), 1);
  WORD on = 1, off = 0;
  // Each call returns the state before it: kerning starts off, so the four calls give 0, 1, 1 and
  // 0. They end with kerning off, which the plain measurement below needs.
  EXPECT_EQ(Escape(ic, ENABLEPAIRKERNING, sizeof on, &on, nullptr), 0);
  EXPECT_EQ(Escape(ic, ENABLEPAIRKERNING, sizeof on, &on, nullptr), 1);
  EXPECT_EQ(Escape(ic, ENABLEPAIRKERNING, sizeof off, &off, nullptr), 1);
  EXPECT_EQ(Escape(ic, ENABLEPAIRKERNING, sizeof off, &off, nullptr), 0);

  // With no buffer the call only returns the number of pairs; the second call then fills a vector
  // of exactly that size.
  int n = GetKerningPairs(ic, 0, nullptr);
  ASSERT_GT(n, 0);
  std::vector<KERNINGPAIR> pairs(static_cast<size_t>(n));
  EXPECT_EQ(GetKerningPairs(ic, n, pairs.data()), n);
  int av = 0;
  // If the font had no such pair, av would stay 0 and the assertion after the loop would stop the
  // test. The amount must be negative, as kerning draws A and V together.
  for (auto& p : pairs) {
    if (p.wFirst == 'A' && p.wSecond == 'V') av = p.iKernAmount;
  }
  ASSERT_LT(av, 0);
  // Measured with kerning off, so turning it on must change the width by exactly the pair's own
  // amount.
  int plain = Width(ic, "AV");
  Escape(ic, ENABLEPAIRKERNING, sizeof on, &on, nullptr);
  EXPECT_EQ(Width(ic, "AV"), plain + av);
  Escape(ic, ENABLEPAIRKERNING, sizeof off, &off, nullptr);
  SelectObject(ic, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
  DeleteDC(ic);
}

TEST(Text, AlignmentOpaqueAndClipping) {
  HFONT f = Font("Helv", -16);
  TestSurface left(200, 60), right(200, 60), base(200, 60);
  for (TestSurface* t : {&left, &right, &base}) SelectObject(t->dc, f);
  int w = Width(left.dc, "Tq");
  TEXTMETRIC tm{};
  GetTextMetrics(left.dc, &tm);
  // All three calls describe the same place: left edge at 100 - w, right edge at 100, and baseline
  // one ascent below the top at 10. Whichever reference point is used, the pixels must agree.
  TextOut(left.dc, 100 - w, 10, "Tq", 2);
  SetTextAlign(right.dc, TA_RIGHT);
  TextOut(right.dc, 100, 10, "Tq", 2);
  EXPECT_EQ(left.Block(0, 0, 200, 60), right.Block(0, 0, 200, 60));
  SetTextAlign(base.dc, TA_BASELINE | TA_RIGHT);
  TextOut(base.dc, 100, 10 + tm.tmAscent, "Tq", 2);
  EXPECT_EQ(left.Block(0, 0, 200, 60), base.Block(0, 0, 200, 60));

  // Opaque fills the rectangle with the background colour; clipping keeps
  // the glyphs inside it.
  TestSurface o(200, 60);
  SelectObject(o.dc, f);
  SetBkColor(o.dc, RGB(0, 0, 255));
  // The right and bottom edges are excluded, so the box is 20 by 10 pixels. The text starts above
  // it and runs past its right side, so clipping has to cut glyphs on more than one edge.
  RECT r{10, 10, 30, 20};
  ExtTextOut(o.dc, 12, 5, ETO_OPAQUE | ETO_CLIPPED, &r, "WWWW", 4, nullptr);
  int ink = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 200; ++x) {
      bool inside = x >= 10 && x < 30 && y >= 10 && y < 20;
      if (!inside) {
        ASSERT_EQ(o.At(x, y), 0xFFFFFFu) << x << "," << y;
      } else {
        // Inside the rectangle a pixel is either background or ink, never the untouched white. The
        // black ones are counted to show that clipping did not drop the text altogether.
        ASSERT_NE(o.At(x, y), 0xFFFFFFu);
        if (o.At(x, y) == 0) ++ink;
      }
    }
  }
  EXPECT_GT(ink, 10);
  for (TestSurface* t : {&left, &right, &base, &o}) SelectObject(t->dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

TEST(Text, TranslatedTextIsPixelIdentical) {
  // At 15 twips a pixel, 300 twips make characters 20 pixels high.
  HFONT f = Font("Tms Rmn", -300);  // twips under the view mapping
  auto draw = [&](HDC dc) {
    SetMapMode(dc, MM_ANISOTROPIC);
    // 1440 units span 96 pixels, and the negative extent makes y grow upwards. With the origin at
    // (150, -75), the text at (300, -300) lands at pixel (10, 15): 150 / 15 across and 225 / 15
    // down.
    SetWindowExt(dc, 1440, -1440);
    SetViewportExt(dc, 96, 96);
    SetWindowOrg(dc, 150, -75);
    SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 300, -300, "Justified text, drawn", 21);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
  };
  // The second surface has its origin at (41, 27), so the same drawing must be found there,
  // shifted by whole pixels with no change in rounding.
  TestSurface a(220, 60), b(300, 120, 41, 27);
  draw(a.dc);
  draw(b.dc);
  EXPECT_EQ(a.Block(0, 0, 220, 60), b.Block(41, 27, 220, 60));
  // Two blank surfaces would be equal as well, so this makes sure that something was drawn.
  EXPECT_NE(a.Block(0, 0, 220, 60), std::vector<std::uint32_t>(220 * 60, 0xFFFFFF));
  DeleteObject(f);
}

TEST(Text, TurnedTextKeepsItsUnderlineStrikeOutAndBox) {
  // Angles are in tenths of a degree: 900 turns the text by 90 degrees, so it runs upwards. The
  // two fonts differ only in the underline and strike-out flags.
  HFONT plain = CreateFont(-20, 0, 900, 900, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Helv");
  HFONT lined = CreateFont(-20, 0, 900, 900, FW_NORMAL, 0, 1, 1, 0, 0, 0, 0, 0, "Helv");
  // The baseline starts at (50, 100) and runs up along column 50. Selecting the stock font at the
  // end means that no surface holds on to a font that is deleted later.
  auto draw = [](TestSurface& u, HFONT f, int mode, UINT options, const RECT* r) {
    SelectObject(u.dc, f);
    SetTextAlign(u.dc, TA_BASELINE);
    SetBkMode(u.dc, mode);
    SetBkColor(u.dc, RGB(255, 0, 0));
    ExtTextOut(u.dc, 50, 100, options, r, "HHHH", 4, nullptr);
    SelectObject(u.dc, GetStockObject(SYSTEM_FONT));
  };
  TestSurface a(120, 120), b(120, 120);
  draw(a, plain, TRANSPARENT, 0, nullptr);
  draw(b, lined, TRANSPARENT, 0, nullptr);
  SelectObject(a.dc, plain);
  // The extent is measured along the text, not the screen, so w is a distance up the y axis here.
  int w = LOWORD(GetTextExtent(a.dc, "HHHH", 4));
  TEXTMETRIC tm;
  GetTextMetrics(a.dc, &tm);
  SelectObject(a.dc, GetStockObject(SYSTEM_FONT));
  // The lines run up the turned baseline: the underline right of it (below
  // the text), the whole width long; the strike-out left of it.
  int fullColumnsRight = 0, columnsLeft = 0;
  for (int x = 0; x < 120; ++x) {
    int added = 0;
    for (int y = 0; y < 120; ++y) {
      // Black in the lined copy but not in the plain one leaves only the lines, less whatever the
      // glyphs cover. The strike-out crosses the letters, so it is seen only in part, and any such
      // pixel left of the baseline counts.
      if (b.At(x, y) == 0 && a.At(x, y) != 0) {
        ++added;
        // The lines run from about y = 100 up to 100 - w, with a pixel of leeway at each end for
        // rounding.
        EXPECT_GE(y, 100 - w - 1);
        EXPECT_LE(y, 101);
      }
    }
    if (x > 50 && added >= w - 1) ++fullColumnsRight;
    if (x < 50 && added > 0) ++columnsLeft;
  }
  EXPECT_GE(fullColumnsRight, 1);
  EXPECT_GE(columnsLeft, 1);

  // The opaque box is the turned cell: upright here, tmHeight across.
  TestSurface c(120, 120);
  draw(c, plain, OPAQUE, 0, nullptr);
  int boxed = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 120; ++x) boxed += c.At(x, y) != 0xFFFFFFu;
  EXPECT_EQ(boxed, (w + tm.tmOverhang) * tm.tmHeight);

  // Clipped turned text lands on the same pixels wherever the surface's
  // origin lies.
  RECT r{40, 70, 70, 95};
  // The second surface is larger and has its origin at (20, 30), so the same logical coordinates
  // fall on other device pixels.
  TestSurface d(120, 120), e(160, 160, 20, 30);
  draw(d, lined, OPAQUE, ETO_CLIPPED, &r);
  draw(e, lined, OPAQUE, ETO_CLIPPED, &r);
  EXPECT_EQ(d.Block(0, 0, 120, 120), e.Block(20, 30, 120, 120));
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 120; ++x) {
      // The background box is cut by the rectangle as well as the glyphs and their lines, so
      // everything outside it stays white.
      if (x < 40 || x >= 70 || y < 70 || y >= 95) {
        ASSERT_EQ(d.At(x, y), 0xFFFFFFu) << x << "," << y;
      }
    }
  }
  DeleteObject(plain);
  DeleteObject(lined);
}

}  // namespace

namespace {

// A picture may ask for a font thousands of times the surface's size, as
// the text of a metafile does: drawing it, level or turned, costs what can
// be seen, not the glyphs' whole size.
TEST(Text, GlyphsFarBiggerThanTheSurfaceDrawInTime) {
  // Glyphs set one upon another, each of them over the whole surface, draw
  // what one of them draws.
  std::string text(255, 'M');
  // Advances of zero put all 255 glyphs on the same spot, so the long string must look just like a
  // single M.
  std::vector<int> dx(text.size(), 0);
  auto start = std::chrono::steady_clock::now();
  // The second round turns the text by 180 degrees, so it runs left and upside down from its
  // origin. The start point therefore moves to the other side of the surface, to (340, 1000)
  // instead of (-300, -1000), to keep part of the glyph in view.
  for (int escapement : {0, 1800}) {
    HFONT huge = CreateFont(30000, 25000, escapement, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Helv");
    TestSurface one(40, 30), many(40, 30);
    // The surface shows part of a stem of the M.
    int x = escapement ? 340 : -300, y = escapement ? 1000 : -1000;
    for (TestSurface* s : {&one, &many}) {
      SelectObject(s->dc, huge);
      SetBkMode(s->dc, TRANSPARENT);
    }
    EXPECT_TRUE(TextOut(one.dc, x, y, "M", 1));
    EXPECT_TRUE(ExtTextOut(many.dc, x, y, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()), dx.data()));
    std::vector<std::uint32_t> seen = one.Block(0, 0, 40, 30);
    EXPECT_EQ(many.Block(0, 0, 40, 30), seen) << escapement;
    // At least one pixel must be ink; otherwise the comparison above could pass on two empty
    // surfaces.
    EXPECT_NE(std::count(seen.begin(), seen.end(), 0u), 0) << escapement;
    for (TestSurface* s : {&one, &many}) SelectObject(s->dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(huge);
  }
  // The limit covers both rounds together, creating the fonts included.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
}

TEST(Text, EscapementTurnsTheBaselineCounterClockwise) {
  HFONT up = CreateFont(-20, 0, 900, 900, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Helv");
  TestSurface s(120, 120), t(160, 160, 20, 30);
  // The starting values lie outside the surface, so the first ink pixel replaces all four. A maxX
  // still at -1 after the scan means that no ink was found.
  int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
  for (TestSurface* u : {&s, &t}) {
    SelectObject(u->dc, up);
    SetTextAlign(u->dc, TA_BASELINE);
    SetBkMode(u->dc, TRANSPARENT);
    TextOut(u->dc, 50, 100, "HHHH", 4);
    SelectObject(u->dc, GetStockObject(SYSTEM_FONT));
  }
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 120; ++x) {
      if (s.At(x, y) != 0) continue;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  }
  // Upwards from (50, 100), the glyphs' tops to the left of the baseline.
  ASSERT_GE(maxX, 0);
  // The baseline is column 50 and the letters stand to its left, with a pixel of leeway for
  // rounding.
  EXPECT_LE(maxX, 51);
  EXPECT_LE(maxY, 100);
  // Four letters in a row are much longer than they are tall. An ink area more than twice as high
  // as it is wide shows that the run goes up the surface, not across it.
  EXPECT_GT(maxY - minY, 2 * (maxX - minX));
  EXPECT_EQ(s.Block(0, 0, 120, 120), t.Block(20, 30, 120, 120));  // and still at whole pixels
  DeleteObject(up);
}

}  // namespace

namespace {

TEST(Fonts, WinIniSubstitutesAFaceTheDeviceLacks) {
  // Declared first, so the substitutions are in place before the context is created and stay there
  // until it has been deleted.
  WinIniRoot root("[FontSubstitutes]\r\nGaramond=Courier New\r\nHelv=Tms Rmn\r\n");
  HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  // Both names have an entry in the section, but only Garamond follows it. Helv keeps its own face
  // although the section maps it to Tms Rmn, so a substitution is used only when the device has no
  // such face.
  struct Case {
    const char* asked;
    const char* realised;
  } cases[] = {{"Garamond", "Courier New"}, {"Helv", "Helv"}};  // a face the device has stays itself
  for (auto& c : cases) {
    HFONT f = Font(c.asked, -20);
    SelectObject(ic, f);
    EXPECT_EQ(Face(ic), c.realised) << c.asked;
    SelectObject(ic, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
  }
  DeleteDC(ic);
}

}  // namespace
