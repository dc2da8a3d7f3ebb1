// Character fonts on the formatting device: run states and font codes
// turned into logical fonts, the cache of eight fonts and their widths,
// kerning, the matching screen fonts and a style's metrics.
#include <cstring>
#include <string>
#include <vector>

#include "charfont_fixture.h"
#include "engine/codes.h"
#include "engine/linefmt.h"
#include "engine/screenfont.h"
#include "services/launcher.h"
#include "platform/strings.h"

namespace {

// The colour goes to a local when the caller asks for none, so LogFontFromRunState gets a pointer
// to write through either way.
LOGFONT FontOf(const RunState& run, HLOCAL style, RecordHandle para = kNoRecord, COLORREF* color = nullptr) {
  LOGFONT lf;
  COLORREF c = 0;
  LogFontFromRunState(&lf, run, para, style, color ? color : &c);
  return lf;
}

}  // namespace

TEST_F(FontTest, RunStatesBecomeLogicalFonts) {
  Style().size = 240;
  LOGFONT plain = FontOf(Run(0), style);
  EXPECT_EQ(plain.lfHeight, -240);
  EXPECT_STREQ(plain.lfFaceName, "Tms Rmn");
  EXPECT_EQ(plain.lfWeight, FW_NORMAL);

  // A logical font knows a single kind of underline, so word underline arrives as plain
  // lfUnderline; the font itself cannot leave the blanks bare.
  LOGFONT styled = FontOf(Run(kRunBold | kRunItalic | kRunWordUnderline | kRunStrikeOut), style);
  EXPECT_EQ(styled.lfWeight, FW_BOLD);
  EXPECT_EQ(styled.lfItalic, 1);
  EXPECT_EQ(styled.lfUnderline, 1);
  EXPECT_EQ(styled.lfStrikeOut, 1);

  // 7/12, then 7/10 of the style size.
  EXPECT_EQ(FontOf(Run(kRunSuperscript | kRunSmallCaps), style).lfHeight, -240 * 7 / 12 * 7 / 10);
  // Subscript scales once, 240 * 7 / 12 = 140. The superscript with small caps above goes one step
  // further, 140 * 7 / 10 = 98, each step in whole numbers.
  EXPECT_EQ(FontOf(Run(kRunSubscript), style).lfHeight, -140);

  // A face the device does not know takes its family from the style.
  lstrcpyn(Style().face, "Nonesuch", 32);
  // The top two bits of the style's attributes choose the family. The expected bytes are the
  // Windows family plus pitch: 18 is roman and variable (16 + 2), 49 modern and fixed (48 + 1), 34
  // swiss and variable (32 + 2), and 1 fixed pitch with no family.
  struct {
    WORD high;
    BYTE family;
  } families[] = {{0xC000, 18}, {0x8000, 49}, {0x4000, 34}, {0x0000, 1}};
  for (auto f : families) {
    Style().attributes = f.high;
    EXPECT_EQ(FontOf(Run(0), style).lfPitchAndFamily, f.family) << std::hex << f.high;
  }
}

TEST_F(FontTest, FontCodesOverrideTheStyle) {
  // "180,<family 34 + 32>Helv,255,0,0" inside a font-change code.
  std::string text = "ab\x1b" "f180,BHelv,255,0,0\x1c" "cd";
  RecordHandle para = MakeParagraph(text);
  ASSERT_NE(para, kNoRecord);
  COLORREF color = 0;
  // The run's font value is an offset into the paragraph text. Offset 4 is the "1" of 180, past
  // "ab", the escape byte and the "f". The "B" before Helv is 66, and 66 - 32 gives the family
  // byte 34.
  LOGFONT lf = FontOf(Run(0, 4), style, para, &color);
  EXPECT_EQ(lf.lfHeight, -180);
  EXPECT_STREQ(lf.lfFaceName, "Helv");
  EXPECT_EQ(lf.lfPitchAndFamily, 34);
  EXPECT_EQ(color, RGB(255, 0, 0));

  // Parts left out keep the style's values.
  LOGFONT partial{};
  partial.lfHeight = -240;
  lstrcpyn(partial.lfFaceName, "Tms Rmn", 32);
  COLORREF none = 7;
  // Parsing starts at the size, so the leading comma means that no size is given and -240 stays.
  // The code ends after the face, so the colour is not written; 7 is a marker that would show any
  // change.
  ParseFontCode(&partial, ",BCourier\x1c", &none);
  EXPECT_EQ(partial.lfHeight, -240);
  EXPECT_STREQ(partial.lfFaceName, "Courier");
  EXPECT_EQ(none, 7u);
  ParseFontCode(&partial, "300\x1c", &none);
  EXPECT_EQ(partial.lfHeight, -300);

  // With no paragraph the offset counts into FontScratchText instead: 3 is the "2" of 200. The
  // literal is in two pieces because the hex escape would otherwise take the "f" and the digits as
  // its own.
  Fonts.FontScratchText = "x\x1b" "f200,BHelv\x1c";
  EXPECT_EQ(FontOf(Run(0, 3), style).lfHeight, -200);
  // The pointer is global state and would outlive this test, so it is cleared before anything else
  // can read a font code through it.
  Fonts.FontScratchText = nullptr;
  FreeParagraph(para);
}

