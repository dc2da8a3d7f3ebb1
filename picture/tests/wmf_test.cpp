// The metafile library in the test host: placeable and plain metafiles
// from the stream, metafile pictures from the clipboard, their sizes, and
// their painting against the platform's own playback.
#include <algorithm>

#include "picture_host.h"
#include "platform/clipboard.h"
#include "platform/metafile.h"

namespace {

using host::Canvas;
using host::Frame;

const std::string kShapes = std::string(VLM_SOURCE_DIR) + "/platform/gdi/tests/fixtures/shapes.wmf";

class Wmf : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(lib.Loaded()); }
  void TearDown() override {
    for (HGLOBAL h : handles) GlobalFree(h);
  }
  // Activates a picture from the bytes given as its data file.
  WORD Activate(const std::vector<BYTE>& bytes, HGLOBAL* out) {
    host::g_stream.path = root.Work("pic.raz");
    host::WriteFile(host::g_stream.path, bytes);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);  // a handle that has data
    handles.push_back(h);
    *out = h;
    return lib.activate(h, kSourceStream, &host::kProcs);
  }
  RECT Size(HGLOBAL h) {
    RECT r{};
    DWORD origin = 0;
    EXPECT_EQ(lib.size(h, 0, &r, &origin), kPicOk);
    return r;
  }
  host::Root root;
  host::Library lib{"VLMWMF.DLL"};
  std::vector<HGLOBAL> handles;
};

std::vector<BYTE> Placeable(int left, int top, int right, int bottom, int inch, DWORD reserved = 0, WORD hmf = 0) {
  auto bytes = host::ReadFile(kShapes);
  PLACEABLEHEADER p;
  std::memcpy(&p, bytes.data(), sizeof p);
  p.left = static_cast<std::int16_t>(left);
  p.top = static_cast<std::int16_t>(top);
  p.right = static_cast<std::int16_t>(right);
  p.bottom = static_cast<std::int16_t>(bottom);
  p.inch = static_cast<WORD>(inch);
  p.reserved = reserved;
  p.hmf = hmf;
  std::memcpy(bytes.data(), &p, sizeof p);
  return bytes;
}

TEST_F(Wmf, LifecycleFollowsTheCallingOrder) {
  EXPECT_EQ(lib.init(kHostVersion), 42);
  HGLOBAL h = host::EmptyHandle();
  handles.push_back(h);
  host::g_stream.opens = 0;
  EXPECT_EQ(lib.activate(h, kSourceStream, &host::kProcs), kPicOk);
  EXPECT_EQ(host::g_stream.opens, 0) << "an empty picture reads nothing";
  EXPECT_EQ(lib.activate(h, kSourceStream, &host::kProcs), kPicWrongState);
  EXPECT_EQ(lib.message(h, PictureMessageBlock{}, FrameInfo{}), 0u);
  Canvas c(40, 40);
  EXPECT_EQ(lib.paint(h, c.dc, c.dc, Frame(0, 0, 40, 40)), kPicOk);
  EXPECT_EQ(lib.terminate(h), kPicOk);
  // Inactive: every call but activate is refused and changes nothing.
  RECT r{1, 2, 3, 4};
  DWORD origin = 7;
  EXPECT_EQ(lib.size(h, 0, &r, &origin), kPicWrongState);
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(origin, 7u);
  EXPECT_EQ(lib.paint(h, c.dc, c.dc, Frame(0, 0, 40, 40)), kPicWrongState);
  EXPECT_EQ(lib.duplicate(h, kDuplicateToStream), kPicWrongState);
  EXPECT_EQ(lib.terminate(h), kPicWrongState);
  // The host's second activation loads the data that has come meanwhile.
  host::g_stream.path = root.Work("pic.raz");
  host::WriteFile(host::g_stream.path, host::ReadFile(kShapes));
  EXPECT_EQ(lib.activate(h, kSourceStream, &host::kProcs), kPicOk);
  EXPECT_EQ(Size(h).right, 1999 * 1440 / 1200);
  EXPECT_EQ(lib.terminate(h), kPicOk);
  EXPECT_TRUE(root.TempFiles().empty()) << "terminate removes the disk metafile";
  EXPECT_EQ(lib.exit(), 0);
}

TEST_F(Wmf, PlaceableHeaderGivesTheSize) {
  HGLOBAL h;
  ASSERT_EQ(Activate(Placeable(0, 0, 1440, 720, 1440), &h), kPicOk);
  RECT r = Size(h);
  EXPECT_EQ(r.right - r.left, 1440);
  EXPECT_EQ(r.top - r.bottom, 720);
  EXPECT_EQ(root.TempFiles().size(), 1u);
  EXPECT_EQ(root.TempFiles()[0].substr(0, 4), "~WMF");
}

