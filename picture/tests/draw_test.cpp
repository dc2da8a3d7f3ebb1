// The drawing library in the test host: both file formats with their odd
// rules, the checks on records and counts, and painting against the same
// shapes drawn with plain GDI calls.
#include <algorithm>
#include <sstream>

#include "picture_host.h"
#include "platform/font.h"
#include "platform/handles.h"

namespace {

using host::Canvas;

// Binary records, little-endian, built field by field.
struct Bytes {
  std::vector<BYTE> b;
  // Writes the low byte first. Negative values go out in two's complement, so -900 becomes 7C FC.
  // Like the other builders it returns the object, which lets a record be written as one chain.
  Bytes& W(int v) {
    b.push_back(static_cast<BYTE>(v & 0xFF));
    b.push_back(static_cast<BYTE>((v >> 8) & 0xFF));
    return *this;
  }
  Bytes& B(int v) {
    b.push_back(static_cast<BYTE>(v));
    return *this;
  }
  // The low word goes first, so RGB(200, 0, 0) is written as C8 00 00 00.
  Bytes& D(DWORD v) { return W(static_cast<int>(v & 0xFFFF)).W(static_cast<int>(v >> 16)); }
  Bytes& Zeros(int n) {
    b.insert(b.end(), static_cast<size_t>(n), 0);
    return *this;
  }
  Bytes& Add(const std::vector<BYTE>& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
};

// The head common to the records takes 16 bytes, with the size word at offset 2 and the bounds
// from offset 4. The size is taken from the caller as given, which is what lets a test write a
// record that lies about its length.
std::vector<BYTE> Head(int kind, int size, int l, int t, int r, int bottom) {
  return Bytes().B(kind).B(0).W(size).W(l).W(t).W(r).W(bottom).W(0).W(0).b;
}
// The header takes 22 bytes and holds the object count at offset 8. The count is not derived from
// the objects, so the refusal tests can claim more than they supply.
std::vector<BYTE> List(int count, const std::vector<BYTE>& objects, int version = 257) {
  return Bytes().B('H').B('V').W(version).W(0).W(0).W(count).W(0).W(0).W(0).W(0).W(0).W(22).Add(objects).b;
}
std::vector<BYTE> Box(int kind, int l, int t, int r, int b, int width, COLORREF outline, COLORREF fore, COLORREF back,
                      int fill) {
  // The 16-byte head, the rectangle, widths, colours and fill with its zeros add up to 48 bytes.
  // Kinds 8 and 9 carry two more words, which makes 52.
  int size = kind == 8 || kind == 9 ? 52 : 48;
  Bytes x;
  x.Add(Head(kind, size, l, t, r, b)).W(l).W(t).W(r).W(b).B(width).B(0).D(outline).D(fore).D(back).B(fill).Zeros(9);
  if (size == 52) x.W(200).W(150);
  return x.b;
}
// The bounds in the head stay zero on purpose of the size test: the library has to take them from
// the two ends.
std::vector<BYTE> Line(int x1, int y1, int x2, int y2, int width, COLORREF colour) {
  return Bytes().Add(Head(2, 31, 0, 0, 0, 0)).W(x1).W(y1).W(x2).W(y2).B(width).B(0).B(PS_SOLID).D(colour).b;
}
std::vector<BYTE> Gon(const std::vector<POINT>& pts, int fill, COLORREF fore, COLORREF back) {
  // The bounds start at the opposite extremes, so the first point sets all four. An empty list
  // would leave them inverted.
  int l = 32767, t = 32767, r = -32768, b = -32768;
  for (auto p : pts) l = std::min(l, p.x), t = std::min(t, p.y), r = std::max(r, p.x), b = std::max(b, p.y);
  Bytes x;
  // The fixed part is 42 bytes and ends with the point count at offset 40; each point adds 4. A
  // triangle is thus 54 bytes long.
  x.Add(Head(5, 42 + 4 * static_cast<int>(pts.size()), l, t, r, b)).B(0).B(0).D(0).D(fore).D(back).B(fill).Zeros(9);
  x.W(static_cast<int>(pts.size()));
  for (auto p : pts) x.W(p.x).W(p.y);
  return x.b;
}
std::vector<BYTE> Text(int l, int t, int w, int h, const char* face, int size, int escapement, const char* text) {
  // The closing zero is part of the record, so "Spread" counts 7 and the record is 71 + 7 = 78
  // bytes.
  int n = static_cast<int>(std::strlen(text)) + 1;
  Bytes x;
  x.Add(Head(13, 71 + n, l, t, l + w, t + h)).W(0).W(0).W(w).W(h);
  std::vector<BYTE> f(32, 0);
  // The face goes into a zeroed field of 32 bytes with no length check, so a caller has to pass a
  // shorter name.
  std::memcpy(f.data(), face, std::strlen(face));
  x.Add(f).B(0).W(size).D(0).W(0).W(0).W(escapement).W(0);
  for (int i = 0; i < n; ++i) x.B(text[i]);
  return x.b;
}
// The size of 18 covers the head and one word. The nested list, with a header of its own, follows
// outside that size.
std::vector<BYTE> Group(const std::vector<BYTE>& nested) {
  return Bytes().Add(Head(14, 18, 0, 0, 0, 0)).W(0).Add(nested).b;
}

class Draw : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(lib.Loaded()); }
  void TearDown() override {
    // Cleared first, because a test's callback may refer to its local variables, which are gone by
    // now.
    host::g_stream.onMessage = nullptr;
    for (HGLOBAL h : handles) {
      lib.terminate(h);
      GlobalFree(h);
    }
  }
  WORD Activate(const std::vector<BYTE>& bytes, HGLOBAL* out) {
    host::g_stream.path = root.Work("pic.raz");
    host::WriteFile(host::g_stream.path, bytes);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
    // The handle is recorded before activation, so it is freed even when the library refuses the
    // file.
    handles.push_back(h);
    *out = h;
    return lib.activate(h, kSourceStream, &host::kProcs);
  }
  WORD ActivateText(const std::string& text, HGLOBAL* out) { return Activate(std::vector<BYTE>(text.begin(), text.end()), out); }
  RECT Size(HGLOBAL h) {
    RECT r{};
    DWORD o;
    // EXPECT is used because a fatal assertion cannot stand in a function that returns a value.
    EXPECT_EQ(lib.size(h, 0, &r, &o), kPicOk);
    return r;
  }
  host::Root root;
  host::Library lib{"VLMDRAW.DLL"};
  std::vector<HGLOBAL> handles;
};

