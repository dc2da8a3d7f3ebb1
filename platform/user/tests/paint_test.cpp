// Painting: scrolls and partial repaints that equal a full repaint, own,
// class, parent and kept DCs, erasing, update regions, the frame, hidden
// and resized windows, and the caret.
#include <cairo.h>

#include <chrono>
#include <thread>

#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/timever.h"
#include "recorder.h"
#include "testsupport/window_pixels.h"

namespace {

using testsupport::ClientPixels;

uint32_t ClientPixel(HWND hwnd, int x, int y) {
  RECT cr;
  GetClientRect(hwnd, &cr);
  return ClientPixels(hwnd)[std::size_t(y * cr.right + x)];
}

// A document that paints from its own data: cells of 7 x 5 pixels whose
// colour depends on their place in the document, shown from an origin.
struct Document {
  int originX = 0;
  int originY = 0;
  int paints = 0;
  RECT lastPaint{};
};
std::map<HWND, Document> g_docs;

COLORREF CellColor(int i, int j) {
  unsigned h = unsigned(i) * 2654435761u ^ unsigned(j) * 40503u;
  return RGB(BYTE(h), BYTE(h >> 8), BYTE(h >> 16));
}

LRESULT DocumentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_PAINT) return DefWindowProc(hwnd, msg, wParam, lParam);
  Document& d = g_docs[hwnd];
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  ++d.paints;
  d.lastPaint = ps.rcPaint;
  // Only the cells that meet the paint rectangle.
  auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  for (int j = floorDiv(ps.rcPaint.top + d.originY, 5); j * 5 - d.originY < ps.rcPaint.bottom; ++j) {
    for (int i = floorDiv(ps.rcPaint.left + d.originX, 7); i * 7 - d.originX < ps.rcPaint.right; ++i) {
      HBRUSH b = CreateSolidBrush(CellColor(i, j));
      RECT r{i * 7 - d.originX, j * 5 - d.originY, (i + 1) * 7 - d.originX, (j + 1) * 5 - d.originY};
      FillRect(hdc, &r, b);
      DeleteObject(b);
    }
  }
  EndPaint(hwnd, &ps);
  return 0;
}

class PaintTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    WNDCLASS wc{};
    wc.lpfnWndProc = DocumentProc;
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = "Document";
    ASSERT_NE(RegisterClass(&wc), 0);
  }
  void TearDown() override {
    WindowTest::TearDown();
    g_docs.clear();
    UnregisterClass("Document", 0);
  }
  HWND Doc(RECT r) { return Top(WS_POPUP | WS_BORDER | WS_VISIBLE, r, "Document"); }
};

}  // namespace

TEST_F(PaintTest, ScrollPlusPartialRepaintEqualsAFullRepaint) {
  struct Case {
    int dx, dy;
    bool staleBefore;  // part of the window was waiting for a repaint when it scrolled
  };
  for (Case c : {Case{0, -13, false}, Case{0, 9, false}, Case{-20, 0, false}, Case{6, -4, false},
                 Case{0, -13, true}, Case{-3, 7, true}, Case{0, -200, false}}) {
    HWND scrolled = Doc({10, 10, 131, 102});
    HWND fresh = Doc({200, 10, 321, 102});
    Drain();
    if (c.staleBefore) {
      g_docs[scrolled].originX = 1000;  // what it shows there is now wrong
      RECT stale{30, 20, 60, 50};
      InvalidateRect(scrolled, &stale, TRUE);
      g_docs[scrolled].originX = 0;
      // The window's own pixels in that rectangle stay as they were; only a
      // repaint may make them right.
    }
    int paintsBefore = g_docs[scrolled].paints;
    g_docs[scrolled].originX -= c.dx;
    g_docs[scrolled].originY -= c.dy;
    ScrollWindow(scrolled, c.dx, c.dy, nullptr, nullptr);
    UpdateWindow(scrolled);
    EXPECT_EQ(g_docs[scrolled].paints, paintsBefore + 1);
    RECT cr;
    GetClientRect(scrolled, &cr);
    if (!c.staleBefore && std::abs(c.dy) < cr.bottom && c.dx == 0) {
      // Only the strip the scroll uncovered was painted.
      EXPECT_EQ(g_docs[scrolled].lastPaint.bottom - g_docs[scrolled].lastPaint.top, std::abs(c.dy));
    }
    g_docs[fresh].originX = g_docs[scrolled].originX;
    g_docs[fresh].originY = g_docs[scrolled].originY;
    InvalidateRect(fresh, nullptr, TRUE);
    UpdateWindow(fresh);
    EXPECT_EQ(ClientPixels(scrolled), ClientPixels(fresh)) << c.dx << "," << c.dy << " stale " << c.staleBefore;
    DestroyWindow(scrolled);
    DestroyWindow(fresh);
  }
}

