// EPS files imported into an empty text frame through the EPS filter: the
// TIFF preview shown in its frame sized by the bounding box, the stored
// copy or the user's file named for printing, the placeholder without a
// preview, a metafile preview made placeable, the description made again
// for a frame read back; headers that lie refused with the frame intact.
#include "view/epsimport.h"

#include <algorithm>
#include <fstream>
#include <set>

#include "engine/paragraphs.h"
#include "engine/streams.h"
#include "eps_files.h"
#include "picture_files.h"
#include "picture_frames_fixture.h"
#include "platform/dospath.h"
#include "platform/metafile.h"
#include "platform/tempfile.h"
#include "view/epsprint.h"

namespace {

using namespace picframes;
using namespace epsfiles;

// The first line has no section head of its own, so it continues whatever section kPictureTypes
// ends with; a section added to the end of that string would take this line in. The second part
// names a filter for .TIF files.
constexpr char kTypes[] =
    "hvp=VLMPAINT.DLL,.HVP,CF_BITMAP\n"
    "[Velmora]\n"
    "vlmfilter01=TIFF Picture,B,.TIF,vl_tiff.flt\n";

// SetUp writes WIN.INI before the picture host is set up again, and the cached registry goes in
// between, so the settings above are the ones in force. Tests that loop unlink and free their own
// frames, so one pass leaves nothing for the next to paint.
class EpsImport : public FramePaintTest {
 protected:
  void SetUp() override {
    FramePaintTest::SetUp();
    WinIni(std::string(kPictureTypes) + kTypes);
    fs::remove(program / kRegistryCacheName);
    ResetPictureHost();
    InitPictureObjects();
  }
  // The background is white so that a test can count as ink whatever pixel isn't 0xFFFFFF.
  HLOCAL TextFrame() {
    HLOCAL h = PlaceFrame(1, 1800, 3000, 5400, 6000, kFrameText);
    Rec<FrameRecord>(h)->backgroundColor = RGB(255, 255, 255);
    return h;
  }
  // The host directory dir/root is drive C: to the code under test, so the file is written by its
  // host path and named to the importer by its DOS path. The loops reuse one name and write the
  // file again.
  std::string Put(const char* name, const std::vector<BYTE>& bytes) {
    WriteBytes(dir / "root" / "PICS" / name, bytes);
    return std::string("C:\\PICS\\") + name;
  }
  std::string Put(const char* name, const std::string& text) {
    return Put(name, std::vector<BYTE>(text.begin(), text.end()));
  }
  // An EPS frame keeps its description in its text chain: the first paragraph's bytes are an
  // EpsPictureRecord, not text. It is copied out while the block is locked. A frame with no chain
  // gives a zeroed record, whose preview kind 0 matches none of the kinds the tests expect.
  static EpsPictureRecord Description(HLOCAL frame) {
    EpsPictureRecord eps{};
    RecordHandle text = Rec<FrameRecord>(frame)->text;
    if (text == kNoRecord) return eps;
    ParagraphRecord* p = LockParagraph(text);
    EXPECT_EQ(p->length, sizeof eps);
    std::memcpy(&eps, LockTextBlock(p), sizeof eps);
    UnlockTextBlock(p);
    UnlockParagraph(text, false);
    return eps;
  }
  std::string String(HLOCAL frame, int kind) {
    char s[kFrameStringBytes];
    GetFrameString(*Rec<FrameRecord>(frame), kind, s, sizeof s);
    return s;
  }
  // The "EPS" files of the private temporary directory.
  std::set<std::string> EpsTempFiles() {
    // The directory comes as a DOS name and has to be turned into a host path before it can be
    // listed.
    std::string dos, host;
    std::set<std::string> out;
    if (DosTempDirectory(dos) != 0 || DosToHost(dos, host) != 0) return out;
    for (const auto& e : fs::directory_iterator(host)) {
      std::string n = e.path().filename().string();
      std::string upper = n;
      // The comparison ignores case, but the name goes into the set as the host spells it. The
      // cast matters: toupper is undefined for a negative char.
      for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
      if (upper.find("EPS") != std::string::npos) out.insert(n);
    }
    return out;
  }
  // The painted picture's pixel at a fraction of its width and height.
  std::uint32_t PictureAt(ScreenImage& image, HLOCAL frame, double fx, double fy) {
    // Starts at the frame's interior corner and doesn't add originX or originY, so it holds for a
    // picture that hasn't been moved in its frame. A picture 1440 wide and 720 high asked for 0.25
    // and 0.5 gives a point 360 across and 360 down.
    const FrameRecord& f = *Rec<FrameRecord>(frame);
    RECT area;
    GetFrameInteriorRect(image.dc, frame, &area, 2);
    int w = f.pictureRight - f.pictureLeft, h = std::abs(f.pictureTop - f.pictureBottom);
    // Logical y may grow up or down with the mapping mode; the interior rectangle's own order
    // tells which way is down the page.
    int down = area.bottom < area.top ? -1 : 1;
    POINT p{area.left + int(w * fx), area.top + down * int(h * fy)};
    LPtoDP(image.dc, &p, 1);
    std::vector<DWORD> pixels = image.Pixels();
    // Rows are kClientWidth pixels long, so the image must have been made at that width. The mask
    // drops the top byte and leaves 0x00RRGGBB.
    return pixels[std::size_t(p.y) * kClientWidth + std::size_t(p.x)] & 0xFFFFFF;
  }
  // An empty result stands for a name that can't be turned into a host path; callers check the
  // size before they look at bytes.
  std::vector<BYTE> DataFile(HLOCAL frame) {
    std::string host;
    if (DosToHost(String(frame, kTempDataFile), host) != 0) return {};
    return ReadBytes(host);
  }
  // Twice as wide as high, like the 72 x 36 boxes it is used with; the colours meet at column 24.
  std::vector<BYTE> RedBlueTiff() {
    return Tiff(48, 24, [](int x, int y) { return RedBlue(x, y, 48); });
  }
};

// The box doesn't start at 0 0, so a size taken from its upper right corner alone would show: the
// width is 82 - 10 = 72, the height 56 - 20 = 36.
TEST_F(EpsImport, ATiffPreviewIsShownInTheFrameAtTheBoundingBoxsSize) {
  std::string ps = PostScript("10 20 82 56");
  EpsLayout layout;
  std::vector<BYTE> bytes = BinaryEps(ps, {}, RedBlueTiff(), &layout);
  for (bool store : {false, true}) {
    SCOPED_TRACE(store ? "stored" : "linked");
    std::string name = Put("PHOTO.EPS", bytes);
    HLOCAL frame = TextFrame();
    DefaultBox.MessageCount = 0;
    ASSERT_EQ(ImportEpsFile(frame, name.c_str(), store, false), 1);
    EXPECT_EQ(DefaultBox.MessageCount, 0) << DefaultBox.LastMessage.text;
    const FrameRecord& f = *Rec<FrameRecord>(frame);
    // kFrameText is in the mask so that the check also proves it was cleared: the frame has
    // stopped being a text frame.
    EXPECT_EQ(f.flags & (kFrameEps | kFramePicture | kFrameText), kFrameEps | kFramePicture);
    EpsPictureRecord eps = Description(frame);
    EXPECT_EQ(std::uint32_t(eps.llx), 10u);
    EXPECT_EQ(std::uint32_t(eps.lly), 20u);
    EXPECT_EQ(std::uint32_t(eps.urx), 82u);
    EXPECT_EQ(std::uint32_t(eps.ury), 56u);
    // The description points at the PostScript inside the binary file, past the 30-byte header,
    // and not at the whole file.
    EXPECT_EQ(std::uint32_t(eps.sectionOffset), std::uint32_t(layout.ps.offset));
    EXPECT_EQ(std::uint32_t(eps.sectionLength), std::uint32_t(layout.ps.length));
    EXPECT_EQ(std::uint32_t(eps.previewKind), 2u);
    std::string printed = eps.fileName;
    EXPECT_EQ(String(frame, kSourceFile), printed);
    if (store) {
      // A copy of the user's file, the document's to keep.
      EXPECT_NE(printed, name);
      EXPECT_FALSE(f.flags & kFrameUserFile);
      std::string host;
      ASSERT_EQ(DosToHost(printed, host), 0);
      EXPECT_EQ(ReadBytes(host), bytes);
    } else {
      EXPECT_EQ(printed, name);
      EXPECT_TRUE(f.flags & kFrameUserFile);
    }
    // 72 x 36 points: the bitmap data file's twips size.
    std::vector<BYTE> data = DataFile(frame);
    ASSERT_GE(data.size(), 16u);
    EXPECT_EQ(data[0], 'H');
    // Two little-endian 16-bit numbers at bytes 10 and 12. At 20 twips to the point, 72 points
    // make 1440 and 36 make 720; the height is stored with its sign turned.
    EXPECT_EQ(std::int16_t(data[10] | data[11] << 8), 1440);
    EXPECT_EQ(std::int16_t(data[12] | data[13] << 8), -720);
    ScreenImage image(kClientWidth, kClientHeight);
    Paint(image);
    // A quarter and three quarters across are the middles of the red and the blue half, well away
    // from the border where scaling could mix them.
    EXPECT_EQ(PictureAt(image, frame, 0.25, 0.5), 0xFF0000u);
    EXPECT_EQ(PictureAt(image, frame, 0.75, 0.5), 0x0000FFu);
    // Only the stored copy is left of the import's own files.
    EXPECT_EQ(EpsTempFiles().size(), store ? 1u : 0u);
    // Off the page first, then freed; the second pass then paints its own frame alone.
    UnlinkPageFrame(frame);
    FreeFrame(frame);
  }
}

// A plain file has no binary header, so its PostScript section starts at offset 0.
TEST_F(EpsImport, WithoutAPreviewABoxWithItsDiagonalsIsShownAndTheNoteToldOnce) {
  std::string name = Put("PLAIN.EPS", PostScript("0 0 612 792"));
  HLOCAL frame = TextFrame();
  DefaultBox.MessageCount = 0;
  ASSERT_EQ(ImportEpsFile(frame, name.c_str(), false, false), 1);
  EXPECT_EQ(DefaultBox.MessageCount, 1) << DefaultBox.LastMessage.text;
  EXPECT_EQ(std::string(DefaultBox.LastMessage.text),
            "This graphic will not display on-screen.  However, it will print on PostScript printers.");
  EXPECT_EQ(std::uint32_t(Description(frame).previewKind), std::uint32_t(kEpsPreviewPlaceholder));
  EXPECT_EQ(std::uint32_t(Description(frame).sectionOffset), 0u);
  std::vector<BYTE> data = DataFile(frame);
  PLACEABLEHEADER header{};
  ASSERT_GE(data.size(), sizeof header);
  std::memcpy(&header, data.data(), sizeof header);
  // 612 x 20 = 12240 and 792 x 20 = 15840 twips, both within the header's 16-bit fields.
  EXPECT_EQ(int(header.right) - header.left, 12240);
  EXPECT_EQ(int(header.bottom) - header.top, 15840);
  // Fitted into the frame: its crossing diagonals in the middle.
  Rec<FrameRecord>(frame)->scaling = kScaleFit;
  // The scaling was changed behind the painter's back, so a snapshot taken at the old scale must
  // not be used again.
  DropPictureSnapshot(frame);
  ScreenImage image(kClientWidth, kClientHeight);
  Paint(image);
  RECT area;
  GetFrameInteriorRect(image.dc, frame, &area, 2);
  POINT p[2] = {{area.left, area.top}, {area.right, area.bottom}};
  LPtoDP(image.dc, p, 2);
  std::vector<DWORD> pixels = image.Pixels();
  int ink = 0;
  // Rounding can put the crossing a pixel off the computed middle, so the 3 x 3 pixels around it
  // are searched for one that isn't background.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      std::size_t at = std::size_t((p[0].y + p[1].y) / 2 + dy) * kClientWidth + std::size_t((p[0].x + p[1].x) / 2 + dx);
      ink += (pixels[at] & 0xFFFFFF) != 0xFFFFFF;
    }
  EXPECT_GT(ink, 0);
  // Not while printing.
  HLOCAL other = TextFrame();
  DefaultBox.MessageCount = 0;
  PictureHost.Printing = true;
  // EXPECT, not ASSERT: a failure here must still reach the next line, which puts the shared
  // Printing flag back.
  EXPECT_EQ(ImportEpsFile(other, name.c_str(), false, false), 1);
  PictureHost.Printing = false;
  EXPECT_EQ(DefaultBox.MessageCount, 0);
}