// A frame at canvas pixel (10, 10) whose picture rectangle is the drawing's
// natural size times scale.
FrameInfo FrameFor(const RECT& natural, int scale, int w = 300, int h = 200) {
  FrameInfo f = host::Frame(10, 10, w, h);
  // The scaled size has to fit 16 bits. The natural bottom is negative, so adding it puts the
  // picture's bottom below its top.
  f.pictureRight = static_cast<std::int16_t>(f.pictureLeft + natural.right * scale);
  f.pictureBottom = static_cast<std::int16_t>(f.pictureTop + natural.bottom * scale);
  return f;
}

TEST_F(Draw, LifecycleAndCapabilities) {
  EXPECT_EQ(lib.init(kHostVersion), 35);
  EXPECT_EQ(lib.init(257), 0);
  EXPECT_EQ(lib.open, nullptr) << "no editing";
  HGLOBAL h = host::EmptyHandle();
  handles.push_back(h);
  // The counter is reset here to show that activating an empty handle does not open the stream.
  host::g_stream.opens = 0;
  ASSERT_EQ(lib.activate(h, kSourceStream, &host::kProcs), kPicOk);
  EXPECT_EQ(host::g_stream.opens, 0);
  EXPECT_EQ(lib.activate(h, kSourceStream, &host::kProcs), kPicWrongState);
  RECT r = Size(h);
  // A drawing without objects still has its margins, 144 twips in each direction.
  EXPECT_EQ(r.right, 144);
  EXPECT_EQ(r.bottom, -144);
  EXPECT_EQ(lib.duplicate(h, kDuplicateToStream), kPicOk);
  EXPECT_EQ(lib.terminate(h), kPicOk);
  // After terminate the handle still exists but holds no live drawing, so a further terminate,
  // duplicate or size call is answered with the wrong-state code.
  EXPECT_EQ(lib.terminate(h), kPicWrongState);
  EXPECT_EQ(lib.duplicate(h, kDuplicateToStream), kPicWrongState);
  DWORD o;
  EXPECT_EQ(lib.size(h, 0, &r, &o), kPicWrongState);
  EXPECT_EQ(lib.exit(), 0);
}

