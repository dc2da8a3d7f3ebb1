// A composed page for the view's tests: paragraphs in Courier composed on
// the PostScript printer's information context, painted on memory DCs of
// the screen at one zoom, and PNGs of what the tests painted in
// <build>/tests/png.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/charfont.h"
#include "engine/linerec_frames.h"
#include "engine/pageframes.h"
#include "engine/paginate.h"
#include "engine/shown.h"
#include "pageflow_fixture.h"
#include "view/layoutwnd.h"
#include "view/mapping.h"
#include "view/hooks.h"
#include "view/pagepaint.h"
#include "platform/user.h"
#include "platform/window.h"
#include "view/viewstate.h"

inline std::string PngPath(const std::string& name) {
  std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "png";
  std::filesystem::create_directories(dir);
  return (dir / (name + ".png")).string();
}

// A memory DC of the screen with a bitmap of the client's size.
struct ScreenImage {
  HDC dc = 0;
  HBITMAP bitmap = 0;
  HGDIOBJ old = 0;
  int width, height;
  ScreenImage(int w, int h) : width(w), height(h) {
    HDC screen = GetDC(0);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(0, screen);
    old = SelectObject(dc, bitmap);
  }
  ~ScreenImage() {
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  std::vector<DWORD> Pixels() const {
    std::vector<DWORD> out(std::size_t(width) * height);
    GetBitmapBits(bitmap, LONG(out.size() * 4), out.data());
    return out;
  }
};

struct ZoomCase {
  WORD command;
  const char* name;
};
inline constexpr ZoomCase kZoomCases[] = {
    {kZoomFullPage, "full_page"}, {kZoomWorking, "working"}, {kZoomStandard, "standard"}, {kZoomEnlarged, "enlarged"}};

class ViewPageTest : public ComposeTest {
 protected:
  static constexpr int kClientWidth = 1000, kClientHeight = 1200;
  void SetUp() override {
    ComposeTest::SetUp();
    ResetView();
    SetDisplayOptions(kDefaultDisplayOptions);
    InstallFormatHost();
  }
  void TearDown() override {
    // The hooks a test installed point into a view that is gone.
    PageView = PageViewHooks{};
    InvalidatePageArea = nullptr;
    ResetView();
    ResetFormatDeviceHost();
    SetDisplayOptions(kDefaultDisplayOptions);
    ComposeTest::TearDown();
  }
  // WIN.INI with the printer and more sections.
  void WinIni(const std::string& more) {
    std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string())
        << kComposePrinterProfile << more;
  }
  // A page of prose in one column, with a paragraph of tabs.
  void ComposeProse(BYTE alignment = kStyleAlignLeft) {
    Layout({{1440, 10800}});
    Style().alignment = alignment;
    std::vector<std::string> paragraphs;
    for (int p = 0; p < 6; ++p) {
      std::string t;
      for (int w = 0; w < 60; ++w) t += std::string(w % 7 == 0 ? "Quill" : "the lazy fox") + (w % 5 ? " " : ", ");
      paragraphs.push_back(t);
    }
    paragraphs.push_back("Name\tPlace\tDate");
    Text(paragraphs);
    ASSERT_GE(FormatToPage(1, false, false), 0);
    ASSERT_EQ(Shown.ShownPage, 1);
  }
  // The view's DC state at a zoom on a client of the fixture's size.
  void Zoom(HDC dc, WORD command) {
    View.ClientWidth = kClientWidth;
    View.ClientHeight = kClientHeight;
    SetViewMapping(dc);
    SetZoom(command);
    SetViewMapping(dc);
    ApplyScrollOrigin(dc);
  }
  // A top-level window of the test's own with the layout window over its
  // client area.
  static HWND OpenLayoutWindow(int width, int height, RECT* client) {
    if (!RegisterLayoutWindowClass(0)) return 0;
    HWND frame = CreateWindow("STATIC", "Layout", WS_OVERLAPPED | WS_VISIBLE, 0, 0, width, height, 0, 0, 0, nullptr);
    GetClientRect(frame, client);
    CreateLayoutWindow(frame, 0, 0, client->right, client->bottom);
    return frame;
  }
  void PaintView(HDC dc) {
    RECT client{0, 0, kClientWidth, kClientHeight};
    EraseViewBackground(dc, client);
    PaintPage(dc, client);
  }
};