// The size is the same as the fixture's because one 22-byte header is taken off and another put
// on. 100 x 50 points become 2000 x 1000 units at 1440 to the inch. That size check comes first
// since the later comparison walks both files to the same length.
TEST_F(EpsImport, AMetafilePreviewIsMadePlaceableAtTheBoxsSize) {
  // The fixture is placeable: the filter hands on the plain metafile.
  std::vector<BYTE> wmf = ReadBytes(kShapes);
  std::string name = Put("SHAPES.EPS", BinaryEps(PostScript("0 0 100 50"), wmf, {}));
  HLOCAL frame = TextFrame();
  ASSERT_EQ(ImportEpsFile(frame, name.c_str(), false, false), 1);
  EXPECT_EQ(std::uint32_t(Description(frame).previewKind), 1u);
  std::vector<BYTE> file = DataFile(frame);
  ASSERT_EQ(file.size(), wmf.size());
  PLACEABLEHEADER header;
  std::memcpy(&header, file.data(), sizeof header);
  EXPECT_EQ(header.key, PLACEABLE_KEY);
  EXPECT_EQ(header.right, 2000);
  EXPECT_EQ(header.bottom, 1000);
  EXPECT_EQ(header.inch, 1440);
  EXPECT_EQ(header.checksum, GdiPlaceableChecksum(&header));
  // Past the header the metafile must come through byte for byte.
  EXPECT_TRUE(std::equal(file.begin() + 22, file.end(), wmf.begin() + 22));
  ScreenImage image(kClientWidth, kClientHeight);
  Paint(image);
  ScreenImage bare(kClientWidth, kClientHeight);
  PaintBare(bare);
  // Asks only that the metafile drew something in the frame, not what it drew.
  EXPECT_GT(Compare(bare, image, frame).differing, 0);
}

