// The bitmap library in the test host: the data file's header checks,
// sizes, painting of every stored format against the same pixels drawn as
// a device-independent bitmap through GDI, bands, rotation and the
// clipboard.
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "picture_host.h"
#include "platform/bitmap.h"
#include "platform/clipboard.h"
#include "platform/profile.h"

namespace {

using host::Canvas;
using host::Frame;

// Declaration order matters: Make and the rotation tests fill this by position. bytesPerRow counts
// the bytes of one row in one plane. The twips sizes may be negative and the version has a
// default, so a test sets just what it cares about.
struct Picture {
  WORD width, height, bytesPerRow;
  BYTE planes, bpp;
  std::int16_t twipsWidth = 0, twipsHeight = 0;
  WORD version = 0x0A03;
  std::vector<BYTE> bits;  // plane after plane
};

// Writes a 16-byte header and then the bits: magic at 0, width at 2, height at 4, bytes per row at
// 6, planes at 8, bits a pixel at 9, twips sizes at 10 and 12, version at 14. Tests that read
// files back index by these offsets. Nothing is checked against p.bits, which lets a test build a
// header that disagrees with its data.
std::vector<BYTE> DataFile(const Picture& p) {
  std::vector<BYTE> f = {'H', 'V'};
  // Low byte first. A twips height of -2000 becomes 63536 as a WORD, 0xF830, and is stored as
  // 0x30, 0xF8.
  auto word = [&](int v) {
    f.push_back(static_cast<BYTE>(v & 0xFF));
    f.push_back(static_cast<BYTE>((v >> 8) & 0xFF));
  };
  word(p.width);
  word(p.height);
  word(p.bytesPerRow);
  f.push_back(p.planes);
  f.push_back(p.bpp);
  word(static_cast<WORD>(p.twipsWidth));
  word(static_cast<WORD>(p.twipsHeight));
  word(p.version);
  f.insert(f.end(), p.bits.begin(), p.bits.end());
  return f;
}

// A picture of w x h whose pixel (x, y) in its own format is given.
Picture Make(int w, int h, int planes, int bpp, const std::function<int(int, int, int)>& pixel) {
  // Rows are padded to whole 16-bit words: 37 pixels of 1 bit give (37 + 15) / 16 * 2 = 6 bytes,
  // and 37 pixels of 24 bits give 112 bytes for 111 bytes of pixels.
  Picture p{static_cast<WORD>(w), static_cast<WORD>(h), static_cast<WORD>((w * bpp + 15) / 16 * 2),
            static_cast<BYTE>(planes), static_cast<BYTE>(bpp), 0, 0, 0x0A03, {}};
  // The fill with zeros is needed, because the 1-bit and 4-bit branches below only OR bits in.
  p.bits.assign(static_cast<size_t>(p.bytesPerRow) * h * planes, 0);
  for (int pl = 0; pl < planes; ++pl)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Planes lie one after another, so plane pl begins after pl * h rows. The top row comes
        // first, the reverse of the DIB built in DrawByDib.
        BYTE* row = p.bits.data() + (static_cast<size_t>(pl) * h + y) * p.bytesPerRow;
        int v = pixel(x, y, pl);
        if (bpp == 1) {
          // The leftmost pixel is the highest bit: x = 10 lands in byte 1 as 0x80 >> 2 = 0x20.
          if (v) row[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
        } else if (bpp == 4) {
          // Even columns take the high half of the byte and odd columns the low half.
          row[x / 2] |= static_cast<BYTE>(x % 2 ? v & 15 : (v & 15) << 4);
        } else if (bpp == 8) {
          row[x] = static_cast<BYTE>(v);
        } else {
          // The value holds blue in its low byte, unlike a COLORREF, which has red there. The
          // expected-colour lambdas unpack it in the same order into an RGBQUAD.
          row[x * 3] = static_cast<BYTE>(v);  // blue, green, red
          row[x * 3 + 1] = static_cast<BYTE>(v >> 8);
          row[x * 3 + 2] = static_cast<BYTE>(v >> 16);
        }
      }
  return p;
}

// The colour of each pixel as the library's colour rules give it.
RGBQUAD Nibble(int n) {
  // The two greys break the rule below and must be caught first: 8 has no colour bit and would
  // come out black, and 7 would come out as 128 instead of 192.
  if (n == 8) return {128, 128, 128, 0};
  if (n == 7) return {192, 192, 192, 0};
  // Bit 0 is red, bit 1 green, bit 2 blue, and bit 3 raises the level from 128 to 255. So 12 = 8 +
  // 4 gives {255, 0, 0}, full blue in RGBQUAD order.
  BYTE on = (n & 8) ? 255 : 128;
  return {static_cast<BYTE>(n & 4 ? on : 0), static_cast<BYTE>(n & 2 ? on : 0), static_cast<BYTE>(n & 1 ? on : 0), 0};
}

// Fixture with a loaded library and a work directory. Tests add to handles whatever they allocate,
// and TearDown ends it while lib still exists. As root is declared before lib, it is built first
// and destroyed last.
class Paint : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(lib.Loaded()); }
  void TearDown() override {
    // Handles that a test has already terminated, or whose activation was refused, come through
    // here too, so the result of terminate is not checked. Freeing has to come second, since
    // terminate is given the handle.
    for (HGLOBAL h : handles) {
      lib.terminate(h);
      GlobalFree(h);
    }
  }
  // Writes the bytes as the stream's file and activates a new handle on it. The path is the same
  // on every call, so a second call in one test overwrites the file behind the first handle.
  // g_stream.path stays set afterwards, and tests rely on that to truncate the file.
  WORD Activate(const std::vector<BYTE>& bytes, HGLOBAL* out) {
    host::g_stream.path = root.Work("pic.raz");
    host::WriteFile(host::g_stream.path, bytes);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
    // Recorded before activation, so that TearDown frees the handle even if the library refuses
    // the picture.
    handles.push_back(h);
    *out = h;
    return lib.activate(h, kSourceStream, &host::kProcs);
  }
  host::Root root;
  host::Library lib{"VLMPAINT.DLL"};
  std::vector<HGLOBAL> handles;
};