TEST_F(PaintTest, ScrollOfAPartMovesOnlyThatPartAndInvalidatesItsStrip) {
  HWND h = Doc({10, 10, 111, 82});
  Drain();
  std::vector<uint32_t> before = ClientPixels(h);
  RECT part{10, 10, 60, 40};
  ScrollWindow(h, 0, -5, &part, nullptr);
  RECT u;
  ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
  EXPECT_EQ(u.left, 10);
  EXPECT_EQ(u.top, 35);
  EXPECT_EQ(u.right, 60);
  EXPECT_EQ(u.bottom, 40);
  std::vector<uint32_t> after = ClientPixels(h);
  RECT cr;
  GetClientRect(h, &cr);
  EXPECT_EQ(after[std::size_t(10 * cr.right + 10)], before[std::size_t(15 * cr.right + 10)]);  // moved up
  EXPECT_EQ(after[std::size_t(5 * cr.right + 10)], before[std::size_t(5 * cr.right + 10)]);    // above: untouched
  EXPECT_EQ(after[std::size_t(20 * cr.right + 70)], before[std::size_t(20 * cr.right + 70)]);  // beside: untouched
}

namespace {

HDC g_ownSeen[4];
int g_ownPaints = 0;
RECT g_devicePaint{};

LRESULT OwnProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    // The layout view's mapping: twips-like units with y growing upward,
    // set once for the life of the window.
    HDC hdc = GetDC(hwnd);
    SetMapMode(hdc, MM_ANISOTROPIC);
    SetWindowExt(hdc, 15, -15);
    SetViewportExt(hdc, 1, 1);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, RGB(1, 2, 3));
    ReleaseDC(hwnd, hdc);
    return 0;
  }
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (g_ownPaints < 4) g_ownSeen[g_ownPaints] = hdc;
    ++g_ownPaints;
    EXPECT_EQ(GetMapMode(hdc), MM_ANISOTROPIC);
    EXPECT_EQ(GetTextColor(hdc), RGB(1, 2, 3));
    // The paint rectangle is in the DC's logical units: back to pixels.
    POINT p[2] = {{ps.rcPaint.left, ps.rcPaint.top}, {ps.rcPaint.right, ps.rcPaint.bottom}};
    LPtoDP(hdc, p, 2);
    g_devicePaint = {p[0].x, p[0].y, p[1].x, p[1].y};
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

