// The formatter's x positions against the glyphs the PostScript driver
// puts on paper: lines formatted on the printer's information context,
// printed a segment a call as the painter does, read back from the
// driver's output.
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "platform/print.h"
#include "printer_fixture.h"

namespace {

// The x is the left edge of the word in points, as pdftotext reports it.
struct Word {
  std::string text;
  double x;
};

// Ghostscript turns the driver's PostScript into a PDF, and pdftotext lists its words with their
// boxes, from which the left edge and the text are taken. The checks are EXPECT because ASSERT
// cannot be used in a function that returns a value.
std::vector<Word> WordsOnPaper(const std::string& psFile, const std::string& pdfFile) {
  int status = 0;
  RunProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-sOutputFile=" + pdfFile, psFile}, status);
  EXPECT_EQ(status, 0);
  std::string html = RunProgram({"pdftotext", "-bbox", pdfFile, "-"}, status);
  EXPECT_EQ(status, 0);
  std::vector<Word> words;
  std::regex re("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">([^<]*)</word>");
  for (std::sregex_iterator it(html.begin(), html.end(), re), end; it != end; ++it) {
    std::string text = (*it)[2];
    // The ampersand comes last: decoded first, a printed &lt; that arrives as &amp;lt; would
    // become &lt; and then a bare <.
    for (auto [entity, ch] : {std::pair{"&apos;", "'"}, {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
      for (std::size_t at; (at = text.find(entity)) != std::string::npos;) text.replace(at, std::strlen(entity), ch);
    words.push_back(Word{text, std::stod((*it)[1])});
  }
  return words;
}

const std::string kText =
    "Every line on the screen is broken as it will print: widths come from the printer's own "
    "fonts, measured in twips, so that what the page shows is what the paper gets. Avoid "
    "Wavy Type, Tall Yellow Vases and AWAY TEAMS, whose pairs kern when kerning is on.";

using PrintedLines = PrinterFormatTest;

}  // namespace

// Each case formats the text on the information context and notes where every word should be, then
// prints the same lines through the driver and compares the two in reading order.
TEST_F(PrintedLines, FormatterPositionsAreWhereThePostScriptDriverPutsTheWords) {
  struct Case {
    const char* face;
    BYTE alignment;  // 1 left, 2 right, 4 centred, 8 justified
    bool kerning;
    short indent, firstIndent;
  } cases[] = {{"Times", 0x01, false, 0, 0},       {"Helvetica", 0x08, false, 0, 0}, {"Courier", 0x01, false, 0, 0},
               {"Times", 0x08, true, 360, 360},    {"Helvetica", 0x01, true, 0, 0},  {"Times", 0x02, false, 0, 0},
               {"Helvetica", 0x04, true, 720, -360}, {"Courier", 0x04, false, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.face) + (c.kerning ? " kerned" : "") + " alignment " + std::to_string(c.alignment) +
                 " indent " + std::to_string(c.indent));
    Style().indentAll = c.indent;
    Style().indentFirst = c.firstIndent;
    Document.DocumentOptions = c.kerning ? kDocKerning : 0;
    // The formatter has to measure on the printer's information context; widths from another
    // device would make the comparison meaningless.
    ASSERT_EQ(OpenFormatDevice(0), 1);
    ASSERT_EQ(FormatDevice.isInformationContext, 1);
    lstrcpyn(Style().face, c.face, 32);
    Style().alignment = c.alignment;
    ResetFontState();
    UseParagraph(kText);

    // In twips, 1440 to the inch, so the column is four inches wide.
    const WORD width = 5760;
    std::vector<RecordHandle> handles;
    // The handles are collected along with the copied records so that the lines can be freed at
    // the end of the case.
    std::vector<LineRecord> lines = FormatLines(width, handles);
    ASSERT_GT(lines.size(), 3u);

    // Where the formatter has each word, in points on the paper.
    HDC ic = FormatDevice.device;
    int dpi = GetDeviceCaps(ic, LOGPIXELSX);
    // Turns twips into printer pixels, adds the offset of the printable area from the paper's
    // edge, and scales to points. At 300 dpi with an offset of 75, 1440 twips are 300 pixels, and
    // 375 * 72 / 300 gives 90 points.
    auto points = [&](int twips, POINT offset) {
      POINT pt{twips, 0};
      LPtoDP(ic, &pt, 1);
      return (pt.x + offset.x) * 72.0 / dpi;
    };
    struct Expected {
      std::string text;
      int x;
    };
    std::vector<Expected> expected;
    for (const LineRecord& l : lines) {
      std::string t = kText.substr(l.start, l.length);
      // Splits at spaces, as the words read back from the paper are split. Here i counts within
      // the line while OffsetXInLine wants an offset in the paragraph, hence l.start + i.
      for (std::size_t i = 0; i < t.size();) {
        if (t[i] == ' ') {
          ++i;
          continue;
        }
        std::size_t e = t.find(' ', i);
        if (e == std::string::npos) e = t.size();
        expected.push_back({t.substr(i, e - i), OffsetXInLine(&l, WORD(l.start + i))});
        i = e;
      }
    }

    // The page, one segment a call as the painter draws it.
    std::string ps = (dir / "page.ps").string(), pdf = (dir / "page.pdf").string();
    std::string dosName;
    // The driver is given a DOS name for the output, while the programs that read it back use the
    // host path.
    ASSERT_EQ(HostToDos(ps, dosName), DOS_OK);
    HDC dc = CreateDC(kPostScriptDriver, "PostScript Printer", dosName.c_str(), nullptr);
    ASSERT_NE(dc, 0);
    POINT offset{};
    Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset);
    ASSERT_GT(Escape(dc, STARTDOC, 4, "Test", nullptr), 0);
    // In this mode y grows upwards, so positions down the page are passed as negative values.
    SetMapMode(dc, MM_TWIPS);
    SetBkMode(dc, TRANSPARENT);
    // The driver has to kern just when the formatter did, or the words would drift apart along the
    // line.
    short kern = c.kerning ? 1 : 0;
    Escape(dc, ENABLEPAIRKERNING, sizeof kern, &kern, nullptr);
    // A height of -240 twips asks for a 12 point character height, not a cell height.
    HFONT font = CreateFont(-240, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, c.face);
    HGDIOBJ old = SelectObject(dc, font);
    int y = 1440;
    for (const LineRecord& l : lines) {
      int left, gap, spare;
      // The segment's start and the space left to spread come from the formatter's own alignment;
      // gap is not needed here.
      AlignSegment(&l, &l.firstSegment, &left, &gap, &spare);
      // Up to two spaces at the line's end are hidden. They count in l.length but are not printed:
      // a length of 40 with both flags set prints 38 characters.
      int hidden = ((l.flagsA & kLineHiddenSpace) ? 1 : 0) + ((l.flagsB & kLineSecondHiddenSpace) ? 1 : 0);
      std::string t = kText.substr(l.start, l.length - hidden);
      // Spreads the spare width over the segment's spaces. Without any, the count is 0 too, which
      // turns justification off.
      SetTextJustification(dc, spare, spare ? l.firstSegment.spaceCount : 0);
      TextOut(dc, left, -y, t.c_str(), int(t.size()));
      // Justification stays in the device context, so it is cleared before it can widen the next
      // line.
      SetTextJustification(dc, 0, 0);
      y += l.height;
    }
    // A font still selected into a context must not be deleted, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(font);
    ASSERT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
    ASSERT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    DeleteDC(dc);

    std::vector<Word> paper = WordsOnPaper(ps, pdf);
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(paper.size(), expected.size());
    for (std::size_t i = 0; i < paper.size(); ++i) {
      EXPECT_EQ(paper[i].text, expected[i].text);
      // The tolerance of 0.6 points is 12 twips, which leaves room for rounding to whole pixels.
      EXPECT_NEAR(paper[i].x, points(expected[i].x, offset), 0.6) << expected[i].text;
    }
    // Lines and paragraph are released before the next case builds its own, and head is reset so
    // that it does not keep a freed handle.
    for (RecordHandle h : handles) FreeLine(h);
    FreeParagraph(head);
    head = kNoRecord;
    CloseFormatDevice();
  }
}

TEST_F(PrintedLines, FontChangesAndTabsLandWhereTheFormatterPutThem) {
  // The first stop is the right tab, the second the decimal one. The extra bit in the first is
  // expected back as leader 2 below.
  const TabStop stops[] = {{3 | 0x8000, 4320, 0}, {4, 5040, 0}};
  LineFormat.CurrentColumn = FormatColumn{stops, 5760};
  // Words never span a code, so that each is drawn by one call.
  const std::string text =
      "Plain words \x02!bold words\x02\xA1 and \x02\"italic ones\x02\xA2 then \x1b" "f280,BHelvetica\x1c"
      "larger sans serif \x1b" "f\x1c back to the style, a \x02&raised\x02\xA6 word and \x02'lowered\x02\xA7 one.\n"
      "Total\tright\t12.50\nMore words to fill the last line of the paragraph with text.";
  for (bool kerning : {false, true}) {
    SCOPED_TRACE(kerning ? "kerned" : "not kerned");
    Document.DocumentOptions = kerning ? kDocKerning : 0;
    ASSERT_EQ(OpenFormatDevice(0), 1);
    lstrcpyn(Style().face, "Times", 32);
    ResetFontState();
    UseParagraph(text);
    std::vector<RecordHandle> handles;
    std::vector<LineRecord> lines = FormatLines(5760, handles);
    ASSERT_GT(lines.size(), 3u);

    HDC ic = FormatDevice.device;
    int dpi = GetDeviceCaps(ic, LOGPIXELSX);
    std::string ps = (dir / "runs.ps").string(), pdf = (dir / "runs.pdf").string();
    std::string dosName;
    ASSERT_EQ(HostToDos(ps, dosName), DOS_OK);
    HDC dc = CreateDC(kPostScriptDriver, "PostScript Printer", dosName.c_str(), nullptr);
    ASSERT_NE(dc, 0);
    POINT offset{};
    Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset);
    ASSERT_GT(Escape(dc, STARTDOC, 4, "Runs", nullptr), 0);
    SetMapMode(dc, MM_TWIPS);
    SetBkMode(dc, TRANSPARENT);
    // The y passed to TextOut is now the baseline, so runs in different fonts on a line stand
    // level.
    SetTextAlign(dc, TA_BASELINE);
    // A print job starts with the font cache freed and the fonts forgotten.
    // Where the formatter has the words and the runs, before the job.
    struct Expected {
      std::string text;
      int x;
    };
    std::vector<Expected> expected;
    struct Piece {
      LineRun run;
      int x, baseline;
    };
    // Holds copies of the runs with their positions, so the drawing loop needs no further
    // questions to the formatter once the font cache is freed.
    std::vector<Piece> pieces;
    int top = 1440;
    for (const LineRecord& l : lines) {
      // The baseline lies above the line's bottom by its descent: top 1440, height 280 and descent
      // 60 give 1660.
      int baseline = top + l.height - l.descent;
      for (const LineRun& r : LineRuns(&l)) {
        pieces.push_back({r, OffsetXInLine(&l, r.start), baseline});
        std::string piece = text.substr(r.start, r.end - r.start);
        // Only spaces divide a run into words, so tabs and codes have to lie outside the runs, or
        // the word count would not match the paper's.
        for (std::size_t i = 0; i < piece.size();) {
          if (piece[i] == ' ') {
            ++i;
            continue;
          }
          std::size_t e = piece.find(' ', i);
          if (e == std::string::npos) e = piece.size();
          expected.push_back({piece.substr(i, e - i), OffsetXInLine(&l, WORD(r.start + i))});
          i = e;
        }
      }
      top += l.height;
    }
    // The printing context is named before the cache is emptied, so the fonts selected for the
    // runs are made anew for the job.
    DeviceContexts.PrintingDC = dc;
    FreeFontCache();
    for (const Piece& pc : pieces) {
      SelectRunFont(pc.run.run, head, dc, style);
      std::string piece = text.substr(pc.run.start, pc.run.end - pc.run.start);
      TextOut(dc, pc.x, -pc.baseline, piece.c_str(), int(piece.size()));
    }
    // Undone in the same way after drawing, so the next pass formats without fonts left from this
    // job.
    DeviceContexts.PrintingDC = 0;
    FreeFontCache();
    ASSERT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
    ASSERT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteDC(dc);

    std::vector<Word> paper = WordsOnPaper(ps, pdf);
    // The reading order of a page with tabs is the reader's guess: each
    // word is matched with the nearest unused word of the same text.
    ASSERT_EQ(paper.size(), expected.size());
    // Keeps one printed word from answering for two expected ones; "words" alone occurs several
    // times in the text.
    std::vector<bool> used(paper.size());
    for (const Expected& e : expected) {
      POINT pt{e.x, 0};
      LPtoDP(ic, &pt, 1);
      double want = (pt.x + offset.x) * 72.0 / dpi;
      // Stays -1 when no unused word has the same text, which the ASSERT after the search reports
      // before best is used as an index.
      int best = -1;
      for (std::size_t k = 0; k < paper.size(); ++k)
        if (!used[k] && paper[k].text == e.text &&
            (best < 0 || std::abs(paper[k].x - want) < std::abs(paper[std::size_t(best)].x - want)))
          best = int(k);
      ASSERT_GE(best, 0) << e.text;
      used[std::size_t(best)] = true;
      EXPECT_NEAR(paper[std::size_t(best)].x, want, 0.6) << e.text;
    }
    // The right tab's text ends at its stop, the decimal point at its.
    const LineRecord* tabbed = nullptr;
    // Two tabs divide a line into three segments, which picks out the line with the total.
    for (const LineRecord& l : lines)
      if (SegmentCount(&l) == 3) tabbed = &l;
    ASSERT_NE(tabbed, nullptr);
    const TabSegment* right = NextSegment(&tabbed->firstSegment);
    EXPECT_EQ(right->x + right->formatWidth, 4320);
    EXPECT_EQ(right->leader, 2);
    // The offset of 2 from the start of "12.50" is that of its decimal point.
    EXPECT_EQ(OffsetXInLine(tabbed, WORD(text.find("12.50") + 2)), 5040);
    // Freed only after the checks on the tabbed line, whose segments are read up to here.
    for (RecordHandle h : handles) FreeLine(h);
    FreeParagraph(head);
    head = kNoRecord;
    CloseFormatDevice();
  }
}