TEST_F(Draw, SizeFromTheBoundsWithMargins) {
  HGLOBAL h;
  ASSERT_EQ(Activate(List(1, Box(6, 0, 0, 1440, 720, 0, 0, 0, 0, 5)), &h), kPicOk);
  RECT r = Size(h);
  EXPECT_EQ(r.right, 1440 + 144);
  EXPECT_EQ(r.bottom, -(720 + 144));
  ASSERT_EQ(Activate(List(1, Box(6, -900, -800, -100, -50, 0, 0, 0, 0, 5)), &h), kPicOk);
  r = Size(h);
  // The extent is measured from the origin and not from the object's left edge. Bounds that end at
  // -100 add nothing, and the margins alone remain.
  EXPECT_EQ(r.right, 144);
  EXPECT_EQ(r.bottom, -144);
  // A group's objects widen the list that holds it; a line's bounds come
  // from its ends.
  ASSERT_EQ(Activate(List(2, Bytes().Add(Group(List(1, Box(6, 0, 0, 2000, 100, 0, 0, 0, 0, 5))))
                                 .Add(Line(300, 1500, 100, 1500, 0, 0))
                                 .b),
                     &h),
            kPicOk);
  r = Size(h);
  // The width comes from the box inside the group, 2000 + 144 = 2144.
  EXPECT_EQ(r.right, 2000 + 144);
  // The height comes from the line at 1500, which counts as one twip thick: 1501 + 144 = 1645.
  EXPECT_EQ(r.bottom, -(1501 + 144));
}

// Records that lie about their size or counts are refused with a read
// error; groups nest only so deep.
TEST_F(Draw, RefusesRecordsThatDoNotHold) {
  auto shortRect = Box(6, 0, 0, 10, 10, 0, 0, 0, 0, 5);
  // Offset 2 is the low byte of the size word. The data is cut to the same 30 bytes, so size and
  // data agree and the record fails just for being shorter than the 48 its kind needs.
  shortRect[2] = 30;
  shortRect.resize(30);
  // A size of 10 is less than the 16 bytes of the head itself.
  auto tiny = Head(6, 10, 0, 0, 1, 1);
  auto manyPoints = Gon({{0, 0}, {10, 0}, {10, 10}}, 5, 0, 0);
  manyPoints[40] = 200;  // 200 points in a record of three
  std::vector<BYTE> deep = List(1, Box(6, 0, 0, 10, 10, 0, 0, 0, 0, 5));
  // Each pass wraps the list in a group and a new list. Forty levels must be refused and the
  // twenty below accepted, so the limit on nesting lies between them.
  for (int i = 0; i < 40; ++i) deep = List(1, Group(deep));
  std::vector<BYTE> fine = List(1, Box(6, 0, 0, 10, 10, 0, 0, 0, 0, 5));
  for (int i = 0; i < 20; ++i) fine = List(1, Group(fine));
  const struct {
    const char* what;
    std::vector<BYTE> bytes;
    WORD code;
  } kCases[] = {
      {"fewer objects than counted", List(3, Box(6, 0, 0, 10, 10, 0, 0, 0, 0, 5)), kPicReadError},
      {"record size 10", List(1, tiny), kPicReadError},
      {"rectangle smaller than its kind", List(1, shortRect), kPicReadError},
      {"points beyond the record", List(1, manyPoints), kPicReadError},
      {"groups 40 deep", deep, kPicIncompatible},
      {"groups 20 deep", fine, kPicOk},
      {"neither format", {'X', 'Y', 'Z', 'W'}, kPicIncompatible},
      {"one byte", {'H'}, kPicIncompatible},
      {"header cut short", std::vector<BYTE>(fine.begin(), fine.begin() + 10), kPicReadError},
  };
  for (const auto& k : kCases) {
    HGLOBAL h;
    EXPECT_EQ(Activate(k.bytes, &h), k.code) << k.what;
  }
}

