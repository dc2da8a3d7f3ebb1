// Mapping modes and the one conversion rule between logical and device
// coordinates (docs/platform/gdi.md): d = vpOrg + round((l - winOrg) *
// vpExt / winExt), rounding halves up (towards +infinity), in 64-bit exact
// integer arithmetic. Halves up, not away from zero: only then does a shift
// of whole pixels move every point by exactly that many pixels, so that a
// scrolled image equals a repaint.
#include <algorithm>
#include <cstdlib>

#include "gdi/gdi_internal.h"
#include "gdi/metarecords.h"

namespace gdi {

int RoundDiv(std::int64_t num, std::int64_t den) {
  if (den < 0) {
    num = -num;
    den = -den;
  }
  std::int64_t n = 2 * num + den;
  std::int64_t d = 2 * den;
  std::int64_t q = n / d;
  if ((n % d != 0) && (n < 0)) --q;  // floor division
  if (q > INT32_MAX) return INT32_MAX;
  if (q < INT32_MIN) return INT32_MIN;
  return static_cast<int>(q);
}

namespace {

// Map one coordinate; the result is kept within a billion each way.
int MapOne(int v, int fromOrg, int toOrg, int toExt, int fromExt) {
  std::int64_t d = static_cast<std::int64_t>(v) - fromOrg;
  std::int64_t r = static_cast<std::int64_t>(toOrg) + RoundDiv(d * toExt, fromExt);
  return static_cast<int>(std::clamp<std::int64_t>(r, -(1 << 30), 1 << 30));
}

}  // namespace

POINT ToDevice(const DcState& s, POINT p) {
  return POINT{MapOne(p.x, s.winOrg.x, s.vpOrg.x, s.vpExt.x, s.winExt.x),
               MapOne(p.y, s.winOrg.y, s.vpOrg.y, s.vpExt.y, s.winExt.y)};
}

POINT ToLogical(const DcState& s, POINT p) {
  return POINT{MapOne(p.x, s.vpOrg.x, s.winOrg.x, s.winExt.x, s.vpExt.x),
               MapOne(p.y, s.vpOrg.y, s.winOrg.y, s.winExt.y, s.vpExt.y)};
}

int WidthToDevice(const DcState& s, int width) {
  std::int64_t w = std::llabs(static_cast<std::int64_t>(RoundDiv(static_cast<std::int64_t>(width) * s.vpExt.x, s.winExt.x)));
  return static_cast<int>(std::clamp<std::int64_t>(w, 1, 1 << 16));  // no pen is wider than that
}

RECT RectToDevice(const DcState& s, int left, int top, int right, int bottom) {
  POINT a = ToDevice(s, POINT{left, top});
  POINT b = ToDevice(s, POINT{right, bottom});
  return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace gdi

using namespace gdi;

namespace {

// Origins and extents stay where arithmetic on them cannot overflow.
int Clamp30(long long v) { return static_cast<int>(std::clamp<long long>(v, -(1 << 30), 1 << 30)); }
int ClampExtent(int v) { return std::clamp(v, -(1 << 20), 1 << 20); }

bool Scalable(const DcState& s) { return s.mapMode == MM_ISOTROPIC || s.mapMode == MM_ANISOTROPIC; }

// Units per inch of the fixed modes.
int FixedUnits(int mode) {
  switch (mode) {
    case MM_LOMETRIC: return 254;
    case MM_HIMETRIC: return 2540;
    case MM_LOENGLISH: return 100;
    case MM_HIENGLISH: return 1000;
    case MM_TWIPS: return 1440;
    default: return 0;
  }
}

// Shrinks the viewport extent along the axis whose logical unit is larger,
// so that a unit is as long across as it is high on the device.
void KeepAspect(Dc* dc) {
  DcState& s = dc->s;
  std::int64_t vx = std::abs(s.vpExt.x), vy = std::abs(s.vpExt.y);
  std::int64_t wx = std::abs(s.winExt.x), wy = std::abs(s.winExt.y);
  std::int64_t px = dc->device.logPixelsX > 0 ? dc->device.logPixelsX : 1;
  std::int64_t py = dc->device.logPixelsY > 0 ? dc->device.logPixelsY : 1;
  std::int64_t xSide = vx * wy * py;
  std::int64_t ySide = vy * wx * px;
  if (xSide > ySide) {
    int nx = std::max(1, RoundDiv(wx * vy * px, wy * py));
    s.vpExt.x = s.vpExt.x < 0 ? -nx : nx;
  } else if (ySide > xSide) {
    int ny = std::max(1, RoundDiv(wy * vx * py, wx * px));
    s.vpExt.y = s.vpExt.y < 0 ? -ny : ny;
  }
}

void SetFixedExtents(Dc* dc, int units) {
  dc->s.winExt = POINT{units, units};
  dc->s.vpExt = POINT{dc->device.logPixelsX, -dc->device.logPixelsY};
}

// Sets an origin to (x, y), or moves it by (x, y); the old origin packed.
DWORD MoveOrigin(HDC hdc, POINT DcState::*origin, WORD metaFunction, int x, int y, bool by) {
  Dc* dc = DcGet(hdc);
  if (!dc) return 0;
  if (IsMeta(dc)) MetaRecord(dc, metaFunction, {y, x});
  POINT& o = dc->s.*origin;
  DWORD old = PackPoint(o);
  o.x = Clamp30((by ? static_cast<long long>(o.x) : 0) + x);
  o.y = Clamp30((by ? static_cast<long long>(o.y) : 0) + y);
  return old;
}

// A window or viewport extent; the fixed modes record it but keep their own.
DWORD SetExtent(HDC hdc, POINT DcState::*extent, WORD metaFunction, int x, int y) {
  Dc* dc = DcGet(hdc);
  if (!dc || x == 0 || y == 0) return 0;
  if (IsMeta(dc)) MetaRecord(dc, metaFunction, {y, x});
  DWORD old = PackPoint(dc->s.*extent);
  if (!Scalable(dc->s)) return old;
  dc->s.*extent = POINT{ClampExtent(x), ClampExtent(y)};
  if (dc->s.mapMode == MM_ISOTROPIC) KeepAspect(dc);
  return old;
}

DWORD PackedPoint(HDC hdc, POINT DcState::*field) {
  Dc* dc = DcGet(hdc);
  return dc ? PackPoint(dc->s.*field) : 0;
}

}  // namespace

int SetMapMode(HDC hdc, int mode) {
  Dc* dc = DcGet(hdc);
  if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  if (IsMeta(dc)) MetaRecord(dc, META_SETMAPMODE, {mode});
  int old = dc->s.mapMode;
  dc->s.mapMode = mode;
  if (mode == MM_TEXT) {
    dc->s.winExt = POINT{1, 1};
    dc->s.vpExt = POINT{1, 1};
  } else if (mode == MM_ISOTROPIC) {
    SetFixedExtents(dc, FixedUnits(MM_LOMETRIC));
    KeepAspect(dc);
  } else if (mode != MM_ANISOTROPIC) {
    SetFixedExtents(dc, FixedUnits(mode));
  }
  return old;
}

int GetMapMode(HDC hdc) {
  Dc* dc = DcGet(hdc);
  return dc ? dc->s.mapMode : 0;
}

DWORD SetWindowOrg(HDC hdc, int x, int y) { return MoveOrigin(hdc, &DcState::winOrg, META_SETWINDOWORG, x, y, false); }

DWORD GetWindowOrg(HDC hdc) { return PackedPoint(hdc, &DcState::winOrg); }

DWORD SetViewportOrg(HDC hdc, int x, int y) { return MoveOrigin(hdc, &DcState::vpOrg, META_SETVIEWPORTORG, x, y, false); }

DWORD GetViewportOrg(HDC hdc) { return PackedPoint(hdc, &DcState::vpOrg); }

DWORD OffsetViewportOrg(HDC hdc, int dx, int dy) {
  return MoveOrigin(hdc, &DcState::vpOrg, META_OFFSETVIEWPORTORG, dx, dy, true);
}

DWORD OffsetWindowOrg(HDC hdc, int dx, int dy) {
  return MoveOrigin(hdc, &DcState::winOrg, META_OFFSETWINDOWORG, dx, dy, true);
}

DWORD SetWindowExt(HDC hdc, int x, int y) { return SetExtent(hdc, &DcState::winExt, META_SETWINDOWEXT, x, y); }

DWORD GetWindowExt(HDC hdc) { return PackedPoint(hdc, &DcState::winExt); }

DWORD SetViewportExt(HDC hdc, int x, int y) { return SetExtent(hdc, &DcState::vpExt, META_SETVIEWPORTEXT, x, y); }

DWORD GetViewportExt(HDC hdc) { return PackedPoint(hdc, &DcState::vpExt); }

BOOL LPtoDP(HDC hdc, POINT* points, int count) {
  Dc* dc = DcGet(hdc);
  if (!dc || (count > 0 && !points) || count < 0) return FALSE;
  for (int k = 0; k < count; ++k) points[k] = ToDevice(dc->s, points[k]);
  return TRUE;
}

BOOL DPtoLP(HDC hdc, POINT* points, int count) {
  Dc* dc = DcGet(hdc);
  if (!dc || (count > 0 && !points) || count < 0) return FALSE;
  for (int k = 0; k < count; ++k) points[k] = ToLogical(dc->s, points[k]);
  return TRUE;
}