TEST_F(PaintTest, OwnDCKeepsItsStateAcrossPaintsAndReportsThePaintRectangleInLogicalUnits) {
  WNDCLASS wc{};
  wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = OwnProc;
  wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
  wc.lpszClassName = "OwnView";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND h = Top(WS_POPUP | WS_VISIBLE, {0, 0, 200, 150}, "OwnView");
  Drain();
  RECT r{20, 30, 50, 45};
  InvalidateRect(h, &r, FALSE);
  UpdateWindow(h);
  InvalidateRect(h, &r, FALSE);
  UpdateWindow(h);
  ASSERT_GE(g_ownPaints, 3);
  EXPECT_EQ(g_ownSeen[0], g_ownSeen[1]);
  EXPECT_EQ(g_ownSeen[1], g_ownSeen[2]);
  EXPECT_EQ(GetDC(h), g_ownSeen[0]);  // outside WM_PAINT too
  EXPECT_EQ(ReleaseDC(h, g_ownSeen[0]), 1);
  EXPECT_EQ(g_devicePaint.left, 20);
  EXPECT_EQ(g_devicePaint.top, 30);
  EXPECT_EQ(g_devicePaint.right, 50);
  EXPECT_EQ(g_devicePaint.bottom, 45);
  // The caret in the own DC's logical units: two pixels wide, a negative
  // height reaching ten pixels down from the position.
  ASSERT_TRUE(CreateCaret(h, 0, 30, -150));
  ASSERT_TRUE(SetCaretPos(150, -300));
  std::vector<uint32_t> before = ClientPixels(h);
  ASSERT_TRUE(ShowCaret(h));
  RECT caret;
  ASSERT_TRUE(GetCaretDeviceRect(&caret));
  EXPECT_EQ(caret.left, 10);
  EXPECT_EQ(caret.top, 20);
  EXPECT_EQ(caret.right, 12);
  EXPECT_EQ(caret.bottom, 30);
  EXPECT_EQ(ClientPixel(h, 10, 20), before[20 * 200 + 10] ^ 0xFFFFFFu);
  EXPECT_EQ(ClientPixel(h, 11, 29), before[29 * 200 + 11] ^ 0xFFFFFFu);
  EXPECT_EQ(ClientPixel(h, 12, 20), before[20 * 200 + 12]);
  HideCaret(h);
  HideCaret(h);
  ShowCaret(h);  // hides nest: still hidden
  EXPECT_EQ(ClientPixels(h), before);
  POINT pos;
  ASSERT_TRUE(GetCaretPos(&pos));
  EXPECT_EQ(pos.x, 150);
  EXPECT_EQ(pos.y, -300);
  ShowCaret(h);
  InvalidateRect(h, nullptr, TRUE);
  UpdateWindow(h);  // a paint takes the caret off and puts it back
  EXPECT_EQ(ClientPixel(h, 10, 20), before[20 * 200 + 10] ^ 0xFFFFFFu);
  DestroyCaret();
  EXPECT_EQ(ClientPixels(h), before);
  DestroyWindow(h);
  EXPECT_TRUE(UnregisterClass("OwnView", 0));
}

TEST_F(PaintTest, AKeptDCWorksBesideBeginPaintAndFollowsItsWindow) {
  HWND top = Top(WS_POPUP | WS_VISIBLE, {0, 0, 160, 120});
  HWND draft = Child(top, 3, {10, 10, 110, 90});
  HDC kept = GetDC(draft);
  ASSERT_NE(kept, 0);
  EXPECT_EQ(WindowFromDC(kept), draft);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  g_handlers[draft] = [&](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg != WM_PAINT) return DefWindowProc(hwnd, msg, w, l);
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT a{0, 0, 10, 10}, b{10, 0, 20, 10};
    FillRect(kept, &a, red);  // the kept DC and the paint DC on one surface
    FillRect(hdc, &b, blue);
    EndPaint(hwnd, &ps);
    return 0;
  };
  InvalidateRect(draft, nullptr, TRUE);
  UpdateWindow(draft);
  EXPECT_EQ(ClientPixel(draft, 5, 5), 0xFF0000u);
  EXPECT_EQ(ClientPixel(draft, 15, 5), 0x0000FFu);
  // The image grows and the child moves: the kept DC draws where the
  // window is now.
  MoveWindow(top, 0, 0, 400, 300, TRUE);
  MoveWindow(draft, 50, 40, 100, 80, TRUE);
  Drain();
  RECT c{30, 30, 40, 40};
  FillRect(kept, &c, blue);
  EXPECT_EQ(ClientPixel(draft, 35, 35), 0x0000FFu);
  EXPECT_EQ(ReleaseDC(draft, kept), 1);
  EXPECT_EQ(ReleaseDC(draft, kept), 0);
  DeleteObject(red);
  DeleteObject(blue);
}

