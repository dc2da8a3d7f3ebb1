// The DCs of windows: surface DCs on the retained image of the window's
// top-level window, own DCs that keep their state, and the visible region
// that keeps a window off its children and the siblings above it.
#include <algorithm>
#include <vector>

#include "platform/gdisurface.h"
#include "platform/user.h"
#include "user/wm.h"

namespace {

struct WindowDC {
  HDC hdc;
  HWND hwnd;
  bool whole;  // the whole window, not only its client area
  bool own;
  bool inPaint = false;  // limited to an update region by BeginPaint
};

std::vector<WindowDC> g_dcs;

WindowDC* Find(HDC hdc) {
  for (WindowDC& d : g_dcs)
    if (d.hdc == hdc) return &d;
  return nullptr;
}

// Rectangles of the window's own area (DC device coordinates) that other
// windows cover: its visible children (WS_CLIPCHILDREN) and the siblings
// above it (WS_CLIPSIBLINGS).
std::vector<RECT> Covered(const Window* w, bool whole) {
  std::vector<RECT> out;
  POINT dcOrigin = whole ? POINT{0, 0} : POINT{w->client.left, w->client.top};
  if (w->style & WS_CLIPCHILDREN) {
    for (HWND h : w->children) {
      const Window* c = WindowFromHandle(h);
      if (!c || !(c->style & WS_VISIBLE)) continue;
      RECT r = c->rect;  // client coordinates of w
      OffsetRect(&r, w->client.left - dcOrigin.x, w->client.top - dcOrigin.y);
      out.push_back(r);
    }
  }
  if ((w->style & WS_CLIPSIBLINGS) && (w->style & WS_CHILD)) {
    const Window* p = WindowFromHandle(w->parent);
    for (HWND h : p->children) {
      if (h == w->hwnd) break;  // only those above it
      const Window* s = WindowFromHandle(h);
      if (!s || !(s->style & WS_VISIBLE)) continue;
      RECT r = s->rect;
      OffsetRect(&r, -w->rect.left - dcOrigin.x, -w->rect.top - dcOrigin.y);
      out.push_back(r);
    }
  }
  return out;
}

}  // namespace

bool SurfacePlacement(HWND hwnd, bool whole, cairo_surface_t** surface, POINT* origin, RECT* clip) {
  Window* w = WindowFromHandle(hwnd);
  POINT off{};
  cairo_surface_t* image = RetainedImage(hwnd, &off);
  if (!w || !image) return false;
  RECT area{off.x, off.y, off.x + (w->rect.right - w->rect.left), off.y + (w->rect.bottom - w->rect.top)};
  if (!whole) {
    area = {off.x + w->client.left, off.y + w->client.top, off.x + w->client.right, off.y + w->client.bottom};
  }
  *origin = {area.left, area.top};
  // Each ancestor's client area bounds what its children show.
  for (Window* a = WindowFromHandle(w->parent); a && !IsTopLevel(w) && a != DesktopWindow();
       a = WindowFromHandle(a->parent)) {
    POINT ao{};
    RetainedImage(a->hwnd, &ao);
    RECT ac{ao.x + a->client.left, ao.y + a->client.top, ao.x + a->client.right, ao.y + a->client.bottom};
    IntersectRect(&area, &area, &ac);
    if (IsTopLevel(a)) break;
  }
  *surface = image;
  *clip = area;
  return true;
}

// Sets the visible region of a window DC: the paint area when given, less
// what children and siblings cover. Without either no limit is set.
void SetVisibleRegion(HDC hdc, const Window* w, bool whole, const RectSet* paint) {
  if (!IsShownOnScreen(w)) {
    // A hidden window (WS_VISIBLE cleared by any means) draws nothing.
    HRGN none = CreateRectRgn(0, 0, 0, 0);
    GdiSetSurfaceDCVisibleRegion(hdc, none);
    DeleteObject(none);
    return;
  }
  std::vector<RECT> covered = Covered(w, whole);
  if (!paint && covered.empty()) {
    GdiSetSurfaceDCVisibleRegion(hdc, 0);
    return;
  }
  RectSet area;
  if (paint) {
    area = *paint;
  } else {
    RECT full = whole ? RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top}
                      : RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    area.Add(full);
  }
  for (const RECT& r : covered) area.Subtract(r);
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  HRGN piece = CreateRectRgn(0, 0, 0, 0);
  for (const RECT& r : area.Rects()) {
    SetRectRgn(piece, r.left, r.top, r.right, r.bottom);
    CombineRgn(rgn, rgn, piece, RGN_OR);
  }
  GdiSetSurfaceDCVisibleRegion(hdc, rgn);
  DeleteObject(piece);
  DeleteObject(rgn);
}

