// Frames painted on the layout view: pictures of each library through the
// picture host and its snapshot cache compared with the library's own
// painting, borders at their positions, the selection handles and the hit
// test over them, and pictures that cannot be shown.
#include "view/framepaint.h"

#include "engine/linestyles.h"

#include "picture_frames_fixture.h"

namespace {

using namespace picframes;
namespace fs = std::filesystem;

TEST_F(FramePaintTest, PicturesOfEachLibraryPaintAsTheLibraryDrawsThemFirstAndFromTheirSnapshots) {
  struct Kind {
    const char* file;
    std::vector<BYTE> bytes;
    const char* type;
    const char* library;
  };
  const Kind kinds[] = {{"CHECKS.BMP", Checks(), ".BMP", "VLMPAINT.DLL"},
                        {"SHAPES.WMF", ReadBytes(kShapes), ".WMF", "VLMWMF.DLL"},
                        {"BOXES.DRW", DrawingData(), ".DRW", "VLMDRAW.DLL"}};
  std::vector<HLOCAL> frames;
  for (int i = 0; i < 3; ++i)
    frames.push_back(PictureFrame(short(1800 + i * 3200), 3000, short(4600 + i * 3200), 5400, kinds[i].file,
                                  kinds[i].bytes, kinds[i].type));
  ScreenImage first(kClientWidth, kClientHeight);
  Paint(first);
  EXPECT_EQ(DefaultBox.MessageCount, 0) << DefaultBox.LastMessage.text;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(kinds[i].library);
    ScreenImage direct(kClientWidth, kClientHeight);
    PaintDirect(direct, frames[i], kinds[i].library, kinds[i].bytes);
    Compared c = Compare(first, direct, frames[i]);
    EXPECT_EQ(c.differing, 0);
    EXPECT_GT(c.ink, 200) << "the picture was drawn";
    // Unselected: the library let go again, the snapshot kept in a file.
    EXPECT_EQ(Rec<FrameRecord>(frames[i])->pictureState & kPictureActive, 0);
    EXPECT_NE(Rec<FrameRecord>(frames[i])->snapshot, 0);
    EXPECT_FALSE(SnapshotName(frames[i]).empty());
  }
  for (const PictureLibrarySlot& slot : PictureHost.libraries) EXPECT_EQ(slot.module, 0);

  // Repainted from the snapshots: the libraries are not loaded again.
  ScreenImage second(kClientWidth, kClientHeight);
  Paint(second);
  for (HLOCAL f : frames) EXPECT_EQ(Compare(second, first, f).differing, 0);
  // A discarded bitmap comes back from its file.
  for (HLOCAL f : frames) ASSERT_TRUE(GdiDiscardBitmap(HBITMAP(Rec<FrameRecord>(f)->snapshot)));
  ScreenImage third(kClientWidth, kClientHeight);
  Paint(third);
  for (HLOCAL f : frames) EXPECT_EQ(Compare(third, first, f).differing, 0);
  EXPECT_EQ(DefaultBox.MessageCount, 0);
}

TEST_F(FramePaintTest, FreeingAFrameTakesItsOwnFilesAndLetsGoOfItsLibrary) {
  HLOCAL frame = PictureFrame(1800, 3000, 4600, 5400, "CHECKS.BMP", Checks(), ".BMP");
  Rec<FrameRecord>(frame)->flags |= kFrameSelected;
  ScreenImage image(kClientWidth, kClientHeight);
  Paint(image);
  // A selected frame keeps its picture active and its library loaded.
  EXPECT_TRUE(Rec<FrameRecord>(frame)->pictureState & kPictureActive);
  ASSERT_NE(FindLibrarySlot("VLMPAINT.DLL"), nullptr);
  char data[kFrameStringBytes];
  GetFrameString(*Rec<FrameRecord>(frame), kTempDataFile, data, sizeof data);
  std::string snapshot = SnapshotName(frame);
  ASSERT_TRUE(IsOwnTemporaryFile(data));
  ASSERT_TRUE(IsOwnTemporaryFile(snapshot.c_str()));
  UnlinkPageFrame(frame);
  FreeFrame(frame);
  EXPECT_EQ(FindLibrarySlot("VLMPAINT.DLL"), nullptr);
  EXPECT_FALSE(IsOwnTemporaryFile(data));
  EXPECT_FALSE(IsOwnTemporaryFile(snapshot.c_str()));
  // The user's source file stays.
  EXPECT_TRUE(fs::exists(dir / "root" / "PICS" / "CHECKS.BMP"));
}