TEST_F(PaintTest, EraseFillsWithTheClassBrushAndUpdateInsideEraseDoesNotRecurse) {
  HWND h = Doc({0, 0, 60, 40});
  Drain();
  int erases = 0;
  g_handlers[h] = [&](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg == WM_ERASEBKGND) {
      ++erases;
      UpdateWindow(hwnd);  // the region is validated already
    }
    return DefWindowProc(hwnd, msg, w, l);
  };
  SetWindowLong(h, GWL_WNDPROC, ProcToken(RecorderProc));
  InvalidateRect(h, nullptr, TRUE);
  UpdateWindow(h);
  EXPECT_EQ(erases, 1);
  EXPECT_EQ(ClientPixel(h, 3, 3), 0xFFFFFFu);  // COLOR_WINDOW + 1
  RECT u;
  EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
}

TEST_F(PaintTest, UpdateRegionsAreExactAndRegionsRoundTrip) {
  HWND h = Top(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
  Drain();
  HRGN a = CreateRectRgn(10, 10, 30, 20);
  HRGN b = CreateRectRgn(10, 20, 20, 40);
  CombineRgn(a, a, b, RGN_OR);  // an L
  InvalidateRgn(h, a, FALSE);
  HRGN got = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetUpdateRgn(h, got, FALSE), COMPLEXREGION);
  EXPECT_TRUE(EqualRgn(a, got));
  RECT box;
  ASSERT_TRUE(GetUpdateRect(h, &box, FALSE));
  EXPECT_EQ(box.right, 30);
  EXPECT_EQ(box.bottom, 40);
  ValidateRgn(h, b);
  ASSERT_TRUE(GetUpdateRect(h, &box, FALSE));
  EXPECT_EQ(box.bottom, 20);
  ValidateRect(h, nullptr);
  EXPECT_EQ(GetUpdateRgn(h, got, FALSE), NULLREGION);
  DeleteObject(a);
  DeleteObject(b);
  DeleteObject(got);
}

TEST_F(PaintTest, TheFrameIsDrawnInTheClassicLookAndFollowsActivation) {
  HWND a = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 200, 150});
  Drain();
  auto framePixel = [](HWND h, int x, int y) {
    cairo_surface_t* image = TopLevelImage(h);
    cairo_surface_flush(image);
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(image) +
                                             y * cairo_image_surface_get_stride(image))[x] & 0xFFFFFF;
  };
  auto rgb = [](COLORREF c) { return uint32_t(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)); };
  int f = GetSystemMetrics(SM_CXFRAME);
  int captionY = f + 5;
  EXPECT_EQ(framePixel(a, 100, captionY), rgb(GetSysColor(COLOR_ACTIVECAPTION)));
  EXPECT_EQ(framePixel(a, 0, 50), rgb(GetSysColor(COLOR_WINDOWFRAME)));
  EXPECT_EQ(framePixel(a, 2, 50), rgb(GetSysColor(COLOR_ACTIVEBORDER)));
  // The title is written in the caption text colour, and is gone without one.
  auto titlePixels = [&] {
    int n = 0;
    for (int y = f; y < f + GetSystemMetrics(SM_CYCAPTION) - 2; ++y)
      for (int x = 40; x < 160; ++x) n += framePixel(a, x, y) == rgb(GetSysColor(COLOR_CAPTIONTEXT));
    return n;
  };
  EXPECT_GT(titlePixels(), 5);
  SetWindowText(a, "");
  SendMessage(a, WM_NCPAINT, 1, 0);
  EXPECT_EQ(titlePixels(), 0);
  Top();  // another window takes the activation
  Drain();
  EXPECT_EQ(framePixel(a, 100, captionY), rgb(GetSysColor(COLOR_INACTIVECAPTION)));
}

namespace {

// A line of text as the fast echo sees it: pixels from a function of the
// document; "typed" inserts an echo of width kEcho at kAt on one band.
constexpr int kAt = 23, kEcho = 6, kBandTop = 10, kBandBottom = 22;
bool g_typed = false;

COLORREF Base(int x, int y) { return RGB(BYTE(x * 9), BYTE(y * 7), BYTE((x ^ y) * 5)); }

COLORREF Shown(int x, int y) {
  if (!g_typed || y < kBandTop || y >= kBandBottom || x < kAt) return Base(x, y);
  return x < kAt + kEcho ? RGB(0, 0, BYTE(200 + x % 7)) : Base(x - kEcho, y);
}

// Draws device pixels of rect through an own DC whose mapping is the
// layout view's (15 units a pixel, y upward).
void DrawPixels(HDC hdc, RECT r) {
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) SetPixel(hdc, x * 15, -y * 15, Shown(x, y));
}

