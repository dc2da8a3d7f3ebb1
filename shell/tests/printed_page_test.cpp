// What the layout view and paper show of a document in the real program
// on the headless screen: lines printed after the view painted them stay
// within their column (and the view paints them for the screen again),
// a footnote's reference and number show on both, a frame's text stands
// in its frame on both, hiding no text under the frame, and prose is set
// by the font's own advances.
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "docfile/docfile.h"
#include "docfile/pictures.h"
#include "docfile/save.h"
#include "docfile/textimport.h"
#include "engine/changes.h"
#include "engine/charfont.h"
#include "engine/codes.h"
#include "engine/document.h"
#include "engine/footarea.h"
#include "engine/linerec.h"
#include "engine/linerec_frames.h"
#include "engine/pools.h"
#include "engine/shown.h"
#include "engine/tfp.h"
#include "engine/paginate.h"
#include "platform/print.h"
#include "printer_fixture.h"
#include "program_fixture.h"
#include "shell/argqueue.h"
#include "shell/document.h"
#include "shell/filecmds.h"
#include "testsupport/licence_prose.h"
#include "view/mapping.h"
#include "view/pagepaint.h"
#include "view/caret.h"
#include "view/pichost.h"
#include "view/printjob.h"
#include "view/viewstate.h"

namespace {

namespace fs = std::filesystem;

struct PrintedWord {
  int page;  // from 1
  double left, right, bottom;  // points from the paper's corner
  std::string text;
};

class PrintedPage : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    fs::create_directories(Host("OUT"));
    fs::create_directories(Host("DOCS"));
    UseProgramDirectoryOfItsOwn();
  }
  void TearDown() override {
    ResetPrintJob();
    Program::TearDown();
  }
  std::string Host(const std::string& rel) const { return (dir / "root" / rel).string(); }
  void PdfPrinter(const std::string& port) {
    std::ofstream(Host("WINDOWS/WIN.INI")) << "[windows]\ndevice=Printer One," << kPdfDriver << "," << port
                                           << "\n[devices]\nPrinter One=" << kPdfDriver << "," << port << "\n";
  }
  // File > Open of a text file as PC-ASCII, paragraphs at blank lines.
  void OpenAsText(const std::string& dosName) {
    PushArgString(dosName.c_str());
    PushArgInt(std::int16_t(kOpenDocument | kOpenAsText));
    PushArgInt(std::int16_t(kTextPcSet | kTextParagraphMode));
    ASSERT_EQ(RunCommandHandler(Startup.Instance, Frame.Window, kCmdOpen, 0, 1), 1);
    Pump();
  }
  // File > Print, OK on the dialog as it comes.
  void PrintFromTheMenu() {
    dialogSteps.push_back([](HWND dialog) { SendMessage(dialog, WM_COMMAND, IDOK, 0); });
    ASSERT_EQ(Command(kCmdPrint), 1);
  }
  // Every word of the PDF with its box.
  // full.vlm printed to OUT/FULL.PDF by the print switch (its words in
  // *words), then opened in the program at the standard zoom with no
  // margins, guides, marks or notes drawn.
  void PrintThenShowFull(std::vector<PrintedWord>* words) {
    Sample("full.vlm");
    ASSERT_EQ(PrintSwitch("full.vlm", "FULL.PDF", "Orientation=2"), 0);
    *words = Words("OUT/FULL.PDF");
    ASSERT_TRUE(Start("C:\\DOCS\\full.vlm"));
    Pump();
    LoadWholeBody();
    Command(kZoomStandard);
    SetDisplayOptions(WORD(::Shown.DisplayOptions &
                           WORD(~(kDisplayMarginsInColor | kDisplayColumnGuides | kDisplayMarks | kDisplayNotes))));
  }
  std::vector<PrintedWord> Words(const std::string& rel) {
    int status = 0;
    std::string html = RunProgram({"pdftotext", "-bbox", Host(rel), "-"}, status);
    std::vector<PrintedWord> out;
    std::regex page("<page "), word("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    int number = 0;  // the first page's words follow the first mark
    for (std::size_t at = 0; at < html.size();) {
      std::size_t next = html.find("<page ", at);
      std::size_t end = next == std::string::npos ? html.size() : next;
      std::string part = html.substr(at, end - at);
      for (std::sregex_iterator it(part.begin(), part.end(), word), e; it != e; ++it)
        out.push_back({number, std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), (*it)[4]});
      if (next == std::string::npos) break;
      ++number;
      at = next + 1;
    }
    return out;
  }
  // The shown page as the layout view paints it at 100 %, its corner at
  // the bitmap's.
  std::vector<DWORD> ViewPixels(int* width, int* height) {
    const PageDescription* d = ShownPageDescription();
    int ppi = View.PixelsPerInchX;
    *width = int(d->width) * ppi / 1440;
    *height = int(d->height) * ppi / 1440;
    HDC screen = GetDC(0);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, *width, *height);
    ReleaseDC(0, screen);
    HGDIOBJ old = SelectObject(mem, bitmap);
    int savedX = View.OriginX, savedY = View.OriginY;
    View.OriginX = View.OriginY = 0;
    RECT all{0, 0, *width, *height};
    FillRect(mem, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    SetViewMapping(mem);
    ApplyScrollOrigin(mem);
    ResetFontState();
    PaintPage(mem, all);
    ResetFontState();
    std::vector<DWORD> px(std::size_t(*width) * std::size_t(*height));
    GetBitmapBits(bitmap, LONG(px.size() * 4), px.data());
    SelectObject(mem, GetStockObject(SYSTEM_FONT));
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    View.OriginX = savedX;
    View.OriginY = savedY;
    return px;
  }
  // The print switch on a document of C:\\DOCS to a PDF of C:\\OUT; the
  // program's exit status.
  int PrintSwitch(const std::string& document, const std::string& pdf, const std::string& settings = "") {
    PdfPrinter("C:\\OUT\\" + pdf);
    if (!settings.empty())
      std::ofstream(Host("WINDOWS/WIN.INI"), std::ios::app) << "[Printer One,C:\\OUT\\" << pdf << "]\n" << settings << "\n";
    if (!Start("/p C:\\DOCS\\" + document)) return -1;
    for (int i = 0; i < 200 && !Pump(); ++i) {
    }
    EndProgram();
    return exitCode;
  }
  // A page of the PDF in grey at the view's inch, as the view's pixels are.
  std::vector<BYTE> PaperPixels(const std::string& rel, int page, int ppi, int width, int height) {
    int status = 0;
    std::string pgm = RunProgram({"pdftoppm", "-gray", "-r", std::to_string(ppi), "-f", std::to_string(page), "-l",
                                  std::to_string(page), Host(rel)},
                                 status);
    std::istringstream in(pgm);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    std::vector<BYTE> all(std::size_t(std::max(w, 0)) * std::size_t(std::max(h, 0)));
    in.read(reinterpret_cast<char*>(all.data()), std::streamsize(all.size()));
    std::vector<BYTE> out(std::size_t(width) * std::size_t(height), 255);
    for (int y = 0; y < std::min(h, height); ++y)
      for (int x = 0; x < std::min(w, width); ++x) out[std::size_t(y) * std::size_t(width) + std::size_t(x)] = all[std::size_t(y) * std::size_t(w) + std::size_t(x)];
    return out;
  }
};

