// Cursors, icons and bitmaps from resources: loaded, drawn with their
// transparent pixels left alone, and bad ones refused.
#include <cairo.h>

#include <cstring>
#include <vector>

#include "bmp_file.h"
#include "platform/bitmap.h"
#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/resource.h"
#include "recorder.h"

namespace {

// Builds small PNG and BMP pictures in memory, wraps them as resource records of a made-up module,
// and checks what the loading and drawing calls make of them. The pictures are made during static
// initialization, the records point into their bytes, and the fixture registers the module and
// maps kInst to its name before each test. The tests then load by number through kInst and compare
// handles or pixels with the source colours. Two of the records hold deliberately shortened data,
// which must give a null handle.
constexpr HINSTANCE kInst = 0x55;
constexpr COLORREF kBmpColors[2][3] = {{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)},  // top row
                                       {RGB(10, 20, 30), RGB(200, 100, 50), RGB(255, 255, 255)}};

// A 4 x 4 PNG: transparent left half, opaque red right half.
std::vector<BYTE> Png() {
  // A new cairo image surface starts fully transparent, so filling only x 2 to 3 leaves columns 0
  // and 1 with zero alpha.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_rectangle(cr, 2, 0, 2, 4);
  cairo_fill(cr);
  cairo_destroy(cr);
  std::vector<BYTE> out;
  // cairo may deliver the file in several pieces, so each call appends. The callback is a plain C
  // function pointer and cannot capture, which is why the vector travels through the closure
  // argument.
  cairo_surface_write_to_png_stream(
      s,
      [](void* closure, const unsigned char* data, unsigned int length) {
        auto* v = static_cast<std::vector<BYTE>*>(closure);
        v->insert(v->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
      },
      &out);
  cairo_surface_destroy(s);
  return out;
}

// Puts the hot spot before the image as two 16-bit little-endian numbers: (1, 2) becomes the bytes
// 01 00 02 00. The cursor records carry this prefix; the icon and bitmap records do not.
std::vector<BYTE> WithHotSpot(int x, int y, const std::vector<BYTE>& image) {
  std::vector<BYTE> b;
  PutLittleEndian(b, std::uint32_t(x), 2);
  PutLittleEndian(b, std::uint32_t(y), 2);
  b.insert(b.end(), image.begin(), image.end());
  return b;
}

// A 3 x 2 BMP file of kBmpColors.
const std::vector<BYTE> g_bmp = Bmp24(3, 2, [](int x, int y) { return kBmpColors[y][x]; });
const std::vector<BYTE> g_png = Png();
const std::vector<BYTE> g_pngCursor = WithHotSpot(1, 2, g_png);
const std::vector<BYTE> g_bmpCursor = WithHotSpot(0, 0, g_bmp);
// A 24-bit row of 3 pixels is 9 bytes padded to 12, so losing 4 bytes cuts into real pixel data
// and not just the 3 bytes of padding.
const std::vector<BYTE> g_cutCursor = WithHotSpot(0, 0, std::vector<BYTE>(g_bmp.begin(), g_bmp.end() - 4));
const std::vector<BYTE> g_cutBitmap(g_bmp.begin(), g_bmp.begin() + 30);

// Holds raw pointers into the vectors above, so it must stay below them: objects in one source
// file are initialized in order of definition. The vectors are const and static, which keeps the
// pointers valid through every test.
const ResourceRecord kRecords[] = {
    {kResCursor, nullptr, 1001, nullptr, g_pngCursor.data(), DWORD(g_pngCursor.size())},
    {kResCursor, nullptr, 1002, nullptr, g_bmpCursor.data(), DWORD(g_bmpCursor.size())},
    {kResCursor, nullptr, 1003, nullptr, g_cutCursor.data(), DWORD(g_cutCursor.size())},
    {kResIcon, nullptr, 1000, nullptr, g_png.data(), DWORD(g_png.size())},
    {kResBitmap, nullptr, 1, nullptr, g_bmp.data(), DWORD(g_bmp.size())},
    {kResBitmap, nullptr, 2, nullptr, g_cutBitmap.data(), DWORD(g_cutBitmap.size())},
};
const ResourceModuleImage kImage = {"PICTEST.EXE", kRecords, std::size(kRecords)};

const char* Resolve(HINSTANCE h) { return h == kInst ? "PICTEST.EXE" : nullptr; }

class PictureTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    RegisterResourceModule(kImage);
    SetResourceModuleResolver(Resolve);
  }
  void TearDown() override {
    SetResourceModuleResolver(nullptr);
    WindowTest::TearDown();
  }
};

}  // namespace