std::string TextFile(const std::string& objects, int count) {
  std::ostringstream s;
  // These tokens spell the binary header: 48 56 are the letters H and V in hexadecimal, and 01 01
  // is the version word 257. The count and the numbers after it are decimal.
  s << "ORV_METAFILE_FORMAT VERSION_2\r\n48 56 01 01 00 00 00 00 " << count << " 0 0 0 0 0 22\n" << objects;
  return s.str();
}
// A RECT in the text format whose outline width token is given.
std::string TextRect(const std::string& widthToken, int right = 1000) {
  std::ostringstream s;
  s << "RECT 00 48 0 0 " << right << " 500 00 00 00 00 0 0 " << right << " 500 " << widthToken;
  // These 23 tokens are the bytes that follow the width: one byte and three colours of four make
  // 13, so index 13 is the fill, and nine zeros end the record.
  for (int i = 0; i < 23; ++i) s << (i == 13 ? " 05" : " 00");
  s << "\n";
  return s.str();
}

// The text format as stored files have it: hexadecimal digits read by the
// capital-letter rule ("ff" is 31), blanks written as underscores.
TEST_F(Draw, TextFormatKeepsItsOddRules) {
  const struct {
    const char* token;
    int width;
  } kCases[] = {{"1F", 31}, {"ff", 31}, {"FF", 255}, {"0A", 10}, {"7", 7}};
  // A digit above 9 counts from the capital A, so 'f' gives 102 - 65 + 10 = 47. "ff" is then 47 x
  // 16 + 47 = 799, whose low byte is 31, the same as "1F".
  for (const auto& k : kCases) {
    HGLOBAL h;
    ASSERT_EQ(ActivateText(TextFile(TextRect(k.token), 1), &h), kPicOk) << k.token;
    // The outline width shows up in the natural size, which makes it readable from outside: 1000 +
    // 31 + 144 = 1175.
    EXPECT_EQ(Size(h).right, 1000 + k.width + 144) << k.token;
  }
  std::ostringstream text;
  text << "TEXT 00 84 0 0 2000 400 00 00 00 00 0 0 2000 400 Times_New_Roman 00 240";
  for (int i = 0; i < 12; ++i) text << " 00";
  text << " Hello_world\n";
  HGLOBAL h;
  ASSERT_EQ(ActivateText(TextFile(text.str(), 1), &h), kPicOk);
  PictureCharFormat seen{};
  host::g_stream.onMessage = [&](WORD message, WORD, LPARAM lParam) -> LONG {
    // The format is copied during the callback, so the checks after the paint do not depend on the
    // library's pointer.
    if (message == AM_SELECT_FONT) seen = *reinterpret_cast<const PictureCharFormat*>(lParam);
    return 1;
  };
  Canvas c(200, 100);
  RECT natural = Size(h);
  ASSERT_EQ(lib.paint(h, c.dc, c.dc, FrameFor(natural, 1, 180, 80)), kPicOk);
  // The whole field of 32 bytes is compared: 15 characters of the name, then 17 zeros. This also
  // shows that underscores became blanks and that nothing was left behind the name.
  EXPECT_EQ(std::string(seen.face, 32), std::string("Times New Roman") + std::string(17, '\0'));
  EXPECT_EQ(seen.size, 240);
}