// The same pixels as a bottom-up 32-bit DIB stretched by GDI into the
// canvas at (x, y), w x h.
void DrawByDib(Canvas& c, int x, int y, int w, int h, int pw, int ph, const std::function<RGBQUAD(int, int)>& colour,
               DWORD rop = SRCCOPY) {
  std::vector<RGBQUAD> px(static_cast<size_t>(pw) * ph);
  // A DIB of positive height starts with its bottom row, so picture row j goes to row ph - 1 - j:
  // with 23 rows, row 0 is stored as row 22. Pixels of 32 bits need no padding between rows.
  for (int j = 0; j < ph; ++j)
    for (int i = 0; i < pw; ++i) px[static_cast<size_t>(ph - 1 - j) * pw + i] = colour(i, j);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), pw, ph, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  // The position and size are given in pixels, so the mapping mode is changed for the call and
  // Canvas::Twips is applied again afterwards.
  SetMapMode(c.dc, MM_TEXT);
  // COLORONCOLOR drops or repeats rows and columns without blending, so a stretched result holds
  // only colours of the source and can be compared pixel for pixel.
  SetStretchBltMode(c.dc, COLORONCOLOR);
  StretchDIBits(c.dc, x, y, w, h, 0, 0, pw, ph, px.data(), &info, DIB_RGB_COLORS, rop);
  Canvas::Twips(c.dc);
}

TEST_F(Paint, LifecycleAndCapabilities) {
  EXPECT_EQ(lib.init(kHostVersion), 14);
  HGLOBAL h = host::EmptyHandle();
  handles.push_back(h);
  // Cleared so the check after activation counts only opens made by it: activating an empty handle
  // must not touch the stream.
  host::g_stream.opens = 0;
  EXPECT_EQ(lib.activate(h, kSourceStream, &host::kProcs), kPicOk);
  EXPECT_EQ(host::g_stream.opens, 0);
  // A handle that is already active may not be activated again. After terminate, size, paint and
  // duplicate must give the same wrong-state code.
  EXPECT_EQ(lib.activate(h, kSourceStream, &host::kProcs), kPicWrongState);
  EXPECT_EQ(lib.message(h, PictureMessageBlock{}, FrameInfo{}), 0u);
  EXPECT_EQ(lib.terminate(h), kPicOk);
  RECT r{};
  DWORD o = 0;
  EXPECT_EQ(lib.size(h, 0, &r, &o), kPicWrongState);
  Canvas c(10, 10);
  EXPECT_EQ(lib.paint(h, c.dc, c.dc, Frame(0, 0, 10, 10)), kPicWrongState);
  EXPECT_EQ(lib.duplicate(h, kDuplicateOwnFile), kPicWrongState);
  HGLOBAL other = GlobalAlloc(GMEM_MOVEABLE, 8);
  handles.push_back(other);
  // 7 stands for a source the library does not know. It is refused as incompatible, not as a wrong
  // state, because this handle is fresh.
  EXPECT_EQ(lib.activate(other, 7, &host::kProcs), kPicIncompatible);
}

