// Update regions and the retained images: which windows must repaint
// what, and the 32-bit image each top-level window is drawn into.
#include <algorithm>
#include <cairo.h>

#include <cstring>

#include "platform/gdisurface.h"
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
  DCsForgetWindow(w->hwnd);
  w->ownDC = 0;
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
  cairo_surface_t* old = top->image;
  if (old) {
    // What was drawn stays where it was; only the new part is to be filled.
    cairo_surface_flush(old);
    cairo_set_source_surface(cr, old, 0, 0);
    cairo_paint(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(image);
  top->image = image;
  // The DCs drawing into the old image move over before it goes.
  RetargetWindowDCs(top->hwnd);
  if (old) cairo_surface_destroy(old);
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

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase) {
  Window* w = WindowFromHandle(hwnd);
  RECT b = (w && IsShownOnScreen(w)) ? w->update.Bounds() : RECT{0, 0, 0, 0};
  if (rect) *rect = b;
  if (erase && w && w->erase && !IsRectEmpty(&b)) {
    // The background is erased now; the region stays to be painted.
    w->erase = false;
    HDC hdc = GetDC(hwnd);
    if (hdc) {
      SetPaintRegion(hdc, hwnd, w->update);
      SendMessage(hwnd, WM_ERASEBKGND, hdc, 0);
      if (IsWindow(hwnd)) ClearPaintRegion(hdc, hwnd);
      ReleaseDC(hwnd, hdc);
    }
  }
  return !IsRectEmpty(&b);
}

void UpdateWindow(HWND hwnd) {
  Window* w = WindowFromHandle(hwnd);
  if (!w || !NeedsPaint(w)) return;
  SendMessage(hwnd, WM_PAINT, 0, 0);
}

// ---- painting ----

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  Window* w = WindowFromHandle(hwnd);
  if (!w || !ps) return 0;
  *ps = {};
  if (w->ncPaint) {
    w->ncPaint = false;
    SendMessage(hwnd, WM_NCPAINT, 1, 0);
    if (!(w = WindowFromHandle(hwnd))) return 0;
  }
  // Validated first: a paint that asks for UpdateWindow again (from
  // WM_ERASEBKGND) finds nothing left and does not recurse.
  RectSet paint = w->update;
  bool erase = w->erase;
  w->update.Clear();
  w->erase = false;
  w->internalPaint = false;
  CaretSuspend(hwnd);
  HDC hdc = GetDC(hwnd);
  if (!hdc) {
    CaretResume(hwnd);
    return 0;
  }
  SetPaintRegion(hdc, hwnd, paint);
  RECT b = paint.Bounds();
  // An own DC has its mapping set: the rectangle is given in its logical
  // units, as the system reports it (for MM_TEXT the same numbers).
  POINT corners[2] = {{b.left, b.top}, {b.right, b.bottom}};
  DPtoLP(hdc, corners, 2);
  ps->hdc = hdc;
  ps->rcPaint = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  ps->fErase = TRUE;
  if (erase && SendMessage(hwnd, WM_ERASEBKGND, hdc, 0)) ps->fErase = FALSE;
  if (!erase) ps->fErase = FALSE;
  return hdc;
}

void EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps || !ps->hdc) return;
  if (IsWindow(hwnd)) ClearPaintRegion(ps->hdc, hwnd);
  ReleaseDC(hwnd, ps->hdc);
  CaretResume(hwnd);
}

namespace {

// The rectangles of a GDI region, found row by row (GDI gives no list of
// them): runs of one row are merged with the same runs of the rows below.
RectSet RegionRects(HRGN region) {
  RectSet out;
  RECT box;
  if (GetRgnBox(region, &box) == ERROR || IsRectEmpty(&box)) return out;
  std::vector<RECT> band;
  int bandTop = box.top;
  auto flush = [&](int bottom) {
    for (RECT r : band) {
      r.top = bandTop;
      r.bottom = bottom;
      out.Add(r);
    }
  };
  for (int y = box.top; y <= box.bottom; ++y) {
    std::vector<RECT> runs;
    if (y < box.bottom) {
      for (int x = box.left; x < box.right;) {
        if (!PtInRegion(region, x, y)) {
          ++x;
          continue;
        }
        int start = x;
        while (x < box.right && PtInRegion(region, x, y)) ++x;
        runs.push_back({start, 0, x, 0});
      }
    }
    bool same = runs.size() == band.size() &&
                std::equal(runs.begin(), runs.end(), band.begin(),
                           [](const RECT& a, const RECT& b) { return a.left == b.left && a.right == b.right; });
    if (!same) {
      flush(y);
      band = runs;
      bandTop = y;
    }
  }
  return out;
}

// The part of the client area its ancestors let show, client coordinates.
RECT VisibleClient(HWND hwnd) {
  cairo_surface_t* s;
  POINT o;
  RECT clip;
  Window* w = WindowFromHandle(hwnd);
  if (!w || !SurfacePlacement(hwnd, false, &s, &o, &clip)) return {0, 0, 0, 0};
  OffsetRect(&clip, -o.x, -o.y);
  return clip;
}

}  // namespace

void InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
  Window* w = WindowFromHandle(hwnd);
  if (!w) return;
  if (!region) {
    InvalidateRect(hwnd, nullptr, erase);
    return;
  }
  RectSet rects = RegionRects(region);
  for (const RECT& r : rects.Rects()) InvalidateRect(hwnd, &r, erase);
}