TEST_F(FontTest, DisplayOnlyAttributesShareTheFont) {
  ASSERT_TRUE(Fonts.FontFlags & kFontCacheInUse);
  RunState plainRun = Run(0);
  SelectFormatFont(&plainRun, kNoRecord, nullptr, style);
  HFONT plain = PendingFormatFont();
  // These bits change the letters or the lines drawn, not the font, so they must lead to the same
  // handle. Small caps is not among them because it also shrinks the height.
  for (WORD bits : {kRunUppercase, kRunLowercase, kRunInitialCaps, kRunDoubleUnderline}) {
    RunState r = Run(bits);
    SelectFormatFont(&r, kNoRecord, nullptr, style);
    EXPECT_EQ(PendingFormatFont(), plain) << bits;
  }
  RunState bold = Run(kRunBold);
  SelectFormatFont(&bold, kNoRecord, nullptr, style);
  EXPECT_NE(PendingFormatFont(), plain);
  EXPECT_EQ(Fonts.FormatMetrics.tmWeight, FW_BOLD);
}

TEST_F(FontTest, TheCacheKeepsEightFontsAndTheirWidths) {
  // Eight sizes fill the cache; a ninth replaces the least recently used.
  // (A style change makes the program forget its realisations.)
  for (int i = 0; i < 9; ++i) {
    Style().size = WORD(200 + 20 * i);
    // The style is edited in place under an unchanged handle, so the reset has to follow each
    // change of size; what was remembered for that handle no longer fits it.
    ResetFontState();
    RunState r = Run(0);
    SelectFormatFont(&r, kNoRecord, nullptr, style);
    EXPECT_EQ(Fonts.FormatMetrics.tmHeight > 0, true);
  }
  LOGFONT first = FontOf(Run(0), style);
  // The sizes ran from 200 to 360 in steps of 20. The key copies the last font and changes nothing
  // but the height, so a miss can only come from the size: 200 was pushed out, while 220 to 360
  // remain.
  first.lfHeight = -200;
  EXPECT_FALSE(LookUpFormatFont(first, 100));
  LOGFONT second = first;
  second.lfHeight = -220;
  EXPECT_TRUE(LookUpFormatFont(second, 100));

  // A hit gives the metrics the device reports, without selecting.
  Style().size = 360;
  ResetFontState();
  RunState r = Run(0);
  SelectFormatFont(&r, kNoRecord, nullptr, style);
  TEXTMETRIC measured = Fonts.FormatMetrics;
  // Going to 240 and back overwrites Fonts.FormatMetrics in between, so the comparison below
  // cannot succeed on values merely left standing. Both sizes are among the eight still cached.
  Style().size = 240;
  ResetFontState();
  SelectFormatFont(&r, kNoRecord, nullptr, style);
  Style().size = 360;
  ResetFontState();
  SelectFormatFont(&r, kNoRecord, nullptr, style);
  EXPECT_EQ(std::memcmp(&measured, &Fonts.FormatMetrics, sizeof measured), 0);

  // Cached widths are those of the device, and the pending font is
  // selected before a width is measured.
  LockFontCache();
  int fromCache = 0;
  // Widths are read one character at a time while the cache is locked. The tolerance of 4 in the
  // comparison with the whole word comes to one unit per letter.
  for (char c : std::string("Wavy")) fromCache += MeasureCharWidth(BYTE(c));
  UnlockFontCache();
  int device = LOWORD(GetTextExtent(FormatDevice.device, "Wavy", 4));
  EXPECT_NEAR(fromCache, device, 4);
  // SelectObject returns the object it replaces, so putting in a stock font is the way to learn
  // which font the device holds. The font found is put back afterwards.
  HFONT selected = HFONT(SelectObject(FormatDevice.device, GetStockObject(SYSTEM_FONT)));
  EXPECT_EQ(selected, PendingFormatFont());
  SelectObject(FormatDevice.device, selected);
}