// Headers that lie about the bits are refused before anything trusts them.
TEST_F(Paint, RefusesHeadersThatDoNotHold) {
  // 20 pixels of 8 bits make exactly 20 bytes a row, so the file is 16 + 200 bytes. The row cases
  // depend on this: 21 is long enough but odd, and 18 is even but too short.
  Picture good = Make(20, 10, 1, 8, [](int x, int, int) { return x; });
  // Changes a copy, so one case's damage does not carry over into the next.
  auto with = [&](const std::function<void(Picture&)>& change) {
    Picture p = good;
    change(p);
    return DataFile(p);
  };
  const auto whole = DataFile(good);
  auto badMagic = DataFile(good);
  badMagic[1] = 'W';
  const struct {
    const char* what;
    std::vector<BYTE> bytes;
    WORD code;
  } kCases[] = {
      {"magic", badMagic, kPicIncompatible},
      {"bytes per row 0", with([](Picture& p) { p.bytesPerRow = 0; }), kPicIncompatible},
      {"odd bytes per row", with([](Picture& p) { p.bytesPerRow = 21; }), kPicIncompatible},
      {"row shorter than its pixels", with([](Picture& p) { p.bytesPerRow = 18; }), kPicIncompatible},
      {"height 60000 on a small file", with([](Picture& p) { p.height = 60000; }), kPicIncompatible},
      {"width 0", with([](Picture& p) { p.width = 0; }), kPicIncompatible},
      {"two planes", with([](Picture& p) { p.planes = 2; }), kPicIncompatible},
      {"16 bits a pixel", with([](Picture& p) { p.bpp = 16; }), kPicIncompatible},
      {"bits cut short", std::vector<BYTE>(whole.begin(), whole.end() - 1), kPicIncompatible},
      {"header cut short", std::vector<BYTE>(whole.begin(), whole.begin() + 15), kPicReadError},
  };
  // A file shorter than the 16-byte header is a read error. A complete header that the data does
  // not bear out is incompatible: 60000 rows of 20 bytes would need 1200000 bytes where the file
  // has 200.
  for (const auto& k : kCases) {
    HGLOBAL h;
    EXPECT_EQ(Activate(k.bytes, &h), k.code) << k.what;
  }
  // Set up by hand, because Activate would create the file that has to be absent here.
  host::g_stream.path = root.Work("missing.raz");
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
  handles.push_back(h);
  EXPECT_EQ(lib.activate(h, kSourceStream, &host::kProcs), kPicCannotOpen);
}

TEST_F(Paint, SizeInTwips) {
  HGLOBAL h;
  // With no stored twips size, the size comes from the pixels at 15 twips each: 96 * 15 = 1440 and
  // 48 * 15 = 720. The height is negative because y grows upwards in twips.
  ASSERT_EQ(Activate(DataFile(Make(96, 48, 1, 1, [](int, int, int) { return 0; })), &h), kPicOk);
  RECT r{};
  // Starts at 1 so that the check for 0 proves the call wrote it.
  DWORD o = 1;
  ASSERT_EQ(lib.size(h, 0, &r, &o), kPicOk);
  EXPECT_EQ(r.right - r.left, 1440);
  EXPECT_EQ(r.bottom - r.top, -720);
  EXPECT_EQ(o, 0u);
  Picture stored = Make(10, 10, 1, 1, [](int, int, int) { return 0; });
  // A stored size wins over the pixel count, which would give only 150 by 150 here.
  stored.twipsWidth = 3000;
  stored.twipsHeight = -2000;
  ASSERT_EQ(Activate(DataFile(stored), &h), kPicOk);
  ASSERT_EQ(lib.size(h, 0, &r, &o), kPicOk);
  EXPECT_EQ(r.right - r.left, 3000);
  EXPECT_EQ(r.bottom - r.top, -2000);
}

