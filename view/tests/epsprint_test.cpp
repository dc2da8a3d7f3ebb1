// EPS pictures on the PostScript printer: the picture placed on the
// frame's picture rectangle and clipped to the frame (the page rendered by
// Ghostscript), the prologue's numbers, a section longer than the file,
// and an empty bounding box refused with a message.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/formatdev.h"
#include "engine_fixture.h"
#include "platform/dospath.h"
#include "platform/print.h"
#include "printer_fixture.h"
#include "record_states.h"
#include "view/epsprint.h"
#include "view/printjob.h"

namespace {

// Paints its whole box black, so any white inside the expected rectangle is a placing or clipping
// error. It ends with a showpage of its own, which the prologue has to disarm or the page would be
// put out early.
constexpr char kEps[] =
    "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n%%DocumentFonts: Times-Roman Helvetica-Italic\n"
    "%%+ Courier\n%%EndComments\n0 setgray 0 0 100 100 rectfill\nshowpage\n";

// A test changes eps, frame or rect, calls PrintPage, and then asks Black about the page. Black
// renders OUT.PS at its first call and keeps the result, so the print to be looked at must be the
// last one before it.
class EpsPrinting : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before it is used.
    std::ofstream((dir / "PIC.EPS").string(), std::ios::binary) << kEps;
    ASSERT_EQ(HostToDos((dir / "PIC.EPS").string(), epsName), DOS_OK);
    ASSERT_EQ(HostToDos((dir / "OUT.PS").string(), outName), DOS_OK);
    eps = EpsPictureRecord{0, 0, 100, 100, 0, std::uint32_t(std::strlen(kEps)), {}, 1};
    // The record was zeroed just above, so stopping one byte short leaves the name terminated.
    std::strncpy(eps.fileName, epsName.c_str(), sizeof eps.fileName - 1);
    // A picture of one inch inside a frame of one inch, an inch in from
    // the page's corner.
    frame = FrameRecord{};
    frame.pictureLeft = 0;
    frame.pictureTop = 1440;
    frame.pictureRight = 1440;
    frame.pictureBottom = 0;
    // Twips with y negative down the page: 1440 to 2880 both ways, which is 72 to 144 in points
    // from the upper left corner.
    rect = RECT{1440, -1440, 2880, -2880};
  }
  void TearDown() override {
    ForceFormatDevice(0);
    ResetPrintJob();
    EngineTest::TearDown();
  }
  // One page with the picture sent; what was sent, and whether it was.
  bool PrintPage(std::string* ps, bool landscape = false) {
    HDC dc = CreateDC(kPostScriptDriver, "PS", outName.c_str(), nullptr);
    ForceFormatDevice(dc);
    EXPECT_GT(Escape(dc, STARTDOC, 4, "EPS", nullptr), 0);
    POINT offset{0, 0};
    Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset);
    PrintJob.printingOffset = PrintJob.deviceOffset = offset;
    // The result is kept, not asserted, so that page and document are ended and the device let go
    // even when the picture is refused.
    bool sent = SendEpsToPrinter(dc, frame, eps, rect, landscape);
    EXPECT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
    EXPECT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    // The format device is dropped before its DC is deleted, and the DC is deleted before the file
    // is read, so the output is whole.
    ForceFormatDevice(0);
    DeleteDC(dc);
    std::ifstream in((dir / "OUT.PS").string(), std::ios::binary);
    ps->assign(std::istreambuf_iterator<char>(in), {});
    return sent;
  }
  // The page rendered at 72 pixels an inch: whether the pixel is black.
  bool Black(int x, int y) {
    if (page.empty()) {
      int status = 0;
      // One byte of grey a pixel on standard output, at one pixel to the point.
      page = RunProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pgmraw", "-r72", "-sOutputFile=-",
                         (dir / "OUT.PS").string()},
                        status);
      // "P5", width, height, maximum, each after blanks or comment lines.
      std::size_t at = 0;
      for (int fields = 0; fields < 4 && at < page.size();) {
        if (page[at] == '#') {
          at = page.find('\n', at);
          if (at == std::string::npos) break;
          ++at;
          continue;
        }
        if (std::isspace(static_cast<unsigned char>(page[at]))) {
          ++at;
          continue;
        }
        while (at < page.size() && !std::isspace(static_cast<unsigned char>(page[at]))) ++at;
        ++fields;
      }
      // The loop stops on the single blank after the maximum; the pixels start right behind it.
      pixels = at < page.size() ? page.substr(at + 1) : std::string();
    }
    // 612 pixels a row is a page 8.5 inches wide at 72 to the inch; y counts down from the top. A
    // pixel outside the data counts as not black.
    std::size_t at = std::size_t(y) * 612 + std::size_t(x);
    return at < pixels.size() && static_cast<unsigned char>(pixels[at]) < 64;
  }
  std::string epsName, outName, page, pixels;
  EpsPictureRecord eps{};
  FrameRecord frame{};
  RECT rect{};
};

