// Pictures of types no library takes, through the graphics import
// filters: the four formats shown as their decoders give them, bad files
// refused with the old picture kept and nothing left behind, the
// exchange with a filter (codes, types, units, released handles), and the
// placeable header.
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "picture_files.h"
#include "picture_frames_fixture.h"
#include "engine/framecreate.h"
#include "platform/dospath.h"
#include "platform/metafile.h"
#include "platform/tempfile.h"
#include "view/picfilter.h"

namespace {

using namespace picframes;
using namespace picfiles;

// Each line gives a description, a letter, an extension and the filter's file. The first four name
// real decoders. The last two name stubs that tests steer through VLMTGRF_ environment variables:
// .ST1 is reached by named entries, .ST2 by ordinal 11.
constexpr char kFilters[] =
    "[Velmora]\n"
    "vlmfilter01=PNG Picture,B,.PNG,vl_png.flt\n"
    "vlmfilter02=JPEG Picture,B,.JPG,vl_jpeg.flt\n"
    "vlmfilter03=Windows Bitmap,B,.BMP,vl_bmp.flt\n"
    "vlmfilter04=GIF Picture,B,.GIF,vl_gif.flt\n"
    "vlmfilter05=Stub,B,.ST1,VLMTGRF1.FLT\n"
    "vlmfilter06=Stub by ordinal,B,.ST2,VLMTGRF2.FLT\n";

// 40 x 30, blocks of 4 x 3 with a checker inside: every pixel's place
// shows, and the colours stay below 256 for GIF.
COLORREF Blocks(int x, int y) {
  // Pixel (8, 3) gives red 2 * 25 = 50, green 1 * 25 = 25 and, as 8 + 3 is odd, blue 230. A shift
  // by one pixel flips the checker, and a shift by a block changes red or green.
  return RGB((x / 4) * 25, (y / 3) * 25, ((x + y) % 2) ? 230 : 40);
}
// Ten blocks each way with two blues make 200 colours. The width cannot grow freely: from x = 44
// on, red would be 275 and wrap in its byte.
constexpr int kW = 40, kH = 30;

// Joins the painting fixture to an installation with import filters. Tests write pictures under
// C:\PICS, insert them into a frame, and compare the painted pixels, the frame's strings, the
// temporary directory and the stubs' log.
class PictureFilterTest : public FramePaintTest {
 protected:
  void SetUp() override {
    FramePaintTest::SetUp();
    // The picture types of the fixture without its bitmap one: BMP files
    // go through their filter here, as installed.
    std::string types = kPictureTypes;
    // The literal is used for its length, so the whole line goes with its newline. If the
    // fixture's list had no "bitmap=" entry, find would give npos and erase would throw.
    types.erase(types.find("bitmap="), std::string("bitmap=VLMPAINT.DLL,.BMP,CF_BITMAP\n").size());
    // The hvp entry has to come before kFilters, because kFilters opens a section of its own and
    // anything after it would no longer belong to the picture types.
    WinIni(types + "hvp=VLMPAINT.DLL,.HVP,CF_BITMAP\n" + kFilters);
    // The cached registry goes before the host is reset, so that types and filters are taken from
    // the WIN.INI just written.
    fs::remove(program / kRegistryCacheName);
    ResetPictureHost();
    InitPictureObjects();
    log = dir / "filter.log";
    // The stubs note here what they were asked and which handles they gave; Log() reads it back.
    // The real filters write nothing to it.
    setenv("VLMTGRF_LOG", log.c_str(), 1);
  }
  void TearDown() override {
    // The environment belongs to the whole process, and a failed ASSERT leaves a test before its
    // own unsetenv. Clearing all the names here keeps one test's stub settings out of the next.
    for (const char* name : {"VLMTGRF_LOG", "VLMTGRF_CODE", "VLMTGRF_INCH", "VLMTGRF_BOX", "VLMTGRF_INFO",
                             "VLMTGRF_TYPE"})
      unsetenv(name);
    FramePaintTest::TearDown();
  }
  // A log that was never created reads as an empty string, which is how a test sees that no stub
  // ran.
  std::string Log() {
    std::ifstream in(log);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Every call uses the same rectangle, so a test that makes several frames must unlink one before
  // it paints the next.
  HLOCAL TextFrame() {
    HLOCAL h = PlaceFrame(1, 1800, 3000, 4600, 5400, kFrameText);
    Rec<FrameRecord>(h)->backgroundColor = RGB(255, 255, 255);
    return h;
  }
  // Writes to the host directory that stands for C:\PICS and returns the DOS path the program is
  // to be given. An existing file of that name is overwritten, which tests use to change a source
  // under a frame.
  std::string Put(const char* name, const std::vector<BYTE>& bytes) {
    WriteBytes(dir / "root" / "PICS" / name, bytes);
    return std::string("C:\\PICS\\") + name;
  }
  std::string String(HLOCAL frame, int kind) {
    char s[kFrameStringBytes];
    GetFrameString(*Rec<FrameRecord>(frame), kind, s, sizeof s);
    return s;
  }
  // The files of the private temporary directory.
  std::set<std::string> TempFiles() {
    std::string dos, host;
    std::set<std::string> out;
    if (DosTempDirectory(dos) != 0 || DosToHost(dos, host) != 0) return out;
    // Names alone are kept, so two sets taken at different times can be compared directly to see
    // what was added or removed.
    for (const auto& e : fs::directory_iterator(host)) out.insert(e.path().filename().string());
    return out;
  }
  // The picture at its own size, painted, and the pixels of its w x h
  // corner of the picture area (0x00RRGGBB).
  std::vector<std::uint32_t> ShownAtOriginalSize(HLOCAL frame, int w, int h) {
    // The scaling stays changed in the record after the call. The snapshot is dropped as well, so
    // that the paint starts from the picture data and not from an image kept from an earlier
    // paint.
    Rec<FrameRecord>(frame)->scaling = kScaleOriginal;
    DropPictureSnapshot(frame);
    ScreenImage image(kClientWidth, kClientHeight);
    Paint(image);
    RECT area;
    // The interior comes back in logical units, while the pixels are indexed by device position;
    // LPtoDP turns its top left corner into the offset used below.
    GetFrameInteriorRect(image.dc, frame, &area, 2);
    POINT p{area.left, area.top};
    LPtoDP(image.dc, &p, 1);
    std::vector<DWORD> pixels = image.Pixels();
    std::vector<std::uint32_t> out;
    // Rows run from the top, left to right, in the same order as Expected. The mask drops the
    // unused high byte. Nothing is clipped, so the w x h corner must lie within the client area.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) out.push_back(pixels[std::size_t(p.y + y) * kClientWidth + p.x + x] & 0xFFFFFF);
    return out;
  }
  static std::vector<std::uint32_t> Expected(int w, int h, COLORREF (*pixel)(int, int)) {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // A COLORREF holds red in its low byte, the screen pixels hold it in the third. Blocks(8,
        // 3) is 0x00E61932 as a COLORREF and must become 0x003219E6 to match.
        COLORREF c = pixel(x, y);
        out.push_back(std::uint32_t(GetRValue(c)) << 16 | std::uint32_t(GetGValue(c)) << 8 | GetBValue(c));
      }
    return out;
  }
  fs::path log;
};

TEST_F(PictureFilterTest, EachFormatShowsAtItsOwnSizeAsItsDecoderGivesIt) {
  std::vector<BYTE> jpeg = EncodeJpeg(kW, kH, Blocks);
  int jw = 0, jh = 0;
  // JPEG loses detail, so the picture cannot be compared with Blocks itself. The reference is the
  // same byte stream decoded directly.
  std::vector<std::uint32_t> decodedJpeg = DecodeJpeg(jpeg, &jw, &jh);
  struct Case {
    const char* file;
    std::vector<BYTE> bytes;
    const char* type;
    std::vector<std::uint32_t> pixels;
  };
  const Case cases[] = {
      {"P.PNG", EncodePng(kW, kH, Blocks), ".PNG", Expected(kW, kH, Blocks)},
      {"P.JPG", jpeg, ".JPG", decodedJpeg},
      {"P24.BMP", EncodeBmp(kW, kH, Blocks), ".BMP", Expected(kW, kH, Blocks)},
      {"P8.BMP", EncodeBmp(kW, kH, Blocks, 8), ".BMP", Expected(kW, kH, Blocks)},
      {"P.GIF", EncodeGif(kW, kH, Blocks), ".GIF", Expected(kW, kH, Blocks)},
      {"PI.GIF", EncodeGif(kW, kH, Blocks, true), ".GIF", Expected(kW, kH, Blocks)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    HLOCAL frame = TextFrame();
    // 1 means the picture was taken. On failure the text of the last message box is printed, which
    // tells why the import refused the file.
    ASSERT_EQ(InsertPictureFile(frame, Put(c.file, c.bytes).c_str(), c.type, false), 1) << DefaultBox.LastMessage.text;
    EXPECT_EQ(DefaultBox.MessageCount, 0) << DefaultBox.LastMessage.text;
    const FrameRecord& f = *Rec<FrameRecord>(frame);
    // Converted: the metafile library shows it, the source keeps its type
    // (so the source never takes edited data back).
    EXPECT_STREQ(f.sourceType, c.type);
    EXPECT_STREQ(f.libraryType, ".WMF");
    EXPECT_EQ(String(frame, kLibraryName), "VLMWMF.DLL");
    EXPECT_EQ(IsNativePictureFile(frame), 0);
    EXPECT_TRUE(IsOwnTemporaryFile(String(frame, kTempDataFile).c_str()));
    EXPECT_EQ(ShownAtOriginalSize(frame, kW, kH), c.pixels);
    // The next case places its frame on the same spot, so this one must leave the page before it
    // is freed and before anything is painted again.
    UnlinkPageFrame(frame);
    FreeFrame(frame);
  }
  EXPECT_EQ(Log().find("load"), std::string::npos) << "no stub filter was loaded";
}

TEST_F(PictureFilterTest, ATypeALibraryTakesNeverLoadsAFilter) {
  // This replaces the whole WIN.INI of SetUp. Now .WMF has both a library and a filter, and the
  // stub's log shows whether the filter was tried.
  WinIni(std::string(kPictureTypes) + "[Velmora]\nvlmfilter01=Stub,B,.WMF,VLMTGRF1.FLT\n");
  fs::remove(program / kRegistryCacheName);
  // The registry built in SetUp still describes the former WIN.INI, so it has to be built anew
  // after the cache is removed.
  ASSERT_EQ(BuildObjectRegistry(), 1);
  HLOCAL frame = TextFrame();
  ASSERT_EQ(InsertPictureFile(frame, Put("S.WMF", ReadBytes(kShapes)).c_str(), ".WMF", false), 1);
  EXPECT_EQ(IsNativePictureFile(frame), 1);
  EXPECT_STREQ(LibraryTypeOfFrame(frame), ".WMF");
  EXPECT_EQ(Log(), "");
}

TEST_F(PictureFilterTest, BadFilesAreToldAndLeaveTheOldPictureAndNoFileBehind) {
  std::vector<BYTE> png = EncodePng(kW, kH, Blocks);
  std::vector<BYTE> gif = EncodeGif(kW, kH, Blocks);
  // The GIF's logical screen claims 30000 x 30000.
  std::vector<BYTE> hugeGif = gif;
  // The GIF logical screen has its width in bytes 6 and 7 and its height in 8 and 9, low byte
  // first. 30000 is 0x7530, so the bytes become 0x30 and 0x75.
  hugeGif[6] = hugeGif[8] = 30000 & 0xFF, hugeGif[7] = hugeGif[9] = 30000 >> 8;
  std::vector<BYTE> hugeBmp = EncodeBmp(4, 4, Blocks);
  // A BMP has its width at byte 18 and its height at 22, four bytes each, low byte first. The
  // image is 4 x 4, so the upper two bytes of both are already zero and only the lower two need
  // setting.
  hugeBmp[18] = hugeBmp[22] = 30000 & 0xFF, hugeBmp[19] = hugeBmp[23] = 30000 >> 8;
  fs::create_directories(dir / "root" / "PICS" / "DIR.PNG");
  // Opening a FIFO for reading waits until a writer comes, and none does here. An import that
  // opened it in the ordinary way would hang the test, so it has to be recognised first.
  ASSERT_EQ(::mkfifo((dir / "root" / "PICS" / "FIFO.PNG").c_str(), 0600), 0);
  struct Case {
    const char* name;
    const char* file;  // null: not written here
    std::vector<BYTE> bytes;
    const char* type;
    std::string message;
  };
  const Case cases[] = {
      {"truncated PNG", "CUT.PNG", std::vector<BYTE>(png.begin(), png.begin() + png.size() / 2), ".PNG",
       "Error reading graphic."},
      {"JPEG claiming more rows than it holds", "LIE.JPG", JpegClaimingRows(EncodeJpeg(kW, kH, Blocks), 3000), ".JPG",
       "Error reading graphic."},
      {"PNG of 30000 x 30000", "HUGE.PNG", PngClaiming(png, 30000, 30000), ".PNG",
       "Cannot import file: C:\\PICS\\HUGE.PNG"},
      {"GIF of 30000 x 30000", "HUGE.GIF", hugeGif, ".GIF", "Cannot import file: C:\\PICS\\HUGE.GIF"},
      {"BMP of 30000 x 30000", "HUGE.BMP", hugeBmp, ".BMP", "Cannot import file: C:\\PICS\\HUGE.BMP"},
      {"not a PNG at all", "TEXT.PNG", {'t', 'e', 'x', 't', '\n', 0, 0, 0, 0, 0}, ".PNG",
       "File is not the correct type for the import filter."},
      {"a directory", nullptr, {}, ".PNG", "Cannot import file: C:\\PICS\\DIR.PNG"},
      {"a FIFO", nullptr, {}, ".PNG", "Cannot import file: C:\\PICS\\FIFO.PNG"},
      {"no such file", nullptr, {}, ".PNG", "Cannot find the specified file:\n\rC:\\PICS\\NONE.PNG."},
  };
  // Runs parallel to cases: an entry is null where the case writes its own file, and holds the
  // path for the last three. A case added or moved needs the same change here.
  const char* kPaths[] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "C:\\PICS\\DIR.PNG",
                          "C:\\PICS\\FIFO.PNG", "C:\\PICS\\NONE.PNG"};
  // All bad files are written before the directory is listed below, so that anything new in the
  // later listings comes from the import.
  for (std::size_t i = 0; i < std::size(cases); ++i)
    if (cases[i].file) Put(cases[i].file, cases[i].bytes);

  HLOCAL frame = TextFrame();
  ASSERT_EQ(InsertPictureFile(frame, Put("OLD.PNG", png).c_str(), ".PNG", false), 1);
  std::vector<std::uint32_t> before = ShownAtOriginalSize(frame, kW, kH);
  ASSERT_EQ(before, Expected(kW, kH, Blocks));
  // A copy, not a reference, because the record itself is what each failed insertion might change.
  const FrameRecord old = *Rec<FrameRecord>(frame);
  std::string data = String(frame, kTempDataFile), source = String(frame, kSourceFile);
  std::set<std::string> temps = TempFiles();
  std::set<std::string> pictures;
  for (const auto& e : fs::directory_iterator(dir / "root" / "PICS")) pictures.insert(e.path().filename().string());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // The box counts across calls, so it starts from zero for each case to prove that exactly one
    // message appears.
    DefaultBox.MessageCount = 0;
    std::string path = c.file ? std::string("C:\\PICS\\") + c.file : kPaths[i];
    // -2 is the result for a file that was refused after a message; the checks that follow hold
    // the frame to its state before the call.
    EXPECT_EQ(InsertPictureFile(frame, path.c_str(), c.type, false), -2);
    EXPECT_EQ(DefaultBox.MessageCount, 1);
    EXPECT_EQ(DefaultBox.LastMessage.text, c.message);
    const FrameRecord& f = *Rec<FrameRecord>(frame);
    EXPECT_EQ(f.flags, old.flags);
    EXPECT_STREQ(f.sourceType, old.sourceType);
    EXPECT_STREQ(f.libraryType, old.libraryType);
    EXPECT_EQ(f.pictureData, old.pictureData);
    EXPECT_EQ(String(frame, kTempDataFile), data);
    EXPECT_EQ(String(frame, kSourceFile), source);
    EXPECT_TRUE(IsOwnTemporaryFile(data.c_str()));
    EXPECT_EQ(TempFiles(), temps) << "no temporary file left, the old data file kept";
    std::set<std::string> now;
    for (const auto& e : fs::directory_iterator(dir / "root" / "PICS")) now.insert(e.path().filename().string());
    EXPECT_EQ(now, pictures) << "nothing written beside the pictures";
    // Equal strings and handles do not prove that the data file is still readable, so the old
    // picture is painted again from it.
    EXPECT_EQ(ShownAtOriginalSize(frame, kW, kH), before);
    // Shown again with a snapshot file of its own.
    temps = TempFiles();
  }
}