LRESULT EchoProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    HDC hdc = GetDC(hwnd);
    SetMapMode(hdc, MM_ANISOTROPIC);
    SetWindowExt(hdc, 15, -15);
    SetViewportExt(hdc, 1, 1);
    ReleaseDC(hwnd, hdc);
    return 0;
  }
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    POINT p[2] = {{ps.rcPaint.left, ps.rcPaint.top}, {ps.rcPaint.right, ps.rcPaint.bottom}};
    LPtoDP(hdc, p, 2);
    DrawPixels(hdc, {p[0].x, p[0].y, p[1].x, p[1].y});
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

TEST_F(PaintTest, AnEchoScrolledWithScrollDCEqualsARepaintOfTheSameState) {
  WNDCLASS wc{};
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = EchoProc;
  wc.lpszClassName = "Echo";
  ASSERT_NE(RegisterClass(&wc), 0);
  g_typed = false;
  HWND view = Top(WS_POPUP | WS_VISIBLE, {0, 0, 60, 30}, "Echo");
  HWND fresh = Top(WS_POPUP | WS_VISIBLE, {100, 0, 160, 30}, "Echo");
  Drain();
  // The echo: the rest of the band moves right by the echo's width, then
  // only the echo itself is drawn.
  HDC hdc = GetDC(view);
  RECT cr;
  GetClientRect(view, &cr);
  POINT band[2] = {{kAt, kBandTop}, {cr.right, kBandBottom}};
  DPtoLP(hdc, band, 2);
  RECT logical{band[0].x, band[0].y, band[1].x, band[1].y};
  ASSERT_TRUE(ScrollDC(hdc, kEcho, 0, &logical, &logical, 0, nullptr));
  g_typed = true;
  DrawPixels(hdc, {kAt, kBandTop, kAt + kEcho, kBandBottom});
  ReleaseDC(view, hdc);
  InvalidateRect(fresh, nullptr, FALSE);
  UpdateWindow(fresh);
  EXPECT_EQ(ClientPixels(view), ClientPixels(fresh));
  DestroyWindow(view);
  DestroyWindow(fresh);
  UnregisterClass("Echo", 0);
}