// The body is only a byte pattern, not a real metafile, as the header is put on without reading
// what follows.
TEST_F(EpsImport, AMetafileLongerThanOneBufferKeepsItsTail) {
  // The odd 17 bytes make the last block a short one for a buffer of any usual size.
  std::vector<BYTE> body(100 * 1024 + 17);
  // i * 7 alone repeats every 256 bytes, so a block written twice or out of order could go unseen;
  // i / 251 shifts the pattern from one block to the next.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = BYTE(i * 7 + i / 251);
  std::string name = Put("LONG.WMF", body);
  ASSERT_TRUE(AddPlaceableHeaderToFile(name.c_str(), 3000, 2000, 0, 0));
  std::vector<BYTE> file = ReadBytes((dir / "root" / "PICS" / "LONG.WMF").string());
  ASSERT_EQ(file.size(), 22 + body.size());
  EXPECT_TRUE(std::equal(body.begin(), body.end(), file.begin() + 22));
  EXPECT_TRUE(EpsTempFiles().empty());
}

// Each import asks for a stored copy, the harder case: a refusal must leave no copy in the
// temporary directory either.
TEST_F(EpsImport, AFileThatIsNotSoundEpsIsRefusedAndTheFrameKeptAsItWas) {
  std::string ps = PostScript("0 0 72 72");
  std::vector<BYTE> tiff = RedBlueTiff();
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    const char* message;
  };
  // The edit changes only the numbers in the header; the sections stay where they were laid out,
  // so each lie is about otherwise good data.
  auto lying = [&](std::function<void(EpsLayout&)> edit) { return BinaryEps(ps, {}, tiff, nullptr, edit); };
  auto text = [](const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); };
  const char* wrongType = "File is not the correct type for the import filter.";
  // The wrapping case has an offset 16 below 2^32: added in 32 bits, offset and length come to
  // length - 16, which would look inside the file. The TIFF is the last section, so one byte more
  // is already past the end. In the oversized box 2000 points are 40000 twips, over 32767.
  const Case cases[] = {
      {"PostScript past the end", lying([](EpsLayout& l) { l.ps.length += 5000; }), wrongType},
      {"TIFF past the end", lying([](EpsLayout& l) { l.tiff.length += 1; }), wrongType},
      {"TIFF offset wrapping", lying([](EpsLayout& l) { l.tiff.offset = 0xFFFFFFF0u; }), wrongType},
      {"PostScript inside the header", lying([](EpsLayout& l) { l.ps.offset = 8; }), wrongType},
      {"no PostScript", lying([](EpsLayout& l) { l.ps = {}; }), wrongType},
      {"a header cut short", std::vector<BYTE>{0xC5, 0xD0, 0xD3, 0xC6, 30, 0, 0}, wrongType},
      {"no bounding box", text("%!PS-Adobe-3.0 EPSF-3.0\n0 0 moveto\n"), wrongType},
      {"box at the end only", text("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: (atend)\n"), wrongType},
      {"inverted box", text(PostScript("100 0 0 100")), wrongType},
      {"empty box", text(PostScript("0 0 0 100")), wrongType},
      {"box over 16-bit twips", text(PostScript("0 0 2000 2000")), wrongType},
      {"not PostScript", text("GIF89a not at all"), wrongType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string name = Put("BAD.EPS", c.bytes);
    HLOCAL frame = TextFrame();
    // Chain and flags are noted before the import, so that a frame emptied and then refilled would
    // show as a different handle.
    RecordHandle chain = Rec<FrameRecord>(frame)->text;
    DWORD flags = Rec<FrameRecord>(frame)->flags;
    DefaultBox.MessageCount = 0;
    EXPECT_LT(ImportEpsFile(frame, name.c_str(), true, false), 0);
    EXPECT_EQ(DefaultBox.MessageCount, 1);
    EXPECT_EQ(std::string(DefaultBox.LastMessage.text), c.message);
    EXPECT_EQ(Rec<FrameRecord>(frame)->flags, flags);
    EXPECT_EQ(Rec<FrameRecord>(frame)->text, chain);
    EXPECT_EQ(String(frame, kSourceFile), "");
    EXPECT_TRUE(EpsTempFiles().empty());
    UnlinkPageFrame(frame);
    FreeFrame(frame);
  }
  // A missing file says so.
  HLOCAL frame = TextFrame();
  EXPECT_LT(ImportEpsFile(frame, "C:\\PICS\\NONE.EPS", false, false), 0);
  EXPECT_EQ(std::string(DefaultBox.LastMessage.text), "Cannot open file for import/export.");
}

