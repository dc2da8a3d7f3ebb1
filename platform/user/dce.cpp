// The DCs of windows: surface DCs on the retained image of the window's
// top-level window, own DCs and class DCs that keep their state, parent
// DCs clipped to the parent, and the visible region that keeps a window
// off its children and the siblings above it.
#include <algorithm>
#include <vector>

#include "platform/gdisurface.h"
#include "platform/user.h"
#include "user/wm.h"

namespace {

struct WindowDC {
  HDC hdc;
  HWND hwnd;   // the window it draws for now; 0 for a class DC whose window went
  bool whole;  // the whole window, not only its client area
  bool own;    // kept: an own DC or a class DC
  bool inPaint = false;  // limited to an update region by BeginPaint
  bool parentClip = false;     // CS_PARENTDC: clipped to the parent's client area
  WindowClass* cls = nullptr;  // the class of a class DC
};

std::vector<WindowDC> g_dcs;

// Where a class DC waits while none of its windows holds it: its state
// stays, and it draws nothing anywhere.
cairo_surface_t* ParkingSurface() {
  static cairo_surface_t* parking = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  return parking;
}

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
  for (RECT r : SiblingsAbove(w)) {
    OffsetRect(&r, w->client.left - dcOrigin.x, w->client.top - dcOrigin.y);
    out.push_back(r);
  }
  return out;
}

}  // namespace

std::vector<RECT> SiblingsAbove(const Window* w) {
  std::vector<RECT> out;
  if (!(w->style & WS_CLIPSIBLINGS) || !(w->style & WS_CHILD)) return out;
  const Window* p = WindowFromHandle(w->parent);
  for (HWND h : p->children) {
    if (h == w->hwnd) break;  // only those above it
    const Window* s = WindowFromHandle(h);
    if (!s || !(s->style & WS_VISIBLE)) continue;
    RECT r = s->rect;
    OffsetRect(&r, -w->rect.left - w->client.left, -w->rect.top - w->client.top);
    out.push_back(r);
  }
  return out;
}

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

namespace {

// A DC's place: a parent DC keeps its window's origin and takes the
// parent's client area as its limit, so a child may draw over its parent.
bool Place(HWND hwnd, bool whole, bool parentClip, cairo_surface_t** surface, POINT* origin, RECT* clip) {
  if (!SurfacePlacement(hwnd, whole, surface, origin, clip)) return false;
  const Window* w = WindowFromHandle(hwnd);
  if (parentClip && w && (w->style & WS_CHILD)) {
    cairo_surface_t* s;
    POINT o;
    if (!SurfacePlacement(w->parent, false, &s, &o, clip)) return false;
  }
  return true;
}

}  // namespace