TEST_F(FramePaintTest, WhiteTransparentFrameLetsTheTextShowThroughAndAnOpaqueOneCoversIt) {
  Text({std::string(400, 'M')});
  ASSERT_GE(FormatToPage(1, false, false), 0);
  // All white: whatever shows inside is the page under the frame.
  std::vector<BYTE> white = BitmapData(32, 32, [](int, int) { return RGB(255, 255, 255); });
  HLOCAL frame = PictureFrame(1440, 1440, 6000, 2400, "WHITE.BMP", white, ".BMP");
  ScreenImage bare(kClientWidth, kClientHeight), transparent(kClientWidth, kClientHeight);
  PaintBare(bare);
  Paint(transparent);
  Compared c = Compare(transparent, bare, frame);
  EXPECT_EQ(c.differing, 0);
  EXPECT_GT(c.ink, 100) << "text lies under the frame";
  Rec<FrameRecord>(frame)->flags |= kFrameOpaque;
  DropPictureSnapshot(frame);
  ScreenImage opaque(kClientWidth, kClientHeight);
  Paint(opaque);
  Compared covered = Compare(bare, opaque, frame);
  EXPECT_EQ(covered.ink, 0) << "the opaque frame shows only its white picture";
}

TEST_F(FramePaintTest, PicturesThatCannotBeShownAreEmptyFramesToldOnce) {
  struct Case {
    const char* name;
    const char* file;
    const char* type;
    bool writeFile;
    WORD help;  // of the one message
    bool pictureTakenOut;
  };
  const Case cases[] = {
      {"library missing", "PIC.NON", ".NON", true, 1105, false},
      {"source missing", "GONE.BMP", ".BMP", false, 1168, false},
      {"lying bitmap", "LIES.BMP", ".BMP", true, 1169, true},
      {"activation fails", "PIC.BAD", ".BAD", true, 1166, false},
      {"no library for type", "PIC.XYZ", ".XYZ", true, 1171, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> lies = Bytes().B('H').B('V').W(60000).W(60000).W(2).B(1).B(24).Zeros(8).b;
    HLOCAL frame = PictureFrame(1800, 3000, 4600, 5400, c.file, lies, c.type);
    if (!c.writeFile) fs::remove(dir / "root" / "PICS" / c.file);
    DefaultBox.MessageCount = 0;
    ScreenImage once(kClientWidth, kClientHeight), twice(kClientWidth, kClientHeight), bare(kClientWidth, kClientHeight);
    Paint(once);
    Paint(twice);
    EXPECT_EQ(DefaultBox.MessageCount, 1);
    EXPECT_EQ(DefaultBox.LastMessage.helpContext, c.help) << DefaultBox.LastMessage.text;
    PaintBare(bare);
    EXPECT_EQ(Compare(twice, bare, frame).differing, 0) << "an empty frame";
    // The document keeps the frame; an incompatible picture is taken out.
    ASSERT_EQ(Document.PageFrames, frame);
    const FrameRecord& f = *Rec<FrameRecord>(frame);
    EXPECT_EQ(bool(f.flags & kFramePicture), !c.pictureTakenOut);
    EXPECT_EQ(bool(f.flags & kFrameText), c.pictureTakenOut);
    for (const PictureLibrarySlot& slot : PictureHost.libraries) EXPECT_EQ(slot.module, 0);
    UnlinkPageFrame(frame);
    FreeFrame(frame);
  }
}

TEST_F(FramePaintTest, FailingActivationIsReportedByItsCodeAndTheLibraryLetGo) {
  std::string log = (dir / "fail.log").string();
  setenv("VLMTFAIL_LOG", log.c_str(), 1);
  struct Case {
    int code;
    WORD help;
  };
  for (Case c : {Case{3, 1005}, Case{4, 1002}, Case{7, 1168}, Case{14, 1065}, Case{15, 1045}, Case{99, 1105}}) {
    SCOPED_TRACE(c.code);
    setenv("VLMTFAIL_CODE", std::to_string(c.code).c_str(), 1);
    fs::remove(log);
    HLOCAL frame = PictureFrame(1800, 3000, 4600, 5400, "PIC.BAD", {1, 2, 3}, ".BAD");
    DefaultBox.MessageCount = 0;
    ScreenImage image(kClientWidth, kClientHeight);
    Paint(image);
    EXPECT_EQ(DefaultBox.MessageCount, 1);
    EXPECT_EQ(DefaultBox.LastMessage.helpContext, c.help);
    // Loaded, initialised, activated (the empty handle first), freed with
    // its exit; never painted.
    std::ifstream in(log);
    std::string calls, line;
    while (std::getline(in, line)) calls += line + " ";
    EXPECT_EQ(calls, "init activate exit ");
    EXPECT_EQ(FindLibrarySlot("VLMTFAIL.DLL"), nullptr);
    UnlinkPageFrame(frame);
    FreeFrame(frame);
  }
}

TEST_F(FramePaintTest, BorderLinesStandAtTheirPositionInsideTheFrame) {
  for (WORD position : {WORD(1), WORD(2), WORD(3), WORD(4), WORD(5)}) {
    SCOPED_TRACE(position);
    HLOCAL frame = PlaceFrame(1, 3000, 3000, 6000, 6000, kFrameBorder);
    FrameRecord& f = *Rec<FrameRecord>(frame);
    f.borderSides = 1;
    f.borderStyle = 4;  // 80 twips
    f.borderPosition = position;
    f.lineColor = RGB(0, 0, 0);
    f.backgroundColor = RGB(255, 255, 255);
    // The frame's own description: its bottom in the height, the inner
    // top margin counted from the page's top.
    Rec<FrameRecord>(frame)->description = NewPageDescription(6000, 3000, 240, 240, 3000 + 240, 240);
    ScreenImage image(kClientWidth, kClientHeight);
    Paint(image);
    int w = LineStyleWidth(4);
    int left = GetLeftBorderOffset(position, 240, w), bottom = GetBottomBorderOffset(position, 240, w);
    // Ink from the left offset for the line's width, on the frame's
    // middle row; the bottom line likewise up from the bottom edge.
    std::vector<DWORD> px = image.Pixels();
    auto at = [&](int x, int y) {
      POINT p = PageToClient(x, y);
      return px[std::size_t(p.y) * kClientWidth + p.x] & 0xFFFFFF;
    };
    EXPECT_EQ(at(3000 + left + w / 2, 4500), 0u);
    EXPECT_EQ(at(3000 + left + w + 30, 4500), 0xFFFFFFu);
    if (left > 30) {
      EXPECT_EQ(at(3000 + left - 30, 4500), 0xFFFFFFu);
    }
    EXPECT_EQ(at(4500, 6000 - bottom + w / 2), 0u);
    EXPECT_EQ(at(4500, 6000 - bottom - 30), 0xFFFFFFu);
    // The picture area lies inside the lines and the margins.
    RECT inside;
    GetFrameInteriorRect(image.dc, frame, &inside, 2);
    EXPECT_GE(inside.left, 3000 + std::max(240, left + w) - 15);
    EXPECT_LE(inside.top, -(3000 + 240) + 15);
    UnlinkPageFrame(frame);
    FreeFrame(frame);
  }
}

// Pixels differing between two whole images, and those of the first not
// white.
struct Difference {
  int differing = 0, ink = 0;
};
Difference CompareWhole(const ScreenImage& a, const ScreenImage& b) {
  std::vector<DWORD> pa = a.Pixels(), pb = b.Pixels();
  Difference c;
  for (std::size_t i = 0; i < pa.size(); ++i) {
    c.differing += (pa[i] & 0xFFFFFF) != (pb[i] & 0xFFFFFF);
    c.ink += (pa[i] & 0xFFFFFF) != 0xFFFFFF;
  }
  return c;
}

// A framed frame on the composed page: its border is the border lines'
// box at the frame's border position, the same pixels as those lines
// drawn on the bare page directly, in every line style.
TEST_F(FramePaintTest, AFramesBorderIsTheBorderLinesBoxAtItsPosition) {
  struct Case {
    BYTE style;
    WORD sides;
    WORD position;
    COLORREF colour;
  };
  const Case cases[] = {{11, kBorderAll, 3, 0x000000}, {12, kBorderAll, 2, 0x7F7F7F},
                        {10, kBorderTop | kBorderLeft, 1, 0x0000FF}, {9, kBorderRight | kBorderBottom, 4, 0x191919},
                        {7, kBorderAll, 5, 0xBFBFBF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << int(c.style));
    HLOCAL frame = PlaceFrame(1, 3000, 3000, 6000, 6000, kFrameBorder);
    FrameRecord& f = *Rec<FrameRecord>(frame);
    f.borderSides = c.sides;
    f.borderStyle = c.style;
    f.borderPosition = c.position;
    f.lineColor = c.colour;
    f.backgroundColor = RGB(255, 255, 255);
    f.description = NewPageDescription(6000, 3000, 240, 240, 3000 + 240, 240);
    ScreenImage painted(kClientWidth, kClientHeight), direct(kClientWidth, kClientHeight);
    Paint(painted);
    PaintBare(direct);
    int w = LineStyleWidth(c.style);
    int left = 3000 + GetLeftBorderOffset(c.position, 240, w), top = 3000 - GetTopBorderOffset(c.position, 240, w);
    int right = 6000 + GetRightBorderOffset(c.position, 240, w);
    int bottom = 6000 - GetBottomBorderOffset(c.position, 240, w);
    DrawBorderBox(direct.dc, left, -top, right, -bottom, c.sides, c.style, c.colour);
    Difference whole = CompareWhole(direct, painted);
    EXPECT_EQ(whole.differing, 0);
    EXPECT_GT(whole.ink, 100);
    UnlinkPageFrame(frame);
    FreeFrame(frame);
  }
}

// A colour filled and the same colour drawn as a line look the same: the
// greys as their shades in both.
TEST_F(FramePaintTest, AFillAndALineOfOneColourShowTheSamePixels) {
  for (int cell = 0; cell < kLineColourCount; ++cell) {
    COLORREF colour = LineColour(cell);
    SCOPED_TRACE(testing::Message() << std::hex << colour);
    ScreenImage filled(kClientWidth, kClientHeight), lined(kClientWidth, kClientHeight);
    for (ScreenImage* image : {&filled, &lined}) {
      PatBlt(image->dc, 0, 0, kClientWidth, kClientHeight, WHITENESS);
      Zoom(image->dc, kZoomStandard);
    }
    // A line of the thickest style, and the rectangle it covers.
    int right = DrawVerticalBorder(lined.dc, 3000, -3000, -4500, 7, colour, false, false, true, false, false);
    RECT area{3000, -3000, right, -4500};
    FillColorOrShade(filled.dc, colour, area);
    Difference whole = CompareWhole(filled, lined);
    EXPECT_EQ(whole.differing, 0);
    if (colour != 0xFFFFFF) {
      EXPECT_GT(whole.ink, 100);
    }
  }
  // Light grey as a fill is the dark grey shade, as it is as a line.
  ScreenImage grey(kClientWidth, kClientHeight);
  PatBlt(grey.dc, 0, 0, kClientWidth, kClientHeight, WHITENESS);
  Zoom(grey.dc, kZoomStandard);
  RECT area{3000, -3000, 4500, -4500};
  FillColorOrShade(grey.dc, 0xBFBFBF, area);
  POINT middle{3750, -3750};
  EXPECT_EQ(GetPixel(grey.dc, middle.x, middle.y) & 0xFFFFFF, RGB(64, 64, 64));
}

// A picture on a grey background: around the picture its snapshot shows
// the grey as the shade the frame's background is painted with.
TEST_F(FramePaintTest, APicturesSnapshotShowsAGreyBackgroundAsItsShade) {
  HLOCAL frame = PictureFrame(1800, 3000, 6600, 7400, "CHECKS.BMP", Checks(), ".BMP");
  Rec<FrameRecord>(frame)->backgroundColor = 0x191919;
  Rec<FrameRecord>(frame)->scaling = kScaleOriginal;
  ScreenImage image(kClientWidth, kClientHeight);
  Paint(image);
  EXPECT_NE(Rec<FrameRecord>(frame)->snapshot, 0);
  RECT area;
  GetFrameInteriorRect(image.dc, frame, &area, 2);
  POINT p[2] = {{area.left, area.top}, {area.right, area.bottom}};
  LPtoDP(image.dc, p, 2);
  std::vector<DWORD> px = image.Pixels();
  int solid = 0, white = 0;
  for (int y = std::max(0, int(p[0].y)); y < std::min(kClientHeight, int(p[1].y)); ++y)
    for (int x = std::max(0, int(p[0].x)); x < std::min(kClientWidth, int(p[1].x)); ++x) {
      DWORD c = px[std::size_t(y) * kClientWidth + std::size_t(x)] & 0xFFFFFF;
      solid += c == 0x191919;
      white += c == 0xFFFFFF;
    }
  EXPECT_EQ(solid, 0);
  EXPECT_GT(white, 100) << "the dots' paper around the picture";
}

TEST(BorderOffsets, FollowThePositionTable) {
  struct Case {
    WORD position, margin;
    int width, left, top, bottom, right;
  };
  const Case cases[] = {
      {1, 240, 40, 100, -100, 140, -140}, {2, 240, 40, 200, -200, 240, -240}, {3, 240, 40, 0, 0, 40, -40},
      {4, 240, 40, 160, -160, 200, -200}, {5, 240, 40, 40, -40, 80, -80},
      // Clamps: never negative, never less than the line.
      {2, 20, 40, 0, 0, 40, -40},         {5, 0, 40, 0, 0, 40, -40},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetLeftBorderOffset(c.position, c.margin, c.width), c.left) << c.position;
    EXPECT_EQ(GetTopBorderOffset(c.position, c.margin, c.width), c.top) << c.position;
    EXPECT_EQ(GetBottomBorderOffset(c.position, c.margin, c.width), c.bottom) << c.position;
    EXPECT_EQ(GetRightBorderOffset(c.position, c.margin, c.width), c.right) << c.position;
  }
}

