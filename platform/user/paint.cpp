// Update regions and the retained images: which windows must repaint
// what, and the 32-bit image each top-level window is drawn into.
#include <algorithm>
#include <cairo.h>

#include "platform/queue.h"
#include "platform/user.h"
#include "user/wm.h"

namespace {

RECT ClientBox(const Window* w) { return {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top}; }

bool NeedsPaint(const Window* w) {
  return w->redraw && (!w->update.Empty() || w->internalPaint || w->ncPaint) && IsShownOnScreen(w);
}

HWND FindIn(const Window* level, HWND filter) {
  for (HWND h : level->children) {
    Window* w = WindowFromHandle(h);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    // Parents paint before their children, which draw over them.
    if (NeedsPaint(w) && MatchesWindowFilter(h, filter)) return h;
    if (HWND c = FindIn(w, filter)) return c;
  }
  return 0;
}

}  // namespace

void InvalidateWindowArea(Window* w, const RECT* clientRect, bool erase, bool children) {
  if (!w || w == DesktopWindow() || !IsShownOnScreen(w)) return;
  RECT box = ClientBox(w);
  RECT r = box;
  if (clientRect && !IntersectRect(&r, clientRect, &box)) return;
  if (IsRectEmpty(&r)) return;
  w->update.Add(r);
  if (erase) w->erase = true;
  if (!children) return;
  for (HWND h : w->children) {
    Window* c = WindowFromHandle(h);
    if (!c || !(c->style & WS_VISIBLE)) continue;
    RECT cr;
    if (!IntersectRect(&cr, &r, &c->rect)) continue;
    RECT clientInParent = c->client;
    OffsetRect(&clientInParent, c->rect.left, c->rect.top);
    RECT inside;
    if (!IntersectRect(&inside, &cr, &clientInParent) || !EqualRect(&inside, &cr)) c->ncPaint = true;
    OffsetRect(&cr, -clientInParent.left, -clientInParent.top);
    InvalidateWindowArea(c, &cr, erase, true);
  }
}

void InvalidateNonClient(Window* w) {
  if (w && w != DesktopWindow() && IsShownOnScreen(w) && !EqualRect(&w->client, &w->rect)) w->ncPaint = true;
}

void ForgetPainting(Window* w) {
  if (w->image) {
    cairo_surface_destroy(w->image);
    w->image = nullptr;
  }
}

HWND FindPaintWindow(HWND filter) { return FindIn(DesktopWindow(), filter); }

cairo_surface_t* RetainedImage(HWND hwnd, POINT* windowOffset) {
  Window* w = WindowFromHandle(hwnd);
  Window* top = WindowFromHandle(TopLevelOf(hwnd));
  if (!w || !top || !top->image) return nullptr;
  if (windowOffset) {
    POINT a = WindowScreenOrigin(w), b = WindowScreenOrigin(top);
    *windowOffset = {a.x - b.x, a.y - b.y};
  }
  return top->image;
}

void ResizeRetainedImage(Window* top) {
  int width = std::max(top->rect.right - top->rect.left, 1);
  int height = std::max(top->rect.bottom - top->rect.top, 1);
  if (top->image && cairo_image_surface_get_width(top->image) == width &&
      cairo_image_surface_get_height(top->image) == height)
    return;
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(image);
  COLORREF c = GetSysColor(COLOR_WINDOW);
  cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
  cairo_paint(cr);
  if (top->image) {
    // What was drawn stays where it was; only the new part is to be filled.
    cairo_surface_flush(top->image);
    cairo_set_source_surface(cr, top->image, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(top->image);
  }
  cairo_destroy(cr);
  cairo_surface_flush(image);
  top->image = image;
}

void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (!hwnd) {
    for (HWND h : DesktopWindow()->children) InvalidateRect(h, nullptr, erase);
    return;
  }
  Window* w = WindowFromHandle(hwnd);
  if (!w) return;
  InvalidateWindowArea(w, rect, erase, !(w->style & WS_CLIPCHILDREN));
}

void ValidateRect(HWND hwnd, const RECT* rect) {
  Window* w = WindowFromHandle(hwnd);
  if (!w) return;
  if (!rect) {
    w->update.Clear();
    w->erase = false;
    w->internalPaint = false;
    w->ncPaint = false;
    return;
  }
  w->update.Subtract(*rect);
  if (w->update.Empty()) w->erase = false;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL) {
  Window* w = WindowFromHandle(hwnd);
  RECT b = (w && IsShownOnScreen(w)) ? w->update.Bounds() : RECT{0, 0, 0, 0};
  if (rect) *rect = b;
  return !IsRectEmpty(&b);
}

void UpdateWindow(HWND hwnd) {
  Window* w = WindowFromHandle(hwnd);
  if (!w || !NeedsPaint(w)) return;
  SendMessage(hwnd, WM_PAINT, 0, 0);
}
