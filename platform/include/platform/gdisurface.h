// What the window manager and the display back ends need of GDI: DCs that
// draw into a window's retained image, and the screen's metrics.
#pragma once

#include <cairo.h>

#include "platform/gdi.h"

// A DC drawing into target (a CAIRO_FORMAT_RGB24 image surface the caller
// keeps alive while the DC lives; drawing on any other kind fails). Device (0, 0) is the surface pixel
// (originX, originY); drawing is clipped to clipInSurfacePixels (NULL: the
// whole surface). owner is remembered for WindowFromDC-like queries.
HDC GdiCreateSurfaceDC(cairo_surface_t* target, int originX, int originY,
                       const RECT* clipInSurfacePixels, HWND owner);
// Frees a DC made by GdiCreateSurfaceDC (DeleteDC refuses such DCs: they
// belong to the window manager). Selected objects stay with their owners.
bool GdiDeleteSurfaceDC(HDC hdc);
// Moves a kept surface DC (a class or own DC) to another surface, origin or
// visible rectangle without touching its state: mapping, objects and
// colours persist across paints.
bool GdiRetargetSurfaceDC(HDC hdc, cairo_surface_t* target, int originX, int originY,
                          const RECT* clipInSurfacePixels);
// Limits a surface DC further to a region given in device coordinates
// (BeginPaint's update region); 0 lifts the limit. The region is copied.
bool GdiSetSurfaceDCVisibleRegion(HDC hdc, HRGN region);
HWND GdiSurfaceDCOwner(HDC hdc);
// Told after every drawing call on a surface DC: a kept DC (an own or
// class DC, a GetDC not yet released) draws outside any paint, and what it
// draws must reach the screen then, not at some later release.
using SurfaceDrawnHook = void (*)(HDC hdc);
void GdiSetSurfaceDrawnHook(SurfaceDrawnHook hook);

// The screen the DISPLAY device describes: its size in pixels and its
// resolution. The default is 1024 x 768 at 96 pixels per inch.
void GdiSetScreenMetrics(int width, int height, int pixelsPerInch);
// The surface CreateDC("DISPLAY") draws into (RGB24); NULL gives GDI's own.
void GdiSetScreenSurface(cairo_surface_t* surface);