TEST_F(PaintTest, AHiddenWindowDrawsNothingHoweverItWasHidden) {
  HWND top = Top(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
  HWND shown = Child(top, 1, {0, 0, 50, 50});
  HWND control = Child(top, 2, {50, 50, 100, 100});
  Drain();
  std::vector<uint32_t> before = ClientPixels(top);
  HDC kept = GetDC(shown);
  // Hidden directly through the style, as a control group is, and hidden
  // with ShowWindow while a DC of it is kept.
  SetWindowLong(control, GWL_STYLE, GetWindowLong(control, GWL_STYLE) & ~LONG(WS_VISIBLE));
  ShowWindow(shown, SW_HIDE);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{0, 0, 50, 50};
  FillRect(kept, &all, red);
  HDC fresh = GetDC(control);
  FillRect(fresh, &all, red);
  ReleaseDC(control, fresh);
  ReleaseDC(shown, kept);
  DeleteObject(red);
  EXPECT_EQ(ClientPixels(top), before);
}

TEST_F(PaintTest, ResizingRepaintsAllWithRedrawStylesElseOnlyWhatIsUncovered) {
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = RecorderProc;
  wc.lpszClassName = "Redrawn";
  ASSERT_NE(RegisterClass(&wc), 0);
  for (const char* cls : {"Redrawn", "Recorder"}) {
    bool whole = std::string(cls) == "Redrawn";
    HWND top = Top(WS_POPUP | WS_VISIBLE, {0, 0, 200, 200});
    HWND pane = Child(top, 1, {10, 10, 110, 70}, WS_CHILD | WS_VISIBLE, cls);
    Drain();
    MoveWindow(pane, 10, 10, 120, 90, TRUE);
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(pane, r, FALSE);
    EXPECT_EQ(PtInRegion(r, 5, 5), whole) << cls;  // what was there before
    EXPECT_TRUE(PtInRegion(r, 110, 5)) << cls;      // the new strips
    EXPECT_TRUE(PtInRegion(r, 5, 80)) << cls;
    DeleteObject(r);
    // The parent repaints only what the pane no longer covers: nothing here.
    RECT u;
    EXPECT_FALSE(GetUpdateRect(top, &u, FALSE)) << cls;
    DestroyWindow(top);
  }
  UnregisterClass("Redrawn", 0);
}

TEST_F(PaintTest, AClassDCIsSharedByTheClassWindowsAndDrawsForTheOneThatAsked) {
  WNDCLASS wc{};
  wc.style = CS_CLASSDC;
  wc.lpfnWndProc = DefWindowProc;
  wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
  wc.lpszClassName = "SharedView";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND a = Top(WS_POPUP | WS_VISIBLE, {0, 0, 60, 40}, "SharedView");
  HWND b = Top(WS_POPUP | WS_VISIBLE, {100, 0, 160, 40}, "SharedView");
  Drain();
  std::vector<uint32_t> white = ClientPixels(a);
  HDC hdc = GetDC(a);
  SetMapMode(hdc, MM_ANISOTROPIC);
  SetWindowExt(hdc, 2, 2);
  SetViewportExt(hdc, 1, 1);  // two logical units a pixel
  EXPECT_EQ(ReleaseDC(a, hdc), 1);
  ASSERT_EQ(GetDC(b), hdc);  // the same DC, its mapping kept
  RECT all{0, 0, 120, 80};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(hdc, &all, red);
  ReleaseDC(b, hdc);
  EXPECT_EQ(ClientPixels(a), white);  // drawn for b, not for a
  EXPECT_EQ(ClientPixels(b), std::vector<uint32_t>(60 * 40, 0xFF0000u));
  // The caret of such a window is in the class DC's logical units.
  ASSERT_TRUE(CreateCaret(b, 0, 4, 20));
  SetCaretPos(10, 10);
  ShowCaret(b);
  RECT caret;
  ASSERT_TRUE(GetCaretDeviceRect(&caret));
  EXPECT_EQ(caret.left, 5);
  EXPECT_EQ(caret.top, 5);
  EXPECT_EQ(caret.right, 7);
  EXPECT_EQ(caret.bottom, 15);
  DestroyCaret();
  // BeginPaint hands out the same DC; it outlives the window that held it.
  InvalidateRect(a, nullptr, FALSE);
  PAINTSTRUCT ps;
  EXPECT_EQ(BeginPaint(a, &ps), hdc);
  EndPaint(a, &ps);
  DestroyWindow(a);
  ASSERT_EQ(GetDC(b), hdc);
  RECT halfOfB{0, 0, 60, 80};  // 30 x 40 pixels
  FillRect(hdc, &halfOfB, HBRUSH(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(b, hdc);
  EXPECT_EQ(ClientPixel(b, 29, 39), 0u);
  EXPECT_EQ(ClientPixel(b, 30, 0), 0xFF0000u);
  DeleteObject(red);
  DestroyWindow(b);
  EXPECT_TRUE(UnregisterClass("SharedView", 0));
}

TEST_F(PaintTest, AParentDCDrawsOverTheParentButPaintsOnlyWhatIsInvalid) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "PlainChild";
  ASSERT_NE(RegisterClass(&wc), 0);
  wc.style = CS_PARENTDC;
  wc.lpszClassName = "ParentDCChild";
  ASSERT_NE(RegisterClass(&wc), 0);
  struct Case {
    const char* cls;
    bool overParent;
  };
  for (Case k : {Case{"PlainChild", false}, Case{"ParentDCChild", true}}) {
    SCOPED_TRACE(k.cls);
    HWND parent = Top(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100}, "Document");
    HWND child = Child(parent, 1, {20, 20, 50, 50}, WS_CHILD | WS_VISIBLE, k.cls);
    Drain();
    std::vector<uint32_t> before = ClientPixels(parent);
    HDC hdc = GetDC(child);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT huge{-100, -100, 300, 300};
    FillRect(hdc, &huge, red);
    ReleaseDC(child, hdc);
    std::vector<uint32_t> after = ClientPixels(parent);
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 100; ++x) {
        bool inChild = x >= 20 && x < 50 && y >= 20 && y < 50;
        uint32_t want = (inChild || k.overParent) ? 0xFF0000u : before[std::size_t(y * 100 + x)];
        ASSERT_EQ(after[std::size_t(y * 100 + x)], want) << x << "," << y;
      }
    }
    // A paint is limited to the child's update region all the same.
    InvalidateRect(parent, nullptr, FALSE);
    UpdateWindow(parent);
    ValidateRect(child, nullptr);  // the parent painted over it
    RECT part{0, 0, 10, 10};
    InvalidateRect(child, &part, FALSE);
    PAINTSTRUCT ps;
    hdc = BeginPaint(child, &ps);
    FillRect(hdc, &huge, red);
    EndPaint(child, &ps);
    EXPECT_EQ(ClientPixel(parent, 20, 20), 0xFF0000u);
    EXPECT_EQ(ClientPixel(parent, 29, 29), 0xFF0000u);
    EXPECT_EQ(ClientPixel(parent, 30, 20), before[20 * 100 + 30]);
    EXPECT_EQ(ClientPixel(parent, 5, 5), before[5 * 100 + 5]);
    DeleteObject(red);
    DestroyWindow(parent);
  }
  UnregisterClass("PlainChild", 0);
  UnregisterClass("ParentDCChild", 0);
}

