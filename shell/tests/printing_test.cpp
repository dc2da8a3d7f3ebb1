// Printing in the real program on the headless screen: the print switch
// on every sample document through the PDF and PostScript printers (the
// words read back, the PostScript run through Ghostscript), the printed
// page against the layout view's own painting of it, copies, order and
// bins on the recording printer, and the jobs that fail or are cancelled.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "docfile/docfile.h"
#include "docfile/pictures.h"
#include "docfile/textimport.h"
#include "engine/codes.h"
#include "engine/documenttext.h"
#include "engine/formatdev.h"
#include "engine/framelists.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "platform/controls.h"
#include "platform/display.h"
#include "platform/print.h"
#include "platform/profile.h"
#include "platform/queue.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "printer_fixture.h"
#include "program_fixture.h"
#include "shell/cmdstate.h"
#include "shell/cmdstate.h"
#include "shell/argqueue.h"
#include "shell/dialogs.h"
#include "shell/filecmds.h"
#include "shell/frame.h"
#include "shell/printcmds.h"
#include "shell/startup.h"
#include "testsupport/licence_prose.h"
#include "testsupport/private_root.h"
#include "view/mapping.h"
#include "view/modes.h"
#include "view/pagepaint.h"
#include "view/pichost.h"
#include "view/printjob.h"
#include "view/viewcmds.h"
#include "view/viewstate.h"

namespace {

namespace fs = std::filesystem;

// Whether every word of wanted stands in got in the same order.
bool InOrder(const std::vector<std::string>& wanted, const std::vector<std::string>& got, std::string* missing) {
  std::size_t at = 0;
  for (const std::string& w : wanted) {
    while (at < got.size() && got[at] != w) ++at;
    if (at == got.size()) {
      *missing = w;
      return false;
    }
    ++at;
  }
  return true;
}

// A grey image read from a binary PGM.
struct Grey {
  int width = 0, height = 0;
  std::vector<unsigned char> px;
  int At(int x, int y) const { return px[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

Grey ReadPgm(const std::string& bytes) {
  Grey g;
  std::istringstream in(bytes);
  std::string magic;
  int max = 0;
  in >> magic >> g.width >> g.height >> max;
  in.get();
  if (magic != "P5" || g.width <= 0 || g.height <= 0) return Grey{};
  g.px.resize(std::size_t(g.width) * std::size_t(g.height));
  in.read(reinterpret_cast<char*>(g.px.data()), std::streamsize(g.px.size()));
  return g;
}

// A PNG of 0x00RRGGBB pixels in <build>/tests/png, to look at.
void SavePng(const std::string& name, std::vector<DWORD> px, int width, int height) {
  fs::path out = fs::read_symlink("/proc/self/exe").parent_path() / "png";
  fs::create_directories(out);
  for (DWORD& p : px) p |= 0xFF000000u;
  cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(px.data()),
                                                           CAIRO_FORMAT_ARGB32, width, height, width * 4);
  cairo_surface_write_to_png(s, (out / (name + ".png")).c_str());
  cairo_surface_destroy(s);
}

class Printing : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    fs::create_directories(dir / "root" / "OUT");
    UseProgramDirectoryOfItsOwn();
  }
  void TearDown() override {
    ResetPrintJob();
    if (mounted) umount2(Host("SMALL").c_str(), MNT_DETACH);
    Program::TearDown();
  }
  // WIN.INI with the printer as the default one, its settings after it.
  void Printer(const std::string& driver, const std::string& port, const std::string& settings = "") {
    std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string())
        << "[windows]\ndevice=Printer One," << driver << "," << port << "\n[devices]\nPrinter One=" << driver << ","
        << port << "\n"
        << (settings.empty() ? "" : "[Printer One," + port + "]\n" + settings + "\n");
  }
  std::string Host(const std::string& rel) { return (dir / "root" / rel).string(); }
  std::string Read(const std::string& rel) { return testsupport::ReadHostFile(Host(rel)); }
  // The words of the document's main text as it opens.
  std::vector<std::string> DocumentWords() {
    LoadWholeBody();
    std::string all;
    for (RecordHandle h = DocumentText.MainTextHead; h != kNoRecord; h = NextParagraph(h)) {
      std::string t = TextOf(h);
      // Codes are stepped over: what they show is not the text's own.
      const BYTE* b = reinterpret_cast<const BYTE*>(t.data());
      WORD n = WORD(t.size());
      for (WORD at = 0; at < n;) {
        if (b[at] < 32) {
          // A code inside a word leaves it one word on the page; a
          // footnote's reference prints its number there.
          if (b[at] == kFieldCode && at + 1 < n && b[at + 1] == 'F') {
            WORD shown = FieldCodeText(b + at + 1);
            all.append(CodeScan.CodeTextBuffer, shown);
          }
          at = std::max<WORD>(WORD(at + 1), StepOverCode(b, at, n));
        } else {
          all += char(b[at++]);
        }
      }
      all += '\n';
    }
    return WordsOf(all);
  }
  // Every word of words in the PDF at rel, in order.
  void ExpectPrintedInOrder(const std::vector<std::string>& words, const std::string& rel) {
    int status = 0;
    std::string text = RunProgram({"pdftotext", Host(rel), "-"}, status);
    std::string missing;
    EXPECT_TRUE(InOrder(words, WordsOf(text), &missing)) << "'" << missing << "' not printed in order\n" << text;
  }
  // Boxes other than a frame's missing picture library and the missing
  // default template (the fixture's root has neither).
  static std::vector<std::string> Complaints() {
    std::vector<std::string> out;
    for (const std::string& b : boxes)
      if (b.find("Cannot find a library for frame") == std::string::npos &&
          b.find("Cannot open style template") == std::string::npos)
        out.push_back(b);
    return out;
  }
  // The program ended and its document freed, ready to start again.
  void Finish() {
    CloseFrameWindow();
    Pump();
    ShutDown();
    FreeOpenDocument();
    ResetFrame();
  }
  // Runs the print switch on the document; the program's exit status.
  int PrintSwitch(const std::string& doc) {
    if (!Start("/p " + doc)) return -1;
    for (int i = 0; i < 200 && !Pump(); ++i) {
    }
    return exitCode;
  }
  LONG Command(WORD id) {
    LONG r = LONG(SendMessage(Frame.Window, WM_COMMAND, id, 0));
    Pump();
    return r;
  }
  Grey Rasterise(const std::string& pdf, int page, int ppi) {
    int status = 0;
    std::string out = RunProgram({"pdftoppm", "-gray", "-r", std::to_string(ppi), "-f", std::to_string(page), "-l",
                                  std::to_string(page), Host(pdf)},
                                 status);
    return ReadPgm(out);
  }
  bool SmallDisk() {
    fs::create_directories(Host("SMALL"));
    mounted = mount("tmpfs", Host("SMALL").c_str(), "tmpfs", 0, "size=16k") == 0;
    return mounted;
  }
  static inline std::vector<std::string> recorded;
  static void KeepLog() { recorded = PrintRecordedLog(PrintJob.printerDC); }
  static inline HWND (*openCancel)() = nullptr;
  static inline HWND cancelDialog = 0;
  bool mounted = false;
};

