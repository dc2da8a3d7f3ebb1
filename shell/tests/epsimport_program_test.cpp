// An EPS picture with a TIFF preview in the program on the headless
// screen: Import Graphics puts it into the selected empty frame, where
// its preview shows; the document saved and opened again shows it still;
// printed to the PostScript printer, the file holds the EPS file's own
// PostScript and Ghostscript renders the page with the picture on it.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "../../view/tests/eps_files.h"
#include "docfile/pictures.h"
#include "engine/documenttext.h"
#include "engine/framelists.h"
#include "frames_fixture.h"
#include "platform/controls.h"
#include "platform/print.h"
#include "printer_fixture.h"
#include "shell/filedlg.h"
#include "shell/importdlg.h"
#include "view/commandids.h"
#include "view/epsprint.h"
#include "view/printjob.h"

namespace {

namespace fs = std::filesystem;
using namespace epsfiles;

class EpsProgram : public ProgramFrames {
 protected:
  void TearDown() override {
    ResetPrintJob();
    MarkDocumentSaved();
    ProgramFrames::TearDown();
  }
  std::string Host(const std::string& rel) const { return (dir / "root" / rel).string(); }
  // Import Graphics' dialog answered as a person would: the type, the
  // file's name, OK.
  LONG ImportGraphics(const std::string& type, const std::string& file, bool store = false) {
    dialogSteps.push_back([=](HWND d) {
      if (store != bool(IsDlgButtonChecked(d, kIdStoreGraphic))) SendMessage(d, WM_COMMAND, kIdStoreGraphic, 0);
      HWND list = GetDlgItem(d, kIdFilterTypes);
      LRESULT at = SendMessage(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(type.c_str()));
      SendMessage(list, LB_SETCURSEL, WPARAM(at), 0);
      SendMessage(d, WM_COMMAND, kIdFilterTypes, MAKELPARAM(WORD(0), LBN_SELCHANGE));
      SetDlgItemText(d, kIdImportName, file.c_str());
      SendMessage(d, WM_COMMAND, IDOK, 0);
    });
    LONG r = Command(kCmdImportGraphics);
    dialogSteps.clear();
    return r;
  }
  // The program with PHOTO.EPS in C:\DOCS, the EPS and TIFF filters and
  // the PostScript printer writing C:\OUT\EPS.PS.
  void StartWithEps() {
    UseProgramDirectoryOfItsOwn();
    fs::create_directories(Host("DOCS"));
    fs::create_directories(Host("OUT"));
    // 144 x 72 points of green PostScript; a preview of red and blue.
    ps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 144 72\n%%EndComments\n"
         "0 0.6 0 setrgbcolor 0 0 144 72 rectfill\n%%EOF\n";
    std::vector<unsigned char> eps = BinaryEps(ps, {}, Tiff(96, 48, [](int x, int y) { return RedBlue(x, y, 96); }));
    std::ofstream(Host("DOCS/PHOTO.EPS"), std::ios::binary)
        .write(reinterpret_cast<const char*>(eps.data()), std::streamsize(eps.size()));
    // The PostScript printer of the tests, printing into a file.
    std::ofstream(Host("WINDOWS/WIN.INI"))
        << "[windows]\ndevice=PostScript Printer," << kPostScriptDriver
        << ",C:\\OUT\\EPS.PS\n[devices]\nPostScript Printer=" << kPostScriptDriver << ",C:\\OUT\\EPS.PS\n";
    StartWithText(
        "[Velmora]\ndocpath=C:\\DOCS\n"
        "vlmfilter01=EPS Picture,E,.EPS,vl_eps.flt\n"
        "vlmfilter02=TIFF Picture,B,.TIF,vl_tiff.flt\n"
        "[VLMVISD]\nbitmap=VLMPAINT.DLL,.HVP,CF_BITMAP\nmetafile=VLMWMF.DLL,.WMF,CF_METAFILEPICT\n");
  }
  std::string ps;
  static HLOCAL EpsFrame() {
    for (HLOCAL h = Document.PageFrames; h; h = Rec<FrameRecord>(h)->next)
      if (Rec<FrameRecord>(h)->flags & kFrameEps) return h;
    return 0;
  }
  // Red and blue pixels of the layout view inside the frame.
  std::pair<int, int> RedAndBlue(HLOCAL frame) {
    auto [l, t, r, b] = Rect(frame);
    int red = 0, blue = 0;
    for (int y = t; y < b; y += 60)
      for (int x = l; x < r; x += 60) {
        COLORREF c = PixelAt(x, y);
        red += c == RGB(255, 0, 0);
        blue += c == RGB(0, 0, 255);
      }
    return {red, blue};
  }
};

TEST_F(EpsProgram, AnEpsWithATiffPreviewIsShownKeptAndPrintedAsItsPostScript) {
  StartWithEps();
  ASSERT_EQ(Command(kCmdStandardView), 1);
  HLOCAL frame = AddFrameAt(2880, 2880, 7200, 5760);
  ASSERT_NE(frame, 0);
  boxes.clear();
  EXPECT_EQ(ImportGraphics("EPS Picture", "PHOTO.EPS"), 1) << (boxes.empty() ? "" : boxes[0]);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  ASSERT_EQ(EpsFrame(), frame);
  Pump();
  auto [red, blue] = RedAndBlue(frame);
  EXPECT_GT(red, 0);
  EXPECT_GT(blue, 0);

  // Saved and opened again: the description is made again from the file
  // when the frame is painted, and the preview shows as before.
  SaveAndOpenAgainAs("C:\\DOCS\\EPS.VLM");
  ASSERT_EQ(Command(kCmdStandardView), 1);
  frame = EpsFrame();
  ASSERT_NE(frame, 0);
  InvalidateRect(view, nullptr, TRUE);
  UpdateWindow(view);
  Pump();
  ASSERT_NE(Rec<FrameRecord>(frame)->text, kNoRecord);
  auto [red2, blue2] = RedAndBlue(frame);
  EXPECT_GT(red2, 0);
  EXPECT_GT(blue2, 0);
  EXPECT_TRUE(boxes.empty()) << boxes.front();

  PrintSettings.options = kPrintAllPages;
  ASSERT_EQ(Command(kCmdPrintDocument), 1) << (boxes.empty() ? "" : boxes.back());
  std::string printed = testsupport::ReadHostFile(Host("OUT/EPS.PS"));
  EXPECT_NE(printed.find(ps), std::string::npos);
  if (!ProgramInstalled("gs")) GTEST_SKIP() << "ghostscript missing";
  int status = 0;
  std::string page = RunProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=ppmraw", "-r72",
                                 "-dFirstPage=1", "-dLastPage=1", "-sOutputFile=-", Host("OUT/EPS.PS")},
                                status);
  // "P6", width, height, maximum, each after blanks or comment lines.
  std::vector<int> fields;
  std::size_t at = 0;
  while (fields.size() < 4 && at < page.size()) {
    if (page[at] == '#') {
      at = page.find('\n', at);
      if (at == std::string::npos) break;
    } else if (!std::isspace(static_cast<unsigned char>(page[at]))) {
      std::size_t end = at;
      while (end < page.size() && !std::isspace(static_cast<unsigned char>(page[end]))) ++end;
      fields.push_back(fields.empty() ? 0 : std::atoi(page.substr(at, end - at).c_str()));
      at = end;
      continue;
    }
    ++at;
  }
  ASSERT_EQ(fields.size(), 4u) << page.substr(0, 100);
  int width = fields[1], height = fields[2];
  const unsigned char* pixels = reinterpret_cast<const unsigned char*>(page.data()) + at + 1;
  ASSERT_GE(page.size(), at + 1 + std::size_t(width) * height * 3);
  // The frame's area (2 to 5 inches across, 2 to 4 down) holds the green
  // picture; none is outside it.
  auto green = [&](int x, int y) {
    const unsigned char* p = pixels + (std::size_t(y) * width + x) * 3;
    return p[0] < 60 && p[1] > 120 && p[2] < 60;
  };
  int inside = 0, outside = 0;
  for (int y = 0; y < height; y += 4)
    for (int x = 0; x < width; x += 4) {
      bool in = x >= 144 && x < 360 && y >= 144 && y < 288;
      (in ? inside : outside) += green(x, y);
    }
  EXPECT_GT(inside, 100);
  EXPECT_EQ(outside, 0);
}