TEST_F(PictureTest, ResourceCursorsLoadOnceAndBadOnesAreRefused) {
  HCURSOR png = LoadCursor(kInst, MakeIntResource(1001));
  ASSERT_NE(png, 0);
  EXPECT_EQ(LoadCursor(kInst, MakeIntResource(1001)), png);
  EXPECT_EQ(SystemCursorId(png), 0);
  EXPECT_NE(LoadCursor(kInst, MakeIntResource(1002)), 0);
  EXPECT_EQ(LoadCursor(kInst, MakeIntResource(1003)), 0);  // cut short
  EXPECT_EQ(LoadCursor(kInst, MakeIntResource(1999)), 0);  // missing
  // Number 1000 exists only as an icon and 1001 only as a cursor, so these refusals show that the
  // lookup respects the type as well as the number.
  EXPECT_EQ(LoadCursor(kInst, MakeIntResource(1000)), 0);  // an icon is not a cursor
  EXPECT_EQ(LoadBitmap(kInst, MakeIntResource(2)), 0);
  EXPECT_EQ(LoadIcon(kInst, MakeIntResource(1001)), 0);
  // A class cursor of the program's own is what the pointer shows over it.
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.hCursor = png;
  wc.lpszClassName = "OwnCursor";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND h = Top(WS_POPUP | WS_VISIBLE, {0, 0, 50, 50}, "OwnCursor");
  // Starts from a different cursor, so that finding png afterwards can only come from the mouse
  // move over the window.
  SetCursor(LoadCursor(0, MakeIntResource(IDC_WAIT)));
  InputMouseMove(10, 10);
  Drain();
  EXPECT_EQ(GetCursor(), png);
  // SetCursor returns the previous cursor, here png, which has no system id. The arrow also
  // replaces png before its window and class go away.
  EXPECT_EQ(SystemCursorId(SetCursor(LoadCursor(0, MakeIntResource(IDC_ARROW)))), 0);
  DestroyWindow(h);
  UnregisterClass("OwnCursor", 0);
}

TEST_F(PictureTest, IconsAndCursorsDrawTheirPixelsAndLeaveTheTransparentOnes) {
  HWND h = Top(WS_POPUP | WS_VISIBLE, {0, 0, 40, 40});
  Drain();
  HDC hdc = GetDC(h);
  RECT all{0, 0, 40, 40};
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 128));
  // A known background that appears in neither picture makes untouched pixels recognizable.
  FillRect(hdc, &all, blue);
  HICON icon = LoadIcon(kInst, MakeIntResource(1000));
  ASSERT_NE(icon, 0);
  EXPECT_EQ(LoadIcon(kInst, MakeIntResource(1000)), icon);
  // The picture covers x 10 to 13 and y 20 to 23, so its first opaque column, 2, lands on x = 12.
  // Column 14 must stay blue, which shows the icon is not enlarged.
  ASSERT_TRUE(DrawIcon(hdc, 10, 20, icon));
  for (int y = 20; y < 24; ++y) {
    EXPECT_EQ(GetPixel(hdc, 10, y), RGB(0, 0, 128));
    EXPECT_EQ(GetPixel(hdc, 11, y), RGB(0, 0, 128));
    EXPECT_EQ(GetPixel(hdc, 12, y), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(hdc, 13, y), RGB(255, 0, 0));
  }
  EXPECT_EQ(GetPixel(hdc, 14, 20), RGB(0, 0, 128));
  // A BMP picture is opaque, top row first.
  ASSERT_TRUE(DrawIcon(hdc, 0, 0, LoadCursor(kInst, MakeIntResource(1002))));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(GetPixel(hdc, x, y), kBmpColors[y][x]) << x << "," << y;
  // A live handle of the wrong kind must be refused, so this comes before the brush is deleted.
  EXPECT_FALSE(DrawIcon(hdc, 0, 0, HICON(blue)));
  ReleaseDC(h, hdc);
  DeleteObject(blue);
}

TEST_F(PictureTest, LoadBitmapGivesTheResourcePixels) {
  HBITMAP b = LoadBitmap(kInst, MakeIntResource(1));
  ASSERT_NE(b, 0);
  BITMAP info{};
  ASSERT_NE(GetObject(b, sizeof info, &info), 0);
  EXPECT_EQ(info.bmWidth, 3);
  EXPECT_EQ(info.bmHeight, 2);
  HDC mem = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(mem, b);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(GetPixel(mem, x, y), kBmpColors[y][x]) << x << "," << y;
  // Takes the bitmap out of the DC first, since a bitmap should not be deleted while it is
  // selected.
  SelectObject(mem, old);
  DeleteDC(mem);
  // Loaded while b still exists, so a differing handle proves a separate object. Unlike the
  // cursors and icons, which come back as the same handle, each one is deleted by the caller.
  HBITMAP again = LoadBitmap(kInst, MakeIntResource(1));
  EXPECT_NE(again, b);  // each call a bitmap of its own
  DeleteObject(again);
  DeleteObject(b);
}