// Every stored format painted at 100 % and stretched, against the same
// colours drawn as a DIB through GDI.
TEST_F(Paint, PaintsEveryFormatAsGdiDrawsItsPixels) {
  // Width 37 is no multiple of 8 or 16, so the formats below have padding or a part-used byte at
  // the end of a row.
  auto mono = [](int x, int y, int) { return (x * 3 + y) % 5 < 2; };
  auto planar = [](int x, int y, int pl) { return ((x + 2 * y) >> pl) & 1; };
  auto nibble = [](int x, int y, int) { return (x + y) % 16; };
  // Mask-form pixels of the running version (1, 2, 4, 248: red, green,
  // blue, intensity) and the colours they stand for.
  static const struct {
    int pixel;
    RGBQUAD colour;
  } kMaskColours[] = {{0, {0, 0, 0, 0}},       {255, {255, 255, 255, 0}}, {249, {0, 0, 255, 0}},
                      {250, {0, 255, 0, 0}},   {252, {255, 0, 0, 0}},     {7, {128, 128, 128, 0}},
                      {1, {0, 0, 128, 0}}};
  // Steps through the seven colours, and the expected-colour lambda uses the same index. The
  // values add up from the mask fields: 249 = 248 + 1 is red at full intensity, while 1 alone is
  // red at 128.
  auto mask = [](int x, int y, int) { return kMaskColours[(x + 2 * y) % 7].pixel; };
  // From x = 29 the blue term passes 255 (29 * 9 = 261) and its ninth bit ORs into green. This
  // does not disturb the comparison, as the file and the expected colours are both taken from the
  // same value.
  auto rgb = [](int x, int y, int) { return (x * 9) | ((y * 11) << 8) | (((x + y) * 5) << 16); };
  const struct {
    const char* what;
    Picture picture;
    std::function<RGBQUAD(int, int)> colour;
  } kCases[] = {
      {"monochrome", Make(37, 23, 1, 1, mono),
       [&](int x, int y) { return mono(x, y, 0) ? RGBQUAD{255, 255, 255, 0} : RGBQUAD{0, 0, 0, 0}; }},
      {"four planes", Make(37, 23, 4, 1, planar),
       [&](int x, int y) {
         int n = 0;
         for (int p = 0; p < 4; ++p) n |= planar(x, y, p) << p;
         return Nibble(n);
       }},
      {"three planes, white", Make(37, 23, 3, 1, planar),
       [&](int x, int y) {
         int n = 0;
         for (int p = 0; p < 3; ++p) n |= planar(x, y, p) << p;
         // Three planes carry no intensity bit, so the colours stay at 128, except that all three
         // bits together mean full white. Mapping 7 to 15 gets that from Nibble, which would
         // otherwise give light grey.
         return Nibble(n == 7 ? 15 : n);
       }},
      {"four bits", Make(37, 23, 1, 4, nibble), [&](int x, int y) { return Nibble(nibble(x, y, 0)); }},
      {"eight bits", Make(37, 23, 1, 8, mask), [&](int x, int y) { return kMaskColours[(x + 2 * y) % 7].colour; }},
      {"24 bits", Make(37, 23, 1, 24, rgb),
       [&](int x, int y) {
         int v = rgb(x, y, 0);
         return RGBQUAD{static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), 0};
       }},
  };
  for (const auto& k : kCases) {
    HGLOBAL h;
    ASSERT_EQ(Activate(DataFile(k.picture), &h), kPicOk) << k.what;
    for (int scale : {1, 2}) {
      // Both canvases start blue, so a pixel painted outside the frame or missed inside it shows
      // up as a difference. At scale 2 the picture ends at 79 by 50, still inside the canvas.
      Canvas mine(100, 60, RGB(0, 0, 255)), theirs(100, 60, RGB(0, 0, 255));
      FrameInfo f = Frame(5, 4, 37 * scale, 23 * scale);
      ASSERT_EQ(lib.paint(h, mine.dc, mine.dc, f), kPicOk) << k.what;
      DrawByDib(theirs, 5, 4, 37 * scale, 23 * scale, 37, 23, k.colour);
      EXPECT_EQ(host::Differences(mine, theirs), 0) << k.what << " at " << scale * 100 << " %";
      // Painted again from what it keeps.
      ASSERT_EQ(lib.paint(h, mine.dc, mine.dc, f), kPicOk);
      EXPECT_EQ(host::Differences(mine, theirs), 0) << k.what << " again";
    }
  }
}

