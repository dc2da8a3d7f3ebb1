// What reaches the screen: drawing through a kept DC outside any paint
// shows at once, and a scroll under a sibling above the window leaves the
// sibling whole and the window as a full repaint shows it.
#include <cairo.h>

#include "platform/display.h"
#include "platform/gdi.h"
#include "recorder.h"
#include "testsupport/window_pixels.h"

namespace {

using testsupport::ClientPixels;
using testsupport::ShownClientPixels;

// Cells of 5 x 3 pixels whose colour depends on their place, shown from
// an origin.
POINT g_origin{};

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

LRESULT BandsProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_PAINT) return DefWindowProc(hwnd, msg, wParam, lParam);
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  for (int j = FloorDiv(ps.rcPaint.top + g_origin.y, 3); j * 3 - g_origin.y < ps.rcPaint.bottom; ++j)
    for (int i = FloorDiv(ps.rcPaint.left + g_origin.x, 5); i * 5 - g_origin.x < ps.rcPaint.right; ++i) {
      unsigned h = unsigned(i) * 2654435761u ^ unsigned(j) * 40503u;
      HBRUSH b = CreateSolidBrush(RGB(BYTE(h), BYTE(h >> 8), BYTE(h >> 16)));
      RECT r{i * 5 - g_origin.x, j * 3 - g_origin.y, (i + 1) * 5 - g_origin.x, (j + 1) * 3 - g_origin.y};
      FillRect(hdc, &r, b);
      DeleteObject(b);
    }
  EndPaint(hwnd, &ps);
  return 0;
}

class ShownPixels : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    WNDCLASS wc{};
    wc.lpfnWndProc = BandsProc;
    wc.style = CS_OWNDC;
    wc.lpszClassName = "Bands";
    ASSERT_NE(RegisterClass(&wc), 0);
    wc = WNDCLASS{};
    wc.lpfnWndProc = DefWindowProc;
    box = CreateSolidBrush(RGB(10, 200, 30));
    wc.hbrBackground = box;
    wc.lpszClassName = "Box";
    ASSERT_NE(RegisterClass(&wc), 0);
    g_origin = {};
    HeadlessKeepShownImages(TRUE);
  }
  void TearDown() override {
    WindowTest::TearDown();
    HeadlessKeepShownImages(FALSE);
    UnregisterClass("Bands", 0);
    UnregisterClass("Box", 0);
    DeleteObject(box);
  }
  HBRUSH box = 0;
};

}  // namespace

TEST_F(ShownPixels, WhatAKeptDCDrawsOutsideAPaintShowsAtOnce) {
  HWND top = Top(WS_POPUP | WS_VISIBLE, {10, 10, 210, 130});
  HWND bands = Child(top, 1, {0, 0, 200, 120}, WS_CHILD | WS_VISIBLE, "Bands");
  Drain();
  ASSERT_EQ(ShownClientPixels(bands), ClientPixels(bands));
  // The DC is kept, never released, as a view keeps its own DC; each of
  // several drawings shows, not only the first.
  HDC hdc = GetDC(bands);
  for (RECT r : {RECT{10, 10, 60, 30}, RECT{20, 40, 120, 50}, RECT{5, 5, 15, 100}}) {
    std::vector<std::uint32_t> before = ClientPixels(bands);
    InvertRect(hdc, &r);
    Drain();
    EXPECT_NE(ClientPixels(bands), before);
    EXPECT_EQ(ShownClientPixels(bands), ClientPixels(bands)) << r.left << "," << r.top;
  }
  HPEN pen = CreatePen(PS_DOT, 0, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(hdc, pen);
  SetROP2(hdc, R2_XORPEN);
  MoveTo(hdc, 0, 70);
  LineTo(hdc, 200, 70);
  SelectObject(hdc, old);
  DeleteObject(pen);
  Drain();
  EXPECT_EQ(ShownClientPixels(bands), ClientPixels(bands)) << "a dotted XOR line";
}

TEST_F(ShownPixels, AScrollUnderASiblingAboveLeavesItWholeAndEqualsAFullRepaint) {
  struct Case {
    int dx, dy;
  };
  for (Case c : {Case{0, -13}, Case{0, 9}, Case{-11, 0}, Case{7, -5}}) {
    // The box is made first, so it stands above the window it overlaps.
    auto make = [&](int x) {
      HWND top = Top(WS_POPUP | WS_VISIBLE, {x, 10, x + 200, 130});
      Child(top, 2, {120, 20, 190, 70}, WS_CHILD | WS_VISIBLE, "Box");
      HWND bands = Child(top, 1, {0, 0, 160, 120}, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, "Bands");
      return std::pair{top, bands};
    };
    auto [scrolledTop, scrolled] = make(10);
    Drain();
    std::vector<std::uint32_t> boxBefore = ClientPixels(GetDlgItem(scrolledTop, 2));
    g_origin.x -= c.dx;
    g_origin.y -= c.dy;
    ScrollWindow(scrolled, c.dx, c.dy, nullptr, nullptr);
    Drain();
    EXPECT_EQ(ClientPixels(GetDlgItem(scrolledTop, 2)), boxBefore) << c.dx << "," << c.dy << ": the box is whole";
    auto [freshTop, fresh] = make(300);
    Drain();
    EXPECT_EQ(ClientPixels(scrolledTop), ClientPixels(freshTop)) << c.dx << "," << c.dy << ": as a full repaint";
    DestroyWindow(freshTop);
    EXPECT_EQ(ShownClientPixels(scrolledTop), ClientPixels(scrolledTop));
    DestroyWindow(scrolledTop);
    g_origin = {};
  }
}

TEST_F(ShownPixels, ACaretMovedBackIntoTheWindowShowsAtOnce) {
  HWND top = Top(WS_POPUP | WS_VISIBLE, {10, 10, 110, 70});
  HWND bands = Child(top, 1, {0, 0, 100, 60}, WS_CHILD | WS_VISIBLE, "Bands");
  Drain();
  std::vector<std::uint32_t> bare = ClientPixels(bands);
  ASSERT_TRUE(CreateCaret(bands, 0, 2, 10));
  SetCaretPos(-50, 5);  // beyond the window's left: nothing to draw
  ShowCaret(bands);
  EXPECT_EQ(ClientPixels(bands), bare);
  SetCaretPos(20, 5);
  RECT drawn;
  EXPECT_TRUE(GetCaretDeviceRect(&drawn)) << "the caret shows where it was moved";
  Drain();
  EXPECT_NE(ClientPixels(bands), bare);
  EXPECT_EQ(ShownClientPixels(bands), ClientPixels(bands));
  DestroyCaret();
  EXPECT_EQ(ClientPixels(bands), bare);
}