TEST_F(EpsPrinting, ThePictureFillsItsRectangleOnThePage) {
  std::string ps;
  ASSERT_TRUE(PrintPage(&ps));
  EXPECT_NE(ps.find("\r\nuserdict /VLMSAVE save put initgraphics userdict begin\r\n/showpage {} def\r\n0.0025 dup scale"),
            std::string::npos);
  EXPECT_NE(ps.find("0 0 moveto 0 100 lineto 100 100 lineto 100 0 lineto closepath clip newpath"), std::string::npos);
  EXPECT_NE(ps.find("end clear userdict /VLMSAVE get restore"), std::string::npos);
  EXPECT_EQ(ps.find("-90 rotate"), std::string::npos);
  // A landscape page turns the picture: n = -(paper width x 72) / LOGPIXELSY.
  std::string turned;
  // 8.5 inches x 72 = 612, hence the -612 in the text looked for below.
  ASSERT_TRUE(PrintPage(&turned, true));
  EXPECT_NE(turned.find("\r\n-90 rotate -612 0 translate\r\n/showpage {} def"), std::string::npos);
  // Prints upright once more, since OUT.PS now holds the turned page and Black would render that.
  ASSERT_TRUE(PrintPage(&ps));
  if (!ProgramInstalled("gs")) GTEST_SKIP() << "ghostscript missing";
  EXPECT_TRUE(Black(108, 108));
  // The square covers 72 to 144: 74 and 142 lie just inside two opposite corners, 68 and 148 just
  // outside the edges.
  EXPECT_TRUE(Black(74, 74));
  EXPECT_TRUE(Black(142, 142));
  EXPECT_FALSE(Black(68, 108));
  EXPECT_FALSE(Black(148, 108));
  EXPECT_FALSE(Black(108, 148));
}

// Moved 720 twips left in a frame 720 wide, the picture shows only 720 to 1440 of its width, which
// is 50 to 100 in the box's units. On the page that is 72 to 108: 50 would fall in the hidden left
// half, 112 beyond the frame.
TEST_F(EpsPrinting, APictureMovedLeftInAFrameOfHalfItsWidthShowsItsRightHalf) {
  frame.originX = -720;
  rect.right = 2160;
  std::string ps;
  ASSERT_TRUE(PrintPage(&ps));
  EXPECT_NE(ps.find("50 0 moveto 50 100 lineto 100 100 lineto 100 0 lineto"), std::string::npos);
  if (!ProgramInstalled("gs")) GTEST_SKIP() << "ghostscript missing";
  EXPECT_TRUE(Black(90, 108));
  EXPECT_FALSE(Black(50, 108));
  EXPECT_FALSE(Black(112, 108));
}

TEST_F(EpsPrinting, ASectionPastTheFilesEndSendsOnlyWhatTheFileHolds) {
  eps.sectionLength += 5000;
  std::string ps;
  ASSERT_TRUE(PrintPage(&ps));
  if (!ProgramInstalled("gs")) GTEST_SKIP() << "ghostscript missing";
  int status = 0;
  // Nothing is drawn; the file is only run through the interpreter, with both output streams
  // joined so that an error message is caught wherever it is written.
  std::string out = RunProgram(
      {"sh", "-c", "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage '" + (dir / "OUT.PS").string() + "' 2>&1"}, status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  EXPECT_EQ(out.find("Error"), std::string::npos) << out;
  EXPECT_TRUE(Black(108, 108));
}

TEST_F(EpsPrinting, AnEmptyBoundingBoxIsRefusedWithAMessageAndSendsNothing) {
  // No area, no width, and a box turned round: -32768 - 32767 is -65535, which in 16 bits would
  // wrap to a width of 1 and pass for a real box.
  for (EpsPictureRecord box : {EpsPictureRecord{0, 0, 0, 0, 0, 0, {}, 1}, EpsPictureRecord{10, 10, 10, 90, 0, 0, {}, 1},
                               EpsPictureRecord{32767, 0, -32768, 100, 0, 0, {}, 1}}) {
    box.sectionLength = eps.sectionLength;
    // File and length are the good ones, so the box is the only reason to refuse.
    std::memcpy(box.fileName, eps.fileName, sizeof box.fileName);
    eps = box;
    // Called for its effect: the count starts afresh, and the call after printing gives this box's
    // messages alone.
    MessagesSince();
    std::string ps;
    EXPECT_FALSE(PrintPage(&ps));
    EXPECT_EQ(MessagesSince(), 1);
    EXPECT_NE(std::string(DefaultBox.LastMessage.text).find("has an empty bounding box"), std::string::npos) << DefaultBox.LastMessage.text;
    // The save at the start of the prologue is absent too, so the refusal comes before anything is
    // sent.
    EXPECT_EQ(ps.find("VLMSAVE"), std::string::npos);
  }
}

}  // namespace