TEST_F(Paint, InvertAndMergeChooseTheRasterOperation) {
  auto rgb = [](int x, int y, int) { return (x * 9) | ((y * 11) << 8) | 0x400000; };
  HGLOBAL h;
  ASSERT_EQ(Activate(DataFile(Make(30, 20, 1, 24, rgb)), &h), kPicOk);
  auto colour = [&](int x, int y) {
    int v = rgb(x, y, 0);
    return RGBQUAD{static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), 0};
  };
  // The flags map to one raster operation each, and both together to MERGEPAINT, which ORs the
  // inverted source into the destination.
  const struct {
    WORD flags;
    DWORD rop;
  } kCases[] = {{0, SRCCOPY}, {kScaleInvert, NOTSRCCOPY}, {kScaleMerge, SRCAND}, {kScaleInvert | kScaleMerge, MERGEPAINT}};
  for (const auto& k : kCases) {
    // The background must be neither black nor white, or some operations would look alike: on
    // white, SRCAND gives the same as SRCCOPY. Here a source red of 64 over 90 gives 64 with
    // SRCAND and 255 with MERGEPAINT.
    Canvas mine(40, 30, RGB(90, 200, 30)), theirs(40, 30, RGB(90, 200, 30));
    FrameInfo f = Frame(3, 3, 30, 20);
    f.scaling = static_cast<WORD>(kScaleFit | k.flags);
    ASSERT_EQ(lib.paint(h, mine.dc, mine.dc, f), kPicOk);
    DrawByDib(theirs, 3, 3, 30, 20, 30, 20, colour, k.rop);
    EXPECT_EQ(host::Differences(mine, theirs), 0) << std::hex << k.flags;
  }
}

// With little memory the picture comes in many bands, top to bottom, and
// looks the same; a short, very wide band still moves on row by row.
TEST_F(Paint, BandsPaintTheWholePicture) {
  auto rgb = [](int x, int y, int) { return (x * 3) | ((y * 5) << 8) | (((x ^ y) & 0xFF) << 16); };
  auto colour = [&](int x, int y) {
    int v = rgb(x, y, 0);
    return RGBQUAD{static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), 0};
  };
  HGLOBAL h;
  ASSERT_EQ(Activate(DataFile(Make(80, 90, 1, 24, rgb)), &h), kPicOk);
  Canvas mine(100, 100), theirs(100, 100);
  // The budget is counted from what is already in use, so memory held by the test host does not
  // change the room left. A row of this picture takes 80 * 3 = 240 bytes.
  DWORD old = GlobalSetBudget(GlobalUsed() + 12 * 240 * 6 + 40000);
  WORD got = lib.paint(h, mine.dc, mine.dc, Frame(5, 5, 80, 90));
  // Restored before the result is checked, because a failing ASSERT leaves the test at once and
  // would keep the low budget for the tests after it.
  GlobalSetBudget(old);
  ASSERT_EQ(got, kPicOk);
  DrawByDib(theirs, 5, 5, 80, 90, 80, 90, colour);
  EXPECT_EQ(host::Differences(mine, theirs), 0);

  // 60000 bytes a row: each strip is one row.
  auto wide = [](int x, int y, int) { return (x / 7) | (y * 40) << 8; };
  auto wideColour = [&](int x, int y) {
    int v = wide(x, y, 0);
    return RGBQUAD{static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), 0};
  };
  HGLOBAL w;
  ASSERT_EQ(Activate(DataFile(Make(20000, 3, 1, 24, wide)), &w), kPicOk);
  // 20000 columns go onto 2000 pixels, ten to one, while the three rows keep their height. Both
  // sides must therefore drop the same columns.
  Canvas a(2010, 4), b(2010, 4);
  ASSERT_EQ(lib.paint(w, a.dc, a.dc, Frame(2, 0, 2000, 3)), kPicOk);
  DrawByDib(b, 2, 0, 2000, 3, 20000, 3, wideColour);
  EXPECT_EQ(host::Differences(a, b), 0);

  // The budget equals what is in use, so nothing more can be allocated. The variable none holds
  // the former budget, to be put back after the call.
  DWORD none = GlobalSetBudget(GlobalUsed());
  got = lib.paint(h, mine.dc, mine.dc, Frame(5, 5, 80, 90));
  GlobalSetBudget(none);
  EXPECT_EQ(got, kPicNoMemory) << "no room for a single row";
}

