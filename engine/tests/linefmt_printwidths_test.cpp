// A paragraph broken on the PostScript printer's information context has
// the widths the font gives it: each line as wide on the PDF printer's
// paper as the formatter measured it, and as the font's own advances make
// it.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "platform/print.h"
#include "printer_fixture.h"

namespace {

std::string Output(const std::vector<std::string>& argv) {
  int status = 0;
  std::string out = RunProgram(argv, status);
  EXPECT_EQ(status, 0) << argv[0];
  return out;
}

struct WordBox {
  double left, right, bottom;  // points
};

std::vector<WordBox> WordsOnPaper(const std::string& pdf) {
  std::string html = Output({"pdftotext", "-bbox", pdf, "-"});
  std::vector<WordBox> words;
  std::regex re("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">");
  for (std::sregex_iterator it(html.begin(), html.end(), re), end; it != end; ++it)
    words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3])});
  return words;
}

// The width of plain ANSI text from the font file's own advances, in
// device units at an em of em units.
double DesignWidth(const std::string& file, const std::string& text, int em) {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, file.c_str(), 0, &face) != 0) return -1;
  long units = 0;
  for (unsigned char c : text) {
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_SCALE) == 0) units += face->glyph->advance.x;
  }
  double width = double(units) * em / face->units_per_EM;
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return width;
}

// Licence prose: plain ASCII, so that bytes are characters.
const std::string kProse =
    "Permission is hereby granted, free of charge, to any person obtaining a copy of this software and "
    "associated documentation files, to deal in the software without restriction, including without "
    "limitation the rights to use, copy, modify, merge, publish, distribute, sublicense, and sell copies "
    "of the software, and to permit persons to whom the software is furnished to do so, subject to the "
    "following conditions: the above copyright notice and this permission notice shall be included in "
    "all copies or substantial portions of the software. It is provided as is, without warranty of any "
    "kind, express or implied, including but not limited to the warranties of merchantability, fitness "
    "for a particular purpose and noninfringement.";

using PrinterWidths = PrinterFormatTest;

}  // namespace

TEST_F(PrinterWidths, ProseIsAsWideOnPaperAsTheFormatterAndTheFontMakeIt) {
  ASSERT_EQ(OpenFormatDevice(0), 1);
  ASSERT_EQ(FormatDevice.isInformationContext, 1);
  lstrcpyn(Style().face, "Times", 32);
  ResetFontState();
  UseParagraph(kProse);
  const WORD measure = 9360;  // 6.5 inches
  std::vector<RecordHandle> handles;
  std::vector<LineRecord> lines = FormatLines(measure, handles);
  ASSERT_GT(lines.size(), 4u);
  HDC ic = FormatDevice.device;
  const int dpi = GetDeviceCaps(ic, LOGPIXELSX);
  ASSERT_EQ(dpi, 1440);  // a device unit is a twip

  // Each line printed from its left edge, as the painter draws a plain
  // left-aligned line.
  std::string pdf = (dir / "prose.pdf").string(), dosName;
  ASSERT_EQ(HostToDos(pdf, dosName), DOS_OK);
  HDC dc = CreateDC(kPdfDriver, "PDF Printer", dosName.c_str(), nullptr);
  ASSERT_NE(dc, 0);
  ASSERT_EQ(GetDeviceCaps(dc, LOGPIXELSX), dpi);
  POINT offset{};
  Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset);
  ASSERT_GT(Escape(dc, STARTDOC, 5, "Prose", nullptr), 0);
  SetMapMode(dc, MM_TWIPS);
  SetBkMode(dc, TRANSPARENT);
  HFONT font = CreateFont(-240, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Times");
  HGDIOBJ old = SelectObject(dc, font);
  struct Expected {
    std::string text;  // without the spaces that end it
    int left, right;   // twips, where the formatter has its first and last word
  };
  std::vector<Expected> expected;
  const int margin = 1440;
  int y = 1440;
  for (const LineRecord& l : lines) {
    std::string t = kProse.substr(l.start, l.length);
    std::size_t end = t.find_last_not_of(' ') + 1;
    t.resize(end);
    expected.push_back({t, margin + OffsetXInLine(&l, l.start), margin + OffsetXInLine(&l, WORD(l.start + end))});
    TextOut(dc, margin, -y, t.c_str(), int(t.size()));
    y += l.height;
  }
  SelectObject(dc, old);
  DeleteObject(font);
  ASSERT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
  ASSERT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
  DeleteDC(dc);

  auto points = [&](double twips) { return (twips * dpi / 1440 + offset.x) * 72.0 / dpi; };
  // The paper's lines: words grouped by their baseline.
  std::vector<WordBox> words = WordsOnPaper(pdf);
  std::vector<std::pair<double, double>> paperLines;  // left and right edge
  double baseline = -1;
  for (const WordBox& w : words) {
    if (std::abs(w.bottom - baseline) > 1) {
      paperLines.push_back({w.left, w.right});
      baseline = w.bottom;
    }
    paperLines.back().second = w.right;
  }
  ASSERT_EQ(paperLines.size(), lines.size());
  const std::string file = Output({"fc-match", "-f", "%{file}", "Liberation Serif:style=Regular"});
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Expected& e = expected[i];
    SCOPED_TRACE(e.text);
    // On paper where the formatter has it. The PDF's font widths are whole
    // thousandths of an em, so the reader drifts along a line by up to two
    // device units.
    EXPECT_NEAR(paperLines[i].first, points(e.left), 0.5);
    EXPECT_NEAR(paperLines[i].second, points(e.right), 0.5);
    EXPECT_LE(e.right - e.left, measure);
    // As wide as the font makes it. Each glyph's width is rounded once, to
    // the twip the formatter keeps widths in: within half a twip a
    // character. (Rounded to 300-dpi dots first, the space, 12.5 of them
    // at this size, gained half a dot every time, and lines ran up to 63
    // twips wide; hinted widths made them up to 174 twips narrower.)
    double font12 = DesignWidth(file, e.text, 12 * dpi / 72) * 1440 / dpi;
    EXPECT_NEAR(e.right - e.left, font12, 0.5 * double(e.text.size())) << font12;
  }
  for (RecordHandle h : handles) FreeLine(h);
  FreeParagraph(head);
  head = kNoRecord;
  CloseFormatDevice();
}
