// The picture host: the registry read from WIN.INI and its cache, the
// stream callbacks over the current file, the snapshot file's header
// checks, the library table's four slots and the scaling of pictures.
#include "view/pichost.h"

#include <sys/stat.h>

#include "picture_frames_fixture.h"

namespace {

using namespace picframes;
namespace fs = std::filesystem;

// Tests that need other registry entries go through Rebuild. BuildObjectRegistry prefers a sound
// cache file in the program directory, so writing a new WIN.INI alone would leave the old records
// in force.
class PictureHostTest : public FramePaintTest {
 protected:
  // The registry built again from this WIN.INI, without the cache.
  void Rebuild(const std::string& winIni) {
    // The cache has to go before the build, or the text just written would not be read. ASSERT_EQ
    // leaves only this helper on failure; the calling test goes on with its own checks.
    WinIni(winIni);
    fs::remove(program / kRegistryCacheName);
    ASSERT_EQ(BuildObjectRegistry(), 1);
  }
  const ObjectRegistryRecord* Type(const char* type) { return FindRegistryType(type); }
};

// One WIN.INI carries both the entries that must give records and those that must not, so each
// check below is about which lines survive. The lines vary on purpose: blanks around the commas,
// library names in another case, a library without a menu key.
TEST_F(PictureHostTest, RegistryTakesLibrariesFiltersAndMenuEntriesFromWinIni) {
  Rebuild(
      "[VLMVISD]\n"
      "x=VLMPAINT.DLL , .BMP , CF_BITMAP\n"
      "y=VLMWMF.DLL,.WMF,CF_METAFILEPICT,CF_TEXT\n"
      "toolong=AVERYLONGNAME.DLL,.ABC\n"
      "[Velmora]\n"
      "vlmfilter01=Import only,X,.PCX,PCXF.FLT\n"
      "vlmfilter02=Graphics,G,.GIF,GIFF.FLT\n"
      "raz1=Unknown,NOTHERE.DLL\n"
      "raz2=&Bitmap,vlmpaint.dll\n"
      "raz3=&Metafile,VLMWMF.DLL\n");
  // The lookup is by a lower-case type although the entry says .BMP, so this also checks that case
  // does not count.
  const ObjectRegistryRecord* bmp = Type(".bmp");
  ASSERT_NE(bmp, nullptr);
  EXPECT_STREQ(bmp->library, "VLMPAINT.DLL");
  // The clipboard names become their Windows numbers, CF_BITMAP being 2, and a zero follows the
  // last one. The .WMF entry lists two, so it gives 3 and then 1, in the order written.
  EXPECT_EQ(bmp->formats[0], 2);
  EXPECT_EQ(bmp->formats[1], 0);
  // The first menu key names no record: it takes no id.
  EXPECT_EQ(bmp->commandId, kCmdPictureType1);
  EXPECT_STREQ(bmp->menuText, "&Bitmap");
  EXPECT_TRUE(bmp->capabilities & kCapScaling) << "from the library's LibInit";
  const ObjectRegistryRecord* wmf = Type(".WMF");
  ASSERT_NE(wmf, nullptr);
  EXPECT_EQ(wmf->commandId, kCmdPictureType2);
  EXPECT_EQ(wmf->formats[0], 3);
  EXPECT_EQ(wmf->formats[1], 1);
  // A name that does not fit is not cut into another name.
  EXPECT_EQ(Type(".ABC"), nullptr);
  // Of the two filter lines only the one marked G gives a record; the one marked X must leave
  // none. The loop checks each filter record as well as their number, so the wrong survivor fails
  // too.
  int filters = 0;
  for (const ObjectRegistryRecord& r : PictureRegistry.records)
    if (r.kind == 'F') {
      ++filters;
      EXPECT_STREQ(r.library, "GIFF.FLT");
      EXPECT_STREQ(r.type, ".GIF");
    }
  EXPECT_EQ(filters, 1);
}

// Thirty libraries ask for menu entries but only 24 ids exist. Entries 0 to 23 get
// kCmdFirstPicture + i, and from index 24 on the id stays 0.
TEST_F(PictureHostTest, MenuIdsStopAtTheLastPictureCommand) {
  std::string ini = "[VLMVISD]\n", keys = "[Velmora]\n";
  for (int i = 1; i <= 30; ++i) {
    // Each library has a type of its own, .T1 to .T30, so that none of the records fall together
    // and the count of 30 holds.
    ini += "k" + std::to_string(i) + "=LIB" + std::to_string(i) + ".DLL,.T" + std::to_string(i) + "\n";
    keys += "raz" + std::to_string(i) + "=Entry,LIB" + std::to_string(i) + ".DLL\n";
  }
  Rebuild(ini + keys);
  const auto& records = PictureRegistry.records;
  ASSERT_EQ(records.size(), 30u);
  for (int i = 0; i < 30; ++i) {
    // The library name tells whether a load was tried: these libraries do not exist, so a try
    // empties the name. It must be empty for exactly the entries that got an id.
    EXPECT_EQ(records[i].commandId, i < 24 ? kCmdFirstPicture + i : 0) << i;
    // An entry whose library does not load leaves its type without one;
    // beyond the last id nothing is loaded at all.
    EXPECT_EQ(records[i].library[0] == 0, i < 24) << i;
  }
}

TEST_F(PictureHostTest, TheCacheWinsUntilItIsDamagedOrNotTheUsersOwn) {
  Rebuild("[VLMVISD]\nx=VLMPAINT.DLL,.BMP,CF_BITMAP\n");
  fs::path cache = program / kRegistryCacheName;
  ASSERT_TRUE(fs::exists(cache));
  // The cache is a two-byte count and then records of 71 bytes, so one record makes 73. The damage
  // below relies on this layout: in a record the kind is at offset 0, the id at 1 and 2 with the
  // low byte first, and the library name at 43 to 55.
  EXPECT_EQ(fs::file_size(cache), 2u + 71u);
  // A new key has no effect while the cache stands.
  WinIni("[VLMVISD]\nx=VLMPAINT.DLL,.BMP,CF_BITMAP\ny=VLMWMF.DLL,.WMF\n");
  ASSERT_EQ(BuildObjectRegistry(), 1);
  EXPECT_EQ(Type(".WMF"), nullptr);
  std::vector<BYTE> good = ReadBytes(cache.string());
  // Writes a changed copy of the sound cache and builds again. The .WMF type stands only in
  // WIN.INI, so finding it means the cache was rejected, and not finding it means the cache was
  // used. Each call starts from the good bytes, because a rejected cache may have been replaced by
  // the build before. The mode is set to 0644 so that only the contents can be the reason for a
  // rejection.
  auto damaged = [&](const std::function<void(std::vector<BYTE>&)>& change) {
    std::vector<BYTE> bytes = good;
    change(bytes);
    WriteBytes(cache, bytes);
    ::chmod(cache.c_str(), 0644);
    EXPECT_EQ(BuildObjectRegistry(), 1);
    return Type(".WMF") != nullptr;
  };
  EXPECT_TRUE(damaged([](auto& b) { b.pop_back(); })) << "truncated";
  // The count now promises 65535 records where the file holds one.
  EXPECT_TRUE(damaged([](auto& b) { b[0] = b[1] = 0xFF; })) << "count 0xFFFF";
  // All 13 bytes of the name field are filled, which leaves no room for the closing zero.
  EXPECT_TRUE(damaged([](auto& b) { std::fill(b.begin() + 2 + 43, b.begin() + 2 + 56, 'A'); })) << "unterminated";
  // 451 is 0x01C3, stored as C3 and then 01.
  EXPECT_TRUE(damaged([](auto& b) { b[2 + 1] = 451 & 0xFF, b[2 + 2] = 451 >> 8; })) << "id 451";
  EXPECT_TRUE(damaged([](auto& b) { b[2] = 'Q'; })) << "unknown kind";
  EXPECT_TRUE(damaged([](auto& b) { std::memcpy(&b[2 + 43], "C:\\X.DLL", 9); })) << "a path";
  // The control for the cases above: the same steps without damage must keep the cache, or their
  // results would prove nothing about the change made.
  EXPECT_FALSE(damaged([](auto&) {})) << "a sound cache is read";
  // Writable by others: not believed.
  WriteBytes(cache, good);
  ::chmod(cache.c_str(), 0666);
  ASSERT_EQ(BuildObjectRegistry(), 1);
  EXPECT_NE(Type(".WMF"), nullptr);
}

// Each record is sound on its own here; only the two together are wrong. The check therefore has
// to compare records with each other and not just test the fields one by one.
TEST_F(PictureHostTest, ACacheNamingOneMenuIdTwiceIsBuiltAgain) {
  Rebuild("[VLMVISD]\nx=VLMPAINT.DLL,.BMP\ny=VLMWMF.DLL,.WMF\n[Velmora]\nraz1=&Bitmap,VLMPAINT.DLL\nraz2=&Metafile,VLMWMF.DLL\n");
  fs::path cache = program / kRegistryCacheName;
  std::vector<BYTE> bytes = ReadBytes(cache.string());
  // The offsets used next hold only if there are exactly two records; the second one starts at 2 +
  // 71.
  ASSERT_EQ(bytes.size(), 2u + 2 * 71u);
  // The second record takes the first one's id: two menu entries of one
  // command would be inserted.
  bytes[2 + 71 + 1] = bytes[2 + 1], bytes[2 + 71 + 2] = bytes[2 + 2];
  WriteBytes(cache, bytes);
  ::chmod(cache.c_str(), 0644);
  ASSERT_EQ(BuildObjectRegistry(), 1);
  ASSERT_NE(Type(".WMF"), nullptr);
  EXPECT_EQ(Type(".BMP")->commandId, kCmdPictureType1);
  EXPECT_EQ(Type(".WMF")->commandId, kCmdPictureType2) << "built again from WIN.INI";
}

// The callbacks take no file name or handle: they work on the stream named last by
// SetCurrentStream. The calls therefore form one sequence, and each result depends on the ones
// before it.
TEST_F(PictureHostTest, StreamCallbacksWorkOnlyOnTheFileTheyOpened) {
  const RazIoProcTable& io = PictureStreamProcs;
  char buffer[16] = {};
  SetCurrentStream("");
  // Failure has two forms in this table: read and write give 0xFFFF, while seek, close, open and
  // create give -1.
  EXPECT_EQ(io.read(buffer, 4), 0xFFFF) << "nothing open";
  EXPECT_EQ(io.write("abcd", 4), 0xFFFF);
  EXPECT_EQ(io.seek(0, 0), -1);
  EXPECT_EQ(io.close(), -1);
  EXPECT_EQ(io.open(), -1);
  SetCurrentStream("C:\\PICS\\STREAM.DAT");
  EXPECT_EQ(io.open(), -1) << "missing";
  int created = io.create();
  ASSERT_NE(created, -1);
  EXPECT_EQ(io.write("picture", 7), 7);
  // The second argument picks the origin: 2 counts from the end, giving 7 after seven bytes
  // written, and 0 counts from the start. Reading from position 2 then yields the remaining five
  // bytes although 16 were asked for.
  EXPECT_EQ(io.seek(0, 2), 7);
  EXPECT_EQ(io.seek(2, 0), 2);
  EXPECT_EQ(io.read(buffer, 16), 5);
  // The buffer was zeroed at the start and five bytes were read into it, so the comparison finds
  // its closing zero.
  EXPECT_STREQ(buffer, "cture");
  // A second open closes the first handle.
  int opened = io.open();
  ASSERT_NE(opened, -1);
  // The first handle must be closed by now. If the second open was given the same number, that
  // number is rightly in use, so -1 is passed instead and the check holds trivially.
  EXPECT_EQ(DosHostDescriptor(created == opened ? -1 : created), -1);
  EXPECT_EQ(io.close(), 0);
  EXPECT_EQ(io.close(), -1);
  // A FIFO is refused rather than waited on.
  ::mkfifo((dir / "root" / "PICS" / "FIFO.DAT").c_str(), 0600);
  SetCurrentStream("C:\\PICS\\FIFO.DAT");
  EXPECT_EQ(io.open(), -1);
}

// Starts from a header that fits and spoils one thing at a time. The control comes first: without
// it a function that refused everything would pass.
TEST_F(PictureHostTest, SnapshotHeadersMustFitTheDeviceAndTheirFile) {
  ScreenImage image(kClientWidth, kClientHeight);
  Zoom(image.dc, kZoomStandard);
  // The zoom is part of what must match. The header carries the window extent of the device
  // context, so Zoom has to run before the extent is read.
  DWORD extent = GetWindowExt(image.dc);
  SnapshotHeader good{kSnapshotMagic, 100, 50, 400, BYTE(GetDeviceCaps(image.dc, BITSPIXEL)),
                      BYTE(GetDeviceCaps(image.dc, PLANES)), WORD(GetDeviceCaps(image.dc, LOGPIXELSX)),
                      WORD(GetDeviceCaps(image.dc, LOGPIXELSY)), short(LOWORD(extent)), short(HIWORD(extent))};
  // 18 header bytes and 50 rows of 400 bytes make 20018; a row of 100 pixels takes four bytes for
  // each.
  std::uint64_t length = 18 + 400 * 50;
  EXPECT_TRUE(SnapshotHeaderFits(good, image.dc, length));
  struct Case {
    const char* name;
    // The length is passed along with the header so that a case can keep the two in step. With
    // 1000 pixels in rows of 2 bytes the length is set to 118, so the file size agrees and the
    // short row itself must be noticed.
    std::function<void(SnapshotHeader&, std::uint64_t&)> change;
  };
  const Case cases[] = {
      {"magic", [](SnapshotHeader& h, std::uint64_t&) { h.magic = 0x5354; }},
      {"short rows", [](SnapshotHeader& h, std::uint64_t& n) { h.width = 1000, h.bytesPerLine = 2, n = 18 + 2 * 50; }},
      {"too tall", [](SnapshotHeader& h, std::uint64_t& n) { h.height = 60000, n = 18 + 400ull * 60000; }},
      {"planes", [](SnapshotHeader& h, std::uint64_t&) { h.planes = 3; }},
      {"other zoom", [](SnapshotHeader& h, std::uint64_t&) { h.windowExtentX = short(h.windowExtentX * 2); }},
      {"other inch", [](SnapshotHeader& h, std::uint64_t&) { h.pixelsPerInchX = 300; }},
      {"file short", [](SnapshotHeader&, std::uint64_t& n) { n -= 1; }},
      {"file long", [](SnapshotHeader&, std::uint64_t& n) { n += 1; }},
      {"empty", [](SnapshotHeader& h, std::uint64_t& n) { h.width = 0, h.bytesPerLine = 0, n = 18; }},
  };
  for (const Case& c : cases) {
    // Fresh copies for each case, so that one change does not carry over into the next.
    SnapshotHeader h = good;
    std::uint64_t n = length;
    c.change(h, n);
    EXPECT_FALSE(SnapshotHeaderFits(h, image.dc, n)) << c.name;
  }
}

TEST_F(PictureHostTest, AHostileSnapshotSideFileIsRefusedAndLeftAlone) {
  fs::create_directories(dir / "root" / "DOCS");
  fs::path side = dir / "root" / "DOCS" / "REPORT.G01";
  // The header claims 60000 rows of 2 bytes, 120000 in all, while only 64 bytes follow it, and 2
  // bytes cannot hold a row of 1000 pixels.
  SnapshotHeader h{kSnapshotMagic, 1000, 60000, 2, 32, 1, 96, 96, 1440, -1440};
  std::vector<BYTE> bytes(sizeof h + 64);
  std::memcpy(bytes.data(), &h, sizeof h);
  WriteBytes(side, bytes);
  HLOCAL frame = PictureFrame(1800, 3000, 4600, 5400, "CHECKS.BMP", Checks(), ".BMP");
  ASSERT_TRUE(SetFrameString(*Rec<FrameRecord>(frame), kSnapshotFile, "C:\\DOCS\\REPORT.G01"));
  ScreenImage image(kClientWidth, kClientHeight);
  Zoom(image.dc, kZoomStandard);
  // Refusal has two sides: the load gives 0 and the frame forgets the name, but the file stays on
  // disk because it is not one of this instance's temporary files.
  EXPECT_EQ(LoadSnapshotFile(frame, image.dc), 0);
  EXPECT_TRUE(fs::exists(side)) << "not this instance's file";
  EXPECT_EQ(SnapshotName(frame), "");
  // Painted afresh instead, from the library.
  Paint(image);
  EXPECT_NE(Rec<FrameRecord>(frame)->snapshot, 0);
  EXPECT_EQ(DefaultBox.MessageCount, 0);
  // Dropping a snapshot that names a side file only forgets the name.
  ASSERT_TRUE(SetFrameString(*Rec<FrameRecord>(frame), kSnapshotFile, "C:\\DOCS\\REPORT.G01"));
  DropPictureSnapshot(frame);
  EXPECT_TRUE(fs::exists(side));
  EXPECT_EQ(SnapshotName(frame), "");
}

// A snapshot is tied to the device and zoom it was made for. The test goes through three changes
// in turn, to printing, to a larger zoom and back, and each starts from the state the one before
// left in the frame.
TEST_F(PictureHostTest, SnapshotsAreNotUsedAcrossDevicesOrZooms) {
  HLOCAL frame = PictureFrame(1800, 3000, 4600, 5400, "CHECKS.BMP", Checks(), ".BMP");
  ScreenImage image(kClientWidth, kClientHeight);
  Paint(image);
  std::string first = SnapshotName(frame);
  ASSERT_FALSE(first.empty());
  // Made on the screen, not used while printing: dropped, its file gone.
  PictureHost.Printing = true;
  RECT area;
  GetFrameInteriorRect(image.dc, frame, &area, 2);
  // The call must give 0 and also clean up: the handle is cleared and the temporary file no longer
  // counts as this instance's.
  EXPECT_EQ(BlitCachedSnapshot(frame, image.dc, area), 0);
  PictureHost.Printing = false;
  EXPECT_EQ(Rec<FrameRecord>(frame)->snapshot, 0);
  EXPECT_FALSE(IsOwnTemporaryFile(first.c_str()));
  // A file made at another zoom is deleted and the picture drawn again.
  Paint(image);
  std::string second = SnapshotName(frame);
  // With the bitmap discarded, the next paint has only the snapshot file to turn to, and that file
  // was made at the standard zoom.
  GdiDiscardBitmap(HBITMAP(Rec<FrameRecord>(frame)->snapshot));
  ScreenImage zoomed(kClientWidth, kClientHeight);
  Zoom(zoomed.dc, kZoomEnlarged);
  PaintView(zoomed.dc);
  // Fails only if the old file still exists while the frame names another, which would leave it
  // behind. A new file under the same name is accepted.
  EXPECT_FALSE(IsOwnTemporaryFile(second.c_str()) && SnapshotName(frame) != second);
  ASSERT_NE(Rec<FrameRecord>(frame)->snapshot, 0);
  GetFrameInteriorRect(zoomed.dc, frame, &area, 2);
  // The interior is in logical units and the bitmap's width in pixels, so the corners go through
  // LPtoDP at the current zoom before they are compared.
  POINT p[2] = {{area.left, area.top}, {area.right, area.bottom}};
  LPtoDP(zoomed.dc, p, 2);
  BITMAP bm{};
  GetObject(Rec<FrameRecord>(frame)->snapshot, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, p[1].x - p[0].x) << "made at the new zoom";
  // Back at the first zoom the larger bitmap is not used.
  Paint(image);
  GetObject(Rec<FrameRecord>(frame)->snapshot, sizeof bm, &bm);
  GetFrameInteriorRect(image.dc, frame, &area, 2);
  POINT q[2] = {{area.left, area.top}, {area.right, area.bottom}};
  LPtoDP(image.dc, q, 2);
  EXPECT_EQ(bm.bmWidth, q[1].x - q[0].x);
}

// The profile is read by InitPictureObjects, so each value needs a reset and a new start. N and no
// give 0, Y and yes give 2; anything else, a missing key included, gives 1.
TEST_F(PictureHostTest, SnapshotModeComesFromTheProfile) {
  struct Case {
    const char* value;
    WORD mode;
  };
  for (Case c : {Case{"N", 0}, Case{"no", 0}, Case{"Y", 2}, Case{"yes", 2}, Case{"maybe", 1}, Case{nullptr, 1}}) {
    WinIni(std::string(kPictureTypes) + (c.value ? std::string("[Velmora]\nVISDSnapshotSave=") + c.value + "\n" : ""));
    ResetPictureHost();
    InitPictureObjects();
    EXPECT_EQ(PictureHost.SnapshotMode, c.mode) << (c.value ? c.value : "missing");
  }
  // With no files the bitmap is still kept.
  WinIni(std::string(kPictureTypes) + "[Velmora]\nVISDSnapshotSave=N\n");
  ResetPictureHost();
  InitPictureObjects();
  HLOCAL frame = PictureFrame(1800, 3000, 4600, 5400, "CHECKS.BMP", Checks(), ".BMP");
  ScreenImage image(kClientWidth, kClientHeight);
  Paint(image);
  EXPECT_NE(Rec<FrameRecord>(frame)->snapshot, 0);
  EXPECT_EQ(SnapshotName(frame), "");
}

// The library table has four slots and each of the first four types uses another library, so the
// table is full after the loop. What follows depends on that.
TEST_F(PictureHostTest, FourLibrariesAtOnceAndTheFifthWaitsQuietly) {
  const char* types[] = {".BMP", ".WMF", ".DRW", ".BAD"};
  // Runs parallel to the types above: data[i] is the content for types[i].
  const std::vector<BYTE> data[] = {Checks(), ReadBytes(kShapes), DrawingData(), {1}};
  setenv("VLMTFAIL_CODE", "0", 1);
  std::vector<HLOCAL> frames;
  for (int i = 0; i < 4; ++i) {
    std::string file = std::string("P") + char('0' + i) + types[i];
    frames.push_back(PictureFrame(1800, 3000, 4600, 5400, file.c_str(), data[i], types[i]));
    ASSERT_EQ(ActivatePicture(frames.back(), kSourceStream), 1) << types[i];
  }
  // A second picture of a loaded library shares its slot.
  HLOCAL again = PictureFrame(1800, 6000, 4600, 8400, "P4.BMP", Checks(), ".BMP");
  EXPECT_EQ(ActivatePicture(again, kSourceStream), 1);
  // A library that is not loaded finds no slot: not even tried, no message.
  HLOCAL fifth = PictureFrame(1800, 9000, 4600, 11400, "P5.NON", Checks(), ".NON");
  DefaultBox.MessageCount = 0;
  EXPECT_EQ(ActivatePicture(fifth, kSourceStream), 0);
  EXPECT_EQ(DefaultBox.MessageCount, 0);
  // A full table is not a fault of the picture, so the frame is not marked as failed and can be
  // tried again once a slot is free.
  EXPECT_FALSE(PictureFailed(fifth));
  // Releasing one picture of the bitmap library keeps it for the other.
  ReleasePicture(frames[0]);
  EXPECT_NE(FindLibrarySlot("vlmpaint.dll"), nullptr);
  ReleasePicture(again);
  // Both bitmap pictures are released now, so the library goes and its slot is free for the fifth
  // type.
  EXPECT_EQ(FindLibrarySlot("VLMPAINT.DLL"), nullptr);
  // Now it is tried (and this one is missing: told once).
  EXPECT_EQ(ActivatePicture(fifth, kSourceStream), 0);
  EXPECT_EQ(DefaultBox.MessageCount, 1);
  EXPECT_EQ(DefaultBox.LastMessage.helpContext, 1105);
  // The first frame comes through here a second time, having been released above. At the end no
  // slot may hold a module.
  for (HLOCAL f : frames) ReleasePicture(f);
  for (const PictureLibrarySlot& slot : PictureHost.libraries) EXPECT_EQ(slot.module, 0);
}

TEST_F(PictureHostTest, ScalingKeepsToItsModeAndTheLimits) {
  // The drawing's natural size comes from its bounds.
  HLOCAL frame = PictureFrame(1440, 1440, 7200, 4320, "BOXES.DRW", DrawingData(), ".DRW");
  ScreenImage image(kClientWidth, kClientHeight);
  Zoom(image.dc, kZoomStandard);
  RECT natural{};
  ASSERT_EQ(SizePicture(frame, image.dc, &natural), 1);
  // Top minus bottom, because the logical y axis points up; for the same reason the fitted
  // rectangle below has -H as its bottom.
  long w = natural.right - natural.left, h = natural.top - natural.bottom;
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  RECT area;
  GetFrameInteriorRect(image.dc, frame, &area, 2);
  long W = area.right - area.left, H = area.top - area.bottom;
  ASSERT_EQ(ActivatePicture(frame, kSourceStream), 1);
  // Sets the mode and percentage, scales, and reads the rectangle back from the frame. Results
  // carry over from call to call, which the custom case relies on.
  auto scaled = [&](WORD mode, WORD percent) {
    FrameRecord& f = *Rec<FrameRecord>(frame);
    f.scaling = mode;
    f.percentage = percent;
    ScalePicture(frame, image.dc);
    const FrameRecord& g = *Rec<FrameRecord>(frame);
    return std::array<long, 4>{g.pictureLeft, g.pictureTop, g.pictureRight, g.pictureBottom};
  };
  EXPECT_EQ(scaled(kScaleOriginal, 100), (std::array<long, 4>{natural.left, natural.top, natural.right, natural.bottom}));
  // The checks multiply before they divide, in whole numbers: 101 at 250 percent is 25250 / 100,
  // which gives 252.
  EXPECT_EQ(scaled(kScalePercent, 250),
            (std::array<long, 4>{natural.left * 250 / 100, natural.top * 250 / 100, natural.right * 250 / 100,
                                 natural.bottom * 250 / 100}));
  EXPECT_EQ(scaled(kScaleFit, 100), (std::array<long, 4>{0, 0, W, -H}));
  std::array<long, 4> kept = scaled(kScaleFit | kScaleKeepProportions, 100);
  // The side with the smaller ratio limits the size. A picture of 2000 by 1000 in an area of 5000
  // by 2000 gives 80000 across and 64000 down, so the height decides, the factor is 2000 / 1000
  // and the result is 4000 by 2000.
  bool byWidth = W * 32000 / w <= H * 32000 / h;
  long num = byWidth ? W : H, den = byWidth ? w : h;
  EXPECT_EQ(kept, (std::array<long, 4>{natural.left * num / den, natural.top * num / den, natural.right * num / den,
                                       natural.bottom * num / den}));
  // Custom keeps what it has; a size beyond 31680 twips is held there.
  EXPECT_EQ(scaled(kScaleCustom, 100), kept);
  // 31680 twips are 22 inches. The left edge must come out as 0 along with the limited width.
  std::array<long, 4> huge = scaled(kScalePercent, 2000);
  EXPECT_EQ(huge[2] - huge[0], 31680);
  EXPECT_EQ(huge[0], 0);
  ReleasePicture(frame);
}

}  // namespace