// The part of a large picture outside the frame is not read, and what is
// shown is where it belongs.
TEST_F(Paint, LargePictureCroppedByTheFrame) {
  // Squares of 4 by 4 pixels make a shift of a few pixels visible as a difference.
  auto grey = [](int x, int y, int) { return ((x / 4 + y / 4) % 2) ? 255 : 0; };
  HGLOBAL h;
  ASSERT_EQ(Activate(DataFile(Make(400, 300, 1, 8, grey)), &h), kPicOk);
  Canvas mine(120, 90), theirs(120, 90);
  FrameInfo f = Frame(10, 10, 100, 70);
  // The picture rectangle is 400 by 300 pixels at 15 twips each, larger than the 100 by 70 frame.
  // The bottom is below the top, so it is subtracted.
  f.pictureRight = static_cast<std::int16_t>(f.pictureLeft + 400 * 15);
  f.pictureBottom = static_cast<std::int16_t>(f.pictureTop - 300 * 15);
  // The origin moves the picture 50 pixels left and, with y upwards, 40 pixels up. Picture pixel
  // (50, 40) thus falls on the frame's corner at (10, 10).
  f.originX = -50 * 15;
  f.originY = 40 * 15;
  ASSERT_EQ(lib.paint(h, mine.dc, mine.dc, f), kPicOk);
  // The clip rectangle is taken in logical units, so pixel mapping has to be set before it. It
  // cuts the whole picture, drawn from (-40, -30), down to the frame, with right and bottom
  // exclusive.
  SetMapMode(theirs.dc, MM_TEXT);
  IntersectClipRect(theirs.dc, 10, 10, 110, 80);
  DrawByDib(theirs, 10 - 50, 10 - 40, 400, 300, 400, 300, [&](int x, int y) {
    return grey(x, y, 0) ? RGBQUAD{255, 255, 255, 0} : RGBQUAD{0, 0, 0, 0};
  });
  EXPECT_EQ(host::Differences(mine, theirs), 0);
}


// Gives bare file names, so a caller that opens one must add the directory. Searching backwards
// from position 0 can match only at the start of the name.
std::vector<std::string> Named(const host::Root& root, const char* prefix) {
  std::vector<std::string> out;
  for (auto& n : root.TempFiles())
    if (n.rfind(prefix, 0) == 0) out.push_back(n);
  return out;
}

// A 10 x 4 picture turned a quarter counter-clockwise: a copy 16 wide (whole
// bytes of pixels) and 10 high, its top row down the left of the picture.
TEST_F(Paint, RotatesAQuarterTurn) {
  auto mono = [](int x, int y, int) { return (x + y) % 3 != 0; };
  HGLOBAL h;
  ASSERT_EQ(Activate(DataFile(Make(10, 4, 1, 1, mono)), &h), kPicOk);
  Canvas mine(30, 20, RGB(0, 0, 255)), theirs(30, 20, RGB(0, 0, 255));
  FrameInfo f = Frame(2, 3, 16, 10);
  // 450 degrees has to act like 90, so angles beyond a full turn are covered as well.
  f.rotation = 90 + 360;
  ASSERT_EQ(lib.paint(h, mine.dc, mine.dc, f), kPicOk);
  auto rot = Named(root, "~ROT");
  ASSERT_EQ(rot.size(), 1u);
  auto bytes = host::ReadFile(root.dir + "/temp/" + rot[0]);
  ASSERT_GE(bytes.size(), 16u);
  // The rotated copy has the same header layout as DataFile writes: width at offset 2 and height
  // at 4, low byte first.
  EXPECT_EQ(bytes[2] | bytes[3] << 8, 16);
  EXPECT_EQ(bytes[4] | bytes[5] << 8, 10);
  DrawByDib(theirs, 2, 3, 16, 10, 16, 10, [&](int x, int y) {
    // The turned picture is 4 pixels wide and sits in the middle of the 16: (16 - 4) / 2 = 6, so
    // columns 6 to 9. The rest of the copy is white.
    bool inside = x >= 6 && x <= 9;
    // Column 6 is the source's top row, and the source's right end comes out on top. Pixel (6, 0)
    // reads source (9, 0), where 9 % 3 is 0, so it is black.
    bool white = !inside || mono(9 - y, x - 6, 0);
    return white ? RGBQUAD{255, 255, 255, 0} : RGBQUAD{0, 0, 0, 0};
  });
  EXPECT_EQ(host::Differences(mine, theirs), 0);
  // Painting upright must remove the copy made for the earlier angle, and the 30 degrees after it
  // must make exactly one new copy.
  f.rotation = 0;
  ASSERT_EQ(lib.paint(h, mine.dc, mine.dc, f), kPicOk);
  EXPECT_TRUE(Named(root, "~ROT").empty()) << "a new angle drops the old copy";
  f.rotation = 30;
  ASSERT_EQ(lib.paint(h, mine.dc, mine.dc, f), kPicOk);
  EXPECT_EQ(Named(root, "~ROT").size(), 1u);
  EXPECT_EQ(lib.terminate(h), kPicOk);
  EXPECT_TRUE(Named(root, "~ROT").empty()) << "terminate removes the rotated copy";
}