TEST_F(FontTest, FittingCachedWidthsStopsBetweenWords) {
  RunState r = Run(0);
  SelectFormatFont(&r, kNoRecord, nullptr, style);
  LockFontCache();
  const BYTE* text = reinterpret_cast<const BYTE*>("one two. three");
  int accepted = 0, spaces = 0;
  // The limit of 30000 is wide enough for the whole text, so all 14 bytes and both blanks are
  // accepted. The return value is the summed width, which the next calls use to build a tighter
  // limit.
  int all = FitCachedWidths(text, 14, 30000, &accepted, &spaces);
  EXPECT_EQ(accepted, 14);
  EXPECT_EQ(spaces, 2);
  // A width that ends inside "three" backs up over the blank and the
  // full stop before it.
  int upToThree = FitCachedWidths(text, 9, 30000, &accepted, &spaces);
  // upToThree covers the nine bytes "one two. ", and one unit more is too little for the next
  // letter. The result drops back to 7, the end of "one two", and the blank given up is not
  // counted, which leaves one.
  FitCachedWidths(text, 14, upToThree + 1, &accepted, &spaces);
  EXPECT_EQ(accepted, 7);
  EXPECT_EQ(spaces, 1);
  // A control character stops the sum.
  FitCachedWidths(reinterpret_cast<const BYTE*>("ab\tcd"), 5, 30000, &accepted, &spaces);
  EXPECT_EQ(accepted, 2);
  UnlockFontCache();
  EXPECT_GT(all, upToThree);
}

TEST_F(FontTest, KerningBypassesTheWidthCache) {
  Document.DocumentOptions = kDocKerning;
  // Setting the document option is not enough: this call carries it into FontFlags, turning
  // kerning on and the cache off together. Widths kept per single character could not account for
  // pairs.
  ApplyPairKerning();
  EXPECT_TRUE(Fonts.FontFlags & kFontKernOn);
  EXPECT_FALSE(Fonts.FontFlags & kFontCacheInUse);
  RunState r = Run(0);
  SelectFormatFont(&r, kNoRecord, nullptr, style);
  LOGFONT key = FontOf(r, style);
  EXPECT_FALSE(LookUpFormatFont(key, 100));
  // No width has been measured yet, but the font is already on the device. With the cache off,
  // selection does not wait for the first measurement.
  EXPECT_EQ(HFONT(SelectObject(FormatDevice.device, GetStockObject(SYSTEM_FONT))), PendingFormatFont());
}

TEST_F(FontTest, ScreenFontsFollowTheFormatFont) {
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  // The mode must come first, because GDI ignores the extents in the fixed mapping modes. Together
  // they give 1440 units to the logical inch with y growing upwards.
  SetMapMode(screen, MM_ANISOTROPIC);
  SetWindowExt(screen, 1440, -1440);
  SetViewportExt(screen, GetDeviceCaps(screen, LOGPIXELSX), GetDeviceCaps(screen, LOGPIXELSY));
  RunState r = Run(kRunItalic);
  SelectRunFont(r, kNoRecord, screen, style);
  EXPECT_FALSE(Fonts.ScreenUsesFormatMetrics);
  EXPECT_GT(Fonts.ScreenMetrics.tmHeight, 0);
  EXPECT_EQ(Fonts.ScreenMetrics.tmItalic, 1);
  // A fifth of the height is allowed: the screen font has to come close to the format font in
  // size, not match it exactly.
  EXPECT_NEAR(Fonts.ScreenMetrics.tmHeight, Fonts.FormatMetrics.tmHeight, Fonts.FormatMetrics.tmHeight / 5);
  EXPECT_STRNE(Fonts.ScreenFace, "");
  // The same run again takes the fast path: same font.
  HFONT font = CurrentScreenFont();
  SelectRunFont(r, kNoRecord, screen, style);
  EXPECT_EQ(CurrentScreenFont(), font);
  // The font stays with the cache, which deletes it later. It is taken out of the context first,
  // since GDI objects must not be deleted while selected.
  SelectObject(screen, GetStockObject(SYSTEM_FONT));
  DeleteDC(screen);
}