namespace {

using namespace picframes;

// A successful insertion turns the text frame into a picture frame; a failed one must change
// nothing. The second half needs the first, since it compares the frame with the state the good
// file left.
TEST_F(PictureHostTest, APictureFilePutIntoATextFrameShowsAndAFailedOneLeavesThePictureItHad) {
  HLOCAL frame = PlaceFrame(1, 1800, 3000, 4600, 5400, kFrameText);
  Rec<FrameRecord>(frame)->backgroundColor = RGB(255, 255, 255);
  Rec<FrameRecord>(frame)->text = MakeParagraph("Some text");
  WriteBytes(dir / "root" / "PICS" / "IN.BMP", Checks());
  ASSERT_EQ(InsertPictureFile(frame, "C:\\PICS\\IN.BMP", ".BMP", true), 1);
  const FrameRecord& f = *Rec<FrameRecord>(frame);
  EXPECT_TRUE(f.flags & kFramePicture);
  EXPECT_FALSE(f.flags & kFrameText);
  EXPECT_EQ(f.text, kNoRecord) << "its text went with it";
  EXPECT_EQ(f.scaling, kScaleFit | kScaleKeepProportions);
  EXPECT_EQ(SnapshotName(frame), "");
  char source[kFrameStringBytes];
  GetFrameString(f, kSourceFile, source, sizeof source);
  EXPECT_STREQ(source, "") << "embedded: no link";
  ScreenImage shown(kClientWidth, kClientHeight), direct(kClientWidth, kClientHeight);
  Paint(shown);
  PaintDirect(direct, frame, "VLMPAINT.DLL", Checks());
  // The frame as painted is compared with the library drawing the same data directly. The ink
  // count guards against two blank images, which would also be equal.
  Compared c = Compare(shown, direct, frame);
  EXPECT_EQ(c.differing, 0);
  EXPECT_GT(c.ink, 200);
  // A file the library cannot take: told once, the picture the frame had
  // stays as it was.
  char data[kFrameStringBytes];
  // The name of the data file and the handle are noted before the failing call, so that a picture
  // reloaded or swapped behind an equal look would still be noticed.
  GetFrameString(f, kTempDataFile, data, sizeof data);
  HGLOBAL handle = f.pictureData;
  // A BMP file starts with the letters BM; this one does not.
  WriteBytes(dir / "root" / "PICS" / "BAD.BMP", {'H', 'V', 0xFF, 0xFF, 0xFF, 0xFF});
  DefaultBox.MessageCount = 0;
  EXPECT_EQ(InsertPictureFile(frame, "C:\\PICS\\BAD.BMP", ".BMP", false), -2);
  EXPECT_EQ(DefaultBox.MessageCount, 1);
  // Both kind flags are masked and compared at once, so the picture flag must be set and the text
  // flag clear.
  EXPECT_EQ(Rec<FrameRecord>(frame)->flags & (kFramePicture | kFrameText), kFramePicture);
  EXPECT_EQ(Rec<FrameRecord>(frame)->pictureData, handle);
  char after[kFrameStringBytes];
  GetFrameString(*Rec<FrameRecord>(frame), kTempDataFile, after, sizeof after);
  EXPECT_STREQ(after, data);
  ScreenImage again(kClientWidth, kClientHeight);
  Paint(again);
  EXPECT_EQ(Compare(again, direct, frame).differing, 0);
  ReleasePicture(frame);
  for (const PictureLibrarySlot& slot : PictureHost.libraries) EXPECT_EQ(slot.module, 0);
  // Into a text frame, a failure leaves it an empty text frame.
  HLOCAL text = PlaceFrame(1, 5000, 3000, 7000, 5400, kFrameText);
  EXPECT_EQ(InsertPictureFile(text, "C:\\PICS\\BAD.BMP", ".BMP", false), -2);
  EXPECT_EQ(Rec<FrameRecord>(text)->flags & (kFramePicture | kFrameText), kFrameText);
  EXPECT_EQ(Rec<FrameRecord>(text)->pictureData, 0);
}

}  // namespace