// Pixels darker than half grey in a rectangle of page twips (y down) of
// an image of the page at ppi, its corner at the page's.
template <typename Grey>
int InkIn(const std::vector<Grey>& px, Grey (*grey)(Grey), int width, int ppi, int left, int top, int right, int bottom) {
  int n = 0;
  int height = int(px.size()) / width;
  for (int y = std::max(0, top * ppi / 1440); y < std::min(height, (bottom * ppi + 1439) / 1440); ++y)
    for (int x = std::max(0, left * ppi / 1440); x < std::min(width, (right * ppi + 1439) / 1440); ++x)
      n += grey(px[std::size_t(y) * std::size_t(width) + std::size_t(x)]) < 128;
  return n;
}
DWORD GreyOfPixel(DWORD p) { return (((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255)) / 3; }
BYTE GreyOfByte(BYTE b) { return b; }

// Opened as text, shown, then printed: the lines the screen had measured
// are those the job paints.
TEST_F(PrintedPage, LinesTheScreenShowedPrintWithinTheirColumnAndShowAgainForTheScreen) {
  if (!ProgramInstalled("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  {
    std::ofstream out(Host("DOCS/PROSE.TXT"), std::ios::binary);
    for (const std::string& p : testsupport::LicenceParagraphs(12 * 1024)) out << p << "\r\n\r\n";
  }
  PdfPrinter("C:\\OUT\\PROSE.PDF");
  ASSERT_TRUE(Start(""));
  Pump();
  OpenAsText("C:\\DOCS\\PROSE.TXT");
  Command(kZoomStandard);
  SetDisplayOptions(WORD(::Shown.DisplayOptions & WORD(~(kDisplayMarginsInColor | kDisplayColumnGuides | kDisplayMarks))));
  // The screen paints the first page, measuring its lines for itself.
  UpdateWindow(View.LayoutWindow);
  int width = 0, height = 0;
  std::vector<DWORD> before = ViewPixels(&width, &height);
  const PageDescription* d = ShownPageDescription();
  ASSERT_NE(d, nullptr);
  double columnLeft = d->leftMargin / 20.0, columnRight = (d->width - d->rightMargin) / 20.0;

  PrintFromTheMenu();
  std::vector<PrintedWord> words = Words("OUT/PROSE.PDF");
  ASSERT_GT(words.size(), 1000u);
  int outside = 0;
  for (const PrintedWord& w : words)
    if (w.left < columnLeft - 0.5 || w.right > columnRight + 0.5) {
      if (++outside <= 10)
        ADD_FAILURE() << "page " << w.page << ": \"" << w.text << "\" from " << w.left << " to " << w.right
                      << " pt, the column " << columnLeft << " to " << columnRight;
    }
  EXPECT_EQ(outside, 0);

  // The view after the job paints the page as it did before it.
  std::vector<DWORD> after = ViewPixels(&width, &height);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < before.size(); ++i) differing += (before[i] & 0xFFFFFF) != (after[i] & 0xFFFFFF);
  EXPECT_EQ(differing, 0u) << "pixels of the page the view paints differently after the job";

  // Saved and printed by the print switch, which no screen measured for:
  // every word where File > Print put it.
  std::strcpy(DocumentFile.SaveTargetName, "C:\\DOCS\\PROSE.VLM");
  ASSERT_TRUE(SaveDocument(false, false));
  EndProgram();
  PdfPrinter("C:\\OUT\\SWITCH.PDF");
  ASSERT_TRUE(Start("/p C:\\DOCS\\PROSE.VLM"));
  for (int i = 0; i < 200 && !Pump(); ++i) {
  }
  ASSERT_EQ(exitCode, 0);
  std::vector<PrintedWord> batch = Words("OUT/SWITCH.PDF");
  ASSERT_EQ(batch.size(), words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    const PrintedWord &a = words[i], &b = batch[i];
    if (a.page != b.page || a.text != b.text || std::fabs(a.left - b.left) > 0.01 || std::fabs(a.bottom - b.bottom) > 0.01) {
      ADD_FAILURE() << "\"" << a.text << "\" page " << a.page << " at " << a.left << "," << a.bottom << "; the switch: \""
                    << b.text << "\" page " << b.page << " at " << b.left << "," << b.bottom;
      break;
    }
  }
}

// full.vlm's footnote: its reference after "foot" takes room and shows
// there in the view and on paper, and the footnote's line starts with its
// number.
TEST_F(PrintedPage, AFootnotesReferenceAndNumberShowInTheViewAndOnPaper) {
  if (!ProgramInstalled("pdftoppm")) GTEST_SKIP() << "poppler-utils missing";
  std::vector<PrintedWord> words;
  ASSERT_NO_FATAL_FAILURE(PrintThenShowFull(&words));
  ASSERT_GE(FormatToPage(1, false, true), 0);
  // The reference's place: from its code to the text after it.
  RecordHandle paragraph = kNoRecord;
  WORD at = 0;
  for (RecordHandle h = DocumentText.MainTextHead; h != kNoRecord && paragraph == kNoRecord; h = NextParagraph(h)) {
    std::string t = TextOf(h);
    for (std::size_t i = 0; i + 1 < t.size(); ++i)
      if (t[i] == char(kFieldCode) && t[i + 1] == 'F') {
        paragraph = h;
        at = WORD(i);
        break;
      }
  }
  ASSERT_NE(paragraph, kNoRecord);
  RecordHandle line = kNoRecord;
  HLOCAL rect = 0;
  FindLineOfPosition(paragraph, at, &line, &rect);
  ASSERT_NE(line, kNoRecord);
  LineRecord copy = *LockLine(line);
  UnlockLine(line, false);
  int from = LineOffsetToX(&copy, rect, at), to = LineOffsetToX(&copy, rect, WORD(at + 5));
  EXPECT_GT(to - from, 40) << "the reference takes no room";
  int ppi = View.PixelsPerInchX, width = 0, height = 0;
  std::vector<DWORD> view = ViewPixels(&width, &height);
  std::vector<BYTE> paper = PaperPixels("OUT/FULL.PDF", 1, ppi, width, height);
  int top = copy.top, bottom = copy.top + copy.height;
  EXPECT_GT(InkIn(view, &GreyOfPixel, width, ppi, from, top, to, bottom), 3) << "no reference in the view";
  EXPECT_GT(InkIn(paper, &GreyOfByte, width, ppi, from, top, to, bottom), 3) << "no reference on paper";
  // On paper: "foot" and the number on its line, the number first on the
  // footnote's.
  auto at1 = std::find_if(words.begin(), words.end(), [](const PrintedWord& w) { return w.page == 1 && w.text.rfind("foot", 0) == 0; });
  ASSERT_NE(at1, words.end());
  EXPECT_TRUE(at1->text == "foot1" || (at1 + 1 != words.end() && (at1 + 1)->text == "1")) << at1->text;
  auto note = std::find_if(words.begin(), words.end(), [](const PrintedWord& w) { return w.page == 1 && w.text == "footnote"; });
  ASSERT_NE(note, words.end());
  ASSERT_GE(note - words.begin(), 2);
  EXPECT_EQ((note - 2)->text, "1") << "the footnote's line starts with " << (note - 2)->text;
}

// full.vlm's text frame on page 2: its text in its frame in the view (no
// ink in the band above it) and on paper, and no word of the main text
// printed under an opaque frame, where nobody sees it but pdftotext does.
TEST_F(PrintedPage, AFramesTextStandsInItsFrameInTheViewAndOnPaper) {
  if (!ProgramInstalled("pdftoppm")) GTEST_SKIP() << "poppler-utils missing";
  std::vector<PrintedWord> words;
  ASSERT_NO_FATAL_FAILURE(PrintThenShowFull(&words));
  ShowCaretPage(2);
  Pump();
  ASSERT_EQ(::Shown.ShownPage, 2);
  HLOCAL frame = 0;
  for (HLOCAL h = Document.PageFrames; h; h = Rec<FrameRecord>(h)->next)
    if (Rec<FrameRecord>(h)->page == 2 && (Rec<FrameRecord>(h)->flags & kFrameText)) frame = h;
  ASSERT_NE(frame, 0);
  const FrameRecord f = *Rec<FrameRecord>(frame);
  ASSERT_NE(f.textAreas, 0);
  for (HLOCAL r = f.textAreas; r; r = TfpOf(r)->next) {
    const Tfp* t = TfpOf(r);
    EXPECT_TRUE(t->left >= f.left && t->right <= f.right && t->top >= f.top && t->bottom <= f.bottom)
        << "text rectangle " << t->left << "," << t->top << "-" << t->right << "," << t->bottom << " of the frame "
        << f.left << "," << f.top << "-" << f.right << "," << f.bottom;
  }
  int ppi = View.PixelsPerInchX, width = 0, height = 0;
  std::vector<DWORD> view = ViewPixels(&width, &height);
  EXPECT_GT(InkIn(view, &GreyOfPixel, width, ppi, f.left, f.top, f.right, f.bottom), 20) << "no text in the frame";
  EXPECT_EQ(InkIn(view, &GreyOfPixel, width, ppi, f.left, f.top - 300, f.right, f.top - 15), 0) << "ink above the frame";
  // On paper: the frame's words in its box; no other word under it.
  double l = f.left / 20.0, t = f.top / 20.0, r = f.right / 20.0, b = f.bottom / 20.0;
  std::vector<std::string> inside;
  for (const PrintedWord& w : words) {
    if (w.page != 2) continue;
    bool in = w.left >= l && w.right <= r && w.bottom > t && w.bottom <= b;
    bool under = w.right > l && w.left < r && w.bottom > t && w.bottom - 6 < b;
    if (in) inside.push_back(w.text);
    else EXPECT_FALSE(under) << "\"" << w.text << "\" printed under the frame";
  }
  EXPECT_EQ(inside, (std::vector<std::string>{"in", "the", "frame"}));
}

// A face's advances read from its file through FreeType, unscaled.
struct FontAdvances {
  std::array<long, 256> units{};
  long perEm = 1;
  bool Load(const std::string& file) {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return false;
    bool ok = FT_New_Face(lib, file.c_str(), 0, &face) == 0;
    if (ok) {
      perEm = face->units_per_EM;
      for (int c = 32; c < 127; ++c)
        if (FT_Load_Glyph(face, FT_Get_Char_Index(face, FT_ULong(c)), FT_LOAD_NO_SCALE) == 0)
          units[std::size_t(c)] = face->glyph->advance.x;
      FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return ok;
  }
  // In twips at an em of em twips: as the font has it, and each advance
  // rounded to the twip.
  double Exact(const std::string& t, int em) const {
    double w = 0;
    for (unsigned char c : t) w += double(units[c]) * em / double(perEm);
    return w;
  }
  long Rounded(const std::string& t, int em) const {
    long w = 0;
    for (unsigned char c : t) w += std::lround(double(units[c]) * em / double(perEm));
    return w;
  }
};

// Long prose opened as text and composed on the PDF printer: every line
// is as wide as the font's own advances make it, each rounded once to the
// printer's unit (a twip), and breaks where those advances put the break;
// on paper each line ends where the formatter has it. (At 300 dpi every
// advance was first rounded to a whole dot, and lines ran up to 127 twips
// wide.)
TEST_F(PrintedPage, ProseIsSetByTheFontsOwnAdvancesOnTheLayoutAndOnPaper) {
  if (!ProgramInstalled("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  {
    std::ofstream out(Host("DOCS/PROSE.TXT"), std::ios::binary);
    for (const std::string& p : testsupport::LicenceParagraphs(160 * 1024)) out << p << "\r\n\r\n";
  }
  PdfPrinter("C:\\OUT\\PROSE.PDF");
  ASSERT_TRUE(Start(""));
  Pump();
  OpenAsText("C:\\DOCS\\PROSE.TXT");
  LoadWholeBody();
  ASSERT_EQ(GetDeviceCaps(FormatDevice.device, LOGPIXELSX), 1440);
  const StyleRecord* style = Rec<StyleRecord>(ParagraphStyle(DocumentText.MainTextHead));
  ASSERT_EQ(style->indentAll, 0);
  ASSERT_EQ(style->indentFirst, 0);
  ASSERT_EQ(style->indentRest, 0);
  const int em = style->size;  // twips
  // The face the printer sets it in, from the file the platform maps it to.
  HFONT font = CreateFont(-em, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, style->face);
  HGDIOBJ old = SelectObject(FormatDevice.device, font);
  char face[LF_FACESIZE] = {};
  GetTextFace(FormatDevice.device, sizeof face, face);
  SelectObject(FormatDevice.device, old);
  DeleteObject(font);
  ASSERT_STREQ(face, "Times");
  int status = 0;
  FontAdvances advances;
  ASSERT_TRUE(advances.Load(RunProgram({"fc-match", "-f", "%{file}", "Liberation Serif:style=Regular"}, status)));

  struct Set {
    int page;
    long right;  // twips from the paper's edge, where the line's text ends
  };
  std::vector<Set> set;
  int lines = 0, otherBreaks = 0;
  double widest = 0;
  for (WORD page = 1;; ++page) {
    int composed = FormatToPage(page, false, true);
    ASSERT_GE(composed, 0);
    for (HLOCAL r = FlowRects.PageTfpList; r; r = TfpOf(r)->next) {
      const Tfp* rect = TfpOf(r);
      const int measure = rect->right - rect->left;
      for (RecordHandle l = rect->firstLine; l != kNoRecord;) {
        LineRecord line = *LockLine(l);
        UnlockLine(l, false);
        std::string text = TextOf(line.paragraph);
        // The line's text less the blanks its break hides.
        int hidden = ((line.flagsA & kLineHiddenSpace) ? 1 : 0) + ((line.flagsB & kLineSecondHiddenSpace) ? 1 : 0);
        std::string shown = text.substr(line.start, std::size_t(std::max(0, line.length - hidden)));
        bool plain = !shown.empty() && !line.firstSegment.next && line.firstSegment.x == 0 &&
                     std::all_of(shown.begin(), shown.end(), [](char c) { return (unsigned char)c >= 32 && (unsigned char)c < 127; });
        if (plain) {
          ++lines;
          int width = line.firstSegment.formatWidth;
          SCOPED_TRACE("page " + std::to_string(page) + ": " + shown);
          EXPECT_EQ(width, advances.Rounded(shown, em));
          widest = std::max(widest, std::fabs(width - advances.Exact(shown, em)));
          // Its ink ends at its last word's end.
          set.push_back({page, rect->left + advances.Rounded(shown.substr(0, shown.find_last_not_of(' ') + 1), em)});
          // The break: the next word would not have fitted by the same
          // advances; with the unrounded ones it falls the same way but
          // where rounding decides.
          std::size_t next = line.start + line.length, wordEnd = text.find(' ', next);
          if (!(line.flagsA & kLineLastOfParagraph) && next < text.size() && text[next] != ' ') {
            std::string with = text.substr(line.start, (wordEnd == std::string::npos ? text.size() : wordEnd) - line.start);
            if (std::all_of(with.begin(), with.end(), [](char c) { return (unsigned char)c >= 32; })) {
              EXPECT_GT(advances.Rounded(with, em), measure) << "the next word fits: " << with;
              bool exactFits = advances.Exact(with, em) <= measure;
              otherBreaks += exactFits;
              if (exactFits) {
                EXPECT_LE(measure - advances.Exact(with, em), 0.5 * double(with.size())) << with;
              }
            }
          }
          EXPECT_LE(width, measure);
        }
        if (l == rect->lastLine || (line.flagsA & kLineLastOfRect)) break;
        l = line.next;
      }
    }
    if (composed == 2) break;
  }
  ASSERT_GT(lines, 2000);
  std::printf("%d lines: a line at most %.1f twips off the font's unrounded advances; %d break a word earlier than "
              "unrounded advances would\n",
              lines, widest, otherBreaks);

  // On paper: each line's last word ends where the formatter ends it,
  // within a printer's unit (a twip) and the file's width of a glyph.
  PrintSettings.options = kPrintAllPages;
  ASSERT_EQ(Command(kCmdPrintDocument), 1);
  std::vector<PrintedWord> words = Words("OUT/PROSE.PDF");
  std::vector<Set> printed;
  for (std::size_t i = 0; i < words.size(); ++i) {
    bool lineEnds = i + 1 == words.size() || words[i + 1].page != words[i].page ||
                    std::fabs(words[i + 1].bottom - words[i].bottom) > 1;
    if (lineEnds) printed.push_back({words[i].page, std::lround(words[i].right * 20)});
  }
  std::size_t k = 0, matched = 0;
  for (const Set& s : set) {
    while (k < printed.size() && (printed[k].page < s.page || (printed[k].page == s.page && printed[k].right + 2 < s.right))) ++k;
    if (k < printed.size() && printed[k].page == s.page && std::labs(printed[k].right - s.right) <= 1) {
      ++matched;
      ++k;
    }
  }
  EXPECT_EQ(matched, set.size()) << "lines on paper not ending where the formatter ends them";
}

// The bitmap library's data file: "HV", a 24-bit picture of w x h, black
// in its middle half, white round it.
std::string BitmapPicture(int w, int h) {
  int row = (w * 24 + 15) / 16 * 2;
  auto word = [](int v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; };
  std::string out = "HV" + word(w) + word(h) + word(row) + char(1) + char(24) + word(0) + word(0) + word(0x0A03);
  for (int y = 0; y < h; ++y) {
    std::string line(std::size_t(row), '\0');
    for (int x = 0; x < w; ++x) {
      bool black = x >= w / 4 && x < 3 * w / 4 && y >= h / 4 && y < 3 * h / 4;
      line.replace(std::size_t(x) * 3, 3, 3, black ? '\0' : '\xFF');
    }
    out += line;
  }
  return out;
}

// full.vlm's picture made a bitmap: on the PDF printer, which does not
// band, it goes to the page as its library draws it, with the bitmap's own
// pixels, no snapshot of it at the printer's resolution made; on the
// recording printer, which bands, the snapshot is made as before.
TEST_F(PrintedPage, APictureOnAPrinterThatDoesNotBandGoesToThePageAsItsLibraryDrawsIt) {
  Sample("full.sty");
  Sample("full.vlm");
  std::string vlm = testsupport::ReadHostFile(Host("DOCS/full.vlm"));
  std::size_t type = vlm.find("\t\t.wmf\r\n");
  ASSERT_NE(type, std::string::npos);
  vlm.replace(type, 8, "\t\t.BMP\r\n");
  std::ofstream(Host("DOCS/full.vlm"), std::ios::binary) << vlm;
  std::ofstream(Host("DOCS/full.G01"), std::ios::binary) << BitmapPicture(64, 48);
  static bool snapshot;
  for (bool pdf : {true, false}) {
    SCOPED_TRACE(pdf ? "PDF printer" : "recording printer");
    std::string port = pdf ? "C:\\OUT\\PICTURE.PDF" : "LPT1:";
    std::ofstream(Host("WINDOWS/WIN.INI")) << "[windows]\ndevice=Printer One," << (pdf ? kPdfDriver : kRecordingDriver)
                                           << "," << port << "\n[devices]\nPrinter One=" << (pdf ? kPdfDriver : kRecordingDriver)
                                           << "," << port << "\n[Printer One," << port
                                           << "]\nOrientation=2\n[VLMVISD]\nbitmap=VLMPAINT.DLL,.BMP,CF_BITMAP\n";
    ASSERT_TRUE(Start("C:\\DOCS\\full.vlm"));
    Pump();
    LoadWholeBody();
    snapshot = false;
    AtPrintJobEnd([] {
      for (HLOCAL h = Document.PageFrames; h; h = Rec<FrameRecord>(h)->next)
        if (Rec<FrameRecord>(h)->flags & kFramePicture) snapshot = Rec<FrameRecord>(h)->snapshot != 0;
    });
    PrintSettings.options = kPrintAllPages;
    ASSERT_EQ(Command(kCmdPrintDocument), 1);
    EXPECT_EQ(snapshot, !pdf);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    if (pdf) {
      // One image (its library draws it in bands of rows), of no more
      // pixels than the bitmap has.
      std::string file = testsupport::ReadHostFile(Host("OUT/PICTURE.PDF"));
      std::smatch size;
      ASSERT_TRUE(std::regex_search(file, size, std::regex("/Width ([0-9]+) /Height ([0-9]+)")));
      EXPECT_LE(std::stoi(size[1]), 64);
      EXPECT_LE(std::stoi(size[2]), 48);
      EXPECT_GT(std::stoi(size[2]), 1);
      std::size_t images = 0;
      const std::string colour = "/Subtype /Image /ColorSpace /DeviceRGB";
      for (std::size_t at = file.find(colour); at != std::string::npos; at = file.find(colour, at + 1)) ++images;
      EXPECT_EQ(images, 1u);
    }
    EndProgram();
    boxes.clear();
  }
}

}  // namespace