TEST_F(FramePaintTest, HandlesInvertAndComeBackAndTheHitTestFindsEachOne) {
  HLOCAL frame = PlaceFrame(1, 3000, 3000, 6000, 6000, 0);
  Rec<FrameRecord>(frame)->backgroundColor = RGB(255, 255, 255);
  ScreenImage image(kClientWidth, kClientHeight);
  Paint(image);
  std::vector<DWORD> before = image.Pixels();
  Rec<FrameRecord>(frame)->flags |= kFrameSelected;
  DrawFrameHandles(image.dc, frame, true);
  std::vector<DWORD> inverted = image.Pixels();
  int changed = 0;
  for (std::size_t i = 0; i < before.size(); ++i) changed += before[i] != inverted[i];
  EXPECT_EQ(changed, 8 * 64);
  DrawFrameHandles(image.dc, frame, true);
  EXPECT_EQ(image.Pixels(), before);
  // A paint of a selected frame ends with its handles.
  ScreenImage selected(kClientWidth, kClientHeight);
  Paint(selected);
  EXPECT_EQ(selected.Pixels(), inverted);

  struct Hit {
    int x, y;  // page twips
    int code;
  };
  const Hit hits[] = {{3000, 3000, 1}, {4500, 3000, 4}, {6000, 3000, 6}, {3000, 6000, 3}, {4500, 6000, 5},
                      {6000, 6000, 8}, {3000, 4500, 2}, {6000, 4500, 7}, {4000, 4000, 9}, {7000, 4000, 0},
                      {3000 - 45, 3000 - 45, 1}, {3000 - 75, 3000, 0}};
  for (const Hit& h : hits) {
    POINT p = PageToClient(h.x, h.y);
    EXPECT_EQ(HitTestFrame(image.dc, frame, p), h.code) << h.x << "," << h.y;
  }
  // Not selected: no handles to hit.
  Rec<FrameRecord>(frame)->flags &= ~kFrameSelected;
  EXPECT_EQ(HitTestFrame(image.dc, frame, PageToClient(4000, 4000)), 0);
  EXPECT_TRUE(IsPointInFrame(image.dc, frame, PageToClient(4000, 4000)));
  // A frame smaller than two handles: the first square in the order wins.
  FrameRecord& f = *Rec<FrameRecord>(frame);
  f.flags |= kFrameSelected;
  f.right = 3060;
  f.bottom = 3060;
  EXPECT_EQ(HitTestFrame(image.dc, frame, PageToClient(3030, 3030)), 1);
}