TEST_F(PictureFilterTest, AFailedConversionKeepsTheDataFileItWouldReplace) {
  // A frame whose library is to be found again while it holds a data file
  // of its own: the new file stands before the old one goes.
  HLOCAL frame = TextFrame();
  ASSERT_EQ(InsertPictureFile(frame, Put("A.PNG", EncodePng(kW, kH, Blocks)).c_str(), ".PNG", false), 1);
  // The loaded picture goes but the frame keeps the name of its data file, which is the state this
  // test needs.
  ReleasePicture(frame);
  std::string data = String(frame, kTempDataFile);
  std::string host;
  ASSERT_EQ(DosToHost(data, host), 0);
  Put("A.PNG", {'n', 'o', 'p', 'e', 0, 0, 0, 0});
  // With no library name, ResolvePictureLibrary has to search again and so converts the source
  // anew. The source is no PNG by now, so this conversion fails.
  SetFrameString(*Rec<FrameRecord>(frame), kLibraryName, "");
  EXPECT_EQ(ResolvePictureLibrary(frame), 0);
  EXPECT_EQ(String(frame, kTempDataFile), data);
  EXPECT_TRUE(fs::exists(host));
  ForgetPictureFailure(frame);
  Put("A.PNG", EncodePng(8, 8, Blocks));
  EXPECT_EQ(ResolvePictureLibrary(frame), 1);
  // The new file was made while the old one still existed, so it must have another name.
  EXPECT_NE(String(frame, kTempDataFile), data);
  EXPECT_FALSE(fs::exists(host)) << "our own old data file went once the new one stood";
  // A data file that is not ours is never deleted.
  std::string foreign = Put("FOREIGN.WMF", ReadBytes(kShapes));
  // This file lies in PICS and not among the program's own temporary files. The conversion
  // replaces its name in the frame, but the file must stay.
  SetFrameString(*Rec<FrameRecord>(frame), kTempDataFile, foreign.c_str());
  SetFrameString(*Rec<FrameRecord>(frame), kLibraryName, "");
  EXPECT_EQ(ResolvePictureLibrary(frame), 1);
  EXPECT_TRUE(fs::exists(dir / "root" / "PICS" / "FOREIGN.WMF"));
}