void ValidateRgn(HWND hwnd, HRGN region) {
  if (!region) {
    ValidateRect(hwnd, nullptr);
    return;
  }
  RectSet rects = RegionRects(region);
  for (const RECT& r : rects.Rects()) ValidateRect(hwnd, &r);
}

int GetUpdateRgn(HWND hwnd, HRGN region, BOOL) {
  Window* w = WindowFromHandle(hwnd);
  if (!w || !region) return ERROR;
  SetRectRgn(region, 0, 0, 0, 0);
  HRGN piece = CreateRectRgn(0, 0, 0, 0);
  for (const RECT& r : w->update.Rects()) {
    SetRectRgn(piece, r.left, r.top, r.right, r.bottom);
    CombineRgn(region, region, piece, RGN_OR);
  }
  DeleteObject(piece);
  std::size_t n = w->update.Rects().size();
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

void MoveImagePixels(cairo_surface_t* image, const RectSet& landed, int dx, int dy) {
  RECT bounds{0, 0, cairo_image_surface_get_width(image), cairo_image_surface_get_height(image)};
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  int stride = cairo_image_surface_get_stride(image);
  // Every source row is read before any destination is written: the
  // pieces of a scroll overlap one another's sources.
  struct Piece {
    RECT dst;
    std::vector<std::uint32_t> pixels;
  };
  std::vector<Piece> pieces;
  for (RECT dst : landed.Rects()) {
    if (!IntersectRect(&dst, &dst, &bounds)) continue;
    RECT src = dst;
    OffsetRect(&src, -dx, -dy);
    if (!IntersectRect(&src, &src, &bounds)) continue;
    dst = src;
    OffsetRect(&dst, dx, dy);
    Piece p{dst, {}};
    int width = dst.right - dst.left;
    p.pixels.resize(std::size_t(width) * std::size_t(dst.bottom - dst.top));
    for (int y = src.top; y < src.bottom; ++y)
      std::memcpy(&p.pixels[std::size_t(y - src.top) * width], data + std::size_t(y) * stride + std::size_t(src.left) * 4,
                  std::size_t(width) * 4);
    pieces.push_back(std::move(p));
  }
  for (const Piece& p : pieces) {
    int width = p.dst.right - p.dst.left;
    for (int y = p.dst.top; y < p.dst.bottom; ++y)
      std::memcpy(data + std::size_t(y) * stride + std::size_t(p.dst.left) * 4, &p.pixels[std::size_t(y - p.dst.top) * width],
                  std::size_t(width) * 4);
  }
  cairo_surface_mark_dirty(image);
}

void ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
  Window* w = WindowFromHandle(hwnd);
  if (!w || (dx == 0 && dy == 0)) return;
  RECT client = ClientBox(w);
  RECT s = client;
  if (scroll && !IntersectRect(&s, scroll, &client)) SetRectEmpty(&s);
  RECT area = s;
  if (clip && !IntersectRect(&area, clip, &client)) SetRectEmpty(&area);
  if (!scroll && !clip) area = client;
  if (IsShownOnScreen(w)) {
    // Only the pixels the window shows move, and only onto pixels it
    // shows: the siblings above it keep theirs, and what comes from under
    // them is painted afresh.
    RECT vis = VisibleClient(hwnd);
    std::vector<RECT> above = SiblingsAbove(w);
    RECT from, limit;
    IntersectRect(&from, &s, &vis);
    IntersectRect(&limit, &area, &vis);
    RectSet landed;
    landed.Add(from);
    for (const RECT& r : above) landed.Subtract(r);
    landed.Offset(dx, dy);
    landed.Intersect(limit);
    for (const RECT& r : above) landed.Subtract(r);
    CaretSuspend(hwnd);
    POINT off{};
    cairo_surface_t* image = RetainedImage(hwnd, &off);
    if (image) {
      RectSet landedImg = landed;
      landedImg.Offset(off.x + w->client.left, off.y + w->client.top);
      MoveImagePixels(image, landedImg, dx, dy);
    }
    // What was invalid in the scrolled part moves with it.
    RectSet moved, kept;
    for (const RECT& r : w->update.Rects()) {
      RECT in;
      if (IntersectRect(&in, &r, &s)) {
        OffsetRect(&in, dx, dy);
        if (IntersectRect(&in, &in, &area)) moved.Add(in);
      }
      RectSet rest;
      rest.Add(r);
      rest.Subtract(s);
      for (const RECT& k : rest.Rects()) kept.Add(k);
    }
    w->update = kept;
    for (const RECT& r : moved.Rects()) w->update.Add(r);
    // The uncovered part: the area less the pixels that came in.
    RectSet uncovered;
    uncovered.Add(limit);
    for (const RECT& r : above) uncovered.Subtract(r);
    for (const RECT& r : landed.Rects()) uncovered.Subtract(r);
    for (const RECT& r : uncovered.Rects()) InvalidateWindowArea(w, &r, true, false);
    CaretResume(hwnd);
    if (HWND top = TopLevelOf(hwnd)) ScreenPixelsChanged(top, WindowScreenRect(w));
  }
  if (!scroll) {
    // The children move with the pixels, which already show them there.
    std::vector<HWND> kids = w->children;
    for (HWND h : kids) {
      Window* c = WindowFromHandle(h);
      if (!c) continue;
      SetWindowPos(h, 0, c->rect.left + dx, c->rect.top + dy, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
  }
}