TEST_F(FramePaintTest, SelectedFrameJustOutsideThePaintAsksForItsHandles) {
  HLOCAL frame = PlaceFrame(1, 3000, 3000, 6000, 6000, kFrameSelected);
  ScreenImage image(kClientWidth, kClientHeight);
  Zoom(image.dc, kZoomStandard);
  POINT right = PageToClient(6000, 4000);
  bool needs = false;
  // Three pixels right of the frame: in its handle zone.
  EXPECT_EQ(DrawFrame(image.dc, frame, RECT{right.x + 3, 0, right.x + 40, kClientHeight}, &needs), 1);
  EXPECT_TRUE(needs);
  needs = false;
  EXPECT_EQ(DrawFrame(image.dc, frame, RECT{right.x + 10, 0, right.x + 40, kClientHeight}, &needs), 0);
  EXPECT_FALSE(needs);
}

}  // namespace

namespace {

using namespace picframes;

TEST_F(FramePaintTest, DeselectingAPictureLetsGoOfItsLibrary) {
  HLOCAL frame = PictureFrame(1800, 3000, 4600, 5400, "CHECKS.BMP", Checks(), ".BMP");
  SelectFrame(frame);
  ScreenImage image(kClientWidth, kClientHeight);
  Paint(image);
  ASSERT_NE(FindLibrarySlot("VLMPAINT.DLL"), nullptr);
  DeselectFrame(frame);
  EXPECT_EQ(Rec<FrameRecord>(frame)->pictureState & kPictureActive, 0);
  EXPECT_EQ(FindLibrarySlot("VLMPAINT.DLL"), nullptr);
  EXPECT_EQ(PageFrame.SelectedFrameCount, 0);
}

}  // namespace

