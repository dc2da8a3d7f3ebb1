// Scrolling the layout window within a page by lines and by windows, then
// painting, gives the pixels of a fresh paint at the same origin.
#include <gtest/gtest.h>

#include "platform/display.h"
#include "platform/message.h"
#include "platform/user.h"
#include "platform/window.h"
#include "view/layoutwnd.h"
#include "view/scroll.h"
#include "view_page_fixture.h"

namespace {

// The client pixels of a window, read through a DC of its parent.
std::vector<DWORD> ClientPixels(HWND parent, int width, int height) {
  HDC source = GetDC(parent);
  HDC dc = CreateCompatibleDC(source);
  HBITMAP bitmap = CreateCompatibleBitmap(source, width, height);
  HGDIOBJ old = SelectObject(dc, bitmap);
  BitBlt(dc, 0, 0, width, height, source, 0, 0, SRCCOPY);
  std::vector<DWORD> out(std::size_t(width) * height);
  GetBitmapBits(bitmap, LONG(out.size() * 4), out.data());
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(parent, source);
  return out;
}

}  // namespace

class ScrollTest : public ViewPageTest {};

TEST_F(ScrollTest, ScrollingByLineAndByWindowThenPaintingEqualsAFreshPaint) {
  ComposeProse();
  RECT client;
  HWND frame = OpenLayoutWindow(700, 900, &client);
  ASSERT_NE(View.LayoutWindow, 0);
  HWND layout = View.LayoutWindow;
  for (WORD zoom : {kZoomEnlarged, kZoomStandard}) {
    SetZoom(zoom);
    // A zoom keeps the point at the window's centre: the top again first.
    SendMessage(layout, WM_VSCROLL, SB_TOP, 0);
    UpdateWindow(layout);
    // The first paint at a new zoom and a second one agree (the erase
    // inside BeginPaint moves no origin under the paint rectangle).
    std::vector<DWORD> first = ClientPixels(frame, client.right, client.bottom);
    InvalidateRect(layout, nullptr, TRUE);
    UpdateWindow(layout);
    EXPECT_TRUE(first == ClientPixels(frame, client.right, client.bottom)) << "the first paint at " << zoom;
    int start = View.OriginY;
    SendMessage(layout, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(View.OriginY, start + 240) << zoom;
    for (WORD code : {SB_LINEDOWN, SB_LINEDOWN, SB_PAGEDOWN, SB_LINEUP, SB_PAGEUP, SB_PAGEDOWN, SB_PAGEDOWN,
                      SB_PAGEDOWN, SB_PAGEDOWN, SB_LINEDOWN, SB_LINEUP}) {
      SendMessage(layout, WM_VSCROLL, code, 0);
      EXPECT_GE(View.OriginY, GetMinVerticalOrigin());
      EXPECT_LE(View.OriginY, GetMaxVerticalOrigin() + 1);
      std::vector<DWORD> scrolled = ClientPixels(frame, client.right, client.bottom);
      InvalidateRect(layout, nullptr, TRUE);
      UpdateWindow(layout);
      std::vector<DWORD> fresh = ClientPixels(frame, client.right, client.bottom);
      int differing = 0;
      for (std::size_t i = 0; i < fresh.size(); ++i) differing += scrolled[i] != fresh[i];
      EXPECT_EQ(differing, 0) << zoom << " after code " << code << " at origin " << View.OriginY;
    }
  }
  SaveWindowPng(frame, PngPath("layout_page_scrolled").c_str());
  DestroyWindow(frame);
}