TEST_F(Draw, TextFormatRefusals) {
  std::string longToken(79, 'A');
  // The face has 33 letters, one more than its 32-byte field holds.
  std::string tooLongName = "TEXT 00 74 0 0 20 20 00 00 00 00 0 0 20 20 " + std::string(33, 'x') + " 00 240";
  for (int i = 0; i < 12; ++i) tooLongName += " 00";
  tooLongName += " a\n";
  const struct {
    const char* what;
    std::string text;
    WORD code;
  } kCases[] = {
      {"another version", "ORV_METAFILE_FORMAT VERSION_3 48 56", kPicIncompatible},
      {"cut in the header", "ORV_METAFILE_FORMAT VERSION_2 48 56 01", kPicReadError},
      {"cut in an object", TextFile(TextRect("00").substr(0, 40), 1), kPicReadError},
      {"fewer objects than counted", TextFile(TextRect("00"), 2), kPicReadError},
      {"a token too long", TextFile(TextRect(longToken), 1), kPicReadError},
      {"a face longer than its field", TextFile(tooLongName, 1), kPicReadError},
      {"record smaller than its kind", TextFile("RECT 00 20 0 0 1 1 00 00 00 00\n", 1), kPicReadError},
      {"unknown kind, kept", TextFile("BLOB 00 17 0 0 1 1 00 00 00 00\n", 1), kPicOk},
  };
  for (const auto& k : kCases) {
    HGLOBAL h;
    EXPECT_EQ(ActivateText(k.text, &h), k.code) << k.what;
  }
}

// The same shapes drawn with plain GDI calls at the mapping the frame
// gives: at 100 % and twice the size, pens saturating at 255 twips.
TEST_F(Draw, PaintsAsPlainGdiCallsDraw) {
  const COLORREF red = RGB(200, 0, 0), blue = RGB(0, 0, 200), green = RGB(0, 150, 0);
  auto objects = Bytes()
                     .Add(Box(6, 150, 150, 1500, 900, 0, 0, red, blue, 5))
                     .Add(Box(10, 1650, 150, 2700, 1050, 30, green, blue, red, 8))
                     .Add(Box(6, 150, 1200, 900, 1800, 45, blue, red, green, 3))
                     .Add(Gon({{1200, 1200}, {2400, 1300}, {1800, 1900}}, 10, green, RGB(255, 255, 0)))
                     .Add(Line(100, 2000, 2800, 2100, 200, red))
                     .b;
  HGLOBAL h;
  ASSERT_EQ(Activate(List(5, objects), &h), kPicOk);
  RECT natural = Size(h);
  for (int scale : {1, 2, 3}) {
    Canvas mine(640, 500), theirs(640, 500);
    FrameInfo f = FrameFor(natural, scale, 620, 480);
    ASSERT_EQ(lib.paint(h, mine.dc, mine.dc, f), kPicOk);
    HDC dc = theirs.dc;
    // The same clip as the frame's interior, so shapes that run past it at larger scales are cut
    // alike on both canvases.
    IntersectClipRect(dc, f.interiorLeft, f.interiorTop, f.interiorRight, f.interiorBottom);
    // One unit of the drawing is one twip at scale 1. At scale 2, x = 150 lies 300 twips right of
    // the interior's left edge, and y is subtracted because the DC counts upward.
    auto X = [&](int x) { return f.interiorLeft + x * scale; };
    auto Y = [&](int y) { return f.interiorTop - y * scale; };
    // The width grows with the scale up to the limit: 45 gives 135 at scale 3, while 200 gives 255
    // already at scale 2.
    auto pen = [&](int width) { return std::min(255, width * scale); };
    // Filled rectangle without border, one device pixel wider and lower.
    SelectObject(dc, GetStockObject(NULL_PEN));
    HBRUSH solid = CreateSolidBrush(red);
    SelectObject(dc, solid);
    Rectangle(dc, X(150), Y(150), X(1500) + 15, Y(900) - 15);
    // Oval with a cross-hatch of the foreground on the background.
    HPEN outline = CreatePen(PS_SOLID, pen(30), green);
    SelectObject(dc, outline);
    HBRUSH hatch = CreateHatchBrush(HS_FDIAGONAL, blue);
    SelectObject(dc, hatch);
    // The gaps of a hatch are filled with the background colour current at the time of drawing, so
    // it is set before the oval and changed again before the polygon.
    SetBkColor(dc, red);
    Ellipse(dc, X(1650), Y(150), X(2700) + 15, Y(1050) - 15);
    // Half-and-half pattern: 0 bits foreground, 1 bits background.
    std::uint32_t px[64];
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) px[y * 8 + x] = ((x + y) % 2) ? host::Px(green) : host::Px(red);
    HBITMAP bm = CreateBitmap(8, 8, 1, 32, px);
    HBRUSH pattern = CreatePatternBrush(bm);
    HPEN outline2 = CreatePen(PS_SOLID, pen(45), blue);
    SelectObject(dc, outline2);
    SelectObject(dc, pattern);
    // The pattern is aligned to the frame's corner at pixel 10, which is 10 % 8 = 2 within the
    // 8-pixel tile. Another origin would shift the checks and make pixels differ.
    SetBrushOrg(dc, 10 % 8, 10 % 8);
    Rectangle(dc, X(150), Y(1200), X(900) + 15, Y(1800) - 15);
    SelectObject(dc, GetStockObject(NULL_PEN));
    HBRUSH hatch2 = CreateHatchBrush(HS_CROSS, green);
    SelectObject(dc, hatch2);
    SetBkColor(dc, RGB(255, 255, 0));
    SetPolyFillMode(dc, ALTERNATE);
    POINT tri[] = {{X(1200), Y(1200)}, {X(2400), Y(1300)}, {X(1800), Y(1900)}};
    Polygon(dc, tri, 3);
    HPEN wide = CreatePen(PS_SOLID, pen(200), red);
    SelectObject(dc, wide);
    MoveTo(dc, X(100), Y(2000));
    LineTo(dc, X(2800), Y(2100));
    // Stock objects replace the last pen and brush, since GDI objects must not be deleted while a
    // DC has them selected.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    for (HGDIOBJ o : {HGDIOBJ(solid), HGDIOBJ(outline), HGDIOBJ(hatch), HGDIOBJ(bm), HGDIOBJ(pattern),
                      HGDIOBJ(outline2), HGDIOBJ(hatch2), HGDIOBJ(wide)})
      DeleteObject(o);
    EXPECT_EQ(host::Differences(mine, theirs), 0) << "at " << scale * 100 << " %";
  }
}