// Bad headers are refused with 10 and leave no temporary file.
TEST_F(Wmf, RefusesWhatItCannotRead) {
  auto noKey = host::ReadFile(kShapes);
  noKey[0] = 'X';
  auto mode = Placeable(0, 0, 100, 100, 1440, 0xFFEEDDCC, 99);
  const struct {
    const char* what;
    std::vector<BYTE> bytes;
  } kCases[] = {
      {"zero units per inch", Placeable(0, 0, 1440, 720, 0)},
      {"empty box", Placeable(10, 0, 10, 720, 1440)},
      {"upside-down box", Placeable(0, 720, 1440, 0, 1440)},
      {"no header at all", noKey},
      {"unknown mapping mode", mode},
      {"nothing", {}},
      {"three bytes", {1, 0, 9}},
  };
  for (const auto& c : kCases) {
    HGLOBAL h;
    EXPECT_EQ(Activate(c.bytes, &h), kPicIncompatible) << c.what;
    EXPECT_TRUE(root.TempFiles().empty()) << c.what;
    RECT r;
    DWORD o;
    EXPECT_EQ(lib.size(h, 0, &r, &o), kPicWrongState) << c.what;
  }
}

// Without room for a copy buffer the copy fails at once (it would never
// see the short read that ends it).
TEST_F(Wmf, NoCopyBufferIsOutOfMemory) {
  DWORD old = GlobalSetBudget(GlobalUsed() + 300);
  HGLOBAL h;
  WORD got = Activate(host::ReadFile(kShapes), &h);
  GlobalSetBudget(old);
  EXPECT_EQ(got, kPicNoMemory);
  EXPECT_TRUE(root.TempFiles().empty());
}

// A temporary name that does not fit the block's 79 bytes is refused, and
// its file removed.
TEST_F(Wmf, TemporaryNameThatDoesNotFitIsRefused) {
  // TEMP deep enough that "<dir>\\~WMFxxxx.TMP" is 79 characters.
  std::string host = root.dir + "/t", dos;
  ASSERT_EQ(HostToDos(host, dos), DOS_OK);
  while (dos.size() + 13 < 79) {
    size_t room = 79 - 13 - dos.size() - 1;
    host += "/" + std::string(std::min<size_t>(room, 8), 'D');
    ASSERT_EQ(HostToDos(host, dos), DOS_OK);
  }
  ASSERT_EQ(dos.size() + 13, 79u) << dos;
  std::filesystem::create_directories(host);
  setenv("TEMP", host.c_str(), 1);
  HGLOBAL h;
  WORD got = Activate(host::ReadFile(kShapes), &h);
  setenv("TEMP", (root.dir + "/temp").c_str(), 1);
  EXPECT_EQ(got, kPicNoTempFile);
  EXPECT_TRUE(std::filesystem::is_empty(host));
}

TEST_F(Wmf, ReservedWordCarriesTheMappingMode) {
  HGLOBAL h;
  ASSERT_EQ(Activate(Placeable(0, 0, 2540, 2540, 1440, 0xFFEEDDCC, MM_HIMETRIC), &h), kPicOk);
  RECT r = Size(h);
  EXPECT_EQ(r.right - r.left, 1440);
  EXPECT_EQ(r.top - r.bottom, 1440);
}

// A plain metafile is taken whole; a truncated one plays what it can and
// reports the failure, never more.
TEST_F(Wmf, PlainMetafileIsTakenWhole) {
  auto bytes = host::ReadFile(kShapes);
  std::vector<BYTE> plain(bytes.begin() + 22, bytes.end());
  HGLOBAL h;
  ASSERT_EQ(Activate(plain, &h), kPicOk);
  RECT r = Size(h);
  EXPECT_EQ(r.right - r.left, 5760);
  EXPECT_EQ(r.top - r.bottom, 4320);
  Canvas c(60, 60);
  EXPECT_EQ(lib.paint(h, c.dc, c.dc, Frame(0, 0, 60, 60)), kPicOk);

  std::vector<BYTE> cut(plain.begin(), plain.begin() + 60);
  HGLOBAL h2;
  WORD got = Activate(cut, &h2);
  if (got == kPicOk) {
    EXPECT_EQ(lib.paint(h2, c.dc, c.dc, Frame(0, 0, 60, 60)), kPicReadError);
  } else {
    EXPECT_EQ(got, kPicNoTempFile);
  }
}

