// What paper shows of a document in the real program on the headless
// screen: printed from File > Print after the layout view painted it,
// every line stays within its column, and the view paints its lines for
// the screen again after the job.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "docfile/docfile.h"
#include "docfile/save.h"
#include "docfile/textimport.h"
#include "engine/charfont.h"
#include "engine/document.h"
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
};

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

}  // namespace
