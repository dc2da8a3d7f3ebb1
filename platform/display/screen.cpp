// Choosing the screen, and what every screen shares: its size, the
// notifications of the window manager and writing pixels out as PNG.
#include <cairo.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/display.h"
#include "platform/user.h"
#include "user/wm.h"

namespace {

// Chooses a screen on first use and sends calls to it through its table of functions. The calls
// that need the screen run Open themselves, so no start-up call is required, and the choice stays
// for the rest of the run. Hooks may be null, as several are in the headless table, and are tested
// before use. The PNG writers work from the window images kept in memory, so they do not need a
// visible screen.
const ScreenOps* g_ops = nullptr;
ScreenKind g_kind = ScreenKind::Headless;
int g_width = 1024;
int g_height = 768;

// An unknown name gives a warning and an empty one does not; both then choose SDL if DISPLAY or
// WAYLAND_DISPLAY is set and not empty.
bool WantsSdl() {
  const char* choice = std::getenv("VELMORA_DISPLAY");
  if (choice && std::strcmp(choice, "headless") == 0) return false;
  if (choice && std::strcmp(choice, "sdl") == 0) return true;
  if (choice && *choice) std::fprintf(stderr, "velmora: VELMORA_DISPLAY=%s is not a screen; using the default\n", choice);
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wl && *wl);
}

void Open() {
  // A set g_ops marks the choice as made, so the environment is read only once.
  if (g_ops) return;
  if (WantsSdl()) {
    const ScreenOps* sdl = SdlScreenOps();
    if (sdl && sdl->open(&g_width, &g_height)) {
      g_ops = sdl;
      g_kind = ScreenKind::Sdl;
      return;
    }
    // A missing module has said so itself.
    const char* choice = std::getenv("VELMORA_DISPLAY");
    // The fallback is reported only when SDL was asked for by name; otherwise it is silent.
    if (sdl && choice && std::strcmp(choice, "sdl") == 0)
      std::fprintf(stderr, "velmora: no display answers; the windows are not shown\n");
  }
  g_ops = &HeadlessScreenOps();
  g_kind = ScreenKind::Headless;
  // This also replaces any size the failed SDL attempt may have written.
  g_ops->open(&g_width, &g_height);
}

cairo_surface_t* CopyOf(cairo_surface_t* src, int x, int y, int width, int height) {
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(out);
  cairo_surface_flush(src);
  // The negative offset brings source point (x, y) to the corner of the copy: for 20, 30 the image
  // is drawn at -20, -30.
  cairo_set_source_surface(cr, src, -x, -y);
  cairo_paint(cr);
  cairo_destroy(cr);
  return out;
}

// Takes over the surface and destroys it whether or not the file could be written.
BOOL WritePng(cairo_surface_t* s, const char* path) {
  cairo_status_t st = cairo_surface_write_to_png(s, path);
  cairo_surface_destroy(s);
  return st == CAIRO_STATUS_SUCCESS;
}

}  // namespace

ScreenKind CurrentScreen() {
  Open();
  return g_kind;
}

int ScreenWidth() {
  Open();
  return g_width;
}

int ScreenHeight() {
  Open();
  return g_height;
}

void ScreenWindowChanged(HWND top) {
  Open();
  if (g_ops->windowChanged) g_ops->windowChanged(top);
}

void ScreenWindowGone(HWND top) {
  Open();
  if (g_ops->windowGone) g_ops->windowGone(top);
}

void ScreenWindowActivated(HWND top) {
  Open();
  if (g_ops->windowActivated) g_ops->windowActivated(top);
}

void ScreenPixelsChanged(HWND top, const RECT& rect) {
  Open();
  if (g_ops->pixelsChanged) g_ops->pixelsChanged(top, rect);
}

void ScreenBeep() {
  Open();
  if (g_ops->beep) g_ops->beep();
}

void ScreenPutHostText(const char* utf8) {
  Open();
  if (g_ops->putHostText) g_ops->putHostText(utf8);
}

bool ScreenTakeHostText(std::string& utf8) {
  Open();
  return g_ops->takeHostText && g_ops->takeHostText(utf8);
}

bool ScreenPump(int timeoutMs) {
  Open();
  return g_ops->pump && g_ops->pump(timeoutMs);
}

// The image still belongs to the window, so callers must not destroy it; a child window or an
// unknown handle gives null.
cairo_surface_t* TopLevelImage(HWND top) {
  Window* w = WindowFromHandle(top);
  return (w && IsTopLevel(w)) ? w->image : nullptr;
}

BOOL SaveWindowPng(HWND hwnd, const char* hostPath) {
  if (!hostPath || !IsWindow(hwnd)) return FALSE;
  POINT off{};
  cairo_surface_t* image = RetainedImage(hwnd, &off);
  if (!image) return FALSE;
  RECT r;
  GetWindowRect(hwnd, &r);
  if (r.right <= r.left || r.bottom <= r.top) return FALSE;
  return WritePng(CopyOf(image, off.x, off.y, r.right - r.left, r.bottom - r.top), hostPath);
}

BOOL SaveScreenPng(const char* hostPath) {
  if (!hostPath) return FALSE;
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, ScreenWidth(), ScreenHeight());
  cairo_t* cr = cairo_create(out);
  COLORREF c = GetSysColor(COLOR_BACKGROUND);
  // A COLORREF has red in its low byte: 0x00FF8000 is red 0, green 128, blue 255.
  cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
  cairo_paint(cr);
  const auto& tops = DesktopWindow()->children;
  // Windows are painted from the end of the list to its start, so the first one covers the others.
  // Hidden windows and those without an image are passed over.
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    Window* w = WindowFromHandle(*it);
    if (!w || !(w->style & WS_VISIBLE) || !w->image) continue;
    cairo_surface_flush(w->image);
    cairo_set_source_surface(cr, w->image, w->rect.left, w->rect.top);
    cairo_paint(cr);
  }
  cairo_destroy(cr);
  return WritePng(out, hostPath);
}
