// Pictures through the graphics import filters in the program on the
// headless screen, registered as the installer registers them: a PNG put
// into a frame shows pixel for pixel at 100 % and undo gives the frame
// back; a new picture of the picture-type menu undoes likewise, and one
// that cannot be made leaves the text frame; a PNG picture prints into
// the PDF as its decoded pixels.
#include <regex>

#include "../../view/tests/picture_files.h"
#include "frames_fixture.h"
#include "platform/print.h"
#include "view/commandids.h"
#include "view/framepaint.h"
#include "view/modes.h"

namespace {

namespace fs = std::filesystem;

const std::string kBlocks = std::string(VLM_SOURCE_DIR) + "/shell/tests/fixtures/blocks.png";
constexpr int kW = 40, kH = 30;

COLORREF Blocks(int x, int y) { return RGB((x / 4) * 25, (y / 3) * 25, ((x + y) % 2) ? 230 : 40); }

// The WIN.INI entries the installer's script writes for pictures.
std::string InstalledPictureEntries() {
  std::ifstream in(std::string(VLM_SOURCE_DIR) + "/setup/disk/SETUP.INS");
  std::string line, types = "[VLMVISD]\n", filters = "[Velmora]\n";
  while (std::getline(in, line)) {
    if (line.rfind("[VLMVISD] ", 0) == 0) types += line.substr(10) + "\n";
    if (line.rfind("[Velmora] vlmfilter", 0) == 0) filters += line.substr(10) + "\n";
  }
  return types + filters;
}

class PictureFilters : public ProgramFrames {
 protected:
  void TearDown() override {
    unsetenv("VLMTFAIL_CAPS");
    unsetenv("VLMTFAIL_CODE");
    ProgramFrames::TearDown();
  }
  // The client pixels of the frame's picture area's w x h corner.
  std::vector<COLORREF> AreaPixels(HLOCAL frame, int w, int h) {
    HDC dc = GetViewDC();
    RECT area;
    GetFrameInteriorRect(dc, frame, &area, 2);
    POINT p{area.left, area.top};
    LPtoDP(dc, &p, 1);
    HDC screen = GetDC(view);
    SaveDC(screen);
    SetMapMode(screen, MM_TEXT);
    SetViewportOrg(screen, 0, 0);
    SetWindowOrg(screen, 0, 0);
    std::vector<COLORREF> out;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) out.push_back(GetPixel(screen, p.x + x, p.y + y));
    RestoreDC(screen, -1);
    ReleaseDC(view, screen);
    return out;
  }
  static std::vector<COLORREF> Expected() {
    std::vector<COLORREF> out;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) out.push_back(Blocks(x, y));
    return out;
  }
};

TEST_F(PictureFilters, APngInAFrameShowsAsDecodedAndUndoGivesTheTextFrameBack) {
  UseProgramDirectoryOfItsOwn();
  fs::create_directories(dir / "root" / "DOCS");
  fs::copy_file(kBlocks, dir / "root" / "DOCS" / "BLOCKS.PNG");
  StartWithText(InstalledPictureEntries());
  ASSERT_EQ(Command(kCmdStandardView), 1);
  HLOCAL frame = AddFrameAt(2880, 2880, 7200, 5760);
  ASSERT_NE(frame, 0);
  auto [l, t, r, b] = Rect(frame);
  ASSERT_TRUE(Rec<FrameRecord>(frame)->flags & kFrameSelected);
  // As Import Graphics hands the file over.
  boxes.clear();
  ASSERT_EQ(InsertPictureFile(frame, "C:\\DOCS\\BLOCKS.PNG", ".PNG", false), 1) << DefaultBox.LastMessage.text;
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  // At its own size, at 100 %.
  Rec<FrameRecord>(frame)->scaling = kScaleOriginal;
  DropPictureSnapshot(frame);
  InvalidateRect(view, nullptr, TRUE);
  Pump();
  UpdateWindow(view);
  EXPECT_EQ(AreaPixels(frame, kW, kH), Expected());
  // Undo: the empty text frame it was stands in its place.
  ASSERT_EQ(Command(kCmdUndo), 1);
  HLOCAL back = Document.PageFrames;
  while (back && Rec<FrameRecord>(back)->left != l) back = Rec<FrameRecord>(back)->next;
  ASSERT_NE(back, 0);
  EXPECT_NE(back, frame);
  EXPECT_EQ(Rec<FrameRecord>(back)->flags & (kFrameText | kFramePicture), kFrameText);
  EXPECT_EQ(Rect(back), (std::array<int, 4>{l, t, r, b}));
}