#include "docfile/closing.h"
#include "platform/dospath.h"
#include "engine/shown.h"

namespace {

using namespace picframes;
namespace fs = std::filesystem;

TEST_F(FramePaintTest, TheSampleDocumentsPictureShowsAsItsLibraryDrawsIt) {
  fs::path docs = dir / "root" / "DOCS";
  fs::create_directories(docs);
  fs::copy_file(std::string(VLM_SOURCE_DIR) + "/samples/docs/full.vlm", docs / "FULL.VLM");
  fs::copy_file(std::string(VLM_SOURCE_DIR) + "/samples/docs/full.sty", docs / "FULL.STY");
  // Its picture is a metafile kept in the document's side file.
  fs::copy_file(kShapes, docs / "FULL.G01");
  FreeComposerState();
  FreeDocument();
  Stream* body = nullptr;
  ASSERT_TRUE(LoadDocumentFile("C:\\DOCS\\FULL.VLM", &body));
  Loader.BodyStream = body;
  StartBackgroundLoad();
  ASSERT_TRUE(LoadWholeBody());
  HLOCAL picture = 0;
  for (HLOCAL h = Document.PageFrames; h; h = Rec<FrameRecord>(h)->next)
    if (Rec<FrameRecord>(h)->flags & kFramePicture) picture = h;
  ASSERT_NE(picture, 0);
  ASSERT_GE(FormatToPage(Rec<FrameRecord>(picture)->page, false, false), 0);
  // The frame stands over the top margin: on white paper a transparent
  // frame's snapshot, ANDed, shows what the library paints.
  SetDisplayOptions(WORD(Shown.DisplayOptions & WORD(~kDisplayMarginsInColor)));
  ScreenImage shown(kClientWidth, kClientHeight), bare(kClientWidth, kClientHeight),
      direct(kClientWidth, kClientHeight);
  Paint(shown);
  EXPECT_EQ(DefaultBox.MessageCount, 0) << DefaultBox.LastMessage.text;
  // A white transparent frame: the library's painting on white, ANDed
  // onto the page under the frame (its text shows through).
  PaintBare(bare);
  PaintDirect(direct, picture, "VLMWMF.DLL", ReadBytes(kShapes), false);
  ASSERT_TRUE(BlitDevice(direct.dc, 0, 0, kClientWidth, kClientHeight, bare.dc, SRCAND));
  Compared c = Compare(shown, direct, picture);
  EXPECT_EQ(c.differing, 0);
  EXPECT_GT(c.ink, 100);
  // The side file is the document's: shown from a copy, never deleted.
  EXPECT_TRUE(fs::exists(docs / "FULL.G01"));
  FreeOpenDocument();
  EXPECT_TRUE(fs::exists(docs / "FULL.G01"));
}

}  // namespace