TEST_F(Paint, RotatesEightAndTwentyFourBits) {
  auto rgb = [](int x, int y, int) { return (x * 20) | ((y * 30) << 8) | 0x800000; };
  HGLOBAL h;
  ASSERT_EQ(Activate(DataFile(Make(8, 6, 1, 24, rgb)), &h), kPicOk);
  Canvas mine(20, 20), theirs(20, 20);
  FrameInfo f = Frame(1, 1, 8, 6);
  f.rotation = 180;
  ASSERT_EQ(lib.paint(h, mine.dc, mine.dc, f), kPicOk);
  DrawByDib(theirs, 1, 1, 8, 6, 8, 6, [&](int x, int y) {
    // A half turn mirrors both axes and keeps the size at 8 by 6, so pixel (0, 0) comes from (7,
    // 5).
    int v = rgb(7 - x, 5 - y, 0);
    return RGBQUAD{static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), 0};
  });
  EXPECT_EQ(host::Differences(mine, theirs), 0);
  // Eight bits: a field survives only where all its bits are set.
  HGLOBAL e;
  // 249 sets every bit of the red and intensity fields. 0x09 sets red but only one bit of the 248
  // intensity field, so it must come out as red at 128. The frame f is reused and still asks for
  // 180 degrees.
  ASSERT_EQ(Activate(DataFile(Make(8, 6, 1, 8, [](int x, int, int) { return x < 4 ? 249 : 0x09; })), &e), kPicOk);
  Canvas m8(20, 20), t8(20, 20);
  ASSERT_EQ(lib.paint(e, m8.dc, m8.dc, f), kPicOk);
  DrawByDib(t8, 1, 1, 8, 6, 8, 6, [&](int x, int) {
    // Turned half round: the left half comes from the right (0x09 keeps
    // only red, at no intensity).
    return x < 4 ? RGBQUAD{0, 0, 128, 0} : RGBQUAD{0, 0, 255, 0};
  });
  EXPECT_EQ(host::Differences(m8, t8), 0);
}

// Turned sizes beyond what a header holds are refused, and a rotation
// that fails leaves no file behind.
TEST_F(Paint, RefusesRotationsItCannotHold) {
  // The bits stay empty: only the header is written, and truncate then lengthens the file with
  // zero bytes to the size the header claims. The header check passes without 112500000 bytes
  // being built in memory. Activate cannot be used, since the file must grow before activation.
  Picture big{30000, 30000, 3750, 1, 1, 0, 0, 0x0A03, {}};
  auto head = DataFile(big);
  host::g_stream.path = root.Work("pic.raz");
  host::WriteFile(host::g_stream.path, head);
  ASSERT_EQ(truncate(host::g_stream.path.c_str(), 16 + 3750LL * 30000), 0);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
  handles.push_back(h);
  ASSERT_EQ(lib.activate(h, kSourceStream, &host::kProcs), kPicOk);
  Canvas c(20, 20);
  FrameInfo f = Frame(0, 0, 20, 20);
  // Turned by 45 degrees, the square needs about 60000 * 0.7071 = 42426 pixels a side, more than a
  // signed 16-bit number holds.
  f.rotation = 45;
  EXPECT_EQ(lib.paint(h, c.dc, c.dc, f), kPicCannotRotate);
  EXPECT_TRUE(Named(root, "~ROT").empty());

  // A turned row of more bytes than the header's 16 bits hold.
  Picture wide{21000, 8000, 63000, 1, 24, 0, 0, 0x0A03, {}};
  host::WriteFile(host::g_stream.path, DataFile(wide));
  ASSERT_EQ(truncate(host::g_stream.path.c_str(), 16 + 63000LL * 8000), 0);
  HGLOBAL w = GlobalAlloc(GMEM_MOVEABLE, 8);
  handles.push_back(w);
  ASSERT_EQ(lib.activate(w, kSourceStream, &host::kProcs), kPicOk);
  f.rotation = 30;
  EXPECT_EQ(lib.paint(w, c.dc, c.dc, f), kPicCannotRotate);
  EXPECT_TRUE(Named(root, "~ROT").empty());

  HGLOBAL s;
  ASSERT_EQ(Activate(DataFile(Make(50, 40, 1, 8, [](int, int, int) { return 3; })), &s), kPicOk);
  // The file is cut from 2016 to 100 bytes after activation has accepted it, so the missing data
  // is first met while painting. The copy begun for the rotation must then be gone.
  ASSERT_EQ(truncate(host::g_stream.path.c_str(), 100), 0);
  f.rotation = 30;
  EXPECT_EQ(lib.paint(s, c.dc, c.dc, f), kPicReadError);
  EXPECT_TRUE(Named(root, "~ROT").empty());
}