// A picture replaced by another in its frame: undo shows the old one in
// the frame's place again, and undone again the new one is back.
TEST_F(PictureFilters, APictureReplacedInItsFrameIsUndoneAndRedone) {
  UseProgramDirectoryOfItsOwn();
  fs::create_directories(dir / "root" / "DOCS");
  fs::copy_file(kBlocks, dir / "root" / "DOCS" / "BLOCKS.PNG");
  auto red = [](int, int) { return RGB(200, 30, 30); };
  std::vector<BYTE> bmp = picfiles::EncodeBmp(kW, kH, red);
  std::ofstream(dir / "root" / "DOCS" / "RED.BMP", std::ios::binary)
      .write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
  StartWithText(InstalledPictureEntries());
  ASSERT_EQ(Command(kCmdStandardView), 1);
  HLOCAL frame = AddFrameAt(2880, 2880, 7200, 5760);
  ASSERT_NE(frame, 0);
  const int left = Rect(frame)[0];
  auto shown = [&](HLOCAL f) {
    Rec<FrameRecord>(f)->scaling = kScaleOriginal;
    DropPictureSnapshot(f);
    InvalidateRect(view, nullptr, TRUE);
    Pump();
    UpdateWindow(view);
    return AreaPixels(f, kW, kH);
  };
  auto inPlace = [&] {
    HLOCAL f = Document.PageFrames;
    while (f && Rec<FrameRecord>(f)->left != left) f = Rec<FrameRecord>(f)->next;
    return f;
  };
  ASSERT_EQ(InsertPictureFile(frame, "C:\\DOCS\\BLOCKS.PNG", ".PNG", false), 1) << DefaultBox.LastMessage.text;
  ASSERT_EQ(shown(frame), Expected());
  boxes.clear();
  ASSERT_EQ(InsertPictureFile(frame, "C:\\DOCS\\RED.BMP", ".BMP", false), 1) << DefaultBox.LastMessage.text;
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  const std::vector<COLORREF> allRed(std::size_t(kW * kH), red(0, 0));
  EXPECT_EQ(shown(frame), allRed);
  ASSERT_EQ(Command(kCmdUndo), 1);
  HLOCAL back = inPlace();
  ASSERT_NE(back, 0);
  EXPECT_NE(back, frame);
  EXPECT_TRUE(Rec<FrameRecord>(back)->flags & kFramePicture);
  EXPECT_EQ(shown(back), Expected()) << "the old picture again";
  ASSERT_EQ(Command(kCmdUndo), 1);
  HLOCAL again = inPlace();
  ASSERT_NE(again, 0);
  EXPECT_EQ(shown(again), allRed) << "redone";
}