// Taking the text chain away by hand leaves the frame as one read back from a document: picture
// and source name are there, the description isn't. Painting has to make it again without a
// message.
TEST_F(EpsImport, AFrameReadBackWithoutItsDescriptionGetsItAgainWhenPaintedAndKeepsItsPicture) {
  std::string name = Put("PHOTO.EPS", BinaryEps(PostScript("0 0 72 36"), {}, RedBlueTiff()));
  HLOCAL frame = TextFrame();
  ASSERT_EQ(ImportEpsFile(frame, name.c_str(), false, false), 1);
  EpsPictureRecord before = Description(frame);
  ScreenImage image(kClientWidth, kClientHeight);
  Paint(image);
  // Moved in its frame: the re-import must not put it back.
  Rec<FrameRecord>(frame)->originX = 240;
  // A copy by value, since the frame's record may be rewritten by the next paint.
  FrameRecord kept = *Rec<FrameRecord>(frame);
  // The chain is destroyed through the handle in the record, so the handle is cleared only
  // afterwards.
  DestroyParagraphChain(Rec<FrameRecord>(frame)->text, true);
  Rec<FrameRecord>(frame)->text = kNoRecord;
  DefaultBox.MessageCount = 0;
  Paint(image);
  EXPECT_EQ(DefaultBox.MessageCount, 0);
  // Must hold before Description is called, which would otherwise give a zeroed record.
  ASSERT_NE(Rec<FrameRecord>(frame)->text, kNoRecord);
  EpsPictureRecord after = Description(frame);
  EXPECT_EQ(std::string(after.fileName), name);
  EXPECT_EQ(std::uint32_t(after.sectionLength), std::uint32_t(before.sectionLength));
  const FrameRecord& f = *Rec<FrameRecord>(frame);
  EXPECT_EQ(f.originX, 240);
  EXPECT_EQ(f.pictureRight, kept.pictureRight);
  EXPECT_EQ(f.pictureBottom, kept.pictureBottom);
  EXPECT_TRUE(f.flags & kFrameUserFile);
  EXPECT_EQ(String(frame, kSourceFile), name);

  // A file gone since: told once, not at every paint.
  DestroyParagraphChain(Rec<FrameRecord>(frame)->text, true);
  Rec<FrameRecord>(frame)->text = kNoRecord;
  // With both the description and the file gone, the first paint can't make the description again;
  // the second must stay quiet about it.
  fs::remove(dir / "root" / "PICS" / "PHOTO.EPS");
  DefaultBox.MessageCount = 0;
  Paint(image);
  Paint(image);
  EXPECT_EQ(DefaultBox.MessageCount, 1);
  EXPECT_EQ(Rec<FrameRecord>(frame)->text, kNoRecord);
}

}  // namespace