// Sets the visible region of a window DC: the paint area when given, less
// what children and siblings cover. Without either no limit is set.
void SetVisibleRegion(HDC hdc, const Window* w, bool whole, const RectSet* paint, bool parentClip = false) {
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
    if (parentClip) {
      // The parent's client area, in the window's client coordinates.
      const Window* p = WindowFromHandle(w->parent);
      full = {-w->rect.left - w->client.left, -w->rect.top - w->client.top, 0, 0};
      full.right = full.left + (p->client.right - p->client.left);
      full.bottom = full.top + (p->client.bottom - p->client.top);
    }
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

// The screen learns that the pixels a DC draws on changed.
void TellScreen(const WindowDC& d) {
  HWND top = TopLevelOf(d.hwnd);
  if (!top) return;
  Window* w = WindowFromHandle(d.hwnd);
  if (d.parentClip) w = WindowFromHandle(w->parent);
  ScreenPixelsChanged(top, WindowScreenRect(w));
}

HDC MakeDC(HWND hwnd, bool whole) {
  Window* w = WindowFromHandle(hwnd);
  if (!w) return 0;
  UINT cs = w->cls ? w->cls->style : 0;
  bool own = !whole && (cs & CS_OWNDC);
  bool classDC = !whole && !own && (cs & CS_CLASSDC);
  bool parentClip = !whole && !own && !classDC && (cs & CS_PARENTDC) && (w->style & WS_CHILD);
  cairo_surface_t* s;
  POINT o;
  RECT clip;
  if (!Place(hwnd, whole, parentClip, &s, &o, &clip)) return 0;
  if (own && w->ownDC) {
    GdiRetargetSurfaceDC(w->ownDC, s, o.x, o.y, &clip);
    SetVisibleRegion(w->ownDC, w, false, nullptr);
    return w->ownDC;
  }
  if (classDC && w->cls->classDC) {
    // One DC for every window of the class: it moves to the window that
    // asks, with its state as the last user left it.
    HDC hdc = w->cls->classDC;
    if (WindowDC* d = Find(hdc)) {
      d->hwnd = hwnd;
      d->inPaint = false;
    }
    GdiRetargetSurfaceDC(hdc, s, o.x, o.y, &clip);
    SetVisibleRegion(hdc, w, false, nullptr);
    return hdc;
  }
  HDC hdc = GdiCreateSurfaceDC(s, o.x, o.y, &clip, hwnd);
  if (!hdc) return 0;
  SetVisibleRegion(hdc, w, whole, nullptr, parentClip);
  g_dcs.push_back({hdc, hwnd, whole, own || classDC, false, parentClip, classDC ? w->cls : nullptr});
  if (own) w->ownDC = hdc;
  if (classDC) w->cls->classDC = hdc;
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
  TellScreen(*d);
  if (d->own) return 1;  // an own DC stays with its window
  GdiDeleteSurfaceDC(hdc);
  g_dcs.erase(g_dcs.begin() + (d - g_dcs.data()));
  return 1;
}

void WindowDCDrawn(HDC hdc) {
  // A paint's drawing reaches the screen at EndPaint.
  if (const WindowDC* d = Find(hdc); d && !d->inPaint) TellScreen(*d);
}

HWND WindowFromDC(HDC hdc) {
  WindowDC* d = Find(hdc);
  return d ? d->hwnd : 0;
}

void RetargetWindowDCs(HWND top) {
  for (WindowDC& d : g_dcs) {
    if (!d.hwnd || TopLevelOf(d.hwnd) != top) continue;
    cairo_surface_t* s;
    POINT o;
    RECT clip;
    if (!Place(d.hwnd, d.whole, d.parentClip, &s, &o, &clip)) continue;
    GdiRetargetSurfaceDC(d.hdc, s, o.x, o.y, &clip);
    // What covers the window, or whether it shows at all, may have changed.
    if (!d.inPaint)
      if (const Window* w = WindowFromHandle(d.hwnd)) SetVisibleRegion(d.hdc, w, d.whole, nullptr, d.parentClip);
  }
}

void DCsForgetWindow(HWND hwnd) {
  for (auto it = g_dcs.begin(); it != g_dcs.end();) {
    if (it->hwnd == hwnd && it->cls) {
      // The class DC outlives its window: it waits, state kept, for the next.
      RECT none{0, 0, 0, 0};
      GdiRetargetSurfaceDC(it->hdc, ParkingSurface(), 0, 0, &none);
      it->hwnd = 0;
      it->inPaint = false;
      ++it;
    } else if (it->hwnd == hwnd) {
      GdiDeleteSurfaceDC(it->hdc);
      it = g_dcs.erase(it);
    } else {
      ++it;
    }
  }
}

void DCsForgetClass(WindowClass* cls) {
  for (auto it = g_dcs.begin(); it != g_dcs.end(); ++it) {
    if (it->cls != cls) continue;
    GdiDeleteSurfaceDC(it->hdc);
    g_dcs.erase(it);
    break;
  }
  cls->classDC = 0;
}

// Used by BeginPaint.
void SetPaintRegion(HDC hdc, HWND hwnd, const RectSet& paint) {
  Window* w = WindowFromHandle(hwnd);
  if (w) SetVisibleRegion(hdc, w, false, &paint);  // a parent DC too paints only what is invalid
  if (WindowDC* d = Find(hdc)) d->inPaint = true;
}

void ClearPaintRegion(HDC hdc, HWND hwnd) {
  Window* w = WindowFromHandle(hwnd);
  WindowDC* d = Find(hdc);
  if (w) SetVisibleRegion(hdc, w, false, nullptr, d && d->parentClip);
  if (WindowDC* again = Find(hdc)) again->inPaint = false;
}
