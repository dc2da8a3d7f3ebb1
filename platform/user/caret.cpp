// The caret: one per process, owned by a window, shown by inverting its
// pixels in the retained image (inverting twice restores them). It blinks
// at the blink time through a window-less timer of the queue, so in
// whichever loop runs; on the headless screen it is steady unless asked,
// so that what a window shows there is the same at every moment.
#include <algorithm>
#include <cairo.h>

#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "user/wm.h"

namespace {

struct Caret {
  HWND owner = 0;
  int width = 0;
  int height = 0;
  POINT pos{};
  int hidden = 1;
  int suspended = 0;
  bool blinkOff = false;  // the off half of a blink
  bool drawn = false;
  RECT drawnRect{};  // image coordinates
  cairo_surface_t* drawnOn = nullptr;
} g_caret;

UINT g_blinkTime = 530;
int g_blinking = -1;  // -1: as the screen likes
UINT g_blinkTimer = 0;

// A window whose DC keeps a mapping: its caret is in the DC's logical units.
bool HasOwnDC(const Window* w) { return w && w->cls && (w->cls->style & (CS_OWNDC | CS_CLASSDC)); }

// The caret's rectangle in client pixels.
RECT ClientRectOfCaret() {
  Window* w = WindowFromHandle(g_caret.owner);
  RECT r{g_caret.pos.x, g_caret.pos.y, g_caret.pos.x + g_caret.width, g_caret.pos.y + g_caret.height};
  if (HasOwnDC(w)) {
    // The own DC as it is (GetDC would reset a paint's visible region).
    HDC hdc = w->ownDC ? w->ownDC : w->cls->classDC ? w->cls->classDC : GetDC(g_caret.owner);
    POINT p[2] = {{r.left, r.top}, {r.right, r.bottom}};
    LPtoDP(hdc, p, 2);
    r = {p[0].x, p[0].y, p[1].x, p[1].y};
  }
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

void Invert(cairo_surface_t* image, RECT r) {
  RECT bounds{0, 0, cairo_image_surface_get_width(image), cairo_image_surface_get_height(image)};
  if (!IntersectRect(&r, &r, &bounds)) return;
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  int stride = cairo_image_surface_get_stride(image);
  for (int y = r.top; y < r.bottom; ++y) {
    auto* px = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * stride);
    for (int x = r.left; x < r.right; ++x) px[x] ^= 0x00FFFFFF;
  }
  cairo_surface_mark_dirty(image);
}

void Sync() {
  bool want = g_caret.owner && g_caret.hidden == 0 && g_caret.suspended == 0 && !g_caret.blinkOff &&
              IsWindowVisible(g_caret.owner);
  if (g_caret.drawn) {
    // Off first: the caret may have moved or its image changed.
    Window* w = WindowFromHandle(g_caret.owner);
    HWND top = TopLevelOf(g_caret.owner);
    cairo_surface_t* image = top ? TopLevelImage(top) : nullptr;
    if (image && image == g_caret.drawnOn) Invert(image, g_caret.drawnRect);
    g_caret.drawn = false;
    if (top && w) ScreenPixelsChanged(top, WindowScreenRect(w));
  }
  if (!want) return;
  cairo_surface_t* s;
  POINT o;
  RECT clip;
  if (!SurfacePlacement(g_caret.owner, false, &s, &o, &clip)) return;
  RECT r = ClientRectOfCaret();
  OffsetRect(&r, o.x, o.y);
  if (!IntersectRect(&r, &r, &clip)) return;
  Invert(s, r);
  g_caret.drawn = true;
  g_caret.drawnRect = r;
  g_caret.drawnOn = s;
  ScreenPixelsChanged(TopLevelOf(g_caret.owner), WindowScreenRect(WindowFromHandle(g_caret.owner)));
}

bool Mine(HWND hwnd) { return g_caret.owner && (!hwnd || hwnd == g_caret.owner); }

bool Blinks() {
  if (g_blinking < 0) g_blinking = CurrentScreen() == ScreenKind::Headless ? 0 : 1;
  return g_blinking != 0;
}

void BlinkTick(HWND, UINT, UINT, DWORD) {
  if (!g_caret.owner || g_caret.hidden != 0) return;
  g_caret.blinkOff = !g_caret.blinkOff;
  Sync();
}

// A shown caret starts a blink with its on half; a hidden one needs no timer.
void RestartBlink() {
  bool run = Blinks() && g_caret.owner && g_caret.hidden == 0;
  if (g_blinkTimer) KillTimer(0, g_blinkTimer);
  g_blinkTimer = run ? SetTimer(0, 0, g_blinkTime, BlinkTick) : 0;
  if (g_caret.blinkOff) {
    g_caret.blinkOff = false;
    Sync();
  }
}

}  // namespace

BOOL CreateCaret(HWND hwnd, HBITMAP, int width, int height) {
  if (!IsWindow(hwnd)) return FALSE;
  DestroyCaret();
  g_caret = {};
  g_caret.owner = hwnd;
  g_caret.width = width ? width : GetSystemMetrics(SM_CXBORDER);
  g_caret.height = height ? height : GetSystemMetrics(SM_CYBORDER);
  return TRUE;
}

BOOL DestroyCaret() {
  if (!g_caret.owner) return FALSE;
  g_caret.hidden = 1;
  Sync();
  g_caret = {};
  RestartBlink();
  return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
  if (!Mine(hwnd) || g_caret.hidden == 0) return FALSE;
  if (--g_caret.hidden == 0) {
    Sync();
    RestartBlink();
  }
  return TRUE;
}

BOOL HideCaret(HWND hwnd) {
  if (!Mine(hwnd)) return FALSE;
  if (g_caret.hidden++ == 0) {
    g_caret.blinkOff = false;
    Sync();
    RestartBlink();
  }
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  if (!g_caret.owner) return FALSE;
  g_caret.pos = {x, y};
  // A moved caret shows at once, also one that was not drawn because its
  // old place lay outside the window (a scroll had taken it out).
  if (g_caret.hidden == 0) RestartBlink();
  Sync();
  return TRUE;
}

BOOL GetCaretPos(POINT* pt) {
  if (!pt) return FALSE;
  *pt = g_caret.pos;
  return g_caret.owner != 0;
}

UINT GetCaretBlinkTime() { return g_blinkTime; }
void SetCaretBlinkTime(UINT ms) {
  g_blinkTime = ms ? ms : 530;
  RestartBlink();
}

void SetCaretBlinking(BOOL blink) {
  g_blinking = blink ? 1 : 0;
  RestartBlink();
}

BOOL CaretBlinking() { return Blinks(); }

BOOL GetCaretDeviceRect(RECT* rect) {
  if (!rect || !g_caret.drawn) return FALSE;
  *rect = ClientRectOfCaret();
  return TRUE;
}

void CaretSuspend(HWND hwnd) {
  if (!g_caret.owner || TopLevelOf(hwnd) != TopLevelOf(g_caret.owner)) return;
  if (g_caret.suspended++ == 0) Sync();
}

void CaretResume(HWND hwnd) {
  if (!g_caret.owner || g_caret.suspended == 0 || TopLevelOf(hwnd) != TopLevelOf(g_caret.owner)) return;
  if (--g_caret.suspended == 0) Sync();
}

void CaretForgetWindow(HWND hwnd) {
  if (g_caret.owner == hwnd) {
    g_caret = {};
    RestartBlink();
  }
}