namespace {

// The import still succeeds, as the header and the PostScript are sound and only the preview is
// bad.
TEST_F(EpsImport, APreviewThatDoesNotGoInStillLeavesTheDescriptionForPrinting) {
  // A little-endian TIFF signature, then a first directory offset of 0x7FFFFFFF in a file of 12
  // bytes.
  std::vector<BYTE> broken = {'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4};
  std::string name = Put("BROKEN.EPS", BinaryEps(PostScript("0 0 72 72"), {}, broken));
  HLOCAL frame = TextFrame();
  ASSERT_EQ(ImportEpsFile(frame, name.c_str(), false, false), 1);
  const FrameRecord& f = *Rec<FrameRecord>(frame);
  // The text frame's own paragraphs and flow rectangles gave way to it.
  EXPECT_EQ(f.flags & (kFrameEps | kFramePicture | kFrameText), kFrameEps | kFramePicture);
  EXPECT_EQ(f.textAreas, 0);
  // The kind still says TIFF, although no such preview could be shown.
  EXPECT_EQ(std::uint32_t(Description(frame).previewKind), 2u);
  EXPECT_EQ(std::string(Description(frame).fileName), name);
  EXPECT_TRUE(EpsTempFiles().empty());
}

// The match is exact, not a test of lying inside the file: one byte less than the header's length
// is refused, and so is offset + 1 with length - 1, which ends at the same byte.
TEST_F(EpsImport, PrintingPassesOnlyASectionTheFileStillHoldsWhereTheDescriptionSays) {
  std::string ps = PostScript("0 0 72 72");
  EpsLayout layout;
  std::vector<BYTE> bytes = BinaryEps(ps, {}, {}, &layout);
  std::string binary = Put("B.EPS", bytes), plain = Put("P.EPS", ps);
  // The name in the record stays empty because the file is passed beside it.
  EpsPictureRecord eps{0, 0, 72, 72, layout.ps.offset, layout.ps.length, {}, 4};
  EXPECT_TRUE(EpsSectionMatchesFile(binary.c_str(), eps));
  struct Case {
    const char* what;
    std::string file;
    std::uint32_t offset, length;
    bool sent;
  };
  // A plain file has no header to compare with, so its section must start at 0 and end within the
  // file: bytes 5 to 14 exist but are refused, as is a length one over the size.
  const Case cases[] = {
      {"another length than the header's", binary, layout.ps.offset, layout.ps.length - 1, false},
      {"another offset than the header's", binary, layout.ps.offset + 1, layout.ps.length - 1, false},
      {"past the file's end", binary, layout.ps.offset, layout.ps.length + 100, false},
      {"plain, from 0", plain, 0, std::uint32_t(ps.size()), true},
      {"plain, not from 0", plain, 5, 10, false},
      {"plain, past the end", plain, 0, std::uint32_t(ps.size()) + 1, false},
      {"a file gone", "C:\\PICS\\GONE.EPS", 0, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eps.sectionOffset = c.offset;
    eps.sectionLength = c.length;
    EXPECT_EQ(EpsSectionMatchesFile(c.file.c_str(), eps), c.sent);
  }
}

}  // namespace