TEST(FontText, CaseConversionAndClasses) {
  char a[] = "hello wORLD";
  // The last argument says whether the text begins at a word start. With true the "h" is raised;
  // with false, as in "mid word" below, the first letters count as the rest of a word begun
  // earlier. Letters inside a word are lowered, so "wORLD" becomes "World".
  ConvertCaseForDisplay(a, 11, kRunInitialCaps, true);
  EXPECT_STREQ(a, "Hello World");
  char b[] = "mid word";
  ConvertCaseForDisplay(b, 8, kRunInitialCaps, false);
  EXPECT_STREQ(b, "mid Word");
  char c[] = "Caps";
  // Small caps turns the letters into capitals here; the smaller size comes from the logical font.
  ConvertCaseForDisplay(c, 4, kRunSmallCaps, false);
  EXPECT_STREQ(c, "CAPS");
  ConvertCaseForDisplay(c, 4, kRunLowercase, false);
  EXPECT_STREQ(c, "caps");
  for (BYTE ch : {'!', '.', ':', '?'}) EXPECT_TRUE(IsSentenceEnd(ch));
  // The closers are quotes and the bracket that may follow a full stop; 146 and 148 are the curly
  // closing quotes of the Windows character set. They pass the wider test and must fail the
  // narrower one.
  for (BYTE ch : {BYTE('"'), BYTE('\''), BYTE(')'), BYTE(146), BYTE(148)}) EXPECT_TRUE(IsSentenceEndOrCloser(ch) && !IsSentenceEnd(ch));
  EXPECT_FALSE(IsSentenceEndOrCloser('a'));

  TEXTMETRIC tm{};
  tm.tmDescent = 30;
  // A font reporting no ascent has its descent shared out: of 30, two thirds go to the ascent and
  // one third stays, so the sum is unchanged.
  RepairTextMetrics(&tm);
  EXPECT_EQ(tm.tmAscent, 20);
  EXPECT_EQ(tm.tmDescent, 10);
}

TEST_F(FontTest, AnEvictedEntryTakesItsScreenFontAlong) {
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  SetMapMode(screen, MM_ANISOTROPIC);
  SetWindowExt(screen, 1440, -1440);
  SetViewportExt(screen, GetDeviceCaps(screen, LOGPIXELSX), GetDeviceCaps(screen, LOGPIXELSY));
  std::vector<HLOCAL> styles;
  std::vector<HFONT> fonts;
  // Each size gets a style handle of its own, so no ResetFontState is needed between rounds. The
  // ninth font is one more than the cache holds and forces an eviction.
  for (int i = 0; i < 9; ++i) {
    // Styles of their own (outside the style list), one size each.
    HLOCAL s = NearAlloc(sizeof(StyleRecord));
    *Rec<StyleRecord>(s) = Style();
    Rec<StyleRecord>(s)->size = WORD(200 + 40 * i);
    styles.push_back(s);
    SelectRunFont(Run(0), kNoRecord, screen, s);
    fonts.push_back(CurrentScreenFont());
    LOGFONT lf;
    // GetObject returns 0 for a handle that no longer names an object, so it serves as the check
    // for whether a font is still alive.
    EXPECT_GT(GetObject(fonts.back(), sizeof lf, &lf), 0);
  }
  LOGFONT lf;
  // The first entry was the least recently used: its screen font is gone;
  // the second's is still held by its entry.
  EXPECT_EQ(GetObject(fonts[0], sizeof lf, &lf), 0);
  EXPECT_GT(GetObject(fonts[1], sizeof lf, &lf), 0);
  EXPECT_GT(GetObject(fonts[8], sizeof lf, &lf), 0);
  SelectObject(screen, GetStockObject(SYSTEM_FONT));
  DeleteDC(screen);
  for (HLOCAL s : styles) LocalFree(s);
}