// A pasted bitmap: stored in the data file (colour as 24 bits a pixel),
// painted as it was.
TEST_F(Paint, TakesABitmapFromTheClipboard) {
  Canvas source(23, 17);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 23; ++x) {
      SetMapMode(source.dc, MM_TEXT);
      // The factors keep the three channels within 0 to 255 (at most 242, 240 and 200), so RGB
      // cuts nothing off.
      SetPixel(source.dc, x, y, RGB(x * 11, y * 15, 200 - x * 3));
    }
  HBITMAP copy = CreateBitmap(23, 17, 1, 32, nullptr);
  std::vector<std::uint32_t> px = source.Pixels();
  SetBitmapBits(copy, static_cast<DWORD>(px.size() * 4), px.data());
  ASSERT_TRUE(OpenClipboard(0));
  EmptyClipboard();
  // After this call the bitmap belongs to the clipboard, so the test does not delete it.
  ASSERT_NE(SetClipboardData(CF_BITMAP, copy), 0);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
  handles.push_back(h);
  ASSERT_EQ(lib.activate(h, kSourceClipboard, &host::kProcs), kPicOk);
  // The stream now serves as the target: duplicate writes the pasted picture to this path.
  host::g_stream.path = root.Work("pasted.raz");
  ASSERT_EQ(lib.duplicate(h, kDuplicateToStream), kPicOk);
  CloseClipboard();
  auto bytes = host::ReadFile(host::g_stream.path);
  // 23 pixels of 24 bits take 69 bytes, padded to 70, so the file has 16 + 17 * 70 = 1206 bytes.
  ASSERT_EQ(bytes.size(), 16u + 17 * ((23 * 24 + 15) / 16 * 2));
  EXPECT_EQ(bytes[8], 1);
  EXPECT_EQ(bytes[9], 24);
  Canvas mine(30, 30);
  ASSERT_EQ(lib.paint(h, mine.dc, mine.dc, Frame(2, 2, 23, 17)), kPicOk);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 23; ++x) ASSERT_EQ(mine.At(x + 2, y + 2), source.At(x, y)) << x << "," << y;
  // Once the picture has been stored, asking for a file of its own must succeed; the same request
  // on a terminated handle is a wrong state.
  EXPECT_EQ(lib.duplicate(h, kDuplicateOwnFile), kPicOk);
}

// An 8-bit pasted bitmap under the profile's target masks: all four zero
// store it monochrome; a value without "PCX=", and values that do not
// hold eight numbers of 0 to 255, are read as such.
TEST(PaintMasks, ProfileValueChoosesTheStoredForm) {
  // Eight zeros count with or without the prefix. Seven numbers, or one of 300, are not accepted
  // as masks, and the bitmap then keeps its 8 bits.
  const struct {
    const char* value;
    int storedBits;
  } kCases[] = {{"PCX=0,0,0,0,0,0,0,0", 1}, {"0,0,0,0,0,0,0,0", 1}, {"PCX=0,0,0,0,0,0,0", 8},
                {"PCX=0,0,0,0,0,0,0,300", 8}, {"PCX", 8}, {"", 8}};
  for (const auto& k : kCases) {
    host::Root root;
    // Written before the library is loaded, so the value is in place whenever the library reads
    // it. Each case loads the library afresh, so that no case sees masks from the one before.
    WriteProfileString("Velmorix", "PCX", k.value);
    host::Library lib("VLMPAINT.DLL");
    ASSERT_TRUE(lib.Loaded());
    std::vector<BYTE> bits(16 * 4);
    // Even columns are 0 and odd ones 7, which has the fields 1, 2 and 4 all set. With 16 pixels a
    // row there is no padding to allow for.
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = i % 2 ? 7 : 0;
    HBITMAP bm = CreateBitmap(16, 4, 1, 8, bits.data());
    ASSERT_NE(bm, 0);
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, bm);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
    ASSERT_EQ(lib.activate(h, kSourceClipboard, &host::kProcs), kPicOk);
    host::g_stream.path = root.Work("pasted.raz");
    EXPECT_EQ(lib.duplicate(h, kDuplicateToStream), kPicOk) << k.value;
    CloseClipboard();
    auto bytes = host::ReadFile(host::g_stream.path);
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_EQ(bytes[9], k.storedBits) << k.value;
    if (k.storedBits == 1) {
      // Byte 16 is the first after the header and holds the first eight pixels, highest bit
      // leftmost. Black and white in turn give 01010101, which is 0x55.
      EXPECT_EQ(bytes[16], 0x55) << "white where all colour fields are set";
    }
    // This test has no fixture to clean up after it, so it terminates and then frees the handle
    // itself, while lib is still loaded.
    lib.terminate(h);
    GlobalFree(h);
  }
}

}  // namespace
