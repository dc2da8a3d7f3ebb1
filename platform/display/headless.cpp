// The headless screen: a virtual screen of a configurable size with no
// host window. Input reaches it only through the device-input calls; when
// a test asks, it keeps what a host screen would show of each window.
#include <algorithm>
#include <cairo.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

#include "platform/display.h"

namespace {

// What a host screen would show of each top-level window, kept when asked:
// its image as it stood at the first pump after the window manager said
// its pixels changed, as the SDL screen presents it.
struct ShownCopy {
  cairo_surface_t* image = nullptr;
  bool stale = true;
};
bool g_keepShown = false;
std::map<HWND, ShownCopy> g_shown;

void DropShown(ShownCopy& c) {
  if (c.image) cairo_surface_destroy(c.image);
  c.image = nullptr;
}

void Present() {
  for (auto& [top, copy] : g_shown) {
    if (!copy.stale) continue;
    cairo_surface_t* image = TopLevelImage(top);
    if (!image) continue;
    int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    if (!copy.image || cairo_image_surface_get_width(copy.image) != w || cairo_image_surface_get_height(copy.image) != h) {
      DropShown(copy);
      copy.image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    }
    cairo_t* cr = cairo_create(copy.image);
    cairo_surface_flush(image);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(copy.image);
    copy.stale = false;
  }
}

void Changed(HWND top) {
  if (g_keepShown) g_shown[top].stale = true;
}

void PixelsChanged(HWND top, const RECT&) { Changed(top); }

void WindowGone(HWND top) {
  auto it = g_shown.find(top);
  if (it == g_shown.end()) return;
  DropShown(it->second);
  g_shown.erase(it);
}

bool Open(int* width, int* height) {
  *width = 1024;
  *height = 768;
  if (const char* v = std::getenv("VELMORA_SCREEN")) {
    int w = 0, h = 0;
    char tail = 0;
    if (std::sscanf(v, "%dx%d%c", &w, &h, &tail) == 2 && w >= 64 && h >= 64 && w <= 16384 && h <= 16384) {
      *width = w;
      *height = h;
    } else {
      std::fprintf(stderr, "velmora: VELMORA_SCREEN=%s is not WxH; using 1024x768\n", v);
    }
  }
  return true;
}

// Nothing can arrive from outside: a wait for a timer sleeps until it is
// due, a wait for nothing sleeps a moment so that a polling loop does not spin.
bool Pump(int timeoutMs) {
  Present();
  if (timeoutMs == 0) return false;
  int ms = timeoutMs < 0 ? 10 : std::min(timeoutMs, 1000);
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  return false;
}

// No host window and no host clipboard.
const ScreenOps kHeadless = {"headless", Open, nullptr, Changed, WindowGone, PixelsChanged, Pump,
                             nullptr, nullptr, nullptr, nullptr};

}  // namespace

const ScreenOps& HeadlessScreenOps() { return kHeadless; }

void HeadlessKeepShownImages(BOOL keep) {
  g_keepShown = keep;
  for (auto& [top, copy] : g_shown) DropShown(copy);
  g_shown.clear();
}

cairo_surface_t* HeadlessShownImage(HWND top) {
  auto it = g_shown.find(top);
  return it == g_shown.end() ? nullptr : it->second.image;
}