TEST_F(FontTest, KernedWidthsOnThePrinterAreRememberedAsMeasured) {
  // The fixture has already opened a device, so it is closed before the switch. Then the order of
  // SetUp applies: write WIN.INI, reset the host, open.
  CloseFormatDevice();
  std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string())
      << "[windows]\ndevice=PostScript Printer,VLMPS,FILE:\n[devices]\nPostScript Printer=VLMPS,FILE:\n";
  ResetFormatDeviceHost();
  lstrcpyn(Document.PrinterName, "PostScript Printer", sizeof Document.PrinterName);
  OpenFormatDevice(0);
  ASSERT_TRUE(FormatDevice.isInformationContext);
  Document.DocumentOptions = kDocKerning;
  ApplyPairKerning();
  ASSERT_TRUE(Fonts.FontFlags & kFontKernOn);
  // The expected width of a piece is that of the previous character and the piece together, less
  // the previous character alone. For "V" after "A" it is width("AV") - width("A"), which includes
  // the kerning between them.
  auto measured = [](BYTE previous, const std::string& s) {
    std::string pair = char(previous) + s;
    return TextRunWidth(FormatDevice.device, pair.data(), int(pair.size())) -
           TextRunWidth(FormatDevice.device, pair.data(), 1);
  };
  struct {
    BYTE previous;
    const char* text;
  } pieces[] = {{'A', "V"}, {' ', "Wavy"}, {'y', " "}, {'T', "o"}, {'.', " Yellow"}};
  for (WORD attributes : {WORD(0), kRunBold, WORD(kRunItalic | kRunBold)}) {
    for (WORD percent : {WORD(100), WORD(80)}) {
      Style().tightness = percent;
      RunState r = Run(attributes);
      SelectFormatFont(&r, kNoRecord, nullptr, style);
      // The second pass asks for the same widths again, so a remembered value must equal the
      // device's answer just as the first one did.
      for (int pass = 0; pass < 2; ++pass)
        for (auto& p : pieces)
          EXPECT_EQ(KernedRunWidth(p.previous, p.text, int(std::strlen(p.text))), measured(p.previous, p.text))
              << p.previous << p.text << " " << attributes << " " << percent;
    }
  }
  // The pair kerns: V after A sits closer than V alone.
  Style().tightness = 100;
  RunState r = Run(0);
  SelectFormatFont(&r, kNoRecord, nullptr, style);
  EXPECT_LT(KernedRunWidth('A', "V", 1), TextRunWidth(FormatDevice.device, "V", 1));
  // Kerning off and on again: nothing remembered under the other setting.
  Document.DocumentOptions = 0;
  // Each change of the option needs its own call to take effect, and the font is selected again
  // afterwards before a width is asked for.
  ApplyPairKerning();
  Document.DocumentOptions = kDocKerning;
  ApplyPairKerning();
  SelectFormatFont(&r, kNoRecord, nullptr, style);
  EXPECT_EQ(KernedRunWidth('A', "V", 1), measured('A', "V"));
  Document.PrinterName[0] = 0;
}