TEST_F(PictureFilters, ANewPictureOfTheMenuUndoesAndOneThatCannotBeMadeLeavesTheTextFrame) {
  // A library that makes new pictures and edits them in place.
  setenv("VLMTFAIL_CAPS", "24", 1);
  setenv("VLMTFAIL_CODE", "0", 1);
  UseProgramDirectoryOfItsOwn();
  StartWithText("[VLMVISD]\nfail=VLMTFAIL.DLL,.BAD\n[Velmora]\nraz1=&Sketch,VLMTFAIL.DLL\n");
  HLOCAL frame = AddFrameAt(2880, 2880, 7200, 5760);
  ASSERT_NE(frame, 0);
  auto [l, t, r, b] = Rect(frame);
  ASSERT_TRUE(Rec<FrameRecord>(frame)->flags & kFrameSelected);
  ASSERT_TRUE(CommandEnabled(kCmdPictureType1));
  EXPECT_EQ(Command(kCmdPictureType1), 1);
  EXPECT_TRUE(Rec<FrameRecord>(frame)->flags & kFramePicture);
  EXPECT_TRUE(::Shown.ViewMode & kViewModePictureEdit);
  SetDisplayMode(kViewModeLayout);
  Pump();
  ASSERT_EQ(Command(kCmdUndo), 1);
  HLOCAL back = Document.PageFrames;
  while (back && Rec<FrameRecord>(back)->left != l) back = Rec<FrameRecord>(back)->next;
  ASSERT_NE(back, 0);
  EXPECT_EQ(Rec<FrameRecord>(back)->flags & (kFrameText | kFramePicture), kFrameText);
  // Its activation fails: the frame stays the empty text frame, result 0.
  setenv("VLMTFAIL_CODE", "2", 1);
  auto [l2, t2, r2, b2] = Rect(back);
  if (!(Rec<FrameRecord>(back)->flags & kFrameSelected)) ShiftClick(l2, (t2 + b2) / 2);
  ASSERT_TRUE(Rec<FrameRecord>(back)->flags & kFrameSelected);
  ASSERT_TRUE(CommandEnabled(kCmdPictureType1));
  EXPECT_EQ(Command(kCmdPictureType1), 0);
  EXPECT_EQ(Rec<FrameRecord>(back)->flags & (kFrameText | kFramePicture), kFrameText);
  EXPECT_EQ(Rec<FrameRecord>(back)->pictureData, 0);
  EXPECT_FALSE(::Shown.ViewMode & kViewModePictureEdit);
}

TEST_F(PictureFilters, APngPicturePrintsIntoThePdfAsItsDecodedPixels) {
  UseProgramDirectoryOfItsOwn();
  std::string doc = Sample("full.vlm");
  Sample("full.sty");
  fs::path vlmPath = dir / "root" / "DOCS" / "full.vlm";
  std::string vlm = testsupport::ReadHostFile(vlmPath.string());
  std::size_t type = vlm.find("\t\t.wmf\r\n");
  ASSERT_NE(type, std::string::npos);
  vlm.replace(type, 8, "\t\t.PNG\r\n");
  std::ofstream(vlmPath, std::ios::binary) << vlm;
  fs::copy_file(kBlocks, dir / "root" / "DOCS" / "full.G01");
  fs::create_directories(dir / "root" / "OUT");
  std::ofstream(dir / "root" / "WINDOWS" / "WIN.INI")
      << "[windows]\ndevice=Printer One," << kPdfDriver << ",C:\\OUT\\PICTURE.PDF\n[devices]\nPrinter One="
      << kPdfDriver << ",C:\\OUT\\PICTURE.PDF\n[Printer One,C:\\OUT\\PICTURE.PDF]\nOrientation=2\n"
      << InstalledPictureEntries();
  ASSERT_TRUE(Start("/p " + doc));
  for (int i = 0; i < 200 && !Pump(); ++i) {
  }
  EndProgram();
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  std::string pdf = testsupport::ReadHostFile((dir / "root" / "OUT" / "PICTURE.PDF").string());
  // The decoded picture's own pixels (what of them the frame shows), not
  // a snapshot of it at the printer's resolution.
  std::smatch size;
  ASSERT_TRUE(std::regex_search(pdf, size, std::regex("/Subtype /Image /ColorSpace /DeviceRGB /Width ([0-9]+) /Height ([0-9]+)")));
  EXPECT_LE(std::stoi(size[1]), kW);
  EXPECT_GE(std::stoi(size[1]), kW * 3 / 4);
  EXPECT_LE(std::stoi(size[2]), kH);
  EXPECT_GE(std::stoi(size[2]), kH * 3 / 4);
}

}  // namespace
