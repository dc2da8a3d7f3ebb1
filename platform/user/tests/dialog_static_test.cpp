// Static controls: an icon static draws the icon its program names.
#include <vector>

#include "bmp_file.h"
#include "dialog_fixture.h"
#include "platform/controls.h"
#include "platform/resource.h"

namespace {

// Registers a resource module with one image under the number 7 and the name LOGO, then creates
// icon statics and reads back their pixels. A static's text names the icon and its instance says
// where to look: Resolve turns kInst into the module name that kImage is registered under.
constexpr HINSTANCE kInst = 0x56;

// A 2 x 2 green BMP file.
const std::vector<BYTE> g_icon = Bmp24(2, 2, [](int, int) { return RGB(0, 255, 0); });
// The records point into g_icon's storage, so g_icon must be defined above them and never resized.
const ResourceRecord kRecords[] = {
    {kResIcon, nullptr, 7, nullptr, g_icon.data(), DWORD(g_icon.size())},
    {kResIcon, nullptr, 0, "LOGO", g_icon.data(), DWORD(g_icon.size())},
};
const ResourceModuleImage kImage = {"STATTEST.EXE", kRecords, std::size(kRecords)};
const char* Resolve(HINSTANCE h) { return h == kInst ? "STATTEST.EXE" : nullptr; }

class StaticTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    RegisterResourceModule(kImage);
    SetResourceModuleResolver(Resolve);
    RegisterControlClasses();
  }
  void TearDown() override {
    SetResourceModuleResolver(nullptr);
    UnregisterResourceModule(kImage);
    WindowTest::TearDown();
  }
};

}  // namespace

TEST_F(StaticTest, AnIconStaticDrawsTheIconItNamesFromItsProgram) {
  HWND parent = Top();
  struct Case {
    const char* name;
    COLORREF at0;
  };
  // A name that finds nothing leaves the background; so does "#7x".
  COLORREF back = GetSysColor(COLOR_WINDOW);
  // "#" with digits means a resource number; a trailing letter spoils it.
  for (Case c : {Case{"#7", RGB(0, 255, 0)}, Case{"LOGO", RGB(0, 255, 0)}, Case{"#8", back}, Case{"#7x", back}}) {
    HWND s = CreateWindow("static", c.name, WS_CHILD | WS_VISIBLE | SS_ICON, 10, 10, 32, 32, parent, HMENU(5), kInst,
                          nullptr);
    Drain();
    HDC dc = GetDC(s);
    EXPECT_EQ(GetPixel(dc, 1, 1), c.at0) << c.name;
    // The icon is 2 x 2 and drawn unstretched, so (3, 3) lies outside it.
    EXPECT_EQ(GetPixel(dc, 3, 3), back) << c.name << ": the rest is the background";
    ReleaseDC(s, dc);
    DestroyWindow(s);
  }
}