TEST_F(FontTest, ADialogPreviewShowsWhatTheDeviceRealisesAndLeavesItAsItWas) {
  HDC preview = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  SetMapMode(preview, MM_TWIPS);
  RunState r = Run(0);
  SelectFormatFont(&r, kNoRecord, nullptr, style);
  // SelectFormatFont may leave the font pending. It is forced onto the device here so that the
  // face read next is the one to be restored later.
  EnsureFormatFontSelected();
  char before[40];
  GetTextFace(FormatDevice.device, sizeof before, before);

  LOGFONT font{};
  font.lfHeight = -240;
  font.lfWeight = FW_BOLD;
  std::strcpy(font.lfFaceName, "Helv");
  // The call fills in the request with what the device realised and returns the font that was in
  // the preview context. The format device holds the preview's font until EndPreviewFont, so its
  // metrics are read before that.
  HFONT old = SelectPreviewFont(&font, preview, style);
  ASSERT_NE(old, HFONT(0));
  // The numbers are the format device's realisation of the request.
  TEXTMETRIC tm;
  GetTextMetrics(FormatDevice.device, &tm);
  // Height less internal leading is the character height, which a logical font carries as a
  // negative number: 270 with a leading of 30 would give -240.
  EXPECT_EQ(font.lfHeight, tm.tmInternalLeading - tm.tmHeight);
  EXPECT_EQ(font.lfWeight, tm.tmWeight);
  char realised[40];
  GetTextFace(FormatDevice.device, sizeof realised, realised);
  EXPECT_STREQ(font.lfFaceName, realised);
  char shown[40];
  GetTextFace(preview, sizeof shown, shown);
  EXPECT_STRNE(shown, "");
  // The caller owns the preview font: putting the old one back hands it over for deletion.
  // EndPreviewFont then restores only the format device.
  DeleteObject(SelectObject(preview, old));
  EndPreviewFont();
  char after[40];
  GetTextFace(FormatDevice.device, sizeof after, after);
  EXPECT_STREQ(after, before);

  // Nothing on the screen can show it: 0, and the height asked stays.
  char program[kDosPathMax + 1];
  GetProgramDirectory(program);
  for (const char* file : kGreekFaceFiles) RemoveFontResource((std::string(program) + file).c_str());
  SetProgramDirectory((dir / "temp").string());  // no greeking face there
  // The list of screen fonts is dropped so that it is built again without the faces just removed;
  // an old list could still offer them.
  FreeScreenFontList();
  LOGFONT tiny{};
  tiny.lfHeight = -20;
  std::strcpy(tiny.lfFaceName, "Helv");
  EXPECT_EQ(SelectPreviewFont(&tiny, preview, style), HFONT(0));
  EXPECT_EQ(tiny.lfHeight, -20);
  // The end call is also made after a failure, and the device must again show its earlier face.
  // There is no preview font to delete in this case.
  EndPreviewFont();
  GetTextFace(FormatDevice.device, sizeof after, after);
  EXPECT_STREQ(after, before);
  DeleteDC(preview);
  FreeScreenFontList();
}

TEST_F(FontTest, StyleMetricsAndTheEmptyStreamsCaret) {
  Style().attributes = kRunBold | kRunItalic;
  Style().size = 480;
  char face[LF_FACESIZE + 1] = {};
  TEXTMETRIC tm;
  char before[40];
  GetTextFace(FormatDevice.device, sizeof before, before);
  GetStyleFontMetrics(style, face, &tm);
  EXPECT_STRNE(face, "");
  EXPECT_EQ(tm.tmWeight, FW_BOLD);
  EXPECT_TRUE(tm.tmItalic);
  EXPECT_GE(tm.tmHeight - tm.tmInternalLeading, 440);
  char after[40];
  GetTextFace(FormatDevice.device, sizeof after, after);
  EXPECT_STREQ(after, before);

  // The caret metrics below take no style argument but work from the default style, so this style
  // has to be in the list first.
  ASSERT_EQ(AddStyle(style), style);
  ASSERT_EQ(DefaultStyle(), style);
  Style().attributes = 0;
  Style().size = 240;
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  SetMapMode(screen, MM_TWIPS);
  struct {
    BYTE spacing;
    WORD rules;
    int extra;  // beyond the line spacing's share
  } cases[] = {{0x01, 0, 0}, {0x04, 0, 0}, {0x02 | 0x10, 0x01, 100 + 60}};
  // All three cases store the 100 and the 60, but only the last, with 0x10 and a rule flag set,
  // counts them. The line's share is half the height for 0x04, a quarter for 0x02 and otherwise
  // none: a height of 240 gives drops of 0, 120 and 60 + 160 = 220.
  for (auto& c : cases) {
    Style().spacingFlags = c.spacing;
    Style().ruleFlags = c.rules;
    Style().ruleSpacingAbove = 100;
    Style().spaceAbove = 60;
    ResetFontState();
    DefaultStyleCaretMetrics(screen);
    int h = Fonts.ScreenMetrics.tmHeight;
    int share = (c.spacing & 0x04) ? h / 2 : (c.spacing & 0x02) ? h / 4 : 0;
    EXPECT_EQ(LineFormat.LineCaretHeight, h);
    EXPECT_EQ(LineFormat.LineCaretDrop, share + c.extra) << int(c.spacing);
  }
  ReleaseCachedScreenFonts();
  DeleteDC(screen);
}