TEST_F(PictureFilterTest, TheFilterExchangeIsCheckedAndItsHandlesReleased) {
  struct Case {
    const char* name;
    const char* type;  // of the stub
    std::vector<std::pair<const char*, const char*>> env;
    int result;
    const char* message;  // "" for none
  };
  const Case cases[] = {
      {"named entries", ".ST1", {}, 1, ""},
      {"GetFilterInfo declines: no message", ".ST1", {{"VLMTGRF_INFO", "0"}}, 0, ""},
      {"0 units per inch", ".ST1", {{"VLMTGRF_INCH", "0"}}, 0, "Error reading graphic."},
      {"inverted box taken", ".ST1", {{"VLMTGRF_BOX", "100 50 0 0"}}, 1, ""},
      {"ImportGr code 2", ".ST1", {{"VLMTGRF_CODE", "2"}}, 0, "File is not the correct type for the import filter."},
      {"ordinal 11", ".ST2", {}, 1, ""},
      {"ordinal 11, code 1", ".ST2", {{"VLMTGRF_CODE", "1"}}, 0,
       "Out of system memory.  Reduce memory usage and try later."},
      {"ordinal 11, code 3", ".ST2", {{"VLMTGRF_CODE", "3"}}, 0, "Cannot find the specified file:\n\rC:\\PICS\\IN.STB."},
      {"ordinal 11, code 4", ".ST2", {{"VLMTGRF_CODE", "4"}}, 0, "Error reading graphic."},
      {"ordinal 11, code 6", ".ST2", {{"VLMTGRF_CODE", "6"}}, 0, "Cannot write data for frame."},
      {"ordinal 11, code 7", ".ST2", {{"VLMTGRF_CODE", "7"}}, 0, "Cannot import file: C:\\PICS\\IN.STB"},
      {"ordinal 11, code 9: no message", ".ST2", {{"VLMTGRF_CODE", "9"}}, 0, ""},
      {"unterminated type", ".ST2", {{"VLMTGRF_TYPE", "xyzab"}}, 0,
       "Cannot find a library for frame.  Frame contents will not be displayed."},
      {"a type no library takes", ".ST2", {{"VLMTGRF_TYPE", ".zzz"}}, 0,
       "Cannot find a library for frame.  Frame contents will not be displayed."},
  };
  // All cases share this one source. Which stub is used depends on the type written into the
  // frame, not on the file's extension.
  Put("IN.STB", {1, 2, 3});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [k, v] : c.env) setenv(k, v, 1);
    // The log starts empty for each case, so the handles and calls found in it belong to this case
    // alone.
    fs::remove(log);
    std::set<std::string> temps = TempFiles();
    HLOCAL frame = PlaceFrame(1, 1800, 3000, 4600, 5400, kFramePicture);
    // The type field takes five bytes: the dot, three characters and the closing zero. It is set
    // directly because this test calls ResolvePictureLibrary without inserting a file first.
    std::snprintf(Rec<FrameRecord>(frame)->sourceType, 5, "%s", c.type);
    SetFrameString(*Rec<FrameRecord>(frame), kSourceFile, "C:\\PICS\\IN.STB");
    DefaultBox.MessageCount = 0;
    // Cases without a message expect an empty text, which would otherwise still hold the message
    // of the case before.
    DefaultBox.LastMessage.text[0] = 0;
    EXPECT_EQ(ResolvePictureLibrary(frame), c.result);
    EXPECT_EQ(DefaultBox.MessageCount, c.message[0] ? 1 : 0);
    EXPECT_STREQ(DefaultBox.LastMessage.text, c.message);
    // What the filter was given back: the preference block and the
    // metafile are released.
    std::string said = Log();
    if (std::string(c.type) == ".ST1") {
      EXPECT_NE(said.find("info 2\n"), std::string::npos) << said;
      // Zero stands for a handle the log does not mention, as when the filter declines before it
      // makes a metafile. The offsets 12 and 9 are the lengths of the searched words with their
      // blank, and stoul stops after the digits.
      unsigned long pref = 0, mf = 0;
      std::size_t at = said.find("preferences ");
      if (at != std::string::npos) pref = std::stoul(said.substr(at + 12));
      at = said.find("metafile ");
      if (at != std::string::npos) mf = std::stoul(said.substr(at + 9));
      // GlobalSize gives 0 for a handle that has been freed, so the number the stub logged must no
      // longer name a live block.
      EXPECT_EQ(GlobalSize(static_cast<HGLOBAL>(pref)), 0u);
      if (mf) {
        EXPECT_EQ(GdiGetMetaFileBits(static_cast<HMETAFILE>(mf), nullptr, 0), 0);
      }
      if (said.find("import") != std::string::npos) {
        // The log must show ST1 right after the import call.
        EXPECT_NE(said.find("import\nST1\n"), std::string::npos);
      }
    }
    std::string data = String(frame, kTempDataFile);
    if (c.result) {
      EXPECT_EQ(String(frame, kLibraryName), "VLMWMF.DLL");
      EXPECT_STREQ(Rec<FrameRecord>(frame)->sourceType, c.type);
      PLACEABLEHEADER h{};
      // Reading the file back through the placeable reader shows that header and metafile bits are
      // whole. The handle belongs to the test and is deleted at once.
      HMETAFILE mf = GdiReadPlaceableMetaFile(data.c_str(), &h);
      ASSERT_NE(mf, 0);
      DeleteMetaFile(mf);
      // Matters most for the box "100 50 0 0", whose right and bottom lie before its left and top:
      // the written header must have them exchanged.
      EXPECT_TRUE(h.right > h.left && h.bottom > h.top) << "a normalised box";
      std::set<std::string> after = TempFiles();
      // One file more than before is the data file itself; any further one would be a leftover of
      // the conversion. The count before is taken anew for each case.
      EXPECT_EQ(after.size(), temps.size() + 1);
    } else {
      EXPECT_EQ(data, "");
      EXPECT_EQ(TempFiles(), temps);
    }
    UnlinkPageFrame(frame);
    FreeFrame(frame);
    for (const auto& [k, v] : c.env) unsetenv(k);
  }
}