namespace {

TEST_F(FramePaintTest, InvalidatingAFrameOutsideTheClientAreaDoesNothing) {
  ScreenImage image(kClientWidth, kClientHeight);
  Paint(image);
  EXPECT_EQ(InvalidateFrameRect(3000, 3000, 6000, 6000, true), 1);
  // Beyond the client's right edge, even with the handles and the pixel.
  EXPECT_EQ(InvalidateFrameRect(16000, 3000, 18000, 6000, true), 0);
  EXPECT_EQ(InvalidateFrameRect(3000, 30000, 6000, 31000, false), 0);
}

}  // namespace

namespace {

TEST_F(FramePaintTest, AZoomToAnotherScaleDropsTheSnapshotsAndTheSameScaleKeepsThem) {
  HLOCAL frame = PictureFrame(1800, 3000, 4600, 5400, "CHECKS.BMP", Checks(), ".BMP");
  ScreenImage first(kClientWidth, kClientHeight);
  Paint(first);
  ASSERT_NE(Rec<FrameRecord>(frame)->snapshot, 0);
  WORD scale = View.Scale;
  SetViewScale(scale);
  EXPECT_NE(Rec<FrameRecord>(frame)->snapshot, 0) << "the same scale: the snapshot is still the picture's size";
  SetViewScale(WORD(scale * 2));
  EXPECT_EQ(Rec<FrameRecord>(frame)->snapshot, 0) << "another scale: the snapshot is dropped";
  EXPECT_TRUE(SnapshotName(frame).empty());
  SetViewScale(scale);
}

}  // namespace
