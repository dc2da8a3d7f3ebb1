// What the layout view and paper show of a document in the real program
// on the headless screen: lines printed after the view painted them stay
// within their column (and the view paints them for the screen again),
// a footnote's reference and number show on both, and a frame's text
// stands in its frame on both, hiding no text under the frame.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "docfile/docfile.h"
#include "docfile/save.h"
#include "docfile/textimport.h"
#include "engine/charfont.h"
#include "engine/codes.h"
#include "engine/document.h"
#include "engine/footarea.h"
#include "engine/linerec.h"
#include "engine/linerec_frames.h"
#include "engine/pools.h"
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
#include "view/printjob.h"
#include "view/viewstate.h"

namespace {

namespace fs = std::filesystem;

struct PrintedWord {
  int page;  // from 1
  double left, right, bottom;  // points from the paper's corner
  std::string text;
};

bool Installed(const char* program) {
  int status = 0;
  return !RunProgram({"sh", "-c", std::string("command -v ") + program}, status).empty();
}

class PrintedPage : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    fs::create_directories(Host("OUT"));
    fs::create_directories(Host("DOCS"));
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
    ASSERT_EQ(RunCommandHandler(Startup.Instance, Frame.Window, 102, 0, 1), 1);
    Pump();
  }
  // File > Print, OK on the dialog as it comes.
  void PrintFromTheMenu() {
    dialogSteps.push_back([](HWND dialog) { SendMessage(dialog, WM_COMMAND, IDOK, 0); });
    ASSERT_EQ(Command(111), 1);
  }
  // Every word of the PDF with its box.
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
  if (!Installed("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  {
    std::ofstream out(Host("DOCS/PROSE.TXT"), std::ios::binary);
    for (const std::string& p : testsupport::LicenceParagraphs(12 * 1024)) out << p << "\r\n\r\n";
  }
  PdfPrinter("C:\\OUT\\PROSE.PDF");
  ASSERT_TRUE(Start(""));
  Pump();
  OpenAsText("C:\\DOCS\\PROSE.TXT");
  Command(kZoomStandard);
  ::Shown.DisplayOptions &= WORD(~(kDisplayMarginsInColor | kDisplayColumnGuides | kDisplayMarks));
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
  if (!Installed("pdftoppm")) GTEST_SKIP() << "poppler-utils missing";
  Sample("full.vlm");
  ASSERT_EQ(PrintSwitch("full.vlm", "FULL.PDF", "Orientation=2"), 0);
  std::vector<PrintedWord> words = Words("OUT/FULL.PDF");

  ASSERT_TRUE(Start("C:\\DOCS\\full.vlm"));
  Pump();
  LoadWholeBody();
  Command(kZoomStandard);
  ::Shown.DisplayOptions &= WORD(~(kDisplayMarginsInColor | kDisplayColumnGuides | kDisplayMarks | kDisplayNotes));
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
  if (!Installed("pdftoppm")) GTEST_SKIP() << "poppler-utils missing";
  Sample("full.vlm");
  ASSERT_EQ(PrintSwitch("full.vlm", "FULL.PDF", "Orientation=2"), 0);
  std::vector<PrintedWord> words = Words("OUT/FULL.PDF");

  ASSERT_TRUE(Start("C:\\DOCS\\full.vlm"));
  Pump();
  LoadWholeBody();
  Command(kZoomStandard);
  ::Shown.DisplayOptions &= WORD(~(kDisplayMarginsInColor | kDisplayColumnGuides | kDisplayMarks | kDisplayNotes));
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

}  // namespace