namespace {

HDC MakeDC(HWND hwnd, bool whole) {
  Window* w = WindowFromHandle(hwnd);
  cairo_surface_t* s;
  POINT o;
  RECT clip;
  if (!w || !SurfacePlacement(hwnd, whole, &s, &o, &clip)) return 0;
  bool own = !whole && w->cls && (w->cls->style & CS_OWNDC);
  if (own && w->ownDC) {
    GdiRetargetSurfaceDC(w->ownDC, s, o.x, o.y, &clip);
    SetVisibleRegion(w->ownDC, w, false, nullptr);
    return w->ownDC;
  }
  HDC hdc = GdiCreateSurfaceDC(s, o.x, o.y, &clip, hwnd);
  if (!hdc) return 0;
  SetVisibleRegion(hdc, w, whole, nullptr);
  g_dcs.push_back({hdc, hwnd, whole, own, false});
  if (own) w->ownDC = hdc;
  return hdc;
}

}  // namespace

HDC GetDC(HWND hwnd) {
  if (!hwnd) return CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  return MakeDC(hwnd, false);
}

HDC GetWindowDC(HWND hwnd) {
  if (!hwnd) return CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  return MakeDC(hwnd, true);
}

int ReleaseDC(HWND hwnd, HDC hdc) {
  WindowDC* d = Find(hdc);
  if (!d) {
    // A screen DC from GetDC(0).
    return (!hwnd && DeleteDC(hdc)) ? 1 : 0;
  }
  if (HWND top = TopLevelOf(d->hwnd)) {
    Window* w = WindowFromHandle(d->hwnd);
    ScreenPixelsChanged(top, WindowScreenRect(w));
  }
  if (d->own) return 1;  // an own DC stays with its window
  GdiDeleteSurfaceDC(hdc);
  g_dcs.erase(g_dcs.begin() + (d - g_dcs.data()));
  return 1;
}

HWND WindowFromDC(HDC hdc) {
  WindowDC* d = Find(hdc);
  return d ? d->hwnd : 0;
}

void RetargetWindowDCs(HWND top) {
  for (WindowDC& d : g_dcs) {
    if (TopLevelOf(d.hwnd) != top) continue;
    cairo_surface_t* s;
    POINT o;
    RECT clip;
    if (!SurfacePlacement(d.hwnd, d.whole, &s, &o, &clip)) continue;
    GdiRetargetSurfaceDC(d.hdc, s, o.x, o.y, &clip);
    // What covers the window, or whether it shows at all, may have changed.
    if (!d.inPaint)
      if (const Window* w = WindowFromHandle(d.hwnd)) SetVisibleRegion(d.hdc, w, d.whole, nullptr);
  }
}

void DCsForgetWindow(HWND hwnd) {
  for (auto it = g_dcs.begin(); it != g_dcs.end();) {
    if (it->hwnd == hwnd) {
      GdiDeleteSurfaceDC(it->hdc);
      it = g_dcs.erase(it);
    } else {
      ++it;
    }
  }
}

// Used by BeginPaint.
void SetPaintRegion(HDC hdc, HWND hwnd, const RectSet& paint) {
  Window* w = WindowFromHandle(hwnd);
  if (w) SetVisibleRegion(hdc, w, false, &paint);
  if (WindowDC* d = Find(hdc)) d->inPaint = true;
}

void ClearPaintRegion(HDC hdc, HWND hwnd) {
  Window* w = WindowFromHandle(hwnd);
  if (w) SetVisibleRegion(hdc, w, false, nullptr);
  if (WindowDC* d = Find(hdc)) d->inPaint = false;
}