TEST_F(PictureFilterTest, TypesAFilterReportsAreTakenOnlyWhenSound) {
  // A sound type starts with a dot, has at least one character after it, holds no blank and ends
  // with a zero within five bytes. ".wmfx" fails because all five bytes are used and no zero is
  // left.
  const std::pair<const char*, bool> cases[] = {
      {".wmf", true}, {".w\0\0\0", true}, {".ab1", true}, {"wmf.\0", false}, {".\0\0\0\0", false},
      {".w f", false}, {".wmfx", false}, {"\0\0\0\0\0", false},
  };
  for (const auto& [type, sound] : cases) {
    char five[5];
    // Exactly five bytes are copied, zeros included. A string copy would stop at the first zero
    // and leave the rest of the array unset.
    std::memcpy(five, type, 5);
    EXPECT_EQ(FilterTypeSound(five), sound) << std::string(type, 5);
  }
}

TEST_F(PictureFilterTest, ThePlaceableHeaderNamesTheMappingModeOnlyBelowSeven) {
  HDC dc = CreateMetaFile(nullptr);
  Rectangle(dc, 0, 0, 50, 50);
  HMETAFILE mf = CloseMetaFile(dc);
  struct Case {
    WORD mode, inch;
    int result;
    WORD hmf;
    DWORD reserved;
  };
  // Modes 1 and 6 are written to hmf with the marker in reserved, while 7 and 8 leave both fields
  // zero. The last case has 0 units per inch and must be refused.
  const Case cases[] = {{8, 1440, 1, 0, 0}, {7, 96, 1, 0, 0}, {1, 96, 1, 1, 0xFFEEDDCC}, {6, 1440, 1, 6, 0xFFEEDDCC},
                        {8, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::string name = "C:\\PICS\\HEAD.WMF";
    // Truncating matters because every case writes the same name, and bytes of a longer earlier
    // file could otherwise remain at the end.
    HFILE f = DosOpen(name, OF_WRITE | DOS_OPEN_CREATE | DOS_OPEN_TRUNCATE);
    ASSERT_NE(f, HFILE_ERROR);
    // The left edge is negative so that the check below also shows the box is stored as signed
    // values.
    EXPECT_EQ(WritePlaceableMetafile(f, mf, -5, 2, 300, 200, c.inch, c.mode), c.result);
    _lclose(f);
    // The skip comes after the close, so the refused case does not leave the file open.
    if (!c.result) continue;
    std::vector<BYTE> bytes = ReadBytes((dir / "root" / "PICS" / "HEAD.WMF").string());
    PLACEABLEHEADER h;
    ASSERT_GE(bytes.size(), sizeof h);
    std::memcpy(&h, bytes.data(), sizeof h);
    EXPECT_EQ(h.key, PLACEABLE_KEY);
    EXPECT_EQ(h.hmf, c.hmf);
    EXPECT_EQ(h.reserved, c.reserved);
    EXPECT_EQ(h.left, -5);
    EXPECT_EQ(h.bottom, 200);
    EXPECT_EQ(h.inch, c.inch);
    // The checksum and the bits read back.
    PLACEABLEHEADER back{};
    HMETAFILE again = GdiReadPlaceableMetaFile(name.c_str(), &back);
    ASSERT_NE(again, 0);
    // The checksum is worked out again from the raw header and must equal the one the reader
    // found. The line after it compares only the sizes of the metafile bits, as a null buffer asks
    // for the size.
    EXPECT_EQ(back.checksum, GdiPlaceableChecksum(&h));
    EXPECT_EQ(GdiGetMetaFileBits(again, nullptr, 0), GdiGetMetaFileBits(mf, nullptr, 0));
    DeleteMetaFile(again);
  }
  DeleteMetaFile(mf);
}

TEST_F(PictureFilterTest, ThePlaceholderWritesTheSourceNameButNotASideFilesNorMoreThanItsLimit) {
  WORD options = Shown.DisplayOptions;
  // With the display of pictures switched off, the frame is painted as a placeholder, which is
  // where the source name is written. The saved options are put back at the end because they are
  // shared state.
  SetDisplayOptions(WORD(options & ~kDisplayPictures));
  HLOCAL frame = PictureFrame(1800, 3000, 6600, 7400, "CHECKS.WMF", ReadBytes(kShapes), ".WMF");
  auto paint = [&](const std::string& source) {
    SetFrameString(*Rec<FrameRecord>(frame), kSourceFile, source.c_str());
    ScreenImage image(kClientWidth, kClientHeight);
    Paint(image);
    return image.Pixels();
  };
  // The image without a name is the reference: it holds the background and diagonals only, so any
  // pixel that differs from it belongs to the text.
  std::vector<DWORD> none = paint("");
  std::vector<DWORD> named = paint("C:\\PICS\\CHECKS.WMF");
  std::size_t differing = 0;
  for (std::size_t i = 0; i < none.size(); ++i) differing += none[i] != named[i];
  EXPECT_GT(differing, 100u) << "the name is written";
  // A side file of the document: background and diagonals only.
  std::snprintf(DocumentFile.DocumentName, sizeof DocumentFile.DocumentName, "C:\\PICS\\LETTER.VLM");
  // LETTER.G01 has the path and base name of the document LETTER.VLM and differs only in its
  // extension, so its name is left out and the image equals the one without a name.
  EXPECT_EQ(paint("C:\\PICS\\LETTER.G01"), none);
  // The document name is shared, so it is cleared before the next names are painted.
  DocumentFile.DocumentName[0] = 0;
  // Only the first 127 characters are laid out.
  std::string longName = "C:\\" + std::string(200, 'W');
  EXPECT_EQ(paint(longName.substr(0, kFrameStringBytes - 1)), paint(longName.substr(0, 127)));
  // Names of 60 and 70 characters must still look different. This shows that text of that length
  // is visible, so the equality above is not simply due to a name cut off much earlier.
  EXPECT_NE(paint(longName.substr(0, 60)), paint(longName.substr(0, 70)));
  SetDisplayOptions(options);
}

TEST_F(PictureFilterTest, ResettingPictureFieldsTakesTheFrameDefaultsUnit) {
  HLOCAL frame = TextFrame();
  ASSERT_EQ(InsertPictureFile(frame, Put("R.PNG", EncodePng(8, 8, Blocks)).c_str(), ".PNG", false), 1);
  ReleasePicture(frame);
  std::string host;
  // The host path has to be worked out now, since the reset clears the frame string it comes from.
  ASSERT_EQ(DosToHost(String(frame, kTempDataFile), host), 0);
  FrameRecord& f = *Rec<FrameRecord>(frame);
  // Each field gets a value unlike the one expected after the reset, so a field the reset passed
  // over would show.
  f.rotation = 90, f.percentage = 50, f.originX = 7, f.scalingUnit = 1;
  // The defaults' unit 3 (their fourth number).
  ASSERT_TRUE(ParseFrameDefaults(" 1 1 1 3 0 16777215 65664 144 144 144 144"));
  // The reset reads the defaults parsed just above. They are shared, so they are put back right
  // after it and before the checks.
  ResetPictureFields(frame);
  ResetFrameDefaults();
  const FrameRecord& g = *Rec<FrameRecord>(frame);
  EXPECT_EQ(g.scalingUnit, 3);
  EXPECT_EQ(g.scaling, kScaleOriginal);
  EXPECT_EQ(g.percentage, 100);
  EXPECT_EQ(g.rotation, 0);
  EXPECT_EQ(g.originX, 0);
  EXPECT_EQ(g.pictureData, 0);
  EXPECT_EQ(g.strings, kNoRecord);
  EXPECT_STREQ(g.sourceType, "");
  EXPECT_FALSE(fs::exists(host)) << "its own data file went with its name";
}

}  // namespace