namespace {

using namespace picframes;

// Follows one picture through opening, closing unchanged, opening again and removal. The frame is
// selected first because RemoveSelectedPicture takes no frame.
TEST_F(PictureHostTest, EditingInPlaceOpensAndClosesThePictureAndKeepsItsLibraryMeanwhile) {
  HLOCAL frame = PictureFrame(1800, 3000, 4600, 5400, "CHECKS.BMP", Checks(), ".BMP");
  SelectFrame(frame);
  ScreenImage image(kClientWidth, kClientHeight);
  Paint(image);
  // Nothing open: nothing to remove, messages pass by.
  EXPECT_EQ(RemoveSelectedPicture(), 0);
  EXPECT_EQ(PassPictureMessage(0, 0, 0x0200, 0, 0), 0);
  ASSERT_EQ(BeginPictureEdit(frame, 0, 0, image.dc), 1);
  EXPECT_TRUE(Rec<FrameRecord>(frame)->pictureState & kPictureOpen);
  ASSERT_NE(FindLibrarySlot("VLMPAINT.DLL"), nullptr);
  EXPECT_EQ(FindLibrarySlot("VLMPAINT.DLL")->inUse, 1);
  // The layout window's mouse messages reach the open picture.
  PassPictureMessage(0, 0, 0x0200, 0, MAKELONG(100, 100));
  // Closed without a change: nothing asked, the link kept, slot free.
  DefaultBox.MessageCount = 0;
  EXPECT_EQ(EndPictureEdit(frame, 0, 0, image.dc), 1);
  EXPECT_EQ(DefaultBox.MessageCount, 0);
  EXPECT_FALSE(Rec<FrameRecord>(frame)->pictureState & kPictureOpen);
  // The slot is still found after closing, with a use count of 0: the library stays loaded, and
  // only the removal further down empties the table.
  EXPECT_EQ(FindLibrarySlot("VLMPAINT.DLL")->inUse, 0);
  EXPECT_NE(Rec<FrameRecord>(frame)->snapshot, 0) << "a fresh snapshot";
  // Open again and asked to go: the picture leaves the frame.
  ASSERT_EQ(BeginPictureEdit(frame, 0, 0, image.dc), 1);
  EXPECT_EQ(RemoveSelectedPicture(), 1);
  // Removal does not delete the frame; it becomes a text frame again.
  EXPECT_EQ(Rec<FrameRecord>(frame)->flags & (kFramePicture | kFrameText), kFrameText);
  DeselectFrame(frame);
  for (const PictureLibrarySlot& slot : PictureHost.libraries) EXPECT_EQ(slot.module, 0);
}

// The library's capabilities decide: without the one asked for here, opening gives 0 and the
// frame's open flag stays clear.
TEST_F(PictureHostTest, ALibraryWithoutEditingIsNotOpened) {
  HLOCAL frame = PictureFrame(1800, 3000, 4600, 5400, "BOXES.DRW", DrawingData(), ".DRW");
  SelectFrame(frame);
  ScreenImage image(kClientWidth, kClientHeight);
  Zoom(image.dc, kZoomStandard);
  EXPECT_EQ(HasPictureCapability(frame, 2), 0);
  EXPECT_EQ(BeginPictureEdit(frame, 0, 0, image.dc), 0);
  EXPECT_FALSE(Rec<FrameRecord>(frame)->pictureState & kPictureOpen);
  DeselectFrame(frame);
}

}  // namespace