struct SampleCase {
  const char* file;
  const char* settings;  // the printer turned for a landscape page
};
constexpr SampleCase kSamples[] = {{"full.vlm", "Orientation=2"}, {"links.vlm", ""}, {"old3.vlm", ""}};

TEST_F(Printing, ThePrintSwitchPrintsEverySampleToPdfAndPostScriptAndEndsWell) {
  if (!ProgramInstalled("pdftotext") || !ProgramInstalled("gs")) GTEST_SKIP() << "poppler-utils or ghostscript missing";
  for (const SampleCase& s : kSamples) {
    std::string doc = Sample(s.file);
    // The words the document holds, from the program itself.
    Printer(kPdfDriver, "C:\\OUT\\DOC.PDF", s.settings);
    ASSERT_TRUE(Start(doc));
    Pump();
    std::vector<std::string> words = DocumentWords();
    Finish();
    ASSERT_FALSE(words.empty()) << s.file;

    ASSERT_EQ(PrintSwitch(doc), 0) << s.file;
    ASSERT_TRUE(fs::exists(Host("OUT/DOC.PDF"))) << s.file;
    int status = 0;
    std::string text = RunProgram({"pdftotext", Host("OUT/DOC.PDF"), "-"}, status);
    std::string missing;
    std::string all;
    for (auto& w : words) all += w + " ";
    EXPECT_TRUE(InOrder(words, WordsOf(text), &missing)) << s.file << ": '" << missing << "' not printed in order\n" << all << "\n----\n" << text;
    EXPECT_TRUE(Complaints().empty()) << s.file << ": " << Complaints().front();
    Finish();

    Printer(kPostScriptDriver, "C:\\OUT\\DOC.PS", s.settings);
    ASSERT_EQ(PrintSwitch(doc), 0) << s.file;
    std::string ps = Read("OUT/DOC.PS");
    ASSERT_EQ(ps.rfind("%!PS", 0), 0u) << s.file;
    std::string gs = RunProgram({"sh", "-c", "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage '" + Host("OUT/DOC.PS") +
                                                 "' 2>&1"},
                                status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << s.file << ": " << gs;
    EXPECT_EQ(gs.find("Error"), std::string::npos) << s.file << ": " << gs;
    Finish();
  }
}

// Page 1 of a sample printed to PDF and rendered at the screen's inch
// against the layout view's painting of it at 100 %: the ink of every
// 8 x 8 cell may differ only as font rendering does.
TEST_F(Printing, APrintedPageEqualsTheLayoutViewsPaintingOfIt) {
  if (!ProgramInstalled("pdftoppm")) GTEST_SKIP() << "poppler-utils missing";
  for (const char* file : {"old3.vlm", "links.vlm"}) {
    Printer(kPdfDriver, "C:\\OUT\\PAGE.PDF");
    ASSERT_TRUE(Start(Sample(file)));
    Pump();
    LoadWholeBody();
    Command(kZoomStandard);
    SetDisplayOptions(WORD(::Shown.DisplayOptions & WORD(~(kDisplayMarginsInColor | kDisplayColumnGuides | kDisplayMarks))));
    ASSERT_GE(FormatToPage(1, false, true), 0);
    const PageDescription* d = ShownPageDescription();
    ASSERT_NE(d, nullptr);
    int ppi = View.PixelsPerInchX;
    ASSERT_EQ(View.PixelsPerInchY, ppi);
    int width = int(d->width) * ppi / 1440, height = int(d->height) * ppi / 1440;

    // The view's painting of the page, its top-left corner at the window's.
    HDC screen = GetDC(0);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(0, screen);
    HGDIOBJ old = SelectObject(mem, bitmap);
    int savedX = View.OriginX, savedY = View.OriginY;
    View.OriginX = View.OriginY = 0;
    RECT all{0, 0, width, height};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(mem, &all, white);
    DeleteObject(white);
    SetViewMapping(mem);
    ApplyScrollOrigin(mem);
    ResetFontState();
    PaintPage(mem, all);
    ResetFontState();
    std::vector<DWORD> view(std::size_t(width) * std::size_t(height));
    GetBitmapBits(bitmap, LONG(view.size() * 4), view.data());
    SelectObject(mem, GetStockObject(SYSTEM_FONT));
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    View.OriginX = savedX;
    View.OriginY = savedY;

    PrintSettings.options = kPrintAllPages;
    EXPECT_EQ(Command(kCmdPrintDocument), 1);
    ASSERT_TRUE(fs::exists(Host("OUT/PAGE.PDF"))) << file;
    Grey printed = Rasterise("OUT/PAGE.PDF", 1, ppi);
    ASSERT_GE(printed.width, width - 1) << file;
    ASSERT_GE(printed.height, height - 1) << file;

    SavePng(std::string("printed_view_") + file, view, width, height);
    std::vector<DWORD> paper(view.size());
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        DWORD g = DWORD(printed.At(x, y));
        paper[std::size_t(y) * std::size_t(width) + std::size_t(x)] = (g << 16) | (g << 8) | g;
      }
    SavePng(std::string("printed_page_") + file, paper, width, height);
    // Only what the printer can reach is compared: paper has an edge it
    // does not print on.
    HDC ic = CreateIC(kPdfDriver, "Printer One", "C:\\OUT\\PAGE.PDF", nullptr);
    int lpx = GetDeviceCaps(ic, LOGPIXELSX);
    int unprinted = (int(d->width) * lpx / 1440 - GetDeviceCaps(ic, HORZRES)) / 2;
    int edge = (unprinted * ppi + lpx - 1) / lpx;
    DeleteDC(ic);
    // Ink per cell, 0..255.
    constexpr int kCell = 8;
    int first = (edge + kCell - 1) / kCell * kCell;
    int cells = 0, differing = 0, inked = 0;
    double viewInk = 0, printInk = 0;
    for (int cy = first; cy + kCell <= height - edge; cy += kCell)
      for (int cx = first; cx + kCell <= width - edge; cx += kCell) {
        double a = 0, b = 0;
        for (int y = cy; y < cy + kCell; ++y)
          for (int x = cx; x < cx + kCell; ++x) {
            DWORD p = view[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            int grey = (int((p >> 16) & 255) + int((p >> 8) & 255) + int(p & 255)) / 3;
            a += 255 - grey;
            b += 255 - printed.At(x, y);
          }
        a /= kCell * kCell;
        b /= kCell * kCell;
        ++cells;
        if (a > 8 || b > 8) ++inked;
        // Font rendering moves a glyph's ink by a pixel or so and greys it
        // differently: a cell differs when its ink differs by more than a
        // quarter of the scale.
        if (std::fabs(a - b) > 64) ++differing;
        viewInk += a;
        printInk += b;
      }
    ASSERT_GT(inked, 20) << file;
    EXPECT_LE(differing, inked / 50) << file << ": " << differing << " of " << inked << " inked cells differ";
    EXPECT_NEAR(printInk / viewInk, 1.0, 0.1) << file;
    std::printf("%s: edge %d px: %d of %d inked cells differ by more than a quarter; ink ratio %.3f\n", file, edge, differing, inked,
                printInk / viewInk);
    Finish();
  }
}

// Copies, collation, order and bins as the recording printer heard them.
TEST_F(Printing, CopiesOrderAndBinsReachThePrinterAsAsked) {
  Printer(kRecordingDriver, "LPT1:");
  ASSERT_TRUE(Start(Sample("old3.vlm")));
  Pump();
  LoadWholeBody();
  AtPrintJobEnd(&KeepLog);
  auto count = [](const std::string& prefix) {
    return std::count_if(recorded.begin(), recorded.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  };
  // Not collating: the driver takes the count and prints each page once.
  PrintSettings.options = kPrintAllPages;
  PrintSettings.copies = 3;
  EXPECT_EQ(Command(kCmdPrintDocument), 1);
  // The printing box is gone: what a dialog greys can be used again.
  EXPECT_TRUE(CommandStateAllows(kCmdFindReplace));
  EXPECT_EQ(count("SETCOPYCOUNT 3"), 1);
  int pages = PrintJob.pagesPrinted;
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(count("ENDDOC"), 1);
  // Collating: the range three times, no count for the driver.
  PrintSettings.options = kPrintAllPages | kPrintCollate;
  EXPECT_EQ(Command(kCmdPrintDocument), 1);
  EXPECT_EQ(count("SETCOPYCOUNT"), 0);
  EXPECT_EQ(PrintJob.pagesPrinted, 3 * pages);
  // Reverse order of 2..3; the first page's bin, then the other pages'.
  PrintSettings.copies = 1;
  PrintSettings.options = kPrintReverse;
  PrintSettings.firstPage = 2;
  PrintSettings.lastPage = 3;
  PrintSettings.firstPageBin = 4;
  PrintSettings.otherPagesBin = 2;
  EXPECT_EQ(Command(kCmdPrintDocument), 1);
  EXPECT_EQ(PrintJob.pagesPrinted, 2);
  std::vector<std::string> bins;
  for (const std::string& l : recorded)
    if (l.rfind("SETBIN", 0) == 0) bins.push_back(l);
  EXPECT_EQ(bins, (std::vector<std::string>{"SETBIN 2", "SETBIN 4"}));
  // Bins left alone: no bin escape; a first page past the end prints
  // nothing and still ends the job.
  PrintSettings.firstPageBin = PrintSettings.otherPagesBin = kBinUnchanged;
  PrintSettings.options = 0;
  PrintSettings.firstPage = 40;
  PrintSettings.lastPage = 50;
  EXPECT_EQ(Command(kCmdPrintDocument), 1);
  EXPECT_EQ(PrintJob.pagesPrinted, 0);
  EXPECT_EQ(count("SETBIN"), 0);
  EXPECT_EQ(count("ENDDOC"), 1);
  // The bands: four a page, each painted.
  EXPECT_EQ(count("NEXTBAND"), 0);
  PrintSettings.options = kPrintAllPages;
  PrintSettings.firstPage = 1;
  EXPECT_EQ(Command(kCmdPrintDocument), 1);
  EXPECT_EQ(count("NEXTBAND"), 5 * pages);
  EXPECT_EQ(count("BANDINFO"), 5 * pages);
}

// The PDF printer makes no copies: the program prints each page three
// times in a row; the PostScript printer takes the count.
TEST_F(Printing, ThePdfPrinterGetsEveryCopyAndThePostScriptPrinterTheCount) {
  if (!ProgramInstalled("pdfinfo")) GTEST_SKIP() << "poppler-utils missing";
  Printer(kPdfDriver, "C:\\OUT\\COPIES.PDF");
  ASSERT_TRUE(Start(Sample("old3.vlm")));
  Pump();
  PrintSettings.options = kPrintAllPages;
  PrintSettings.copies = 3;
  EXPECT_EQ(Command(kCmdPrintDocument), 1);
  int status = 0;
  std::string info = RunProgram({"pdfinfo", Host("OUT/COPIES.PDF")}, status);
  EXPECT_NE(info.find("Pages:           9"), std::string::npos) << info;
  std::string first = RunProgram({"pdftotext", "-f", "1", "-l", "1", Host("OUT/COPIES.PDF"), "-"}, status);
  std::string second = RunProgram({"pdftotext", "-f", "2", "-l", "2", Host("OUT/COPIES.PDF"), "-"}, status);
  EXPECT_EQ(first, second);
  Finish();
  Printer(kPostScriptDriver, "C:\\OUT\\COPIES.PS");
  ASSERT_TRUE(Start(Sample("old3.vlm")));
  Pump();
  PrintSettings.copies = 3;
  EXPECT_EQ(Command(kCmdPrintDocument), 1);
  std::string ps = Read("OUT/COPIES.PS");
  EXPECT_NE(ps.find("/#copies 3 def"), std::string::npos);
  EXPECT_NE(ps.find("%%Pages: 3"), std::string::npos);
}

TEST_F(Printing, AJobThatCannotStartOrFinishIsToldAndLeavesNoFile) {
  // A port that names no file that can be made.
  Printer(kPdfDriver, "C:\\NODIR\\X.PDF");
  ASSERT_TRUE(Start(Sample("old3.vlm")));
  Pump();
  EXPECT_EQ(Command(kCmdPrintDocument), -2);
  EXPECT_TRUE(Shown("Cannot print this document: ")) << (boxes.empty() ? "" : boxes.back());
  EXPECT_FALSE(fs::exists(Host("NODIR")));
  EXPECT_FALSE(PrintJobRunning());
  EXPECT_TRUE(IsWindowEnabled(Frame.Window));
  EXPECT_NE(FormatDevice.device, 0);
  EXPECT_EQ(FormatDevice.isInformationContext, 1);
  EXPECT_STREQ(FormatDevice.printerName, "Printer One");
  // A disk that fills under the file: told, nothing left on it.
  if (SmallDisk()) {
    Finish();
    boxes.clear();
    Printer(kPdfDriver, "C:\\SMALL\\X.PDF");
    ASSERT_TRUE(Start(Sample("old3.vlm")));
    Pump();
    PrintSettings.copies = 60;
    EXPECT_EQ(Command(kCmdPrintDocument), -2);
    EXPECT_TRUE(Shown("The document was not printed.") || Shown("The print manager has run out of disk space."))
        << (boxes.empty() ? "" : boxes.back());
    for (auto& e : fs::directory_iterator(Host("SMALL"))) ADD_FAILURE() << e.path();
    EXPECT_TRUE(fs::is_empty(Host("SMALL")));
    EXPECT_TRUE(IsWindowEnabled(Frame.Window));
  }
}

TEST_F(Printing, ThePrintSwitchEndsWithAFailureStatusWhenTheJobFails) {
  Printer(kPdfDriver, "C:\\NODIR\\X.PDF");
  EXPECT_EQ(PrintSwitch(Sample("old3.vlm")), 1);
  EXPECT_TRUE(Shown("Cannot print this document: "));
  Finish();
  // The real program without a screen: nobody answers the failure's box,
  // so its text goes to the standard error and the program ends with 1.
  int status = 0;
  std::string program = std::string(VLM_PROGRAM_DIR) + "/velmora";
  std::string out = RunProgram({"sh", "-c",
                                "VELMORA_DISPLAY=headless VELMORA_ROOT='" + (dir / "root").string() + "' timeout 120 '" +
                                    program + "' /p '" + Host("DOCS/old3.vlm") + "' 2>&1; echo status $?"},
                               status);
  EXPECT_NE(out.find("Cannot print this document: "), std::string::npos) << out;
  EXPECT_NE(out.find("status 1"), std::string::npos) << out;
}

// While the job prints, a close and a command posted to the frame are
// refused; the user's Cancel ends the job and the PDF is not left.
TEST_F(Printing, WhileAJobPrintsNothingClosesOrEditsAndCancelLeavesNoFile) {
  Printer(kPdfDriver, "C:\\OUT\\CANCEL.PDF");
  ASSERT_TRUE(Start(Sample("old3.vlm")));
  Pump();
  openCancel = PrintJobHost.openCancelDialog;
  PrintJobHost.openCancelDialog = [] {
    HWND dialog = openCancel();
    cancelDialog = dialog;
    PostMessage(Frame.Window, WM_CLOSE, 0, 0);
    PostMessage(Frame.Window, WM_COMMAND, kCmdSave, 0);
    PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    return dialog;
  };
  int beeps = MessageBeepCount();
  int commands = Frame.CommandsDispatched;
  EXPECT_EQ(Command(kCmdPrintDocument), -2);
  EXPECT_FALSE(Frame.Destroyed);
  EXPECT_EQ(Frame.CommandsDispatched, commands + 1);
  EXPECT_GT(MessageBeepCount(), beeps);
  EXPECT_FALSE(fs::exists(Host("OUT/CANCEL.PDF")));
  EXPECT_TRUE(fs::is_empty(Host("OUT")));
  EXPECT_STREQ(DocumentFile.DocumentName, "C:\\DOCS\\old3.VLM");
  // The cancel dialog is gone with the job.
  EXPECT_NE(cancelDialog, 0);
  EXPECT_FALSE(IsWindow(cancelDialog));
  EXPECT_TRUE(Complaints().empty()) << Complaints().front();
  EXPECT_TRUE(IsWindowEnabled(Frame.Window));
}

// The 1.3 MB licence prose opened as plain text: every word in the PDF in
// order, and the PostScript printer's file read by Ghostscript without an
// error.
TEST_F(Printing, TheLicenceProseOpenedAsTextPrintsEveryWordInOrder) {
  if (!ProgramInstalled("pdftotext") || !ProgramInstalled("gs")) GTEST_SKIP() << "poppler-utils or ghostscript missing";
  fs::create_directories(Host("DOCS"));
  {
    std::ofstream out(Host("DOCS/PROSE.TXT"), std::ios::binary);
    for (const std::string& p : testsupport::LicenceParagraphs(1300 * 1024)) out << p << "\r\n\r\n";
  }
  for (const char* driver : {kPdfDriver, kPostScriptDriver}) {
    std::string out = driver == kPdfDriver ? "OUT/PROSE.PDF" : "OUT/PROSE.PS";
    Printer(driver, driver == kPdfDriver ? "C:\\OUT\\PROSE.PDF" : "C:\\OUT\\PROSE.PS");
    ASSERT_TRUE(Start(""));
    Pump();
    PushArgString("C:\\DOCS\\PROSE.TXT");
    PushArgInt(std::int16_t(kOpenDocument | kOpenAsText));
    PushArgInt(std::int16_t(kTextPcSet | kTextParagraphMode));
    ASSERT_EQ(RunCommandHandler(Startup.Instance, Frame.Window, kCmdOpen, 0, 1), 1);
    Pump();
    std::vector<std::string> words = DocumentWords();
    ASSERT_GT(words.size(), 150000u);
    EXPECT_EQ(Command(kCmdPrintDocument), 1) << driver;
    EXPECT_GT(PrintJob.pagesPrinted, 300) << driver;
    int status = 0;
    if (driver == kPdfDriver) {
      std::string text = RunProgram({"pdftotext", Host(out), "-"}, status);
      std::string missing;
      EXPECT_TRUE(InOrder(words, WordsOf(text), &missing)) << "'" << missing << "' not printed in order";
    } else {
      std::string gs = RunProgram(
          {"sh", "-c", "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage '" + Host(out) + "' 2>&1"}, status);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << gs.substr(0, 2000);
      EXPECT_EQ(gs.find("Error"), std::string::npos) << gs.substr(0, 2000);
    }
    EXPECT_TRUE(Complaints().empty()) << Complaints().front();
    Finish();
  }
}

// Printer Setup: every printer of [devices] with a value, however long
// the section, none cut; the document's printer selected exactly; a
// driver named by a path is never loaded; OK applies the choice.
TEST_F(Printing, PrinterSetupListsEveryPrinterAndSelectsTheDocumentsExactly) {
  std::string devices = "[windows]\ndevice=PS,VLMPS,FILE:\n[devices]\nPS Draft=VLMPS,FILE:\nPS=VLMPS,FILE:\nEmpty=\n";
  for (int k = 0; k < 30; ++k) devices += "Printer " + std::to_string(k) + "=VLMPDF,FILE:\n";
  devices += "Evil=C:\\X\\EVIL,FILE:\n" + std::string(90, 'L') + "=VLMPS,FILE:\n";
  std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string()) << devices;
  ASSERT_TRUE(Start(""));
  Pump();
  lstrcpyn(Document.PrinterName, "PS", sizeof Document.PrinterName);
  std::vector<std::string> listed;
  std::string selected;
  auto read = [&](HWND dialog) {
    HWND list = GetDlgItem(dialog, 2010);
    listed.clear();
    for (LRESULT i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
      char text[128] = "";
      SendMessage(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      listed.push_back(text);
    }
    char text[128] = "";
    SendMessage(list, LB_GETTEXT, WPARAM(SendMessage(list, LB_GETCURSEL, 0, 0)), reinterpret_cast<LPARAM>(text));
    selected = text;
  };
  dialogSteps.push_back([&](HWND dialog) {
    read(dialog);
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  // OK on the printer already chosen, without Setup: nothing to apply.
  MarkDocumentSaved();
  EXPECT_EQ(Command(kCmdPrinterSetup), 0);
  EXPECT_EQ(selected, "PS");
  ASSERT_EQ(listed.size(), 33u);
  EXPECT_EQ(listed[0], "PS Draft");
  EXPECT_EQ(listed[31], "Printer 29");
  EXPECT_EQ(listed[32], "Evil");
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "Empty"), 0);
  EXPECT_EQ(RunDriverSetup("Evil"), 0);
  // Another printer chosen: the document takes it and is formatted for it.
  dialogSteps.push_back([&](HWND dialog) {
    HWND list = GetDlgItem(dialog, 2010);
    SendMessage(list, LB_SETCURSEL, 0, 0);
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(Command(kCmdPrinterSetup), 1);
  EXPECT_STREQ(Document.PrinterName, "PS Draft");
  EXPECT_STREQ(FormatDevice.printerName, "PS Draft");
  EXPECT_EQ(DocumentText.DocumentModified, 1);
  EXPECT_EQ(PrintSettings.firstPageBin, kBinUnchanged);
}

// File > Print: a bad range keeps the dialog with the focus on the field;
// the copies and range given are printed.
TEST_F(Printing, ThePrintDialogPrintsTheCopiesAndRangeItWasGiven) {
  if (!ProgramInstalled("pdfinfo")) GTEST_SKIP() << "poppler-utils missing";
  Printer(kPdfDriver, "C:\\OUT\\RANGE.PDF");
  ASSERT_TRUE(Start(Sample("old3.vlm")));
  Pump();
  bool stayed = false, focusOnTo = false;
  cancelDialog = 0;
  openCancel = PrintJobHost.openCancelDialog;
  PrintJobHost.openCancelDialog = [] { return cancelDialog = openCancel(); };
  dialogSteps.push_back([&](HWND dialog) {
    SetDlgItemText(dialog, 2530, "2");
    SendMessage(dialog, WM_COMMAND, 2560, 0);
    SetDlgItemText(dialog, 2570, "3");
    SetDlgItemText(dialog, 2590, "2");
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
    stayed = IsWindow(dialog) != 0;
    focusOnTo = GetFocus() == GetDlgItem(dialog, 2590);
    SetDlgItemText(dialog, 2590, "3");
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(Command(kCmdPrint), 1);
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(focusOnTo);
  EXPECT_NE(cancelDialog, 0);
  EXPECT_FALSE(IsWindow(cancelDialog));
  EXPECT_EQ(PrintSettings.copies, 2);
  EXPECT_EQ(PrintSettings.firstPage, 3);
  EXPECT_EQ(PrintSettings.lastPage, 3);
  EXPECT_FALSE(PrintSettings.options & kPrintAllPages);
  int status = 0;
  std::string info = RunProgram({"pdfinfo", Host("OUT/RANGE.PDF")}, status);
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  std::string text = RunProgram({"pdftotext", "-f", "1", "-l", "1", Host("OUT/RANGE.PDF"), "-"}, status);
  EXPECT_NE(text.find("italic"), std::string::npos) << text;
}

// The options dialog on the PostScript printer: each list entry stands
// for its enumerated bin number, whatever its index; OK pushes what the
// print options command takes; a short queue leaves the bins alone.
TEST_F(Printing, PrintOptionsMapEachListedBinToItsNumber) {
  Printer(kPostScriptDriver, "C:\\OUT\\BINS.PS");
  ASSERT_TRUE(Start(Sample("old3.vlm")));
  Pump();
  PrintSettings.options = kPrintAllPages;
  std::vector<std::string> names;
  dialogSteps.push_back([&](HWND dialog) {
    HWND first = GetDlgItem(dialog, 25350), rest = GetDlgItem(dialog, 25351);
    for (LRESULT i = 0; i < SendMessage(first, LB_GETCOUNT, 0, 0); ++i) {
      char text[64] = "";
      SendMessage(first, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      names.push_back(text);
    }
    SendMessage(first, LB_SETCURSEL, 2, 0);
    SendMessage(rest, LB_SETCURSEL, 1, 0);
    CheckDlgButton(dialog, 25550, 1);
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(RunModalDialog(Startup.Instance, MAKEINTRESOURCE(1083), Frame.Window, &PRINTOPTPROC), 1);
  EXPECT_EQ(names, (std::vector<std::string>{"Upper Tray", "Lower Tray", "Manual Feed"}));
  EXPECT_EQ(Command(kCmdSetPrintOptions), 1);
  EXPECT_EQ(PrintSettings.firstPageBin, 4);
  EXPECT_EQ(PrintSettings.otherPagesBin, 2);
  EXPECT_EQ(PrintSettings.options, kPrintAllPages | kPrintReverse);
  EXPECT_EQ(GetProfileInt("Velmora", "PrintOptions", 0), kPrintAllPages | kPrintReverse);
  // Both on the printer's own bin: the printer is left alone.
  dialogSteps.push_back([&](HWND dialog) { SendMessage(dialog, WM_COMMAND, IDOK, 0); });
  EXPECT_EQ(RunModalDialog(Startup.Instance, MAKEINTRESOURCE(1083), Frame.Window, &PRINTOPTPROC), 1);
  EXPECT_EQ(Command(kCmdSetPrintOptions), 1);
  EXPECT_EQ(PrintSettings.firstPageBin, kBinUnchanged);
  EXPECT_EQ(PrintSettings.otherPagesBin, kBinUnchanged);
  // A queue that runs short: 0 would be a real bin.
  ClearArgQueue();
  PrintSettings.firstPageBin = 4;
  EXPECT_EQ(Command(kCmdSetPrintOptions), -2);
  EXPECT_EQ(PrintSettings.firstPageBin, kBinUnchanged);
  EXPECT_EQ(PrintSettings.otherPagesBin, kBinUnchanged);
}

// The line painter calls the abort procedure every SpoolCnt lines: a
// Cancel waiting in the queue is taken in the middle of the first band,
// the band loop stops there and the banding job is aborted.
TEST_F(Printing, ACancelIsTakenEverySpoolCntLinesInTheMiddleOfABand) {
  Printer(kRecordingDriver, "LPT1:");
  ASSERT_TRUE(Start(Sample("old3.vlm")));
  Pump();
  LoadWholeBody();
  PrintCheckInterval = 2;
  static std::size_t atCancel;
  atCancel = 0;
  // The cancel dialog notes how much the printer had drawn when the
  // Cancel reached it.
  PrintJobHost.openCancelDialog = [] {
    HWND dialog = CreateDialog(Startup.Instance, MAKEINTRESOURCE(1014), Frame.Window,
                               [](HWND, UINT message, WPARAM, LPARAM) -> BOOL {
                                 if (message != WM_COMMAND) return message == WM_INITDIALOG;
                                 atCancel = PrintRecordedLog(PrintJob.printerDC).size();
                                 PrintJob.flags |= kJobCancelled;
                                 return TRUE;
                               });
    PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    return dialog;
  };
  PrintJobHost.closeCancelDialog = [](HWND dialog) {
    KeepLog();
    DestroyWindow(dialog);
  };
  PrintSettings.options = kPrintAllPages;
  EXPECT_EQ(Command(kCmdPrintDocument), -2);
  auto begin = std::find_if(recorded.begin(), recorded.end(), [](const std::string& l) { return l.rfind("STARTDOC", 0) == 0; });
  ASSERT_NE(begin, recorded.end());
  std::size_t start = std::size_t(begin - recorded.begin());
  auto drawn = [&](std::size_t from, std::size_t to) {
    return std::count_if(recorded.begin() + long(from), recorded.begin() + long(to), [](const std::string& l) {
      return l.rfind("TEXT", 0) == 0 || l.rfind("GLYPHS", 0) == 0 || l.rfind("FILL", 0) == 0;
    });
  };
  ASSERT_GT(atCancel, start);
  // Some of the band's lines were drawn when the Cancel came, not all.
  EXPECT_GT(drawn(start, atCancel), 0);
  EXPECT_LT(drawn(start, atCancel), drawn(start, recorded.size()));
  EXPECT_EQ(std::count_if(recorded.begin(), recorded.end(), [](const std::string& l) { return l.rfind("NEXTBAND", 0) == 0; }), 1);
  EXPECT_NE(std::find(recorded.begin(), recorded.end(), "ABORTDOC"), recorded.end());
  EXPECT_EQ(std::find(recorded.begin(), recorded.end(), "NEWFRAME"), recorded.end());
  EXPECT_EQ(PrintJob.pagesPrinted, 0);
  EXPECT_TRUE(IsWindowEnabled(Frame.Window));
}

// What each band of a page takes, as the driver answers: text (with the
// bullets and rules of its lines) in the text band, frames, borders and
// rules in the graphics bands, nothing of those in a text-only job.
struct BandDrawing {
  int textInTextBands = 0, textInGraphicsBands = 0, fillsInTextBands = 0, fillsInGraphicsBands = 0;
};
BandDrawing DrawingByBand(const std::vector<std::string>& log) {
  BandDrawing d;
  bool graphicsBand = false;
  for (const std::string& l : log) {
    if (l.rfind("BANDINFO", 0) == 0) graphicsBand = l.find("graphics") != std::string::npos;
    bool text = l.rfind("TEXT", 0) == 0 || l.rfind("GLYPHS", 0) == 0;
    bool fill = l.rfind("FILL", 0) == 0 || l.rfind("IMAGE", 0) == 0;
    (graphicsBand ? d.textInGraphicsBands : d.textInTextBands) += text;
    (graphicsBand ? d.fillsInGraphicsBands : d.fillsInTextBands) += fill;
  }
  return d;
}

TEST_F(Printing, EachBandTakesTheTextOrTheGraphicsTheDriverAsksFor) {
  Printer(kRecordingDriver, "LPT1:", "Orientation=2");
  ASSERT_TRUE(Start(Sample("full.vlm")));
  Pump();
  LoadWholeBody();
  AtPrintJobEnd(&KeepLog);
  static std::vector<BANDINFOSTRUCT> asked;
  asked.clear();
  // The first strip is the page's text band, the others its graphics.
  PrintSetRecordingBandHook([](int band, const BANDINFOSTRUCT& in, BANDINFOSTRUCT& out) {
    asked.push_back(in);
    out.fText = band == 0;
    out.fGraphics = band != 0;
    return true;
  });
  PrintSettings.options = kPrintAllPages;
  EXPECT_EQ(Command(kCmdPrintDocument), 1);
  PrintSetRecordingBandHook(nullptr);
  BandDrawing both = DrawingByBand(recorded);
  EXPECT_GT(both.textInTextBands, 0);
  EXPECT_GT(both.fillsInGraphicsBands, 0) << "the sample's frames and rules";
  // The page told the driver it has graphics, within the page.
  ASSERT_FALSE(asked.empty());
  EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const BANDINFOSTRUCT& b) {
    return b.fGraphics && b.rcGraphics.right > b.rcGraphics.left && b.rcGraphics.bottom > b.rcGraphics.top;
  }));
  // Text only: no graphics in any band, the same text.
  PrintSetRecordingBandHook([](int band, const BANDINFOSTRUCT&, BANDINFOSTRUCT& out) {
    out.fText = band == 0;
    out.fGraphics = band != 0;
    return true;
  });
  PrintSettings.options = kPrintAllPages | kPrintTextOnly;
  EXPECT_EQ(Command(kCmdPrintDocument), 1);
  PrintSetRecordingBandHook(nullptr);
  BandDrawing textOnly = DrawingByBand(recorded);
  EXPECT_EQ(textOnly.fillsInGraphicsBands, 0);
  // The text bands drew the same both times: no frame went into them.
  EXPECT_EQ(textOnly.textInTextBands, both.textInTextBands);
  EXPECT_EQ(textOnly.fillsInTextBands, both.fillsInTextBands);
  EXPECT_EQ(textOnly.textInGraphicsBands, both.textInGraphicsBands);
  PrintSettings.options = kPrintAllPages;
}

// Two copies of page 1 on one sheet: the second half an inch right and
// an inch down; the sheet ends once, the settings stay as they were.
TEST_F(Printing, PrintAtOffsetPutsTheFirstPageAtThePointAndKeepsTheSheet) {
  if (!ProgramInstalled("pdftotext") || !ProgramInstalled("pdfinfo")) GTEST_SKIP() << "poppler-utils missing";
  Printer(kPdfDriver, "C:\\OUT\\OFFSET.PDF");
  ASSERT_TRUE(Start(Sample("old3.vlm")));
  Pump();
  PrintSettings.options = 0;
  PrintSettings.firstPage = 1;
  PrintSettings.lastPage = 2;
  ASSERT_EQ(BeginPrintJob(0), 1);
  PrintAtOffset(POINT{0, 0});
  PrintAtOffset(POINT{720, -1440});
  EXPECT_TRUE(EndSheet());
  EndPrintJob(0, 0);
  EXPECT_EQ(PrintSettings.options, 0);
  EXPECT_EQ(PrintSettings.lastPage, 2);
  int status = 0;
  std::string info = RunProgram({"pdfinfo", Host("OUT/OFFSET.PDF")}, status);
  EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
  // Words with their boxes: each of the first words of the page again at
  // 36, 72 points from where it stands.
  std::string html = RunProgram({"pdftotext", "-bbox", Host("OUT/OFFSET.PDF"), "-"}, status);
  struct Word {
    double x, y;
    std::string text;
  };
  std::vector<Word> words;
  for (std::size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
    Word w{};
    std::size_t gt = html.find('>', at), end = html.find("</word>", at);
    if (std::sscanf(html.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\"", &w.x, &w.y) != 2) continue;
    w.text = html.substr(gt + 1, end - gt - 1);
    words.push_back(w);
  }
  ASSERT_GT(words.size(), 20u);
  for (std::size_t k = 0; k < 10; ++k) {
    const Word& a = words[k];
    bool moved = std::any_of(words.begin(), words.end(), [&](const Word& b) {
      return b.text == a.text && std::fabs(b.x - a.x - 36) < 0.5 && std::fabs(b.y - a.y - 72) < 0.5;
    });
    EXPECT_TRUE(moved) << a.text << " at " << a.x << "," << a.y;
  }
}

// A merge run calls the page loop twice a record: only the second call
// prints; its first job can start without the cancel dialog.
TEST_F(Printing, AMergeRunPrintsOnTheSecondPageLoopOfEachRecord) {
  Printer(kRecordingDriver, "LPT1:");
  ASSERT_TRUE(Start(Sample("old3.vlm")));
  Pump();
  LoadWholeBody();
  static int dialogs;
  dialogs = 0;
  openCancel = PrintJobHost.openCancelDialog;
  PrintJobHost.openCancelDialog = [] {
    ++dialogs;
    return openCancel();
  };
  PrintSettings.options = 0;
  PrintSettings.firstPage = PrintSettings.lastPage = 1;
  MergePrint.running = true;
  MergePrint.noCancelDialog = true;
  ASSERT_EQ(BeginPrintJob(0), 1);
  EXPECT_EQ(dialogs, 0);
  EXPECT_FALSE(MergePrint.noCancelDialog) << "the request is for one job";
  for (int record = 0; record < 3; ++record) {
    PrintSelectedPages();
    EXPECT_EQ(PrintJob.pagesPrinted, record) << "the first call of a record prints nothing";
    PrintSelectedPages();
    EXPECT_EQ(PrintJob.pagesPrinted, record + 1);
  }
  EndPrintJob(0, 0);
  MergePrint = MergePrintRecord{};
  ASSERT_EQ(BeginPrintJob(0), 1);
  EXPECT_EQ(dialogs, 1);
  PrintSelectedPages();
  EXPECT_EQ(PrintJob.pagesPrinted, 1);
  EndPrintJob(0, 0);
}

// Without a screen the wrong-paper dialog has no one to answer: it takes
// Cancel, says why on the standard error, and the switch ends with 1.
TEST_F(Printing, ThePrintSwitchWithoutAScreenCancelsOnTheWrongPaper) {
  // The landscape sample on the printer's portrait paper.
  Printer(kPdfDriver, "C:\\OUT\\WRONG.PDF");
  EXPECT_EQ(PrintSwitch(Sample("full.vlm")), 1);
  EXPECT_FALSE(fs::exists(Host("OUT/WRONG.PDF")));
  Finish();
  int status = 0;
  std::string program = std::string(VLM_PROGRAM_DIR) + "/velmora";
  std::string out = RunProgram({"sh", "-c",
                                "VELMORA_DISPLAY=headless VELMORA_ROOT='" + (dir / "root").string() + "' timeout 120 '" +
                                    program + "' /p '" + Host("DOCS/full.vlm") + "' 2>&1; echo status $?"},
                               status);
  EXPECT_NE(out.find("does not match the current printer settings"), std::string::npos) << out;
  EXPECT_NE(out.find("status 1"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(Host("OUT/WRONG.PDF")));
}

// Continue, clicked on the wrong-paper box, prints the document on the
// printer's paper as it is: every word of it.
TEST_F(Printing, ContinueOnTheWrongPaperPrintsOnThePrintersPaper) {
  if (!ProgramInstalled("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  // The landscape sample on the default printer's portrait paper (the
  // document's own printer is not there).
  Printer(kPdfDriver, "C:\\OUT\\CONT.PDF");
  ASSERT_TRUE(Start(Sample("full.vlm")));
  Pump();
  lstrcpyn(Document.PrinterName, "Gone Printer", sizeof Document.PrinterName);
  std::vector<std::string> words = DocumentWords();
  int asked = 0;
  dialogSteps.push_back([&](HWND dialog) { SendMessage(dialog, WM_COMMAND, IDOK, 0); });  // Print
  dialogSteps.push_back([&](HWND dialog) {  // the wrong paper: Continue, clicked
    ++asked;
    RECT r;
    GetWindowRect(GetDlgItem(dialog, 1), &r);
    InputMouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    InputMouseButton(0, TRUE);
    InputMouseButton(0, FALSE);
  });
  EXPECT_EQ(Command(kCmdPrint), 1);
  EXPECT_EQ(asked, 1);
  ExpectPrintedInOrder(words, "OUT/CONT.PDF");
}

// A session end asked for while the job's first box is up (its printer
// is missing, no formatting device is open) waits for the job: the
// document stays, and every page of it is printed.
TEST_F(Printing, ASessionEndWhileTheJobsFirstBoxIsUpWaitsForTheJob) {
  if (!ProgramInstalled("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  Printer(kPdfDriver, "C:\\OUT\\END.PDF");
  ASSERT_TRUE(Start(Sample("old3.vlm")));
  Pump();
  lstrcpyn(Document.PrinterName, "Gone Printer", sizeof Document.PrinterName);
  std::vector<std::string> words = DocumentWords();
  // The box's own loop takes the request as the next message is fetched.
  ShowMessageBox = [](HWND, LPCSTR text, LPCSTR, WORD) {
    boxes.push_back(text);
    RequestSessionEnd();
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    return int(IDOK);
  };
  EXPECT_EQ(Command(kCmdPrintDocument), 1);
  ShowMessageBox = KeepBox;
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.front().find("is not installed"), std::string::npos) << boxes.front();
  EXPECT_FALSE(Frame.WindowsEnding);
  EXPECT_STREQ(DocumentFile.DocumentName, "C:\\DOCS\\old3.VLM");
  ExpectPrintedInOrder(words, "OUT/END.PDF");
}

// A document naming a printer this machine does not have prints on the
// default one and says so, under the print switch as well.
TEST_F(Printing, APrinterNotInstalledIsToldAndTheDefaultOnePrints) {
  if (!ProgramInstalled("pdfinfo")) GTEST_SKIP() << "poppler-utils missing";
  Printer(kPdfDriver, "C:\\OUT\\DEFAULT.PDF");
  ASSERT_TRUE(Start(Sample("old3.vlm")));
  Pump();
  lstrcpyn(Document.PrinterName, "Gone Printer", sizeof Document.PrinterName);
  boxes.clear();
  EXPECT_EQ(Command(kCmdPrintDocument), 1);
  EXPECT_TRUE(Shown("The printer driver 'Gone Printer' is not installed on this machine.")) << (boxes.empty() ? "" : boxes.back());
  EXPECT_TRUE(fs::exists(Host("OUT/DEFAULT.PDF")));
  Finish();
  // The print switch on a machine whose only printer is another one.
  boxes.clear();
  fs::remove(Host("OUT/DEFAULT.PDF"));
  std::ofstream(Host("WINDOWS/WIN.INI")) << "[windows]\ndevice=Other,VLMPDF,C:\\OUT\\DEFAULT.PDF\n[devices]\n"
                                            "Other=VLMPDF,C:\\OUT\\DEFAULT.PDF\n";
  EXPECT_EQ(PrintSwitch(Sample("old3.vlm")), 0);
  // The job says it (the document's opening does not).
  EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(),
                          [](const std::string& b) {
                            return b.find("The printer driver 'Printer One' is not installed") != std::string::npos;
                          }),
            1);
  EXPECT_TRUE(fs::exists(Host("OUT/DEFAULT.PDF")));
}

// A picture edited in place is closed while the job prints and opened
// again after it on the same page; Printer Setup does the same around its
// reformat and drops the snapshots made for the old printer.
TEST_F(Printing, APictureEditedInPlaceIsLeftForTheJobAndEnteredAgain) {
  Printer(kRecordingDriver, "LPT1:", "Orientation=2");
  std::ofstream(Host("WINDOWS/WIN.INI"), std::ios::app) << "[VLMVISD]\nmeta=VLMWMF.DLL,.WMF,CF_METAFILEPICT\n";
  std::string doc = Sample("full.vlm");
  Sample("full.sty");
  fs::copy_file(std::string(VLM_SOURCE_DIR) + "/platform/gdi/tests/fixtures/shapes.wmf", Host("DOCS/full.G01"),
                fs::copy_options::overwrite_existing);
  ASSERT_TRUE(Start(doc));
  Pump();
  HLOCAL picture = 0;
  for (HLOCAL h = Document.PageFrames; h; h = Rec<FrameRecord>(h)->next)
    if (Rec<FrameRecord>(h)->flags & kFramePicture) picture = h;
  ASSERT_NE(picture, 0);
  ShowCaretPage(Rec<FrameRecord>(picture)->page);
  Pump();
  SelectFrame(picture);
  SetDisplayMode(kViewModePictureEdit);
  ASSERT_TRUE(::Shown.ViewMode & kViewModePictureEdit);
  static bool editedWhilePrinting;
  editedWhilePrinting = true;
  AtPrintJobEnd([] {
    editedWhilePrinting = (::Shown.ViewMode & kViewModePictureEdit) != 0;
  });
  EXPECT_EQ(Command(kCmdPrintDocument), 1);
  EXPECT_FALSE(editedWhilePrinting);
  EXPECT_TRUE(::Shown.ViewMode & kViewModePictureEdit);
  EXPECT_TRUE(Rec<FrameRecord>(picture)->pictureState & kPictureOpen);
  // Printer Setup: the snapshot goes, the editing comes back.
  Rec<FrameRecord>(picture)->snapshot = CreateBitmap(4, 4, 1, 1, nullptr);
  PushArgString("Printer One");
  EXPECT_EQ(RunCommandHandler(Startup.Instance, Frame.Window, kCmdPrinterSetup, 0, 1), 1);
  Pump();
  EXPECT_EQ(Rec<FrameRecord>(picture)->snapshot, 0);
  EXPECT_TRUE(::Shown.ViewMode & kViewModePictureEdit);
}

}  // namespace