TEST_F(EpsProgram, AStoredCopyPrintsFromTheDocumentsSideFileOnceSaved) {
  StartWithEps();
  ASSERT_EQ(Command(kCmdStandardView), 1);
  ASSERT_NE(AddFrameAt(2880, 2880, 7200, 5760), 0);
  ASSERT_EQ(ImportGraphics("EPS Picture", "PHOTO.EPS", true), 1);
  HLOCAL frame = EpsFrame();
  ASSERT_NE(frame, 0);
  EXPECT_FALSE(Rec<FrameRecord>(frame)->flags & kFrameUserFile);
  // The save moves the copy into a side file; its temporary file goes.
  SaveAs("C:\\DOCS\\STORED.VLM");
  char source[kFrameStringBytes];
  GetFrameString(*Rec<FrameRecord>(frame), kSourceFile, source, sizeof source);
  EXPECT_TRUE(IsSideFileOf(source, "C:\\DOCS\\STORED.VLM")) << source;
  PrintSettings.options = kPrintAllPages;
  ASSERT_EQ(Command(kCmdPrintDocument), 1) << (boxes.empty() ? "" : boxes.back());
  EXPECT_NE(testsupport::ReadHostFile(Host("OUT/EPS.PS")).find(ps), std::string::npos);
}

TEST_F(EpsProgram, AnEpsWhoseHeaderLiesIsRefusedWithItsMessageAndTheFrameStaysEmpty) {
  StartWithEps();
  // The header names a TIFF preview running past the file's end.
  std::vector<unsigned char> lying =
      BinaryEps(ps, {}, Tiff(8, 8, [](int, int) { return 0u; }), nullptr, [](EpsLayout& l) { l.tiff.length += 4096; });
  std::ofstream(Host("DOCS/LYING.EPS"), std::ios::binary)
      .write(reinterpret_cast<const char*>(lying.data()), std::streamsize(lying.size()));
  ASSERT_EQ(Command(kCmdStandardView), 1);
  HLOCAL frame = AddFrameAt(2880, 2880, 7200, 5760);
  ASSERT_NE(frame, 0);
  boxes.clear();
  EXPECT_NE(ImportGraphics("EPS Picture", "LYING.EPS"), 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "File is not the correct type for the import filter.");
  EXPECT_EQ(EpsFrame(), HLOCAL(0));
  EXPECT_TRUE(Rec<FrameRecord>(frame)->flags & kFrameText);
  // The frame takes a sound file afterwards.
  EXPECT_EQ(ImportGraphics("EPS Picture", "PHOTO.EPS"), 1);
  EXPECT_EQ(EpsFrame(), frame);
}

}  // namespace