// The picture painted into a frame against the platform's own playback of
// the same file mapped by hand to the same place.
TEST_F(Wmf, PaintsAsThePlatformPlaysIt) {
  HGLOBAL h;
  ASSERT_EQ(Activate(host::ReadFile(kShapes), &h), kPicOk);
  std::string dos;
  ASSERT_EQ(HostToDos(kShapes, dos), DOS_OK);
  PLACEABLEHEADER header;
  HMETAFILE mf = GdiReadPlaceableMetaFile(dos.c_str(), &header);
  ASSERT_NE(mf, 0);
  const struct {
    int originX, originY;  // twips, y upward
  } kCases[] = {{0, 0}, {300, -150}, {-450, 600}};
  for (const auto& k : kCases) {
    Canvas mine(200, 150), theirs(200, 150);
    FrameInfo f = Frame(10, 10, 160, 120);
    f.originX = static_cast<std::int16_t>(k.originX);
    f.originY = static_cast<std::int16_t>(k.originY);
    ASSERT_EQ(lib.paint(h, mine.dc, mine.dc, f), kPicOk);
    SetMapMode(theirs.dc, MM_TEXT);
    IntersectClipRect(theirs.dc, 10, 10, 170, 130);
    SetMapMode(theirs.dc, MM_ANISOTROPIC);
    SetWindowExt(theirs.dc, header.right - header.left, header.bottom - header.top);
    SetViewportExt(theirs.dc, 160, 120);
    SetViewportOrg(theirs.dc, 10 + k.originX / 15, 10 - k.originY / 15);
    ASSERT_TRUE(PlayMetaFile(theirs.dc, mf));
    EXPECT_EQ(host::Differences(mine, theirs), 0) << k.originX << "," << k.originY;
    auto px = mine.Pixels();
    EXPECT_GT(std::count_if(px.begin(), px.end(), [](std::uint32_t p) { return p != 0xFFFFFF; }), 1000);
    RECT r{};
    DWORD origin = 0;
    lib.size(h, 0, &r, &origin);
    EXPECT_EQ(static_cast<std::int16_t>(LOWORD(origin)), k.originX);
    EXPECT_EQ(static_cast<std::int16_t>(HIWORD(origin)), k.originY);
    EXPECT_EQ(r.top, k.originY);
  }
  DeleteMetaFile(mf);
}

// Clipboard pictures: the extent by mapping mode, a proportion scaled
// from the default, clamped to what sizes can hold.
TEST_F(Wmf, ClipboardPictureSizes) {
  const struct {
    int mm, x, y, width, height;
  } kCases[] = {
      {MM_ANISOTROPIC, -4, -3, 5760, 3240},  {MM_ANISOTROPIC, 2540, 2540, 1440, 1440},
      {MM_ANISOTROPIC, 0, 5, 5760, 4320},    {MM_HIMETRIC, 2540, 2540, 1440, 1440},
      {MM_ISOTROPIC, -4, 30000, 5760, 32767}, {MM_TWIPS, 700, 300, 700, 300},
  };
  std::string dos;
  ASSERT_EQ(HostToDos(kShapes, dos), DOS_OK);
  PLACEABLEHEADER header;
  for (const auto& k : kCases) {
    HMETAFILE mf = GdiReadPlaceableMetaFile(dos.c_str(), &header);
    ASSERT_NE(mf, 0);
    HGLOBAL pict = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
    *static_cast<METAFILEPICT*>(GlobalLock(pict)) =
        METAFILEPICT{static_cast<std::int16_t>(k.mm), static_cast<std::int16_t>(k.x), static_cast<std::int16_t>(k.y), mf};
    GlobalUnlock(pict);
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    ASSERT_NE(SetClipboardData(CF_METAFILEPICT, pict), 0);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
    handles.push_back(h);
    ASSERT_EQ(lib.activate(h, kSourceClipboard, &host::kProcs), kPicOk);
    CloseClipboard();
    RECT r = Size(h);
    EXPECT_EQ(r.right - r.left, k.width) << k.mm << " " << k.x << "," << k.y;
    EXPECT_EQ(r.top - r.bottom, k.height) << k.mm << " " << k.x << "," << k.y;
    // Written back as the plain metafile.
    host::g_stream.path = root.Work("copy.raz");
    EXPECT_EQ(lib.duplicate(h, kDuplicateToStream), kPicOk);
    auto written = host::ReadFile(host::g_stream.path);
    auto source = host::ReadFile(kShapes);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), source.begin() + 22, source.end()));
    EXPECT_EQ(lib.terminate(h), kPicOk);
  }
  ASSERT_TRUE(OpenClipboard(0));
  EmptyClipboard();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
  handles.push_back(h);
  EXPECT_EQ(lib.activate(h, kSourceClipboard, &host::kProcs), kPicNoClipboardPicture);
  EXPECT_EQ(lib.activate(h, 9, &host::kProcs), kPicCannotOpen);
  CloseClipboard();
  EXPECT_TRUE(root.TempFiles().empty());
}

}  // namespace