// Text whose font the host cannot match is a grey box of its size; the
// fonts the host selects stay the host's; nothing grows over many paints.
TEST_F(Draw, TextAndTheHostsFonts) {
  HGLOBAL h;
  ASSERT_EQ(Activate(List(1, Text(300, 300, 1500, 600, "Arial", 240, 0, "Spread")), &h), kPicOk);
  RECT natural = Size(h);
  FrameInfo f = FrameFor(natural, 1, 200, 100);
  // A nonzero answer tells the library that no font was selected, which leads to the grey box.
  host::g_stream.onMessage = [](WORD, WORD, LPARAM) -> LONG { return 1; };
  Canvas mine(220, 120), theirs(220, 120);
  ASSERT_EQ(lib.paint(h, mine.dc, mine.dc, f), kPicOk);
  SelectObject(theirs.dc, GetStockObject(NULL_PEN));
  SelectObject(theirs.dc, GetStockObject(GRAY_BRUSH));
  // The box starts at 300 and is 1500 wide and 600 high, so it ends at 1800 across and 900 down.
  Rectangle(theirs.dc, f.interiorLeft + 300, f.interiorTop - 300, f.interiorLeft + 1800, f.interiorTop - 900);
  EXPECT_EQ(host::Differences(mine, theirs), 0);

  HFONT font = CreateFont(-240, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  host::g_stream.onMessage = [&](WORD message, WORD wParam, LPARAM) -> LONG {
    if (message != AM_SELECT_FONT) return 1;
    // The host selects its font into the DC passed in wParam and answers 0 for success. The font
    // remains the host's to delete.
    SelectObject(wParam, font);
    return 0;
  };
  // Counted after the host's font is made, so that font is in the number and any difference later
  // comes from the paints.
  int before[3] = {HandleCount(HandleKind::Font), HandleCount(HandleKind::Pen), HandleCount(HandleKind::Brush)};
  Canvas c(220, 120);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(lib.paint(h, c.dc, c.dc, f), kPicOk);
  EXPECT_EQ(HandleCount(HandleKind::Font), before[0]);
  EXPECT_EQ(HandleCount(HandleKind::Pen), before[1]);
  EXPECT_EQ(HandleCount(HandleKind::Brush), before[2]);
  LOGFONT about{};
  EXPECT_GT(GetObject(font, sizeof about, &about), 0) << "the host's font is still its own";
  auto px = c.Pixels();
  // Guards against a paint that leaks nothing because it draws nothing.
  EXPECT_GT(std::count_if(px.begin(), px.end(), [](std::uint32_t p) { return p != 0xFFFFFF; }), 20);
  DeleteObject(font);
}

// Turned a quarter: the text starts at its box's bottom-left corner and is
// spread over the box's height, as the same font drawn there by hand.
TEST_F(Draw, QuarterTurnedTextStartsBottomLeftSpreadUp) {
  HGLOBAL h;
  ASSERT_EQ(Activate(List(1, Text(300, 150, 400, 1800, "Arial", 240, 900, "ABCD")), &h), kPicOk);
  RECT natural = Size(h);
  FrameInfo f = FrameFor(natural, 1, 150, 160);
  // The escapement is in tenths of a degree, so 900 is a quarter turn. The same value is in the
  // text record.
  HFONT font = CreateFont(-240, 0, 900, 900, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  host::g_stream.onMessage = [&](WORD message, WORD wParam, LPARAM) -> LONG {
    if (message != AM_SELECT_FONT) return 1;
    SelectObject(wParam, font);
    return 0;
  };
  Canvas mine(170, 180), theirs(170, 180);
  ASSERT_EQ(lib.paint(h, mine.dc, mine.dc, f), kPicOk);
  HGDIOBJ old = SelectObject(theirs.dc, font);
  int extent = LOWORD(GetTextExtent(theirs.dc, "ABCD", 4));
  // Four letters have three gaps, so the space left in the 1800 twips of the box's height is
  // divided by 3 and added to each character.
  SetTextCharacterExtra(theirs.dc, (1800 - extent) / 3);
  SetBkMode(theirs.dc, TRANSPARENT);
  IntersectClipRect(theirs.dc, f.interiorLeft, f.interiorTop, f.interiorRight, f.interiorBottom);
  // The start is the bottom of the box, 150 + 1800 = 1950 twips below the interior's top, and the
  // text runs upward from there.
  TextOut(theirs.dc, f.interiorLeft + 300, f.interiorTop - (150 + 1800), "ABCD", 4);
  SelectObject(theirs.dc, old);
  EXPECT_GT(extent, 0);
  EXPECT_EQ(host::Differences(mine, theirs), 0);
  auto px = mine.Pixels();
  // Two empty canvases would also be equal, so the text has to leave a visible number of pixels.
  EXPECT_GT(std::count_if(px.begin(), px.end(), [](std::uint32_t p) { return p != 0xFFFFFF; }), 20);
  DeleteObject(font);
}

// A paint re-entered through the host's answer finds its own block; the
// seventeenth nested call is refused.
TEST_F(Draw, NestedCallsStopAtTheStacksDepth) {
  HGLOBAL h;
  ASSERT_EQ(Activate(List(1, Text(0, 0, 500, 300, "Arial", 200, 0, "x")), &h), kPicOk);
  RECT natural = Size(h);
  FrameInfo f = FrameFor(natural, 1, 60, 40);
  Canvas c(100, 60);
  std::vector<WORD> results;
  int depth = 0;
  host::g_stream.onMessage = [&](WORD, WORD, LPARAM) -> LONG {
    // The bound ends the recursion even if no call were refused. It lies above the expected depth,
    // so the refusal comes from the library and not from the test.
    if (depth < 20) {
      ++depth;
      // A result is stored once its call returns, so the innermost call comes first in the list.
      results.push_back(lib.paint(h, c.dc, c.dc, f));
      --depth;
    }
    return 1;
  };
  ASSERT_EQ(lib.paint(h, c.dc, c.dc, f), kPicOk);
  // The outer call and 15 nested ones paint, and the sixteenth nested call is refused before it
  // asks for a font, so nothing goes deeper.
  ASSERT_EQ(results.size(), 16u);
  EXPECT_EQ(results.front(), kPicNoMemory) << "the 17th call";
  // The refusal stays with the innermost call: the paints around it still finish and report
  // success.
  EXPECT_TRUE(std::all_of(results.begin() + 1, results.end(), [](WORD r) { return r == kPicOk; }));
}

}  // namespace