TEST_F(PaintTest, TheCaretBlinksThroughTheQueueAtTheBlinkTimeWhenAsked) {
  EXPECT_FALSE(CaretBlinking());  // steady on the headless screen
  HWND h = Top(WS_POPUP | WS_VISIBLE, {0, 0, 40, 30}, "Document");
  Drain();
  std::vector<uint32_t> before = ClientPixels(h);
  UINT oldTime = GetCaretBlinkTime();
  SetCaretBlinkTime(40);
  SetCaretBlinking(TRUE);
  ASSERT_TRUE(CreateCaret(h, 0, 2, 10));
  SetCaretPos(5, 5);
  ShowCaret(h);
  // Sample the caret's pixel while the queue runs on a clock the test steps
  // 5 ms at a time: it alternates, each state lasting the blink time (a
  // loaded machine cannot stretch or squeeze the intervals).
  std::vector<std::pair<bool, DWORD>> changes;
  DWORD start = GetTickCount();
  for (DWORD t = start; t < start + 300; t += 5) {
    FixTickCountForTesting(t);
    Drain();
    uint32_t px = ClientPixel(h, 5, 5);
    ASSERT_TRUE(px == before[5 * 40 + 5] || px == (before[5 * 40 + 5] ^ 0xFFFFFFu));
    bool on = px != before[5 * 40 + 5];
    if (changes.empty() || changes.back().first != on) changes.push_back({on, t});
  }
  ReleaseTickCountForTesting();
  ASSERT_GE(changes.size(), 4u);
  EXPECT_TRUE(changes.front().first);  // it shows at once
  for (std::size_t i = 0; i + 1 < changes.size(); ++i) {
    EXPECT_GE(changes[i + 1].second - changes[i].second, 40u) << i;
    EXPECT_LE(changes[i + 1].second - changes[i].second, 45u) << i;
  }
  // Stopped, it shows steadily; hidden, it leaves the pixels as they were.
  SetCaretBlinking(FALSE);
  EXPECT_EQ(ClientPixel(h, 5, 5), before[5 * 40 + 5] ^ 0xFFFFFFu);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  Drain();
  EXPECT_EQ(ClientPixel(h, 5, 5), before[5 * 40 + 5] ^ 0xFFFFFFu);
  HideCaret(h);
  EXPECT_EQ(ClientPixels(h), before);
  DestroyCaret();
  SetCaretBlinkTime(oldTime);
}
